#pragma once
// Which engine a connection reaches and what it does: the one place the program asks. The data layer's
// table of dialect facts (ado::DialectFacts) answers by the connection's driver name, else by the engine
// behind it; the connection's dialect object (COConnection) keeps one of these beside the section of the
// dialect file its SQL terms come from. Callers ask here, by connection, never by a provider's name.

#include "DialectFacts.h"

#include <QString>

namespace ado {
class Connection;
}

class Dialect
{
public:
    // A provider the table does not hold: standard SQL, nothing known of its engine.
    Dialect();
    Dialect(const QString &driverName, const QString &dbmsName);
    // The connection's driver name (DataBases::DriverName) and, when it is open, the engine behind it.
    static Dialect of(ado::Connection &connection);

    const QString &driverName() const { return m_driverName; }
    const ado::DialectFacts &facts() const { return *m_facts; }
    ado::DialectFacts::Engine engine() const { return m_facts->engine; }

    // Oracle (either provider): unquoted names are upper case, objects are described in its data
    // dictionary (ALL_SOURCE, ALL_SEQUENCES...).
    bool isOracle() const { return is(ado::DialectFacts::Engine::Oracle); }
    // MySQL or MariaDB: "#" comments, DELIMITER lines, backslashes in literals by the session's mode.
    bool speaksMySql() const { return is(ado::DialectFacts::Engine::MySQL); }
    // SQLite, whichever way its file was opened (directly, through the file provider or ODBC).
    bool isSqlite() const { return is(ado::DialectFacts::Engine::SQLite); }
    bool isPostgreSql() const { return is(ado::DialectFacts::Engine::PostgreSQL); }
    // An Access (Jet) database: its saved queries are procedures, views included.
    bool isJet() const { return is(ado::DialectFacts::Engine::Jet); }
    // SQL Server: its procedures rowset names each procedure with ";" and its group number.
    bool isSqlServer() const { return is(ado::DialectFacts::Engine::SqlServer); }
    // Advantage: its catalogs rowset names its data dictionary, which is no level of the tree.
    bool isAdvantage() const { return is(ado::DialectFacts::Engine::Advantage); }

private:
    bool is(ado::DialectFacts::Engine engine) const { return m_facts->engine == engine; }

    QString m_driverName;
    const ado::DialectFacts *m_facts;
};
