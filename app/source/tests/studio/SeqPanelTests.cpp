// The sequencer panel driven by the real engine through the bridge: what it shows for each
// machine, the page actions' limits, and that its controls reach the engine.

#include "StudioViewFixture.h"

#include "studio/SeqPanel.h"

#include "quor/testing/MessagePump.h"
#include "quor/ui/Theme.h"

#include <gtest/gtest.h>

namespace kavra::studio
{
using testing::mouseAt;

class SeqPanelTest : public testing::StudioViewFixture
{
protected:
    SeqPanelTest()
    {
        panel.setBounds (0, 0, 700, 300);
        panel.onSelectStep = [this] (int s) { ui.selectedStep = s; };
        panel.onToggleFollow = [this] { ui.follow = !ui.follow; };
    }

    // Applies what the panel posted (a long drag posts more than one block applies), then
    // refreshes the panel as the 30 Hz poll does.
    const quor::EngineSnapshot& settle()
    {
        const auto& s = runBlocks (4);
        panel.update (s, ui);
        return s;
    }

    SeqUiState ui;
    SeqPanel panel{ bridge };
};

TEST_F (SeqPanelTest, WhatShowsForEachMachineAndTrack)
{
    struct Case
    {
        const char* name;
        int machineValue; // event 13 value: 1 Euclid, 2 Step, 3 Generator, 4 Arpeggiator
        bool engineTrack;
        bool variations, editor;
        int litButton; // -1 none
    };
    for (const auto& c :
         { Case{ "step", 2, true, true, true, 0 }, Case{ "euclid", 1, true, true, false, -1 },
           Case{ "generator", 3, true, true, false, 1 },
           Case{ "arpeggiator", 4, true, true, false, 2 },
           Case{ "step, not the engine's track", 2, false, false, false, 0 } })
    {
        SCOPED_TRACE (c.name);
        const int track = 3;
        selectEngineTrack (c.engineTrack ? track : 0);
        post (quor::event::SequencerMachine, track, c.machineValue);
        panel.setTrack (track);
        settle();
        EXPECT_EQ (panel.isEngineTrack(), c.engineTrack);
        EXPECT_EQ (panel.variationStrip().isVisible(), c.variations);
        EXPECT_EQ (panel.isStepEditorVisible(), c.editor);
        EXPECT_EQ (panel.pageStrip().isVisible(), c.editor);
        EXPECT_EQ (panel.inspector().isVisible(), c.editor);
        EXPECT_EQ (panel.hintLabel().isVisible(), !c.editor);
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ (panel.machineButton (b).findColour (juce::TextButton::textColourOffId),
                       b == c.litButton ? quor::ui::theme::accentColour
                                        : quor::ui::theme::textMutedColour)
                << "button " << b;
    }
}

TEST_F (SeqPanelTest, MachineButtonsSwitchTheShownTrack)
{
    panel.setTrack (5);
    settle();
    panel.machineButton (1).onClick();
    const auto& s = settle();
    EXPECT_EQ (s.tracks[5].machineIndex, 2) << "GEN";
    EXPECT_EQ (s.tracks[0].machineIndex, 1) << "other tracks keep the Step machine";
}

TEST_F (SeqPanelTest, PageActionsAreLimitedToOneToEightPages)
{
    settle();
    auto& strip = panel.pageStrip();
    EXPECT_EQ (strip.state().pageCount, 1);
    EXPECT_FALSE (strip.iconButton (PageIconButton::Remove).isEnabled());
    EXPECT_TRUE (strip.iconButton (PageIconButton::Add).isEnabled());

    for (int i = 0; i < 9; ++i) // one more than fits
        strip.onAdd();
    settle();
    EXPECT_EQ (strip.state().pageCount, 8);
    EXPECT_FALSE (strip.iconButton (PageIconButton::Add).isEnabled());
    EXPECT_FALSE (strip.iconButton (PageIconButton::Duplicate).isEnabled());
    EXPECT_TRUE (strip.iconButton (PageIconButton::Remove).isEnabled());

    strip.onRemove();
    settle();
    EXPECT_EQ (strip.state().pageCount, 7);
    EXPECT_TRUE (strip.iconButton (PageIconButton::Add).isEnabled());
}

TEST_F (SeqPanelTest, StepTapsAndInspectorDragsReachTheEngine)
{
    settle();
    auto& grid = panel.stepGrid();
    grid.mouseDown (mouseAt (grid, grid.cellBounds (4).getCentre()));
    EXPECT_EQ (ui.selectedStep, 4);
    EXPECT_EQ (bridge.waitingEvents(), 0) << "the first tap only selects";
    settle();
    grid.mouseDown (mouseAt (grid, grid.cellBounds (4).getCentre()));
    auto s = settle();
    EXPECT_EQ (s.panel.steps[4].on, 1);
    EXPECT_EQ (panel.inspector().stepIndex(), 4);

    // Pitch dragged below 0 clears the step's own pitch: the card shows the inherited one.
    auto& inspector = panel.inspector();
    const auto pitchCard = inspector.cardBounds (StepInspector::Pitch).getCentre();
    inspector.mouseDown (mouseAt (inspector, pitchCard));
    inspector.mouseDrag (mouseAt (inspector, pitchCard, pitchCard.translated (0, -6)));
    s = settle();
    EXPECT_EQ (s.panel.steps[4].hasPitch, 1);
    const int raised = s.panel.steps[4].pitch;
    inspector.mouseDown (mouseAt (inspector, pitchCard));
    inspector.mouseDrag (
        mouseAt (inspector, pitchCard, pitchCard.translated (0, 3 * (raised + 2))));
    s = settle();
    EXPECT_EQ (s.panel.steps[4].hasPitch, 0);
    EXPECT_FALSE (StepInspector::isAuthored (inspector.step(), StepInspector::Pitch));
}

// The track aid polls the panel 30 times a second: an idle rack must not redraw it each time.
TEST_F (SeqPanelTest, AnUnchangedSnapshotRepaintsNothing)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (scripts/test-services.sh starts Xvfb)";
    // A part of the panel that repaints also repaints what lies beneath it (none is opaque).
    struct PaintCounter : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics&) override { ++paints; }
    } window;
    window.setBounds (100, 100, 700, 300);
    window.addAndMakeVisible (panel);
    window.addToDesktop (0);
    window.setVisible (true);
    settle();
    ASSERT_TRUE (panel.isStepEditorVisible());
    // The window's first paints can come late on a busy machine: wait until 300 ms pass
    // without one, so that none of them is counted below.
    int before = -1;
    for (int i = 0; i < 100 && window.paints != before; ++i)
    {
        before = window.paints;
        quor::testing::pumpMessagesFor (300);
    }
    ASSERT_GT (window.paints, 0) << "the window paints at all";
    ASSERT_EQ (window.paints, before) << "the window still paints 30 s after it showed";

    window.paints = 0;
    for (int i = 0; i < 10; ++i)
        panel.update (runBlock(), ui);
    quor::testing::pumpMessagesFor (300);
    EXPECT_EQ (window.paints, 0);

    turnStepsOn ({ 0 });
    panel.update (runBlock(), ui);
    quor::testing::pumpMessagesFor (300);
    EXPECT_GT (window.paints, 0) << "a change still shows";
    window.removeFromDesktop();
}

TEST_F (SeqPanelTest, PageTabTurnsFollowOffAndSelectsThePage)
{
    panel.pageStrip().onAdd();
    settle();
    ui.follow = true;
    settle();
    auto& strip = panel.pageStrip();
    strip.mouseDown (mouseAt (strip, strip.tabBounds (1).getCentre()));
    EXPECT_FALSE (ui.follow);
    const auto& s = settle();
    EXPECT_EQ (s.panel.activePage, 1);
}

TEST_F (SeqPanelTest, LayoutTabWidthsAndInspectorShare)
{
    struct Case
    {
        int panelWidth, tab;
    };
    for (const auto& c : { Case{ 406, 12 }, Case{ 407, 12 }, Case{ 700, 40 }, Case{ 500, 23 } })
    {
        SCOPED_TRACE (c.panelWidth);
        panel.setSize (c.panelWidth, 300);
        EXPECT_EQ (panel.pageStrip().tabBounds (1).getX(), c.tab + 5);
        EXPECT_EQ (panel.variationStrip().tabBounds (0).getWidth(), c.tab);
    }
    // 300 high: 2 + 32 + 4 + 30 + 8 + 36 + 4 leave 184; the inspector takes 64 of it.
    panel.setSize (700, 300);
    EXPECT_EQ (panel.inspector().getHeight(), 64);
    EXPECT_EQ (panel.stepGrid().getHeight(), 184 - 64 - 4);
    EXPECT_EQ (panel.pageFrame().getHeight(), 36);
}
} // namespace kavra::studio
