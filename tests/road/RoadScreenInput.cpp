#include "RoadScreenInput.h"

#if SONDREL_ROAD_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

bool screenClick(int x, int y)
{
#if SONDREL_ROAD_XTEST
    // A connection of its own, kept for the process: the program's own is Qt's.
    static Display *display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display, &event, &error, &major, &minor))
        return false;
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
#else
    (void)x;
    (void)y;
    return false;
#endif
}
