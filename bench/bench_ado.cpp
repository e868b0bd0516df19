// Speed and memory of the data layer over generated SQLite tables of ten columns:
//   - the first 50 rows after Open with adAsyncFetch, for 10 thousand, 1 million and 10 million rows;
//   - a full fetch, and reading every row, against a bare sqlite3_step loop over the same query;
//   - the memory of a fully fetched keyset cursor over 10 million rows;
//   - AbsolutePosition to the last row and Bookmark to any row;
//   - the longest wait of the event loop while the keys of 10 million rows arrive.
// And over a table of 1 million rows and five columns (integer, real, short text, long text, date):
//   - every value read through Field.Value, keyset and client cursors, against the bare step loop;
//   - Sort of the keyset cursor against the engine's own ORDER BY.
// The tables are made once in $SONDREL_BENCH_DATA (default: the system's temporary folder).

#include "BenchCommon.h"
#include "Connection.h"
#include "Conversions.h"
#include "Recordset.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <map>
#include <random>

namespace {

QString dataFolder()
{
    QString folder = qEnvironmentVariable("SONDREL_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sondrel-bench");
    QDir().mkpath(folder);
    return folder;
}

// A table "big" of the given number of rows; made on first use and kept.
QString database(int64_t rows)
{
    const QString path = dataFolder() + QStringLiteral("/rows_%1.db").arg(rows);
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QFile create(partial);
        create.open(QIODevice::WriteOnly);
    }
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(partial));
    cnn->Execute(QStringLiteral(
        "CREATE TABLE big (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER, c REAL, d REAL, e TEXT, f TEXT, "
        "g VARCHAR(20), h DATETIME, i BOOLEAN)"));
    cnn->Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "INSERT INTO big SELECT x, x * 7 % 1000, x % 97, x * 0.5, x / 3.0, 'name ' || x, "
                       "printf('%08d', x), substr('abcdefghijklmnopqrst', 1 + x % 20), "
                       "'2024-01-01 10:00:00', x % 2 FROM n")
            .arg(rows));
    cnn->Close();
    QFile::rename(partial, path);
    return path;
}

// A table "five" of a million rows: integer key, real, short text, long text, date.
QString fiveColumns()
{
    const QString path = dataFolder() + QStringLiteral("/five_1000000.db");
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    {
        QFile create(partial);
        create.open(QIODevice::WriteOnly);
    }
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(partial));
    cnn->Execute(QStringLiteral("CREATE TABLE five (id INTEGER PRIMARY KEY, r REAL, s VARCHAR(20), l TEXT, "
                                "d DATETIME)"));
    cnn->Execute(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000) "
        "INSERT INTO five SELECT x, x * 0.25, 'name ' || (x * 7919 % 1000003), "
        "printf('A longer text of about a hundred characters, alike in every row but for its number %08d.', "
        "x), datetime('2024-01-01 10:00:00', '+' || x || ' seconds') FROM n"));
    cnn->Close();
    QFile::rename(partial, path);
    return path;
}

std::shared_ptr<ado::Connection> connectFive()
{
    static std::shared_ptr<ado::Connection> cnn;
    if (!cnn) {
        cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(fiveColumns()));
    }
    return cnn;
}

std::shared_ptr<ado::Connection> connect(int64_t rows)
{
    static std::map<int64_t, std::shared_ptr<ado::Connection>> open;
    auto &cnn = open[rows];
    if (!cnn) {
        cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(database(rows)));
    }
    return cnn;
}

// The engine's own functions, looked up at run time so the benchmark needs no link to it beyond the
// data layer's.
struct Sqlite
{
    decltype(&sqlite3_open_v2) open = nullptr;
    decltype(&sqlite3_prepare_v2) prepare = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_close) close = nullptr;

    static const Sqlite &get()
    {
        static const Sqlite s = [] {
            Sqlite f;
            void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
            if (!lib)
                return f;
            f.open = reinterpret_cast<decltype(f.open)>(dlsym(lib, "sqlite3_open_v2"));
            f.prepare = reinterpret_cast<decltype(f.prepare)>(dlsym(lib, "sqlite3_prepare_v2"));
            f.step = reinterpret_cast<decltype(f.step)>(dlsym(lib, "sqlite3_step"));
            f.columnCount = reinterpret_cast<decltype(f.columnCount)>(dlsym(lib, "sqlite3_column_count"));
            f.columnType = reinterpret_cast<decltype(f.columnType)>(dlsym(lib, "sqlite3_column_type"));
            f.columnInt64 = reinterpret_cast<decltype(f.columnInt64)>(dlsym(lib, "sqlite3_column_int64"));
            f.columnDouble = reinterpret_cast<decltype(f.columnDouble)>(dlsym(lib, "sqlite3_column_double"));
            f.columnText = reinterpret_cast<decltype(f.columnText)>(dlsym(lib, "sqlite3_column_text"));
            f.columnBytes = reinterpret_cast<decltype(f.columnBytes)>(dlsym(lib, "sqlite3_column_bytes"));
            f.finalize = reinterpret_cast<decltype(f.finalize)>(dlsym(lib, "sqlite3_finalize"));
            f.close = reinterpret_cast<decltype(f.close)>(dlsym(lib, "sqlite3_close"));
            return f;
        }();
        return s;
    }
};

void BM_FirstRowsAfterAsyncOpen(benchmark::State &state)
{
    auto cnn = connect(state.range(0));
    int64_t sink = 0;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant("big"), cnn, ado::adOpenKeyset, ado::adLockOptimistic, ado::adAsyncFetch);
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
BENCHMARK(BM_FirstRowsAfterAsyncOpen)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// Steps a statement to its end, reading every column as the engine gives it.
void bareStepLoop(benchmark::State &state, const QString &file, const char *sql, int64_t rows)
{
    const Sqlite &s = Sqlite::get();
    if (!s.step) {
        state.SkipWithError("libsqlite3.so.0 not found");
        return;
    }
    sqlite3 *db = nullptr;
    s.open(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int64_t sink = 0;
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        s.prepare(db, sql, -1, &stmt, nullptr);
        const int n = s.columnCount(stmt);
        while (s.step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                switch (s.columnType(stmt, i)) {
                case SQLITE_INTEGER:
                    sink += s.columnInt64(stmt, i);
                    break;
                case SQLITE_FLOAT:
                    sink += int64_t(s.columnDouble(stmt, i));
                    break;
                case SQLITE_TEXT:
                    sink += reinterpret_cast<intptr_t>(s.columnText(stmt, i)) & 1;
                    sink += s.columnBytes(stmt, i);
                    break;
                default:
                    break;
                }
            }
        }
        s.finalize(stmt);
    }
    s.close(db);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_BareStepLoop(benchmark::State &state)
{
    bareStepLoop(state, database(state.range(0)), "SELECT * FROM big", state.range(0));
}
BENCHMARK(BM_BareStepLoop)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The yardstick for the five-column reads.
void BM_FiveBareStepLoop(benchmark::State &state)
{
    bareStepLoop(state, fiveColumns(), "SELECT * FROM five", 1'000'000);
}
BENCHMARK(BM_FiveBareStepLoop)->Unit(benchmark::kMillisecond);

// The keyset cursor's own key list of `five`: a second scan of the whole table that the bare loop does not
// make, so the keyset's read of every value can come no nearer to the bare loop than this allows.
void BM_FiveKeyScan(benchmark::State &state)
{
    bareStepLoop(state, fiveColumns(), "SELECT id FROM five", 1'000'000);
}
BENCHMARK(BM_FiveKeyScan)->Unit(benchmark::kMillisecond);

// Every value of every row through Field.Value: Open (all keys or rows fetched), then MoveNext to EOF.
void readFive(benchmark::State &state, int location, int cursorType)
{
    auto cnn = connectFive();
    int64_t sink = 0;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->setCursorLocation(location);
        rs->Open(Variant("five"), cnn, cursorType, ado::adLockOptimistic);
        for (; !rs->EOF_(); rs->MoveNext())
            readAllFields(*rs, sink);
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}

void BM_FiveKeysetReadAll(benchmark::State &state)
{
    readFive(state, ado::adUseServer, ado::adOpenKeyset);
}
BENCHMARK(BM_FiveKeysetReadAll)->Unit(benchmark::kMillisecond);

void BM_FiveClientReadAll(benchmark::State &state)
{
    readFive(state, ado::adUseClient, ado::adOpenStatic);
}
BENCHMARK(BM_FiveClientReadAll)->Unit(benchmark::kMillisecond);

// Sort of a fetched keyset cursor by the short text, then back to the cursor's own order.
void BM_FiveKeysetSort(benchmark::State &state)
{
    auto cnn = connectFive();
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant("five"), cnn, ado::adOpenKeyset, ado::adLockOptimistic);
    sortAndReadFirst(state, *rs, QStringLiteral("s"));
}
BENCHMARK(BM_FiveKeysetSort)->Unit(benchmark::kMillisecond);

// The engine's own ORDER BY of the same rows, every key read: what the Sort above is measured against.
void BM_FiveEngineOrderBy(benchmark::State &state)
{
    bareStepLoop(state, fiveColumns(), "SELECT id FROM five ORDER BY s", 1'000'000);
}
BENCHMARK(BM_FiveEngineOrderBy)->Unit(benchmark::kMillisecond);

// Open with adAsyncFetch and let the event loop run until FetchComplete: every key fetched.
void BM_FullFetchAsync(benchmark::State &state)
{
    auto cnn = connect(state.range(0));
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        bool done = false;
        QObject::connect(rs.get(), &ado::Recordset::FetchComplete,
                         [&](ado::Error *, int *, ado::Recordset *) { done = true; });
        rs->Open(Variant("big"), cnn, ado::adOpenKeyset, ado::adLockOptimistic, ado::adAsyncFetch);
        while (!done)
            QCoreApplication::processEvents();
        if (rs->RecordCount() != state.range(0))
            state.SkipWithError("wrong record count");
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FullFetchAsync)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The longest the event loop waits between two turns while the keys of the table arrive after an
// asynchronous Open.
void BM_EventLoopWaitDuringFetch(benchmark::State &state)
{
    auto cnn = connect(state.range(0));
    asyncFetchWaits(state, cnn, QStringLiteral("big"), state.range(0));
}
BENCHMARK(BM_EventLoopWaitDuringFetch)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every row's every value read through the cursor, in order.
void BM_ReadEveryRow(benchmark::State &state)
{
    auto cnn = connect(state.range(0));
    int64_t sink = 0;
    for (auto _ : state) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->setCacheSize(500);
        rs->Open(Variant("big"), cnn, ado::adOpenKeyset, ado::adLockOptimistic);
        for (; !rs->EOF_(); rs->MoveNext())
            readAllFields(*rs, sink);
        state.PauseTiming();
        rs->Close();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadEveryRow)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Memory growth of a fully fetched keyset cursor, per row.
void BM_KeysetMemory(benchmark::State &state)
{
    auto cnn = connect(state.range(0));
    double perRow = 0;
    for (auto _ : state) {
        const size_t before = anonymousBytes();
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant("big"), cnn, ado::adOpenKeyset, ado::adLockOptimistic);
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
BENCHMARK(BM_KeysetMemory)->Arg(10'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

std::shared_ptr<ado::Recordset> fetchedKeyset(int64_t rows)
{
    static std::map<int64_t, std::shared_ptr<ado::Recordset>> cursors;
    auto &rs = cursors[rows];
    if (!rs) {
        rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant("big"), connect(rows), ado::adOpenKeyset, ado::adLockOptimistic);
    }
    return rs;
}

void BM_AbsolutePositionLast(benchmark::State &state)
{
    auto rs = fetchedKeyset(state.range(0));
    int64_t sink = 0;
    for (auto _ : state) {
        rs->MoveFirst();
        rs->setAbsolutePosition(rs->RecordCount());
        readAllFields(*rs, sink);
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_AbsolutePositionLast)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void BM_BookmarkAnyRow(benchmark::State &state)
{
    auto rs = fetchedKeyset(state.range(0));
    std::mt19937_64 random(42);
    std::uniform_int_distribution<int> position(1, rs->RecordCount());
    std::vector<Variant> marks;
    for (int i = 0; i < 64; ++i) {
        rs->setAbsolutePosition(position(random));
        marks.push_back(rs->Bookmark());
    }
    int64_t sink = 0;
    size_t i = 0;
    for (auto _ : state) {
        rs->setBookmark(marks[i++ % marks.size()]);
        readAllFields(*rs, sink);
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_BookmarkAnyRow)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
