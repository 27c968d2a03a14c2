#pragma once

#include "quor/EngineState.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kavra::studio::seqlayout
{

/*  The sequencer pages' geometry as plain functions of their sizes, so that the layout rules
    can be checked without building the pages. Each view's resized() and hit tests read these.
    Gaps and sections shrink to 0 when room runs out; fixed-size controls (the machine buttons,
    the tempo box, the tabs) keep their size and may reach past a page too small for them, and
    a page narrower than its margins gives boxes a negative width, which setBounds shows empty.

    A workspace (the sequence or the session page): the transport strip along the top, then the
    page's room. The sequence page puts the overview of all tracks above the framed panel of the
    shown track; the session page puts the variation matrix above a row of mute buttons. The
    panel: the machine buttons, the variation strip, the "PAGES" frame around the page strip,
    then the step grid above the step inspector.
*/

// --- Workspace: the transport strip and the room below it.
constexpr int kWorkspaceMarginX = 16;
constexpr int kWorkspaceMarginTop = 12;
constexpr int kWorkspaceMarginBottom = 12;
constexpr int kTransportMaxHeight = 28;
constexpr int kTransportGapBelow = 8;

struct Workspace
{
    juce::Rectangle<int> transport;
    juce::Rectangle<int> room;
};

Workspace workspace (int width, int height);

// --- Sequence page: the overview above the panel's frame.
constexpr int kPanelFrameMinHeight = 233;
constexpr int kPanelFrameMaxHeight = 313;
constexpr int kOverviewGapBelow = 10;
constexpr int kPanelInsetX = 14;
constexpr int kPanelInsetY = 10;
constexpr float kPanelFrameRadius = 12.0f;

// Half the room, within its limits and never more than the room.
int panelFrameHeight (int room);

struct SequencePage
{
    juce::Rectangle<int> overview;
    juce::Rectangle<int> frame;
    juce::Rectangle<int> panel;
};

SequencePage sequencePage (juce::Rectangle<int> room);

// --- Session page: the variation matrix above the mute row.
constexpr int kMuteRowHeight = 26;
constexpr int kMuteRowGap = 6;

struct SessionPage
{
    juce::Rectangle<int> matrix;
    juce::Rectangle<int> muteRow;
};

SessionPage sessionPage (juce::Rectangle<int> room);

// --- Variation matrix: one column per track, one row per variation, letters on the left.
constexpr int kMatrixHeaderMaxHeight = 30;
constexpr int kMatrixLabelMaxWidth = 26;
constexpr int kMatrixCellGap = 5;
constexpr int kMatrixColumnSlack = (quor::kTrackCount - 1) * kMatrixCellGap;
constexpr int kMatrixRowSlack = (quor::kVariationCount - 1) * kMatrixCellGap;

int matrixHeaderHeight (int height);
int matrixLabelWidth (int width);
int matrixColumnWidth (int width);
int matrixRowHeight (int height);
int matrixColumnX (int width, int track);
juce::Rectangle<int> matrixCell (int width, int height, int track, int variation);

// --- Transport strip: the play button, then the tempo box.
constexpr int kTransportButtonCell = 66;
constexpr int kTransportButtonWidth = 64;
constexpr int kTransportControlHeight = 26;
constexpr int kTempoGap = 8;
constexpr int kTempoWidth = 84;
constexpr int kTempoOffset = 1; // right of the gap, when the box fits with that much to spare

struct Transport
{
    juce::Rectangle<int> button;
    juce::Rectangle<int> tempo; // slides left out of a strip too narrow for it
};

Transport transport (int width, int height);

// --- Panel of one track.
constexpr int kPanelPadX = 4;
constexpr int kPanelPadTop = 2;
constexpr int kMachineRowHeight = 32;
constexpr int kMachineCell = 54;
constexpr int kMachineButtonWidth = 52;
constexpr int kMachineButtonHeight = 26;
constexpr int kMachineGap = 3;
constexpr int kSectionGap = 4;
constexpr int kVariationRowHeight = 30;
constexpr int kVariationGapBelow = 8;
constexpr int kPageFrameHeight = 36;
constexpr int kPageStripInsetX = 8;
constexpr int kPageStripInsetY = 7;
constexpr int kHintHeight = 22;
constexpr int kInspectorMinHeight = 64;
constexpr int kInspectorMaxHeight = 92;

// The tabs of the variation and page strips: one width for both, so that a variation's letter
// sits over the page of the same number. The tabs get what the strips' controls leave.
constexpr int kTabStart = 8;
constexpr int kTabGap = 5;
constexpr int kTabMinWidth = 12;
constexpr int kTabMaxWidth = 40;
constexpr int kTabReserve = 303;
static_assert (quor::kMaxPages == quor::kVariationCount, "one tab row serves both strips");

int tabWidth (int innerWidth);
// A third of the room below the page frame, within its limits and never more than the room.
int inspectorHeight (int room);

struct Panel
{
    std::array<juce::Rectangle<int>, 3> machineButtons;
    juce::Rectangle<int> variations;
    juce::Rectangle<int> pageFrame;
    juce::Rectangle<int> pages;
    int tabWidth = kTabMinWidth;
    juce::Rectangle<int> grid;
    juce::Rectangle<int> hint;
    juce::Rectangle<int> inspector;
};

Panel panel (int width, int height);

// --- Variation strip: tabs A..H from the left, LAUNCH at the right end.
constexpr int kVariationTabHeight = 26;
constexpr int kLaunchArea = 80;
constexpr int kLaunchInset = 8;
constexpr int kLaunchWidth = 70;
constexpr int kLaunchHeight = 24;

juce::Rectangle<int> variationTab (int height, int start, int width, int gap, int index);
juce::Rectangle<int> launchButton (int width, int height);

// --- Page strip: numbered tabs from the left; from the right edge leftwards FOLLOW, a gap,
// the two shifts, a gap, then remove, clear, duplicate and add.
constexpr int kPageTabHeight = 20;
constexpr int kPageControlHeight = 22;
constexpr int kFollowWidth = 62;
constexpr int kPageIconSize = 22;
constexpr int kPageControlGap = 8;

juce::Rectangle<int> pageTab (int height, int tabWidth, int page);

struct PageControls
{
    juce::Rectangle<int> follow;
    std::array<juce::Rectangle<int>, 6> icons; // by PageIconButton::Kind
};

PageControls pageControls (int width, int height);

// --- Step grid: sixteen square-ish cells, taller than wide.
constexpr int kStepCellGap = 6;
constexpr int kStepCellExtraHeight = 26;
constexpr int kStepCellMinWidth = 6;
constexpr int kStepGridSlack = (quor::kStepsPerPage - 1) * kStepCellGap;
constexpr int kStepGridNarrow = 90; // below this width the cells take more of it
constexpr int kStepGridNarrowSlack = 75;

int stepCellWidth (int width);
juce::Rectangle<int> stepCell (int width, int height, int step);

// --- Sequence overview: one row per track from the top, each with its number, the voice's
// name, the machine badge and a strip of the shown page's steps.
constexpr int kOverviewTop = 2;
constexpr int kOverviewRowInset = 10;
constexpr int kOverviewTextMargin = 2; // above and below the texts
constexpr int kOverviewNumberWidth = 26;
constexpr int kOverviewNameWidth = 150;
constexpr int kOverviewBadgeWidth = 44;
constexpr int kOverviewStripGap = 8;
constexpr int kOverviewCellGap = 3;
constexpr int kOverviewCellHeight = 16;
constexpr int kOverviewShortStrip = 22; // in a shorter strip the cells leave a margin instead
constexpr int kOverviewShortMargin = 3;
constexpr int kOverviewCellMinWidth = 6;
constexpr int kOverviewStripSlack = (quor::kStepsPerPage - 1) * kOverviewCellGap;
constexpr int kOverviewNarrowStrip = 45; // below this width the cells take more of it
constexpr int kOverviewNarrowSlack = 30;

int overviewRowHeight (int height);
// The row under y, or -1 above the first row and below the last.
int overviewRowAt (int height, int y);

struct OverviewRow
{
    juce::Rectangle<int> area;
    juce::Rectangle<int> number;
    juce::Rectangle<int> name;
    juce::Rectangle<int> badge;
    juce::Rectangle<int> strip;
};

OverviewRow overviewRow (int width, int height, int row);
juce::Rectangle<float> overviewStepCell (juce::Rectangle<int> strip, int step);

// --- Step inspector: one card per step property in a row below the "STEP n" caption, each
// with a RESET box in its lower right corner.
constexpr int kInspectorCardGap = 8;
constexpr int kInspectorCardTop = 14;
constexpr int kInspectorCardPadX = 10;
constexpr int kResetMaxWidth = 48;
constexpr int kResetMaxHeight = 16;
constexpr int kResetHeightSlack = 8; // a short card's box is this much shorter than the card
constexpr int kResetInsetRight = 8;
constexpr int kResetInsetBottom = 6;

int inspectorCardWidth (int width, int cards);
juce::Rectangle<int> inspectorCard (int width, int height, int cards, int card);
juce::Rectangle<int> inspectorReset (juce::Rectangle<int> card);

} // namespace kavra::studio::seqlayout
