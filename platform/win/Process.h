#pragma once
// Processes: starting a command line, waiting for it while the user interface stays alive, the parent
// process and the top-level windows of a process.

#include "WinTypes.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// Splits a command line as Windows programs read theirs: blanks separate words, double quotes group
// them (and are removed), a backslash before a quote makes it literal.
QStringList splitCommandLine(const QString &commandLine);

// Starts a program with arguments in the program's own folder and environment; null when it could
// not be started.
std::unique_ptr<QProcess> startProcess(const QString &program, const QStringList &arguments);
// The same for a whole command line, as CreateProcess takes it.
std::unique_ptr<QProcess> startCommandLine(const QString &commandLine);

// Waits up to `milliseconds` for the process to end; true when it has ended (or never ran).
bool waitForProcess(QProcess *process, int milliseconds);

// Runs a program and returns when it has ended, processing the events of the thread meanwhile so that
// windows keep painting. False when it could not be started; `exitCode` receives its exit code.
bool runAndWait(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

DWORD GetCurrentProcessId();
// The id of the process that started this one.
DWORD GetParentProcessId();

// Handles of the top-level windows that belong to a process. The desktop does not let a program see
// other programs' windows, so this is always empty and callers take their "no window" path.
QList<quintptr> topLevelWindowsOfProcess(DWORD processId);
