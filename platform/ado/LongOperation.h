#pragma once
// A long operation on a recordset's rows (a fetch of every row, Sort, Filter, Find). While it goes on,
// calls that would change the rows are refused (3711), the asynchronous fetch waits, and Cancel asks it
// to stop. Once it has taken a while it lets its thread's event loop run between its steps, and a wait
// that cannot be cut into steps (one engine statement, one sort) runs on another thread, so that the
// window never freezes.

#include "CursorData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace ado {

// The threads the data layer's own work runs on (a statement stepped aside while the window waits, a
// count on another connection, a driver's fetch): a pool of its own, apart from the application's global
// pool, where Qt's painting hands out parts of large fills and waits for them. A long statement on a
// thread of that pool held a paint of the window until it ended (on one core, the whole pool). Its
// threads stay once started, keeping their memory between operations, which a large sort would
// otherwise ask of the system again each time.
QThreadPool &workerPool();

class LongOperation
{
public:
    // How long an operation goes on before it lets the event loop run; tests set 0 to see it at once.
    static inline qint64 quietMilliseconds = 50;
    // How long the event loop waits at most between two turns meanwhile.
    static constexpr qint64 stepMilliseconds = 15;

    // Whether this thread is the application's, with an event loop that can run while something waits.
    static bool canRunEvents();
    // One turn of this thread's event loop (at most stepMilliseconds), as every wait of the data layer
    // takes it: what runs meanwhile can tell by `eventsRunInWaits` that a wait is beneath it.
    static void runEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // How many waits of this thread are turning its event loop now: a handler that finds more than when
    // its own long work began has been reached from inside that work's wait.
    static int eventsRunInWaits();
    // Waits until `arrived(milliseconds)`, which may itself wait up to that long for what it looks for,
    // says it is there, letting the event loop run between its looks once the wait has lasted the quiet
    // time (at once when it is 0). For a wait on the engine that cannot be cut into steps.
    static void waitLettingEventsRun(const std::function<bool(int milliseconds)> &arrived);

    LongOperation(CursorData &data, std::shared_ptr<const QObject> owner);
    ~LongOperation() { --m_data.busy; }
    LongOperation(const LongOperation &) = delete;
    LongOperation &operator=(const LongOperation &) = delete;

    bool cancelled() const { return m_data.cancelRequested; }
    // Raises 3712 once Cancel was asked for.
    void stopIfCancelled() const;
    // Between two steps.
    void step();
    bool canGoAside() const { return m_pumps; }
    // Runs `job` on another thread of the data layer's pool while the event loop runs here (where it
    // can run at all).
    template<typename F> auto aside(F &&job) -> decltype(job())
    {
        using Result = decltype(job());
        if (!m_pumps)
            return job();
        std::promise<Result> promise;
        std::future<Result> result = promise.get_future();
        workerPool().start([&promise, &job] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    job();
                    promise.set_value();
                } else {
                    promise.set_value(job());
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        });
        while (result.wait_for(std::chrono::milliseconds(stepMilliseconds)) != std::future_status::ready)
            runEvents();
        return result.get();
    }

private:
    CursorData &m_data;
    std::shared_ptr<const QObject> m_owner; // the recordset outlives the events run meanwhile
    const bool m_pumps;
    QElapsedTimer m_clock;
    qint64 m_lastPump = 0;
};

} // namespace ado
