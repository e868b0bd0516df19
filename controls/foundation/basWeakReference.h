#pragma once
// Code that holds only a window handle finds the table control behind it: every table control keeps a
// window property "tbv" on its own window from its start to its end. The property holds no reference
// and reads as nothing once the control is gone.

#include "WindowHandle.h"

class QObject;

namespace basWeakReference {

void SetTbvWindowProp(QObject *control, Hwnd hwnd);
void RemoveTbvWindowProp(Hwnd hwnd);
// The control that set the property on the window; nullptr for handle 0 or a window without it.
// TbvFinding.h (controls/table) gives it as a `tbv`.
QObject *TableControlFromHwnd(Hwnd hwnd);

} // namespace basWeakReference
