/*
 * Draws a grid of track columns by variation rows from engine snapshots and reports taps on its
 * cells. set() copies each track's variation bytes and name into columns_ and names_, together
 * with the transport and selected track, then asks for a repaint only when something differs or a
 * variation is pending. paint() and the cell helpers draw only from those stored copies, so the
 * grid shows what the last set() call saw. mouseDown finds the cell through cellAt, which uses the
 * same cellBounds geometry as painting, and forwards it to onCellTap without changing any state
 * itself.
 */
#include "studio/VariationMatrix.h"

#include "studio/VariationStrip.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

VariationMatrix::VariationMatrix()
{
    setTooltip ("Tap a cell to play that track's variation - now when stopped; at the track's "
                "next page boundary while playing. Filled = holds music, solid = playing, ring = "
                "queued, outline = editing target.");
}

void VariationMatrix::set (const quor::EngineSnapshot& snapshot, const Names& names)
{
    // Both flags gather over every track: one changed column is enough to repaint, and one pending
    // variation is enough to keep the ring pulsing.
    bool changed = false, pending = false;
    for (int t = 0; t < kTracks; ++t)
    {
        const auto& track = snapshot.tracks[(size_t) t];
        const Column c{ track.activeVariation, track.selectedVariation, track.pendingVariation,
                        track.usedMask,        track.dirtyMask,         track.contentMask };
        // A track counts as pending while its pending byte is anything but kNone.
        pending = pending || c.pending != kNone;
        // The column is compared through its defaulted ==, so all six bytes count, and the name is
        // compared as well. The comparison must come before the stores below, because after them
        // it would only compare the new values with themselves.
        changed =
            changed || !(c == columns_[(size_t) t]) || names[(size_t) t] != names_[(size_t) t];
        columns_[(size_t) t] = c;
        names_[(size_t) t] = names[(size_t) t];
    }
    // The snapshot carries playing as a number; any nonzero value means the transport runs.
    const bool playing = snapshot.playing != 0;
    changed = changed || playing != playing_ || snapshot.selectedTrack != selectedTrack_;
    playing_ = playing;
    selectedTrack_ = snapshot.selectedTrack;
    // The phase counts 0..29 and wraps while any track is pending, for example 29 becomes 0. It
    // returns to 0 as soon as no track is pending, so the next queued variation pulses from the
    // start.
    phase_ = pending ? (phase_ + 1) % 30 : 0;
    // While a variation is pending every call repaints, even with nothing else new, so the ring's
    // alpha follows the moving phase.
    if (changed || pending)
        repaint();
}

std::pair<int, int> VariationMatrix::cellAt (juce::Point<int> p) const
{
    // Scans every cell track by track and returns the first rectangle that contains p, using the
    // same geometry that painting uses.
    for (int t = 0; t < kTracks; ++t)
        for (int v = 0; v < kVariations; ++v)
            if (cellBounds (t, v).contains (p))
                return { t, v };
    // Headers, the label column and gaps between cells give {-1, -1}, which mouseDown ignores.
    return { -1, -1 };
}

void VariationMatrix::paint (juce::Graphics& g)
{
    g.setColour (th::textMutedColour);
    g.setFont (th::medium (12.0f));
    // Row letters are drawn once, at the height of track 0's cells, in a strip from x 0 to six
    // pixels short of labelWidth(). The width is clamped at 0 when the matrix is too narrow.
    // Variation v is shown as 'A' + v, so v = 2 shows C.
    for (int v = 0; v < kVariations; ++v)
    {
        const auto cell = cellBounds (0, v);
        g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + v)),
                    juce::Rectangle<int> (0, cell.getY(), juce::jmax (0, labelWidth() - 6),
                                          cell.getHeight()),
                    juce::Justification::centred, false);
    }
    // Each column draws its header before its cells.
    for (int t = 0; t < kTracks; ++t)
    {
        paintHeader (g, t);
        for (int v = 0; v < kVariations; ++v)
            paintCell (g, t, v);
    }
}

void VariationMatrix::paintHeader (juce::Graphics& g, int t) const
{
    const juce::Rectangle<int> column (columnX (t), 0, columnWidth(), headerHeight());
    g.setFont (th::plain (10.0f));
    // Only the engine's selected track has its number drawn in the accent colour.
    g.setColour (t == selectedTrack_ ? th::accentColour : th::textMutedColour);
    // Track numbers are 1-based and padded to two digits: t = 0 shows 01, t = 15 shows 16. They
    // take the top 14 pixels of the header.
    g.drawText (juce::String (t + 1).paddedLeft ('0', 2), column.withHeight (14),
                juce::Justification::centred, false);
    // The name line is drawn only when the track has a name. It fills the header below the
    // 14-pixel number line.
    if (!names_[(size_t) t].empty())
    {
        g.setFont (nameFont());
        g.setColour (th::textDimColour);
        g.drawText (shownName (t), column.withTrimmedTop (14), juce::Justification::centred, false);
    }
}

juce::Font VariationMatrix::nameFont()
{
    return th::plain (9.0f);
}

juce::String VariationMatrix::shownName (int track) const
{
    // Fits the name with the same font that paintHeader draws it in and to the full column width,
    // so the measured text matches the drawn text.
    return kavra::rack::host::shownText (names_[(size_t) track], nameFont(), (float) columnWidth());
}

void VariationMatrix::paintCell (juce::Graphics& g, int t, int v) const
{
    const auto& c = columns_[(size_t) t];
    const auto cell = cellBounds (t, v).toFloat();
    // Bit v of contentMask decides whether the cell holds music. For example, a mask of 5 marks
    // variations 0 and 2.
    const bool content = (c.contentMask >> v) & 1;
    // The active variation is drawn differently only while the transport plays; when stopped it
    // looks like any other cell.
    const bool activePlaying = playing_ && v == c.active;
    // The fill is solid accent only when the playing variation also has content. A playing
    // variation without content gets the tint instead, and the rest are raised or surface by
    // content.
    const bool solid = activePlaying && content;
    if (solid)
        g.setColour (th::accentColour);
    else if (activePlaying)
        g.setColour (th::accentTintColour);
    else
        g.setColour (content ? th::raisedColour : th::surfaceColour);
    g.fillRoundedRectangle (cell, 6.0f);

    // The editing target gets a thicker outline, in text colour on a solid fill so it stays
    // visible against the accent. Other cells get a thin hairline.
    if (v == c.selected)
    {
        g.setColour (solid ? th::textColour : th::accentColour);
        g.drawRoundedRectangle (cell.reduced (0.75f), 6.0f, 1.6f);
    }
    else
    {
        g.setColour (th::hairlineColour);
        g.drawRoundedRectangle (cell.reduced (0.5f), 6.0f, 1.0f);
    }
    // The pending ring is drawn 2 pixels outside the cell with a radius of 8 instead of 6, so it
    // keeps the cell's shape. Its alpha follows the shared pulse phase.
    if (v == c.pending)
    {
        g.setColour (th::accentColour.withAlpha (pendingRingAlpha (phase_)));
        g.drawRoundedRectangle (cell.expanded (2.0f), 8.0f, 1.4f);
    }
    // Unsaved changes show as a 4×4 square near the top-right corner, in background colour over a
    // solid fill.
    if ((c.dirtyMask >> v) & 1)
    {
        g.setColour (solid ? th::backgroundColour : th::accentColour);
        g.fillRect (
            juce::Rectangle<float> (cell.getRight() - 9.0f, cell.getY() + 5.0f, 4.0f, 4.0f));
    }
}

void VariationMatrix::mouseDown (const juce::MouseEvent& e)
{
    const auto [t, v] = cellAt (e.getPosition());
    // Taps outside any cell, or with no callback set, do nothing. The matrix itself launches
    // nothing.
    if (t >= 0 && onCellTap)
        onCellTap (t, v);
}
} // namespace kavra::studio
