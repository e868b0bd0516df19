/*
 * Builds the SQL text meant for an Oracle server and formats rows that come back; nothing here
 * runs a statement. The query functions share one pattern: names pass through literal() into a
 * dictionary SELECT and are matched exactly, so they must have the case the dictionary stores. In
 * the other direction, sequenceText rebuilds a CREATE SEQUENCE from a row and errorLine formats a
 * compile error. plsqlBlock escapes a command here and has the server undo it, so those two halves
 * must change together.
 */
#include "OracleText.h"

#include "Conversions.h"
#include "Global.h"

namespace OracleText {

bool isOracle(const QString &driverName)
{
    return driverName == QLatin1String("OraOLEDB.Oracle.1") || driverName == QLatin1String("MSDAORA.1");
}

// Narrower than isOracle: MSDAORA.1 passes there and fails here. Both compare the whole name, case
// included.
bool needsBlock(const QString &driverName)
{
    return driverName == QLatin1String("OraOLEDB.Oracle.1");
}

QString literal(const QString &text)
{
    QString t = text;
    // Doubling keeps a quote inside the literal: O'NEIL becomes 'O''NEIL'. Undoubled, it would end
    // the literal early.
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The words are spelled as in the dictionary's OBJECT_TYPE, so a result can be passed to
// statusQuery as its type. A number not listed gives PROCEDURE.
QString typeWord(int objectType)
{
    switch (objectType) {
    case Global::otView:
        return QStringLiteral("VIEW");
    case Global::otFunction:
        return QStringLiteral("FUNCTION");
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
    // One arg() call fills both places without scanning the inserted text again; with chained
    // calls, a name containing %2 would itself be filled in.
    return QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = %1 AND VIEW_NAME = %2")
        .arg(literal(owner), literal(name));
}

QString sourceQuery(const QString &owner, const QString &name, const QString &type)
{
    // Each row holds one line of the source, so the text is in order only through ORDER BY LINE.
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
               "SELECT DESCRIPTION, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = %1 AND TRIGGER_NAME = %2")
        .arg(literal(owner), literal(name));
}

QString errorsQuery(const QString &owner, const QString &name)
{
    return QStringLiteral("SELECT LINE, POSITION, TEXT FROM ALL_ERRORS WHERE OWNER = %1 AND NAME = %2 "
                          "ORDER BY SEQUENCE")
        .arg(literal(owner), literal(name));
}

namespace {
// Serves flags as well as numbers; null and empty both become an empty string, so callers can
// compare plain text.
QString number(const Variant &v)
{
    return v.isNull() || v.isEmpty() ? QString() : CStr(v).trimmed();
}
} // namespace

QString sequenceText(const QString &qualifiedName, const SequenceRow &row)
{
    const QString crlf = QStringLiteral("\r\n");
    QString t = QStringLiteral("CREATE SEQUENCE ") + qualifiedName + crlf;
    const QString increment = number(row.increment);
    const bool descending = increment.startsWith(QLatin1Char('-'));
    if (increment != QLatin1String("1"))
        t += QStringLiteral("INCREMENT BY ") + increment + crlf;
    // A clause is left out when it equals the default for the sequence's direction. An increment
    // of -1 writes INCREMENT BY -1, then skips MAXVALUE at -1 and MINVALUE at minus 26 nines. The
    // comparison is by text because these bounds exceed a 64-bit integer.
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

QString plsqlBlock(const QString &commandText)
{
    QString escaped = commandText;
    // Backslashes must be doubled before line ends become \n, or the new backslash would be
    // doubled too. On the server, chr(1) stands in for a doubled backslash while \n turns into a
    // line feed, so a backslash and n typed by the user survive as typed.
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
    // Going to bare line feeds first keeps an existing CR LF from ending up as CR CR LF.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return number(line) + QLatin1Char('/') + number(position) + QLatin1Char('\t') + t;
}

} // namespace OracleText
