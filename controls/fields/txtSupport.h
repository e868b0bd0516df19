#pragma once
// Helpers the field controls' sources share.

#include "ComError.h"
#include "Variant.h"

#include <QFont>
#include <QKeyEvent>

#include <cstdint>

// The character code a key press gives the KeyPress event: control characters for Enter, Escape, Tab,
// Backspace and Ctrl with a letter; 0 for a key without a character.
inline int16_t keyAsciiOf(const QKeyEvent *k)
{
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    if ((k->modifiers() & Qt::ControlModifier) && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z)
        return int16_t(k->key() - Qt::Key_A + 1);
    const QString text = k->text();
    return text.isEmpty() || text[0].unicode() < 32 ? 0 : int16_t(text[0].unicode());
}

// The event's buttons as the mouse events pass them: 1 left, 2 right, 4 middle.
inline int16_t mouseButton(Qt::MouseButtons buttons)
{
    int16_t b = 0;
    if (buttons & Qt::LeftButton)
        b |= 1;
    if (buttons & Qt::RightButton)
        b |= 2;
    if (buttons & Qt::MiddleButton)
        b |= 4;
    return b;
}

// The bag keeps these as Integers; a value beyond one is kept rather than lost.
inline Variant integerOrLong(int32_t v)
{
    return v >= INT16_MIN && v <= INT16_MAX ? Variant(int16_t(v)) : Variant(v);
}

// A font in the bag as its text description: the bag keeps no objects.
inline QFont fontOf(const Variant &v, const QFont &fallback)
{
    QFont f;
    return v.vt() == vbString && f.fromString(v.stringValue()) ? f : fallback;
}
