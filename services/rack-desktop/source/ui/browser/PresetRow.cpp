/*
 * Lays out and paints one preset row. presetRowLayout turns a row size into the rectangles for the
 * background, artwork, LOAD pill, text column and star. Painting and shownPresetRowLines both work
 * from that one layout, so the lines tests read match the lines drawn. The three text lines come
 * from rawLines and are each cut to the text column's width in the font that lineStyles gives that
 * line. Painting goes background, artwork, pill, then text, so each later part draws over the
 * earlier ones.
 */
#include "ui/browser/PresetRow.h"

#include "kavra/rack/host/ShownText.h"
#include "quor/ui/CardPaint.h"
#include "quor/ui/Theme.h"
#include "ui/browser/BrowserFilters.h"
#include "ui/browser/LibraryAccess.h"

namespace quor::ui
{
namespace
{
// Fixed row geometry in pixels; presetRowLayout derives every rectangle from these values and the
// row size.
constexpr int pad = 12;
constexpr int imageTop = 9;
constexpr int pillTop = 23;
constexpr int pillWidth = 64;
constexpr int starWidth = 24;
constexpr float rowRadius = 8.0f;
constexpr float pillRadius = 6.0f;

// Clamps width and height at zero, so a row that is too narrow or too short yields empty
// rectangles rather than negative ones.
juce::Rectangle<int> nonNegative (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}

// A selected row gets the raised fill and an accent outline; an unselected one gets only the
// surface fill.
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

struct LineStyle
{
    int height;
    juce::Font font;
    juce::Colour colour;
};

// Font, colour and band height of the title, second and third lines, in that order. The position
// must match rawLines, because paintText and shownPresetRowLines pair the two by index. The table
// is built once, on first use.
const std::array<LineStyle, 3>& lineStyles()
{
    static const std::array<LineStyle, 3> styles{
        LineStyle{ 23, juce::Font (16.0f, juce::Font::bold), theme::textColour },
        LineStyle{ 17, juce::Font (12.5f), theme::textMutedColour },
        LineStyle{ 16, juce::Font (11.5f), theme::textDimColour },
    };
    return styles;
}

// Title and the two detail lines, uncut; their position decides which style each one gets.
std::array<std::string, 3> rawLines (const quor::library::BrowserCard& card)
{
    return { card.title, presetRowSecondLine (card), presetRowThirdLine (card) };
}

void paintText (juce::Graphics& g, const PresetRowLayout& layout,
                const quor::library::BrowserCard& card)
{
    // layout.star is empty unless the card is a favourite, so other rows draw no mark here.
    if (!layout.star.isEmpty())
    {
        g.setColour (theme::accentColour);
        g.setFont (juce::Font (16.0f, juce::Font::bold));
        g.drawText (juce::CharPointer_UTF8 ("\xe2\x98\x85"), layout.star,
                    juce::Justification::centredTop, false);
    }
    auto column = layout.textColumn;
    const auto lines = rawLines (card);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto& style = lineStyles()[i];
        // Each line takes its style's height from the top of what is left of the column; on a
        // short column the later lines get zero height. Example: an 84-pixel row gives a 75-pixel
        // column, and the lines take 23, 17 and 16 pixels.
        const auto line = column.removeFromTop (juce::jmin (style.height, column.getHeight()));
        g.setColour (style.colour);
        g.setFont (style.font);
        // shownText cuts the line to the band's width in this font, so the text never runs under
        // the star or the pill.
        g.drawText (kavra::rack::host::shownText (lines[i], style.font, (float) line.getWidth()),
                    line, juce::Justification::topLeft, false);
    }
}
} // namespace

PresetRowLayout presetRowLayout (int w, int h, bool favorite)
{
    PresetRowLayout layout;
    layout.background = nonNegative (4, 3, w - 8, h - 6);
    // The image side is the row height less the top and bottom margins (84 - 18 = 66). The width
    // is capped at the row width less padding, so a very narrow row gets a narrower, non-square
    // image.
    const auto imageSide = h - 2 * imageTop;
    layout.image = nonNegative (pad, imageTop, juce::jmin (w - 2 * pad, imageSide), imageSide);

    // The pill starts loadZoneWidth from the right edge, inside the zone a tap treats as LOAD. The
    // start is clamped to 0 when the row is narrower than that zone.
    const auto pillX = juce::jmax (0, w - loadZoneWidth);
    // The height leaves 23 pixels above and 23 below the pill: an 84-pixel row gives a 38-pixel
    // pill, at most pillWidth wide.
    layout.loadPill = nonNegative (pillX, pillTop, juce::jmin (pillWidth, w - pillX), h - 46);

    const auto textX = pad + layout.image.getWidth() + 10;
    // The column runs from 10 pixels past the image to 8 short of the pill. On an 84-pixel row
    // textX is 12 + 66 + 10 = 88.
    layout.textColumn = nonNegative (textX, imageTop, pillX - 8 - textX, h - imageTop);
    // The star is cut from the column's right end, so a favourite's text is narrower.
    // shownPresetRowLines passes card.favorite to get the same width.
    if (favorite)
        layout.star = layout.textColumn.removeFromRight (
            juce::jmin (starWidth, layout.textColumn.getWidth()));
    return layout;
}

std::string presetRowSecondLine (const quor::library::BrowserCard& card)
{
    // Example: category "Pad" with character "Warm" gives "Pad    Warm". With no category the line
    // is just "Warm"; with no character it is just "Pad".
    auto line = card.category;
    if (!card.character.empty())
        line += (card.category.empty() ? "" : "    ") + card.character;
    return line;
}

std::string presetRowThirdLine (const quor::library::BrowserCard& card)
{
    std::string line;
    // The fields are taken in this fixed order and empty ones are skipped, so a separator appears
    // only between two non-empty values. If all five are empty, the line is empty.
    for (const auto* value : { &card.vendor, &card.product, &card.bank, &card.pack, &card.author })
        if (!value->empty())
            line += (line.empty() ? "" : " \xc2\xb7 ") + *value;
    return line;
}

std::array<juce::String, 3> shownPresetRowLines (const quor::library::BrowserCard& card, int w,
                                                 int h)
{
    // Uses the same layout that painting uses at this size, so the cut here matches the cut of the
    // drawn text.
    const auto width = (float) presetRowLayout (w, h, card.favorite).textColumn.getWidth();
    const auto lines = rawLines (card);
    std::array<juce::String, 3> shown;
    for (size_t i = 0; i < lines.size(); ++i)
        shown[i] = kavra::rack::host::shownText (lines[i], lineStyles()[i].font, width);
    return shown;
}

void paintPresetRow (juce::Graphics& g, int w, int h, const quor::library::BrowserCard& card,
                     bool selected, const juce::File& libraryRoot)
{
    // The artwork is looked up under libraryRoot from the card's image reference; the product name
    // goes to the placeholder.
    const auto layout = presetRowLayout (w, h, card.favorite);
    paintBackground (g, layout.background, selected);
    cardpaint::paintImageOrPlaceholder (
        g, layout.image, cardpaint::loadCardImage (libraryRoot, fromUtf8 (card.imageRef)), {},
        fromUtf8 (card.product));
    paintLoadPill (g, layout.loadPill);
    paintText (g, layout, card);
}

} // namespace quor::ui
