/*
 * Runs a test program's tests inside a JUCE GUI initialiser, after Google Test has taken its flags
 * from the command line and the listed X atoms have been interned.
 */
#include "quor/testing/JuceTestRun.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace quor::testing
{

int runWithJuce (int argc, char** argv, const std::function<int()>& runTests)
{
    ::testing::InitGoogleTest (&argc, argv);
    createWindowManagerAtoms();
    // Lives until runTests returns, so JUCE shuts down only after every test.
    const juce::ScopedJuceInitialiser_GUI juce;
    return runTests();
}

void createWindowManagerAtoms()
{
    Display* display = XOpenDisplay (nullptr);
    // With no reachable display nothing is interned, and JUCE is still started.
    if (display == nullptr)
        return;
    for (const char* name :
         { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
           "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_NAME", "UTF8_STRING" })
        XInternAtom (display, name, False);
    XCloseDisplay (display);
}

} // namespace quor::testing
