#pragma once
// Statements of a connection run to their end aside, so that the window that asked for them keeps
// painting and answering while the engine works, and the user can stop them.
//
//   ado::StatementRun work(connection);
//   QObject::connect(&work, &ado::StatementRun::progress, ...);   // "statement n of m"
//   const ado::StatementRun::Outcome o = work.run(statements);    // a Cancel button calls work.cancel()
//
// The contract:
// - All or nothing: two or more statements run in a transaction of their own, or inside a savepoint when
//   the connection is in a transaction already; a failure or a Cancel undoes what they did (an engine
//   that commits by itself around a change of structure, as MariaDB does, keeps what it committed: the
//   outcome names the statement that failed, the caller tells which stayed). A single statement runs
//   alone; the engine undoes a statement it stopped.
// - Where: on a thread of the application's pool where the engine's session can go there
//   (`Driver::worksAside`), with the caller's thread running its event loop meanwhile in turns of at
//   most `LongOperation::stepMilliseconds` (after `LongOperation::quietMilliseconds`), counted by
//   `LongOperation::eventsRunInWaits` so handlers can tell. Elsewhere (or on a thread without an event
//   loop) on the caller's thread, the event loop turning between statements.
// - The connection is held meanwhile (`Driver::holdAside`): whatever reaches its driver from another
//   thread waits at the driver's entry points until the statements have ended; `Connection::runsAside`
//   is true, and a second run on the same connection is refused with 3711.
// - Progress: `progress(n, m)` on the caller's thread when statement n of m has started (at most once a
//   turn of the event loop; not for a single statement).
// - Cancel: `cancel`, from a handler run meanwhile on the caller's thread, asks the engine to stop the
//   statement that runs (`Driver::interrupt`: PostgreSQL's cancel request, ODBC's SQLCancel, SQLite's
//   interrupt) and starts no further one. An engine that cannot stop a statement finishes it first.
// - The outcome: never raised; a failure is also recorded in the connection's Errors. Raises only when
//   the run cannot start: 3704 for a closed connection, 3711 for a second run.
// - The object must outlive `run`; destroying it while it runs waits for the end.

#include "ComError.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ado {

class Connection;
class Driver;

class StatementRun : public QObject
{
    Q_OBJECT
public:
    struct Outcome
    {
        bool ok = true;
        bool cancelled = false;        // stopped by cancel (the statements' work undone)
        int64_t affected = 0;          // records the statements changed, when they all ran
        int failed = 0;                // the number (from 1) of the statement that failed or was stopped
        QString statement;             // its text
        std::optional<ComError> error; // the engine's description of the failure
        QStringList notices;           // what the engine said of the statements that is no error
    };

    explicit StatementRun(std::shared_ptr<Connection> connection, QObject *parent = nullptr);
    ~StatementRun() override;

    Outcome run(const QStringList &statements);
    void cancel();
    bool running() const { return m_running; }
    bool cancelRequested() const { return m_cancel->load(); }

    // Statements run all or nothing on the driver, on the calling thread: `before(n)`, called before
    // statement n (from 1) and, for two or more, with 0 before their work is kept, returns false to stop
    // them (raising 3712). Raises the failure, the work undone. Connection::runScript and the work aside
    // both run this.
    static int64_t runAllOrNothing(Driver &driver, const QStringList &statements, int isolationLevel,
                                   const std::function<bool(int)> &before = {});

    // Any work on the connection's driver run as `run` runs its statements, where and with the hold and
    // the turns said above: `between`, given to the work, is for it to call between its steps (it turns
    // the event loop there when the work runs here, and does nothing aside); `beforeTurn` is called on
    // this thread before each turn of the event loop. The work's failure passes on; raises 3704 and 3711
    // as `run` does. `cancel` stops what runs on the connection's driver; the work itself looks at
    // `cancelRequested` between its steps. An alter of a table's structure runs its executor this way.
    void runWork(const std::function<void(const std::function<void()> &between)> &work,
                 const std::function<void()> &beforeTurn = {});

signals:
    void progress(int statement, int count);

private:
    // Raises 3704 for a closed connection, 3711 while a run holds it.
    static void startable(Connection &connection);

    std::shared_ptr<Connection> m_connection;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_running = false;
};

} // namespace ado
