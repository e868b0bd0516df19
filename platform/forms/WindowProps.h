#pragma once
// Window properties: named values stored on a window, as code that holds only a window handle uses to
// find the object behind it. The value is an uncounted reference to a QObject that reads as nullptr once
// the object is gone, and the properties go away with their window.

#include "WindowHandle.h"

#include <QString>

class QObject;

// False when the handle has no live window.
bool SetProp(Hwnd hwnd, const QString &name, QObject *value);
QObject *GetProp(Hwnd hwnd, const QString &name);
// Removes the property and returns what it held.
QObject *RemoveProp(Hwnd hwnd, const QString &name);
