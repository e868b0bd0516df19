// Expanding a schema of 20,000 tables: the connections tree reads one level and adds its nodes over
// several turns of the event loop. Measured: the time until every node is there, and the longest the
// event loop waited meanwhile (a timer that wants to run every millisecond measures it). SQLite always;
// PostgreSQL and MariaDB when the test servers' settings are in the environment (scripts/test-servers).

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTree.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "EditorStandIns.h"
#include "Global.h"
#include "ImageList.h"
#include "Recordset.h"
#include "TreeView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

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
struct Workspace
{
    TreeView tv;
    std::unique_ptr<CTree> tree;
    TreeNode *connection = nullptr;

    explicit Workspace(const QString &connectionString)
    {
        Connections().clear();
        ConnectionDialects().clear();
        tree = std::make_unique<CTree>(&tv);
        TreeNode *root = tv.Add(nullptr, tvwChild, RootKey, RootKey, int32_t(1));
        SetNodeTagAndIcon(root, LevelRoot, QString(), QString(), QString(), otOther);
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(connectionString);
        const int n = AddConnection(Connections(), cnn);
        COConnection::Init(n);
        connection = tv.Add(RootKey, tvwChild, connectionKey(n), QStringLiteral("bench"), int32_t(2));
        InitConnectionNodeTag(connection, QStringLiteral("."), QStringLiteral("."), 1, QString(), QString(),
                              Variant(), Variant());
        tree->SelectNode(connection);
        CConnection c(connection);
        DataBases::LoadCatalogs(&c);
    }
    ~Workspace()
    {
        tree.reset();
        if (auto c = Connections().at(1))
            c->Close();
        Connections().clear();
        ConnectionDialects().clear();
    }
    TreeNode *node(const QStringList &parts) const { return tv.node(parts.join(QChar(0))); }
};

// CPU time of the calling thread: on a busy machine a wait lasts longer than the work done in it, and the
// CPU time between two turns is the part the program itself is to blame for.
qint64 threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Waits
{
    double wall = 0; // the longest wait of the event loop, ms
    double cpu = 0;  // the most CPU time the thread spent between two turns, ms
};

Waits worst(const Waits &a, const Waits &b)
{
    return {std::max(a.wall, b.wall), std::max(a.cpu, b.cpu)};
}

// Runs `expand`, then the event loop until `loaded` holds; returns the longest waits of the event loop.
Waits expandAndWait(const std::function<void()> &expand, const std::function<bool()> &loaded)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 lastCpu = 0;
    Waits longest;
    auto turn = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        longest.wall = std::max(longest.wall, double(now - last) / 1e6);
        longest.cpu = std::max(longest.cpu, double(cpu - lastCpu) / 1e6);
        last = now;
        lastCpu = cpu;
    };
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, turn);
    tick.start();
    last = clock.nsecsElapsed();
    lastCpu = threadCpuNanoseconds();
    expand();
    while (!loaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The wait that ends the load counts as well.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    turn();
    return longest;
}

void BM_ExpandSchemaSqlite(benchmark::State &state)
{
    const QString cs = sqliteDatabase();
    Waits longest;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(cs);
        TreeNode *main = ws->node({ws->connection->Key(), QStringLiteral("main")});
        state.ResumeTiming();
        longest = worst(longest, expandAndWait([&] { main->setExpanded(true); },
                                               [&] {
                                                   TreeNode *tables = ws->node({ws->connection->Key(),
                                                                                QStringLiteral("main"),
                                                                                QStringLiteral("Tables")});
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
    expandAndWait([&] { main->setExpanded(true); }, loaded);
    Waits longest;
    for (auto _ : state) {
        CNode n(main);
        longest = worst(longest, expandAndWait([&] { DataBases::ExpandNode(&n); }, loaded));
    }
    state.counters["tables"] = kTables;
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_ReloadSchemaSqlite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ExpandSchemaPostgres(benchmark::State &state)
{
    const QString cs = postgresDatabase();
    if (cs.isEmpty()) {
        state.SkipWithError("SONDREL_PG_HOST is not set: start scripts/test-servers and source its env");
        return;
    }
    const QString db = qEnvironmentVariable("SONDREL_PG_DATABASE");
    Waits longest;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(cs);
        TreeNode *catalog = ws->node({ws->connection->Key(), db});
        catalog->setExpanded(true);
        TreeNode *schema = ws->node({ws->connection->Key(), db, QStringLiteral("ws_bench")});
        state.ResumeTiming();
        longest = worst(longest, expandAndWait([&] { schema->setExpanded(true); },
                                               [&] {
                                                   TreeNode *tables = ws->node({ws->connection->Key(), db,
                                                                                QStringLiteral("ws_bench"),
                                                                                QStringLiteral("Tables")});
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
BENCHMARK(BM_ExpandSchemaPostgres)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExpandSchemaMariaDB(benchmark::State &state)
{
    const QString cs = mariadbDatabase();
    if (cs.isEmpty()) {
        state.SkipWithError("SONDREL_MARIADB_HOST is not set: start scripts/test-servers and source its env");
        return;
    }
    Waits longest;
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(cs);
        TreeNode *catalog = ws->node({ws->connection->Key(), QStringLiteral("ws_bench")});
        state.ResumeTiming();
        longest = worst(longest, expandAndWait([&] { catalog->setExpanded(true); },
                                               [&] {
                                                   TreeNode *tables = ws->node({ws->connection->Key(),
                                                                                QStringLiteral("ws_bench"),
                                                                                QStringLiteral("Tables")});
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
BENCHMARK(BM_ExpandSchemaMariaDB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
