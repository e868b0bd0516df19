// The table control over a table of a million rows (SQLite), on an offscreen form:
//   - the first screen: Refresh until the grid shows its first rows;
//   - the last rows: the record scroller moved to its end, once every key has arrived;
//   - the longest wait of the event loop while the keys of the million rows arrive after Refresh.
// The table is made once in $SONDREL_BENCH_DATA (default: the system's temporary folder).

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

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1000000;

QString database()
{
    QString folder = qEnvironmentVariable("SONDREL_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sondrel-bench");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/table_%1.db").arg(kRows);
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    QFile(partial).open(QIODevice::WriteOnly);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(partial));
    cnn->Execute(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, a INTEGER, c REAL, e TEXT, "
                                "g VARCHAR(20), h DATETIME, i BOOLEAN)"));
    cnn->Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "INSERT INTO big SELECT x, x * 7 % 1000, x * 0.5, 'name ' || x, "
                       "substr('abcdefghijklmnopqrst', 1 + x % 20), '2024-01-01 10:00:00', x % 2 "
                       "FROM n")
            .arg(kRows));
    cnn->Close();
    QFile::rename(partial, path);
    return path;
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
    Host()
    {
        form = std::make_unique<Form>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(900, 600);
        Extender *e = Controls::of(form.get()).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
        e->Move(0, 0, 13000, 8500);
        e->setVisible(true);
        form->show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        table = qobject_cast<tbv *>(e->object());
    }
    bool firstScreen() const { return table->GridControl()->Rows() > 10; }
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
