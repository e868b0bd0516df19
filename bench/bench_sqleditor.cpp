// The SQL editor: opening and colouring a 10 MB script (the longest wait of the event loop meanwhile;
// goal: none over 100 ms) and a script of one line of 5 and 10 MB (goals: linear, no wait over 100 ms), and a
// 10,000-statement script run aside as one transaction, as the editor runs it, against the engine's own
// client on the same file (sqlite3, psql, the MariaDB client; goal: at least 0.5 of the client's speed), with
// the longest wait of the event loop while it runs (goal: none over 100 ms on a quiet machine).

#include "BenchCommon.h"
#include "Connection.h"
#include "ConnectionEngine.h"
#include "Conversions.h"
#include "EngineProfile.h"
#include "Field.h"
#include "Fields.h"
#include "Recordset.h"
#include "SqlRun.h"
#include "SqlScript.h"
#include "StatementRun.h"
#include "frmSqlCommand.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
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

// A dump's INSERT of many rows on one line of 5 and 10 MB (the argument), in a shown window: each part goes
// into the text box once and is coloured once (`all_ms` until the text is whole, with the longest wait of
// the event loop meanwhile), and a repaint of the window afterwards (`repaint_ms`) lays out and draws only
// the lines it shows.
void BM_OpenOneLine(benchmark::State &state)
{
    QString text = QStringLiteral("INSERT INTO orders (id, name, note) VALUES ");
    for (int i = 0; text.size() < state.range(0) * 1024 * 1024; ++i)
        text += QStringLiteral("(%1, 'name %1', 'a ''quoted'' note'),").arg(i);
    text += QStringLiteral("(0, 'end', '');\r\n");
    for (auto _ : state) {
        frmSqlCommand editor;
        editor.show();
        QCoreApplication::processEvents();
        QElapsedTimer all;
        all.start();
        const EventLoopWaits w =
            measureEventLoopWaits([&] { editor.setText(text); }, [&] { return !editor.isLoadingText(); });
        state.counters["all_ms"] = all.nsecsElapsed() / 1e6;
        if (editor.text() != text)
            state.SkipWithError("the text did not arrive whole");
        state.counters["longest_wait_ms"] = w.wall;
        state.counters["longest_wait_cpu_ms"] = w.cpu;
        QElapsedTimer r;
        r.start();
        editor.txtSql()->viewport()->repaint();
        state.counters["repaint_ms"] = r.nsecsElapsed() / 1e6;
    }
}
BENCHMARK(BM_OpenOneLine)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 10,000 INSERTs run by the editor's runner and by the engine's own client from a script file, both in one
// transaction, into two tables alike; the ratio is the client's time over ours (the client's time counts its
// start and its login, as a user running the file would wait for them).
QString insertScript(const QString &table)
{
    QStringList statements;
    for (int i = 0; i < 10000; ++i)
        statements << QStringLiteral("INSERT INTO %1 (id, name) VALUES (%2, 'name %2')").arg(table).arg(i);
    return statements.join(QStringLiteral(";\n")) + QLatin1Char(';');
}

struct Client
{
    QString program;
    QStringList arguments;
    QStringList environment; // NAME=value pairs added to the client's own
};

void scriptAgainstClient(benchmark::State &state, const QString &connectionString,
                         const std::function<Client(const QString &scriptFile)> &client)
{
    if (connectionString.isEmpty()) {
        state.SkipWithError("the engine's test server is not running (scripts/test-servers)");
        return;
    }
    const QString ours = QStringLiteral("sqled_bench_ours");
    const QString theirs = QStringLiteral("sqled_bench_theirs");
    for (auto _ : state) {
        QTemporaryDir dir;
        QString cs = connectionString;
        if (cs.contains(QLatin1String("%1"))) {
            // A file engine: an empty file is an empty database.
            QFile(dir.filePath(QStringLiteral("b.db"))).open(QIODevice::WriteOnly);
            cs = cs.arg(dir.filePath(QStringLiteral("b.db")));
        }
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(cs);
        for (const QString &t : {ours, theirs}) {
            cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
            cnn->Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(40))").arg(t));
        }
        const QString script = insertScript(ours);
        QElapsedTimer clock;
        clock.start();
        SqlRun::Outcome o;
        const EventLoopWaits waits = measureEventLoopWaits(
            [&] {
                const ado::EngineProfile &engine = ado::profileOf(*cnn);
                const QStringList split = SqlRun::split(*cnn, script, engine);
                ado::StatementRun work(cnn);
                o = SqlRun::runAll(work, split, engine);
            },
            [] { return true; });
        const double oursMs = clock.nsecsElapsed() / 1e6;
        if (!o.ok || o.affected != 10000)
            state.SkipWithError("the script did not run whole");

        const QString file = dir.filePath(QStringLiteral("script.sql"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray("BEGIN;\n") + insertScript(theirs).toUtf8() + QByteArray("\nCOMMIT;\n"));
        out.close();
        const Client c = client(file);
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &pair : c.environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        shell.setProcessEnvironment(env);
        shell.setStandardInputFile(file);
        clock.restart();
        shell.start(c.program, c.arguments);
        shell.waitForFinished(-1);
        const double theirsMs = clock.nsecsElapsed() / 1e6;
        if (shell.exitCode() != 0)
            state.SkipWithError(qPrintable(c.program + QStringLiteral(" failed: ") +
                                           QString::fromLocal8Bit(shell.readAllStandardError())));
        const QString count =
            CStr(cnn->Execute(QStringLiteral("SELECT COUNT(*) FROM ") + theirs)->Fields().Item(0)->Value());
        if (count != QLatin1String("10000"))
            state.SkipWithError("the client did not run the script whole");
        for (const QString &t : {ours, theirs})
            cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
        cnn->Close();
        state.counters["ours_ms"] = oursMs;
        state.counters["client_ms"] = theirsMs;
        state.counters["ratio"] = theirsMs / oursMs;
        state.counters["longest_wait_ms"] = waits.wall;
    }
}

void BM_Script10kSqlite(benchmark::State &state)
{
    // A fresh file each time: the client opens the same file the runner wrote into.
    scriptAgainstClient(state, QStringLiteral("Provider=SQLite;Data Source=\"%1\""),
                        [](const QString &script) {
                            const QString db = QFileInfo(script).dir().filePath(QStringLiteral("b.db"));
                            return Client{QStringLiteral("sqlite3"), {db}, {}};
                        });
}
BENCHMARK(BM_Script10kSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Script10kPostgres(benchmark::State &state)
{
    QString cs;
    if (!qEnvironmentVariableIsEmpty("SONDREL_PG_HOST"))
        cs = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                 .arg(qEnvironmentVariable("SONDREL_PG_HOST"), qEnvironmentVariable("SONDREL_PG_PORT"),
                      qEnvironmentVariable("SONDREL_PG_DATABASE"), qEnvironmentVariable("SONDREL_PG_USER"),
                      qEnvironmentVariable("SONDREL_PG_PASSWORD"));
    scriptAgainstClient(state, cs, [](const QString &) {
        return Client{QStringLiteral("psql"),
                      {QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-v"),
                       QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                       qEnvironmentVariable("SONDREL_PG_HOST"), QStringLiteral("-p"),
                       qEnvironmentVariable("SONDREL_PG_PORT"), QStringLiteral("-U"),
                       qEnvironmentVariable("SONDREL_PG_USER"), qEnvironmentVariable("SONDREL_PG_DATABASE")},
                      {QStringLiteral("PGPASSWORD=") + qEnvironmentVariable("SONDREL_PG_PASSWORD")}};
    });
}
BENCHMARK(BM_Script10kPostgres)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Script10kMariaDB(benchmark::State &state)
{
    QString cs;
    if (!qEnvironmentVariableIsEmpty("SONDREL_MARIADB_HOST"))
        cs = QStringLiteral(
                 "Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;"
                 "DATABASE=%3;UID=%4;PWD=%5\"")
                 .arg(qEnvironmentVariable("SONDREL_MARIADB_HOST"),
                      qEnvironmentVariable("SONDREL_MARIADB_PORT"),
                      qEnvironmentVariable("SONDREL_MARIADB_DATABASE"),
                      qEnvironmentVariable("SONDREL_MARIADB_USER"),
                      qEnvironmentVariable("SONDREL_MARIADB_PASSWORD"));
    scriptAgainstClient(state, cs, [](const QString &) {
        return Client{QStringLiteral("mariadb"),
                      {QStringLiteral("-h"), qEnvironmentVariable("SONDREL_MARIADB_HOST"),
                       QStringLiteral("-P"), qEnvironmentVariable("SONDREL_MARIADB_PORT"),
                       QStringLiteral("-u"), qEnvironmentVariable("SONDREL_MARIADB_USER"),
                       qEnvironmentVariable("SONDREL_MARIADB_DATABASE")},
                      {QStringLiteral("MYSQL_PWD=") + qEnvironmentVariable("SONDREL_MARIADB_PASSWORD")}};
    });
}
BENCHMARK(BM_Script10kMariaDB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
