/*
 * Checks that a property bag keeps only values that differ from their default, and that its text
 * form gives back equal entries in the same order. The first test works on one bag throughout, so
 * its later steps build on what earlier writes left; the others go through toText and fromText.
 */
#include "PropertyBag.h"
#include "ComError.h"

#include <gtest/gtest.h>

TEST(PropertyBag, ReadsDefaultsAndSkipsValuesEqualToThem)
{
    PropertyBag bag;
    EXPECT_EQ(bag.ReadProperty("Caption", Variant("none")), Variant("none"));
    bag.WriteProperty("Caption", Variant("Orders"), Variant(""));
    bag.WriteProperty("BackColor", Variant(int32_t(5)), Variant(int32_t(5)));
    // Written as "Caption" and found as "caption": names are matched without regard to case.
    EXPECT_EQ(bag.ReadProperty("caption"), Variant("Orders"));
    EXPECT_FALSE(bag.contains("BackColor"));
    bag.WriteProperty("Caption", Variant(""), Variant("")); // back to its default: removed
    EXPECT_FALSE(bag.contains("Caption"));
    // Without a default, the default is Empty: Empty is not stored, and an older value goes; an empty
    // text or a zero is a value.
    bag.WriteProperty("Tag", Variant("x"));
    bag.WriteProperty("Tag", Variant());
    EXPECT_FALSE(bag.contains("Tag"));
    bag.WriteProperty("DataField", Variant(""));
    bag.WriteProperty("Index", Variant(int32_t(0)));
    EXPECT_EQ(bag.ReadProperty("DataField", Variant("none")), Variant(""));
    // The stored 0 wins over the default 7 passed here, as a default only answers for a missing
    // entry.
    EXPECT_EQ(bag.ReadProperty("Index", Variant(int32_t(7))), Variant(int32_t(0)));
}

TEST(PropertyBag, TextFormRoundTripsInOrder)
{
    PropertyBag bag;
    SafeArray nested = SafeArray::fromList({Variant(int16_t(1)), Variant("x")}, 1);
    bag.WriteProperty("Z", Variant(int32_t(-3)));
    // The explicit length 2 keeps the leading zero byte, which would otherwise end the string at
    // once.
    bag.WriteProperty("Bytes", Variant::byteArray(QByteArray("\0\xff", 2), 1));
    bag.WriteProperty("Widths",
                      Variant(SafeArray::fromList({Variant(nested), Variant::null(), Variant(2.5f)})));
    bag.WriteProperty("Money", Variant(Currency{-12345}));
    bag.WriteProperty("When", Variant::date(36954.5));
    bag.WriteProperty("Flag", Variant(true));
    bag.WriteProperty("Text", Variant(QString::fromUtf8("ünïcode \"q\"")));

    const PropertyBag back = PropertyBag::fromText(bag.toText());
    // This must stop the test on a mismatch, since the loop indexes both bags by the size of the
    // first.
    ASSERT_EQ(back.entries().size(), bag.entries().size());
    for (size_t i = 0; i < bag.entries().size(); ++i) {
        EXPECT_EQ(back.entries()[i].first, bag.entries()[i].first);
        EXPECT_EQ(back.entries()[i].second, bag.entries()[i].second) << bag.entries()[i].first.toStdString();
    }
}

TEST(PropertyBag, GarbageTextIsRefused)
{
    // Broken syntax comes first, then well-formed text of the wrong shape: an element that is no
    // object, an entry without "n", and values that do not suit their "t".
    for (const char *text : {"", "{", "[1]", "[{\"t\":8}]", "[{\"n\":\"a\",\"t\":6,\"v\":\"x\"}]",
                             "[{\"n\":\"a\",\"t\":8204,\"lb\":0,\"v\":3}]"}) {
        EXPECT_THROW(PropertyBag::fromText(text), ComError) << text;
    }
}
