#pragma once

// The page the interface shows, and the mode rail's id for each page.

#include <juce_core/juce_core.h>

#include <array>

namespace quor::ui
{
enum class Mode : int
{
    Perform = 0,
    Browse = 1,
    Edit = 2,
    Setup = 3,
};

/** Every page, in the enumeration's order. */
inline constexpr std::array<Mode, 4> kAllModes{ Mode::Perform, Mode::Browse, Mode::Edit,
                                                Mode::Setup };

/** The id of the rack's rail entry that shows the page ("perform", "browse", "edit" or
    "setup"); any other value selects "setup". */
juce::String railIdFor (Mode mode);
} // namespace quor::ui
