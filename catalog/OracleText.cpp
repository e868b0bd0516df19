/*
 * Builds the queries that read Oracle's data dictionary and turns their rows back into the
 * statements that create the objects. In objectSource the object type picks a query, readRows runs
 * it and gathers the row count, joined text and first-row fields, and a branch per type assembles
 * the statement. Names enter the dictionary queries through literal but the statements through the
 * caller's decorate, two quotings that must not be exchanged. plsqlBlock and errorLine work on
 * text alone and need no connection.
 */
#include "OracleText.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "Fields.h"
#include "NodeLayout.h"
#include "Recordset.h"

#include <QStringList>

#include <vector>

namespace OracleText {

// O'Brien becomes 'O''Brien'; a backslash needs no escape, as Oracle reads it as itself.
QString literal(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString typeWord(int objectType)
{
    switch (objectType) {
    case Global::otView:
        return QStringLiteral("VIEW");
    case Global::otFunction:
        return QStringLiteral("FUNCTION");
    // 7 is otPackage and 10 otContainer: both read the package's specification, while its body is
    // stored under a type word of its own.
    case 7:
    case 10:
        return QStringLiteral("PACKAGE");
    case 8:
        return QStringLiteral("PACKAGE BODY");
    case Global::otTrigger:
        return QStringLiteral("TRIGGER");
    default:
        return QStringLiteral("PROCEDURE");
    }
}

QString viewQuery(const QString &owner, const QString &name)
{
    // One arg call fills both places in a single pass; with chained calls a %2 inside an owner's
    // name would be taken for a place. The comparison is exact, so 'emp' does not find EMP.
    return QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = %1 AND VIEW_NAME = %2")
        .arg(literal(owner), literal(name));
}

// The type is needed because a package and its body share owner and name, and their lines, each
// numbered from 1, would mix under ORDER BY LINE. That order lets readRows join the rows into the
// source.
QString sourceQuery(const QString &owner, const QString &name, const QString &type)
{
    return QStringLiteral(
               "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = %1 AND NAME = %2 AND TYPE = %3 ORDER BY LINE")
        .arg(literal(owner), literal(name), literal(type));
}

QString statusQuery(const QString &owner, const QString &name, const QString &type)
{
    return QStringLiteral(
               "SELECT LAST_DDL_TIME, STATUS FROM ALL_OBJECTS WHERE OWNER = %1 AND OBJECT_NAME = %2 "
               "AND OBJECT_TYPE = %3")
        .arg(literal(owner), literal(name), literal(type));
}

QString synonymQuery(const QString &owner, const QString &name)
{
    return QStringLiteral("SELECT * FROM ALL_SYNONYMS WHERE OWNER = %1 AND SYNONYM_NAME = %2")
        .arg(literal(owner), literal(name));
}

QString sequenceQuery(const QString &owner, const QString &name)
{
    return QStringLiteral("SELECT * FROM ALL_SEQUENCES WHERE SEQUENCE_OWNER = %1 AND SEQUENCE_NAME = %2")
        .arg(literal(owner), literal(name));
}

QString triggerQuery(const QString &owner, const QString &name)
{
    return QStringLiteral(
               "SELECT DESCRIPTION, WHEN_CLAUSE, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = %1 AND "
               "TRIGGER_NAME = %2")
        .arg(literal(owner), literal(name));
}

QString errorsQuery(const QString &owner, const QString &name)
{
    return QStringLiteral("SELECT LINE, POSITION, TEXT FROM ALL_ERRORS WHERE OWNER = %1 AND NAME = %2 "
                          "ORDER BY SEQUENCE")
        .arg(literal(owner), literal(name));
}

namespace {
// Null and Empty both become an empty text, so that callers can compare and join without testing
// the Variant first.
QString number(const Variant &v)
{
    return v.isNull() || v.isEmpty() ? QString() : CStr(v).trimmed();
}
} // namespace

// Options are compared as text with defaults that depend on the direction. Increment 1, maximum of
// 27 nines, minimum 1 and cache 20 add no line; increment -2 adds INCREMENT BY -2 and makes the
// defaults -1 for the maximum and a minus with 26 nines for the minimum.
QString sequenceText(const QString &qualifiedName, const SequenceRow &row)
{
    const QString crlf = QStringLiteral("\r\n");
    QString t = QStringLiteral("CREATE SEQUENCE ") + qualifiedName + crlf;
    const QString increment = number(row.increment);
    const bool descending = increment.startsWith(QLatin1Char('-'));
    if (increment != QLatin1String("1"))
        t += QStringLiteral("INCREMENT BY ") + increment + crlf;
    const QString maxDefault = descending ? QStringLiteral("-1") : QString(27, QLatin1Char('9'));
    if (number(row.maxValue) != maxDefault)
        t += QStringLiteral("MAXVALUE ") + number(row.maxValue) + crlf;
    const QString minDefault =
        descending ? QStringLiteral("-") + QString(26, QLatin1Char('9')) : QStringLiteral("1");
    if (number(row.minValue) != minDefault)
        t += QStringLiteral("MINVALUE ") + number(row.minValue) + crlf;
    if (number(row.cycleFlag) != QLatin1String("N"))
        t += QStringLiteral("CYCLE") + crlf;
    const QString cache = number(row.cacheSize);
    // The dictionary reports 0 for a sequence without cache; -1 is read the same way.
    if (cache == QLatin1String("0") || cache == QLatin1String("-1"))
        t += QStringLiteral("NOCACHE") + crlf;
    else if (cache != QLatin1String("20"))
        t += QStringLiteral("CACHE ") + cache + crlf;
    if (number(row.orderFlag) != QLatin1String("N"))
        t += QStringLiteral("ORDER") + crlf;
    return t;
}

namespace {
// Every row of a query: how many there are, counted by reading (a provider may not know the count
// beforehand), the text of their first field joined (Null adds nothing), and the named fields of the first.
struct Rows
{
    int count = 0;
    QString text;
    // In the order of readRows' keep list; empty when there was no row, so callers check count
    // before they index it.
    std::vector<Variant> first;
};

Rows readRows(ado::Connection &cn, const QString &sql, std::initializer_list<const char *> keep = {})
{
    Rows r;
    auto rs = cn.Execute(sql);
    if (!rs || rs->State() != ado::adStateOpen)
        return r;
    for (; !rs->EOF_(); rs->MoveNext(), ++r.count) {
        if (const Variant v = rs->Fields().Item(0)->Value(); !v.isNull())
            r.text += CStr(v);
        if (r.count == 0)
            for (const char *name : keep)
                r.first.push_back(rs->Fields().Item(QString::fromLatin1(name))->Value());
    }
    return r;
}

// Unlike number, keeps the blanks at both ends, which belong to a trigger's description or body.
QString text(const Variant &v)
{
    return v.isNull() || v.isEmpty() ? QString() : CStr(v);
}

QStringList columnNames(ado::Connection &cn, const QString &sql,
                        const std::function<QString(const QString &)> &decorate)
{
    QStringList names;
    auto rs = cn.Execute(sql);
    for (int i = 0; rs && i < rs->Fields().Count(); ++i)
        names << decorate(rs->Fields().Item(i)->Name());
    return names;
}
} // namespace

QString objectSource(ado::Connection &cn, int objectType, const QString &owner, const QString &name,
                     const std::function<QString(const QString &)> &decorate)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString qualified =
        owner.isEmpty() ? decorate(name) : decorate(owner) + QLatin1Char('.') + decorate(name);
    switch (objectType) {
    case Global::otView: {
        const Rows view = readRows(cn, viewQuery(owner, name));
        if (view.count != 1)
            return {};
        // The dictionary keeps the query alone; where the view names its columns otherwise than its
        // query does, only a column list makes the same view again.
        QStringList own;
        goPast("a view that no longer runs (its table dropped) opens without a column list, so the user can "
               "mend it",
               [&] {
                   // WHERE 1=0 returns no rows but still describes the columns as the view names
                   // them.
                   own = columnNames(
                       cn, QStringLiteral("SELECT * FROM ") + qualified + QStringLiteral(" WHERE 1=0"),
                       decorate);
               });
        QStringList query;
        // Where the query cannot run here (a grant missing), the list is written: it is never wrong.
        goPast(
            "where the query cannot run here (a grant missing) the column list is written: it is never wrong",
            [&] { query = columnNames(cn, view.text, decorate); });
        // For a view V (A, B) over SELECT X, Y the names differ and (A, B) is written. If the
        // first query failed, own is empty and no list is written; if only the second did, query
        // is empty, differs from own and the list stays.
        const QString list = own.isEmpty() || own == query
                                 ? QString()
                                 : QLatin1Char('(') + own.join(QStringLiteral(", ")) + QLatin1Char(')');
        return QStringLiteral("CREATE VIEW ") + qualified + list + QStringLiteral(" AS") + crlf + view.text;
    }
    case Global::otSynonym: {
        const Rows synonym =
            readRows(cn, synonymQuery(owner, name), {"TABLE_OWNER", "TABLE_NAME", "DB_LINK"});
        if (synonym.count != 1)
            return {};
        QString t = QStringLiteral("CREATE SYNONYM ") + qualified + QStringLiteral(" FOR") + crlf;
        // Without a target owner no dot is written. HR, EMP and link L give HR.EMP@L before
        // quoting.
        if (const QString o = text(synonym.first[0]); !o.isEmpty())
            t += decorate(o) + QLatin1Char('.');
        t += decorate(text(synonym.first[1]));
        if (const QString link = text(synonym.first[2]); !link.isEmpty())
            t += QLatin1Char('@') + decorate(link);
        return t;
    }
    case Global::otSequence: {
        const Rows sequence =
            readRows(cn, sequenceQuery(owner, name),
                     {"INCREMENT_BY", "MAX_VALUE", "MIN_VALUE", "CYCLE_FLAG", "CACHE_SIZE", "ORDER_FLAG"});
        if (sequence.count != 1)
            return {};
        const std::vector<Variant> &f = sequence.first;
        // Filled by position: the column list above must keep the order of SequenceRow's fields,
        // or options would swap values without an error.
        return sequenceText(qualified, {f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    case Global::otTrigger: {
        const Rows trigger =
            readRows(cn, triggerQuery(owner, name), {"DESCRIPTION", "WHEN_CLAUSE", "TRIGGER_BODY"});
        if (trigger.count != 1)
            return {};
        // The description ends before a WHEN condition, which the dictionary keeps apart.
        QString t = QStringLiteral("CREATE TRIGGER ") + text(trigger.first[0]);
        // The dictionary keeps the condition without its parentheses, so they are added here.
        if (const QString when = text(trigger.first[1]).trimmed(); !when.isEmpty())
            t += QStringLiteral("WHEN (") + when + QLatin1Char(')') + crlf;
        return t + text(trigger.first[2]);
    }
    default: {
        // Many rows are normal here, one per source line, so only none at all counts as not found.
        // The stored text starts at the type word, such as PROCEDURE, and needs just CREATE OR
        // REPLACE before it.
        const Rows source = readRows(cn, sourceQuery(owner, name, typeWord(objectType)));
        return source.count == 0 ? QString() : QStringLiteral("CREATE OR REPLACE ") + source.text;
    }
    }
}

QString plsqlBlock(const QString &commandText)
{
    QString escaped = commandText;
    // Backslashes are doubled first, or the one in each \n made from CR LF would be doubled too.
    // The block reverses this: it parks double backslashes as chr(1), turns the remaining \n into
    // line feeds, then puts single backslashes back. So a typed \n travels as \\n and returns as
    // \n, while a CR LF arrives as a line feed.
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    escaped.replace(QLatin1String("'"), QLatin1String("''"));
    return QStringLiteral("DECLARE PROCEDURE EXEMOD2 (cmd in  varchar2) is "
                          "c varchar2(16000); "
                          "l_n number; "
                          "l_cursor    integer default dbms_sql.open_cursor; "
                          "BEGIN "
                          "c := replace(replace(replace(cmd,'\\\\',chr(1)),'\\n',chr(10)),chr(1),'\\');"
                          "dbms_sql.parse( l_cursor, c, dbms_sql.native );"
                          "l_n := dbms_sql.execute(l_cursor);"
                          "dbms_sql.close_cursor(l_cursor);"
                          "end;"
                          "BEGIN EXEMOD2('") +
           escaped + QStringLiteral("'); END;");
}

QString errorLine(const Variant &line, const Variant &position, const Variant &text)
{
    QString t = number(text).isEmpty() ? QString() : CStr(text);
    // CR LF becomes LF first, so that the next line does not turn it into CR CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return number(line) + QLatin1Char('/') + number(position) + QLatin1Char('\t') + t;
}

} // namespace OracleText
