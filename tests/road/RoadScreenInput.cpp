#include "RoadScreenInput.h"

#if SONDREL_ROAD_XTEST
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#endif

#if SONDREL_ROAD_XTEST
namespace {
// A connection of its own, kept for the process: the program's own is Qt's. Null where there is no X
// display or no X test extension.
Display *testDisplay()
{
    static Display *display = [] {
        Display *d = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
            XCloseDisplay(d);
            d = nullptr;
        }
        return d;
    }();
    return display;
}
} // namespace
#endif

bool screenClick(int x, int y)
{
#if SONDREL_ROAD_XTEST
    Display *display = testDisplay();
    if (!display)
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

bool screenKeys(const char *const *keys, int count)
{
#if SONDREL_ROAD_XTEST
    Display *display = testDisplay();
    if (!display)
        return false;
    for (int i = 0; i < count; ++i) {
        // "Alt_L+f": the keys before the last held down while it is pressed, then let go in turn.
        std::vector<KeyCode> chord;
        const std::string name = keys[i];
        for (size_t from = 0;;) {
            const size_t plus = name.find('+', from + 1);
            const std::string part =
                name.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(part.c_str()));
            if (!code)
                return false;
            chord.push_back(code);
            if (plus == std::string::npos)
                break;
            from = plus + 1;
        }
        for (KeyCode code : chord)
            XTestFakeKeyEvent(display, code, True, CurrentTime);
        for (auto code = chord.rbegin(); code != chord.rend(); ++code)
            XTestFakeKeyEvent(display, *code, False, CurrentTime);
    }
    XFlush(display);
    return true;
#else
    (void)keys;
    (void)count;
    return false;
#endif
}
