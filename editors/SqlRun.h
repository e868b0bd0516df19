#pragma once
// Running what the user wrote: a text split into statements where its engine would split it, and several
// statements run all or nothing, with the number and first line of a statement that fails. An engine that
// commits around a change of structure by itself (MariaDB, MySQL: its profile's implicitCommitWords) says
// after a failing script which statements stayed rather than claim that nothing did.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace ado {
class Connection;
class StatementRun;
struct EngineProfile;
} // namespace ado

namespace SqlRun {

// The statements of a script in the script lexis of an engine's profile (MariaDB's and MySQL's: at ";"
// outside literals, names, comments and BEGIN ... END bodies, which are one statement with their routine),
// split as the data layer splits them; an engine without one splits as its driver does, which needs its
// connection (split below).
QStringList splitScript(const QString &text, const ado::EngineProfile &engine);
// The statements of a text for the engine of that connection: in its profile's script lexis, a backslash
// in a literal read as the session reads it (MySQL's sql_mode's NO_BACKSLASH_ESCAPES); else as its driver
// splits a text.
QStringList split(ado::Connection &connection, const QString &text, const ado::EngineProfile &engine);
// The most characters of a line that a status line shows.
constexpr int kLineLength = 160;
// The first line of a statement or a message, for a status line or the head of a message: leading and
// trailing white space taken off, cut after kLineLength characters with "..." appended.
QString firstLine(const QString &text);

struct Outcome
{
    bool ok = true;
    int64_t affected = 0;
    int failed = 0;           // the number (from 1) of the statement that failed
    QString statement;        // its text
    QString message;          // the engine's description
    int stayed = 0;           // statements 1 to `stayed` were committed by the engine in spite of the failure
    bool cancelled = false;   // the user stopped the run at statement `failed`
    QStringList notices = {}; // what the engine said of the statements that is no error (a name it cut)
};

// Runs statements to their end aside (`work`'s connection), all or nothing: in one transaction (a
// savepoint inside the caller's), undone when one fails or the user cancels. Where the engine commits
// around some statements by itself (EngineProfile::commitsImplicitly), the outcome says which stayed.
Outcome runAll(ado::StatementRun &work, const QStringList &statements, const ado::EngineProfile &engine);
// The error pane's text for a failed run.
QString errorText(const Outcome &outcome, int statementCount);
// `text` (the error pane's, the box's) with what the engine said of the run that is no error, a line each,
// after it: a person learns that a name was cut, as the engine told it.
QString withNotices(const QString &text, const Outcome &outcome);
// How many records a run changed, as the status bar says it: "1 record affected", "51 records affected".
QString affectedText(int64_t affected);
// The box that tells a run without rows is done, with the records it changed: a person reads the box.
QString executedText(int64_t affected);

} // namespace SqlRun
