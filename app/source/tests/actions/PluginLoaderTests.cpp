// The plug-in loader driven on its own: the file, plug-in card and preset roads with the test
// plug-ins on the real model, their status lines, and the rack edits they ask for.

#include "ActionsFixture.h"
#include "ChooserDialog.h"
#include "kavra/rack/host/LogSafe.h"
#include "quor/project/ProjectFile.h"

#include <nlohmann/json.hpp>

#include <regex>

namespace
{
using namespace actionstest;
using testsupport::pumpMessagesUntil;

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

class LoadActions : public LoaderTest
{
protected:
    // A preset card of the synth whose state file is written from a synth with p0 at `level`.
    quor::library::BrowserCard synthCard (const std::string& title)
    {
        return synthPresetCard (title, "plugin-states/" + title + ".vststate");
    }

    juce::File stateWith (float level)
    {
        const auto file = home.getChildFile ("state-" + juce::String (level) + ".vststate");
        EXPECT_TRUE (loader->loadSlotFromFile (15, kVoice, testplugins::synth()));
        model->host.setParameterValue (15, kVoice, "p0", level);
        // A hosted VST3 hands a new value to its processor with the next audio block.
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        EXPECT_TRUE (model->host.saveSlotState (15, kVoice, file));
        rack().setSelectedTrack (0);
        return file;
    }

    juce::String status() { return loader->presetBrowserStatus(); }
};

// The preset road's answers, one after the other on the same track.
TEST_F (LoadActions, PresetRoadReportsEachOutcome)
{
    const auto state = stateWith (0.25f);
    const juce::ModifierKeys none;

    auto unknown = synthCard ("Lost");
    unknown.product = "Nowhere Synth";
    unknown.pluginPath.clear();
    loader->doLoadPreset (unknown, state, none);
    EXPECT_EQ (status(), "Couldn't load Nowhere Synth: its plug-in was not found. Refresh "
                         "Library, or hold Alt as you load it to locate the plug-in.");
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));

    loader->doLoadPreset (synthCard ("Bright"), home.getChildFile ("missing.vststate"), none);
    EXPECT_EQ (status(), "Missing sidecar.");
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice)) << "the plug-in stays after a failed apply";
    EXPECT_EQ (track (0).voice->name, "KavraTestSynth");
    const auto instance = model->host.slotInstance (0, kVoice);

    loader->doLoadPreset (synthCard ("Bright"), state, none);
    EXPECT_EQ (status(), "Loaded Bright into track 1, voice");
    EXPECT_EQ (model->host.slotInstance (0, kVoice), instance) << "the instance is kept";
    EXPECT_EQ (track (0).voice->presetName, "Bright");
    EXPECT_NEAR (track (0).voice->parameters["p0"], 0.25f, 1e-4f);

    rack().setSelectedTrack (1);
    loader->doLoadPreset (synthCard ("Warm"), state, none);
    EXPECT_EQ (status(), utf8 ("Loaded KavraTestSynth \xe2\x86\x92 Warm"));
    EXPECT_TRUE (model->host.hasPlugin (1, kVoice));
    EXPECT_EQ (shownPresetStatus, status()) << "the preset browser shows each outcome";
    EXPECT_GT (editorCloses, 0) << "an editor never outlives the instance it shows";
}

// The loaded slot's identity decides before its name: a card of another bundle never counts
// as the plug-in already there, and an empty slot name never does.
TEST_F (LoadActions, SamePluginIsDecidedByIdentityBeforeName)
{
    const auto state = stateWith (0.5f);
    const juce::ModifierKeys none;
    struct Case
    {
        const char* name;
        std::string slotName;
        juce::File cardBundle;
        bool kept;
    };
    for (const auto& c :
         { Case{ "same bundle, name differs in case", "kavratestsynth (x)", testplugins::synth(),
                 true },
           Case{ "other bundle, same name", "KavraTestSynth", testplugins::gain(), false },
           Case{ "empty slot name", "", testplugins::synth(), false } })
    {
        SCOPED_TRACE (c.name);
        loadVoice (0);
        track (0).voice->name = c.slotName;
        const auto instance = model->host.slotInstance (0, kVoice);
        auto card = synthCard ("P");
        card.pluginPath = c.cardBundle.getFullPathName().toStdString();
        loader->doLoadPreset (card, state, none);
        EXPECT_EQ (model->host.slotInstance (0, kVoice) == instance, c.kept) << status();
    }
}

TEST_F (LoadActions, MismatchNoteNamesBothWhenNeitherContainsTheOther)
{
    loadVoice (0);
    auto card = synthCard ("P");
    struct Case
    {
        std::string product;
        juce::String note;
    };
    for (const auto& c :
         { Case{ "Other", utf8 ("  \xe2\x80\x94 (preset is for Other, plugin is KavraTestSynth)") },
           Case{ "Synth", {} }, Case{ "KavraTestSynth Deluxe", {} }, Case{ "", {} } })
    {
        card.product = c.product;
        EXPECT_EQ (loader->mismatchNote (card, 0, kVoice), c.note) << c.product;
    }
}

quor::library::PluginCard gainCard()
{
    quor::library::PluginCard card;
    card.vendor = "Kavra";
    card.product = "KavraTestGain";
    card.type = "fx";
    card.path = testplugins::gain().getFullPathName().toStdString();
    return card;
}

TEST_F (LoadActions, PluginCardOfAnEffectAppendsASlotAndThenReplacesIt)
{
    loadVoice (0);
    select (0, kVoice);
    const auto card = gainCard();

    loader->doLoadPluginCard (card, {});
    EXPECT_EQ (loader->pluginBrowserStatus(), utf8 ("Loading KavraTestGain\xe2\x80\xa6"));
    EXPECT_EQ (shownPluginStatus, loader->pluginBrowserStatus());
    EXPECT_TRUE (track (0).fx.empty()) << "the slot is appended once its plug-in has loaded";
    ASSERT_TRUE (pumpMessagesUntil ([this] { return model->host.hasPlugin (0, fx (0)); }));
    ASSERT_EQ (track (0).fx.size(), 1u);
    EXPECT_EQ (track (0).selection, fx (0));
    EXPECT_EQ (track (0).fx[0].name, "KavraTestGain");
    EXPECT_EQ (track (0).fx[0].targetType, quor::core::TargetType::VstFx);
    EXPECT_EQ (modes, std::vector<quor::ui::Mode>{ quor::ui::Mode::Perform });
    EXPECT_EQ (loader->pluginBrowserStatus(), "") << "a load that succeeds leaves no \"Loading\"";

    const auto first = model->host.slotInstance (0, fx (0));
    loader->doLoadPluginCard (card, {});
    ASSERT_TRUE (pumpMessagesUntil ([&] { return model->host.slotInstance (0, fx (0)) != first; }));
    EXPECT_EQ (track (0).fx.size(), 1u) << "the selected effect is replaced";
}

// An effect card tapped with the voice selected on a full chain: refused with a status, and
// the chain and the voice stay as they were.
TEST_F (LoadActions, AnEffectAddedToAFullChainIsRefusedWithAStatus)
{
    loadVoice (0);
    track (0).fx.assign (quor::core::Track::kMaxEffects, quor::core::Slot{});
    select (0, kVoice);
    const auto before = track (0);
    const auto card = gainCard();

    loader->doLoadPluginCard (card, {});
    pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_EQ (track (0), before);
    EXPECT_EQ (loader->pluginBrowserStatus(),
               "Track 1 already holds " + juce::String (quor::core::Track::kMaxEffects) +
                   " effects, the most a track can hold. Remove one to add another.");
    EXPECT_EQ (shownPluginStatus, loader->pluginBrowserStatus());
}

// An effect tapped with the voice selected whose plug-in does not load (here: its card names an
// id the bundle does not hold) adds no slot on either browser's road: the chain, the selection
// and the instrument stay, and the browser says so.
TEST_F (LoadActions, AnEffectCardWhoseLoadFailsAddsNoSlot)
{
    loadVoice (0);
    const auto voice = model->host.slotInstance (0, kVoice);
    auto plugin = gainCard();
    plugin.uniqueId = "12345678";
    auto preset = synthCard ("Drive");
    preset.kind = "fx";
    preset.product = "KavraTestGain";
    preset.pluginPath = testplugins::gain().getFullPathName().toStdString();
    preset.pluginUniqueId = "12345678";
    struct Case
    {
        const char* road;
        std::function<juce::String()> load;
        juce::String status;
    };
    const Case cases[] = {
        { "plug-in card",
          [&]
          {
              loader->doLoadPluginCard (plugin, {});
              pumpMessagesUntil ([this]
                                 { return loader->pluginBrowserStatus().startsWith ("Couldn't"); });
              return loader->pluginBrowserStatus();
          },
          "Couldn't load KavraTestGain: KavraTestGain.vst3 holds no plug-in with the id 12345678. "
          "The library no longer matches the installed plug-in: Refresh Library." },
        { "preset card",
          [&]
          {
              loader->doLoadPreset (preset, {}, {});
              return loader->presetBrowserStatus();
          },
          "Couldn't load KavraTestGain: KavraTestGain.vst3 holds no plug-in with the id 12345678. "
          "The library no longer matches the installed plug-in: Refresh Library." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.road);
        select (0, kVoice);
        EXPECT_EQ (c.load(), c.status);
        EXPECT_TRUE (track (0).fx.empty());
        EXPECT_EQ (track (0).selection, kVoice);
        EXPECT_FALSE (model->host.hasPlugin (0, fx (0)));
        EXPECT_EQ (model->host.slotInstance (0, kVoice), voice);
    }
}

// Only a ".vst3" bundle named by a card is handed to the host.
TEST_F (LoadActions, CardPathThatIsNoVst3BundleIsNotLoaded)
{
    const auto notABundle = home.getChildFile ("evil.so");
    ASSERT_TRUE (testsupport::writeRaw (notABundle, "not a plug-in"));
    quor::library::PluginCard card;
    card.vendor = "Evil";
    card.product = "Evil";
    card.type = "instrument";
    card.path = notABundle.getFullPathName().toStdString();
    loader->doLoadPluginCard (card, {});
    EXPECT_EQ (loader->pluginBrowserStatus(),
               "Couldn't load Evil: its plug-in was not found. Refresh Library, or hold Alt as you "
               "load it to locate the plug-in.");

    auto preset = synthCard ("P");
    preset.pluginPath = notABundle.getFullPathName().toStdString();
    preset.product = "Evil";
    loader->doLoadPreset (preset, {}, {});
    EXPECT_TRUE (status().startsWith ("Couldn't load Evil: its plug-in was not found."))
        << status();
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
}

TEST_F (LoadActions, LoadIntoAnEffectThatDoesNotExistInstantiatesNothing)
{
    EXPECT_FALSE (loader->loadSlotFromFile (0, fx (2), testplugins::gain()));
    EXPECT_FALSE (model->host.hasPlugin (0, fx (2)));
    EXPECT_TRUE (track (0).fx.empty());

    loader->loadEngineThenApply (synthCard ("P"), {}, 0, fx (0), testplugins::gain());
    EXPECT_EQ (status(), "Couldn't load KavraTestSynth: track 1, effect 1 is not in the chain.");
    EXPECT_FALSE (model->host.hasPlugin (0, fx (0)));
}

TEST_F (LoadActions, PresetStateFailuresAreNamed)
{
    loadVoice (0);
    const auto state = stateWith (0.5f);
    auto native = synthCard ("N");
    native.loadMechanism = "native_file";
    auto noRef = synthCard ("R");
    noRef.loadRef.clear();
    EXPECT_EQ (loader->applyPresetState (native, state, 0, kVoice), "Unsupported preset state.");
    EXPECT_EQ (loader->applyPresetState (noRef, state, 0, kVoice), "Unsupported preset state.");
    EXPECT_EQ (loader->applyPresetState (synthCard ("M"), {}, 0, kVoice), "Missing sidecar.");
    EXPECT_EQ (loader->applyPresetState (synthCard ("E"), state, 0, fx (0)), "Apply failed.");
}

// A slot whose state file is held (its state could not be restored when the set loaded): a load
// into it brings the file's sound back when it is the plug-in the slot names and the file reads
// now; any other load gives the slot a fresh state name, so no save writes over the file; a
// preset that fails to apply changes nothing.
TEST_F (LoadActions, AHeldSlotGetsItsFileBackOrAFreshNameFromEachLoad)
{
    const auto preset = stateWith (0.25f);
    const auto whole = stateWith (0.4f);
    setFolder = home.getChildFile ("Set.quorrack");
    const auto states = setFolder.getChildFile ("plugin-states");
    ASSERT_TRUE (states.createDirectory());
    const auto fresh = std::regex ("voice-[0-9a-f]{32}\\.vststate");
    const juce::ModifierKeys none;

    const struct
    {
        const char* name;
        bool cutShort; // the held file is still damaged
        std::function<void (int t)> load;
        bool keepsName;
        float p0; // what the voice plays then; negative: not checked
        bool held;
    } cases[] = {
        { "its own plug-in, the file readable now", false,
          [&] (int t) { loader->loadSlotFromFile (t, kVoice, testplugins::synth()); }, true, 0.4f,
          false },
        { "its own plug-in, named by its id in capitals and padded", false,
          [&] (int t)
          {
              auto& id = track (t).voice->identityUniqueId;
              id = std::string (8 - id.size(), '0') + juce::String (id).toUpperCase().toStdString();
              loader->loadSlotFromFile (t, kVoice, testplugins::synth());
          },
          true, 0.4f, false },
        { "its own plug-in, the file still cut short", true,
          [&] (int t) { loader->loadSlotFromFile (t, kVoice, testplugins::synth()); }, false, -1.0f,
          false },
        { "its own plug-in, named without an id (an older set)", false,
          [&] (int t)
          {
              track (t).voice->identityUniqueId.clear();
              loader->loadSlotFromFile (t, kVoice, testplugins::synth());
          },
          true, 0.4f, false },
        { "a plug-in of the same name from another bundle, the slot naming no id", false,
          [&] (int t)
          {
              track (t).voice->identityUniqueId.clear();
              track (t).voice->identityPath = "/gone/OtherMakerSynth.vst3";
              loader->loadSlotFromFile (t, kVoice, testplugins::synth());
          },
          false, 0.5f, false },
        { "another plug-in", false,
          [&] (int t) { loader->loadSlotFromFile (t, kVoice, testplugins::gain()); }, false, -1.0f,
          false },
        { "a preset onto the plug-in there", false,
          [&] (int) { loader->doLoadPreset (synthCard ("Bright"), preset, none); }, false, 0.25f,
          false },
        { "a preset whose state is missing", false,
          [&] (int) { loader->doLoadPreset (synthCard ("Gone"), {}, none); }, true, -1.0f, true },
    };
    for (int t = 0; t < (int) std::size (cases); ++t)
    {
        const auto& c = cases[t];
        SCOPED_TRACE (c.name);
        const auto held = "held-" + std::to_string (t) + ".vststate";
        const auto file = states.getChildFile (held);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        if (c.cutShort)
            bytes.setSize (40);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        loadVoice (t);
        track (t).voice->stateRef = held;
        track (t).voice->stateHeld = true;
        select (t, kVoice);

        testplugins::LogCapture log;
        c.load (t);
        const auto& slot = *track (t).voice;
        EXPECT_EQ (slot.stateHeld, c.held);
        if (c.keepsName)
        {
            EXPECT_EQ (slot.stateRef, held);
        }
        else
        {
            EXPECT_TRUE (std::regex_match (slot.stateRef, fresh)) << slot.stateRef;
        }
        if (c.p0 >= 0.0f)
        {
            EXPECT_NEAR (model->host.currentSlotValues (t, kVoice)["p0"], c.p0, 1e-4f);
        }
        if (c.cutShort)
        {
            EXPECT_TRUE (log.text().contains ("Quor Rack: plugin state not restored for track " +
                                              juce::String (t + 1) + ", voice (" + held +
                                              "): it is empty or damaged; the file stays in the "
                                              "set's folder, and a save writes the new state as " +
                                              slot.stateRef))
                << log.text();
            EXPECT_EQ (loader->pluginBrowserStatus(),
                       "KavraTestSynth loaded, but the set's sound was not read back: it is empty "
                       "or damaged. Its file stays in the set's folder as it is.");
        }
        juce::MemoryBlock after;
        EXPECT_TRUE (file.loadFileAsData (after) && after == bytes) << "the held file changed";
    }
}

TEST_F (LoadActions, SlotNames)
{
    EXPECT_EQ (kavra::rack::host::slotName (0, kVoice), "track 1, voice");
    EXPECT_EQ (kavra::rack::host::slotName (2, fx (0)), "track 3, effect 1");
    EXPECT_EQ (kavra::rack::host::slotName (15, fx (11)), "track 16, effect 12");
}

} // namespace

namespace
{
using namespace actionstest;

// With Option held the preset's plug-in is located by hand, even when the card names one;
// cancelling the chooser says so and loads nothing.
TEST_F (LoaderTest, OptionLoadAsksForThePluginAndACancelSaysSo)
{
    const auto card = synthPresetCard ("Keys", "x.vststate");
    loader->doLoadPreset (card, {}, juce::ModifierKeys (juce::ModifierKeys::altModifier));
    EXPECT_EQ (loader->presetBrowserStatus(),
               juce::String::fromUTF8 ("Locating KavraTestSynth\xe2\x80\xa6"));
    juce::Component* dialog = nullptr;
    ASSERT_TRUE (quor::testing::waitWhilePumping (
        "the plug-in chooser to show",
        [&] {
            return (dialog = openChooserDialog ("Locate plugin for Kavra KavraTestSynth")) !=
                   nullptr;
        }));
    dialog->exitModalState (0);
    ASSERT_TRUE (quor::testing::waitWhilePumping (
        "\"Load cancelled.\" on the preset browser's status line",
        [this] { return loader->presetBrowserStatus() == "Load cancelled."; }));
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
}

// Answers the file chooser that locates `product` (the file's own name when empty) with `file`.
testing::AssertionResult answerLocateChooser (const juce::File& file,
                                              const juce::String& product = {})
{
    return answerChooser (
        file, "Locate plugin for Kavra " +
                  (product.isNotEmpty() ? product : file.getFileNameWithoutExtension()));
}

enum class Road
{
    file,          // Ctrl+P: into the selected slot
    addFxFile,     // "+ FX", then "Load .vst3 file…": a new effect
    pluginCard,    // a plug-in card's tap
    presetCard,    // a preset card's LOAD
    locatedCard,   // a plug-in card's tap with Option, the file picked in the chooser
    locatedPreset, // a preset card's LOAD with Option, the file picked in the chooser
};

enum class Cause
{
    notAVst3,      // a text file named like a bundle
    idNotInBundle, // the gain's bundle asked for an id it does not hold
    refusedLayout  // the four-channel instrument
};

struct FailedLoad
{
    const char* name;
    Road road;
    Cause cause;
    const char* status;
};

// Each installed in the test HOME's ~/.vst3, where the library's scan finds plug-ins.
class FailedLoads
    : public LoaderTest
    , public testing::WithParamInterface<FailedLoad>
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        const auto vst3 = home.getChildFile (".vst3");
        ASSERT_TRUE (vst3.createDirectory());
        ASSERT_TRUE (testsupport::writeRaw (vst3.getChildFile ("Broken.vst3"), "not a plug-in"));
        ASSERT_TRUE (testplugins::gain().createSymbolicLink (
            vst3.getChildFile ("KavraTestGain.vst3"), true));
        ASSERT_TRUE (testplugins::quad().createSymbolicLink (
            vst3.getChildFile ("KavraTestQuad.vst3"), true));
        select (0, kVoice);
    }

    juce::File file() const
    {
        const char* names[] = { "Broken.vst3", "KavraTestGain.vst3", "KavraTestQuad.vst3" };
        return home.getChildFile (".vst3").getChildFile (
            names[static_cast<int> (GetParam().cause)]);
    }

    juce::String uniqueId() const
    {
        return GetParam().cause == Cause::idNotInBundle ? "12345678" : "";
    }

    quor::library::PluginCard pluginCard() const
    {
        quor::library::PluginCard card;
        card.vendor = "Kavra";
        card.product = file().getFileNameWithoutExtension().toStdString();
        card.type = "instrument";
        card.path = file().getFullPathName().toStdString();
        card.uniqueId = uniqueId().toStdString();
        return card;
    }

    quor::library::BrowserCard presetCard() const
    {
        auto card = synthPresetCard ("Warm", "plugin-states/warm.vststate");
        card.product = file().getFileNameWithoutExtension().toStdString();
        card.pluginPath = file().getFullPathName().toStdString();
        card.pluginUniqueId = uniqueId().toStdString();
        return card;
    }

    // Loads on the row's road; the status line it ended on.
    juce::String load()
    {
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
        switch (GetParam().road)
        {
            case Road::file:
                loader->loadChosenFile ({}, file(), uniqueId());
                return shownPluginStatus;
            case Road::addFxFile:
                loader->loadChosenFile ("fx", file(), uniqueId());
                return shownPluginStatus;
            case Road::pluginCard:
                loader->doLoadPluginCard (pluginCard(), {});
                pumpMessagesUntil ([this] { return shownPluginStatus.startsWith ("Couldn't"); });
                return shownPluginStatus;
            case Road::presetCard:
                loader->doLoadPreset (presetCard(), {}, {});
                return shownPresetStatus;
            case Road::locatedCard:
                loader->doLoadPluginCard (pluginCard(), alt);
                EXPECT_TRUE (answerLocateChooser (file()));
                pumpMessagesUntil ([this] { return shownPluginStatus.startsWith ("Couldn't"); });
                return shownPluginStatus;
            case Road::locatedPreset:
                loader->doLoadPreset (presetCard(), {}, alt);
                EXPECT_TRUE (answerLocateChooser (file()));
                pumpMessagesUntil ([this] { return shownPresetStatus.startsWith ("Couldn't"); });
                return shownPresetStatus;
        }
        return {};
    }
};

// Every road that fails to load a plug-in says why on its browser's status line, in the same
// words, and loads nothing: a file that is no VST3, a bundle without the plug-in asked for, a
// plug-in whose channels a stereo chain cannot take. Where the library's card no longer matches
// the installed file (the card's file is no plug-in, or no longer holds the card's plug-in id),
// it says to refresh the library; a load of a file picked for itself never does.
TEST_P (FailedLoads, TheStatusLineNamesTheCause)
{
    const auto& c = GetParam();
    const bool located = c.road == Road::locatedCard || c.road == Road::locatedPreset;
    if (located && juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file chooser would answer; this test answers JUCE's";

    EXPECT_EQ (load(), juce::String::fromUTF8 (c.status));
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
    EXPECT_FALSE (model->host.hasPlugin (0, fx (0)));
    EXPECT_TRUE (track (0).fx.empty());
    EXPECT_FALSE (track (0).voice.has_value());
    EXPECT_TRUE (modes.empty()) << "a failed load stays on its page";
}

const FailedLoad kFailedLoads[] = {
    { "FileNotAVst3", Road::file, Cause::notAVst3,
      "Couldn't load Broken.vst3: it is not a VST3 plug-in." },
    { "FileIdNotInBundle", Road::file, Cause::idNotInBundle,
      "Couldn't load KavraTestGain.vst3: it holds no plug-in with the id 12345678." },
    { "FileRefusedLayout", Road::file, Cause::refusedLayout,
      "Couldn't load KavraTestQuad.vst3: KavraTestQuad needs 4 channels and a track's chain "
      "has two." },
    { "AddFxFileNotAVst3", Road::addFxFile, Cause::notAVst3,
      "Couldn't load Broken.vst3: it is not a VST3 plug-in." },
    { "AddFxFileIdNotInBundle", Road::addFxFile, Cause::idNotInBundle,
      "Couldn't load KavraTestGain.vst3: it holds no plug-in with the id 12345678." },
    { "AddFxFileRefusedLayout", Road::addFxFile, Cause::refusedLayout,
      "Couldn't load KavraTestQuad.vst3: KavraTestQuad needs 4 channels and a track's chain "
      "has two." },
    { "PluginCardNotAVst3", Road::pluginCard, Cause::notAVst3,
      "Couldn't load Broken: Broken.vst3 is not a VST3 plug-in. The library no longer matches "
      "the installed plug-in: Refresh Library." },
    { "PluginCardIdNotInBundle", Road::pluginCard, Cause::idNotInBundle,
      "Couldn't load KavraTestGain: KavraTestGain.vst3 holds no plug-in with the id 12345678. "
      "The library no longer matches the installed plug-in: Refresh Library." },
    { "PluginCardRefusedLayout", Road::pluginCard, Cause::refusedLayout,
      "Couldn't load KavraTestQuad: KavraTestQuad needs 4 channels and a track's chain has "
      "two." },
    { "PresetCardNotAVst3", Road::presetCard, Cause::notAVst3,
      "Couldn't load Broken: Broken.vst3 is not a VST3 plug-in. The library no longer matches "
      "the installed plug-in: Refresh Library." },
    { "PresetCardIdNotInBundle", Road::presetCard, Cause::idNotInBundle,
      "Couldn't load KavraTestGain: KavraTestGain.vst3 holds no plug-in with the id 12345678. "
      "The library no longer matches the installed plug-in: Refresh Library." },
    { "PresetCardRefusedLayout", Road::presetCard, Cause::refusedLayout,
      "Couldn't load KavraTestQuad: KavraTestQuad needs 4 channels and a track's chain has "
      "two." },
    { "LocatedCardNotAVst3", Road::locatedCard, Cause::notAVst3,
      "Couldn't load Broken: Broken.vst3 is not a VST3 plug-in." },
    { "LocatedCardIdNotInBundle", Road::locatedCard, Cause::idNotInBundle,
      "Couldn't load KavraTestGain: KavraTestGain.vst3 holds no plug-in with the id 12345678. "
      "Choose the file that holds KavraTestGain." },
    { "LocatedCardRefusedLayout", Road::locatedCard, Cause::refusedLayout,
      "Couldn't load KavraTestQuad: KavraTestQuad needs 4 channels and a track's chain has "
      "two." },
    { "LocatedPresetNotAVst3", Road::locatedPreset, Cause::notAVst3,
      "Couldn't load Broken: Broken.vst3 is not a VST3 plug-in." },
    { "LocatedPresetIdNotInBundle", Road::locatedPreset, Cause::idNotInBundle,
      "Couldn't load KavraTestGain: KavraTestGain.vst3 holds no plug-in with the id 12345678. "
      "Choose the file that holds KavraTestGain." },
    { "LocatedPresetRefusedLayout", Road::locatedPreset, Cause::refusedLayout,
      "Couldn't load KavraTestQuad: KavraTestQuad needs 4 channels and a track's chain has "
      "two." },
};

INSTANTIATE_TEST_SUITE_P (RoadsAndCauses, FailedLoads, ::testing::ValuesIn (kFailedLoads),
                          [] (const auto& info) { return std::string (info.param.name); });

// Loads whose status must follow what happened: bundles in the test HOME's ~/.vst3.
class LoadOutcomes : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        ASSERT_TRUE (vst3().createDirectory());
        select (0, kVoice);
    }

    juce::File vst3() const { return home.getChildFile (".vst3"); }

    static quor::library::PluginCard cardFor (const juce::File& file, const juce::String& id = {})
    {
        quor::library::PluginCard card;
        card.vendor = "Kavra";
        card.product = file.getFileNameWithoutExtension().toStdString();
        card.type = "instrument";
        card.path = file.getFullPathName().toStdString();
        card.uniqueId = id.toStdString();
        return card;
    }

    // Taps the card and waits for its posted load to end on a status other than "Loading…".
    juce::String tap (const quor::library::PluginCard& card, juce::ModifierKeys modifiers = {})
    {
        loader->doLoadPluginCard (card, modifiers);
        pumpMessagesUntil ([this] { return !shownPluginStatus.startsWith ("Loading"); });
        return shownPluginStatus;
    }
};

// A bundle replaced on disk while Kavra runs keeps its old code in this process, so a refreshed
// card that names the new plug-in keeps failing: the status says a restart is needed, not a
// refresh.
TEST_F (LoadOutcomes, ABundleReplacedOnDiskAsksForARestart)
{
    const auto bundle = vst3().getChildFile ("KavraTestSynth.vst3");
    ASSERT_TRUE (testplugins::synth().copyDirectoryTo (bundle));
    EXPECT_EQ (tap (cardFor (bundle)), "");
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));

    // Replaced as an installer does: a new file put in the old one's place.
    const auto code = bundle.getChildFile ("Contents/x86_64-linux/KavraTestSynth.so");
    const auto replacement = code.getSiblingFile ("new.so");
    ASSERT_TRUE (testplugins::gain()
                     .getChildFile ("Contents/x86_64-linux/KavraTestGain.so")
                     .copyFileTo (replacement));
    ASSERT_TRUE (replacement.moveFileTo (code));
    const auto gainId = kavra::rack::host::vst3TypesIn (testplugins::gain()).front().uniqueId;

    const auto status = tap (cardFor (bundle, gainId));
    EXPECT_TRUE (status.startsWith ("Couldn't load KavraTestSynth: KavraTestSynth.vst3 holds no "
                                    "plug-in with the id " +
                                    gainId + "."))
        << status;
    EXPECT_TRUE (status.endsWith ("KavraTestSynth.vst3 changed on disk since Kavra loaded it, "
                                  "and the old code stays in use: restart Kavra to load the new "
                                  "one."))
        << status;
    EXPECT_FALSE (status.contains ("Refresh Library")) << status;
}

// A located load that succeeds clears the failure before it; a load interrupted by an exception
// says so on its status line, with its text made safe, and a name from disk holding ESC, BEL and
// a line break reaches the status line and the log escaped.
TEST_F (LoadOutcomes, StatusFollowsEachOutcome)
{
    ASSERT_TRUE (
        testplugins::gain().createSymbolicLink (vst3().getChildFile ("KavraTestGain.vst3"), true));
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    if (!juce::FileChooser::isPlatformDialogAvailable())
    {
        SCOPED_TRACE ("located card");
        const auto card = cardFor (vst3().getChildFile ("KavraTestGain.vst3"));
        ASSERT_TRUE (testsupport::writeRaw (vst3().getChildFile ("Broken.vst3"), "not a plug-in"));
        loader->doLoadPluginCard (card, alt);
        ASSERT_TRUE (answerLocateChooser (vst3().getChildFile ("Broken.vst3"), "KavraTestGain"));
        pumpMessagesUntil ([this] { return shownPluginStatus.startsWith ("Couldn't"); });
        EXPECT_TRUE (shownPluginStatus.startsWith ("Couldn't load KavraTestGain: "))
            << shownPluginStatus;
        loader->doLoadPluginCard (card, alt);
        ASSERT_TRUE (answerLocateChooser (vst3().getChildFile ("KavraTestGain.vst3")));
        ASSERT_TRUE (pumpMessagesUntil ([this] { return model->host.hasPlugin (0, kVoice); }));
        EXPECT_EQ (shownPluginStatus, "") << "the earlier failure is gone";
    }
    {
        SCOPED_TRACE ("an exception in a posted load");
        auto throwing = seams();
        throwing.applyEdit = [] (const quor::core::SlotEdit&)
        { throw std::runtime_error ("no room\x1b[2J left"); };
        loader = std::make_unique<PluginLoader> (*model, std::move (throwing));
        testplugins::LogCapture log;
        const auto status = tap (cardFor (vst3().getChildFile ("KavraTestGain.vst3")));
        EXPECT_EQ (status, "Couldn't load KavraTestGain: no room\\x1b[2J left.");
        EXPECT_TRUE (log.contains ("Quor Rack: loading KavraTestGain failed: no room\\x1b[2J left"))
            << log.text();
    }
    {
        SCOPED_TRACE ("a name with control characters");
        loader = std::make_unique<PluginLoader> (*model, seams());
        const auto odd = vst3().getChildFile ("Odd\x1b[2J\x07\nName.vst3");
        ASSERT_TRUE (testsupport::writeRaw (odd, "not a plug-in"));
        testplugins::LogCapture log;
        loader->loadChosenFile ({}, odd, {});
        EXPECT_EQ (shownPluginStatus,
                   "Couldn't load Odd\\x1b[2J\\x07\\nName.vst3: it is not a VST3 plug-in.");
        EXPECT_TRUE (log.contains ("Quor Rack: VST3 load failed for " +
                                   kavra::rack::host::logSafe (odd.getFullPathName())))
            << log.text();
        for (const auto& line : log.lines())
            EXPECT_FALSE (line.containsAnyOf ("\n\r\x1b\x07")) << line;
    }
}

} // namespace

namespace
{
using namespace actionstest;

// A new instance whose preset state could not be applied still plays: the graph is rebuilt.
TEST_F (LoaderTest, FailedPresetStateAfterANewInstanceStillRebuildsTheGraph)
{
    const auto card = synthPresetCard ("Keys", "x.vststate");
    testplugins::LogCapture log;
    loader->doLoadPreset (card, home.getChildFile ("missing.vststate"), {});
    EXPECT_EQ (loader->presetBrowserStatus(), "Missing sidecar.");
    EXPECT_TRUE (model->host.hasPlugin (0, kVoice));
    EXPECT_TRUE (log.contains ("Quor Rack: multi-track graph rebuilt")) << log.text();
}

} // namespace

namespace
{
using namespace actionstest;
using testsupport::pumpMessagesUntil;

// The reference collection mda-vst3.vst3 (34 plug-ins, the first a reverb) installed in the
// test HOME's ~/.vst3 as a link, as an installer may put it there; its plug-ins' ids as the
// library's registry writes them.
class CollectionLoads : public LoaderTest
{
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        const auto reference = testplugins::referencePlugin ("mda-vst3.vst3");
        if (!reference.isDirectory())
            GTEST_SKIP() << testplugins::referenceSkipReason (reference);
        bundle = home.getChildFile (".vst3/mda-vst3.vst3");
        ASSERT_TRUE (bundle.getParentDirectory().createDirectory());
        ASSERT_TRUE (reference.createSymbolicLink (bundle, true));
    }

    quor::library::PluginCard card (const std::string& product, const std::string& uniqueId)
    {
        quor::library::PluginCard c;
        c.vendor = "mda";
        c.product = product;
        c.type = "instrument";
        c.path = bundle.getFullPathName().toStdString();
        c.uniqueId = uniqueId;
        return c;
    }

    quor::library::BrowserCard preset (const std::string& product, const std::string& uniqueId)
    {
        auto c = synthPresetCard ("P", "p.vststate");
        c.vendor = "mda";
        c.product = product;
        c.pluginPath = bundle.getFullPathName().toStdString();
        c.pluginUniqueId = uniqueId;
        return c;
    }

    // The card tapped on track t; true once its load has ended, either way.
    bool tap (int t, const quor::library::PluginCard& c)
    {
        select (t, kVoice);
        const auto before = model->host.slotInstance (t, kVoice);
        loader->doLoadPluginCard (c, {});
        return pumpMessagesUntil (
            [&]
            {
                return model->host.slotInstance (t, kVoice) != before ||
                       loader->pluginBrowserStatus().startsWith ("Couldn't");
            });
    }

    juce::String loadedName (int t) const
    {
        const auto instance = model->host.slotInstance (t, kVoice);
        return instance != nullptr ? instance->getName() : juce::String();
    }

    juce::File bundle;
};

// Every card of the collection loads its own plug-in and keeps its own name; the slot keeps the
// id, so the set names it.
TEST_F (CollectionLoads, EachCardLoadsItsOwnPlugInOfTheBundle)
{
    const std::pair<std::string, std::string> plugins[] = { { "mda JX10", "a4a3cc96" },
                                                            { "mda DX10", "a4d859dc" },
                                                            { "mda Piano", "95ea91bf" },
                                                            { "mda EPiano", "9cc93869" } };
    int t = 0;
    for (const auto& [product, id] : plugins)
    {
        SCOPED_TRACE (product);
        ASSERT_TRUE (tap (t, card (product, id)));
        EXPECT_EQ (loadedName (t), juce::String (product));
        ASSERT_TRUE (track (t).voice.has_value());
        EXPECT_EQ (track (t).voice->name, product);
        EXPECT_EQ (track (t).voice->identityPath, bundle.getFullPathName().toStdString());
        EXPECT_EQ (track (t).voice->identityUniqueId, id);
        ++t;
    }

    // An id the bundle does not hold loads nothing in its place.
    ASSERT_TRUE (tap (t, card ("mda Gone", "12345678")));
    EXPECT_EQ (loader->pluginBrowserStatus(),
               "Couldn't load mda Gone: mda-vst3.vst3 holds no plug-in with the id 12345678. The "
               "library no longer matches the installed plug-in: Refresh Library.");
    EXPECT_FALSE (model->host.hasPlugin (t, kVoice));
}

// A preset of another plug-in of the same bundle is not for the plug-in already there: it
// loads its own. One of the same plug-in keeps the instance.
TEST_F (CollectionLoads, APresetOfAnotherPlugInOfTheBundleLoadsThatPlugIn)
{
    ASSERT_TRUE (tap (0, card ("mda JX10", "a4a3cc96")));
    const auto jx10 = model->host.slotInstance (0, kVoice);
    const auto missingState = home.getChildFile ("missing.vststate");

    loader->doLoadPreset (preset ("mda JX10", "a4a3cc96"), missingState, {});
    EXPECT_EQ (model->host.slotInstance (0, kVoice), jx10);

    loader->doLoadPreset (preset ("mda DX10", "a4d859dc"), missingState, {});
    EXPECT_EQ (loader->presetBrowserStatus(), "Missing sidecar.");
    EXPECT_EQ (loadedName (0), "mda DX10");
    EXPECT_EQ (track (0).voice->name, "mda DX10");
}

// A card that the registry did not match names no id: the plug-in path cache's choice for its
// key says which plug-in of the bundle it is.
TEST_F (CollectionLoads, ACardWithoutAnIdLoadsThePlugInChosenForItsKey)
{
    PluginPathCache().put ("mda__mda-epiano", bundle, "9cc93869");
    loader = std::make_unique<PluginLoader> (*model, seams()); // reads the cache anew
    auto epiano = card ("mda EPiano", "");
    epiano.path.clear();
    ASSERT_TRUE (tap (0, epiano));
    EXPECT_EQ (loadedName (0), "mda EPiano");
    EXPECT_EQ (track (0).voice->identityUniqueId, "9cc93869");
}

} // namespace

namespace
{
using namespace actionstest;
using testsupport::pumpMessagesUntil;

nlohmann::json savedTracks (const juce::File& set)
{
    return nlohmann::json::parse (
        set.getChildFile ("project.json").loadFileAsString().toStdString())["tracks"];
}

// "+ FX", then "Load .vst3 file…" answered with a file that does not load: no effect slot is
// added (so none is saved or counts towards the chain's limit), the instrument plays on, and the
// plug-in browser says why. The set saved, reloaded and saved again holds the track as it was;
// the next file that loads adds its effect and clears the failure.
TEST_F (ActionsTest, AddFxWithAFileThatDoesNotLoadAddsNoSlotAndSaysWhy)
{
    const auto textFile = home.getChildFile ("notes.txt");
    ASSERT_TRUE (testsupport::writeRaw (textFile, "not a plug-in"));
    struct Case
    {
        const char* name;
        juce::File file;
        juce::String uniqueId;
        juce::String reason;
    };
    const Case cases[] = {
        { "a text file", textFile, {}, "it is not a VST3 plug-in" },
        { "a refused plug-in",
          testplugins::quad(),
          {},
          "KavraTestQuad needs 4 channels and a track's chain has two" },
        { "a bundle without the chosen id", testplugins::gain(), "12345678",
          "it holds no plug-in with the id 12345678" },
    };
    loadVoice (0);
    const auto voice = model->host.slotInstance (0, kVoice);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main->performPage().onAddFx();
        main->pluginLoader().loadChosenFile (main->pluginPage().getKindFilter(), c.file,
                                             c.uniqueId);
        EXPECT_TRUE (track (0).fx.empty());
        EXPECT_EQ (track (0).selection, kVoice);
        EXPECT_FALSE (model->host.hasPlugin (0, fx (0)));
        EXPECT_EQ (model->host.slotInstance (0, kVoice), voice);
        const auto status = main->pluginPage().getStatusText();
        EXPECT_TRUE (status.startsWith ("Couldn't load " + c.file.getFileName() + ": " + c.reason))
            << status;
        EXPECT_TRUE (status.endsWith (".")) << status;
    }

    main->saveSetTo (home.getChildFile ("Music/Kavra Rack/Sets/Tried"));
    const auto set = main->currentSet();
    const auto saved = savedTracks (set);
    EXPECT_TRUE (saved[0]["fx"].empty()) << saved[0].dump();
    main->doNewSet();
    main->loadSetFrom (set);
    EXPECT_TRUE (track (0).fx.empty());
    ASSERT_TRUE (track (0).voice.has_value());
    EXPECT_EQ (track (0).voice->name, "KavraTestSynth");
    main->saveSetTo (set);
    EXPECT_EQ (savedTracks (set), saved);

    main->performPage().onAddFx();
    main->pluginLoader().loadChosenFile (main->pluginPage().getKindFilter(), testplugins::gain(),
                                         {});
    ASSERT_EQ (track (0).fx.size(), 1u);
    EXPECT_EQ (track (0).fx[0].name, "KavraTestGain");
    EXPECT_EQ (track (0).selection, fx (0));
    EXPECT_TRUE (model->host.hasPlugin (0, fx (0)));
    EXPECT_EQ (main->pluginPage().getStatusText(), "");
}

// Steinberg's Note Expression Synth starts its processor apart from the defaults its edit
// controller declares (0.8 0.5 0.3 ... against the 0.5 0.5 1.0 ... it plays with). Loaded on
// each road, its slot holds what it plays with, the values its knobs show, and the first save
// writes those, each float widened to its double as every number of a set is.
TEST_F (ActionsTest, ALoadedSlotHoldsThePlugInsValuesNotItsDeclaredDefaults)
{
    const auto reference = testplugins::referencePlugin ("note-expression-synth.vst3");
    if (!reference.isDirectory())
        GTEST_SKIP() << testplugins::referenceSkipReason (reference);
    // Installed where plug-ins are looked for, so that its cards may load it.
    const auto bundle = home.getChildFile (".vst3/note-expression-synth.vst3");
    ASSERT_TRUE (bundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (reference.createSymbolicLink (bundle, true));
    const auto path = bundle.getFullPathName().toStdString();

    quor::library::PluginCard card;
    card.vendor = "Steinberg Media Technologies";
    card.product = "Note Expression Synth";
    card.type = "instrument";
    card.path = path;
    auto preset = synthPresetCard ("Pad", "pad.vststate");
    preset.vendor = card.vendor;
    preset.product = card.product;
    preset.pluginPath = path;

    struct Road
    {
        const char* name;
        std::function<void()> load;
    };
    const Road roads[] = {
        { "file",
          [&] { main->pluginLoader().loadSlotFromFile (rack().selectedTrack(), kVoice, bundle); } },
        { "plug-in card", [&] { main->pluginLoader().doLoadPluginCard (card, {}); } },
        { "preset card whose state is missing",
          [&] { main->pluginLoader().doLoadPreset (preset, home.getChildFile ("gone"), {}); } },
    };
    for (int t = 0; t < (int) std::size (roads); ++t)
    {
        SCOPED_TRACE (roads[t].name);
        select (t, kVoice);
        roads[t].load();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return model->host.hasPlugin (t, kVoice); }));
        ASSERT_TRUE (track (t).voice.has_value());
        const auto playing = model->host.currentSlotValues (t, kVoice);
        std::map<std::string, float> declared;
        for (const auto& d : model->host.describe (t, kVoice))
            declared[d.id] = d.defaultValue;
        ASSERT_EQ (playing.size(), 8u);
        ASSERT_NE (playing, declared) << "the plug-in no longer starts apart from its defaults";
        EXPECT_EQ (track (t).voice->parameters, playing);
    }

    main->saveSetTo (home.getChildFile ("Music/Kavra Rack/Sets/First"));
    const auto set = main->currentSet();
    const auto stored = quor::project::load (set.getFullPathName().toStdString());
    const auto json = savedTracks (set);
    for (int t = 0; t < (int) std::size (roads); ++t)
    {
        SCOPED_TRACE (roads[t].name);
        const auto playing = model->host.currentSlotValues (t, kVoice);
        ASSERT_TRUE (stored.project.rack.track (t).voice.has_value());
        EXPECT_EQ (stored.project.rack.track (t).voice->parameters, playing);
        for (const auto& [id, value] : playing)
            EXPECT_EQ (json[t]["voice"]["parameters"][id].get<double>(),
                       static_cast<double> (value))
                << id;
    }
}

} // namespace
