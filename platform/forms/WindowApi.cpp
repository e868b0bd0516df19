/*
 * Carries out window-manager calls on the widget behind a handle. Each function looks the widget
 * up first and, when there is none, answers 0, false or the point unchanged. Nothing is stored
 * here between calls.
 */
#include "WindowApi.h"

#include <QWidget>

Hwnd SetParentWindow(Hwnd hwnd, Hwnd parent)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return 0;
    const Hwnd previous = hwndOf(w->parentWidget());
    QWidget *p = parent ? widgetOf(parent) : nullptr;
    if (parent && !p)
        return 0;
    // Read before setParent, which hides the widget; the state is put back at the end.
    const bool visible = w->isVisible();
    if (p) {
        // The position of a top-level window is in screen coordinates: at (300, 200), over a
        // parent whose origin is at (100, 150), it becomes (200, 50). A child's position is
        // carried over as it is.
        const QPoint pos = w->isWindow() ? p->mapFromGlobal(w->pos()) : w->pos();
        w->setParent(p, Qt::Widget);
        w->move(pos);
    } else {
        // The screen position must be taken while the old parent still defines it.
        const QPoint global = w->parentWidget() ? w->mapToGlobal(QPoint()) : w->pos();
        w->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        w->move(global);
    }
    w->setVisible(visible);
    return previous;
}

Hwnd GetParentWindow(Hwnd hwnd)
{
    QWidget *w = widgetOf(hwnd);
    return w ? hwndOf(w->parentWidget()) : 0;
}

bool MoveWindow(Hwnd hwnd, int x, int y, int width, int height, bool repaint)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return false;
    w->setGeometry(x, y, width, height);
    if (repaint)
        w->update();
    return true;
}

bool ShowWindow(Hwnd hwnd, int command)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return false;
    const bool wasVisible = w->isVisible();
    switch (command) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMINIMIZED:
        w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->showNormal();
        break;
    default:
        w->show();
        break;
    }
    // The result is the visibility before the call, not success: false means hidden until now or
    // no such window.
    return wasVisible;
}

bool IsZoomed(Hwnd hwnd)
{
    QWidget *w = widgetOf(hwnd);
    return w && w->isMaximized();
}

bool IsWindowVisible(Hwnd hwnd)
{
    QWidget *w = widgetOf(hwnd);
    return w && w->isVisible();
}

QPoint ClientToScreen(Hwnd hwnd, QPoint point)
{
    QWidget *w = widgetOf(hwnd);
    return w ? w->mapToGlobal(point) : point;
}

bool SetFocusWindow(Hwnd hwnd)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return false;
    w->setFocus(Qt::OtherFocusReason);
    return true;
}
