/*
 * Runs a chain of replaceable procedures ahead of Qt's own event handling. The first SetWindowProc
 * or GetWindowProc for a handle installs an event filter and a bottom procedure. The filter turns
 * an event into a message, calls the current procedure, then reads the Dispatch record that the
 * bottom procedure filled in, to let Qt go on, deliver a changed event or drop it. SendMessage
 * runs the same chain without an event. The state is kept per thread and goes away with its
 * widget.
 */
#include "WindowProc.h"

#include "KeyCodes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>

namespace {

// What the bottom procedure saw of the message being dispatched.
struct Dispatch
{
    bool reachedDefault = false;
    uint32_t msg = 0;
    intptr_t wParam = 0;
    intptr_t lParam = 0;
};

class ProcFilter;

// `current` is the top of the chain; `defaultProc` is kept so that the widget's own handling can
// be put back at any time.
struct ProcState
{
    WndProc current;
    WndProc defaultProc;
    QPointer<ProcFilter> filter;
};

QHash<Hwnd, ProcState> &procStates()
{
    static thread_local QHash<Hwnd, ProcState> map;
    return map;
}

// The record of the innermost dispatch, which lives on its caller's stack. Callers save and
// restore the pointer, so a message sent from inside a procedure does not write into the outer
// record.
thread_local Dispatch *activeDispatch = nullptr;
// Set while a message turned into an event is delivered, so that the filter lets it through.
thread_local int redelivering = 0;

// Packs buttons and modifiers into one number: a left drag with Ctrl held gives 0x1 | 0x8 = 9.
int mouseShift(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    int flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= 0x1;
    if (buttons & Qt::RightButton)
        flags |= 0x2;
    if (mods & Qt::ShiftModifier)
        flags |= 0x4;
    if (mods & Qt::ControlModifier)
        flags |= 0x8;
    return flags;
}

// False means the event has no message here, and the filter then leaves it to Qt.
bool translate(QWidget *w, QEvent *e, uint32_t &msg, intptr_t &wParam, intptr_t &lParam)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(e);
        msg = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
        wParam = vkFromKeyEvent(k);
        lParam = 0;
        return true;
    }
    case QEvent::FocusIn:
        msg = WM_SETFOCUS;
        wParam = 0;
        lParam = 0;
        return true;
    case QEvent::FocusOut: {
        msg = WM_KILLFOCUS;
        QWidget *next = QApplication::focusWidget();
        // 0 when no other widget takes the focus. Otherwise hwndOf numbers the widget on the spot
        // if nobody has asked for its handle before.
        wParam = next == w ? 0 : hwndOf(next);
        lParam = 0;
        return true;
    }
    case QEvent::Leave:
        msg = WM_MOUSELEAVE;
        wParam = lParam = 0;
        return true;
    case QEvent::Move: {
        auto *m = static_cast<QMoveEvent *>(e);
        msg = WM_MOVE;
        wParam = 0;
        // Each half keeps 16 bits: (-8, 20) packs to 0x0014FFF8, and LOWORD then reads 65528, so a
        // reader must cast to a signed 16-bit value to get -8 back.
        lParam = MAKELPARAM(m->pos().x(), m->pos().y());
        return true;
    }
    case QEvent::Resize: {
        auto *r = static_cast<QResizeEvent *>(e);
        msg = WM_SIZE;
        wParam = 0;
        lParam = MAKELPARAM(r->size().width(), r->size().height());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(e);
        const bool right = m->button() == Qt::RightButton;
        if (e->type() == QEvent::MouseMove)
            msg = WM_MOUSEMOVE;
        else if (e->type() == QEvent::MouseButtonPress)
            msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        else
            msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
        // On a release, Qt no longer counts the released button among buttons(), so letting go of
        // the left button alone gives 0.
        wParam = mouseShift(m->buttons(), m->modifiers());
        const QPoint p = m->position().toPoint();
        lParam = MAKELPARAM(p.x(), p.y());
        return true;
    }
    case QEvent::Close:
        msg = WM_CLOSE;
        wParam = lParam = 0;
        return true;
    default:
        return false;
    }
}

// Turns a changed message back into the event it describes and hands it to the widget.
void deliver(QWidget *w, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    // A counter rather than a flag, because a delivered event can lead to another delivery; the
    // filter must stay open until the outermost one returns.
    ++redelivering;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP: {
        if (wParam == 0)
            break; // a key set to 0 is suppressed
        const int qtKey = qtKeyFromVk(int(wParam));
        const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
        // The character the key types, as the keyboard layout would give it for a plain key.
        QString text;
        if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) ||
            qtKey == Qt::Key_Space) {
            // Qt's codes for these keys equal their character codes: Key_A is 0x41, which gives
            // "A" with Shift and "a" without. Other keys go out with empty text.
            text = QChar(qtKey);
            if (!(mods & Qt::ShiftModifier))
                text = text.toLower();
        }
        QKeyEvent ev(msg == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, 0,
                     quint32(wParam), 0, text);
        QApplication::sendEvent(w, &ev);
        break;
    }
    case WM_SETFOCUS: {
        // Sending the event runs the widget's focus handling but does not move the keyboard focus.
        QFocusEvent ev(QEvent::FocusIn);
        QApplication::sendEvent(w, &ev);
        break;
    }
    case WM_KILLFOCUS: {
        QFocusEvent ev(QEvent::FocusOut);
        QApplication::sendEvent(w, &ev);
        break;
    }
    case WM_CLOSE:
        // close() sends a close event of its own, which would come back through the filter as
        // another WM_CLOSE if redelivering were 0.
        w->close();
        break;
    default:
        break; // other messages have no event of their own to deliver
    }
    --redelivering;
}

// Being a child of the widget, the filter dies with it, so the plain m_widget pointer needs
// checking only after a procedure has run.
class ProcFilter : public QObject
{
public:
    ProcFilter(QWidget *w, Hwnd hwnd)
        : QObject(w)
        , m_widget(w)
        , m_hwnd(hwnd)
    {
    }

    // True stops the event here; false lets Qt carry on with it.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_widget || redelivering)
            return false;
        uint32_t msg = 0;
        intptr_t wParam = 0, lParam = 0;
        if (e->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            // The hit test comes before the press: a window that answers "bottom-right border" is
            // sized by the window manager instead of receiving the press.
            if (SendMessage(m_hwnd, WM_NCHITTEST, 0, 0) == HTBOTTOMRIGHT) {
                if (QWindow *win = m_widget->window()->windowHandle())
                    win->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
                return true;
            }
        }
        if (!translate(m_widget, e, msg, wParam, lParam))
            return false;
        const auto it = procStates().constFind(m_hwnd);
        if (it == procStates().constEnd() || !it->current)
            return false;
        // The copy keeps the callable alive if it replaces itself or the state entry goes while it
        // runs.
        const WndProc proc = it->current;
        Dispatch d;
        Dispatch *outer = activeDispatch;
        activeDispatch = &d;
        QPointer<QWidget> guard(m_widget);
        (*proc)(m_hwnd, msg, wParam, lParam);
        activeDispatch = outer;
        // A procedure may delete the widget and this filter with it, so up to this check only
        // locals and the thread's pointer are touched.
        if (!guard)
            return true;
        if (!d.reachedDefault)
            return true; // a procedure kept the message from the window
        // The chain got its arguments by value, so the locals still hold the original message. If
        // a procedure passed key 0x42 on for 0x41, the comparison fails, a new key event is sent
        // and the original stops here.
        if (d.msg == msg && d.wParam == wParam && d.lParam == lParam)
            return false; // unchanged: Qt handles the event itself
        deliver(m_widget, d.msg, d.wParam, d.lParam);
        return true;
    }

private:
    QWidget *m_widget;
    Hwnd m_hwnd;
};

// The bottom procedure acts on nothing itself; it notes what arrived, for eventFilter or
// SendMessage to act on once the chain has returned.
WndProc defaultProcFor(Hwnd hwnd)
{
    return makeWndProc([](Hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam) -> intptr_t {
        // Answered without a record, so a hit test is never delivered to the widget.
        if (msg == WM_NCHITTEST)
            return HTCLIENT;
        // The first arrival counts: a chain that calls the bottom twice still delivers once.
        // Called outside a dispatch, nothing is recorded.
        if (activeDispatch && !activeDispatch->reachedDefault) {
            activeDispatch->reachedDefault = true;
            activeDispatch->msg = msg;
            activeDispatch->wParam = wParam;
            activeDispatch->lParam = lParam;
        }
        return 0;
    });
}

ProcState *ensureState(Hwnd hwnd)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return nullptr;
    auto it = procStates().find(hwnd);
    if (it == procStates().end()) {
        ProcState st;
        st.defaultProc = defaultProcFor(hwnd);
        st.current = st.defaultProc;
        st.filter = new ProcFilter(w, hwnd);
        w->installEventFilter(st.filter);
        QObject::connect(w, &QObject::destroyed, [hwnd] { procStates().remove(hwnd); });
        it = procStates().insert(hwnd, st);
    }
    // Points into the hash, so use it at once: a later insertion or removal may invalidate it.
    return &it.value();
}

} // namespace

WndProc SetWindowProc(Hwnd hwnd, WndProc proc)
{
    ProcState *st = ensureState(hwnd);
    if (!st)
        return {};
    WndProc previous = st->current;
    // An empty `proc` restores the widget's own handling, so `current` is never left empty.
    st->current = proc ? proc : st->defaultProc;
    return previous;
}

WndProc GetWindowProc(Hwnd hwnd)
{
    // Even a mere query installs the filter, so the caller gets a real procedure to keep.
    ProcState *st = ensureState(hwnd);
    return st ? st->current : WndProc{};
}

intptr_t CallWindowProc(const WndProc &proc, Hwnd hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    return proc ? (*proc)(hwnd, msg, wParam, lParam) : 0;
}

intptr_t SendMessage(Hwnd hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    QWidget *w = widgetOf(hwnd);
    if (!w)
        return 0;
    const auto it = procStates().constFind(hwnd);
    // A window nobody has subclassed has no chain, so the message goes straight to the widget.
    if (it == procStates().constEnd() || !it->current) {
        deliver(w, msg, wParam, lParam);
        return msg == WM_NCHITTEST ? HTCLIENT : 0;
    }
    const WndProc proc = it->current;
    Dispatch d;
    Dispatch *outer = activeDispatch;
    activeDispatch = &d;
    QPointer<QWidget> guard(w);
    const intptr_t result = (*proc)(hwnd, msg, wParam, lParam);
    activeDispatch = outer;
    // No Qt event is waiting behind a sent message, so an unchanged one must be delivered too,
    // unlike in the filter.
    if (guard && d.reachedDefault)
        deliver(w, d.msg, d.wParam, d.lParam);
    return result;
}
