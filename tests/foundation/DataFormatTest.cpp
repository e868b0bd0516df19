/*
 * Pins down how a cell's value and its shown text are turned into each other. An option list comes
 * from a format string or from a StdDataFormat; ParseOptions splits it into texts and values, and
 * the lookup functions go from value to text or back. ConvertByDataFormat reads typed text by the
 * format's type and the target type, and BytesDisplayText gives the short text for byte arrays.
 * The small helpers build the saved lists and byte blocks that the tests feed in. Several tests
 * end by checking that Err is still 0, so an input that does not match or parse leaves no error
 * behind.
 */
#include "ComError.h"
#include "Convert.h"
#include "Locale.h"
#include "StdDataFormat.h"
#include "basPimGridDataFormat.h"
#include "basPimGridTypedInput.h"

#include <gtest/gtest.h>

using namespace basPimGrid;

namespace {

// Goes by the array's own bounds, so the base does not matter. The Variant has to hold an array,
// which is why callers first check that ParseOptions returned true.
QStringList textsOf(const Variant &array)
{
    QStringList out;
    for (int32_t i = array.arrayValue().lbound(); i <= array.arrayValue().ubound(); ++i)
        out << array.arrayValue().at(i).stringValue();
    return out;
}

// One entry of the saved option list: a 1-based array with the text at 1 and the value at 2. The
// list around the entries is 0-based, so the two levels count differently.
Variant pair(const Variant &text, const Variant &value)
{
    SafeArray entry(vbVariant, 1, 2);
    entry.set(1, text);
    entry.set(2, value);
    return Variant(entry);
}

// Builds a zero-filled block with the two signature bytes in front and the name's offset at bytes
// 12 and 13. The size must be at least 14, or these fixed writes fall outside the block.
QByteArray oleObject(int nameOffset, const QByteArray &name, int size)
{
    QByteArray bytes(size, '\0');
    bytes[0] = char(0x15);
    bytes[1] = char(0x1C);
    // Low byte first: an offset of 200 is stored as 0xC8, 0x00.
    bytes[12] = char(nameOffset & 0xFF);
    bytes[13] = char(nameOffset >> 8);
    // Stops at the block's end, so a name can be cut or left out on purpose: offset 14 in 17 bytes
    // leaves room for "abc" but not for a NUL, and offset 200 writes nothing.
    for (int i = 0; i < name.size() && nameOffset + i < size; ++i)
        bytes[nameOffset + i] = name[i];
    return bytes;
}

} // namespace

TEST(OptionLists, TextForm)
{
    const QString yesNo = QStringLiteral("Options(\"&Yes\", True, \"&No\", False)");
    Variant texts, values;
    ASSERT_TRUE(ParseOptions(yesNo, nullptr, texts, values, 1));
    EXPECT_EQ(textsOf(texts), QStringList({"Yes", "No"}));
    EXPECT_EQ(values.arrayValue().at(0), Variant(true));
    // The two lookups run in opposite directions: False finds "No", and the text "Yes" finds True.
    // Both compare with the text after its & is removed.
    EXPECT_EQ(OptionsLookupValue(false, yesNo, nullptr), Variant("No"));
    EXPECT_EQ(OptionsValueOfText("Yes", yesNo, nullptr), Variant(true));

    // The last argument decides about the & marks: 0 keeps them, while 1 drops a single & and
    // turns && into one.
    ASSERT_TRUE(ParseOptions(yesNo, nullptr, texts, values, 0));
    EXPECT_EQ(textsOf(texts), QStringList({"&Yes", "&No"}));

    // Incomplete lists still give the pairs that are whole: a text without a value is dropped, and
    // a missing closing bracket or text after it does no harm. An empty list or another leading
    // word makes ParseOptions return false.
    const struct
    {
        const char *format;
        QStringList texts;
    } cases[] = {
        {"Options(\"A && B\", 1, \"&C\", 2)", {"A & B", "C"}},
        {"Options(\"one\", 1, \"dangling\")", {"one"}},
        {"Options(\"no close\", 1", {"no close"}},
        {"Options(\"x\", 1) trailing", {"x"}},
        {"Options()", {}},
        {"Choices(\"x\", 1)", {}},
    };
    for (const auto &c : cases) {
        Variant t, v;
        const bool read = ParseOptions(QString::fromUtf8(c.format), nullptr, t, v, 1);
        EXPECT_EQ(read, !c.texts.isEmpty()) << c.format;
        if (read) {
            EXPECT_EQ(textsOf(t), c.texts) << c.format;
        }
    }
    // With no list to look in, the value comes back unchanged instead of an error.
    EXPECT_EQ(OptionsLookupValue(7, "Options()", nullptr), Variant(7));

    // A comma inside a text splits it, and the pairs after it shift by one item.
    Variant t, v;
    // The items are a / b / 1 / c / 2, so the pairs become (a, b) and (1, c), and the 2 left over
    // is dropped. That is why the second text is a number and its value is "c".
    ASSERT_TRUE(ParseOptions("Options(\"a,b\", 1, \"c\", 2)", nullptr, t, v, 1));
    ASSERT_EQ(t.arrayValue().ubound(), 1);
    EXPECT_TRUE(t.arrayValue().at(1).isNumericType());
    EXPECT_EQ(v.arrayValue().at(1), Variant("c"));
    // A text that is not in the list is returned as typed.
    EXPECT_EQ(OptionsValueOfText("Maybe", yesNo, nullptr), Variant("Maybe"));
}

TEST(OptionLists, DataFormatForms)
{
    StdDataFormat literal;
    literal.setType(StdDataFormat::fmtCustom);
    literal.setFormat(QStringLiteral("Options(\"&Red\", 1, \"&Green\", 2)"));
    // The format argument is empty here, so the list can come from the StdDataFormat alone.
    EXPECT_EQ(OptionsLookupValue(2, QString(), &literal), Variant("Green"));

    // The saved form keeps texts with commas, which the text form cannot.
    StdDataFormat saved;
    saved.setType(StdDataFormat::fmtCustom);
    saved.setFormat(QStringLiteral("Options"));
    SafeArray list(vbVariant, 0, 1);
    list.set(0, pair("Smith, &John", "JS"));
    list.set(1, pair("Doe, Jane", "JD"));
    // The word "Options" without brackets sends the parser to TrueValue, which holds the whole
    // array as a saved string. No splitting at commas takes place, so "Doe, Jane" stays one text.
    saved.setTrueValue(Convert::instance().strSavCvar(Variant(list)));
    Variant texts, values;
    ASSERT_TRUE(ParseOptions(QString(), &saved, texts, values, 1));
    EXPECT_EQ(textsOf(texts), QStringList({"Smith, John", "Doe, Jane"}));
    EXPECT_EQ(OptionsValueOfText("Doe, Jane", QString(), &saved), Variant("JD"));

    StdDataFormat broken;
    broken.setFormat(QStringLiteral("Options"));
    broken.setTrueValue("not a saved form");
    // A saved string that cannot be read shows up as a false result, and Err stays 0.
    EXPECT_FALSE(ParseOptions(QString(), &broken, texts, values, 1));
    EXPECT_EQ(Err().Number, 0);
}

// The whole list is searched for an exact match before any numeric comparison, so a later exact
// item wins over an earlier equal number. The result is an array index, or -1 when nothing fits;
// Null finds Null, but Empty does not.
TEST(OptionLists, LookupMatchesExactlyFirstThenAsNumbers)
{
    const Variant items(SafeArray::fromList({Variant::null(), "2.0", 3, "x", 2}));
    const struct
    {
        Variant value;
        int32_t expected;
    } cases[] = {
        {2, 4},   // exact beats the numeric match of "2.0" before it
        {"2", 1}, // text 2 and text 2.0 as numbers
        {3.0, 2}, {"3", 2}, {"x", 3}, {Variant::null(), 0}, {"y", -1}, {Variant(), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OptionsLookup(c.value, items), c.expected) << c.value.debugText().toStdString();
    // A plain value instead of an array counts as a list without matches, even when it equals the
    // value sought.
    EXPECT_EQ(OptionsLookup(2, Variant(2)), -1);
    EXPECT_EQ(Err().Number, 0);
}

TEST(ConvertByDataFormat, ByTypeOfFormat)
{
    ScopedUserLocale scope(QLocale(QLocale::English, QLocale::UnitedStates));
    StdDataFormat check;
    check.setType(StdDataFormat::fmtCheckbox);
    check.setTrueValue("Y");
    check.setFalseValue("N");
    check.setNullValue(Variant::null());
    // A checkbox format answers with its own TrueValue, FalseValue or NullValue, so True becomes
    // the text "Y".
    EXPECT_EQ(ConvertByDataFormat(true, &check, 0, false, vbString), Variant("Y"));
    EXPECT_EQ(ConvertByDataFormat(false, &check, 0, false, vbString), Variant("N"));
    EXPECT_TRUE(ConvertByDataFormat(Variant::null(), &check, 0, false, vbString).isNull());

    StdDataFormat options;
    options.setType(StdDataFormat::fmtCustom);
    options.setFormat(QStringLiteral("Options(\"&Yes\", True, \"&No\", False)"));
    // An Options format returns the value paired with the text: "No" gives the Boolean False, not
    // a string.
    EXPECT_EQ(ConvertByDataFormat("No", &options, 0, false, vbBoolean), Variant(false));

    StdDataFormat custom;
    custom.setType(StdDataFormat::fmtCustom);
    custom.setFormat(QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(ConvertByDataFormat("03.02.2020", &custom, 0, false, vbDate).vt(), vbDate);

    // A general format reads by the target type alone: the pattern is not used.
    StdDataFormat general;
    general.setFormat(QStringLiteral("@@@-@@"));
    EXPECT_EQ(ConvertByDataFormat("12.5", &general, 0, false, vbDouble), Variant(12.5));
    // Currency is held in ten-thousandths, so 12.5 is 125000.
    EXPECT_EQ(ConvertByDataFormat("12.5", &general, 0, false, vbCurrency),
              Variant(Currency::fromScaled(125000)));
    EXPECT_EQ(ConvertByDataFormat("12.5", &general, 0, false, vbString), Variant("12.5"));
    // The fourth argument allows an empty input and turns it into Null. With false, as in the next
    // call, an empty text for a Currency raises error 4, which names the type.
    EXPECT_TRUE(ConvertByDataFormat(Variant(), &general, 0, true, vbDouble).isNull());
    try {
        ConvertByDataFormat("", &general, 0, false, vbCurrency);
        FAIL() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 4);
        EXPECT_TRUE(e.description().contains("(Currency type)")) << e.description().toStdString();
    }
}

TEST(BytesDisplayText, BinaryAndOleObjects)
{
    const QByteArray name("Bitmap Image");
    // Four outcomes: nothing for a value that is no array, "(bin)" for bytes not taken as an
    // object, the name in brackets for an object, and "()" for an object whose name cannot be
    // read. Sixteen bytes with the signature are still "(bin)"; seventeen count as an object. At
    // offset 120 the 12 letters fill bytes 120 to 131, and the examined head ends before the NUL
    // at 132.
    const struct
    {
        const char *caseName;
        Variant value;
        const char *expected;
    } cases[] = {
        {"not an array", Variant("abc"), ""},
        {"16 bytes with the signature", Variant::byteArray(oleObject(4, "ab", 16)), "(bin)"},
        {"a stored OLE object", Variant::byteArray(oleObject(20, name + '\0', 60)), "(Bitmap Image)"},
        {"other bytes", Variant::byteArray(QByteArray(40, 'x')), "(bin)"},
        {"an array of numbers", Variant(SafeArray::fromList({1, 2})), "(bin)"},
        // Short objects whose name runs off the end or lies beyond it read as no name.
        {"name offset past the end", Variant::byteArray(oleObject(200, name, 17)), "()"},
        {"name without its NUL", Variant::byteArray(oleObject(14, "abc", 17)), "()"},
        {"name cut at the examined head", Variant::byteArray(oleObject(120, name, 400)), "()"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BytesDisplayText(c.value), QString::fromLatin1(c.expected)) << c.caseName;
}
