#pragma once
// Virtual-key codes and shift flags, the numbers that key handlers compare with (13 Enter, 27 Escape,
// 93 the context-menu key, 1 for Shift...), mapped to and from Qt keys.

#include <Qt>

class QKeyEvent;

namespace vk {
constexpr int Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12,
              Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25,
              Up = 0x26, Right = 0x27, Down = 0x28, Insert = 0x2D, Delete = 0x2E, Apps = 0x5D, Add = 0x6B,
              Subtract = 0x6D, F1 = 0x70, F4 = 0x73, F5 = 0x74, F12 = 0x7B, OemPlus = 0xBB, OemMinus = 0xBD;
}

// Shift argument of key and mouse events.
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;

// 0 when the key has no code.
int vkFromQtKey(int qtKey);
int qtKeyFromVk(int vkCode);
// A key event made from a code carries it even when Qt has no key for it (code 1, which the popups
// use as their focus-loss signal). Plus and minus are the keypad's codes (Add, Subtract) on the
// keypad and the main keyboard's (OemPlus, OemMinus) elsewhere.
int vkFromKeyEvent(const QKeyEvent *event);
int shiftFromModifiers(Qt::KeyboardModifiers modifiers);
// Whether a key (without Ctrl or Alt) types a character into a text: space, digits, letters, the keypad's
// digits and signs, punctuation.
bool typesCharacter(int vkCode);
Qt::KeyboardModifiers modifiersFromShift(int shift);
