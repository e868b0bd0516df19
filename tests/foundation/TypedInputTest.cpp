/*
 * Runs ParseByFormat over tables of typed texts, patterns and locales and compares the value it
 * returns or the message of the ComError it throws. The tests put a ScopedUserLocale in place
 * before the call, because separators and digit groups in the text follow the user's locale, while
 * the patterns are spelled the same for all locales. Expected dates are built by at and clock as
 * day numbers with the time as a fraction. Failures go through errorText, which makes the thrown
 * message comparable. The last test feeds ParseByFormat with what Format shows.
 */
#include "ComError.h"
#include "Format.h"
#include "Locale.h"
#include "Runtime.h"
#include "TestSupport.h"
#include "basPimGridTypedInput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace basPimGrid;

namespace {

// Whole days plus the time as a fraction of a day: 12:00 adds 0.5. Day 0 is 30 December 1899, so
// at(1899, 12, 30, 13, 4, 5) is a bare time.
double at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return DateSerial(y, m, d).dateValue() + TimeSerial(h, n, s).dateValue();
}
// A time without a date, thus a number below 1: clock(13, 30) is 0.5625.
double clock(int h, int n)
{
    return TimeSerial(h, n, 0).dateValue();
}

// India groups the last three digits and then pairs, as in 1,00,000. This locale shows that the
// places of the group marks come from the locale and are not fixed at three.
const QLocale hiIN(QLocale::Hindi, QLocale::India);

// A text typed under a locale, read through a pattern as a kind.
struct Typed
{
    QLocale locale;
    const char *text;
    const char *pattern;
    int32_t kind;
};

// Returns the message of the expected error and checks its number, 4, on the way. Empty input is
// not allowed here, so it too ends in a message. When nothing is thrown, the returned text matches
// none of the expected messages, and the caller's comparison fails.
QString errorText(const QString &text, const QString &pattern, int32_t kind)
{
    try {
        ParseByFormat(text, pattern, kind, false);
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 4);
        return e.description();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(ParseByFormat, Dates)
{
    // Parts the pattern lacks get defaults: "Feb 03" falls in 2000, "2020" on 1 January, and a
    // time alone on day 0. Two-digit years go to the nearer century, 20 to 2020 and 99 to 1999.
    const struct
    {
        QLocale locale;
        const char *text;
        const char *pattern;
        double expected;
    } cases[] = {
        {enUS, "1.2.2020", "d.m.yyyy", at(2020, 2, 1)},
        // The day field takes "1." and fails; the locale's own reading decides.
        {deDE, "1.2.2020", "dd.mm.yyyy", at(2020, 2, 1)},
        {enUS, "12:30 AM", "hh:nn AM/PM", clock(0, 30)},
        {enUS, "01:30 PM", "hh:nn AM/PM", clock(13, 30)},
        {enUS, "1:30 P", "h:nn A/P", clock(13, 30)},
        {enUS, "Feb 03", "mmm dd", at(2000, 2, 3)},
        {enUS, "February 3 2021", "mmmm d yyyy", at(2021, 2, 3)},
        {enUS, "Mon 03.02.2020", "ddd dd.mm.yyyy", at(2020, 2, 3)},
        {enUS, "On 03.02.20", "\"On \"dd.mm.yy", at(2020, 2, 3)},
        // A pattern without a day or month means the first, not the last day of the month before.
        {enUS, "02/2020", "mm/yyyy", at(2020, 2, 1)},
        {enUS, "2020", "yyyy", at(2020, 1, 1)},
        {enUS, "2/3/2020", "Short Date", at(2020, 2, 3)},
        {deDE, "03.02.2020", "Short Date", at(2020, 2, 3)},
        {enUS, "2/3/2020 1:04:05 PM", "General Date", at(2020, 2, 3, 13, 4, 5)},
        {deDE, "03.02.2020 13:04:05", "", at(2020, 2, 3, 13, 4, 5)},
        {enUS, "1:04:05 PM", "Long Time", at(1899, 12, 30, 13, 4, 5)},
        {deDE, "13:04:05", "Short Time", at(1899, 12, 30, 13, 4, 5)},
        {enUS, "31-Dec-99", "Medium Date", at(1999, 12, 31)},
        {enUS, "Monday, February 3, 2020", "Long Date", at(2020, 2, 3)},
    };
    for (const auto &c : cases) {
        ScopedUserLocale scope(c.locale);
        // With kindNone the pattern itself tells that a date is meant. An empty pattern tells
        // nothing, so that case has to name the kind.
        const Variant v =
            ParseByFormat(c.text, c.pattern, QString(c.pattern).isEmpty() ? kindDate : kindNone, false);
        // An assertion, not an expectation, because dateValue below needs a Variant that holds a
        // date.
        ASSERT_EQ(v.vt(), vbDate) << c.text << " / " << c.pattern << ": " << v.debugText().toStdString();
        // Day fractions are not exact in binary. The tolerance of 1e-7 days is about 0.009
        // seconds, so a result that is one second off still fails.
        EXPECT_NEAR(v.dateValue(), c.expected, 1e-7) << c.text << " / " << c.pattern;
    }
}

TEST(ParseByFormat, NumbersTextsAndEmptyInput)
{
    ScopedUserLocale scope(enUS);
    EXPECT_EQ(ParseByFormat("1,234.50", "#,##0.00", kindNumber, false), Variant(1234.5));
    // Without a kind, the digit pattern is enough to read the text as a number.
    EXPECT_EQ(ParseByFormat("1,234.50", "#,##0.00", kindNone, false), Variant(1234.5));
    EXPECT_EQ(ParseByFormat("Total 12", "\"Total \"0", kindNumber, false), Variant(12.0));
    EXPECT_EQ(ParseByFormat("12.5", "", kindNumber, false), Variant(12.5));
    // A number is read whole, its exponent in either case included, then the pattern's own text.
    EXPECT_EQ(ParseByFormat("1e3", "0.00", kindNumber, false), Variant(1000.0));
    EXPECT_EQ(ParseByFormat("1e39", "#,##0.00", kindNumber, false), Variant(1e39));
    EXPECT_EQ(ParseByFormat("12.50 kg", "0.00\" kg\"", kindNumber, false), Variant(12.5));
    EXPECT_EQ(ParseByFormat("1.5E+03", "0.00E+00", kindNumber, false), Variant(1500.0));
    // The kind decides the type of the result: the same text gave a Double above and gives a
    // Currency here.
    EXPECT_EQ(ParseByFormat("12.5", "", kindCurrency, false), Variant(Currency::fromScaled(125000)));
    EXPECT_EQ(ParseByFormat("1,234.50", "#,##0.00", kindCurrency, false),
              Variant(Currency::fromScaled(12345000)));
    // A truth word is accepted under a number pattern and stays a Boolean; it is not turned into
    // -1.
    EXPECT_EQ(ParseByFormat("True", "#,##0.00", kindNumber, false), Variant(true));
    // The placeholders take the letters, and the pattern's own hyphen is matched and left out of
    // the value.
    EXPECT_EQ(ParseByFormat("ABC-DE", "@@@-@@", kindText, false), Variant("ABCDE"));
    EXPECT_EQ(ParseByFormat("ABC-DE", "@@@-@@", kindNone, false), Variant("ABCDE"));
    EXPECT_EQ(ParseByFormat("ABC-DEF", "@@@-@@&", kindText, false), Variant("ABCDEF"));
    // What Format shows of "ABCDE" through the same pattern reads back.
    EXPECT_EQ(ParseByFormat(" AB-CDE", "@@@-@@&", kindText, false), Variant(" ABCDE"));
    // The ! fills from the left. "A" takes the first &, the second & shows nothing, and the three
    // @ show a space each, so the three spaces are padding and not part of the value.
    EXPECT_EQ(ParseByFormat("A   ", "!&&@@@", kindText, false), Variant("A"));
    EXPECT_EQ(ParseByFormat("free text", "", kindText, false), Variant("free text"));
    // Empty input depends on the flag and the kind: Null when allowed, an empty string for text
    // even when not allowed, and an error for dates and numbers.
    EXPECT_TRUE(ParseByFormat("", "dd.mm.yyyy", kindDate, true).isNull());
    EXPECT_EQ(ParseByFormat("", "@@", kindText, false), Variant(""));
    // A pattern of literal text alone holds no value, so a matching input gives Empty.
    EXPECT_TRUE(ParseByFormat("x", "\"x\"", kindNone, false).isEmpty());

    ScopedUserLocale german(deDE);
    // The pattern keeps its comma and point, while the text uses German marks: the point groups
    // and the comma starts the decimals.
    EXPECT_EQ(ParseByFormat("1.234,50", "#,##0.00", kindNumber, false), Variant(1234.5));
}

// A message has three lines: the reason, the pattern with the type read, and the input with » in
// front of the first character that did not fit. In "12abc" the number takes 12, so the mark
// stands before the a; an empty input shows the mark alone.
TEST(ParseByFormat, ErrorMessagesMarkThePosition)
{
    const struct
    {
        QLocale locale;
        const char *text;
        const char *pattern;
        int32_t kind;
        const char *message;
    } cases[] = {
        {enUS, "01:30 XM", "hh:nn AM/PM", kindNone,
         "Illegal input: Illegal AM/PM\nFormat: hh:nn AM/PM (Date type)\nInput: 01:30 »XM"},
        {enUS, "1:30 X", "h:nn A/P", kindNone,
         "Illegal input: Illegal A/P\nFormat: h:nn A/P (Date type)\nInput: 1:30 »X"},
        {enUS, "", "", kindDate, "Illegal input: Empty input not allowed\nFormat:  (Date type)\nInput: »"},
        {enUS, "", "0.00", kindNumber,
         "Illegal input: Empty input not allowed\nFormat: 0.00 (Num type)\nInput: »"},
        {enUS, "", "0.00", kindCurrency,
         "Illegal input: Empty input not allowed\nFormat: 0.00 (Currency type)\nInput: »"},
        {enUS, "abc", "#,##0.00", kindNumber,
         "Illegal input: Type mismatch\nFormat: #,##0.00 (Num type)\nInput: »abc"},
        {enUS, "Nr 5", "\"No \"0", kindNumber,
         "Illegal input: Literal not found\nFormat: \"No \"0 (Num type)\nInput: »Nr 5"},
        // What follows the number is not dropped unread.
        {enUS, "12abc", "0.00", kindNumber,
         "Illegal input: Literal not found\nFormat: 0.00 (Num type)\nInput: 12»abc"},
        {enUS, "Xyz 03.02.2020", "ddd dd.mm.yyyy", kindNone,
         "Illegal input: Unknown dayname\nFormat: ddd dd.mm.yyyy (Date type)\nInput: »Xyz 03.02.2020"},
        {enUS, "03 Foo", "dd mmm", kindNone,
         "Illegal input: Unknown monthname\nFormat: dd mmm (Date type)\nInput: 03 »Foo"},
        {enUS, "AB-C", "!&&&@@", kindText,
         "Illegal input: Space expected\nFormat: !&&&@@ (String type)\nInput: AB»-C"},
        {deDE, "31.02.x", "dd.mm.yyyy", kindNone,
         "Illegal input: Type mismatch\nFormat: dd.mm.yyyy (Date type)\nInput: 31.02.»x"},
    };
    for (const auto &c : cases) {
        // The scope lives for one case, so the next row starts from the locale that was there
        // before the loop.
        ScopedUserLocale scope(c.locale);
        EXPECT_EQ(errorText(c.text, c.pattern, c.kind), QString::fromUtf8(c.message))
            << c.text << " / " << c.pattern;
    }
}

// A text that does not read as the kind is refused where it stops reading, never cut to what did read:
// letters after a date, a day or a time that does not exist (31 February, 25:00), a sign inside a date's
// field, group marks out of the locale's places ("1,2,3", a German "7.5" that would be 75).
TEST(ParseByFormat, ATextThatDoesNotReadIsRefusedWhereItStops)
{
    // In "12,34.5" two digits follow the comma where three are needed, so the mark stands before
    // that comma; in "1,234,56" the first group is complete and the second comma is refused. A
    // German "7.5" stops at the point for the same reason. For 31.02.2020 the mark goes to the
    // front, since the fields are readable but the day does not exist.
    const struct
    {
        Typed typed;
        const char *input; // the message's last line
    } cases[] = {
        {{deDE, "03.02.2020x", "dd.mm.yyyy", kindNone}, "03.02.2020»x"},
        {{enUS, "Feb 03x", "mmm dd", kindNone}, "Feb 03»x"},
        {{enUS, "2/3/2020x", "Short Date", kindNone}, "2/3/2020»x"},
        {{deDE, "31.02.2020", "dd.mm.yyyy", kindNone}, "»31.02.2020"},
        {{deDE, "29.02.2021", "dd.mm.yyyy", kindNone}, "»29.02.2021"},
        {{enUS, "2/30/2020", "Short Date", kindNone}, "2/»30/2020"},
        {{deDE, "+3.2.2020", "d.m.yyyy", kindNone}, "»+3.2.2020"},
        {{enUS, "25:00", "hh:nn", kindNone}, "»25:00"},
        {{enUS, "12:61", "hh:nn", kindNone}, "12:»61"},
        {{enUS, "12:30:99", "hh:nn:ss", kindNone}, "12:30:»99"},
        {{enUS, "13:30 PM", "hh:nn AM/PM", kindNone}, "»13:30 PM"},
        {{enUS, "1,2,3", "", kindNumber}, "1»,2,3"},
        {{enUS, "12,34.5", "#,##0.00", kindNumber}, "12»,34.5"},
        {{enUS, "1,234,56", "#,##0.00", kindNumber}, "1,234»,56"},
        {{enUS, "7,", "0.00", kindNumber}, "7»,"},
        {{enUS, "1.5,000", "0.00", kindNumber}, "1.5»,000"},
        {{enUS, "1,2,3", "0.00", kindCurrency}, "1»,2,3"},
        {{enUS, "Total 1,23", "\"Total \"0", kindNumber}, "Total 1»,23"},
        {{deDE, "7.5", "0.00", kindNumber}, "7».5"},
        {{deDE, "1.2", "", kindNumber}, "1».2"},
        {{deDE, "7.5.3", "", kindCurrency}, "7».5.3"},
        {{hiIN, "100,000", "", kindNumber}, "100»,000"},
    };
    for (const auto &[t, input] : cases) {
        ScopedUserLocale scope(t.locale);
        const QString message = errorText(t.text, t.pattern, t.kind);
        // The reason is left open and just the place is checked. The line break in the compared
        // ending makes sure that the whole input line matches, not merely its tail.
        EXPECT_TRUE(message.endsWith(QStringLiteral("\nInput: ") + QString::fromUtf8(input)))
            << t.text << " / " << t.pattern << " in " << t.locale.name().toStdString() << ": "
            << message.toStdString();
    }
}

// What the format and the locale are meant to take is still taken.
TEST(ParseByFormat, WhatTheLocaleAndTheFormatMeanIsTaken)
{
    // Group marks may be missing or may appear without being in the pattern, as long as they stand
    // in the right places. A trailing minus negates, &H10 is hexadecimal 16, and 12:00 AM is
    // midnight, which is 0.
    const struct
    {
        Typed typed;
        Variant expected;
    } cases[] = {
        {{enUS, "1,234,567.5", "", kindNumber}, Variant(1234567.5)},
        {{enUS, "1,234.50", "0.00", kindNumber}, Variant(1234.5)},
        {{enUS, "1234.5", "#,##0.00", kindNumber}, Variant(1234.5)},
        {{enUS, "7.", "0.00", kindNumber}, Variant(7.0)},
        {{enUS, " 7 ", "0.00", kindNumber}, Variant(7.0)},
        {{enUS, "7-", "0.00", kindNumber}, Variant(-7.0)},
        {{enUS, "-2.5E-3", "0.00", kindNumber}, Variant(-0.0025)},
        {{enUS, "&H10", "0.00", kindNumber}, Variant(16.0)},
        {{enUS, "$7", "0.00", kindNumber}, Variant(7.0)},
        {{deDE, "1.234.567,5", "#,##0.00", kindNumber}, Variant(1234567.5)},
        {{deDE, "7,5", "0.00", kindNumber}, Variant(7.5)},
        {{hiIN, "1,00,000", "", kindNumber}, Variant(100000.0)},
        {{deDE, "29.02.2020", "dd.mm.yyyy", kindNone}, Variant::date(at(2020, 2, 29))},
        {enUS, "12/31/99 23:59:59", "mm/dd/yy hh:nn:ss", kindNone,
         Variant::date(at(1999, 12, 31, 23, 59, 59))},
        {{enUS, "12:00 AM", "hh:nn AM/PM", kindNone}, Variant::date(0.0)},
        // Text after the pattern's date that the locale reads as a time is the locale's reading.
        {{deDE, "03.02.2020 12:00", "dd.mm.yyyy", kindNone}, Variant::date(at(2020, 2, 3, 12))},
    };
    for (const auto &[t, expected] : cases) {
        ScopedUserLocale scope(t.locale);
        Variant v;
        try {
            // The error is caught per row, so one refused text is reported and the remaining rows
            // still run. The continue skips the comparison, as v was never filled.
            v = ParseByFormat(t.text, t.pattern, t.kind, false);
        } catch (const ComError &e) {
            ADD_FAILURE() << t.text << " / " << t.pattern << ": " << e.description().toStdString();
            continue;
        }
        EXPECT_EQ(v, expected) << t.text << " / " << t.pattern << ": " << v.debugText().toStdString();
    }
}

// What the display shows through a pattern reads back as the same value.
TEST(ParseByFormat, ReadsBackWhatFormatShows)
{
    const double value = at(2020, 2, 3, 13, 4, 5);
    const double day = at(2020, 2, 3);
    // A pattern can give back no more than it shows. The one without seconds loses 5 of the 86400
    // seconds of a day, the date patterns lose the time, and Long Time keeps the time alone, which
    // is value minus day.
    const struct
    {
        const char *pattern;
        double expected;
    } cases[] = {
        {"dd.mm.yyyy hh:nn:ss", value},
        {"General Date", value},
        {"Short Date", day},
        {"Long Date", day},
        {"Medium Date", day},
        {"d mmmm yyyy h:nn AM/PM", value - 5.0 / 86400},
        {"Long Time", value - day},
    };
    for (const QLocale &locale : {enUS, deDE}) {
        ScopedUserLocale scope(locale);
        for (const auto &c : cases) {
            // Both directions run under the same scope, because the names and separators that
            // Format writes have to be the ones that ParseByFormat expects.
            const QString shown = Format(Variant::date(value), c.pattern);
            const Variant back = ParseByFormat(shown, c.pattern, kindNone, false);
            EXPECT_NEAR(back.dateValue(), c.expected, 1e-7)
                << c.pattern << " shows " << shown.toStdString() << " in " << locale.name().toStdString();
        }
    }
    ScopedUserLocale scope(deDE);
    // German output for this pattern is "1.234,50", so the number has to survive both the group
    // point and the decimal comma.
    EXPECT_EQ(ParseByFormat(Format(1234.5, "#,##0.00"), "#,##0.00", kindNumber, false), Variant(1234.5));
}
