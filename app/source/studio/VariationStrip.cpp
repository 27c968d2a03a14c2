/*
 * Draws one track's variations as tabs with a LAUNCH button, and hands tab taps to onSelect and
 * launch presses to onLaunch. set() stores a State and repaints only when it differs or a
 * variation is pending, advancing the phase that pendingRingAlpha turns into the ring's alpha. The
 * matrix uses that same alpha function. Tab rectangles come from the geometry given to
 * setTabGeometry through seqlayout. tabAt hit-tests the same rectangles that paint draws, and the
 * button is placed separately in resized().
 */
#include "studio/VariationStrip.h"

#include "studio/SeqLayout.h"

#include "quor/ui/Theme.h"

#include <cmath>

namespace kavra::studio
{
namespace th = quor::ui::theme;

float pendingRingAlpha (int phase)
{
    // The alpha stays within 0.45..0.85, because |sin| lies in 0..1 and is scaled by 0.4 and
    // raised by 0.45. Phase 0 gives 0.45 and phase 7 gives about 0.85. |sin| repeats every π /
    // 0.21, about 15 phases, so the 30 phases cover close to two pulses.
    return std::abs (std::sin ((float) phase * 0.21f)) * 0.4f + 0.45f;
}

VariationStrip::VariationStrip()
{
    setTooltip ("A-H are this track's variations. Tap a letter to edit it - nothing you hear "
                "changes. LAUNCH plays the selected one. Filled = holds music, outline = "
                "editing, ring = queued, * = unsaved changes.");
    launch_.setColour (juce::TextButton::textColourOffId, th::accentColour);
    launch_.setTooltip ("Play the selected variation: immediately when stopped, otherwise at the "
                        "next page boundary");
    // The button forwards to onLaunch only when a callback is set. The lambda captures this, which
    // holds because the button is a member and is destroyed with the strip.
    launch_.onClick = [this]
    {
        if (onLaunch)
            onLaunch();
    };
    addAndMakeVisible (launch_);
}

void VariationStrip::set (const State& state)
{
    const bool pending = state.pending != kNone;
    // An unchanged state with nothing pending returns early, so neither the phase nor the picture
    // moves.
    if (state == state_ && !pending)
        return;
    state_ = state;
    // The phase wraps 0..29 while a variation is pending and goes back to 0 otherwise, as the
    // matrix does.
    phase_ = pending ? (phase_ + 1) % 30 : 0;
    repaint();
}

void VariationStrip::setTabGeometry (TabGeometry geometry)
{
    // Only the tabs move. The launch button keeps the bounds that resized() gave it.
    tabs_ = geometry;
    repaint();
}

juce::Rectangle<int> VariationStrip::tabBounds (int i) const
{
    // A tab's rectangle depends on the strip's height as well as the stored start, width and gap.
    return seqlayout::variationTab (getHeight(), tabs_.start, tabs_.width, tabs_.gap, i);
}

int VariationStrip::tabAt (juce::Point<int> p) const
{
    for (int i = 0; i < quor::kVariationCount; ++i)
        if (tabBounds (i).contains (p))
            return i;
    // Returns -1 when p is on no tab, for example over the launch button or in a gap.
    return -1;
}

void VariationStrip::resized()
{
    launch_.setBounds (seqlayout::launchButton (getWidth(), getHeight()));
}

void VariationStrip::paint (juce::Graphics& g)
{
    for (int i = 0; i < quor::kVariationCount; ++i)
        paintTab (g, i);
}

void VariationStrip::paintTab (juce::Graphics& g, int i) const
{
    const auto tab = tabBounds (i).toFloat();
    // Unlike the matrix, the playing tab turns solid whether or not it has notes.
    const bool solid = state_.playing && i == state_.active;
    const bool notes = (state_.hasNotes >> i) & 1;
    // The fill is chosen in order: solid accent, then raised when the variation has a step on,
    // then surface.
    g.setColour (solid ? th::accentColour : notes ? th::raisedColour : th::surfaceColour);
    g.fillRoundedRectangle (tab, 7.0f);

    if (i == state_.selected)
    {
        g.setColour (solid ? th::textColour : th::accentColour);
        // The outline keeps a fixed height from the top of the tab, 24.5 pixels when selected and
        // 25 otherwise, whatever the tab's full height.
        g.drawRoundedRectangle (tab.reduced (0.75f).withHeight (24.5f), 7.0f, 1.6f);
    }
    else
    {
        g.setColour (th::hairlineColour);
        g.drawRoundedRectangle (tab.reduced (0.5f).withHeight (25.0f), 7.0f, 1.0f);
    }
    if (i == state_.pending)
    {
        g.setColour (th::accentColour.withAlpha (pendingRingAlpha (phase_)));
        g.drawRoundedRectangle (tab.expanded (2.0f), 9.0f, 1.4f);
    }

    // The letter's colour follows holdsMusic, separately from hasNotes, which chose the fill. A
    // used variation without steps therefore gets a bright letter on a plain fill.
    const bool music = (state_.holdsMusic >> i) & 1;
    g.setColour (solid ? th::backgroundColour : music ? th::textColour : th::textDimColour);
    g.setFont (th::medium (13.0f));
    g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + i)), tab,
                juce::Justification::centred, false);

    if ((state_.unsaved >> i) & 1)
    {
        g.setColour (solid ? th::backgroundColour : th::accentColour);
        g.setFont (th::medium (10.0f));
        // The star sits in a 10×11 box at the tab's top-right corner, in background colour over a
        // solid tab.
        g.drawText ("*", juce::Rectangle<float> (tab.getRight() - 10.0f, tab.getY(), 10.0f, 11.0f),
                    juce::Justification::centred, false);
    }
}

void VariationStrip::mouseDown (const juce::MouseEvent& e)
{
    const int i = tabAt (e.getPosition());
    // A tap only reports the variation to onSelect. What plays changes only through LAUNCH.
    if (i >= 0 && onSelect)
        onSelect (i);
}
} // namespace kavra::studio
