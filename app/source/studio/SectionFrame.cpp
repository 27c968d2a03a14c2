/*
 * Strokes a rounded rectangle as one open path that starts just right of the title and ends just
 * left of it. The gap this leaves in the top edge holds the title, which is drawn centred on that
 * edge.
 */
#include "studio/SectionFrame.h"

#include "quor/ui/Theme.h"

namespace kavra::studio::sectionframe
{
namespace th = quor::ui::theme;

void paintLegendFrame (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& title)
{
    constexpr float radius = 8.0f;
    const auto font = th::plain (11.5f);
    const float textWidth = (float) font.getStringWidthFloat (title);
    // The half-pixel offset puts the 1px stroke on pixel centres, so it renders crisp.
    const float x0 = (float) rect.getX() + 0.5f;
    const float y0 = (float) rect.getY() + 0.5f;
    // jmax keeps x1 >= x0 and y1 >= y0 for an empty rect.
    const float x1 = x0 + (float) juce::jmax (rect.getWidth() - 1, 0);
    const float y1 = y0 + (float) juce::jmax (rect.getHeight() - 1, 0);

    juce::Path frame;
    // With textWidth 40 the path starts at x0+64, and the title box spans x0+18 to x0+60. Clamping
    // to x1-radius keeps the start before the corner on a narrow frame.
    frame.startNewSubPath (juce::jmin (x1 - radius, x0 + 24.0f + textWidth), y0);
    frame.lineTo (x1 - radius, y0);
    // Each corner is a quadratic curve whose control point is the square corner itself.
    frame.quadraticTo (x1, y0, x1, y0 + radius);
    frame.lineTo (x1, y1 - radius);
    frame.quadraticTo (x1, y1, x1 - radius, y1);
    frame.lineTo (x0 + radius, y1);
    frame.quadraticTo (x0, y1, x0, y1 - radius);
    frame.lineTo (x0, y0 + radius);
    frame.quadraticTo (x0, y0, x0 + radius, y0);
    // The path stays open, ending at x0+12, which leaves the top edge's gap for the title.
    frame.lineTo (x0 + 12.0f, y0);

    g.setColour (th::hairlineColour);
    g.strokePath (frame, juce::PathStrokeType (1.0f));
    g.setColour (th::textMutedColour);
    g.setFont (font);
    // The 14px-high title box runs from y0-7, so the text sits centred on the top line.
    g.drawText (title, juce::Rectangle<float> (x0 + 18.0f, y0 - 7.0f, textWidth + 2.0f, 14.0f),
                juce::Justification::centredLeft, false);
}
} // namespace kavra::studio::sectionframe
