/*
 * Parses the text of a filter or search into a tree of comparisons joined by AND and OR, then
 * answers from that tree. The parser appends each node after its children to one flat vector, and
 * nodes refer to each other by index, so the root is the last node added. The finished tree is
 * used in two ways: matches() walks it against the values of one row, and prefilter() walks it to
 * build a SQL condition from whatever comparisons its callback can translate. Row evaluation goes
 * through compareLiteral, which settles dates and numbers itself and leaves other values to
 * compareValues.
 */
#include "Criteria.h"

#include "AdoEnums.h"
#include "Conversions.h"
#include "Locale.h"
#include "ProviderError.h"

#include <QRegularExpression>

#include <cmath>

namespace ado {

namespace {

// Quotes the whole text, not the place where reading stopped. It never returns, so the parser's
// methods go on after a check without a branch for failure.
[[noreturn]] void syntax(const QString &text)
{
    raiseAdo(err::InvalidArgument, {}, QStringLiteral("The criteria \"%1\" cannot be read.").arg(text));
}

// A recursive descent in which each method returns the index of the node it built. term() sits
// below expression(), so AND binds tighter than OR: "a=1 OR b=2 AND c=3" stores the comparisons as
// 0, 1 and 2, the AND of 1 and 2 as 3, and the OR of 0 and 3 as 4.
class Parser
{
public:
    // The text and the node vector are held by reference and must outlive the parser. Without
    // `lists`, BETWEEN and IN are not recognised, and a condition using them fails for want of an
    // operator.
    Parser(const QString &text, std::vector<Criteria::Node> &nodes, bool lists)
        : m_text(text)
        , m_nodes(nodes)
        , m_lists(lists)
    {
    }

    int expression()
    {
        int left = term();
        while (keyword(QStringLiteral("OR"))) {
            const int right = term();
            left = join(Criteria::Node::Or, left, right);
        }
        return left;
    }

    // expression() stops quietly at the first thing it cannot continue with, such as the ")" in "a
    // = 1 )", so a caller has to ask this afterwards to refuse leftover text.
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

private:
    // Children are named by index because push_back may move the nodes, which would leave pointers
    // to them dangling.
    int join(Criteria::Node::Kind kind, int left, int right)
    {
        Criteria::Node n;
        n.kind = kind;
        n.left = left;
        n.right = right;
        m_nodes.push_back(n);
        return int(m_nodes.size()) - 1;
    }

    int term()
    {
        int left = factor();
        while (keyword(QStringLiteral("AND"))) {
            const int right = factor();
            left = join(Criteria::Node::And, left, right);
        }
        return left;
    }

    int factor()
    {
        skipSpace();
        if (peek() == u'(') {
            // Each parenthesis is a level of recursion: a text of nothing but "(" must not use up the
            // stack.
            if (++m_depth > kMaxDepth)
                syntax(m_text);
            ++m_pos;
            const int inner = expression();
            skipSpace();
            if (peek() != u')')
                syntax(m_text);
            ++m_pos;
            // Given back on closing, so the limit counts nesting only: 300 groups side by side
            // pass, 201 inside one another do not.
            --m_depth;
            return inner;
        }
        return comparison();
    }

    // Reads a field, an operator and its operand, in that order. NOT is accepted only after the
    // field: in "NOT a = 1" the word NOT is taken as the field name and the text fails at "a".
    int comparison()
    {
        Criteria::Node n;
        n.field = name();
        skipSpace();
        const bool negated = keyword(QStringLiteral("NOT"));
        if (m_lists && keyword(QStringLiteral("BETWEEN"))) {
            n.op = negated ? Criteria::Op::NotBetween : Criteria::Op::Between;
            n.list.push_back(literal());
            // This AND belongs to BETWEEN and must be consumed here, before term() can see it: in
            // "a BETWEEN 1 AND 5 AND b = 2" only the second AND joins two comparisons.
            if (!keyword(QStringLiteral("AND")))
                syntax(m_text);
            n.list.push_back(literal());
            m_nodes.push_back(n);
            return int(m_nodes.size()) - 1;
        }
        if (m_lists && keyword(QStringLiteral("IN"))) {
            n.op = negated ? Criteria::Op::NotIn : Criteria::Op::In;
            skipSpace();
            if (peek() != u'(')
                syntax(m_text);
            ++m_pos;
            // At least one value is required, since literal() refuses the ")" of "IN ()".
            do
                n.list.push_back(literal());
            while (punctuation(u','));
            if (!punctuation(u')'))
                syntax(m_text);
            m_nodes.push_back(n);
            return int(m_nodes.size()) - 1;
        }
        if (negated) {
            if (!keyword(QStringLiteral("LIKE")))
                syntax(m_text);
            n.op = Criteria::Op::NotLike;
        } else if (keyword(QStringLiteral("LIKE"))) {
            n.op = Criteria::Op::Like;
        } else if (keyword(QStringLiteral("IS"))) {
            // IS NULL and IS NOT NULL become Eq and Ne with a Null literal, so eval() treats "a IS
            // NULL" and "a = NULL" alike.
            n.op = keyword(QStringLiteral("NOT")) ? Criteria::Op::Ne : Criteria::Op::Eq;
            if (!keyword(QStringLiteral("NULL")))
                syntax(m_text);
            n.literal = Variant::null();
            m_nodes.push_back(n);
            return int(m_nodes.size()) - 1;
        } else {
            // Two-character operators come before their one-character beginnings; were "<" tried
            // first, "<=" would leave its "=" for literal() to fail on.
            static const std::pair<const char *, Criteria::Op> ops[] = {
                {"<>", Criteria::Op::Ne}, {"!=", Criteria::Op::Ne}, {"<=", Criteria::Op::Le},
                {">=", Criteria::Op::Ge}, {"=", Criteria::Op::Eq},  {"<", Criteria::Op::Lt},
                {">", Criteria::Op::Gt},
            };
            bool found = false;
            for (const auto &[text, op] : ops) {
                const QString t = QString::fromLatin1(text);
                if (m_text.mid(m_pos, t.size()) == t) {
                    n.op = op;
                    m_pos += int(t.size());
                    found = true;
                    break;
                }
            }
            if (!found)
                syntax(m_text);
        }
        n.literal = literal();
        // eval() reads the pattern as a string, so a LIKE with a number, date or Null is refused
        // here.
        if ((n.op == Criteria::Op::Like || n.op == Criteria::Op::NotLike) && n.literal.vt() != vbString)
            syntax(m_text);
        m_nodes.push_back(n);
        return int(m_nodes.size()) - 1;
    }

    // A name in brackets, backquotes or double quotes runs to the next closing mark, with no way
    // to escape that mark. A bare name ends at the first character other than a letter, digit,
    // "_", "$" or ".", so one with a blank must be quoted.
    QString name()
    {
        skipSpace();
        if (peek() == u'[') {
            const int end = m_text.indexOf(u']', m_pos + 1);
            if (end < 0)
                syntax(m_text);
            const QString n = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return n;
        }
        if (peek() == u'`' || peek() == u'"') {
            const QChar q = peek();
            const int end = m_text.indexOf(q, m_pos + 1);
            if (end < 0)
                syntax(m_text);
            const QString n = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return n;
        }
        const int start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == u'_' ||
                                         m_text.at(m_pos) == u'$' || m_text.at(m_pos) == u'.'))
            ++m_pos;
        if (m_pos == start)
            syntax(m_text);
        return m_text.mid(start, m_pos - start);
    }

    Variant literal()
    {
        skipSpace();
        const QChar c = peek();
        if (c == u'\'' || c == u'"') {
            QString out;
            ++m_pos;
            while (true) {
                if (m_pos >= m_text.size())
                    syntax(m_text);
                const QChar ch = m_text.at(m_pos++);
                if (ch == c) {
                    // A doubled quote stands for one: in 'it''s' the second quote is followed by
                    // another, so one is kept and reading goes on, giving it's.
                    if (peek() == c) {
                        out += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                out += ch;
            }
            return Variant(out);
        }
        if (c == u'#') {
            const int end = m_text.indexOf(u'#', m_pos + 1);
            if (end < 0)
                syntax(m_text);
            const QString body = m_text.mid(m_pos + 1, end - m_pos - 1).trimmed();
            m_pos = end + 1;
            // Date literals are written month first, whatever the user's locale.
            auto parts = parseLocaleDate(body, QLocale(QLocale::English, QLocale::UnitedStates));
            if (!parts)
                syntax(m_text);
            return Variant::date(parts->value());
        }
        if (keyword(QStringLiteral("NULL")))
            return Variant::null();
        if (keyword(QStringLiteral("TRUE")))
            return Variant(true);
        if (keyword(QStringLiteral("FALSE")))
            return Variant(false);
        static const QRegularExpression number(QStringLiteral(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
        // Anchored so that the number must begin right here; an ordinary match would search ahead
        // and skip over unreadable text.
        const auto m = number.match(m_text, m_pos, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            syntax(m_text);
        m_pos += int(m.capturedLength());
        bool ok = false;
        const double d = m.captured().toDouble(&ok);
        // Catches numbers beyond a Double's range, such as 1e999.
        if (!ok)
            syntax(m_text);
        // The way a number is written decides its type: 42 becomes a Long, while 42.0 and 4e1
        // become Doubles.
        const bool whole = !m.captured().contains(u'.') && !m.captured().contains(u'e', Qt::CaseInsensitive);
        if (whole && std::fabs(d) <= 2147483647.0)
            return Variant(int32_t(d));
        // A whole number past a Long (a 64-bit key, say) stays exact: as a Double it would be one with
        // its neighbours.
        if (whole)
            if (const auto exact = parseLocaleDecimal(m.captured(), QLocale::c()))
                return Variant(*exact);
        // Also reached by a whole number that parseLocaleDecimal does not take.
        return Variant(d);
    }

    // Consumes the word only when it stands alone, so "ORDER" is not read as OR. On a miss only
    // blanks have been skipped, which lets callers try one word after another.
    bool keyword(const QString &word)
    {
        skipSpace();
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const int after = m_pos + int(word.size());
        if (after < m_text.size() && (m_text.at(after).isLetterOrNumber() || m_text.at(after) == u'_'))
            return false;
        m_pos = after;
        return true;
    }

    bool punctuation(QChar c)
    {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // Past the end this gives a null character, which equals none of the marks looked for, so
    // callers need no bounds check of their own.
    QChar peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : QChar(); }

    static constexpr int kMaxDepth = 200;
    const QString &m_text;
    std::vector<Criteria::Node> &m_nodes;
    const bool m_lists;
    int m_pos = 0;
    int m_depth = 0;
};

// The pattern must cover the whole value, ignoring case: "ab*" matches "ABC" but not "xab", and
// "100[%]" matches only "100%". Everything but "*", "%" and the bracket form is literal, "?" and
// "_" included. The wildcards also run across line breaks.
bool likeMatch(const QString &value, const QString &pattern)
{
    QString re;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // "[x]" stands for the character x itself, so that a wildcard can be searched for.
        if (c == u'[' && i + 2 < pattern.size() && pattern[i + 2] == u']') {
            re += QRegularExpression::escape(QString(pattern[i + 1]));
            i += 2;
        } else if (c == u'*' || c == u'%') {
            re += QStringLiteral(".*");
        } else {
            re += QRegularExpression::escape(QString(c));
        }
    }
    const QRegularExpression rx(QRegularExpression::anchoredPattern(re),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return rx.match(value).hasMatch();
}

bool isNumberLike(const Variant &v)
{
    return v.isNumericType() || v.vt() == vbBoolean;
}

// A whole number held exactly (a Byte, an Integer, a Long, a Decimal without places), else nullopt.
std::optional<__int128> wholeNumberOf(const Variant &v)
{
    switch (v.vt()) {
    case vbByte:
        return __int128(v.byteValue());
    case vbInteger:
        return __int128(v.integerValue());
    case vbLong:
        return __int128(v.longValue());
    case vbDecimal: {
        const Decimal &d = v.decimalValue();
        if (d.scale != 0)
            return std::nullopt;
        // The mantissa carries no sign of its own, so it is put back from the flag.
        const auto m = static_cast<__int128>(d.mantissa());
        return d.negative ? -m : m;
    }
    default:
        return std::nullopt;
    }
}

// Text is read in the C locale first, and the user's locale is asked only when that fails. A value
// that cannot be converted gives nullopt, not an error, so one odd row does not stop a filter.
std::optional<double> asNumber(const Variant &v)
{
    try {
        if (v.vt() == vbString) {
            auto d = parseLocaleNumber(v.stringValue(), QLocale::c());
            if (!d)
                d = parseLocaleNumber(v.stringValue(), userLocale());
            return d;
        }
        return CDbl(v);
    } catch (const ComError &) {
        return std::nullopt;
    }
}

// A value that is no Null against a literal of a comparison: dates as dates, numbers as numbers, the
// rest as compareValues orders them; nullopt when the two cannot be compared.
std::optional<int> compareLiteral(const Variant &v, const Variant &literal)
{
    if (literal.isNull() || literal.isEmpty())
        return std::nullopt;
    // One date is enough to have both sides read as dates.
    if (v.vt() == vbDate || literal.vt() == vbDate) {
        try {
            const double a = CDate(v).dateValue();
            const double b = CDate(literal).dateValue();
            return a < b ? -1 : (a > b ? 1 : 0);
        } catch (const ComError &) {
            return std::nullopt;
        }
    }
    // One number is enough to compare both as numbers: the text "10" is above the literal 9,
    // though as text it would sort below it. Whole numbers on both sides skip the Double, which
    // could merge large neighbours.
    if (isNumberLike(v) || isNumberLike(literal)) {
        const auto x = wholeNumberOf(v);
        const auto y = wholeNumberOf(literal);
        if (x && y)
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
        const auto a = asNumber(v);
        const auto b = asNumber(literal);
        if (!a || !b)
            return std::nullopt;
        return *a < *b ? -1 : (*a > *b ? 1 : 0);
    }
    return compareValues(v, literal);
}

} // namespace

Criteria Criteria::parse(const QString &text, bool single)
{
    Criteria c;
    Parser p(text, c.m_nodes, false);
    c.m_root = p.expression();
    if (!p.atEnd())
        syntax(text);
    // Each AND or OR adds a node, so one node means one comparison. Parentheses add none: "(a =
    // 1)" passes, while "a = 1 AND b = 2" has three nodes.
    if (single && c.m_nodes.size() != 1)
        raiseAdo(err::InvalidArgument, {},
                 QStringLiteral("Find takes one comparison; \"%1\" has more.").arg(text));
    return c;
}

// The same grammar as parse() with BETWEEN and IN added. Nodes for those keep their operands in
// `list` instead of `literal`.
Criteria Criteria::parseCondition(const QString &text)
{
    Criteria c;
    Parser p(text, c.m_nodes, true);
    c.m_root = p.expression();
    if (!p.atEnd())
        syntax(text);
    return c;
}

// Names come in the order of the text; one repeated in another case is left out, and the first
// spelling stays.
QStringList Criteria::fieldNames() const
{
    QStringList out;
    for (const Node &n : m_nodes)
        if (n.kind == Node::Compare && !out.contains(n.field, Qt::CaseInsensitive))
            out << n.field;
    return out;
}

// The callback returns nullopt for a comparison it cannot put into SQL, and an empty text means no
// narrowing. The result may therefore let through more rows than the criteria do, and matches() is
// needed to decide on those.
Criteria::Sql Criteria::prefilter(const std::function<std::optional<Sql>(const Node &)> &comparison) const
{
    return m_root < 0 ? Sql() : prefilter(m_root, comparison);
}

Criteria::Sql Criteria::prefilter(int index,
                                  const std::function<std::optional<Sql>(const Node &)> &comparison) const
{
    const Node &n = m_nodes[size_t(index)];
    if (n.kind == Node::Compare)
        return comparison(n).value_or(Sql());
    Sql a = prefilter(n.left, comparison);
    Sql b = prefilter(n.right, comparison);
    // One side of AND that narrows nothing leaves the other; one side of OR that narrows nothing lets
    // everything through.
    if (n.kind == Node::And && (a.text.isEmpty() || b.text.isEmpty()))
        return a.text.isEmpty() ? b : a;
    if (n.kind == Node::Or && (a.text.isEmpty() || b.text.isEmpty()))
        return {};
    Sql out;
    // Both sides are bracketed so that an OR below an AND keeps its grouping once the texts are
    // joined.
    out.text = u'(' + a.text + (n.kind == Node::And ? QStringLiteral(") AND (") : QStringLiteral(") OR (")) +
               b.text + u')';
    // The left side's values go first, in the same order as the texts, so that values bound by
    // position meet their own comparison.
    out.values = std::move(a.values);
    out.values.insert(out.values.end(), b.values.begin(), b.values.end());
    return out;
}

bool Criteria::matches(const std::function<Variant(const QString &)> &value) const
{
    return m_root >= 0 && eval(m_root, value);
}

// AND and OR stop as soon as the left side decides, so `value` may not be asked for every field.
bool Criteria::eval(int index, const std::function<Variant(const QString &)> &value) const
{
    const Node &n = m_nodes[size_t(index)];
    if (n.kind == Node::And)
        return eval(n.left, value) && eval(n.right, value);
    if (n.kind == Node::Or)
        return eval(n.left, value) || eval(n.right, value);
    const Variant v = value(n.field);
    const bool vNull = v.isNull() || v.isEmpty();
    if (n.op == Op::Between || n.op == Op::NotBetween || n.op == Op::In || n.op == Op::NotIn) {
        // As SQL has it: a Null value, or an end or list value that cannot be compared with it, keeps
        // neither the row nor its negation.
        if (vNull)
            return false;
        if (n.op == Op::Between || n.op == Op::NotBetween) {
            const std::optional<int> low = compareLiteral(v, n.list.at(0));
            const std::optional<int> high = compareLiteral(v, n.list.at(1));
            if (!low || !high)
                return false;
            // For 3 BETWEEN 1 AND 5, low is 1 and high is -1, so the test is true and BETWEEN
            // holds. With the ends swapped no value lies between, and NOT BETWEEN holds.
            return (*low >= 0 && *high <= 0) == (n.op == Op::Between);
        }
        bool unknown = false;
        for (const Variant &item : n.list) {
            const std::optional<int> c = compareLiteral(v, item);
            // An equal item settles the matter even after one that could not be compared: 3 IN
            // (NULL, 3) holds. Without a match, such an item defeats NOT IN: 3 NOT IN (4, NULL) is
            // false, 3 NOT IN (4, 5) true.
            if (c && *c == 0)
                return n.op == Op::In;
            unknown = unknown || !c;
        }
        return n.op == Op::NotIn && !unknown;
    }
    // Must come before the test of the value below, which would reject the very rows that IS NULL
    // looks for. Ordering against Null holds for no row.
    if (n.literal.isNull())
        return n.op == Op::Eq ? vNull : (n.op == Op::Ne ? !vNull : false);
    // A Null value fails the negated operators too: "a <> 5" does not keep a row where a is Null.
    if (vNull)
        return false;
    if (n.op == Op::Like || n.op == Op::NotLike) {
        QString text;
        try {
            text = CStr(v);
        } catch (const ComError &) {
            return false;
        }
        const bool m = likeMatch(text, n.literal.stringValue());
        return n.op == Op::Like ? m : !m;
    }
    // Values that cannot be compared count as different, so only <> holds: the text "abc"
    // satisfies <> 5 but neither < 5 nor > 5.
    const std::optional<int> compared = compareLiteral(v, n.literal);
    if (!compared)
        return n.op == Op::Ne;
    const int cmp = *compared;
    switch (n.op) {
    case Op::Eq:
        return cmp == 0;
    case Op::Ne:
        return cmp != 0;
    case Op::Lt:
        return cmp < 0;
    case Op::Gt:
        return cmp > 0;
    case Op::Le:
        return cmp <= 0;
    case Op::Ge:
        return cmp >= 0;
    default:
        return false;
    }
}

// Unlike compareLiteral this always gives an order: Null and Empty equal each other and come
// before everything else.
int compareValues(const Variant &a, const Variant &b)
{
    const bool an = a.isNull() || a.isEmpty();
    const bool bn = b.isNull() || b.isEmpty();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Instants read to the microsecond are told apart where their OLE dates (Doubles) are one.
    if (a.hasExactDate() && b.hasExactDate()) {
        const int64_t x = *a.dateMicros(), y = *b.dateMicros();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Two whole numbers (64-bit ones arrive as Decimals) compare exactly; a Double holds them only to 53
    // bits.
    if (const auto x = wholeNumberOf(a)) {
        if (const auto y = wholeNumberOf(b))
            return *x < *y ? -1 : (*x > *y ? 1 : 0);
    }
    // A date meets a number as its OLE date, a count of days, so the two can be ordered together.
    if ((isNumberLike(a) || a.vt() == vbDate) && (isNumberLike(b) || b.vt() == vbDate)) {
        const double x = a.vt() == vbDate ? a.dateValue() : CDbl(a);
        const double y = b.vt() == vbDate ? b.dateValue() : CDbl(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isByteArray() && b.isByteArray()) {
        const int c = a.arrayValue().bytes().compare(b.arrayValue().bytes());
        // Passed on as it comes, not cut to -1, 0 or 1 like the other results, so only the sign
        // should be relied on.
        return c;
    }
    QString x, y;
    try {
        x = CStr(a);
        y = CStr(b);
    } catch (const ComError &) {
        // A value with no text form has no order here, and 0 reports the pair as equal.
        return 0;
    }
    const int c = x.compare(y, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace ado
