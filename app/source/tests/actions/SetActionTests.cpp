#include "ActionsFixture.h"

namespace
{
using namespace actionstest;
using testplugins::LogCapture;

class SetActions : public ActionsTest
{
protected:
    juce::File sets() { return home.getChildFile ("sets"); }

    bool logged (const LogCapture& log, const juce::String& start)
    {
        for (const auto& line : log.lines)
            if (line.startsWith (start))
                return true;
        return false;
    }
};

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
    EXPECT_TRUE (logged (log, "Quor Rack load failed: ")) << log.lines.joinIntoString ("\n");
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
    EXPECT_TRUE (logged (log, "Quor Rack save failed: ")) << log.lines.joinIntoString ("\n");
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

} // namespace
