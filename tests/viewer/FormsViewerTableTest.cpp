// The forms viewer over the program's own kind of content: a form holding a real table control over a
// SQLite file and a combo field joined to it, whose list comes from a lookup table control on another form.
#include "CFald.h"
#include "CboTableFixture.h"
#include "Field.h"
#include "HostViewers.h"
#include "RecordsetViewers.h"

#include <QApplication>
#include <QListWidget>

namespace {

QStringList entries(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void pick(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list->setCurrentItem(found.first());
}

template<typename W> QList<W *> windowsOf()
{
    QList<W *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *v = qobject_cast<W *>(w); v && !v->isUnloading())
            out << v;
    return out;
}

class FormsViewerTableTest : public CboTableTest
{
protected:
    void TearDown() override
    {
        for (frmViewFrms *w : windowsOf<frmViewFrms>())
            delete w;
        CboTableTest::TearDown();
    }
};

} // namespace

TEST_F(FormsViewerTableTest, ShowsTheTableControlAndTheComboWithTheirRecordsets)
{
    Column *customer = nullptr;
    Extender *e = nullptr;
    cbo *combo = addCustomerCombo(customer, e);
    ASSERT_NE(combo, nullptr);
    openTable(m_tbv, QStringLiteral("orders"));
    waitForFetch(m_tbv);
    e->setVisible(true);
    combo->repaint();
    processEvents();
    ASSERT_NE(combo->list(), nullptr);

    CFald fald;
    fald.View(Variant::fromUnownedObject(&FormsCollection::instance()));
    ASSERT_EQ(windowsOf<frmViewFrms>().size(), 1);
    frmViewFrms *w = windowsOf<frmViewFrms>().first();
    EXPECT_TRUE(entries(w->cboFrm).contains(QStringLiteral("frmCustomers")));
    pick(w->cboFrm, QStringLiteral("frmMain"));
    const QStringList controls = entries(w->cboCtl);
    EXPECT_TRUE(controls.contains(QStringLiteral("tbv1"))) << controls.join(u',').toStdString();
    EXPECT_TRUE(controls.contains(QStringLiteral("cboCustomer"))) << controls.join(u',').toStdString();

    // The table control: its bound recordset, shown in a recordset viewer.
    pick(w->cboCtl, QStringLiteral("tbv1"));
    EXPECT_EQ(entries(w->cboPrp), QStringList{QStringLiteral("Recordset")});
    w->cboPrp->setCurrentRow(0);
    w->chkRecView->click();
    auto *records = qobject_cast<frmViewRec *>(w->subViewer.data());
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->Recordset.get(), m_tbv->Recordset().get());

    // The combo: its list of customers, whose bound column is one of the list's fields; the field it
    // writes (customer_id) is the orders' and not the list's, so it has no entry.
    pick(w->cboCtl, QStringLiteral("cboCustomer"));
    EXPECT_EQ(entries(w->cboPrp),
              (QStringList{QStringLiteral("Recordset"), QStringLiteral("Recordset=>BoundColumn")}));
    w->cboPrp->setCurrentRow(1);
    auto *field = qobject_cast<frmViewFld *>(w->subViewer.data());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Field->Name(), QStringLiteral("id"));
    w->cboPrp->setCurrentRow(0);
    records = qobject_cast<frmViewRec *>(w->subViewer.data());
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->Recordset->RecordCount(), 5);
    EXPECT_FALSE(m_tbv->Dirty());
}
