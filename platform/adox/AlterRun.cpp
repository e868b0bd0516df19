#include "AlterRun.h"

#include "Connection.h"
#include "Driver.h"
#include "LongOperation.h"
#include "StatementRun.h"

#include <QCoreApplication>
#include <QMetaObject>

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
    // A second connection its engine cannot use from another thread would take the change here, where
    // the correction asked of this thread could not be answered.
    if (other && !other->openDriver().worksAside())
        other.reset();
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
    // The thread, the connection's hold and the turns of the event loop are those of statements run aside.
    ado::StatementRun aside(other);
    try {
        aside.runWork([&](const std::function<void()> &) { report = executor.run(plan); });
    } catch (const ComError &e) {
        // The work's own connection refused to start it.
        report.error = e;
    }
    // The progress posted last is not shown after the end.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    goPastAndClear("the change is made; a second connection that does not close goes when the program ends",
                   [&] { other->Close(); });
    return report;
}

} // namespace adox
