/*
 * Keeps a control's pointer as a property on its window, under one name shared by setter, remover
 * and finder, for lookup by handle.
 */
#include "basWeakReference.h"

#include "WindowProps.h"

namespace basWeakReference {

namespace {
const QString propertyName = QStringLiteral("tbv");
}

void SetTbvWindowProp(QObject *control, Hwnd hwnd)
{
    SetProp(hwnd, propertyName, control);
}

void RemoveTbvWindowProp(Hwnd hwnd)
{
    RemoveProp(hwnd, propertyName);
}

QObject *TableControlFromHwnd(Hwnd hwnd)
{
    if (hwnd == 0)
        return nullptr;
    return GetProp(hwnd, propertyName);
}

} // namespace basWeakReference
