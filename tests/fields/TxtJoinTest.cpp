// The text field joined to a table control's column: what it takes from the column, the record's
// values pushed into it, and finding its table control.
#include "FieldTestSupport.h"

#include "Fields.h"
#include "LibraryApp.h"
#include "OleColor.h"
#include "StdDataFormat.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

TestTable *tableOverItems(TestTable *table, ado::Recordset &rs)
{
    for (const char *name : {"id", "name", "note", "price", "cost", "born", "amount"})
        table->addColumn(QString::fromLatin1(name), rs.Fields().Item(QString::fromLatin1(name)));
    table->column(QStringLiteral("id")).readOnly = true;
    table->column(QStringLiteral("name")).toolTip = QStringLiteral("The customer's name");
    return table;
}

} // namespace

TEST_F(FieldFixture, RegisterTakesTheColumnsFieldFormatAndState)
{
    auto rs = openItems();
    TestTable *table = tableOverItems(addTable(QStringLiteral("tbv1")), *rs);
    const struct
    {
        const char *name;
        const char *dataField;
        int16_t index;
        int32_t varType;
        bool nullAllowed;
        const char *text;
        const char *format;
    } cases[] = {
        // Without a data field the control's own name is the column's key.
        {"name", "", 1, varTypeString, false, "Anna", ""},
        // A long text has no fixed type: the field holds whatever the column gives.
        {"txtNote", "note", 2, vbVariant, true, "", ""},
        // A scale of 2 shows two decimals; a currency or date field keeps its own way of showing.
        {"txtPrice", "price", 3, vbDecimal, true, "3.00", "0.00"},
        {"txtCost", "cost", 4, varTypeCurrency, true, "$10.50", ""},
        {"txtBorn", "born", 5, varTypeDate, true, "5/1/1980", ""},
        {"txtAmount", "amount", 6, vbDouble, true, "2.5", ""},
    };
    for (const auto &c : cases) {
        Extender *e = addTxt(QString::fromLatin1(c.name), table);
        e->setDataField(QString::fromLatin1(c.dataField));
        txt *f = field(e);
        f->Refresh();
        EXPECT_EQ(join(f, table), c.index) << c.name;
        // As the table control hands every field the record's value once its form is laid out.
        static_cast<_IFtbControl *>(f)->setValue(rs->Fields().Item(c.index)->Value());
        EXPECT_TRUE(f->Joined()) << c.name;
        EXPECT_EQ(f->VarType(), c.varType) << c.name;
        EXPECT_EQ(f->NullAllowed(), c.nullAllowed) << c.name;
        EXPECT_EQ(f->Text(), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(f->ownDataFormat()->Format(), QString::fromLatin1(c.format)) << c.name;
        EXPECT_FALSE(f->Locked()) << c.name;
    }
    EXPECT_EQ(field(controls->find(QStringLiteral("name")))->ToolTipText(),
              QStringLiteral("The customer's name"));

    // A read-only column locks the field and takes it out of the tab order, for good.
    Extender *e = addTxt(QStringLiteral("txtKey"), table);
    txt *f = field(e);
    e->setDataField(QStringLiteral("id"));
    join(f, table);
    EXPECT_TRUE(f->Locked());
    EXPECT_FALSE(e->TabStop());
    e->setDataField(QStringLiteral("note"));
    join(f, table);
    EXPECT_FALSE(f->Locked());
    EXPECT_FALSE(e->TabStop());

    // No such column: not joined, the index as it was, the label unmarked.
    const QColor label = f->label()->palette().color(QPalette::Window);
    e->setDataField(QStringLiteral("missing"));
    EXPECT_EQ(join(f, table), -1);
    EXPECT_FALSE(f->Joined());
    EXPECT_EQ(f->label()->palette().color(QPalette::Window), label);
    EXPECT_EQ(join(f, nullptr), -1);
}

TEST_F(FieldFixture, AColumnsFormatStaysUntilTheHostHandsADifferentOne)
{
    auto rs = openItems();
    TestTable *table = tableOverItems(addTable(QStringLiteral("tbv1")), *rs);
    auto threePlaces = std::make_shared<StdDataFormat>();
    threePlaces->setType(StdDataFormat::fmtCustom);
    threePlaces->setFormat(QStringLiteral("0.000"));
    table->column(QStringLiteral("amount")).format = threePlaces;
    Extender *e = addTxt(QStringLiteral("amount"), table);
    txt *f = field(e);
    f->Refresh();
    join(f, table);
    auto *control = static_cast<_IFtbControl *>(f);
    control->setValue(Variant(2.5));
    EXPECT_EQ(f->Text(), QStringLiteral("2.500"));

    // A host's format with the defaults changes nothing.
    e->setDataFormat(std::make_shared<StdDataFormat>());
    f->Refresh();
    control->setValue(Variant(2.5));
    EXPECT_EQ(f->Text(), QStringLiteral("2.500"));

    // One of its own replaces the column's.
    auto onePlace = std::make_shared<StdDataFormat>();
    onePlace->setType(StdDataFormat::fmtCustom);
    onePlace->setFormat(QStringLiteral("0.0"));
    e->setDataFormat(onePlace);
    f->Refresh();
    control->setValue(Variant(2.5));
    EXPECT_EQ(f->Text(), QStringLiteral("2.5"));
    EXPECT_EQ(f->ownDataFormat()->Format(), QStringLiteral("0.0"));

    // The host dropping its format leaves the field with the defaults.
    e->setDataFormat(nullptr);
    f->Refresh();
    EXPECT_EQ(f->ownDataFormat()->Type(), StdDataFormat::fmtGeneral);
    EXPECT_TRUE(f->ownDataFormat()->Format().isEmpty());
}

TEST_F(FieldFixture, AtDesignTimeAJoinedFieldsLabelIsMarked)
{
    auto rs = openItems();
    TestTable *table = tableOverItems(addTable(QStringLiteral("tbv1")), *rs);
    Extender *inside = addTxt(QStringLiteral("name"), table);
    Extender *byMember = addTxt(QStringLiteral("txtByMember"));
    byMember->setTop(4500);
    byMember->setDataMember(QStringLiteral("tbv1"));
    byMember->setDataField(QStringLiteral("note"));
    Extender *unknown = addTxt(QStringLiteral("txtUnknown"), table);
    unknown->setDataField(QStringLiteral("missing"));
    controls->setUserMode(false);
    const QColor yellow = colorFromOle(0x0000FFFF);
    for (Extender *e : {inside, byMember, unknown})
        field(e)->UpdateDesignMarking();
    EXPECT_EQ(field(inside)->label()->palette().color(QPalette::Window), yellow);
    EXPECT_EQ(field(byMember)->label()->palette().color(QPalette::Window), yellow);
    EXPECT_NE(field(unknown)->label()->palette().color(QPalette::Window), yellow);
    // Design time leaves the tool tip alone.
    EXPECT_TRUE(field(inside)->ToolTipText().isEmpty());

    // Renaming a field marks it again under its new name.
    field(unknown)->MarkConnected(false);
    unknown->setDataField(QString());
    unknown->setName(QStringLiteral("note"));
    EXPECT_EQ(field(unknown)->label()->palette().color(QPalette::Window), yellow);

    // At run time the marking leaves the label as it is.
    controls->setUserMode(true);
    field(inside)->MarkConnected(false);
    field(inside)->UpdateDesignMarking();
    EXPECT_NE(field(inside)->label()->palette().color(QPalette::Window), yellow);
}

TEST_F(FieldFixture, TheRecordsValuePushedInIsShownAndNotMarkedAsAnEdit)
{
    const auto [table, column, f, other] = joinedField(QStringLiteral("txtName"));
    other->textBox()->setFocus();
    auto *control = static_cast<_IFtbControl *>(f);
    int changes = 0;
    QObject::connect(f, &txt::Change, [&] { ++changes; });

    // With the focus elsewhere a half-typed text of the record before is dropped.
    control->setValue(Variant(QStringLiteral("Anna")));
    f->setText(QStringLiteral("half"));
    control->setValue(Variant(QStringLiteral("Bert")));
    EXPECT_EQ(f->Text(), QStringLiteral("Bert"));
    EXPECT_EQ(control->Value(), Variant(QStringLiteral("Bert")));
    EXPECT_EQ(changes, 0);

    // With the focus in the field: shown, Change once when it differs, the column left alone.
    f->textBox()->setFocus();
    control->setValue(Variant(QStringLiteral("Cleo")));
    EXPECT_EQ(f->Text(), QStringLiteral("Cleo"));
    EXPECT_EQ(changes, 1);
    control->setValue(Variant(QStringLiteral("Cleo")));
    EXPECT_EQ(changes, 1);
    other->textBox()->setFocus();
    EXPECT_EQ(column->dirtyCalls, 0);
    EXPECT_EQ(changes, 1);

    // The record's Null is taken even where the field must not hold Null.
    f->setNullAllowed(false);
    EXPECT_EQ(errorOf([&] { control->setValue(Variant::null()); }), 0);
    EXPECT_TRUE(control->Value().isNull());
    EXPECT_EQ(errorOf([&] { f->letValue(Variant(QStringLiteral("x"))); }), 0);
    EXPECT_EQ(errorOf([&] { f->letValue(Variant::null()); }), 0);
    f->SetOriginalValue(Variant(QStringLiteral("x")));
    f->letValue(Variant(QStringLiteral("y")));
    EXPECT_EQ(errorOf([&] { f->letValue(Variant::null()); }), vbErr::TypeMismatch);
    EXPECT_EQ(f->Value(), Variant(QStringLiteral("y")));
}

TEST_F(FieldFixture, EnteringTheFocusTellsTheTableItsColumnAndHandsDownHelpIds)
{
    TestTable *table = addTable(QStringLiteral("tbv1"));
    table->addColumn(QStringLiteral("a"));
    table->addColumn(QStringLiteral("b"));
    Extender *e = addTxt(QStringLiteral("b"), table);
    txt *f = field(e);
    // A field on the form bound to the table control by name, not by container.
    Extender *eNamed = addTxt(QStringLiteral("txtNamed"));
    eNamed->setTop(4500);
    eNamed->setDataMember(QStringLiteral("tbv1"));
    eNamed->setDataField(QStringLiteral("a"));
    join(f, table);
    join(field(eNamed), table);
    form->setHelpFile(QStringLiteral("/usr/share/help/sondrel.html"));
    form->setHelpContextID(99);
    e->setWhatsThisHelpID(7);
    showForm();
    field(eNamed)->textBox()->setFocus();
    table->focusCalls.clear();

    f->textBox()->setFocus();
    field(eNamed)->textBox()->setFocus();
    EXPECT_EQ(table->focusCalls, (std::vector<int16_t>{1 - 10000, 0 - 10000}));
    EXPECT_EQ(f->textBox()->property("HelpContextID").toInt(), 99);
    EXPECT_EQ(f->textBox()->property("WhatsThisHelpID").toInt(), 7);
    EXPECT_EQ(LibraryApp::instance().HelpFile(), QStringLiteral("/usr/share/help/sondrel.html"));
}

TEST_F(FieldFixture, ABinaryValueMarksItsColumnOnlyWhenTheUserSetIt)
{
    const auto [table, column, f, other] = joinedField(QStringLiteral("txtBlob"));
    f->setVarType(varTypeBinary);
    f->Refresh();
    // The record's value pushed into the field while it has the focus is no edit.
    f->textBox()->setFocus();
    column->dirtyCalls = 0;
    auto *control = static_cast<_IFtbControl *>(f);
    control->setValue(Variant::byteArray(QByteArray("abc")));
    EXPECT_EQ(f->Text(), QStringLiteral("(bin)"));
    EXPECT_EQ(column->dirtyCalls, 0);

    QTest::keyClick(f->textBox(), Qt::Key_Delete);
    EXPECT_EQ(column->dirtyCalls, 1);
    EXPECT_TRUE(column->lastValue.isNull());
}
