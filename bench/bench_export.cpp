// The table export's speed: one million rows of a SQLite table (integer key, big integer, real, text,
// timestamp) copied into a PostgreSQL table of the same shape by the export's transfer, in its batches,
// with the event loop turned between batches as the export window turns it; and psql's \copy of the same
// rows (from a CSV file written once) into a table of the same shape, the yardstick, in the same run.
// The server is the one scripts/test-servers starts (the SONDREL_PG_* variables of its env file); the
// SQLite file and the CSV file are made once in $SONDREL_BENCH_DATA (default: the system's temporary
// folder).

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

bool haveServer(benchmark::State &state)
{
    if (setting("SONDREL_PG_PORT").isEmpty() || setting("SONDREL_PG_PASSWORD").isEmpty()) {
        state.SkipWithError("no server: source $SONDREL_SERVERS_DIR/env of scripts/test-servers");
        return false;
    }
    return true;
}

std::shared_ptr<ado::Connection> server()
{
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(setting("SONDREL_PG_HOST"), setting("SONDREL_PG_PORT"), setting("SONDREL_PG_DATABASE"),
                 setting("SONDREL_PG_USER"), setting("SONDREL_PG_PASSWORD")));
    cnn->setCommandTimeout(0);
    return cnn;
}

// An empty destination table of the source's shape.
void freshTable(ado::Connection &cnn, const QString &name)
{
    cnn.Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    cnn.Execute(QStringLiteral("CREATE TABLE %1 %2").arg(name, QLatin1String(kShape)));
}

int64_t countOf(ado::Connection &cnn, const QString &name)
{
    return CLng(
        cnn.Execute(QStringLiteral("SELECT count(*)::int4 FROM %1").arg(name))->Fields().Item(0)->Value());
}

// The transfer from a keyset cursor over the SQLite table, as the table window has it, into PostgreSQL,
// committed. Between batches the event loop turns and the progress moves, as in the export window;
// counters: the longest wait of the event loop (wall and CPU) and the longest time between two progress
// points. The argument is the number of records between two turns of the event loop: 201 is the export
// window's (it moves its progress bar by as many); a larger one shows what the turns cost. The transfer
// sends its own batches (COPY into PostgreSQL) whatever the argument.
void BM_ExportSqliteToPostgres(benchmark::State &state)
{
    const int kBatch = int(state.range(0));
    if (!haveServer(state))
        return;
    const QString file = sourceFile();
    auto dst = server();
    auto src = std::make_shared<ado::Connection>();
    src->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
    const std::vector<ExportCore::ColumnPair> map{{QStringLiteral("id"), 0},
                                                  {QStringLiteral("a"), 1},
                                                  {QStringLiteral("c"), 2},
                                                  {QStringLiteral("e"), 3},
                                                  {QStringLiteral("h"), 4}};
    EventLoopWaits longest;
    double longestProgressGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshTable(*dst, QStringLiteral("bench_export_dst"));
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, a, c, e, h FROM src")), src, ado::adOpenKeyset,
                 ado::adLockOptimistic, -1);
        state.ResumeTiming();
        QElapsedTimer sinceProgress;
        int64_t nextProgress = kBatch;
        QString caption;
        longest = longest.worst(measureEventLoopWaits(
            [&] {
                ExportCore::Transfer t(rs, dst, QString(), QStringLiteral("bench_export_dst"), map, kBatch);
                t.Start();
                sinceProgress.start();
                const auto outcome = t.Run([&] {
                    QCoreApplication::processEvents();
                    if (t.Copied() >= nextProgress) {
                        nextProgress = t.Copied() + kBatch;
                        longestProgressGap = std::max(longestProgressGap, sinceProgress.nsecsElapsed() / 1e6);
                        sinceProgress.restart();
                        caption = QStringLiteral("Sondrel - Export %1%").arg(t.Copied() * 100 / kRows);
                        QCoreApplication::processEvents();
                    }
                    return false;
                });
                if (outcome != ExportCore::Transfer::Outcome::Done)
                    state.SkipWithError(qPrintable(t.LastError()));
                t.Commit();
            },
            [] { return true; }));
        benchmark::DoNotOptimize(caption);
        state.PauseTiming();
        rs->Close();
        if (countOf(*dst, QStringLiteral("bench_export_dst")) != kRows)
            state.SkipWithError("rows missing in the destination");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["longest_wait_ms"] = longest.wall;
    state.counters["longest_wait_cpu_ms"] = longest.cpu;
    state.counters["longest_progress_gap_ms"] = longestProgressGap;
}
BENCHMARK(BM_ExportSqliteToPostgres)
    ->Arg(201)
    ->Arg(1005)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// psql's \copy of the same rows from the CSV file into a table of the same shape: the yardstick.
void BM_PsqlCopyIn(benchmark::State &state)
{
    if (!haveServer(state))
        return;
    const QString csv = csvFile();
    auto dst = server();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, never the command line that other users can see.
    env.insert(QStringLiteral("PGPASSWORD"), setting("SONDREL_PG_PASSWORD"));
    for (auto _ : state) {
        state.PauseTiming();
        freshTable(*dst, QStringLiteral("bench_export_copy"));
        state.ResumeTiming();
        QProcess psql;
        psql.setProcessEnvironment(env);
        psql.setStandardOutputFile(QProcess::nullDevice());
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                    QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), setting("SONDREL_PG_HOST"),
                    QStringLiteral("-p"), setting("SONDREL_PG_PORT"), QStringLiteral("-U"),
                    setting("SONDREL_PG_USER"), QStringLiteral("-d"), setting("SONDREL_PG_DATABASE"),
                    QStringLiteral("-c"),
                    QStringLiteral("\\copy bench_export_copy FROM '%1' WITH (FORMAT csv)").arg(csv)});
        if (!psql.waitForFinished(600000) || psql.exitCode() != 0) {
            state.SkipWithError("psql failed");
            return;
        }
        state.PauseTiming();
        if (countOf(*dst, QStringLiteral("bench_export_copy")) != kRows)
            state.SkipWithError("rows missing after psql");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PsqlCopyIn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
