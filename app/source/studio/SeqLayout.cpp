/*
 * Pure functions that carve rectangles from sizes, with no shared state. workspace splits a page
 * into transport and room. sequencePage and sessionPage split that room. panel splits one track's
 * panel and yields the tab width shared by both strips. The per-element functions take the owning
 * component's own width and height, so their results are in that component's coordinates.
 */
#include "studio/SeqLayout.h"

#include "studio/PageIconButton.h"

#include <algorithm>

namespace kavra::studio::seqlayout
{

namespace
{
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    // The min keeps the taken height within the area's, leaving it empty rather than negative.
    return area.removeFromTop (std::min (height, area.getHeight()));
}

juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int height)
{
    return area.removeFromBottom (std::min (height, area.getHeight()));
}

// Division that rounds towards minus infinity, so a negative width gives the same cell as a
// shift would.
int floorDiv (int value, int divisor)
{
    const int q = value / divisor;
    // For example, -7/4 truncates to -1, but -4 > -7, so the result is -2, which is floor(-1.75).
    return q * divisor > value ? q - 1 : q;
}
} // namespace

Workspace workspace (int width, int height)
{
    const int margins = kWorkspaceMarginTop + kWorkspaceMarginBottom;
    const int w = width - 2 * kWorkspaceMarginX;
    // The strip height is height minus 24, clamped to 0..28. For height 500: strip 28, room 448,
    // then 440 after the 8px gap, starting at y 48.
    const int stripHeight = std::min (std::max (height - margins, 0), kTransportMaxHeight);
    Workspace ws;
    ws.transport = { kWorkspaceMarginX, kWorkspaceMarginTop, w, stripHeight };
    ws.room = { kWorkspaceMarginX, kWorkspaceMarginTop + stripHeight, w,
                std::max (0, height - margins - stripHeight) };
    takeTop (ws.room, kTransportGapBelow);
    return ws;
}

int panelFrameHeight (int room)
{
    // Room 440 gives 233, the minimum, over half. Room 700 gives 313, the cap. Room 100 gives 100,
    // because the room wins over the minimum.
    return std::min (kPanelFrameMaxHeight,
                     std::min (room, std::max (kPanelFrameMinHeight, room / 2)));
}

SequencePage sequencePage (juce::Rectangle<int> room)
{
    SequencePage page;
    // The frame is taken from the bottom first; the overview gets whatever is left above it after
    // the gap.
    page.frame = room.removeFromBottom (panelFrameHeight (room.getHeight()));
    takeBottom (room, kOverviewGapBelow);
    page.overview = room;
    // The panel is inset 14px horizontally and 10px vertically on each side, with sizes clamped at
    // 0.
    page.panel = { page.frame.getX() + kPanelInsetX, page.frame.getY() + kPanelInsetY,
                   std::max (0, page.frame.getWidth() - 2 * kPanelInsetX),
                   std::max (0, page.frame.getHeight() - 2 * kPanelInsetY) };
    return page;
}

SessionPage sessionPage (juce::Rectangle<int> room)
{
    SessionPage page;
    page.muteRow = room.removeFromBottom (std::min (room.getHeight(), kMuteRowHeight));
    takeBottom (room, kMuteRowGap);
    page.matrix = room;
    return page;
}

int matrixHeaderHeight (int height)
{
    return std::min (height, kMatrixHeaderMaxHeight);
}

int matrixLabelWidth (int width)
{
    return std::min (width, kMatrixLabelMaxWidth);
}

int matrixColumnWidth (int width)
{
    // The columns plus the gaps between them (kTrackCount-1 of them) fill the width after the
    // label. Integer division leaves any remainder unused on the right.
    return (width - matrixLabelWidth (width) - kMatrixColumnSlack) / quor::kTrackCount;
}

int matrixRowHeight (int height)
{
    // Rows plus their gaps fill the height below the header, the remainder left at the bottom.
    return (height - matrixHeaderHeight (height) - kMatrixRowSlack) / quor::kVariationCount;
}

int matrixColumnX (int width, int track)
{
    return matrixLabelWidth (width) + track * (matrixColumnWidth (width) + kMatrixCellGap);
}

juce::Rectangle<int> matrixCell (int width, int height, int track, int variation)
{
    const int rowHeight = matrixRowHeight (height);
    return { matrixColumnX (width, track),
             matrixHeaderHeight (height) + variation * (rowHeight + kMatrixCellGap),
             matrixColumnWidth (width), rowHeight };
}

Transport transport (int width, int height)
{
    // The play button is centred in a 66px cell, so x = (66-64)/2 = 1.
    const int first = std::min (width, kTransportButtonCell);
    const int y = (height - kTransportControlHeight) / 2;
    const int rest = width - first;
    const int gap = std::min (rest, kTempoGap);
    const int remaining = rest - gap;
    // Width 300: rest 234, gap 8, remaining 226 fits 84+2, so tempo x = 66+8+1 = 75. Width 120:
    // remaining 46, offset (46-84)/2 = -19, so x = 55 and the box slides left.
    const int offset =
        remaining < kTempoWidth + 2 * kTempoOffset ? (remaining - kTempoWidth) / 2 : kTempoOffset;
    return { { (first - kTransportButtonWidth) / 2, y, kTransportButtonWidth,
               kTransportControlHeight },
             { first + gap + offset, y, kTempoWidth, kTransportControlHeight } };
}

int tabWidth (int innerWidth)
{
    const int room = innerWidth - kTabReserve;
    // Too little room gives every tab the minimum width, even if tabs then overrun the controls.
    // Otherwise tabs get an equal share, capped at kTabMaxWidth.
    return room < quor::kMaxPages * kTabMinWidth ? kTabMinWidth
                                                 : std::min (room / quor::kMaxPages, kTabMaxWidth);
}

int inspectorHeight (int room)
{
    // Room 200 gives max(64, 66) = 66. Room 50 gives 50, because the room wins over the minimum.
    return std::min (kInspectorMaxHeight,
                     std::min (room, std::max (kInspectorMinHeight, room / 3)));
}

Panel panel (int width, int height)
{
    Panel p;
    auto area = juce::Rectangle<int> (width, height)
                    .withTrimmedLeft (kPanelPadX)
                    .withTrimmedRight (kPanelPadX)
                    .withTrimmedTop (kPanelPadTop);
    const int w = area.getWidth();
    auto top =
        area.removeFromTop (std::max (0, std::min (height - 2 * kPanelPadTop, kMachineRowHeight)));
    for (auto& button : p.machineButtons)
    {
        // Each button stays 52x26, centred in a 54px cell and followed by a 3px gap. Once the row
        // is used up, the button keeps its size and may reach past it.
        button = top.removeFromLeft (kMachineCell)
                     .withSizeKeepingCentre (kMachineButtonWidth, kMachineButtonHeight);
        top.removeFromLeft (kMachineGap);
    }
    takeTop (area, kSectionGap);
    p.variations = takeTop (area, kVariationRowHeight);
    takeTop (area, kVariationGapBelow);
    p.pageFrame = takeTop (area, kPageFrameHeight);
    const int frameHeight = p.pageFrame.getHeight();
    // A full 36px frame gives a 22px strip. A frame of 14px or less gives none.
    const int stripHeight =
        frameHeight <= 2 * kPageStripInsetY ? 0 : frameHeight - 2 * kPageStripInsetY;
    p.pages = { p.pageFrame.getX() + kPageStripInsetX, p.pageFrame.getY() + kPageStripInsetY,
                std::max (0, w - 2 * kPageStripInsetX), stripHeight };
    // Both strips get this width, and the page strip is inset by kPageStripInsetX (8), equal to
    // the variation tabs' start kTabStart (8). Page tab n therefore lines up under variation tab
    // n.
    p.tabWidth = tabWidth (w);

    takeTop (area, kSectionGap);
    // The inspector takes the bottom of what remains, and the grid gets the middle.
    p.inspector = area.removeFromBottom (inspectorHeight (area.getHeight()));
    takeBottom (area, kSectionGap);
    p.grid = area;
    // The hint overlays the top of the grid area, at most 22px tall.
    p.hint = area.withHeight (std::min (kHintHeight, area.getHeight()));
    return p;
}

juce::Rectangle<int> variationTab (int height, int start, int width, int gap, int index)
{
    return { start + index * (width + gap), height / 2 - kVariationTabHeight / 2, width,
             kVariationTabHeight };
}

juce::Rectangle<int> launchButton (int width, int height)
{
    // Normally the button sits at x = width-72, leaving 2px on the right. A narrower width shrinks
    // the area and the inset with it.
    const int area = std::min (width, kLaunchArea);
    return { width - area + std::min (kLaunchInset, area), (height - kLaunchHeight) / 2,
             kLaunchWidth, kLaunchHeight };
}

juce::Rectangle<int> pageTab (int height, int tabWidth, int page)
{
    // Unlike variationTab, tabs start at 0, because the page strip's bounds already carry the
    // inset.
    return { page * (tabWidth + kTabGap), height / 2 - kPageTabHeight / 2, tabWidth,
             kPageTabHeight };
}

PageControls pageControls (int width, int height)
{
    PageControls c;
    const int y = (height - kPageControlHeight) / 2;
    int right = width;
    // Each control sits 1px inside a slot 2px wider than itself.
    c.follow = { right - kFollowWidth - 1, y, kFollowWidth, kPageControlHeight };
    right -= kFollowWidth + 2 + kPageControlGap;
    auto place = [&] (int kind)
    {
        c.icons[(size_t) kind] = { right - kPageIconSize - 1, y, kPageIconSize, kPageIconSize };
        right -= kPageIconSize + 2;
    };
    // The call order fixes the right-to-left placement, while the array stays indexed by kind.
    // FOLLOW sits at width-63; ShiftLater at width-95, ShiftEarlier at width-119; after the gap,
    // Remove at width-151, down to Add at width-223.
    place (PageIconButton::ShiftLater);
    place (PageIconButton::ShiftEarlier);
    right -= kPageControlGap;
    place (PageIconButton::Remove);
    place (PageIconButton::Clear);
    place (PageIconButton::Duplicate);
    place (PageIconButton::Add);
    return c;
}

int stepCellWidth (int width)
{
    // Width 60 is narrow: 60-75 = -15 floors to a negative cell, so max gives the 6px minimum.
    const int slack = width < kStepGridNarrow ? kStepGridNarrowSlack : kStepGridSlack;
    return std::max (kStepCellMinWidth, floorDiv (width - slack, quor::kStepsPerPage));
}

juce::Rectangle<int> stepCell (int width, int height, int step)
{
    const int cell = stepCellWidth (width);
    // Cells are 26px taller than wide, capped at the height and centred vertically.
    const int h = std::min (cell + kStepCellExtraHeight, height);
    return { step * (cell + kStepCellGap), (height - h) / 2, cell, h };
}

int overviewRowHeight (int height)
{
    // At least 1, so the division in overviewRowAt never divides by zero.
    return std::max (1, height / quor::kTrackCount);
}

int overviewRowAt (int height, int y)
{
    const int row = (y - kOverviewTop) / overviewRowHeight (height);
    // Truncating division maps y = 1 to row 0, so the y >= kOverviewTop check is what rejects
    // points above the first row.
    return y >= kOverviewTop && row < quor::kTrackCount ? row : -1;
}

OverviewRow overviewRow (int width, int height, int row)
{
    OverviewRow r;
    const int h = overviewRowHeight (height);
    r.area = { 0, kOverviewTop + row * h, width, h };
    auto rest = r.area.withTrimmedLeft (kOverviewRowInset);
    const int textHeight = std::max (0, h - 2 * kOverviewTextMargin);
    const auto column = [&rest, &r, textHeight] (int columnWidth)
    {
        // Each call takes the next column from rest, and never more than is left. The column is
        // then given textHeight and centred vertically in the row.
        auto c = rest.removeFromLeft (std::min (columnWidth, rest.getWidth()));
        return c.withSizeKeepingCentre (c.getWidth(), textHeight)
            .withY (r.area.getY() + (r.area.getHeight() - textHeight) / 2);
    };
    r.number = column (kOverviewNumberWidth);
    r.name = column (kOverviewNameWidth);
    r.badge = column (kOverviewBadgeWidth);
    rest.removeFromLeft (std::min (kOverviewStripGap, rest.getWidth()));
    r.strip = rest;
    return r;
}

juce::Rectangle<float> overviewStepCell (juce::Rectangle<int> strip, int step)
{
    const int w = strip.getWidth();
    const int slack = w < kOverviewNarrowStrip ? kOverviewNarrowSlack : kOverviewStripSlack;
    const int cell = std::max (kOverviewCellMinWidth, floorDiv (w - slack, quor::kStepsPerPage));
    // A strip under 22px tall gets cells 6px shorter than the strip. A negative result is clamped
    // to 0 below.
    const int h = strip.getHeight() < kOverviewShortStrip
                      ? strip.getHeight() - 2 * kOverviewShortMargin
                      : kOverviewCellHeight;
    const float y = (float) strip.getY() + (float) (strip.getHeight() - h) / 2.0f;
    return { (float) (strip.getX() + step * (cell + kOverviewCellGap)), y, (float) cell,
             (float) std::max (0, h) };
}

int inspectorCardWidth (int width, int cards)
{
    // Cards share the width after the gaps between them, so cards must be at least 1. Width 400
    // with 4 cards gives (400-24)/4 = 94.
    return (width - (cards - 1) * kInspectorCardGap) / cards;
}

juce::Rectangle<int> inspectorCard (int width, int height, int cards, int card)
{
    const int w = inspectorCardWidth (width, cards);
    return { card * (w + kInspectorCardGap), kInspectorCardTop, w,
             std::max (0, height - kInspectorCardTop) };
}

juce::Rectangle<int> inspectorReset (juce::Rectangle<int> card)
{
    // A 94x78 card gives a 48x16 box, 8px from its right edge and 6px from its bottom.
    const int w = std::min (std::max (0, card.getWidth() - 2 * kInspectorCardPadX), kResetMaxWidth);
    const int h = std::min (kResetMaxHeight, std::max (0, card.getHeight() - kResetHeightSlack));
    return { card.getRight() - kResetInsetRight - w, card.getBottom() - kResetInsetBottom - h, w,
             h };
}

} // namespace kavra::studio::seqlayout
