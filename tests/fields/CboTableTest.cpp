// The combo field joined to a real table control over a SQLite file: its list comes from the joined
// column's lookup table control on another form; record moves show each order's customer without
// touching a record; a user's pick reaches the file; the lookup button brings the customers forward and
// the next drop-down reloads the list.
#include "CboTableFixture.h"

#include <QComboBox>

TEST_F(CboTableTest, ListFromTheLookupColumnRecordMovesAndAPick)
{
    Column *customer = nullptr;
    Extender *e = nullptr;
    cbo *c = addCustomerCombo(customer, e);
    ASSERT_NE(c, nullptr);
    c->setForeignFormButton(true);
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("orders"));
    waitForFetch(m_tbv);
    ASSERT_TRUE(c->Joined());
    EXPECT_EQ(customer->ContainedControlObject(), c);
    // The names of the lookup column, taken at joining.
    EXPECT_EQ(c->BoundColumn(), QStringLiteral("id"));
    EXPECT_EQ(c->ListField(), QStringLiteral("name"));
    e->setVisible(true);
    c->repaint();
    processEvents();
    ASSERT_NE(c->list(), nullptr);
    ASSERT_EQ(c->box()->count(), 5);
    EXPECT_EQ(c->box()->itemText(0), QStringLiteral("Anna"));
    const QStringList before = customersInFile();

    // Each order's customer, an unknown key as no choice; no record is touched.
    const struct
    {
        int row;
        QString shown;
    } rows[] = {{1, "Anna"}, {3, "Dora"}, {4, ""}, {5, "Bert"}, {2, "Anna"}};
    for (const auto &r : rows) {
        m_tbv->MoveToGridRow(r.row);
        EXPECT_EQ(c->box()->currentText(), r.shown) << r.row;
        EXPECT_FALSE(m_tbv->Dirty()) << r.row;
    }
    EXPECT_EQ(customersInFile(), before);

    // The user picks Cleo for the second order.
    c->box()->setCurrentIndex(2);
    EXPECT_TRUE(m_tbv->Dirty());
    EXPECT_EQ(current(m_tbv, QStringLiteral("customer_id")), Variant(int32_t(3)));
    bool ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(customersInFile(), (QStringList{"1", "3", "4", "17", "2"}));

    // The lookup button shows the customers on the current key; the next drop-down reloads the list.
    c->LookupButtonClick();
    EXPECT_TRUE(m_customersForm->isVisible());
    EXPECT_EQ(current(m_customers, QStringLiteral("name")), Variant("Cleo"));
    EXPECT_TRUE(c->ReloadPending());
    exec("INSERT INTO customers VALUES (6, 'Fred', 'Oslo', 0)");
    c->box()->showPopup();
    c->box()->hidePopup();
    EXPECT_FALSE(c->ReloadPending());
    EXPECT_EQ(c->box()->count(), 6);
    EXPECT_EQ(c->box()->currentText(), QStringLiteral("Cleo"));
    EXPECT_FALSE(m_tbv->Dirty());
}

TEST_F(CboTableTest, ListDataMemberNamesATableControlOnTheFormOrAnother)
{
    const struct
    {
        const char *member;
        int count;
    } cases[] = {
        {"tbv1", 5},                        // the host form's table control (customers, below)
        {"frmCustomers.tbvCustomers", 5},   // a form the locator finds
        {"frmCustomers.tbvCustomers.x", 5}, // a third part does not count
        {"tbvNothing", 0},
    };
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    int n = 0;
    for (const auto &k : cases) {
        Extender *e = Controls::of(m_form).Add(QStringLiteral("fernquillTb2.cbo"),
                                               QStringLiteral("cboList%1").arg(n++));
        e->Move(120, 5600, 4000, 315);
        auto *c = qobject_cast<cbo *>(e->object());
        c->setBoundColumn(QStringLiteral("id"));
        c->setListField(QStringLiteral("name"));
        c->setListDataMember(QString::fromLatin1(k.member));
        e->setVisible(true);
        c->repaint();
        processEvents();
        EXPECT_EQ(c->box()->count(), k.count) << k.member;
    }
}
