// The table control over a table of a million rows (SQLite), on an offscreen form:
//   - the first screen: Refresh until the grid shows its first rows;
//   - the last rows: the record scroller moved to its end, once every key has arrived;
//   - the longest wait of the event loop while the keys of the million rows arrive after Refresh.
// The table is made once in $SONDREL_BENCH_DATA (default: the system's temporary folder).

#include "BenchCommon.h"
#include "ComServer.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Recordset.h"
#include "tbv.h"
#include "vsc.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000000;

QString database()
{
    return sevenColumnSqliteFile(QStringLiteral("table_%1.db").arg(kRows), QStringLiteral("big"), kRows);
}

std::shared_ptr<ado::Connection> connection()
{
    static std::shared_ptr<ado::Connection> cnn;
    if (!cnn) {
        cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(database()));
    }
    return cnn;
}

// A form of the usual size with one table control, shown and painted.
struct Host
{
    Host() { form = formWithTable(table); }
    bool firstScreen() const
    {
        FlexGrid *grid = table->GridControl();
        return grid->Rows() > 10 && !grid->TextMatrix(grid->Rows() - 1, 2).isEmpty();
    }
    bool fetching() const
    {
        return table->Recordset() && (table->Recordset()->State() & ado::adStateFetching);
    }
    void waitForFetch() const
    {
        while (fetching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::unique_ptr<Form> form;
    tbv *table = nullptr;
};

void BM_GridFirstScreen(benchmark::State &state)
{
    connection();
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<Host>();
        host->table->setConnection(connection());
        host->table->setSqlFrom(QStringLiteral("big"));
        state.ResumeTiming();
        host->table->Refresh();
        while (!host->firstScreen())
            QCoreApplication::processEvents();
        state.PauseTiming();
        benchmark::DoNotOptimize(host->table->GridControl()->TextMatrix(1, 1));
        host->table->Recordset()->Cancel();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GridLastRows(benchmark::State &state)
{
    Host host;
    host.table->setConnection(connection());
    host.table->setSqlFrom(QStringLiteral("big"));
    host.table->Refresh();
    host.waitForFetch();
    ::vsc *scroller = host.table->RecordScroller();
    for (auto _ : state) {
        scroller->setValue(scroller->Max());
        state.PauseTiming();
        FlexGrid *grid = host.table->GridControl();
        bool shown = false;
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            shown = shown || grid->TextMatrix(r, 1) == QString::number(kRows);
        if (!shown) {
            state.SkipWithError("the last record is not shown");
            break;
        }
        scroller->setValue(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridLastRows)->Unit(benchmark::kMillisecond)->Iterations(10);

// The longest gap between two turns of the event loop (a timer that wants to run every millisecond)
// from Refresh until every key has arrived.
void BM_EventLoopWaitWhileKeysFetch(benchmark::State &state)
{
    connection();
    double longest = 0;
    for (auto _ : state) {
        Host host;
        host.table->setConnection(connection());
        host.table->setSqlFrom(QStringLiteral("big"));
        QElapsedTimer since;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
            since.restart();
        });
        since.start();
        tick.start();
        host.table->Refresh();
        host.waitForFetch();
        tick.stop();
    }
    state.counters["longest_wait_ms"] = longest;
}
BENCHMARK(BM_EventLoopWaitWhileKeysFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
