/*
 * Draws grid cards: a rounded frame split by cardAreas into an image area and a text area, artwork
 * read from the library folder and kept in JUCE's image cache, and a flat hue-keyed fill with a
 * label when no image is valid. The caller paints the frame first, which hands back both areas
 * through its out parameters. It then draws the image or placeholder into the image area and its
 * own text into the text area.
 */
#include "quor/ui/CardPaint.h"

#include "quor/core/FileInside.h"
#include "quor/preset/SafeNames.h"
#include "quor/ui/Theme.h"

#include <cstdint>
#include <vector>

namespace quor::ui::cardpaint
{
namespace
{
constexpr float emptyKeyHue = 61.0f / 360.0f;
constexpr int frameInset = 6;
constexpr float frameRadius = 12.0f;
constexpr float placeholderLabelHeight = 16.0f;
// Artwork is stored at most 512 pixels on its longer edge: a few hundred kilobytes.
constexpr std::uint64_t kMaxArtworkBytes = 16 * 1024 * 1024;

// Hashes the bytes up to the terminating zero. Each byte is XORed in and the value is then
// multiplied, wrapping at 32 bits, so the result depends on every byte and on their order.
std::uint32_t fnv1a (const char* bytes)
{
    std::uint32_t h = 0x811C9DC5u;
    for (auto* p = bytes; *p != 0; ++p)
    {
        h ^= static_cast<unsigned char> (*p);
        h *= 0x01000193u;
    }
    return h;
}

// The card's drawn rectangle is the cell shrunk by 6 on every side, with width and height clamped
// at 0. A 200 by 150 cell at the origin gives (6, 6, 188, 138); a cell 10 pixels wide gives a zero
// width.
juce::Rectangle<float> frameRectangle (juce::Rectangle<int> cell)
{
    return { static_cast<float> (cell.getX() + frameInset),
             static_cast<float> (cell.getY() + frameInset),
             static_cast<float> (juce::jmax (0, cell.getWidth() - 2 * frameInset)),
             static_cast<float> (juce::jmax (0, cell.getHeight() - 2 * frameInset)) };
}
} // namespace

juce::Colour placeholderColour (const juce::String& key)
{
    // The hash modulo 360 gives a whole-degree hue from 0 to 359, which is then scaled into JUCE's
    // 0..1 hue range.
    const auto hue =
        key.isEmpty() ? emptyKeyHue : static_cast<float> (fnv1a (key.toRawUTF8()) % 360u) / 360.0f;
    return juce::Colour::fromHSV (hue, 0.45f, 0.34f, 1.0f);
}

juce::Image loadCardImage (const juce::File& libraryRoot, const juce::String& relativePath)
{
    const auto path = relativePath.toStdString();
    // The path is checked before the cache is touched, so a rejected reference never returns a
    // cached image.
    if (!quor::preset::isSafeRelativePath (path))
        return {};
    // Keyed like JUCE's own file cache, by the path: a repeated paint touches no file.
    const auto key = libraryRoot.getChildFile (relativePath).hashCode64();
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    // The file is read with the library as root and under the size cap; any failure there gives an
    // invalid image.
    std::vector<unsigned char> bytes;
    if (!quor::core::readFileInside (libraryRoot.getFullPathName().toStdString(), path,
                                     kMaxArtworkBytes, bytes))
        return {};
    auto image = juce::ImageFileFormat::loadFrom (bytes.data(), bytes.size());
    // Only a decoded image is cached, so a file that fails to decode is read again on the next
    // paint.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);
    return image;
}

CardAreas cardAreas (juce::Rectangle<int> cell)
{
    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    // Example: for cell (0, 0, 200, 150), innerHeight = max(138, 4) - 4 = 134 and imageHeight =
    // min(134, round(80.4)) = 80. The image area is then (8, 8, 184, 80) and the text area is (16,
    // 93, 168, max(0, 138 - 80 - 14)) = (16, 93, 168, 44). The jmax floors keep every width and
    // height at or above zero.
    const auto innerHeight = juce::jmax (h - 12, 4) - 4;
    const auto imageHeight =
        juce::jmin (innerHeight, juce::roundToInt (static_cast<double> (innerHeight) * 0.6));
    return { { x + 8, y + 8, juce::jmax (w - 12, 4) - 4, imageHeight },
             { x + 16, y + imageHeight + 13, juce::jmax (w - 12, 20) - 20,
               juce::jmax (0, juce::jmax (h - 12, 4) - imageHeight - 14) } };
}

void paintCardFrame (juce::Graphics& g, juce::Rectangle<int> cell, bool selected,
                     juce::Rectangle<int>& imageArea, juce::Rectangle<int>& textArea)
{
    const auto frame = frameRectangle (cell);
    g.setColour (theme::surfaceColour);
    g.fillRoundedRectangle (frame, frameRadius);

    const auto areas = cardAreas (cell);
    imageArea = areas.image;
    textArea = areas.text;

    // The outline is drawn after the fill so it lies on top of it; no other part of the card is
    // drawn here.
    if (selected)
    {
        g.setColour (theme::accentColour);
        g.drawRoundedRectangle (frame, frameRadius, 2.0f);
    }
}

juce::Font placeholderLabelFont()
{
    return juce::Font (placeholderLabelHeight, juce::Font::bold);
}

void paintImageOrPlaceholder (juce::Graphics& g, juce::Rectangle<int> area,
                              const juce::Image& image, const juce::String& label,
                              const juce::String& key)
{
    if (image.isValid())
    {
        g.drawImageWithin (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                           juce::RectanglePlacement::centred);
        return;
    }
    g.setColour (placeholderColour (key));
    g.fillRect (area);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (placeholderLabelFont());
    // Because ellipses are allowed, a label wider than the area is shortened instead of running
    // past it.
    g.drawText (label.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")) : label,
                area, juce::Justification::centred, true);
}

} // namespace quor::ui::cardpaint
