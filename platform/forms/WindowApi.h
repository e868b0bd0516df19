#pragma once
// The few window-manager calls that code written against window handles makes: re-parenting, moving,
// showing, the maximised state and screen positions. Positions and sizes are in pixels.

#include "Shell.h" // SW_SHOWNORMAL, SW_SHOWMAXIMIZED
#include "WindowHandle.h"

#include <QPoint>

// Makes the window a child of `parent`, keeping its place and visibility; with parent 0 it becomes a
// top-level window. Returns the previous parent's handle (0 when it had none or the window is gone).
Hwnd SetParentWindow(Hwnd hwnd, Hwnd parent);
Hwnd GetParentWindow(Hwnd hwnd);
bool MoveWindow(Hwnd hwnd, int x, int y, int width, int height, bool repaint = true);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_RESTORE = 9;
bool ShowWindow(Hwnd hwnd, int command);
bool IsZoomed(Hwnd hwnd);
bool IsWindowVisible(Hwnd hwnd);
// A point of the window's client area in screen coordinates.
QPoint ClientToScreen(Hwnd hwnd, QPoint point = {});
bool SetFocusWindow(Hwnd hwnd);
