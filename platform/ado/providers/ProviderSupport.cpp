#include "ProviderSupport.h"

#include "Conversions.h"
#include "Instant.h"
#include "ProviderError.h"
#include "RowStore.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace ado::provider {

namespace {

// Steps over one literal, quoted name or comment starting at i; returns the index after it, or i
// when nothing skippable starts there. A literal, quoted name or block comment that is never closed
// runs to the end of the text and sets `unclosed`.
int skipOpaque(const QString &s, int i, const SqlLexis &lexis, bool *unclosed = nullptr)
{
    const int n = int(s.size());
    const QChar c = s.at(i);
    auto toEnd = [&] {
        if (unclosed)
            *unclosed = true;
        return n;
    };
    auto closeQuote = [&](QChar q, bool backslash) {
        int j = i + 1;
        while (j < n) {
            if (backslash && s.at(j) == u'\\') {
                j += 2;
                continue;
            }
            if (s.at(j) == q) {
                if (j + 1 < n && s.at(j + 1) == q) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return toEnd();
    };
    if (c == u'\'') {
        // E'...' strings take backslash escapes in PostgreSQL; the E opens the token (ELSE'C:\' is a
        // plain literal after a keyword).
        const bool escaped =
            lexis.backslashEscapes ||
            (lexis.dollarQuotes && i > 0 && (s.at(i - 1) == u'E' || s.at(i - 1) == u'e') &&
             (i == 1 || !(s.at(i - 2).isLetterOrNumber() || s.at(i - 2) == u'_' || s.at(i - 2) == u'$')));
        return closeQuote(c, escaped);
    }
    if (c == u'"')
        return closeQuote(c, lexis.backslashEscapes);
    if (c == u'`' && lexis.backtickNames)
        return closeQuote(c, false);
    if (c == u'[' && !lexis.dollarQuotes && !lexis.backtickNames) {
        const int end = s.indexOf(u']', i + 1);
        return end < 0 ? toEnd() : end + 1;
    }
    if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-' &&
        (!lexis.mysqlComments || i + 2 == n || s.at(i + 2).isSpace() ||
         s.at(i + 2).category() == QChar::Other_Control)) {
        // PostgreSQL ends the comment at a CR as well as at a LF. The line is read up to its end only:
        // looking for a CR in the rest of a text without one made every comment read to the end.
        if (lexis.dollarQuotes) {
            int j = i + 2;
            while (j < n && s.at(j) != u'\n' && s.at(j) != u'\r')
                ++j;
            return j < n ? j + 1 : n;
        }
        const int end = s.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'#' && (lexis.backtickNames || lexis.mysqlComments)) {
        const int end = s.indexOf(u'\n', i);
        return end < 0 ? n : end + 1;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        // What MySQL runs inside "/*!" (or MariaDB's "/*M!") is read as statement text: only the opening
        // is passed over, with its version number; the closing "*/" holds no ";".
        if (lexis.mysqlComments) {
            int j = i + 2;
            if (j < n && s.at(j) == u'M')
                ++j;
            if (j < n && s.at(j) == u'!') {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
                return j;
            }
        }
        // PostgreSQL's block comments nest.
        int depth = 1;
        int j = i + 2;
        while (j < n) {
            if (s.at(j) == u'*' && j + 1 < n && s.at(j + 1) == u'/') {
                j += 2;
                if (--depth == 0 || !lexis.dollarQuotes)
                    return j;
                continue;
            }
            if (lexis.dollarQuotes && s.at(j) == u'/' && j + 1 < n && s.at(j + 1) == u'*') {
                ++depth;
                j += 2;
                continue;
            }
            ++j;
        }
        return toEnd();
    }
    if (c == u'$' && lexis.dollarQuotes &&
        (i == 0 || !(s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == u'_'))) {
        int j = i + 1;
        while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == u'_') && !s.at(j).isDigit())
            ++j;
        if (j < n && s.at(j) == u'$') {
            const QString tag = s.mid(i, j - i + 1);
            const int end = s.indexOf(tag, j + 1);
            return end < 0 ? toEnd() : end + int(tag.size());
        }
    }
    return i;
}

} // namespace

QString rewritePlaceholders(const QString &sql, const SqlLexis &lexis,
                            const std::function<QString(int)> &mark, int *count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int next = skipOpaque(sql, i, lexis);
        if (next != i) {
            out += QStringView(sql).mid(i, next - i);
            i = next;
            continue;
        }
        if (sql.at(i) == u'?') {
            out += mark(++number);
        } else {
            out += sql.at(i);
        }
        ++i;
    }
    if (count)
        *count = number;
    return out;
}

int countPlaceholders(const QString &sql, const SqlLexis &lexis)
{
    int count = 0;
    rewritePlaceholders(
        sql, lexis, [](int) { return QString(); }, &count);
    return count;
}

SqlLexis mysqlLexis()
{
    return SqlLexis{
        .backslashEscapes = true, .backtickNames = true, .mysqlComments = true, .compoundBodies = true};
}

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool isComment(const QString &s, int i, int next)
{
    return next != i && (s.at(i) == u'-' || s.at(i) == u'/' || s.at(i) == u'#');
}

// Past blanks and comments from i.
int skipBlank(const QString &s, int i, const SqlLexis &lexis)
{
    const int n = int(s.size());
    while (i < n) {
        if (s.at(i).isSpace()) {
            ++i;
            continue;
        }
        const int next = skipOpaque(s, i, lexis);
        if (!isComment(s, i, next))
            break;
        i = next;
    }
    return i;
}

// The word at i (empty when none starts there).
QStringView wordAt(const QString &s, int i)
{
    int j = i;
    while (j < int(s.size()) && isWordChar(s.at(j)))
        ++j;
    return QStringView(s).mid(i, j - i);
}

bool is(QStringView word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// The blocks a statement has opened so far, read word by word: a ";" inside one ends no statement.
// Engines only say where a block ends by the words around it, so a word that merely looks like an
// opener (a function IF(...), a column named end) must not swallow the rest of the script: blocks
// are only opened where a statement can start, and an END closes the nearest block it can close.
class Blocks
{
public:
    explicit Blocks(const SqlLexis &lexis)
        : m_lexis(lexis)
    {
    }

    bool open() const { return !m_stack.empty(); }
    void reset()
    {
        m_stack.clear();
        m_start = true;
        m_previous = {};
    }
    // A ";" inside a block starts the block's next statement.
    void semicolon() { m_start = true; }
    // Any other character outside words, literals and comments.
    void mark(const QString &s, int i)
    {
        // "label:" (not ":=") puts a statement after it.
        m_start = s.at(i) == u':' && !(i + 1 < int(s.size()) && s.at(i + 1) == u'=');
        m_previous = {};
    }
    // The word at [i, j); returns where reading goes on (past a word that belongs to this one).
    int word(const QString &s, int i, int j)
    {
        const QStringView w = QStringView(s).mid(i, j - i);
        const bool start = m_start;
        const QStringView previous = m_previous;
        m_start = false;
        m_previous = w;
        if (w.size() < 2 || w.size() > 6)
            return j;
        const bool pg = m_lexis.dollarQuotes;
        // MySQL's routines hold IF, LOOP, WHILE and REPEAT blocks; SQLite's triggers only BEGIN ... END.
        const bool mysql = m_lexis.mysqlComments;
        if (is(w, "BEGIN")) {
            const int k = skipBlank(s, j, m_lexis);
            const QStringView after = wordAt(s, k);
            bool body;
            if (pg)
                body = is(after, "ATOMIC");
            else
                // "BEGIN;", "BEGIN WORK", "BEGIN TRANSACTION", "BEGIN IMMEDIATE" and "XA BEGIN 'x'" are
                // transactions.
                body = k < int(s.size()) && s.at(k) != u';' && !is(after, "WORK") &&
                       !is(after, "TRANSACTION") && !is(after, "DEFERRED") && !is(after, "IMMEDIATE") &&
                       !is(after, "EXCLUSIVE") && !is(previous, "XA");
            if (body) {
                m_stack.push_back(Begin);
                m_start = true;
            }
            return j;
        }
        if (pg && !open())
            return j;
        if (is(w, "CASE")) {
            m_stack.push_back(Case);
            return j;
        }
        if (is(w, "END")) {
            const int k = skipBlank(s, j, m_lexis);
            const QStringView after = wordAt(s, k);
            static const std::pair<const char *, Kind> closers[] = {
                {"IF", If}, {"LOOP", Loop}, {"WHILE", While}, {"REPEAT", Repeat}, {"CASE", Case}};
            for (const auto &closer : closers)
                if (is(after, closer.first)) {
                    const Kind kind = closer.second;
                    popTo([kind](Kind open) { return open == kind; });
                    m_previous = {};
                    return k + int(after.size());
                }
            const auto nearest = std::find_if(m_stack.rbegin(), m_stack.rend(),
                                              [](Kind k) { return k == Begin || k == Case; });
            if (nearest == m_stack.rend())
                return j;
            // A body's END stands before ";", the text's end or its label; "end" elsewhere is a name.
            if (*nearest == Begin && !endsStatement(s, k) &&
                !(!after.isEmpty() && endsStatement(s, skipBlank(s, k + int(after.size()), m_lexis))))
                return j;
            popTo([](Kind k) { return k == Begin || k == Case; });
            return j;
        }
        if (!mysql)
            return j;
        if (is(w, "THEN") || is(w, "ELSE") || is(w, "ATOMIC") || (is(w, "DO") && open())) {
            m_start = true;
            return j;
        }
        if (start) {
            static const std::pair<const char *, Kind> openers[] = {
                {"IF", If}, {"LOOP", Loop}, {"WHILE", While}, {"REPEAT", Repeat}};
            for (const auto &[name, kind] : openers)
                if (is(w, name)) {
                    m_stack.push_back(kind);
                    m_start = kind == Loop || kind == Repeat;
                    return j;
                }
        }
        return j;
    }

private:
    enum Kind { Begin, Case, If, Loop, While, Repeat };

    static bool endsStatement(const QString &s, int k) { return k >= int(s.size()) || s.at(k) == u';'; }

    // Closes the nearest block that `closes` accepts and every block opened after it; nothing when
    // no open block is of that kind.
    template<typename F> void popTo(F closes)
    {
        for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
            if (closes(*it)) {
                m_stack.erase(std::prev(it.base()), m_stack.end());
                return;
            }
    }

    const SqlLexis &m_lexis;
    std::vector<Kind> m_stack;
    bool m_start = true;
    QStringView m_previous;
};

} // namespace

QStringList splitStatements(const QString &sql, const SqlLexis &lexis)
{
    QStringList out;
    int start = 0;
    const int n = int(sql.size());
    Blocks blocks(lexis);
    auto flush = [&](int end) {
        const QString part = sql.mid(start, end - start).trimmed();
        // Comment-only pieces are no statement.
        int count = 0;
        QString bare = part;
        for (int i = 0; i < bare.size();) {
            const int next = skipOpaque(bare, i, lexis);
            if (isComment(bare, i, next)) {
                i = next;
                continue;
            }
            if (!bare.at(i).isSpace())
                ++count;
            i = next != i ? next : i + 1;
        }
        if (count)
            out << part;
        blocks.reset();
    };
    for (int i = 0; i < n;) {
        const int next = skipOpaque(sql, i, lexis);
        if (next != i) {
            if (!isComment(sql, i, next))
                blocks.mark(sql, i);
            i = next;
            continue;
        }
        const QChar c = sql.at(i);
        if (c == u';') {
            if (blocks.open()) {
                blocks.semicolon();
            } else {
                flush(i);
                start = i + 1;
            }
            ++i;
            continue;
        }
        if (lexis.compoundBodies && isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            i = blocks.word(sql, i, j);
            continue;
        }
        if (!c.isSpace())
            blocks.mark(sql, i);
        ++i;
    }
    flush(n);
    return out;
}

int unclosedAt(const QString &sql, const SqlLexis &lexis)
{
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        bool unclosed = false;
        const int next = skipOpaque(sql, i, lexis, &unclosed);
        if (unclosed)
            return i;
        i = next != i ? next : i + 1;
    }
    return -1;
}

void refuseUnclosed(const QString &sql, const SqlLexis &lexis, const QString &source, const QString &state)
{
    const int at = unclosedAt(sql, lexis);
    if (at < 0)
        return;
    const QChar c = sql.at(at);
    const QString kind = c == u'/'                           ? QStringLiteral("/* comment")
                         : c == u'`'                         ? QStringLiteral("quoted identifier")
                         : c == u'"' && !lexis.backtickNames ? QStringLiteral("quoted identifier")
                         : c == u'$'                         ? QStringLiteral("dollar-quoted string")
                                                             : QStringLiteral("quoted string");
    const int line = int(QStringView(sql).left(at).count(u'\n')) + 1;
    const QString near = sql.size() - at > 40 ? sql.mid(at, 40) + QStringLiteral("...") : sql.mid(at);
    throw ProviderError(
        err::ProviderSyntax,
        QStringLiteral("Unterminated %1 at or near \"%2\" at line %3.").arg(kind, near).arg(line), source,
        state, 0);
}

bool isProcedureCall(const QString &sql)
{
    return leadingKeyword(sql) == QLatin1String("CALL") ||
           sql.trimmed().startsWith(QLatin1String("{call"), Qt::CaseInsensitive);
}

QString leadingKeyword(const QString &sql, const SqlLexis &lexis)
{
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace() || c == u'(') {
            ++i;
            continue;
        }
        if (const int next = skipOpaque(sql, i, lexis); isComment(sql, i, next)) {
            i = next;
            continue;
        }
        break;
    }
    int j = i;
    while (j < n && sql.at(j).isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

bool containsWord(const QString &sql, const SqlLexis &lexis, const QStringList &words)
{
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const int next = skipOpaque(sql, i, lexis);
        if (next != i) {
            i = next;
            continue;
        }
        if (sql.at(i).isLetter() &&
            (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == u'_'))) {
            int j = i;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
                ++j;
            const QStringView word = QStringView(sql).mid(i, j - i);
            for (const QString &w : words)
                if (word.compare(w, Qt::CaseInsensitive) == 0)
                    return true;
            i = j;
            continue;
        }
        ++i;
    }
    return false;
}

namespace {

[[gnu::noinline]] std::optional<int64_t> parseIsoGeneral(const char *t, size_t n,
                                                         std::optional<int32_t> *offset)
{
    // [-][yyyy-m-d][( |T)h:mm[:ss[.f...]][zone]][ BC] with blanks around; the zone ("Z", "+hh",
    // "+hh:mm", "+hhmm", "+hh:mm:ss") is read and given in `offset` where asked for. A year
    // has four digits or more (PostgreSQL's reach past 9999); "-" before it or "BC" after the whole
    // counts it before year 1 (astronomical year 0 is 1 BC). Read by hand, without QDate and QTime,
    // because every date value of a fetch comes through here.
    if (n == 0 || n > 64)
        return std::nullopt;
    size_t i = 0;
    auto isDigit = [&](size_t at) { return at < n && t[at] >= '0' && t[at] <= '9'; };
    auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    auto number = [&](int least, int most, int64_t &out) {
        int count = 0;
        out = 0;
        while (count < most && isDigit(i)) {
            out = out * 10 + (t[i++] - '0');
            ++count;
        }
        return count >= least;
    };
    while (i < n && isSpace(t[i]))
        ++i;
    int64_t year = 0, month = 0, day = 0;
    bool haveDate = false;
    bool negativeYear = false;
    {
        const size_t start = i;
        if (i < n && t[i] == '-')
            ++i;
        size_t digits = 0;
        while (isDigit(i + digits))
            ++digits;
        if (digits >= 4 && digits <= 6 && i + digits < n && t[i + digits] == '-') {
            negativeYear = i > start;
            number(4, 6, year);
            ++i;
            if (!number(1, 2, month) || i >= n || t[i] != '-')
                return std::nullopt;
            ++i;
            if (!number(1, 2, day))
                return std::nullopt;
            haveDate = true;
        } else {
            i = start;
        }
    }
    // A time follows a date after one blank or "T", never run into the day ("2024-1-212:00" would be
    // two dates at once).
    bool haveTime = false;
    int64_t timeMicros = 0;
    const size_t beforeTime = i;
    if (haveDate && i < n && (t[i] == ' ' || t[i] == 'T'))
        ++i;
    int64_t h = 0, mi = 0, sec = 0;
    if ((!haveDate || i > beforeTime) && number(1, 2, h) && i < n && t[i] == ':') {
        ++i;
        if (!number(2, 2, mi))
            return std::nullopt;
        int64_t fraction = 0;
        if (i < n && t[i] == ':') {
            ++i;
            if (!number(2, 2, sec))
                return std::nullopt;
            if (i < n && t[i] == '.') {
                ++i;
                if (!isDigit(i))
                    return std::nullopt;
                // Every digit to the microsecond is kept; the engines keep no more, and digits beyond
                // are dropped, never rounded into the next second (or day, or year).
                int kept = 0;
                for (; isDigit(i); ++i)
                    if (kept < 6) {
                        fraction = fraction * 10 + (t[i] - '0');
                        ++kept;
                    }
                for (; kept < 6; ++kept)
                    fraction *= 10;
            }
        }
        if (h > 23 || mi > 59 || sec > 59)
            return std::nullopt;
        timeMicros = ((h * 60 + mi) * 60 + sec) * 1000000 + fraction;
        haveTime = true;
    } else {
        i = beforeTime;
    }
    if (!haveDate && !haveTime)
        return std::nullopt;
    if (haveTime) {
        size_t zone = i;
        while (zone < n && isSpace(t[zone]))
            ++zone;
        if (zone < n && t[zone] == 'Z') {
            i = zone + 1;
            if (offset)
                *offset = 0;
        } else if (zone < n && (t[zone] == '+' || t[zone] == '-')) {
            const bool west = t[zone] == '-';
            i = zone + 1;
            int64_t hours = 0, minutes = 0, seconds = 0;
            if (!number(2, 2, hours))
                return std::nullopt;
            const size_t afterHours = i;
            if (i < n && t[i] == ':')
                ++i;
            if (!number(2, 2, minutes)) {
                i = afterHours;
            } else if (i < n && t[i] == ':') {
                // PostgreSQL writes a zone's local mean time to the second (+00:53:28).
                const size_t afterMinutes = i++;
                if (!number(2, 2, seconds))
                    i = afterMinutes;
            }
            if (hours > 23 || minutes > 59 || seconds > 59)
                return std::nullopt;
            if (offset)
                *offset = int32_t((hours * 60 + minutes) * 60 + seconds) * (west ? -1 : 1);
        }
    }
    bool bc = false;
    {
        size_t era = i;
        while (era < n && isSpace(t[era]))
            ++era;
        if (haveDate && era > i && era + 1 < n && (t[era] == 'B' || t[era] == 'b') &&
            (t[era + 1] == 'C' || t[era + 1] == 'c')) {
            bc = true;
            i = era + 2;
        }
    }
    while (i < n && isSpace(t[i]))
        ++i;
    if (i != n || (bc && negativeYear))
        return std::nullopt;
    if (!haveDate)
        return timeMicros;
    // "0001 BC" is the year before 1: astronomical 0. There is no year 0 before BC.
    if (bc && year == 0)
        return std::nullopt;
    const int64_t astronomical = bc ? 1 - year : negativeYear ? -year : year;
    return microsOfCivil(astronomical, int(month), int(day), timeMicros);
}

} // namespace

std::optional<int64_t> parseIsoMicros(const char *t, size_t n, std::optional<int32_t> *offset)
{
    // The form the engines write, "yyyy-mm-dd hh:mm:ss" (or with "T"), read at its fixed places: it is
    // what nearly every stored date looks like. Anything else takes the general reading.
    if (n == 19 && t[4] == '-' && t[7] == '-' && (t[10] == ' ' || t[10] == 'T') && t[13] == ':' &&
        t[16] == ':') {
        auto two = [t](size_t at) {
            const unsigned a = unsigned(t[at]) - '0', b = unsigned(t[at + 1]) - '0';
            return a < 10 && b < 10 ? int(a * 10 + b) : -1;
        };
        const int y1 = two(0), y2 = two(2), m = two(5), d = two(8), h = two(11), mi = two(14), sec = two(17);
        if (y1 >= 0 && y2 >= 0 && m >= 0 && d >= 0 && h >= 0 && mi >= 0 && sec >= 0) {
            if (h > 23 || mi > 59 || sec > 59)
                return std::nullopt;
            return microsOfCivil(y1 * 100 + y2, m, d, ((int64_t(h) * 60 + mi) * 60 + sec) * 1000000);
        }
    }
    return parseIsoGeneral(t, n, offset);
}

std::optional<int64_t> parseIsoMicros(const QString &text, std::optional<int32_t> *offset)
{
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char ascii[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80)
            return std::nullopt;
        ascii[i] = char(c);
    }
    return parseIsoMicros(ascii, size_t(text.size()), offset);
}

namespace {

// "[-+]digits[.digits]" of up to 18 digits, the form engines write numbers in; nullopt for any other.
std::optional<Decimal> plainDecimal(const char *t, size_t n)
{
    size_t i = 0;
    bool negative = false;
    if (i < n && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    uint64_t mantissa = 0;
    int digits = 0, scale = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (++digits > 18)
                return std::nullopt;
            mantissa = mantissa * 10 + uint64_t(c - '0');
            if (point)
                ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    Decimal d;
    Decimal::fromParts(mantissa, scale, negative && mantissa != 0, d);
    return d;
}

bool isWideText(DataTypeEnum type)
{
    return type == adVarWChar || type == adLongVarWChar || type == adWChar || type == adBSTR ||
           type == adVarChar || type == adLongVarChar || type == adChar;
}

} // namespace

Variant valueFromUtf8(const char *text, size_t size, DataTypeEnum type)
{
    switch (type) {
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp: {
        std::optional<int32_t> offset;
        if (auto micros = parseIsoMicros(text, size, &offset))
            return offset ? Variant::exactDate(*micros, *offset) : Variant::exactDate(*micros);
        return Variant(QString::fromUtf8(text, qsizetype(size)));
    }
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        if (auto d = plainDecimal(text, size))
            return Variant(*d);
        break;
    default:
        if (isWideText(type))
            return Variant(QString::fromUtf8(text, qsizetype(size)));
        break;
    }
    return valueFromText(QString::fromUtf8(text, qsizetype(size)), type);
}

QString isoDateText(int64_t micros, DataTypeEnum type)
{
    // Written to the microsecond the engines keep, so that a time goes back as it was read; the
    // fraction has only the digits it needs, so a time without one gets none. Years past 9999 get the
    // digits they need, years before 1 are counted back with "BC" at the end, as PostgreSQL writes them.
    const CivilInstant c = civilOfMicros(micros);
    const int64_t seconds = c.micros / 1000000;
    QString time = QStringLiteral("%1:%2:%3")
                       .arg(seconds / 3600, 2, 10, QChar(u'0'))
                       .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                       .arg(seconds % 60, 2, 10, QChar(u'0'));
    if (const int64_t fraction = c.micros % 1000000) {
        QString digits = QStringLiteral("%1").arg(fraction, 6, 10, QChar(u'0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        time += u'.' + digits;
    }
    if (type == adDBTime)
        return time;
    const bool bc = c.year < 1;
    QString date = QStringLiteral("%1-%2-%3")
                       .arg(bc ? 1 - c.year : c.year, 4, 10, QChar(u'0'))
                       .arg(c.month, 2, 10, QChar(u'0'))
                       .arg(c.day, 2, 10, QChar(u'0'));
    if (type != adDBDate)
        date += u' ' + time;
    return bc ? date + QStringLiteral(" BC") : date;
}

QString isoDateText(const Variant &date, DataTypeEnum type)
{
    const std::optional<int64_t> micros = date.dateMicros();
    if (date.vt() != vbDate || !micros)
        raiseError(vbErr::Overflow);
    return isoDateText(*micros, type);
}

namespace {

constexpr char16_t kRawByteBase = 0xDC00;

bool isRawByte(QChar c)
{
    return c.unicode() >= kRawByteBase + 0x80 && c.unicode() <= kRawByteBase + 0xFF;
}

int utf8SequenceLength(const unsigned char *p, size_t n)
{
    const unsigned char c = p[0];
    int len = 0;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (size_t(len) > n)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no valid sequence.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString textOfBytes(const char *data, size_t size)
{
    if (QByteArrayView(data, qsizetype(size)).isValidUtf8())
        return QString::fromUtf8(data, qsizetype(size));
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    QString out;
    out.reserve(qsizetype(size));
    for (size_t i = 0; i < size;) {
        if (p[i] < 0x80) {
            out += QChar(char16_t(p[i++]));
            continue;
        }
        const int len = utf8SequenceLength(p + i, size - i);
        if (len == 0) {
            out += QChar(char16_t(kRawByteBase + p[i++]));
            continue;
        }
        out += QString::fromUtf8(data + i, len);
        i += size_t(len);
    }
    return out;
}

bool holdsRawBytes(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isRawByte(text.at(i)) && !(i > 0 && text.at(i - 1).isHighSurrogate()))
            return true;
    return false;
}

QByteArray bytesOfText(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), isRawByte))
        return text.toUtf8();
    QByteArray out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A raw byte is a lone low surrogate: the high surrogate of a pair never precedes it.
        if (!isRawByte(c) || (i > 0 && text.at(i - 1).isHighSurrogate()))
            continue;
        out += QStringView(text).mid(from, i - from).toUtf8();
        out += char(c.unicode() - kRawByteBase);
        from = i + 1;
    }
    out += QStringView(text).mid(from).toUtf8();
    return out;
}

void appendIsoTimestamp(QByteArray &out, const Variant &date)
{
    const std::optional<int64_t> micros = date.dateMicros();
    if (date.vt() != vbDate || !micros)
        raiseError(vbErr::Overflow);
    const CivilInstant c = civilOfMicros(*micros);
    const int64_t seconds = c.micros / 1000000;
    int fraction = int(c.micros % 1000000);
    const bool bc = c.year < 1;
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                               int(bc ? 1 - c.year : c.year), int(c.month), int(c.day), int(seconds / 3600),
                               int(seconds / 60 % 60), int(seconds % 60));
    if (fraction) {
        int digits = 6;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        length += std::snprintf(text + length, sizeof text - size_t(length), ".%0*d", digits, fraction);
    }
    if (const std::optional<int32_t> offset = date.dateOffset()) {
        // "+hh:mm", as SQLite's date functions and every engine read it; a local mean time keeps its
        // seconds.
        const int32_t east = *offset < 0 ? -*offset : *offset;
        length += std::snprintf(text + length, sizeof text - size_t(length), "%c%02d:%02d",
                                *offset < 0 ? '-' : '+', int(east / 3600), int(east / 60 % 60));
        if (east % 60)
            length += std::snprintf(text + length, sizeof text - size_t(length), ":%02d", int(east % 60));
    }
    out.append(text, length);
    if (bc)
        out += " BC";
}

QString timeOfDayText(const Variant &date)
{
    const std::optional<int64_t> micros = date.vt() == vbDate ? date.dateMicros() : std::nullopt;
    if (!micros || *micros < 0 || *micros >= kMicrosPerDay)
        return {};
    QByteArray text;
    appendIsoTimestamp(text, date);
    // After "1899-12-30 ".
    return QString::fromLatin1(text.mid(11));
}

QString guidText(const QString &engineText)
{
    QString t = engineText.trimmed().toUpper();
    if (!t.startsWith(u'{'))
        t = u'{' + t + u'}';
    return t;
}

QString plainNumberText(const QString &text)
{
    // "[-+]digits[.digits]" without the signs, zeros and point that do not change the number; any
    // other text is returned as it stands.
    static const QRegularExpression plain(QStringLiteral("^([-+]?)0*(\\d*)(?:\\.(\\d*?)0*)?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch())
        return text;
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    const QString fraction = m.captured(3);
    const QString number = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    const bool zero = number == QLatin1String("0");
    return (m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString()) + number;
}

Variant valueFromText(const QString &text, DataTypeEnum type)
{
    bool ok = false;
    switch (type) {
    case adBoolean: {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("t") || t == QLatin1String("true") || t == QLatin1String("1") ||
            t == QLatin1String("-1") || t == QLatin1String("yes"))
            return Variant(true);
        if (t == QLatin1String("f") || t == QLatin1String("false") || t == QLatin1String("0") ||
            t == QLatin1String("no"))
            return Variant(false);
        break;
    }
    case adTinyInt:
    case adSmallInt: {
        const int v = text.toInt(&ok);
        if (ok && v >= INT16_MIN && v <= INT16_MAX)
            return Variant(int16_t(v));
        break;
    }
    case adUnsignedTinyInt: {
        const int v = text.toInt(&ok);
        if (ok && v >= 0 && v <= 255)
            return Variant(uint8_t(v));
        break;
    }
    case adInteger:
    case adUnsignedSmallInt: {
        const long long v = text.toLongLong(&ok);
        if (ok)
            return int64Variant(v);
        break;
    }
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        if (auto d = parseLocaleDecimal(text.trimmed(), QLocale::c())) {
            // Past the 28 or 29 digits a Decimal holds, the engine's exact text is the value: a
            // rounded Decimal would change its last digits when it is written back.
            if (plainNumberText(text.trimmed()) != plainNumberText(d->toInvariantString()))
                return Variant(text.trimmed());
            return Variant(*d);
        }
        break;
    case adSingle: {
        const float v = text.toFloat(&ok);
        if (ok)
            return Variant(v);
        break;
    }
    case adDouble: {
        const double v = text.toDouble(&ok);
        if (ok)
            return Variant(v);
        if (text == QLatin1String("NaN") || text.endsWith(QLatin1String("Infinity")))
            return Variant(text.startsWith(u'-') ? -INFINITY : text == QLatin1String("NaN") ? NAN : INFINITY);
        break;
    }
    case adCurrency: {
        // Engines may add a currency sign and group separators.
        QString t;
        for (QChar c : text)
            if (c.isDigit() || c == u'.' || c == u'-')
                t += c;
        if (text.trimmed().startsWith(u'(') && !t.startsWith(u'-'))
            t.prepend(u'-');
        if (auto d = parseLocaleDecimal(t, QLocale::c())) {
            try {
                return Variant(CCur(Variant(*d)));
            } catch (const ComError &) {
                return Variant(*d);
            }
        }
        break;
    }
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        if (auto micros = parseIsoMicros(text))
            return Variant::exactDate(*micros);
        break;
    case adGUID:
        return Variant(guidText(text));
    default:
        break;
    }
    return Variant(text);
}

QString textOfValue(const Variant &v)
{
    switch (v.vt()) {
    case vbInteger:
        return QString::number(v.integerValue());
    case vbLong:
        return QString::number(v.longValue());
    case vbByte:
        return QString::number(v.byteValue());
    case vbBoolean:
        return v.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
    case vbSingle:
    case vbDouble: {
        const double d = v.vt() == vbSingle ? double(v.singleValue()) : v.doubleValue();
        // The toolkit writes a minus zero as a zero.
        if (d == 0 && std::signbit(d))
            return QStringLiteral("-0");
        return QString::number(d, 'g', v.vt() == vbSingle ? 9 : 17);
    }
    case vbCurrency: {
        const int64_t s = v.currencyValue().scaled;
        const uint64_t a = s < 0 ? uint64_t(0) - uint64_t(s) : uint64_t(s);
        return QStringLiteral("%1%2.%3")
            .arg(s < 0 ? QStringLiteral("-") : QString())
            .arg(a / 10000)
            .arg(a % 10000, 4, 10, QLatin1Char('0'));
    }
    case vbDecimal:
        return v.decimalValue().toInvariantString();
    case vbDate: {
        // A whole day is written as a date alone.
        const std::optional<int64_t> micros = v.dateMicros();
        if (!micros)
            raiseError(vbErr::Overflow);
        return isoDateText(*micros, civilOfMicros(*micros).micros == 0 ? adDBDate : adDBTimeStamp);
    }
    case vbString:
        return v.stringValue();
    default:
        return CStr(v);
    }
}

void raiseSchemaNotSupported(SchemaEnum schema, const QString &source)
{
    throw ProviderError(
        err::ProviderSchemaNotSupported,
        QStringLiteral("The provider does not support the schema rowset %1.").arg(int(schema)), source,
        QStringLiteral("HYC00"), 0);
}

void raiseReadOnly(const QString &what, const QString &source)
{
    throw ProviderError(err::ProviderReadOnly,
                        QStringLiteral("%1 is read-only: the provider cannot change its data.").arg(what),
                        source, QStringLiteral("HY000"), 0);
}

QString restrictionOf(const std::vector<Variant> &restrictions, size_t i)
{
    if (i < restrictions.size() && restrictions[i].vt() == vbString)
        return restrictions[i].stringValue();
    return {};
}

} // namespace ado::provider
