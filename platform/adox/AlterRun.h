#pragma once
// A change of structure run aside, so that the window that asked for it keeps painting and answering
// meanwhile and the user can stop it:
//
//   adox::AlterRun work(connection, statements, table);
//   QObject::connect(&work, &adox::AlterRun::progress, ...);   // "change n of m"
//   work.setCorrection(...);                                     // asked on this thread
//   const adox::AlterReport report = work.run(plan);            // a Cancel button calls work.cancel()
//
// Where the engine gives a second connection to the same database (ado::Connection::openAnother) and the
// caller's is in no transaction, the plan runs there as statements run aside (ado::StatementRun::runWork:
// a thread of the pool, the second connection held by it, the calling thread turning its event loop in
// turns of at most LongOperation::stepMilliseconds, counted by LongOperation::eventsRunInWaits): whatever
// the window does meanwhile on its own connection is apart from the change, and Cancel stops the
// statement that runs. Elsewhere (an engine with no second connection,
// a transaction of the caller's) the plan runs on the caller's connection and thread, the event loop
// turning between its changes with the user's input held back, and Cancel is not offered
// (`cancellable`). The correction of a refused statement and the progress are called on the calling
// thread either way; while the correction is asked, the work waits for its answer.

#include "AlterExecutor.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace adox {

class AlterRun : public QObject
{
    Q_OBJECT
public:
    AlterRun(std::shared_ptr<ado::Connection> connection, AlterStatements statements, QString table,
             QString schema = {}, QObject *parent = nullptr);
    ~AlterRun() override;

    void setCorrection(AlterExecutor::Correction correction) { m_correction = std::move(correction); }
    // Runs the plan and returns its report; never raises (a connection that cannot be had is the
    // report's error).
    AlterReport run(const std::vector<AlterChange> &plan);
    // Stops the work where it runs aside; elsewhere nothing.
    void cancel();
    bool running() const { return m_running; }
    // Whether the work runs aside and Cancel can stop it; known once `started` was emitted.
    bool cancellable() const { return m_aside; }

signals:
    // The work has started; `cancellable` as above.
    void started(bool cancellable);
    // Change `index` (from 0) of `count` is being made.
    void progress(int index, int count, const QString &what);

private:
    std::shared_ptr<ado::Connection> m_connection;
    AlterStatements m_statements;
    QString m_table;
    QString m_schema;
    AlterExecutor::Correction m_correction;
    AlterExecutor *m_executor = nullptr;
    bool m_running = false;
    bool m_aside = false;
    std::atomic<bool> m_cancelled{false};
};

} // namespace adox
