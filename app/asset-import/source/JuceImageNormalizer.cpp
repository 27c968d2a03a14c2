/*
 * Decodes an image file, shrinks it to fit within maxEdge on each side when it is larger, and
 * hands a PNG writer to writeFileThrough, which gives it a temporary path with a .png extension.
 * fittedSize alone decides the target dimensions.
 */
#include "JuceImageNormalizer.h"

#include "JucePaths.h"
#include "quor/core/AtomicFile.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>

namespace quor::assetimport
{
namespace fs = std::filesystem;

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream stream (file, 32768);
    if (!stream.openedOk())
        return false;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream (image, stream))
        return false;
    // Flushing and then checking the stream status makes a failed buffered write count as a
    // failure, not only a failed encode.
    stream.flush();
    return stream.getStatus().wasOk();
}
} // namespace

ImageSize fittedSize (int width, int height, int maxEdge)
{
    if (width <= maxEdge && height <= maxEdge)
        return { width, height };

    // With maxEdge 512, 1000 x 3 gives a scale of 0.512, so 512 x 2 (1.536 rounds to 2). The max
    // with 1 turns 5000 x 3 into 512 x 1 instead of 512 x 0.
    const double scale = static_cast<double> (maxEdge) / std::max (width, height);
    return { std::max (1, juce::roundToInt (scale * width)),
             std::max (1, juce::roundToInt (scale * height)) };
}

bool JuceImageNormalizer::normalize (const fs::path& source, const fs::path& destination,
                                     int maxEdge)
{
    auto image = juce::ImageFileFormat::loadFrom (toJuceFile (source));
    if (!image.isValid())
        return false;

    // A zero or negative maxEdge is treated as 1.
    const auto size = fittedSize (image.getWidth(), image.getHeight(), std::max (1, maxEdge));
    if (size.width != image.getWidth() || size.height != image.getHeight())
        image = image.rescaled (size.width, size.height, juce::Graphics::highResamplingQuality);

    return quor::core::writeFileThrough (destination, ".png",
                                         [&] (const fs::path& temporary)
                                         { return writePng (image, toJuceFile (temporary)); });
}

} // namespace quor::assetimport
