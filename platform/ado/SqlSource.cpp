/*
 * Takes a single-table SELECT apart by position, without a full SQL parser, and decides whether a
 * text is just a table name. Both functions first turn the text into tokens that remember their
 * offsets, so keywords are compared in upper case while the parts are cut from the text as
 * written. splitSelect gives up at the first construct it does not handle and sets simple only at
 * the very end. Some parts may be filled in by then, so callers must test simple before using
 * them.
 */
#include "SqlSource.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace ado {

namespace {

// start and end are offsets into the scanned text, with end one past the token. depth is taken
// before the token's own parenthesis counts: in "f(a)" the "(" has depth 0, while "a" and ")" have
// depth 1.
struct Token
{
    QString text; // upper-cased for words
    int start = 0;
    int end = 0;
    int depth = 0;
    bool word = false;
};

// Top-level words and punctuation; quoted names, strings and comments are single opaque tokens.
std::vector<Token> tokenize(const QString &s, bool &ok)
{
    std::vector<Token> out;
    // ok turns false on an unclosed quote or block comment or on unbalanced parentheses. The
    // tokens may then be incomplete, so callers check ok first.
    ok = true;
    int depth = 0;
    int i = 0;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.start = i;
        t.depth = depth;
        // Comments leave no token behind. A line comment may end with the text, whereas a block
        // comment has to be closed.
        if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            while (i < n && s.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            const int e = s.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0) {
                ok = false;
                return out;
            }
            i = e + 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (true) {
                if (i >= n) {
                    ok = false;
                    return out;
                }
                if (s.at(i) == close) {
                    // A doubled quote stands for one quote inside the token, so 'it''s' stays a
                    // single token of 7 characters. Brackets have no such rule: the first "]"
                    // closes the name.
                    if (close != u']' && i + 1 < n && s.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            t.end = i;
            t.text = s.mid(t.start, t.end - t.start);
            out.push_back(t);
            continue;
        }
        // Digits count as word characters, so a number is a word token too.
        if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            while (i < n && (s.at(i).isLetterOrNumber() || s.at(i) == u'_' || s.at(i) == u'$'))
                ++i;
            t.end = i;
            t.text = s.mid(t.start, t.end - t.start).toUpper();
            t.word = true;
            out.push_back(t);
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        ++i;
        t.end = i;
        t.text = QString(c);
        out.push_back(t);
    }
    if (depth != 0)
        ok = false;
    return out;
}

// Single-quoted strings are not names. Keywords do pass, so callers must exclude those that cannot
// stand at that place.
bool isNameToken(const Token &t)
{
    if (t.word)
        return true;
    const QChar c = t.text.at(0);
    return c == u'"' || c == u'`' || c == u'[';
}

} // namespace

namespace {

// The items of "ORDER BY a, b DESC" between tokens `order` and `end`, each turned the other way.
QString reversedOrderItems(const QString &text, const std::vector<Token> &tokens, size_t order, size_t end)
{
    // An empty result means the clause could not be reversed. For "ORDER BY a, b DESC NULLS LAST"
    // the result is "a DESC, b ASC NULLS FIRST".
    if (order + 1 >= end || tokens[order + 1].text != QLatin1String("BY"))
        return QString();
    QStringList items;
    size_t first = order + 2;
    // The loop includes end itself, which closes the last item as a comma does the others. Commas
    // inside parentheses, as in f(a, b), do not split.
    for (size_t m = first; m <= end; ++m) {
        if (m < end && !(tokens[m].depth == 0 && tokens[m].text == QLatin1String(",")))
            continue;
        if (m == first)
            return QString();
        size_t last = m - 1; // the item's last token
        QString nulls;
        if (last > first && tokens[last].word && tokens[last - 1].text == QLatin1String("NULLS") &&
            (tokens[last].text == QLatin1String("FIRST") || tokens[last].text == QLatin1String("LAST"))) {
            nulls = tokens[last].text == QLatin1String("FIRST") ? QStringLiteral(" NULLS LAST")
                                                                : QStringLiteral(" NULLS FIRST");
            // NULLS must come off before the direction, as it is written after it. If the item was
            // nothing but "NULLS LAST", last is now before first and the test below rejects it.
            last -= 2;
        }
        QString direction = QStringLiteral(" DESC");
        if (last > first && tokens[last].word &&
            (tokens[last].text == QLatin1String("ASC") || tokens[last].text == QLatin1String("DESC"))) {
            if (tokens[last].text == QLatin1String("DESC"))
                direction = QStringLiteral(" ASC");
            --last;
        }
        if (last < first)
            return QString();
        items << text.mid(tokens[first].start, tokens[last].end - tokens[first].start) + direction + nulls;
        first = m + 1;
    }
    return items.join(QStringLiteral(", "));
}

} // namespace

SelectParts splitSelect(const QString &sql)
{
    SelectParts parts;
    bool ok = false;
    // All offsets below refer to this trimmed copy, not to sql.
    QString text = sql.trimmed();
    while (text.endsWith(u';'))
        text.chop(1);
    const auto tokens = tokenize(text, ok);
    if (!ok || tokens.empty() || tokens[0].text != QLatin1String("SELECT"))
        return parts;
    size_t i = 1;
    if (i < tokens.size() && (tokens[i].text == QLatin1String("DISTINCT")))
        return parts;
    if (i < tokens.size() && tokens[i].text == QLatin1String("ALL"))
        ++i;
    const int listStart = i < tokens.size() ? tokens[i].start : int(text.size());
    // 0 can mean "not found" because token 0 is SELECT.
    size_t fromIndex = 0;
    for (size_t k = i; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        // A FROM inside parentheses belongs to a subquery or a call such as EXTRACT(YEAR FROM d).
        // Quoted names keep their quotes in the token, so a column "from" is not taken for the
        // keyword.
        if (t.depth != 0 || !t.word)
            continue;
        if (t.text == QLatin1String("FROM")) {
            fromIndex = k;
            break;
        }
        // A window function computes over other rows, so such a statement is not split.
        if (t.text == QLatin1String("OVER"))
            return parts;
    }
    if (!fromIndex)
        return parts;
    parts.selectList = text.mid(listStart, tokens[fromIndex].start - listStart).trimmed();
    static const QRegularExpression aggregate(
        QStringLiteral(
            R"(\b(count|sum|avg|min|max|total|group_concat|string_agg|json_group_array|json_group_object)\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    // Only unquoted text can call an aggregate.
    for (size_t k = i; k < fromIndex; ++k) {
        const Token &t = tokens[k];
        if (t.word && k + 1 < fromIndex && tokens[k + 1].text == QLatin1String("(") &&
            aggregate.match(t.text.toLower() + u'(').hasMatch())
            return parts;
    }
    if (parts.selectList.isEmpty())
        return parts;
    // FROM part: name [ . name [ . name ] ] [ [AS] alias ]: catalog, schema and table at the most.
    size_t k = fromIndex + 1;
    if (k >= tokens.size() || !isNameToken(tokens[k]))
        return parts;
    const int fromStart = tokens[k].start;
    int tableEnd = tokens[k].end;
    ++k;
    // Up to two qualifiers follow the first name, so db.public.t is taken whole; a fourth part
    // leaves a "." that fails the clause test below.
    for (int qualifiers = 0; qualifiers < 2 && k + 1 < tokens.size() &&
                             tokens[k].text == QLatin1String(".") && isNameToken(tokens[k + 1]);
         ++qualifiers) {
        tableEnd = tokens[k + 1].end;
        k += 2;
    }
    static const QStringList clauseWords = {QStringLiteral("WHERE"), QStringLiteral("ORDER"),
                                            QStringLiteral("LIMIT")};
    // INDEXED and NOT are listed because SQLite allows INDEXED BY and NOT INDEXED after a table,
    // where they would otherwise be read as an alias.
    static const QStringList forbidden = {QStringLiteral("GROUP"),     QStringLiteral("HAVING"),
                                          QStringLiteral("UNION"),     QStringLiteral("EXCEPT"),
                                          QStringLiteral("INTERSECT"), QStringLiteral("WINDOW"),
                                          QStringLiteral("JOIN"),      QStringLiteral("NATURAL"),
                                          QStringLiteral("INDEXED"),   QStringLiteral("NOT")};
    int fromEnd = tableEnd;
    if (k < tokens.size() && tokens[k].text == QLatin1String("AS"))
        ++k;
    if (k < tokens.size() && isNameToken(tokens[k]) && !clauseWords.contains(tokens[k].text) &&
        !forbidden.contains(tokens[k].text)) {
        fromEnd = tokens[k].end;
        ++k;
    }
    if (k < tokens.size() && !clauseWords.contains(tokens[k].text))
        return parts; // a comma join, a table function, or something else
    // Clauses such as GROUP or UNION may still follow the condition. NOT is let through here since
    // it is an ordinary operator in a condition, and subqueries in parentheses may use any of
    // these words.
    for (size_t m = k; m < tokens.size(); ++m) {
        if (tokens[m].depth == 0 && tokens[m].word && forbidden.contains(tokens[m].text) &&
            tokens[m].text != QLatin1String("NOT"))
            return parts;
    }
    // For "FROM s.t AS x WHERE a = 1", from is "s.t AS x", table is "s.t" and rest is "WHERE a =
    // 1".
    parts.from = text.mid(fromStart, fromEnd - fromStart);
    parts.table = text.mid(fromStart, tableEnd - fromStart);
    parts.rest = k < tokens.size() ? text.mid(tokens[k].start) : QString();
    if (k < tokens.size() && tokens[k].text == QLatin1String("WHERE")) {
        // The condition runs to the first ORDER BY or LIMIT outside parentheses.
        size_t end = k + 1;
        while (end < tokens.size() &&
               !(tokens[end].depth == 0 && tokens[end].word &&
                 (tokens[end].text == QLatin1String("ORDER") || tokens[end].text == QLatin1String("LIMIT"))))
            ++end;
        const int from = k + 1 < tokens.size() ? tokens[k + 1].start : int(text.size());
        const int to = end < tokens.size() ? tokens[end].start : int(text.size());
        parts.condition = text.mid(from, to - from).trimmed();
    }
    // 0 again means "none", as ORDER cannot be the first token. The first LIMIT, OFFSET or FETCH
    // ends the sort items, and limit runs from there to the end of the text, so "LIMIT 10 OFFSET
    // 5" is kept whole.
    size_t orderIndex = 0, orderEnd = tokens.size();
    for (size_t m = k; m < tokens.size(); ++m) {
        if (tokens[m].depth != 0 || !tokens[m].word)
            continue;
        if (tokens[m].text == QLatin1String("ORDER")) {
            parts.ordered = true;
            orderIndex = m;
        } else if (tokens[m].text == QLatin1String("LIMIT") || tokens[m].text == QLatin1String("OFFSET") ||
                   tokens[m].text == QLatin1String("FETCH")) {
            parts.limit = text.mid(tokens[m].start);
            orderEnd = m;
            break;
        }
    }
    // reversedOrder may stay empty although ordered is true, when the items could not be read.
    if (orderIndex)
        parts.reversedOrder = reversedOrderItems(text, tokens, orderIndex, orderEnd);
    parts.simple = true;
    return parts;
}

bool looksLikeTableName(const QString &text)
{
    bool ok = false;
    const auto tokens = tokenize(text.trimmed(), ok);
    // Three tokens are enough for schema.table; a name with a catalog has five and is refused
    // here, though splitSelect accepts it.
    if (!ok || tokens.empty() || tokens.size() > 3)
        return false;
    if (!isNameToken(tokens[0]))
        return false;
    static const QStringList statements = {QStringLiteral("SELECT"), QStringLiteral("WITH"),
                                           QStringLiteral("PRAGMA"), QStringLiteral("VALUES"),
                                           QStringLiteral("EXPLAIN")};
    // Only the bare word is refused: a quoted "select" can be a table's name.
    if (tokens[0].word && statements.contains(tokens[0].text))
        return false;
    if (tokens.size() == 1)
        return true;
    return tokens.size() == 3 && tokens[1].text == QLatin1String(".") && isNameToken(tokens[2]);
}

} // namespace ado
