// The engines reached through the ODBC driver manager as the data layer knows them without it: their
// profiles, asked at start by the connection dialog and the statements, before the driver's module loads.
#include "EngineProfile.h"
#include "ProviderSupport.h"
#include "Providers.h"

namespace ado {

namespace {
const QStringList &odbcPasswordKeywords()
{
    static const QStringList words{QStringLiteral("PWD"), QStringLiteral("PASSWORD")};
    return words;
}

// MySQL's and MariaDB's scripts: "#" comments, BEGIN ... END bodies, and the statements around which the
// server commits by itself.
void speaksMySqlScripts(EngineProfile &p)
{
    p.scriptLexis = provider::mysqlLexis();
    p.implicitCommitWords = {QStringLiteral("CREATE"),  QStringLiteral("ALTER"),     QStringLiteral("DROP"),
                             QStringLiteral("RENAME"),  QStringLiteral("TRUNCATE"),  QStringLiteral("GRANT"),
                             QStringLiteral("REVOKE"),  QStringLiteral("LOCK"),      QStringLiteral("UNLOCK"),
                             QStringLiteral("ANALYZE"), QStringLiteral("OPTIMIZE"),  QStringLiteral("REPAIR"),
                             QStringLiteral("INSTALL"), QStringLiteral("UNINSTALL"), QStringLiteral("FLUSH")};
}
} // namespace

// MySQL and MariaDB through their ODBC drivers.
EngineProfile mysqlProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::MySQL;
    f.quotePrefix = QStringLiteral("`");
    f.quoteSuffix = QStringLiteral("`");
    f.catalogSeparator = QStringLiteral(".");
    f.nullSafeEquals = QStringLiteral("<=>");
    f.invalidChars = QStringLiteral("`");
    f.invalidStartingChars = QStringLiteral("0123456789");
    // Characters, whatever the ODBC driver tells of the bytes a name may take in the widest character set.
    f.maxIdentifierLength = 64;
    f.hasCatalogs = true;
    f.rowValueLists = true;
    f.caseFreeOrder = QStringLiteral("CAST(LOWER(%1) AS BINARY)");
    f.autoNumberKey = QStringLiteral("INTEGER AUTO_INCREMENT PRIMARY KEY");
    f.autoNumberColumn = QStringLiteral("INTEGER AUTO_INCREMENT");
    f.limitClause = true;
    f.insertAllDefaults = QStringLiteral("() VALUES ()");
    f.countsChangedRowsOnly = true;
    f.ownColumnChange = true;
    f.textType = 200;
    f.memoType = 201;
    f.keyTextLength = 768;
    f.typeNames = {{QStringLiteral("Memo"), QStringLiteral("LONGTEXT")},
                   {QStringLiteral("Boolean"), QStringLiteral("BOOL")},
                   {QStringLiteral("Byte"), QStringLiteral("TINYINT UNSIGNED")},
                   {QStringLiteral("Currency"), QStringLiteral("DECIMAL(19,4)")},
                   {QStringLiteral("AutoNumber"), QStringLiteral("INT AUTO_INCREMENT")},
                   {QStringLiteral("Date"), QStringLiteral("DATETIME")}};
    f.columnRename = DialectFacts::Rename::InChange;
    f.columnChange = DialectFacts::ColumnChange::Change;
    f.columnKeyInOneStatement = true;
    f.structureByShow = true;
    f.dropForeignKey = QStringLiteral("DROP FOREIGN KEY ");
    f.typeListOmitsFractionAndWidth = true;
    p.name = QStringLiteral("MySQL");
    // MariaDB's and MySQL's ODBC drivers by their file names; any other file that reaches either engine
    // is known by the DBMS name it reports.
    p.driverNames = {QStringLiteral("~myodbc3.dll"), QStringLiteral("~libmaodbc.so"),
                     QStringLiteral("~libmyodbc8w.so"), QStringLiteral("~libmyodbc8a.so")};
    p.dbmsNames = {QStringLiteral("MySQL"), QStringLiteral("MariaDB")};
    p.sqlSection = QStringLiteral("MySQL");
    speaksMySqlScripts(p);
    p.columnChangeRoute = EngineProfile::ColumnChangeRoute::Restate;
    p.passwordKeywords = odbcPasswordKeywords();
    return p;
}

// MySQL through its older ODBC driver, of which only the type codes are known.
EngineProfile olderMysqlProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::MySQL;
    f.textType = 200;
    f.typeListOmitsFractionAndWidth = true;
    p.name = QStringLiteral("MySQL");
    p.driverNames = {QStringLiteral("~myodbc.dll")};
    speaksMySqlScripts(p);
    p.passwordKeywords = odbcPasswordKeywords();
    return p;
}

// A SQLite file reached through the SQLite ODBC driver: SQLite's facts, with the terms of its own section.
EngineProfile sqliteOdbcProfile()
{
    EngineProfile p = sqliteProfile();
    p.name = QStringLiteral("SQLite");
    p.driverNames = {QStringLiteral("~libsqlite3odbc.so")};
    p.dbmsNames.clear();
    p.sqlSection = QStringLiteral("SQLiteODBC");
    p.passwordKeywords = odbcPasswordKeywords();
    // Reached through the ODBC offers of the connection dialog, not the file offer of SQLite's own driver.
    p.connectionOffers.clear();
    return p;
}

} // namespace ado
