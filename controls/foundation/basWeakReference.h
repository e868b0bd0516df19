#pragma once
// Code that holds only a window handle finds the table control behind it: every table control keeps a
// window property "tbv" on its own window from its start to its end. The property holds no reference
// and reads as nothing once the control is gone.

#include "WindowHandle.h"

class tbv;

namespace basWeakReference {

void SetTbvWindowProp(tbv *control, Hwnd hwnd);
void RemoveTbvWindowProp(Hwnd hwnd);
// The table control of the window; nullptr for handle 0 or a window without the property.
tbv *TbvFromHwnd(Hwnd hwnd);

} // namespace basWeakReference
