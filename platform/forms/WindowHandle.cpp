/*
 * Numbers widgets on request and finds them again: hwndOf writes the number on the widget as a
 * property and enters it in a per-thread map, which widgetOf reads.
 */
#include "WindowHandle.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <atomic>

namespace {
const char *const handleProperty = "_fq_hwnd";

std::atomic<Hwnd> nextHandle{0x10000};

QHash<Hwnd, QPointer<QWidget>> &handles()
{
    static thread_local QHash<Hwnd, QPointer<QWidget>> map;
    return map;
}
} // namespace

Hwnd hwndOf(const QWidget *widget)
{
    if (!widget)
        return 0;
    const QVariant stored = widget->property(handleProperty);
    if (stored.isValid())
        return stored.value<Hwnd>();
    auto *w = const_cast<QWidget *>(widget);
    // Handles run 0x10000, 0x10004, 0x10008 and so on. The counter is atomic because threads share
    // it, while a handle resolves on the thread that first asked for it.
    const Hwnd handle = nextHandle.fetch_add(4);
    w->setProperty(handleProperty, QVariant::fromValue<Hwnd>(handle));
    handles().insert(handle, w);
    QObject::connect(w, &QObject::destroyed, [handle] { handles().remove(handle); });
    return handle;
}

QWidget *widgetOf(Hwnd hwnd)
{
    const auto it = handles().constFind(hwnd);
    return it == handles().constEnd() ? nullptr : it->data();
}
