/*
 * Checks a binary form that flattens a Variant array into a byte array or a string and builds it
 * again. The form is a two-byte type word, 16-bit bounds and then the elements in order, each with
 * its own type word and payload, numbers low byte first. A nested array is one more such form in
 * an element's place, so writing and reading both recurse. Most cases go through readBoth, which
 * sends one array through both carriers; the others compare bytes directly or feed damaged forms
 * to the readers and check the error number.
 */
#include "Ansi.h"
#include "Conversions.h"
#include "ConvertInstance.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {
QByteArray bytesOf(const Variant &v)
{
    return v.arrayValue().bytes();
}

// The lower bound defaults to 0, which the form leaves out of its header; any other value makes
// the header two bytes longer.
Variant list(std::vector<Variant> items, int lower = 0)
{
    return Variant(SafeArray::fromList(items, lower));
}

// Reads a saved form back through both carriers and checks that they agree.
Variant readBoth(const Variant &array)
{
    // EXPECT_EQ does not stop the test, so after a mismatch the caller goes on with the value from
    // the byte carrier. The text carrier is covered by this comparison alone.
    const Variant fromBytes = cv().varCabytSav(cv().varAbytSavCvar(array));
    const Variant fromText = cv().varCstrSav(cv().strSavCvar(array));
    EXPECT_EQ(fromBytes, fromText);
    return fromBytes;
}
} // namespace

TEST(SavedForm, WorkedExampleByteForByte)
{
    const Variant a = list({Variant(int16_t(1)), Variant("ab")});
    // The length 16 is given because the data holds zero bytes, at which a plain C string would
    // end. In order: type word 0x200C (Variant 12 plus the array flag 0x2000), upper bound 1, type
    // word 2 and the value 1, type word 8, the four-byte length 2, then "ab".
    const QByteArray expected("\x0C\x20\x01\x00\x02\x00\x01\x00\x08\x00\x02\x00\x00\x00\x61\x62", 16);
    const Variant bytes = cv().varAbytSavCvar(a);
    // The carrier itself counts from 1, whatever the lower bound of the array saved in it.
    EXPECT_EQ(bytes.arrayValue().lbound(), 1);
    EXPECT_EQ(bytesOf(bytes), expected);
    // The text carrier holds the same form with one character for each byte.
    EXPECT_EQ(cv().strSavCvar(a), fromAnsi(expected));
}

TEST(SavedForm, EveryTypeRoundTripsThroughBothCarriers)
{
    // Holds negative and fractional numbers, a date with a time of day, and values that are easily
    // confused: an empty string, False, Empty and Null must each come back as themselves. The
    // accented text has to stay within the code page, since the byte carrier refuses other
    // characters.
    const Variant a = list({
        Variant(int16_t(-2)),
        Variant(int32_t(-100000)),
        Variant(1.5f),
        Variant(-1e300),
        Variant(Currency{-123456789}),
        Variant::date(36954.75),
        Variant(QString::fromUtf8("héllo €")),
        Variant(""),
        Variant(true),
        Variant(false),
        Variant(uint8_t(200)),
        Variant(),
        Variant::null(),
    });
    EXPECT_EQ(readBoth(a), a);
}

TEST(SavedForm, LowerBoundsAndHeaders)
{
    const Variant one = list({Variant(int32_t(7))}, 1);
    const QByteArray b = bytesOf(cv().varAbytSavCvar(one));
    // A lower bound other than 0 adds the flag 0x4000, so the type word becomes 0x600C and two
    // bounds follow, the lower before the upper. Here both are 1, as one element starts at 1.
    EXPECT_EQ(b.left(6), QByteArray("\x0C\x60\x01\x00\x01\x00", 6));
    EXPECT_EQ(readBoth(one).arrayValue().lbound(), 1);
    // Bounds are signed 16-bit values: this array runs from -5 to -4.
    const Variant negative = list({Variant(1), Variant(2)}, -5);
    EXPECT_EQ(readBoth(negative), negative);
    // With lower bound 0 the header is four bytes: 0x200C and the upper bound 0, which means one
    // element and not none.
    EXPECT_EQ(bytesOf(cv().varAbytSavCvar(list({Variant(1)}))).left(4), QByteArray("\x0C\x20\x00\x00", 4));
}

TEST(SavedForm, ConvertedAndTypeOnlyElements)
{
    auto object = std::make_shared<QObject>();
    // None of these three comes back as it went in. The Decimal returns as a Double, while the
    // object and the error value return as Empty, so a saved form cannot carry them.
    const Variant a = list({Variant(CDec(Variant("2.5"))), Variant::fromObject(object), Variant::error(7)});
    const Variant back = readBoth(a);
    EXPECT_EQ(back.arrayValue().at(0), Variant(2.5));
    EXPECT_EQ(back.arrayValue().at(1), Variant());
    EXPECT_EQ(back.arrayValue().at(2), Variant());
    // An Object element is its type word alone.
    EXPECT_EQ(bytesOf(cv().varAbytSavCvar(list({Variant::nothing()}))),
              QByteArray("\x0C\x20\x00\x00\x09\x00", 6));
}

TEST(SavedForm, NestedArraysOfAnyTypeReadBackAsVariants)
{
    // The element type of a typed array is not kept: the Long array returns as an array of
    // Variants, though its bounds 1 to 3 and its values survive.
    SafeArray longs(vbLong, 1, 3);
    for (int i = 1; i <= 3; ++i)
        longs.set(i, Variant(int32_t(i * 10)));
    SafeArray bytes = SafeArray::fromBytes("xy");
    // Three arrays inside one another, the innermost starting at 2, so a lower bound has to be
    // handled at every depth.
    const Variant deep = list({list({list({Variant("in")}, 2)})});
    const Variant a = list({Variant(longs), Variant("mid"), Variant(bytes), deep});
    const Variant back = readBoth(a);
    const Variant nested = back.arrayValue().at(0);
    ASSERT_TRUE(nested.isArray());
    EXPECT_EQ(nested.arrayValue().elementType(), vbVariant);
    EXPECT_EQ(nested.arrayValue().lbound(), 1);
    EXPECT_EQ(nested.arrayValue().at(3), Variant(int32_t(30)));
    // A nested byte array is no exception: it returns as a Variant array with one Byte in each
    // element.
    EXPECT_EQ(back.arrayValue().at(2), list({Variant(uint8_t('x')), Variant(uint8_t('y'))}));
    EXPECT_EQ(back.arrayValue().at(3), deep);
}

TEST(SavedForm, ScalarsAndEmptyInput)
{
    // The two writers differ on a value that is not an array: the text one returns an empty
    // string, the byte one raises an error.
    EXPECT_EQ(cv().strSavCvar(Variant(5)), "");
    EXPECT_EQ(errorOf([] { cv().varAbytSavCvar(Variant(5)); }), vbErr::SubscriptOutOfRange);
    const Variant none = cv().varCstrSav("");
    ASSERT_TRUE(none.isArray());
    EXPECT_FALSE(none.arrayValue().isAllocated());
    // Null is accepted as a byte carrier and gives a byte array without bounds, whereas a string
    // is refused as the wrong kind of carrier.
    const Variant fromNull = cv().varCabytSav(Variant::null());
    EXPECT_TRUE(fromNull.isByteArray());
    EXPECT_FALSE(fromNull.arrayValue().isAllocated());
    EXPECT_EQ(errorOf([] { cv().varCabytSav(Variant("text")); }), vbErr::InvalidPropertyValue);
    // A never-bounded array writes a header without the array flag and reads back the same.
    const Variant unbounded = readBoth(Variant(SafeArray()));
    EXPECT_FALSE(unbounded.arrayValue().isAllocated());
}

TEST(SavedForm, TrailingBytesAreLeftAndTheIndexMoves)
{
    QByteArray b = bytesOf(cv().varAbytSavCvar(list({Variant(int16_t(3))})));
    const int length = int(b.size());
    b.append("junk");
    b.prepend("pre");
    const Variant carrier = Variant::byteArray(b, 1);
    // The index is counted in the carrier's own bounds, which start at 1, so "pre" takes 1 to 3.
    // The form is 8 bytes long (type word, upper bound, element type, value), and the index ends
    // at 12, on the first byte of "junk". A caller can therefore read several forms from one
    // carrier in turn.
    int32_t idx = 4; // after "pre"
    const Variant back = cv().varCabytSav2(carrier, idx);
    EXPECT_EQ(back, list({Variant(int16_t(3))}));
    EXPECT_EQ(idx, 4 + length);
    EXPECT_EQ(cv().varCstrSav(cv().strSavCvar(list({Variant(1)})) + "junk"), list({Variant(1)}));
}

TEST(SavedForm, BoundsThatDoNotFitSixteenBitsAreRefusedWhenWritten)
{
    // The upper bound 40000 is above 32767, the largest signed 16-bit value; cutting it to 16 bits
    // would store a negative bound.
    const Variant big(SafeArray(vbVariant, 0, 40000));
    EXPECT_EQ(errorOf([&] { cv().varAbytSavCvar(big); }), vbErr::Overflow);
    EXPECT_EQ(errorOf([&] { cv().strSavCvar(big); }), vbErr::Overflow);
    const Variant low(SafeArray(vbVariant, -40000, -39999));
    EXPECT_EQ(errorOf([&] { cv().strSavCvar(low); }), vbErr::Overflow);
    // The outer bounds fit here, so the check has to be made again for each nested array.
    const Variant nestedBig = list({big});
    EXPECT_EQ(errorOf([&] { cv().strSavCvar(nestedBig); }), vbErr::Overflow);
    // The header has room for one pair of bounds only, so an array of two dimensions is refused,
    // with a different error.
    const Variant twoDims(SafeArray(vbVariant, std::vector<ArrayBound>{{0, 1}, {0, 1}}));
    EXPECT_EQ(errorOf([&] { cv().strSavCvar(twoDims); }), vbErr::InvalidProcedureCall);
    // The largest bounds that fit still read back.
    const Variant edge(SafeArray(vbVariant, 32766, 32767));
    EXPECT_EQ(readBoth(edge), edge);
}

TEST(SavedForm, TextsOutsideTheCodePageCannotGoIntoBytes)
{
    const Variant a = list({Variant(QString::fromUtf8("中"))});
    EXPECT_EQ(errorOf([&] { cv().varAbytSavCvar(a); }), vbErr::Overflow);
    EXPECT_EQ(cv().varCstrSav(cv().strSavCvar(a)), a); // the text carrier copies characters as they are
}

TEST(SavedForm, DamagedFormsFailWithTheirError)
{
    // Mixes a text, a number and a nested array, so the cuts below fall inside headers, type
    // words, lengths and payloads. After 4 bytes, for instance, the header announces three
    // elements and none follows.
    const QByteArray good =
        bytesOf(cv().varAbytSavCvar(list({Variant("abc"), Variant(1.5), list({Variant(1)})})));
    // Every truncation of a good form is refused with error 9, never read past its end.
    for (int n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(errorOf([&] { cv().varCabytSav(Variant::byteArray(good.left(n), 1)); }),
                  vbErr::SubscriptOutOfRange);
        // Zero bytes is where the carriers differ: an empty string reads as an array without
        // bounds, while an empty byte array is an error.
        EXPECT_EQ(errorOf([&] { cv().varCstrSav(fromAnsi(good.left(n))); }),
                  n == 0 ? 0 : vbErr::SubscriptOutOfRange);
    }
    // The forms are written by hand because the writer would not produce most of them. Read low
    // byte first, FF FF FF FF is the length -1 and FF FF FF 7F is 2147483647, large enough to
    // overflow a 32-bit index it is added to. An error of 0 means the form must be read without
    // one.
    struct Case
    {
        QByteArray form;
        int error;
    } cases[] = {
        {QByteArray("\x0C\x60\x05\x00\x04\x00", 6), vbErr::SubscriptOutOfRange}, // upper below lower
        {QByteArray("\x0C\x20\x00\x00\x08\x00\xFF\xFF\xFF\xFF", 10),
         vbErr::InvalidProcedureCall}, // negative length
        {QByteArray("\x0C\x20\x00\x00\x08\x00\xFF\xFF\xFF\x7F", 10),
         vbErr::SubscriptOutOfRange}, // huge length
        {QByteArray("\x0C\x20\xFF\x7F\x00\x00", 6),
         vbErr::SubscriptOutOfRange},                   // 32768 elements announced, one there
        {QByteArray("\x0C\x00", 2), 0},                 // no array flag: no bounds
        {QByteArray("\x0C\x20\x00\x00\x63\x00", 6), 0}, // unknown type word: Empty
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf([&] { cv().varCabytSav(Variant::byteArray(c.form, 1)); }), c.error)
            << c.form.toHex().data();
    // Each four-byte header announces one element, and the next header is that element, so this
    // nests 1000 arrays. The reader has to give up with error 28, out of stack space, before the
    // recursion exhausts the real stack.
    QByteArray deep;
    for (int i = 0; i < 1000; ++i)
        deep.append("\x0C\x20\x00\x00", 4);
    EXPECT_EQ(errorOf([&] { cv().varCabytSav(Variant::byteArray(deep, 1)); }), 28);
}
