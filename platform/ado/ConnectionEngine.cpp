#include "ConnectionEngine.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "EngineProfile.h"
#include "Property.h"

namespace ado {

namespace {
QString propertyText(Connection &connection, const QString &name)
{
    const Variant v = connection.Properties().Item(name).Value();
    return v.isNull() || v.isEmpty() ? QString() : CStr(v);
}
} // namespace

QString driverName(Connection &connection)
{
    QString provider = connection.Provider();
    if (provider.startsWith(QLatin1String("MSDASQL"), Qt::CaseInsensitive)) {
        QString driver;
        try {
            driver = propertyText(connection, QStringLiteral("Driver Name"));
        } catch (const ComError &e) {
            Err().set(e);
            noteGonePast("a driver that does not give its name is known by its provider", e);
        }
        // unixODBC may give the driver's path; the dialect file lists file names.
        driver = driver.mid(driver.lastIndexOf(QLatin1Char('/')) + 1);
        return QLatin1Char('~') + driver;
    }
    // The Jet provider reads a SQLite file through "Extended Properties=SQLite" (as connections opened
    // that way are stored): such a connection is SQLite's, and takes the SQLite dialect.
    if (provider.startsWith(QLatin1String("Microsoft.Jet"), Qt::CaseInsensitive) ||
        provider.startsWith(QLatin1String("Microsoft.ACE"), Qt::CaseInsensitive)) {
        goPast("a connection whose engine cannot be asked keeps its provider's dialect", [&] {
            if (connection.State() == adStateOpen &&
                propertyText(connection, QStringLiteral("DBMS Name")) == QLatin1String("SQLite"))
                provider = QStringLiteral("SQLite");
        });
    }
    return provider;
}

QString dbmsName(Connection &connection)
{
    QString dbms;
    if (connection.State() == adStateOpen)
        goPast("an engine that does not tell its name is known by its driver name alone",
               [&] { dbms = propertyText(connection, QStringLiteral("DBMS Name")); });
    return dbms;
}

const EngineProfile &profileOf(Connection &connection)
{
    return engineProfile(driverName(connection), dbmsName(connection));
}

} // namespace ado
