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
// The statements of a text for the engine of that connection. `mysql` picks the rule above.
QStringList split(ado::Connection &connection, const QString &text, bool mysql);
// A statement after which (or before which) MariaDB and MySQL commit by themselves.
bool commitsImplicitly(const QString &statement);
// The first line of a statement, for messages.
QString firstLine(const QString &statement);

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

} // namespace SqlRun
