#include "basWeakReference.h"

#include "WindowProps.h"
#include "tbv.h"

namespace basWeakReference {

namespace {
const QString propertyName = QStringLiteral("tbv");
}

void SetTbvWindowProp(tbv *control, Hwnd hwnd)
{
    SetProp(hwnd, propertyName, control);
}

void RemoveTbvWindowProp(Hwnd hwnd)
{
    RemoveProp(hwnd, propertyName);
}

tbv *TbvFromHwnd(Hwnd hwnd)
{
    if (hwnd == 0)
        return nullptr;
    return qobject_cast<tbv *>(GetProp(hwnd, propertyName));
}

} // namespace basWeakReference
