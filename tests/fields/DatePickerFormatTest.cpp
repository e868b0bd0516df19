/*
 * Pins down how a field's format becomes a date picker's format string, and how an empty picker is
 * given its first value. One half feeds named formats and custom patterns to choose() and compares
 * the picker letters and the up-down flag it returns. The other half goes the opposite way, from
 * picker letters to a format pattern and then to a date built from a fixed moment. The named
 * formats and the default values depend on the user locale, so each of their rows sets its own
 * before calling.
 */
#include "DatePickerFormat.h"
#include "Conversions.h"
#include "Locale.h"
#include "OleDates.h"
#include "Runtime.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace datePickerFormatCases {
using namespace DatePickerFormat;

namespace {

} // namespace

TEST(DatePickerFormat, NamedFormatsTakeTheLocalesPatterns)
{
    const struct
    {
        QLocale locale;
        const char *fmt;
        // General Date is the format that looks at the value: 1.5 has a day and a time and shows
        // both, 0.25 is 6:00 on day zero and shows the time alone, and 2.0 is a whole day and
        // shows the date alone. Null falls back to the date.
        Variant value;
        const char *picker;
        // True in the rows whose picker string holds no date field, where there is no calendar to
        // drop down.
        bool upDown;
    } cases[] = {
        {enUS, "General Date", Variant(1.5), "M/d/yyyy h:mm:ss tt", false},
        {enUS, "General Date", Variant(0.25), "h:mm:ss tt", true},
        {enUS, "General Date", Variant(2.0), "M/d/yyyy", false},
        {enUS, "General Date", Variant::null(), "M/d/yyyy", false},
        {enUS, "", Variant::date(at(2024, 3, 5, 8, 30)), "M/d/yyyy h:mm:ss tt", false},
        // A moment before 1900 has a date too.
        {enUS, "General Date", Variant(-1.5), "M/d/yyyy h:mm:ss tt", false},
        {deDE, "General Date", Variant(1.5), "dd.MM.yyyy HH:mm:ss", false},
        {deDE, "General Date", Variant(0.25), "HH:mm:ss", true},
        {enUS, "Short Date", Variant(1.5), "M/d/yyyy", false},
        {enUS, "Long Date", Variant(), "dddd, MMMM d, yyyy", false},
        {enUS, "Short Time", Variant(), "h:mm:ss tt", true},
        {deDE, "Medium Time", Variant(), "HH:mm:ss", true},
        {enUS, "Medium Date", Variant(), "dd-MMM-yy", false},
        {deDE, "Medium Date", Variant(), "dd-MMM-yy", false},
    };
    for (const auto &c : cases) {
        // Scoped to one pass of the loop, so a row cannot inherit the locale of the row before it.
        ScopedUserLocale scope(c.locale);
        const Choice choice = choose(c.fmt, c.value);
        EXPECT_EQ(choice.pickerFormat, QString(c.picker))
            << c.fmt << " " << c.value.debugText().toStdString();
        EXPECT_EQ(choice.upDown, c.upDown) << c.fmt;
    }
}

TEST(DatePickerFormat, CustomPatternsBecomePickerLetters)
{
    ScopedUserLocale scope(enUS);
    const struct
    {
        const char *fmt;
        // An hour turns into the 24-hour H unless the pattern has an AM/PM mark: "hh:nn" ends in
        // HH:mm, "hh:nn AM/PM" in hh:mm tt. In "\\hh:nn" the backslash covers only the first h, so
        // the second is a one-digit hour and becomes H.
        const char *picker;
        bool upDown;
    } cases[] = {
        {"hh:nn AM/PM", "hh:mm tt", true},
        {"dd.mm.yyyy hh:nn", "dd.MM.yyyy HH:mm", false},
        {"yyyy\\-mm", "yyyy\\-MM", false},
        {"h:nn a/p", "h:mm t", true},
        {"HH:NN AMPM", "hh:mm tt", true},
        {"mmm d, yyyy", "MMM d, yyyy", false},
        // "m" is minutes where Format shows minutes: after an hour, or before seconds.
        {"hh:mm", "HH:mm", true},
        {"mm:ss", "mm:ss", true},
        {"dd.mm.yyyy hh:mm", "dd.MM.yyyy HH:mm", false},
        {"mm/dd/yy", "MM/dd/yy", false},
        // An escaped letter is no field.
        {"\\hh:nn", "\\hH:mm", true},
    };
    for (const auto &c : cases) {
        // An Empty value is passed throughout, so the expected result rests on the pattern alone.
        const Choice choice = choose(c.fmt, Variant());
        EXPECT_EQ(choice.pickerFormat, QString(c.picker)) << c.fmt;
        EXPECT_EQ(choice.upDown, c.upDown) << c.fmt;
    }
}

TEST(DatePickerFormat, AnEmptyFieldStartsFromTheFieldsThePickerShows)
{
    // Minutes and seconds are both nonzero, so a field the picker does not show is visibly
    // dropped: "hh:mm tt" must turn 14:35:27 into 14:35:00.
    const double now = at(2024, 3, 5, 14, 35, 27);
    const struct
    {
        QLocale locale;
        const char *picker;
        const char *pattern;
        // A picker without date fields lands on 30 December 1899, day zero of OLE dates, so the
        // value is a pure time; a picker without time fields lands on midnight.
        double expected;
    } cases[] = {
        {enUS, "hh:mm tt", "hh:nn:00", at(1899, 12, 30, 14, 35)},
        {enUS, "HH:mm:ss", "hh:nn:ss", at(1899, 12, 30, 14, 35, 27)},
        {enUS, "M/d/yyyy", "yyyy/mmm/dd 00:00:00", at(2024, 3, 5)},
        {enUS, "M/d/yyyy h:mm:ss tt", "yyyy/mmm/dd hh:nn:ss", now},
        {deDE, "dd.MM.yyyy HH:mm", "yyyy/mmm/dd hh:nn:00", at(2024, 3, 5, 14, 35)},
        {deDE, "dd.MM.yyyy", "yyyy/mmm/dd 00:00:00", at(2024, 3, 5)},
        {enUS, "ss", "00:00:ss", at(1899, 12, 30, 0, 0, 27)},
    };
    for (const auto &c : cases) {
        ScopedUserLocale scope(c.locale);
        EXPECT_EQ(defaultValuePattern(c.picker), QString(c.pattern)) << c.picker;
        const Variant v = defaultValue(c.picker, now);
        ASSERT_EQ(v.vt(), vbDate) << c.picker << " in " << c.locale.name().toStdString();
        // The tolerance is in days: 1e-7 is about 9 milliseconds, wide enough for rounding in the
        // Double and far too narrow to hide a wrong second.
        EXPECT_NEAR(v.dateValue(), c.expected, 1e-7) << c.picker << " in " << c.locale.name().toStdString();
    }
}

} // namespace datePickerFormatCases
