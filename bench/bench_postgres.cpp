// The PostgreSQL provider over a generated table of one million rows and ten columns, on the server
// that scripts/test-servers starts (the SONDREL_PG_* variables of its env file):
//   - the first 50 rows after Open with adAsyncFetch, and the longest wait of the event loop while the
//     keys arrive;
//   - a full fetch through a client cursor, and the driver's own loop over the rows;
//   - psql copying the same rows out in the same run, the yardstick for the two above;
//   - on a table of 1 million rows and five columns (integer, real, short text, long text, timestamp):
//     every value read through Field.Value with a client and with a keyset cursor against psql copying
//     the same rows out, the memory a fully fetched keyset keeps per row, and Sort of the keyset
//     against psql copying the keys out in the same order.

#include "BenchCommon.h"
#include "Connection.h"
#include "Conversions.h"
#include "Recordset.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t kRows = 1'000'000;
const QString kQuery = QStringLiteral("SELECT * FROM bench_million ORDER BY id");

QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}

bool haveServer()
{
    return !setting("SONDREL_PG_PORT").isEmpty() && !setting("SONDREL_PG_PASSWORD").isEmpty();
}

std::shared_ptr<ado::Connection> connect()
{
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(setting("SONDREL_PG_HOST"), setting("SONDREL_PG_PORT"), setting("SONDREL_PG_DATABASE"),
                 setting("SONDREL_PG_USER"), setting("SONDREL_PG_PASSWORD")));
    cnn->setCommandTimeout(0);
    // Made once per server and kept while it runs.
    const int64_t have = CLng(
        cnn->Execute(QStringLiteral("SELECT count(*)::int4 FROM pg_class WHERE relname = 'bench_million'"))
            ->Fields()
            .Item(0)
            ->Value());
    if (!have) {
        cnn->Execute(
            QStringLiteral(
                "CREATE TABLE bench_million AS SELECT g AS id, g * 7 % 1000 AS a, g % 97 AS b, g * "
                "0.5::float8 AS c, "
                "round(g / 3.0, 2)::numeric(12,2) AS d, 'name ' || g AS e, lpad(g::text, 8, '0') AS f, "
                "substr('abcdefghijklmnopqrst', 1 + g % 20)::varchar(20) AS g, "
                "timestamp '2024-01-01 10:00:00' + g * interval '1 second' AS h, g % 2 = 0 AS i "
                "FROM generate_series(1, %1) g")
                .arg(kRows));
        cnn->Execute(QStringLiteral("ALTER TABLE bench_million ADD PRIMARY KEY (id)"));
        cnn->Execute(QStringLiteral("VACUUM ANALYZE bench_million"));
    }
    return cnn;
}

const QString kFiveQuery = QStringLiteral("SELECT * FROM bench_five ORDER BY id");

void makeFive(const std::shared_ptr<ado::Connection> &cnn)
{
    const int64_t have =
        CLng(cnn->Execute(QStringLiteral("SELECT count(*)::int4 FROM pg_class WHERE relname = 'bench_five'"))
                 ->Fields()
                 .Item(0)
                 ->Value());
    if (have)
        return;
    cnn->Execute(QStringLiteral(
        "CREATE TABLE bench_five AS SELECT g AS id, g * 0.25::float8 AS r, "
        "('name ' || (g::int8 * 7919 % 1000003))::varchar(20) AS s, "
        "'A longer text of about a hundred characters, alike in every row but for its number ' || "
        "lpad(g::text, 8, '0') || '.' AS l, timestamp '2024-01-01 10:00:00' + g * interval '1 second' AS d "
        "FROM generate_series(1, 1000000) g"));
    cnn->Execute(QStringLiteral("ALTER TABLE bench_five ADD PRIMARY KEY (id)"));
    cnn->Execute(QStringLiteral("VACUUM ANALYZE bench_five"));
}

// The connection to the server with its tables made (`bench_five` too where `five`); none, and the
// benchmark skipped, when no server was started.
std::shared_ptr<ado::Connection> benchServer(benchmark::State &state, bool five = false)
{
    if (!haveServer()) {
        state.SkipWithError("no server: source $SONDREL_SERVERS_DIR/env of scripts/test-servers");
        return nullptr;
    }
    auto cnn = connect();
    if (five)
        makeFive(cnn);
    return cnn;
}

void BM_PgFirstRowsAfterAsyncOpen(benchmark::State &state)
{
    auto cnn = benchServer(state);
    if (!cnn)
        return;
    int64_t sink = 0;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(kQuery), cnn, ado::adOpenKeyset, ado::adLockOptimistic, ado::adAsyncFetch);
        for (int i = 0; i < 50 && !rs->EOF_(); ++i) {
            readAllFields(*rs, sink);
            rs->MoveNext();
        }
        state.PauseTiming();
        rs->Cancel();
        rs->Close();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_PgFirstRowsAfterAsyncOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest the event loop waits between two turns while the keys of the million rows arrive after an
// asynchronous Open.
void BM_PgEventLoopWaitDuringFetch(benchmark::State &state)
{
    auto cnn = benchServer(state);
    if (!cnn)
        return;
    asyncFetchWaits(state, cnn, kQuery, kRows);
}
BENCHMARK(BM_PgEventLoopWaitDuringFetch)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every row with every value through a client cursor, as a table window reads it to the end.
void BM_PgFullFetchClientCursor(benchmark::State &state)
{
    auto cnn = benchServer(state);
    if (!cnn)
        return;
    int64_t sink = 0;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->setCursorLocation(ado::adUseClient);
        rs->Open(Variant(kQuery), cnn, ado::adOpenStatic, ado::adLockReadOnly, -1);
        for (; !rs->EOF_(); rs->MoveNext())
            readAllFields(*rs, sink);
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PgFullFetchClientCursor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The driver alone: the cursor's chunks and the conversion of every value.
void BM_PgDriverLoop(benchmark::State &state)
{
    auto cnn = benchServer(state);
    if (!cnn)
        return;
    int64_t sink = 0;
    for (auto _ : state) {
        auto result = cnn->driver()->prepare(kQuery, {});
        const int n = result->columnCount();
        while (result->next())
            for (int i = 0; i < n; ++i)
                sink += result->value(i).vt();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PgDriverLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// psql copying the rows of `query` out, the yardstick of the reads and of the Sort.
void psqlCopy(benchmark::State &state, const QString &query, bool five, int64_t rows)
{
    if (!benchServer(state, five))
        return;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, never the command line that other users can see.
    env.insert(QStringLiteral("PGPASSWORD"), setting("SONDREL_PG_PASSWORD"));
    for (auto _ : state) {
        QProcess psql;
        psql.setProcessEnvironment(env);
        psql.setStandardOutputFile(QProcess::nullDevice());
        psql.start(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                    setting("SONDREL_PG_HOST"), QStringLiteral("-p"), setting("SONDREL_PG_PORT"),
                    QStringLiteral("-U"), setting("SONDREL_PG_USER"), QStringLiteral("-d"),
                    setting("SONDREL_PG_DATABASE"), QStringLiteral("-c"),
                    QStringLiteral("COPY (%1) TO STDOUT").arg(query)});
        if (!psql.waitForFinished(600000) || psql.exitCode() != 0) {
            state.SkipWithError("psql failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// psql copying the same rows out as text: the server's and the wire's own speed.
void BM_PsqlCopyOut(benchmark::State &state)
{
    psqlCopy(state, kQuery, false, kRows);
}
BENCHMARK(BM_PsqlCopyOut)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Every value of the five-column table through Field.Value: Open, then MoveNext to the end.
void readFive(benchmark::State &state, int location, int cursorType)
{
    auto cnn = benchServer(state, true);
    if (!cnn)
        return;
    int64_t sink = 0;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->setCursorLocation(location);
        rs->Open(Variant(kFiveQuery), cnn, cursorType, ado::adLockOptimistic, -1);
        for (; !rs->EOF_(); rs->MoveNext())
            readAllFields(*rs, sink);
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}

void BM_PgFiveClientReadAll(benchmark::State &state)
{
    readFive(state, ado::adUseClient, ado::adOpenStatic);
}
BENCHMARK(BM_PgFiveClientReadAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PgFiveKeysetReadAll(benchmark::State &state)
{
    readFive(state, ado::adUseServer, ado::adOpenKeyset);
}
BENCHMARK(BM_PgFiveKeysetReadAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PsqlCopyFive(benchmark::State &state)
{
    psqlCopy(state, kFiveQuery, true, 1'000'000);
}
BENCHMARK(BM_PsqlCopyFive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Sort of a fetched keyset cursor of the million five-column rows by the short text, reading the first
// row, then back to the cursor's own order.
void BM_PgFiveKeysetSort(benchmark::State &state)
{
    auto cnn = benchServer(state, true);
    if (!cnn)
        return;
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(kFiveQuery), cnn, ado::adOpenKeyset, ado::adLockOptimistic, -1);
    sortAndReadFirst(state, *rs, QStringLiteral("s"));
}
BENCHMARK(BM_PgFiveKeysetSort)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The engine's own ORDER BY of the same rows, every key copied out: what the Sort above is measured
// against.
void BM_PsqlCopyFiveKeysBySort(benchmark::State &state)
{
    psqlCopy(state, QStringLiteral("SELECT id FROM bench_five ORDER BY s"), true, 1'000'000);
}
BENCHMARK(BM_PsqlCopyFiveKeysBySort)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Memory a fully fetched keyset keeps per row (the keys; the row cache is bounded).
void BM_PgKeysetMemory(benchmark::State &state)
{
    auto cnn = benchServer(state, true);
    if (!cnn)
        return;
    double perRow = 0;
    for (auto _ : state) {
        const size_t before = anonymousBytes();
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(kFiveQuery), cnn, ado::adOpenKeyset, ado::adLockOptimistic, -1);
        rs->MoveLast();
        int64_t sink = 0;
        readAllFields(*rs, sink);
        benchmark::DoNotOptimize(sink);
        const size_t after = anonymousBytes();
        perRow = double(after - before) / double(rs->RecordCount());
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    state.counters["bytes_per_row"] = perRow;
}
BENCHMARK(BM_PgKeysetMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
