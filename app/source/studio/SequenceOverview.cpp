/*
 * Draws one row per track with its number, name, badge and a sixteen-cell strip of its page, and
 * reports the tapped row. set() rebuilds each Row from the snapshot and the names, stores it only
 * when it differs from the stored one, and repaints when any row or the shown track changed.
 * Painting and hit testing both go through seqlayout, so a tap maps onto the same rows that are
 * drawn.
 */
#include "studio/SequenceOverview.h"

#include "studio/TrackNames.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

SequenceOverview::Row SequenceOverview::rowFrom (const quor::TrackSnapshot& t,
                                                 const std::string& name, bool playing)
{
    // Copies only the fields that painting reads, so comparing rows tells set() whether anything
    // visible changed.
    Row r;
    r.name = name;
    r.muted = t.muted != 0;
    r.isStep = t.isStep != 0;
    r.stepMask = t.pageOnMask;
    r.playheadStep = t.stepCounter;
    r.firingStep = t.firingStep;
    r.firing = t.firingCountdown != 0;
    r.machine = t.machineIndex;
    r.playing = playing;
    return r;
}

bool SequenceOverview::set (const quor::EngineSnapshot& snapshot, const Names& names,
                            int shownTrack)
{
    // A new shown track alone forces a repaint, even when no row changed.
    bool changed = shownTrack != shown_;
    for (int i = 0; i < kRows; ++i)
    {
        auto r = rowFrom (snapshot.tracks[(size_t) i], names[(size_t) i], snapshot.playing != 0);
        if (!(r == rows_[(size_t) i]))
        {
            rows_[(size_t) i] = std::move (r);
            changed = true;
        }
    }
    shown_ = shownTrack;
    if (changed)
        repaint();
    return changed;
}

juce::String SequenceOverview::badgeText (const Row& row)
{
    // A muted track shows "off" instead of its machine badge.
    if (row.muted)
        return "off";
    return machineBadgeText (row.machine);
}

juce::Colour SequenceOverview::cellColour (const Row& row, int i)
{
    // Example: for an unmuted, playing step track with step 5 on, firing at 5 and its playhead at
    // 5, cell 5 gets accentLight. A muted row is never live, so its on cells fall through to the
    // dim colour.
    const bool live = !row.muted && row.playing;
    const bool playhead = live && i == row.playheadStep;
    const bool fired = live && row.firing && i == row.firingStep;
    const bool on = row.isStep && ((row.stepMask >> i) & 1) != 0;
    if (on && !row.muted)
        return fired ? th::accentLightColour : th::accentColour;
    // A non-step track has no on cells: its firing cell lights, and its playhead cell shows dim.
    if (!row.isStep && fired)
        return th::accentLightColour;
    if ((!row.isStep && playhead) || on)
        return th::textDimColour;
    // Empty cells come in groups of four, and the first cell of each group is raised.
    return i % 4 == 0 ? th::raisedColour : th::surfaceColour;
}

juce::Font SequenceOverview::nameFont()
{
    return th::medium (12.5f);
}

juce::String SequenceOverview::shownName (int i) const
{
    const auto& name = rows_[(size_t) i].name;
    const auto width = seqlayout::overviewRow (getWidth(), getHeight(), i).name.getWidth();
    // An empty name is drawn as "empty". The width and font come from the same layout and font
    // that paintRow uses, so the shortened text matches the drawn area.
    return kavra::rack::host::shownText (name.empty() ? "empty" : name, nameFont(), (float) width);
}

int SequenceOverview::rowAt (int y) const
{
    return seqlayout::overviewRowAt (getHeight(), y);
}

void SequenceOverview::paint (juce::Graphics& g)
{
    for (int i = 0; i < kRows; ++i)
        paintRow (g, i);
}

void SequenceOverview::paintRow (juce::Graphics& g, int i) const
{
    const auto& row = rows_[(size_t) i];
    const auto layout = seqlayout::overviewRow (getWidth(), getHeight(), i);
    const bool shown = i == shown_;
    // The shown track gets a raised background with an accent outline, and its row number is also
    // drawn in accent.
    if (shown)
    {
        g.setColour (th::raisedColour);
        g.fillRoundedRectangle (layout.area.toFloat(), 7.0f);
        g.setColour (th::accentColour);
        g.drawRoundedRectangle (layout.area.toFloat().reduced (0.6f), 7.0f, 1.2f);
    }

    g.setFont (th::plain (11.0f));
    g.setColour (shown ? th::accentColour : th::textDimColour);
    g.drawText (rowNumber (i), layout.number, juce::Justification::centredLeft, false);

    g.setFont (nameFont());
    if (row.name.empty())
        g.setColour (th::textDimColour);
    else
        g.setColour (row.muted ? th::textMutedColour : th::textColour);
    g.drawText (shownName (i), layout.name, juce::Justification::centredLeft, false);

    g.setFont (th::medium (10.0f));
    // The badge is dim when the track is muted, accent while playing and muted grey when stopped.
    if (row.muted)
        g.setColour (th::textDimColour);
    else
        g.setColour (row.playing ? th::accentColour : th::textMutedColour);
    g.drawText (badgeText (row), layout.badge, juce::Justification::centredLeft, false);
    paintStrip (g, row, layout.strip, shown);
}

void SequenceOverview::paintStrip (juce::Graphics& g, const Row& row, juce::Rectangle<int> strip,
                                   bool shown) const
{
    const bool live = !row.muted && row.playing;
    for (int i = 0; i < quor::kStepsPerPage; ++i)
    {
        const auto box = seqlayout::overviewStepCell (strip, i);
        g.setColour (cellColour (row, i));
        g.fillRoundedRectangle (box, 2.5f);
        // Only step tracks get the outlined playhead, brighter on the shown row; for other tracks
        // cellColour already marks the playhead by colour.
        if (row.isStep && live && i == row.playheadStep)
        {
            g.setColour (shown ? th::textColour : th::textMutedColour);
            g.drawRoundedRectangle (box.reduced (0.6f), 2.5f, 1.2f);
        }
    }
}

void SequenceOverview::mouseDown (const juce::MouseEvent& e)
{
    // Taps that hit no row (a negative index) are ignored, and so are taps made while no callback
    // is set.
    const int row = rowAt (e.y);
    if (row >= 0 && onTap)
        onTap (row);
}
} // namespace kavra::studio
