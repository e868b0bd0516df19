// The bindings page: the slot lists, grey defaults and red labels with their tool tips for a field
// control inside and outside a table control and for a combo with a lookup column, a list side bound
// through a data source, and what applying writes through the extender.
#include "PagesFixture.h"

#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Conversions.h"
#include "FieldFrame.h"
#include "LateBinding.h"
#include "cbo.h"
#include "ppgList.h"
#include "txt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString noParent =
    QStringLiteral("there is no parent tbv control. Place your control onto an tbv control or "
                   "try to select an tbv control from the list.");

class BindingsPage : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        m_orders = addDesignTable(QStringLiteral("tbvOrders"), {{"order_no"}, {"customer_id"}, {"amount"}},
                                  QStringLiteral("Orders"));
        Column *lookup = m_orders->Columns()->Item(Variant(QStringLiteral("customer_id")));
        lookup->setForeignFormName(QStringLiteral("frmCustomers"));
        lookup->setForeignTbvName(QStringLiteral("tbvCustomers"));
        lookup->setForeignFieldName(QStringLiteral("id"));
        lookup->setForeignDisplayFieldName(QStringLiteral("name"));
    }
    void TearDown() override
    {
        m_host.reset();
        PagesTest::TearDown();
    }
    // A field control on the design form, inside the table control or on the form itself.
    template<typename T> Extender *addField(const QString &name, bool insideTable)
    {
        Extender *e = Controls::of(m_design).Add(
            com::makeWidgetObject<T>(), name, insideTable ? extender(QStringLiteral("tbvOrders")) : nullptr);
        e->setVisible(true);
        processEvents();
        return e;
    }
    ppgList *open(Extender *e)
    {
        m_host = std::make_unique<PageHost>(QList<Extender *>{e});
        m_host->show();
        // A text field's first page is its format.
        m_host->showPage(QStringLiteral("Bindings"));
        processEvents();
        return static_cast<ppgList *>(m_host->page(QStringLiteral("Bindings")));
    }
    tbv *m_orders = nullptr;
    std::unique_ptr<PageHost> m_host;
};

} // namespace

TEST_F(BindingsPage, ATextFieldInsideATableOffersItsColumnsWithTheDefaultsInGrey)
{
    Extender *e = addField<txt>(QStringLiteral("amount"), true);
    ppgList *page = open(e);
    EXPECT_EQ(page->text(0)->text(), QStringLiteral("(fernquill Tabulon)"));
    EXPECT_TRUE(page->greyed(0));
    EXPECT_EQ(page->entries(1), QStringList({"(tbvOrders)", "tbvOrders"}));
    EXPECT_EQ(page->combo(1)->currentText(), QStringLiteral("(tbvOrders)"));
    EXPECT_TRUE(page->greyed(1));
    EXPECT_EQ(page->entries(2), QStringList({"(amount)", "order_no", "customer_id", "amount"}));
    EXPECT_TRUE(page->greyed(2));
    for (int slot : {1, 2})
        EXPECT_FALSE(page->broken(slot)) << slot;
    EXPECT_FALSE(page->lblErrorHelp->isVisible());
    for (int slot : {4, 5, 6, 7})
        EXPECT_FALSE(page->label(slot)->isVisible()) << slot;
    EXPECT_FALSE(page->Changed());

    // A name that differs from an entry in case only selects it; one that is in no entry is typed.
    page->combo(2)->setEditText(QStringLiteral("ORDER_NO"));
    EXPECT_EQ(page->combo(2)->currentText(), QStringLiteral("order_no"));
    EXPECT_FALSE(page->broken(2));
    EXPECT_FALSE(page->greyed(2));
    page->combo(2)->setEditText(QStringLiteral("discount"));
    EXPECT_TRUE(page->broken(2));
    EXPECT_EQ(page->label(2)->toolTip(), QStringLiteral("Unknown Column"));
    EXPECT_TRUE(page->Changed());
    m_host->applyButton()->click();
    EXPECT_EQ(e->DataField(), QStringLiteral("discount"));
    EXPECT_EQ(e->DataMember(), QString());

    // The first entry leaves the property empty.
    page->combo(2)->setCurrentIndex(0);
    m_host->applyButton()->click();
    EXPECT_EQ(e->DataField(), QString());
}

TEST_F(BindingsPage, AFieldOutsideAnyTableTurnsItsLabelsRed)
{
    Extender *e = addField<txt>(QStringLiteral("amount"), false);
    ppgList *page = open(e);
    EXPECT_TRUE(page->broken(1));
    EXPECT_EQ(
        page->label(1)->toolTip(),
        QStringLiteral("The empty DataMember property forces the control to use its parent tbv control as "
                       "DataMember, but ") +
            noParent);
    EXPECT_TRUE(page->broken(2));
    EXPECT_EQ(page->label(2)->toolTip(),
              QStringLiteral("The property cannot be evaluated, because ") + noParent);
    EXPECT_TRUE(page->lblErrorHelp->isVisible());
    auto *field = qobject_cast<FieldFrame *>(e->object());
    EXPECT_NE(field->label()->palette().color(QPalette::Window), QColor(Qt::yellow));

    // Choosing the table control by name mends both.
    page->combo(1)->setEditText(QStringLiteral("tbvOrders"));
    EXPECT_FALSE(page->broken(1));
    EXPECT_EQ(page->entries(2).mid(1), QStringList({"order_no", "customer_id", "amount"}));
    EXPECT_EQ(page->entries(2).first(), QStringLiteral("(amount)"));
    EXPECT_FALSE(page->broken(2));
    EXPECT_FALSE(page->lblErrorHelp->isVisible());
    m_host->okButton()->click();
    EXPECT_EQ(e->DataMember(), QStringLiteral("tbvOrders"));
    EXPECT_EQ(CStr(m_host->bag(QStringLiteral("amount")).ReadProperty(QStringLiteral("DataMember"))),
              QStringLiteral("tbvOrders"));
}

TEST_F(BindingsPage, AComboOnALookupColumnOffersTheLookupAndAListDataSourceItsMembers)
{
    Extender *e = addField<cbo>(QStringLiteral("customer_id"), true);
    ppgList *page = open(e);
    for (int slot : {4, 5, 6, 7})
        EXPECT_TRUE(page->label(slot)->isVisible()) << slot;
    EXPECT_EQ(page->entries(5).first(), QStringLiteral("(frmCustomers.tbvCustomers)"));
    EXPECT_EQ(page->entries(6), QStringList({"(id)"}));
    EXPECT_EQ(page->entries(7), QStringList({"(name)"}));
    for (int slot : {5, 6, 7})
        EXPECT_FALSE(page->broken(slot)) << slot;

    // Bound to a column without a lookup, the list side says why it cannot follow it.
    page->combo(2)->setEditText(QStringLiteral("amount"));
    EXPECT_TRUE(page->broken(5));
    EXPECT_EQ(
        page->label(5)->toolTip(),
        QStringLiteral("The empty ListDataMember property forces the control to use the Foreign properties "
                       "of the Column specified by the DataField property of this control, but "
                       "tbvOrders.amount.ForeignFormName and tbvOrders.amount.ForeignTbvName are empty."));
    EXPECT_EQ(
        page->label(6)->toolTip(),
        QStringLiteral("The empty BoundColumn property forces the control to use the Foreign properties of "
                       "the Column specified by the DataField property of this control, but the property "
                       "\"tbvOrders.amount.ForeignFieldName\" is empty."));

    // A data source on the list side alone: its members (every one, from the first) and, through the
    // column information, the chosen member's real columns.
    auto *combo = qobject_cast<cbo *>(e->object());
    combo->setListDataSource(m_environment.get());
    page->combo(2)->setEditText(QStringLiteral("customer_id"));
    m_host->setSelection({e});
    EXPECT_EQ(page->text(4)->text(), QStringLiteral("deShop"));
    EXPECT_FALSE(page->greyed(4));
    EXPECT_EQ(page->entries(5), QStringList({"", "Customers", "Orders"}));
    EXPECT_EQ(page->text(0)->text(), QStringLiteral("(fernquill Tabulon)"));
    page->combo(5)->setEditText(QStringLiteral("Customers"));
    EXPECT_EQ(page->entries(6), QStringList({"", "id", "name", "city", "balance"}));
    page->combo(6)->setEditText(QStringLiteral("id"));
    page->combo(7)->setEditText(QStringLiteral("name"));
    m_host->okButton()->click();
    EXPECT_EQ(CStr(getProperty(e, QStringLiteral("ListDataMember"))), QStringLiteral("Customers"));
    EXPECT_EQ(combo->BoundColumn(), QStringLiteral("id"));
    EXPECT_EQ(combo->ListField(), QStringLiteral("name"));
    const PropertyBag bag = m_host->bag(QStringLiteral("customer_id"));
    EXPECT_EQ(CStr(bag.ReadProperty(QStringLiteral("ListField"))), QStringLiteral("name"));
}
