/*
 * Keeps named object references per window in a per-thread map, by handle and then by name.
 */
#include "WindowProps.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {
using PropMap = QHash<QString, QPointer<QObject>>;

QHash<Hwnd, PropMap> &props()
{
    static thread_local QHash<Hwnd, PropMap> map;
    return map;
}
} // namespace

bool SetProp(Hwnd hwnd, const QString &name, QObject *value)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return false;
    auto it = props().find(hwnd);
    if (it == props().end()) {
        it = props().insert(hwnd, {});
        // Connected only when the window's map is made, so one clean-up serves all its properties.
        QObject::connect(w, &QObject::destroyed, [hwnd] { props().remove(hwnd); });
    }
    // Setting a name again replaces its value.
    it->insert(name, value);
    return true;
}

QObject *GetProp(Hwnd hwnd, const QString &name)
{
    const auto it = props().constFind(hwnd);
    if (it == props().constEnd())
        return nullptr;
    // nullptr can mean a name never set or an object since destroyed.
    return it->value(name).data();
}

QObject *RemoveProp(Hwnd hwnd, const QString &name)
{
    auto it = props().find(hwnd);
    if (it == props().end())
        return nullptr;
    QObject *held = it->value(name).data();
    it->remove(name);
    return held;
}
