#pragma once
// Focus hooks of the table control's popups. A popup (the record-position box, the lookup list, the zoom
// box) must close when the user clicks elsewhere, but its inner control only loses the focus silently.
// The hook turns that loss into a key press the popup closes on: Escape for the position box's text box,
// key code 1 for the list box of the lookup list and the text box of the zoom box. One hook of each kind
// exists per thread; hooking another control first removes the old hook.
//
// Re-parenting a window (field controls into the form view, popups over the grid) is the forms runtime's
// SetParentWindow.

#include "WindowHandle.h"
#include "WindowProc.h"

namespace basSubclassing {

// The key code a popup's control receives in place of a focus loss.
constexpr int popupFocusLostKey = 1;

// The record-position box's text box: a focus loss arrives as Escape.
void HookVscPos(Hwnd textBox);
void UnhookVscPos();
// The lookup list's list box: a focus loss arrives as key code 1, unless the focus went to the list's
// own scroll bar `keptScrollBar`.
void HookLstPopup(Hwnd listBox, Hwnd keptScrollBar);
// The zoom box's text box: every focus loss arrives as key code 1.
void HookTxtZoom(Hwnd textBox);
// Removes the lookup list's or the zoom box's hook, whichever is in place.
void UnhookPopup();

intptr_t VscPosWindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam);
intptr_t PopupWindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam);

} // namespace basSubclassing
