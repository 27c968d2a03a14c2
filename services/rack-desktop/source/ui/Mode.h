#pragma once

// The page the interface shows, and the mode rail's id for each page.

#include <juce_core/juce_core.h>

namespace quor::ui
{
enum class Mode : int
{
    Perform = 0,
    Browse = 1,
    Edit = 2,
    Setup = 3,
};

/** "perform", "browse", "edit" or "setup"; any other value selects "setup". */
juce::String railIdFor (Mode mode);
} // namespace quor::ui
