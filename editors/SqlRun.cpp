#include "SqlRun.h"

#include "ComError.h"
#include "Connection.h"
#include "Driver.h"
#include "ProviderSupport.h"

#include <QRegularExpression>

namespace SqlRun {

QStringList splitMySql(const QString &text)
{
    return ado::provider::splitStatements(text, ado::provider::mysqlLexis());
}

QStringList split(ado::Connection &connection, const QString &text, bool mysql)
{
    if (mysql)
        return splitMySql(text);
    return connection.guarded([&] { return connection.openDriver().splitStatements(text); });
}

bool commitsImplicitly(const QString &statement)
{
    const QString first = ado::provider::leadingKeyword(statement, ado::provider::mysqlLexis());
    static const QStringList words{
        QStringLiteral("CREATE"),  QStringLiteral("ALTER"),     QStringLiteral("DROP"),
        QStringLiteral("RENAME"),  QStringLiteral("TRUNCATE"),  QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),  QStringLiteral("LOCK"),      QStringLiteral("UNLOCK"),
        QStringLiteral("ANALYZE"), QStringLiteral("OPTIMIZE"),  QStringLiteral("REPAIR"),
        QStringLiteral("INSTALL"), QStringLiteral("UNINSTALL"), QStringLiteral("FLUSH")};
    if (!words.contains(first))
        return false;
    // Temporary tables are the exception: they leave the transaction open.
    static const QRegularExpression temporary(QStringLiteral("^\\s*(CREATE|DROP)\\s+TEMPORARY\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    return !temporary.match(statement).hasMatch();
}

QString firstLine(const QString &statement)
{
    const QString t = statement.trimmed();
    const int end = int(t.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))));
    return end < 0 ? t : t.left(end);
}

Outcome runAll(ado::Connection &connection, const QStringList &statements, bool implicitCommits)
{
    Outcome o;
    if (statements.size() == 1) {
        try {
            o.affected = connection.run(statements.first(), {});
        } catch (const ComError &e) {
            o = Outcome{false, 0, 1, statements.first(), e.description(), 0};
        }
        return o;
    }
    connection.BeginTrans();
    int index = 0;
    try {
        for (const QString &s : statements) {
            ++index;
            o.affected += connection.run(s, {});
        }
        connection.CommitTrans();
        return o;
    } catch (const ComError &e) {
        o = Outcome{false, 0, index, index > 0 ? statements.at(index - 1) : QString(), e.description(), 0};
    }
    try {
        connection.RollbackTrans();
    } catch (const ComError &e) {
        // The engine may have ended the transaction itself; the failure above is what the user must see.
        Q_UNUSED(e);
    }
    if (implicitCommits && o.failed > 0) {
        // The engine committed before and after each change of structure, the failing one included.
        if (commitsImplicitly(o.statement))
            o.stayed = o.failed - 1;
        else
            for (int j = o.failed - 1; j >= 1; --j)
                if (commitsImplicitly(statements.at(j - 1))) {
                    o.stayed = j;
                    break;
                }
    }
    return o;
}

QString errorText(const Outcome &outcome, int statementCount)
{
    QString text = QStringLiteral("Statement %1: %2\r\n%3")
                       .arg(outcome.failed)
                       .arg(firstLine(outcome.statement), outcome.message);
    if (statementCount > 1) {
        if (outcome.stayed == 0)
            text += QStringLiteral("\r\nNothing of the script was kept.");
        else if (outcome.stayed == 1)
            text += QStringLiteral("\r\nThe engine committed statement 1 by itself: it stayed.");
        else
            text += QStringLiteral("\r\nThe engine committed statements 1 to %1 by itself: they stayed.")
                        .arg(outcome.stayed);
    }
    return text;
}

} // namespace SqlRun
