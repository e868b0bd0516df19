// The readers of outside input on large inputs: the script splitters of every engine and the table reader
// of a paste. Goal: time grows linearly with the size of the text (the bytes a second stay the same from 1
// to 8 MB). `BM_EngineAskedAtEverySemicolon` is the yardstick of the way SQLite's splitter went before:
// asking the engine of the text so far at every ";", whose time grows with the square of the size.

#include "BenchCommon.h"
#include "ClipboardTable.h"
#include "ProviderSupport.h"
#include "SqliteDriver.h"

#include <sqlite3.h>

namespace {

// A literal of `bytes` characters with a ";" every few of them.
QString literalOf(qsizetype bytes)
{
    QString t;
    t.reserve(bytes + 16);
    while (t.size() < bytes)
        t += QStringLiteral("ab; cd; ");
    t.truncate(bytes);
    return t;
}

// A script of `bytes` as people write them: statements, line comments, block comments and literals that
// hold ";".
QString mixedScript(qsizetype bytes)
{
    QString t;
    t.reserve(bytes + 200);
    for (int i = 0; t.size() < bytes; ++i)
        t += QStringLiteral(
                 "INSERT INTO orders (id, note) VALUES (%1, 'a; ''quoted''; note'); -- row %1; done\n"
                 "/* block; */ SELECT id FROM orders WHERE id = %1;\n")
                 .arg(i);
    return t;
}

constexpr qsizetype MB = 1024 * 1024;

// Times `read` over the text, counting its characters as the bytes processed.
template<typename Read> void readEach(benchmark::State &state, const QString &text, Read read)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(read(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (int mb : {1, 2, 4, 8})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond);
}

void BM_SqliteSplitLiteral(benchmark::State &state)
{
    const QString script = QStringLiteral("INSERT INTO t VALUES ('") + literalOf(state.range(0) * MB) +
                           QStringLiteral("'); SELECT 1");
    ado::SqliteDriver d;
    readEach(state, script, [&](const QString &t) { return d.splitStatements(t); });
}
BENCHMARK(BM_SqliteSplitLiteral)->Apply(sizes);

void BM_SqliteSplitMixed(benchmark::State &state)
{
    const QString script = mixedScript(state.range(0) * MB);
    ado::SqliteDriver d;
    readEach(state, script, [&](const QString &t) { return d.splitStatements(t); });
}
BENCHMARK(BM_SqliteSplitMixed)->Apply(sizes);

void BM_EngineAskedAtEverySemicolon(benchmark::State &state)
{
    const QByteArray script = (QStringLiteral("INSERT INTO t VALUES ('") + literalOf(state.range(0) * 1024) +
                               QStringLiteral("'); SELECT 1"))
                                  .toUtf8();
    for (auto _ : state) {
        QByteArray current;
        int statements = 0;
        for (const char c : script) {
            current += c;
            if (c == ';' && sqlite3_complete(current.constData())) {
                ++statements;
                current.clear();
            }
        }
        benchmark::DoNotOptimize(statements);
    }
    state.SetBytesProcessed(state.iterations() * script.size());
}
BENCHMARK(BM_EngineAskedAtEverySemicolon)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);

// The shared splitter with each engine's way of writing: 0 MySQL and MariaDB, 1 PostgreSQL, 2 SQLite
// through ODBC.
ado::provider::SqlLexis lexisOf(int64_t n)
{
    if (n == 0)
        return ado::provider::mysqlLexis();
    if (n == 1)
        return {.dollarQuotes = true, .compoundBodies = true};
    return {.compoundBodies = true};
}

void engines(benchmark::internal::Benchmark *b)
{
    for (int lexis : {0, 1, 2})
        for (int mb : {1, 2, 4, 8})
            b->Args({lexis, mb});
    b->ArgNames({"lexis", "MB"})->Unit(benchmark::kMillisecond);
}

void BM_SplitMixed(benchmark::State &state)
{
    const QString script = mixedScript(state.range(1) * MB);
    const auto lexis = lexisOf(state.range(0));
    readEach(state, script, [&](const QString &t) { return ado::provider::splitStatements(t, lexis); });
}
BENCHMARK(BM_SplitMixed)->Apply(engines);

void BM_SplitLiteral(benchmark::State &state)
{
    const QString script =
        QStringLiteral("SELECT '") + literalOf(state.range(1) * MB) + QStringLiteral("'; SELECT 1");
    const auto lexis = lexisOf(state.range(0));
    readEach(state, script, [&](const QString &t) { return ado::provider::splitStatements(t, lexis); });
}
BENCHMARK(BM_SplitLiteral)->Apply(engines);

// The check a MariaDB statement passes before it is sent: a literal never closed, found at its start.
void BM_UnclosedLiteral(benchmark::State &state)
{
    const QString script = QStringLiteral("SELECT 1, 'never closed ") + literalOf(state.range(0) * MB);
    const auto lexis = ado::provider::mysqlLexis();
    readEach(state, script, [&](const QString &t) { return ado::provider::unclosedAt(t, lexis); });
}
BENCHMARK(BM_UnclosedLiteral)->Apply(sizes);

// A spreadsheet's table as it comes from the clipboard: attributes on every cell, named and numbered
// references, end tags of cells left out in every other row.
void BM_ReadHtmlTable(benchmark::State &state)
{
    QString html =
        QStringLiteral("<table border=0 cellpadding=0 cellspacing=0>\r\n <tr><th>Name<th>Town<th>Sum\r\n");
    for (int i = 0; html.size() < state.range(0) * MB; ++i)
        html += i % 2 ? QStringLiteral(
                            " <tr height=20>\r\n  <td class=xl65 style='height:15.0pt'>J&uuml;rgen %1</td>"
                            "\r\n  <td>K&ouml;ln &amp; Bonn</td>\r\n  <td align=right>%1&#8364;</td>\r\n"
                            " </tr>\r\n")
                            .arg(i)
                      : QStringLiteral(" <tr><td>AT&T %1<td>a & b; c<td>%1\r\n").arg(i);
    html += QStringLiteral("</table>");
    qsizetype rows = 0;
    readEach(state, html,
             [&](const QString &t) { return rows = ClipboardTable::readHtmlTable(t, 1024).rows.size(); });
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ReadHtmlTable)->Apply(sizes);

} // namespace

int main(int argc, char **argv)
{
    return runConsoleBenchmarks(argc, argv);
}
