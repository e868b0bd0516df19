// The table export's speed into each engine it writes to: one million rows of a SQLite table (integer
// key, big integer, real, text, timestamp) copied by the export's transfer into a table of the same shape
// in PostgreSQL, MariaDB (through ODBC) and another SQLite file, the event loop turning as in the export
// window; and, in the same run, the engine's own loading tool with the same rows from a CSV file (psql's
// \copy, MariaDB's LOAD DATA LOCAL INFILE, the sqlite3 shell's .import in one transaction). Each case
// prints the export's time, the tool's, their ratio and the event loop's longest wait during the export.
// The servers are the ones scripts/test-servers starts (the SONDREL_PG_* and SONDREL_MARIADB_* variables
// of its env file); the SQLite file and the CSV file are made once in $SONDREL_BENCH_DATA (default: the
// system's temporary folder).

#include "BenchCommon.h"
#include "Connection.h"
#include "Conversions.h"
#include "ExportTransfer.h"
#include "Recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace {

constexpr int64_t kRows = 1'000'000;
const char *const kShape = "(id INTEGER PRIMARY KEY, a BIGINT, c DOUBLE PRECISION, e TEXT, h TIMESTAMP)";

QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}

QString dataFolder()
{
    QString folder = setting("SONDREL_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sondrel-bench");
    QDir().mkpath(folder);
    return folder;
}

// The source rows, made on first use and kept: a SQLite file, and the same rows as CSV for psql.
QString sourceFile()
{
    const QString path = dataFolder() + QStringLiteral("/export_%1.db").arg(kRows);
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3 *db = nullptr;
    sqlite3_open(partial.toUtf8().constData(), &db);
    const QByteArray sql =
        QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, a BIGINT, c REAL, e TEXT, h DATETIME);"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "INSERT INTO src SELECT x, x * 1000003, x * 0.25, 'name ' || x || ' caf\u00e9', "
                       "datetime('2024-01-01 10:00:00', '+' || x || ' seconds') FROM n;")
            .arg(kRows)
            .toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::rename(partial, path);
    return path;
}

QString csvFile()
{
    const QString path = dataFolder() + QStringLiteral("/export_%1.csv").arg(kRows);
    if (QFileInfo::exists(path))
        return path;
    QFile out(path + QStringLiteral(".part"));
    out.open(QIODevice::WriteOnly);
    sqlite3 *db = nullptr;
    sqlite3_open_v2(sourceFile().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, a, c, e, h FROM src ORDER BY id", -1, &st, nullptr);
    QByteArray chunk;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < 5; ++i) {
            if (i)
                chunk += ',';
            const QByteArray v(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            chunk += i == 3 ? '"' + v + '"' : v;
        }
        chunk += '\n';
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    sqlite3_finalize(st);
    sqlite3_close(db);
    out.close();
    QFile::rename(out.fileName(), path);
    return path;
}

enum class Destination { PostgreSQL, MariaDB, SQLite };

bool haveServer(benchmark::State &state, Destination d)
{
    const char *port = d == Destination::PostgreSQL ? "SONDREL_PG_PORT" : "SONDREL_MARIADB_PORT";
    if (d != Destination::SQLite && setting(port).isEmpty()) {
        state.SkipWithError("no server: source $SONDREL_SERVERS_DIR/env of scripts/test-servers");
        return false;
    }
    return true;
}

QString destinationFile()
{
    return dataFolder() + QStringLiteral("/export_destination.db");
}

std::shared_ptr<ado::Connection> destination(Destination d)
{
    auto cnn = std::make_shared<ado::Connection>();
    switch (d) {
    case Destination::PostgreSQL:
        cnn->Open(
            QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                .arg(setting("SONDREL_PG_HOST"), setting("SONDREL_PG_PORT"), setting("SONDREL_PG_DATABASE"),
                     setting("SONDREL_PG_USER"), setting("SONDREL_PG_PASSWORD")));
        break;
    case Destination::MariaDB:
        cnn->Open(QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;"
                                 "PORT=%2;DATABASE=%3;UID=%4;PWD=%5\"")
                      .arg(setting("SONDREL_MARIADB_HOST"), setting("SONDREL_MARIADB_PORT"),
                           setting("SONDREL_MARIADB_DATABASE"), setting("SONDREL_MARIADB_USER"),
                           setting("SONDREL_MARIADB_PASSWORD")));
        break;
    case Destination::SQLite:
        if (QFile file(destinationFile()); !file.exists())
            file.open(QIODevice::WriteOnly);
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(destinationFile()));
        break;
    }
    cnn->setCommandTimeout(0);
    return cnn;
}

// An empty destination table of the source's shape, in the engine's own types.
void freshTable(ado::Connection &cnn, Destination d, const QString &name)
{
    cnn.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    const char *shape = d == Destination::PostgreSQL
                            ? "(id INTEGER PRIMARY KEY, a BIGINT, c DOUBLE PRECISION, e TEXT, h TIMESTAMP)"
                        : d == Destination::MariaDB
                            ? "(id INTEGER PRIMARY KEY, a BIGINT, c DOUBLE, e TEXT, h DATETIME(6))"
                            : "(id INTEGER PRIMARY KEY, a BIGINT, c REAL, e TEXT, h DATETIME)";
    cnn.Execute(QStringLiteral("CREATE TABLE %1 %2").arg(name, QLatin1String(shape)));
}

int64_t countOf(ado::Connection &cnn, const QString &name)
{
    return CLng(cnn.Execute(QStringLiteral("SELECT count(*) FROM %1").arg(name))->Fields().Item(0)->Value());
}

// The engine's own tool loading the CSV file into `table`; seconds it took, or a negative number when it
// failed. Passwords go through the environment, never the command line that other users can see.
double loadWithTool(Destination d, const QString &table)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString program;
    QStringList arguments;
    const QString csv = csvFile();
    switch (d) {
    case Destination::PostgreSQL:
        env.insert(QStringLiteral("PGPASSWORD"), setting("SONDREL_PG_PASSWORD"));
        program = QStringLiteral("psql");
        arguments = {
            QStringLiteral("-X"), QStringLiteral("-q"),
            QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"), setting("SONDREL_PG_HOST"),
            QStringLiteral("-p"), setting("SONDREL_PG_PORT"),
            QStringLiteral("-U"), setting("SONDREL_PG_USER"),
            QStringLiteral("-d"), setting("SONDREL_PG_DATABASE"),
            QStringLiteral("-c"), QStringLiteral("\\copy %1 FROM '%2' WITH (FORMAT csv)").arg(table, csv)};
        break;
    case Destination::MariaDB:
        env.insert(QStringLiteral("MYSQL_PWD"), setting("SONDREL_MARIADB_PASSWORD"));
        program = QStringLiteral("mariadb");
        arguments = {QStringLiteral("--no-defaults"),
                     QStringLiteral("--local-infile=1"),
                     QStringLiteral("-h"),
                     setting("SONDREL_MARIADB_HOST"),
                     QStringLiteral("-P"),
                     setting("SONDREL_MARIADB_PORT"),
                     QStringLiteral("-u"),
                     setting("SONDREL_MARIADB_USER"),
                     setting("SONDREL_MARIADB_DATABASE"),
                     QStringLiteral("-e"),
                     QStringLiteral("LOAD DATA LOCAL INFILE '%1' INTO TABLE %2 CHARACTER SET utf8mb4 FIELDS "
                                    "TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'")
                         .arg(csv, table)};
        break;
    case Destination::SQLite:
        program = QStringLiteral("sqlite3");
        arguments = {destinationFile()};
        break;
    }
    tool.setProcessEnvironment(env);
    tool.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    tool.start(program, arguments);
    if (d == Destination::SQLite) {
        tool.write(QStringLiteral(".mode csv\nBEGIN;\n.import '%1' %2\nCOMMIT;\n").arg(csv, table).toUtf8());
        tool.closeWriteChannel();
    }
    if (!tool.waitForFinished(600000) || tool.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

// The transfer from a keyset cursor over the SQLite table, as the table window has it, into the
// destination, committed; between batches of 201 records the event loop turns and a progress point moves,
// as in the export window. Then the engine's own tool with the same rows. Counters: the export's and the
// tool's seconds, their ratio (tool / export: 1 is the tool's speed), the longest wait of the event loop
// during the export (wall and CPU) and the longest time between two progress points.
void exportInto(benchmark::State &state, Destination d)
{
    constexpr int kBatch = 201;
    if (!haveServer(state, d))
        return;
    const QString file = sourceFile();
    csvFile();
    auto dst = destination(d);
    auto src = std::make_shared<ado::Connection>();
    src->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    const std::vector<ExportCore::ColumnPair> map{{QStringLiteral("id"), 0},
                                                  {QStringLiteral("a"), 1},
                                                  {QStringLiteral("c"), 2},
                                                  {QStringLiteral("e"), 3},
                                                  {QStringLiteral("h"), 4}};
    EventLoopWaits longest;
    double longestProgressGap = 0, exportSeconds = 0, toolSeconds = 0;
    for (auto _ : state) {
        freshTable(*dst, d, QStringLiteral("bench_export_dst"));
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, a, c, e, h FROM src")), src, ado::adOpenKeyset,
                 ado::adLockOptimistic, -1);
        QElapsedTimer clock, sinceProgress;
        clock.start();
        int64_t nextProgress = kBatch;
        QString caption;
        longest = longest.worst(measureEventLoopWaits(
            [&] {
                ExportCore::Transfer t(rs, dst, QString(), QStringLiteral("bench_export_dst"), map, kBatch);
                t.Start();
                sinceProgress.start();
                const auto outcome = t.Run([&] {
                    QCoreApplication::processEvents();
                    const int64_t done = rs->EOF_() ? kRows : rs->AbsolutePosition() - 1;
                    if (done >= nextProgress) {
                        nextProgress = done + kBatch;
                        longestProgressGap = std::max(longestProgressGap, sinceProgress.nsecsElapsed() / 1e6);
                        sinceProgress.restart();
                        caption = QStringLiteral("Sondrel - Export %1%").arg(done * 100 / kRows);
                    }
                    return false;
                });
                if (outcome != ExportCore::Transfer::Outcome::Done)
                    state.SkipWithError(qPrintable(t.LastError()));
                t.Commit();
            },
            [] { return true; }));
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        exportSeconds += seconds;
        benchmark::DoNotOptimize(caption);
        rs->Close();
        if (countOf(*dst, QStringLiteral("bench_export_dst")) != kRows)
            state.SkipWithError("rows missing in the destination");
        freshTable(*dst, d, QStringLiteral("bench_export_tool"));
        if (d == Destination::SQLite)
            dst->Close(); // the shell writes the file alone
        const double tool = loadWithTool(d, QStringLiteral("bench_export_tool"));
        if (tool < 0) {
            state.SkipWithError("the engine's own tool failed");
            return;
        }
        toolSeconds += tool;
        if (d == Destination::SQLite)
            dst = destination(d);
        if (countOf(*dst, QStringLiteral("bench_export_tool")) != kRows)
            state.SkipWithError("rows missing after the engine's own tool");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["export_s"] = exportSeconds / double(state.iterations());
    state.counters["tool_s"] = toolSeconds / double(state.iterations());
    state.counters["ratio_tool_per_export"] = exportSeconds > 0 ? toolSeconds / exportSeconds : 0;
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
    state.counters["longest_progress_gap_ms"] = longestProgressGap;
}

void BM_ExportSqliteToPostgres(benchmark::State &state)
{
    exportInto(state, Destination::PostgreSQL);
}
void BM_ExportSqliteToMariaDB(benchmark::State &state)
{
    exportInto(state, Destination::MariaDB);
}
void BM_ExportSqliteToSqlite(benchmark::State &state)
{
    exportInto(state, Destination::SQLite);
}
BENCHMARK(BM_ExportSqliteToPostgres)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ExportSqliteToMariaDB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ExportSqliteToSqlite)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
