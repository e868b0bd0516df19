#pragma once
// The long work a table control starts: a new order or filter (a requery), Find, the move to the last
// record, the fetch of every row. The data layer waits for the engine with the event loop running
// (ado::LongOperation), so while such work waits, anything the event loop delivers could reach the
// control in the middle of it. LongWork is the control's one guard against that: the work is asked for
// (`admit`), runs inside a `Scope` that shows the control busy, and ends with `finished`; what arrives
// from inside its wait is refused or put off (the list of entry points is in tbv.h).

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QWidget;

class LongWork : public QObject
{
    Q_OBJECT
public:
    enum Kind { NoWork = 0, Requery = 1, Find = 2, MoveToEnd = 3, FetchAll = 4 };
    // Work put off until the end, once each however often it was asked for.
    enum Due { Layout = 1, FirstPaint = 2 };

    explicit LongWork(QWidget *control);
    ~LongWork() override;

    // Long work of the control is going on.
    bool running() const { return m_depth > 0; }
    Kind kind() const { return m_kind; }
    // The caller was reached from inside the wait of the control's long work (a timer, a host's code,
    // an event the input guard lets pass): it must not move, edit or requery now.
    bool reentered() const;
    // A long operation the user asked for (a key, a button, a dialog): false, with a beep, when it was
    // asked for from inside the wait of another one. Never a second run nested in the first.
    bool admit();
    // Work put off until the long work ends; runs at once when none waits.
    void afterWait(Due due, std::function<void()> work);
    // The button that stops long work (the toolbar's Refresh): the mouse reaches it during the wait.
    void setStopButton(QWidget *button);

    // The control's long work from construction to destruction: the pointer shows the hourglass, input
    // to the program that arrives from inside the wait is refused, a close of the window that holds the
    // control and the work put off wait for the end, then `finished` follows. (Outside long work, a
    // wait beneath any call still keeps input from the control's window and its close waits.) A scope inside
    // another (the requery of a filter the user asked for) is part of the outer one. Constructed from inside
    // the wait (a synchronous member called by a host's timer, say) it raises 3711 and nothing runs.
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
    // The long work has ended; ok is false when it ended in an error (which its caller shows).
    void finished(int kind, bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void begin(Kind kind);
    void end(bool ok);
    // The control's window or a window that holds it.
    bool holdsControl(QObject *watched) const;
    // A widget of the window the control is in.
    bool inControlWindow(QObject *watched) const;
    // The closes put off, once no wait runs any more.
    void closeWhenNoWait(int milliseconds);

    QWidget *m_control;
    int m_depth = 0;
    Kind m_kind = NoWork;
    // How many waits turned the event loop when the work began; more means a wait is beneath the caller.
    int m_waitsAtStart = 0;
    int m_pointer = 0;
    std::vector<QPointer<QWidget>> m_closesDue;
    bool m_closeScheduled = false;
    QPointer<QWidget> m_stopButton;
    std::map<Due, std::function<void()>> m_due;
};
