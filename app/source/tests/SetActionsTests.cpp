/*
 * Tests saving, loading and starting sets through MainComponent, on real folders under a temporary
 * HOME. The fixture builds a model and a MainComponent with null pointers for its other three
 * arguments. loadSynth loads the test instrument into a track's voice through the host and writes
 * a matching slot into the rack, so the host and the project agree. Log lines are captured, and
 * setLog drops the audio-device failure line, so tests can expect an empty log on machines without
 * sound.
 */
#include "MainComponent.h"
#include "TestPlugins.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// Saving, loading and new sets through the main component, on real set folders in a temporary
// HOME, with the test instrument loaded into a slot.
namespace
{
using quor::core::SlotKind;
using quor::core::TargetType;
using testsupport::pumpPendingMessages;
using testsupport::TempHome;
using testsupport::writeRaw;

class SetActionsTest : public TempHome
{
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        testplugins::rememberTestPluginsAsChosen(); // the sets name the synth in the build
        model = std::make_unique<AppModel>();
        main = std::make_unique<MainComponent> (*model, nullptr, nullptr, nullptr);
    }

    void TearDown() override
    {
        main.reset();
        pumpPendingMessages();
        model.reset();
        // Clears the global logger so later logging does not reach the capture once the fixture is
        // destroyed.
        juce::Logger::setCurrentLogger (nullptr);
        TempHome::TearDown();
    }

    quor::core::Rack& rack() { return model->project.project.rack; }

    // The test instrument in track t's voice, as a loaded slot is written.
    void loadSynth (int t)
    {
        std::string name;
        std::vector<quor::core::ParameterDescriptor> descriptors;
        const auto file = testplugins::synth();
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // after a failed load.
        ASSERT_TRUE (model->host.loadSlotVst3 (t, { SlotKind::Voice, 0 }, file, name, descriptors));
        quor::core::Slot slot;
        slot.name = name;
        slot.targetType = TargetType::VstInstrument;
        slot.identityFormat = "vst3";
        slot.identityPath = file.getFullPathName().toStdString();
        // Each parameter starts at its descriptor's default value, as a freshly loaded slot would
        // be written.
        for (const auto& d : descriptors)
            slot.parameters[d.id] = d.defaultValue;
        rack().track (t).voice = slot;
    }

    juce::File sets() const { return home.getChildFile ("Music/Kavra Rack/Sets"); }

    // The log less the audio device's line: on a machine without a sound card or a JACK server
    // the engine says that it runs silent, which tells nothing of the set.
    juce::String setLog() const
    {
        juce::StringArray lines = logger.lines();
        // Only lines that start with the exact device message are removed; every other line stays.
        lines.strings.removeIf (
            [] (const juce::String& line)
            { return line.startsWith ("Quor Rack: audio device init failed: "); });
        return lines.joinIntoString ("\n");
    }

    testsupport::LogCapture logger;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainComponent> main;
};

TEST_F (SetActionsTest, SavingNamesTheFolderWithOneExtensionAndTheSetAfterIt)
{
    // Saving adds one extension: "Live" becomes "Live.quorrack". "Club.QUORRACK" already ends with
    // it in another case, so it is kept as typed, not doubled, and the set is named "Club".
    const struct
    {
        const char* chosen;
        const char* folder;
        const char* name;
    } cases[] = {
        { "Live", "Live.quorrack", "Live" },
        { "Club.QUORRACK", "Club.QUORRACK", "Club" },
        { "Two.quorrack", "Two.quorrack", "Two" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        main->saveSetTo (sets().getChildFile (c.chosen));
        const auto folder = sets().getChildFile (c.folder);
        EXPECT_TRUE (folder.getChildFile ("project.json").existsAsFile());
        EXPECT_EQ (main->currentSet(), folder);
        EXPECT_EQ (model->project.project.name, c.name);
    }
    // None of the three saves logs anything.
    EXPECT_EQ (setLog(), "");
}

TEST_F (SetActionsTest, ASavedSetComesBackWithItsPlugInsSnapshotsAndTheFoldersName)
{
    loadSynth (0);
    rack().track (3).muted = true;
    // p1 is set to 0.25 before snapshot A, so the value is checked after the reload.
    model->controller.apply (quor::core::SetParameter{ 0, { SlotKind::Voice, 0 }, "p1", 0.25f });
    main->doCaptureSnapshot (quor::core::SnapshotSlot::A);
    main->saveSetTo (sets().getChildFile ("Evening"));
    // Copied after saving, because saving fills the voice's stateRef, and the final comparison
    // needs it.
    const auto savedRack = rack();
    const auto folder = sets().getChildFile ("Evening.quorrack");
    ASSERT_TRUE (folder.getChildFile ("project.json").existsAsFile());
    EXPECT_FALSE (rack().track (0).voice->stateRef.empty());
    // The plug-in state is stored as a file named by the slot's stateRef.
    EXPECT_TRUE (folder.getChildFile ("plugin-states")
                     .getChildFile (juce::String (rack().track (0).voice->stateRef))
                     .existsAsFile());

    main->doNewSet();
    // A new set unloads the plug-in, so the later hasPlugin shows that loading restored it.
    EXPECT_FALSE (model->host.hasPlugin (0, { SlotKind::Voice, 0 }));

    // A folder renamed on disk: the set takes the folder's name.
    const auto renamed = sets().getChildFile ("Renamed.quorrack");
    // Renames the folder on disk, so the set's name must come from the folder and not from the
    // saved name.
    ASSERT_TRUE (folder.moveFileTo (renamed));
    main->loadSetFrom (renamed);
    // The whole filtered log is printed if any failure appears.
    EXPECT_FALSE (setLog().contains ("failed")) << setLog();
    EXPECT_EQ (model->project.project.name, "Renamed");
    EXPECT_EQ (main->currentSet(), renamed);
    EXPECT_TRUE (rack().track (3).muted);
    EXPECT_TRUE (model->host.hasPlugin (0, { SlotKind::Voice, 0 }));
    EXPECT_TRUE (model->controller.snapshots.hasA());
    // Only A was captured, so B must still be empty after the load.
    EXPECT_FALSE (model->controller.snapshots.hasB());
    EXPECT_FLOAT_EQ (rack().track (0).voice->parameters.at ("p1"), 0.25f);
    // The loaded rack equals the saved one field for field, stateRef included.
    EXPECT_EQ (rack(), savedRack);
}

TEST_F (SetActionsTest, NewSetStartsAfreshAndLetsTheKeyboardFollowTheSelection)
{
    loadSynth (4);
    main->emit (quor::core::SelectTrack{ 4 });
    main->doToggleMidiLock();
    // Locking MIDI while track 4 is selected pins the lock to track 4.
    ASSERT_EQ (main->midiLock(), 4);
    main->doCaptureSnapshot (quor::core::SnapshotSlot::B);
    main->saveSetTo (sets().getChildFile ("Old"));
    const auto oldId = model->project.project.projectId;

    main->doNewSet();
    EXPECT_EQ (model->project.project.name, "Untitled set");
    EXPECT_NE (model->project.project.projectId, oldId);
    EXPECT_FALSE (model->project.project.projectId.empty());
    EXPECT_EQ (rack(), quor::core::Rack());
    // A new set clears the lock to -1, along with the snapshots and the current set file.
    EXPECT_EQ (main->midiLock(), -1);
    EXPECT_FALSE (model->controller.snapshots.hasB());
    EXPECT_EQ (main->currentSet(), juce::File());
    main->emit (quor::core::SelectTrack{ 7 });
    // With no lock, selecting track 7 moves the engine's keyboard target to it.
    EXPECT_EQ (model->engine.masterProcessor()->keyboardTargetTrack(), 7);
}

TEST_F (SetActionsTest, AFailedLoadOrSaveIsLoggedAndChangesNoSetFile)
{
    main->saveSetTo (sets().getChildFile ("Good"));
    const auto good = main->currentSet();

    const auto broken = sets().getChildFile ("Broken.quorrack");
    // A set folder whose project.json is not valid JSON.
    ASSERT_TRUE (writeRaw (broken.getChildFile ("project.json"), "{ not json"));
    logger.clear();
    main->loadSetFrom (broken);
    // A folder that does not exist is the second failed load.
    main->loadSetFrom (sets().getChildFile ("Missing.quorrack"));
    // Exactly one log line per failed load; the full text is printed if the count is wrong.
    ASSERT_EQ (logger.lines().size(), 2) << logger.text();
    EXPECT_TRUE (logger.lines()[0].startsWith ("Quor Rack load failed: "));
    EXPECT_TRUE (logger.lines()[1].startsWith ("Quor Rack load failed: "));
    // The failed loads leave the current set on Good.
    EXPECT_EQ (main->currentSet(), good);

    // A set folder inside a plain file cannot be written.
    const auto plainFile = sets().getChildFile ("notes.txt");
    ASSERT_TRUE (writeRaw (plainFile, "a file"));
    // The parent is a plain file, so the set folder cannot be created.
    main->saveSetTo (plainFile.getChildFile ("Blocked"));
    ASSERT_EQ (logger.lines().size(), 3);
    EXPECT_TRUE (logger.lines()[2].startsWith ("Quor Rack save failed: "));
    EXPECT_EQ (main->currentSet(), good);
    EXPECT_EQ (model->project.project.name, "Blocked"); // renamed before the write, as it stays

    // Cancelled choosers answer with no file: nothing happens.
    main->loadSetFrom (juce::File());
    EXPECT_EQ (logger.lines().size(), 3);
}

TEST_F (SetActionsTest, TheSetPanelsSavedSetRowLoadsThatSet)
{
    rack().track (9).soloed = true;
    main->saveSetTo (sets().getChildFile ("Alpha"));
    main->doNewSet();
    // After the new set, the panel lists the one set saved before it, Alpha.
    main->showSetPanel();
    auto& panel = main->setPanelComponent();
    ASSERT_EQ (panel.getSavedSets().size(), 1u);
    // Calls the panel's open handler directly with the row's file, as choosing that row would.
    panel.onOpenSet (panel.getSavedSets()[0].file);
    // Opening a set hides the panel and restores the soloed track and the set's name.
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (rack().track (9).soloed);
    EXPECT_EQ (model->project.project.name, "Alpha");
}
} // namespace
