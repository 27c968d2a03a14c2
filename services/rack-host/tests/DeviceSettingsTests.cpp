// Every hosted instance plays at the rate and block size the device runs at: set up for them
// before its first block, set up again after the device changes, and never handed a block
// longer than it was set up for. Instruments of both frameworks (JUCE's and DPF's) play the
// same note through a DPF gain and a DPF block check, rendered as the device would drive them.

#include "RackFixture.h"
#include "quor/testing/TemporaryFolder.h"

using quor::core::SlotKind;

namespace
{

struct Instrument
{
    const char* name;
    juce::File (*file)();
};

const Instrument kInstruments[] = {
    { "Dpf", testplugins::dpfSynth },
    { "Juce", testplugins::synth },
};

struct DeviceSettings
{
    double rate;
    int block;
};

const DeviceSettings kDeviceSettings[] = {
    { 44100.0, 64 }, { 44100.0, 256 }, { 44100.0, 1024 }, { 44100.0, 2048 },
    { 48000.0, 64 }, { 48000.0, 256 }, { 48000.0, 1024 }, { 48000.0, 2048 },
};

constexpr int kNote = 60;
constexpr float kGain = 0.5f;      // the DPF gain's parameter at 0.25 of its 0..2 range
constexpr float kSynthPeak = 0.5f; // full velocity at each synth's default level

} // namespace

class DeviceSettingsRack
    : public OfflineRack
    , public ::testing::WithParamInterface<std::tuple<Instrument, DeviceSettings>>
{
protected:
    void SetUp() override
    {
        OfflineRack::SetUp();
        report = juce::File ((folder / "blocks.txt").string());
    }

    // The instrument, the gain and the block check on track 1, loaded before the device runs.
    void loadChain (const juce::File& instrument)
    {
        loadVoice (0, instrument);
        addEffect (0, testplugins::dpfGain());
        host.setParameterValue (0, { SlotKind::Fx, 0 }, "p0", 0.25f);
        addEffect (0, testplugins::dpfBlockCheck());
    }

    // Plays the note for half a second in device blocks of `deviceBlock` samples and returns
    // the second half of it.
    juce::AudioBuffer<float> playNote (int deviceBlock)
    {
        sequencer.noteOn (1, kNote);
        const auto blocks = std::max (2, (int) (rate / 2) / deviceBlock);
        juce::AudioBuffer<float> played (2, blocks / 2 * deviceBlock);
        for (int b = 0; b < blocks; ++b)
        {
            const auto block = render (2, deviceBlock);
            if (b >= blocks - blocks / 2)
                for (int c = 0; c < 2; ++c)
                    played.copyFrom (c, (b - (blocks - blocks / 2)) * deviceBlock, block, c, 0,
                                     deviceBlock);
        }
        return played;
    }

    void expectTheNoteInTune (const juce::AudioBuffer<float>& played)
    {
        const auto frequency = testplugins::frequencyOf (played, 0, rate);
        EXPECT_NEAR (testplugins::centsBetween (frequency, testplugins::noteFrequency (kNote)), 0.0,
                     5.0)
            << frequency << " Hz";
        EXPECT_NEAR (testplugins::peak (played, 0), kSynthPeak * kGain, 0.01f);
    }

    // Every block check's deactivations so far; the host's instances go first.
    testplugins::BlockCheckReport finalReport()
    {
        master.publishGraph (nullptr);
        graph.reset();
        host.clear();
        return testplugins::blockCheckReport (report);
    }

    quor::testing::TemporaryFolder folder;
    juce::File report;
    quor::testing::ScopedEnvironmentVariable reportVariable{ "KAVRA_BLOCK_CHECK_REPORT",
                                                             (folder / "blocks.txt").string() };
};

TEST_P (DeviceSettingsRack, AnInstrumentLoadedBeforeTheDeviceStartsPlaysInTune)
{
    const auto& [instrument, device] = GetParam();
    loadChain (instrument.file());
    prepare (2, device.block, device.rate);
    publish();
    expectTheNoteInTune (playNote (device.block));

    const auto blocks = finalReport();
    EXPECT_GE (blocks.blocks, 1);
    EXPECT_EQ (blocks.overLong, 0);
}

TEST_P (DeviceSettingsRack, ADeviceRestartAtOtherSettingsSetsEveryInstanceUpAgain)
{
    const auto& [instrument, device] = GetParam();
    const auto otherRate = device.rate == 44100.0 ? 48000.0 : 44100.0;
    prepare (2, device.block == 64 ? 2048 : 64, otherRate);
    loadChain (instrument.file());
    publish();
    playNote (master.preparedBlockSize());

    prepare (2, device.block, device.rate);
    expectTheNoteInTune (playNote (device.block));
    EXPECT_EQ (finalReport().overLong, 0);
}

TEST_P (DeviceSettingsRack, LongerBlocksThanTheDeviceAnnouncedReachNoPluginWhole)
{
    // JACK changes its period without telling its clients again: until the engine prepares
    // again, the device hands over blocks longer than the instances were set up for.
    const auto& [instrument, device] = GetParam();
    prepare (2, 64, device.rate);
    loadChain (instrument.file());
    publish();
    expectTheNoteInTune (playNote (device.block));

    const auto blocks = finalReport();
    EXPECT_GE (blocks.blocks, 1);
    EXPECT_EQ (blocks.overLong, 0);
}

std::string caseName (const ::testing::TestParamInfo<std::tuple<Instrument, DeviceSettings>>& info)
{
    const auto& instrument = std::get<0> (info.param);
    const auto& device = std::get<1> (info.param);
    return std::string (instrument.name) + "At" + std::to_string ((int) device.rate) + "By" +
           std::to_string (device.block);
}

INSTANTIATE_TEST_SUITE_P (EachInstrumentAndDevice, DeviceSettingsRack,
                          ::testing::Combine (::testing::ValuesIn (kInstruments),
                                              ::testing::ValuesIn (kDeviceSettings)),
                          caseName);
