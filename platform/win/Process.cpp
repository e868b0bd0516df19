/*
 * Starts other programs through QProcess and tells how they ended. A command line is first cut
 * into words, of which the first is the program and the rest its arguments; whoever starts a
 * process owns the returned object. Waiting comes in two forms: one with a time limit that blocks,
 * and one that keeps the event loop running when called on the application's own thread.
 */
#include "Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <unistd.h>

QStringList splitCommandLine(const QString &commandLine)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        QChar c = commandLine[i];
        if (c == u'\\') {
            // Backslashes are literal unless a run of them stands before a quote.
            qsizetype run = 0;
            // Three backslashes and a quote give one backslash and a literal quote. Two and a
            // quote give one backslash, and the quote, left for the next round, opens or closes a
            // group.
            while (i + run < commandLine.size() && commandLine[i + run] == u'\\')
                ++run;
            bool beforeQuote = i + run < commandLine.size() && commandLine[i + run] == u'"';
            word += QString(beforeQuote ? run / 2 : run, u'\\');
            inWord = true;
            i += run - 1;
            if (beforeQuote && run % 2 == 1) {
                word += u'"';
                ++i;
            }
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            // Set for the quote alone, so that "" yields an empty word instead of nothing.
            inWord = true;
            continue;
        }
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord)
        words << word;
    return words;
}

std::unique_ptr<QProcess> startProcess(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return nullptr;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(QDir::currentPath());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    // start() returns before the outcome is known; without this wait a program that does not exist
    // would look started.
    if (!process->waitForStarted(-1))
        return nullptr;
    return process;
}

std::unique_ptr<QProcess> startCommandLine(const QString &commandLine)
{
    QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty())
        return nullptr;
    QString program = words.takeFirst();
    return startProcess(program, words);
}

bool waitForProcess(QProcess *process, int milliseconds)
{
    if (!process || process->state() == QProcess::NotRunning)
        return true;
    // waitForFinished() also returns false for a process that has already ended, so the state has
    // the last word.
    return process->waitForFinished(milliseconds) || process->state() == QProcess::NotRunning;
}

bool runAndWait(const QString &program, const QStringList &arguments, int *exitCode)
{
    std::unique_ptr<QProcess> process = startProcess(program, arguments);
    if (!process)
        return false;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        // The process may have ended before the connection was made; its signal would then never
        // come and the loop would not return.
        if (process->state() != QProcess::NotRunning)
            loop.exec();
    } else {
        process->waitForFinished(-1);
    }
    if (exitCode)
        *exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    return true;
}

DWORD GetCurrentProcessId()
{
    return DWORD(::getpid());
}

DWORD GetParentProcessId()
{
    return DWORD(::getppid());
}

QList<quintptr> topLevelWindowsOfProcess(DWORD)
{
    return {};
}
