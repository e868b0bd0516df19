#pragma once
// One engine, whole: what its SQL looks like and what its structure statements do (DialectFacts), the
// section of the dialect file its terms come from, how its scripts are split and around which statements
// it commits by itself, how a stored column of it is changed, and the keywords that carry a password in its
// connection string, and what the connection dialog offers for it. Each engine's profile is written beside
// its driver and listed where the drivers are made (providers/Providers.cpp); the program asks a connection's
// profile by its driver name (and, for a driver the list does not name, by the engine behind it), and every
// caller above the data layer asks a fact of it, never which engine it is.

#include "ConnectionFields.h"
#include "DialectFacts.h"
#include "SqlLexis.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ado {

struct EngineProfile
{
    // How a stored column's name, type and nullability are changed (adox::Table::ChangeColumn).
    enum class ColumnChangeRoute {
        None,    // not offered: the change is refused with the engine's name
        InPlace, // ALTER TABLE's RENAME COLUMN, then ALTER COLUMN ... TYPE ... USING and SET/DROP NOT NULL:
                 // PostgreSQL
        Rebuild, // a new table with the changed definition, the rows copied with their row ids: SQLite
        Restate, // one CHANGE statement that restates the whole column: MySQL and MariaDB
    };

    // The engine as messages name it ("SQLite", "PostgreSQL", "MySQL"...); empty for an unknown provider.
    QString name;
    // The driver names it is known by (Connection::Provider, "~" and the ODBC driver's file name).
    QStringList driverNames;
    // Words of the DBMS name a driver reports that make an unnamed driver's connection this engine's
    // (an ODBC driver whose file name is not listed): "SQLite", "PostgreSQL", "MySQL" and "MariaDB".
    QStringList dbmsNames;
    DialectFacts facts;
    // The section of the dialect file (Sql.ini) whose terms it speaks, without its "SQL_"; empty: the
    // generic section.
    QString sqlSection;
    // How the SQL editor splits its scripts: MySQL's lexis (a backslash escaping in a literal as the
    // session's sql_mode says); none: as the driver splits a text it runs.
    std::optional<provider::SqlLexis> scriptLexis;
    // The first words of the statements around which the engine commits by itself (MySQL and MariaDB:
    // changes of structure, grants, locks...), temporary tables excepted; empty: every statement stays in
    // the transaction it ran in.
    QStringList implicitCommitWords;
    ColumnChangeRoute columnChangeRoute = ColumnChangeRoute::None;
    // The keywords of its connection string that carry a password, beside ADO's "Password".
    QStringList passwordKeywords;
    // The kinds of connection the connection dialog offers for it (none: reached only through ODBC or a
    // string written by hand).
    connstr::ConnectionOffers connectionOffers;

    // The engine commits around some statements by itself, so a failed script may leave some behind.
    bool commitsDdlImplicitly() const { return !implicitCommitWords.isEmpty(); }
    // The engine commits by itself before and after this statement.
    bool commitsImplicitly(const QString &statement) const;
    // Its scripts are read with "#" comments and BEGIN ... END bodies (MySQL's lexis).
    bool hashComments() const { return scriptLexis && scriptLexis->mysqlComments; }
};

// Every engine's profile, in the order the drivers are listed (defined beside the drivers' factory, in
// providers/Providers.cpp).
const std::vector<EngineProfile> &engineProfiles();

// The profile of a driver name; where the list does not name it, the profile of the engine behind it by
// the DBMS name its driver reports; else the profile of any other provider (standard SQL, nothing known of
// its engine). A provider that opens files of several engines (Jet) takes the profile of the engine behind
// it with its own reading rule (DialectFacts::memoByLength).
const EngineProfile &engineProfile(const QString &driverName, const QString &dbmsName = QString());

// The keywords that carry a password in any engine's connection string, ADO's "Password" among them.
const QStringList &passwordKeywords();

} // namespace ado
