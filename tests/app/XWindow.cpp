/*
 * Drives the test's X server through Xlib and the XTest extension: it finds a process's visible
 * top-level window by its _NET_WM_PID property, fakes pointer clicks and key presses at screen
 * points, asks for a window resize and reads how many items a window property holds. Each public
 * function opens its own Connection and closes it on return, so no X state is carried from one
 * call to the next. The input functions send pointer motion before the press and release. They
 * flush each event with XSync and wait 50 ms between them, so the program sees three separate
 * events.
 */
#include "XWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace apptest {

namespace {

// One connection to the X server for the length of a call.
class Connection {
public:
    // XOpenDisplay(nullptr) uses $DISPLAY; a null result means no server, and every caller checks
    // get() before using it.
    Connection() : m_display(XOpenDisplay(nullptr)) {}
    ~Connection() {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }
    // Copying is deleted so the display is closed exactly once, by the one owner.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return m_display; }

private:
    Display* m_display;
};

// Gives -1 when the atom was never interned, when the property is missing, or when it is not a
// single 32-bit item. Xlib hands back format-32 data as an array of long, which is why it is read
// as long.
long pidOf(Display* d, Window w) {
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None) {
        return -1;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (format == 32 && count == 1) {
            pid = *reinterpret_cast<long*>(data);
        }
        XFree(data);
    }
    return pid;
}

// Only the root window's direct children are examined, and the first viewable one whose pid
// matches is taken; the loop's !found condition stops the scan there.
std::optional<WindowGeometry> lookOnce(Display* d, int pid) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<WindowGeometry> found;
    // On failure there is no child list to free, and the empty optional is returned.
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) {
        return found;
    }
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (pidOf(d, children[i]) != pid || !XGetWindowAttributes(d, children[i], &a) ||
            a.map_state != IsViewable) {
            continue;
        }
        int x = 0, y = 0;
        Window child = 0;
        // Translates the window's own origin (0,0) into root coordinates, which gives its position
        // on the screen.
        XTranslateCoordinates(d, children[i], root, 0, 0, &x, &y, &child);
        found = WindowGeometry{x, y, a.width, a.height, children[i]};
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

}  // namespace

// Polls every 50 ms. The do-while makes at least one lookup even with a zero timeout; a 200 ms
// timeout gives about four or five lookups.
std::optional<WindowGeometry> findWindowOf(int pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Connection c;
    if (c.get() == nullptr) {
        return std::nullopt;
    }
    do {
        if (auto g = lookOnce(c.get(), pid)) {
            return g;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool clickAt(int x, int y) {
    Connection c;
    int event = 0, error = 0, major = 0, minor = 0;
    // A reachable server without the XTest extension also yields false, before any event is sent.
    if (c.get() == nullptr || !XTestQueryExtension(c.get(), &event, &error, &major, &minor)) {
        return false;
    }
    Display* d = c.get();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Button 1 is the left button; True presses it, and the False below releases it.
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return true;
}

bool pressKeyAt(int x, int y, const char* keyName) {
    Connection c;
    int event = 0, error = 0, major = 0, minor = 0;
    if (c.get() == nullptr || !XTestQueryExtension(c.get(), &event, &error, &major, &minor)) {
        return false;
    }
    Display* d = c.get();
    // An unknown name gives NoSymbol, and a keysym with no key on the keyboard maps to code 0;
    // both are caught by the check below.
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(keyName));
    if (code == 0) {
        return false;
    }
    // The pointer is moved first so that the window at the point receives the key, as the header
    // describes.
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    return true;
}

bool resizeWindow(unsigned long id, int width, int height) {
    Connection c;
    if (c.get() == nullptr) {
        return false;
    }
    // This only sends the request. True means the request reached the server, not that the window
    // took the new size.
    XResizeWindow(c.get(), id, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    XSync(c.get(), False);
    return true;
}

unsigned long propertyLength(unsigned long id, const char* name) {
    Connection c;
    if (c.get() == nullptr) {
        return 0;
    }
    Atom atom = XInternAtom(c.get(), name, True);
    if (atom == None) {
        return 0;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    // The length is counted in 32-bit units, so up to 1<<20 of them are read, of any type. Count
    // is the number of items in the property's own format, and items past that length are not
    // counted.
    if (XGetWindowProperty(c.get(), id, atom, 0, 1L << 20, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success) {
        length = count;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return length;
}

}  // namespace apptest
