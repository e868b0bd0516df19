/*
 * Takes a SELECT statement apart into four clauses and puts one together again. Split passes its
 * text through Normalise first, so that its keyword search can count on single spaces as word
 * borders, then cuts at the positions found. Compose joins the parts and lets ComposeWhereClause
 * merge the filter in. LikeWildcards is a separate single-pass scanner that none of the others
 * calls, so a filter must go through it before Compose if its stars are to work as wildcards.
 * Nothing is kept between calls.
 */
#include "RecordSource.h"

#include "ComError.h"

#include <algorithm>

namespace RecordSource {

namespace {

const QString crlf = QStringLiteral("\r\n");

} // namespace

QString ComposeWhereClause(const QString &where, const QString &filter)
{
    // The parentheses keep an OR inside either text from binding across the AND: "a=1 OR b=2" with
    // the filter "c=3" gives "WHERE (a=1 OR b=2) AND", CR LF, "(c=3)", CR LF.
    if (!where.isEmpty() && !filter.isEmpty())
        return QStringLiteral("WHERE (") + where + QStringLiteral(") AND") + crlf + u'(' + filter + u')' +
               crlf;
    if (!where.isEmpty())
        return QStringLiteral("WHERE ") + where + crlf;
    if (!filter.isEmpty())
        return QStringLiteral("WHERE ") + filter + crlf;
    return {};
}

QString Compose(const Parts &parts, const QString &filter, const QString &orderBy)
{
    QString text = QStringLiteral("SELECT ") + parts.select + crlf + QStringLiteral("FROM ") + parts.from +
                   crlf + ComposeWhereClause(parts.where, filter);
    // The caller's order replaces the statement's own; the two are never joined.
    if (!orderBy.isEmpty())
        text += QStringLiteral("ORDER BY ") + orderBy;
    else if (!parts.orderBy.isEmpty())
        text += QStringLiteral("ORDER BY ") + parts.orderBy;
    return text;
}

QString LikeWildcards(const QString &filter)
{
    QString out;
    out.reserve(filter.size());
    // The last word read, in upper case, while only blanks or comments have followed it. Any other
    // character clears it, so the literal in "LIKE ('a*')" is left as written.
    QString lastWord;
    qsizetype i = 0;
    const qsizetype n = filter.size();
    while (i < n) {
        const QChar c = filter.at(i);
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted run, its quote characters doubled inside.
            qsizetype end = i + 1;
            while (end < n) {
                if (filter.at(end) == c) {
                    // A doubled quote character is content, so the run goes on after the pair.
                    if (end + 1 < n && filter.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Without a closing quote `end` equals n, and the run is the rest of the text.
            const qsizetype stop = std::min(end + 1, n);
            QString run = filter.mid(i, stop - i);
            if (c == u'\'' && (lastWord == QLatin1String("LIKE") || lastWord == QLatin1String("ILIKE"))) {
                // The literal star is parked as character 0 while the other stars turn into "%",
                // then put back: 'a[*]b*' becomes 'a*b%'. In another order it would become a
                // wildcard too.
                run.replace(QStringLiteral("[*]"), QString(QChar(0)));
                run.replace(u'*', u'%');
                run.replace(QChar(0), u'*');
            }
            out += run;
            lastWord.clear();
            i = stop;
            continue;
        }
        // A line comment is copied whole, up to its line break, so that an apostrophe in it opens
        // no quoted run.
        if (c == u'-' && i + 1 < n && filter.at(i + 1) == u'-') {
            const qsizetype end = filter.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += filter.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c.isLetterOrNumber() || c == u'_') {
            qsizetype end = i;
            while (end < n && (filter.at(end).isLetterOrNumber() || filter.at(end) == u'_'))
                ++end;
            lastWord = filter.mid(i, end - i).toUpper();
            out += filter.mid(i, end - i);
            i = end;
            continue;
        }
        if (!c.isSpace())
            lastWord.clear();
        out += c;
        ++i;
    }
    return out;
}

QString Normalise(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inBlank = false;
    for (const QChar c : text) {
        if (c == u';')
            break;
        if (c.unicode() <= 32) {
            inBlank = true;
            continue;
        }
        // A blank is written only once a further character follows it, which drops leading ones
        // and folds a run into one.
        if (inBlank && !out.isEmpty())
            out += u' ';
        inBlank = false;
        out += c;
    }
    // A trailing run still leaves one space, so "SELECT a FROM" with a line break after it matches
    // " FROM " and gives an empty from part.
    if (inBlank && !out.isEmpty())
        out += u' ';
    return out;
}

Parts Split(const QString &recordSource)
{
    const QString text = Normalise(recordSource);
    Parts parts;
    if (text.isEmpty())
        return parts;
    static const QString select = QStringLiteral("SELECT ");
    static const QString from = QStringLiteral(" FROM ");
    static const QString where = QStringLiteral(" WHERE ");
    static const QString orderBy = QStringLiteral(" ORDER BY ");
    if (!text.startsWith(select, Qt::CaseInsensitive))
        raiseError(vbErr::InvalidProcedureCall);
    // " FROM " is looked for from the eighth character on, so "SELECT FROM T" has no select list.
    const qsizetype fromAt = text.indexOf(from, 7, Qt::CaseInsensitive);
    if (fromAt < 0)
        raiseError(vbErr::InvalidProcedureCall);
    const qsizetype fromEnd = fromAt + from.size();
    // Each search starts behind the keyword found before it, so the positions ascend and the
    // lengths taken below are not negative.
    const qsizetype whereAt = text.indexOf(where, fromEnd, Qt::CaseInsensitive);
    const qsizetype orderAt =
        text.indexOf(orderBy, whereAt >= 0 ? whereAt + where.size() : fromEnd, Qt::CaseInsensitive);

    // For "SELECT a FROM t ORDER BY b", fromAt is 8, fromEnd 14 and orderAt 15: from is the one
    // character "t", where stays empty and orderBy starts at 25 with "b".
    parts.select = text.mid(select.size(), fromAt - select.size());
    const qsizetype fromStop = whereAt >= 0 ? whereAt : (orderAt >= 0 ? orderAt : text.size());
    parts.from = text.mid(fromEnd, fromStop - fromEnd);
    if (whereAt >= 0) {
        const qsizetype whereEnd = whereAt + where.size();
        parts.where = text.mid(whereEnd, (orderAt >= 0 ? orderAt : text.size()) - whereEnd);
    }
    if (orderAt >= 0)
        parts.orderBy = text.mid(orderAt + orderBy.size());
    return parts;
}

} // namespace RecordSource
