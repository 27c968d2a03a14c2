#pragma once

// The refresh tool keeps its paths as std::filesystem paths; JUCE's file API wants juce::File,
// which holds absolute paths only. These convert between the two in UTF-8, so names outside
// ASCII survive the trip. Any thread.

#include <juce_core/juce_core.h>

#include <filesystem>

namespace quor::assetimport
{

// A relative path is taken against the current folder (kept as it is when that cannot be read).
juce::File toJuceFile (const std::filesystem::path& path);

std::filesystem::path toPath (const juce::File& file);

} // namespace quor::assetimport
