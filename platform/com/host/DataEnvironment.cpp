/*
 * Holds connections, commands and recordsets under names and serves the recordsets as data
 * members. The three collections share one class that stores plain QObject pointers; the typed add
 * methods fix what goes in, and the typed getters cast it back on the way out. Collections count
 * from 1 while the data member interface counts from 0, so that interface shifts the index.
 */
#include "DataEnvironment.h"

#include "ComError.h"
#include "Command.h"
#include "Connection.h"
#include "Conversions.h"
#include "Recordset.h"

namespace {
constexpr int adErrItemNotFound = 3265;

[[noreturn]] void raiseItemNotFound()
{
    throw ComError(
        adErrItemNotFound,
        QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                       "ordinal."));
}
} // namespace

// Text selects by name and anything else by position, so 2 returns m_items[1]. Failure raises
// error 3265 and never returns null.
std::shared_ptr<QObject> DataEnvironmentItems::find(const Variant &index) const
{
    if (index.vt() == vbString) {
        for (const auto &[name, item] : m_items)
            if (name.compare(index.stringValue(), Qt::CaseInsensitive) == 0)
                return item;
        raiseItemNotFound();
    }
    const int32_t n = CLng(index);
    if (n < 1 || n > Count())
        raiseItemNotFound();
    return m_items[size_t(n - 1)].second;
}

QString DataEnvironmentItems::name(int index) const
{
    if (index < 1 || index > Count())
        raiseItemNotFound();
    return m_items[size_t(index - 1)].first;
}

void DataEnvironmentItems::add(const QString &name, std::shared_ptr<QObject> item)
{
    const bool taken = std::any_of(m_items.begin(), m_items.end(), [&](const auto &entry) {
        return entry.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    // Names are compared without case because find stops at the first such match, which would
    // leave a second entry reachable by number only. A null item also gives error 5.
    if (name.isEmpty() || taken || !item)
        raiseError(vbErr::InvalidProcedureCall);
    m_items.emplace_back(name, std::move(item));
}

DataEnvironment::DataEnvironment(QObject *parent)
    : QObject(parent)
{
    m_connections.setObjectName(QStringLiteral("Connections"));
    m_commands.setObjectName(QStringLiteral("Commands"));
    m_recordsets.setObjectName(QStringLiteral("Recordsets"));
}

DataEnvironment::~DataEnvironment() = default;

void DataEnvironment::addConnection(const QString &name, std::shared_ptr<ado::Connection> connection)
{
    m_connections.add(name, std::move(connection));
}

void DataEnvironment::addCommand(const QString &name, std::shared_ptr<ado::Command> command)
{
    m_commands.add(name, std::move(command));
}

void DataEnvironment::addRecordset(const QString &name, std::shared_ptr<ado::Recordset> recordset)
{
    m_recordsets.add(name, std::move(recordset));
}

std::shared_ptr<ado::Connection> DataEnvironment::Connection(const Variant &index) const
{
    // The cast is unchecked and relies on the collection holding only objects that came in through
    // addConnection; the same goes for the two getters below.
    return std::static_pointer_cast<ado::Connection>(m_connections.find(index));
}

std::shared_ptr<ado::Command> DataEnvironment::Command(const Variant &index) const
{
    return std::static_pointer_cast<ado::Command>(m_commands.find(index));
}

std::shared_ptr<ado::Recordset> DataEnvironment::Recordset(const Variant &index) const
{
    return std::static_pointer_cast<ado::Recordset>(m_recordsets.find(index));
}

std::shared_ptr<ado::Recordset> DataEnvironment::getDataMember(const QString &bstrDM)
{
    // With no recordsets at all, the default member raises error 3265 as an unknown name does.
    if (bstrDM.isEmpty())
        return Recordset(Variant(int32_t(1)));
    return Recordset(Variant(bstrDM));
}

int DataEnvironment::getDataMemberCount()
{
    return m_recordsets.Count();
}

QString DataEnvironment::getDataMemberName(int lIndex)
{
    // Checked here so that a bad index gives error 9, where name() would raise 3265. Index 0 then
    // becomes item 1.
    if (lIndex < 0 || lIndex >= m_recordsets.Count())
        raiseError(vbErr::SubscriptOutOfRange);
    return m_recordsets.name(lIndex + 1);
}
