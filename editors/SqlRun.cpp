#include "SqlRun.h"

#include "ComError.h"
#include "Connection.h"
#include "Driver.h"
#include "EngineProfile.h"
#include "ProviderSupport.h"
#include "StatementRun.h"

namespace SqlRun {

QStringList splitScript(const QString &text, const ado::EngineProfile &engine)
{
    return ado::provider::splitStatements(text, engine.scriptLexis.value_or(ado::provider::SqlLexis{}));
}

QStringList split(ado::Connection &connection, const QString &text, const ado::EngineProfile &engine)
{
    return connection.guarded([&] {
        ado::Driver &driver = connection.openDriver();
        if (!engine.scriptLexis)
            return driver.splitStatements(text);
        // A backslash escapes in a literal only where the session's sql_mode lets it.
        ado::provider::SqlLexis lexis = *engine.scriptLexis;
        lexis.backslashEscapes = lexis.backslashEscapes && !driver.dialect().noBackslashEscapes;
        return ado::provider::splitStatements(text, lexis);
    });
}

QString firstLine(const QString &text)
{
    // A statement or an engine's message may be megabytes on one line (a dump's INSERT, a statement
    // echoed back): the line is cut where a status line ends, and says that it goes on.
    const QStringView t = QStringView(text).trimmed();
    qsizetype end = 0;
    while (end < t.size() && end < kLineLength && t[end] != u'\r' && t[end] != u'\n')
        ++end;
    const bool cut = end < t.size() && t[end] != u'\r' && t[end] != u'\n';
    if (cut && t[end].isLowSurrogate())
        --end;
    QString line = t.left(end).trimmed().toString();
    if (cut)
        line += QStringLiteral("...");
    return line;
}

Outcome runAll(ado::StatementRun &work, const QStringList &statements, const ado::EngineProfile &engine)
{
    Outcome o;
    const ado::StatementRun::Outcome run = work.run(statements);
    o.affected = run.affected;
    o.notices = run.notices;
    if (run.ok)
        return o;
    o.ok = false;
    o.failed = run.failed;
    o.statement = run.statement;
    o.message = run.error ? run.error->description() : QString();
    o.cancelled = run.cancelled;
    if (engine.commitsDdlImplicitly() && o.failed > 0) {
        // The engine committed before and after each change of structure, the failing one included.
        if (!o.cancelled && engine.commitsImplicitly(o.statement))
            o.stayed = o.failed - 1;
        else
            for (int j = o.failed - 1; j >= 1; --j)
                if (engine.commitsImplicitly(statements.at(j - 1))) {
                    o.stayed = j;
                    break;
                }
    }
    return o;
}

namespace {
// What is left of a run that failed or was cancelled.
QString keptText(const Outcome &outcome, int statementCount)
{
    if (outcome.stayed == 1)
        return QStringLiteral("The engine committed statement 1 by itself: it stayed.");
    if (outcome.stayed > 1)
        return QStringLiteral("The engine committed statements 1 to %1 by itself: they stayed.")
            .arg(outcome.stayed);
    return statementCount > 1 ? QStringLiteral("Nothing of the script was kept.")
                              : QStringLiteral("Nothing of it was kept.");
}
} // namespace

QString errorText(const Outcome &outcome, int statementCount)
{
    // A cancelled run says so, and that its work was undone.
    if (outcome.cancelled)
        return QStringLiteral("Cancelled at statement %1 of %2: %3\r\n")
                   .arg(outcome.failed)
                   .arg(statementCount)
                   .arg(firstLine(outcome.statement)) +
               keptText(outcome, statementCount);
    QString text = QStringLiteral("Statement %1: %2\r\n%3")
                       .arg(outcome.failed)
                       .arg(firstLine(outcome.statement), outcome.message);
    if (statementCount > 1)
        text += QStringLiteral("\r\n") + keptText(outcome, statementCount);
    return text;
}

QString withNotices(const QString &text, const Outcome &outcome)
{
    if (outcome.notices.isEmpty())
        return text;
    return text + (text.isEmpty() ? QString() : QStringLiteral("\r\n")) +
           outcome.notices.join(QStringLiteral("\r\n"));
}

QString affectedText(int64_t affected)
{
    return affected == 1 ? QStringLiteral("1 record affected")
                         : QStringLiteral("%1 records affected").arg(affected);
}

QString executedText(int64_t affected)
{
    return QStringLiteral("Command executed\n") + affectedText(affected);
}

} // namespace SqlRun
