// The SQL editor: opening and colouring a 10 MB script (the longest wait of the event loop meanwhile;
// goal: none over 100 ms), and a 10,000-statement script run as one transaction against the engine's own
// client on the same file (goal: at least 0.5 of the client's speed).

#include "BenchCommon.h"
#include "Connection.h"
#include "SqlRun.h"
#include "SqlScript.h"
#include "frmSqlCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString bigScript(qsizetype bytes)
{
    QString t;
    t.reserve(bytes + 200);
    for (int i = 0; t.size() < bytes; ++i)
        t +=
            QStringLiteral("INSERT INTO orders (id, name, note) VALUES (%1, 'name %1', 'a ''quoted'' note'); "
                           "-- row %1\r\n/* block */ SELECT id FROM orders WHERE id = %1;\r\n")
                .arg(i);
    return t;
}

void BM_OpenAndColour10MB(benchmark::State &state)
{
    const QString text = bigScript(10 * 1024 * 1024);
    for (auto _ : state) {
        frmSqlCommand editor;
        const EventLoopWaits w =
            measureEventLoopWaits([&] { editor.setText(text); }, [&] { return !editor.isLoadingText(); });
        if (editor.text() != text)
            state.SkipWithError("the text did not arrive whole");
        QElapsedTimer c;
        c.start();
        const QString w2 = SqlScript::toWidgetText(text);
        state.counters["convert_ms"] = c.nsecsElapsed() / 1e6;
        state.counters["longest_wait_ms"] = w.wall;
        state.counters["longest_wait_cpu_ms"] = w.cpu;
    }
}
BENCHMARK(BM_OpenAndColour10MB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 10,000 INSERTs into a fresh SQLite file, by the editor's runner and by the sqlite3 shell, both in one
// transaction; the ratio is the shell's time over ours.
void BM_Script10kSqlite(benchmark::State &state)
{
    QStringList statements;
    for (int i = 0; i < 10000; ++i)
        statements << QStringLiteral("INSERT INTO t (id, name) VALUES (%1, 'name %1')").arg(i);
    const QString script = statements.join(QStringLiteral(";\n")) + QLatin1Char(';');
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ours.db"));
        const QString theirs = dir.filePath(QStringLiteral("theirs.db"));
        for (const QString &f : {ours, theirs}) {
            QProcess p;
            p.start(QStringLiteral("sqlite3"),
                    {f, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)")});
            p.waitForFinished(-1);
        }
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(ours));
        QElapsedTimer clock;
        clock.start();
        const QStringList split = SqlRun::split(*cnn, script, false);
        const SqlRun::Outcome o = SqlRun::runAll(*cnn, split, false);
        const double oursMs = clock.nsecsElapsed() / 1e6;
        cnn->Close();
        if (!o.ok || o.affected != 10000)
            state.SkipWithError("the script did not run whole");
        const QString file = dir.filePath(QStringLiteral("script.sql"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray("BEGIN;\n") + script.toUtf8() + QByteArray("\nCOMMIT;\n"));
        out.close();
        QProcess shell;
        shell.setStandardInputFile(file);
        clock.restart();
        shell.start(QStringLiteral("sqlite3"), {theirs});
        shell.waitForFinished(-1);
        const double theirsMs = clock.nsecsElapsed() / 1e6;
        state.counters["ours_ms"] = oursMs;
        state.counters["sqlite3_ms"] = theirsMs;
        state.counters["ratio"] = theirsMs / oursMs;
    }
}
BENCHMARK(BM_Script10kSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
