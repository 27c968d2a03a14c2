/*
 * Renders components into images, probes those images for colours, and writes them as PNG
 * screenshots into the folder named by KAVRA_SCREENSHOT_DIR. writeScreenshot and shoot both go
 * through screenshotDir, so an unset variable turns both off. containsColour and distinctColours
 * only look at the part of the requested rectangle that lies inside the image.
 */
#include "quor/ui/testing/Snapshot.h"

#include <gtest/gtest.h>

#include <set>

namespace quor::ui::testing
{
juce::Image render (juce::Component& component)
{
    // Passing true paints the children as well, and a scale of 1.0 makes the image the component's
    // size in pixels.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::File screenshotDir()
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("KAVRA_SCREENSHOT_DIR", {});
    return dir.isEmpty() ? juce::File() : juce::File (dir);
}

juce::File writeScreenshot (juce::Component& component, const juce::String& name)
{
    const auto dir = screenshotDir();
    // An empty File stands for "screenshots off", so nothing is created.
    if (dir == juce::File())
        return {};
    dir.createDirectory();
    const auto file = dir.getChildFile (name + ".png");
    // JUCE's FileOutputStream writes at the end of an existing file, so the old PNG is removed
    // first rather than appended to.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // A file that cannot be opened is still returned; shoot's existsAsFile check is what catches
    // the failure.
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (render (component), out);
    return file;
}

void shoot (juce::Component& component, const juce::String& name)
{
    if (screenshotDir() == juce::File())
        GTEST_SKIP() << "KAVRA_SCREENSHOT_DIR is not set";
    EXPECT_TRUE (writeScreenshot (component, name).existsAsFile());
}

bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                     int tolerance)
{
    // Each of red, green and blue must be within the tolerance, inclusive; alpha is not compared.
    // With the default of 8, a pixel of 100 matches a colour value from 92 to 108.
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };
    // Clipping keeps getPixelAt inside the image. A rectangle wholly outside it gives false here,
    // and 0 from distinctColours.
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (near (c.getRed(), colour.getRed()) && near (c.getGreen(), colour.getGreen()) &&
                near (c.getBlue(), colour.getBlue()))
                return true;
        }
    return false;
}

int distinctColours (const juce::Image& image, juce::Rectangle<int> area)
{
    // Whole ARGB values are stored, so two pixels that differ only in alpha count as two colours.
    std::set<juce::uint32> seen;
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            seen.insert (image.getPixelAt (x, y).getARGB());
    return (int) seen.size();
}
} // namespace quor::ui::testing
