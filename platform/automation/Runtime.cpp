/*
 * Converts characters to and from ANSI codes, reads numbers out of text, and builds dates from
 * parts. The functions keep no state between calls and do not depend on each other. Arguments out
 * of range leave through raiseError, while Val answers 0 for a text without a number. Dates are
 * built as OLE dates, where whole days and the time of day share one Double.
 */
#include "Runtime.h"

#include "Ansi.h"
#include "ComError.h"
#include "Conversions.h"

#include <QDate>

#include <charconv>
#include <cmath>

int Asc(const QString &text)
{
    if (text.isEmpty())
        raiseError(vbErr::InvalidProcedureCall);
    const int code = ansiCode(text[0]);
    return code < 0 ? '?' : code;
}

QString Chr(int code)
{
    if (code < 0 || code > 255)
        raiseError(vbErr::InvalidProcedureCall);
    return QString(ansiChar(static_cast<unsigned char>(code)));
}

double Val(const QString &input)
{
    // Blanks go first, even between digits, so "1 2 3" reads as 123 and the parsing below need not
    // expect them.
    QString text;
    text.reserve(input.size());
    for (QChar c : input)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            text.append(c);

    if (text.size() >= 2 && text[0] == QLatin1Char('&')) {
        const QChar p = text[1].toUpper();
        const int base = p == QLatin1Char('H') ? 16 : p == QLatin1Char('O') ? 8 : 0;
        if (base == 0)
            return 0;
        qsizetype i = 2;
        uint64_t v = 0;
        while (i < text.size()) {
            const int digit = text[i].isDigit() ? text[i].digitValue()
                              : (base == 16 && text[i].toUpper() >= QLatin1Char('A') &&
                                 text[i].toUpper() <= QLatin1Char('F'))
                                  ? text[i].toUpper().unicode() - 'A' + 10
                                  : -1;
            if (digit < 0 || digit >= base)
                break;
            v = v * uint64_t(base) + uint64_t(digit);
            // Checked after every digit, so v is at most 32 bits wide before the next
            // multiplication and the 64-bit product cannot wrap.
            if (v > 0xFFFFFFFFull)
                raiseError(vbErr::Overflow);
            ++i;
        }
        // Literals of up to four hex digits are Integers, so &HFFFF reads as -1.
        if (v <= 0xFFFF)
            return double(int16_t(uint16_t(v)));
        // Wider values wrap as a signed 32-bit number: &H10000 gives 65536 and &HFFFFFFFF gives
        // -1.
        return double(int32_t(uint32_t(v)));
    }

    // Collects only what std::from_chars accepts, which has no leading plus sign; that is why a
    // "+" is skipped and not copied.
    std::string plain;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            plain.push_back('-');
        ++i;
    }
    bool digits = false, point = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            plain.push_back(char(c.unicode()));
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            plain.push_back('.');
            point = true;
        } else {
            break;
        }
        ++i;
    }
    // A sign or a point alone is no number.
    if (!digits)
        return 0;
    if (i < text.size()) {
        const QChar e = text[i].toUpper();
        // "D" also marks an exponent; it is written as "e", the only letter from_chars knows.
        if (e == QLatin1Char('E') || e == QLatin1Char('D')) {
            std::string exp = "e";
            qsizetype j = i + 1;
            if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
                exp.push_back(char(text[j++].unicode()));
            bool expDigits = false;
            while (j < text.size() && text[j] >= QLatin1Char('0') && text[j] <= QLatin1Char('9')) {
                exp.push_back(char(text[j++].unicode()));
                expDigits = true;
            }
            // An exponent counts only with digits behind it: "5E+" reads as 5.
            if (expDigits)
                plain += exp;
        }
    }
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        raiseError(vbErr::Overflow);
    return value;
}

Variant DateSerial(int year, int month, int day)
{
    if (year >= 0 && year < 100)
        year = year < 30 ? 2000 + year : 1900 + year;
    // Carry months into years first, then count days from the first of that month.
    int64_t m0 = int64_t(month) - 1;
    // Rounds the carry down for negative months. Month 0 gives m0 = -1, a carry of -1 and then
    // month index 11, December of the year before. Plain division would carry 0 and stay in the
    // same year.
    int64_t y = int64_t(year) + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    if (y < 100 || y > 9999)
        raiseError(vbErr::InvalidProcedureCall);
    const QDate first(int(y), int(m0) + 1, 1);
    // The day is added as an offset, so day 0 is the last day of the month before. Adding it as a
    // Double avoids integer overflow for large values.
    const double value = oleDateFromParts(first, QTime()) + double(day) - 1;
    if (value < minOleDate || value > maxOleDate)
        raiseError(vbErr::InvalidProcedureCall);
    return Variant::date(value);
}

Variant TimeSerial(int hour, int minute, int second)
{
    const int64_t total = int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    // Floor, not truncation, keeps the remainder between 0 and one day. For -6 hours the total is
    // -21600, the day is -1 and 64800 seconds remain, a fraction of 0.75.
    const double days = std::floor(double(total) / 86400.0);
    const double fraction = double(total - int64_t(days) * 86400) / 86400.0;
    // Before day 0 the fraction counts without sign: 6:00 PM of the day before is -1.75.
    return Variant::date(days < 0 ? days - fraction : days + fraction);
}
