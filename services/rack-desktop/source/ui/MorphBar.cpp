/*
 * Drives the A/B snapshot bar: a pad at each end and a morph slider between them. A tap on an
 * empty pad captures that side. A press on a captured pad starts a hold: releasing before the
 * timer fires recalls the side, while letting it fire recaptures it. A single timer serves both
 * the hold and the capture flash, and holdPending tells which one it is timing. The static
 * geometry functions give paint and the mouse handlers the same positions. setSnapshotState
 * applies the owner's state and reports whether anything changed.
 */
#include "MorphBar.h"

#include "quor/ui/Theme.h"

#include <cmath>

namespace quor::ui
{
namespace
{
constexpr float kCorner = 8.0f;
constexpr float kThumbCorner = 7.0f;
constexpr int kThumbOffset = 77; // from the left end to the thumb at position 0
constexpr int kThumbTravelSlack = 108;
constexpr int kThumbInsetY = 3;

int roundHalfAway (float v)
{
    // std::round rounds halves away from zero: 2.5 gives 3 and −2.5 gives −3.
    return (int) std::round (v);
}
} // namespace

juce::Rectangle<int> MorphBar::padArea (juce::Rectangle<int> b, Side side)
{
    // A pad is never wider than the bar; A sits at the left end and B at the right.
    const auto pw = juce::jmin (b.getWidth(), kPadWidth);
    const auto x = side == Side::A ? b.getX() : b.getRight() - pw;
    return { x, b.getY(), pw, b.getHeight() };
}

juce::Rectangle<int> MorphBar::grooveArea (juce::Rectangle<int> b)
{
    return { b.getX() + kSliderInset, b.getY(), juce::jmax (b.getWidth() - 2 * kSliderInset, 0),
             b.getHeight() };
}

juce::Rectangle<int> MorphBar::thumbArea (juce::Rectangle<int> b, float m)
{
    // The thumb's left edge is 77 pixels into the bar plus morph times the travel. So morph 0 puts
    // it at x + 77 and morph 1 at x + 77 + travel, where the travel is the larger of (width −
    // kSliderInset) and 80, less 108.
    const auto travel = juce::jmax (b.getWidth() - kSliderInset, 80) - kThumbTravelSlack;
    return { b.getX() + kThumbOffset + roundHalfAway (m * (float) travel), b.getY() + kThumbInsetY,
             kThumbWidth, juce::jmax (b.getHeight() - 2 * kThumbInsetY, 0) };
}

bool MorphBar::inSliderRange (juce::Rectangle<int> b, int x)
{
    // The press range is [x + kSliderInset, x + max(width − kSliderInset, kSliderInset)); on a bar
    // too narrow for it, the range is empty.
    return x >= b.getX() + kSliderInset &&
           x < b.getX() + juce::jmax (b.getWidth() - kSliderInset, kSliderInset);
}

float MorphBar::sliderValueAt (juce::Rectangle<int> b, int x)
{
    // A bar narrower than kNarrowestSlider always gives 0.
    if (b.getWidth() < kNarrowestSlider)
        return 0.0f;
    // This is the distance from the centre of the thumb at position 0 to x, scaled by the width
    // less (kNarrowestSlider − 1), then clamped to 0..1.
    const auto v = (float) (x - (b.getX() + kThumbOffset) - kThumbWidth / 2) /
                   (float) (b.getWidth() - (kNarrowestSlider - 1));
    return juce::jlimit (0.0f, 1.0f, v);
}

MorphBar::MorphBar() = default;

MorphBar::~MorphBar()
{
    // Stops a pending hold or flash from firing after the bar is gone.
    stopTimer();
}

bool MorphBar::setSnapshotState (SnapshotState state)
{
    // NaN or infinity is replaced before the comparison, so it neither moves the thumb nor counts
    // as a change by itself.
    if (!std::isfinite (state.morph))
        state.morph = morph; // a position that is no number cannot be drawn: keep the one shown
    // Returning false without a repaint lets the owner push the same state repeatedly at no cost.
    if (state.hasA == hasA && state.hasB == hasB && state.morph == morph)
        return false;
    hasA = state.hasA;
    hasB = state.hasB;
    morph = state.morph;
    repaint();
    return true;
}

void MorphBar::mouseDown (const juce::MouseEvent& e)
{
    const auto b = getLocalBounds();
    const auto p = e.getPosition();
    // The pads are tested first, so they take a press before the slider range is considered.
    if (padArea (b, Side::A).contains (p))
        pressPad (Side::A);
    else if (padArea (b, Side::B).contains (p))
        pressPad (Side::B);
    else if (isSliderActive() && inSliderRange (b, p.x))
    {
        // Setting dragging makes mouseDrag keep following the pointer until mouseUp.
        dragging = true;
        moveSliderTo (p.x);
    }
}

void MorphBar::pressPad (Side side)
{
    // For a captured side, the press is only decided later: mouseUp recalls it, or timerCallback
    // recaptures it.
    if (hasSide (side))
    {
        holdSide = side;
        holdPending = true;
        startTimer (kHoldMs);
        return;
    }
    capture (side);
}

// A tap on an empty pad and a long press on a captured one both end here.
void MorphBar::capture (Side side)
{
    // The flash reuses the timer, and timerCallback ends it once kFlashMs have passed.
    flashSide = side;
    flashing = true;
    startTimer (kFlashMs);
    repaint();
    if (onCapture)
        onCapture (side);
}

void MorphBar::moveSliderTo (int x)
{
    const auto v = sliderValueAt (getLocalBounds(), x);
    // A drag that lands on the same value sends no onMorph and no repaint.
    if (v == morph)
        return;
    morph = v;
    repaint();
    if (onMorph)
        onMorph (v);
}

void MorphBar::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        moveSliderTo (e.getPosition().x);
}

void MorphBar::mouseUp (const juce::MouseEvent&)
{
    // The drag ends on every release, whatever the press started.
    dragging = false;
    // No hold is pending when the press was not on a captured pad, or when the timer has already
    // turned it into a recapture.
    if (!holdPending)
        return;
    // Stopping the timer first keeps a late tick from recapturing the side; any flash is cleared
    // along with it.
    stopTimer();
    holdPending = false;
    flashing = false;
    const auto side = holdSide;
    // The recall moves the thumb straight to its end, 0 for A and 1 for B, before onRecall is
    // called.
    morph = side == Side::B ? 1.0f : 0.0f;
    repaint();
    if (onRecall)
        onRecall (side);
}

void MorphBar::timerCallback()
{
    // Each use of the timer is one-shot, so it is stopped before either branch runs.
    stopTimer();
    if (holdPending)
    {
        // Held long enough: capture the side again instead of recalling it.
        holdPending = false;
        capture (holdSide);
        return;
    }
    // The timer was timing a flash, so the flash ends here.
    flashing = false;
    repaint();
}

void MorphBar::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    paintPad (g, padArea (b, Side::A), hasA, Side::A);
    paintPad (g, padArea (b, Side::B), hasB, Side::B);
    paintSlider (g);
}

void MorphBar::paintSlider (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    const auto active = isSliderActive();
    const auto groove = grooveArea (b).toFloat();
    g.setColour (theme::grooveColour);
    g.fillRoundedRectangle (groove, kCorner);
    // When the slider is inactive, its outline is drawn at 45% alpha.
    g.setColour (theme::hairlineColour.withMultipliedAlpha (active ? 1.0f : 0.45f));
    g.drawRoundedRectangle (groove, kCorner, 1.2f);

    const auto thumb = thumbArea (b, morph);
    g.setColour (active ? theme::accentColour : theme::textDimColour.withAlpha (0.35f));
    g.fillRoundedRectangle (thumb.toFloat(), kThumbCorner);
    // The percentage shows only on an active slider; for example, morph 0.375 reads "38".
    if (!active)
        return;
    g.setColour (theme::railColour);
    g.setFont (theme::medium (11.5f));
    g.drawText (juce::String (roundHalfAway (morph * 100.0f)), thumb, juce::Justification::centred,
                true);
}

void MorphBar::paintPad (juce::Graphics& g, juce::Rectangle<int> area, bool captured, Side side)
{
    // Only the side just captured flashes; the other pad keeps its own look.
    const auto flash = flashing && flashSide == side;
    const auto label = side == Side::A ? "A" : "B";
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const juce::Rectangle<float> body ((float) x + 1.0f, (float) y + 1.0f,
                                       (float) juce::jmax (w - 2, 0),
                                       (float) juce::jmax (h - 2, 0));
    // A captured or flashing pad is drawn filled. Its letter sits above two hint lines placed at h
    // − 19 and h − 10, and a flash also thickens the outline to 2 pixels.
    if (captured || flash)
    {
        g.setColour (flash ? theme::accentColour.withAlpha (0.45f) : theme::accentTintColour);
        g.fillRoundedRectangle (body, kCorner);
        g.setColour (theme::accentColour);
        g.drawRoundedRectangle (body, kCorner, flash ? 2.0f : 1.2f);
        g.setFont (theme::medium (16.0f));
        g.drawText (label, juce::Rectangle<int> (x, y, w, juce::jmax (h - 18, 0)),
                    juce::Justification::centred, false);
        g.setColour (theme::textMutedColour);
        g.setFont (theme::plain (7.0f));
        g.drawText ("HOLD TO", juce::Rectangle<int> (x, y + h - 19, w, 10),
                    juce::Justification::centred, false);
        g.drawText ("RECAPTURE", juce::Rectangle<int> (x, y + h - 10, w, 10),
                    juce::Justification::centred, false);
        return;
    }
    g.setColour (theme::textDimColour);
    g.drawRoundedRectangle (body, kCorner, 1.2f);
    // An empty pad stacks "CAPTURE" above the middle and the letter below it. For example, when h
    // is 50, the caption box ends at y + 27 and the letter box starts at y + 25.
    const auto half = h / 2;
    g.setFont (theme::plain (8.5f));
    g.drawText ("CAPTURE", juce::Rectangle<int> (x, y, w, juce::jmax (h - half + 2, 0)),
                juce::Justification::centredBottom, false);
    g.setFont (theme::medium (14.0f));
    g.drawText (label, juce::Rectangle<int> (x, y + half, w, juce::jmax (h - half, 0)),
                juce::Justification::centredTop, false);
}
} // namespace quor::ui
