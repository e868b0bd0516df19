#pragma once
// Start-up: the command line's first word picks a one-shot switch or the normal start, and the file
// list that the main window opens once it has loaded.

#include "Variant.h"

#include <QString>
#include <QStringList>

namespace Start {

// Words separated by single blanks; a word that begins with a double quote runs to the next word that
// ends with one. With no word at all, one Empty element.
std::vector<Variant> SplitCommandLine(const QString &text);

enum class Switch { None, Install, Uninstall, Access, ShowWindow };
// The switch the first word names, compared without regard to case.
Switch FirstWordSwitch(const std::vector<Variant> &words);

// Runs a one-shot switch (install, uninstall, hand a file to Access, show the parent's window) and
// returns its exit code; Switch::None returns -1 and does nothing.
int RunSwitch(Switch which, const std::vector<Variant> &words);

} // namespace Start

namespace basLocale {

// The program's text `id` in English (United States), whatever the user's language; the text of the
// user's language where the program has no English one.
QString LoadResStringLang(int id);

} // namespace basLocale

namespace Global {

// The file list of the argument text: file items, and "-r" switches that make the next file read-only.
int CountCommandLineFiles(QString &text);
// The n-th file (1-based) without its quotes; attribute 1 when a "-r" stands before it since the
// previous file item.
void GetCommandLineFile(const QString &text, int n, int &attribute, QString &file);

// The command line without the program name, each argument that holds a blank quoted, as the file
// list grammar expects.
QString ArgumentText(const QStringList &arguments);

} // namespace Global
