/*
 * Translates between Qt keys and virtual-key codes, and between Qt modifiers and shift bits.
 * Letters, digits and function keys are contiguous in both numberings and are mapped by offset;
 * the other keys go through a table searched in either direction. Key events have their own entry
 * point, because a Qt key alone does not tell the keypad from the main keyboard.
 */
#include "KeyCodes.h"

#include <QKeyEvent>

namespace {
struct KeyPair
{
    int vk;
    int qt;
};
// The order matters where a code occurs twice, because the first match wins: Tab and Backtab both
// give vk::Tab, but vk::Tab gives back Key_Tab. Likewise vk::Return gives Key_Return, not
// Key_Enter.
constexpr KeyPair keyTable[] = {
    {vk::Back, Qt::Key_Backspace},  {vk::Tab, Qt::Key_Tab},        {vk::Tab, Qt::Key_Backtab},
    {vk::Return, Qt::Key_Return},   {vk::Return, Qt::Key_Enter},   {vk::Shift, Qt::Key_Shift},
    {vk::Control, Qt::Key_Control}, {vk::Menu, Qt::Key_Alt},       {vk::Escape, Qt::Key_Escape},
    {vk::Space, Qt::Key_Space},     {vk::Prior, Qt::Key_PageUp},   {vk::Next, Qt::Key_PageDown},
    {vk::End, Qt::Key_End},         {vk::Home, Qt::Key_Home},      {vk::Left, Qt::Key_Left},
    {vk::Up, Qt::Key_Up},           {vk::Right, Qt::Key_Right},    {vk::Down, Qt::Key_Down},
    {vk::Insert, Qt::Key_Insert},   {vk::Delete, Qt::Key_Delete},  {vk::Apps, Qt::Key_Menu},
    {vk::Add, Qt::Key_Plus},        {vk::Subtract, Qt::Key_Minus},
};
} // namespace

int vkFromQtKey(int qtKey)
{
    // Key_C is two past Key_A, so it gives 0x41 + 2 = 0x43.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x30 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::F1 + (qtKey - Qt::Key_F1);
    for (const KeyPair &p : keyTable)
        if (p.qt == qtKey)
            return p.vk;
    return 0;
}

int qtKeyFromVk(int vkCode)
{
    if (vkCode >= 0x41 && vkCode <= 0x5A)
        return Qt::Key_A + (vkCode - 0x41);
    if (vkCode >= 0x30 && vkCode <= 0x39)
        return Qt::Key_0 + (vkCode - 0x30);
    if (vkCode >= vk::F1 && vkCode < vk::F1 + 24)
        return Qt::Key_F1 + (vkCode - vk::F1);
    for (const KeyPair &p : keyTable)
        if (p.vk == vkCode)
            return p.qt;
    return Qt::Key_unknown;
}

int vkFromKeyEvent(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_unknown || event->key() == 0)
        return int(event->nativeVirtualKey());
    // Plus and minus must be settled before the table is consulted, since it knows only the keypad
    // codes: '+' on the main keyboard gives 0xBB, on the keypad 0x6B.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return keypad ? vk::Add : vk::OemPlus;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return keypad ? vk::Subtract : vk::OemMinus;
    default:
        break;
    }
    return vkFromQtKey(event->key());
}

int shiftFromModifiers(Qt::KeyboardModifiers modifiers)
{
    // The flags add up, so Shift with Alt gives 1 + 4 = 5; other modifiers, such as Meta, are
    // dropped.
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= vbShiftMask;
    if (modifiers & Qt::ControlModifier)
        shift |= vbCtrlMask;
    if (modifiers & Qt::AltModifier)
        shift |= vbAltMask;
    return shift;
}

Qt::KeyboardModifiers modifiersFromShift(int shift)
{
    Qt::KeyboardModifiers m;
    if (shift & vbShiftMask)
        m |= Qt::ShiftModifier;
    if (shift & vbCtrlMask)
        m |= Qt::ControlModifier;
    if (shift & vbAltMask)
        m |= Qt::AltModifier;
    return m;
}

bool typesCharacter(int vkCode)
{
    // These are key codes, not characters: 0x61 falls in the keypad range and is not a lowercase
    // 'a'. That range ends at 0x6F, just before F1 (0x70).
    return vkCode == vk::Space || (vkCode >= '0' && vkCode <= '9') || (vkCode >= 'A' && vkCode <= 'Z') ||
           (vkCode >= 0x60 && vkCode <= 0x6F) || (vkCode >= 0xBA && vkCode <= 0xE2);
}
