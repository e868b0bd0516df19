#include "StatementRun.h"

#include "Connection.h"
#include "Driver.h"
#include "LongOperation.h"
#include "ProviderError.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>

#include <future>
#include <thread>

namespace ado {

namespace {

// What the work and the caller's wait share: the work may end after the object that started it.
struct Shared
{
    std::atomic<int> current{0};
};

} // namespace

StatementRun::StatementRun(std::shared_ptr<Connection> connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_cancel(std::make_shared<std::atomic<bool>>(false))
{
}

StatementRun::~StatementRun()
{
    // The caller's run is deeper on the stack than the handler that destroys this: it ends first, so
    // nothing is left to wait for here but the engine, which is told to stop.
    if (m_running)
        cancel();
}

int64_t StatementRun::runAllOrNothing(Driver &d, const QStringList &statements, int isolationLevel,
                                      const std::function<bool(int)> &before)
{
    auto next = [&](int n) {
        if (before && !before(n))
            raiseAdo(err::OperationCancelled, QStringLiteral("ADODB.Connection"));
    };
    if (statements.size() == 1) {
        next(1);
        d.noteStatementRun(statements.first());
        return d.runStatement(statements.first(), {});
    }
    // Outside a transaction the statements get one of their own: a savepoint there would not hold on
    // an engine that commits each statement by itself (ODBC's autocommit). An engine that cannot undo a
    // statement (no savepoints) refuses at its savepoint, 3251, rather than running halfway.
    const bool own = !d.inTransaction() && d.supports(FeatureSavepoints) && d.supports(FeatureTransactions);
    const QString savepoint = QStringLiteral("ado_script");
    int64_t affected = 0;
    if (own)
        d.beginTransaction(isolationLevel);
    else
        d.savepoint(savepoint);
    try {
        for (int i = 0; i < statements.size(); ++i) {
            next(i + 1);
            d.noteStatementRun(statements.at(i));
            affected += d.runStatement(statements.at(i), {});
        }
        // A cancel that came while the last statement ran (an engine may finish a statement it was
        // asked to stop) still undoes the work.
        next(0);
        if (own)
            d.commitTransaction();
        else
            d.releaseSavepoint(savepoint);
    } catch (...) {
        try {
            if (!own)
                d.rollbackToSavepoint(savepoint);
            else if (d.inTransaction())
                d.rollbackTransaction();
        } catch (const ComError &) {
            // The engine may have ended the transaction itself; nothing of it stays either way.
        }
        throw;
    }
    return affected;
}

void StatementRun::cancel()
{
    if (!m_running)
        return;
    m_cancel->store(true);
    // Stops the statement the engine runs now; one between statements is caught before it starts.
    if (Driver *d = m_connection ? m_connection->driver() : nullptr)
        d->interrupt();
}

void StatementRun::startable(Connection &cn)
{
    cn.openDriver();
    if (cn.m_runsAside)
        cn.fail(ProviderError(err::StillExecuting, adoErrorText(err::StillExecuting),
                              QStringLiteral("ADODB.Connection"), QString(), 0));
}

StatementRun::Outcome StatementRun::run(const QStringList &statements)
{
    // Kept here: a handler run meanwhile may destroy this object.
    const std::shared_ptr<Connection> connection = m_connection;
    startable(*connection);
    if (statements.isEmpty())
        return {};
    const std::shared_ptr<Driver> driver = connection->sharedDriver();
    const auto shared = std::make_shared<Shared>();
    const int count = int(statements.size());
    const int isolation = connection->IsolationLevel();
    const std::shared_ptr<std::atomic<bool>> cancel = m_cancel;
    Outcome o;
    int shown = 0;
    QPointer<StatementRun> self(this);
    // What the engine said before is no word on these statements.
    driver->takeNotices();
    runWork(
        [&, driver, statements, isolation, cancel, shared](const std::function<void()> &between) {
            int n = 0;
            try {
                o.affected = runAllOrNothing(*driver, statements, isolation, [&](int i) {
                    // 0: the statements have run, the work is about to be kept.
                    if (i > 0) {
                        n = i;
                        shared->current.store(i);
                        between();
                    }
                    return !cancel->load();
                });
            } catch (const ComError &e) {
                o.ok = false;
                o.failed = n;
                o.statement = statements.value(n - 1);
                o.error = e;
                o.cancelled = cancel->load();
            }
        },
        [&] {
            const int n = shared->current.load();
            if (count > 1 && n != shown && self) {
                shown = n;
                emit progress(n, count);
            }
        });
    o.notices = driver->takeNotices();
    if (o.error) {
        connection->Errors().Clear();
        connection->Errors().add(*o.error);
    }
    return o;
}

void StatementRun::runWork(const std::function<void(const std::function<void()> &between)> &work,
                           const std::function<void()> &beforeTurn)
{
    // Kept here: a handler run meanwhile may destroy this object.
    const std::shared_ptr<Connection> connection = m_connection;
    Connection &cn = *connection;
    startable(cn);
    const std::shared_ptr<Driver> driver = cn.sharedDriver();
    m_cancel->store(false);

    struct Running
    {
        QPointer<StatementRun> run;
        Connection &cn;
        Running(StatementRun *r, Connection &c)
            : run(r)
            , cn(c)
        {
            run->m_running = true;
            cn.m_runsAside = true;
        }
        ~Running()
        {
            if (run)
                run->m_running = false;
            cn.m_runsAside = false;
        }
    } running(this, cn);

    QElapsedTimer clock;
    clock.start();
    if (!driver->worksAside() || !LongOperation::canRunEvents()) {
        // Here, the event loop turning between the work's steps.
        qint64 lastTurn = 0;
        work([&] {
            const qint64 now = clock.elapsed();
            if (now < LongOperation::quietMilliseconds || now - lastTurn < LongOperation::stepMilliseconds ||
                !LongOperation::canRunEvents())
                return;
            if (beforeTurn)
                beforeTurn();
            LongOperation::runEvents();
            lastTurn = clock.elapsed();
        });
        return;
    }
    // What the work and this thread's wait share: the work may end after this call was left by a
    // handler that destroyed the object.
    auto taken = std::make_shared<std::promise<void>>();
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> held = taken->get_future();
    std::future<void> ended = done->get_future();
    auto job = [driver, &work, taken, done] {
        driver->holdAside(true);
        taken->set_value();
        try {
            work([] {});
        } catch (...) {
            driver->holdAside(false);
            done->set_exception(std::current_exception());
            return;
        }
        driver->holdAside(false);
        done->set_value();
    };
    // A full pool would keep the work waiting with the window: a thread of its own then.
    std::thread own;
    if (!workerPool().tryStart(job))
        own = std::thread(job);
    // Nothing else runs here until the work holds the connection, so no use of it from here can be under
    // way when the work begins.
    held.wait();
    while (ended.wait_for(std::chrono::milliseconds(LongOperation::stepMilliseconds)) !=
           std::future_status::ready) {
        if (clock.elapsed() < LongOperation::quietMilliseconds)
            continue;
        if (beforeTurn)
            beforeTurn();
        LongOperation::runEvents();
    }
    if (own.joinable())
        own.join();
    ended.get();
}

} // namespace ado
