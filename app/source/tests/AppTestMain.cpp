// The application's in-process tests run on the message thread with a JUCE GUI initialiser,
// as the application itself does.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
// On a bare X server (Xvfb, no window manager) the window-manager atoms do not exist, and JUCE
// looks them up once when it starts without creating them: a window would then fail with
// BadAtom. Create them first, as a window manager would have. (Xvfb keeps them only when it
// runs with -noreset.)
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

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
