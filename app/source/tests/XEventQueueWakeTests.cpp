// Google Test first: Xlib's macros (None among them) would break its headers.
#include <gtest/gtest.h>

#include "quor/testing/MessagePump.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XEventQueueWake.h"

// A window manager's close request that Xlib read ahead, during another X call of the message
// thread, into its own queue: the window acts on it though nothing more comes over the X
// connection. On the test display (Xvfb), with a window that counts close requests.
namespace
{
class CountingWindow final : public juce::DocumentWindow
{
public:
    CountingWindow()
        : DocumentWindow ("Wake test", juce::Colours::black, allButtons, false)
    {
        setUsingNativeTitleBar (true);
        centreWithSize (300, 200);
        addToDesktop (getDesktopWindowStyleFlags());
        setVisible (true);
    }

    void closeButtonPressed() override { ++closeRequests; }

    int closeRequests = 0;
    XEventQueueWake wake{ *this };
};

// Asks the window to close from a connection of its own, as a window manager does.
void sendCloseRequest (::Window window)
{
    auto& x = *juce::X11Symbols::getInstance();
    auto* manager = x.xOpenDisplay (nullptr);
    ASSERT_NE (manager, nullptr);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = x.xInternAtom (manager, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long) x.xInternAtom (manager, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    x.xSendEvent (manager, window, False, NoEventMask, &close);
    // Once the server has this connection's request, the event is on its way to the window's.
    x.xSync (manager, False);
    x.xCloseDisplay (manager);
}

TEST (XEventQueueWakeTest, ACloseRequestReadAheadIntoXlibsQueueStillReachesTheWindow)
{
    auto* system = juce::XWindowSystem::getInstance();
    ASSERT_NE (system->getDisplay(), nullptr) << "no X display: run under Xvfb";
    CountingWindow window;
    quor::testing::pumpMessagesFor (200); // the window shown and settled
    ASSERT_NE (window.getPeer(), nullptr);

    sendCloseRequest ((::Window) window.getPeer()->getNativeHandle());
    {
        // A round trip on the window's connection, as a paint or a query makes: the reply comes
        // after the close request, so Xlib reads the request into its queue while it waits.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (system->getDisplay(), False);
        ASSERT_GT (
            juce::X11Symbols::getInstance()->xEventsQueued (system->getDisplay(), QueuedAlready),
            0);
    }
    EXPECT_TRUE (quor::testing::waitWhilePumping ("the close request to reach the window",
                                                  [&] { return window.closeRequests > 0; }));
    EXPECT_EQ (window.closeRequests, 1);
}
} // namespace
