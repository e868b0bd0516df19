// Opening a table from the connections tree in its window: tables of 1,000 and 1,000,000 rows, each with a
// foreign key, on SQLite always and on PostgreSQL when the test servers' settings are in the environment
// (scripts/test-servers). Measured: the time from the open until the grid shows its first screen (the
// window made, the records opened, the relations and foreign keys loaded), and the longest the event loop
// waits (wall and CPU) from the open until every key has arrived.

#include "BenchCommon.h"
#include "BenchWorkspace.h"
#include "CConnection.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "FlexGrid.h"
#include "Global.h"
#include "Recordset.h"
#include "TableWindows.h"
#include "TreeView.h"
#include "frmTab.h"
#include "tbv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

using namespace Global;

namespace {

QString tableName(int64_t rows)
{
    return QStringLiteral("rows_%1").arg(rows);
}

// The rows of both tables: a key, a reference to one of ten parents, a text and a number.
QString rowsSelect()
{
    return QStringLiteral("SELECT x, 1 + x % 10, 'name ' || x, x * 0.5 FROM n");
}

QString sqliteDatabase()
{
    QString folder = qEnvironmentVariable("SONDREL_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sondrel-bench");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/tablewindow.db");
    if (!QFileInfo::exists(path)) {
        const QString partial = path + QStringLiteral(".part");
        QFile::remove(partial);
        QFile(partial).open(QIODevice::WriteOnly);
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(partial));
        cnn->Execute(
            QStringLiteral("CREATE TABLE parents (id INTEGER PRIMARY KEY, name TEXT);"
                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10) "
                           "INSERT INTO parents SELECT x, 'parent ' || x FROM n"));
        for (int64_t rows : {int64_t(1000), int64_t(1000000)})
            cnn->Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, parent_id INTEGER "
                                        "REFERENCES parents(id), name TEXT, amount REAL);"
                                        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                        "WHERE x < %2) INSERT INTO %1 %3")
                             .arg(tableName(rows))
                             .arg(rows)
                             .arg(rowsSelect()));
        cnn->Close();
        QFile::rename(partial, path);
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
    // Made once; a run stopped while it filled the tables makes them again.
    auto rs = cnn->Execute(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'tw_bench'"));
    bool made = CLng(rs->Fields().Item(0)->Value()) == 3;
    if (made) {
        rs = cnn->Execute(QStringLiteral("SELECT count(*) FROM tw_bench.rows_1000000"));
        made = CLng(rs->Fields().Item(0)->Value()) == 1000000;
    }
    if (!made) {
        cnn->Execute(QStringLiteral("DROP SCHEMA IF EXISTS tw_bench CASCADE"));
        cnn->Execute(QStringLiteral("CREATE SCHEMA tw_bench"));
        cnn->Execute(QStringLiteral("CREATE TABLE tw_bench.parents (id INTEGER PRIMARY KEY, name TEXT)"));
        cnn->Execute(QStringLiteral(
            "INSERT INTO tw_bench.parents SELECT x, 'parent ' || x FROM generate_series(1, 10) AS n(x)"));
        for (int64_t rows : {int64_t(1000), int64_t(1000000)}) {
            cnn->Execute(QStringLiteral("CREATE TABLE tw_bench.%1 (id INTEGER PRIMARY KEY, parent_id INTEGER "
                                        "REFERENCES tw_bench.parents(id), name TEXT, amount FLOAT)")
                             .arg(tableName(rows)));
            cnn->Execute(
                QStringLiteral("WITH n(x) AS (SELECT generate_series(1, %2)) INSERT INTO tw_bench.%1 %3")
                    .arg(tableName(rows))
                    .arg(rows)
                    .arg(rowsSelect()));
        }
        cnn->Execute(QStringLiteral("ANALYZE"));
    }
    cnn->Close();
    return cs;
}

// A fresh tree with the connection opened and its catalogs read, as the program has it after opening.
struct Workspace : BenchWorkspace
{
    using BenchWorkspace::BenchWorkspace;
    // The table windows go before the tree they were opened from.
    ~Workspace() { frmTab::unloadAll(); }
    // The node at the end of `path` below the connection, each level expanded and loaded on the way.
    TreeNode *node(const QStringList &path)
    {
        QStringList parts{connection->Key()};
        TreeNode *n = connection;
        for (const QString &part : path) {
            n->setExpanded(true);
            parts << part;
            QElapsedTimer waited;
            waited.start();
            while (!(n = tv.node(parts.join(QChar(0)))) && waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (!n)
                return nullptr;
        }
        return n;
    }
};

bool firstScreenShown(const CTable &t)
{
    frmTab *form = FindTableForm(t.Node);
    if (!form)
        return false;
    FlexGrid *grid = form->tbv1()->GridControl();
    return grid->Rows() > grid->FixedRows() + 1 && !grid->TextMatrix(grid->Rows() - 1, 1).isEmpty();
}

bool keysFetching(const CTable &t)
{
    frmTab *form = FindTableForm(t.Node);
    auto rs = form ? form->tbv1()->Recordset() : nullptr;
    return rs && (rs->State() & ado::adStateFetching);
}

// Opens the table at `path` (below the connection) in a fresh tree each iteration.
void openFromTree(benchmark::State &state, const QString &cs, const QStringList &path)
{
    if (cs.isEmpty()) {
        state.SkipWithError("no server: start scripts/test-servers and source its env");
        return;
    }
    EventLoopWaits longest;
    double openCall = 0; // ms the open itself takes, before the event loop turns again
    for (auto _ : state) {
        state.PauseTiming();
        auto ws = std::make_unique<Workspace>(cs);
        TreeNode *node = ws->node(path);
        if (!node) {
            state.SkipWithError("the table is not in the tree");
            return;
        }
        CTable t(node);
        state.ResumeTiming();
        longest = longest.worst(measureEventLoopWaits(
            [&] {
                QElapsedTimer call;
                call.start();
                ws->tree->OpenTbl(&t, false, nullptr, {});
                openCall += double(call.nsecsElapsed()) / 1e6;
            },
            [&] { return firstScreenShown(t); }));
        state.PauseTiming();
        if (!FindTableForm(t.Node) || FindTableForm(t.Node)
                                          ->tbv1()
                                          ->Columns()
                                          ->Item(Variant(QStringLiteral("parent_id")))
                                          ->ForeignFormName()
                                          .isEmpty()) {
            state.SkipWithError("the foreign key gave no lookup column");
            return;
        }
        // The rest of the keys arrive while the event loop turns; its waits count as well.
        longest = longest.worst(measureEventLoopWaits([] {}, [&] { return !keysFetching(t); }));
        if (FindTableForm(t.Node)->tbv1()->Recordset()->RecordCount() != state.range(0))
            state.SkipWithError("wrong record count");
        ws.reset();
        state.ResumeTiming();
    }
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
    state.counters["open_call_ms"] = benchmark::Counter(openCall, benchmark::Counter::kAvgIterations);
}

void BM_OpenTableSqlite(benchmark::State &state)
{
    openFromTree(state, sqliteDatabase(),
                 {QStringLiteral("main"), QStringLiteral("Tables"), tableName(state.range(0))});
}
BENCHMARK(BM_OpenTableSqlite)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

void BM_OpenTablePostgres(benchmark::State &state)
{
    openFromTree(state, postgresDatabase(),
                 {qEnvironmentVariable("SONDREL_PG_DATABASE"), QStringLiteral("tw_bench"),
                  QStringLiteral("Tables"), tableName(state.range(0))});
}
BENCHMARK(BM_OpenTablePostgres)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Table windows make their table control by name, as the program does once it registered.
    return runWidgetBenchmarks(argc, argv, [] { com::registerLoadedServers(); });
}
