// Holding a slot again and again while its plug-in plays on the audio thread: each hold starts a
// new watch of the plug-in's sound, and the audio thread meanwhile plays 64 pitch bends a block,
// which JUCE's VST3 host turns into parameter changes (with calls to the instance's listeners)
// inside processBlock wherever the plug-in maps the bend. No watch may leave a listener behind
// that the audio thread can still call once it is freed. scripts/run-tsan.sh runs this under
// ThreadSanitizer (label "tsan").

#include "RackFixture.h"
#include "kavra/testing/ReferencePlugins.h"
#include "quor/testing/Waiting.h"

#include <atomic>
#include <thread>

using quor::core::SlotKind;
using quor::core::SlotSelection;

namespace
{

const SlotSelection kVoice{ SlotKind::Voice, 0 };

struct ChurnCase
{
    const char* name;
    std::function<juce::File()> plugin;
    bool reference = false;
};

void PrintTo (const ChurnCase& c, std::ostream* out)
{
    *out << c.name;
}

// Counts the parameter changes an instance reports; added before the audio thread starts and
// taken away after it stopped.
struct ParameterReports final : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::atomic<int> count{ 0 };
};

class HeldAgainWhilePlaying
    : public OfflineRack
    , public ::testing::WithParamInterface<ChurnCase>
{
protected:
    // The audio thread: blocks through the master processor, each with 64 pitch bends from the
    // built-in sequencer's side (channel 1 plays track 0), sweeping up and down.
    void startPlaying()
    {
        audio = std::thread (
            [this]
            {
                for (int block = 0; !stop.load(); ++block)
                {
                    for (int i = 0; i < 64; ++i)
                        sequencer.next.addEvent (
                            juce::MidiMessage::pitchWheel (1, ((block * 64 + i) * 97) % 16384),
                            i * (kBlock / 64));
                    render();
                    ++blocks;
                }
            });
    }

    void stopPlaying()
    {
        stop = true;
        if (audio.joinable())
            audio.join();
    }

    void TearDown() override
    {
        stopPlaying();
        if (auto instance = host.slotInstance (0, kVoice))
            instance->removeListener (&reports);
        else if (played != nullptr)
            played->removeListener (&reports);
        played.reset();
        OfflineRack::TearDown();
    }

    std::thread audio;
    std::atomic<bool> stop{ false };
    std::atomic<int> blocks{ 0 };
    ParameterReports reports;
    std::shared_ptr<juce::AudioPluginInstance> played;
};

} // namespace

TEST_P (HeldAgainWhilePlaying, NoWatchRacesTheAudioThread)
{
    const auto& c = GetParam();
    if (const auto reason = kavra::testing::reference::skipReason(); c.reference && !reason.empty())
        GTEST_SKIP() << reason;
    loadVoice (0, c.plugin());
    publish();
    played = host.slotInstance (0, kVoice);
    played->addListener (&reports);

    startPlaying();
    ASSERT_TRUE (quor::testing::waitFor ("the bends to move the plug-in's parameters",
                                         [this] { return reports.count.load() >= 64; }));
    constexpr int kHolds = 2000;
    for (int i = 0; i < kHolds; ++i)
    {
        host.holdSound (0, kVoice);
        if (i % 50 == 0)
            EXPECT_FALSE (host.soundChangedSinceHeld (0, kVoice)) << "after " << i << " holds";
    }
    // The slot lets go of its plug-in and its watch while the graph still plays it.
    host.holdSound (0, kVoice);
    host.removeVoiceSlot (0);
    const auto blocksThen = blocks.load();
    EXPECT_TRUE (quor::testing::waitFor ("more blocks of the plug-in the slot let go of",
                                         [&] { return blocks.load() >= blocksThen + 8; }));
    stopPlaying();

    EXPECT_GT (reports.count.load(), kHolds / 10) << "the bends reached the plug-in's parameters";
}

INSTANTIATE_TEST_SUITE_P (Plugins, HeldAgainWhilePlaying,
                          ::testing::Values (ChurnCase{ "DPF_synth", testplugins::dpfSynth },
                                             ChurnCase{ "Note_Expression_Synth",
                                                        [] {
                                                            return testplugins::referencePlugin (
                                                                "note-expression-synth.vst3");
                                                        },
                                                        true }),
                          [] (const auto& info) { return std::string (info.param.name); });
