// Expanding a schema of 20,000 tables: the connections tree reads one level and adds its nodes over
// several turns of the event loop. Measured: the time until every node is there, and the longest the
// event loop waited meanwhile (a timer that wants to run every millisecond measures it). SQLite always;
// PostgreSQL and MariaDB when the test servers' settings are in the environment (scripts/test-servers).

#include "BenchCommon.h"
#include "BenchWorkspace.h"
#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTree.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Global.h"
#include "ImageList.h"
#include "Recordset.h"
#include "TreeView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Global;

namespace {

constexpr int kTables = 20000;

QString tableName(int i)
{
    return QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString sqliteDatabase()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big-schema.db"));
    if (!QFile::exists(path)) {
        // An empty file is an empty database to the engine.
        QFile(path).open(QIODevice::WriteOnly);
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(path));
        // A text of several statements runs as one unit.
        QString script;
        for (int i = 0; i < kTables; ++i)
            script +=
                QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name TEXT);").arg(tableName(i));
        cnn->Execute(script);
        cnn->Close();
    }
    return QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(path);
}

QString postgresDatabase()
{
    if (qEnvironmentVariableIsEmpty("SONDREL_PG_HOST"))
        return {};
    const QString cs =
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(qEnvironmentVariable("SONDREL_PG_HOST"), qEnvironmentVariable("SONDREL_PG_PORT"),
                 qEnvironmentVariable("SONDREL_PG_DATABASE"), qEnvironmentVariable("SONDREL_PG_USER"),
                 qEnvironmentVariable("SONDREL_PG_PASSWORD"));
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(cs);
    auto rs = cnn->Execute(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'ws_bench'"));
    if (CLng(rs->Fields().Item(0)->Value()) != kTables) {
        cnn->Execute(QStringLiteral("DROP SCHEMA IF EXISTS ws_bench CASCADE"));
        cnn->Execute(QStringLiteral("CREATE SCHEMA ws_bench"));
        for (int from = 0; from < kTables; from += 1000) {
            QString script = QStringLiteral("DO $$ BEGIN ");
            for (int i = from; i < from + 1000; ++i)
                script += QStringLiteral("CREATE TABLE ws_bench.%1 (id INTEGER PRIMARY KEY, name TEXT); ")
                              .arg(tableName(i));
            script += QStringLiteral("END $$");
            cnn->Execute(script);
        }
    }
    cnn->Close();
    return cs;
}

// MariaDB through its ODBC driver, where a database is a catalog: the tables go into a database of their own.
QString mariadbDatabase()
{
    if (qEnvironmentVariableIsEmpty("SONDREL_MARIADB_HOST"))
        return {};
    const QString cs =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;"
                       "DATABASE=%3;UID=%4;PWD=%5\"")
            .arg(qEnvironmentVariable("SONDREL_MARIADB_HOST"), qEnvironmentVariable("SONDREL_MARIADB_PORT"),
                 qEnvironmentVariable("SONDREL_MARIADB_DATABASE"),
                 qEnvironmentVariable("SONDREL_MARIADB_USER"),
                 qEnvironmentVariable("SONDREL_MARIADB_PASSWORD"));
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(cs);
    auto rs = cnn->Execute(
        QStringLiteral("SELECT count(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'ws_bench'"));
    if (CLng(rs->Fields().Item(0)->Value()) != kTables) {
        cnn->Execute(QStringLiteral("DROP DATABASE IF EXISTS ws_bench"));
        cnn->Execute(QStringLiteral("CREATE DATABASE ws_bench"));
        // The server makes a file or two a table: this takes a minute, once.
        for (int i = 0; i < kTables; ++i)
            cnn->Execute(QStringLiteral("CREATE TABLE ws_bench.%1 (id INTEGER PRIMARY KEY, name TEXT)")
                             .arg(tableName(i)));
    }
    cnn->Close();
    return cs;
}

// One fresh tree with the connection opened and its catalogs read, as the program has it after opening.
struct Workspace : BenchWorkspace
{
    using BenchWorkspace::BenchWorkspace;
    TreeNode *node(const QStringList &parts) const { return tv.node(parts.join(QChar(0))); }
};

void BM_ExpandSchemaSqlite(benchmark::State &state)
{
    const QString cs = sqliteDatabase();
    EventLoopWaits longest;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(cs);
        TreeNode *main = ws->node({ws->connection->Key(), QStringLiteral("main")});
        state.ResumeTiming();
        longest = longest.worst(measureEventLoopWaits(
            [&] { main->setExpanded(true); },
            [&] {
                TreeNode *tables =
                    ws->node({ws->connection->Key(), QStringLiteral("main"), QStringLiteral("Tables")});
                return tables && tables->Children() == kTables;
            }));
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["tables"] = kTables;
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_ExpandSchemaSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Refreshing the loaded schema: its 20,000 nodes go and come back.
void BM_ReloadSchemaSqlite(benchmark::State &state)
{
    const QString cs = sqliteDatabase();
    auto ws = std::make_unique<Workspace>(cs);
    TreeNode *main = ws->node({ws->connection->Key(), QStringLiteral("main")});
    auto loaded = [&] {
        TreeNode *tables =
            ws->node({ws->connection->Key(), QStringLiteral("main"), QStringLiteral("Tables")});
        return tables && tables->Children() == kTables;
    };
    measureEventLoopWaits([&] { main->setExpanded(true); }, loaded);
    EventLoopWaits longest;
    for (auto _ : state) {
        CNode n(main);
        longest = longest.worst(measureEventLoopWaits([&] { DataBases::ExpandNode(&n); }, loaded));
    }
    state.counters["tables"] = kTables;
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_ReloadSchemaSqlite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Expands the node at `path` below the connection of a fresh tree (its parent, at `parentPath`, expanded
// first and not counted) until the Tables folder below it holds every table.
void expandServerSchema(benchmark::State &state, const QString &cs, const QStringList &parentPath,
                        const QString &schema)
{
    if (cs.isEmpty()) {
        state.SkipWithError("no server: start scripts/test-servers and source its env");
        return;
    }
    EventLoopWaits longest;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(cs);
        const QStringList path = QStringList{ws->connection->Key()} + parentPath + QStringList{schema};
        if (!parentPath.isEmpty())
            ws->node(QStringList{ws->connection->Key()} + parentPath)->setExpanded(true);
        TreeNode *node = ws->node(path);
        state.ResumeTiming();
        longest = longest.worst(measureEventLoopWaits([&] { node->setExpanded(true); },
                                                      [&] {
                                                          TreeNode *tables = ws->node(
                                                              path + QStringList{QStringLiteral("Tables")});
                                                          return tables && tables->Children() == kTables;
                                                      }));
        state.PauseTiming();
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["tables"] = kTables;
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}

void BM_ExpandSchemaPostgres(benchmark::State &state)
{
    expandServerSchema(state, postgresDatabase(), {qEnvironmentVariable("SONDREL_PG_DATABASE")},
                       QStringLiteral("ws_bench"));
}
BENCHMARK(BM_ExpandSchemaPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);

// A MariaDB database is a catalog, right below the connection.
void BM_ExpandSchemaMariaDB(benchmark::State &state)
{
    expandServerSchema(state, mariadbDatabase(), {}, QStringLiteral("ws_bench"));
}
BENCHMARK(BM_ExpandSchemaMariaDB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
