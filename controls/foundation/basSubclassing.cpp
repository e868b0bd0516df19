#include "basSubclassing.h"

#include "KeyCodes.h"

namespace {

struct HookSlot
{
    Hwnd hooked = 0;
    WndProc previous;
    Hwnd kept = 0;
};

HookSlot &vscPosSlot()
{
    thread_local HookSlot slot;
    return slot;
}

HookSlot &popupSlot()
{
    thread_local HookSlot slot;
    return slot;
}

void hook(HookSlot &slot, Hwnd window, Hwnd kept, intptr_t (*proc)(Hwnd, uint32_t, intptr_t, intptr_t))
{
    slot.hooked = window;
    slot.kept = kept;
    slot.previous = SetWindowProc(window, makeWndProc(proc));
}

void unhook(HookSlot &slot)
{
    if (!slot.hooked)
        return;
    SetWindowProc(slot.hooked, slot.previous);
    slot.hooked = 0;
    slot.kept = 0;
    slot.previous.reset();
}

} // namespace

namespace basSubclassing {

void HookVscPos(Hwnd textBox)
{
    UnhookVscPos();
    hook(vscPosSlot(), textBox, 0, &VscPosWindowProc);
}

void UnhookVscPos()
{
    unhook(vscPosSlot());
}

void HookLstPopup(Hwnd listBox, Hwnd keptScrollBar)
{
    UnhookPopup();
    hook(popupSlot(), listBox, keptScrollBar, &PopupWindowProc);
}

void HookTxtZoom(Hwnd textBox)
{
    UnhookPopup();
    hook(popupSlot(), textBox, 0, &PopupWindowProc);
}

void UnhookPopup()
{
    unhook(popupSlot());
}

intptr_t VscPosWindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam)
{
    const WndProc previous = vscPosSlot().previous;
    if (uMsg == WM_KILLFOCUS)
        return CallWindowProc(previous, hWnd, WM_KEYDOWN, vk::Escape, 0);
    return CallWindowProc(previous, hWnd, uMsg, wParam, lParam);
}

intptr_t PopupWindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam)
{
    const HookSlot &slot = popupSlot();
    const WndProc previous = slot.previous;
    // Only a move to the list's own scroll bar keeps the popup open. A focus that leaves the program
    // (no window of it gets the focus) closes the popup as well: the user went elsewhere.
    if (uMsg == WM_KILLFOCUS && !(slot.kept != 0 && Hwnd(wParam) == slot.kept))
        return CallWindowProc(previous, hWnd, WM_KEYDOWN, popupFocusLostKey, 0);
    return CallWindowProc(previous, hWnd, uMsg, wParam, lParam);
}

} // namespace basSubclassing
