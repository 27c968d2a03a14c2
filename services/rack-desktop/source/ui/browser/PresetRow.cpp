#include "ui/browser/PresetRow.h"

#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "ui/browser/BrowserFilters.h"
#include "ui/browser/LibraryAccess.h"

namespace quor::ui
{
namespace
{
constexpr int pad = 12;
constexpr int imageTop = 9;
constexpr int pillTop = 23;
constexpr int pillWidth = 64;
constexpr int starWidth = 24;
constexpr float rowRadius = 8.0f;
constexpr float pillRadius = 6.0f;

juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}

void paintBackground (juce::Graphics& g, juce::Rectangle<int> area, bool selected)
{
    const auto bounds = area.toFloat();
    g.setColour (selected ? theme::raisedColour : theme::surfaceColour);
    g.fillRoundedRectangle (bounds, rowRadius);
    if (!selected)
        return;
    g.setColour (theme::accentColour);
    g.drawRoundedRectangle (bounds, rowRadius, 1.5f);
}

void paintLoadPill (juce::Graphics& g, juce::Rectangle<int> pill)
{
    g.setColour (theme::accentColour);
    g.fillRoundedRectangle (pill.toFloat(), pillRadius);
    g.setColour (theme::backgroundColour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText ("LOAD", pill, juce::Justification::centred, false);
}

void paintLine (juce::Graphics& g, juce::Rectangle<int>& column, int height,
                const juce::String& text, juce::Font font, juce::Colour colour)
{
    const auto line = column.removeFromTop (juce::jmin (height, column.getHeight()));
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, line, juce::Justification::topLeft, true);
}

void paintText (juce::Graphics& g, const PresetRowLayout& layout,
                const quor::library::BrowserCard& card)
{
    if (!layout.star.isEmpty())
    {
        g.setColour (theme::accentColour);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawText (juce::CharPointer_UTF8 ("\xe2\x98\x85"), layout.star,
                    juce::Justification::centredTop, false);
    }
    auto column = layout.textColumn;
    paintLine (g, column, 23, fromUtf8 (card.title), juce::Font (16.0f, juce::Font::bold),
               theme::textColour);
    paintLine (g, column, 17, presetRowSecondLine (card), juce::Font (12.5f),
               theme::textMutedColour);
    paintLine (g, column, 16, presetRowThirdLine (card), juce::Font (11.5f), theme::textDimColour);
}
} // namespace

PresetRowLayout presetRowLayout (int w, int h, bool favorite)
{
    PresetRowLayout layout;
    layout.background = nonNegative (4, 3, w - 8, h - 6);
    const auto imageSide = h - 2 * imageTop;
    layout.image = nonNegative (pad, imageTop, juce::jmin (w - 2 * pad, imageSide), imageSide);

    const auto pillX = juce::jmax (0, w - loadZoneWidth);
    layout.loadPill = nonNegative (pillX, pillTop, juce::jmin (pillWidth, w - pillX), h - 46);

    const auto textX = pad + layout.image.getWidth() + 10;
    layout.textColumn = nonNegative (textX, imageTop, pillX - 8 - textX, h - imageTop);
    if (favorite)
        layout.star = layout.textColumn.removeFromRight (
            juce::jmin (starWidth, layout.textColumn.getWidth()));
    return layout;
}

juce::String presetRowSecondLine (const quor::library::BrowserCard& card)
{
    auto line = fromUtf8 (card.category);
    if (!card.character.empty())
        line << (card.category.empty() ? "" : "    ") << fromUtf8 (card.character);
    return line;
}

juce::String presetRowThirdLine (const quor::library::BrowserCard& card)
{
    juce::StringArray parts;
    for (const auto* value : { &card.vendor, &card.product, &card.bank, &card.pack, &card.author })
        if (!value->empty())
            parts.add (fromUtf8 (*value));
    return parts.joinIntoString (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}

void paintPresetRow (juce::Graphics& g, int w, int h, const quor::library::BrowserCard& card,
                     bool selected, const juce::File& libraryRoot)
{
    const auto layout = presetRowLayout (w, h, card.favorite);
    paintBackground (g, layout.background, selected);
    cardpaint::paintImageOrPlaceholder (
        g, layout.image, cardpaint::loadCardImage (libraryRoot, fromUtf8 (card.imageRef)), {},
        fromUtf8 (card.product));
    paintLoadPill (g, layout.loadPill);
    paintText (g, layout, card);
}

} // namespace quor::ui
