/*
 * Checks that toJuceFile hands JUCE the absolute path in UTF-8 and that toPath returns it
 * unchanged, for absolute, non-ASCII and relative input.
 */
#include "JucePaths.h"

#include <gtest/gtest.h>

using quor::assetimport::toJuceFile;
using quor::assetimport::toPath;
namespace fs = std::filesystem;

namespace
{
struct PathCase
{
    const char* name;
    fs::path path;
    fs::path expected; // the absolute path JUCE must be given
};

class JucePathsTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P (JucePathsTest, ReachJuceAbsoluteAndComeBackUnchanged)
{
    const auto& c = GetParam();
    const auto file = toJuceFile (c.path);
    EXPECT_EQ (file.getFullPathName(), juce::String::fromUTF8 (c.expected.string().c_str()));
    EXPECT_EQ (toPath (file), c.expected);
}

// The relative case's expectation is built from the current folder when this table is initialised,
// before any test runs.
const PathCase kCases[] = {
    { "Absolute", "/srv/library/presets/Warm Pad.json", "/srv/library/presets/Warm Pad.json" },
    { "OutsideAscii",
      "/srv/library/Fl\xc3\xa4"
      "che \xe2\x80\x93 \xe9\x9f\xb3.png",
      "/srv/library/Fl\xc3\xa4"
      "che \xe2\x80\x93 \xe9\x9f\xb3.png" },
    { "Relative", "art/cover.png", fs::current_path() / "art/cover.png" },
};

// The name generator gives each case its readable name in the test output.
INSTANTIATE_TEST_SUITE_P (Paths, JucePathsTest, ::testing::ValuesIn (kCases),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
