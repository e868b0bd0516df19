/*
 * Pins down the state a fresh StdDataFormat starts in, general type with empty strings and zeros,
 * and then sets two members by name through Qt's property system.
 */
#include "StdDataFormat.h"

#include <QVariant>

#include <gtest/gtest.h>

TEST(StdDataFormat, StartsGeneralWithoutValuesAndTakesItsMembers)
{
    StdDataFormat f;
    EXPECT_EQ(f.Type(), StdDataFormat::fmtGeneral);
    EXPECT_TRUE(f.Format().isEmpty());
    EXPECT_TRUE(f.TrueValue().isEmpty());
    EXPECT_TRUE(f.FalseValue().isEmpty());
    EXPECT_TRUE(f.NullValue().isEmpty());
    EXPECT_EQ(f.FirstDayOfWeek(), 0);
    EXPECT_EQ(f.FirstWeekOfYear(), 0);

    // Late-bound hosts set the plain members by name.
    EXPECT_TRUE(f.setProperty("Type", 4));
    // setProperty returns true just for a declared property; an undeclared name would be stored
    // too, but return false.
    EXPECT_TRUE(f.setProperty("Format", QStringLiteral("Options")));
    EXPECT_EQ(f.Type(), StdDataFormat::fmtCheckbox);
    EXPECT_EQ(f.Format(), "Options");
}
