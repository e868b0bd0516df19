// The host dialog runs the page protocol: the pages of the selected control's kind, Apply enabled
// while a page has changes, Apply and OK writing, Cancel writing nothing, Terminate on closing.
#include "PagesFixture.h"

#include "Conversions.h"

#include "Column.h"
#include "Columns.h"
#include "FlexGrid.h"
#include "PropertyPage.h"
#include "ppgColumns.h"
#include "ppgStyle.h"

#include <QCheckBox>
#include <QPushButton>

TEST_F(PagesTest, TheHostShowsThePagesOfTheFirstControlsKind)
{
    addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}});
    struct Case
    {
        QObject *control;
        QStringList pages;
    };
    auto *label = new QObject;
    const Case cases[] = {
        {extender(QStringLiteral("tbvCustomers"))->object(), {"Columns", "Foreigns", "Style"}},
        {label, {}},
        {nullptr, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PageHost::pagesFor(c.control), c.pages);
    delete label;

    auto host = openHost(QStringLiteral("tbvCustomers"));
    ASSERT_EQ(host->pageCount(), 3);
    EXPECT_EQ(host->page(0)->Caption(), QStringLiteral("Columns"));
    EXPECT_EQ(host->page(2)->Caption(), QStringLiteral("Style"));
    host->reject();
}

TEST_F(PagesTest, ChangedEnablesApplyAndApplyWritesTheChangedPagesOnly)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    t->setUpdatability(7);
    auto host = openHost(QStringLiteral("tbvCustomers"));
    auto *style = static_cast<ppgStyle *>(host->page(QStringLiteral("Style")));
    auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
    EXPECT_FALSE(host->applyEnabled());
    // While shown by the columns page, the control shows its grid.
    EXPECT_EQ(t->IsGridViewShown(), 1);

    host->showPage(QStringLiteral("Style"));
    style->chkUpdatability[2]->click();
    EXPECT_TRUE(style->Changed());
    EXPECT_TRUE(host->applyEnabled());
    EXPECT_EQ(t->Updatability(), 7); // nothing written before Apply
    // The columns page has nothing to apply: a row of it edited in the grid alone would stay unwritten.
    columns->grd->setTextMatrix(1, ppgColumns::ColCaption, QStringLiteral("Number"));

    host->applyButton()->click();
    EXPECT_EQ(t->Updatability(), 5);
    EXPECT_FALSE(style->Changed());
    EXPECT_FALSE(host->applyEnabled());
    EXPECT_EQ(t->Columns()->Item(Variant(int16_t(1)))->Caption(), QStringLiteral("id"));
    host->reject();
}

TEST_F(PagesTest, OkWritesTheBagsAndCancelWritesNothing)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    {
        auto host = openHost(QStringLiteral("tbvCustomers"));
        auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
        columns->chkDisplayAll->click();
        EXPECT_TRUE(host->applyEnabled());
        host->cancelButton()->click();
        EXPECT_FALSE(host->hasBag(QStringLiteral("tbvCustomers")));
        EXPECT_FALSE(t->DisplayAll());
        // Terminate puts the control back into its form view.
        EXPECT_EQ(t->IsGridViewShown(), 2);
    }
    {
        auto host = openHost(QStringLiteral("tbvCustomers"));
        auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
        columns->chkDisplayAll->click();
        host->okButton()->click();
        ASSERT_TRUE(host->hasBag(QStringLiteral("tbvCustomers")));
        EXPECT_TRUE(t->DisplayAll());
        const PropertyBag bag = host->bag(QStringLiteral("tbvCustomers"));
        EXPECT_EQ(bag.ReadProperty(QStringLiteral("DisplayAll"), Variant(false)), Variant(true));
        EXPECT_EQ(CStr(bag.ReadProperty(QStringLiteral("DataMember"))), QStringLiteral("Customers"));
        EXPECT_EQ(t->IsGridViewShown(), 2);
    }
}

TEST_F(PagesTest, ANewSelectionShowsTheNewControlAndPendingLookupsGoToTheOldOne)
{
    tbv *first = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    tbv *second = addDesignTable(QStringLiteral("tbvOrders"), {{"order_no"}, {"customer_id"}, {"amount"}},
                                 QStringLiteral("Orders"));
    auto host = openHost(QStringLiteral("tbvCustomers"));
    auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
    EXPECT_EQ(columns->grd->Rows(), 3);
    host->setSelection({extender(QStringLiteral("tbvOrders"))});
    EXPECT_EQ(columns->table(), second);
    EXPECT_EQ(columns->grd->Rows(), 4);
    EXPECT_EQ(columns->grd->TextMatrix(3, ppgColumns::ColField), QStringLiteral("amount"));
    // The control left behind goes back to its form view, the new one shows its grid.
    EXPECT_EQ(first->IsGridViewShown(), 2);
    EXPECT_EQ(second->IsGridViewShown(), 1);
    EXPECT_FALSE(host->applyEnabled());
    host->reject();
}
