// Start-up as a person sees it: from starting the program until its main window stands painted on the
// screen, with a file on the command line and with none, against an empty Qt Widgets window of the same
// size started the same way (`emptywindow`, bench/EmptyWindow.cpp, which links Qt Widgets alone). The
// screen is read by `screenpoll` (bench/ScreenPoll.cpp), which starts each
// program and times it alike; so this runs on a real X display with a window manager:
//     scripts/with-display build-release/bin/bench_startup
// Each iteration starts the three in turn (alternating, so that a machine whose load changes weighs on
// all three alike) and each counter is the median of the iterations. The program runs with a settings
// folder of its own in $SONDREL_BENCH_DATA, started once before the timed runs as a user's second start
// finds it (its components registered). The file is the million-row table of bench_grid.
// Beside them `plainwindow` (bench/PlainWindow.cpp): the same main window as a person sees it without a
// file, built with Qt Widgets alone, the floor of the start without a file (`plain_window_ms`).

#include "BenchCommon.h"

#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <thread>

namespace {

// The program's main window at its first start: 11895 x 7365 twips at 15 twips a pixel.
const int kWidth = 793;
const int kHeight = 491;

QString benchData()
{
    QString folder = qEnvironmentVariable("SONDREL_BENCH_DATA");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/sondrel-bench");
    return folder;
}

QString besideMe(const QString &name)
{
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

void stop(qint64 pid)
{
    if (pid <= 0)
        return;
    ::kill(pid_t(pid), SIGTERM);
    // The program was started by screenpoll, which has ended: it is nobody's child here to wait for.
    for (int i = 0; i < 200 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        ::kill(pid_t(pid), SIGKILL);
}

// Starts `arguments` through screenpoll and returns the milliseconds until the screen showed it; the
// program is ended afterwards. -1 when screenpoll failed or saw nothing.
double painted(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess poll;
    poll.setProcessEnvironment(env);
    poll.start(besideMe(QStringLiteral("screenpoll")),
               QStringList{QStringLiteral("--settle"), QStringLiteral("1000"), QStringLiteral("launch")} +
                   arguments);
    poll.waitForFinished(60000);
    const QString out = QString::fromUtf8(poll.readAllStandardOutput());
    const QRegularExpressionMatch done = QRegularExpression(QStringLiteral("done_ms=(-?[0-9.]+)")).match(out);
    const QRegularExpressionMatch pid = QRegularExpression(QStringLiteral("pid=([0-9]+)")).match(out);
    stop(pid.hasMatch() ? pid.captured(1).toLongLong() : 0);
    // The window manager forgets the closed window before the next one maps.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return done.hasMatch() ? done.captured(1).toDouble() : -1;
}

void BM_StartUp(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        !QFileInfo::exists(besideMe(QStringLiteral("screenpoll"))) ||
        !QFileInfo::exists(besideMe(QStringLiteral("emptywindow"))) ||
        !QFileInfo::exists(besideMe(QStringLiteral("plainwindow")))) {
        state.SkipWithError("needs an X display with a window manager (scripts/with-display), and screenpoll "
                            "emptywindow and plainwindow built beside this program");
        return;
    }
    const QString file =
        sevenColumnSqliteFile(QStringLiteral("grid_1000000.db"), QStringLiteral("grid"), 1000000);
    const QString config = benchData() + QStringLiteral("/startup-config");
    QDir(config).removeRecursively();
    QDir().mkpath(config);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("SONDREL_REGISTRY_DIR"));
    const QString program = besideMe(QStringLiteral("Sondrel"));
    const QStringList empty{besideMe(QStringLiteral("emptywindow")), QString::number(kWidth),
                            QString::number(kHeight)};
    const QStringList plain{besideMe(QStringLiteral("plainwindow")), QString::number(kWidth),
                            QString::number(kHeight)};
    // The first start registers the components for this settings folder; a user's every later start
    // finds them registered.
    painted({program}, env);

    std::vector<double> emptyMs, plainMs, noFileMs, fileMs;
    for (auto _ : state) {
        emptyMs.push_back(painted(empty, env));
        plainMs.push_back(painted(plain, env));
        noFileMs.push_back(painted({program}, env));
        fileMs.push_back(painted({program, file}, env));
        state.SetIterationTime(noFileMs.back() / 1000.0);
    }
    const double e = medianOf(emptyMs), p = medianOf(plainMs), n = medianOf(noFileMs), f = medianOf(fileMs);
    state.counters["empty_window_ms"] = e;
    state.counters["plain_window_ms"] = p;
    state.counters["plain_window_ratio"] = e > 0 ? p / e : -1;
    state.counters["no_file_ms"] = n;
    state.counters["with_file_ms"] = f;
    state.counters["no_file_ratio"] = e > 0 ? n / e : -1;
    state.counters["with_file_ratio"] = e > 0 ? f / e : -1;
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    // The benchmark itself shows nothing; the programs it starts use the display.
    return runConsoleBenchmarks(argc, argv);
}
