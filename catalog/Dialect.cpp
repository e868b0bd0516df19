/*
 * Looks up the engine profile for a connection's names and keeps a pointer, never null, that
 * copies of Dialect share.
 */
#include "Dialect.h"

#include "ConnectionEngine.h"

Dialect::Dialect()
    : m_profile(&ado::engineProfile(QString()))
{
}

Dialect::Dialect(const QString &driverName, const QString &dbmsName)
    : m_driverName(driverName)
    , m_profile(&ado::engineProfile(driverName, dbmsName))
{
}

Dialect Dialect::of(ado::Connection &connection)
{
    return Dialect(ado::driverName(connection), ado::dbmsName(connection));
}
