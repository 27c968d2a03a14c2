#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Wakes JUCE's X11 event loop for events that wait unseen in Xlib's own queue.
//
// JUCE reads the X connection only when its socket has bytes to read. An X call on the message
// thread that waits for a reply (a paint, a look at a window's place) also reads every event that
// came meanwhile into Xlib's queue, and those events then wait there until something else arrives
// on the socket. On a busy machine a window manager's close request landed there while Kavra was
// starting: nothing more came, and Kavra went on running with its window asked to close. A few
// times a second this looks at Xlib's queue and, when events wait in it, sends the window an
// event of its own (which JUCE ignores): its arrival makes JUCE read the whole queue.
//
// Message thread only. Lives no longer than the window it was given; does nothing until the
// window is on the desktop, nor off X11.
class XEventQueueWake final : private juce::Timer
{
public:
    explicit XEventQueueWake (juce::Component& topLevelWindow);
    ~XEventQueueWake() override;

    static constexpr int kIntervalMs = 100;

private:
    void timerCallback() override;

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWake)
};
