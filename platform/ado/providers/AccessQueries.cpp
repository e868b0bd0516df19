/*
 * Runs the saved queries of an Access file, and statements over its tables, on a SQLite database
 * in memory. sqliteOfAccess rewrites Access expressions token by token, and sqliteSelectOf puts
 * the rows of a saved query's definition together as one SELECT. QueryEngine::run prepares the
 * translated statement; where SQLite reports a missing table, define loads that table or creates
 * the query as a view, and the prepare is tried again. A loaded column gets a declared type ending
 * in its index in m_columns, by which run finds its ADO type again in the result. Dates are ISO
 * texts in literals, stored rows, parameters and function results alike, so that they compare with
 * each other. run reads the rows to their end before it returns.
 */
#include "AccessQueries.h"

#include "ComError.h"
#include "Conversions.h"
#include "Format.h"
#include "Instant.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "RowStore.h"
#include "Runtime.h"
#include "SqliteDriver.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>

namespace ado::access {

namespace {

// The source named in the errors cannotRun raises.
const QString kJetSource = QStringLiteral("Microsoft JET Database Engine");

// Callers lean on [[noreturn]]: sqliteOfAccess, for one, dereferences its date right after the
// check that calls this, with no else between.
[[noreturn]] void cannotRun(const QString &reason)
{
    throw ProviderError(err::ProviderSyntax, reason, kJetSource, QStringLiteral("42000"), 0);
}

QString sqlString(const QString &text)
{
    // The text is copied first because replace works in place. O'Brien becomes 'O''Brien'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString quotedName(const QString &name)
{
    // Quoted whether it needs it or not, so that a name with blanks or a reserved word, such as
    // Order Details or Group, passes as a name.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A date literal of Access SQL (#1/31/95#, #1995-01-31 13:45#): the month comes first, as Access reads
// it in any language; a year of two digits is 1930 to 2029.
std::optional<QString> isoOfDateLiteral(const QString &text)
{
    static const QRegularExpression us(QStringLiteral(
        R"(^\s*(\d{1,2})[/-](\d{1,2})[/-](\d{2,4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?)?\s*$)"));
    static const QRegularExpression iso(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    static const QRegularExpression timeOnly(
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?\s*$)"));
    // What a literal leaves out keeps these values. A time alone thus falls on 30 December 1899,
    // day zero of an Access date, and a date alone on midnight.
    int y = 1899, m = 12, d = 30, h = 0, mi = 0, s = 0;
    QString ampm;
    if (const auto a = us.match(text); a.hasMatch()) {
        m = a.captured(1).toInt();
        d = a.captured(2).toInt();
        y = a.captured(3).toInt();
        // The number of digits written decides, not the value: 95 gives 1995 and 29 gives 2029,
        // while 0029 stays the year 29.
        if (a.captured(3).size() <= 2)
            y += y < 30 ? 2000 : 1900;
        // Groups the literal does not have are captured as empty texts, which toInt gives as 0, so
        // a date without a time needs no case of its own.
        h = a.captured(4).toInt();
        mi = a.captured(5).toInt();
        s = a.captured(6).toInt();
        ampm = a.captured(7);
    } else if (const auto b = iso.match(text); b.hasMatch()) {
        y = b.captured(1).toInt();
        m = b.captured(2).toInt();
        d = b.captured(3).toInt();
        h = b.captured(4).toInt();
        mi = b.captured(5).toInt();
        s = b.captured(6).toInt();
    } else if (const auto c = timeOnly.match(text); c.hasMatch()) {
        h = c.captured(1).toInt();
        mi = c.captured(2).toInt();
        s = c.captured(3).toInt();
        ampm = c.captured(4);
    } else {
        return std::nullopt;
    }
    // 12 AM is hour 0 and 12 PM hour 12, hence the remainder first: 12 % 12 + 12 = 12, and 1 PM is
    // 1 + 12 = 13. With AM or PM an hour outside 1 to 12 makes the literal unreadable.
    if (!ampm.isEmpty()) {
        if (h < 1 || h > 12)
            return std::nullopt;
        h = h % 12 + (ampm.startsWith(u'P', Qt::CaseInsensitive) ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    // The time of day goes in as microseconds, counted in 64 bits: 13:45 is 49500 seconds, or
    // 49500000000, more than 32 bits hold. An empty result means there is no such date, and the
    // literal is refused.
    const auto micros = microsOfCivil(y, m, d, ((int64_t(h) * 60 + mi) * 60 + s) * 1000000);
    if (!micros)
        return std::nullopt;
    return provider::isoDateText(*micros, adDBTimeStamp);
}

// The whole time, so that dates stored as text compare as the days and times they are.
QString isoOfDate(const Variant &date)
{
    return provider::isoDateText(date, adDBTimeStamp);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

// One pass from left to right, where each branch reads a whole token, writes its SQLite form and
// leaves afterLike and lastSignificant for the next. [City] Like "Lon*" comes out as [City] Like
// 'Lon%' ESCAPE '\'. Raises through cannotRun for what has no counterpart outside Access, such as
// a form's field.
QString sqliteOfAccess(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool afterLike = false; // the last word was LIKE: a pattern may follow
    QChar lastSignificant;  // the last character that is no blank, as written out
    const qsizetype n = text.size();
    // The loop head takes no step itself: a branch must move i past what it read, or the loop
    // never ends.
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // Blanks are copied without touching afterLike or lastSignificant, so a pattern is still
        // known as one when blanks stand between it and LIKE.
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        // SQLite reads names in brackets too, so the name goes out as written and nothing inside
        // it is translated. Without a closing bracket the rest of the text counts as the name.
        if (c == u'[') {
            const qsizetype end = text.indexOf(u']', i);
            const qsizetype stop = end < 0 ? n : end + 1;
            const QString name = text.mid(i, stop - i);
            out += name;
            i = stop;
            // A name followed by "!" is a form's field ([Forms]![Orders]![OrderID]).
            if (i < n && text.at(i) == u'!')
                cannotRun(QStringLiteral("it refers to %1, which is there only in Access.").arg(name));
            afterLike = false;
            lastSignificant = u']';
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // Access writes a quote inside a text as two of them, either quote character.
            QString value;
            // After this loop j is at the closing quote, or at n when there is none; i = j + 1
            // then ends the outer loop as well. "a""b" gives the value a"b.
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (text.at(j) == c) {
                    if (j + 1 < n && text.at(j + 1) == c) {
                        value += c;
                        ++j;
                        continue;
                    }
                    break;
                }
                value += text.at(j);
            }
            i = j + 1;
            // The backslash is escaped along with % and _, being the escape character itself: 50%*
            // becomes 50\%%, a literal percent sign and then anything. No collation is added to a
            // pattern, as SQLite's LIKE already takes ASCII letters without regard to case.
            if (afterLike) {
                // Access's wildcards are * and ?; SQLite's % and _ are plain characters there.
                QString pattern;
                for (QChar p : value) {
                    if (p == u'%' || p == u'_' || p == u'\\')
                        pattern += u'\\' + QString(p);
                    else if (p == u'*')
                        pattern += u'%';
                    else if (p == u'?')
                        pattern += u'_';
                    else
                        pattern += p;
                }
                out += sqlString(pattern) + QStringLiteral(" ESCAPE '\\'");
            } else {
                // Access compares texts without regard to case, a text put together with & too.
                out += sqlString(value) + QStringLiteral(" COLLATE NOCASE");
            }
            afterLike = false;
            lastSignificant = u'\'';
            continue;
        }
        if (c == u'#') {
            // The search starts behind the opening #, and the text between the two signs goes to
            // isoOfDateLiteral without them.
            const qsizetype end = text.indexOf(u'#', i + 1);
            if (end < 0)
                cannotRun(QStringLiteral("a date in it has no closing #."));
            const auto iso = isoOfDateLiteral(text.mid(i + 1, end - i - 1));
            if (!iso)
                cannotRun(QStringLiteral("the date #%1# cannot be read.").arg(text.mid(i + 1, end - i - 1)));
            // The date becomes a text of the same form as the dates define loads, so that
            // comparing the texts compares the dates.
            out += sqlString(*iso);
            i = end + 1;
            afterLike = false;
            lastSignificant = u'\'';
            continue;
        }
        // In SQLite & is a bitwise AND that would turn both texts into numbers; || joins them.
        if (c == u'&') {
            out += QStringLiteral("||");
            ++i;
            afterLike = false;
            lastSignificant = u'|';
            continue;
        }
        // Catches a name without brackets (Forms!Orders), and a bracketed one with blanks before
        // the "!", which the check in the bracket branch does not see. lastSignificant passes over
        // the blanks.
        if (c == u'!' && (lastSignificant == u']' || lastSignificant.isLetterOrNumber()))
            cannotRun(QStringLiteral("it refers to a form or report, which is there only in Access."));
        if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && isWordChar(text.at(j)))
                ++j;
            const QString word = text.mid(i, j - i);
            const QString upper = word.toUpper();
            // k looks past the blanks for a "(" or "." without consuming them; i goes on from j,
            // so the blanks are still copied.
            qsizetype k = j;
            while (k < n && text.at(k).isSpace())
                ++k;
            // A word before "(" is a function and one beside a "." is part of a qualified name.
            // Neither is taken for a constant: Orders.Yes keeps its name, while Yes alone becomes
            // 1.
            const bool call = k < n && text.at(k) == u'(';
            const bool member = lastSignificant == u'.' || (k < n && text.at(k) == u'.');
            i = j;
            if (!call && !member &&
                (upper == QLatin1String("YES") || upper == QLatin1String("TRUE") ||
                 upper == QLatin1String("ON"))) {
                out += u'1';
            } else if (!call && !member &&
                       (upper == QLatin1String("NO") || upper == QLatin1String("FALSE") ||
                        upper == QLatin1String("OFF"))) {
                out += u'0';
            } else if (!member && upper == QLatin1String("DISTINCTROW")) {
                // The rows are those of the join either way; no word of its own here.
            } else if (!member && upper == QLatin1String("MOD")) {
                // SQLite has no MOD operator: 7 Mod 3 is written 7 % 3.
                out += u'%';
            } else {
                out += word;
            }
            // A field named Like, written behind a ".", does not make the next text a pattern.
            afterLike = !member && upper == QLatin1String("LIKE");
            // Taken from the output rather than the word, since the two differ where a constant
            // was replaced: after Yes it is the 1.
            lastSignificant = out.isEmpty() ? QChar() : out.back();
            continue;
        }
        out += c;
        ++i;
        afterLike = false;
        lastSignificant = c;
    }
    return out;
}

namespace {

// The names an expression qualifies its columns with ("Orders" of Orders.OrderID, [Order Details].x)
// and the names it uses alone ([FirstName], ProductName), without regard to case.
void namesOf(const QString &expression, QStringList &qualifiers, QStringList &alone)
{
    // The expression is scanned as Access wrote it, before translation. In Orders.OrderID, Orders
    // is first put in alone, the "." moves it to qualifiers, and OrderID is then passed over
    // because it is qualified.
    const qsizetype n = expression.size();
    QString last;
    bool lastWasName = false; // the name just read may qualify what follows its "."
    bool afterDot = false;    // the name being read is qualified
    for (qsizetype i = 0; i < n;) {
        const QChar c = expression.at(i);
        if (c == u'"' || c == u'\'') {
            // Passes over a text, so that words in it are not taken for names. A doubled quote is
            // stepped over as two characters; a quote followed by anything else, or by the end,
            // closes the text.
            qsizetype j = i + 1;
            while (j < n && !(expression.at(j) == c && (j + 1 >= n || expression.at(j + 1) != c)))
                j += expression.at(j) == c ? 2 : 1;
            i = j + 1;
            lastWasName = afterDot = false;
            continue;
        }
        QString name;
        if (c == u'[') {
            const qsizetype end = expression.indexOf(u']', i);
            name = expression.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && isWordChar(expression.at(j)))
                ++j;
            name = expression.mid(i, j - i);
            i = j;
            // The name of a function is no column. Once cleared it falls through to the branch for
            // no name below, and its arguments are scanned as usual.
            qsizetype k = i;
            while (k < n && expression.at(k).isSpace())
                ++k;
            if (k < n && expression.at(k) == u'(') // a function
                name.clear();
        } else {
            // The name was counted as standing alone when it was read; only the "." shows that it
            // qualifies, so it is taken out of alone again.
            if (c == u'.' && lastWasName) {
                qualifiers << last;
                alone.removeLast();
                afterDot = true;
            } else {
                afterDot = false;
            }
            lastWasName = false;
            ++i;
            continue;
        }
        if (!name.isEmpty() && !afterDot) {
            last = name;
            alone << name;
            lastWasName = true;
        } else {
            lastWasName = false;
        }
        afterDot = false;
    }
}

} // namespace

// The rows are first sorted into clauses and the statement is written afterwards, as SQL fixes the
// order of its clauses. The rows of different clauses may therefore come mixed; within one clause
// their order is kept. tableColumns gives the columns of a table, or nothing for a name that is no
// table. Raises through cannotRun for a definition that cannot be run.
QString sqliteSelectOf(const std::vector<DefinitionRow> &rows, const TableColumns &tableColumns)
{
    // A definition with no row for its kind counts as a plain SELECT, kind 1.
    int kind = 1, flags = 0;
    QString top;
    QStringList parameters, columns, wheres, groups, havings, orders, unionParts;
    // A group of tables already joined together; at first each table is a group of its own.
    struct From
    {
        // The text for the FROM clause, which the joins below extend.
        QString sql;
        // What the join rows call the tables of the group: the alias where there is one, otherwise
        // the table's own name.
        QStringList names;
        // True once sql holds a join, and so needs brackets when it becomes the right side of
        // another.
        bool joined = false;
    };
    std::vector<From> froms;
    // These point into rows, which outlives them. The joins wait until all rows are read because
    // they look up their tables in froms, and a join row may come before its table.
    std::vector<const DefinitionRow *> joins;
    for (const DefinitionRow &r : rows) {
        // A missing flag counts as 0 here, but as 1, an inner join, for the join rows further
        // down.
        const int flag = r.flag.isNull() || r.flag.isEmpty() ? 0 : CLng(r.flag);
        switch (r.attribute) {
        case 1:
            kind = flag;
            break;
        case 2:
            parameters << u'[' + r.name1 + u']';
            // Gathered for the message of the refusal below; a query with parameters is not run.
            break;
        case 3:
            flags = flag;
            top = r.name1;
            break;
        case 5:
            if (!r.expression.isEmpty()) {
                // A union keeps the statements it joins as they were written.
                unionParts << sqliteOfAccess(r.expression);
            } else {
                const QString shown = r.name2.isEmpty() ? r.name1 : r.name2;
                froms.push_back(
                    {quotedName(r.name1) +
                         (r.name2.isEmpty() ? QString() : QStringLiteral(" AS ") + quotedName(r.name2)),
                     {shown},
                     false});
            }
            break;
        case 6:
            columns << sqliteOfAccess(r.expression) +
                           (r.name1.isEmpty() ? QString() : QStringLiteral(" AS ") + quotedName(r.name1));
            break;
        case 7:
            joins.push_back(&r);
            break;
        case 8:
            wheres << sqliteOfAccess(r.expression);
            break;
        case 9:
            groups << sqliteOfAccess(r.expression);
            break;
        case 10:
            havings << sqliteOfAccess(r.expression);
            break;
        case 11:
            orders << sqliteOfAccess(r.expression) +
                          (r.name1.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral(" DESC")
                               : QString());
            break;
        default:
            break;
        }
    }
    // Asked before the general check on the kind, which would refuse it too, but with words about
    // changing data that do not fit it.
    if (kind == 6)
        cannotRun(QStringLiteral("it is a crosstab query (TRANSFORM ... PIVOT), which only Access runs."));
    // Past this point the kind is 1, a SELECT, or 9, a union.
    if (kind != 1 && kind != 9)
        cannotRun(
            QStringLiteral("it changes data or the design of the file, and the file is only read here."));
    if (!parameters.isEmpty())
        cannotRun(
            QStringLiteral("it asks for the parameters %1.").arg(parameters.join(QStringLiteral(", "))));
    // LIMIT takes a number of rows and knows no share of them, so the query is refused rather than
    // given a wrong count.
    if (flags & 0x20)
        cannotRun(QStringLiteral("it keeps a share of its rows (TOP %1 PERCENT).").arg(top));
    // Built before the union returns below, since a union and a plain SELECT end in the same two
    // clauses.
    const QString orderBy =
        orders.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orders.join(QStringLiteral(", "));
    // The count goes through a number, so the text of the definition does not reach the statement
    // as it stands.
    const QString limit = (flags & 0x10) && !top.isEmpty()
                              ? QStringLiteral(" LIMIT ") + QString::number(top.toLongLong())
                              : QString();
    if (kind == 9) {
        if (unionParts.isEmpty())
            cannotRun(QStringLiteral("its definition holds no statement."));
        // Without DISTINCT the union keeps every row of its parts.
        return unionParts.join((flags & 0x02) ? QStringLiteral(" UNION ") : QStringLiteral(" UNION ALL ")) +
               orderBy + limit;
    }
    // Each join row joins the group of tables its left name is in with that of its right one, or adds a
    // condition to a join between them; tables joined to none are read side by side.
    auto groupOf = [&froms](const QString &name) {
        // Gives the index of the group that holds the name, or -1 for a name no table of the query
        // goes by. An index holds only until the next erase, so both are looked up anew for each
        // join.
        for (size_t g = 0; g < froms.size(); ++g)
            if (froms[g].names.contains(name, Qt::CaseInsensitive))
                return int(g);
        return -1;
    };
    // With tables A, B, C and the joins A-B, B-C, the first makes the groups [A B] and [C], and
    // the second finds B in the first group and appends C to it, leaving one group.
    for (const DefinitionRow *j : joins) {
        const int left = groupOf(j->name1), right = groupOf(j->name2);
        const QString condition = u'(' + sqliteOfAccess(j->expression) + u')';
        if (left < 0 || right < 0)
            cannotRun(QStringLiteral("it joins a table it does not read (%1, %2).").arg(j->name1, j->name2));
        // Both tables are in one group already. Its text ends with the ON condition of a join, so
        // a further condition can be added with AND.
        if (left == right) {
            froms[size_t(left)].sql += QStringLiteral(" AND ") + condition;
            continue;
        }
        // 2 keeps all rows of the left side and 3 all rows of the right; any other flag gives an
        // inner join.
        const int flag = j->flag.isNull() || j->flag.isEmpty() ? 1 : CLng(j->flag);
        const QString how = flag == 2   ? QStringLiteral(" LEFT JOIN ")
                            : flag == 3 ? QStringLiteral(" RIGHT JOIN ")
                                        : QStringLiteral(" INNER JOIN ");
        From &l = froms[size_t(left)];
        const From r = froms[size_t(right)];
        // A right side that is itself a join is bracketed, so that it is joined as a whole;
        // without the brackets its own joins would be applied to the left side one after another,
        // which gives other rows with outer joins.
        l.sql += how + (r.joined ? u'(' + r.sql + u')' : r.sql) + QStringLiteral(" ON ") + condition;
        l.names += r.names;
        l.joined = true;
        // Erased last: the erase shifts the groups behind it, and where the right group stands
        // before the left one, l would then refer to another group.
        froms.erase(froms.begin() + right);
    }
    QStringList from;
    for (const From &f : froms)
        from << f.sql;
    // DISTINCTROW keeps one row for each record of the tables whose fields the query shows, where those
    // are not all the tables it reads (the customers that have orders, not a row for each order).
    if ((flags & 0x08) && !(flags & 0x01) && groups.isEmpty()) {
        // Example: a query reads Customers and Orders and shows Customers.Name. shown is then
        // Customers, one of two sources, and the statement is grouped by "Customers".rowid, giving
        // one row for each customer that has orders. SQLite allows columns in a grouped query that
        // are not in GROUP BY, so the list of columns stays as it is.
        std::vector<std::pair<QString, QString>> sources; // the name a column is qualified with, the table
        for (const DefinitionRow &r : rows)
            if (r.attribute == 5 && r.expression.isEmpty())
                sources.emplace_back(r.name2.isEmpty() ? r.name1 : r.name2, r.name1);
        QStringList qualifiers, alone;
        for (const DefinitionRow &r : rows)
            if (r.attribute == 6)
                namesOf(r.expression, qualifiers, alone);
        QStringList shown;
        bool unknown = false; // a column alone that no table of the query has
        for (const auto &[name, table] : sources)
            if (qualifiers.contains(name, Qt::CaseInsensitive))
                shown << name;
        // A column written without a table is looked up in the tables the query reads. Where
        // several have it, all of them count as shown.
        for (const QString &column : alone) {
            bool found = false;
            for (const auto &[name, table] : sources)
                if (const auto names = tableColumns(table);
                    names && names->contains(column, Qt::CaseInsensitive)) {
                    if (!shown.contains(name, Qt::CaseInsensitive))
                        shown << name;
                    found = true;
                }
            // One name that no table has is enough to leave the grouping out, since it is then not
            // known which tables are shown.
            unknown = unknown || !found;
        }
        // Where all tables are shown, a row stands for its own combination of records and there is
        // nothing to fold together.
        if (!unknown && !shown.isEmpty() && shown.size() < qsizetype(sources.size())) {
            QStringList records;
            for (const QString &name : shown) {
                QString table;
                for (const auto &[n, t] : sources)
                    if (n.compare(name, Qt::CaseInsensitive) == 0)
                        table = t;
                // Only a table has records of its own to tell apart; a query's rows have none.
                if (!tableColumns(table))
                    cannotRun(QStringLiteral("it keeps one row for each record of the query %1 it reads "
                                             "(DISTINCTROW), which only Access tells apart.")
                                  .arg(table));
                // The tables define creates have no WITHOUT ROWID, so SQLite gives each loaded
                // record a rowid of its own. It tells apart records whose values are all equal,
                // which DISTINCT would merge.
                records << quotedName(name) + QStringLiteral(".rowid");
            }
            groups = records;
        }
    }
    // The star is put in front of the columns the definition names, not in their place.
    if (flags & 0x01)
        columns.prepend(QStringLiteral("*"));
    if (columns.isEmpty())
        cannotRun(QStringLiteral("its definition names no column."));
    QString sql = QStringLiteral("SELECT ") + ((flags & 0x02) ? QStringLiteral("DISTINCT ") : QString()) +
                  columns.join(QStringLiteral(", "));
    // A query without a table, such as SELECT 1, is valid and gets no FROM.
    if (!from.isEmpty())
        sql += QStringLiteral(" FROM ") + from.join(QStringLiteral(", "));
    if (!wheres.isEmpty())
        sql += QStringLiteral(" WHERE ") + wheres.join(QStringLiteral(" AND "));
    if (!groups.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    if (!havings.isEmpty())
        sql += QStringLiteral(" HAVING ") + havings.join(QStringLiteral(" AND "));
    return sql + orderBy + limit;
}

namespace {

// ---- values between the file, SQLite and the program ----

// Tables are loaded with a declared type that says the storage SQLite is to keep and, by its number, the
// column the program knows: dates as ISO texts (so that they compare as dates), texts without regard to
// case (as Access compares them).
QString declaredTypeOf(const ColumnInfo &c, size_t number)
{
    // SQLite picks a column's affinity by looking for words such as INT or TEXT in the declared
    // type, so the added number does not disturb it. A date that is column 7 is declared TEXT_C7,
    // and run reads the 7 back. Keep the ending in step with the pattern run searches for.
    QString storage;
    switch (c.type) {
    case adBoolean:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
        storage = QStringLiteral("INT");
        break;
    case adSingle:
    case adDouble:
    case adCurrency:
        storage = QStringLiteral("REAL");
        break;
    case adNumeric:
    case adDecimal:
        storage = QStringLiteral("NUMERIC");
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        storage = QStringLiteral("BLOB");
        break;
    default:
        storage = QStringLiteral("TEXT");
        break;
    }
    return storage + QStringLiteral("_C") + QString::number(number);
}

// Parameters count from 1. SQLITE_TRANSIENT has SQLite copy texts and bytes at once, which is
// needed as the arrays made here are gone when the function returns.
int bindVariant(sqlite3_stmt *s, int i, const Variant &v)
{
    switch (v.vt()) {
    case vbEmpty:
    case vbNull:
        return sqlite3_bind_null(s, i);
    case vbBoolean:
        return sqlite3_bind_int(s, i, v.boolValue() ? 1 : 0);
    case vbByte:
    case vbInteger:
    case vbLong:
        return sqlite3_bind_int64(s, i, CLng(v));
    case vbSingle:
    case vbDouble:
    case vbCurrency:
        return sqlite3_bind_double(s, i, CDbl(v));
    case vbDecimal: {
        // Goes as text, not through a double, which would round it. Against a column of numeric
        // affinity SQLite turns such a text back into a number itself.
        const QByteArray t = v.decimalValue().toInvariantString().toUtf8();
        return sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case vbDate: {
        // The same form as the dates in literals and function results, so that a date parameter
        // compares with a loaded date.
        const QByteArray t = isoOfDate(v).toUtf8();
        return sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default:
        if (v.isByteArray()) {
            const QByteArray &b = v.arrayValue().bytes();
            return sqlite3_bind_blob(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        const QByteArray t = CStr(v).toUtf8();
        return sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
}

Variant plainValue(sqlite3_value *v)
{
    // Gives the value by the storage it has at the moment, without regard to its column. Texts and
    // bytes are copied, as SQLite's pointers do not outlast the next step.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return int64Variant(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return Variant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Variant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return Variant::byteArray(
            QByteArray(reinterpret_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return Variant::null();
    }
}

// A value of a column as the program knows the column: dates from their texts, money as Currency.
Variant typedValue(const Variant &plain, DataTypeEnum type)
{
    if (plain.isNull())
        return plain;
    try {
        switch (type) {
        case adDate:
        case adDBDate:
        case adDBTime:
        case adDBTimeStamp:
            // A text that does not read as a date is given back unchanged rather than lost.
            if (plain.vt() == vbString)
                if (auto micros = provider::parseIsoMicros(plain.stringValue()))
                    return Variant::exactDate(*micros);
            return plain;
        case adBoolean:
            return Variant(CDbl(plain) != 0);
        case adCurrency:
            return changeType(plain, vbCurrency);
        case adNumeric:
        case adDecimal:
            // A decimal may come back as a text or as a number, depending on what the column's
            // affinity made of it, so both are taken.
            return plain.vt() == vbString ? provider::valueFromText(plain.stringValue(), type)
                                          : changeType(plain, vbDecimal);
        case adSmallInt:
            return changeType(plain, vbInteger);
        case adUnsignedTinyInt:
            return changeType(plain, vbByte);
        case adInteger:
            return changeType(plain, vbLong);
        case adSingle:
            return changeType(plain, vbSingle);
        case adDouble:
            return changeType(plain, vbDouble);
        default:
            return plain;
        }
    } catch (const ComError &) {
        // A value of another kind than its column (SQLite keeps what it was given) comes as it is.
        return plain;
    }
}

// ---- the Access functions the queries call ----

// A date argument: a date kept as text, a Date, or a number of days.
Variant dateArgument(sqlite3_value *v)
{
    // A text that is no ISO date, and any number, is left to CDate. Its failure becomes the
    // statement's error in callAccessFunction.
    const Variant plain = plainValue(v);
    if (plain.vt() == vbString) {
        if (auto micros = provider::parseIsoMicros(plain.stringValue()))
            return Variant::exactDate(*micros);
    }
    return CDate(plain);
}

void resultOf(sqlite3_context *context, const Variant &v)
{
    switch (v.vt()) {
    case vbEmpty:
    case vbNull:
        sqlite3_result_null(context);
        return;
    case vbBoolean:
        sqlite3_result_int(context, v.boolValue() ? 1 : 0);
        return;
    case vbByte:
    case vbInteger:
    case vbLong:
        sqlite3_result_int64(context, CLng(v));
        return;
    case vbSingle:
    case vbDouble:
    case vbCurrency:
    case vbDecimal:
        // A decimal goes as a double here, unlike in bindVariant: a function's result has no
        // affinity, so a text would be compared as a text and not as a number.
        sqlite3_result_double(context, CDbl(v));
        return;
    case vbDate: {
        const QByteArray t = isoOfDate(v).toUtf8();
        sqlite3_result_text(context, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = CStr(v).toUtf8();
        sqlite3_result_text(context, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

using AccessFunction = Variant (*)(int argc, sqlite3_value **argv);

int datePart(const QString &interval, const Variant &date)
{
    // The date must hold a date already, as what dateArgument gives does. c.micros counts from
    // midnight.
    const CivilInstant c = civilOfMicros(*date.dateMicros());
    const QString i = interval.toLower();
    const int64_t seconds = c.micros / 1000000;
    const QDate day(int(c.year), c.month, c.day);
    if (i == QLatin1String("yyyy"))
        return int(c.year);
    // May gives (5 - 1) / 3 + 1 = 2, the second quarter.
    if (i == QLatin1String("q"))
        return (c.month - 1) / 3 + 1;
    if (i == QLatin1String("m"))
        return c.month;
    if (i == QLatin1String("y"))
        return day.dayOfYear();
    if (i == QLatin1String("d"))
        return c.day;
    // Qt counts Monday as 1 to Sunday as 7, Access Sunday as 1 to Saturday as 7: Sunday gives 7 %
    // 7 + 1 = 1.
    if (i == QLatin1String("w"))
        return day.dayOfWeek() % 7 + 1;
    // Weeks begin on Sunday and 1 January is always in week 1, so the days before it in its week
    // are added. 2024 began on a Monday, one day in: Sunday 7 January gives (7 + 1 - 1) / 7 + 1 =
    // 2.
    if (i == QLatin1String("ww"))
        return (day.dayOfYear() + QDate(int(c.year), 1, 1).dayOfWeek() % 7 - 1) / 7 + 1;
    if (i == QLatin1String("h"))
        return int(seconds / 3600);
    if (i == QLatin1String("n"))
        return int(seconds / 60 % 60);
    if (i == QLatin1String("s"))
        return int(seconds % 60);
    raiseError(vbErr::InvalidProcedureCall);
}

QString textArgument(sqlite3_value *v)
{
    return CStr(plainValue(v));
}

// Nz takes a Null for what it is: the value that stands for it.
Variant nz(int argc, sqlite3_value **a)
{
    // Nz(Null, 0) gives 0 and Nz(Null) an empty text.
    const Variant v = argc > 0 ? plainValue(a[0]) : Variant::null();
    if (!v.isNull())
        return v;
    return argc > 1 ? plainValue(a[1]) : Variant(QString());
}

// The constructor of QueryEngine registers every entry, with the function's pointer as SQLite's
// user data, so a new function needs only a line here. The lambdas capture nothing, without which
// they would not convert to that pointer. Int and Fix differ below zero: -2.5 gives -3 with Int
// and -2 with Fix.
const struct
{
    const char *name;
    // With a fixed number SQLite itself refuses a call with another count; an entry of -1 has to
    // check argc before it reads its arguments.
    int arguments; // -1: any number
    AccessFunction function;
} accessFunctions[] = {
    {"Year", 1,
     [](int, sqlite3_value **a) { return Variant(int32_t(datePart("yyyy", dateArgument(a[0])))); }},
    {"Month", 1, [](int, sqlite3_value **a) { return Variant(int32_t(datePart("m", dateArgument(a[0])))); }},
    {"Day", 1, [](int, sqlite3_value **a) { return Variant(int32_t(datePart("d", dateArgument(a[0])))); }},
    {"Hour", 1, [](int, sqlite3_value **a) { return Variant(int32_t(datePart("h", dateArgument(a[0])))); }},
    {"Minute", 1, [](int, sqlite3_value **a) { return Variant(int32_t(datePart("n", dateArgument(a[0])))); }},
    {"Second", 1, [](int, sqlite3_value **a) { return Variant(int32_t(datePart("s", dateArgument(a[0])))); }},
    {"Weekday", 1,
     [](int, sqlite3_value **a) { return Variant(int32_t(datePart("w", dateArgument(a[0])))); }},
    {"DatePart", -1,
     [](int argc, sqlite3_value **a) {
         if (argc < 2)
             raiseError(vbErr::InvalidProcedureCall);
         return Variant(int32_t(datePart(textArgument(a[0]), dateArgument(a[1]))));
     }},
    {"DateSerial", 3,
     [](int, sqlite3_value **a) {
         return DateSerial(CLng(plainValue(a[0])), CLng(plainValue(a[1])), CLng(plainValue(a[2])));
     }},
    {"CDate", 1, [](int, sqlite3_value **a) { return dateArgument(a[0]); }},
    {"Now", 0,
     [](int, sqlite3_value **) { return Variant::date(oleDateFromDateTime(QDateTime::currentDateTime())); }},
    {"Date", 0,
     [](int, sqlite3_value **) {
         return Variant::date(oleDateFromParts(QDate::currentDate(), QTime(0, 0)));
     }},
    {"CCur", 1, [](int, sqlite3_value **a) { return Variant(CCur(plainValue(a[0]))); }},
    {"CDbl", 1, [](int, sqlite3_value **a) { return Variant(CDbl(plainValue(a[0]))); }},
    {"CSng", 1, [](int, sqlite3_value **a) { return Variant(CSng(plainValue(a[0]))); }},
    {"CInt", 1, [](int, sqlite3_value **a) { return Variant(CInt(plainValue(a[0]))); }},
    {"CLng", 1, [](int, sqlite3_value **a) { return Variant(CLng(plainValue(a[0]))); }},
    {"CBool", 1, [](int, sqlite3_value **a) { return Variant(CBool(plainValue(a[0]))); }},
    {"CStr", 1, [](int, sqlite3_value **a) { return Variant(textArgument(a[0])); }},
    {"Int", 1, [](int, sqlite3_value **a) { return Variant(std::floor(CDbl(plainValue(a[0])))); }},
    {"Fix", 1, [](int, sqlite3_value **a) { return Variant(std::trunc(CDbl(plainValue(a[0])))); }},
    {"Val", 1, [](int, sqlite3_value **a) { return Variant(Val(textArgument(a[0]))); }},
    {"Nz", -1, nz},
    {"Len", 1, [](int, sqlite3_value **a) { return Variant(int32_t(textArgument(a[0]).size())); }},
    {"UCase", 1, [](int, sqlite3_value **a) { return Variant(textArgument(a[0]).toUpper()); }},
    {"LCase", 1, [](int, sqlite3_value **a) { return Variant(textArgument(a[0]).toLower()); }},
    {"Left", 2,
     [](int, sqlite3_value **a) {
         return Variant(textArgument(a[0]).left(qsizetype(CLng(plainValue(a[1])))));
     }},
    {"Right", 2,
     [](int, sqlite3_value **a) {
         return Variant(textArgument(a[0]).right(qsizetype(CLng(plainValue(a[1])))));
     }},
    {"Mid", -1,
     [](int argc, sqlite3_value **a) {
         if (argc < 2)
             raiseError(vbErr::InvalidProcedureCall);
         const QString text = textArgument(a[0]);
         // Access counts from 1 and QString from 0: Mid("Orders", 2, 3) starts at index 1 and
         // gives "rde". A start below 1 is an error, as in Access.
         const qsizetype start = qsizetype(CLng(plainValue(a[1]))) - 1;
         if (start < 0)
             raiseError(vbErr::InvalidProcedureCall);
         return Variant(argc > 2 ? text.mid(start, qsizetype(CLng(plainValue(a[2])))) : text.mid(start));
     }},
    {"InStr", -1,
     [](int argc, sqlite3_value **a) {
         // InStr([start,] text, sought): the position from 1, 0 when not found.
         const int first = argc > 2 ? 1 : 0;
         // The three-argument form shifts the two texts by one, which first accounts for. a[0] is
         // read only when there are three arguments, so this line may stand before the count is
         // checked.
         const qsizetype from = argc > 2 ? qsizetype(CLng(plainValue(a[0]))) - 1 : 0;
         if (argc < 2 || from < 0)
             raiseError(vbErr::InvalidProcedureCall);
         // indexOf gives -1 when nothing is found, which the + 1 turns into Access's 0. InStr(4,
         // "abcabc", "a") searches from index 3 and gives 4.
         return Variant(int32_t(textArgument(a[first]).indexOf(textArgument(a[first + 1]), from) + 1));
     }},
    {"Format", -1,
     [](int argc, sqlite3_value **a) {
         if (argc < 1)
             raiseError(vbErr::InvalidProcedureCall);
         // A date arrives as a text, and has to be a Date again for a date format to work on it.
         Variant value = plainValue(a[0]);
         if (value.vt() == vbString)
             if (auto micros = provider::parseIsoMicros(value.stringValue()))
                 value = Variant::exactDate(*micros);
         return Variant(Format(value, argc > 1 ? textArgument(a[1]) : QString()));
     }},
};

void callAccessFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // SQLite calls this one function for all entries of the table; the user data tells which is
    // meant.
    const auto function = reinterpret_cast<AccessFunction>(sqlite3_user_data(context));
    try {
        // Null goes through the functions of values as Null, as in Access.
        if (function != nz)
            for (int i = 0; i < argc; ++i)
                if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
                    sqlite3_result_null(context);
                    return;
                }
        resultOf(context, function(argc, argv));
    } catch (const ComError &e) {
        // A C++ exception must not pass through SQLite's C code, so the failure is handed over as
        // the statement's error. The step then fails, and run raises it again with this message.
        const QByteArray message = e.description().toUtf8();
        sqlite3_result_error(context, message.constData(), int(message.size()));
    }
}

QString messageOf(sqlite3 *db)
{
    // To be read right after the failure, as a later call on the connection may replace the
    // message.
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The name SQLite found missing ("no such table: main.Orders"), or an empty text.
QString missingTable(const QString &message)
{
    // Views name their tables with the schema in front, a statement may not, so "main." is
    // optional and left out of the result. Any other message gives an empty text, which callers
    // take as a failure that making a table cannot cure.
    static const QRegularExpression missing(QStringLiteral(R"(^no such (?:table|view): (?:main\.)?(.+)$)"));
    const auto m = missing.match(message);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Holds all its rows itself, so it needs neither the statement nor the engine that made it.
class QueryResult : public DriverResult
{
public:
    QueryResult(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows)
        : m_columns(std::move(columns))
        , m_rows(std::move(rows))
    {
    }
    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns.at(size_t(index)); }
    // The row starts at -1, before the first, so next must have returned true before a value is
    // read; at() throws otherwise.
    bool next() override { return ++m_row < int64_t(m_rows.size()); }
    Variant value(int index) const override { return m_rows.at(size_t(m_row)).at(size_t(index)); }
    Variant rawValue(int index) const override { return value(index); }
    int64_t rowsAffected() const override { return 0; }

private:
    std::vector<ColumnInfo> m_columns;
    std::vector<std::vector<Variant>> m_rows;
    int64_t m_row = -1;
};

// Finalizes the statement on every way out, also when cannotRun throws. Finalizing a null pointer
// does nothing.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

} // namespace

// The database starts empty; tables and queries come into it as statements turn out to need them.
// Failing to open it raises.
QueryEngine::QueryEngine(FileObjects objects)
    : m_objects(std::move(objects))
{
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        cannotRun(QStringLiteral("no database to run it in could be made."));
    for (const auto &f : accessFunctions)
        sqlite3_create_function_v2(m_db, f.name, f.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   reinterpret_cast<void *>(f.function), callAccessFunction, nullptr, nullptr,
                                   nullptr);
}

QueryEngine::~QueryEngine()
{
    // The v2 form puts the closing off while a statement is still open, where the plain one would
    // refuse.
    sqlite3_close_v2(m_db);
}

bool QueryEngine::execute(const QString &sql)
{
    // Runs one statement to its first step, enough for the ones used here, which return no rows.
    // False means SQLite refused it, and messageOf then tells why; a second statement in the text
    // is raised instead, before the first has run.
    const QByteArray text = sql.toUtf8();
    Statement s;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, &tail) != SQLITE_OK)
        return false;
    // A definition holding ";" never runs a second statement.
    if (tail && !QByteArray(tail).trimmed().isEmpty())
        cannotRun(QStringLiteral("its text holds more than one statement."));
    const int rc = sqlite3_step(s.stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool QueryEngine::define(const QString &name)
{
    // A query that reads itself, through others or not, is found out rather than followed for ever.
    if (m_defining.contains(name, Qt::CaseInsensitive))
        return false;
    // The name stays on the list for the length of this call. define calls itself for what a query
    // reads, and those calls take their own names off before they return, so the last name is this
    // call's when Done removes it.
    m_defining << name;
    struct Done
    {
        QStringList &names;
        ~Done() { names.removeLast(); }
    } done{m_defining};
    // Tables are asked for first, and the object is created under the name the file gives it,
    // which may differ in case from the one SQLite reported.
    if (auto table = m_objects.table(name)) {
        const auto &[tableName, columns] = *table;
        QStringList defs, marks;
        for (const ColumnInfo &c : columns) {
            // The number is the index the column is about to get, so it is taken before push_back.
            // With three columns loaded already, the next table starts at 3. Entries are never
            // taken out again, not even after a failed load, since that would shift the numbers of
            // tables made later.
            const QString type = declaredTypeOf(c, m_columns.size());
            m_columns.push_back(c);
            defs << quotedName(c.name) + u' ' + type +
                        (type.startsWith(QLatin1String("TEXT")) ? QStringLiteral(" COLLATE NOCASE")
                                                                : QString());
            marks << QStringLiteral("?");
        }
        // The table is there whole or not at all: a load that fails leaves nothing half made.
        if (!execute(QStringLiteral("BEGIN")))
            cannotRun(messageOf(m_db));
        try {
            if (!execute(QStringLiteral("CREATE TABLE ") + quotedName(tableName) + QStringLiteral(" (") +
                         defs.join(QStringLiteral(", ")) + u')'))
                cannotRun(messageOf(m_db));
            // Declared inside the try so that, on a failure, it is finalized by the unwinding
            // before the ROLLBACK runs.
            Statement insert;
            const QByteArray sql = (QStringLiteral("INSERT INTO ") + quotedName(tableName) +
                                    QStringLiteral(" VALUES (") + marks.join(QStringLiteral(", ")) + u')')
                                       .toUtf8();
            if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &insert.stmt, nullptr) !=
                SQLITE_OK)
                cannotRun(messageOf(m_db));
            for (const auto &row : m_objects.rows(tableName)) {
                // A statement that has been stepped takes no new values until it is reset. On the
                // first row this does nothing.
                sqlite3_reset(insert.stmt);
                for (size_t i = 0; i < row.size() && i < columns.size(); ++i)
                    bindVariant(insert.stmt, int(i + 1), row[i]);
                if (sqlite3_step(insert.stmt) != SQLITE_DONE)
                    cannotRun(messageOf(m_db));
            }
            if (!execute(QStringLiteral("COMMIT")))
                cannotRun(messageOf(m_db));
        } catch (...) {
            goPast("the failed load is what the caller is told; a rollback that fails has nothing to undo",
                   [&] {
                       if (!execute(QStringLiteral("ROLLBACK")))
                           cannotRun(messageOf(m_db));
                   });
            throw;
        }
        return true;
    }
    auto query = m_objects.query(name);
    // Neither a table nor a query of the file: the caller then reports SQLite's own message.
    if (!query)
        return false;
    // Answers from the file's description, not from SQLite, so the tables need not be loaded yet.
    // A query gives nothing, which is how sqliteSelectOf knows it has no rowid.
    const TableColumns tableColumns = [this](const QString &table) -> std::optional<QStringList> {
        const auto found = m_objects.table(table);
        if (!found)
            return std::nullopt;
        QStringList names;
        for (const ColumnInfo &c : found->second)
            names << c.name;
        return names;
    };
    // The SELECT is built before anything is executed, so a query that cannot be translated raises
    // here and leaves no view behind.
    const QString create = QStringLiteral("CREATE VIEW ") + quotedName(query->first) +
                           QStringLiteral(" AS ") + sqliteSelectOf(query->second, tableColumns);
    // A table or query it reads that is not there yet is made first.
    for (int attempt = 0; attempt < 64; ++attempt) {
        // SQLite accepts a view whose tables do not exist yet. That they are missing shows when a
        // statement using the view is prepared, and the loop in run then makes them.
        if (execute(create))
            return true;
        const QString missing = missingTable(messageOf(m_db));
        if (missing.isEmpty() || !define(missing))
            cannotRun(messageOf(m_db));
    }
    cannotRun(QStringLiteral("it reads too many other queries."));
}

std::unique_ptr<DriverResult> QueryEngine::run(const QString &sql, const std::vector<Variant> &params)
{
    // Kept in a variable of its own because tail points into these bytes.
    const QByteArray text = sqliteOfAccess(sql).toUtf8();
    Statement s;
    // A statement over a saved query that reads Orders takes three rounds: the first finds the
    // query missing and creates its view, the second finds Orders missing and loads it, the third
    // succeeds. A failed prepare leaves the pointer null, so there is nothing to finalize between
    // the rounds.
    for (int attempt = 0;; ++attempt) {
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &s.stmt, &tail) == SQLITE_OK) {
            if (tail && !QByteArray(tail).trimmed().isEmpty())
                cannotRun(QStringLiteral("the statement is followed by another one."));
            break;
        }
        // Copied before define is called, whose own statements would replace the message on the
        // connection.
        const QString message = messageOf(m_db);
        const QString missing = missingTable(message);
        if (attempt >= 64 || missing.isEmpty() || !define(missing))
            cannotRun(message);
    }
    // Values go to the parameters by position; a parameter without one stays Null.
    for (size_t i = 0; i < params.size(); ++i)
        bindVariant(s.stmt, int(i + 1), params[i]);
    const int n = sqlite3_column_count(s.stmt);
    std::vector<ColumnInfo> columns(static_cast<size_t>(n));
    std::vector<bool> known(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        ColumnInfo &c = columns[size_t(i)];
        static const QRegularExpression number(QStringLiteral(R"(_C(\d+)$)"));
        // SQLite gives a declared type for a result column that comes straight from a table,
        // through a view as well, and a null pointer for an expression. Price * 2 therefore stays
        // unknown and is typed from its values below.
        const char *declared = sqlite3_column_decltype(s.stmt, i);
        if (declared)
            if (const auto m = number.match(QString::fromLatin1(declared)); m.hasMatch()) {
                // TEXT_C7 gives 7, and m_columns[7] is the column as the file describes it.
                const size_t k = m.captured(1).toULongLong();
                if (k < m_columns.size()) {
                    c = m_columns[k];
                    known[size_t(i)] = true;
                }
            }
        // The name comes from the statement, after the copy above, so that an alias replaces the
        // file's name for the column.
        c.name = QString::fromUtf8(sqlite3_column_name(s.stmt, i));
        // The rows of a query are read, never written back.
        c.baseCatalog.clear();
        c.baseSchema.clear();
        c.baseTable.clear();
        c.baseColumn.clear();
        c.autoIncrement = false;
        c.nullable = true;
    }
    std::vector<std::vector<Variant>> rows;
    // The widest storage class seen in each column, where SQLITE_NULL means no value yet. This is
    // why the rows are all read before the types of computed columns are settled.
    std::vector<int> seen(static_cast<size_t>(n), SQLITE_NULL);
    for (;;) {
        const int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            cannotRun(messageOf(m_db));
        std::vector<Variant> row;
        row.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            sqlite3_value *v = sqlite3_column_value(s.stmt, i);
            // A computed column takes the widest kind its values have: text over real over integer.
            const int kind = sqlite3_value_type(v);
            int &widest = seen[size_t(i)];
            // The values 1, 2.5, "x", 3 move it from integer to real to text, where the 3 leaves
            // it. A Null changes nothing.
            if (kind != SQLITE_NULL &&
                (widest == SQLITE_NULL || (kind == SQLITE_TEXT || kind == SQLITE_BLOB) ||
                 (kind == SQLITE_FLOAT && widest == SQLITE_INTEGER)))
                widest = kind;
            row.push_back(plainValue(v));
        }
        rows.push_back(std::move(row));
    }
    for (int i = 0; i < n; ++i) {
        ColumnInfo &c = columns[size_t(i)];
        if (!known[size_t(i)]) {
            // False for a column of texts, and for one with no value but Null; both become text
            // columns below.
            if (typeOfSqliteStorage(c, seen[size_t(i)])) {
                // A Decimal among whole numbers is one that int64Variant did not give as a Long,
                // so a single one makes the column a big integer.
                if (c.type == adInteger)
                    for (const auto &row : rows)
                        if (row[size_t(i)].vt() == vbDecimal)
                            c.type = adBigInt;
            } else {
                c.type = adVarWChar;
                c.definedSize = 255;
                // One text of more than 255 characters makes the whole column a long one; exactly
                // 255 still fits.
                for (const auto &row : rows)
                    if (row[size_t(i)].vt() == vbString && row[size_t(i)].stringValue().size() > 255) {
                        c.type = adLongVarWChar;
                        c.definedSize = 536870910;
                        c.isLong = true;
                    }
            }
        }
        // Converted last, when the type of the column is final, for known and computed columns
        // alike: a price stored as REAL becomes Currency again.
        for (auto &row : rows)
            row[size_t(i)] = typedValue(row[size_t(i)], c.type);
    }
    return std::make_unique<QueryResult>(std::move(columns), std::move(rows));
}

} // namespace ado::access
