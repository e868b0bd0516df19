// screenpoll: how long a program takes until what it shows after a step is on the screen, read from the
// screen itself, so that any two programs are timed alike whatever their toolkit.
//
// It copies the whole screen every few milliseconds (X shared memory), performs the step (starts a program,
// presses keys, clicks), keeps every copy that differs from the one before it, and waits until the screen
// has been still for the settling time. The step's change is the set of pixels that differ between the
// screen before the step and the still screen after it; the step is done at the first copy that shows at
// least the given share of that change (0.95 by default) as it finally stands. A caret that blinks changes
// a few pixels and is ignored by the stillness test, whose threshold is `--noise` pixels.
//
//   screenpoll [options] launch PROGRAM ARGS...   start a program (left running, in a session of its own)
//   screenpoll [options] key KEYS...              press keys in turn, e.g. ctrl+End alt+2 Return
//   screenpoll [options] click X Y [COUNT]        click the left button at a screen position
//   screenpoll [options] type TEXT                type a text (letters, digits, blanks, punctuation)
//   screenpoll [options] still                    only wait until the screen is still
// Options: --interval MS (5), --settle MS (1500), --max MS (30000), --share FRACTION (0.95),
// --noise PIXELS (64).
// It prints one line: `done_ms=... first_change_ms=... changed_pixels=... copies=... still=1|0 pid=...`;
// done_ms is -1 when nothing changed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <vector>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void sleepUntil(double ms)
{
    const double left = ms - nowMs();
    if (left <= 0)
        return;
    timespec ts{};
    ts.tv_sec = time_t(left / 1000.0);
    ts.tv_nsec = long((left - double(ts.tv_sec) * 1000.0) * 1e6);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "screenpoll: %s\n", what);
    std::exit(2);
}

struct Options
{
    double interval = 5;
    double settle = 1500;
    double max = 30000;
    double share = 0.95;
    long noise = 64;
};

class ScreenCopier
{
public:
    ScreenCopier()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            fail("no X display (is DISPLAY set?)");
        const int screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, screen);
        m_width = DisplayWidth(m_display, screen);
        m_height = DisplayHeight(m_display, screen);
        if (!XShmQueryExtension(m_display))
            fail("the X server has no shared memory extension");
        m_image = XShmCreateImage(m_display, DefaultVisual(m_display, screen),
                                  unsigned(DefaultDepth(m_display, screen)), ZPixmap, nullptr, &m_shm,
                                  unsigned(m_width), unsigned(m_height));
        if (!m_image)
            fail("no shared image");
        m_shm.shmid =
            shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * size_t(m_height), IPC_CREAT | 0600);
        if (m_shm.shmid < 0)
            fail("no shared memory segment");
        m_shm.shmaddr = m_image->data = static_cast<char *>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        if (!XShmAttach(m_display, &m_shm))
            fail("the shared memory could not be attached");
        XSync(m_display, False);
        // Removed now, it goes when both sides have let go of it, also when this program is killed.
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor))
            fail("the X server has no XTEST extension");
    }
    ~ScreenCopier()
    {
        XShmDetach(m_display, &m_shm);
        shmdt(m_shm.shmaddr);
        XCloseDisplay(m_display);
    }
    ScreenCopier(const ScreenCopier &) = delete;
    ScreenCopier &operator=(const ScreenCopier &) = delete;

    size_t pixels() const { return size_t(m_width) * size_t(m_height); }

    // The screen now, one 32-bit word a pixel.
    void copy(std::vector<uint32_t> &out)
    {
        if (!XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes))
            fail("the screen could not be read");
        out.resize(pixels());
        for (int y = 0; y < m_height; ++y)
            std::memcpy(out.data() + size_t(y) * size_t(m_width),
                        m_image->data + size_t(y) * size_t(m_image->bytes_per_line), size_t(m_width) * 4);
    }

    void key(const std::string &chord)
    {
        // "ctrl+shift+End": every part but the last is held while the last is pressed.
        std::vector<KeyCode> codes;
        size_t start = 0;
        while (start <= chord.size()) {
            size_t plus = chord.find('+', start + 1);
            if (plus == std::string::npos)
                plus = chord.size();
            std::string name = chord.substr(start, plus - start);
            if (name == "ctrl")
                name = "Control_L";
            else if (name == "shift")
                name = "Shift_L";
            else if (name == "alt")
                name = "Alt_L";
            const KeySym sym = XStringToKeysym(name.c_str());
            if (sym == NoSymbol)
                fail(("unknown key " + name).c_str());
            codes.push_back(XKeysymToKeycode(m_display, sym));
            start = plus + 1;
        }
        for (KeyCode c : codes)
            XTestFakeKeyEvent(m_display, c, True, CurrentTime);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
        XFlush(m_display);
    }

    void type(const std::string &text)
    {
        for (char ch : text) {
            const char name[2] = {ch, 0};
            KeySym sym = XStringToKeysym(name);
            if (ch == ' ')
                sym = XK_space;
            else if (sym == NoSymbol) {
                // Punctuation has names of its own ("comma", "period"...); Latin-1 keysyms equal the codes.
                sym = KeySym(static_cast<unsigned char>(ch));
            }
            KeyCode code = XKeysymToKeycode(m_display, sym);
            const bool shifted = XkbKeycodeToKeysymShifted(code, sym);
            if (shifted)
                XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XK_Shift_L), True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, True, CurrentTime);
            XTestFakeKeyEvent(m_display, code, False, CurrentTime);
            if (shifted)
                XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XK_Shift_L), False, CurrentTime);
        }
        XFlush(m_display);
    }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }

    void click(int count)
    {
        for (int i = 0; i < count; ++i) {
            XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
            XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        }
        XFlush(m_display);
    }

private:
    // Whether the keysym needs Shift on the keycode it maps to (its first level is another keysym).
    bool XkbKeycodeToKeysymShifted(KeyCode code, KeySym sym)
    {
        int per = 0;
        KeySym *syms = XGetKeyboardMapping(m_display, code, 1, &per);
        const bool shifted = per > 1 && syms[0] != sym && syms[1] == sym;
        XFree(syms);
        return shifted;
    }

    Display *m_display = nullptr;
    Window m_root = 0;
    int m_width = 0;
    int m_height = 0;
    XImage *m_image = nullptr;
    XShmSegmentInfo m_shm{};
};

long differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, long stopAt)
{
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ++n >= stopAt)
            return n;
    return n;
}

struct Copy
{
    double at; // ms after the step began
    std::vector<uint32_t> pixels;
};

int usage()
{
    std::fprintf(stderr, "usage: screenpoll [--interval MS] [--settle MS] [--max MS] [--share F] [--noise N] "
                         "launch PROGRAM ARGS... | key KEYS... | click X Y [COUNT] | type TEXT | still\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const std::string name = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (name == "--interval")
            o.interval = value;
        else if (name == "--settle")
            o.settle = value;
        else if (name == "--max")
            o.max = value;
        else if (name == "--share")
            o.share = value;
        else if (name == "--noise")
            o.noise = long(value);
        else
            return usage();
    }
    if (i >= argc)
        return usage();
    const std::string action = argv[i++];

    ScreenCopier screen;
    // A kept copy is a full screen (5 MB at 1280 x 1024); a step that changes the screen more often than this
    // is timed on the copies kept.
    const size_t kMaxCopies = 400;
    std::vector<uint32_t> before, now;
    if (action == "click") {
        if (argc - i < 2)
            return usage();
        // The pointer moves first: a control under it may light up, which is not the click's change.
        screen.moveTo(std::atoi(argv[i]), std::atoi(argv[i + 1]));
        usleep(300000);
    }
    screen.copy(before);

    pid_t pid = 0;
    const double t0 = nowMs();
    if (action == "launch") {
        if (i >= argc)
            return usage();
        pid = fork();
        if (pid == 0) {
            setsid();
            execvp(argv[i], argv + i);
            _exit(127);
        }
        if (pid < 0)
            fail("fork failed");
    } else if (action == "key") {
        for (; i < argc; ++i)
            screen.key(argv[i]);
    } else if (action == "type") {
        for (; i < argc; ++i)
            screen.type(argv[i]);
    } else if (action == "click") {
        screen.click(argc - i > 2 ? std::atoi(argv[i + 2]) : 1);
    } else if (action != "still") {
        return usage();
    }

    std::vector<Copy> copies;
    copies.reserve(kMaxCopies);
    const std::vector<uint32_t> *last = &before;
    double lastChange = 0;
    double firstChange = -1;
    bool still = false;
    for (double tick = t0;; tick += o.interval) {
        sleepUntil(tick);
        const double at = nowMs() - t0;
        screen.copy(now);
        const long changed = differing(now, *last, o.noise);
        if (changed > 0 && copies.size() < kMaxCopies) {
            copies.push_back({at, now});
            last = &copies.back().pixels;
            if (firstChange < 0)
                firstChange = at;
        }
        if (changed >= o.noise)
            lastChange = at;
        if (at - lastChange >= o.settle && (firstChange >= 0 || action == "still")) {
            still = true;
            break;
        }
        if (at >= o.max)
            break;
    }

    double done = -1;
    long changedPixels = 0;
    if (!copies.empty()) {
        const std::vector<uint32_t> &final = copies.back().pixels;
        std::vector<size_t> change;
        for (size_t p = 0; p < final.size(); ++p)
            if (final[p] != before[p])
                change.push_back(p);
        changedPixels = long(change.size());
        const auto needed = size_t(double(change.size()) * o.share);
        for (const Copy &c : copies) {
            size_t same = 0;
            for (size_t p : change)
                same += c.pixels[p] == final[p];
            if (same >= needed) {
                done = c.at;
                break;
            }
        }
    }
    std::printf("done_ms=%.1f first_change_ms=%.1f changed_pixels=%ld copies=%zu still=%d pid=%d\n", done,
                firstChange, changedPixels, copies.size(), still ? 1 : 0, int(pid));
    return 0;
}
