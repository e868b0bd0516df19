/*
 * Checks the Basic-style runtime functions against fixed results: code page conversion, character
 * codes, number parsing and dates built from parts. The tests share no state and can run in any
 * order.
 */
#include "Runtime.h"
#include "Ansi.h"
#include "ComError.h"
#include "Conversions.h"

#include <gtest/gtest.h>

TEST(Ansi, Windows1252RoundTripsEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    bool lossless = false;
    // The flag starts false, so the call itself has to set it. Bytes that Windows-1252 leaves
    // undefined, such as 0x81, must survive too.
    EXPECT_EQ(toAnsi(fromAnsi(all), &lossless), all);
    EXPECT_TRUE(lossless);
    EXPECT_EQ(fromAnsi("\x80\x9f\xe9"), QString::fromUtf8("€Ÿé"));
    toAnsi(QString::fromUtf8("a中"), &lossless);
    EXPECT_FALSE(lossless);
}

TEST(Runtime, AscAndChrUseTheCodePage)
{
    EXPECT_EQ(Asc("abc"), 97);
    EXPECT_EQ(Asc(QString::fromUtf8("€")), 0x80);
    // 63 is "?", which stands in for a character the code page lacks.
    EXPECT_EQ(Asc(QString::fromUtf8("中")), 63);
    EXPECT_THROW(Asc(""), ComError);
    EXPECT_EQ(Chr(0x80), QString::fromUtf8("€"));
    EXPECT_THROW(Chr(256), ComError);
}

TEST(Runtime, ValReadsTheLeadingNumber)
{
    // Blanks between digits are skipped, and an exponent without digits is dropped. Four hex
    // digits read as a signed 16-bit number, so &HFFFF is -1 while &H10000 is 65536.
    struct Case
    {
        const char *text;
        double value;
    } cases[] = {
        {"12", 12},         {" 1 2 3", 123}, {"-", 0},     {".5", 0.5},        {"1e5x", 100000},
        {"&H10", 16},       {"&HFFFF", -1},  {"&O17", 15}, {"1,5", 1},         {"abc", 0},
        {"-2.5E-1", -0.25}, {"3e", 3},       {"+7", 7},    {"&HFFFFFFFF", -1}, {"&H10000", 65536},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Val(c.text), c.value) << c.text;
}

TEST(Runtime, DateSerialAndTimeSerialCarryOver)
{
    auto ymd = [](const Variant &v) {
        QDate d;
        QTime t;
        oleDateToParts(v.dateValue(), d, t);
        return d;
    };
    EXPECT_EQ(ymd(DateSerial(2000, 13, 1)), QDate(2001, 1, 1));
    EXPECT_EQ(ymd(DateSerial(2000, 1, 0)), QDate(1999, 12, 31));
    EXPECT_EQ(ymd(DateSerial(2000, 0, 1)), QDate(1999, 12, 1));
    // Two-digit years split here: 29 falls in 2029, 30 in 1930.
    EXPECT_EQ(ymd(DateSerial(29, 2, 1)), QDate(2029, 2, 1));
    EXPECT_EQ(ymd(DateSerial(30, 2, 1)), QDate(1930, 2, 1));
    EXPECT_THROW(DateSerial(10000, 1, 1), ComError);
    EXPECT_DOUBLE_EQ(TimeSerial(12, 0, 0).dateValue(), 0.5);
    EXPECT_DOUBLE_EQ(TimeSerial(25, 0, 0).dateValue(), 1 + 1.0 / 24);
    // Six hours before day zero is 18:00 on day -1. An OLE date's fraction counts forward from
    // midnight even when negative, hence -1.75, not -0.25.
    EXPECT_DOUBLE_EQ(TimeSerial(-6, 0, 0).dateValue(), -1.75);
}
