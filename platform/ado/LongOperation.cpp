#include "LongOperation.h"

#include "ProviderError.h"

#include <QThread>

namespace ado {

LongOperation::LongOperation(CursorData &data, std::shared_ptr<const QObject> owner)
    : m_data(data)
    , m_owner(std::move(owner))
    , m_pumps(QCoreApplication::instance() && QThread::currentThread()->eventDispatcher())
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
    QCoreApplication::processEvents(QEventLoop::AllEvents, int(stepMilliseconds));
    m_lastPump = std::max<qint64>(m_clock.elapsed(), 1);
}

} // namespace ado
