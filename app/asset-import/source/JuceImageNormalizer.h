#pragma once

// The refresh tool's image normaliser: decodes a picture with JUCE (any format JUCE reads),
// shrinks it so its longer edge is at most maxEdge (never enlarging; no edge below one pixel)
// and writes it as PNG. The PNG goes to a temporary file beside the destination that replaces
// the destination only once it is complete, so a failure leaves an earlier picture whole and
// no partial file behind. Needs a JUCE initialiser in the process; call from one thread at a
// time.

#include "quor/asset/ArtworkImport.h"

namespace quor::assetimport
{

class JuceImageNormalizer final : public quor::asset::IImageNormalizer
{
public:
    bool normalize (const std::filesystem::path& source, const std::filesystem::path& destination,
                    int maxEdge) override;
};

// The size a w x h picture is stored at: unchanged when it fits, else scaled by
// maxEdge / max (w, h) with each edge rounded to the nearest integer and at least 1.
struct ImageSize
{
    int width = 0;
    int height = 0;

    bool operator== (const ImageSize&) const = default;
};
ImageSize fittedSize (int width, int height, int maxEdge);

} // namespace quor::assetimport
