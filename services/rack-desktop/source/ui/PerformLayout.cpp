/*
 * Computes the perform page's rectangles from its bounds, as pure functions. rows cuts the page
 * from the top into status, card, morph and panel bands. card places one track card inside the
 * card band, header lays out the panel's header row from left to right, and knobRows splits the
 * area below the chain. Every cut goes through takeTop, which clamps it, so a short area yields an
 * empty band rather than a negative one.
 */
#include "ui/PerformLayout.h"

#include <algorithm>
#include <tuple>

namespace quor::ui::performlayout
{

namespace
{
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (std::min (std::max (0, height), area.getHeight()));
}

// A w by h box centred in `cell`, offsets truncated.
juce::Rectangle<int> centredIn (juce::Rectangle<int> cell, int w, int h)
{
    // Offsets use integer division, so an odd leftover pixel goes after the box. A box larger than
    // the cell gets negative offsets and overhangs it.
    return { cell.getX() + (cell.getWidth() - w) / 2, cell.getY() + (cell.getHeight() - h) / 2, w,
             h };
}

int contentWidth (juce::Rectangle<int> bounds)
{
    return std::max (0, bounds.getWidth() - 2 * kMarginX);
}
} // namespace

int morphWidth (int cw)
{
    // Example: a content width of 1000 gives a share of 420, which lies within 320..560 and is
    // used as it is. A width of 600 gives 252, raised to 320. A width of 200 caps the result at
    // 200.
    const int share = static_cast<int> (kMorphWidthShare * static_cast<float> (cw));
    return std::min ({ std::max (share, kMorphMinWidth), cw, kMorphMaxWidth });
}

juce::Rectangle<int> card (juce::Rectangle<int> bounds, int index)
{
    // Cards start 4 px below the status row and are not cut with takeTop, so they ignore the
    // page's height. The column is the index modulo kCardColumns and the row is the index divided
    // by it.
    const int cardWidth = contentWidth (bounds) / kCardColumns;
    const int top = bounds.getY() + kStatusRowHeight + 4;
    return { bounds.getX() + kMarginX + (index % kCardColumns) * cardWidth,
             top + (index / kCardColumns) * kCardHeight, cardWidth, kCardHeight };
}

Rows rows (juce::Rectangle<int> bounds)
{
    Rows r;
    auto area = bounds;
    const int cw = contentWidth (bounds);
    const int left = bounds.getX() + kMarginX;

    const auto status = takeTop (area, kStatusRowHeight);
    r.status = { status.getX() + kStatusInsetX, status.getY() + kStatusInsetY,
                 std::max (0, status.getWidth() - 2 * kStatusInsetX),
                 std::max (0, status.getHeight() - 2 * kStatusInsetY) };
    // The card band is only skipped here; card places the cards inside it.
    takeTop (area, kCardRowHeight);

    const auto morphRow = takeTop (area, kMorphRowHeight);
    const int mw = morphWidth (cw);
    // The morph bar is right-aligned within the content width, 4 px below the top of its row. The
    // global strip takes what is left on its left, less kStripGap.
    r.morph = { left + cw - mw, morphRow.getY() + 4, mw, kMorphHeight };
    r.globalStrip = { left, morphRow.getY() + 4, std::max (0, cw - mw - kStripGap), kMorphHeight };

    // The panel takes the rest, starting kPanelGap below the morph row and 12 px shorter than what
    // remains. A panel 20 px tall or less gets an inner area of height 0.
    r.panel = { left, area.getY() + kPanelGap, cw, std::max (0, area.getHeight() - 12) };
    const int innerHeight = r.panel.getHeight() > 20 ? r.panel.getHeight() - 2 * kPanelInsetY : 0;
    r.inner = { r.panel.getX() + kPanelInsetX, r.panel.getY() + kPanelInsetY,
                std::max (0, cw - 2 * kPanelInsetX), innerHeight };
    return r;
}

Header header (juce::Rectangle<int> row, int textWidth, bool hasAuxButton, bool lockVisible)
{
    Header h;
    auto rest = row;
    h.letter = centredIn (rest.removeFromLeft (kLetterCell), kLetterSize, kLetterSize);
    rest.removeFromLeft (kHeaderGap);

    // Text narrower than kHeaderNarrowText gets a fixed label width. Otherwise the label is the
    // text width plus 6, capped at the remaining width less 120, a cap that never drops below 60.
    // Example: with 500 px left and text 300 wide, the label is min(306, 380) = 306.
    const int labelWidth = textWidth < kHeaderNarrowText
                               ? kHeaderNarrowWidth
                               : std::min (textWidth + 6, std::max (rest.getWidth(), 180) - 120);
    h.label = rest.removeFromLeft (std::max (0, labelWidth));

    rest.removeFromLeft (kButtonGap);
    h.mute = centredIn (rest.removeFromLeft (kMuteCell), 28, 26);
    rest.removeFromLeft (kMuteCellGap);
    h.solo = centredIn (rest.removeFromLeft (kMuteCell), 28, 26);
    if (hasAuxButton)
    {
        rest.removeFromLeft (kButtonGap);
        h.aux = centredIn (rest.removeFromLeft (kAuxCell), 50, 26);
    }
    if (lockVisible)
    {
        rest.removeFromLeft (kButtonGap);
        h.lock = centredIn (rest.removeFromLeft (kLockCell), 88, 26);
    }
    // A lock button is followed by the short gap, anything else by the full gap. The open-editor
    // box is 98 by 28, centred vertically and not clipped to the row.
    rest.removeFromLeft (lockVisible ? kMuteCellGap : kButtonGap);
    h.openEditor = { rest.getX(), rest.getY() + (rest.getHeight() - 28) / 2, 98, 28 };
    return h;
}

KnobRows knobRows (juce::Rectangle<int> area)
{
    KnobRows k;
    // The upper half gets the smaller share of an odd height. Each half loses a label row off its
    // top, and the rest becomes its knob page.
    auto upper = area.removeFromTop (area.getHeight() / 2);
    auto lower = area;
    for (auto [half, label, page] : { std::tuple (&upper, &k.voiceLabel, &k.voicePage),
                                      std::tuple (&lower, &k.fxLabel, &k.fxPage) })
    {
        const auto labelRow = takeTop (*half, kRowLabelHeight);
        *label = { labelRow.getX() + kRowLabelInset, labelRow.getY(),
                   std::max (0, labelRow.getWidth() - 2 * kRowLabelInset), labelRow.getHeight() };
        *page = *half;
    }
    return k;
}

} // namespace quor::ui::performlayout
