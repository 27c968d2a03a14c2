/*
 * Draws the sixteen cells of one page and turns taps into select or toggle callbacks. set() is the
 * only way data gets in: it compares the new steps, playhead flag and selection with the stored
 * ones and repaints only on a difference. paint() then draws each cell from that stored copy, and
 * mouseDown() maps the point to a cell through the same layout that drawing uses.
 */
#include "studio/SeqStepGrid.h"

#include "studio/SeqLayout.h"

#include "quor/ui/Theme.h"

#include <cstring>

namespace kavra::studio
{
namespace th = quor::ui::theme;

bool authorsAnyValue (const quor::StepView& s)
{
    return s.hasPitch || s.hasVelocity || s.hasGate || s.hasProbability || s.hasRepeats;
}

SeqStepGrid::SeqStepGrid()
{
    setOpaque (false);
}

bool SeqStepGrid::set (const Steps& steps, bool showPlayhead, int selectedStep)
{
    // memcmp compares the raw bytes of both arrays, so a difference in any byte of the steps
    // counts as a change.
    const bool changed = std::memcmp (steps.data(), steps_.data(), sizeof (Steps)) != 0 ||
                         showPlayhead != showPlayhead_ || selectedStep != selected_;
    if (!changed)
        return false;
    steps_ = steps;
    showPlayhead_ = showPlayhead;
    selected_ = selectedStep;
    repaint();
    return true;
}

juce::Rectangle<int> SeqStepGrid::cellBounds (int i) const
{
    return seqlayout::stepCell (getWidth(), getHeight(), i);
}

int SeqStepGrid::cellAt (juce::Point<int> p) const
{
    // Linear search over the sixteen cells; the first cell holding the point wins, and a point in
    // a gap between cells gives -1.
    for (int i = 0; i < quor::kStepsPerPage; ++i)
        if (cellBounds (i).contains (p))
            return i;
    return -1;
}

void SeqStepGrid::paint (juce::Graphics& g)
{
    for (int i = 0; i < quor::kStepsPerPage; ++i)
        paintCell (g, i);
}

void SeqStepGrid::paintCell (juce::Graphics& g, int i) const
{
    const auto& step = steps_[(size_t) i];
    const auto cell = cellBounds (i).toFloat();
    const bool on = step.on != 0;

    // An on step lights brighter only while it fires and the playhead is shown. An off step on
    // cells 0, 4, 8 and 12 gets the raised colour, so the page reads in groups of four.
    if (on)
        g.setColour (step.isFiring && showPlayhead_ ? th::accentLightColour : th::accentColour);
    else
        g.setColour (i % 4 == 0 ? th::raisedColour : th::surfaceColour);
    g.fillRoundedRectangle (cell, 6.0f);

    // The playhead outline replaces the hairline rather than adding to it; the selection ring,
    // inset by 3, is drawn on top of either.
    if (step.isPlayhead && showPlayhead_)
    {
        g.setColour (th::textColour);
        g.drawRoundedRectangle (cell.reduced (0.5f), 6.0f, 1.0f);
    }
    else
    {
        g.setColour (th::hairlineColour);
        g.drawRoundedRectangle (cell.reduced (0.25f), 6.0f, 0.5f);
    }
    if (i == selected_)
    {
        g.setColour (th::accentLightColour);
        g.drawRoundedRectangle (cell.reduced (3.0f), 4.0f, 1.6f);
    }

    g.setColour (on ? th::backgroundColour : th::textDimColour);
    g.setFont (th::plain (10.0f));
    // Cells are numbered from 1, so cell index 0 shows "1".
    g.drawText (juce::String (i + 1), cell, juce::Justification::centred, false);

    // A small square in the top-right corner marks a step that holds its own value. It takes the
    // background colour on a lit cell so it stays visible there.
    if (authorsAnyValue (step))
    {
        g.setColour (on ? th::backgroundColour : th::accentColour);
        g.fillRect (
            juce::Rectangle<float> (cell.getRight() - 9.0f, cell.getY() + 5.0f, 4.0f, 4.0f));
    }
}

void SeqStepGrid::mouseDown (const juce::MouseEvent& e)
{
    const int i = cellAt (e.getPosition());
    if (i < 0)
        return;
    // A tap on the selected cell toggles the step. A tap elsewhere only reports the selection,
    // because the grid waits for set() before it moves its own selection.
    if (i == selected_)
    {
        if (onToggleStep)
            onToggleStep (i);
    }
    else if (onSelectStep)
    {
        onSelectStep (i);
    }
}
} // namespace kavra::studio
