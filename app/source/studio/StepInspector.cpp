/*
 * Shows one step's five properties as cards and turns presses and drags on them into onChange and
 * onReset calls. setStep keeps a copy of the step that paint, mouseDown and mouseDrag all read.
 * Card and RESET rectangles are recomputed from the current size on each call, so painting and hit
 * testing always agree and nothing needs refreshing on resize. A press picks a card with propAt
 * and either fires RESET or records the start value, which mouseDrag offsets by the vertical
 * distance.
 */
#include "studio/StepInspector.h"

#include "studio/SeqLayout.h"

#include "quor/ui/Theme.h"

#include <cstring>

namespace kavra::studio
{
namespace th = quor::ui::theme;

void StepInspector::setStep (const quor::StepView& step, int index)
{
    // Polled many times a second: an unchanged step must not repaint (an idle rack would redraw
    // the inspector on every poll).
    if (index == index_ && std::memcmp (&step, &step_, sizeof (step)) == 0)
        return;
    step_ = step;
    index_ = index;
    repaint();
}

int StepInspector::valueOf (const quor::StepView& s, int prop)
{
    switch (prop)
    {
        case Pitch:
            return s.pitch;
        case Velocity:
            return s.velocity;
        case Gate:
            return s.gate;
        case Probability:
            return s.probability;
        case Repeats:
            return s.repeats;
        // A prop outside 0..4 reads as 0 here and as not authored below.
        default:
            return 0;
    }
}

bool StepInspector::isAuthored (const quor::StepView& s, int prop)
{
    switch (prop)
    {
        case Pitch:
            return s.hasPitch != 0;
        case Velocity:
            return s.hasVelocity != 0;
        case Gate:
            return s.hasGate != 0;
        case Probability:
            return s.hasProbability != 0;
        case Repeats:
            return s.hasRepeats != 0;
        default:
            return false;
    }
}

juce::String StepInspector::noteName (int note)
{
    // Negative notes are clamped to 0. For 60, 60 % 12 = 0 gives names[0] and 60 / 12 - 1 = 4, so
    // the result is C4; note 0 gives C-1.
    const int n = juce::jmax (0, note);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

juce::String StepInspector::valueText (const quor::StepView& s, int prop)
{
    const int v = valueOf (s, prop);
    switch (prop)
    {
        case Pitch:
            return noteName (v) + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) +
                   juce::String (v);
        case Gate:
        case Probability:
            return juce::String (v) + "%";
        case Repeats:
            // Only counts above one get the suffix: 3 gives "3x" and 1 gives "1".
            return juce::String (v) + (v > 1 ? "x" : "");
        default:
            return juce::String (v);
    }
}

juce::Rectangle<int> StepInspector::cardBounds (int prop) const
{
    return seqlayout::inspectorCard (getWidth(), getHeight(), kPropCount, prop);
}

juce::Rectangle<int> StepInspector::resetBounds (int prop) const
{
    return seqlayout::inspectorReset (cardBounds (prop));
}

int StepInspector::propAt (juce::Point<int> p) const
{
    // Below this, only each card's horizontal span is tested. A point in the card band falling in
    // a card's x range picks that card, and a point in the gaps between cards gives -1.
    if (p.y < seqlayout::kInspectorCardTop || p.y >= getHeight())
        return -1;
    for (int i = 0; i < kPropCount; ++i)
    {
        const auto card = cardBounds (i);
        if (p.x >= card.getX() && p.x < card.getRight())
            return i;
    }
    return -1;
}

void StepInspector::paint (juce::Graphics& g)
{
    g.setColour (th::textDimColour);
    g.setFont (th::plain (10.5f));
    // index_ is 0-based, so step 0 is labelled STEP 1.
    g.drawText ("STEP " + juce::String (index_ + 1), getLocalBounds().withHeight (12),
                juce::Justification::centredRight, false);
    for (int i = 0; i < kPropCount; ++i)
        paintCard (g, i);
}

void StepInspector::paintCard (juce::Graphics& g, int prop) const
{
    const auto card = cardBounds (prop);
    g.setColour (th::surfaceColour);
    g.fillRoundedRectangle (card.toFloat(), 7.0f);
    g.setColour (th::hairlineColour);
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 7.0f, 1.0f);

    const auto inner = card.reduced (seqlayout::kInspectorCardPadX, 0).withTrimmedTop (6);
    const auto labelRow = inner.withHeight (juce::jmin (14, inner.getHeight()));
    const bool authored = isAuthored (step_, prop);
    // In a narrow card the label gives way to the status, so the two never overlap.
    const auto font = th::plain (10.0f);
    const juce::String status = authored ? "authored" : "inherited";
    // The label is trimmed by this width plus a 4 pixel gap. It is drawn with an ellipsis when the
    // space left is too narrow.
    const int statusWidth = juce::roundToInt (font.getStringWidthFloat (status)) + 1;
    g.setFont (font);
    g.setColour (authored ? th::accentColour : th::textDimColour);
    g.drawText (status, labelRow, juce::Justification::centredRight, false);
    g.setColour (th::textDimColour);
    g.drawText (labels[prop], labelRow.withTrimmedRight (statusWidth + 4),
                juce::Justification::centredLeft, true);

    auto valueRow = inner.withTrimmedTop (labelRow.getHeight());
    valueRow = valueRow.withHeight (juce::jmin (22, valueRow.getHeight()));
    // In a short card the RESET box reaches up beside the value: the value stops before it
    // while that leaves it room enough to read.
    const int besideReset = resetBounds (prop).getX() - 4 - valueRow.getX();
    // For example, with the reset box at x 120 and the value row at x 10, besideReset is 106 and
    // the value row is cut to 106 pixels. Below 40 the row keeps its full width.
    if (authored && resetBounds (prop).getY() < valueRow.getBottom() && besideReset >= 40)
        valueRow.setWidth (besideReset);
    g.setFont (th::medium (16.0f));
    g.setColour (th::textColour);
    // The value is drawn on one line and squeezed horizontally down to 70% before the text is cut.
    g.drawFittedText (valueText (step_, prop), valueRow, juce::Justification::centredLeft, 1, 0.7f);

    if (authored)
    {
        const auto box = resetBounds (prop);
        g.setColour (th::hairlineColour);
        g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 4.0f, 1.0f);
        g.setColour (th::textMutedColour);
        g.setFont (th::plain (10.0f));
        g.drawText ("RESET", box, juce::Justification::centred, false);
    }
}

void StepInspector::mouseDown (const juce::MouseEvent& e)
{
    // Cleared first, so a press on RESET or outside any card leaves no drag for mouseDrag to act
    // on.
    dragProp_ = -1;
    const int prop = propAt (e.getPosition());
    if (prop < 0)
        return;
    // RESET answers only where it is drawn, on authored cards; on an inherited card the same spot
    // starts a drag.
    if (isAuthored (step_, prop) && resetBounds (prop).contains (e.getPosition()))
    {
        if (onReset)
            onReset (prop);
        return;
    }
    dragProp_ = prop;
    dragStartValue_ = valueOf (step_, prop);
    // Starting lastReported_ at the start value keeps a drag shorter than one unit from calling
    // onChange.
    lastReported_ = dragStartValue_;
}

void StepInspector::mouseDrag (const juce::MouseEvent& e)
{
    if (dragProp_ < 0)
        return;
    // Dragging up gives a negative distance and so raises the value, and integer division
    // truncates toward zero. For pitch, 7 px up gives start + 2, 7 px down gives start - 2, and 2
    // px either way changes nothing.
    const int value = dragStartValue_ - e.getDistanceFromDragStartY() / pixelsPerUnit (dragProp_);
    if (value == lastReported_)
        return;
    lastReported_ = value;
    if (onChange)
        onChange (dragProp_, value);
}

void StepInspector::mouseUp (const juce::MouseEvent&)
{
    dragProp_ = -1;
}
} // namespace kavra::studio
