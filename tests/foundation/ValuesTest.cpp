/*
 * Pins how grid values are compared, counted and copied. Two comparisons run over tables of cases:
 * VariantEquals takes dates 0.05 s apart as equal and must leave no error behind, while SameValue
 * tells dates one microsecond apart and compares a Decimal with whole numbers exactly. The other
 * tests try the array, byte and number helpers at their edges: Empty input, ranges beyond the data
 * and lower bounds other than 0.
 */
#include "ComError.h"
#include "Conversions.h"
#include "Runtime.h"
#include "basPimGridValues.h"

#include <gtest/gtest.h>

using namespace basPimGrid;

namespace {
// The upper bound follows from the number of items: arrayFrom(5, {1, 2, 3}) has the indexes 5 to
// 7.
Variant arrayFrom(int32_t lower, std::vector<Variant> items)
{
    return Variant(SafeArray::fromList(items, lower));
}
} // namespace

TEST(VariantEquals, ByTheTypeOfTheFirstValue)
{
    const double day = DateSerial(2020, 2, 3).dateValue();
    // Date values count days, so a second is 1/86400 of one.
    const double second = 1.0 / 86400;
    auto obj = std::make_shared<QObject>();
    const struct
    {
        const char *name;
        Variant a, b;
        bool expected;
    } cases[] = {
        {"dates 0.05 s apart", Variant::date(day), Variant::date(day + 0.05 * second), true},
        {"dates 0.1 s apart", Variant::date(day), Variant::date(day + 0.1 * second), false},
        {"a date and Null", Variant::date(day), Variant::null(), false},
        {"number and text", 1, "1", false},
        {"Empty and the empty text", Variant(), "", false},
        {"the empty text and Empty", "", Variant(), false},
        {"Null and Null", Variant::null(), Variant::null(), true},
        {"Null and Empty", Variant::null(), Variant(), false},
        {"Integer and Double", int16_t(2), 2.0, true},
        {"True and -1", true, int16_t(-1), true},
        {"texts by case", "a", "A", false},
        {"arrays with other lower bounds", arrayFrom(0, {1, 2}), arrayFrom(1, {1, 2}), false},
        {"equal arrays", arrayFrom(0, {1, "x"}), arrayFrom(0, {1, "x"}), true},
        {"arrays differing in one element", arrayFrom(0, {1, 2}), arrayFrom(0, {1, 3}), false},
        {"an array and a number", arrayFrom(0, {1}), 1, false},
        {"the same object", Variant::fromObject(obj), Variant::fromObject(obj), true},
        {"another object", Variant::fromObject(obj), Variant::fromObject(std::make_shared<QObject>()), false},
        {"a number and an array", 1, arrayFrom(0, {1}), false},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that a number found afterwards belongs to this comparison and
        // not to an earlier one.
        Err().Clear();
        EXPECT_EQ(VariantEquals(c.a, c.b), c.expected) << c.name;
        EXPECT_EQ(Err().Number, 0) << c.name;
    }
}

TEST(SameValue, DatesToTheMicrosecondElseAsVariantEquals)
{
    // The C locale makes the point in "12.5" the decimal point whatever the machine's settings.
    // The text must parse, as the result is dereferenced at once.
    const auto decimal = [](const char *text) {
        return Variant(*parseLocaleDecimal(QString::fromLatin1(text), QLocale::c()));
    };
    // Day 45351 plus one microsecond. Doubles of that size step by 2^-37 of a day, about 0.63
    // microseconds, so the nearest is off by less than half a microsecond and the case that goes
    // through dateValue() can round back to the same one.
    const Variant moment =
        Variant::exactDate(*Variant::date(DateSerial(2024, 2, 29).dateValue()).dateMicros() + 1);
    const int64_t micros = *moment.dateMicros();
    const struct
    {
        const char *name;
        Variant a, b;
        bool expected;
    } cases[] = {
        {"the same microsecond", moment, Variant::exactDate(micros), true},
        {"one microsecond apart", moment, Variant::exactDate(micros + 1), false},
        {"an OLE date of the same microsecond", moment, Variant::date(moment.dateValue()), true},
        {"a date and a text", moment, Variant(CStr(moment)), false},
        {"numbers", 2.5, int16_t(2), false},
        {"texts", "a", "a", true},
        // 2^63 - 1 and 2^63 - 2 are one Double: exact numbers beside a Decimal are compared exactly.
        {"64-bit Decimals one apart", decimal("9223372036854775807"), decimal("9223372036854775806"), false},
        {"a Decimal and the same Long", decimal("2147483647"), int32_t(2147483647), true},
        {"a Long and a Decimal one past it", int32_t(2147483647), decimal("2147483648"), false},
        {"a Decimal and the same Currency", decimal("12.5"), Variant(Currency::fromScaled(125000)), true},
        {"a Decimal and a Double", decimal("0.5"), 0.5, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SameValue(c.a, c.b), c.expected) << c.name;
}

TEST(ValueUtilities, CountsAndKinds)
{
    EXPECT_EQ(ArrayCount(Variant()), 0);
    // The count is ubound - lbound + 1, here 7 - 5 + 1.
    EXPECT_EQ(ArrayCount(arrayFrom(5, {1, 2, 3})), 3);
    EXPECT_EQ(ArrayCount(Variant(SafeArray())), 0);

    // What counts is looking like a Boolean, not being convertible to one: "False" passes, 1 and
    // "1" do not.
    const struct
    {
        Variant v;
        bool expected;
    } booleanLike[] = {{true, true},    {"False", true},          {1, false},
                       {"1", false},    {Variant::null(), false}, {Variant(), false},
                       {"maybe", false}};
    for (const auto &c : booleanLike)
        EXPECT_EQ(IsBooleanLike(c.v), c.expected) << c.v.debugText().toStdString();
    EXPECT_EQ(Err().Number, 0);

    EXPECT_TRUE(IsEmptyOrNull(Variant()));
    EXPECT_TRUE(IsEmptyOrNull(Variant::null()));
    EXPECT_FALSE(IsEmptyOrNull(""));

    EXPECT_EQ(MakeLong(65, 2), 2 * 65536 + 65);
    // A negative low word is not masked to 16 bits, which would give 65535.
    EXPECT_EQ(MakeLong(-1, 0), -1);
    EXPECT_EQ(MakeLong(int16_t(0x7FFF), int16_t(0x7FFF)), 0x7FFF7FFF);
}

TEST(ValueUtilities, CopyByteArray)
{
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes += char(i);
    const Variant source = Variant::byteArray(bytes);

    // Ten bytes are asked for from index 16, but the source ends at 19: the copy is cut to the
    // four that exist.
    const Variant tail = CopyByteArray(source, 16, 10);
    ASSERT_TRUE(tail.isByteArray());
    EXPECT_EQ(tail.arrayValue().lbound(), 0);
    EXPECT_EQ(tail.arrayValue().ubound(), 3);
    EXPECT_EQ(tail.arrayValue().bytes(), QByteArray("\x10\x11\x12\x13", 4));

    // The start is an index within the array's own bounds, not an offset: with lower bound 5,
    // index 7 is the third byte, of value 2. The result keeps the lower bound.
    const Variant shifted = CopyByteArray(Variant::byteArray(bytes, 5), 7, 2);
    EXPECT_EQ(shifted.arrayValue().lbound(), 5);
    EXPECT_EQ(shifted.arrayValue().bytes(), QByteArray("\x02\x03", 2));

    // A start past the end gives a byte array without elements, distinct from the Empty returned
    // for a text.
    const Variant none = CopyByteArray(source, 25, 3);
    ASSERT_TRUE(none.isByteArray());
    EXPECT_EQ(ArrayCount(none), 0);

    EXPECT_TRUE(CopyByteArray(Variant("abc"), 0, 2).isEmpty());
    // A start below the lower bound raises an error, unlike one past the end. FAIL catches a call
    // that returns normally.
    try {
        CopyByteArray(Variant::byteArray(bytes, 5), 4, 1);
        FAIL() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), vbErr::SubscriptOutOfRange);
    }
}

TEST(ValueUtilities, ArrayAppend)
{
    // Appending to an Empty value creates an array with lower bound 1; an existing array, as
    // below, keeps its own.
    Variant v;
    ArrayAppend(v, "a");
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.arrayValue().lbound(), 1);
    EXPECT_EQ(v.arrayValue().ubound(), 1);
    ArrayAppend(v, 2);
    EXPECT_EQ(v.arrayValue().ubound(), 2);
    EXPECT_EQ(v.arrayValue().at(1), Variant("a"));
    EXPECT_EQ(v.arrayValue().at(2), Variant(2));

    Variant zeroBased = arrayFrom(0, {7});
    ArrayAppend(zeroBased, 8);
    EXPECT_EQ(zeroBased.arrayValue().lbound(), 0);
    EXPECT_EQ(zeroBased.arrayValue().at(1), Variant(8));
}
