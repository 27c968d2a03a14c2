/*
 * Tests for the slot actions of the main component: removing, moving and bypassing effects,
 * removing the source, assigning live input, the plug-in editor window, fitting an editor to the
 * screen, snapshot capture and adding an effect from the browser. The tests load plug-ins into a
 * track through fixture helpers, set the track's selection, call one main action, and then compare
 * the model's chain, selection and parameters against the host's slot instances, which must move
 * in step. RemoveFx and MoveFx run one test body over a table of cases. Editor closes, morph
 * changes and browser loads land later, so those tests pump the message loop until the expected
 * state appears.
 */
#include "ActionsFixture.h"

namespace
{
using namespace actionstest;
using testsupport::pumpMessagesUntil;
using testsupport::pumpPendingMessages;

// One removal: `chain` effects are loaded on track 2, the one at index `selected` is removed, and
// `left` holds the chain's names after it.
struct RemoveCase
{
    const char* name;
    int chain;
    int selected;
    std::vector<std::string> left;
    // Where the selection lands: removing the last of three (index 2) leaves fx (1), and removing
    // the only effect falls back to kVoice.
    SlotSelection after;
};

class RemoveFx
    : public ActionsTest
    , public testing::WithParamInterface<RemoveCase>
{
};

TEST_P (RemoveFx, ErasesTheEffectAndItsInstanceAndSelectsTheNeighbour)
{
    const auto& c = GetParam();
    loadEffects (2, c.chain);
    select (2, fx (c.selected));
    // The instance of the effect after the removed one is taken before the removal, so the test
    // can check that the host shifts it down a slot; it is null when the removed effect was last.
    const auto kept =
        c.selected + 1 < c.chain ? model->host.slotInstance (2, fx (c.selected + 1)) : nullptr;

    main->doRemoveFx();

    EXPECT_EQ (chainNames (2), c.left);
    EXPECT_EQ (track (2).selection, c.after);
    EXPECT_EQ (track (2).selectedPage, 0);
    // The chain is one shorter, so its old last host slot must be empty: with a chain of 3 that is
    // fx (2).
    EXPECT_FALSE (model->host.hasPlugin (2, fx (c.chain - 1)));
    if (kept != nullptr)
        EXPECT_EQ (model->host.slotInstance (2, fx (c.selected)), kept)
            << "the later effect's instance closes the gap with it";
}

// The name lambda turns each case's `name` into the gtest parameter name.
INSTANTIATE_TEST_SUITE_P (
    Chains, RemoveFx,
    testing::Values (RemoveCase{ "FirstOfThree", 3, 0, { "FX 2", "FX 3" }, fx (0) },
                     RemoveCase{ "MiddleOfThree", 3, 1, { "FX 1", "FX 3" }, fx (1) },
                     RemoveCase{ "LastOfThree", 3, 2, { "FX 1", "FX 2" }, fx (1) },
                     RemoveCase{ "OnlyOne", 1, 0, {}, kVoice }),
    [] (const auto& info) { return std::string (info.param.name); });

// A selection that points outside the chain touches neither the model nor the host.
TEST_F (ActionsTest, RemovingOrMovingAnEffectOutsideTheChainChangesNothing)
{
    loadEffects (0, 2);
    const auto first = model->host.slotInstance (0, fx (0));
    const auto second = model->host.slotInstance (0, fx (1));
    // A delta of 0 means remove and any other delta means move; with two effects, indexes 5, 2 and
    // -1 all fall outside the chain.
    for (const auto& [selected, delta] :
         std::vector<std::pair<int, int>>{ { 5, 0 }, { -1, 0 }, { 2, -1 }, { -1, 1 } })
    {
        SCOPED_TRACE ("selected " + std::to_string (selected) + " delta " + std::to_string (delta));
        select (0, fx (selected));
        if (delta == 0)
            main->doRemoveFx();
        else
            main->doMoveFx (delta);
        EXPECT_EQ (chainNames (0), (std::vector<std::string>{ "FX 1", "FX 2" }));
        EXPECT_EQ (model->host.slotInstance (0, fx (0)), first);
        EXPECT_EQ (model->host.slotInstance (0, fx (1)), second);
        // The selection is left pointing outside the chain, exactly as it was set.
        EXPECT_EQ (track (0).selection, fx (selected));
    }
}

// One move on a chain of three: `after` is the index the selection follows the effect to.
struct MoveCase
{
    const char* name;
    int selected;
    int delta;
    std::vector<std::string> chain;
    int after;
};

class MoveFx
    : public ActionsTest
    , public testing::WithParamInterface<MoveCase>
{
};

TEST_P (MoveFx, MovesModelAndInstanceTogetherAndTheSelectionFollows)
{
    const auto& c = GetParam();
    loadEffects (4, 3);
    select (4, fx (c.selected));
    // Taken before the move so the check below proves that the instance travels with its model
    // entry.
    const auto moved = model->host.slotInstance (4, fx (c.selected));

    main->doMoveFx (c.delta);

    EXPECT_EQ (chainNames (4), c.chain);
    EXPECT_EQ (track (4).selection, fx (c.after));
    EXPECT_EQ (model->host.slotInstance (4, fx (c.after)), moved);
}

// FirstEarlier and LastLater try to move past an end of the chain, and the order stays as it was.
INSTANTIATE_TEST_SUITE_P (
    Chains, MoveFx,
    testing::Values (MoveCase{ "FirstEarlier", 0, -1, { "FX 1", "FX 2", "FX 3" }, 0 },
                     MoveCase{ "LastLater", 2, 1, { "FX 1", "FX 2", "FX 3" }, 2 },
                     MoveCase{ "FirstLater", 0, 1, { "FX 2", "FX 1", "FX 3" }, 1 },
                     MoveCase{ "LastEarlier", 2, -1, { "FX 1", "FX 3", "FX 2" }, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ActionsTest, BypassTogglesOnlyAnExistingSelectedEffect)
{
    loadVoice (1);
    loadEffects (1, 1);
    select (1, kVoice);
    // With the voice selected, bypass must leave the effect's flag as it is.
    main->doBypass();
    EXPECT_FALSE (track (1).fx[0].bypassed) << "the voice is selected";

    select (1, fx (0));
    main->doBypass();
    EXPECT_TRUE (track (1).fx[0].bypassed);
    main->doBypass();
    EXPECT_FALSE (track (1).fx[0].bypassed);

    // fx (3) is past the one-effect chain, so the toggle is skipped without a throw.
    select (1, fx (3));
    main->doBypass(); // no such effect: nothing, and nothing thrown
    EXPECT_FALSE (track (1).fx[0].bypassed);
}

TEST_F (ActionsTest, RemovingTheSourceKeepsTheVoicePositionSelected)
{
    loadVoice (3);
    loadEffects (3, 1);
    select (3, fx (0));
    // The source is removed while an effect is selected; the selection then moves to the voice
    // position and the chain keeps its effect.
    main->doRemoveSource();
    EXPECT_FALSE (track (3).voice.has_value());
    EXPECT_FALSE (model->host.hasPlugin (3, kVoice));
    EXPECT_EQ (track (3).selection, kVoice);
    EXPECT_EQ (chainNames (3), (std::vector<std::string>{ "FX 1" }));
}

TEST_F (ActionsTest, LiveInputReplacesTheVoiceAndNamesItAfterTheDevice)
{
    struct Case
    {
        juce::String device;
        std::string name;
    };
    // An empty device name yields the default name "Audio input"; a named device gives the voice
    // that name.
    for (const auto& c : { Case{ "", "Audio input" }, Case{ "Dummy Input", "Dummy Input" } })
    {
        SCOPED_TRACE (c.name);
        loadVoice (0);
        select (0, kVoice);
        main->doAssignLiveInput (2, "In 3/4", c.device);
        ASSERT_TRUE (track (0).voice.has_value());
        const auto& voice = *track (0).voice;
        EXPECT_EQ (voice.name, c.name);
        EXPECT_EQ (voice.targetType, quor::core::TargetType::AudioInput);
        EXPECT_EQ (voice.presetName, "In 3/4");
        EXPECT_EQ (voice.inputDevice, c.device.toStdString());
        EXPECT_EQ (voice.inputChannelBase, 2);
        EXPECT_TRUE (voice.parameters.empty());
        // Live input replaces the plug-in: the host slot is emptied and the saved parameters are
        // cleared.
        EXPECT_FALSE (model->host.hasPlugin (0, kVoice));
    }
}

//==============================================================================
TEST_F (ActionsTest, EditorWindowIsRaisedForTheSameSlotAndReplacedForAnother)
{
    loadVoice (0);
    loadEffects (0, 1);
    select (0, kVoice);
    main->doEditPlugin();
    auto* first = main->openEditorWindow();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getInstance(), model->host.slotInstance (0, kVoice));
    EXPECT_EQ (first->getName(), "KavraTestSynth");

    main->doEditPlugin();
    // Asking again for the same slot returns the same window pointer instead of opening a second
    // one.
    EXPECT_EQ (main->openEditorWindow(), first) << "the same slot raises the open window";

    select (0, fx (0));
    main->doEditPlugin();
    ASSERT_NE (main->openEditorWindow(), nullptr);
    EXPECT_EQ (main->openEditorWindow()->getInstance(), model->host.slotInstance (0, fx (0)));

    // Track 5 has nothing loaded, so the edit request is ignored and the effect's window stays
    // open.
    select (5, kVoice); // nothing loaded there: the open window stays
    main->doEditPlugin();
    EXPECT_EQ (main->openEditorWindow()->getInstance(), model->host.slotInstance (0, fx (0)));
}

// The close copies the editor's values into the slot that holds the instance now, even after
// the effect moved, and the window goes one message later.
TEST_F (ActionsTest, EditorCloseWritesIntoTheSlotThatHoldsTheInstanceNow)
{
    loadEffects (6, 2);
    select (6, fx (1));
    main->doEditPlugin();
    auto* window = main->openEditorWindow();
    ASSERT_NE (window, nullptr);
    auto instance = window->getInstance();

    // After the move the instance sits at fx (0); the 0.9 planted in fx[1] below shows whether the
    // close writes to the slot's old index by mistake.
    main->doMoveFx (-1); // the edited effect is now effect 0
    instance->getParameters()[0]->setValueNotifyingHost (0.25f);
    track (6).fx[1].parameters["p0"] = 0.9f;

    window->closeButtonPressed();
    // The close only posts the window's removal, so the window pointer is still returned until
    // messages are pumped.
    EXPECT_EQ (main->openEditorWindow(), window) << "never destroyed inside its own close";
    EXPECT_NEAR (track (6).fx[0].parameters["p0"], 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ (track (6).fx[1].parameters["p0"], 0.9f) << "the other effect is untouched";

    ASSERT_TRUE (pumpMessagesUntil ([this] { return main->openEditorWindow() == nullptr; }));
}

TEST_F (ActionsTest, EditorClosePostedAfterTheComponentWentDoesNothing)
{
    loadVoice (0);
    select (0, kVoice);
    main->doEditPlugin();
    ASSERT_NE (main->openEditorWindow(), nullptr);
    main->openEditorWindow()->closeButtonPressed();
    // Destroying main before the pump means the posted close must find no component and do
    // nothing.
    main.reset(); // the posted close now finds no component
    pumpPendingMessages();
    SUCCEED();
}

TEST_F (ActionsTest, EditorFitsAnOversizedEditorIntoTheScreen)
{
    using Fit = PluginEditorWindow::Fit;
    struct Case
    {
        juce::Point<int> wanted;
        juce::Rectangle<int> screen;
        bool editorResizable;
        Fit fit;
    };
    // On 1280 by 800, a 2000 wide editor is clamped to 1280 and a 1200 high one to 800, and both
    // become resizable; an empty screen rectangle leaves the wanted size and resizability
    // unchanged.
    const juce::Rectangle<int> screen (0, 0, 1280, 800);
    for (const auto& c : { Case{ { 400, 300 }, screen, false, { 400, 300, false } },
                           Case{ { 400, 300 }, screen, true, { 400, 300, true } },
                           Case{ { 2000, 300 }, screen, false, { 1280, 300, true } },
                           Case{ { 500, 1200 }, screen, false, { 500, 800, true } },
                           Case{ { 2000, 1200 }, {}, false, { 2000, 1200, false } } })
    {
        SCOPED_TRACE (c.wanted.toString());
        const auto fit = PluginEditorWindow::fitToScreen (c.wanted, c.screen, c.editorResizable);
        EXPECT_EQ (fit.width, c.fit.width);
        EXPECT_EQ (fit.height, c.fit.height);
        EXPECT_EQ (fit.resizable, c.fit.resizable);
    }
}

TEST_F (ActionsTest, CapturingBWithAAlreadyCapturedJumpsTheMorphToOne)
{
    loadVoice (0);
    main->doCaptureSnapshot (quor::core::SnapshotSlot::A);
    // Changing p0 between the captures makes B differ from A.
    model->controller.apply (quor::core::SetParameter{ 0, kVoice, "p0", 0.9f });
    main->doCaptureSnapshot (quor::core::SnapshotSlot::B);
    EXPECT_TRUE (model->controller.snapshots.hasA());
    EXPECT_TRUE (model->controller.snapshots.hasB());
    // The morph jump is applied on a later pump tick, so it is polled rather than checked at once.
    EXPECT_TRUE (
        pumpMessagesUntil ([this] { return model->controller.snapshots.morph() == 1.0f; }, 2000))
        << "the pump applies B's position at its next tick";
}

} // namespace

namespace
{
using namespace actionstest;
using testsupport::pumpMessagesUntil;

// "+ FX" opens the plug-in browser for an effect: a card tapped there is added after the chain,
// even a plug-in whose categories name it both an effect and an instrument (its card's type is
// "instrument"), and the voice stays.
TEST_F (ActionsTest, AnEffectAndInstrumentTappedAfterAddFxIsAddedAsAnEffect)
{
    loadVoice (0);
    loadEffects (0, 1);
    const auto voice = model->host.slotInstance (0, kVoice);
    quor::library::PluginCard card;
    card.vendor = "Kavra Tests";
    card.product = "KavraTestSynth";
    // The card's type says instrument and its category names both kinds, so only the "fx" filter
    // set by onAddFx decides that it becomes an effect.
    card.type = "instrument";
    card.categories = { "Fx|Instrument" };
    card.path = testplugins::synth().getFullPathName().toStdString();

    main->performPage().onAddFx();
    EXPECT_EQ (main->pluginPage().getKindFilter(), "fx");
    main->pluginPage().onLoad (card, {});
    // The load completes asynchronously, so messages are pumped until the host holds the new
    // effect at fx (1).
    ASSERT_TRUE (pumpMessagesUntil ([this] { return model->host.hasPlugin (0, fx (1)); }));
    EXPECT_EQ (chainNames (0), (std::vector<std::string>{ "FX 1", "KavraTestSynth" }));
    EXPECT_EQ (track (0).fx[1].targetType, quor::core::TargetType::VstFx);
    // The voice's instance must be the same object as before the add, not replaced.
    EXPECT_EQ (model->host.slotInstance (0, kVoice), voice);
    EXPECT_EQ (track (0).voice->name, "KavraTestSynth");
}

} // namespace
