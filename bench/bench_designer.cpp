// Changing a column of a large SQLite table, as the table designer's Alter Table does it: SQLite cannot
// alter a column, so the catalog builds the table anew (new table, rows copied, old one replaced, index
// recreated, stored values and foreign keys checked). Measured against the same rebuild written by hand
// and run by the sqlite3 shell on a copy of the same file, and the longest the event loop waited
// meanwhile (a timer that wants to run every millisecond measures it).

#include "BenchCommon.h"
#include "Catalog.h"
#include "Connection.h"
#include "Conversions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 1'000'000;

QString benchDataDir()
{
    QString dir = qEnvironmentVariable("SONDREL_BENCH_DATA");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("sondrel-bench"));
    QDir().mkpath(dir);
    return dir;
}

// A file with the table "wide" of a million rows (a key, numbers, texts, a date, a default) and an
// index on one of its texts, made once.
QString templateFile()
{
    const QString path = QDir(benchDataDir()).filePath(QStringLiteral("designer-million.db"));
    if (QFile::exists(path))
        return path;
    const QString making = path + QStringLiteral(".part");
    QFile::remove(making);
    QFile(making).open(QIODevice::WriteOnly);
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(making));
    cnn->Execute(QStringLiteral(
        "CREATE TABLE wide (id INTEGER PRIMARY KEY, n INTEGER, r REAL, s VARCHAR(40), t TEXT DEFAULT 'x', "
        "d DATETIME)"));
    cnn->Execute(
        QStringLiteral(
            "INSERT INTO wide WITH RECURSIVE k(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM k WHERE v < %1) "
            "SELECT v, v * 13 % 1000003, v / 7.0, printf('name %08d', (v * 7919) % %1), "
            "printf('a longer text for row %d of the table', v), date('2000-01-01', '+' || (v % 9000) || ' "
            "days') "
            "FROM k")
            .arg(kRows));
    cnn->Execute(QStringLiteral("CREATE INDEX ix_wide_s ON wide (s)"));
    cnn->Close();
    QFile::rename(making, path);
    return path;
}

// The same rebuild, written as a user would write it for the shell.
const char *const kByHand = R"(PRAGMA foreign_keys = OFF;
BEGIN;
CREATE TABLE wide_new (id INTEGER PRIMARY KEY, n INTEGER, r REAL, s VARCHAR(60) NOT NULL, t TEXT DEFAULT 'x', d DATETIME);
INSERT INTO wide_new (rowid, id, n, r, s, t, d) SELECT rowid, id, n, r, s, t, d FROM wide;
DROP TABLE wide;
ALTER TABLE wide_new RENAME TO wide;
CREATE INDEX ix_wide_s ON wide (s);
PRAGMA foreign_key_check;
COMMIT;
)";

// Column "s" widened to 60 characters and made NOT NULL (a rebuild), by the catalog (`ours_ms`) and by
// the sqlite3 shell (`sqlite3_ms`); `ratio` is ours over the shell's, the goal at most 2.
void BM_AlterColumnMillionRows(benchmark::State &state)
{
    const QString source = templateFile();
    EventLoopWaits longest;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir(QDir(benchDataDir()).filePath(QStringLiteral("designer-XXXXXX")));
        const QString ours = dir.filePath(QStringLiteral("ours.db"));
        const QString theirs = dir.filePath(QStringLiteral("theirs.db"));
        QFile::copy(source, ours);
        QFile::copy(source, theirs);
        const QString script = dir.filePath(QStringLiteral("rebuild.sql"));
        QFile out(script);
        out.open(QIODevice::WriteOnly);
        out.write(kByHand);
        out.close();
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(ours));
        auto catalog = std::make_shared<adox::Catalog>();
        catalog->setActiveConnection(cnn);
        auto table = catalog->Tables().Item(QStringLiteral("wide"));
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        bool done = false;
        longest = longest.worst(measureEventLoopWaits(
            [&] {
                table->ChangeColumn(QStringLiteral("s"), QStringLiteral("s"), QStringLiteral("VARCHAR(60)"),
                                    false);
                done = true;
            },
            [&] { return done; }));
        const double oursMs = clock.nsecsElapsed() / 1e6;

        state.PauseTiming();
        const bool kept =
            CLng(cnn->Execute(QStringLiteral("SELECT count(*) FROM wide"))->Fields().Item(0)->Value()) ==
            kRows;
        table.reset();
        catalog.reset();
        cnn->Close();
        QProcess shell;
        shell.setStandardInputFile(script);
        clock.restart();
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), theirs});
        shell.waitForFinished(-1);
        const double theirsMs = clock.nsecsElapsed() / 1e6;
        if (!kept || shell.exitCode() != 0)
            state.SkipWithError("a rebuild did not keep every row");
        state.counters["ours_ms"] = oursMs;
        state.counters["sqlite3_ms"] = theirsMs;
        state.counters["ratio"] = oursMs / theirsMs;
        state.ResumeTiming();
    }
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}
BENCHMARK(BM_AlterColumnMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
