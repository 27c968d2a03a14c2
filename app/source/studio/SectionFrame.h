#pragma once

// A hairline frame with a title set into a gap of its top edge, as used around the page strip.
// Message thread only (painting).

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavra::studio::sectionframe
{
void paintLegendFrame (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& title);
} // namespace kavra::studio::sectionframe
