#pragma once
// Running what the user wrote: a text split into statements where its engine would split it, and several
// statements run all or nothing, with the number and first line of a statement that fails. MariaDB and
// MySQL commit around a change of structure by themselves; a failing script there says which statements
// stayed rather than claim that nothing did.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ado {
class Connection;
class StatementRun;
} // namespace ado

namespace SqlRun {

// The statements of a MariaDB or MySQL script, split as the data layer splits them: at ";" outside
// literals, names, comments and BEGIN ... END bodies, which are one statement with their routine.
QStringList splitMySql(const QString &text);
// The statements of a text for the engine of that connection. `mysql` picks the rule above, with a
// backslash in a literal read as the session reads it (its sql_mode's NO_BACKSLASH_ESCAPES).
QStringList split(ado::Connection &connection, const QString &text, bool mysql);
// A statement after which (or before which) MariaDB and MySQL commit by themselves.
bool commitsImplicitly(const QString &statement);
// The most characters of a line that a status line shows.
constexpr int kLineLength = 160;
// The first line of a statement or a message, for a status line or the head of a message: leading and
// trailing white space taken off, cut after kLineLength characters with "..." appended.
QString firstLine(const QString &text);

struct Outcome
{
    bool ok = true;
    int64_t affected = 0;
    int failed = 0;         // the number (from 1) of the statement that failed
    QString statement;      // its text
    QString message;        // the engine's description
    int stayed = 0;         // statements 1 to `stayed` were committed by the engine in spite of the failure
    bool cancelled = false; // the user stopped the run at statement `failed`
};

// Runs statements to their end aside (`work`'s connection), all or nothing: in one transaction (a
// savepoint inside the caller's), undone when one fails or the user cancels. `implicitCommits`: the
// engine commits around changes of structure (MariaDB, MySQL).
Outcome runAll(ado::StatementRun &work, const QStringList &statements, bool implicitCommits);
// The error pane's text for a failed run.
QString errorText(const Outcome &outcome, int statementCount);
// How many records a run changed, as the status bar says it: "1 record affected", "51 records affected".
QString affectedText(int64_t affected);
// The box that tells a run without rows is done, with the records it changed: a person reads the box.
QString executedText(int64_t affected);

} // namespace SqlRun
