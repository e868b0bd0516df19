/*
 * Wraps a date picker window, made by class name, and forwards the host's calls to the widget
 * inside it. Create builds the window and passes the widget's signals on; picker() looks the
 * widget up afresh on each call and gives null when there is none. Members that go through live()
 * then raise error 5, while setFormat and setUpDown do nothing.
 */
#include "dtp.h"

#include "ComError.h"
#include "Conversions.h"
#include "DateTimePicker.h"
#include "OleColor.h"
#include "Window.h"
#include "WindowApi.h"

dtp::dtp(QObject *parent)
    : QObject(parent)
{
}

dtp::~dtp()
{
    Destroy();
}

void dtp::Create(int32_t style, int32_t x, int32_t y, int32_t width, int32_t height, Hwnd hWndParent)
{
    // A second Create replaces the first picker. m_parent stays 0 until creation has succeeded,
    // and Destroy takes 0 as nothing to do.
    delete m_window;
    m_window = new Window(this);
    m_parent = 0;
    if (!m_window->Create(0, QStringLiteral("SysDateTimePick32"), QString(), uint32_t(style), x, y, width,
                          height, hWndParent))
        return;
    m_parent = hWndParent;
    if (DateTimePicker *p = picker()) {
        connect(p, &DateTimePicker::KeyDown, this, &dtp::KeyDown);
        connect(p, &DateTimePicker::CloseUp, this, &dtp::CloseUp);
    }
}

void dtp::Destroy()
{
    if (!m_parent)
        return;
    if (m_window)
        m_window->Destroy();
    m_parent = 0;
}

DateTimePicker *dtp::picker() const
{
    return m_window ? qobject_cast<DateTimePicker *>(m_window->widget()) : nullptr;
}

DateTimePicker *dtp::live() const
{
    DateTimePicker *p = picker();
    if (!p)
        throw ComError(vbErr::InvalidProcedureCall);
    return p;
}

void dtp::setCalendarBackColor(int32_t color)
{
    const QColor c = colorFromOle(color);
    if (!c.isValid())
        throw ComError(vbErr::InvalidProcedureCall);
    live()->setCalendarBackColor(c);
}

Variant dtp::Value() const
{
    return live()->Value();
}

void dtp::setValue(const Variant &value)
{
    live()->setValue(value);
}

void dtp::Move(const Variant &left, const Variant &top, const Variant &width, const Variant &height)
{
    MoveWindow(hwnd(), CLng(left), CLng(top), CLng(width), CLng(height), true);
}

void dtp::setFormat(int32_t style)
{
    // Only the low 16 bits, which Windows leaves to the control class, are passed on: 0x50000009
    // arrives as 0x0009.
    if (style != 0)
        if (DateTimePicker *p = picker())
            p->setStyle(style & 0xFFFF);
}

void dtp::setCustomFormat(const QString &format)
{
    live()->setCustomFormat(format);
}

void dtp::setUpDown(bool upDown)
{
    if (DateTimePicker *p = picker())
        p->setUpDown(upDown);
}

Hwnd dtp::hwnd() const
{
    return m_window ? m_window->hwnd() : 0;
}

void dtp::SetFocus()
{
    SetFocusWindow(hwnd());
}
