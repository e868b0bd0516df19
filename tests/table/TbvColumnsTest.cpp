// The columns of a table control on a host form: the grid they shape, the read-only rule on real
// fields, values and the dirty state with a field control, lookups into another table control, the
// property bag, the host's adapters, and finding the table control from a window or a field control.
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "FormLocator.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "PropertyBag.h"
#include "StdDataFormat.h"
#include "TableHarness.h"
#include "TbvFinding.h"
#include "Toolbar.h"
#include "basPimGridTbv.h"
#include "tbt.h"
#include "vsc.h"

#include <QTest>

namespace {

class TbvColumnsTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable();
    }

    // A field control on the host form that names the table control by its DataMember.
    TestFieldControl *addField(const QString &name, const QString &field, QObject *container = nullptr)
    {
        auto control = com::makeWidgetObject<TestFieldControl>();
        Extender *e = Controls::of(m_form).Add(control, name, container);
        e->setDataField(field);
        e->setDataMember(QStringLiteral("tbv1"));
        e->setVisible(true);
        return control.get();
    }

    // The table control of customers on a form of its own, found by name through the connection.
    tbv *customersForLookups()
    {
        Form *form = newForm(QStringLiteral("frmCustomers"));
        tbv *customers = addTable(form, QStringLiteral("tbvCustomers"));
        customers->setDisplayAll(true);
        openTable(customers, QStringLiteral("customers"));
        FormLocator::instance().registerConnection(m_cnn.get(), [form](const QString &name) -> QObject * {
            return name == QLatin1String("frmCustomers") ? form : nullptr;
        });
        return customers;
    }
    // The orders' number, then their customer as a lookup showing the customer's name.
    Column *customerLookupColumn(tbv *t)
    {
        designColumn(t, QStringLiteral("order_no"));
        Column *customer = designColumn(t, QStringLiteral("customer_id"));
        customer->setForeignFormName(QStringLiteral("frmCustomers"));
        customer->setForeignTbvName(QStringLiteral("tbvCustomers"));
        customer->setForeignFieldName(QStringLiteral("id"));
        customer->setForeignDisplayFieldName(QStringLiteral("name"));
        return customer;
    }

    Column *designColumn(tbv *t, const QString &field)
    {
        Column *c =
            qobject_cast<Column *>(t->Aux(Variant(SafeArray::fromList({Variant(int32_t(4))}))).object());
        c->setFieldName(field);
        c->setWidth(1200);
        return c;
    }
};

} // namespace

TEST_F(TbvColumnsTest, ColumnsShapeTheGrid)
{
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    FlexGrid *grid = m_tbv->GridControl();
    ASSERT_EQ(grid->Cols(), 5);
    Column *city = m_tbv->Columns()->Item(Variant("city"));
    city->setCaption(QStringLiteral("Town"));
    EXPECT_EQ(grid->TextMatrix(0, 3), QStringLiteral("Town"));
    city->setWidth(2000);
    EXPECT_NEAR(grid->ColWidth(3), 2000, 15);
    // A width the user gave the grid column is the column's width.
    grid->setColWidth(3, 3000);
    EXPECT_NEAR(city->Width(), 3000, 15);
    city->setVisible(false);
    EXPECT_EQ(grid->ColWidth(3), 0);
    city->setVisible(true);
    EXPECT_NEAR(grid->ColWidth(3), 3000, 15);
    // A numeric field is right-aligned, a text left-aligned.
    EXPECT_EQ(grid->ColAlignment(4), flexAlignRightTop);
    EXPECT_EQ(grid->ColAlignment(2), flexAlignLeftTop);

    // A field path through a chapter names nothing here: its column stays hidden.
    Column *path =
        qobject_cast<Column *>(m_tbv->Aux(Variant(SafeArray::fromList({Variant(int32_t(4))}))).object());
    path->setFieldName(QStringLiteral("orders.amount"));
    path->setWidth(1000);
    m_tbv->Refresh();
    processEvents();
    EXPECT_FALSE(path->Visible());
    EXPECT_EQ(path->Field(), nullptr);
    EXPECT_EQ(grid->ColWidth(path->Index()), 0);

    m_tbv->Columns()->Remove(Variant(int32_t(-1)));
    EXPECT_EQ(grid->Cols(), 7);
    m_tbv->Columns()->Remove(Variant(int32_t(0)));
    EXPECT_EQ(m_tbv->Columns()->Count(), 0);
    EXPECT_EQ(grid->Cols(), 1);
    // The collection and its columns know their table control.
    EXPECT_EQ(m_tbv->Columns()->tbv(), m_tbv.data());
    EXPECT_EQ(getProperty(m_tbv->Columns(), QStringLiteral("tbv")).object(), m_tbv.data());
}

TEST_F(TbvColumnsTest, TheReadOnlyRuleFollowsTheFieldsAndTheSource)
{
    m_tbv->setDisplayAll(true);
    m_tbv->setConnection(m_cnn);
    m_tbv->setRecordSource(QStringLiteral("SELECT id, name, id * 2 AS twice FROM customers"));
    m_tbv->Refresh();
    processEvents();
    const auto readOnly = [&](const char *name) { return m_tbv->Columns()->Item(Variant(name))->ReadOnly(); };
    EXPECT_FALSE(m_tbv->ReadOnly());
    EXPECT_FALSE(readOnly("id")) << "a key field of a table with a key";
    EXPECT_FALSE(readOnly("name"));
    EXPECT_TRUE(readOnly("twice")) << "an expression";
    // The column's own setting.
    m_tbv->Columns()->Item(Variant("name"))->setReadOnly(true);
    EXPECT_TRUE(readOnly("name"));
    EXPECT_FALSE(m_tbv->Columns()->Item(Variant("name"))->Dirty());

    // A view, and a recordset opened read-only.
    m_tbv->setSqlFrom(QStringLiteral("oslo"));
    m_tbv->Refresh();
    processEvents();
    EXPECT_TRUE(m_tbv->ReadOnly());
    EXPECT_TRUE(readOnly("id"));
    EXPECT_FALSE(m_tbv->ToolbarControl()->button("New")->Enabled());
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant("SELECT * FROM customers"), m_cnn, ado::adOpenKeyset, ado::adLockReadOnly);
    m_tbv->setRecordset(rs);
    EXPECT_TRUE(readOnly("city"));
}

TEST_F(TbvColumnsTest, AFieldControlShowsTheRecordAndHandsBackTheUsersChange)
{
    TestFieldControl *city = addField(QStringLiteral("txtCity"), QStringLiteral("city"));
    TestFieldControl *nowhere = addField(QStringLiteral("txtNone"), QStringLiteral("no_such_column"));
    QStringList validated;
    bool accept = true;
    QObject::connect(m_tbv, &tbv::ValidateValue, m_tbv, [&](int16_t col, bool &ok) {
        validated << QString::number(col);
        ok = accept;
    });
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    Column *column = m_tbv->Columns()->Item(Variant("city"));
    EXPECT_EQ(column->ContainedControlObject(), city);
    EXPECT_EQ(column->BoundControl(), Extender::of(city));
    EXPECT_EQ(nowhere->column, -1);
    EXPECT_EQ(city->Value(), Variant("Oslo"));
    m_tbv->MoveToGridRow(2);
    EXPECT_EQ(city->Value(), Variant("Bergen")) << "every move pushes the record's values";

    city->type(Variant("Paris"));
    EXPECT_EQ(current(m_tbv, "city"), Variant("Paris"));
    EXPECT_EQ(validated, QStringList({"3"}));
    EXPECT_TRUE(column->Dirty());
    EXPECT_TRUE(m_tbv->Dirty());
    // The host refuses the next value: the field keeps it, the control hears why.
    accept = false;
    int number = 0;
    try {
        city->type(Variant("Rome"));
    } catch (const ComError &e) {
        number = e.number();
        EXPECT_EQ(e.description(), QStringLiteral("Validating fTbControl failed"));
    }
    EXPECT_EQ(number, vbErr::InvalidProcedureCall);
    EXPECT_EQ(current(m_tbv, "city"), Variant("Rome"));
    // Undoing the column puts back the value the record was read with and ends the record's edit.
    column->setDirty(false);
    EXPECT_EQ(current(m_tbv, "city"), Variant("Bergen"));
    EXPECT_FALSE(m_tbv->Dirty());
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);

    // A control that refused the value it was shown writes nothing back.
    city->refuse = true;
    column->PushToContainedControl();
    city->refuse = false;
    city->type(Variant("Oslo"));
    EXPECT_EQ(current(m_tbv, "city"), Variant("Bergen"));
}

TEST_F(TbvColumnsTest, AColumnRefusesWritesWhileItsControlIsLoadingAndReadsEmptyAfterEmpty)
{
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    Column *name = m_tbv->Columns()->Item(Variant("name"));
    Column *city = m_tbv->Columns()->Item(Variant("city"));

    // A control attached through the array form; while it is handed a value the column refuses one.
    auto control = com::makeWidgetObject<TestFieldControl>();
    city->setValue(Variant(SafeArray::fromList({Variant("ftbControl"), Variant::fromObject(control)})));
    EXPECT_EQ(city->ContainedControlObject(), control.get());
    EXPECT_EQ(current(m_tbv, "city"), Variant("Oslo")) << "attaching writes nothing";
    // The control answers the value it is handed by writing the column again: refused.
    ComError refused;
    control->onSetValue = [&] {
        try {
            city->setValue(Variant("Loop"));
        } catch (const ComError &e) {
            refused = e;
        }
    };
    city->PushToContainedControl();
    control->onSetValue = nullptr;
    EXPECT_EQ(refused.number(), vbErr::InvalidProcedureCall);
    EXPECT_EQ(refused.description(), QStringLiteral("Cannot set Value while Ftb Control is loading"));
    EXPECT_EQ(current(m_tbv, "city"), Variant("Oslo"));
    EXPECT_EQ(control->Value(), Variant("Oslo"));

    // Any other array is a value like another: here one the field cannot take, which the user hears of.
    {
        ErrorDialogWatcher watcher(1);
        name->setValue(Variant(SafeArray::fromList({Variant("other"), Variant(int32_t(1))})));
        EXPECT_EQ(watcher.count(), 1);
        EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    }
    m_tbv->setDirty(false);

    city->setValue(Variant());
    EXPECT_EQ(city->Value(), Variant()) << "Empty reads Empty until the record changes";
    m_tbv->MoveToGridRow(2);
    EXPECT_EQ(city->Value(), Variant("Bergen"));
    // Null into a field that must have a value changes nothing.
    EXPECT_EQ(errorOf([&] { name->setValue(Variant::null()); }), int(0x80040E21u));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
    EXPECT_FALSE(m_tbv->Dirty());
}

TEST_F(TbvColumnsTest, TheControlSavesAndReadsItsDesignInThePropertyBag)
{
    Form *form = newForm(QStringLiteral("frmDesign"));
    tbv *t = addTable(form, QStringLiteral("tbvDesign"));
    // A control a host placed new.
    t->InitProperties();
    EXPECT_EQ(t->FormLayout(), 7);
    PropertyBag defaults;
    t->WriteProperties(defaults);
    // Only what differs from the defaults is kept: the form layout of a new control; the host's sizes,
    // which have no default, are Empty until the control sizes its host, and Empty is not kept.
    QStringList names;
    for (const auto &entry : defaults.entries())
        names << entry.first;
    EXPECT_EQ(names, QStringList({"FormLayout"}));
    EXPECT_TRUE(defaults.ReadProperty(QStringLiteral("ParentWidth")).isEmpty());

    designColumn(t, QStringLiteral("id"))->setCaption(QStringLiteral("Number"));
    designColumn(t, QStringLiteral("name"));
    t->setRecordSource(QStringLiteral("SELECT id, name FROM customers"));
    t->setDisplayAll(true);
    t->setAutoResize(tbv::Horizontal);
    t->setViewsAllowed(tbv::GridOnly);
    t->setUpdatability(3);
    t->setAllowCellResizing(2);
    t->setSizeParent(tbv::Horizontal);
    form->resize(700, 420);
    PropertyBag bag;
    t->WriteProperties(bag);
    names.clear();
    for (const auto &entry : bag.entries())
        names << entry.first;
    // In the order of writing; every per-column array, since there are columns.
    EXPECT_EQ(names, QStringList({"RecordSource", "Captions", "Fields", "ListFields", "Widths",
                                  "ForeignForms", "ForeignGrids", "ForeignBoundColumns", "ForeignListFields",
                                  "Options", "DataFormats", "DisplayAll", "AutoResize", "Right",
                                  "ModesAllowed", "ParentWidth", "AllowCellResizing", "Updatability"}));
    // The width saved is the host's at saving time.
    EXPECT_EQ(CLng(bag.ReadProperty(QStringLiteral("ParentWidth"))), CLng(Variant(form->Width())));

    Form *other = newForm(QStringLiteral("frmRead"));
    tbv *read = addTable(other, QStringLiteral("tbvRead"));
    read->ReadProperties(PropertyBag::fromText(bag.toText()));
    EXPECT_EQ(read->RecordSource(), QStringLiteral("SELECT id, name FROM customers"));
    EXPECT_EQ(read->SqlFrom(), QStringLiteral("customers"));
    EXPECT_TRUE(read->DisplayAll());
    EXPECT_EQ(read->DesignColumns(), 2);
    EXPECT_EQ(read->Columns()->Item(Variant("id"))->Caption(), QStringLiteral("Number"));
    EXPECT_EQ(read->AutoResize(), int(tbv::Horizontal));
    EXPECT_EQ(read->ViewsAllowed(), int(tbv::GridOnly));
    EXPECT_EQ(read->FormLayout(), 0) << "a saved control whose bag lacks the layout has none";
    EXPECT_EQ(read->Updatability(), 3);
    EXPECT_EQ(read->AllowCellResizing(), 2);
    EXPECT_EQ(read->SizeParent(false), int(tbv::Horizontal));

    // A start-up view other than the form view reads as the grid view; Bottom is read only with its bit.
    PropertyBag odd;
    odd.WriteProperty(QStringLiteral("ModeAtStartup"), Variant(int32_t(3)));
    odd.WriteProperty(QStringLiteral("ModesAllowed"), Variant(int32_t(3)));
    odd.WriteProperty(QStringLiteral("AutoResize"), Variant(int32_t(1)));
    odd.WriteProperty(QStringLiteral("Right"), Variant(float(120)));
    odd.WriteProperty(QStringLiteral("Bottom"), Variant(float(999)));
    Form *third = newForm(QStringLiteral("frmOdd"));
    tbv *oddOne = addTable(third, QStringLiteral("tbvOdd"));
    oddOne->ReadProperties(odd);
    EXPECT_EQ(oddOne->StartView(), int(tbv::GridView));
    EXPECT_EQ(oddOne->Right(), 120);
    oddOne->setAutoResize(tbv::BothAxes);
    EXPECT_EQ(oddOne->Bottom(), 0) << "not read without its bit";

    // A step that fails asks: Ignore goes on with the next key.
    ErrorDialogWatcher watcher(3);
    PropertyBag broken;
    broken.WriteProperty(QStringLiteral("RecordSource"), Variant(QStringLiteral("UPDATE t SET a = 1")));
    broken.WriteProperty(QStringLiteral("Updatability"), Variant(int32_t(1)));
    Form *fourth = newForm(QStringLiteral("frmBroken"));
    tbv *brokenOne = addTable(fourth, QStringLiteral("tbvBroken"));
    brokenOne->ReadProperties(broken);
    EXPECT_EQ(watcher.count(), 1);
    EXPECT_EQ(brokenOne->Updatability(), 1);
}

TEST_F(TbvColumnsTest, ALookupColumnShowsTheForeignTablesTextAndTakesItBack)
{
    // The foreign table control on a form of its own, found by name through the connection.
    tbv *customers = customersForLookups();
    Form *customersForm = qobject_cast<Form *>(customers->ParentObject());
    Column *customer = customerLookupColumn(m_tbv);
    Column *amount = designColumn(m_tbv, QStringLiteral("amount"));
    openTable(m_tbv, QStringLiteral("orders"));
    ASSERT_EQ(customer->GetForeignTbv(), customers);

    EXPECT_EQ(gridRow(m_tbv, 1), QStringList({"100", "Anna", "12.50"}));
    EXPECT_EQ(gridRow(m_tbv, 3), QStringList({"102", "Dora", "19.99"}));
    // A key the foreign table does not have.
    EXPECT_EQ(gridRow(m_tbv, 4).at(1), QStringLiteral("? 17"));
    EXPECT_EQ(customer->DisplayValue(), Variant("Anna"));
    EXPECT_EQ(amount->DisplayValue(), Variant("12.50"));

    // A text typed into the lookup column becomes the key that shows it; an unknown text is refused.
    m_tbv->MoveToGridRow(2);
    customer->setDisplayValue(Variant("Dora"));
    EXPECT_EQ(current(m_tbv, "customer_id"), Variant(int32_t(4)));
    EXPECT_EQ(customer->DisplayValue(), Variant("Dora"));
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(2, 2), QStringLiteral("Dora"));
    // An unknown text is refused by name, and the key stays.
    EXPECT_EQ(errorOf([&] { customer->setDisplayValue(Variant("Nobody")); }), Column::errNotInList);
    EXPECT_EQ(current(m_tbv, "customer_id"), Variant(int32_t(4)));
    m_tbv->setDirty(false);

    // The foreign form comes forward on the current key.
    m_tbv->MoveToGridRow(5);
    customer->ShowForeignForm();
    EXPECT_EQ(current(customers, "name"), Variant("Bert"));

    // Without the form: the message, once per call.
    auto scripted = std::make_unique<ScriptedPresenter>();
    ScriptedPresenter *presenter = scripted.get();
    presenter->answer(vbOK);
    auto previous = setPresenter(std::move(scripted));
    FormLocator::instance().unregisterConnection(m_cnn.get());
    m_tbv->Columns()->RebuildLookups();
    customersForm->hide();
    delete customersForm;
    customer->ShowForeignForm();
    ASSERT_EQ(presenter->asked().size(), 1u);
    EXPECT_EQ(presenter->asked().at(0).prompt, QStringLiteral("Can't get object for form \"frmCustomers\"."));
    EXPECT_EQ(presenter->asked().at(0).title, QStringLiteral("fTb Popup"));
    EXPECT_EQ(presenter->lastMessage().helpContext, 10001);
    EXPECT_TRUE(presenter->lastMessage().hasHelpButton());
    // Without a foreign table control the column is plain.
    EXPECT_EQ(customer->GetForeignTbv(), nullptr);
    EXPECT_TRUE(m_tbv->ColumnIsPlain(customer));

    // A host's connection adapter answers instead, and no form is asked for.
    TestAdapter adapter;
    m_tbv->setRecordCount(
        Variant(SafeArray::fromList({Variant("ftbConDotnet"), Variant::fromUnownedObject(&adapter)})));
    customer->ShowForeignForm();
    EXPECT_EQ(adapter.calls, QStringList({"ShowForm frmCustomers"}));
    EXPECT_EQ(customer->GetForeignTbv(), nullptr);
    EXPECT_EQ(adapter.calls.last(), QStringLiteral("GetTbvX frmCustomers tbvCustomers"));
    EXPECT_EQ(presenter->asked().size(), 1u);
    setPresenter(std::move(previous));
}

TEST_F(TbvColumnsTest, TheButtonBesideAnOpenLookupListBringsTheLookupFormOnTheCellsKey)
{
    tbv *customers = customersForLookups();
    Form *customersForm = qobject_cast<Form *>(customers->ParentObject());
    customersForm->hide();
    Column *customer = customerLookupColumn(m_tbv);
    openTable(m_tbv, QStringLiteral("orders"));
    focusGrid(m_form, m_tbv);
    // The order of Dora: its lookup list opened with the cell's drop-down button.
    clickCell(m_tbv, 3, customer->Index());
    ASSERT_EQ(customer->DisplayValue(), Variant("Dora"));
    tbt *dropDown = m_tbv->ComboButtonControl();
    ASSERT_TRUE(dropDown->isVisible());
    QTest::mouseClick(dropDown, Qt::LeftButton);
    processEvents();

    // Beside the list, on top of the grid, the "..." button.
    tbt *etc = m_tbv->CmdEtcControl();
    ASSERT_TRUE(etc->isVisible());
    EXPECT_EQ(etc->ButtonPicture(), tbt::pictureOnThumb);
    EXPECT_FALSE(etc->Picture().isNull());
    EXPECT_EQ(etc->width(), etc->height()) << "a square button as high as the row";
    EXPECT_EQ(m_tbv->childAt(etc->geometry().center()), etc) << "the grid covers the button";
    QTest::mouseClick(etc, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(customersForm->isVisible());
    EXPECT_EQ(current(customers, "name"), Variant("Dora"));
    EXPECT_EQ(current(m_tbv, "customer_id"), Variant(int32_t(4))) << "the form is shown, the key is kept";

    customersForm->hide();
    FormLocator::instance().unregisterConnection(m_cnn.get());
}

TEST_F(TbvColumnsTest, TheDataAdapterHearsPushesPullsAndViewChanges)
{
    TestAdapter adapter;
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    // An unknown key, or one in other letters, installs nothing.
    m_tbv->setRecordCount(
        Variant(SafeArray::fromList({Variant("TBVDOTNET"), Variant::fromUnownedObject(&adapter)})));
    EXPECT_EQ(m_tbv->DataAdapter(), nullptr);
    m_tbv->setRecordCount(
        Variant(SafeArray::fromList({Variant("tbvDotnet"), Variant::fromUnownedObject(&adapter)})));
    EXPECT_EQ(m_tbv->DataAdapter(), &adapter);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(5))) << "an array leaves the count alone";

    m_tbv->MoveToGridRow(2);
    EXPECT_EQ(adapter.calls, QStringList({"OnPushData"}));
    adapter.calls.clear();
    m_tbv->ToolbarControl()->button("Form")->action()->trigger();
    m_tbv->ToolbarControl()->button("Grid")->action()->trigger();
    EXPECT_EQ(adapter.calls, QStringList({"OnPushData", "OnViewChanged", "OnPullData", "OnViewChanged"}));

    // Failed pulls: the first two reach the caller, the third asks the user.
    adapter.failPull = true;
    EXPECT_EQ(errorOf([&] { m_tbv->PullData(); }), vbErr::InvalidProcedureCall);
    EXPECT_EQ(errorOf([&] { m_tbv->PullData(); }), vbErr::InvalidProcedureCall);
    {
        ErrorDialogWatcher watcher(1);
        EXPECT_EQ(errorOf([&] { m_tbv->PullData(); }), vbErr::InvalidProcedureCall);
        ASSERT_EQ(watcher.count(), 1);
        EXPECT_EQ(watcher.titles.at(0), QStringLiteral("fernquill Tb2: Saving Controls"));
    }
    {
        ErrorDialogWatcher watcher(3);
        EXPECT_EQ(errorOf([&] { m_tbv->PullData(); }), 0) << "Ignore goes on";
        EXPECT_EQ(watcher.count(), 1);
    }
    // A pull without error starts the count again.
    adapter.failPull = false;
    m_tbv->PullData();
    adapter.failPull = true;
    EXPECT_EQ(errorOf([&] { m_tbv->PullData(); }), vbErr::InvalidProcedureCall);
    adapter.failPull = false;

    // Nothing removes the adapter.
    m_tbv->setRecordCount(Variant(SafeArray::fromList({Variant("tbvDotnet"), Variant::nothing()})));
    adapter.calls.clear();
    m_tbv->MoveToGridRow(3);
    EXPECT_TRUE(adapter.calls.isEmpty());
}

TEST_F(TbvColumnsTest, CodeWithAWindowOrAFieldControlFindsItsTableControl)
{
    EXPECT_EQ(basWeakReference::TbvFromHwnd(0), nullptr);
    EXPECT_EQ(basWeakReference::TbvFromHwnd(hwndOf(m_form)), nullptr);
    EXPECT_EQ(basWeakReference::TbvFromHwnd(hwndOf(m_tbv)), m_tbv.data());

    tbv *second = nullptr;
    {
        auto made = com::makeWidgetObject<tbv>();
        second = made.get();
        Controls::of(m_form).Add(made, QStringLiteral("tbv2"))->setVisible(true);
    }
    // A field control inside the first table control, naming the second by its data member.
    TestFieldControl *inside = addField(QStringLiteral("txtInside"), QStringLiteral("name"), m_tbv);
    Extender *e = Extender::of(inside);
    e->setDataMember(QStringLiteral("tbv2"));
    EXPECT_EQ(basPimGrid::FindParentTbv(e, false), second);
    // Only the containers count with the flag, or when the control has a data source.
    EXPECT_EQ(basPimGrid::FindParentTbv(e, true), m_tbv.data());
    e->setDataSource(Variant("source"));
    EXPECT_EQ(basPimGrid::FindParentTbv(e, false), m_tbv.data());
    // A data member naming no control, and a control in no table control.
    e->setDataSource(Variant(QString()));
    e->setDataMember(QStringLiteral("tbvMissing"));
    EXPECT_EQ(basPimGrid::FindParentTbv(e, false), nullptr);
    TestFieldControl *outside = addField(QStringLiteral("txtOutside"), QStringLiteral("name"));
    Extender::of(outside)->setDataMember(QString());
    EXPECT_EQ(basPimGrid::FindParentTbv(Extender::of(outside), false), nullptr);
    EXPECT_EQ(basPimGrid::AsTbv(Controls::of(m_form).find(QStringLiteral("tbv2"))), second);

    // Help settings handed down: a control without a topic takes its form's.
    m_form->setHelpContextID(5);
    m_form->setHelpFile(QStringLiteral("/help/shop.chm"));
    QObject a, b;
    basPimGrid::ApplyHelpIds(Extender::of(m_tbv), {&a, &b});
    EXPECT_EQ(a.property("HelpContextID").toInt(), 5);
    EXPECT_EQ(b.property("HelpContextID").toInt(), 5);
    EXPECT_EQ(basPimGrid::LibraryHelpFile(), QStringLiteral("/help/shop.chm"));
    Extender::of(m_tbv)->setHelpContextID(9);
    basPimGrid::ApplyHelpIds(Extender::of(m_tbv), {&a});
    EXPECT_EQ(a.property("HelpContextID").toInt(), 9);

    // A control that ended leaves nothing behind on its former window.
    const Hwnd window = hwndOf(m_tbv);
    Controls::of(m_form).Remove(Variant(QStringLiteral("tbv1")));
    processEvents();
    EXPECT_EQ(basWeakReference::TbvFromHwnd(window), nullptr);
}
