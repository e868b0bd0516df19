/*
 * Turns a Variant into text under a format pattern, for numbers, dates and strings. Format
 * resolves the named formats first, several of them by calling itself with a pattern, then splits
 * the pattern at semicolons, classifies the first section and hands the value to the number, date
 * or text formatter. Numbers become decimal digits that are rounded and then laid over the parsed
 * placeholders. Dates run through a tokenizer that also serves dateMinutePositions, so both agree
 * on which "m" means minutes. Locale marks and names come from userLocale, and nothing is kept
 * between calls.
 */
#include "Format.h"

#include "ComError.h"
#include "Conversions.h"
#include "Locale.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// ---------------------------------------------------------------- decimal digits

// A non-negative number as decimal digits: 0.d1d2d3... × 10^exponent, no leading or trailing zeros;
// no digits at all for zero. Rounding works on these digits so that 2.5 and 0.125 round half away
// from zero as the user reads them, not as their binary value happens to lie.
struct Digits
{
    QString digits;
    // Places the decimal point, counted from the left end of the digits: 12.5 is "125" with 2, and
    // 0.05 is "5" with -1.
    int exponent = 0;
    bool isZero() const { return digits.isEmpty(); }
};

// Restores the form that isZero and roundTo rely on. Each leading zero removed lowers the exponent
// by one, so "0050" with 2 becomes "5" with 0, still 0.5. Trailing zeros go without a correction
// because the exponent counts from the left.
void normalize(Digits &d)
{
    qsizetype lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == u'0')
        ++lead;
    d.digits.remove(0, lead);
    d.exponent -= int(lead);
    while (!d.digits.isEmpty() && d.digits.back() == u'0')
        d.digits.chop(1);
    // Zero gets a single form, whatever exponent it came with.
    if (d.digits.isEmpty())
        d.exponent = 0;
}

// Expects plain digits with at most one "." as the point, no grouping and no exponent. The sign is
// dropped here, and callers ask isNegative for it. "0.050" gives "0050" with exponent 1, which
// normalize turns into "5" with -1.
Digits digitsOfText(QString text)
{
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    qsizetype point = text.indexOf(u'.');
    Digits d;
    if (point < 0) {
        d.digits = text;
        d.exponent = int(text.size());
    } else {
        d.digits = text.left(point) + text.mid(point + 1);
        d.exponent = int(point);
    }
    normalize(d);
    return d;
}

// Goes through 15 significant digits so that 2.675, stored slightly below that value in binary,
// still reads as 2675 and rounds to 2.68. Infinity and NaN come back as zero digits.
Digits digitsOfDouble(double v)
{
    v = std::fabs(v);
    if (v == 0 || !std::isfinite(v))
        return {};
    // 15 significant digits, as much as a Double holds reliably.
    const QString s = QString::number(v, 'e', 14);
    const qsizetype e = s.indexOf(u'e');
    Digits d;
    // The text has the form "2.50000000000000e+02": the digits are taken from both sides of the
    // point. Its exponent counts from behind the first digit while Digits counts from before it,
    // hence the added one: 250 becomes "25" with exponent 3.
    d.digits = s.left(1) + s.mid(2, e - 2);
    d.exponent = s.mid(e + 1).toInt() + 1;
    normalize(d);
    return d;
}

// Currency and Decimal go through their exact decimal text. Other types pass through a double and
// so keep 15 digits at most.
Digits digitsOf(const Variant &v)
{
    switch (v.vt()) {
    case vbCurrency: {
        const int64_t scaled = v.currencyValue().scaled;
        // Negating in unsigned arithmetic also works for the smallest int64_t, whose magnitude
        // does not fit the signed type.
        const uint64_t mag = scaled < 0 ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
        // The scaled integer counts ten-thousandths. Padding to five characters leaves a digit
        // before the point: 5 becomes "00005", then "0.0005".
        QString text = QString::number(mag).rightJustified(5, u'0');
        text.insert(text.size() - 4, u'.');
        return digitsOfText(text);
    }
    case vbDecimal:
        return digitsOfText(v.decimalValue().toInvariantString());
    default:
        return digitsOfDouble(CDbl(v));
    }
}

// Supplies the sign that Digits leaves out. A Decimal zero with its negative flag set does not
// count as negative.
bool isNegative(const Variant &v)
{
    switch (v.vt()) {
    case vbCurrency:
        return v.currencyValue().scaled < 0;
    case vbDecimal:
        return v.decimalValue().negative && !v.decimalValue().isZero();
    default:
        return CDbl(v) < 0;
    }
}

// Rounds half away from zero on the magnitude. 2.5 to no decimals is "25" with exponent 1, so one
// digit is kept, the next is 5 and the result is 3.
void roundTo(Digits &d, int decimals)
{
    // The number of leading digits that survive. It can be 0 while the value still rounds up: 0.5
    // to no decimals keeps nothing, sees the 5 and becomes 1.
    const int keep = d.exponent + decimals;
    // The first digit lies beyond the one that decides the rounding, as with 0.04 to no decimals,
    // so the result is zero.
    if (keep < 0) {
        d = {};
        return;
    }
    if (keep >= d.digits.size())
        return;
    const bool up = d.digits[keep] >= u'5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (d.digits[i] == u'9') {
                d.digits[i] = u'0';
            } else {
                d.digits[i] = QChar(d.digits[i].unicode() + 1);
                break;
            }
        }
        // The carry ran out of digits. 9.96 to one decimal keeps "99", which turns into "00"; the
        // new "1" in front and the higher exponent make it 10.
        if (i < 0) {
            d.digits.prepend(u'1');
            ++d.exponent;
        }
    }
    normalize(d);
}

// Puts back the trailing zeros that normalize removed: 1200 is held as "12" with exponent 4. A
// value below one has no integer digits at all, which lets "#.##" show no leading zero.
QString integerDigits(const Digits &d)
{
    if (d.exponent <= 0)
        return QString();
    return d.digits.left(d.exponent).leftJustified(d.exponent, u'0');
}

// Cuts without rounding, so roundTo has to run first with the same count.
QString fractionDigits(const Digits &d, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        // A negative position is a zero between the point and the first digit: 0.05 has exponent
        // -1, so two places read positions -1 and 0 and give "05".
        const int pos = d.exponent + i;
        out += (pos >= 0 && pos < d.digits.size()) ? d.digits[pos] : u'0';
    }
    return out;
}

// ---------------------------------------------------------------- sections and literals

// Splits at ";" outside quotes and escapes.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && c == u'\\' && i + 1 < format.size()) {
            // The backslash stays in the section because the pattern walkers resolve it later.
            // Taking the next character along with it keeps an escaped quote or semicolon from
            // acting here.
            current += c;
            current += format[++i];
            continue;
        }
        if (!quoted && c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // The last section is added even when empty, so the result has at least one entry and callers
    // may read sections[0] unchecked.
    sections << current;
    return sections;
}

// Calls `visit(ch, literal)` for each character with quotes and escapes resolved.
// Visits every character that shows, with whether it is literal and where it stands in the pattern.
template<typename F> void walkPatternAt(const QString &pattern, F &&visit)
{
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        // Tested before the backslash, so inside quotes a backslash is ordinary text, as it is in
        // splitSections.
        if (quoted) {
            visit(c, true, i);
        } else if (c == u'\\') {
            // A backslash that ends the pattern shows nothing.
            if (i + 1 < pattern.size()) {
                ++i;
                // The position passed on is that of the escaped character, not of its backslash.
                visit(pattern[i], true, i);
            }
        } else {
            visit(c, false, i);
        }
    }
}

template<typename F> void walkPattern(const QString &pattern, F &&visit)
{
    walkPatternAt(pattern, [&](QChar c, bool literal, qsizetype) { visit(c, literal); });
}

// Placeholders count as plain text here too, so a fourth section of "0" shows "0" for Null.
QString literalText(const QString &section)
{
    QString out;
    walkPattern(section, [&](QChar c, bool) { out += c; });
    return out;
}

enum class PatternClass { None, Number, Date, Text };

bool isDateLetter(QChar c)
{
    switch (c.toLower().unicode()) {
    case 'd':
    case 'm':
    case 'y':
    case 'h':
    case 'n':
    case 's':
    case 'w':
    case 'q':
    case 'c':
    case 't':
        return true;
    default:
        return false;
    }
}

// The class follows a fixed rank of number, date, text, while the flags report everything found so
// that Format can overrule the rank. "yyyy-mm-dd 00:00" is classed as a number with hasDate set.
PatternClass classify(const QString &section, bool *hasNumber, bool *hasDate, bool *hasText)
{
    *hasNumber = *hasDate = *hasText = false;
    QString plain;
    // Literals become a null character instead of vanishing, so quoted letters don't count and the
    // characters around them don't join up into "a/p".
    walkPattern(section, [&](QChar c, bool literal) { plain += literal ? QChar(0) : c; });
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        if (c == u'0' || c == u'#')
            *hasNumber = true;
        else if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!')
            *hasText = true;
        else if (isDateLetter(c) || plain.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0)
            *hasDate = true;
    }
    if (*hasNumber)
        return PatternClass::Number;
    if (*hasDate)
        return PatternClass::Date;
    if (*hasText)
        return PatternClass::Text;
    return PatternClass::None;
}

// ---------------------------------------------------------------- numbers

struct NumberPattern
{
    enum Kind { Digit0, DigitHash, Point, Exponent, Literal };
    struct Item
    {
        Kind kind;
        QChar ch; // the literal, or the exponent's sign character
        bool inFraction = false;
        bool inExponent = false;
    };
    // Kept in pattern order, because formatNumberSection writes its output by walking this list
    // once.
    std::vector<Item> items;
    // Counts the placeholders before the point; those of the exponent are left out.
    int integerPlaces = 0;
    // The fraction is shown at least up to its last "0" and at most up to its last placeholder:
    // "0.0#0#" gives 3 and 4.
    int minFraction = 0;
    int maxFraction = 0;
    int minExponentDigits = 0;
    bool grouping = false;
    // How many times the value is divided by a thousand before rounding.
    int scaleThousands = 0;
    bool percent = false;
    bool scientific = false;
    bool hasPoint = false;
};

NumberPattern parseNumberPattern(const QString &section)
{
    NumberPattern p;
    std::vector<std::pair<QChar, bool>> chars;
    walkPattern(section, [&](QChar c, bool literal) { chars.push_back({c, literal}); });

    bool fraction = false;
    bool exponent = false;
    int pendingCommas = 0; // commas after the last integer placeholder seen so far
    for (size_t i = 0; i < chars.size(); ++i) {
        const auto [c, literal] = chars[i];
        using K = NumberPattern::Kind;
        if (literal) {
            p.items.push_back({K::Literal, c});
            continue;
        }
        if (c == u'0' || c == u'#') {
            const K kind = c == u'0' ? K::Digit0 : K::DigitHash;
            p.items.push_back({kind, c, fraction, exponent});
            // Digits after the exponent sign set only the exponent's width, so they must not count
            // as integer or fraction places.
            if (exponent) {
                if (kind == K::Digit0)
                    ++p.minExponentDigits;
            } else if (fraction) {
                ++p.maxFraction;
                if (kind == K::Digit0)
                    p.minFraction = p.maxFraction;
            } else {
                // A comma groups only when it has integer placeholders on both sides, as in
                // "#,##0". One before the first placeholder is forgotten when the counter is
                // reset.
                if (pendingCommas > 0 && p.integerPlaces > 0)
                    p.grouping = true;
                pendingCommas = 0;
                ++p.integerPlaces;
            }
        } else if (c == u'.' && !fraction && !exponent) {
            fraction = true;
            p.hasPoint = true;
            p.items.push_back({K::Point, c});
        } else if (c == u',' && !fraction && !exponent) {
            // Commas of the integer part produce no item, since the separators are written with
            // the digits. After the point or in the exponent a comma falls through to the last
            // branch and shows as it stands.
            ++pendingCommas;
        } else if (c == u'%') {
            p.percent = true;
            p.items.push_back({K::Literal, c});
        } else if ((c == u'E' || c == u'e') && !exponent && i + 1 < chars.size() && !chars[i + 1].second &&
                   (chars[i + 1].first == u'+' || chars[i + 1].first == u'-')) {
            // An "E" starts an exponent only with an unquoted sign right behind it; otherwise it
            // is a literal. The sign is consumed here as well, so that it does not show up a
            // second time as a literal.
            exponent = true;
            fraction = false;
            p.scientific = true;
            p.items.push_back({K::Literal, c});
            p.items.push_back({K::Exponent, chars[i + 1].first});
            ++i;
        } else {
            p.items.push_back({K::Literal, c});
        }
    }
    // Commas right of the last integer placeholder divide by a thousand each.
    if (p.integerPlaces > 0 || p.hasPoint) {
        // Counts the commas between the last integer placeholder and the point. Each further
        // placeholder resets the count, so "#,##0,," yields 2 and 1234567 shows as 1.
        int trailing = 0;
        bool seenPlace = false;
        bool done = false;
        walkPattern(section, [&](QChar c, bool literal) {
            if (done || literal)
                return;
            if (c == u'.' || c == u'E' || c == u'e') {
                done = true;
            } else if (c == u'0' || c == u'#') {
                seenPlace = true;
                trailing = 0;
            } else if (c == u',' && seenPlace) {
                ++trailing;
            }
        });
        p.scaleThousands = trailing;
    }
    return p;
}

// Formats the magnitude only. The caller decides through negativeSign whether a minus may appear,
// because a section written for negative values brings its own marks.
QString formatNumberSection(const Variant &value, const QString &section, bool negativeSign)
{
    const NumberPattern p = parseNumberPattern(section);
    const QLocale locale = userLocale();
    Digits d = digitsOf(value);
    // Percent and thousands only move the decimal point, so they add no binary error: 0.125 goes
    // from exponent 0 to 2 and reads 12.5. Zero is left alone to keep its exponent at 0.
    if (!d.isZero()) {
        if (p.percent)
            d.exponent += 2;
        d.exponent -= 3 * p.scaleThousands;
    }

    int exponentValue = 0;
    const int integerPlaces = p.integerPlaces > 0 ? p.integerPlaces : (p.scientific ? 1 : 0);
    if (p.scientific) {
        if (!d.isZero()) {
            // Moves the point behind the integer places and notes how far it went. 12345 under
            // "0.00E+00" has exponent 5, so the exponent shown is 4 and the digits read 1.2345,
            // rounded to 1.23.
            exponentValue = d.exponent - integerPlaces;
            d.exponent = integerPlaces;
            roundTo(d, p.maxFraction);
            // Rounding can add an integer digit. 9999 under "0.00E+00" goes from 9.999 to 10,
            // which is brought back to 1.00 with the exponent raised from 3 to 4.
            if (d.exponent > integerPlaces) {
                ++exponentValue;
                d.exponent = integerPlaces;
            }
        }
    } else {
        roundTo(d, p.maxFraction);
    }

    const QString intDigits = integerDigits(d);
    QString fracDigits = fractionDigits(d, p.maxFraction);
    // Drops zeros that only "#" places would show: 1.5 under "0.0##" starts as "500" and ends as
    // "5".
    while (fracDigits.size() > p.minFraction && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);

    // Placeholders take the digits from the right; the leftmost one also takes any digits left over.
    int zeroPlaces = 0;
    {
        int placeIndex = 0;
        for (const auto &item : p.items)
            if (!item.inFraction && !item.inExponent &&
                (item.kind == NumberPattern::Digit0 || item.kind == NumberPattern::DigitHash)) {
                // From the leftmost "0" on, every integer place must show a digit. "#,#00" has
                // four places with the first "0" at index 2, so two digits are the minimum and 5
                // shows as "05".
                if (item.kind == NumberPattern::Digit0 && zeroPlaces == 0)
                    zeroPlaces = integerPlaces - placeIndex;
                ++placeIndex;
            }
    }
    QString shown = intDigits;
    if (shown.size() < zeroPlaces)
        shown = shown.rightJustified(zeroPlaces, u'0');

    QString out;
    const QString group = locale.groupSeparator();
    auto emitDigits = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            out += shown[k];
            // Separators depend on the distance from the right end of the number, not on the
            // placeholders. Digits beyond the pattern's places are therefore grouped too, and the
            // last digit gets no separator.
            const qsizetype fromRight = shown.size() - 1 - k;
            if (p.grouping && fromRight > 0 && fromRight % 3 == 0)
                out += group;
        }
    };

    int place = 0;
    int fractionPlace = 0;
    int exponentPlace = 0;
    bool integerDone = integerPlaces > 0;
    const QString exponentDigits =
        QString::number(std::abs(exponentValue)).rightJustified(std::max(p.minExponentDigits, 1), u'0');
    if (!integerDone && !p.hasPoint)
        integerDone = true; // a pattern of literals only shows no digits
    for (const auto &item : p.items) {
        switch (item.kind) {
        case NumberPattern::Digit0:
        case NumberPattern::DigitHash:
            if (item.inExponent) {
                // The first exponent placeholder writes the whole exponent and the others nothing,
                // so "E+00" can still show "E+123".
                if (exponentPlace++ == 0)
                    out += exponentDigits;
            } else if (item.inFraction) {
                // The fraction may have been shortened above, in which case the remaining
                // placeholders show nothing.
                if (fractionPlace < fracDigits.size())
                    out += fracDigits[fractionPlace];
                ++fractionPlace;
            } else {
                // The index in shown of the digit that belongs to this place, negative when the
                // number is too short. 12345 under "00" has offset 3 at the first place, which
                // writes "1234", and the second place writes "5". Working place by place keeps
                // literals between the digits, as in "000-0000".
                const qsizetype offset = shown.size() - (integerPlaces - place);
                if (place == 0)
                    emitDigits(0, std::max<qsizetype>(offset + 1, 0));
                else if (offset >= 0)
                    emitDigits(offset, offset + 1);
                ++place;
            }
            break;
        case NumberPattern::Point:
            if (!integerDone) {
                // ".00" still shows the integer digits, before the point.
                emitDigits(0, shown.size());
                integerDone = true;
            }
            // Shown whenever the pattern has a point, even with no fraction digits behind it: 5
            // under "0.##" gives "5.".
            out += locale.decimalPoint();
            break;
        case NumberPattern::Exponent:
            // A negative exponent shows its minus under both signs, while a plus shows only if the
            // pattern asks for one with "E+".
            if (exponentValue < 0)
                out += u'-';
            else if (item.ch == u'+')
                out += u'+';
            break;
        case NumberPattern::Literal:
            out += item.ch;
            break;
        }
    }
    // Judged on the finished text, after rounding, so -0.001 under "0.00" shows "0.00" without a
    // minus. When the minus is used it goes before leading literals too: -5 under "$0" gives
    // "-$5".
    const bool allZero = !std::any_of(out.begin(), out.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (negativeSign && !allZero)
        out.prepend(locale.negativeSign());
    return out;
}

// Picks among up to four sections: positive, negative, zero and Null. An empty negative or zero
// section falls back to the first, and there a negative value gets its minus sign.
QString formatNumber(const Variant &value, const QStringList &sections)
{
    if (value.isNull())
        return sections.size() >= 4 ? literalText(sections[3]) : QString();
    const bool negative = isNegative(value);
    // Zero is decided on the value before rounding, so 0.001 under "0;-0;none" still uses the
    // first section and shows "0".
    const bool zero = digitsOf(value).isZero();
    if (negative && sections.size() >= 2 && !sections[1].isEmpty())
        return formatNumberSection(value, sections[1], false);
    if (zero && sections.size() >= 3 && !sections[2].isEmpty())
        return formatNumberSection(value, sections[2], false);
    return formatNumberSection(value, sections[0], negative);
}

// ---------------------------------------------------------------- dates

QChar separatorOf(const QString &qtPattern, QChar fallback)
{
    // Letters, spaces and quoted words are skipped to reach the first mark, so "dd.MM.yyyy" gives
    // ".". A pattern without such a mark uses the fallback.
    bool quoted = false;
    for (QChar c : qtPattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// The locale's date or time pattern in this function's own pattern language.
QString patternOfLocale(const QString &qtPattern, bool fourDigitYear)
{
    QString out;
    const qsizetype n = qtPattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = qtPattern[i];
        if (c == u'\'') {
            qsizetype end = i + 1;
            QString lit;
            while (end < n) {
                if (qtPattern[end] == u'\'') {
                    // Within quoted text a doubled quote stands for one apostrophe and does not
                    // end the text.
                    if (end + 1 < n && qtPattern[end + 1] == u'\'') {
                        lit += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                lit += qtPattern[end++];
            }
            // Two quotes with nothing between them are Qt's way of writing an apostrophe, so an
            // escaped one is put out instead of an empty quoted text.
            out += lit.isEmpty() ? QStringLiteral("\\'") : u'"' + lit + u'"';
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && qtPattern[i + run] == c)
            ++run;
        switch (c.unicode()) {
        case 'M':
            out += QString(std::min<qsizetype>(run, 4), u'm');
            break;
        case 'm':
            // Minutes become "n", which has no second meaning, while "m" would have to be told
            // apart from the month by its neighbours.
            out += QString(std::min<qsizetype>(run, 2), u'n');
            break;
        case 'H':
        case 'h':
            // Both cases of the hour letter come out the same, because formatDate chooses the
            // 12-hour clock from the AM/PM marker.
            out += QString(std::min<qsizetype>(run, 2), u'h');
            break;
        case 'y':
            out += (run <= 2 && !fourDigitYear) ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'A':
        case 'a':
            // A following "P" belongs to the same marker and is stepped over with it.
            if (i + 1 < n && (qtPattern[i + 1] == u'P' || qtPattern[i + 1] == u'p'))
                ++run;
            out += QStringLiteral("AM/PM");
            break;
        case 't':
        case 'z':
            // Time zone and milliseconds have no letter in this pattern language. They are dropped
            // along with the space before them, and for milliseconds also the point, so that
            // "ss.zzz" leaves "ss".
            while (out.endsWith(u' ') || (c == u'z' && out.endsWith(u'.')))
                out.chop(1);
            break;
        default:
            out += qtPattern.mid(i, run);
        }
        i += run;
    }
    return out.trimmed();
}

// Weekday 1..7 counted from the first day of the week (1 Sunday .. 7 Saturday).
int weekdayFrom(const QDate &date, int firstDay)
{
    // Qt numbers Monday 1 to Sunday 7. The remainder turns Sunday into 0, and adding one makes it
    // 1 and Monday 2.
    const int absolute = date.dayOfWeek() % 7 + 1; // 1 Sunday
    // Adding 7 keeps the remainder from going negative. Wednesday is 4, so with weeks from Monday
    // (2) it becomes 9 % 7 + 1 = 3.
    return (absolute - firstDay + 7) % 7 + 1;
}

// Starts from the week that contains 1 January, whose first day may lie in December, and moves on
// one week if the rule does not accept it as the first.
QDate firstWeekStart(int year, int firstDay, int rule)
{
    const QDate jan1(year, 1, 1);
    const int offset = weekdayFrom(jan1, firstDay) - 1;
    const QDate start = jan1.addDays(-offset);
    switch (rule) {
    case vbFirstFourDays:
        // 7 - offset is the number of that week's days in the new year. If 1 January is a Friday
        // and weeks start on Monday, the offset is 4 and only three days remain, so week 1 starts
        // the next Monday.
        return 7 - offset >= 4 ? start : start.addDays(7);
    case vbFirstFullWeek:
        return offset == 0 ? start : start.addDays(7);
    default:
        return start;
    }
}

// Days at either end of a year can belong to a neighbouring year's weeks. Take 31 December on a
// Tuesday, weeks from Monday and the four-day rule: the next 1 January has offset 2, so that week
// starts on 30 December and the result is 1.
int weekOfYear(const QDate &date, int firstDay, int rule)
{
    QDate start = firstWeekStart(date.year(), firstDay, rule);
    if (date < start)
        start = firstWeekStart(date.year() - 1, firstDay, rule);
    else if (const QDate next = firstWeekStart(date.year() + 1, firstDay, rule); date >= next)
        start = next;
    return int(start.daysTo(date) / 7) + 1;
}

struct DateToken
{
    QString text; // a run of one letter in lower case, an AM/PM form as written, or a literal
    bool literal = false;
    qsizetype pos = 0; // where the token starts in the pattern
};

// Cuts a date section into letter runs, markers, separators and single literal characters. Runs
// ignore case, so "Mm" is one token "mm", while markers keep theirs because ampmText copies it.
std::vector<DateToken> tokenizeDate(const QString &section)
{
    std::vector<DateToken> tokens;
    struct Char
    {
        QChar c;
        bool literal;
        qsizetype pos;
    };
    std::vector<Char> chars;
    walkPatternAt(section, [&](QChar c, bool literal, qsizetype pos) { chars.push_back({c, literal, pos}); });
    auto plainAt = [&](size_t i, QLatin1String what) {
        // Rejects a marker that would run past the end. The loop below also refuses literal
        // characters, so quoted text can't form one.
        if (i + what.size() > chars.size())
            return false;
        for (qsizetype k = 0; k < what.size(); ++k)
            if (chars[i + k].literal || chars[i + k].c.toLower() != QChar(what[k]))
                return false;
        return true;
    };
    for (size_t i = 0; i < chars.size();) {
        const auto [c, literal, pos] = chars[i];
        if (literal) {
            tokens.push_back({QString(c), true, pos});
            ++i;
            continue;
        }
        // A marker is taken as a whole, so that the "m" letters inside it are not read as months.
        for (QLatin1String marker : {QLatin1String("am/pm"), QLatin1String("a/p"), QLatin1String("ampm")}) {
            if (plainAt(i, marker)) {
                QString written;
                for (qsizetype k = 0; k < marker.size(); ++k)
                    written += chars[i + k].c;
                tokens.push_back({written, false, pos});
                i += marker.size();
                // A continue here would only go on with the marker loop, so the jump is needed to
                // reach the next token.
                goto next;
            }
        }
        if (isDateLetter(c)) {
            size_t run = 1;
            while (i + run < chars.size() && !chars[i + run].literal &&
                   chars[i + run].c.toLower() == c.toLower())
                ++run;
            tokens.push_back({QString(run, c.toLower()), false, pos});
            i += run;
            continue;
        }
        // Only "/" and ":" stay open for replacement by the locale's separators. Other characters
        // without a meaning are literal.
        tokens.push_back({QString(c), c != u'/' && c != u':', pos});
        ++i;
    next:;
    }
    return tokens;
}

// Returns the day and stores the time of day in the time argument. A value that oleDateToParts
// refuses raises an error.
QDate dateOf(double oleDate, QTime &time)
{
    QDate date;
    if (!oleDateToParts(oleDate, date, time))
        raiseError(vbErr::InvalidProcedureCall);
    return date;
}

QString ampmText(const QString &written, bool pm)
{
    const QString lower = written.toLower();
    QString text;
    // This form takes the locale's own texts, and the case in the pattern has no effect on it.
    if (lower == QLatin1String("ampm"))
        return pm ? userLocale().pmText() : userLocale().amText();
    if (lower == QLatin1String("a/p"))
        text = pm ? QStringLiteral("P") : QStringLiteral("A");
    else
        text = pm ? QStringLiteral("PM") : QStringLiteral("AM");
    // The marker shows in the case it is written in.
    const QString source = pm ? written.mid(lower.indexOf(u'/') + 1) : written;
    // For the afternoon the comparison starts behind the slash, so each half sets its own case:
    // "AM/pm" shows "AM" or "pm".
    for (qsizetype k = 0; k < text.size() && k < source.size(); ++k)
        if (source[k].isLower())
            text[k] = text[k].toLower();
    return text;
}

// "m" or "mm" right after an hour or right before seconds means minutes, not the month.
bool isMinuteToken(const std::vector<DateToken> &tokens, size_t i)
{
    // The length limit matters for the neighbours too: a run of three or more letters is not taken
    // as hours or seconds.
    auto isTimeToken = [](const DateToken &t, QChar letter) {
        return !t.literal && t.text.size() <= 2 && t.text[0] == letter;
    };
    if (tokens[i].literal || tokens[i].text[0] != u'm' || tokens[i].text.size() > 2)
        return false;
    // Only the nearest token that is neither a literal nor ":" decides. In "mm/dd hh:mm" the first
    // "mm" meets "/" and stays the month, and the second finds the hour before it. Testing before
    // decrementing lets the unsigned index reach 0 without wrapping.
    for (size_t k = i; k-- > 0;)
        if (!tokens[k].literal && tokens[k].text != QLatin1String(":")) {
            if (isTimeToken(tokens[k], u'h'))
                return true;
            break;
        }
    for (size_t k = i + 1; k < tokens.size(); ++k)
        if (!tokens[k].literal && tokens[k].text != QLatin1String(":"))
            return isTimeToken(tokens[k], u's');
    return false;
}

QString formatDate(double oleDate, const QString &section, int firstDay, int weekRule)
{
    const QLocale locale = userLocale();
    // Anything outside 1 to 7 means the locale's first day. Qt's Monday (1) becomes 2 and its
    // Sunday (7) becomes 1, the numbering that weekdayFrom expects.
    if (firstDay < 1 || firstDay > 7)
        firstDay = locale.firstDayOfWeek() % 7 + 1;
    // Locales do not say which week is the first; those that start the week on Monday count weeks
    // the ISO way, the others from 1 January.
    if (weekRule < 1 || weekRule > 3)
        weekRule = locale.firstDayOfWeek() == Qt::Monday ? vbFirstFourDays : vbFirstJan1;
    QTime time;
    const QDate date = dateOf(oleDate, time);
    std::vector<DateToken> tokens = tokenizeDate(section);

    auto isMarker = [](const QString &s) {
        // The length test keeps the lone "/" separator from passing as a marker.
        return (s.size() >= 3 && s.contains(u'/')) ||
               s.compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0;
    };
    bool twelveHour = false;
    // A marker changes the hours wherever it stands, including those before it, so the tokens are
    // searched before anything is written.
    for (const DateToken &t : tokens)
        if (!t.literal && isMarker(t.text))
            twelveHour = true;

    const QChar dateSep = separatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    const QChar timeSep = separatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    const bool pm = time.hour() >= 12;

    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const DateToken &t = tokens[i];
        if (t.literal) {
            out += t.text;
            continue;
        }
        const QString &s = t.text;
        if (s == QLatin1String("/")) {
            out += dateSep;
        } else if (s == QLatin1String(":")) {
            out += timeSep;
        } else if (isMarker(s)) {
            out += ampmText(s, pm);
        } else if (s[0] == u'd') {
            switch (s.size()) {
            case 1:
                out += QString::number(date.day());
                break;
            case 2:
                out += QString::number(date.day()).rightJustified(2, u'0');
                break;
            case 3:
                out += locale.standaloneDayName(date.dayOfWeek(), QLocale::ShortFormat);
                break;
            case 4:
                out += locale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat);
                break;
            case 5:
                // Cutting toward zero removes the time and keeps the day for negative values as
                // well: -1.25 is six o'clock on day -1, and rounding down would move it to day -2.
                out += formatDate(std::trunc(oleDate), namedDatePattern(QStringLiteral("Short Date")),
                                  firstDay, weekRule);
                break;
            default:
                out += formatDate(std::trunc(oleDate), namedDatePattern(QStringLiteral("Long Date")),
                                  firstDay, weekRule);
                break;
            }
        } else if (s[0] == u'm') {
            // The same letter serves month and minutes, so the neighbouring tokens are checked
            // before the length is looked at.
            if (isMinuteToken(tokens, i)) {
                out += QString::number(time.minute()).rightJustified(int(s.size()), u'0');
            } else {
                switch (s.size()) {
                case 1:
                    out += QString::number(date.month());
                    break;
                case 2:
                    out += QString::number(date.month()).rightJustified(2, u'0');
                    break;
                case 3:
                    out += locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
                    break;
                default:
                    out += locale.standaloneMonthName(date.month(), QLocale::LongFormat);
                    break;
                }
            }
        } else if (s[0] == u'y') {
            // A single "y" is the day of the year, two or three give the year in two digits and
            // longer runs give four.
            if (s.size() == 1)
                out += QString::number(date.dayOfYear());
            else if (s.size() <= 3)
                out += QString::number(date.year() % 100).rightJustified(2, u'0');
            else
                out += QString::number(date.year()).rightJustified(4, u'0');
        } else if (s[0] == u'h' || s[0] == u'n' || s[0] == u's') {
            int v = s[0] == u'h' ? time.hour() : s[0] == u'n' ? time.minute() : time.second();
            if (s[0] == u'h' && twelveHour) {
                // On the 12-hour clock 13 becomes 1, and both midnight and noon turn into 0 and
                // are shown as 12.
                v %= 12;
                if (v == 0)
                    v = 12;
            }
            // Two digits is the widest padding, however long the run is.
            out += QString::number(v).rightJustified(std::min<int>(int(s.size()), 2), u'0');
        } else if (s[0] == u'w') {
            out += QString::number(s.size() == 1 ? weekdayFrom(date, firstDay)
                                                 : weekOfYear(date, firstDay, weekRule));
        } else if (s[0] == u'q') {
            // Integer division puts three months in each quarter: May gives (5 - 1) / 3 + 1 = 2.
            out += QString::number((date.month() - 1) / 3 + 1);
        } else if (s[0] == u'c') {
            out += localeDateText(oleDate, locale);
        } else if (s[0] == u't') {
            // Exactly five letters ask for the long time. Any other run of "t" is shown as text.
            if (s.size() == 5)
                out += formatDate(oleDate, namedDatePattern(QStringLiteral("Long Time")), firstDay, weekRule);
            else
                out += s;
        } else {
            out += s;
        }
    }
    return out;
}

// ---------------------------------------------------------------- texts

QString formatText(const QString &value, const QString &section)
{
    struct Item
    {
        QChar ch;
        bool placeholder;
    };
    std::vector<Item> items;
    bool fromLeft = false;
    int caseMode = 0; // -1 lower, 1 upper
    // "!", "<" and ">" act on the whole text from wherever they stand and are not shown
    // themselves.
    walkPattern(section, [&](QChar c, bool literal) {
        if (!literal && (c == u'@' || c == u'&'))
            items.push_back({c, true});
        else if (!literal && c == u'!')
            fromLeft = true;
        else if (!literal && c == u'<')
            caseMode = -1;
        else if (!literal && c == u'>')
            caseMode = 1;
        else
            items.push_back({c, false});
    });
    QString text = caseMode < 0 ? value.toLower() : caseMode > 0 ? value.toUpper() : value;

    QString out;
    if (fromLeft) {
        qsizetype next = 0;
        for (const Item &item : items) {
            // Once the text runs out, "@" leaves a space and "&" leaves nothing.
            if (!item.placeholder)
                out += item.ch;
            else if (next < text.size())
                out += text[next++];
            else if (item.ch == u'@')
                out += u' ';
        }
        // Text beyond the placeholders is kept and follows the last item: "12345" under "!@@-@@"
        // gives "12-345".
        out += text.mid(next);
    } else {
        // By default the placeholders fill from the right, so both list and text are walked
        // backwards. "12345" under "@@-@@" gives "123-45", and "ab" under "@@@" gets its space in
        // front.
        qsizetype next = text.size();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (!it->placeholder)
                out.prepend(it->ch);
            else if (next > 0)
                out.prepend(text[--next]);
            else if (it->ch == u'@')
                out.prepend(u' ');
        }
        out.prepend(text.left(next));
    }
    return out;
}

// ---------------------------------------------------------------- values

// The value as a number for a number format; nullopt for a text that is no number.
std::optional<Variant> asNumber(const Variant &value)
{
    switch (value.vt()) {
    case vbString:
        if (!IsNumeric(value))
            return std::nullopt;
        return Variant(CDbl(value));
    case vbBoolean:
        // True counts as -1, the same value asDate gives it.
        return Variant(int16_t(value.boolValue() ? -1 : 0));
    case vbDate:
        return Variant(value.dateValue());
    default:
        if (value.isNumericType())
            return value;
        return std::nullopt;
    }
}

std::optional<double> asDate(const Variant &value)
{
    switch (value.vt()) {
    case vbDate:
        return value.dateValue();
    case vbString:
        // Tried before the number, so a text that could be read both ways is taken as a date. A
        // plain number is then used as a day count.
        if (auto parts = parseLocaleDate(value.stringValue(), userLocale()))
            return parts->value();
        if (auto n = parseLocaleNumber(value.stringValue(), userLocale()))
            return *n;
        return std::nullopt;
    case vbBoolean:
        return value.boolValue() ? -1.0 : 0.0;
    default:
        if (value.isNumericType())
            return CDbl(value);
        return std::nullopt;
    }
}

// Empty and Null both show as an empty text, and they are caught here before CStr is called.
QString plainText(const Variant &value)
{
    if (value.isEmpty() || value.isNull())
        return QString();
    return CStr(value);
}

bool isNamed(const QString &format, const char *name)
{
    return format.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

// Returns an empty string for a name it does not know, which Format uses to tell whether a name is
// a date format. The short date gets a four-digit year whatever the locale's pattern says, while
// the long date keeps the locale's length.
QString namedDatePattern(const QString &name)
{
    const QLocale locale = userLocale();
    if (name.compare(QLatin1String("Short Date"), Qt::CaseInsensitive) == 0)
        return patternOfLocale(locale.dateFormat(QLocale::ShortFormat), true);
    if (name.compare(QLatin1String("Long Date"), Qt::CaseInsensitive) == 0)
        return patternOfLocale(locale.dateFormat(QLocale::LongFormat), false);
    if (name.compare(QLatin1String("Medium Date"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("dd-mmm-yy");
    if (name.compare(QLatin1String("Long Time"), Qt::CaseInsensitive) == 0)
        return patternOfLocale(locale.timeFormat(QLocale::LongFormat), false);
    if (name.compare(QLatin1String("Medium Time"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("hh:nn AM/PM");
    if (name.compare(QLatin1String("Short Time"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("hh:nn");
    return QString();
}

// Gives the index of each "m" that means minutes, counted in the pattern as written, quotes and
// backslashes included. "hh:mm" gives 3 and 4.
QList<qsizetype> dateMinutePositions(const QString &pattern)
{
    QList<qsizetype> positions;
    const std::vector<DateToken> tokens = tokenizeDate(pattern);
    for (size_t i = 0; i < tokens.size(); ++i)
        if (isMinuteToken(tokens, i))
            for (qsizetype k = 0; k < tokens[i].text.size(); ++k)
                positions.append(tokens[i].pos + k);
    return positions;
}

// Builds a number pattern for the bare amount and sets the result into the locale's currency
// layout. Null and Empty give an empty text, while other values that are no number raise a type
// mismatch.
QString FormatCurrency(const Variant &value, int numDigitsAfterDecimal, int includeLeadingDigit,
                       int useParensForNegativeNumbers, int groupDigits)
{
    if (value.isNull() || value.isEmpty())
        return QString();
    const std::optional<Variant> number = asNumber(value);
    if (!number)
        raiseError(vbErr::TypeMismatch);
    const QLocale locale = userLocale();
    // A negative count stands for the default of two decimals.
    const int digits = numDigitsAfterDecimal < 0 ? 2 : numDigitsAfterDecimal;
    QString pattern = groupDigits == 0 ? QStringLiteral("0") : QStringLiteral("#,##0");
    // With "#" as the last integer place, 0.5 shows as ".50" instead of "0.50".
    if (includeLeadingDigit == 0)
        pattern = groupDigits == 0 ? QStringLiteral("#") : QStringLiteral("#,###");
    if (digits > 0)
        pattern += u'.' + QString(digits, u'0');
    const QString amount = formatNumberSection(*number, pattern, false);
    // An amount that rounds to nothing uses the positive layout: -0.001 shows as 0.00 with neither
    // minus nor parentheses.
    const bool negative = isNegative(*number) && amount.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // The locale's own placement of symbol and sign, with our digits in place of the "1".
    const QString positiveShape = locale.toCurrencyString(1.0, QString(), 0);
    QString shape = negative ? locale.toCurrencyString(-1.0, QString(), 0) : positiveShape;
    // -1 asks for parentheses and 0 forbids them, and any other value leaves the locale's negative
    // layout as it is.
    if (negative && useParensForNegativeNumbers == -1 && !shape.contains(u'('))
        shape = u'(' + positiveShape + u')';
    else if (negative && useParensForNegativeNumbers == 0 && shape.contains(u'('))
        shape = locale.negativeSign() + positiveShape;
    // The "1" marks where the amount belongs, so "$1" with "12.50" becomes "$12.50".
    shape.replace(shape.indexOf(u'1'), 1, amount);
    return shape;
}

// Named formats come first, then the written pattern. A value that does not fit the pattern, such
// as a word under "0.00", is returned as its plain text rather than as an error; only arrays and
// objects are refused outright.
QString Format(const Variant &value, const QString &format, int firstDayOfWeek, int firstWeekOfYear)
{
    if (value.isArray() || value.isObject())
        raiseError(vbErr::TypeMismatch);
    if (format.isEmpty())
        return plainText(value);

    // Names must be tested before the pattern is parsed, because their letters would otherwise be
    // read as placeholders: "Standard" contains "d", "s" and "t".
    if (isNamed(format, "General Date")) {
        const auto date = asDate(value);
        return date ? localeDateText(*date, userLocale()) : plainText(value);
    }
    // Running the pattern through Format again gives texts, Null and Empty the same treatment as
    // under a pattern written by hand.
    if (const QString datePattern = namedDatePattern(format); !datePattern.isEmpty())
        return Format(value, datePattern, firstDayOfWeek, firstWeekOfYear);

    const struct
    {
        const char *name;
        const char *pattern;
    } numberNames[] = {{"Fixed", "0.00"}, {"Standard", "#,##0.00"}, {"Percent", "0.00%"}};
    for (const auto &named : numberNames)
        if (isNamed(format, named.name))
            return Format(value, QString::fromLatin1(named.pattern), firstDayOfWeek, firstWeekOfYear);

    const struct
    {
        const char *name;
        const char *yes;
        const char *no;
    } switchNames[] = {{"Yes/No", "Yes", "No"}, {"True/False", "True", "False"}, {"On/Off", "On", "Off"}};
    for (const auto &named : switchNames) {
        if (!isNamed(format, named.name))
            continue;
        // Any number other than zero counts as yes. A text that is no number comes back unchanged,
        // and Null gives an empty text.
        const auto number = asNumber(value);
        if (!number || value.isNull())
            return plainText(value);
        return QString::fromLatin1(digitsOf(*number).isZero() ? named.no : named.yes);
    }
    if (isNamed(format, "Currency")) {
        const auto number = asNumber(value);
        return number ? FormatCurrency(*number) : plainText(value);
    }
    if (isNamed(format, "General Number")) {
        const auto number = asNumber(value);
        return number ? CStr(*number) : plainText(value);
    }

    // The first section alone decides how the value is treated; the later ones only supply
    // alternatives.
    const QStringList sections = splitSections(format);
    bool hasNumber, hasDate, hasText;
    PatternClass kind = classify(sections[0], &hasNumber, &hasDate, &hasText);
    // A date through a pattern with date letters shows its digits as they stand: "yyyy-mm-dd 00:00".
    if (kind == PatternClass::Number && hasDate && value.vt() == vbDate)
        kind = PatternClass::Date;

    // A string goes to the text formatter as soon as the first section holds any text placeholder,
    // even if digits or date letters rank higher there.
    if (kind == PatternClass::Text || (value.vt() == vbString && hasText)) {
        // Null and the empty string share the second section. Its placeholders have no text to
        // take, so it mostly shows its literals.
        if (value.isNull() || (value.vt() == vbString && value.stringValue().isEmpty()))
            return sections.size() >= 2 ? formatText(QString(), sections[1]) : QString();
        return formatText(plainText(value), sections[0]);
    }
    // Empty shows nothing under number and date patterns. Null goes on only for number patterns,
    // since those can have a fourth section for it.
    if (value.isEmpty() || (value.isNull() && kind != PatternClass::Number))
        return QString();
    if (kind == PatternClass::Date) {
        const auto date = asDate(value);
        return date ? formatDate(*date, sections[0], firstDayOfWeek, firstWeekOfYear) : plainText(value);
    }
    // Handled before the conversion to a number, so that Null reaches the choice of sections in
    // formatNumber.
    if (value.isNull())
        return formatNumber(value, sections);
    // Patterns made of literals alone also end up here: a number under them shows just the
    // literals, and a text that is no number shows itself.
    const auto number = asNumber(value);
    if (!number)
        return plainText(value);
    return formatNumber(*number, sections);
}
