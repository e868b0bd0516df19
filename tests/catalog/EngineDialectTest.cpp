// Which engine a connection reaches, asked of the one registry by driver name and the engine behind it,
// and of each engine's connection opened into the model's tree.

#include "CConnection.h"
#include "COConnection.h"
#include "ConnectionsTree.h"
#include "DataBases.h"
#include "Dialect.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Global;

namespace {

using EngineKind = ado::DialectFacts::Engine;

TEST(EngineDialect, DriverNamesAndTheEngineBehindThemTellTheEngine)
{
    const struct
    {
        const char *driver, *dbms;
        EngineKind engine;
        bool designsInBlock;
        const char *section;
    } cases[] = {
        {"SQLite", "SQLite", EngineKind::SQLite, false, "SQL_SQLite"},
        {"PostgreSQL", "PostgreSQL", EngineKind::PostgreSQL, false, "SQL_PostgreSQL"},
        // MariaDB's and MySQL's drivers by whatever file name, known by the engine they reach.
        {"~libmaodbc.so", "MariaDB", EngineKind::MySQL, false, "SQL_MySQL"},
        {"~libmyodbc8w.so", "MySQL", EngineKind::MySQL, false, "SQL_MySQL"},
        {"~libmaodbc3.so", "10.11.6-MariaDB", EngineKind::MySQL, false, "SQL_MySQL"},
        {"~myodbc3.dll", "", EngineKind::MySQL, false, "SQL_MySQL"},
        {"~libsqlite3odbc.so", "SQLite", EngineKind::SQLite, false, "SQL_SQLiteODBC"},
        // The file provider is the engine of the file it opened, its own where that is an Access file.
        {"Microsoft.Jet.OLEDB.4.0", "SQLite", EngineKind::SQLite, false, "SQL_SQLite"},
        {"Microsoft.Jet.OLEDB.4.0", "", EngineKind::Jet, false, "SQL_Jet"},
        // Both Oracle providers reach Oracle, whatever engine a stand-in runs; only Oracle's own runs a
        // design in a block.
        {"OraOLEDB.Oracle.1", "SQLite", EngineKind::Oracle, true, "SQL_Oracle"},
        {"MSDAORA.1", "", EngineKind::Oracle, false, "SQL_Oracle"},
        {"SQLOLEDB.1", "Microsoft SQL Server", EngineKind::SqlServer, false, "SQL_"},
        {"Advantage.OLEDB.1", "", EngineKind::Advantage, false, "SQL_"},
        {"~libunknown.so", "", EngineKind::Other, false, "SQL_"},
        {"", "", EngineKind::Other, false, "SQL_"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " / " + c.dbms);
        const Dialect d(QString::fromLatin1(c.driver), QString::fromLatin1(c.dbms));
        EXPECT_EQ(d.engine(), c.engine);
        EXPECT_EQ(d.driverName(), QString::fromLatin1(c.driver));
        EXPECT_EQ(d.sqlIniSection(), QString::fromLatin1(c.section));
        // Each fact the program decides by holds for the engines it was written for, and for no other.
        EXPECT_EQ(d.describesObjectsInDictionary(), c.engine == EngineKind::Oracle);
        EXPECT_EQ(d.speaksMySqlScripts(), c.engine == EngineKind::MySQL);
        EXPECT_EQ(d.commitsDdlImplicitly(), c.engine == EngineKind::MySQL);
        EXPECT_EQ(d.makesDatabaseFiles(), c.engine == EngineKind::SQLite);
        EXPECT_EQ(d.triggersTakeTheirTablesSchema(), c.engine == EngineKind::PostgreSQL);
        EXPECT_EQ(d.queriesAreProcedures(), c.engine == EngineKind::Jet);
        EXPECT_EQ(d.numbersProcedureNames(), c.engine == EngineKind::SqlServer);
        EXPECT_EQ(d.catalogsNameItsDictionary(), c.engine == EngineKind::Advantage);
        EXPECT_EQ(d.facts().designsInBlock, c.designsInBlock);
    }
    // What callers ask by a bare driver name answers the same.
    EXPECT_EQ(DataBases::FolderText(QStringLiteral("3"), QStringLiteral("Microsoft.Jet.OLEDB.4.0")),
              QStringLiteral("Procedures"));
    EXPECT_EQ(DataBases::FolderText(QStringLiteral("3"), QStringLiteral("SQLite")),
              QStringLiteral("Functions"));
}

// The section each engine's profile names is in the dialect file the program ships with it.
TEST(EngineDialect, EveryProfilesSectionIsInTheDialectFile)
{
    QFile file(COConnection::dialectFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QStringList sections;
    static const QRegularExpression header(QStringLiteral("^\\[(SQL_[^\\]]*)\\]\\s*$"),
                                           QRegularExpression::MultilineOption);
    for (auto m = header.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();)
        sections << m.next().captured(1);
    ASSERT_TRUE(sections.contains(QStringLiteral("SQL_")));
    for (const ado::EngineProfile &p : ado::engineProfiles())
        for (const QString &driver : p.driverNames)
            EXPECT_TRUE(sections.contains(Dialect(driver, QString()).sqlIniSection()))
                << driver.toStdString();
}

using EngineDialectOfConnection = ModelTreeOnEngine;

// A connection opened into the tree keeps the engine it reaches with its dialect; the scribbling-block,
// which has none, is no engine's.
TEST_P(EngineDialectOfConnection, TheTreesConnectionKnowsItsEngine)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    TreeNode *c = openModelConnection(*m_tree, connectionString(), engine);
    CConnection connection(c);
    const Dialect &d = connection.dialect();
    const EngineKind expected = engine.startsWith(QLatin1String("SQLite"))       ? EngineKind::SQLite
                                : engine.startsWith(QLatin1String("PostgreSQL")) ? EngineKind::PostgreSQL
                                                                                 : EngineKind::MySQL;
    EXPECT_EQ(d.engine(), expected);
    EXPECT_EQ(d.driverName(), DataBases::DriverName(*connection.AdoConnection()));
    EXPECT_EQ(connection.DBDriver(), d.driverName());
    EXPECT_EQ(connection.IsDatabaseFile(), expected == EngineKind::SQLite);
    EXPECT_EQ(&connection.Profile(), &d.profile());
    EXPECT_EQ(connection.Profile().commitsDdlImplicitly(), expected == EngineKind::MySQL);

    m_tree->NewConScribble();
    CConnection scribble(m_tree->scribbleNode());
    EXPECT_ANY_THROW(scribble.dialect());
    EXPECT_FALSE(scribble.IsDatabaseFile());
    EXPECT_FALSE(scribble.Profile().commitsDdlImplicitly());
    EXPECT_EQ(scribble.Profile().facts.engine, EngineKind::Other);
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineDialectOfConnection, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<::Engine> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
