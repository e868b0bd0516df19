#pragma once
// Window handles: the numbers that code written against window handles passes around, keys its
// registries with and stores in node tags. A handle is never reused, so a handle kept after its window
// died finds nothing instead of an unrelated window.

#include <QString>
#include <QtGlobal>

class QWidget;

using Hwnd = qintptr;

// The handle of a widget, given on first request; 0 for no widget.
Hwnd hwndOf(const QWidget *widget);
// The live widget of a handle, or nullptr when there is none (never was, or destroyed).
QWidget *widgetOf(Hwnd hwnd);

// The two written forms the registries use as keys.
inline QString hwndKeyDecimal(Hwnd hwnd)
{
    return QString::number(hwnd);
}
inline QString hwndKeyHex(Hwnd hwnd)
{
    return QString::number(hwnd, 16).toUpper();
}
