// Which engine a connection reaches, asked of the one registry by driver name and the engine behind it,
// and of each engine's connection opened into the model's tree.

#include "CConnection.h"
#include "ConnectionsTree.h"
#include "DataBases.h"
#include "Dialect.h"
#include "OracleText.h"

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
    } cases[] = {
        {"SQLite", "SQLite", EngineKind::SQLite, false},
        {"PostgreSQL", "PostgreSQL", EngineKind::PostgreSQL, false},
        // MariaDB's and MySQL's drivers by whatever file name, known by the engine they reach.
        {"~libmaodbc.so", "MariaDB", EngineKind::MySQL, false},
        {"~libmyodbc8w.so", "MySQL", EngineKind::MySQL, false},
        {"~myodbc3.dll", "", EngineKind::MySQL, false},
        {"~libsqlite3odbc.so", "SQLite", EngineKind::SQLite, false},
        // The file provider is the engine of the file it opened, its own where that is an Access file.
        {"Microsoft.Jet.OLEDB.4.0", "SQLite", EngineKind::SQLite, false},
        {"Microsoft.Jet.OLEDB.4.0", "", EngineKind::Jet, false},
        // Both Oracle providers reach Oracle, whatever engine a stand-in runs; only Oracle's own runs a
        // design in a block.
        {"OraOLEDB.Oracle.1", "SQLite", EngineKind::Oracle, true},
        {"MSDAORA.1", "", EngineKind::Oracle, false},
        {"SQLOLEDB.1", "Microsoft SQL Server", EngineKind::SqlServer, false},
        {"Advantage.OLEDB.1", "", EngineKind::Advantage, false},
        {"~libunknown.so", "", EngineKind::Other, false},
        {"", "", EngineKind::Other, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " / " + c.dbms);
        const Dialect d(QString::fromLatin1(c.driver), QString::fromLatin1(c.dbms));
        EXPECT_EQ(d.engine(), c.engine);
        EXPECT_EQ(d.driverName(), QString::fromLatin1(c.driver));
        EXPECT_EQ(d.isOracle(), c.engine == EngineKind::Oracle);
        EXPECT_EQ(d.speaksMySql(), c.engine == EngineKind::MySQL);
        EXPECT_EQ(d.isSqlite(), c.engine == EngineKind::SQLite);
        EXPECT_EQ(d.isPostgreSql(), c.engine == EngineKind::PostgreSQL);
        EXPECT_EQ(d.isJet(), c.engine == EngineKind::Jet);
        EXPECT_EQ(d.isSqlServer(), c.engine == EngineKind::SqlServer);
        EXPECT_EQ(d.isAdvantage(), c.engine == EngineKind::Advantage);
        EXPECT_EQ(d.facts().designsInBlock, c.designsInBlock);
    }
    // What callers ask by a bare driver name answers the same.
    EXPECT_TRUE(OracleText::isOracle(QStringLiteral("MSDAORA.1")));
    EXPECT_FALSE(OracleText::needsBlock(QStringLiteral("MSDAORA.1")));
    EXPECT_EQ(DataBases::FolderText(QStringLiteral("3"), QStringLiteral("Microsoft.Jet.OLEDB.4.0")),
              QStringLiteral("Procedures"));
    EXPECT_EQ(DataBases::FolderText(QStringLiteral("3"), QStringLiteral("SQLite")),
              QStringLiteral("Functions"));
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
    EXPECT_EQ(connection.IsSqliteFile(), expected == EngineKind::SQLite);
    EXPECT_EQ(connection.SpeaksMySql(), expected == EngineKind::MySQL);

    m_tree->NewConScribble();
    CConnection scribble(m_tree->scribbleNode());
    EXPECT_ANY_THROW(scribble.dialect());
    EXPECT_FALSE(scribble.IsSqliteFile());
    EXPECT_FALSE(scribble.SpeaksMySql());
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineDialectOfConnection, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<::Engine> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
