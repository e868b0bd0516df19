/*
 * Checks the array type alone and inside a Variant: bounds, conversion on store, copy-on-write,
 * resizing and deep comparison. Failures are expected as ComError.
 */
#include "ComError.h"
#include "Variant.h"

#include <gtest/gtest.h>

TEST(SafeArray, BoundsElementsAndConversionOnStore)
{
    SafeArray a(vbLong, 1, 3);
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), 3);
    EXPECT_EQ(a.at(2), Variant(int32_t(0)));
    a.set(2, Variant(2.5)); // stored as the array's type
    // The half goes to the even neighbour, 2, not up to 3.
    EXPECT_EQ(a.at(2), Variant(int32_t(2)));
    EXPECT_THROW(a.at(0), ComError);
    EXPECT_THROW(a.set(4, Variant(1)), ComError);
    EXPECT_THROW(SafeArray().lbound(), ComError);
    EXPECT_EQ(Variant(a).vt(), VarType(vbArray | vbLong));
}

TEST(SafeArray, CopiesShareUntilWritten)
{
    SafeArray a = SafeArray::fromList({Variant(1), Variant("x")});
    // Three holders now have the same contents; a write through b or held must leave the others
    // unchanged.
    Variant held(a);
    SafeArray b = a;
    b.set(0, Variant(2));
    EXPECT_EQ(a.at(0), Variant(1));
    EXPECT_EQ(held.arrayValue().at(0), Variant(1));
    held.arrayRef().set(1, Variant("y"));
    EXPECT_EQ(a.at(1), Variant("x"));
}

TEST(SafeArray, ByteArraysAndRedimPreserve)
{
    Variant v = Variant::byteArray(QByteArray("\x01\x02\x03", 3), 1);
    EXPECT_TRUE(v.isByteArray());
    EXPECT_EQ(v.arrayValue().at(3), Variant(uint8_t(3)));
    SafeArray a = v.arrayValue();
    // The argument is the new upper bound, not a count: from lower bound 1, 4 adds one zero byte
    // and 1 leaves a single element.
    a.redimPreserve(4);
    EXPECT_EQ(a.bytes(), QByteArray("\x01\x02\x03\x00", 4));
    a.redimPreserve(1);
    EXPECT_EQ(a.count(), 1);
    // Index 1 is still in range, so it is the value, above a byte's 255, that throws.
    EXPECT_THROW(a.set(1, Variant(256)), ComError);
}

TEST(SafeArray, NestedArraysCompareDeeply)
{
    SafeArray inner = SafeArray::fromList({Variant(1), Variant(2)});
    SafeArray outer1 = SafeArray::fromList({Variant(inner), Variant::null()});
    SafeArray outer2 = SafeArray::fromList({Variant(inner), Variant::null()});
    EXPECT_EQ(Variant(outer1), Variant(outer2));
    // outer1 must keep the 2 it was built with; if this write reached it, the two outer arrays
    // would compare equal.
    inner.set(1, Variant(3));
    SafeArray outer3 = SafeArray::fromList({Variant(inner), Variant::null()});
    EXPECT_NE(Variant(outer1), Variant(outer3));
}

TEST(SafeArray, MultipleDimensionsInStorageOrder)
{
    // Each pair is a lower and an upper bound: 0 to 1 by 1 to 3 gives 2 * 3 = 6 elements.
    SafeArray a(vbVariant, std::vector<ArrayBound>{{0, 1}, {1, 3}});
    EXPECT_EQ(a.dims(), 2);
    EXPECT_EQ(a.count(), 6);
    EXPECT_EQ(a.lbound(2), 1);
    EXPECT_THROW(a.at(0), ComError); // one-dimensional access only
    a.setFlat(5, Variant("last"));
    // Only the last dimension grows, to 2 * 4 = 8. The first index varies fastest in storage, so
    // element (1, 3) stays at 1 + 2 * 2 = 5.
    a.redimPreserve(4);
    EXPECT_EQ(a.atFlat(5), Variant("last"));
    EXPECT_EQ(a.count(), 8);
}
