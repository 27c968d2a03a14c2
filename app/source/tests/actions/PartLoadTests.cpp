// A set whose load stops part way, at a plug-in that throws while its state is restored, through
// the main component's set actions on real folders with the test plug-ins: the set that opened
// is the one shown, played and saved, with its own snapshots, and only the files that were not
// restored are held.

#include "HandWrittenSets.h"
#include "SetActionsFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

namespace
{
using namespace actionstest;
using quor::core::SnapshotSlot;
using testplugins::LogCapture;
namespace fs = std::filesystem;
using nlohmann::json;

// Writes the set's files into its plugin-states folder.
void writeStates (const juce::File& set, const std::map<std::string, std::string>& files)
{
    fs::create_directories (pathOf (set) / "plugin-states");
    for (const auto& [name, bytes] : files)
        std::ofstream (pathOf (set) / "plugin-states" / name, std::ios::binary) << bytes;
}

// A snapshot entry as a set writes it; the value as the set's 32-bit float.
json entry (int track, int fxIndex, float value)
{
    return { { "discrete", false }, { "fx_index", fxIndex }, { "id", "p0" },
             { "slot", "fx" },      { "track", track },      { "value", (double) value } };
}

// A set whose second effect's plug-in throws from its state restore: the load stops there, and
// the window shows the set with no set file. Save As then writes a whole set: every file its
// project.json names (the slots loaded before the failure, the one that failed, those after it,
// a plug-in not installed here and an effect kept past the chain limit) is in the new folder, and
// each file that was not restored keeps the bytes the set held.
TEST_F (SetActions, SaveAsAfterALoadThatStoppedPartWayWritesTheWholeSet)
{
    const auto set = sets().getChildFile ("Throws.quorrack");
    const std::map<std::string, std::string> files{
        { "voice-0.vststate", stateOf (testplugins::synth(), kVoice) },
        { "fx-0.vststate", stateOf (testplugins::gain(), fx (0), 0.25f) },
        { "fx-throws.vststate", testplugins::throwingGainState() },
        { "fx-2.vststate", stateOf (testplugins::gain(), fx (0), 0.75f) },
        { "voice-1.vststate", stateOf (testplugins::synth(), kVoice) },
        { "voice-gone.vststate", "the missing plug-in's state" },
        { "fx-kept.vststate", "the kept effect's state" },
    };
    const std::vector<std::string> restored{ "voice-0.vststate", "fx-0.vststate" };
    json keptChain = json::array();
    for (int j = 0; j < static_cast<int> (quor::core::Track::kMaxEffects); ++j)
        keptChain.push_back (json::object());
    keptChain.push_back (effect (gone(), "fx-kept.vststate"));
    const auto gain = identity (testplugins::gain());
    writeProject (set, { { { "index", 0 },
                           { "voice", voice (identity (testplugins::synth()), "voice-0.vststate") },
                           { "fx",
                             { effect (gain, "fx-0.vststate"), effect (gain, "fx-throws.vststate"),
                               effect (gain, "fx-2.vststate") } } },
                         { { "index", 1 },
                           { "voice", voice (identity (testplugins::synth()), "voice-1.vststate") },
                           { "fx", keptChain } },
                         { { "index", 2 }, { "voice", voice (gone(), "voice-gone.vststate") } } });
    writeStates (set, files);

    main->loadSetFrom (set);
    EXPECT_TRUE (main->setProblem().startsWith ("Loading the set stopped part way\n"))
        << main->setProblem();
    EXPECT_TRUE (main->setProblem().contains ("KavraTestGain refuses this state"))
        << main->setProblem();
    EXPECT_EQ (main->currentSet(), juce::File()) << "Save would write over the set unasked";
    ASSERT_TRUE (model->host.hasPlugin (0, fx (1))) << "the load did not fail where it should";
    EXPECT_FALSE (model->host.hasPlugin (0, fx (2)));
    EXPECT_FALSE (model->host.hasPlugin (1, kVoice));

    const auto copy = sets().getChildFile ("Copy.quorrack");
    LogCapture saving;
    main->saveSetTo (copy);
    ASSERT_EQ (main->currentSet(), copy) << main->setProblem();
    EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
    const auto named = projectOf (copy).dump();
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        EXPECT_NE (named.find ("\"" + name + "\""), std::string::npos) << "the set lost the name";
        const auto written = entryAt (pathOf (copy) / "plugin-states" / name);
        // A restored slot's sound is written anew; what was not restored keeps its bytes.
        if (std::find (restored.begin(), restored.end(), name) != restored.end())
        {
            EXPECT_EQ (written.rfind ("file ", 0), 0u) << written;
        }
        else
        {
            EXPECT_EQ (written, "file " + bytes);
        }
        EXPECT_EQ (bytesOf (pathOf (set) / "plugin-states" / name), bytes);
    }
}

// A set whose track 1 plays the synth and two gains, the second of which takes its state but
// throws whenever it is set up to play, with track 2's synth after it; opened over a set whose
// plug-in editor is open. A folder that cannot be read first leaves that editor open. The set
// then opens with everything but that gain in the graph, and its alert names the slot and the
// cause; that gain's file is held, so Save keeps it byte-equal.
TEST_F (SetActions, APlugInThatThrowsAsItIsSetUpToPlayIsLeftOutAndTheRestPlays)
{
    loadVoice (0);
    main->saveSetTo (sets().getChildFile ("Before.quorrack"));
    select (0, kVoice);
    main->doEditPlugin();
    ASSERT_NE (main->openEditorWindow(), nullptr);
    const auto* editor = main->openEditorWindow();
    for (const auto* unreadable : { "Gone.quorrack", "Newer.quorrack" })
    {
        SCOPED_TRACE (unreadable);
        const auto folder = sets().getChildFile (unreadable);
        if (juce::String (unreadable) == "Newer.quorrack")
            ASSERT_TRUE (testsupport::writeRaw (folder.getChildFile ("project.json"),
                                                "{\"schema_version\": 7, \"tracks\": []}\n"));
        main->loadSetFrom (folder);
        EXPECT_TRUE (main->setProblem().startsWith ("Couldn't load the set")) << main->setProblem();
        EXPECT_EQ (main->openEditorWindow(), editor) << "the previous set's editor was closed";
    }

    const auto set = sets().getChildFile ("Unprepared.quorrack");
    const std::map<std::string, std::string> files{
        { "voice-0.vststate", stateOf (testplugins::synth(), kVoice) },
        { "fx-0.vststate", stateOf (testplugins::gain(), fx (0), 0.25f) },
        { "fx-unprepared.vststate", testplugins::unpreparedGainState() },
        { "voice-1.vststate", stateOf (testplugins::synth(), kVoice) },
    };
    const auto gain = identity (testplugins::gain());
    writeProject (
        set,
        { { { "index", 0 },
            { "voice", voice (identity (testplugins::synth()), "voice-0.vststate") },
            { "fx", { effect (gain, "fx-0.vststate"), effect (gain, "fx-unprepared.vststate") } } },
          { { "index", 1 },
            { "voice", voice (identity (testplugins::synth()), "voice-1.vststate") } } });
    writeStates (set, files);

    main->loadSetFrom (set);
    EXPECT_EQ (main->openEditorWindow(), nullptr);
    EXPECT_EQ (main->currentSet(), set) << main->setProblem();
    EXPECT_TRUE (main->setProblem().startsWith (
        "The set loaded, but not all of it\nTrack 1, effect 2: its plug-in failed as it was set "
        "up to play (KavraTestGain cannot play with this state), so it is left out of its "
        "track."))
        << main->setProblem();
    const auto graph = model->engine.currentGraph();
    ASSERT_NE (graph, nullptr);
    using Chain = std::vector<std::shared_ptr<juce::AudioPluginInstance>>;
    EXPECT_EQ (graph->tracks[0].chain, (Chain{ model->host.slotInstance (0, kVoice),
                                               model->host.slotInstance (0, fx (0)) }))
        << "what can play is not in the graph";
    EXPECT_EQ (graph->tracks[1].chain, Chain{ model->host.slotInstance (1, kVoice) });
    EXPECT_TRUE (track (0).fx[1].stateHeld);
    EXPECT_FALSE (track (0).fx[0].stateHeld);

    LogCapture saving;
    main->doSave();
    ASSERT_EQ (main->currentSet(), set) << main->setProblem();
    EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
    EXPECT_EQ (bytesOf (pathOf (set) / "plugin-states" / "fx-unprepared.vststate"),
               files.at ("fx-unprepared.vststate"));
}

// What was open before the set, and how the set is saved after its load stopped part way.
struct StoppedCase
{
    bool setWithSnapshotsBefore; // else a new set, with none
    bool saveOver;               // the folder Save offers, confirmed; else Save As a new folder
};

std::string stoppedName (const ::testing::TestParamInfo<StoppedCase>& info)
{
    return std::string (info.param.setWithSnapshotsBefore ? "AfterASetWithSnapshots"
                                                          : "AfterANewSet") +
           (info.param.saveOver ? "SavedOver" : "SavedAs");
}

// Set F: track 1 plays the synth, then three gains, of which the second throws from its state
// restore; track 2's synth comes after it. Its A and B hold the first gain at 0.3 and 0.8 with the
// morph at 0.25, and each side keeps an entry for an element of track 3's chain that is no
// effect; the file has a key Kavra does not know. Opened after a set P whose A/B are on its own
// voice, with the morph at 1 and the MIDI lock on, or after a new set, F is what the window
// shows, plays and saves: its own snapshots, kept entries and key, the slots that loaded in the
// graph, and only the files that were not restored held, so changing a restored gain's sound
// sets no file aside.
class StoppedLoads
    : public SetActions
    , public ::testing::WithParamInterface<StoppedCase>
{
protected:
    static constexpr float kAtA = 0.3f;
    static constexpr float kAtB = 0.8f;
    static constexpr float kMorph = 0.25f;

    json snapshots()
    {
        return { { "a", { { "params", { entry (0, 0, kAtA), entry (2, 0, 0.1f) } } } },
                 { "b", { { "params", { entry (0, 0, kAtB), entry (2, 0, 0.9f) } } } },
                 { "morph", (double) kMorph } };
    }

    const json unknownKey{ { "cue", { 1, "two", { { "three", true } } } } };

    std::map<std::string, std::string> writeSetF (const juce::File& set)
    {
        const std::map<std::string, std::string> files{
            { "voice-0.vststate", stateOf (testplugins::synth(), kVoice) },
            { "fx-0.vststate", stateOf (testplugins::gain(), fx (0), 0.5f) },
            { "fx-throws.vststate", testplugins::throwingGainState() },
            { "fx-2.vststate", stateOf (testplugins::gain(), fx (0), 0.75f) },
            { "voice-1.vststate", stateOf (testplugins::synth(), kVoice) },
        };
        const auto gain = identity (testplugins::gain());
        const auto synth = identity (testplugins::synth());
        const json document{
            { "schema_version", 1 },
            { "name", "Stored name" },
            { "later_key", unknownKey },
            { "snapshots", snapshots() },
            { "tracks",
              { { { "index", 0 },
                  { "voice", voice (synth, "voice-0.vststate") },
                  { "fx",
                    { effect (gain, "fx-0.vststate"), effect (gain, "fx-throws.vststate"),
                      effect (gain, "fx-2.vststate") } } },
                { { "index", 1 }, { "voice", voice (synth, "voice-1.vststate") } },
                { { "index", 2 }, { "fx", { "no effect" } } } } }
        };
        EXPECT_TRUE (testsupport::writeRaw (set.getChildFile ("project.json"), document.dump (2)));
        writeStates (set, files);
        return files;
    }

    // Set P, saved and open: the synth on track 1 with A and B on its voice, the morph at 1 and
    // the MIDI lock on track 1.
    void openSetWithSnapshots()
    {
        loadVoice (0);
        select (0, kVoice);
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.2f });
        model->controller.apply (quor::core::CaptureSnapshot{ SnapshotSlot::A });
        model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.6f });
        model->controller.apply (quor::core::CaptureSnapshot{ SnapshotSlot::B });
        model->controller.apply (quor::core::SetMorph{ 1.0f });
        main->doToggleMidiLock();
        ASSERT_EQ (main->midiLock(), 0);
        main->saveSetTo (sets().getChildFile ("P.quorrack"));
        ASSERT_EQ (main->currentSet(), sets().getChildFile ("P.quorrack")) << main->setProblem();
    }

    void expectTheSetsOwnSnapshots()
    {
        const auto& pair = model->controller.snapshots;
        ASSERT_TRUE (pair.hasA() && pair.hasB());
        EXPECT_EQ (pair.morph(), kMorph);
        for (const auto* side : { &pair.sideA(), &pair.sideB() })
        {
            ASSERT_EQ (side->size(), 1u) << "not the set's own side";
            EXPECT_EQ (side->front().track, 0);
            EXPECT_EQ (side->front().slot.kind, SlotKind::Fx);
            EXPECT_EQ (side->front().value, side == &pair.sideA() ? kAtA : kAtB);
        }
        const auto& bar = main->performPage().getMorphBar();
        EXPECT_TRUE (bar.hasSide (SnapshotSlot::A) && bar.hasSide (SnapshotSlot::B));
        EXPECT_EQ (bar.morphPosition(), kMorph) << "the window shows another set's morph";
    }

    // The voice and the gains up to the one that threw are in the published graph, which the
    // audio thread renders when a device runs.
    void expectTheLoadedSlotsPlay()
    {
        const auto graph = model->engine.currentGraph();
        ASSERT_NE (graph, nullptr);
        const std::vector<std::shared_ptr<juce::AudioPluginInstance>> loaded{
            model->host.slotInstance (0, kVoice), model->host.slotInstance (0, fx (0)),
            model->host.slotInstance (0, fx (1))
        };
        EXPECT_EQ (graph->tracks[0].chain, loaded) << "the rack is silent";
        auto* master = model->engine.masterProcessor();
        if (master == nullptr)
            return;
        EXPECT_EQ (master->publishedGraph(), graph.get());
        if (model->engine.isAudioRunning())
        {
            const auto before = master->blockCount();
            EXPECT_TRUE (testsupport::pumpMessagesUntil (
                [master, before] { return master->blockCount() > before + 2; }));
        }
    }

    void expectHeldOnlyWhatWasNotRestored()
    {
        EXPECT_FALSE (track (0).voice->stateHeld);
        EXPECT_FALSE (track (0).fx[0].stateHeld);
        EXPECT_TRUE (track (0).fx[1].stateHeld) << "the file its plug-in refused";
        EXPECT_TRUE (track (0).fx[2].stateHeld);
        EXPECT_TRUE (track (1).voice->stateHeld);
    }
};

TEST_P (StoppedLoads, TheSetIsShownPlayedAndSavedWithItsOwnSnapshots)
{
    const auto [setWithSnapshotsBefore, saveOver] = GetParam();
    const auto set = sets().getChildFile ("F.quorrack");
    const auto files = writeSetF (set);
    if (setWithSnapshotsBefore)
        openSetWithSnapshots();
    else
        main->doNewSet();

    main->loadSetFrom (set);
    EXPECT_TRUE (main->setProblem().startsWith (
        "Loading the set stopped part way\nTrack 1, effect 2: its plug-in failed as it was loaded "
        "(KavraTestGain refuses this state), and loading stopped there: the 2 slots after it "
        "were not loaded."))
        << main->setProblem();
    EXPECT_EQ (main->currentSet(), juce::File()) << "Save would write over the set unasked";
    EXPECT_EQ (MainComponent::setFolderFor (main->saveAsOffer()), set)
        << "Save does not offer the set's own folder";
    EXPECT_EQ (main->performPage().getStatusBar().getTitle(), "F");
    EXPECT_EQ (main->midiLock(), -1) << "the previous set's MIDI lock stayed";
    EXPECT_NEAR (model->host.currentSlotValues (0, fx (0))["p0"], 0.5f, 1e-4f);
    expectTheSetsOwnSnapshots();
    expectTheLoadedSlotsPlay();
    expectHeldOnlyWhatWasNotRestored();

    const auto target = saveOver ? main->saveAsOffer() : sets().getChildFile ("Copy.quorrack");
    const auto saved = MainComponent::setFolderFor (target);
    {
        LogCapture saving;
        main->saveSetTo (target);
        ASSERT_EQ (main->currentSet(), saved) << main->setProblem();
        EXPECT_FALSE (saving.text().contains ("save failed")) << saving.text();
    }
    const auto document = projectOf (saved);
    EXPECT_EQ (document.at ("snapshots"), snapshots()) << "not the set's own A/B, morph or kept "
                                                          "entries";
    EXPECT_EQ (document.at ("later_key"), unknownKey);
    EXPECT_EQ (document.at ("scenes"), json::array());
    EXPECT_EQ (document.at ("plock_lanes"), json::array());
    for (const auto* name : { "fx-throws.vststate", "fx-2.vststate", "voice-1.vststate" })
        EXPECT_EQ (bytesOf (pathOf (saved) / "plugin-states" / name), files.at (name)) << name;

    // The morph drives this set's gain, and the restored gain's changed sound is saved under its
    // own name: no file is set aside as one that could not be read.
    main->performPage().onMorph (0.0f);
    ASSERT_TRUE (testsupport::pumpMessagesUntil (
        [this]
        { return !main->morph().isRunning() && main->morph().lastAppliedPosition() == 0.0f; }));
    testsupport::pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_NEAR (model->host.currentSlotValues (0, fx (0))["p0"], kAtA, 1e-4f);
    LogCapture saving;
    main->saveSetTo (saved);
    ASSERT_EQ (main->currentSet(), saved) << main->setProblem();
    EXPECT_FALSE (saving.text().contains ("set aside")) << saving.text();
    EXPECT_EQ (track (0).fx[0].stateRef, "fx-0.vststate");
}

INSTANTIATE_TEST_SUITE_P (SetActions, StoppedLoads,
                          ::testing::Values (StoppedCase{ true, true }, StoppedCase{ true, false },
                                             StoppedCase{ false, true },
                                             StoppedCase{ false, false }),
                          stoppedName);

} // namespace
