/*
 * Paints what every card overlay shares and tracks which card lies under the mouse. A subclass
 * lays out its own cards, sets titleArea, answers cardAt and calls paintBackdrop and paintCard
 * from its own paint. Mouse moves map a position to a card index through cardAt, and setHover
 * repaints only when that index changes.
 */
#include "ui/CardOverlay.h"

#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"

#include <algorithm>

namespace quor::ui
{
namespace
{
constexpr float kTitleHintGap = 16.0f; // between a long title and the hint at its right
} // namespace

CardOverlay::CardOverlay (float alpha, const juce::String& hintText)
    : backdropAlpha (alpha)
    , hint (hintText)
{
    // Every overlay begins hidden; whoever owns it shows it.
    setVisible (false);
}

CardOverlay::~CardOverlay() = default;

juce::String CardOverlay::shownTitle (const juce::Font&, float) const
{
    // The default ignores font and room; an override may cut a name so the title fits beside the
    // hint.
    return titleText();
}

void CardOverlay::paintBackdrop (juce::Graphics& g) const
{
    g.fillAll (theme::backgroundColour.withAlpha (backdropAlpha));

    const auto hintFont = theme::plain (11.5f);
    const auto titleFont = theme::medium (18.0f);
    // The title gets the line's width less the hint's measured width and the gap: a 600-pixel area
    // with a 120-pixel hint leaves 464. When the hint is wider than the area, the room drops to 0
    // below.
    const auto titleRoom =
        (float) titleArea.getWidth() - hintFont.getStringWidthFloat (hint) - kTitleHintGap;
    g.setColour (theme::textColour);
    g.setFont (titleFont);
    g.drawText (shownTitle (titleFont, std::max (0.0f, titleRoom)), titleArea,
                juce::Justification::centredLeft, false);
    g.setColour (theme::textDimColour);
    g.setFont (hintFont);
    // The hint shares titleArea but is right-justified, so it only collides with a title that goes
    // past the room computed above.
    g.drawText (hint, titleArea, juce::Justification::centredRight);
}

void CardOverlay::paintCard (juce::Graphics& g, juce::Rectangle<int> bounds, bool hovered,
                             const CardFace& face)
{
    juce::Rectangle<int> image, text;
    cardpaint::paintCardFrame (g, bounds, hovered, image, text);

    g.setColour (face.tint);
    // reduced(1) keeps the tint one pixel inside the image area that the frame outlined.
    g.fillRect (image.reduced (1));
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.setFont (theme::medium (15.0f));
    g.drawText (face.glyph, image, juce::Justification::centred);

    // The text is inset 10 pixels at each side and 6 at the top, clamped at zero for tiny cards;
    // the title takes the top 18 pixels and the subtitle the rest.
    juce::Rectangle<int> lines (text.getX() + 10, text.getY() + 6,
                                std::max (text.getWidth() - 20, 0),
                                std::max (text.getHeight() - 6, 0));
    g.setColour (theme::textColour);
    g.setFont (theme::medium (face.titleSize));
    g.drawText (face.title, lines.removeFromTop (18), juce::Justification::centredLeft);
    g.setColour (theme::textDimColour);
    g.setFont (theme::plain (face.subtitleSize));
    g.drawText (face.subtitle, lines, juce::Justification::topLeft);
}

void CardOverlay::setHover (int index)
{
    // Moving within the same card changes nothing, so no repaint is asked for.
    if (index == hover)
        return;
    hover = index;
    repaint();
}

void CardOverlay::mouseMove (const juce::MouseEvent& event)
{
    setHover (cardAt (event.getPosition()));
}

void CardOverlay::mouseExit (const juce::MouseEvent&)
{
    // Leaving the overlay lights no card.
    setHover (-1);
}
} // namespace quor::ui
