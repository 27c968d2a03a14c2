#include "SetActionsFixture.h"
#include "SetFolderWriter.h"

#include <dlfcn.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/mount.h>
#include <sys/stat.h>

namespace
{
using namespace actionstest;
using testplugins::LogCapture;

TEST_F (SetActions, SetFolderNameKeepsTheTypedCaseAndGetsOneExtension)
{
    struct Case
    {
        const char* typed;
        const char* folder;
        const char* name;
    };
    for (const auto& c : { Case{ "Night Drive", "Night Drive.quorrack", "Night Drive" },
                           Case{ "LOUD.QUORRACK", "LOUD.QUORRACK", "LOUD" },
                           Case{ "mixed.QuorRack", "mixed.QuorRack", "mixed" } })
    {
        SCOPED_TRACE (c.typed);
        main->saveSetTo (sets().getChildFile (c.typed));
        EXPECT_TRUE (sets().getChildFile (c.folder).getChildFile ("project.json").existsAsFile());
        EXPECT_EQ (model->project.project.name, c.name);
        EXPECT_EQ (main->currentSet(), sets().getChildFile (c.folder));
    }
}

// Save, start a new set, load: the plug-ins come back with their state and the set takes the
// folder's name whatever project.json says.
TEST_F (SetActions, SavedSetLoadsBackWithItsPluginsAndValues)
{
    loadVoice (0);
    loadEffects (0, 1);
    model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.3f });
    model->controller.apply (quor::core::SetParameter{ 0, fx (0), "p0", 0.7f });
    main->doCaptureSnapshot (quor::core::SnapshotSlot::A);
    // A hosted VST3 hands a new value to its processor with the next audio block.
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    main->saveSetTo (sets().getChildFile ("First"));
    const auto saved = sets().getChildFile ("First.quorrack");
    const auto renamed = sets().getChildFile ("Renamed.quorrack");
    ASSERT_TRUE (saved.moveFileTo (renamed));
    ASSERT_TRUE (track (0).voice.has_value());
    EXPECT_FALSE (track (0).voice->stateRef.empty());

    main->doNewSet();
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
    EXPECT_FALSE (model->controller.snapshots.hasA());
    EXPECT_EQ (main->currentSet(), juce::File());

    main->loadSetFrom (renamed);
    EXPECT_EQ (model->project.project.name, "Renamed");
    EXPECT_EQ (main->currentSet(), renamed);
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
    ASSERT_TRUE (model->host.hasPlugin (0, fx (0)));
    EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], 0.3f, 1e-4f);
    EXPECT_NEAR (model->host.currentSlotValues (0, fx (0))["p0"], 0.7f, 1e-4f);
    EXPECT_TRUE (model->controller.snapshots.hasA());
}

// A plug-in that lists hidden parameters first (DPF's MIDI-controller stand-ins) shows its own
// on the perform row and the edit page, and a saved set brings them back.
TEST_F (SetActions, TheDpfSynthShowsItsOwnParametersAndASetKeepsThem)
{
    if (!audioBlocksRun())
        GTEST_SKIP() << "no audio device here: the plug-in would hear no audio block";
    const auto level = "p" + std::to_string (testplugins::kDpfSynthLevelIndex);
    const auto shown = [this]
    {
        std::vector<std::pair<std::string, juce::String>> pages[2];
        quor::ui::ParameterPage* both[] = { &main->performPage().getVoicePage(),
                                            &main->editPage().getPage() };
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < both[p]->getNumControls(); ++i)
                pages[p].emplace_back (both[p]->getControl (i)->paramId,
                                       both[p]->getControl (i)->label.getText());
        return std::make_pair (pages[0], pages[1]);
    };

    const auto octave = "p" + std::to_string (testplugins::kDpfSynthLevelIndex + 1);
    const std::vector<std::pair<std::string, juce::String>> expected{ { level, "Level" },
                                                                      { octave, "Octave" } };

    loadVoice (0, testplugins::dpfSynth());
    select (0, kVoice);
    main->refresh();
    EXPECT_EQ (shown().first, expected) << "perform row";
    EXPECT_EQ (shown().second, expected) << "edit page";

    // Octave (-2..2) to +1. (DPF 1.6 counts its first own parameter among the MIDI-controller
    // stand-ins when a host reads it back, so Level would read 0 after a state load although
    // the plug-in plays the restored level.)
    model->controller.apply (quor::core::SetParameter{ 0, kVoice, octave, 0.75f });
    // A hosted VST3 hands a new value to its processor with the next audio block.
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    main->saveSetTo (sets().getChildFile ("Dpf"));
    main->doNewSet();
    main->loadSetFrom (sets().getChildFile ("Dpf.quorrack"));
    ASSERT_TRUE (model->host.hasPlugin (0, kVoice));
    select (0, kVoice);
    main->refresh();
    EXPECT_EQ (shown().first, expected);
    EXPECT_EQ (shown().second, expected);
    EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)[octave], 0.75f, 1e-4f);
    EXPECT_NEAR (track (0).voice->parameters[octave], 0.75f, 1e-4f);
}

TEST_F (SetActions, NewerSchemaIsLoggedAndLeavesTheRackAsItWas)
{
    loadVoice (2);
    main->saveSetTo (sets().getChildFile ("Mine"));
    const auto newer = sets().getChildFile ("Newer.quorrack");
    ASSERT_TRUE (testsupport::writeRaw (newer.getChildFile ("project.json"),
                                        "{\"schema_version\": 7, \"tracks\": []}\n"));
    const auto before = model->project.project;

    LogCapture log;
    main->loadSetFrom (newer);
    EXPECT_TRUE (logged (log, "Quor Rack load failed: ")) << log.text();
    EXPECT_EQ (model->project.project, before);
    EXPECT_TRUE (model->host.hasPlugin (2, kVoice));
    EXPECT_EQ (main->currentSet(), sets().getChildFile ("Mine.quorrack"));
}

TEST_F (SetActions, SaveIntoAnUnwritablePlaceIsLoggedAndKeepsTheCurrentSet)
{
    loadVoice (0);
    main->saveSetTo (sets().getChildFile ("Good"));
    const auto blocker = home.getChildFile ("blocker");
    ASSERT_TRUE (testsupport::writeRaw (blocker, "a file, not a folder"));

    LogCapture log;
    main->saveSetTo (blocker.getChildFile ("Inside"));
    EXPECT_TRUE (logged (log, "Quor Rack save failed: ")) << log.text();
    EXPECT_EQ (main->currentSet(), sets().getChildFile ("Good.quorrack"));
}

TEST_F (SetActions, NewSetIsEmptyWithAFreshIdAndFreesTheKeyboard)
{
    loadVoice (3);
    rack().setSelectedTrack (3);
    main->doToggleMidiLock();
    ASSERT_EQ (main->midiLock(), 3);
    const auto oldId = model->project.project.projectId;

    main->doNewSet();
    EXPECT_EQ (model->project.project.name, "Untitled set");
    EXPECT_NE (model->project.project.projectId, oldId);
    EXPECT_FALSE (model->project.project.projectId.empty());
    EXPECT_EQ (main->midiLock(), -1);
    for (const auto& t : rack().tracks())
        EXPECT_FALSE (t.voice.has_value());
}

TEST_F (SetActions, CancelledLoadChangesNothing)
{
    loadVoice (0);
    const auto before = model->project.project;
    main->loadSetFrom (juce::File());
    EXPECT_EQ (model->project.project, before);
}

// Under the preloaded exchange refusal (kavra_set_actions_without_exchange) the refusal must
// have been met, or the test ran the one-step road only.
void expectRefusalMetWhenPreloaded()
{
    if (std::getenv ("KAVRA_EXPECT_REFUSED_EXCHANGE") == nullptr)
        return;
    const auto* count = static_cast<const int*> (dlsym (RTLD_DEFAULT, "kavra_refused_exchanges"));
    ASSERT_NE (count, nullptr) << "the exchange refusal is not preloaded";
    EXPECT_GT (*count, 0);
}

// Re-saving over an existing set: the new values are in the set, nothing is left beside it
// (on a file system with the one-step exchange and on one that refuses it).
TEST_F (SetActions, ResaveReplacesTheSetAndLeavesNothingBeside)
{
    loadVoice (0);
    for (const float value : { 0.2f, 0.6f, 0.9f })
    {
        SCOPED_TRACE (value);
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", value });
        main->saveSetTo (sets().getChildFile ("Again"));
        const auto loaded = quor::project::load (
            sets().getChildFile ("Again.quorrack").getFullPathName().toStdString());
        ASSERT_TRUE (loaded.project.rack.track (0).voice.has_value());
        EXPECT_NEAR (loaded.project.rack.track (0).voice->parameters.at ("p0"), value, 1e-6f);
        EXPECT_EQ (namesIn (sets()), juce::StringArray ("Again.quorrack"));
    }
    EXPECT_TRUE (main->setProblem().isEmpty()) << main->setProblem();
    expectRefusalMetWhenPreloaded();
}

// Copies that killed saves left: the next save into the folder removes those of the writer's
// own naming (or puts an old set moved aside back where its place is empty) and nothing else.
TEST_F (SetActions, NextSaveIntoTheFolderCleansUpKilledSavesOnly)
{
    struct Leftover
    {
        const char* name;
        bool folder;
        const char* after; // the name it has after the save, or "" when removed
    };
    const Leftover leftovers[] = {
        { "Kept.quorrack", true, "Kept.quorrack" },
        { "Kept.quorrack.saving-0123456789ab", true, "" },
        { "Kept.quorrack.replaced-abcdef012345", true, "" },
        { "Lost.quorrack.replaced-00112233aabb", true, "Lost.quorrack" },
        { "Lost.quorrack.saving-00112233aabc", true, "" },
        { "Upper.QUORRACK.saving-0123456789ab", true, "" },
        { "Notes.quorrack.saving-draft", true, "Notes.quorrack.saving-draft" },
        { "Notes.quorrack.backup", true, "Notes.quorrack.backup" },
        { "Plain.saving-0123456789ab", true, "Plain.saving-0123456789ab" },
        { "Short.quorrack.saving-0123456789a", true, "Short.quorrack.saving-0123456789a" },
        { "File.quorrack.saving-0123456789ab", false, "File.quorrack.saving-0123456789ab" },
    };
    juce::StringArray expected ("New.quorrack");
    for (const auto& l : leftovers)
    {
        const auto item = sets().getChildFile (l.name);
        ASSERT_TRUE (l.folder ? testsupport::writeRaw (item.getChildFile ("project.json"), l.name)
                              : testsupport::writeRaw (item, l.name));
        if (*l.after != 0)
            expected.add (l.after);
    }
    expected.sort (false);

    main->saveSetTo (sets().getChildFile ("New"));
    EXPECT_EQ (namesIn (sets()), expected);
    // The old set moved aside came back whole.
    EXPECT_EQ (sets().getChildFile ("Lost.quorrack/project.json").loadFileAsString(),
               "Lost.quorrack.replaced-00112233aabb");
}

TEST_F (SetActions, StartRecoveryPutsAnOldSetBackAndRemovesCopies)
{
    ASSERT_TRUE (testsupport::writeRaw (
        sets().getChildFile ("Gig.quorrack.replaced-0123456789ab/project.json"), "old"));
    ASSERT_TRUE (testsupport::writeRaw (
        sets().getChildFile ("Gig.quorrack.saving-0123456789ac/project.json"), "new, unfinished"));
    set_folder_writer::recoverFolder (sets());
    EXPECT_EQ (namesIn (sets()), juce::StringArray ("Gig.quorrack"));
    EXPECT_EQ (sets().getChildFile ("Gig.quorrack/project.json").loadFileAsString(), "old");
}

TEST_F (SetActions, SetIsNeverSavedInsideAnotherSet)
{
    loadVoice (0);
    main->saveSetTo (sets().getChildFile ("Outer"));
    const auto outer = sets().getChildFile ("Outer.quorrack");
    for (const auto* inside : { "Inner", "deeper/Inner.quorrack", "project.json" })
    {
        SCOPED_TRACE (inside);
        const auto before = namesIn (outer);
        LogCapture log;
        main->saveSetTo (outer.getChildFile (inside));
        EXPECT_EQ (namesIn (outer), before);
        EXPECT_EQ (main->currentSet(), outer);
        EXPECT_EQ (model->project.project.name, "Outer");
        EXPECT_TRUE (main->setProblem().contains ("inside another set (Outer.quorrack)"))
            << main->setProblem();
        EXPECT_TRUE (logged (log, "Quor Rack save failed: "));
    }
}

// A failed save or load shows in an alert over the window, with its reason, besides the log.
TEST_F (SetActions, FailedSaveOrLoadShowsInTheWindow)
{
    const auto blocker = home.getChildFile ("blocker");
    ASSERT_TRUE (testsupport::writeRaw (blocker, "a file, not a folder"));
    const auto newer = sets().getChildFile ("Newer.quorrack");
    ASSERT_TRUE (testsupport::writeRaw (newer.getChildFile ("project.json"),
                                        "{\"schema_version\": 7, \"tracks\": []}\n"));
    struct Case
    {
        const char* title;
        std::function<void()> action;
    };
    const Case cases[] = {
        { "Couldn't save the set", [&] { main->saveSetTo (blocker.getChildFile ("Inside")); } },
        { "Couldn't load the set", [&] { main->loadSetFrom (newer); } },
        { "Couldn't load the set", [&] { main->loadSetFrom (sets().getChildFile ("Gone")); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        c.action();
        auto* alert = main->setProblemAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (quor::testing::waitWhilePumping ("the alert to show",
                                                      [alert] { return alert->isShowing(); }));
        EXPECT_EQ (alert->getName(), c.title);
        // The alert's text (title and reason) as its accessibility description carries it.
        EXPECT_TRUE (alert->getDescription().startsWith (juce::String (c.title) + ". "));
        EXPECT_GT (alert->getDescription().length(), juce::String (c.title).length() + 4);
        EXPECT_TRUE (main->setProblem().startsWith (c.title));
    }
}

// A name read from a set is kept up to the longest a file name may be, and the state saved
// under it; a longer one names no file, and the slot gets a fresh one. Either way the set loads
// back with the saved state.
TEST_F (SetActions, ALoadedSlotKeepsAStateNameAsLongAsAFileNameMayBe)
{
    loadVoice (0);
    const struct
    {
        std::size_t bytes;
        bool kept;
        float value;
    } cases[] = { { 200, true, 0.2f },
                  { 240, true, 0.4f },
                  { 255, true, 0.6f },
                  { 256, false, 0.8f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.bytes) + " bytes");
        const auto named = std::string (c.bytes - 9, 'x') + ".vststate";
        track (0).voice->stateRef = named;
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", c.value });
        testsupport::pumpMessagesUntil ([] { return false; }, 300);
        const auto set = sets().getChildFile ("LongName" + juce::String ((int) c.bytes));
        main->saveSetTo (set);
        ASSERT_EQ (main->currentSet(), MainComponent::setFolderFor (set)) << main->setProblem();
        const auto ref = track (0).voice->stateRef;
        if (c.kept)
        {
            EXPECT_EQ (ref, named);
        }
        else
        {
            EXPECT_LT (ref.size(), 50u);
        }
        EXPECT_TRUE (
            main->currentSet().getChildFile ("plugin-states").getChildFile (ref).existsAsFile());

        main->doNewSet();
        main->loadSetFrom (MainComponent::setFolderFor (set));
        EXPECT_NEAR (model->host.currentSlotValues (0, kVoice)["p0"], c.value, 1e-4f);
    }
}

// A state file that cannot be restored: the set loads, the log names the slot and the window
// says which state was not restored.
TEST_F (SetActions, ASetWithAStateItCannotRestoreLoadsAndSaysSo)
{
    loadVoice (1);
    main->saveSetTo (sets().getChildFile ("Damaged"));
    const auto set = sets().getChildFile ("Damaged.quorrack");
    const auto state = set.getChildFile ("plugin-states").getChildFile (track (1).voice->stateRef);
    ASSERT_TRUE (state.existsAsFile());
    ASSERT_TRUE (testsupport::writeRaw (state, state.loadFileAsString().substring (0, 40)));

    main->doNewSet();
    LogCapture log;
    main->loadSetFrom (set);
    EXPECT_EQ (main->currentSet(), set);
    EXPECT_TRUE (model->host.hasPlugin (1, kVoice));
    EXPECT_TRUE (log.text().contains ("Quor Rack: plugin state not restored for track 2, voice"))
        << log.text();
    EXPECT_TRUE (main->setProblem().startsWith ("The set loaded, but not all of it"))
        << main->setProblem();
    EXPECT_TRUE (main->setProblem().contains ("track 2, voice: it is empty or damaged"))
        << main->setProblem();
    auto* alert = main->setProblemAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (quor::testing::waitWhilePumping ("the alert to show",
                                                  [alert] { return alert->isShowing(); }));
}

// Slots whose plug-in is not found, by its path or by its id: the set loads, the window lists
// each by track, slot and the name the set gives it (safe to show), beside the states that were
// not restored, and the log tells each in one line. A save keeps the slots as the set held them.
TEST_F (SetActions, ASetWithPlugInsItCannotFindLoadsAndListsThem)
{
    loadVoice (0);
    loadVoice (1);
    loadVoice (2);
    track (0).voice->name = "Lead";
    track (1).voice->name = "Pad\x1b[2J";
    track (2).voice->name = "Bass";
    main->saveSetTo (sets().getChildFile ("Missing"));
    const auto set = sets().getChildFile ("Missing.quorrack");
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto state = set.getChildFile ("plugin-states").getChildFile (track (2).voice->stateRef);
    ASSERT_TRUE (testsupport::writeRaw (state, state.loadFileAsString().substring (0, 40)));

    auto document =
        nlohmann::json::parse (set.getChildFile ("project.json").loadFileAsString().toStdString());
    auto& tracks = document["tracks"];
    tracks[0]["voice"]["identity"]["path"] = "/nowhere/Gone.vst3";
    const auto id = tracks[1]["voice"]["identity"]["unique_id"].get<std::string>();
    tracks[1]["voice"]["identity"]["unique_id"] = id + "\nQuor Rack: forged line";
    const auto held = document;
    ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));

    main->doNewSet();
    LogCapture log;
    main->loadSetFrom (set);
    EXPECT_EQ (main->currentSet(), set);
    EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
    EXPECT_FALSE (model->host.hasPlugin (1, kVoice));
    EXPECT_TRUE (model->host.hasPlugin (2, kVoice));
    EXPECT_EQ (
        main->setProblem(),
        "The set loaded, but not all of it\n"
        "Couldn't load Lead (track 1, voice): Gone.vst3 was not found.\n"
        "Couldn't load Pad\\x1b[2J (track 2, voice): KavraTestSynth.vst3 holds no plug-in "
        "with the id " +
            juce::String (id) +
            "\\nQuor Rack: forged line.\n"
            "Their slots and states are kept for a later save.\n"
            "Plug-in state not restored (the plug-in starts fresh; its file stays in the set "
            "as it is; once you change this plug-in, a save writes its sound to a new file): "
            "track 3, voice: it is empty or damaged.");
    for (const auto& line : log.lines())
        EXPECT_FALSE (line.containsAnyOf ("\n\r\x1b")) << line;
    EXPECT_TRUE (
        logged (log, "Quor Rack: plugin UNRESOLVED for track 1, voice (/nowhere/Gone.vst3)"));
    EXPECT_TRUE (logged (log, "Quor Rack: plugin UNRESOLVED for track 2, voice ("));
    EXPECT_TRUE (logged (log, "Quor Rack: no plug-in with the id " + juce::String (id) +
                                  "\\nQuor Rack: forged line in "));

    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    const auto saved =
        nlohmann::json::parse (set.getChildFile ("project.json").loadFileAsString().toStdString());
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE (t);
        EXPECT_EQ (saved["tracks"][t]["voice"], held["tracks"][t]["voice"]);
        const auto ref = saved["tracks"][t]["voice"]["state_ref"].get<std::string>();
        EXPECT_TRUE (set.getChildFile ("plugin-states").getChildFile (ref).existsAsFile());
    }
}

// A chain far past the limit, 15,000 empty effects in 45 KB: the set loads the first effects
// of the chain at once and says it keeps the others, then saves them all, under the load limit,
// and loads again as before.
TEST_F (SetActions, AChainPastTheLimitLoadsItsFirstEffectsAndKeepsTheRest)
{
    std::string fx = "{}";
    for (int i = 1; i < 15'000; ++i)
        fx += ",{}";
    const auto set = sets().getChildFile ("Long.quorrack");
    ASSERT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"),
                                        R"({"schema_version": 1, "tracks": [{"index": 2, "fx": [)" +
                                            fx + "]}]}"));

    LogCapture log;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    main->loadSetFrom (set);
    const auto loadMs = juce::Time::getMillisecondCounterHiRes() - start;
    RecordProperty ("load_ms", juce::String (loadMs, 1).toStdString());
    std::cout << "[ measured ] loading 15,000 effects: " << loadMs << " ms\n";

    constexpr auto kChain = quor::core::Track::kMaxEffects;
    EXPECT_EQ (track (2).fx.size(), kChain);
    const auto line = "track 3 holds more than " + juce::String (kChain) +
                      " effects: " + juce::String (15'000 - kChain) + " after the first " +
                      juce::String (kChain) + " are kept in the set but not loaded";
    EXPECT_TRUE (log.contains ("Quor Rack: " + line)) << log.text();
    EXPECT_TRUE (main->setProblem().contains ("T" + line.substring (1))) << main->setProblem();

    main->saveSetTo (set);
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    EXPECT_LT (set.getChildFile ("project.json").getSize(),
               (juce::int64) quor::project::kMaxProjectFileBytes);
    LogCapture again;
    main->loadSetFrom (set);
    EXPECT_EQ (track (2).fx.size(), kChain);
    EXPECT_EQ (model->project.keptEffects.at (2).size(), 15'000 - kChain);
    EXPECT_TRUE (again.contains ("Quor Rack: " + line)) << again.text();
}

} // namespace
