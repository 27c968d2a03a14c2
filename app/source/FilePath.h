#pragma once

// A juce::File as the path the standard library and the set format take: the empty path for
// juce::File(). Any thread.

#include <juce_core/juce_core.h>

#include <filesystem>

inline std::filesystem::path pathOf (const juce::File& file)
{
    return std::filesystem::path (file.getFullPathName().toStdString());
}
