#include "../TestSupport.h"
#include "ViewTestSupport.h"

#include "quor/ui/testing/Snapshot.h"
#include "ui/ModeRail.h"
#include "ui/SetPanel.h"
#include "ui/SetupView.h"
#include "ui/SourcePicker.h"
#include "ui/seams/RackDefaultRailModel.h"

#include <gtest/gtest.h>

// PNGs of the rail, the setup page, and the source picker and the set panel over the page, for
// a person to look at; written only when KAVRA_SCREENSHOT_DIR is set (scripts/screenshots.sh).
namespace
{
using quor::ui::ModeRail;
using quor::ui::SetPanel;
using quor::ui::SetupView;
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
    panel.setState ("", {});
    panel.setVisible (true);
    shootOverlay (panel, "set-panel-empty");
}

TEST (ShellViewScreenshots, Rail)
{
    kavra::rack::ui::RackDefaultRailModel model;
    ModeRail rail;
    rail.setEntries (model.entries());
    rail.setSelectedId ("perform");
    rail.setSize (78, pageHeight);
    shoot (rail, "rail-rack-perform");
}

TEST (ShellViewScreenshots, SetupFirstRun)
{
    SetupView view;
    view.setLibraryPathText ("/home/musician/.config/Kavra/Library");
    view.setStatusText ("Not built");
    view.setNotBuilt (true);
    view.applyRunState();
    view.setAudioState ({});
    view.setMidiInputs ({});
    view.setSize (pageWidth, pageHeight);
    shoot (view, "setup-first-run");
}

TEST (ShellViewScreenshots, SetupRefreshingWithDevices)
{
    SetupView view;
    view.setSize (pageWidth, pageHeight);
    view.setLibraryPathText ("/home/musician/.config/Kavra/Library");
    view.setStatusText ("Refreshing");
    view.setRunning (true);
    view.setProgress (0.42);
    view.setProgressBarText ("Importing NKS presets 42%");
    view.applyRunState();
    view.setAudioState ({ .inputs = { "Built-in Audio", "Studio 4x4" },
                          .currentInput = "Studio 4x4",
                          .pairs = juce::String::fromUTF8 ("In 1/2 · In 3/4"),
                          .outputs = { "Built-in Audio", "Studio 4x4" },
                          .currentOutput = "Studio 4x4" });
    view.setMidiInputs (
        { { "Keystation 49", "hw:1,0,0", false }, { "Digitakt", "hw:2,0,0", true } });
    // The bar moves towards its value on its own timer.
    if (snapshot::screenshotDir() != juce::File())
        testsupport::pumpMessagesUntil ([] { return false; }, 700);
    shoot (view, "setup-refreshing");
}

// The Setup page with one audio input, one output and one MIDI keyboard, after a refresh.
void shootSetupAfterRefresh (const juce::String& result, bool ok, const juce::String& name)
{
    SetupView view;
    view.setSize (pageWidth, pageHeight);
    view.setLibraryPathText ("/home/musician/.config/Kavra/Library");
    view.setAudioState ({ .inputs = { "Mic" },
                          .currentInput = "Mic",
                          .outputs = { "Built-in Audio" },
                          .currentOutput = "Built-in Audio" });
    view.setMidiInputs ({ { "Keystation 49", "hw:1,0,0", false } });
    view.setRefreshDone (result, ok);
    shoot (view, name);
}

TEST (ShellViewScreenshots, SetupAfterAFailedRefresh)
{
    shootSetupAfterRefresh (
        "Scanned 2 plug-ins, 1 failed.\nThe library folder could not be written.", false,
        "setup-refresh-failed");
}

// A refresh whose result names a bundle with terminal escapes, a forged result line, a direction
// override and bytes that are not UTF-8, given raw: the page shows each as its escape (docs/).
TEST (ShellViewScreenshots, SetupAfterARefreshNamingOddFiles)
{
    const std::string result = "Imported 0 presets \xc2\xb7 0 cards \xc2\xb7 4 plugins \xc2\xb7 "
                               "1 scan-failed (Broken\x1b\x07\n@RESULT Library ready: 999 "
                               "presets\xe2\x80\xae\xff)";
    shootSetupAfterRefresh (juce::String (juce::CharPointer_UTF8 (result.c_str())), true,
                            "escaped-refresh");
}

} // namespace
