/*
 * Draws the source picker and the set panel, each in two states, over a viewtest::Backdrop of the
 * perform page's size, and hands the result to shoot under a fixed name. Each test builds its
 * overlay, fills it through its setters, makes it visible and only then calls shootOverlay.
 * Nothing is asserted here.
 */
#include "ViewTestSupport.h"

#include "quor/ui/testing/Snapshot.h"
#include "ui/SetPanel.h"
#include "ui/SourcePicker.h"

#include <gtest/gtest.h>

// PNGs of the source picker and the set panel over the page for a person to look at; written only
// when KAVRA_SCREENSHOT_DIR is set (scripts/screenshots.sh).
namespace
{
using quor::ui::SetPanel;
using quor::ui::SourcePicker;
namespace snapshot = quor::ui::testing;

constexpr int pageWidth = 1022; // the main window less the rail
constexpr int pageHeight = 680;

using snapshot::shoot;

void shootOverlay (juce::Component& overlay, const juce::String& name)
{
    viewtest::Backdrop backdrop (overlay);
    backdrop.setSize (pageWidth, pageHeight);
    shoot (backdrop, name);
}

TEST (OverlayScreenshots, SourcePickerWithInputs)
{
    SourcePicker picker;
    picker.setDeviceName ("Studio");
    picker.setPairs ({ { "In 1/2", 0 }, { "In 3/4", 2 } });
    picker.setTrack (3);
    picker.rebuild();
    // Visibility is set before the shot because a parent does not paint an invisible child, so the
    // backdrop would be drawn alone.
    picker.setVisible (true);
    shootOverlay (picker, "source-picker-inputs");
}

TEST (OverlayScreenshots, SourcePickerWithoutInputs)
{
    SourcePicker picker;
    picker.setTrack (12);
    picker.rebuild();
    picker.setVisible (true);
    shootOverlay (picker, "source-picker-no-inputs");
}

TEST (OverlayScreenshots, SetPanelWithSets)
{
    SetPanel panel;
    panel.setState ("Night Drive", { { "Alpha", juce::File ("/sets/Alpha.quorrack") },
                                     { "beta", juce::File ("/sets/beta.quorrack") },
                                     { "gamma", juce::File ("/sets/gamma.quorrack") } });
    panel.setVisible (true);
    shootOverlay (panel, "set-panel-sets");
}

TEST (OverlayScreenshots, SetPanelEmpty)
{
    SetPanel panel;
    // An empty set name and no sets give the panel's empty state.
    panel.setState ("", {});
    panel.setVisible (true);
    shootOverlay (panel, "set-panel-empty");
}
} // namespace
