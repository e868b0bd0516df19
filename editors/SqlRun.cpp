#include "SqlRun.h"

#include "ComError.h"
#include "Connection.h"
#include "Driver.h"

#include <QRegularExpression>

namespace SqlRun {

namespace {
// Past a literal, quoted name or comment that starts at i; i itself when none starts there.
int skipOpaque(const QString &t, int i)
{
    const int n = int(t.size());
    const QChar c = t.at(i);
    if (c == u'\'' || c == u'"' || c == u'`') {
        int j = i + 1;
        while (j < n) {
            if (t.at(j) == u'\\' && c != u'`') {
                j += 2;
                continue;
            }
            if (t.at(j) == c) {
                if (j + 1 < n && t.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'#' || (c == u'-' && i + 2 < n && t.at(i + 1) == u'-' && t.at(i + 2).unicode() <= ' ') ||
        (c == u'-' && i + 2 == n && t.at(i + 1) == u'-')) {
        int j = i;
        while (j < n && t.at(j) != u'\n' && t.at(j) != u'\r')
            ++j;
        return j;
    }
    if (c == u'/' && i + 1 < n && t.at(i + 1) == u'*') {
        const int end = int(t.indexOf(QLatin1String("*/"), i + 2));
        return end < 0 ? n : end + 2;
    }
    return i;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The next word after position i (skipping blanks and comments), upper case; empty at a non-word.
QString nextWord(const QString &t, int i)
{
    const int n = int(t.size());
    while (i < n) {
        const int next = skipOpaque(t, i);
        if (next != i && (t.at(i) == u'#' || t.at(i) == u'-' || t.at(i) == u'/')) {
            i = next;
            continue;
        }
        if (t.at(i).unicode() <= ' ') {
            ++i;
            continue;
        }
        break;
    }
    int j = i;
    while (j < n && isWordChar(t.at(j)))
        ++j;
    return t.mid(i, j - i).toUpper();
}

bool hasWords(const QString &statement)
{
    for (int i = 0; i < statement.size();) {
        const int next = skipOpaque(statement, i);
        if (next != i) {
            const QChar c = statement.at(i);
            if (c == u'\'' || c == u'"' || c == u'`')
                return true;
            i = next;
            continue;
        }
        if (statement.at(i).unicode() > ' ')
            return true;
        ++i;
    }
    return false;
}
} // namespace

QStringList splitMySql(const QString &text)
{
    QStringList out;
    const int n = int(text.size());
    int start = 0;
    int depth = 0;    // open BEGIN ... END and CASE ... END
    QString previous; // the word before the current one
    auto flush = [&](int end) {
        const QString part = text.mid(start, end - start).trimmed();
        if (hasWords(part))
            out << part;
        start = end + 1;
        depth = 0;
        previous.clear();
    };
    for (int i = 0; i < n;) {
        const int next = skipOpaque(text, i);
        if (next != i) {
            i = next;
            continue;
        }
        const QChar c = text.at(i);
        if (c == u';' && depth == 0) {
            flush(i);
            ++i;
            continue;
        }
        if (isWordChar(c) && (i == 0 || !isWordChar(text.at(i - 1)))) {
            int j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            const QString word = text.mid(i, j - i).toUpper();
            if (word == QLatin1String("BEGIN")) {
                // "BEGIN;" and "BEGIN WORK" start a transaction; a body's BEGIN follows a routine's head.
                const QString after = nextWord(text, j);
                int k = j;
                while (k < n && text.at(k).unicode() <= ' ')
                    ++k;
                const bool transaction = (k >= n || text.at(k) == u';') || after == QLatin1String("WORK");
                if (!transaction)
                    ++depth;
            } else if (word == QLatin1String("CASE") && previous != QLatin1String("END")) {
                ++depth;
            } else if (word == QLatin1String("END") && depth > 0) {
                const QString after = nextWord(text, j);
                // END IF, END LOOP, END WHILE, END REPEAT close what BEGIN does not count.
                if (after != QLatin1String("IF") && after != QLatin1String("LOOP") &&
                    after != QLatin1String("WHILE") && after != QLatin1String("REPEAT"))
                    --depth;
            }
            previous = word;
            i = j;
            continue;
        }
        // "END CASE" closes a CASE only when the two words stand together.
        if (c.unicode() > ' ')
            previous.clear();
        ++i;
    }
    flush(n);
    return out;
}

QStringList split(ado::Connection &connection, const QString &text, bool mysql)
{
    if (mysql)
        return splitMySql(text);
    return connection.guarded([&] { return connection.openDriver().splitStatements(text); });
}

bool commitsImplicitly(const QString &statement)
{
    const QString first = nextWord(statement, 0);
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
