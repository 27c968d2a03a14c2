/*
 * Draws the page action buttons as glyphs centred on the button, with no text painted. paintButton
 * picks a colour from the enabled and hover states, then calls the static paintGlyph. paintGlyph
 * switches on the kind to one of the painters here. Glyph sizes are fixed in pixels, about 12 to
 * 14 across, so they do not scale with the button.
 */
#include "studio/PageIconButton.h"

#include "quor/ui/Theme.h"

namespace kavra::studio
{
namespace th = quor::ui::theme;

namespace
{
// The button's name for kind k is kindNames[k], so this order must follow the kind numbering.
const char* const kindNames[] = { "add",    "duplicate",     "clear",
                                  "remove", "shift earlier", "shift later" };

juce::PathStrokeType glyphStroke (float thickness)
{
    // Curved joints and rounded ends keep the short strokes soft at small sizes.
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                 juce::PathStrokeType::rounded);
}

void paintPlus (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    p.startNewSubPath (cx - 5.0f, cy);
    p.lineTo (cx + 5.0f, cy);
    p.startNewSubPath (cx, cy - 5.0f);
    p.lineTo (cx, cy + 5.0f);
    g.strokePath (p, glyphStroke (1.5f));
}

void paintDuplicate (juce::Graphics& g, float cx, float cy)
{
    const juce::Rectangle<float> first (cx - 7.0f, cy - 3.5f, 9.0f, 10.0f);
    g.drawRoundedRectangle (first, 2.0f, 1.3f);
    // Two 9 by 10 boxes, the second 5 right and 3 up. Together they span cx-7 to cx+7 and cy-6.5
    // to cy+6.5, so the pair sits centred.
    g.drawRoundedRectangle (first.translated (5.0f, -3.0f), 2.0f, 1.3f);
}

void paintClear (juce::Graphics& g, float cx, float cy)
{
    g.drawRoundedRectangle (juce::Rectangle<float> (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f), 2.5f,
                            1.3f);
    juce::Path p;
    // A single diagonal slash inside the square.
    p.startNewSubPath (cx - 2.6f, cy - 2.6f);
    p.lineTo (cx + 2.6f, cy + 2.6f);
    g.strokePath (p, glyphStroke (1.4f));
}

void paintBin (juce::Graphics& g, float cx, float cy)
{
    juce::Path p;
    p.startNewSubPath (cx - 6.0f, cy - 4.0f); // lid
    p.lineTo (cx + 6.0f, cy - 4.0f);
    p.startNewSubPath (cx - 2.0f, cy - 4.0f); // handle
    p.lineTo (cx - 2.0f, cy - 6.0f);
    p.lineTo (cx + 2.0f, cy - 6.0f);
    p.lineTo (cx + 2.0f, cy - 4.0f);
    p.startNewSubPath (cx - 4.5f, cy - 2.0f); // tapering body
    p.lineTo (cx - 3.5f, cy + 6.0f);
    p.lineTo (cx + 3.5f, cy + 6.0f);
    p.lineTo (cx + 4.5f, cy - 2.0f);
    g.strokePath (p, glyphStroke (1.4f));
}

void paintTriangle (juce::Graphics& g, float cx, float cy, bool left)
{
    // d mirrors the x offsets. With left true, the tip is at cx-4 and the base at cx+3, so the
    // triangle points left.
    const float d = left ? -1.0f : 1.0f;
    juce::Path p;
    p.addTriangle (cx + 4.0f * d, cy, cx - 3.0f * d, cy - 5.0f, cx - 3.0f * d, cy + 5.0f);
    g.fillPath (p);
}
} // namespace

PageIconButton::PageIconButton (int kind)
    : juce::Button (kindNames[juce::jlimit (0, 5, kind)])
    , kind_ (kind)
{
}

void PageIconButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // A disabled button is dimmed. Otherwise hover brightens the glyph, and the pressed state is
    // ignored.
    if (!isEnabled())
        g.setColour (th::textDimColour);
    else
        g.setColour (highlighted ? th::textColour : th::textMutedColour);
    paintGlyph (g, kind_, getLocalBounds().toFloat().getCentre());
}

void PageIconButton::paintGlyph (juce::Graphics& g, int kind, juce::Point<float> centre)
{
    const float cx = centre.x, cy = centre.y;
    switch (kind)
    {
        case Add:
            paintPlus (g, cx, cy);
            break;
        case Duplicate:
            paintDuplicate (g, cx, cy);
            break;
        case Clear:
            paintClear (g, cx, cy);
            break;
        case Remove:
            paintBin (g, cx, cy);
            break;
        case ShiftEarlier:
            paintTriangle (g, cx, cy, true);
            break;
        case ShiftLater:
            paintTriangle (g, cx, cy, false);
            break;
        // A kind outside the six draws nothing.
        default:
            break;
    }
}
} // namespace kavra::studio
