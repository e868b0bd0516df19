// The check-box field: its click cycle and values on a host form, its layout and bag, and joined to a
// table control's column over a real SQLite table.
#include "FieldTestSupport.h"

#include "CheckBoxValue.h"
#include "Screen.h"
#include "chk.h"

#include <QLabel>
#include <QTest>

namespace {

class ChkFixture : public FieldFixture
{
protected:
    Extender *addChk(const QString &name, QObject *container = nullptr, double top = 120)
    {
        Extender *e = controls->Add(QStringLiteral("fernquillTb2.chk"), name, container);
        e->Move(120, top, 3000, 360);
        e->setVisible(true);
        return e;
    }
    static chk *box(Extender *e) { return qobject_cast<chk *>(e->object()); }
    static int16_t joinChk(chk *c, QObject *table)
    {
        int16_t column = -1;
        static_cast<_IFtbControl *>(c)->Register(table, column);
        return column;
    }

    // flags: a nullable and a NOT NULL Boolean, a number and a text, one record.
    std::shared_ptr<ado::Recordset> openFlags()
    {
        return openSqliteRecords(
            QStringLiteral("flags.db"),
            {QStringLiteral(
                 "CREATE TABLE flags (id INTEGER PRIMARY KEY, done BOOLEAN, paid BOOLEAN NOT NULL, "
                 "code INTEGER, yn VARCHAR(1))"),
             QStringLiteral("INSERT INTO flags VALUES (1, NULL, 1, 0, 'Y')")},
            QStringLiteral("SELECT * FROM flags"));
    }
    TestTable *tableOverFlags(ado::Recordset &rs)
    {
        TestTable *table = addTable(QStringLiteral("tbv1"));
        for (const char *name : {"id", "done", "paid", "code", "yn"})
            table->addColumn(QString::fromLatin1(name), rs.Fields().Item(QString::fromLatin1(name)));
        table->column(QStringLiteral("id")).readOnly = true;
        return table;
    }
    static std::shared_ptr<StdDataFormat> booleanFormat(const Variant &f, const Variant &t, const Variant &n)
    {
        auto format = std::make_shared<StdDataFormat>();
        format->setType(StdDataFormat::fmtBoolean);
        format->setFalseValue(f);
        format->setTrueValue(t);
        format->setNullValue(n);
        return format;
    }
};

} // namespace

TEST_F(ChkFixture, ANewBoxAndItsBag)
{
    chk *c = box(addChk(QStringLiteral("chkNew")));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Value().isEmpty());
    EXPECT_TRUE(c->FalseValue().isEmpty());
    EXPECT_TRUE(c->TrueValue().isEmpty());
    EXPECT_TRUE(c->NullValue().isNull());
    EXPECT_FALSE(c->Nullable());
    EXPECT_EQ(c->box()->checkState(), Qt::Unchecked);
    EXPECT_EQ(c->LabelAlign(), 3);
    EXPECT_EQ(c->LabelWidth(), 1000);

    // Every key away from its default, in the order the box reads them.
    const std::vector<std::pair<QString, Variant>> stored = {
        {"BackColor", int32_t(0x00C0FFFF)},
        {"ForeColor", int32_t(0x00800000)},
        {"Enabled", false},
        {"Font", QFont(QStringLiteral("Serif"), 13).toString()},
        {"BackStyle", int16_t(0)},
        {"UseMnemonic", false},
        {"Caption", QStringLiteral("&Paid")},
        {"LabelWidth", int32_t(1500)},
        {"ToolTipText", QStringLiteral("Paid in full")},
        {"WhatsThisHelpID", int32_t(42)},
        {"WordWrap", true},
        {"LabelAlign", int32_t(1)},
        {"Value", int16_t(1)},
        {"FalseValue", QStringLiteral("N")},
        {"TrueValue", QStringLiteral("Y")},
    };
    PropertyBag bag;
    for (const auto &[key, value] : stored)
        bag.WriteProperty(key, value);
    chk *read = box(addChk(QStringLiteral("chkRead")));
    int clicks = 0;
    QObject::connect(read, &chk::Click, [&] { ++clicks; });
    read->ReadProperties(bag);
    PropertyBag written;
    read->WriteProperties(written);
    // With the label above, the label spans the control whatever width was stored.
    EXPECT_EQ(written.ReadProperty(QStringLiteral("LabelWidth")), Variant(int32_t(3000)));
    for (const auto &[key, value] : stored) {
        if (key != QLatin1String("LabelWidth")) {
            EXPECT_EQ(written.ReadProperty(key), value) << key.toStdString();
        }
    }
    EXPECT_EQ(written.entries().size(), stored.size());
    // The stored state is shown and clicked while the values are not read yet: Value stays Empty.
    EXPECT_EQ(read->box()->checkState(), Qt::Checked);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(read->Value().isEmpty());
    EXPECT_FALSE(read->Enabled());
    EXPECT_EQ(read->Caption(), QStringLiteral("&Paid"));

    // A bag with the defaults gives the defaults back; the values normalised to numbers.
    chk *plain = box(addChk(QStringLiteral("chkPlain")));
    plain->ReadProperties(PropertyBag());
    EXPECT_EQ(plain->FalseValue(), Variant(0.0));
    EXPECT_EQ(plain->TrueValue(), Variant(1.0));
    PropertyBag defaults;
    plain->WriteProperties(defaults);
    EXPECT_TRUE(defaults.entries().empty()) << defaults.toText().toStdString();
}

TEST_F(ChkFixture, ClicksStepThroughTheStatesAndRaiseClick)
{
    auto rs = openFlags();
    TestTable *table = tableOverFlags(*rs);
    // A nullable column with a boolean format of 0 and 1; a number column, which is not nullable.
    table->column(QStringLiteral("done")).format =
        booleanFormat(Variant(int16_t(0)), Variant(int16_t(1)), Variant::null());
    const struct
    {
        const char *column;
        std::vector<Variant> values;
        std::vector<int> clicks;
    } cases[] = {
        // Unchecked -> checked -> grey -> unchecked; a corrected click raises Click twice.
        {"done", {Variant(1.0), Variant::null(), Variant(0.0)}, {1, 2, 2}},
        // A NOT NULL field: the box toggles by itself.
        {"paid", {Variant(true), Variant(false), Variant(true)}, {1, 1, 1}},
    };
    int clicks = 0;
    chk *b = nullptr;
    for (const auto &c : cases) {
        b = box(addChk(QString::fromLatin1(c.column), table));
        joinChk(b, table);
        static_cast<_IFtbControl *>(b)->setValue(b->FalseValue());
        QObject::connect(b, &chk::Click, [&] { ++clicks; });
        for (size_t i = 0; i < c.values.size(); ++i) {
            clicks = 0;
            b->box()->click();
            EXPECT_EQ(b->Value(), c.values[i]) << c.column << " click " << i;
            EXPECT_EQ(clicks, c.clicks[i]) << c.column << " click " << i;
        }
    }

    // A value equal to neither shows grey and reads back unchanged; a click leaves grey for checked.
    clicks = 0;
    b->letValue(Variant(int32_t(7)));
    EXPECT_EQ(b->box()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(b->Value(), Variant(int32_t(7)));
    EXPECT_EQ(clicks, 1);
    b->box()->click();
    EXPECT_EQ(b->box()->checkState(), Qt::Checked);
    EXPECT_EQ(b->Value(), Variant(true));
    // Setting the value it shows changes no state: no Click.
    clicks = 0;
    b->letValue(Variant(true));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(errorOf([&] { b->letValue(Variant(SafeArray::fromList({1}))); }), vbErr::TypeMismatch);
}

TEST_F(ChkFixture, RegisterTakesValuesNullabilityAndLockFromTheColumn)
{
    auto rs = openFlags();
    TestTable *table = tableOverFlags(*rs);
    table->column(QStringLiteral("paid")).toolTip = QStringLiteral("Paid in full");
    table->column(QStringLiteral("yn")).format = booleanFormat(
        Variant(QStringLiteral("N")), Variant(QStringLiteral("Y")), Variant(QStringLiteral("N")));
    table->column(QStringLiteral("code")).format =
        booleanFormat(Variant(int16_t(0)), Variant(int16_t(-1)), Variant(int16_t(2)));
    const struct
    {
        const char *name;
        int16_t index;
        Variant falseValue;
        Variant trueValue;
        Variant nullValue;
        bool nullable;
    } cases[] = {
        {"done", 1, Variant(false), Variant(true), Variant::null(), true},
        // NOT NULL: grey stands for False and no click reaches it.
        {"paid", 2, Variant(false), Variant(true), Variant(false), false},
        // A boolean format decides, whatever the field says; equal false and null values: not nullable.
        {"yn", 4, Variant(QStringLiteral("N")), Variant(QStringLiteral("Y")), Variant(QStringLiteral("N")),
         false},
        {"code", 3, Variant(0.0), Variant(-1.0), Variant(int16_t(2)), true},
    };
    for (const auto &c : cases) {
        chk *b = box(addChk(QString::fromLatin1(c.name), table));
        EXPECT_EQ(joinChk(b, table), c.index) << c.name;
        EXPECT_TRUE(b->Joined()) << c.name;
        EXPECT_EQ(b->FalseValue(), c.falseValue) << c.name;
        EXPECT_EQ(b->TrueValue(), c.trueValue) << c.name;
        EXPECT_EQ(b->NullValue(), c.nullValue) << c.name;
        EXPECT_EQ(b->Nullable(), c.nullable) << c.name;
        EXPECT_TRUE(b->Enabled()) << c.name;
    }
    EXPECT_EQ(box(controls->find(QStringLiteral("paid")))->ToolTipText(), QStringLiteral("Paid in full"));

    // A read-only column disables the box and takes it out of the tab order; a writable one puts it back.
    Extender *e = addChk(QStringLiteral("chkKey"), table);
    chk *b = box(e);
    e->setDataField(QStringLiteral("id"));
    joinChk(b, table);
    EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(e->TabStop());
    e->setDataField(QStringLiteral("done"));
    joinChk(b, table);
    EXPECT_TRUE(b->Enabled());
    EXPECT_TRUE(e->TabStop());

    // No such column: not joined, the index as it was.
    e->setDataField(QStringLiteral("missing"));
    EXPECT_EQ(joinChk(b, table), -1);
    EXPECT_FALSE(b->Joined());
    EXPECT_EQ(joinChk(b, nullptr), -1);
}

TEST_F(ChkFixture, OnlyAUsersClickMarksTheColumnChanged)
{
    auto rs = openFlags();
    TestTable *table = tableOverFlags(*rs);
    chk *paid = box(addChk(QStringLiteral("paid"), table));
    chk *done = box(addChk(QStringLiteral("done"), table, 600));
    table->column(QStringLiteral("paid")).contained = paid;
    table->column(QStringLiteral("done")).contained = done;
    joinChk(paid, table);
    joinChk(done, table);
    showForm();
    auto *control = static_cast<_IFtbControl *>(paid);

    // Record moves push values in, the NOT NULL column's Null included: nothing is marked or rewritten.
    for (const Variant &v : {Variant(true), Variant(false), Variant::null(), Variant(true)})
        control->setValue(v);
    static_cast<_IFtbControl *>(done)->setValue(Variant::null());
    EXPECT_EQ(table->column(QStringLiteral("paid")).dirtyCalls, 0);
    EXPECT_EQ(table->column(QStringLiteral("done")).dirtyCalls, 0);
    control->setValue(Variant::null());
    EXPECT_TRUE(control->Value().isNull());

    // A user's click marks the column, which reads the box's value.
    control->setValue(Variant(true));
    paid->box()->click();
    EXPECT_EQ(table->column(QStringLiteral("paid")).dirtyCalls, 1);
    EXPECT_EQ(table->column(QStringLiteral("paid")).lastValue, Variant(false));
    // The host refusing the value leaves the click made.
    table->column(QStringLiteral("paid")).refuse = true;
    paid->box()->click();
    EXPECT_EQ(paid->Value(), Variant(true));

    // A disabled box marks nothing, even when code sets it.
    table->column(QStringLiteral("done")).readOnly = true;
    joinChk(done, table);
    done->letValue(Variant(true));
    EXPECT_EQ(table->column(QStringLiteral("done")).dirtyCalls, 0);
}

TEST_F(ChkFixture, TheFocusMarkAndTheActiveColumnFollowTheFocus)
{
    auto rs = openFlags();
    TestTable *table = tableOverFlags(*rs);
    chk *paid = box(addChk(QStringLiteral("paid"), table));
    chk *other = box(addChk(QStringLiteral("chkOther"), table, 600));
    joinChk(paid, table);
    showForm();
    other->box()->setFocus();
    EXPECT_FALSE(paid->focusMark()->isVisible());
    table->focusCalls.clear();
    paid->box()->setFocus();
    EXPECT_TRUE(paid->focusMark()->isVisible());
    EXPECT_EQ(table->focusCalls, (std::vector<int16_t>{int16_t(2 - 10000)}));
    // The mark surrounds the box, 30 twips out.
    EXPECT_EQ(paid->focusMark()->pos(), paid->box()->pos() - QPoint(twipsToPixelsX(30), twipsToPixelsY(30)));
    other->box()->setFocus();
    EXPECT_FALSE(paid->focusMark()->isVisible());
    EXPECT_EQ(table->focusCalls.size(), 1u);
}

TEST_F(ChkFixture, TheLabelAndTheBoxAreLaidOutOnEveryResize)
{
    Extender *e = addChk(QStringLiteral("chkLayout"));
    chk *c = box(e);
    showForm();
    const auto boxLeft = [&] { return pixelsToTwipsX(c->box()->x()); };

    // Label to the left: the box at the label's end, the control as high as the label goes.
    EXPECT_EQ(c->box()->pos(), QPoint(twipsToPixelsX(1050), twipsToPixelsY(30)));
    EXPECT_EQ(e->Height(), pixelsToTwipsY(twipsToPixelsY(50) + c->label()->height()));

    // Label above: the box under it; the label as wide as the control.
    c->setLabelAlign(1);
    const double labelHeight = pixelsToTwipsY(c->label()->height());
    EXPECT_EQ(c->box()->pos(), QPoint(twipsToPixelsX(30), twipsToPixelsY(labelHeight + 30)));
    EXPECT_EQ(e->Height(), pixelsToTwipsY(twipsToPixelsY(200 + labelHeight + 60)));
    EXPECT_EQ(c->label()->width(), twipsToPixelsX(e->Width()));
    // The label width moves the box to its end, whatever the alignment.
    c->setLabelWidth(600);
    EXPECT_EQ(boxLeft(), pixelsToTwipsX(twipsToPixelsX(650)));
    EXPECT_EQ(errorOf([&] { c->setLabelAlign(2); }), vbErr::InvalidPropertyValue);
    EXPECT_EQ(c->LabelAlign(), 1);

    // Label to the left: a left-edge drag moves the label's end with it; past zero the label goes
    // back to its default width.
    c->setLabelAlign(3);
    c->setLabelWidth(1000);
    e->Move(1200, e->Top(), 3100, e->Height());
    e->Move(1500, e->Top(), 2800, e->Height());
    EXPECT_EQ(c->LabelWidth(), 700);
    EXPECT_EQ(boxLeft(), pixelsToTwipsX(twipsToPixelsX(750)));
    e->Move(2400, e->Top(), 1900, e->Height());
    EXPECT_EQ(c->LabelWidth(), 1000);
    EXPECT_EQ(boxLeft(), pixelsToTwipsX(twipsToPixelsX(1050)));
}
