/*
 * Checks how Convert writes a Variant as a literal for SQL or Basic, and how it reads a Basic
 * literal back. The two forms differ in how they quote text, while numbers, dates and the words
 * True, False, Empty and Null look the same in both. Several tests run under a German locale to
 * show that the point and the month-first date order stay fixed. The last test joins both
 * directions and shows that numbers come back as Double.
 */
#include "Conversions.h"
#include "ConvertInstance.h"
#include "Locale.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {
// Builds a date Variant from calendar parts; without a time it is midnight, which the date
// literals leave out.
Variant dateOf(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return Variant::date(oleDateFromParts(QDate(y, m, d), QTime(h, mi, s)));
}
} // namespace

TEST(Literals, SqlAndBasicLiteralsOfEveryType)
{
    auto object = std::make_shared<QObject>();
    // SQL text stands in single quotes and Basic text in double quotes, and just the form's own
    // quote is doubled inside. Control characters are cut out and joined as Chr$ calls, so a tab
    // between a and b gives 'a'+Chr$(9)+'b'. Objects, arrays and error values have no literal and
    // give an empty string.
    struct Case
    {
        Variant value;
        QString sql;
        QString basic;
    } cases[] = {
        {Variant(), "Empty", "Empty"},
        {Variant::null(), "Null", "Null"},
        {Variant(true), "True", "True"},
        {Variant(false), "False", "False"},
        {Variant(int16_t(5)), "5", "5"},
        {Variant(-2.5), "-2.5", "-2.5"},
        {Variant(0.25), ".25", ".25"},
        {Variant(0.5f), ".5", ".5"},
        {Variant(1e20), "1E+20", "1E+20"},
        {Variant(1e-5), "1E-05", "1E-05"},
        {Variant(Currency{-5000}), "-.5", "-.5"},
        {Variant(CDec(Variant("12.50"))), "12.5", "12.5"},
        {Variant(uint8_t(255)), "255", "255"},
        {Variant("it's"), "'it''s'", "\"it's\""},
        {Variant("say \"hi\""), "'say \"hi\"'", "\"say \"\"hi\"\"\""},
        {Variant(""), "''", "\"\""},
        {Variant("a\tb"), "'a'+Chr$(9)+'b'", "\"a\"+Chr$(9)+\"b\""},
        {Variant("a\nb"), "'a'+Chr$(10)+'b'", "\"a\"+Chr$(10)+\"b\""},
        {Variant::date(0), "#12/30/1899#", "#12/30/1899#"},
        {Variant::fromObject(object), "", ""},
        {Variant(SafeArray(vbLong, 0, 1)), "", ""},
        {Variant::error(5), "", ""},
    };
    ScopedUserLocale locale(deDE); // literals do not depend on the locale
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.debugText().toStdString());
        EXPECT_EQ(cv().strSqlCvar(c.value), c.sql);
        EXPECT_EQ(cv().strBasicCvar(c.value), c.basic);
    }
}

TEST(Literals, DateLiterals)
{
    ScopedUserLocale locale(deDE);
    // Midnight drops the time, and day zero (12/30/1899) drops the date if there is a time; day
    // zero at midnight keeps its date. For negative values the fraction still counts forward from
    // midnight: -1.25 is one day before day zero, at 6:00 AM.
    struct Case
    {
        Variant value;
        QString literal;
    } cases[] = {
        {Variant::date(0), "#12/30/1899#"},
        {dateOf(2001, 3, 4), "#3/4/2001#"},
        {Variant::date(oleDateFromParts(QDate(1899, 12, 30), QTime(22, 15))), "#10:15:00 PM#"},
        {dateOf(2001, 3, 4, 0, 5), "#3/4/2001 12:05:00 AM#"},
        {Variant::date(0.5), "#12:00:00 PM#"},
        {Variant::date(-1.25), "#12/29/1899 6:00:00 AM#"},
        {dateOf(9999, 12, 31, 23, 59, 59), "#12/31/9999 11:59:59 PM#"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cv().strSqlCvarDat(c.value), c.literal) << c.value.debugText().toStdString();
}

TEST(Literals, BasicLiteralsReadBack)
{
    ScopedUserLocale locale(enUS);
    // Numbers are read from the front as far as they go, so "+3.5x" gives 3.5 and a lone "-" gives
    // 0. The words are case-sensitive: "True" is a Boolean, but "true" stays text. A bad date
    // between # signs gives Null.
    struct Case
    {
        QString text;
        Variant value;
    } cases[] = {
        {"12", Variant(12.0)},
        {"&H10", Variant(16.0)},
        {"-", Variant(0.0)},
        {"+3.5x", Variant(3.5)},
        {".5", Variant(0.5)},
        {"1E+20", Variant(1e20)},
        {"true", Variant("true")},
        {"True", Variant(true)},
        {"False", Variant(false)},
        {"Empty", Variant()},
        {"Null", Variant::null()},
        {"null", Variant("null")},
        {"\"\"", Variant("")},
        {"\"a\"\"b\"", Variant("a\"b")},
        {"\"a\"+Chr$(9)+\"b\"", Variant("a\"+Chr$(9)+\"b")}, // inserts stay as they stand
        {"\"abc", Variant("ab")},                            // the last character is dropped unseen
        {"#3/4/2001#", Variant::date(36954)},
        {"#not a date#", Variant::null()},
        {"", Variant("")},
        {"word", Variant("word")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cv().varCstrBasic(c.text), c.value) << c.text.toStdString();
    // A lone quote has no second character to drop as the closing one, so it raises an error
    // instead of giving empty text.
    EXPECT_EQ(errorOf([] { cv().varCstrBasic("\""); }), vbErr::InvalidProcedureCall);
}

TEST(Literals, RoundTripThroughBasicLiterals)
{
    // The text holds both kinds of quote to test the doubling, but no control characters, because
    // Chr$ inserts are not turned back into characters.
    const Variant values[] = {Variant(),
                              Variant::null(),
                              Variant(true),
                              Variant("it's \"q\""),
                              Variant(12.625),
                              Variant(int32_t(-7)),
                              Variant(1e-300),
                              Variant(123456789012345.0),
                              Variant(Currency{-1}),
                              Variant::date(36954.75)};
    // Both locales must give the same result: 12.625 has to be written and read with a point even
    // where the user's decimal sign is a comma.
    for (const QLocale &l : {enUS, deDE}) {
        ScopedUserLocale locale(l);
        for (const Variant &v : values) {
            SCOPED_TRACE(l.name().toStdString() + " " + v.debugText().toStdString());
            const Variant back = cv().varCstrBasic(cv().strBasicCvar(v));
            // The literal does not carry the numeric type, so the Long -7 comes back as the Double
            // -7. The value is therefore compared after CDbl, while other types must match
            // exactly.
            if (v.isNumericType())
                EXPECT_EQ(back, Variant(CDbl(v)));
            else
                EXPECT_EQ(back, v);
        }
    }
}
