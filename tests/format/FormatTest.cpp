/*
 * Checks the text that Format and FormatCurrency give for numbers, dates, text, Booleans and Null,
 * under US English and German user settings. The pattern tests hand tables of cases to runCases,
 * which sets the user locale for one comparison at a time and compares Format's result with the
 * text expected there. The other tests call the functions directly, for week rules, minute
 * positions, an expected error or optional arguments. The user locale is shared state that the
 * results depend on, so it has to be set before each call whose text varies with it.
 */
#include "Format.h"
#include "ComError.h"
#include "Conversions.h"
#include "Locale.h"
#include "Runtime.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Monday, 3 February 2020, 13:04:05.
Variant sampleDate()
{
    // A date is a count of days and a time a fraction of one, so their sum is the moment: 43864
    // for the day plus about 0.54 for 13:04:05.
    return Variant::date(DateSerial(2020, 2, 3).dateValue() + TimeSerial(13, 4, 5).dateValue());
}

struct Case
{
    const char *name;
    Variant value;
    const char *format;
    const char *enUS;
    // A null expected text leaves that locale out of the case, here and in enUS alike.
    const char *deDE;
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        for (const auto &[locale, expected] : {std::pair{enUS, c.enUS}, std::pair{deDE, c.deDE}}) {
            if (!expected)
                continue;
            // Lives to the end of this pass of the loop, so Format runs under the locale whose
            // text it is compared with.
            ScopedUserLocale scope(locale);
            EXPECT_EQ(Format(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(expected))
                << c.name << " in " << locale.name().toStdString();
        }
    }
}

} // namespace

// Up to four sections parted by semicolons serve positive, negative, zero and Null values. A
// trailing comma divides by a thousand: 1234567 becomes 1234.567 and shows as 1,235. The scaled
// currency 10050 is exactly 1.005 and rounds to 1.01, where a double would lie just below the
// half. "12.5" has no German text because the point is no decimal sign there.
TEST(Format, CustomNumberPatterns)
{
    runCases({
        {"grouping and decimals", 1234.5, "#,##0.00", "1,234.50", "1.234,50"},
        {"negative with one section", -1234.5, "#,##0.00", "-1,234.50", "-1.234,50"},
        {"optional digits drop the leading zero", 0.5, "#.##", ".5", ",5"},
        {"halves round away from zero", 2.5, "0", "3", "3"},
        {"rounding follows the decimal digits", 0.125, "0.00", "0.13", "0,13"},
        {"negative section shows no sign", -5, "0;(0)", "(5)", "(5)"},
        {"zero section", 0, "0;-0;\"zero\"", "zero", "zero"},
        {"empty negative section falls back to the first", -7, "0;;\"z\"", "-7", "-7"},
        {"percent", 0.256, "0.0%", "25.6%", "25,6%"},
        {"trailing comma scales by a thousand", 1234567, "#,##0,", "1,235", "1.235"},
        {"scientific", 12345, "0.00E+00", "1.23E+04", "1,23E+04"},
        {"scientific with small exponent", 0.00012, "0.0E-00", "1.2E-04", "1,2E-04"},
        {"literals between digits", 5551234567.0, "(000) 000-0000", "(555) 123-4567", "(555) 123-4567"},
        {"escaped and quoted literals", 5, "\\#0\" pcs\"", "#5 pcs", "#5 pcs"},
        {"zero padding", 5, "000", "005", "005"},
        {"more digits than placeholders", 123456, "#0", "123456", "123456"},
        {"negative that rounds to zero shows no sign", -0.001, "0.00", "0.00", "0,00"},
        {"currency value rounds exactly", Currency::fromScaled(10050), "0.00", "1.01", "1,01"},
        {"Boolean as a number", true, "0", "-1", "-1"},
        {"numeric text", "12.5", "0.00", "12.50", nullptr},
        {"text that is no number stays", "abc", "0.00", "abc", "abc"},
        {"Null section", Variant::null(), "0;0;0;\"n/a\"", "n/a", "n/a"},
        {"Null without a section", Variant::null(), "0.00", "", ""},
    });
}

// In the two-word formats anything but zero counts as Yes, True or On, so 3 gives "Yes". Text that
// is no number comes back unchanged. A negative currency amount follows the locale: brackets in US
// English, a minus sign in German.
TEST(Format, NamedFormats)
{
    runCases({
        {"Fixed", 1234.567, "Fixed", "1234.57", "1234,57"},
        {"Standard", 1234.567, "Standard", "1,234.57", "1.234,57"},
        {"Percent", 0.5, "Percent", "50.00%", "50,00%"},
        {"General Number", 1234.5, "General Number", "1234.5", "1234,5"},
        {"Yes/No of 0", 0, "Yes/No", "No", "No"},
        {"Yes/No of 3", 3, "Yes/No", "Yes", "Yes"},
        {"True/False", -1, "True/False", "True", "True"},
        {"On/Off", 0.0, "On/Off", "Off", "Off"},
        {"Yes/No of a word", "maybe", "Yes/No", "maybe", "maybe"},
        {"Currency", 1234.5, "Currency", "$1,234.50", "1.234,50\u00a0€"},
        {"negative Currency", -1234.5, "Currency", "($1,234.50)", "-1.234,50\u00a0€"},
        {"no format", 1234.5, "", "1234.5", "1234,5"},
        {"no format, Boolean", true, "", "True", "True"},
    });
}

// A slash stands for the locale's date separator, so German shows 2020.02.03 for yyyy/mm/dd. For 3
// February the day of the year is 31 + 3 = 34, and Monday is weekday 2 counted from Sunday. The
// week is 6: the first one ends on Saturday, 4 January, and the sixth begins on 2 February.
TEST(Format, DatePatterns)
{
    const Variant d = sampleDate();
    runCases({
        {"numbers", d, "yyyy-mm-dd hh:nn:ss", "2020-02-03 13:04:05", "2020-02-03 13:04:05"},
        {"m after h is minutes", d, "h:m", "13:4", "13:4"},
        {"m before s is minutes", d, "mm:ss", "04:05", "04:05"},
        {"locale separators", d, "d/m/yy h:nn", "3/2/20 13:04", "3.2.20 13:04"},
        {"names", d, "dddd, mmmm d", "Monday, February 3", "Montag, Februar 3"},
        {"short names", d, "ddd mmm", "Mon Feb", nullptr},
        {"AM/PM", d, "h:nn AM/PM", "1:04 PM", "1:04 PM"},
        {"am/pm in lower case", d, "hh:nn am/pm", "01:04 pm", "01:04 pm"},
        {"A/P", d, "h A/P", "1 P", "1 P"},
        {"quarter and day of year", d, "q y", "1 34", "1 34"},
        {"weekday from Sunday", d, "w", "2", "2"},
        {"week of year", d, "ww", "6", "6"},
        {"Short Date", d, "Short Date", "2/3/2020", "03.02.2020"},
        {"Long Date", d, "Long Date", "Monday, February 3, 2020", nullptr},
        {"Medium Date", d, "Medium Date", "03-Feb-20", nullptr},
        {"Long Time", d, "Long Time", "1:04:05 PM", "13:04:05"},
        {"Medium Time", d, "Medium Time", "01:04 PM", "01:04 PM"},
        {"Short Time", d, "Short Time", "13:04", "13:04"},
        {"a number as a date", 43864.5, "yyyy-mm-dd hh", "2020-02-03 12", "2020-02-03 12"},
        {"a date text", "2/3/2020", "yyyy-mm-dd", "2020-02-03", nullptr},
        {"midnight in twelve hours", Variant::date(DateSerial(2020, 2, 3).dateValue()), "h AM/PM", "12 AM",
         "12 AM"},
        {"digits beside date letters stand as they are", d, "yyyy/mm/dd 00:00:00", "2020/02/03 00:00:00",
         "2020.02.03 00:00:00"},
        {"digits around seconds", d, "00:00:ss", "00:00:05", "00:00:05"},
    });
    ScopedUserLocale scope(enUS);
    // Compared with the library's own date text instead of a fixed string, so the test holds the
    // two functions together.
    EXPECT_EQ(Format(d, "General Date"), localeDateText(d.dateValue(), enUS));
}

// Positions count from 0 in the pattern, escape signs included: in \hh:mm the first h is a
// literal, the second is still an hour, and the minutes stand at 4 and 5. A slash between hh and
// mm makes the m a month, and three of them are a month's name.
TEST(Format, MinutesStandWhereAnHourOrSecondsAreBeside)
{
    const struct
    {
        const char *pattern;
        QList<qsizetype> minutes;
    } cases[] = {
        {"hh:mm", {3, 4}}, {"h m", {2}},   {"mm:ss", {0, 1}},   {"dd.mm.yyyy hh:mm", {14, 15}},
        {"mm/dd/yy", {}},  {"hh mmm", {}}, {"\\hh:mm", {4, 5}}, {"hh\\:mm", {4, 5}},
        {"hh/mm", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dateMinutePositions(QString::fromLatin1(c.pattern)), c.minutes) << c.pattern;
}

TEST(Format, WeekRules)
{
    ScopedUserLocale scope(enUS);
    // Friday, 1 January 2021: the first week of 2021 under January 1, the last of 2020 under ISO rules.
    const Variant jan1 = DateSerial(2021, 1, 1);
    EXPECT_EQ(Format(jan1, "ww", vbSunday, vbFirstJan1), "1");
    EXPECT_EQ(Format(jan1, "ww", vbMonday, vbFirstFourDays), "53");
    // With full weeks from Monday the first week of 2020 starts on 6 January, so the one that
    // starts on 28 December is the 52nd.
    EXPECT_EQ(Format(jan1, "ww", vbMonday, vbFirstFullWeek), "52");
    EXPECT_EQ(Format(DateSerial(2021, 1, 4), "ww", vbMonday, vbFirstFourDays), "1");
    EXPECT_EQ(Format(jan1, "w", vbMonday), "5");
}

// With 12345 in @@@-@@ the last two places take 45 and the rest 123. A missing character leaves a
// blank for @ and nothing for &.
TEST(Format, TextPatterns)
{
    runCases({
        {"upper case", "abc", ">", "ABC", "ABC"},
        {"lower case", "ABC", "<", "abc", "abc"},
        {"placeholders fill from the right", "12345", "@@@-@@", "123-45", "123-45"},
        {"missing characters become blanks", "ab", "@@@@", "  ab", "  ab"},
        {"! fills from the left", "ab", "!@@@@", "ab  ", "ab  "},
        {"& shows nothing for a missing character", "ab", "&&&&", "ab", "ab"},
        {"extra characters stay in front", "abcdef", "@@@", "abcdef", "abcdef"},
        {"empty text section", "", "@;\"empty\"", "empty", "empty"},
        {"Null text section", Variant::null(), "@;\"none\"", "none", "none"},
    });
}

TEST(Format, DateOutsideTheRangeIsAnError)
{
    try {
        Format(1e10, "yyyy");
        // Reached when no error was raised. FAIL records the failure and returns, so the handler
        // below does not hide it.
        FAIL() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), vbErr::InvalidProcedureCall);
    }
}

// The arguments after the value are the decimals, the leading zero, brackets for negatives and
// digit grouping. -1 turns an option on, 0 turns it off, and vbUseDefault leaves it to the locale.
TEST(FormatCurrency, Options)
{
    ScopedUserLocale scope(enUS);
    EXPECT_EQ(FormatCurrency(1234.5), "$1,234.50");
    // With no decimals the half rounds away from zero, from 1234.5 to 1,235.
    EXPECT_EQ(FormatCurrency(1234.5, 0), "$1,235");
    EXPECT_EQ(FormatCurrency(-1234.5, 2, vbUseDefault, -1), "($1,234.50)");
    EXPECT_EQ(FormatCurrency(-1234.5, 2, vbUseDefault, 0), "-$1,234.50");
    EXPECT_EQ(FormatCurrency(1234.5, 2, vbUseDefault, vbUseDefault, 0), "$1234.50");
    EXPECT_EQ(FormatCurrency(0.5, 2, 0), "$.50");
    EXPECT_EQ(FormatCurrency(Variant::null()), "");
}
