/*
 * Carries a Variant from one type to another, reading and writing numbers and dates in a locale's
 * form. At the centre is changeType: numberOf turns the source into a Number that keeps Currency
 * and Decimal exact, then integerOf, currencyOf or decimalOf brings it to the target type. Texts
 * bound for Currency, Decimal or Date take another path, through parseLocaleDecimal and
 * parseLocaleDate, since a text read by numberOf becomes a Double. A value that can't be converted
 * makes changeType throw a ComError, while the parse functions answer with nullopt.
 */
#include "Conversions.h"

#include "ComError.h"
#include "Locale.h"

#include <QRegularExpression>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// The largest int64, which is the highest count of ten-thousandths a Currency can hold. The lower
// limit lies one further from zero, hence `-maxCurrencyScaled - 1` in the tests against it.
constexpr long double maxCurrencyScaled = 9223372036854775807.0L;

// [[noreturn]] here and on overflow() lets a switch case end with the call: no value has to be
// returned after it, and control can't run on into the next case.
[[noreturn]] void mismatch()
{
    raiseError(vbErr::TypeMismatch);
}

[[noreturn]] void overflow()
{
    raiseError(vbErr::Overflow);
}

// Takes in the non-breaking space (0xA0) and its narrow form (0x202F), which locales use inside
// and beside numbers and times. A line break is not blank here.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0xA0) || c == QChar(0x202F);
}

// ---- the intermediate numeric form of a source value ----

struct Number
{
    enum Kind { Int, Real, Cy, Dec } kind = Int;
    int64_t i = 0;
    double r = 0;
    int64_t cy = 0;
    Decimal dec;

    double toDouble() const
    {
        switch (kind) {
        case Int:
            return double(i);
        case Real:
            return r;
        case Cy:
            return double(cy) / 10000.0;
        case Dec:
            return dec.toDouble();
        }
        return 0;
    }
};

// Empty counts as 0, True as -1 and a date as its day number. A text is read by the locale and
// arrives as a Double, so digits past about the 15th can be lost. Null raises error 94, and a
// value with no numeric meaning, such as an array or an object, raises error 13.
Number numberOf(const Variant &v, const QLocale &locale)
{
    Number n;
    switch (v.vt()) {
    case vbEmpty:
        n.i = 0;
        return n;
    case vbNull:
        raiseError(vbErr::InvalidUseOfNull);
    case vbInteger:
        n.i = v.integerValue();
        return n;
    case vbLong:
        n.i = v.longValue();
        return n;
    case vbByte:
        n.i = v.byteValue();
        return n;
    case vbBoolean:
        n.i = v.boolValue() ? -1 : 0;
        return n;
    case vbSingle:
        n.kind = Number::Real;
        n.r = v.singleValue();
        return n;
    case vbDouble:
        n.kind = Number::Real;
        n.r = v.doubleValue();
        return n;
    case vbDate:
        n.kind = Number::Real;
        n.r = v.dateValue();
        return n;
    case vbCurrency:
        n.kind = Number::Cy;
        n.cy = v.currencyValue().scaled;
        return n;
    case vbDecimal:
        n.kind = Number::Dec;
        n.dec = v.decimalValue();
        return n;
    case vbString: {
        const auto parsed = parseLocaleNumber(v.stringValue(), locale);
        if (!parsed)
            mismatch();
        n.kind = Number::Real;
        n.r = *parsed;
        return n;
    }
    default:
        mismatch();
    }
}

// Rounds halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and then demands a result
// within lo..hi. As the range is tested after rounding, 32767.4 still fits an Integer, while
// 32767.5 rounds to 32768 and overflows.
int64_t integerOf(const Number &n, int64_t lo, int64_t hi)
{
    long double value;
    switch (n.kind) {
    case Number::Int:
        if (n.i < lo || n.i > hi)
            overflow();
        return n.i;
    case Number::Cy: {
        // The scaled value divided by 10,000, half to even.
        int64_t q = n.cy / 10000, r = n.cy % 10000;
        // C++ division cuts towards zero and gives the remainder the dividend's sign, so each sign
        // needs its own test. 25000 gives q 2 and r 5000 and stays 2; 35000 goes from 3 to 4, and
        // -35000 from -3 to -4.
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        if (q < lo || q > hi)
            overflow();
        return q;
    }
    case Number::Dec:
        value = n.dec.toDouble();
        break;
    default:
        value = n.r;
        break;
    }
    // NaN compares false with both limits, so it would slip past the range test below, and casting
    // it to an integer is undefined.
    if (std::isnan(double(value)))
        overflow();
    const long double rounded = std::nearbyint(value);
    if (rounded < lo || rounded > hi)
        overflow();
    return int64_t(rounded);
}

Currency currencyOf(const Number &n)
{
    switch (n.kind) {
    case Number::Cy:
        return Currency{n.cy};
    case Number::Int: {
        // The product is tested in floating point before int64 multiplies, because signed overflow
        // is undefined in C++.
        const long double s = (long double)n.i * 10000.0L;
        if (s > maxCurrencyScaled || s < -maxCurrencyScaled - 1)
            overflow();
        return Currency{n.i * 10000};
    }
    case Number::Dec: {
        // Exact: move the Decimal to scale 4, half to even.
        unsigned __int128 m = n.dec.mantissa();
        int scale = n.dec.scale;
        bool roundUp = false;
        while (scale > 4) {
            const unsigned digit = unsigned(m % 10);
            m /= 10;
            --scale;
            if (scale == 4) {
                // Only the last dropped digit and whether anything below it was non-zero matter.
                roundUp = digit > 5 || (digit == 5 && (m & 1));
            }
        }
        // Widening can't overflow: the mantissa has at most 96 bits and four steps of ten add
        // fewer than 14, which leaves room in 128. 12.5 arrives as 125 with scale 1 and becomes
        // 125000.
        while (scale < 4) {
            m *= 10;
            ++scale;
        }
        if (roundUp)
            ++m;
        // The negative side reaches one unit further, to INT64_MIN. Its magnitude does not fit an
        // int64, so the sign is applied in 128 bits and the result is narrowed afterwards.
        if (m > static_cast<unsigned __int128>(INT64_MAX) + (n.dec.negative ? 1 : 0))
            overflow();
        return Currency{n.dec.negative ? int64_t(-static_cast<__int128>(m)) : int64_t(m)};
    }
    case Number::Real: {
        // Scaled in double precision, as the run time does, so 0.00005 is exactly half a unit.
        const long double s = std::nearbyint(n.r * 10000.0);
        if (std::isnan(double(s)) || s > maxCurrencyScaled || s < -maxCurrencyScaled - 1)
            overflow();
        return Currency{int64_t(s)};
    }
    }
    return {};
}

bool decimalFromInvariantText(const QString &text, Decimal &out);

// Whole numbers and Currency pass over exactly, Currency as its scaled count with scale 4: 12345
// becomes 1.2345. Negation is done in 128 bits, since the smallest int64 has no positive
// counterpart.
Decimal decimalOf(const Number &n)
{
    Decimal d;
    switch (n.kind) {
    case Number::Dec:
        return n.dec;
    case Number::Int:
        Decimal::fromParts(static_cast<unsigned __int128>(n.i < 0 ? -static_cast<__int128>(n.i) : n.i), 0,
                           n.i < 0, d);
        return d;
    case Number::Cy:
        Decimal::fromParts(static_cast<unsigned __int128>(n.cy < 0 ? -static_cast<__int128>(n.cy) : n.cy), 4,
                           n.cy < 0, d);
        return d;
    case Number::Real: {
        if (!std::isfinite(n.r))
            overflow();
        // A Double brings 15 significant digits into a Decimal, as the run time's conversion does.
        char buf[64];
        // Scientific form gives one digit before the point and 14 after it, whatever the
        // magnitude. 0.1 becomes 1.00000000000000e-01, which is read back as the digits
        // 100000000000000 with scale 15.
        std::snprintf(buf, sizeof buf, "%.14e", n.r);
        if (!decimalFromInvariantText(QString::fromLatin1(buf), d))
            overflow();
        return d;
    }
    }
    return d;
}

// Reads "-123.456e-7" (no group separators) into a Decimal, rounding half to even past 28 places.
bool decimalFromInvariantText(const QString &text, Decimal &out)
{
    // The number is gathered as a string of digits and a scale, the count of digits after the
    // point. "-123.456e-7" gives the digits 123456 with 3 after the point and exponent -7, so the
    // scale is 10. Characters left over after the number make the whole text fail.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    QString digits;
    int fractionDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit()) {
            digits.append(c);
            if (point)
                ++fractionDigits;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return false;
    int exponent = 0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        if (!ok)
            return false;
    } else if (i != text.size()) {
        return false;
    }
    int scale = fractionDigits - exponent;
    // A Decimal has no negative scale, so a large exponent is paid out in zeros: 1.5e3 starts as
    // 15 with scale -2 and ends as 1500 with scale 0.
    while (scale < 0) {
        digits.append(QLatin1Char('0'));
        ++scale;
    }
    // Drop leading zeros so the digit count says the magnitude.
    int lead = 0;
    // Stops before the last digit, so that "000" still leaves one zero to read.
    while (lead < digits.size() - 1 && digits[lead] == QLatin1Char('0'))
        ++lead;
    digits = digits.mid(lead);
    // Past 28 places (or 29 digits) the digits are dropped and the rest rounded half to even.
    int dropped = -1;    // the most significant dropped digit
    bool sticky = false; // whether any less significant dropped digit was non-zero
    // Digits go from the right, so `dropped` ends as the most significant one lost, and `sticky`
    // remembers a non-zero digit lost before it. 1.5e-28 has the digits 15 and scale 29: the 5
    // goes, 1 is left, and the exact half rounds to the even 2e-28. At scale 0 one more drop would
    // change the magnitude, so the number is refused as too large.
    while (scale > Decimal::maxScale || digits.size() > 29) {
        if (scale == 0)
            return false;
        if (dropped > 0)
            sticky = true;
        dropped = digits.back().digitValue();
        digits.chop(1);
        --scale;
        if (digits.isEmpty())
            digits = QStringLiteral("0");
    }
    unsigned __int128 m = 0;
    for (QChar c : digits) {
        m = m * 10 + unsigned(c.digitValue());
        // The mantissa has 96 bits. Any 28 digits fit, but 29 may not.
        if (m >> 96)
            return false;
    }
    if (dropped > 5 || (dropped == 5 && (sticky || (m & 1))))
        ++m;
    return Decimal::fromParts(m, scale, negative, out);
}

QString currencyText(int64_t scaled, const QLocale &locale)
{
    // Goes through Decimal rather than Double, so that a Currency's last digit comes out exactly
    // even when it has 19 of them.
    Decimal d;
    Decimal::fromParts(static_cast<unsigned __int128>(scaled < 0 ? -static_cast<__int128>(scaled) : scaled),
                       4, scaled < 0, d);
    QString t = d.toInvariantString();
    t.replace(QLatin1Char('.'), locale.decimalPoint());
    return t;
}

// ---- date text ----

struct Token
{
    // `value` and `width` are set for Num tokens. The width is kept because the number alone can't
    // tell a year from a day: "05" and "0005" are both 5, yet three or more digits mark a year.
    enum Kind { Num, Word, Sep } kind;
    QString text;
    int value = 0;
    int width = 0;
};

// Gives 1 to 12, or 0 when the word is no month. The locale's names are tried first and the
// English ones serve as a fallback. Both the form used beside a day and the form used alone are
// tried, as some languages inflect month names. A closing dot is cut from each name because
// parseLocaleDate has cut it from the word too.
int monthFromName(const QString &word, const QLocale &locale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QLocale &l : {locale, english}) {
        for (int m = 1; m <= 12; ++m) {
            for (auto fmt : {QLocale::LongFormat, QLocale::ShortFormat}) {
                QString name = l.monthName(m, fmt);
                if (name.endsWith(QLatin1Char('.')))
                    name.chop(1);
                if (!name.isEmpty() && name.compare(word, Qt::CaseInsensitive) == 0)
                    return m;
                QString standalone = l.standaloneMonthName(m, fmt);
                if (standalone.endsWith(QLatin1Char('.')))
                    standalone.chop(1);
                if (!standalone.isEmpty() && standalone.compare(word, Qt::CaseInsensitive) == 0)
                    return m;
            }
        }
    }
    return 0;
}

// A weekday is recognised so that it can be passed over; whether it fits the date is not checked.
bool isDayName(const QString &word, const QLocale &locale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const QLocale &l : {locale, english})
        for (int d = 1; d <= 7; ++d)
            for (auto fmt : {QLocale::LongFormat, QLocale::ShortFormat}) {
                QString name = l.dayName(d, fmt);
                if (name.endsWith(QLatin1Char('.')))
                    name.chop(1);
                if (name.compare(word, Qt::CaseInsensitive) == 0)
                    return true;
            }
    return false;
}

// 0 = not a marker, 1 = AM, 2 = PM
int ampmOf(const QString &word, const QLocale &locale)
{
    // The English markers, also as a lone A or P, count in every locale beside the locale's own.
    const QString am = locale.amText(), pm = locale.pmText();
    if (word.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 ||
        (!am.isEmpty() && word.compare(am, Qt::CaseInsensitive) == 0))
        return 1;
    if (word.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ||
        word.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0 ||
        (!pm.isEmpty() && word.compare(pm, Qt::CaseInsensitive) == 0))
        return 2;
    return 0;
}

// The order of day, month and year in the locale's short date, as "DMY", "MDY" or "YMD".
QString dateOrder(const QLocale &locale)
{
    // Repeated letters are ignored, so "M/d/yy" gives MDY and "dd.MM.yyyy" gives DMY. A format
    // that lacks one of the three falls back to MDY, so a caller finds each letter exactly once.
    const QString fmt = locale.dateFormat(QLocale::ShortFormat);
    QString order;
    for (QChar c : fmt) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order.append(u);
    }
    return order.size() == 3 ? order : QStringLiteral("MDY");
}

// The window for short years: 29 becomes 2029 and 30 becomes 1930. A year written with three or
// more digits is taken as it stands, so "0029" is the year 29.
int fullYear(int year, int width)
{
    if (width <= 2 && year < 100)
        return year < 30 ? 2000 + year : 1900 + year;
    return year;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

namespace {

// The number a locale text holds as "[-]digits[.digits][e[+-]digits]", the form from_chars and every
// engine read; nullopt when the text is no number.
std::optional<std::string> plainOfLocaleNumber(const QString &input, const QLocale &locale, double *value)
{
    // `text` is narrowed from the outside in: blanks, parentheses, currency symbol, signs, then
    // the symbol once more, until digits and separators are left. `value` may be null for a caller
    // that wants just the plain text.
    QString text = input;
    qsizetype a = 0, b = text.size();
    while (a < b && isBlank(text[a]))
        ++a;
    while (b > a && isBlank(text[b - 1]))
        --b;
    text = text.mid(a, b - a);
    if (text.isEmpty())
        return std::nullopt;

    // "&H1F" and "&O17": integer literals, sized like the run time's literals (&HFFFF is -1).
    if (text.size() > 2 && text[0] == QLatin1Char('&')) {
        const QChar p = text[1].toUpper();
        const int base = p == QLatin1Char('H') ? 16 : p == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return std::nullopt;
        bool ok = false;
        const qulonglong v = text.mid(2).toULongLong(&ok, base);
        // Literals stop at 32 bits. Up to 0xFFFF they are read as signed 16-bit numbers, above
        // that as signed 32-bit ones: &H8000 is -32768, but &H10000 is 65536.
        if (!ok || v > 0xFFFFFFFFull)
            return std::nullopt;
        const double number = v <= 0xFFFF ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
        if (value)
            *value = number;
        char digits[16];
        std::snprintf(digits, sizeof digits, "%.0f", number);
        return std::string(digits);
    }

    bool negative = false;
    bool signSeen = false;
    // Parentheses are the bookkeeping form of a minus: "(12)" is -12. They count as the sign, so
    // "(-12)" is refused below for having two.
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'))) {
        negative = true;
        signSeen = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    const QString currency = locale.currencySymbol();
    auto stripCurrency = [&] {
        if (!currency.isEmpty()) {
            if (text.startsWith(currency))
                text = text.mid(currency.size()).trimmed();
            else if (text.endsWith(currency))
                text.chop(currency.size()), text = text.trimmed();
        }
    };
    stripCurrency();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    // False means a second sign, not a missing one. The plain "-" and "+" are tried beside the
    // locale's signs, which may be other characters. It is called for both ends, so "5-" is -5 and
    // "-5-" fails.
    auto takeSign = [&](bool leading) {
        for (const QString &s : {QStringLiteral("-"), minus, QStringLiteral("+"), plus}) {
            if (s.isEmpty())
                continue;
            if (leading ? text.startsWith(s) : text.endsWith(s)) {
                if (signSeen)
                    return false;
                signSeen = true;
                negative = (s == QLatin1String("-") || s == minus);
                text = leading ? text.mid(s.size()) : text.left(text.size() - s.size());
                text = text.trimmed();
                return true;
            }
        }
        return true;
    };
    if (!takeSign(true) || !takeSign(false))
        return std::nullopt;
    // The symbol may stand on either side of the sign: with a dollar locale, "$-5" lost it in the
    // first pass and "-$5" loses it here.
    stripCurrency();
    if (text.isEmpty())
        return std::nullopt;

    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    std::string plain;
    plain.reserve(size_t(text.size()) + 2);
    if (negative)
        plain.push_back('-');
    bool seenPoint = false, seenDigit = false, seenExp = false;
    // Rewrites the number in plain characters: in a German locale "1.234,5" becomes "1234.5". The
    // point may come once and not after an exponent. A group separator needs a digit somewhere
    // before it and must come before the point, but its spacing is not checked, so "1.2,5" reads
    // as 12.5.
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain.push_back(char(c.unicode()));
            seenDigit = true;
            ++i;
        } else if (!seenExp && !seenPoint && text.mid(i).startsWith(point)) {
            plain.push_back('.');
            seenPoint = true;
            i += point.size();
        } else if (!seenExp && !seenPoint && seenDigit && !group.isEmpty() && text.mid(i).startsWith(group)) {
            i += group.size();
        } else if (!seenExp && seenDigit && (c == QLatin1Char('e') || c == QLatin1Char('E'))) {
            plain.push_back('e');
            seenExp = true;
            ++i;
            if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
                plain.push_back(char(text[i++].unicode()));
            if (i >= text.size() || !text[i].isDigit())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    double number = 0;
    // from_chars pays no heed to the C locale, which is why the text was put in plain form first.
    // It must use up the whole text, and a number beyond Double's range, such as 1e999, is refused
    // as well.
    const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), number);
    if (ec != std::errc() || ptr != plain.data() + plain.size())
        return std::nullopt;
    if (value)
        *value = number;
    return plain;
}

} // namespace

// Keeps the value and drops the plain text; plainNumberOfText does the reverse. Both share one
// reader and so accept the same texts.
std::optional<double> parseLocaleNumber(const QString &input, const QLocale &locale)
{
    double value = 0;
    if (!plainOfLocaleNumber(input, locale, &value))
        return std::nullopt;
    return value;
}

std::optional<QString> plainNumberOfText(const QString &text, const QLocale &locale)
{
    if (auto plain = plainOfLocaleNumber(text, locale, nullptr))
        return QString::fromLatin1(plain->data(), qsizetype(plain->size()));
    return std::nullopt;
}

// The first reading checks the form and its Double is dropped, as it could lose digits. The code
// after it can therefore strip signs and symbols without testing for misplaced ones. A number too
// large for a Decimal, such as 1e30, passes that check but still gives nullopt.
std::optional<Decimal> parseLocaleDecimal(const QString &text, const QLocale &locale)
{
    if (!parseLocaleNumber(text, locale))
        return std::nullopt;
    // Re-read the digits exactly: the same text without group separators and with "." as point.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    if (!locale.currencySymbol().isEmpty())
        t.remove(locale.currencySymbol());
    t = t.trimmed();
    // A hex or octal literal has no locale digits to re-read. Its value fits 32 bits, so the
    // Double is exact, and the dereference holds because the same text was parsed at the start.
    if (t.startsWith(QLatin1Char('&'))) {
        Number n;
        n.i = int64_t(*parseLocaleNumber(text, locale));
        return decimalOf(n);
    }
    if (t.endsWith(QLatin1Char('-')) || t.endsWith(locale.negativeSign())) {
        negative = !negative;
        t.chop(1);
    } else if (t.endsWith(QLatin1Char('+'))) {
        t.chop(1);
    }
    if (t.startsWith(QLatin1Char('-')) ||
        (!locale.negativeSign().isEmpty() && t.startsWith(locale.negativeSign()))) {
        negative = !negative;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1);
    }
    t = t.trimmed();
    // Groups must go before the point is rewritten: German "1.234,5" becomes "1234,5" and then
    // "1234.5". In the other order the new point would be removed as a group separator.
    if (!locale.groupSeparator().isEmpty())
        t.remove(locale.groupSeparator());
    t.replace(locale.decimalPoint(), QStringLiteral("."));
    Decimal d;
    if (!decimalFromInvariantText(t, d))
        return std::nullopt;
    // The sign is set last, and zero does not take it: "-0" gives plain 0.
    d.negative = negative && !d.isZero();
    return d;
}

// Writes up to `digits` significant digits and leaves out a zero before the point: 0.5 gives ".5"
// and -0.5 gives "-.5". Zero is answered first, so that negative zero does not come out as "-0".
QString invariantNumberText(double value, int digits)
{
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    QString t = QString::fromLatin1(buf);
    if (t.startsWith(QLatin1String("0.")))
        t = t.mid(1);
    else if (t.startsWith(QLatin1String("-0.")))
        t = QLatin1Char('-') + t.mid(2);
    return t;
}

// Unlike invariantNumberText it keeps the zero before the point, and it writes the locale's
// decimal point but no group separators. Limiting the digits hides the binary tail: 0.1 + 0.2 at
// 15 digits is 0.3. Large numbers turn to exponents: 1e15 at 15 digits is "1E+15".
QString localeNumberText(double value, const QLocale &locale, int digits)
{
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    QString t = QString::fromLatin1(buf);
    t.replace(QLatin1Char('.'), locale.decimalPoint());
    return t;
}

// Day 0 is 30 December 1899. The fraction is the time of day and counts away from zero, so it is
// subtracted before day 0: 29 December 1899 at 6:00 is -1.25, not -0.75. An invalid time counts as
// midnight.
double oleDateFromParts(const QDate &date, const QTime &time)
{
    static const QDate epoch(1899, 12, 30);
    const double days = double(epoch.daysTo(date));
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return days < 0 ? days - fraction : days + fraction;
}

bool oleDateToParts(double oleDate, QDate &date, QTime &time)
{
    // Dates an engine keeps before year 100, BC or past 9999 are shown too: only a Double that names
    // no day at all has no parts.
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 1e8)
        return false;
    static const QDate epoch(1899, 12, 30);
    // Truncation, unlike floor, matches the way oleDateFromParts builds negative dates: -1.25
    // splits into day -1 and 0.25, which is 29 December 1899 at 6:00. Floor would give day -2.
    double days = std::trunc(oleDate);
    // Times are shown to the second: round the fraction there, carrying into the next day.
    int64_t secs = int64_t(std::llround(std::fabs(oleDate - days) * 86400.0));
    if (secs >= 86400) {
        secs -= 86400;
        days += oleDate < 0 ? -1 : 1;
    }
    date = epoch.addDays(int64_t(days));
    time = QTime(0, 0).addSecs(int(secs));
    return date.isValid();
}

double oleDateFromDateTime(const QDateTime &dateTime)
{
    return oleDateFromParts(dateTime.date(), dateTime.time());
}

// Times come back to the whole second, so milliseconds put in by oleDateFromDateTime are lost on
// the way back. A number that names no day gives an invalid QDateTime.
QDateTime oleDateToDateTime(double oleDate)
{
    QDate d;
    QTime t;
    if (!oleDateToParts(oleDate, d, t))
        return {};
    return QDateTime(d, t);
}

// Works in three steps. The text is split into tokens; these are sorted into time numbers, date
// numbers, a month name and an AM/PM marker; then time and date are worked out from the counts and
// widths of their numbers. A token with no place in either makes the whole text no date.
std::optional<DateTextParts> parseLocaleDate(const QString &input, const QLocale &locale)
{
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // No date or time of day has a sign: "-01:30:00" (a span below zero, as MariaDB's TIME holds one)
    // would otherwise read as half past one.
    if (text.front() == u'-' || text.front() == u'+')
        return std::nullopt;

    // Split into numbers, words and separators.
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isDigit()) {
            qsizetype j = i;
            while (j < text.size() && text[j].isDigit())
                ++j;
            // Up to nine digits fit an int, so toInt below can't fail.
            if (j - i > 9)
                return std::nullopt;
            tokens.push_back({Token::Num, text.mid(i, j - i), text.mid(i, j - i).toInt(), int(j - i)});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < text.size() && (text[j].isLetter() || text[j] == QLatin1Char('.')))
                ++j;
            QString w = text.mid(i, j - i);
            while (w.endsWith(QLatin1Char('.')))
                w.chop(1);
            tokens.push_back({Token::Word, w});
            i = j;
        } else if (isBlank(c)) {
            // A blank ends a token but leaves none itself, so "10 : 30" reads like "10:30".
            ++i;
        } else {
            tokens.push_back({Token::Sep, QString(c)});
            ++i;
        }
    }

    DateTextParts parts;
    std::vector<int> dateNums, dateWidths;
    int monthName = 0;
    int ampm = 0;
    std::vector<int> timeNums;

    // Times: numbers joined by ":" (or the locale's own time separator), with their fractions of a second.
    QString timeSep = QStringLiteral(":");
    {
        // The first character of the locale's time format that is neither a letter nor a blank is
        // its separator: "HH.mm" gives a dot.
        const QString tf = locale.timeFormat(QLocale::ShortFormat);
        for (QChar c : tf)
            if (!c.isLetter() && !isBlank(c)) {
                timeSep = QString(c);
                break;
            }
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.kind == Token::Num) {
            // Looks ahead for number, separator, number. Where a locale also writes times with a
            // dot, a dot joins a time only after two date numbers or a month name. So in
            // "12.03.2001 10.30" the 12 and 03 stay with the date and 10.30 becomes the time. A
            // text can hold one time.
            const bool joinsTime =
                (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Sep &&
                 (tokens[i + 1].text == QLatin1String(":") || tokens[i + 1].text == timeSep) &&
                 tokens[i + 2].kind == Token::Num) &&
                timeNums.empty() &&
                (timeSep != QLatin1String(".") || tokens[i + 1].text == QLatin1String(":") ||
                 dateNums.size() >= 2 || monthName);
            if (joinsTime) {
                timeNums.push_back(t.value);
                size_t j = i;
                while (j + 2 < tokens.size() && tokens[j + 1].kind == Token::Sep &&
                       (tokens[j + 1].text == QLatin1String(":") || tokens[j + 1].text == timeSep) &&
                       tokens[j + 2].kind == Token::Num && timeNums.size() < 3) {
                    timeNums.push_back(tokens[j + 2].value);
                    j += 2;
                }
                // Fractions of a second are kept to the microsecond. Digits past the sixth must be
                // zeros: a finer time would be rounded without a word, so such a text is no date.
                if (j + 2 < tokens.size() && tokens[j + 1].kind == Token::Sep &&
                    tokens[j + 1].text == QLatin1String(".") && tokens[j + 2].kind == Token::Num &&
                    timeNums.size() == 3) {
                    const QString digits = tokens[j + 2].text;
                    for (qsizetype k = 6; k < digits.size(); ++k)
                        if (digits[k] != QLatin1Char('0'))
                            return std::nullopt;
                    // Padding on the right makes ".5" 500000 microseconds rather than 5. They are
                    // kept apart from parts.time, which is built from whole seconds.
                    parts.micros = digits.left(6).leftJustified(6, QLatin1Char('0')).toInt();
                    j += 2;
                }
                // Moves to the last token used; the loop's own step then goes past it.
                i = j;
                continue;
            }
            // A number directly followed by AM/PM is an hour.
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Word &&
                ampmOf(tokens[i + 1].text, locale) && timeNums.empty()) {
                // The marker is left for the next turn of the loop, which wants a time before it:
                // "5 PM" is accepted and "PM 5" is not.
                timeNums.push_back(t.value);
                continue;
            }
            dateNums.push_back(t.value);
            dateWidths.push_back(t.width);
        } else if (t.kind == Token::Word) {
            if (const int ap = ampmOf(t.text, locale)) {
                if (ampm || timeNums.empty())
                    return std::nullopt;
                ampm = ap;
            } else if (t.text.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 && !dateNums.empty()) {
                // ISO separator between date and time
            } else if (const int m = monthFromName(t.text, locale)) {
                if (monthName)
                    return std::nullopt;
                monthName = m;
            } else if (!isDayName(t.text, locale)) {
                return std::nullopt;
            }
        } else {
            const QString s = t.text;
            if (s != QLatin1String("/") && s != QLatin1String("-") && s != QLatin1String(".") &&
                s != QLatin1String(",") && s != QLatin1String(":"))
                return std::nullopt;
        }
    }

    if (!timeNums.empty()) {
        int h = timeNums[0], m = timeNums.size() > 1 ? timeNums[1] : 0,
            s = timeNums.size() > 2 ? timeNums[2] : 0;
        // With a marker the hour runs from 1 to 12, and 12 stands for 0 before the half day is
        // added: 12 AM is 0, 12 PM is 12 and 1 PM is 13.
        if (ampm) {
            if (h < 1 || h > 12)
                return std::nullopt;
            h = (h % 12) + (ampm == 2 ? 12 : 0);
        }
        if (h > 23 || m > 59 || s > 59)
            return std::nullopt;
        parts.hasTime = true;
        // The time is a fraction of a day: 10:30 is 37800 of 86400 seconds, or 0.4375.
        parts.time = (h * 3600 + m * 60 + s) / 86400.0;
    } else if (ampm) {
        return std::nullopt;
    }

    if (!dateNums.empty() || monthName) {
        int y = 0, m = 0, d = 0;
        // A date without a year takes the current one, so the same text can mean another day next
        // year, and 29 February is refused in a year that lacks it.
        const int currentYear = QDate::currentDate().year();
        auto valid = [&](int yy, int mm, int dd) { return QDate(yy, mm, dd).isValid(); };
        bool found = false;
        if (monthName) {
            m = monthName;
            if (dateNums.size() == 1) {
                // A lone number beside a month name is a year when it has three or more digits or
                // is above 31, otherwise a day. "March 2001" is 1 March 2001, "March 45" is 1
                // March 1945, and "4 March" falls in the current year.
                if (dateWidths[0] >= 3 || dateNums[0] > 31) {
                    y = fullYear(dateNums[0], dateWidths[0]);
                    d = 1;
                } else {
                    d = dateNums[0];
                    y = currentYear;
                }
                found = valid(y, m, d);
            } else if (dateNums.size() == 2) {
                // "4 March 2001", "March 4, 2001", "2001 March 4"
                if (dateWidths[0] >= 3) {
                    y = dateNums[0];
                    d = dateNums[1];
                } else {
                    d = dateNums[0];
                    y = fullYear(dateNums[1], dateWidths[1]);
                }
                found = valid(y, m, d);
            }
        } else if (dateNums.size() == 3) {
            const int a = dateNums[0], b = dateNums[1], c = dateNums[2];
            // The width alone marks the year here, whatever the locale's order. Month and day are
            // not swapped in this form, so "2001-13-04" is no date.
            if (dateWidths[0] >= 3) { // ISO: year first
                y = a, m = b, d = c;
                found = valid(y, m, d);
            } else {
                const QString order = dateOrder(locale);
                int vals[3] = {a, b, c};
                int widths[3] = {dateWidths[0], dateWidths[1], dateWidths[2]};
                int yi = order.indexOf(QLatin1Char('Y')), mi = order.indexOf(QLatin1Char('M')),
                    di = order.indexOf(QLatin1Char('D'));
                y = fullYear(vals[yi], widths[yi]);
                m = vals[mi];
                d = vals[di];
                found = valid(y, m, d);
                // In a month-first locale "25/12/2001" has no month 25 and becomes 25 December,
                // while "04/03/2001" is valid as it stands and remains 3 April.
                if (!found && valid(y, d, m)) { // day and month the other way round
                    std::swap(m, d);
                    found = true;
                }
            }
        } else if (dateNums.size() == 2) {
            const QString order = dateOrder(locale);
            const bool dayFirst = order.indexOf(QLatin1Char('D')) < order.indexOf(QLatin1Char('M'));
            const int a = dateNums[0], b = dateNums[1];
            // "3/2001" and "3/45" leave no room for a day and give the first of March in 2001 and
            // 1945; the next branch takes "2001/3". Other pairs are a day and month of the current
            // year, swapped when the locale's order gives no valid date.
            if (dateWidths[1] >= 3 || (b > 31 && a <= 12)) { // month and year
                m = a, y = fullYear(b, dateWidths[1]), d = 1;
            } else if (dateWidths[0] >= 3) {
                y = a, m = b, d = 1;
            } else {
                m = dayFirst ? b : a;
                d = dayFirst ? a : b;
                y = currentYear;
                if (!valid(y, m, d))
                    std::swap(m, d);
            }
            found = valid(y, m, d);
        }
        // Also refuses counts of numbers that have no case above, such as a lone "5", so a plain
        // number is no date.
        if (!found)
            return std::nullopt;
        parts.hasDate = true;
        parts.days = oleDateFromParts(QDate(y, m, d), QTime());
    }

    // A weekday on its own gets this far without giving a date or a time.
    if (!parts.hasDate && !parts.hasTime)
        return std::nullopt;
    return parts;
}

namespace {

// A time format without the time zone ("t") at its start or end, nor the spaces around it. The patterns are
// compiled once: every date cell of a grid is written through here, and a pattern compiled per call cost
// more than the rest of the cell's text.
QString withoutZoneAtEdges(QString fmt)
{
    static const QRegularExpression atEnd(QStringLiteral("\\s*t+\\s*$"));
    static const QRegularExpression atStart(QStringLiteral("^\\s*t+\\s*"));
    fmt.remove(atEnd);
    fmt.remove(atStart);
    return fmt;
}

} // namespace

QString localeDateText(double oleDate, const QLocale &locale)
{
    QDate d;
    QTime t;
    if (!oleDateToParts(oleDate, d, t))
        overflow();
    // The guard below matters: replacing "yy" inside a format that already has "yyyy" would double
    // the year field.
    QString dateFmt = locale.dateFormat(QLocale::ShortFormat);
    // Dates span centuries: always show the whole year.
    if (!dateFmt.contains(QLatin1String("yyyy")))
        dateFmt.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString timeFmt = withoutZoneAtEdges(locale.timeFormat(QLocale::LongFormat));
    // Midnight leaves the time out, so a date and the same date at 0:00 give the same text.
    const bool wholeDay = t == QTime(0, 0);
    const bool dayZero = d == QDate(1899, 12, 30);
    // Day zero is no date but a time of day, midnight too: a time column's 00:00:00 is not 30 Dec 1899.
    if (dayZero)
        return locale.toString(t, timeFmt);
    if (wholeDay)
        return locale.toString(d, dateFmt);
    return locale.toString(d, dateFmt) + QLatin1Char(' ') + locale.toString(t, timeFmt);
}

// ---------------------------------------------------------------------------------------------------

Variant changeType(const Variant &value, VarType target)
{
    return changeType(value, target, userLocale());
}

Variant changeType(const Variant &value, VarType target, const QLocale &locale)
{
    const VarType source = value.vt();
    // Comes before the Null test, so Null can be asked for as a Variant or as itself; other
    // targets raise error 94. A value that already has the target type comes back without any
    // range check.
    if (target == vbVariant || target == source)
        return value;
    if (source == vbNull) {
        if (target == vbNull)
            return value;
        raiseError(vbErr::InvalidUseOfNull);
    }
    // Arrays, objects and error values are refused here, before the switch, so the cases below
    // deal with simple values.
    if ((source & vbArray) || source == vbObject || source == vbDataObject || source == vbError)
        mismatch();

    switch (target) {
    case vbEmpty:
        return Variant();
    case vbInteger:
        return Variant(int16_t(integerOf(numberOf(value, locale), INT16_MIN, INT16_MAX)));
    case vbLong:
        return Variant(int32_t(integerOf(numberOf(value, locale), INT32_MIN, INT32_MAX)));
    case vbByte:
        return Variant(uint8_t(integerOf(numberOf(value, locale), 0, 255)));
    case vbSingle: {
        const double d = numberOf(value, locale).toDouble();
        // Infinity and NaN pass through, but a finite Double beyond a Single's range overflows
        // instead of being cast.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            overflow();
        return Variant(float(d));
    }
    case vbDouble:
        return Variant(numberOf(value, locale).toDouble());
    case vbCurrency:
        if (source == vbString) {
            // Texts keep all their digits on the way to the exact type.
            const auto d = parseLocaleDecimal(value.stringValue(), locale);
            if (!d)
                mismatch();
            Number n;
            n.kind = Number::Dec;
            n.dec = *d;
            return Variant(currencyOf(n));
        }
        return Variant(currencyOf(numberOf(value, locale)));
    case vbDecimal:
        // A text read as a Double would keep about 15 digits, while a Decimal can hold 28.
        if (source == vbString) {
            const auto d = parseLocaleDecimal(value.stringValue(), locale);
            if (!d)
                mismatch();
            return Variant(*d);
        }
        return Variant(decimalOf(numberOf(value, locale)));
    case vbDate: {
        if (source == vbString) {
            const auto parts = parseLocaleDate(value.stringValue(), locale);
            if (!parts)
                mismatch();
            return parts->date();
        }
        const double d = numberOf(value, locale).toDouble();
        // Written as a negation so that NaN, for which both comparisons are false, overflows too.
        if (!(d >= minOleDate && d <= maxOleDate))
            overflow();
        return Variant::date(d);
    }
    case vbBoolean: {
        if (source == vbString) {
            // The two words are English in every locale, in upper or lower case. Other texts must
            // be numbers, of which 0 gives False.
            const QString s = value.stringValue().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return Variant(true);
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return Variant(false);
            const auto n = parseLocaleNumber(s, locale);
            if (!n)
                mismatch();
            return Variant(*n != 0);
        }
        const Number n = numberOf(value, locale);
        switch (n.kind) {
        case Number::Int:
            return Variant(n.i != 0);
        case Number::Cy:
            // Tested on the scaled count, so 0.0001, held as 1, is True.
            return Variant(n.cy != 0);
        case Number::Dec:
            return Variant(!n.dec.isZero());
        default:
            return Variant(n.r != 0);
        }
    }
    case vbString:
        switch (source) {
        case vbEmpty:
            return Variant(QString());
        case vbInteger:
            return Variant(QString::number(value.integerValue()));
        case vbLong:
            return Variant(QString::number(value.longValue()));
        case vbByte:
            return Variant(QString::number(value.byteValue()));
        case vbSingle:
            // Seven digits are about what a Single holds reliably: its 0.1 is 0.100000001490116 as
            // a Double, and seven digits give back 0.1.
            return Variant(localeNumberText(value.singleValue(), locale, 7));
        case vbDouble:
            return Variant(localeNumberText(value.doubleValue(), locale, 15));
        case vbCurrency:
            return Variant(currencyText(value.currencyValue().scaled, locale));
        case vbDecimal: {
            QString t = value.decimalValue().toInvariantString();
            t.replace(QLatin1Char('.'), locale.decimalPoint());
            return Variant(t);
        }
        case vbBoolean:
            return Variant(boolText(value.boolValue()));
        case vbDate:
            return Variant(localeDateText(value.dateValue(), locale));
        default:
            mismatch();
        }
    default:
        mismatch();
    }
}

// This and the functions that follow convert by the user's locale, then read the field of the type
// just made. Errors go to the caller: CInt of 2.5 gives 2, and CInt of a Long 40000 raises
// Overflow.
int16_t CInt(const Variant &v)
{
    return changeType(v, vbInteger).integerValue();
}
int32_t CLng(const Variant &v)
{
    return changeType(v, vbLong).longValue();
}
float CSng(const Variant &v)
{
    return changeType(v, vbSingle).singleValue();
}
double CDbl(const Variant &v)
{
    return changeType(v, vbDouble).doubleValue();
}
Currency CCur(const Variant &v)
{
    return changeType(v, vbCurrency).currencyValue();
}
Variant CDate(const Variant &v)
{
    return changeType(v, vbDate);
}
QString CStr(const Variant &v)
{
    return changeType(v, vbString).stringValue();
}
// Null, which makes CStr raise error 94, gives an empty text here, as Empty does. Other values
// without a text form still raise.
QString CStrOrEmpty(const Variant &v)
{
    return v.isNull() || v.isEmpty() ? QString() : CStr(v);
}
bool CBool(const Variant &v)
{
    return changeType(v, vbBoolean).boolValue();
}
uint8_t CByte(const Variant &v)
{
    return changeType(v, vbByte).byteValue();
}
Decimal CDec(const Variant &v)
{
    return changeType(v, vbDecimal).decimalValue();
}

// Texts go through the same reader as numberOf, so a true answer means CDbl accepts them, though a
// narrower type may still overflow. Empty and Boolean count as numbers because they convert to 0
// and to 0 or -1.
bool IsNumeric(const Variant &v)
{
    switch (v.vt()) {
    case vbEmpty:
    case vbBoolean:
        return true;
    case vbString:
        return parseLocaleNumber(v.stringValue(), userLocale()).has_value();
    default:
        return v.isNumericType();
    }
}

// A number is no date here, although CDate turns one within range into a date. Texts are judged by
// the parser changeType uses for dates.
bool IsDate(const Variant &v)
{
    if (v.vt() == vbDate)
        return true;
    if (v.vt() == vbString)
        return parseLocaleDate(v.stringValue(), userLocale()).has_value();
    return false;
}
