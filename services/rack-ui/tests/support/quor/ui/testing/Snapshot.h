#pragma once

// Rendering components in interface tests: a snapshot to probe pixels of, and the PNGs that
// scripts/screenshots.sh collects for a person to look at.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quor::ui::testing
{
/** The component painted into an image of its own size (no display needed). */
juce::Image render (juce::Component& component);

/** The folder named by KAVRA_SCREENSHOT_DIR, or a non-existent file when it is not set. */
juce::File screenshotDir();

/** Writes the component's rendering as <name>.png into screenshotDir() when it is set; returns
    the file written, or an empty file when screenshots are off. */
juce::File writeScreenshot (juce::Component& component, const juce::String& name);

/** For a screenshot test: writes the PNG and expects the file, or skips the test when
    screenshots are off. */
void shoot (juce::Component& component, const juce::String& name);

/** A page-coloured backdrop under a view, so that snapshots show what the window would. */
class Backdrop final : public juce::Component
{
public:
    Backdrop (juce::Component& view, juce::Colour colour)
        : fill (colour)
    {
        addAndMakeVisible (view);
    }
    void paint (juce::Graphics& g) override { g.fillAll (fill); }

private:
    juce::Colour fill;
};

/** True when the rectangle holds at least one pixel within `tolerance` (per channel) of the
    colour: a probe for "this was drawn here". */
bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                     int tolerance = 8);

/** The number of distinct colours in the rectangle: text drawn on a flat fill gives many. */
int distinctColours (const juce::Image& image, juce::Rectangle<int> area);
} // namespace quor::ui::testing
