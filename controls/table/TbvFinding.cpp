/*
 * Narrows what the general finders return to the concrete class; qobject_cast gives nullptr both
 * when nothing was found and when the control is of another class.
 */
#include "TbvFinding.h"

#include "basPimGridTbv.h"
#include "basWeakReference.h"
#include "tbv.h"

namespace basPimGrid {

tbv *AsTbv(QObject *object)
{
    return qobject_cast<tbv *>(AsTableControl(object));
}

tbv *FindParentTbv(const QObject *objExtender, bool fContainerOnly)
{
    return qobject_cast<tbv *>(FindParentTableControl(objExtender, fContainerOnly));
}

} // namespace basPimGrid

namespace basWeakReference {

tbv *TbvFromHwnd(Hwnd hwnd)
{
    return qobject_cast<tbv *>(TableControlFromHwnd(hwnd));
}

} // namespace basWeakReference
