#pragma once
// What the benchmarks share: the main of a program that drives widgets, reading every field of a record,
// a Sort timed as the table control asks for it, the longest wait of the event loop while something
// runs, and the memory the process holds.

#include "ComServer.h"
#include "Connection.h"
#include "Controls.h"
#include "Extender.h"
#include "Form.h"
#include "Recordset.h"
#include "tbv.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

// The whole main of a benchmark without widgets.
inline int runConsoleBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whole main of a benchmark of widgets: they are drawn on the offscreen platform unless the caller
// asks for another one (to watch them). `setUp` runs once the application exists.
inline int runWidgetBenchmarks(int argc, char **argv, const std::function<void()> &setUp = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A shown form of the usual size (900 x 600) with one table control over it that shows every field of
// its source as a column, as a table window does; `table` is set to the control.
inline std::unique_ptr<Form> formWithTable(tbv *&table)
{
    auto form = std::make_unique<Form>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(900, 600);
    Extender *e = Controls::of(form.get()).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
    e->Move(0, 0, 13000, 8500);
    e->setVisible(true);
    form->show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    table = qobject_cast<tbv *>(e->object());
    table->setDisplayAll(true);
    return form;
}

// A SQLite file `fileName` in $SONDREL_BENCH_DATA (default: the system's temporary folder) with `table`
// of `rows` rows and seven columns (integer key, integer, real, two texts, a date, a Boolean), made on
// first use and kept.
inline QString sevenColumnSqliteFile(const QString &fileName, const QString &table, int64_t rows)
{
    QString folder = qEnvironmentVariable("SONDREL_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sondrel-bench");
    QDir().mkpath(folder);
    const QString path = folder + u'/' + fileName;
    if (QFileInfo::exists(path))
        return path;
    // Made under another name, so that a run cut short leaves no half-filled file behind.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    QFile(partial).open(QIODevice::WriteOnly);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(partial));
    cnn->Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, a INTEGER, c REAL, e TEXT, "
                                "g VARCHAR(20), h DATETIME, i BOOLEAN)")
                     .arg(table));
    cnn->Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "INSERT INTO %2 SELECT x, x * 7 % 1000, x * 0.5, 'name ' || x, "
                       "substr('abcdefghijklmnopqrst', 1 + x % 20), '2024-01-01 10:00:00', x % 2 "
                       "FROM n")
            .arg(rows)
            .arg(table));
    cnn->Close();
    QFile::rename(partial, path);
    return path;
}

// The median of some timings (the mean of the two middle ones for an even count); -1 for none.
inline double medianOf(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Anonymous memory the process holds, in bytes: the heap and the large pieces the data layer maps for
// itself (which the allocator's own counts do not see). Free heap pages are handed back first, so that
// the difference of two readings is what was kept in between.
inline size_t anonymousBytes()
{
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Anonymous:"))
            return size_t(line.mid(10).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

inline void readAllFields(ado::Recordset &rs, int64_t &sink)
{
    auto &fields = rs.Fields();
    for (int i = 0; i < fields.Count(); ++i)
        sink += fields.Item(i)->Value().vt();
}

// Sort of an open recordset by `key`, reading the first record, then back to the recordset's own order
// (not timed).
inline void sortAndReadFirst(benchmark::State &state, ado::Recordset &rs, const QString &key)
{
    int64_t sink = 0;
    for (auto _ : state) {
        rs.setSort(key);
        readAllFields(rs, sink);
        state.PauseTiming();
        rs.setSort(QString());
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
}

// The longest the event loop waits between two turns while something runs: a timer that wants to run
// every millisecond measures it, in wall-clock time and in the CPU time this thread spent between two
// turns (on a busy machine a wait lasts longer than the work done in it; the CPU time is the part the
// program itself is to blame for).

struct EventLoopWaits
{
    double wall = 0; // ms
    double cpu = 0;  // ms

    EventLoopWaits worst(const EventLoopWaits &other) const
    {
        return {std::max(wall, other.wall), std::max(cpu, other.cpu)};
    }
};

inline qint64 threadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Runs `start`, then the event loop until `finished` holds.
inline EventLoopWaits measureEventLoopWaits(const std::function<void()> &start,
                                            const std::function<bool()> &finished)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 lastCpu = 0;
    EventLoopWaits longest;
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
    start();
    while (!finished())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The wait that ends it counts as well.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    turn();
    return longest;
}

// The longest waits of the event loop while the keys of `source` (`rows` of them) arrive after an
// asynchronous Open of a keyset cursor, as the table control opens one.
inline void asyncFetchWaits(benchmark::State &state, const std::shared_ptr<ado::Connection> &cnn,
                            const QString &source, int64_t rows)
{
    EventLoopWaits longest;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        bool done = false;
        QObject::connect(rs.get(), &ado::Recordset::FetchComplete,
                         [&](ado::Error *, int *, ado::Recordset *) { done = true; });
        longest = longest.worst(measureEventLoopWaits(
            [&] {
                rs->Open(Variant(source), cnn, ado::adOpenKeyset, ado::adLockOptimistic, ado::adAsyncFetch);
            },
            [&] { return done; }));
        if (rs->RecordCount() != rows)
            state.SkipWithError("wrong record count");
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}
