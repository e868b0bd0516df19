#pragma once
// Finding a table control as the concrete `tbv`, for the code above the foundation that needs its
// class (the table control itself, its lookups, the property pages). The foundation finds table
// controls by their sides only (basPimGridTbv.h, basWeakReference.h).

#include "WindowHandle.h"

class QObject;
class tbv;

namespace basPimGrid {

// basPimGrid::AsTableControl, when the control found is a `tbv`.
tbv *AsTbv(QObject *object);
// basPimGrid::FindParentTableControl, when the control found is a `tbv`.
tbv *FindParentTbv(const QObject *objExtender, bool fContainerOnly);

} // namespace basPimGrid

namespace basWeakReference {

// The table control of the window; nullptr for handle 0 or a window without the property.
tbv *TbvFromHwnd(Hwnd hwnd);

} // namespace basWeakReference
