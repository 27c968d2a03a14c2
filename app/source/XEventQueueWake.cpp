// A timer checks Xlib's event queue every kIntervalMs under JUCE's X lock. When events wait there,
// it sends a client message to the window's own handle, so the socket has bytes and JUCE reads the
// queue.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XEventQueueWake.h"

XEventQueueWake::XEventQueueWake (juce::Component& topLevelWindow)
    : window (topLevelWindow)
{
    startTimer (kIntervalMs);
}

XEventQueueWake::~XEventQueueWake()
{
    stopTimer();
}

void XEventQueueWake::timerCallback()
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;
    auto& x = *juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    // QueuedAlready counts only what Xlib holds already, without reading the socket.
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) peer->getNativeHandle();
    wake.xclient.message_type = x.xInternAtom (display, "KAVRA_WAKE", False);
    wake.xclient.format = 32;
    x.xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    // The flush sends the event now instead of leaving it in Xlib's output buffer.
    x.xFlush (display);
#endif
}
