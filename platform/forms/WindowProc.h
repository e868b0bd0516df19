#pragma once
// Window procedures on Qt widgets. Code that subclasses a window replaces its procedure and keeps the
// previous one to pass messages on; here the messages are Qt events seen by an event filter and
// written as the message numbers that code expects (a focus loss is WM_KILLFOCUS with the handle of the
// window that gets the focus, a key is WM_KEYDOWN with its virtual-key code). The procedure at the bottom
// of every chain is the widget's own handling: a message that reaches it unchanged lets Qt handle the
// event; a changed one is delivered as the event it now describes; one that never reaches it is
// swallowed.

#include "WindowHandle.h"

#include <cstdint>
#include <functional>
#include <memory>

constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;

constexpr intptr_t HTCLIENT = 1;
constexpr intptr_t HTBOTTOMRIGHT = 17;

inline intptr_t MAKELPARAM(int lo, int hi)
{
    return intptr_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}
inline int LOWORD(intptr_t v)
{
    return int(uint16_t(v & 0xFFFF));
}
inline int HIWORD(intptr_t v)
{
    return int(uint16_t((v >> 16) & 0xFFFF));
}

using WndProcFn = std::function<intptr_t(Hwnd, uint32_t, intptr_t, intptr_t)>;
// A procedure as code keeps it: empty (the 0 of "not subclassed") or a shared callable.
using WndProc = std::shared_ptr<const WndProcFn>;

inline WndProc makeWndProc(WndProcFn fn)
{
    return std::make_shared<const WndProcFn>(std::move(fn));
}

// Installs `proc` as the window's procedure and returns the one it replaces (the widget's own handling
// the first time). Returns an empty procedure and installs nothing for a handle without a live window.
WndProc SetWindowProc(Hwnd hwnd, WndProc proc);
// The window's present procedure; empty for a handle without a live window.
WndProc GetWindowProc(Hwnd hwnd);
// Calls a kept procedure; an empty one answers 0.
intptr_t CallWindowProc(const WndProc &proc, Hwnd hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Delivers a message to the window through its present procedure chain, as if the event had happened.
intptr_t SendMessage(Hwnd hwnd, uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0);
