// Slots whose state file Kavra could not read back while their plug-in plays: the musician's
// changes to such a plug-in are saved under a new name and the unread file is left as it was;
// and loading a held slot's own plug-in says why the set's sound was not read back, with no
// later save writing over the file.

#include "SetActionsFixture.h"
#include "quor/testing/FileFaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace
{
using namespace actionstest;
using quor::core::SnapshotSlot;
using testplugins::LogCapture;
namespace fs = std::filesystem;
using nlohmann::json;

// Runs as the user nobody while it lives, when the tests run as root (who may read any file):
// only then is a file without read permission unreadable.
struct AsOwnerOfTheSet
{
    AsOwnerOfTheSet()
    {
        if (::geteuid() == 0)
            nobody.emplace();
    }
    std::optional<quor::testing::ScopedUnprivileged> nobody;
};

enum class Fault
{
    damaged,
    unreadable,
    link
};

enum class Change
{
    knob,
    editor,
    morph,
    preset
};

struct ChangeCase
{
    Change change;
    Fault fault;
};

std::string changeName (const ::testing::TestParamInfo<ChangeCase>& info)
{
    static const char* changes[] = { "Knob", "Editor", "Morph", "Preset" };
    static const char* faults[] = { "Damaged", "Unreadable", "Link" };
    return std::string (changes[(int) info.param.change]) + faults[(int) info.param.fault];
}

// Track 1's synth saved at p0 0.7 with snapshot A at 0.3 and B at 0.7, its state file then made
// damaged, unreadable or a link, and the set opened again: the slot is held and plays the
// plug-in's fresh sound. A save before any change keeps the old rule: the file stays the slot's
// and nothing of the plug-in is written. Then the musician changes the sound (a knob, the
// plug-in's own editor, the morph, a preset) and saves over the set: the slot's new sound is
// written under a new name, the save says which file was set aside, the file that could not be
// read is in the folder exactly as it was, and the set plays the changed sound when reopened.
class ChangedHeldSlots
    : public SetActions
    , public ::testing::WithParamInterface<ChangeCase>
{
};

constexpr float kSaved = 0.7f;
constexpr float kAtA = 0.3f;
constexpr float kTurned = 0.9f;
constexpr float kPreset = 0.8f;

TEST_P (ChangedHeldSlots, SaveTheChangedSoundAndLeaveTheUnreadFileAsItWas)
{
    const auto [change, fault] = GetParam();
    const auto shared = home.getChildFile ("shared");
    const auto set = shared.getChildFile ("Held.quorrack");

    // A preset of the synth with its own sound, made on another track.
    const auto presetFile = home.getChildFile ("preset.vststate");
    loadVoice (15);
    model->host.setParameterValue (15, kVoice, "p0", kPreset);
    ASSERT_TRUE (model->host.saveSlotState (15, kVoice, presetFile));
    model->controller.apply (quor::core::RemoveVoice{ 15 });
    model->host.removeVoiceSlot (15);

    loadVoice (0);
    select (0, kVoice);
    model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", kAtA });
    main->doCaptureSnapshot (SnapshotSlot::A);
    model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", kSaved });
    main->doCaptureSnapshot (SnapshotSlot::B);
    testsupport::pumpMessagesUntil ([this] { return !main->morph().isRunning(); });
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto ref = track (0).voice->stateRef;
    const auto file = pathOf (set) / "plugin-states" / ref;
    const auto good = pathOf (home) / "good.vststate";
    fs::copy_file (file, good);
    switch (fault)
    {
        case Fault::damaged:
            fs::resize_file (file, fs::file_size (file) / 2);
            break;
        case Fault::unreadable:
            fs::permissions (file, fs::perms::none);
            break;
        case Fault::link:
            fs::remove (file);
            fs::create_symlink (good, file);
            break;
    }
    if (::geteuid() == 0)
    {
        ASSERT_TRUE (chownAll (pathOf (shared), quor::testing::nobodyUserId(),
                               quor::testing::nobodyGroupId()));
    }
    const auto before = fingerprint (file);
    const auto goodBefore = fingerprint (good);

    {
        const AsOwnerOfTheSet owner;
        main->doNewSet();
        main->loadSetFrom (set);
        ASSERT_EQ (main->currentSet(), set);
        ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
        ASSERT_TRUE (track (0).voice->stateHeld) << main->setProblem();
        const float fresh = model->host.currentSlotValues (0, kVoice)["p0"];
        ASSERT_GT (std::abs (fresh - kSaved), 0.05f) << "the fresh plug-in plays the saved sound";
        select (0, kVoice);

        // Nothing changed: the old rule stands.
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        EXPECT_TRUE (track (0).voice->stateHeld);
        EXPECT_EQ (track (0).voice->stateRef, ref);
        EXPECT_EQ (namesIn (set.getChildFile ("plugin-states")), juce::StringArray (ref))
            << "the folder holds ["
            << namesIn (set.getChildFile ("plugin-states")).joinIntoString (", ")
            << "]: a state file was written for an unchanged held slot, or its file was lost";

        float playing = kTurned;
        switch (change)
        {
            case Change::knob:
                model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", kTurned });
                break;
            case Change::editor:
            {
                // As the plug-in's own editor does: the value comes from the plug-in's side.
                auto* parameter = model->host.slotInstance (0, kVoice)->getParameters()[0];
                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (kTurned);
                parameter->endChangeGesture();
                break;
            }
            case Change::morph:
                main->performPage().onMorph (0.0f);
                ASSERT_TRUE (testsupport::pumpMessagesUntil (
                    [this] {
                        return !main->morph().isRunning() &&
                               main->morph().lastAppliedPosition() == 0.0f;
                    }));
                playing = kAtA;
                break;
            case Change::preset:
            {
                auto card = synthPresetCard ("Other sound", "other.vststate");
                ASSERT_TRUE (main->pluginLoader().doLoadPreset (card, presetFile, {}));
                playing = kPreset;
                break;
            }
        }
        // The host shows a preset's values once the plug-in reports them, which a busy machine
        // may take a while to do; a hosted VST3 hands a new value to its processor, whose state
        // a save writes, with the next audio block after that.
        testsupport::pumpMessagesUntil (
            [&] {
                return std::abs (model->host.currentSlotValues (0, kVoice)["p0"] - playing) < 1e-4f;
            });
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        ASSERT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], playing, 1e-4f);

        LogCapture saving;
        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
        const auto newRef = track (0).voice->stateRef;
        EXPECT_NE (newRef, ref);
        EXPECT_FALSE (track (0).voice->stateHeld);
        EXPECT_TRUE (fs::is_regular_file (pathOf (set) / "plugin-states" / newRef)) << newRef;
        EXPECT_EQ (projectOf (set)["tracks"][0]["voice"]["state_ref"], newRef);
        if (change != Change::preset) // a preset let go of the file when it was loaded
        {
            EXPECT_TRUE (main->setProblem().startsWith ("The set was saved, and a state file that "
                                                        "was not restored was set aside"))
                << main->setProblem();
            EXPECT_TRUE (main->setProblem().contains ("track 1, voice: its file " + ref +
                                                      ", which was not restored, is left as it "
                                                      "was, and the changed sound is saved as " +
                                                      newRef))
                << main->setProblem();
        }

        main->doNewSet();
        LogCapture loading;
        main->loadSetFrom (set);
        EXPECT_FALSE (loading.text().contains ("with problems")) << loading.text();
        ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
        EXPECT_FALSE (track (0).voice->stateHeld);
        EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], playing, 1e-4f)
            << "the reopened set does not play the changed sound";
    }
    EXPECT_EQ (fingerprint (file), before) << "the file that could not be read changed";
    EXPECT_EQ (fingerprint (good), goodBefore) << "what the link points to changed";
}

INSTANTIATE_TEST_SUITE_P (
    SetActions, ChangedHeldSlots,
    ::testing::Values (
        ChangeCase{ Change::knob, Fault::damaged }, ChangeCase{ Change::knob, Fault::unreadable },
        ChangeCase{ Change::knob, Fault::link }, ChangeCase{ Change::editor, Fault::damaged },
        ChangeCase{ Change::editor, Fault::unreadable }, ChangeCase{ Change::editor, Fault::link },
        ChangeCase{ Change::morph, Fault::damaged }, ChangeCase{ Change::morph, Fault::unreadable },
        ChangeCase{ Change::morph, Fault::link }, ChangeCase{ Change::preset, Fault::damaged },
        ChangeCase{ Change::preset, Fault::unreadable }, ChangeCase{ Change::preset, Fault::link }),
    changeName);

// The note-queue plug-in, whose state counts the blocks it ran, as track 1's voice with its file
// damaged: the set opened, audio running for three seconds, nothing touched, and Save As into a
// new folder. The file goes along as it was, the slot keeps it, and the save says nothing of a
// file set aside, however its plug-in's state moved. Turning a knob then lets the file go.
TEST_F (SetActions, APlayingPlugInWhoseStateMovesKeepsItsHeldFileUntilTouched)
{
    if (!audioBlocksRun())
        GTEST_SKIP() << "no audio device here: the plug-in would hear no audio block";
    // Chosen by the musician, so that the set loads it again.
    select (0, kVoice);
    main->pluginLoader().loadChosenFile ("instrument", testplugins::noteQueue(), {});
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
    const auto set = sets().getChildFile ("Counting.quorrack");
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto ref = track (0).voice->stateRef;
    const auto file = pathOf (set) / "plugin-states" / ref;
    fs::resize_file (file, fs::file_size (file) / 2);
    const auto before = fingerprint (file);

    main->doNewSet();
    main->loadSetFrom (set);
    ASSERT_EQ (main->currentSet(), set);
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
    ASSERT_TRUE (track (0).voice->stateHeld) << main->setProblem();
    select (0, kVoice);
    testsupport::pumpMessagesUntil ([] { return false; }, 3000);

    const auto copy = sets().getChildFile ("Counting copy.quorrack");
    LogCapture saving;
    main->saveSetTo (copy);
    ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
    EXPECT_FALSE (saving.text().contains ("set aside")) << saving.text();
    EXPECT_FALSE (main->setProblem().contains ("set aside")) << main->setProblem();
    EXPECT_TRUE (track (0).voice->stateHeld);
    EXPECT_EQ (track (0).voice->stateRef, ref);
    EXPECT_EQ (namesIn (copy.getChildFile ("plugin-states")), juce::StringArray (ref));
    EXPECT_EQ (fingerprint (pathOf (copy) / "plugin-states" / ref), before)
        << "the held file was not carried as it was";
    EXPECT_GT (testplugins::noteQueueRecord (*model->host.slotInstance (0, kVoice)).blocks, 0)
        << "no audio ran: the plug-in's state did not move";

    model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 1.0f });
    main->saveSetTo (copy);
    ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
    EXPECT_TRUE (main->setProblem().startsWith ("The set was saved, and a state file that was "
                                                "not restored was set aside"))
        << main->setProblem();
    EXPECT_NE (track (0).voice->stateRef, ref);
    EXPECT_FALSE (track (0).voice->stateHeld);
    EXPECT_EQ (fingerprint (pathOf (copy) / "plugin-states" / ref), before);
    EXPECT_EQ (fingerprint (file), before);
}

// A held synth whose state changes in its editor without a word to the host (a value set on the
// plug-in's side that it reports to no listener, as a plug-in that reports nothing does): the
// editor window was shown, so the change counts when the window closes, and the save sets the
// file aside. The window shown and closed with nothing changed leaves the file held.
TEST_F (SetActions, WorkInTheEditorOfAPlugInThatReportsNothingLetsTheHeldFileGo)
{
    for (const bool changeInEditor : { false, true })
    {
        SCOPED_TRACE (changeInEditor ? "changed in the editor" : "nothing changed");
        main->doNewSet();
        loadVoice (0);
        const auto set =
            sets().getChildFile (changeInEditor ? "Changed.quorrack" : "Kept.quorrack");
        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        const auto ref = track (0).voice->stateRef;
        const auto file = pathOf (set) / "plugin-states" / ref;
        fs::resize_file (file, fs::file_size (file) / 2);
        const auto before = fingerprint (file);
        main->doNewSet();
        main->loadSetFrom (set);
        ASSERT_TRUE (track (0).voice->stateHeld) << main->setProblem();

        select (0, kVoice);
        main->doEditPlugin();
        auto* window = main->openEditorWindow();
        ASSERT_NE (window, nullptr);
        if (changeInEditor)
            window->getInstance()->getParameters()[2]->setValue (0.9f);
        // The processor takes the value with the next audio blocks.
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        window->closeButtonPressed();
        ASSERT_TRUE (testsupport::pumpMessagesUntil (
            [this] { return main->openEditorWindow() == nullptr; }));

        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), set) << main->setProblem();
        EXPECT_EQ (fingerprint (file), before);
        EXPECT_EQ (track (0).voice->stateHeld, !changeInEditor);
        EXPECT_EQ (track (0).voice->stateRef != ref, changeInEditor);
        EXPECT_EQ (namesIn (set.getChildFile ("plugin-states")).size(), changeInEditor ? 2 : 1);
    }
}

// ---------------------------------------------------------------------------------------------
// The slot's own plug-in, loaded when its file cannot be read back

enum class Gone
{
    folderRenamed,
    folderRemoved,
    fileDamaged
};

std::string goneName (const ::testing::TestParamInfo<Gone>& info)
{
    static const char* names[] = { "FolderRenamed", "FolderRemoved", "FileDamaged" };
    return names[(int) info.param];
}

// A set whose voice's plug-in is not found, saved with the synth at p0 0.3. While it is open,
// its folder is renamed, or removed (taken away whole, as a drive unplugged), or its file is
// damaged; the musician installs the plug-in and loads it into the slot. The status line says
// the set's sound was not read back and why, the slot takes a new state name, and no save
// afterwards (Save, and Save As into the renamed folder) writes over the musician's file.
class OwnPlugInNotReadBack
    : public SetActions
    , public ::testing::WithParamInterface<Gone>
{
};

TEST_P (OwnPlugInNotReadBack, SaysWhyAndNoSaveWritesOverTheFile)
{
    const auto gone = GetParam();
    loadVoice (0);
    model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.3f });
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    const auto set = sets().getChildFile ("Own.quorrack");
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto ref = track (0).voice->stateRef;

    auto document = projectOf (set);
    document["tracks"][0]["voice"]["identity"]["path"] = "/gone/KavraTestSynth.vst3";
    ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
    main->doNewSet();
    main->loadSetFrom (set);
    ASSERT_FALSE (model->host.hasPlugin (0, kVoice));
    ASSERT_TRUE (track (0).voice->stateHeld);
    select (0, kVoice);

    auto place = set;
    juce::String cause;
    switch (gone)
    {
        case Gone::folderRenamed:
            place = sets().getChildFile ("Renamed.quorrack");
            ASSERT_TRUE (set.moveFileTo (place));
            cause = "the set's folder " + set.getFullPathName() +
                    " is gone (renamed, moved or deleted)";
            break;
        case Gone::folderRemoved:
            place = home.getChildFile ("unplugged").getChildFile ("Own.quorrack");
            ASSERT_TRUE (place.getParentDirectory().createDirectory());
            ASSERT_TRUE (set.moveFileTo (place));
            cause = "the set's folder " + set.getFullPathName() +
                    " is gone (renamed, moved or deleted)";
            break;
        case Gone::fileDamaged:
        {
            const auto file = pathOf (set) / "plugin-states" / ref;
            fs::resize_file (file, fs::file_size (file) / 2);
            cause = "it is empty or damaged";
            break;
        }
    }
    const auto file = pathOf (place) / "plugin-states" / ref;
    const auto before = fingerprint (file);
    ASSERT_NE (before, "gone");

    main->pluginLoader().loadChosenFile ("instrument", testplugins::synth(), {});
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
    EXPECT_TRUE (main->pluginLoader().pluginBrowserStatus().startsWith (
        "KavraTestSynth loaded, but the set's sound was not read back: " + cause + "."))
        << main->pluginLoader().pluginBrowserStatus();
    EXPECT_FALSE (track (0).voice->stateHeld);
    EXPECT_NE (track (0).voice->stateRef, ref) << "the slot kept the name of a file not read";

    LogCapture saving;
    main->doSave();
    EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
    EXPECT_EQ (fingerprint (file), before) << "Save wrote over the musician's file";
    if (gone == Gone::folderRenamed)
    {
        main->saveSetTo (place);
        EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
        ASSERT_EQ (main->currentSet(), place) << main->setProblem();
        EXPECT_EQ (fingerprint (file), before) << "Save As wrote over the musician's file";
        EXPECT_EQ (projectOf (place)["tracks"][0]["voice"]["state_ref"], track (0).voice->stateRef);
    }
}

INSTANTIATE_TEST_SUITE_P (SetActions, OwnPlugInNotReadBack,
                          ::testing::Values (Gone::folderRenamed, Gone::folderRemoved,
                                             Gone::fileDamaged),
                          goneName);

// ---------------------------------------------------------------------------------------------
// Saves that fail after, or because of, a held file

void turnVoice (quor::core::RackController& controller, int track, float p0)
{
    controller.apply (quor::core::SetParameter{ track, kVoice, "p0", p0 });
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
}

// Track 1's synth with a damaged state file (held) and track 2's plug-in not installed here.
// The musician turns track 1's knob while the set's folder is away (its drive unplugged): Save
// lets go of the held file and then fails, since track 2's file cannot be carried. Once the
// folder is back, the save that succeeds tells the set-aside file and the name the changed sound
// took; the save after it has nothing more to tell, and the set plays the change.
TEST_F (SetActions, AFileSetAsideByAFailedSaveIsToldByTheSaveThatSucceeds)
{
    loadVoice (0);
    loadVoice (1);
    turnVoice (model->controller, 0, 0.3f);
    const auto set = sets().getChildFile ("Aside.quorrack");
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto held = track (0).voice->stateRef;
    const auto file = pathOf (set) / "plugin-states" / held;
    fs::resize_file (file, fs::file_size (file) / 2);
    auto document = projectOf (set);
    document["tracks"][1]["voice"]["identity"]["path"] = "/gone/KavraTestSynth.vst3";
    ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
    main->doNewSet();
    main->loadSetFrom (set);
    ASSERT_TRUE (track (0).voice->stateHeld);
    ASSERT_FALSE (model->host.hasPlugin (1, kVoice));
    const auto before = fingerprint (file);

    const auto away = home.getChildFile ("unplugged");
    ASSERT_TRUE (set.moveFileTo (away));
    turnVoice (model->controller, 0, 0.9f);
    main->doSave();
    EXPECT_TRUE (main->setProblem().startsWith ("Couldn't save the set")) << main->setProblem();
    const auto fresh = track (0).voice->stateRef;
    ASSERT_NE (fresh, held) << "the failed save did not let go of the held file";

    ASSERT_TRUE (away.moveFileTo (set));
    LogCapture saving;
    main->doSave();
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    EXPECT_TRUE (main->setProblem().startsWith (
        "The set was saved, and a state file that was not restored was set aside"))
        << main->setProblem();
    EXPECT_TRUE (main->setProblem().contains ("track 1, voice: its file " + held +
                                              ", which was not restored, is left as it was, "
                                              "and the changed sound is saved as " +
                                              fresh))
        << main->setProblem();
    EXPECT_TRUE (logged (saving, "Quor Rack saved the set, setting aside: ")) << saving.text();

    LogCapture again;
    main->doSave();
    EXPECT_FALSE (again.text().contains ("setting aside")) << again.text();
    EXPECT_EQ (fingerprint (file), before) << "the file that could not be read changed";
    main->doNewSet();
    main->loadSetFrom (set);
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
    EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], 0.9f, 1e-4f);
}

// A set restored as root into the musician's own folder: the voice's state file is root's, mode
// 600, so the musician (the user nobody here) may neither read it nor link it. The slot is held,
// and the musician turns its knob. Save over the set fails "permission denied", since a save
// over the set keeps every file of its folder, and says that Save As keeps the work; Save As into
// another folder does, and that set plays the change. The root's file is as it was.
TEST_F (SetActions, ASaveOverStoppedByAnotherUsersFileSaysSaveAsKeepsTheWork)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: cannot restore a file as another user";
    std::ifstream protection ("/proc/sys/fs/protected_hardlinks");
    int protectedLinks = 0;
    if (!(protection >> protectedLinks) || protectedLinks != 1)
        GTEST_SKIP() << "the system links files of other users: the save over succeeds";
    const auto shared = home.getChildFile ("shared");
    const auto set = shared.getChildFile ("Restored.quorrack");
    loadVoice (0);
    turnVoice (model->controller, 0, 0.3f);
    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto ref = track (0).voice->stateRef;
    const auto file = pathOf (set) / "plugin-states" / ref;
    ASSERT_TRUE (
        chownAll (pathOf (shared), quor::testing::nobodyUserId(), quor::testing::nobodyGroupId()));
    ASSERT_EQ (::lchown (file.c_str(), 0, 0), 0);
    fs::permissions (file, fs::perms::owner_read | fs::perms::owner_write);
    const auto before = fingerprint (file);

    {
        const AsOwnerOfTheSet owner;
        main->doNewSet();
        main->loadSetFrom (set);
        ASSERT_TRUE (track (0).voice->stateHeld) << main->setProblem();
        expectSaveFails (set, set,
                         { "cannot copy plugin-states/" + juce::String (ref) + " of " +
                               set.getFullPathName() + " (permission denied)",
                           "Save As into another folder keeps your work" });

        const auto copy = shared.getChildFile ("Copy.quorrack");
        main->saveSetTo (copy);
        ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
        main->doNewSet();
        main->loadSetFrom (copy);
        ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
        EXPECT_FALSE (track (0).voice->stateHeld);
        EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], 0.9f, 1e-4f);
    }
    EXPECT_EQ (fingerprint (file), before) << "the root's file changed";
}

} // namespace
