/*
 * Checks what instantiateStereoVst3 returns for a good instrument, a plug-in that stays
 * four-channel, a file that is no plug-in and a missing id. Each result is read for its instance,
 * name, error text and structured failure. It then checks that PluginProcessor refuses a load
 * before prepare, sounds a queued note, and outputs silence once released.
 */
#include "TestPlugins.h"
#include "kavra/rack/host/PluginProcessor.h"

using kavra::rack::host::instantiateStereoVst3;

TEST (InstantiateStereoVst3, LoadsTheTestInstrumentPreparedInStereo)
{
    auto result =
        instantiateStereoVst3 (testplugins::formats(), testplugins::synth(), 48000.0, 256);
    ASSERT_NE (result.instance, nullptr) << result.error;
    EXPECT_EQ (result.name, "KavraTestSynth");
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (result.instance->getTotalNumOutputChannels(), 2);
    EXPECT_GE (result.instance->getParameters().size(), 12);
}

TEST (InstantiateStereoVst3, RefusesAPluginThatStaysWiderThanStereo)
{
    // The quad plug-in keeps 0 inputs and 4 outputs even after stereo is forced, so no instance
    // comes back and the message names both counts.
    auto result = instantiateStereoVst3 (testplugins::formats(), testplugins::quad(), 44100.0, 512);
    EXPECT_EQ (result.instance, nullptr);
    EXPECT_EQ (result.error, "refused KavraTestQuad " + juce::String::fromUTF8 ("\xe2\x80\x94") +
                                 " needs 0 in / 4 out after forcing stereo; the chain is "
                                 "2-channel");
}

TEST (InstantiateStereoVst3, AFileThatIsNoPluginNamesItsPath)
{
    // A .vst3 file holding plain text: the loader finds no VST3 types in it, and the error carries
    // the file's full path.
    const juce::TemporaryFile temp (".vst3");
    ASSERT_TRUE (temp.getFile().replaceWithText ("not a plug-in"));
    auto result = instantiateStereoVst3 (testplugins::formats(), temp.getFile(), 44100.0, 512);
    EXPECT_EQ (result.instance, nullptr);
    EXPECT_EQ (result.error, "no VST3 types in " + temp.getFile().getFullPathName());
}

// The cause of each failure, which the window words for the musician: what the file is, which
// id was asked for, and what a refused plug-in needs.
TEST (InstantiateStereoVst3, AFailedLoadSaysItsCause)
{
    using kavra::rack::host::LoadCause;
    const juce::TemporaryFile text (".vst3");
    ASSERT_TRUE (text.getFile().replaceWithText ("not a plug-in"));
    // Each row gives the failure fields expected. In these rows plugin is set only for the refused
    // layout, uniqueId echoes the requested id, and only the layout refusal has non-zero channel
    // counts.
    const struct
    {
        const char* what;
        juce::File file;
        std::string_view uniqueId;
        LoadCause cause;
        const char* plugin;
        const char* id;
        int inputs, outputs;
    } cases[] = {
        { "a text file", text.getFile(), "", LoadCause::notAVst3, "", "", 0, 0 },
        { "an id the bundle does not hold", testplugins::gain(), "12345678",
          LoadCause::noSuchPlugin, "", "12345678", 0, 0 },
        { "four outputs", testplugins::quad(), "", LoadCause::refusedLayout, "KavraTestQuad", "", 0,
          4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result =
            instantiateStereoVst3 (testplugins::formats(), c.file, 44100.0, 512, c.uniqueId);
        EXPECT_EQ (result.instance, nullptr);
        EXPECT_EQ (result.failure.cause, c.cause);
        EXPECT_EQ (result.failure.plugin, c.plugin);
        EXPECT_EQ (result.failure.uniqueId, c.id);
        EXPECT_EQ (result.failure.inputs, c.inputs);
        EXPECT_EQ (result.failure.outputs, c.outputs);
    }
    // A successful load reports LoadCause::none, so the cause alone tells success from failure.
    const auto loaded =
        instantiateStereoVst3 (testplugins::formats(), testplugins::gain(), 44100.0, 512);
    ASSERT_NE (loaded.instance, nullptr);
    EXPECT_EQ (loaded.failure.cause, LoadCause::none);
}

TEST (PluginProcessor, RefusesToLoadBeforePrepare)
{
    kavra::rack::host::PluginProcessor player;
    // prepare must come first. The refused load leaves its reason in getLastError.
    EXPECT_FALSE (player.loadPlugin (testplugins::synth()));
    EXPECT_EQ (player.getLastError(), "prepare() must be called before loadPlugin()");
}

TEST (PluginProcessor, PlaysAQueuedNoteAndFallsSilentWithoutAPlugin)
{
    kavra::rack::host::PluginProcessor player;
    player.prepare (44100.0, 512, 2);
    ASSERT_TRUE (player.loadPlugin (testplugins::synth())) << player.getLastError();
    EXPECT_EQ (player.pluginName(), "KavraTestSynth");

    juce::AudioBuffer<float> buffer (2, 512);
    // The note is queued before the block, so it sounds within this first process call and peaks
    // above 0.01 on channel 0.
    player.noteOn (1, 60, 1.0f, 0);
    player.process (buffer);
    EXPECT_GT (testplugins::peak (buffer, 0), 0.01f);

    player.release();
    // After release the buffer is zeroed and given one non-zero sample. A peak of 0 afterwards
    // shows that process with no plug-in clears the buffer rather than passing its input through.
    buffer.applyGain (0.0f);
    buffer.setSample (0, 0, 1.0f);
    player.process (buffer);
    EXPECT_EQ (testplugins::peak (buffer, 0), 0.0f);
    EXPECT_TRUE (player.pluginName().isEmpty());
}
