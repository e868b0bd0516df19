#include "LongOperation.h"

#include "ProviderError.h"

#include <QThread>

#include <algorithm>

namespace ado {

QThreadPool &workerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // Work that waits on an engine takes little processor: more threads than cores are no burden,
        // and a count beside a statement stepped aside beside a driver's fetch must not queue.
        p->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

bool LongOperation::canRunEvents()
{
    // Only the application's thread turns an event loop while it waits. A thread of the pool has an
    // event dispatcher too, but no loop of its own to keep alive: work it does for a waiting window
    // (StatementRun) must run straight through, or it would hand the connection to yet another thread
    // and let go of it halfway through the work.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && app->thread()->eventDispatcher();
}

namespace {
thread_local int g_eventsRunInWaits = 0;
}

void LongOperation::runEvents(QEventLoop::ProcessEventsFlags flags)
{
    struct Depth
    {
        Depth() { ++g_eventsRunInWaits; }
        ~Depth() { --g_eventsRunInWaits; }
    } depth;
    QCoreApplication::processEvents(flags, int(stepMilliseconds));
}

int LongOperation::eventsRunInWaits()
{
    return g_eventsRunInWaits;
}

void LongOperation::waitLettingEventsRun(const std::function<bool(int milliseconds)> &arrived)
{
    const bool pumps = canRunEvents();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (pumps && clock.elapsed() >= quietMilliseconds)
            runEvents();
        if (arrived(int(stepMilliseconds)))
            return;
    }
}

LongOperation::LongOperation(CursorData &data, std::shared_ptr<const QObject> owner)
    : m_data(data)
    , m_owner(std::move(owner))
    , m_pumps(canRunEvents())
{
    if (m_data.busy++ == 0)
        m_data.cancelRequested = false;
    m_clock.start();
}

void LongOperation::stopIfCancelled() const
{
    if (cancelled())
        raiseAdo(err::OperationCancelled, QStringLiteral("ADODB.Recordset"));
}

void LongOperation::step()
{
    if (!m_pumps)
        return;
    const qint64 now = m_clock.elapsed();
    if (now < quietMilliseconds || (m_lastPump && now - m_lastPump < stepMilliseconds))
        return;
    runEvents();
    m_lastPump = std::max<qint64>(m_clock.elapsed(), 1);
}

} // namespace ado
