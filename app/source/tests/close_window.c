/* close_window --prepare
   Creates the window-manager atoms on a bare X server (Xvfb without a window manager). JUCE
   looks them up once at start-up without creating them, so they must exist before the
   application starts or it cannot receive the close request. Xvfb must run with -noreset, or
   it forgets them again when this client disconnects.

   close_window <title> <timeout-seconds>
   Waits for a top-level window with the given title, prints its size as WIDTHxHEIGHT and asks it
   to close the way a window manager would (a WM_DELETE_WINDOW client message). Exits 0 when the
   window was found and asked, 1 when it did not appear in time. */

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static Window findWindow (Display* display, Window parent, const char* title)
{
    Window root, ignored, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    XTextProperty name;

    /* JUCE writes the title as UTF8_STRING, which XFetchName does not return: compare the raw
       property bytes instead. */
    if (XGetWMName (display, parent, &name) && name.value != NULL)
    {
        int same = name.nitems == strlen (title) && memcmp (name.value, title, name.nitems) == 0;
        XFree (name.value);
        if (same)
            return parent;
    }
    if (! XQueryTree (display, parent, &root, &ignored, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findWindow (display, children[i], title);
    if (children != NULL)
        XFree (children);
    return found;
}

int main (int argc, char** argv)
{
    Display* display = XOpenDisplay (NULL);
    if (display == NULL)
        return 2;

    if (argc == 2 && strcmp (argv[1], "--prepare") == 0)
    {
        static const char* const names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS",
                                             "_NET_WM_PING", "WM_STATE", "WM_CHANGE_STATE",
                                             "_NET_WM_STATE", "_NET_WM_NAME", "UTF8_STRING" };
        for (unsigned i = 0; i < sizeof names / sizeof names[0]; ++i)
            XInternAtom (display, names[i], False);
        XCloseDisplay (display);
        return 0;
    }
    if (argc < 3)
        return 2;

    const int tenths = atoi (argv[2]) * 10;
    Window window = 0;
    for (int i = 0; i < tenths && window == 0; ++i)
    {
        window = findWindow (display, DefaultRootWindow (display), argv[1]);
        if (window == 0)
            usleep (100000);
    }
    if (window == 0)
        return 1;

    usleep (500000); /* let the application finish laying out */
    XWindowAttributes attributes;
    XGetWindowAttributes (display, window, &attributes);
    printf ("%dx%d\n", attributes.width, attributes.height);
    fflush (stdout);

    XEvent event;
    memset (&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    XCloseDisplay (display);
    return 0;
}
