// Variations, pages, scenes and the pattern and voice variation knobs.

#include "EngineTestSupport.h"
#include "quor/Roles.h"
#include "quor/Variations.h"

#include <gtest/gtest.h>

namespace quor::test
{
namespace
{
// Each test gets a fresh TrackState whose track and active variation both use the Step machine;
// onCount counts the steps on a page whose on flag is nonzero.
struct VariationFixture : testing::Test
{
    TrackState track;

    VariationFixture()
    {
        track.machine = SequencerMachineKind::Step;
        // The active variation carries its own machine, which the clearing test expects to survive
        // a clear.
        track.active().machine = SequencerMachineKind::Step;
    }
    int onCount (const StepPage& page)
    {
        return static_cast<int> (
            std::count_if (page.begin(), page.end(), [] (const StepState& s) { return s.on; }));
    }
};

TEST_F (VariationFixture, SelectingAnUnusedVariationCopiesThePreviouslySelectedOne)
{
    // The edit goes to the live page only; selecting another variation first saves live into the
    // active A, so B's copy sees it.
    track.livePage[2].on = 1;
    ASSERT_TRUE (setSelectedVariationIndex (track, 1)); // B copies A (saved from live)
    EXPECT_EQ (track.variations[1].pages[0][2].on, 1);
    EXPECT_EQ (track.variations[1].used, 1);
    // A freshly copied variation starts clean even though it is now marked used.
    EXPECT_EQ (track.variations[1].dirty, 0);
    track.variations[1].pages[0][9].on = 1;
    // The copy source follows the selection, so B's edit at step 9 reaches C while the active
    // variation stays A.
    ASSERT_TRUE (setSelectedVariationIndex (track, 2)); // C copies B, not the active A
    EXPECT_EQ (track.variations[2].pages[0][9].on, 1);
    EXPECT_EQ (track.activeVariation, 0);
    // Index 8 is out of range and is refused.
    EXPECT_FALSE (setSelectedVariationIndex (track, 8));
}

TEST_F (VariationFixture, ActivatingLoadsTheVariationIntoLive)
{
    track.params[param::Vel] = 90;
    // Variation 3 is unused, so activating it copies A and VEL stays 90.
    ASSERT_TRUE (setActiveVariationIndex (track, 3)); // unused: copy of A
    EXPECT_EQ (track.params[param::Vel], 90);
    // These edits land in live while variation 3 is active.
    track.params[param::Vel] = 40;
    track.livePage[0].on = 1;
    // Leaving 3 saves VEL 40 and step 0 into it, then loads A, which still has VEL 90 and step 0
    // off.
    ASSERT_TRUE (setActiveVariationIndex (track, 0));
    EXPECT_EQ (track.params[param::Vel], 90);
    EXPECT_EQ (track.livePage[0].on, 0);
    // Coming back reloads what was saved on leaving, which proves the save happened.
    ASSERT_TRUE (setActiveVariationIndex (track, 3));
    EXPECT_EQ (track.params[param::Vel], 40);
    EXPECT_EQ (track.livePage[0].on, 1);
}

TEST_F (VariationFixture, PagesAddDuplicateAndRemove)
{
    track.livePage[1].on = 1;
    // Adding a page first saves the live page into page 0, then makes the new, empty page 1 active
    // and live.
    ASSERT_TRUE (addPageToActiveVariation (track));
    EXPECT_EQ (track.active().pageCount, 2);
    EXPECT_EQ (track.active().activePage, 1);
    EXPECT_EQ (track.active().pages[0][1].on, 1); // live page saved first
    EXPECT_EQ (onCount (track.livePage), 0);
    track.livePage[4].on = 1;
    // The duplicate is taken from the live page, so step 4 reaches page 2 and stays on in live.
    ASSERT_TRUE (duplicateActivePageInVariation (track)); // page 1 copied to 2
    EXPECT_EQ (track.active().pageCount, 3);
    EXPECT_EQ (track.active().activePage, 2);
    EXPECT_EQ (track.livePage[4].on, 1);
    // Removing the last page moves the active page back by one and empties the freed slot.
    ASSERT_TRUE (removeActivePageFromVariation (track)); // the last of three is active
    EXPECT_EQ (track.active().pageCount, 2);
    EXPECT_EQ (track.active().activePage, 1);
    EXPECT_EQ (onCount (track.active().pages[2]), 0);
    // After this, one page is left and removal is refused.
    ASSERT_TRUE (removeActivePageFromVariation (track));
    EXPECT_FALSE (removeActivePageFromVariation (track)); // only one page left
    // Add until it fails, which is at the limit of 8 pages.
    while (addPageToActiveVariation (track))
        ;
    EXPECT_EQ (track.active().pageCount, 8);
    // The live page is saved into the active page 7 before the add is refused, so this edit is not
    // lost.
    track.livePage[15].on = 1;
    EXPECT_FALSE (addPageToActiveVariation (track));
    EXPECT_EQ (track.active().pages[7][15].on, 1); // saved even though rejected
    EXPECT_FALSE (duplicateActivePageInVariation (track));
}

// Rotation works modulo 16, so 0, 16 and -16 leave the page unchanged.
TEST_F (VariationFixture, RotatingMovesStepsRight)
{
    auto& v = track.active();
    v.pages[0][0].on = 1;
    v.pages[0][13].on = 2;
    for (int n : { 0, 16, -16 })
    {
        ASSERT_TRUE (variationRotatePage (v, n));
        EXPECT_EQ (v.pages[0][0].on, 1);
    }
    // Right by 3: step 0 goes to 3 and step 13 wraps to (13 + 3) mod 16 = 0.
    ASSERT_TRUE (variationRotatePage (v, 3));
    EXPECT_EQ (v.pages[0][3].on, 1);
    EXPECT_EQ (v.pages[0][0].on, 2);
    // Step 3 goes to (3 + 15) mod 16 = 2 and step 0 goes to 15.
    ASSERT_TRUE (variationRotatePage (v, -1)); // right by 15
    EXPECT_EQ (v.pages[0][2].on, 1);
    EXPECT_EQ (v.pages[0][15].on, 2);
}

TEST_F (VariationFixture, DuplicatingFillsTheFirstUnusedAndFailsWhenAllAreUsed)
{
    // B is marked used by hand, and A becomes used because the live page is saved into it, so C is
    // the first unused one.
    track.variations[1].used = 1;
    track.livePage[6].on = 1;
    ASSERT_TRUE (duplicateSelectedVariationToNextAvailable (track)); // A used by saving; C next
    // The selection moves onto the new copy.
    EXPECT_EQ (track.selectedVariation, 2);
    EXPECT_EQ (track.variations[2].pages[0][6].on, 1);
    // With every variation used there is nowhere to duplicate to.
    for (auto& v : track.variations)
        v.used = 1;
    EXPECT_FALSE (duplicateSelectedVariationToNextAvailable (track));
}

TEST_F (VariationFixture, ClearingKeepsMachineAndUse)
{
    track.livePage[6].on = 1;
    // The second page proves that clearing drops back to a single page.
    ASSERT_TRUE (addPageToActiveVariation (track));
    // Clearing the active variation empties its pages and the live page but keeps it marked used.
    ASSERT_TRUE (clearVariation (track, 0));
    EXPECT_EQ (track.active().pageCount, 1);
    EXPECT_EQ (track.active().used, 1);
    EXPECT_EQ (onCount (track.livePage), 0);
    EXPECT_EQ (onCount (track.active().pages[0]), 0);
    EXPECT_FALSE (clearVariation (track, 5)); // neither active nor used
    // Index 9 is out of range.
    EXPECT_FALSE (clearVariation (track, 9));
}

TEST (Scenes, RecallSetsEveryTracksVariation)
{
    EngineState state;
    // Step 1 is in A's live page and is saved into A when C (index 2) becomes active.
    state.tracks[0].livePage[1].on = 1;
    ASSERT_TRUE (setActiveVariationIndex (state.tracks[0], 2));
    // These edits now belong to C's live page.
    state.tracks[0].livePage[1].on = 0;
    state.tracks[0].livePage[7].on = 1;
    ASSERT_TRUE (setActiveVariationIndex (state.tracks[5], 4));
    // Capturing stores each track's active variation index in scene 3 and makes 3 the current
    // scene.
    ASSERT_TRUE (captureScene (state, 3));
    EXPECT_EQ (state.currentScene, 3);
    EXPECT_EQ (state.scenes[3][0], 2);
    EXPECT_EQ (state.scenes[3][5], 4);

    // Scene 0 was never captured, so every track goes back to A; track 0 saves C's live edits on
    // the way out.
    ASSERT_TRUE (recallScene (state, 0)); // all A
    EXPECT_EQ (state.tracks[0].activeVariation, 0);
    // A's saved step 1 is loaded back into live.
    EXPECT_EQ (state.tracks[0].livePage[1].on, 1);
    ASSERT_TRUE (recallScene (state, 3));
    EXPECT_EQ (state.tracks[0].activeVariation, 2);
    EXPECT_EQ (state.tracks[0].livePage[7].on, 1);
    EXPECT_EQ (state.tracks[5].activeVariation, 4);
    // Scene indices 8 and -1 are out of range for both recall and capture.
    EXPECT_FALSE (recallScene (state, 8));
    EXPECT_FALSE (captureScene (state, -1));
}

TEST (PatternVariations, EuclidFourOnFloorVariationsFollowTheTable)
{
    auto engine = makeEngine();
    setMachine (*engine, 1, SequencerMachineKind::Euclid);
    // Each pattern variation sets parameters from the role's table on top of the role's template.
    ASSERT_TRUE (engine->setTrackRoleMachine (1, 1)); // FOUR ON FLOOR
    auto& t = engine->state.tracks[1];
    ASSERT_TRUE (engine->setTrackPatternVariation (1, 4));
    EXPECT_EQ (t.params[param::Repeat], 2);
    EXPECT_EQ (t.patternVariation, 4);
    // Variation 5 repeats variation 1's settings, which reset Repeat to 1 and set Gate to 38.
    ASSERT_TRUE (engine->setTrackPatternVariation (1, 5)); // like 1
    EXPECT_EQ (t.params[param::Gate], 38);
    EXPECT_EQ (t.params[param::Repeat], 1);
    ASSERT_TRUE (engine->setTrackPatternVariation (1, 0)); // template as it is
    EXPECT_EQ (t.params[param::Gate], 45);
    // Only 0 to 15 are accepted.
    EXPECT_FALSE (engine->setTrackPatternVariation (1, 16));
    // Cycling with true from 0 wraps round to 15.
    ASSERT_TRUE (engine->cycleTrackPatternVariation (1, true));
    EXPECT_EQ (t.patternVariation, 15);
}

TEST (PatternVariations, StepVariationsEditTheTemplatePage)
{
    auto engine = makeEngine();
    setMachine (*engine, 1, SequencerMachineKind::Step);
    ASSERT_TRUE (engine->setTrackRoleMachine (1, 6)); // DUB CHORD, OFFBEAT STAB
    auto& t = engine->state.tracks[1];
    // On a Step track the variation edits the template page; the result reaches both live and the
    // active variation's page 0.
    ASSERT_TRUE (engine->setTrackPatternVariation (1, 2)); // step 6 cleared, +7:84
    EXPECT_EQ (t.livePage[6].on, 0);
    EXPECT_EQ (t.livePage[7].on, 1);
    EXPECT_EQ (t.livePage[7].velocity, 84);
    EXPECT_EQ (t.active().pages[0][7].on, 1);
}

TEST (VoiceVariations, ZeroRestoresTheDefaultsAndOthersNudgeWithinRange)
{
    auto engine = makeEngine();
    // Role 4 carries its own parameter defaults, which variation 0 restores.
    ASSERT_TRUE (engine->setTrackRoleMachine (0, 4)); // TECHNO BASS, style 1
    ASSERT_TRUE (engine->setTrackVoiceVariation (0, 0));
    const auto defaults = engine->state.tracks[0].params;
    EXPECT_EQ (defaults[param::Gate], 72); // the role's, over the template's 68
    // Every variation from 1 to 15 stays within ±10 VEL and ±320 DECAY of the defaults and never
    // moves OCT.
    for (int v = 1; v < 16; ++v)
    {
        ASSERT_TRUE (engine->setTrackVoiceVariation (0, v));
        const auto& p = engine->state.tracks[0].params;
        EXPECT_LE (std::abs (p[param::Vel] - defaults[param::Vel]), 10);
        EXPECT_LE (std::abs (p[param::Decay] - defaults[param::Decay]), 320);
        EXPECT_EQ (p[param::Oct], defaults[param::Oct]);
    }
    // Going back to 0 restores every parameter exactly, not only the three checked above.
    ASSERT_TRUE (engine->setTrackVoiceVariation (0, 0));
    EXPECT_EQ (engine->state.tracks[0].params.values, defaults.values);
    // v = 1, role 4, style 1, VEL (4): (97 + 148 + 53 + 772) mod 21 - 10 = 1070 mod 21 - 10 = 10
    ASSERT_TRUE (engine->setTrackVoiceVariation (0, 1));
    // 120 is the default VEL plus the offset of 10 worked out above.
    EXPECT_EQ (engine->state.tracks[0].params[param::Vel], 120);
}
} // namespace
} // namespace quor::test
