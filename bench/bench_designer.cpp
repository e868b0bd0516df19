// Changing a column of a large table, as the table designer's Alter Table does it.
//
// BM_AlterColumnMillionRows: SQLite cannot alter a column, so the catalog builds the table anew (new
// table, rows copied, old one replaced, index recreated, stored values and foreign keys checked). Measured
// against the same rebuild written by hand and run by the sqlite3 shell on a copy of the same file, and the
// longest the event loop waited meanwhile (a timer that wants to run every millisecond measures it).
//
// BM_AlterTable: the designer's own road on each engine (SQLite, and PostgreSQL and MariaDB when the test
// servers' env is sourced): the change as the alter executor makes it, aside (adox::AlterRun, as the
// window runs it) or on the calling thread (as the window ran it before), against the engine's own client
// (sqlite3, psql, mariadb) running the same statement on a second copy of the same table, in the same run.

#include "AlterRun.h"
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

enum Engine { sqlite, postgres, mariadb };

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// The change the designer makes of a row whose whole number "n" becomes a "Double": every engine writes
// every row again.
adox::AlterChange retyping()
{
    adox::AlterChange c;
    c.kind = adox::AlterChange::ChangeColumn;
    c.column = c.newName = QStringLiteral("n");
    c.typeText = QStringLiteral("DOUBLE PRECISION");
    c.typeChanged = true;
    c.nullable = true;
    return c;
}

// The same retype written by hand for the shell.
const char *const kRetypeByHand = R"(PRAGMA foreign_keys = OFF;
BEGIN;
CREATE TABLE wide_new (id INTEGER PRIMARY KEY, n DOUBLE PRECISION, r REAL, s VARCHAR(40), t TEXT DEFAULT 'x', d DATETIME);
INSERT INTO wide_new (rowid, id, n, r, s, t, d) SELECT rowid, id, n, r, s, t, d FROM wide;
DROP TABLE wide;
ALTER TABLE wide_new RENAME TO wide;
CREATE INDEX ix_wide_s ON wide (s);
PRAGMA foreign_key_check;
COMMIT;
)";

// The table "bd_<suffix>" of kRows rows on a server (the columns of "wide"), made anew.
void serverTable(ado::Connection &cnn, Engine engine, const QString &name)
{
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { cnn.Execute(QStringLiteral("DROP TABLE ") + name); });
    cnn.Execute(
        QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, n INTEGER, r DOUBLE PRECISION, s "
                       "VARCHAR(40), t VARCHAR(200) DEFAULT 'x', d DATE)")
            .arg(name));
    if (engine == postgres)
        cnn.Execute(
            QStringLiteral(
                "INSERT INTO %1 SELECT v, v * 13 %% 1000003, v / 7.0, 'name ' || lpad(((v::bigint * 7919) %% "
                "%2)::text, 8, '0'), 'a longer text for row ' || v || ' of the table', DATE "
                "'2000-01-01' + (v %% 9000) FROM generate_series(1, %2) v")
                .arg(name)
                .arg(kRows)
                .replace(QStringLiteral("%%"), QStringLiteral("%")));
    else
        cnn.Execute(QStringLiteral(
                        "INSERT INTO %1 SELECT seq, seq * 13 %% 1000003, seq / 7.0, CONCAT('name ', "
                        "LPAD((seq * 7919) %% %2, 8, '0')), CONCAT('a longer text for row ', seq, ' of the "
                        "table'), DATE '2000-01-01' + INTERVAL (seq %% 9000) DAY FROM seq_1_to_%2")
                        .arg(name)
                        .arg(kRows)
                        .replace(QStringLiteral("%%"), QStringLiteral("%")));
    cnn.Execute(QStringLiteral("CREATE INDEX ix_%1_s ON %1 (s)").arg(name));
}

std::shared_ptr<ado::Connection> serverConnection(Engine engine)
{
    auto cnn = std::make_shared<ado::Connection>();
    if (engine == postgres)
        cnn->Open(
            QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                .arg(env("SONDREL_PG_HOST"), env("SONDREL_PG_PORT"), env("SONDREL_PG_DATABASE"),
                     env("SONDREL_PG_USER"), env("SONDREL_PG_PASSWORD")));
    else
        cnn->Open(QStringLiteral(
                      "Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;"
                      "DATABASE=%3;UID=%4;PWD=%5\"")
                      .arg(env("SONDREL_MARIADB_HOST"), env("SONDREL_MARIADB_PORT"),
                           env("SONDREL_MARIADB_DATABASE"), env("SONDREL_MARIADB_USER"),
                           env("SONDREL_MARIADB_PASSWORD")));
    cnn->setCommandTimeout(0);
    return cnn;
}

// The engine's client running `statement` (a script file for the sqlite3 shell); its time in ms, or -1.
double clientMs(Engine engine, const QString &target, const QString &statement)
{
    QProcess client;
    QStringList args;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program;
    if (engine == sqlite) {
        program = QStringLiteral("sqlite3");
        args = {QStringLiteral("-bail"), target};
        client.setStandardInputFile(statement);
    } else if (engine == postgres) {
        program = QStringLiteral("psql");
        environment.insert(QStringLiteral("PGPASSWORD"), env("SONDREL_PG_PASSWORD"));
        args = {QStringLiteral("-X"), QStringLiteral("-q"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), env("SONDREL_PG_HOST"),
                QStringLiteral("-p"), env("SONDREL_PG_PORT"),
                QStringLiteral("-U"), env("SONDREL_PG_USER"),
                QStringLiteral("-d"), env("SONDREL_PG_DATABASE"),
                QStringLiteral("-c"), statement};
    } else {
        program = QStringLiteral("mariadb");
        environment.insert(QStringLiteral("MYSQL_PWD"), env("SONDREL_MARIADB_PASSWORD"));
        args = {QStringLiteral("-h"),
                env("SONDREL_MARIADB_HOST"),
                QStringLiteral("-P"),
                env("SONDREL_MARIADB_PORT"),
                QStringLiteral("-u"),
                env("SONDREL_MARIADB_USER"),
                env("SONDREL_MARIADB_DATABASE"),
                QStringLiteral("-e"),
                statement};
    }
    client.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    client.start(program, args);
    client.waitForFinished(-1);
    const double ms = clock.nsecsElapsed() / 1e6;
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0 ? ms : -1;
}

// The designer's retype of "n" on `engine`, aside or on this thread (`aside`), against the engine's
// client on a second copy: `ours_ms`, `client_ms`, `ratio` (ours over the client's) and the longest wait of
// the event loop meanwhile (`longest_wait_ms`, `longest_wait_cpu_ms`).
void BM_AlterTable(benchmark::State &state, Engine engine, bool aside)
{
    if (engine != sqlite && env(engine == postgres ? "SONDREL_PG_PORT" : "SONDREL_MARIADB_PORT").isEmpty()) {
        state.SkipWithError("the test servers' env is not sourced");
        return;
    }
    EventLoopWaits longest;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTemporaryDir> dir;
        std::shared_ptr<ado::Connection> cnn;
        QString ours = QStringLiteral("wide"), target, statement;
        if (engine == sqlite) {
            dir = std::make_unique<QTemporaryDir>(
                QDir(benchDataDir()).filePath(QStringLiteral("designer-XXXXXX")));
            const QString ourFile = dir->filePath(QStringLiteral("ours.db"));
            target = dir->filePath(QStringLiteral("theirs.db"));
            QFile::copy(templateFile(), ourFile);
            QFile::copy(templateFile(), target);
            statement = dir->filePath(QStringLiteral("rebuild.sql"));
            QFile out(statement);
            out.open(QIODevice::WriteOnly);
            out.write(kRetypeByHand);
            out.close();
            cnn = std::make_shared<ado::Connection>();
            cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(ourFile));
        } else {
            cnn = serverConnection(engine);
            ours = QStringLiteral("bd_ours");
            serverTable(*cnn, engine, ours);
            serverTable(*cnn, engine, QStringLiteral("bd_theirs"));
            statement =
                engine == postgres
                    ? QStringLiteral("ALTER TABLE bd_theirs ALTER COLUMN n TYPE DOUBLE PRECISION USING "
                                     "n::DOUBLE PRECISION")
                    : QStringLiteral("ALTER TABLE bd_theirs CHANGE n n DOUBLE PRECISION NULL");
        }
        const ado::DialectFacts &facts =
            ado::providerDialect(cnn->Provider(), cnn->openDriver().providerFacts().dbmsName);
        const adox::AlterStatements statements(facts, cnn->openDriver().dialect().quotePrefix,
                                               cnn->openDriver().dialect().quoteSuffix);
        state.ResumeTiming();

        QElapsedTimer clock;
        clock.start();
        bool done = false;
        adox::AlterReport report;
        longest = longest.worst(measureEventLoopWaits(
            [&] {
                if (aside) {
                    adox::AlterRun run(cnn, statements, ours);
                    report = run.run({retyping()});
                } else {
                    adox::AlterExecutor executor(cnn, statements, ours);
                    report = executor.run({retyping()});
                }
                done = true;
            },
            [&] { return done; }));
        const double oursMs = clock.nsecsElapsed() / 1e6;

        state.PauseTiming();
        const bool kept =
            report.ok &&
            CLng(cnn->Execute(QStringLiteral("SELECT count(*) FROM ") + ours)->Fields().Item(0)->Value()) ==
                kRows;
        cnn->Close();
        const double theirsMs = clientMs(engine, target, statement);
        if (!kept || theirsMs < 0)
            state.SkipWithError(report.error ? report.error->description().toUtf8().constData()
                                             : "a change did not keep every row");
        if (engine != sqlite)
            goPastAndClear("the benchmark's tables go with the test servers", [&] {
                auto c = serverConnection(engine);
                c->Execute(QStringLiteral("DROP TABLE bd_ours"));
                c->Execute(QStringLiteral("DROP TABLE bd_theirs"));
            });
        state.counters["ours_ms"] = oursMs;
        state.counters["client_ms"] = theirsMs;
        state.counters["ratio"] = oursMs / theirsMs;
        state.ResumeTiming();
    }
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
}
BENCHMARK_CAPTURE(BM_AlterTable, sqlite_aside, sqlite, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AlterTable, sqlite_inline, sqlite, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AlterTable, postgres_aside, postgres, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AlterTable, postgres_inline, postgres, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AlterTable, mariadb_aside, mariadb, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_AlterTable, mariadb_inline, mariadb, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
