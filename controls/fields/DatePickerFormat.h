#pragma once
// A date field's format as the date picker shows it: the field's data format (a named date or time
// format or a pattern of the Format function) becomes a pattern in the picker's letters, decides
// between a drop-down calendar and spin buttons, and gives the picker a value to start from when the
// field is empty.

#include "Variant.h"

#include <QString>

namespace DatePickerFormat {

struct Choice
{
    // In the picker's letters: M month, m minutes, h 12-hour, H 24-hour, t/tt AM/PM.
    QString pickerFormat;
    // Spin buttons only: the format shows no year, so there is no calendar to drop down.
    bool upDown = false;
};

// The picker format for the field's format `fmt` ("General Date" or empty choose by `value`: a date,
// a date and time, or a time of day).
Choice choose(const QString &fmt, const Variant &value);
// A pattern of the Format function turned into the picker's letters. Backslash-escaped characters stay
// as they are; "m" is minutes exactly where Format shows minutes (right after an hour or before
// seconds), elsewhere the month; "n" is minutes; an AM/PM marker makes the hours 12-hour ones.
QString translate(const QString &pattern);
// The pattern, in Format's letters, that keeps from a moment only what the picker format shows.
QString defaultValuePattern(const QString &pickerFormat);
// What an empty field opens the picker on: `now` cut down to the fields the picker shows, without a
// date when it shows no year. Null when that text does not read back as a date.
Variant defaultValue(const QString &pickerFormat, double now);

} // namespace DatePickerFormat
