#pragma once

// How every JUCE test program starts, so that they all meet the same surroundings: gtest reads
// its flags, a bare X server is given the window-manager atoms JUCE expects, and one JUCE
// initialiser makes the thread that runs the tests the message thread for the whole run.

#include <functional>

namespace quor::testing
{

// Runs `runTests` with JUCE started and returns what it returns. `runTests` calls
// RUN_ALL_TESTS, wrapped in whatever the program keeps alive for the whole run (a look and
// feel, a plug-in format manager); all of it dies before JUCE shuts down. Call once, from main.
int runWithJuce (int argc, char** argv, const std::function<int()>& runTests);

// On a bare X server (Xvfb, no window manager) the window-manager atoms do not exist, and JUCE
// looks them up once, without creating them, when it first meets the display: a window would
// then fail with BadAtom. This creates them first, as a window manager would have. (Xvfb keeps
// them only when it runs with -noreset.) Without a display there is nothing to do: components
// still render into images. Call before JUCE starts.
void createWindowManagerAtoms();

} // namespace quor::testing
