// The table control as a user feels it, in a 900 x 600 window on an offscreen form, over tables of 1,000
// and 1,000,000 rows (integer key, integer, real, two texts, a date, a Boolean) in SQLite and, when the
// test servers' env is sourced, PostgreSQL (and 200,000 rows in MariaDB through ODBC):
//   - open: Refresh until the grid has painted its first screen of rows;
//   - Ctrl+End right after the first screen, while the keys still arrive, until the last record is the
//     current one and its row is on the screen;
//   - the longest wait of the event loop through open, Ctrl+End and a sort by a text column;
//   - the CPU a shown control takes while nobody touches it;
//   - a sort and a filter of the million rows until their first screen is painted, against the engine's own
//     client running the same statement limited to one screen.
// The SQLite files are made once in $SONDREL_BENCH_DATA (default: the system's temporary folder), the
// server tables once per server.

#include "BenchCommon.h"
#include "ComError.h"
#include "ComServer.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "Form.h"
#include "KeyCodes.h"
#include "LongWork.h"
#include "Recordset.h"
#include "tbv.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <map>

namespace {

enum Engine { sqlite, postgres, mariadb };

QString sqliteFile(int64_t rows)
{
    return sevenColumnSqliteFile(QStringLiteral("grid_%1.db").arg(rows), QStringLiteral("grid"), rows);
}

bool haveServer(Engine engine)
{
    return !qEnvironmentVariable(engine == mariadb ? "SONDREL_MARIADB_PORT" : "SONDREL_PG_PORT").isEmpty();
}

QString postgresTable(const std::shared_ptr<ado::Connection> &cnn, int64_t rows)
{
    const QString name = QStringLiteral("bench_grid_%1").arg(rows);
    const Variant have =
        cnn->Execute(QStringLiteral("SELECT count(*)::int4 FROM pg_class WHERE relname = '%1'").arg(name))
            ->Fields()
            .Item(0)
            ->Value();
    if (CLng(have) == 0) {
        cnn->Execute(
            QStringLiteral("CREATE TABLE %1 AS SELECT x AS id, x * 7 % 1000 AS a, x * 0.5::float8 AS c, "
                           "'name ' || x AS e, substr('abcdefghijklmnopqrst', 1 + x % 20)::varchar(20) "
                           "AS g, timestamp '2024-01-01 10:00:00' AS h, x % 2 = 0 AS i "
                           "FROM generate_series(1, %2) x")
                .arg(name)
                .arg(rows));
        cnn->Execute(QStringLiteral("ALTER TABLE %1 ADD PRIMARY KEY (id)").arg(name));
        cnn->Execute(QStringLiteral("VACUUM ANALYZE %1").arg(name));
    }
    return name;
}

QString mariadbTable(const std::shared_ptr<ado::Connection> &cnn, int64_t rows)
{
    const QString name = QStringLiteral("bench_grid_%1").arg(rows);
    const Variant have = cnn->Execute(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1'")
                                          .arg(name))
                             ->Fields()
                             .Item(0)
                             ->Value();
    if (CLng(have) == 0) {
        cnn->Execute(QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, a INT, c DOUBLE, e VARCHAR(20), "
                                    "g VARCHAR(20), h DATETIME, i BOOLEAN)")
                         .arg(name));
        cnn->Execute(
            QStringLiteral("INSERT INTO %1 SELECT seq, seq * 7 % 1000, seq * 0.5, CONCAT('name ', seq), "
                           "SUBSTR('abcdefghijklmnopqrst', 1 + seq % 20), '2024-01-01 10:00:00', "
                           "seq % 2 = 0 FROM seq_1_to_%2")
                .arg(name)
                .arg(rows));
        cnn->Execute(QStringLiteral("ANALYZE TABLE %1").arg(name));
    }
    return name;
}

// One connection per engine and size for the whole run, as a user's window keeps its connection.
std::pair<std::shared_ptr<ado::Connection>, QString> source(Engine engine, int64_t rows)
{
    static std::map<std::pair<int, int64_t>, std::pair<std::shared_ptr<ado::Connection>, QString>> open;
    auto &entry = open[{engine, rows}];
    if (entry.first)
        return entry;
    auto cnn = std::make_shared<ado::Connection>();
    if (engine == sqlite) {
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(sqliteFile(rows)));
        entry = {cnn, QStringLiteral("grid")};
    } else if (engine == mariadb) {
        const auto env = [](const char *name) { return qEnvironmentVariable(name); };
        cnn->Open(QStringLiteral(
                      "Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;"
                      "DATABASE=%3;UID=%4;PWD=%5\"")
                      .arg(env("SONDREL_MARIADB_HOST"), env("SONDREL_MARIADB_PORT"),
                           env("SONDREL_MARIADB_DATABASE"), env("SONDREL_MARIADB_USER"),
                           env("SONDREL_MARIADB_PASSWORD")));
        cnn->setCommandTimeout(0);
        entry = {cnn, mariadbTable(cnn, rows)};
    } else {
        const auto env = [](const char *name) { return qEnvironmentVariable(name); };
        cnn->Open(
            QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                .arg(env("SONDREL_PG_HOST"), env("SONDREL_PG_PORT"), env("SONDREL_PG_DATABASE"),
                     env("SONDREL_PG_USER"), env("SONDREL_PG_PASSWORD")));
        cnn->setCommandTimeout(0);
        entry = {cnn, postgresTable(cnn, rows)};
    }
    return entry;
}

// Notes each paint of the grid that shows rows with their cells.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<bool()> filled)
        : m_filled(std::move(filled))
    {
    }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted && m_filled())
            painted = true;
        return false;
    }

private:
    std::function<bool()> m_filled;
};

// A form of the usual size with one table control showing every field, shown and painted.
struct Host
{
    Host(Engine engine, int64_t rows)
    {
        form = formWithTable(table);
        const auto [cnn, name] = source(engine, rows);
        table->setConnection(cnn);
        table->setSqlFrom(name);
        watch = std::make_unique<PaintWatch>([this] { return filled(); });
        FlexGrid *grid = table->GridControl();
        grid->installEventFilter(watch.get());
        for (QWidget *child : grid->findChildren<QWidget *>())
            child->installEventFilter(watch.get());
    }
    ~Host()
    {
        if (table->Recordset())
            goPastAndClear("a fetch already ended has nothing to cancel",
                           [&] { table->Recordset()->Cancel(); });
        Err().Clear();
    }
    // The grid's rows hold their cells down to the last one on the screen.
    bool filled() const
    {
        FlexGrid *grid = table->GridControl();
        return grid->Rows() > 10 && !grid->TextMatrix(grid->Rows() - 1, 2).isEmpty();
    }
    bool fetching() const
    {
        return table->Recordset() && (table->Recordset()->State() & ado::adStateFetching);
    }
    void open()
    {
        watch->painted = false;
        table->Refresh();
        while (!watch->painted)
            QCoreApplication::processEvents();
    }
    // The current record's key; 0 where there is none.
    int64_t currentId() const
    {
        int64_t id = 0;
        goPast("an unreadable key leaves the id unset, which the benchmark reports",
               [&] { id = CLng(table->Recordset()->Fields().Item(0)->Value()); });
        Err().Clear();
        return id;
    }
    // The record `id` is current and its row is on the screen.
    bool showsCurrent(int64_t id) const
    {
        const int row = table->ActiveGridRow();
        return currentId() == id && row >= 1 &&
               table->GridControl()->TextMatrix(row, 1) == QString::number(id);
    }
    void ctrlEnd()
    {
        int16_t key = vk::End;
        int16_t shift = vbCtrlMask;
        table->HandleKeyDown(key, shift);
    }
    void waitForFetch() const
    {
        while (fetching())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::unique_ptr<Form> form;
    tbv *table = nullptr;
    std::unique_ptr<PaintWatch> watch;
};

bool skipWithoutServer(benchmark::State &state, Engine engine)
{
    if (engine != sqlite && !haveServer(engine)) {
        state.SkipWithError("no server: source the env of scripts/test-servers");
        return true;
    }
    return false;
}

void BM_OpenToFirstPaint(benchmark::State &state, Engine engine)
{
    if (skipWithoutServer(state, engine))
        return;
    const int64_t rows = state.range(0);
    source(engine, rows);
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<Host>(engine, rows);
        state.ResumeTiming();
        host->open();
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_OpenToFirstPaint, sqlite, sqlite)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenToFirstPaint, postgres, postgres)
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The key whose 'name <key>' comes last in the order of texts, of the keys 1 to `rows`: the most nines.
int64_t highestName(int64_t rows)
{
    int64_t nines = 9;
    while (nines * 10 + 9 <= rows)
        nines = nines * 10 + 9;
    return nines;
}

// Ctrl+End pressed as soon as the first screen is painted; timed until the last record is current and
// shown. The longest waits of the event loop through open, Ctrl+End and a sort by a text column (a new
// order asked for through the control, until its first screen is painted again) go into the counters.
void BM_CtrlEndAfterOpen(benchmark::State &state, Engine engine)
{
    if (skipWithoutServer(state, engine))
        return;
    const int64_t rows = state.range(0);
    source(engine, rows);
    EventLoopWaits open, end, sort;
    int64_t stoppedAt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<Host>(engine, rows);
        open = open.worst(
            measureEventLoopWaits([&] { host->table->Refresh(); }, [&] { return host->watch->painted; }));
        state.ResumeTiming();
        // A control that stops short of the last record is given ten seconds.
        QElapsedTimer given;
        given.start();
        const EventLoopWaits waits = measureEventLoopWaits(
            [&] { host->ctrlEnd(); }, [&] { return host->showsCurrent(rows) || given.elapsed() > 10000; });
        state.PauseTiming();
        // A control that stops short is reported in `stopped_at` (the record it made current); the
        // waits of the sort are measured all the same.
        if (!host->showsCurrent(rows))
            stoppedAt = std::max(stoppedAt, host->currentId());
        end = end.worst(waits);
        host->waitForFetch();
        host->watch->painted = false;
        sort = sort.worst(measureEventLoopWaits(
            [&] {
                host->table->setOrderBy(QStringLiteral("e DESC"));
                host->table->Refresh();
            },
            [&] { return host->watch->painted; }));
        // The highest text first: 'name 999999' of the million rows, 'name 99999' of 200,000.
        if (host->currentId() != highestName(rows)) {
            state.SkipWithError("the sorted grid does not start with the highest name");
            break;
        }
        host.reset();
        state.ResumeTiming();
    }
    state.counters["stopped_at"] = double(stoppedAt);
    state.counters["open_wait_ms"] = open.wall;
    state.counters["open_wait_cpu_ms"] = open.cpu;
    state.counters["end_wait_ms"] = end.wall;
    state.counters["end_wait_cpu_ms"] = end.cpu;
    state.counters["sort_wait_ms"] = sort.wall;
    state.counters["sort_wait_cpu_ms"] = sort.cpu;
}
BENCHMARK_CAPTURE(BM_CtrlEndAfterOpen, sqlite, sqlite)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CtrlEndAfterOpen, postgres, postgres)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CtrlEndAfterOpen, mariadb, mariadb)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The engine's own client running `statement` on the table of `rows` rows, timed by the client itself
// (the sqlite3 shell's ".timer on", psql's "\timing", the mariadb client's "rows in set" time): the yardstick
// of a first sorted or filtered screen. -1 when the client is missing or says no time.
double clientMs(Engine engine, int64_t rows, const QString &statement)
{
    QProcess client;
    QRegularExpression time;
    if (engine == sqlite) {
        // The shell prints its timer for statements read from its input only.
        client.start(QStringLiteral("sqlite3"), {sqliteFile(rows)});
        client.write((QStringLiteral(".timer on\n") + statement + QStringLiteral(";\n")).toUtf8());
        client.closeWriteChannel();
        time.setPattern(QStringLiteral("Run Time: real ([0-9.]+)"));
    } else if (engine == mariadb) {
        // The client's verbose answer ends with "N rows in set (S sec)"; the password goes through its
        // environment, not its command line.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MYSQL_PWD"), qEnvironmentVariable("SONDREL_MARIADB_PASSWORD"));
        client.setProcessEnvironment(env);
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("-vvv"), QStringLiteral("-h"),
                      qEnvironmentVariable("SONDREL_MARIADB_HOST"), QStringLiteral("-P"),
                      qEnvironmentVariable("SONDREL_MARIADB_PORT"), QStringLiteral("-u"),
                      qEnvironmentVariable("SONDREL_MARIADB_USER"),
                      qEnvironmentVariable("SONDREL_MARIADB_DATABASE"), QStringLiteral("-e"), statement});
        time.setPattern(QStringLiteral("rows? in set \\(([0-9.]+) sec\\)"));
    } else {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("SONDREL_PG_PASSWORD"));
        client.setProcessEnvironment(env);
        client.start(QStringLiteral("psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                      qEnvironmentVariable("SONDREL_PG_HOST"), QStringLiteral("-p"),
                      qEnvironmentVariable("SONDREL_PG_PORT"), QStringLiteral("-U"),
                      qEnvironmentVariable("SONDREL_PG_USER"), QStringLiteral("-d"),
                      qEnvironmentVariable("SONDREL_PG_DATABASE"), QStringLiteral("-c"),
                      QStringLiteral("\\timing on"), QStringLiteral("-c"), statement});
        time.setPattern(QStringLiteral("Time: ([0-9.]+) ms"));
    }
    if (!client.waitForFinished(120000))
        return -1;
    const QRegularExpressionMatch m = time.match(QString::fromUtf8(client.readAllStandardOutput()));
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toDouble() * (engine == postgres ? 1.0 : 1000.0);
}

// A new order or filter on a million rows, asked for through the control as the filter-and-order dialog
// asks for it (`OrderBy` or `Filter`, then `Refresh`), timed until the grid has painted its first screen
// of the new rows (`ours_ms`); against it, in the same iteration, the engine's own client running the
// same statement limited to one screen (`client_ms`), and `ratio` = ours / the client's (goal at most 2).
// `longest_wait_ms` and `longest_wait_cpu_ms` are the longest waits of the event loop from the Refresh to
// the painted screen (goal: none over 100 ms). The keys of the table's own order have all arrived before.
// Sort: the real column c descending (no index), whose first row is the last key. Filter: a = 7 (no
// index; 1,000 rows spread over the table, the first of them key 1).
// With SONDREL_BENCH_PERF_CTL set to "<control fifo>,<ack fifo>" (perf record's --control=fifo:...), the
// profile is taken only while `timed` runs: the timed part of each iteration alone.
void profiled(const std::function<void()> &timed)
{
    static const QStringList fifos = qEnvironmentVariable("SONDREL_BENCH_PERF_CTL").split(u',');
    static const int control = fifos.size() == 2 ? ::open(qPrintable(fifos[0]), O_WRONLY) : -1;
    static const int ack = fifos.size() == 2 ? ::open(qPrintable(fifos[1]), O_RDONLY) : -1;
    const auto say = [](const char *command) {
        if (control < 0 || ack < 0)
            return;
        char answer[8];
        if (::write(control, command, strlen(command)) > 0)
            (void)!::read(ack, answer, sizeof answer);
    };
    say("enable\n");
    timed();
    say("disable\n");
}

enum class Requery { sort, filter };
void BM_RequeryFirstScreen(benchmark::State &state, Engine engine, Requery requery)
{
    if (skipWithoutServer(state, engine))
        return;
    const int64_t rows = 1000000;
    const QString table = source(engine, rows).second;
    const int64_t firstId = requery == Requery::sort ? rows : 1;
    std::vector<double> ours, client;
    EventLoopWaits waits;
    for (auto _ : state) {
        Host host(engine, rows);
        host.open();
        host.waitForFetch();
        const int screen = host.table->GridControl()->Rows() - 1;
        host.watch->painted = false;
        QElapsedTimer clock;
        clock.start();
        profiled([&] {
            waits = waits.worst(measureEventLoopWaits(
                [&] {
                    if (requery == Requery::sort)
                        host.table->setOrderBy(QStringLiteral("c DESC"));
                    else
                        host.table->setFilter(QStringLiteral("a = 7"));
                    host.table->Refresh();
                },
                [&] { return host.watch->painted && host.showsCurrent(firstId); }));
        });
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ours.back() / 1000.0);
        client.push_back(
            clientMs(engine, rows,
                     requery == Requery::sort
                         ? QStringLiteral("SELECT * FROM %1 ORDER BY c DESC LIMIT %2").arg(table).arg(screen)
                         : QStringLiteral("SELECT * FROM %1 WHERE a = 7 LIMIT %2").arg(table).arg(screen)));
    }
    const double o = medianOf(ours), c = medianOf(client);
    state.counters["ours_ms"] = o;
    state.counters["client_ms"] = c;
    state.counters["ratio"] = c > 0 ? o / c : -1;
    state.counters["longest_wait_ms"] = waits.wall;
    state.counters["longest_wait_cpu_ms"] = waits.cpu;
}
BENCHMARK_CAPTURE(BM_RequeryFirstScreen, sort_sqlite, sqlite, Requery::sort)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RequeryFirstScreen, filter_sqlite, sqlite, Requery::filter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RequeryFirstScreen, sort_postgres, postgres, Requery::sort)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RequeryFirstScreen, filter_postgres, postgres, Requery::filter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RequeryFirstScreen, sort_mariadb, mariadb, Requery::sort)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_RequeryFirstScreen, filter_mariadb, mariadb, Requery::filter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// Ctrl+End right after the first screen of a new order on a million rows is painted, while the engine
// still sorts the records past it aside: the key waits for the sort as the control's long work. Timed
// until the grid shows the last record (`scroll_ms`); `longest_wait_ms` and `longest_wait_cpu_ms` are
// the longest waits of the event loop from the key to the painted last row (goal: none over 100 ms).
void BM_ScrollDuringSort(benchmark::State &state, Engine engine)
{
    if (skipWithoutServer(state, engine))
        return;
    const int64_t rows = 1000000;
    std::vector<double> scroll;
    EventLoopWaits waits;
    for (auto _ : state) {
        Host host(engine, rows);
        host.open();
        host.waitForFetch();
        host.watch->painted = false;
        host.table->setOrderBy(QStringLiteral("c DESC"));
        host.table->Refresh();
        while (!(host.watch->painted && host.showsCurrent(rows)))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!host.table->Recordset()->keysAwaitEngine()) {
            state.SkipWithError("the engine had sorted every record before the first screen was painted");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        waits = waits.worst(measureEventLoopWaits(
            [&] { host.ctrlEnd(); },
            [&] { return !host.table->LongWorkGuard()->running() && host.showsCurrent(1); }));
        scroll.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(scroll.back() / 1000.0);
    }
    state.counters["scroll_ms"] = medianOf(scroll);
    state.counters["longest_wait_ms"] = waits.wall;
    state.counters["longest_wait_cpu_ms"] = waits.cpu;
}
BENCHMARK_CAPTURE(BM_ScrollDuringSort, sqlite, sqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_ScrollDuringSort, postgres, postgres)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

double processCpuMilliseconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 +
           (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
}

// A control with every key fetched, left alone for a second with the event loop running: the CPU the
// process spends meanwhile, in cores (goal: none).
// The argument is the control's AutoResize: 0, or 3 as a window that the control fills sets it.
void BM_IdleCpu(benchmark::State &state)
{
    Host host(sqlite, 1000);
    host.table->setAutoResize(int(state.range(0)));
    host.open();
    host.waitForFetch();
    // What the first screen set going comes to rest.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    double cores = 0;
    for (auto _ : state) {
        const double before = processCpuMilliseconds();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        cores = std::max(cores, (processCpuMilliseconds() - before) / double(clock.elapsed()));
    }
    state.counters["cores"] = cores;
}
BENCHMARK(BM_IdleCpu)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The component libraries are registered at the first class made by name, as the program's start
    // has it: the table control then makes its form view's fields at the first bind and keeps them.
    return runWidgetBenchmarks(argc, argv, [] { com::registerLoadedServersLater(); });
}
