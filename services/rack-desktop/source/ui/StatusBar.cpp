/*
 * Draws the status strip from three cached values that paint reads. poll pulls each set source,
 * converts its value and repaints only when a shown value moves. The layout is computed at paint
 * time from text widths: the MIDI label is right-aligned, and the DIN icon, CPU text and tempo
 * text are placed leftwards from it. The PacedTimer member drives poll and is stopped in the
 * destructor.
 */
#include "StatusBar.h"

#include "kavra/rack/host/ShownText.h"

#include "quor/ui/Theme.h"

#include <cmath>

namespace quor::ui
{
namespace
{
constexpr float kTextHeight = 14.5f;
constexpr float kTitleHeight = 19.0f;
constexpr int kTempoGap = 66; // from the tempo text's left edge, past the CPU text
constexpr int kCpuGap = 44;   // from the CPU text's left edge to the MIDI text
// The icon starts 22 px left of the MIDI text and is 16 px wide, which leaves a 6 px gap before
// the text.
constexpr int kDinOffset = 22;
constexpr int kDinWidth = 16;
const juce::String kMidiText{ "MIDI" };

// Pin directions from the socket's centre, lower left over the top to lower right.
constexpr float kPins[5][2] = { { -0.8923f, -0.4515f },
                                { -0.4550f, -0.8905f },
                                { -0.0004f, -1.0000f },
                                { 0.4508f, -0.8926f },
                                { 0.8901f, -0.4557f } };
// The pins sit at 0.58 of the ring's radius from its centre.
constexpr float kPinRadiusFactor = 0.58f;
constexpr float kPinDiameter = 2.1f;

int textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidth (text);
}
} // namespace

StatusBar::StatusBar() = default;

StatusBar::~StatusBar()
{
    pollClock.stop();
}

bool StatusBar::setTitle (const juce::String& newTitle)
{
    // An unchanged title returns false without a repaint.
    if (newTitle == title)
        return false;
    title = newTitle;
    repaint();
    return true;
}

int StatusBar::cpuPercentFor (double load)
{
    // A non-finite load shows as 0%. Otherwise 0.456 gives 45.6, which rounds to 46, and 1.3 is
    // clamped to 100.
    if (!std::isfinite (load))
        return 0;
    return (int) std::round (juce::jlimit (0.0, 100.0, load * 100.0));
}

juce::String StatusBar::tempoText (double bpm)
{
    return juce::String::fromUTF8 ("INT   \xc2\xb7   ") + juce::String (bpm, 1);
}

juce::String StatusBar::cpuText (int percent)
{
    return "CPU " + juce::String (percent) + "%";
}

bool StatusBar::poll()
{
    bool changed = false;
    if (cpuSource)
    {
        const auto p = cpuPercentFor (cpuSource());
        // Each value is compared before it is overwritten, and a single change is enough to
        // repaint.
        changed = changed || p != cpuPercent;
        cpuPercent = p;
    }
    if (midiSource)
    {
        const auto m = midiSource();
        changed = changed || m != midiActive;
        midiActive = m;
    }
    if (tempoSource)
    {
        const auto t = tempoSource();
        // The stored tempo moves only past the tolerance. Starting from 120.0, a reading of 120.04
        // is ignored, so slow drift builds up against the shown value until it passes 0.05.
        if (std::isfinite (t) && std::abs (t - tempo) > kTempoTolerance)
        {
            tempo = t;
            changed = true;
        }
    }
    if (changed)
        repaint();
    return changed;
}

juce::Rectangle<int> StatusBar::titleArea (juce::Rectangle<int> b)
{
    return b.withWidth (juce::jmax (b.getWidth() - kTitleMargin, 0));
}

// Widths come from the current texts, so the group moves as they change. The tempo ends 22 px
// before the CPU text, the CPU text ends 22 px before the icon, and the icon ends 6 px before the
// MIDI text.
StatusBar::RightGroup StatusBar::rightGroup (juce::Rectangle<int> b) const
{
    const auto font = theme::plain (kTextHeight);
    const auto tw = textWidth (font, tempoText (tempo));
    const auto cw = textWidth (font, cpuText (cpuPercent));
    const auto mw = textWidth (font, kMidiText);
    const auto mx = b.getRight() - mw;
    const auto y = b.getY();
    const auto h = b.getHeight();
    return { { mx - tw - cw - kTempoGap, y, tw, h },
             { mx - cw - kCpuGap, y, cw, h },
             { mx - kDinOffset, y, kDinWidth, h },
             { mx, y, mw, h } };
}

juce::String StatusBar::shownTitle() const
{
    // This uses the same font and box width as paint, so the cut matches what is drawn.
    return kavra::rack::host::shownText (title, theme::medium (kTitleHeight),
                                         (float) titleArea (getLocalBounds()).getWidth());
}

void StatusBar::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    g.setColour (theme::textColour);
    g.setFont (theme::medium (kTitleHeight));
    g.drawText (shownTitle(), titleArea (b), juce::Justification::centredLeft, false);

    const auto areas = rightGroup (b);
    g.setFont (theme::plain (kTextHeight));
    g.setColour (theme::textMutedColour);
    g.drawText (tempoText (tempo), areas.tempo, juce::Justification::centredLeft, false);
    g.drawText (cpuText (cpuPercent), areas.cpu, juce::Justification::centredLeft, false);

    const auto midiColour = midiActive ? theme::accentColour : theme::textDimColour;
    drawDin (g, areas.din, midiColour);
    g.setColour (midiColour);
    g.drawText (kMidiText, areas.midi, juce::Justification::centredLeft, false);
}

void StatusBar::drawDin (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour)
{
    g.setColour (colour);
    const auto cx = (float) area.getX() + (float) area.getWidth() / 2.0f;
    const auto cy = (float) area.getY() + (float) area.getHeight() / 2.0f;
    // The icon uses the smaller side minus 4 px. In the 16 px wide box this gives a 12 px circle
    // with its pins 3.48 px from the centre.
    const auto d = (float) juce::jmin (area.getWidth(), area.getHeight()) - 4.0f;
    const auto r = d / 2.0f;
    g.drawEllipse (cx - r, cy - r, d, d, 1.4f);
    for (const auto& pin : kPins)
    {
        const auto px = cx + kPinRadiusFactor * r * pin[0];
        const auto py = cy + kPinRadiusFactor * r * pin[1];
        g.fillEllipse (px - kPinDiameter / 2.0f, py - kPinDiameter / 2.0f, kPinDiameter,
                       kPinDiameter);
    }
}
} // namespace quor::ui
