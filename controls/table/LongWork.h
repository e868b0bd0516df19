#pragma once
// The long work a table control starts: a new order or filter (a requery), Find, the move to the last
// record, the fetch of every row. The data layer waits for the engine with the event loop running
// (ado::LongOperation), so while such work waits, anything the event loop delivers could reach the
// control in the middle of it. LongWork is the control's one guard against that. What the user asks for
// (a key, a button, a dialog's OK) is a `request`: taken or refused at once, the control shows it is
// busy and the caller returns; the work runs from the event loop afterwards and ends with `finished`
// and the requester's completion. The synchronous members a host calls run their work in a `Scope` and
// wait for it. What arrives between a request and its end is refused or put off (the list of entry
// points is in tbv.h).

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

class QWidget;

class LongWork : public QObject
{
    Q_OBJECT
public:
    // AwaitKeys: a move past the records counted so far while the engine still sorts the rest aside.
    enum Kind { NoWork = 0, Requery = 1, Find = 2, MoveToEnd = 3, FetchAll = 4, AwaitKeys = 5 };
    // Work put off until the end, once each however often it was asked for.
    enum Due { Layout = 1, FirstPaint = 2 };
    // How often `stillWorking` comes while the work goes on; tests set 1 to see it at every turn of a wait.
    static inline int progressMilliseconds = 100;

    explicit LongWork(QWidget *control);
    ~LongWork() override;

    // Long work of the control is going on.
    bool running() const { return m_depth > 0; }
    Kind kind() const { return m_kind; }
    // The caller was reached from inside the wait of the control's long work (a timer, a host's code,
    // an event the input guard lets pass): it must not move, edit or requery now.
    bool reentered() const;
    // A request was taken and its work has not started yet.
    bool queued() const { return m_queued; }
    // A long operation or a key that may lead to one, asked for by the user or a host's code: false,
    // with a beep, while a request waits for its start or when it was asked for from inside the wait of
    // long work. Never a second run nested in the first, nor one before the first.
    bool admit();
    // Long work the user asked for: refused like `admit`. Taken, the control is busy from now on (the
    // hourglass, input refused) and the call returns; `work` runs from the event loop afterwards, never
    // inside another wait, as the control's long work of `kind`. At its end `finished` follows, then
    // `done` (when given) with ok false when the work raised, whose error is in Err for `done` to show.
    // Asked for by the running work itself (the move to the end scrolls the scroller to its end), the
    // work runs at once as part of it.
    bool request(Kind kind, std::function<void()> work, std::function<void(bool ok)> done = {});
    // Work put off until the long work ends; runs at once when none waits.
    void afterWait(Due due, std::function<void()> work);
    // The button that stops long work (the toolbar's Refresh): the mouse reaches it during the wait.
    void setStopButton(QWidget *button);

    // The control's long work from construction to destruction: the pointer shows the hourglass, input
    // to the control's window that arrives from inside the wait is refused (the rest of the program
    // answers: its menus, its other windows, its dialogs), a close of the window that holds the
    // control and the work put off wait for the end, then `finished` follows. (Outside long work, a
    // wait beneath any call still keeps input from the control's window and its close waits.) A scope inside
    // another (the requery of a filter the user asked for) is part of the outer one. Constructed from inside
    // the wait (a synchronous member called by a host's timer, say) or while a request waits for its
    // start, it raises 3711 and nothing runs.
    class Scope
    {
    public:
        Scope(LongWork &work, Kind kind);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        LongWork &m_work;
        int m_exceptions;
    };

signals:
    // The control has become busy with long work of this kind (a request taken, or a scope begun).
    void started(int kind);
    // Esc was pressed in the control's window while its own work waits: the control stops the work where
    // it can, as its stop button does.
    void stopAsked();
    // Comes every progressMilliseconds while the long work goes on, from inside its waits too: the
    // control moves its progress picture, so that the user sees the work is alive.
    void stillWorking();
    // The long work has ended; ok is false when it ended in an error (which its caller shows).
    void finished(int kind, bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void begin(Kind kind);
    void end(bool ok);
    // A request's work, from the event loop.
    void start(const std::function<void()> &work, const std::function<void(bool ok)> &done);
    // The control's window or a window that holds it.
    bool holdsControl(QObject *watched) const;
    // A widget of the window the control is in.
    bool inControlWindow(QObject *watched) const;
    // The closes put off, once no wait runs any more.
    void closeWhenNoWait(int milliseconds);

    QWidget *m_control;
    int m_depth = 0;
    Kind m_kind = NoWork;
    bool m_queued = false;
    // A request's `done` runs: its window is not closed under it.
    bool m_answering = false;
    // How many waits turned the event loop when the work began; more means a wait is beneath the caller.
    int m_waitsAtStart = 0;
    int m_pointer = 0;
    std::vector<QPointer<QWidget>> m_closesDue;
    bool m_closeScheduled = false;
    QPointer<QWidget> m_stopButton;
    QTimer m_progress;
    std::map<Due, std::function<void()>> m_due;
};
