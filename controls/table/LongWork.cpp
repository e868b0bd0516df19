#include "LongWork.h"

#include "AdoEnums.h"
#include "ComError.h"
#include "LongOperation.h"
#include "ProviderError.h"
#include "Screen.h"
#include "UserInput.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <utility>

LongWork::LongWork(QWidget *control)
    : QObject(control)
    , m_control(control)
{
    connect(&m_progress, &QTimer::timeout, this, &LongWork::stillWorking);
    // Always watching: a wait can also lie beneath a call that is not long work of the control's (a
    // property whose schema lookup waits), and what arrives then must not close or enter the control.
    if (qApp)
        qApp->installEventFilter(this);
}

LongWork::~LongWork()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void LongWork::setStopButton(QWidget *button)
{
    m_stopButton = button;
}

bool LongWork::reentered() const
{
    return running() && ado::LongOperation::eventsRunInWaits() > m_waitsAtStart;
}

bool LongWork::admit()
{
    if (!reentered() && !m_queued)
        return true;
    QApplication::beep();
    return false;
}

bool LongWork::request(Kind kind, std::function<void()> work, std::function<void(bool ok)> done)
{
    if (!admit())
        return false;
    if (running()) {
        Scope scope(*this, kind);
        const bool ok =
            goPast("the requester's done shows the failure; work without one shows its own", work);
        if (done)
            done(ok);
        return true;
    }
    begin(kind);
    m_queued = true;
    QMetaObject::invokeMethod(
        this, [this, work = std::move(work), done = std::move(done)] { start(work, done); },
        Qt::QueuedConnection);
    return true;
}

void LongWork::start(const std::function<void()> &work, const std::function<void(bool ok)> &done)
{
    // Delivered inside another wait (a fetch step of another control turning the event loop), the work
    // would run nested in that call: it starts once no wait runs.
    if (ado::LongOperation::eventsRunInWaits() > 0) {
        QTimer::singleShot(ado::LongOperation::stepMilliseconds, this,
                           [this, work, done] { start(work, done); });
        return;
    }
    m_queued = false;
    m_waitsAtStart = 0;
    // Whatever the event loop left in Err is not this work's failure.
    Err().Clear();
    const bool ok = goPast("the requester's done shows the failure; work without one shows its own", work);
    const ErrObject failure = Err();
    QPointer<LongWork> alive(this);
    m_answering = true;
    end(ok);
    if (!alive)
        return;
    Err() = failure;
    if (done)
        done(ok);
    Err().Clear();
    if (alive)
        m_answering = false;
}

void LongWork::afterWait(Due due, std::function<void()> work)
{
    if (!running()) {
        work();
        return;
    }
    m_due[due] = std::move(work);
}

LongWork::Scope::Scope(LongWork &work, Kind kind)
    : m_work(work)
    , m_exceptions(std::uncaught_exceptions())
{
    if (work.reentered() || work.m_queued)
        ado::raiseAdo(ado::err::StillExecuting, QStringLiteral("tbv"));
    work.begin(kind);
}

LongWork::Scope::~Scope()
{
    m_work.end(std::uncaught_exceptions() == m_exceptions);
}

void LongWork::begin(Kind kind)
{
    if (m_depth++ > 0)
        return;
    m_kind = kind;
    m_waitsAtStart = ado::LongOperation::eventsRunInWaits();
    m_pointer = Screen::MousePointer();
    Screen::setMousePointer(Screen::vbHourglass);
    m_progress.start(progressMilliseconds);
    emit started(int(kind));
}

void LongWork::end(bool ok)
{
    if (--m_depth > 0)
        return;
    m_progress.stop();
    Screen::setMousePointer(m_pointer);
    const Kind kind = m_kind;
    m_kind = NoWork;
    // What was put off runs from the event loop, as it would have, and sees the state the work left;
    // not here, where the caller's error may still be on its way.
    for (auto &[which, work] : std::exchange(m_due, {}))
        QTimer::singleShot(0, m_control, std::move(work));
    m_control->update();
    emit finished(int(kind), ok);
    closeWhenNoWait(0);
}

void LongWork::closeWhenNoWait(int milliseconds)
{
    if (m_closesDue.empty() || m_closeScheduled)
        return;
    m_closeScheduled = true;
    QTimer::singleShot(milliseconds, this, [this] {
        m_closeScheduled = false;
        if (ado::LongOperation::eventsRunInWaits() > 0 || running() || m_answering) {
            closeWhenNoWait(ado::LongOperation::stepMilliseconds);
            return;
        }
        // A close asked for meanwhile is asked for again, now that the control is in a state to answer
        // it (an edit to save, a question to ask).
        for (const QPointer<QWidget> &window : std::exchange(m_closesDue, {}))
            if (window)
                window->close();
    });
}

bool LongWork::holdsControl(QObject *watched) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    return w && (w == m_control || w->isAncestorOf(m_control));
}

namespace {

// The window the user sees a widget in: its child window inside a multiple-document window (whose other
// children are windows of their own), else its top-level window.
QWidget *ownWindow(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(p))
            return p;
    return w->window();
}

} // namespace

bool LongWork::inControlWindow(QObject *watched) const
{
    auto *w = qobject_cast<QWidget *>(watched);
    return w && ownWindow(w) == ownWindow(m_control);
}

bool LongWork::eventFilter(QObject *watched, QEvent *event)
{
    // Only what the event loop delivers from inside a wait or before a request's work starts; what the
    // work itself sends passes.
    const int waits = ado::LongOperation::eventsRunInWaits();
    if (waits == 0 && !m_queued)
        return false;
    // During the control's own long work, from its request on, and during another wait (whose caller may
    // be the control all the same), the control's window is not entered. The rest of the program answers
    // meanwhile: its menus, its other windows and dialogs; what they ask of the control meets its guards
    // (`admit`, a `Scope` refused with 3711).
    const bool ownWork = running() && (m_queued || waits > m_waitsAtStart);
    // The stop button takes the mouse during the control's own work, once it runs: stopping it is what
    // it is for.
    const bool stop = ownWork && !m_queued && m_stopButton && watched == m_stopButton.data() &&
                      (event->type() == QEvent::MouseButtonPress ||
                       event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove);
    const bool refused = !stop && watched->isWidgetType() && inControlWindow(watched);
    switch (forms::userInputOf(event)) {
    case forms::UserInput::Asking:
        if (event->type() == QEvent::Shortcut) {
            // An action's shortcut (the sort command, Close) may act on the control's window, which the
            // menu bar's and another window's own shortcuts do not: refused during the control's own work.
            if (!ownWork || (watched->isWidgetType() && !inControlWindow(watched)))
                return false;
        } else if (!refused) {
            return false;
        } else if (ownWork && !m_queued && event->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
                   static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            // Esc in the control's window stops its work, as the stop button does.
            emit stopAsked();
            return true;
        }
        // A key or click would move, edit or ask for more work in the middle of this one: refused, and
        // the user hears it.
        QApplication::beep();
        return true;
    case forms::UserInput::Following:
        return refused;
    case forms::UserInput::None:
        break;
    }
    switch (event->type()) {
    case QEvent::Close:
        if (!holdsControl(watched))
            return false;
        // The window (and with it the control) would go while a call of the control may wait beneath:
        // it waits for the end of the wait, then closes as it would have.
        event->ignore();
        m_closesDue.emplace_back(static_cast<QWidget *>(watched));
        if (!ownWork)
            closeWhenNoWait(ado::LongOperation::stepMilliseconds);
        return true;
    default:
        return false;
    }
}
