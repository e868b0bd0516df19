#pragma once
// Conversions between variant types with the OLE Automation rules the program relies on: banker's
// rounding to integers, range checks, texts read as numbers, dates and Booleans in the user's locale,
// True as -1. Every function raises ComError: 13 type mismatch, 6 overflow, 94 invalid use of Null.

#include "Instant.h"
#include "Variant.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <optional>

// Converts to the given type (vbEmpty .. vbByte, not vbArray/vbObject); Empty gives the type's zero.
Variant changeType(const Variant &value, VarType target);
Variant changeType(const Variant &value, VarType target, const QLocale &locale);

int16_t CInt(const Variant &v);
int32_t CLng(const Variant &v);
float CSng(const Variant &v);
double CDbl(const Variant &v);
Currency CCur(const Variant &v);
Variant CDate(const Variant &v); // a Date variant
QString CStr(const Variant &v);
// The value's text, with Null and Empty read as "" (what `"" & value` gives).
QString CStrOrEmpty(const Variant &v);
bool CBool(const Variant &v);
uint8_t CByte(const Variant &v);
Decimal CDec(const Variant &v);

// True when the value is a number, or a text that reads as one in the user's locale (Empty counts).
bool IsNumeric(const Variant &v);
// True when the value is a Date, or a text that reads as a date or time in the user's locale.
bool IsDate(const Variant &v);

// ---- texts and numbers ----

// Reads a whole text as a number in the given locale: blanks around it, a sign before or after, the
// locale's decimal and group separators, an exponent, a currency symbol, "(n)" for negative, and the
// "&H"/"&O" prefixes. Nothing else may follow.
std::optional<double> parseLocaleNumber(const QString &text, const QLocale &locale);
// The number of such a text as "[-]digits[.digits][e[+-]digits]", every digit kept, the form the
// engines read a number in; nullopt when the text is no number.
std::optional<QString> plainNumberOfText(const QString &text, const QLocale &locale);
// The same for a Decimal (exact digits); nullopt when the text is no number or out of range.
std::optional<Decimal> parseLocaleDecimal(const QString &text, const QLocale &locale);

// The number's text as the run time writes it for display, with "." as decimal point and no leading
// zero before it (".5"), up to `digits` significant digits and exponent notation ("1E+20", "1E-05")
// outside the range it writes in full. 15 digits for Double, 7 for Single.
QString invariantNumberText(double value, int digits = 15);
// The same text, but with a leading zero ("0.5") and the locale's decimal separator: CStr's form.
QString localeNumberText(double value, const QLocale &locale, int digits = 15);

// ---- dates ----

// An OLE date is days since 1899-12-30; its fraction, taken without sign, is the time of day.
double oleDateFromParts(const QDate &date, const QTime &time);
bool oleDateToParts(double oleDate, QDate &date, QTime &time);
double oleDateFromDateTime(const QDateTime &dateTime);
QDateTime oleDateToDateTime(double oleDate);
constexpr double minOleDate = -657434.0;        // 100-01-01
constexpr double maxOleDate = 2958465.99999999; // 9999-12-31 23:59:59

// What a date text holds: its date part as whole days and its time part as a fraction of a day, to the
// second; the fraction of the second the text gave, in microseconds, apart.
struct DateTextParts
{
    bool hasDate = false;
    bool hasTime = false;
    double days = 0;
    double time = 0;
    int micros = 0;
    double value() const { return days + (days < 0 ? -time : time); }
    // The instant with its fraction of a second: microseconds since 1899-12-30 00:00.
    int64_t exactMicros() const
    {
        return int64_t(days) * kMicrosPerDay + std::llround(time * 86400.0) * 1000000 + micros;
    }
    // The Date: one with fractions of a second keeps them whole, which an OLE date does only near 1899.
    Variant date() const { return micros ? Variant::exactDate(exactMicros()) : Variant::date(value()); }
};
// Reads a date and/or time text the way the locale writes it (its day, month and year order and
// month names, ISO yyyy-mm-dd, times with or without seconds and AM/PM markers).
std::optional<DateTextParts> parseLocaleDate(const QString &text, const QLocale &locale);

// The date's text as CStr writes it: short date, long time, or both; only the date for a whole day,
// only the time on day 0.
QString localeDateText(double oleDate, const QLocale &locale);

// ---- Booleans ----
// CStr of a Boolean is "True" or "False" in every locale, as the run time writes it.
inline QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}
