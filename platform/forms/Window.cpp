/*
 * Makes a Qt widget from a class name and puts a signal in front of its message handling. Create
 * builds the widget, takes its handle and attaches a procedure that finds the Window in a
 * per-thread registry. For a message, windowProc emits the signal, then stops or calls the
 * previous procedure. Destroy undoes the attachment before it deletes the widget, and both Create
 * and the destructor go through it.
 */
#include "Window.h"

#include "DateTimePicker.h"
#include "StatusBar.h"
#include "ToolbarWindow.h"
#include "WindowRegistry.h"

#include <QPushButton>
#include <QSlider>

namespace {
WindowRegistry<Window> &registry()
{
    static thread_local WindowRegistry<Window> r(WindowRegistry<Window>::KeyForm::Decimal);
    return r;
}

QWidget *makeWidget(const QString &className, const QString &text, uint32_t style, QWidget *parent)
{
    if (className.compare(QLatin1String("Button"), Qt::CaseInsensitive) == 0)
        return new QPushButton(text, parent);
    if (className.compare(QLatin1String("ToolbarWindow32"), Qt::CaseInsensitive) == 0)
        return new ToolbarWindow(parent, style & 0xFFFF);
    if (className.compare(QLatin1String("msctls_statusbar32"), Qt::CaseInsensitive) == 0)
        return new StatusBar(parent);
    if (className.compare(QLatin1String("SysDateTimePick32"), Qt::CaseInsensitive) == 0)
        return new DateTimePicker(parent, int(style & 0xFFFF));
    if (className.compare(QLatin1String("msctls_trackbar32"), Qt::CaseInsensitive) == 0)
        return new QSlider(Qt::Horizontal, parent);
    return nullptr;
}
} // namespace

Window::Window(QObject *parent)
    : QObject(parent)
{
}

Window::~Window()
{
    Destroy();
}

QWidget *Window::widget() const
{
    return m_widget;
}

Hwnd Window::Create(uint32_t exStyle, const QString &className, const QString &text, uint32_t style, int x,
                    int y, int width, int height, Hwnd parent)
{
    Destroy();
    QWidget *p = parent ? widgetOf(parent) : nullptr;
    // A parent handle without a live widget creates nothing, rather than a stray top-level window.
    if (parent && !p)
        return 0;
    QWidget *w = makeWidget(className, text, style, p);
    if (!w)
        return 0;
    w->setGeometry(x, y, width, height);
    w->setVisible(style & WS_VISIBLE);
    m_widget = w;
    m_hwnd = hwndOf(w);
    const Hwnd h = m_hwnd;
    QPointer<Window> self(this);
    // The procedure captures the handle, not this object: a copy kept by a later subclasser finds
    // no entry once the Window is gone, and answers 0.
    m_previous = registry().attach(
        h, this, makeWndProc([h](Hwnd hw, uint32_t msg, intptr_t wp, intptr_t lp) -> intptr_t {
            Window *owner = registry().find(h);
            if (!owner)
                return 0;
            return owner->windowProc(hw, msg, wp, lp);
        }));
    return m_hwnd;
}

intptr_t Window::windowProc(Hwnd hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    int handled = 0;
    WndProc previous = m_previous; // the handler may destroy this object
    emit Message(handled, msg, wParam, lParam);
    // Stopping here keeps the message from the bottom procedure, which is how the event filter
    // learns to swallow it.
    if (handled)
        return 0;
    return CallWindowProc(previous, hwnd, msg, wParam, lParam);
}

void Window::Destroy()
{
    if (!m_hwnd)
        return;
    // Detaching comes first, so that messages sent while the widget is being deleted no longer
    // raise the signal.
    registry().detach(m_hwnd, m_previous);
    m_previous.reset();
    // The widget may have died with its parent; the QPointer is then null and delete does nothing.
    delete m_widget.data();
    m_hwnd = 0;
}
