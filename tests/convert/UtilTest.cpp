/*
 * Checks the filling of numbered placeholders with values turned into text by the user's locale.
 * Each test installs its own locale for its duration, because the Util object is shared and
 * decimal signs and dates would otherwise depend on the machine.
 */
#include "Util.h"
#include "Conversions.h"
#include "Locale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Util, StrFormatFillsPlaceholdersInTurn)
{
    const QLocale enUS(QLocale::English, QLocale::UnitedStates);
    ScopedUserLocale locale(enUS);
    Util &u = Util::instance();
    // Placeholders are replaced one number after another over the whole text, so inserted text is
    // searched again: "{0} {1}" with "{1}" and "z" becomes "{1} {1}" and then "z z". Empty inserts
    // nothing, and a placeholder without a parameter stays as written.
    struct Case
    {
        QString format;
        std::vector<Variant> params;
        QString result;
    } cases[] = {
        {"Unresolved parameter {0} in term {1}.",
         {Variant("x"), Variant("y")},
         "Unresolved parameter x in term y."},
        {"{0} and {1} stay", {}, "{0} and {1} stay"},
        {"{0}{0}", {Variant("ab")}, "abab"},
        {"{0} {1}", {Variant("{1}"), Variant("z")}, "z z"},
        {"no placeholder", {Variant(1)}, "no placeholder"},
        {"{0}|{1}|{2}|{3}",
         {Variant(true), Variant(1.5), Variant(), Variant::date(36954)},
         "True|1.5||3/4/2001"},
        {"{2}", {Variant(1), Variant(2)}, "{2}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(u.strFormat(c.format, c.params), c.result) << c.format.toStdString();

    // Eleven parameters are the fewest that need a two-digit placeholder; {10} must not be taken
    // for {1} followed by a 0.
    std::vector<Variant> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(Variant(QStringLiteral("p%1").arg(i)));
    EXPECT_EQ(u.strFormat("{10}-{1}", eleven), "p10-p1");
    EXPECT_EQ(u.format("{0}: {1}", QString("Design"), 3), "Design: 3");
}

TEST(Util, StrFormatUsesTheLocaleAndRefusesNull)
{
    ScopedUserLocale locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Util::instance().strFormat("{0}", {Variant(1.5)}), "1,5");
    // Null and Nothing have no text form, and each is refused with its own error.
    EXPECT_EQ(errorOf([] { Util::instance().strFormat("{0}", {Variant::null()}); }), vbErr::InvalidUseOfNull);
    EXPECT_EQ(errorOf([] { Util::instance().strFormat("{0}", {Variant::nothing()}); }), vbErr::TypeMismatch);
}
