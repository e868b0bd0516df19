#include "Dialect.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Property.h"

Dialect::Dialect()
    : m_facts(&ado::providerDialect(QString()))
{
}

Dialect::Dialect(const QString &driverName, const QString &dbmsName)
    : m_driverName(driverName)
    , m_facts(&ado::providerDialect(driverName, dbmsName))
{
}

Dialect Dialect::of(ado::Connection &connection)
{
    QString dbms;
    if (connection.State() == ado::adStateOpen)
        goPast("an engine that does not tell its name is known by its driver name alone", [&] {
            const Variant v = connection.Properties().Item(QStringLiteral("DBMS Name")).Value();
            dbms = v.isNull() || v.isEmpty() ? QString() : CStr(v);
        });
    return Dialect(ado::driverName(connection), dbms);
}
