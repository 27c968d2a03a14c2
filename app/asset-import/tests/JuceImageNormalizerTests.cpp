/*
 * Checks the image normalizer end to end on real files in a temporary folder: output size, PNG
 * encoding, an earlier output left whole on failure, and no leftover temporary file, found by
 * counting folder entries. fittedSize's edge clamp is also tested directly.
 */
#include "JuceImageNormalizer.h"
#include "JucePaths.h"
#include "quor/testing/TemporaryFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <fstream>

using quor::assetimport::fittedSize;
using quor::assetimport::ImageSize;
using quor::assetimport::JuceImageNormalizer;
using quor::assetimport::toJuceFile;
using quor::testing::TemporaryFolder;
namespace fs = std::filesystem;

namespace
{
// Writes a solid orange picture, as JPEG when asked, so a test can require a change of format to
// PNG.
void writeImage (const fs::path& path, int width, int height, bool asJpeg = false)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::FileOutputStream stream (toJuceFile (path));
    ASSERT_TRUE (stream.openedOk());
    if (asJpeg)
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, stream));
    else
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
}

ImageSize sizeOf (const fs::path& path)
{
    const auto image = juce::ImageFileFormat::loadFrom (toJuceFile (path));
    return { image.getWidth(), image.getHeight() };
}

std::string contentOf (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

// The number of entries in the folder; one more than expected after normalize would be a leftover
// temporary file.
int entriesIn (const fs::path& folder)
{
    return static_cast<int> (std::distance (fs::directory_iterator (folder), {}));
}

struct SizeCase
{
    int width, height;
    ImageSize expected;
};

class NormalizerSizes : public testing::TestWithParam<SizeCase>
{
};

TEST_P (NormalizerSizes, ShrinksToTheMaximumEdgeAndWritesPng)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    const auto source = folder.path() / "source.jpg";
    writeImage (source, c.width, c.height, true);

    const auto destination = folder.path() / "out.png";
    ASSERT_TRUE (JuceImageNormalizer().normalize (source, destination, 512));
    EXPECT_EQ (sizeOf (destination), c.expected);
    // A PNG's signature holds the letters PNG at bytes 1 to 3.
    EXPECT_EQ (contentOf (destination).substr (1, 3), "PNG");
    EXPECT_EQ (entriesIn (folder.path()), 2) << "no temporary file may stay behind";
}

// Each case is scaled by 512 over its longer edge: 1024 x 512 halves to 512 x 256, 1000 x 3 gives
// 512 x 1.536, rounded to 2, and pictures already within 512 keep their size.
INSTANTIATE_TEST_SUITE_P (
    JuceImageNormalizer, NormalizerSizes,
    testing::Values (SizeCase{ 1024, 512, { 512, 256 } }, SizeCase{ 300, 200, { 300, 200 } },
                     SizeCase{ 512, 512, { 512, 512 } }, SizeCase{ 1000, 3, { 512, 2 } },
                     // 0.3 pixels would round to nothing
                     SizeCase{ 5000, 3, { 512, 1 } }, SizeCase{ 3, 5000, { 1, 512 } }));

TEST (JuceImageNormalizer, FittedSizeNeverGivesAnEmptyEdge)
{
    // 100000 x 1 scales the short edge to 0.00512, which rounds to 0 and is raised to 1.
    EXPECT_EQ (fittedSize (100000, 1, 512), (ImageSize{ 512, 1 }));
    EXPECT_EQ (fittedSize (1, 1, 512), (ImageSize{ 1, 1 }));
}

TEST (JuceImageNormalizer, ANonImageLeavesTheDestinationUntouched)
{
    TemporaryFolder folder;
    const auto source = folder.path() / "fake.png";
    // Text under a .png name fails to decode, so normalize must return false before any write.
    std::ofstream (source) << "not a picture";
    const auto destination = folder.path() / "out.png";
    std::ofstream (destination) << "earlier art";

    EXPECT_FALSE (JuceImageNormalizer().normalize (source, destination, 512));
    EXPECT_EQ (contentOf (destination), "earlier art");
    EXPECT_EQ (entriesIn (folder.path()), 2);
}

TEST (JuceImageNormalizer, AnUnwritableDestinationFailsWithoutLeftovers)
{
    TemporaryFolder folder;
    const auto source = folder.path() / "source.png";
    writeImage (source, 40, 30);

    // The destination's folder does not exist, so the write fails; only the source may remain.
    EXPECT_FALSE (
        JuceImageNormalizer().normalize (source, folder.path() / "missing" / "out.png", 512));
    EXPECT_EQ (entriesIn (folder.path()), 1);
}

TEST (JuceImageNormalizer, ReplacesAnEarlierPictureOnlyWhenComplete)
{
    TemporaryFolder folder;
    const auto source = folder.path() / "source.png";
    writeImage (source, 40, 30);
    const auto destination = folder.path() / "out.png";
    std::ofstream (destination) << "earlier art";

    // A 40 x 30 picture fits within 512 and replaces the placeholder text unscaled.
    ASSERT_TRUE (JuceImageNormalizer().normalize (source, destination, 512));
    EXPECT_EQ (sizeOf (destination), (ImageSize{ 40, 30 }));
    EXPECT_EQ (entriesIn (folder.path()), 2);
}
} // namespace
