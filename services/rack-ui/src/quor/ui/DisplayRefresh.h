#pragma once

// The refresh rate JUCE paces a window's repaints and VBlankAttachments by.
//
// JUCE redraws a window on a timer at its display's refresh rate, and at 100 Hz when the display
// reports none (Xvfb, many VNC and remote desktops report 0). That fallback wakes an idle
// application 100 times a second for nothing a musician can see. Kavra gives such displays the
// rate nearly every real display runs at instead, before it opens its window.
//
// The rate holds until JUCE reads the displays again (a change of the desktop's scale or DPI
// settings); after that such a display is paced by JUCE's own fallback again.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace quor::ui
{
// What a display that reports no refresh rate is taken to run at.
inline constexpr double kAssumedRefreshHz = 60.0;

// Gives every display in the list that reports no (or a non-positive) refresh rate the rate hz;
// a reported rate is kept. Returns how many displays were changed.
int assumeRefreshRate (juce::Array<juce::Displays::Display>& displays, double hz);

// The same for the desktop's displays. Call before creating windows: a window takes its pacing
// from its display when it is created or moved.
int assumeRefreshRateWhereUnreported (double hz = kAssumedRefreshHz);
} // namespace quor::ui
