#pragma once
// A per-thread registry from window handle to the object that subclassed the window, as the modules
// that subclass windows keep it. Entries never own their object and read as absent once the object is
// gone, so a stale entry cannot hand out a dangling pointer.
//
// Attach stores the entry first and then installs the procedure; detach restores the previous
// procedure and then removes the entry, so no message arrives for a window without an entry. A window
// procedure that finds no entry answers 0 and passes nothing on.

#include "WindowHandle.h"
#include "WindowProc.h"

#include <QHash>
#include <QObject>
#include <QPointer>

template<typename T> class WindowRegistry
{
public:
    enum class KeyForm { Decimal, Hex };
    explicit WindowRegistry(KeyForm form = KeyForm::Decimal)
        : m_form(form)
    {
    }

    QString keyOf(Hwnd hwnd) const
    {
        return m_form == KeyForm::Decimal ? hwndKeyDecimal(hwnd) : hwndKeyHex(hwnd);
    }

    // A key already present keeps its first entry.
    void add(Hwnd hwnd, T *object)
    {
        const QString key = keyOf(hwnd);
        if (!m_entries.contains(key))
            m_entries.insert(key, QPointer<T>(object));
    }
    void remove(Hwnd hwnd) { m_entries.remove(keyOf(hwnd)); }
    T *find(Hwnd hwnd) const
    {
        const auto it = m_entries.constFind(keyOf(hwnd));
        return it == m_entries.constEnd() ? nullptr : it->data();
    }
    int count() const { return int(m_entries.size()); }

    // Stores the entry, then replaces the window's procedure by `proc`; returns the previous procedure.
    WndProc attach(Hwnd hwnd, T *object, WndProc proc)
    {
        add(hwnd, object);
        return SetWindowProc(hwnd, std::move(proc));
    }
    // Puts `previous` back when it is set, then removes the entry.
    void detach(Hwnd hwnd, const WndProc &previous)
    {
        if (previous)
            SetWindowProc(hwnd, previous);
        remove(hwnd);
    }

private:
    KeyForm m_form;
    QHash<QString, QPointer<T>> m_entries;
};
