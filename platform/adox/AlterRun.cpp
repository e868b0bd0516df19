#include "AlterRun.h"

#include "Connection.h"
#include "Driver.h"
#include "LongOperation.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <future>
#include <thread>

namespace adox {

AlterRun::AlterRun(std::shared_ptr<ado::Connection> connection, AlterStatements statements, QString table,
                   QString schema, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_statements(std::move(statements))
    , m_table(std::move(table))
    , m_schema(std::move(schema))
{
}

AlterRun::~AlterRun() = default;

void AlterRun::cancel()
{
    m_cancelled.store(true);
    if (m_executor && m_aside)
        m_executor->cancel();
}

AlterReport AlterRun::run(const std::vector<AlterChange> &plan)
{
    AlterReport report;
    if (m_running) {
        report.error = ComError(ado::err::StillExecuting,
                                QStringLiteral("The structure of this table is being changed already."),
                                QStringLiteral("ADOX"));
        return report;
    }
    m_running = true;
    m_cancelled.store(false);
    struct Ended
    {
        AlterRun &run;
        ~Ended()
        {
            run.m_running = false;
            run.m_executor = nullptr;
        }
    } ended{*this};

    // A connection of the work's own where the engine gives one; the caller's transaction, if any, is
    // the caller's connection's alone.
    std::shared_ptr<ado::Connection> other;
    const bool pumps = ado::LongOperation::canRunEvents();
    if (pumps) {
        bool inTransaction = true;
        goPastAndClear("a connection that cannot say whether it is in a transaction takes the change itself",
                       [&] { inTransaction = m_connection->openDriver().inTransaction(); });
        if (!inTransaction)
            goPastAndClear("where no second connection can be had the change runs on the caller's own",
                           [&] { other = m_connection->openAnother(); });
    }
    m_aside = bool(other);

    if (!m_aside) {
        AlterExecutor executor(m_connection, m_statements, m_table, m_schema);
        m_executor = &executor;
        executor.setCorrection(m_correction);
        executor.setProgress([this, pumps](int index, int count, const QString &what) {
            emit progress(index, count, what);
            // The window repaints between the changes; the user's input waits, since whatever it started
            // would run inside the change.
            if (pumps)
                ado::LongOperation::runEvents(QEventLoop::ExcludeUserInputEvents);
        });
        emit started(false);
        return executor.run(plan);
    }

    AlterExecutor executor(other, m_statements, m_table, m_schema);
    m_executor = &executor;
    if (m_cancelled.load())
        executor.cancel();
    // Asked on this thread, while the work waits for the answer.
    executor.setCorrection([this](const QString &statement, const ComError &refusal) {
        QString answer;
        if (m_correction)
            QMetaObject::invokeMethod(
                this, [&] { answer = m_correction(statement, refusal); }, Qt::BlockingQueuedConnection);
        return answer;
    });
    executor.setProgress([this](int index, int count, const QString &what) {
        QMetaObject::invokeMethod(
            this, [this, index, count, what] { emit progress(index, count, what); }, Qt::QueuedConnection);
    });
    emit started(true);
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread worker([&] {
        report = executor.run(plan);
        finished.set_value();
    });
    // The thread sleeps between the turns of its event loop, so that the work has the processor.
    while (done.wait_for(std::chrono::milliseconds(ado::LongOperation::stepMilliseconds)) !=
           std::future_status::ready)
        ado::LongOperation::runEvents();
    worker.join();
    // The progress posted last is not shown after the end.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    goPastAndClear("the change is made; a second connection that does not close goes when the program ends",
                   [&] { other->Close(); });
    return report;
}

} // namespace adox
