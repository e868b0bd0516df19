// Instants to the microsecond: the calendar of every year the engines keep, the OLE date nearest to an
// instant, and the Date that carries both.
#include "Instant.h"
#include "Conversions.h"
#include "Locale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Instants, EveryYearHasItsDaysAndOleDate)
{
    const struct
    {
        int64_t year; // astronomical: 0 is 1 BC
        int month, day;
        int64_t micros;
        double ole; // the OLE date, where one is known
    } cases[] = {
        {1899, 12, 30, 0, 0.0},
        {1899, 12, 29, 6 * 3600 * int64_t(1000000), -1.25},
        {2001, 3, 4, 0, 36954.0},
        {100, 1, 1, 0, -657434.0},
        {9999, 12, 31, 0, 2958465.0},
        {9999, 12, 31, kMicrosPerDay - 1, 2958466.0 - 1.0 / kMicrosPerDay},
        {2000, 2, 29, 1, NAN},
        {0, 2, 29, 0, NAN}, // 1 BC was a leap year
        {-43, 3, 15, 12 * 3600 * int64_t(1000000), NAN},
        {10000, 1, 1, 0, NAN},
        {250000, 6, 30, 123456, NAN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        const std::optional<int64_t> micros = microsOfCivil(c.year, c.month, c.day, c.micros);
        ASSERT_TRUE(micros);
        const CivilInstant back = civilOfMicros(*micros);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
        EXPECT_EQ(back.micros, c.micros);
        if (!std::isnan(c.ole)) {
            EXPECT_DOUBLE_EQ(oleDateOfMicros(*micros), c.ole);
        }
        // Near 1899 the OLE date holds the microsecond; the instant comes back from it.
        if (std::fabs(oleDateOfMicros(*micros)) < 100000) {
            EXPECT_EQ(microsOfOleDate(oleDateOfMicros(*micros)), micros);
        }
    }
    // Days that do not exist, times outside a day, instants past 64 bits of microseconds.
    EXPECT_FALSE(microsOfCivil(1900, 2, 29, 0));
    EXPECT_FALSE(microsOfCivil(2024, 13, 1, 0));
    EXPECT_FALSE(microsOfCivil(2024, 4, 31, 0));
    EXPECT_FALSE(microsOfCivil(2024, 1, 1, kMicrosPerDay));
    EXPECT_FALSE(microsOfCivil(2024, 1, 1, -1));
    EXPECT_FALSE(microsOfCivil(300000, 1, 1, 0));
    EXPECT_FALSE(microsOfOleDate(NAN));
    EXPECT_FALSE(microsOfOleDate(INFINITY));
    // A time that rounds to midnight is the next day's start, on either side of day zero.
    EXPECT_EQ(microsOfOleDate(1.0 - 1e-13), kMicrosPerDay);
    EXPECT_EQ(microsOfOleDate(-1.0 - (1.0 - 1e-13)), 0);
}

TEST(Instants, AnExactDateKeepsItsInstantAndActsAsItsOleDate)
{
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const int64_t last = *microsOfCivil(9999, 12, 31, kMicrosPerDay - 1);
    const Variant exact = Variant::exactDate(last);
    EXPECT_EQ(exact.vt(), vbDate);
    EXPECT_TRUE(exact.hasExactDate());
    EXPECT_EQ(exact.dateMicros(), last);
    EXPECT_EQ(exact.dateValue(), oleDateOfMicros(last));
    // A Double cannot tell the last microsecond of 9999 from the first of 10000; the Date can.
    EXPECT_EQ(oleDateOfMicros(last), oleDateOfMicros(last + 1));
    EXPECT_NE(exact, Variant::exactDate(last + 1));
    EXPECT_EQ(exact, Variant::exactDate(last));
    // With a Date made from a Double it compares, converts and shows as its OLE date does.
    const Variant ole = Variant::date(exact.dateValue());
    EXPECT_FALSE(ole.hasExactDate());
    EXPECT_EQ(exact, ole);
    EXPECT_EQ(CStr(exact), CStr(ole));
    EXPECT_EQ(CDbl(exact), exact.dateValue());
    const Variant copy = exact;
    EXPECT_EQ(copy.dateMicros(), last);
    EXPECT_EQ(CDate(exact).dateMicros(), last);
    // Dates an engine keeps before year 100 and BC are shown, not refused.
    EXPECT_EQ(CStr(Variant::exactDate(*microsOfCivil(50, 3, 1, 0))), QStringLiteral("3/1/0050"));
    EXPECT_NO_THROW(CStr(Variant::exactDate(*microsOfCivil(-43, 3, 15, 0))));
}
