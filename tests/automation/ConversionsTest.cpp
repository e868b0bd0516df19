/*
 * Pins down how values change type: numbers with their rounding and range, texts read and written
 * by locale, dates with their fractions, and the error state left when a failing step is passed
 * over. Most tests walk a table of cases and compare either the converted value or the error
 * number that errorOf returns. Conversions given no locale follow the user's, so tests whose
 * result depends on it set one with ScopedUserLocale; the parsing and text functions are handed
 * theirs. The tests at the end share Err() and the captured log lines, so they clear both before
 * relying on them.
 */
#include "Conversions.h"
#include "ComError.h"
#include "Locale.h"
#include "TestSupport.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Expected dates go through oleDateFromParts themselves, so they are only as good as that
// function, which OleDatesBeforeDayZeroCountTheTimeWithoutSign checks against plain numbers such
// as 36954.0 for 4 March 2001.
Variant dateOf(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return Variant::date(oleDateFromParts(QDate(y, m, d), QTime(h, mi, s)));
}
} // namespace

TEST(Conversions, IntegersRoundHalfToEvenAndCheckRange)
{
    // The text cases need this: "1,234.5" has its comma as group separator and its point as
    // decimal sign only in a locale like this one.
    ScopedUserLocale locale(enUS);
    struct Case
    {
        Variant in;
        VarType to;
        Variant out;
        // Zero means the conversion succeeds and is compared with out; otherwise out is left empty
        // and not looked at.
        int error;
    } cases[] = {
        {Variant(2.5), vbInteger, Variant(int16_t(2)), 0},
        {Variant(3.5), vbInteger, Variant(int16_t(4)), 0},
        {Variant(-2.5), vbLong, Variant(int32_t(-2)), 0},
        {Variant(-3.5), vbLong, Variant(int32_t(-4)), 0},
        {Variant(Currency{25000}), vbLong, Variant(int32_t(2)), 0},   // 2.5
        {Variant(Currency{35000}), vbLong, Variant(int32_t(4)), 0},   // 3.5
        {Variant(Currency{-25001}), vbLong, Variant(int32_t(-3)), 0}, // -2.5001
        {Variant(32767.0), vbInteger, Variant(int16_t(32767)), 0},
        {Variant(32767.5), vbInteger, {}, vbErr::Overflow},
        {Variant(-32768.0), vbInteger, Variant(int16_t(-32768)), 0},
        {Variant(2147483648.0), vbLong, {}, vbErr::Overflow},
        {Variant(255.4), vbByte, Variant(uint8_t(255)), 0},
        {Variant(-1), vbByte, {}, vbErr::Overflow},
        {Variant(true), vbInteger, Variant(int16_t(-1)), 0},
        {Variant(), vbLong, Variant(int32_t(0)), 0},
        {Variant::null(), vbLong, {}, vbErr::InvalidUseOfNull},
        {Variant("abc"), vbLong, {}, vbErr::TypeMismatch},
        {Variant(" 1,234.5 "), vbLong, Variant(int32_t(1234)), 0},
        {Variant("&HFFFF"), vbLong, Variant(int32_t(-1)), 0},
        {Variant("(12)"), vbLong, Variant(int32_t(-12)), 0},
        {Variant("12-"), vbLong, Variant(int32_t(-12)), 0},
        {Variant(std::nan("")), vbLong, {}, vbErr::Overflow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.debugText().toStdString() + " -> " + varTypeName(c.to));
        if (c.error) {
            EXPECT_EQ(errorOf([&] { changeType(c.in, c.to); }), c.error);
        } else {
            EXPECT_EQ(changeType(c.in, c.to), c.out);
        }
    }
}

// A refused text gives an empty optional rather than an error or a zero, so callers can tell "0"
// from no number. A text must be a number to its end: "12abc" and the unfinished exponent "1e" are
// refused, not read as 12 and 1.
TEST(Conversions, TextsReadAsNumbersInTheUsersLocale)
{
    struct Case
    {
        QLocale locale;
        QString text;
        std::optional<double> value;
    } cases[] = {
        {enUS, "1,234.5", 1234.5},  {deDE, "1.234,5", 1234.5},   {deDE, "1,5", 1.5},
        {enUS, "1.5e3", 1500.0},    {enUS, "-.25", -0.25},       {enUS, "$12.50", 12.5},
        {deDE, "12,50 €", 12.5},    {enUS, "", std::nullopt},    {enUS, "12abc", std::nullopt},
        {enUS, "1e", std::nullopt}, {enUS, "--1", std::nullopt}, {enUS, ".", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.text).toStdString());
        EXPECT_EQ(parseLocaleNumber(c.text, c.locale), c.value);
    }
}

// Currency is a 64-bit integer counting ten-thousandths, so 1.23456 is 12345.6 of them and is
// stored as 12346. Texts must reach Currency and Decimal without passing through a double, whose
// 53 bits cannot hold the longer digit strings used here.
TEST(Conversions, CurrencyAndDecimalKeepExactDigits)
{
    ScopedUserLocale locale(enUS);
    EXPECT_EQ(CCur(Variant(1.23456)).scaled, 12346);
    EXPECT_EQ(CCur(Variant(0.00005)).scaled, 0); // half to even at the fourth place
    // Going through Decimal makes the tie exact, which a double cannot do for 0.00015: 1.5
    // ten-thousandths go to the even 2, and in the next line -2.5 go to -2.
    EXPECT_EQ(CCur(Variant(CDec(Variant("0.00015")))).scaled, 2);
    EXPECT_EQ(CCur(Variant(CDec(Variant("-0.00025")))).scaled, -2);
    EXPECT_EQ(CCur(Variant("922337203685477.5807")).scaled, INT64_MAX);
    // 1e16 would need 1e20 ten-thousandths, beyond the 9.2e18 or so that 64 bits hold.
    EXPECT_EQ(errorOf([] { CCur(Variant(1e16)); }), vbErr::Overflow);
    EXPECT_EQ(CStr(Variant(Currency{15000})), "1.5");
    EXPECT_EQ(CStr(Variant(Currency{-1})), "-0.0001");

    // This is 2^96 - 1, the largest Decimal. One more, read from text, is a type mismatch and not
    // an overflow.
    EXPECT_EQ(CDec(Variant("79228162514264337593543950335")).toInvariantString(),
              "79228162514264337593543950335");
    EXPECT_EQ(errorOf([] { CDec(Variant("79228162514264337593543950336")); }), vbErr::TypeMismatch);
    EXPECT_EQ(CDec(Variant("0.1234567890123456789012345678")).toInvariantString(),
              "0.1234567890123456789012345678");
    EXPECT_EQ(CDec(Variant(0.1)).toInvariantString(), "0.1");
    EXPECT_EQ(CDec(Variant(Currency{12345})).toInvariantString(), "1.2345");
    EXPECT_EQ(CLng(Variant(CDec(Variant("2.5")))), 2);
    {
        // Both directions change with the locale: the comma is the decimal sign when the text is
        // read and again when the value is written.
        ScopedUserLocale german(deDE);
        EXPECT_EQ(CStr(Variant(CDec(Variant("-1,25")))), "-1,25");
    }
}

// The invariant form drops the zero before the point, while the locale form keeps it and writes no
// group separators. With 15 digits, 123456789012345 is still written out but 1e15 takes an
// exponent; at the small end .0001 is written out and 1e-5 is not. A Single is given 7 digits,
// since 0.1f widened to a double would show its error at 15.
TEST(Conversions, NumbersWrittenAsText)
{
    struct Case
    {
        double value;
        int digits;
        const char *invariant;
    } cases[] = {
        {5, 15, "5"},          {-2.5, 15, "-2.5"},
        {0.25, 15, ".25"},     {-0.5, 15, "-.5"},
        {1e20, 15, "1E+20"},   {1e-5, 15, "1E-05"},
        {0.0001, 15, ".0001"}, {123456789012345.0, 15, "123456789012345"},
        {1e15, 15, "1E+15"},   {1.0 / 3, 15, ".333333333333333"},
        {0.1f, 7, ".1"},       {0, 15, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(invariantNumberText(c.value, c.digits), c.invariant) << c.value;
    EXPECT_EQ(localeNumberText(0.5, deDE), "0,5");
    EXPECT_EQ(localeNumberText(-1234.5, enUS), "-1234.5");
}

// Text is accepted as a Boolean either as one of the two words, whatever its case or outer blanks,
// or as a number, where anything but zero is true.
TEST(Conversions, BooleansAreMinusOneAndReadFromText)
{
    ScopedUserLocale locale(enUS);
    EXPECT_EQ(CInt(Variant(true)), -1);
    EXPECT_EQ(CStr(Variant(true)), "True");
    EXPECT_TRUE(CBool(Variant("true")));
    EXPECT_FALSE(CBool(Variant(" False ")));
    EXPECT_TRUE(CBool(Variant("-3")));
    EXPECT_FALSE(CBool(Variant(0.0)));
    EXPECT_EQ(errorOf([] { CBool(Variant("yes")); }), vbErr::TypeMismatch);
    // The words written stay English under another locale, so stored texts read back the same.
    ScopedUserLocale german(deDE);
    EXPECT_EQ(CStr(Variant(false)), "False");
}

// The locale, not the separator, decides the order: "3/4/2001" is 3 April in German. Day and month
// swap only if that yields a real date, so "2/30/2001" is refused, 30 being no month either.
// Two-digit years fall in different centuries, 01 in 2001 and 45 in 1945. A time alone lands on
// day zero, 30 December 1899.
TEST(Conversions, DatesReadInTheLocalesOrder)
{
    struct Case
    {
        QLocale locale;
        QString text;
        Variant expected; // Empty when the text is no date
    } cases[] = {
        {enUS, "3/4/2001", dateOf(2001, 3, 4)},
        {deDE, "3.4.2001", dateOf(2001, 4, 3)},
        {deDE, "3/4/2001", dateOf(2001, 4, 3)},
        {enUS, "13/1/2000", dateOf(2000, 1, 13)}, // impossible month: day and month swap
        {enUS, "2001-03-04", dateOf(2001, 3, 4)},
        {enUS, "2001-03-04 10:15:30", dateOf(2001, 3, 4, 10, 15, 30)},
        {enUS, "3/4/01", dateOf(2001, 3, 4)},
        {enUS, "3/4/45", dateOf(1945, 3, 4)},
        {enUS, "March 4, 2001", dateOf(2001, 3, 4)},
        {deDE, "4. März 2001", dateOf(2001, 3, 4)},
        {enUS, "10:15 PM", Variant::date(oleDateFromParts(QDate(1899, 12, 30), QTime(22, 15)))},
        {enUS, "12:00:00 AM", Variant::date(0)},
        {enUS, "3/4/2001 12:05:00 AM", dateOf(2001, 3, 4, 0, 5)},
        {deDE, "04.03.2001 22:15:00", dateOf(2001, 3, 4, 22, 15)},
        {enUS, "2/30/2001", {}},
        {enUS, "12", {}},
        {enUS, "abc", {}},
        {enUS, "25:00", {}},
        {enUS, "13 PM", {}},
        {enUS, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.text).toStdString());
        const auto parts = parseLocaleDate(c.text, c.locale);
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(parts.has_value());
        } else {
            ASSERT_TRUE(parts.has_value());
            EXPECT_DOUBLE_EQ(parts->value(), c.expected.dateValue());
        }
    }
}

// A text with fractions of a second becomes a date that keeps them to the microsecond, in each form a
// date is read in; digits past the sixth are read only when they are zeros, since the value would
// otherwise change without a word.
TEST(Conversions, DatesKeepTheirFractionsOfASecond)
{
    struct Case
    {
        QLocale locale;
        QString text;
        int64_t year;
        int month, day;
        // Microseconds since midnight: 13:45:30 is 49,530 seconds, so with .123456 it is
        // 49530123456. They count forward from midnight for days before day zero too, as in the
        // 1850 case.
        int64_t microsOfDay; // -1: the text is no date
    } cases[] = {
        {enUS, "2024-02-29 13:45:30.123456", 2024, 2, 29, 49530123456},
        {enUS, "2024-02-29T13:45:30.000001", 2024, 2, 29, 49530000001},
        {deDE, "29.02.2024 13:45:30.123", 2024, 2, 29, 49530123000},
        {enUS, "29.02.2024 13:45:30.123", 2024, 2, 29, 49530123000},
        {enUS, "2/29/2024 1:45:30.5 PM", 2024, 2, 29, 49530500000},
        {deDE, "29. Februar 2024 13:45:30.25", 2024, 2, 29, 49530250000},
        {enUS, "1850-06-01 00:00:00.25", 1850, 6, 1, 250000},
        {enUS, "9999-12-31 23:59:59.999999", 9999, 12, 31, 86399999999},
        {enUS, "13:45:30.75", 1899, 12, 30, 49530750000},
        {enUS, "2024-02-29 13:45:30.123456000", 2024, 2, 29, 49530123456},
        {enUS, "2024-02-29 13:45:30", 2024, 2, 29, 49530000000},
        {enUS, "2024-02-29 13:45:30.1234567", 0, 0, 0, -1},
        {enUS, "2024-02-29 13:45:30.0000001", 0, 0, 0, -1},
        {enUS, "2024-02-29 13:45:30.1234567890", 0, 0, 0, -1},
        {enUS, "2024-02-29 13:45.5", 0, 0, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.locale.name() + " " + c.text).toStdString());
        // The parser reports a refused text with an empty optional, and changeType turns the same
        // refusal into a type mismatch.
        if (c.microsOfDay < 0) {
            EXPECT_FALSE(parseLocaleDate(c.text, c.locale).has_value());
            EXPECT_EQ(errorOf([&] { changeType(Variant(c.text), vbDate, c.locale); }), vbErr::TypeMismatch);
            continue;
        }
        const Variant date = changeType(Variant(c.text), vbDate, c.locale);
        ASSERT_EQ(date.vt(), vbDate);
        // Compared as whole microseconds, because a day count in a double is too coarse: near the
        // year 9999 its neighbouring values lie about 40 microseconds apart.
        EXPECT_EQ(date.dateMicros(), microsOfCivil(c.year, c.month, c.day, c.microsOfDay));
    }
}

// A time of midnight is left out after a date, but day zero shows only the time.
TEST(Conversions, DatesWrittenAsText)
{
    EXPECT_EQ(localeDateText(dateOf(2001, 3, 4).dateValue(), enUS), "3/4/2001");
    EXPECT_EQ(localeDateText(dateOf(2001, 3, 4, 13, 5, 9).dateValue(), enUS), "3/4/2001 1:05:09 PM");
    EXPECT_EQ(localeDateText(0.5, enUS), "12:00:00 PM");
    // Day zero is a time of day, midnight too.
    EXPECT_EQ(localeDateText(0, enUS), "12:00:00 AM");
    EXPECT_EQ(localeDateText(0, deDE), "00:00:00");
    EXPECT_EQ(localeDateText(dateOf(2001, 3, 4, 13, 5, 9).dateValue(), deDE), "04.03.2001 13:05:09");
}

// The whole part picks the day and the fraction, taken without its sign, the time: -1.25 is one
// day before 30 December 1899, at 06:00. Plain subtraction would give 18:00 on the 28th.
TEST(Conversions, OleDatesBeforeDayZeroCountTheTimeWithoutSign)
{
    QDate d;
    QTime t;
    ASSERT_TRUE(oleDateToParts(-1.25, d, t));
    EXPECT_EQ(d, QDate(1899, 12, 29));
    EXPECT_EQ(t, QTime(6, 0));
    EXPECT_DOUBLE_EQ(oleDateFromParts(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_DOUBLE_EQ(oleDateFromParts(QDate(2001, 3, 4), QTime()), 36954.0);
    // About 86 microseconds short of midnight; the rounding has to carry into the date, or the day
    // would be one too early.
    ASSERT_TRUE(oleDateToParts(1.0 - 1e-9, d, t)); // rounds to the next midnight
    EXPECT_EQ(d, QDate(1899, 12, 31));
    EXPECT_EQ(t, QTime(0, 0));
}

// Empty and Null part ways here: Empty converts to "" and counts as numeric, Null raises an error
// unless the target is vbVariant. IsDate judges texts by whether they read as a date and says no
// to a plain number, even 36954.0, which is a valid day count.
TEST(Conversions, OtherTypesAndNull)
{
    ScopedUserLocale locale(enUS);
    EXPECT_EQ(errorOf([] { CStr(Variant::null()); }), vbErr::InvalidUseOfNull);
    EXPECT_EQ(changeType(Variant::null(), vbVariant), Variant::null());
    EXPECT_EQ(errorOf([] { CLng(Variant(SafeArray(vbLong, 0, 1))); }), vbErr::TypeMismatch);
    EXPECT_EQ(errorOf([] { CLng(Variant::nothing()); }), vbErr::TypeMismatch);
    EXPECT_EQ(errorOf([] { CDate(Variant(1e10)); }), vbErr::Overflow);
    EXPECT_EQ(CStr(Variant()), "");
    EXPECT_EQ(CSng(Variant("1.5")), 1.5f);
    EXPECT_EQ(errorOf([] { CSng(Variant(1e300)); }), vbErr::Overflow);
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_TRUE(IsNumeric(Variant(" 12 ")));
    EXPECT_FALSE(IsNumeric(Variant::null()));
    EXPECT_FALSE(IsNumeric(Variant("1/2/2000")));
    EXPECT_TRUE(IsDate(Variant("1/2/2000")));
    EXPECT_FALSE(IsDate(Variant("1")));
    EXPECT_FALSE(IsDate(Variant(36954.0)));
}

// goPast returns false when the step failed and leaves the error in Err() for the caller to read,
// until someone clears it.
TEST(ErrState, GoPastRecordsTheErrorAndGoesOn)
{
    Err().Clear();
    EXPECT_FALSE(goPast("a text that is no number is read as none", [] { CLng(Variant("x")); }));
    EXPECT_EQ(Err().Number, vbErr::TypeMismatch);
    EXPECT_EQ(Err().Description, "Type mismatch");
    EXPECT_TRUE(goPast("nothing here can fail", [] {}));
    Err().Clear();
    EXPECT_FALSE(Err());
}

namespace {
// Global because Qt's message handler is a plain function pointer and can carry no state of its
// own.
QStringList g_logged;

void keepMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    g_logged << QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category), text);
}

// Collects what is written to the log while it lives, with the given filter rules.
struct LogCapture
{
    // Starts from an empty list, so a test sees only the lines logged during its own capture.
    explicit LogCapture(const QString &rules)
    {
        g_logged.clear();
        QLoggingCategory::setFilterRules(rules);
        previous = qInstallMessageHandler(keepMessage);
    }
    // The filter rules go back to none rather than to the earlier ones, so captures should follow
    // one another and not be nested.
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QtMessageHandler previous = nullptr;
};
} // namespace

TEST(ErrState, GoPastRecordsTheErrorAndKeepsItsReasonForTheDeveloper)
{
    Err().Clear();
    {
        LogCapture log(QStringLiteral("sondrel.errors.gonePast.debug=true"));
        EXPECT_FALSE(goPast("a text that is no number is read as none", [] { CLng(Variant("x")); }));
        EXPECT_TRUE(goPast("nothing here can fail", [] {}));
        // One line for two calls: the step that succeeded logs nothing. The check stops the test
        // here if the list is empty, since the next lines index into it.
        ASSERT_EQ(g_logged.size(), 1);
        EXPECT_TRUE(g_logged[0].startsWith("sondrel.errors.gonePast: "));
        EXPECT_TRUE(g_logged[0].contains("13"));
        EXPECT_TRUE(g_logged[0].contains("Type mismatch"));
        EXPECT_TRUE(g_logged[0].contains("a text that is no number is read as none"));
    }
    EXPECT_EQ(Err().Number, vbErr::TypeMismatch);
    Err().Clear();
    {
        // Off unless a developer turns it on.
        LogCapture log{QString()};
        EXPECT_FALSE(goPast("a text that is no number is read as none", [] { CLng(Variant("x")); }));
        EXPECT_TRUE(g_logged.isEmpty());
    }
    Err().Clear();
}

// Unlike goPast, this also wipes an error from before the step, even when the step succeeds. Only
// the return value still tells whether it failed.
TEST(ErrState, GoPastAndClearLeavesErrCleanFailedOrNot)
{
    struct Case
    {
        bool earlierError;
        bool fails;
    };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "earlier " << c.earlierError << " fails " << c.fails);
        Err().Clear();
        if (c.earlierError)
            Err().set(ComError(vbErr::Overflow));
        const bool done = goPastAndClear("the step's failure is of no use to anyone here", [&] {
            if (c.fails)
                raiseError(vbErr::InvalidPropertyValue);
        });
        EXPECT_EQ(done, !c.fails);
        EXPECT_FALSE(Err());
    }
}
