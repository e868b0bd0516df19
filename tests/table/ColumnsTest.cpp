// The column model on its own: keys, removal, names, captions, widths and the read-only setting, and
// the per-column property arrays in a property bag. No table control, no screen.
#include "Columns.h"
#include "Column.h"
#include "ColumnArrays.h"
#include "Convert.h"
#include "PropertyBag.h"
#include "StdDataFormat.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<Columns> makeColumns()
{
    return std::make_shared<Columns>();
}

// Adds a column bound to the field, with no position given. The field name is set before Add
// because, without a key of its own, the column is filed under that name. The collection keeps the
// column alive, so the returned pointer holds only until the column is removed.
Column *addField(Columns &columns, const QString &field, const QString &key = QString())
{
    auto c = std::make_shared<Column>();
    c->setFieldName(field);
    return columns.Add(c, Variant::missing(), key);
}

// One "index:name" text for each column, in collection order. The loop counts positions from 1,
// while Index() is what the column itself reports, so a gap left by a removal shows: position 2
// can read "3:C".
QStringList keys(const Columns &columns)
{
    QStringList out;
    for (int i = 1; i <= columns.Count(); ++i)
        out << QStringLiteral("%1:%2")
                   .arg(columns.Item(Variant(int32_t(i)))->Index())
                   .arg(columns.Item(Variant(int32_t(i)))->Name());
    return out;
}

} // namespace

TEST(ColumnsTest, KeysAreUniqueAndFoundWithoutRegardToCase)
{
    auto columns = makeColumns();
    Column *first = addField(*columns, "ID");
    Column *second = addField(*columns, "ID");
    // The key asked for is taken by the first column, so this one is filed under F1, yet its Name
    // is the requested ID and not its field F.
    Column *third = addField(*columns, "F", "ID");
    EXPECT_EQ(columns->Item(Variant("id")), first);
    // The name stays, only the key differs: ID1, and for a taken key its field name and a number.
    EXPECT_EQ(columns->Item(Variant("ID1")), second);
    EXPECT_EQ(second->Name(), QStringLiteral("ID"));
    EXPECT_EQ(columns->Item(Variant("F1")), third);
    EXPECT_EQ(third->Name(), QStringLiteral("ID"));
    EXPECT_EQ(columns->Item(Variant(int32_t(3))), third);
    EXPECT_EQ(third->Index(), 3);

    // Exists answers false for an unknown key and for a position past the end, and leaves Err
    // clear; Item raises an error instead.
    EXPECT_FALSE(columns->Exists(Variant("missing")));
    EXPECT_FALSE(columns->Exists(Variant(int32_t(4))));
    EXPECT_EQ(Err().Number, 0);
    EXPECT_EQ(errorOf([&] { columns->Item(Variant("missing")); }), vbErr::InvalidProcedureCall);
    // Positions start at 1, so 0 is as invalid as an unknown key.
    EXPECT_EQ(errorOf([&] { columns->Item(Variant(int32_t(0))); }), vbErr::InvalidProcedureCall);
    // No table control answers: the collection has no owner, and a column's owner is an error.
    EXPECT_EQ(columns->tbv(), nullptr);
    EXPECT_EQ(errorOf([] { Column().tbv(); }), vbErr::ObjectVariableNotSet);
}

// The argument of Remove selects the action: a key takes out that one column, 0 takes out all of
// them, and -1 appends an empty column.
TEST(ColumnsTest, RemoveTakesOneAllOrAddsAnEmptyColumn)
{
    auto columns = makeColumns();
    for (const char *f : {"A", "B", "C"})
        addField(*columns, f);
    columns->Remove(Variant(int32_t(-1)));
    ASSERT_EQ(columns->Count(), 4);
    Column *added = columns->Item(Variant(int32_t(4)));
    EXPECT_EQ(added->Name(), QString());
    // The appended column has width 0 and is hidden, so it does not show until it is given a
    // width.
    EXPECT_EQ(added->Width(), 0);
    EXPECT_FALSE(added->Visible());

    // Removing a middle column leaves the indexes behind it as they were.
    columns->Remove(Variant("b"));
    EXPECT_EQ(keys(*columns), QStringList({"1:A", "3:C", "4:"}));
    // The key went with its column, so a second removal finds nothing and raises an error. Case
    // plays no part: "b" removed the column B.
    EXPECT_EQ(errorOf([&] { columns->Remove(Variant("B")); }), vbErr::InvalidProcedureCall);
    columns->Remove(Variant(int32_t(0)));
    EXPECT_EQ(columns->Count(), 0);
}

// The key follows the field name: after the change the column is found under the new name and no
// longer under the old one. A middle column and the last one are both renamed, since the last has
// no neighbour behind it to mark its place.
TEST(ColumnsTest, RenamingAColumnKeepsItsPlaceAndIndex)
{
    auto columns = makeColumns();
    for (const char *f : {"A", "B", "C"})
        addField(*columns, f);
    columns->Item(Variant("B"))->setFieldName("Bee");
    EXPECT_EQ(keys(*columns), QStringList({"1:A", "2:Bee", "3:C"}));
    EXPECT_TRUE(columns->Exists(Variant("BEE")));
    EXPECT_FALSE(columns->Exists(Variant("B")));
    columns->Item(Variant("C"))->setFieldName("Sea");
    EXPECT_EQ(keys(*columns), QStringList({"1:A", "2:Bee", "3:Sea"}));
}

TEST(ColumnsTest, CaptionsWidthsAndTheReadOnlySetting)
{
    // Without a caption of its own a column shows its field name. A name all in capitals keeps
    // only its first one, and an underscore starts no new word (CUSTOMER_ID gives Customer_id); a
    // name in mixed case stays as it is.
    const struct
    {
        const char *field, *caption, *expected;
    } captions[] = {
        {"ORDERNO", "", "Orderno"},
        {"CUSTOMER_ID", "", "Customer_id"},
        {"OrderNo", "", "OrderNo"},
        {"ORDERNO", "Order", "Order"},
        {"", "", ""},
    };
    for (const auto &c : captions) {
        Column column;
        column.setFieldName(c.field);
        column.setCaption(c.caption);
        EXPECT_EQ(column.Caption(), QString::fromLatin1(c.expected)) << c.field;
    }

    Column column;
    // A negative width is replaced by 1000 rather than stored or turned into 0, which would hide
    // the column.
    column.setWidth(-5);
    EXPECT_EQ(column.Width(), 1000);
    column.setVisible(true);
    EXPECT_TRUE(column.Visible());
    column.setWidth(0);
    EXPECT_FALSE(column.Visible());
    column.setVisible(true);
    EXPECT_FALSE(column.Visible()) << "a column of width 0 stays hidden";

    // ReadOnly is the lowest option bit. Starting from 0x70, setting it gives 0x71 and clearing it
    // gives 0x70 again, so the other bits must survive both steps.
    column.setOptionBits(int16_t(0x70));
    column.setReadOnly(true);
    EXPECT_TRUE(column.ReadOnly());
    EXPECT_EQ(column.OptionBits(), 0x71);
    column.setReadOnly(false);
    EXPECT_FALSE(column.ReadOnly());
    EXPECT_EQ(column.OptionBits(), 0x70);
    // An unbound column has no value and is never dirty.
    EXPECT_EQ(errorOf([&] { column.Value(); }), vbErr::ObjectVariableNotSet);
    EXPECT_FALSE(column.Dirty());
    EXPECT_EQ(column.Aux(Variant(int32_t(1))), Variant());
}

// Each kind of property is stored as one array with an element per column, under the key keyOf()
// gives for it. The columns are written, turned into text and back, and read into an empty
// collection, which the reading itself must fill.
TEST(ColumnArraysTest, ColumnsRoundTripThroughThePropertyBag)
{
    auto columns = makeColumns();
    Column *id = addField(*columns, "id");
    Column *name = addField(*columns, "name");
    id->setCaption("Number");
    id->setWidth(900);
    id->setReadOnly(true);
    name->setDisplayFieldName("name_text");
    name->setForeignFormName("frmCustomers");
    name->setForeignTbvName("tbv1");
    name->setForeignFieldName("id");
    name->setForeignDisplayFieldName("name");
    name->DataFormat()->setType(1);
    // The quotes and the comma in this format must come through the bag's text form unchanged.
    name->DataFormat()->setFormat("Options(\"a\", 1)");
    name->DataFormat()->setTrueValue(Variant("yes"));
    name->DataFormat()->setFirstDayOfWeek(2);

    PropertyBag bag;
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::WriteColumnArray(*columns, bag, ColumnArrays::keyOf(kind), kind);
    // Going through text rather than reading the bag directly also checks that value types, such
    // as the numbers and the "yes" variant, survive being written out.
    const PropertyBag stored = PropertyBag::fromText(bag.toText());

    auto read = makeColumns();
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::ReadColumnArray(*read, stored, kind, ColumnArrays::keyOf(kind));
    ASSERT_EQ(read->Count(), 2);
    Column *id2 = read->Item(Variant("id"));
    Column *name2 = read->Item(Variant("NAME"));
    EXPECT_EQ(id2->Caption(), QStringLiteral("Number"));
    EXPECT_EQ(id2->Width(), 900);
    EXPECT_TRUE(id2->ReadOnly());
    // A column without a caption of its own stores the one it shows.
    EXPECT_EQ(name2->Caption(), QStringLiteral("name"));
    EXPECT_EQ(name2->DisplayFieldName(), QStringLiteral("name_text"));
    EXPECT_EQ(name2->ForeignFormName(), QStringLiteral("frmCustomers"));
    EXPECT_EQ(name2->ForeignTbvName(), QStringLiteral("tbv1"));
    EXPECT_EQ(name2->ForeignFieldName(), QStringLiteral("id"));
    EXPECT_EQ(name2->ForeignDisplayFieldName(), QStringLiteral("name"));
    EXPECT_EQ(name2->DataFormat()->Type(), 1);
    EXPECT_EQ(name2->DataFormat()->Format(), QStringLiteral("Options(\"a\", 1)"));
    EXPECT_EQ(name2->DataFormat()->TrueValue(), Variant("yes"));
    EXPECT_EQ(name2->DataFormat()->FirstDayOfWeek(), 2);
}

TEST(ColumnArraysTest, NoColumnsIsNullAndArraysOfOtherLengthsFillByPosition)
{
    auto none = makeColumns();
    PropertyBag bag;
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::WriteColumnArray(*none, bag, ColumnArrays::keyOf(kind), kind);
    // Null is the default: nothing is stored, and reading it back makes no column.
    EXPECT_TRUE(bag.entries().empty());
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::ReadColumnArray(*none, bag, kind, ColumnArrays::keyOf(kind));
    EXPECT_EQ(none->Count(), 0);

    // Packs a list into the saved form that ReadColumnArray expects, so that arrays of unequal
    // length can be built by hand.
    const auto saved = [](const std::vector<Variant> &values) {
        return Convert::instance().varAbytSavCvar(Variant(SafeArray::fromList(values)));
    };
    PropertyBag mixed;
    mixed.WriteProperty("Fields", saved({Variant("a"), Variant("b"), Variant("c")}));
    mixed.WriteProperty("Captions", saved({Variant("A"), Variant("B")}));
    mixed.WriteProperty("Widths", saved({Variant(int32_t(100)), Variant(int32_t(200)), Variant(int32_t(300)),
                                         Variant(int32_t(400)), Variant(int32_t(500))}));
    // Garbage under a key is skipped, and so is an element that does not fit its property.
    mixed.WriteProperty("ListFields", Variant("not a saved array"));
    // The text "x" is no option value, so column 1 keeps its default; the 1 in second place still
    // reaches column 2 and makes it read-only.
    mixed.WriteProperty("Options", saved({Variant("x"), Variant(int16_t(1))}));
    // A number is no data format, so column 1 keeps a format of type 0.
    mixed.WriteProperty("DataFormats", saved({Variant(int32_t(3))}));
    auto read = makeColumns();
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::ReadColumnArray(*read, mixed, kind, ColumnArrays::keyOf(kind));
    EXPECT_EQ(Err().Number, 0);
    // The longest array decides the count: three fields, two captions and five widths make five
    // columns.
    ASSERT_EQ(read->Count(), 5);
    EXPECT_EQ(keys(*read), QStringList({"1:a", "2:b", "3:c", "4:", "5:"}));
    // Extra columns get keys the collection makes unique.
    EXPECT_TRUE(read->Exists(Variant("1")));
    EXPECT_EQ(read->Item(Variant(int32_t(2)))->Caption(), QStringLiteral("B"));
    // The captions end at the second column, so the third shows its field name.
    EXPECT_EQ(read->Item(Variant(int32_t(3)))->Caption(), QStringLiteral("c"));
    EXPECT_EQ(read->Item(Variant(int32_t(5)))->Width(), 500);
    EXPECT_FALSE(read->Item(Variant(int32_t(1)))->ReadOnly());
    EXPECT_TRUE(read->Item(Variant(int32_t(2)))->ReadOnly());
    EXPECT_EQ(read->Item(Variant(int32_t(1)))->DataFormat()->Type(), 0);
}

// After the removal the columns left report the indexes 1 and 3 but stand at positions 1 and 2.
// Arrays filled by index would leave a hole or lose the last column, so the writing must go by
// position; the columns read back are numbered 1 and 2.
TEST(ColumnArraysTest, SavingAfterAMiddleColumnWasRemovedKeepsEveryOtherColumn)
{
    auto columns = makeColumns();
    for (const char *f : {"a", "b", "c"})
        addField(*columns, f)->setWidth(1000);
    // A width unlike the others, so the check at the end can tell that c got its own value back
    // and not that of a neighbour.
    columns->Item(Variant("c"))->setWidth(3000);
    columns->Remove(Variant("b"));
    PropertyBag bag;
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::WriteColumnArray(*columns, bag, ColumnArrays::keyOf(kind), kind);
    auto read = makeColumns();
    for (int kind = 0; kind < ColumnArrays::kindCount; ++kind)
        ColumnArrays::ReadColumnArray(*read, bag, kind, ColumnArrays::keyOf(kind));
    EXPECT_EQ(keys(*read), QStringList({"1:a", "2:c"}));
    EXPECT_EQ(read->Item(Variant("c"))->Width(), 3000);
}
