/*
 * Checks that locale items come out as the texts Windows gives for them, whatever system the tests
 * run on. Each table row puts one locale in force as the user's and reads one item through
 * localeInfo. A separate test calls GetLocaleInfo directly to pin down its buffer sizes, its
 * return counts and the choice between the user's locale and an explicit one.
 */
#include "LocaleInfo.h"

#include "Locale.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the locale to put in force, the item to read and the exact text expected.
// The expected text is UTF-8, since month names and currency signs go beyond ASCII.
struct LocaleCase
{
    const char *locale;
    LCTYPE item;
    const char *expected;
};

class LocaleInfoTest : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P(LocaleInfoTest, ItemOfTheUsersLocale)
{
    const LocaleCase &c = GetParam();
    // Must stand before the read, because localeInfo takes no locale of its own and answers for
    // the user's.
    ScopedUserLocale scoped{QLocale(QString::fromLatin1(c.locale))};
    EXPECT_EQ(localeInfo(c.item), QString::fromUtf8(c.expected));
}

// Day and month items are numbered in a row from the first, and the week starts on Monday, so
// LOCALE_SDAYNAME1 + 6 is Sunday and + 2 is Wednesday. Language ids are four upper-case hex digits
// with leading zeros; de_DE, de_AT and de_CH share the ending 07 and differ in the digits before
// it, so a lookup by language alone would fail here.
INSTANTIATE_TEST_SUITE_P(EnUsAndDeDe, LocaleInfoTest,
                         ::testing::Values(LocaleCase{"en_US", LOCALE_IDEFAULTLANGUAGE, "0409"},
                                           LocaleCase{"en_US", LOCALE_SSHORTDATE, "M/d/yyyy"},
                                           LocaleCase{"en_US", LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"},
                                           LocaleCase{"en_US", LOCALE_STIMEFORMAT, "h:mm:ss tt"},
                                           LocaleCase{"en_US", LOCALE_SDAYNAME1, "Monday"},
                                           LocaleCase{"en_US", LOCALE_SDAYNAME1 + 6, "Sunday"},
                                           LocaleCase{"en_US", LOCALE_SABBREVDAYNAME1 + 2, "Wed"},
                                           LocaleCase{"en_US", LOCALE_SMONTHNAME1 + 11, "December"},
                                           LocaleCase{"en_US", LOCALE_SABBREVMONTHNAME1 + 1, "Feb"},
                                           LocaleCase{"en_US", LOCALE_SDECIMAL, "."},
                                           LocaleCase{"en_US", LOCALE_STHOUSAND, ","},
                                           LocaleCase{"en_US", LOCALE_SCURRENCY, "$"},
                                           LocaleCase{"de_DE", LOCALE_IDEFAULTLANGUAGE, "0407"},
                                           LocaleCase{"de_DE", LOCALE_SSHORTDATE, "dd.MM.yyyy"},
                                           LocaleCase{"de_DE", LOCALE_SLONGDATE, "dddd, d. MMMM yyyy"},
                                           LocaleCase{"de_DE", LOCALE_STIMEFORMAT, "HH:mm:ss"},
                                           LocaleCase{"de_DE", LOCALE_SDAYNAME1 + 2, "Mittwoch"},
                                           LocaleCase{"de_DE", LOCALE_SMONTHNAME1 + 2, "März"},
                                           LocaleCase{"de_DE", LOCALE_SDECIMAL, ","},
                                           LocaleCase{"de_DE", LOCALE_STHOUSAND, "."},
                                           LocaleCase{"de_DE", LOCALE_SCURRENCY, "€"},
                                           LocaleCase{"de_AT", LOCALE_IDEFAULTLANGUAGE, "0C07"},
                                           LocaleCase{"de_CH", LOCALE_IDEFAULTLANGUAGE, "0807"},
                                           LocaleCase{"pt_PT", LOCALE_IDEFAULTLANGUAGE, "0816"},
                                           LocaleCase{"pt_BR", LOCALE_IDEFAULTLANGUAGE, "0416"},
                                           LocaleCase{"fi_FI", LOCALE_IDEFAULTLANGUAGE, "040B"},
                                           LocaleCase{"fi_FI", LOCALE_SMONTHNAME1, "tammikuu"},
                                           LocaleCase{"sv_SE", LOCALE_IDEFAULTLANGUAGE, "041D"},
                                           LocaleCase{"fr_FR", LOCALE_IDEFAULTLANGUAGE, "040C"}));

TEST(LocaleInfo, Win32BufferRules)
{
    ScopedUserLocale scoped{QLocale(QStringLiteral("de_DE"))};
    QString data;
    // A size of 0 asks only for the length needed: the 10 characters of "dd.MM.yyyy" and the NUL
    // make 11. A buffer of 10 is therefore one short and gives 0.
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 11);
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, &data, 10), 0);
    EXPECT_EQ(GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, &data, 80), 11);
    EXPECT_EQ(data, QStringLiteral("dd.MM.yyyy") + QChar(0));
    // An explicit id reads that locale, whatever the user's is.
    EXPECT_EQ(GetLocaleInfo(0x0409, LOCALE_SSHORTDATE, &data, 80), 9);
    // The new text replaces the longer German one completely; its count of 9 is 8 characters and
    // the NUL.
    EXPECT_EQ(data, QStringLiteral("M/d/yyyy") + QChar(0));
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
}

} // namespace
