#pragma once

// The X server of the test ($DISPLAY, an Xvfb): finding a program's window and clicking in it. Kept
// apart from the tests because Xlib's macros clash with GoogleTest's names.

#include <chrono>
#include <optional>

namespace apptest {

// A window's place on the screen and its size, in screen pixels.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned long id = 0;  // the X window
};

// The mapped top-level window of process `pid` (by its _NET_WM_PID); std::nullopt when none shows up
// within `timeout`.
std::optional<WindowGeometry> findWindowOf(int pid, std::chrono::milliseconds timeout);

// Moves the pointer to the screen point and presses and releases the left button there, as a user
// would (XTest). False when the X server cannot be reached or has no XTest.
bool clickAt(int x, int y);

// Moves the pointer to the screen point (the window there gets the keyboard) and presses and
// releases the key of the X key name ("Return", "m", "F11"). False as for clickAt.
bool pressKeyAt(int x, int y, const char* keyName);

// Asks for a new size of the window, as a user dragging its edge does.
bool resizeWindow(unsigned long id, int width, int height);

// The number of items of the window's property (0 when it has none).
unsigned long propertyLength(unsigned long id, const char* name);

}  // namespace apptest
