#pragma once
// Input sent through the display server, as a person's mouse sends it: the program takes it from its
// connection to the screen when its event loop reads input. Compiled alone (cmake/UnityAlone.cmake):
// Xlib's macros (None, Bool, Status...) would meet the names of the other sources.

// A left click at this place of the screen, in its pixels; returns at once. False where it cannot be sent
// (no X display, a build without the X test extension).
bool screenClick(int x, int y);

// Keys pressed and released one after the other on the keyboard of the screen, each named by its X key
// symbol ("a", "3", "BackSpace", "Down"; "Alt_L+f" holds Alt down while f is pressed): they go to the window
// the display server has given the input focus, as a person's keys do, whichever window the program believes
// active. False where they cannot be sent.
bool screenKeys(const char *const *keys, int count);
