/*
 * Checks the conversions of Convert between Variants, text, dates and numbers, and how its state
 * is kept. Most cases go through cv(), which returns the calling thread's shared object. Input
 * that cannot be converted comes back as Null instead of raising an error, except for the overlong
 * hex dump. Results that depend on number or date formats run under a ScopedUserLocale, which has
 * to exist before the conversion is called.
 */
#include "Conversions.h"
#include "ConvertInstance.h"
#include "Locale.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {
} // namespace

TEST(Convert, VarTCvarConvertsOrGivesNull)
{
    ScopedUserLocale locale(enUS);
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 40000 does not fit
    // vbInteger and 256 does not fit vbByte, so both give Null. Currency counts ten-thousandths:
    // 1.23456 is 12345.6 of them and is stored as 12346.
    struct Case
    {
        int type;
        Variant in;
        // Lets Empty through as Empty instead of turning it into Null. Null itself stays Null
        // either way.
        bool emptyPreserve;
        // In the vbVariant rows this turns numbers and fully numeric text into Double; "x12" and
        // Booleans pass through unchanged.
        bool numericTranslation;
        Variant out;
    } cases[] = {
        {vbLong, Variant(), false, false, Variant::null()},
        {vbLong, Variant(), true, false, Variant()},
        {vbLong, Variant::null(), true, true, Variant::null()},
        {vbLong, Variant("abc"), false, false, Variant::null()},
        {vbInteger, Variant(2.5), false, false, Variant(int16_t(2))},
        {vbInteger, Variant(3.5), false, false, Variant(int16_t(4))},
        {vbInteger, Variant(40000), false, false, Variant::null()},
        {vbVariant, Variant("12"), false, false, Variant("12")},
        {vbVariant, Variant("12"), false, true, Variant(12.0)},
        {vbVariant, Variant(int16_t(7)), false, true, Variant(7.0)},
        {vbVariant, Variant("x12"), false, true, Variant("x12")},
        {vbVariant, Variant(true), false, true, Variant(true)},
        {vbObject, Variant(5), false, false, Variant::null()},
        {vbError, Variant(5), false, false, Variant::null()},
        {vbString, Variant(1.5), false, false, Variant("1.5")},
        {vbBoolean, Variant("False"), false, false, Variant(false)},
        {vbDate, Variant("3/4/2001"), false, false, Variant::date(36954)},
        {vbByte, Variant(256), false, false, Variant::null()},
        {vbCurrency, Variant("1.23456"), false, false, Variant(Currency{12346})},
        {vbSingle, Variant(0.5), false, false, Variant(0.5f)},
        {vbDouble, Variant(Currency{5}), false, false, Variant(0.0005)},
        {vbDecimal, Variant(int32_t(5)), false, false, Variant(CDec(Variant(5)))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.in.debugText().toStdString());
        EXPECT_EQ(cv().varTCvar(c.type, c.in, c.emptyPreserve, c.numericTranslation), c.out);
        // varTNCvar takes no flags, so it can be compared only on rows where both are off.
        if (!c.emptyPreserve && !c.numericTranslation) {
            EXPECT_EQ(cv().varTNCvar(c.type, c.in), c.out);
        }
    }
}

TEST(Convert, VarTCvarReadsTextInTheUsersLocale)
{
    ScopedUserLocale locale(deDE);
    EXPECT_EQ(cv().varTCvar(vbDouble, Variant("1,5")), Variant(1.5));
    EXPECT_EQ(cv().varTCvar(vbString, Variant(1.5)), Variant("1,5"));
    EXPECT_EQ(cv().varTCvar(vbVariant, Variant("2,5"), false, true), Variant(2.5));
}

TEST(Convert, NulTerminatedBuffers)
{
    // The length counts up to the first NUL. Text without a NUL counts as empty, so plain "abc"
    // gives 0 and "", not 3.
    struct Case
    {
        QString sz;
        int length;
        QString text;
    } cases[] = {
        {QString("abc") + QChar(0) + "def", 3, "abc"},
        {"abc", 0, ""},
        {QString(QChar(0)), 0, ""},
        {"", 0, ""},
        {QString("a") + QChar(0) + QChar(0), 1, "a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cv().lngStrlen(c.sz), c.length);
        EXPECT_EQ(cv().strCsz(c.sz), c.text);
    }
}

TEST(Convert, DatesFromTextAndVariants)
{
    ScopedUserLocale locale(enUS);
    // Cleared first so that the zero checked below shows that the failed conversion left no error
    // behind.
    Err().Clear();
    EXPECT_EQ(cv().varDatCstr("not a date"), Variant::null());
    EXPECT_EQ(Err().Number, 0);
    EXPECT_EQ(cv().varDatCstr("3/4/2001"), Variant::date(36954));
    // A date is a count of days with the time as a fraction: 6:00 AM alone is 0.25, and 6:00 PM
    // adds 0.75 to day 36954.
    EXPECT_EQ(cv().varDatCstr("6:00 AM"), Variant::date(0.25));
    EXPECT_EQ(cv().varDatCstr("3/4/2001 6:00 PM"), Variant::date(36954.75));
    // Unlike varDatCstr, varDatCvar accepts nothing here but a Variant that already holds a date;
    // text and the plain number 2.5 give Null.
    EXPECT_EQ(cv().varDatCvar(Variant("3/4/2001")), Variant::null());
    EXPECT_EQ(cv().varDatCvar(Variant::date(2.5)), Variant::date(2.5));
    EXPECT_EQ(cv().varDatCvar(Variant(2.5)), Variant::null());
    ScopedUserLocale german(deDE);
    EXPECT_EQ(cv().varDatCstr("4.3.2001"), Variant::date(36954));
}

TEST(Convert, VarlngCvar)
{
    ScopedUserLocale locale(enUS);
    EXPECT_EQ(cv().varlngCvar(Variant::null()), Variant::null());
    EXPECT_EQ(cv().varlngCvar(Variant()), Variant(int32_t(0)));
    // 3e9 is above the 32-bit limit of 2147483647. Below, -7.5 rounds to the even -8.
    EXPECT_EQ(cv().varlngCvar(Variant(3e9)), Variant::null());
    EXPECT_EQ(cv().varlngCvar(Variant("x")), Variant::null());
    EXPECT_EQ(cv().varlngCvar(Variant("2.5")), Variant(int32_t(2)));
    EXPECT_EQ(cv().varlngCvar(Variant(-7.5)), Variant(int32_t(-8)));
}

TEST(Convert, HexDump)
{
    EXPECT_EQ(cv().strHexStr("abc"), "61 62 63 ");
    // Each character takes three places, with a one-digit code padded by a space. The euro sign
    // gives 80, its Windows-1252 code, not its Unicode value.
    EXPECT_EQ(cv().strHexStr("\n"), " A ");
    EXPECT_EQ(cv().strHexStr(""), "");
    EXPECT_EQ(cv().strHexStr(QString::fromUtf8("€é")), "80 E9 ");
    EXPECT_EQ(cv().strHexStr(QString(32767, 'a')).size(), 3 * 32767);
    // 32767 characters is the longest accepted input; one more raises Overflow.
    EXPECT_EQ(errorOf([] { cv().strHexStr(QString(32768, 'a')); }), vbErr::Overflow);
}

TEST(Convert, SlangIsKeptPerInstance)
{
    Convert c;
    EXPECT_EQ(c.gSqlSlang(), Oracle);
    c.setgSqlSlang(Jet);
    EXPECT_EQ(c.gSqlSlang(), Jet);
    // A new object still starts with Oracle, so the setter above changed c and no shared default.
    EXPECT_EQ(Convert().gSqlSlang(), Oracle);
}

TEST(Convert, EachThreadHasItsOwnGlobalObject)
{
    Convert *mine = &Convert::instance();
    Convert *other = nullptr;
    // instance() has to be called inside the lambda to run on the new thread. After the join the
    // pointer is just compared, not followed, since that thread's object may be gone.
    std::thread([&] { other = &Convert::instance(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, &Convert::instance());
}
