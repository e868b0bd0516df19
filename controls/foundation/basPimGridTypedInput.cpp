/*
 * Reads typed text back into a value by walking the display pattern and the text side by side.
 * ParseByFormat starts a Parser, whose run settles the kind, cuts the pattern into tokens and
 * hands them to the walker for that kind. The walkers share one position, which the error message
 * later uses to show where reading stopped. When the walk fails, ParseByFormat tries the run
 * time's own conversions on the whole text and raises error 4 if these give nothing either.
 * MisplacedGroupMark guards the number conversions on both ways.
 */
#include "basPimGridTypedInput.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "Format.h"
#include "Locale.h"
#include "LocaleInfo.h"
#include "Runtime.h"

#include <QDate>

#include <algorithm>
#include <vector>

namespace basPimGrid {

namespace {

constexpr QChar kNul(u'\0');
constexpr QChar kMarker(u'\x01'); // stands for an AM/PM position in the format characters

// Locale texts come through a fixed buffer of 80 characters, cut at the first NUL.
QString localeText(LCTYPE item)
{
    // The NUL added below gives the cut a place to stop even when the text itself carries none.
    QString buffer;
    GetLocaleInfo(LOCALE_USER_DEFAULT, item, &buffer, 80);
    return Convert::instance().strCsz(buffer + QChar(0));
}

// A run of one repeated format character ("dd", "yyyy") or a stretch of literal text. The tokens
// built in run hold at least one character, so the walkers may look at text[0] without a test.
struct Token
{
    QString text;
    bool literal = false;
};

// An error of the walk: the description; the position is the parser's at the time it is raised.
struct InputError
{
    QString description;
};

// Ends the walk by an exception that ParseByFormat catches. The parser's position has to stand at
// the offending place before the call, because the message is split there.
[[noreturn]] void fail(const char *description)
{
    throw InputError{QString::fromLatin1(description)};
}

QString kindName(int32_t kind)
{
    switch (kind) {
    case kindDate:
        return QStringLiteral("Date");
    case kindText:
        return QStringLiteral("String");
    case kindNumber:
        return QStringLiteral("Num");
    case kindCurrency:
        return QStringLiteral("Currency");
    default:
        return QStringLiteral("Unknown");
    }
}

// Builds the pattern from a sample: 31 December 1999 is formatted and its parts are turned back
// into codes, so "31-Dec-99" becomes "dd-mmm-yy". Day, month and year of the sample differ, which
// lets each part be recognised by its text.
QString mediumDatePattern()
{
    QString text = Format(DateSerial(1999, 12, 31), QStringLiteral("Medium Date"));
    text.replace(localeText(LOCALE_SABBREVMONTHNAME1 + 11), QStringLiteral("mmm"));
    text.replace(QLatin1String("31"), QLatin1String("dd"));
    text.replace(QLatin1String("99"), QLatin1String("yy"));
    return text;
}

// How many digits the user's locale puts after the last group mark of a number and between two marks:
// 3 and 3 mostly, 3 and 2 where numbers are grouped in lakhs.
std::pair<qsizetype, qsizetype> groupSizes(const QLocale &locale, const QString &mark)
{
    // Group marks have to be written for the split below to find them, so number options that
    // could omit them are reset. The sample has 19 digits, enough for a full group before the last
    // one: "1,000,000,000,000,000,000" gives 3 and 3, while lakhs end in "00,000" and give 3 and
    // 2.
    QLocale grouping = locale;
    grouping.setNumberOptions(QLocale::DefaultNumberOptions);
    const QStringList groups = grouping.toString(qlonglong(1000000000000000000)).split(mark);
    if (groups.size() < 2)
        return {3, 3};
    const qsizetype last = groups.last().size();
    return {last, groups.size() > 2 ? groups[groups.size() - 2].size() : last};
}

// Serves one text. The kind and the position outlive an exception thrown by run, and ParseByFormat
// reads both afterwards to choose its fallback and to build the message.
class Parser
{
public:
    Parser(const QString &text, int32_t kind)
        : m_text(text)
        , m_kind(kind)
    {
    }

    Variant run(QString pattern, bool nullOnEmpty);
    qsizetype position() const { return m_pos; }
    int32_t kind() const { return m_kind; }

private:
    void literal(const QString &token);
    int16_t field(qsizetype width);
    Variant walkDate(const std::vector<Token> &tokens);
    Variant walkNumber(const std::vector<Token> &tokens);
    Variant walkText(const std::vector<Token> &tokens);

    const QString m_text;
    int32_t m_kind;
    qsizetype m_pos = 0; // 0-based; the message shows the text split here
};

// The comparison is exact, case included. Text that ends too early yields a shorter piece and
// fails as well, and the position then still stands at the start of the literal.
void Parser::literal(const QString &token)
{
    if (m_text.mid(m_pos, token.size()) != token)
        fail("Literal not found");
    m_pos += token.size();
}

int16_t Parser::field(qsizetype width)
{
    // A date's field is its digits: a sign or a blank read as part of it would move the date to
    // another day without a word.
    const QString digits = m_text.mid(m_pos, width);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        raiseError(vbErr::TypeMismatch);
    // The widest field is "yyyy", and four digits fit 16 bits.
    const int16_t value = CInt(Variant(digits));
    // Moves by the full width even when the text ended sooner, so the position can pass the end of
    // the text: "99" read for "yyyy" moves it by 4. ParseByFormat limits it before splitting the
    // text.
    m_pos += width;
    return value;
}

// The steps build on each other: a named format is replaced by its pattern, literals are separated
// from format characters, the kind is settled, and then an empty text is judged by that kind.
// Tokens are cut last, when the AM/PM forms have been replaced by markers.
Variant Parser::run(QString pattern, bool nullOnEmpty)
{
    bool fromLocale = false;
    if (pattern.isEmpty() && m_kind == kindDate)
        pattern = QStringLiteral("General Date");
    if (pattern == QLatin1String("General Date")) {
        pattern = localeText(LOCALE_SSHORTDATE) + u' ' + localeText(LOCALE_STIMEFORMAT);
        fromLocale = true;
    } else if (pattern == QLatin1String("Short Date")) {
        pattern = localeText(LOCALE_SSHORTDATE);
        fromLocale = true;
    } else if (pattern == QLatin1String("Long Date")) {
        pattern = localeText(LOCALE_SLONGDATE);
        fromLocale = true;
    } else if (pattern == QLatin1String("Medium Date")) {
        // This pattern already uses Format's codes, so fromLocale stays false. The translation for
        // locale patterns would turn its "mmm" into "nnn", which means minutes here.
        pattern = mediumDatePattern();
        m_kind = kindDate;
    } else if (pattern == QLatin1String("Long Time") || pattern == QLatin1String("Medium Time") ||
               pattern == QLatin1String("Short Time")) {
        // The three time names share the locale's one time pattern. A text that stops sooner, such
        // as "10:30" against "h:mm:ss", fails the walk and is left to the CDate attempt in
        // ParseByFormat.
        pattern = localeText(LOCALE_STIMEFORMAT);
        fromLocale = true;
    }
    if (fromLocale)
        m_kind = kindDate;

    // Format characters and literal characters side by side, a NUL where the other one has the character.
    QString fmt;
    QString lit;
    bool quoted = false;
    // Both strings grow by one character per step and keep equal length, so one index serves both.
    // The pattern 0" kg" gives "0" and three NULs in fmt, and one NUL and " kg" in lit. Inside
    // quotes a backslash is an ordinary character; outside it makes the next character a literal,
    // and at the very end it is dropped.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            fmt += kNul;
            lit += c;
        } else if (c == u'\\') {
            if (i + 1 < pattern.size()) {
                fmt += kNul;
                lit += pattern[++i];
            }
        } else {
            fmt += c;
            lit += kNul;
        }
    }

    // Locale patterns write months as M and minutes as m, Format's codes as m and n. Minutes have
    // to be renamed first, or the months just turned into m would become minutes too. "M/d/yyyy
    // h:mm:ss tt" ends as "m/d/yyyy h:nn:ss" and two markers.
    if (fromLocale) {
        fmt.replace(u'H', u'h');
        fmt.replace(u'm', u'n');
        fmt.replace(u'M', u'm');
        fmt.replace(u't', kMarker);
        fmt.replace(u'T', kMarker);
    }

    // A date or digit character settles the kind at once, while @ and & settle it for the time
    // being and the search goes on: "@@-00" is a number. Quoted letters have no say, as they are
    // NULs in fmt.
    if (m_kind == kindNone) {
        for (QChar c : fmt) {
            if (QStringView(u"dmyhns").contains(c)) {
                m_kind = kindDate;
                break;
            }
            if (c == u'0' || c == u'#') {
                m_kind = kindNumber;
                break;
            }
            if (c == u'@' || c == u'&')
                m_kind = kindText;
        }
    }

    if (m_text.isEmpty()) {
        // Comes before the test of the kind, so that Null is possible for dates and numbers as
        // well.
        if (nullOnEmpty)
            return Variant::null();
        // A currency field is a number field: an empty one is no amount, not an empty text.
        if (m_kind == kindDate || m_kind == kindNumber || m_kind == kindCurrency)
            fail("Empty input not allowed");
        return QString();
    }

    if (m_kind == kindDate) {
        // The replacement is as long as the text it replaces, which keeps fmt and lit in step:
        // "AM/PM" becomes two markers and three NULs. This also gives it the same token as a
        // locale's "tt".
        for (const auto &[marker, replacement] :
             {std::pair{QLatin1String("AM/PM"), QString(2, kMarker) + QString(3, kNul)},
              std::pair{QLatin1String("A/P"), QString(1, kMarker) + QString(2, kNul)}}) {
            for (qsizetype at = fmt.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
                 at = fmt.indexOf(marker, at + 1, Qt::CaseInsensitive))
                fmt.replace(at, marker.size(), replacement);
        }
    }

    std::vector<Token> tokens;
    for (qsizetype i = 0; i < fmt.size();) {
        // Neither string has a character here: this is the padding behind an AM/PM marker.
        if (fmt[i] == kNul && lit[i] == kNul) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        if (lit[i] != kNul) {
            while (end < lit.size() && lit[end] != kNul)
                ++end;
            tokens.push_back({lit.mid(i, end - i), true});
        } else {
            // Equal format characters form one token and a change of character starts the next, so
            // "0.00" gives "0", "." and "00".
            while (end < fmt.size() && fmt[end] == fmt[i])
                ++end;
            tokens.push_back({fmt.mid(i, end - i), false});
        }
        i = end;
    }

    // Without a pattern to walk, the whole text is the value. The group marks are checked before
    // the conversion, and the position is set so that the message points at the wrong one.
    if (tokens.empty()) {
        if (m_kind == kindNumber || m_kind == kindCurrency) {
            if (const qsizetype at = MisplacedGroupMark(m_text); at >= 0) {
                m_pos = at;
                raiseError(vbErr::TypeMismatch);
            }
        }
        if (m_kind == kindNumber)
            return CDbl(Variant(m_text));
        if (m_kind == kindCurrency)
            return CCur(Variant(m_text));
        return m_text;
    }

    switch (m_kind) {
    case kindDate:
        return walkDate(tokens);
    case kindNumber:
    case kindCurrency:
        return walkNumber(tokens);
    case kindText:
        return walkText(tokens);
    default:
        // No character of the pattern named a kind, so its characters are matched as they stand
        // and the result is Empty.
        for (const Token &t : tokens)
            literal(t.text);
        return Variant();
    }
}

// Collects the fields first and checks them after the whole text is read, because whether a day
// exists depends on a month and a year that may come later in the pattern.
Variant Parser::walkDate(const std::vector<Token> &tokens)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool hasMonth = false, hasDay = false;
    int ampm = 0;
    // Where each field was read, to point at one that names no day or time.
    qsizetype dayAt = -1, monthAt = -1, hourAt = -1, minuteAt = -1, secondAt = -1;
    // A single-letter code takes a second digit if there is one: under "m/d", "7/4" reads one
    // digit for the month and "12/4" reads two. Doubled codes insist on two, so "7/4" fails under
    // "mm/dd".
    auto digitWidth = [&] { return m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit() ? 2 : 1; };
    for (const Token &t : tokens) {
        const QString &s = t.text;
        if (t.literal) {
            literal(s);
        } else if (s == QLatin1String("d") || s == QLatin1String("dd")) {
            dayAt = m_pos;
            day = field(s.size() == 1 ? digitWidth() : 2);
            hasDay = true;
        } else if (s == QLatin1String("m") || s == QLatin1String("mm")) {
            monthAt = m_pos;
            month = field(s.size() == 1 ? digitWidth() : 2);
            hasMonth = true;
        } else if (s == QLatin1String("h") || s == QLatin1String("hh")) {
            hourAt = m_pos;
            hour = field(s.size() == 1 ? digitWidth() : 2);
        } else if (s == QLatin1String("n") || s == QLatin1String("nn")) {
            minuteAt = m_pos;
            minute = field(s.size() == 1 ? digitWidth() : 2);
        } else if (s == QLatin1String("s") || s == QLatin1String("ss")) {
            secondAt = m_pos;
            second = field(s.size() == 1 ? digitWidth() : 2);
        } else if (s == QLatin1String("yy") || s == QLatin1String("yyyy")) {
            year = field(s.size());
        } else if (s == QLatin1String("ddd") || s == QLatin1String("dddd")) {
            // The day name is matched and passed over; it has no part in the date and is not
            // compared with it.
            const LCTYPE first = s.size() == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1;
            bool found = false;
            for (LCTYPE i = 0; i < 7 && !found; ++i) {
                const QString name = localeText(first + i);
                // An empty name would match at any place, hence the first test.
                if (!name.isEmpty() && m_text.mid(m_pos, name.size()) == name) {
                    m_pos += name.size();
                    found = true;
                }
            }
            if (!found)
                fail("Unknown dayname");
        } else if (s == QLatin1String("mmm") || s == QLatin1String("mmmm")) {
            const LCTYPE first = s.size() == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1;
            bool found = false;
            for (int i = 1; i <= 12 && !found; ++i) {
                const QString name = localeText(first + LCTYPE(i - 1));
                if (!name.isEmpty() && m_text.mid(m_pos, name.size()) == name) {
                    monthAt = m_pos;
                    m_pos += name.size();
                    month = i;
                    hasMonth = true;
                    found = true;
                }
            }
            if (!found)
                fail("Unknown monthname");
        } else if (s == QString(2, kMarker)) {
            // ampm becomes 1 before noon and 2 after it, and stays 0 when the pattern has no
            // marker. The capitals AM and PM are what the walk accepts, whatever designators the
            // locale uses.
            const QString marker = m_text.mid(m_pos, 2);
            if (marker == QLatin1String("AM"))
                ampm = 1;
            else if (marker == QLatin1String("PM"))
                ampm = 2;
            else
                fail("Illegal AM/PM");
            m_pos += 2;
        } else if (s == QString(1, kMarker)) {
            const QString marker = m_text.mid(m_pos, 1);
            if (marker == QLatin1String("A"))
                ampm = 1;
            else if (marker == QLatin1String("P"))
                ampm = 2;
            else
                fail("Illegal A/P");
            m_pos += 1;
        } else {
            // Separators such as "/" and ":" stand for themselves, as does a run of letters that
            // none of the cases above knows.
            literal(s);
        }
    }

    // Nothing typed is left over unread.
    if (m_pos < m_text.size())
        fail("Literal not found");
    // A day or a time that does not exist is refused, not carried over into the next month or day.
    const auto refuseAt = [&](qsizetype at) {
        m_pos = at;
        raiseError(vbErr::TypeMismatch);
    };
    if (hasMonth && (month < 1 || month > 12))
        refuseAt(monthAt);
    if (hasDay) {
        // The year as the date-serial rule completes it.
        const int fullYear = year < 30 ? 2000 + year : year < 100 ? 1900 + year : year;
        // The month was checked above; an impossible one would give an invalid QDate of 0 days and
        // put the blame on the day. 29 February 23 is refused, as 2023 gives 28 days. Without a
        // year the value 0 completes to 2000, a leap year, so 29 February passes.
        if (day < 1 || day > QDate(fullYear, hasMonth ? month : 1, 1).daysInMonth())
            refuseAt(dayAt);
    }
    // Without a marker hours run to 23, with one to 12, so "13 PM" is refused.
    if (hourAt >= 0 && (hour > 23 || (ampm != 0 && hour > 12)))
        refuseAt(hourAt);
    if (minuteAt >= 0 && minute > 59)
        refuseAt(minuteAt);
    if (secondAt >= 0 && second > 59)
        refuseAt(secondAt);

    // Stays 0 when no date part was read, which leaves a time without a day.
    double days = 0;
    if (year > 0 || month > 0 || day > 0) {
        // A pattern without a day or a month means the first of them, not the day before.
        days = DateSerial(year, hasMonth ? month : 1, hasDay ? day : 1).dateValue();
    }
    double time = 0;
    if (hour > 0 || minute > 0 || second != 0) {
        // 12 AM is hour 0, 12 PM stays 12, and 3 PM becomes 15.
        if (ampm == 1 && hour == 12)
            hour = 0;
        else if (ampm == 2 && hour < 12)
            hour += 12;
        time = TimeSerial(hour, minute, second).dateValue();
    }
    // In a Date before day 0 the fraction still counts forward in time but is written away from
    // zero: day -1 at 6:00 is -1.25. Adding the time would give -0.75, another day and hour.
    return Variant::date(days + (days < 0 ? -time : time));
}

// The first digit placeholder reads the whole number and the later ones are skipped. With
// #,##0.00" kg" and "1,234.50 kg", the first "#" reads "1,234.50", the tokens up to "00" do
// nothing, and " kg" is matched as a literal.
Variant Parser::walkNumber(const std::vector<Token> &tokens)
{
    Variant number;
    bool read = false;
    for (const Token &t : tokens) {
        const QChar first = t.text[0];
        if (!t.literal && (first == u'0' || first == u'#' || first == u'.' || first == u',')) {
            if (read)
                continue;
            // The number is read as the run time reads it, exponent and all: "1e39" is not 1.
            qsizetype end = m_pos;
            while (end < m_text.size() &&
                   (m_text[end].isDigit() || QStringView(u".,Ee+- ").contains(m_text[end])))
                ++end;
            // Blanks after it belong to the text that follows in the pattern.
            while (end > m_pos && m_text[end - 1] == u' ')
                --end;
            // Group marks stand between groups of the locale's width: "1,2,3" or a German "7.5" is no
            // number, not 123 or 75.
            if (const qsizetype at = MisplacedGroupMark(m_text.mid(m_pos, end - m_pos)); at >= 0) {
                m_pos += at;
                raiseError(vbErr::TypeMismatch);
            }
            const Variant run(m_text.mid(m_pos, end - m_pos));
            number = m_kind == kindCurrency ? Variant(CCur(run)) : Variant(CDbl(run));
            // Moves on after the conversion, so a text that CDbl or CCur refuses is reported at
            // its start.
            m_pos = end;
            read = true;
            continue;
        }
        // The pattern's exponent is part of the number read already.
        if (read && !t.literal && QStringView(u"Ee+-").contains(first))
            continue;
        // Literals come here, and also format characters that are no placeholders, such as a sign
        // standing in the pattern before the number.
        literal(t.text);
    }
    // Nothing typed is left over unread.
    if (m_pos < m_text.size())
        fail("Literal not found");
    return number;
}

// Removes the pattern's literals and keeps the characters under @ and &. Normally the text is
// matched from its right end; a "!" in the pattern makes it run from the left.
Variant Parser::walkText(const std::vector<Token> &tokens)
{
    auto isRun = [](const Token &t, QChar c) { return !t.literal && t.text[0] == c; };
    qsizetype mandatory = 0;
    qsizetype optional = 0;
    bool fromLeft = false;
    for (const Token &t : tokens) {
        if (isRun(t, u'&'))
            optional += t.text.size();
        else if (isRun(t, u'!'))
            fromLeft = true;
        else if (!isRun(t, u'<') && !isRun(t, u'>'))
            mandatory += t.text.size();
    }
    // A short text takes its shortage from the & places. "7-12" under "&&&-@@" has 4 characters, 3
    // of them mandatory, which leaves 1 optional.
    if (m_text.size() < mandatory + optional)
        optional = std::max<qsizetype>(0, m_text.size() - mandatory);

    QString result;
    if (!fromLeft) {
        // Characters beyond the pattern's width are kept at the end of the result. For "7-12"
        // under "&&&-@@" the walk starts at 4, takes "12", matches "-", and gives "7" to the &
        // run: "712".
        m_pos = std::min<qsizetype>(mandatory + optional, m_text.size());
        result = m_text.mid(m_pos);
        for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
            const Token &t = *it;
            if (isRun(t, u'@') || isRun(t, u'&')) {
                const qsizetype start = std::max<qsizetype>(0, m_pos - t.text.size());
                result.prepend(m_text.mid(start, m_pos - start));
                m_pos = start;
            } else if (isRun(t, u'<') || isRun(t, u'>') || isRun(t, u'!')) {
                continue;
            } else {
                // Walking backwards, the position is the end of the literal, so a failure is shown
                // behind the characters that did not match.
                const qsizetype start = m_pos - t.text.size();
                if (start < 0 || m_text.mid(start, t.text.size()) != t.text)
                    fail("Literal not found");
                m_pos = start;
            }
        }
        result.prepend(m_text.left(m_pos));
        return result;
    }

    bool cutShort = false;
    qsizetype optionalLeft = optional;
    for (const Token &t : tokens) {
        if (isRun(t, u'&')) {
            const qsizetype take = std::min<qsizetype>(t.text.size(), optionalLeft);
            if (take < t.text.size())
                cutShort = true;
            result += m_text.mid(m_pos, take);
            m_pos += take;
            optionalLeft -= take;
        } else if (isRun(t, u'@')) {
            // Once an & run got less than its width, the @ places after it have to be blanks,
            // which are not added to the result. Under "!&&&@@", "7" and two blanks give "7".
            if (cutShort) {
                if (m_text.mid(m_pos, t.text.size()) != QString(t.text.size(), u' '))
                    fail("Space expected");
            } else {
                result += m_text.mid(m_pos, t.text.size());
            }
            m_pos += t.text.size();
        } else if (isRun(t, u'<') || isRun(t, u'>') || isRun(t, u'!')) {
            continue;
        } else {
            literal(t.text);
        }
    }
    return result;
}

} // namespace

// Judges the placing of the marks, not whether the text is a number. The index returned counts
// from the start of `text`.
qsizetype MisplacedGroupMark(const QString &text)
{
    const QLocale locale = userLocale();
    const QString mark = locale.groupSeparator();
    // Where one character serves as both marks, a decimal point could not be told from a group
    // mark, so nothing is reported.
    if (mark.isEmpty() || mark == locale.decimalPoint() || !text.contains(mark))
        return -1;
    // A number in another base has no groups of the locale's; the run time reads it as it is.
    if (text.contains(u'&'))
        return -1;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < text.size() && !isDigit(text[i])) {
        if (QStringView(text).mid(i).startsWith(mark))
            return i; // before the first digit
        ++i;
    }
    // The whole part: its first group at most as wide as the locale's, each one after it exactly.
    const auto [last, inner] = groupSizes(locale, mark);
    qsizetype groupStart = i;
    qsizetype markAt = -1;
    std::vector<std::pair<qsizetype, qsizetype>> groups; // (the mark before it or -1, its width)
    // Runs one step past the last character so that a group ending with the text is recorded too.
    // A mark at the end of "1," opens a group of width 0, which is then refused at index 1.
    while (i <= text.size()) {
        if (i < text.size() && isDigit(text[i])) {
            ++i;
            continue;
        }
        groups.emplace_back(markAt, i - groupStart);
        if (i < text.size() && QStringView(text).mid(i).startsWith(mark)) {
            markAt = i;
            i += mark.size();
            groupStart = i;
            continue;
        }
        break;
    }
    // A single group means no marks, and its length is free: "1234567" passes. In "1234,567" the
    // first group is too wide, and the mark after it, index 4, is reported.
    if (groups.size() > 1) {
        if (groups.front().second < 1 || groups.front().second > inner)
            return groups[1].first;
        for (size_t g = 1; g < groups.size(); ++g)
            if (groups[g].second != (g + 1 == groups.size() ? last : inner))
                return groups[g].first;
    }
    // None in the fraction or the exponent.
    const qsizetype later = text.indexOf(mark, i);
    return later;
}

// The walk's description is kept for the message, even if the fallback fails for a reason of its
// own. The kind is asked of the parser, since the pattern may have settled it.
Variant ParseByFormat(const QString &text, const QString &pattern, int32_t kind, bool nullOnEmpty)
{
    Parser parser(text, kind);
    QString description;
    try {
        return parser.run(pattern, nullOnEmpty);
    } catch (const InputError &e) {
        description = e.description;
    } catch (const ComError &e) {
        description = e.description().isEmpty() ? ComError::standardDescription(e.number()) : e.description();
    }
    Err().Clear();
    // A number with its group marks out of place is read by no conversion either.
    const bool misgrouped =
        (parser.kind() == kindNumber || parser.kind() == kindCurrency) && MisplacedGroupMark(text) >= 0;
    try {
        // The text may be a good value in another form than the pattern's. Text and undetermined
        // kinds have no such second try.
        const Variant typed(text);
        if (parser.kind() == kindDate && !text.isEmpty() && IsDate(typed))
            return CDate(typed);
        if ((parser.kind() == kindNumber || parser.kind() == kindCurrency) && !text.isEmpty() &&
            !misgrouped && IsNumeric(typed))
            return parser.kind() == kindCurrency ? Variant(CCur(typed)) : Variant(CDbl(typed));
        // Reached when the text is not numeric, so that digits become a Double and a word such as
        // "True" a Boolean.
        if (parser.kind() == kindNumber && !text.isEmpty() && !misgrouped)
            return CBool(typed);
    } catch (const ComError &) {
        Err().Clear();
    }
    // A date field can leave the position behind the end of the text.
    const qsizetype at = std::min(parser.position(), text.size());
    raiseError(4, QStringLiteral("Illegal input: ") + description + u'\n' + QStringLiteral("Format: ") +
                      pattern + QStringLiteral(" (") + kindName(parser.kind()) + QStringLiteral(" type)") +
                      u'\n' + QStringLiteral("Input: ") + text.left(at) + QStringLiteral("»") + text.mid(at));
}

} // namespace basPimGrid
