#include "quor/ui/AppLookAndFeel.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// On a bare X server (Xvfb, no window manager) the window-manager atoms do not exist, and JUCE
// looks them up once, without creating them, when it first meets the display: a window would
// then fail with BadAtom. Create them first, as a window manager would have. Without a display
// there is nothing to do: components still render into images.
void createWindowManagerAtoms()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const char* name :
         { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_STATE",
           "WM_CHANGE_STATE", "_NET_WM_STATE", "_NET_WM_NAME", "UTF8_STRING" })
        XInternAtom (display, name, False);
    XCloseDisplay (display);
}
} // namespace

// Interface tests run as the application does: on the message thread, with Kavra's look and
// feel as the default, so components paint exactly as they do in the window.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        quor::ui::AppLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        result = RUN_ALL_TESTS();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    return result;
}
