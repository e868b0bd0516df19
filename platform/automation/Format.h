#pragma once
// The run time's Format function: a value as display text through a named format or a pattern of
// number, date/time or text placeholders, in the user's locale (userLocale()).

#include "Variant.h"

#include <QList>
#include <QString>

// First day of the week for "w" and "ww"; 0 takes the locale's.
enum VbDayOfWeek : int { vbUseSystemDayOfWeek = 0, vbSunday = 1, vbMonday = 2, vbSaturday = 7 };
// Which week counts as the first of a year for "ww"; 0 takes the locale's rule.
enum VbFirstWeekOfYear : int { vbUseSystem = 0, vbFirstJan1 = 1, vbFirstFourDays = 2, vbFirstFullWeek = 3 };

// Values that cannot be shown by the format come back as their plain text: a text that is neither a
// number nor a date under a number or date format, for example. Null and Empty give the empty text
// unless the format has a section for them. Error 5 for a date outside the date range.
QString Format(const Variant &value, const QString &format = QString(), int firstDayOfWeek = vbSunday,
               int firstWeekOfYear = vbFirstJan1);

// The pattern a named date or time format stands for ("Short Date", "Medium Date", "Long Time"...),
// in this function's pattern letters; empty for any other name.
QString namedDatePattern(const QString &name);
// Where `pattern` shows minutes: the positions of the letters of every "m" or "mm" that Format reads
// as minutes rather than as the month (right after an hour, or right before seconds).
QList<qsizetype> dateMinutePositions(const QString &pattern);

// -1 for NumDigitsAfterDecimal takes the locale's digits; the three switches take -2 (the locale's
// default), -1 (True) or 0 (False), as the run time's tristate arguments do.
constexpr int vbUseDefault = -2;
QString FormatCurrency(const Variant &value, int numDigitsAfterDecimal = -1,
                       int includeLeadingDigit = vbUseDefault, int useParensForNegativeNumbers = vbUseDefault,
                       int groupDigits = vbUseDefault);
