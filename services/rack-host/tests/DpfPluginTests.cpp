// The plug-ins built with DPF, loaded the way the rack loads every plug-in: they must load,
// play and count as the hosting tests rely on, through a VST3 implementation that is not JUCE's.

#include "TestPlugins.h"
#include "quor/testing/TemporaryFolder.h"

namespace
{

struct DpfCase
{
    const char* name;
    // Returns the bundle to load; as a function pointer it is called only when the test runs, not
    // when the table is built.
    juce::File (*file)();
    // Compared with acceptsMidi(), so only the synth row may be true.
    bool takesMidi;
    // Expected total input channels; every row is checked for two outputs as well.
    int inputs;
};

// Each name also names its test instance, so names must stay unique and hold only letters, digits
// and underscores.
const DpfCase kDpfCases[] = {
    { "KavraDpfSynth", testplugins::dpfSynth, true, 0 },
    { "KavraDpfGain", testplugins::dpfGain, false, 2 },
    { "KavraDpfBlockCheck", testplugins::dpfBlockCheck, false, 2 },
};

// Renders `blocks` blocks of `blockSize` after a note-on at the start, returning them joined.
juce::AudioBuffer<float> playNote (juce::AudioPluginInstance& instance, int note, int blockSize,
                                   int blocks)
{
    // Two channels are fixed, so the plug-in is expected to play stereo.
    juce::AudioBuffer<float> joined (2, blockSize * blocks);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // Only the first block gets the note-on, at offset 0; no note-off follows, so the note
        // sounds through every block.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        // processBlock renders in place, so a block that is not cleared would feed the last
        // block's output back in as input.
        block.clear();
        instance.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            joined.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }
    return joined;
}

} // namespace

class DpfPlugin : public ::testing::TestWithParam<DpfCase>
{
};

TEST_P (DpfPlugin, LoadsInStereoUnderItsOwnName)
{
    const auto& c = GetParam();
    const auto instance = testplugins::load (c.file(), 48000.0, 256);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), c.name);
    EXPECT_EQ (instance->acceptsMidi(), c.takesMidi);
    EXPECT_EQ (instance->getTotalNumInputChannels(), c.inputs);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

// Each instance is named after its case, for example Each/DpfPlugin.KavraDpfGain/... with the
// row's name.
INSTANTIATE_TEST_SUITE_P (Each, DpfPlugin, ::testing::ValuesIn (kDpfCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (DpfSynth, ListsTheHiddenControllerStandInsBeforeLevel)
{
    const auto synth = testplugins::load (testplugins::dpfSynth());
    const auto& parameters = synth->getParameters();
    ASSERT_EQ (parameters.size(), testplugins::kDpfSynthLevelIndex + 2);
    EXPECT_EQ (parameters[0]->getName (64), "MIDI Ch. 1 CC 0");
    EXPECT_EQ (parameters[testplugins::kDpfSynthLevelIndex]->getName (64), "Level");
    EXPECT_EQ (parameters[testplugins::kDpfSynthLevelIndex + 1]->getName (64), "Octave");
}

TEST (DpfSynth, PlaysTheNoteAtThePitchOfTheRateItWasSetUpFor)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto synth = testplugins::load (testplugins::dpfSynth(), rate, 256);
        // About half a second at any rate: 48000 / 256 = 187, halved is 93 blocks (23808 samples),
        // and 44100 gives 86.
        const auto played = playNote (*synth, 60, 256, (int) rate / 256 / 2);
        const auto frequency = testplugins::frequencyOf (played, 0, rate);
        // Within one cent of note 60, so the synth must take its pitch from the rate it was
        // prepared with.
        EXPECT_NEAR (testplugins::centsBetween (frequency, testplugins::noteFrequency (60)), 0.0,
                     1.0);
        EXPECT_NEAR (testplugins::peak (played, 1), 0.5f, 0.01f) << "Level starts at 0.5";
    }
}

TEST (DpfGain, ScalesByItsGain)
{
    const auto gain = testplugins::load (testplugins::dpfGain(), 48000.0, 64);
    testplugins::setParameter (*gain, 0, 0.25f); // 0..2 linear: 0.5
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int pass = 0; pass < 2; ++pass) // the first block carries the parameter change
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.8f, 64);
        gain->processBlock (buffer, midi);
    }
    // An input of 0.8 times a gain of 0.5 gives 0.4, checked on both channels at different
    // offsets.
    EXPECT_NEAR (buffer.getSample (0, 10), 0.4f, 1.0e-5f);
    EXPECT_NEAR (buffer.getSample (1, 63), 0.4f, 1.0e-5f);
}

TEST (DpfBlockCheck, ReportsBlocksLongerThanItsSetUpWhenDeactivated)
{
    const quor::testing::TemporaryFolder folder;
    const juce::File report ((folder / "blocks.txt").string());
    const quor::testing::ScopedEnvironmentVariable variable (
        "KAVRA_BLOCK_CHECK_REPORT", report.getFullPathName().toStdString());
    const auto check = testplugins::load (testplugins::dpfBlockCheck(), 48000.0, 256);
    juce::MidiBuffer midi;
    // No block is longer than the prepared 256, so the first report line shows longest=256 and
    // over-long=0.
    for (const auto length : { 256, 128, 256 })
    {
        juce::AudioBuffer<float> block (2, length);
        block.clear();
        check->processBlock (block, midi);
    }
    // Releasing writes the report line, one line per activation.
    check->releaseResources();
    EXPECT_EQ (report.loadFileAsString(),
               "rate=48000 largest=256 blocks=3 longest=256 over-long=0\n");

    // Only one sample over: DPF clears a scratch buffer of the set-up length before every
    // block, so a longer block writes past it (the fault the block check exists to reveal).
    check->prepareToPlay (48000.0, 64);
    // One sample longer than the 64 just prepared.
    juce::AudioBuffer<float> longer (2, 65);
    longer.clear();
    check->processBlock (longer, midi);
    check->releaseResources();
    // Counts the whole file: two activations make 2 lines, 3 + 1 makes 4 blocks, and only the
    // 65-sample block is over-long.
    const auto counted = testplugins::blockCheckReport (report);
    EXPECT_EQ (counted.lines, 2);
    EXPECT_EQ (counted.blocks, 4);
    EXPECT_EQ (counted.overLong, 1);
}
