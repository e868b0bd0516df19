// The host dialog runs the page protocol: the pages of the selected control's kind, Apply enabled
// while a page has changes, Apply and OK writing, Cancel writing nothing, Terminate on closing.
#include "PagesFixture.h"

#include "Conversions.h"

#include "Column.h"
#include "Columns.h"
#include "FlexGrid.h"
#include "FormatSummary.h"
#include "PropertyPage.h"
#include "StdDataFormat.h"
#include "chk.h"
#include "ppgColumns.h"
#include "ppgForeigns.h"
#include "ppgStyle.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

TEST_F(PagesTest, TheHostShowsThePagesOfTheFirstControlsKind)
{
    addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}});
    struct Case
    {
        QObject *control;
        QStringList pages;
    };
    // A bare QObject stands for a control of a kind without pages. Nothing owns it, so the test
    // deletes it after the last check.
    auto *label = new QObject;
    const Case cases[] = {
        {extender(QStringLiteral("tbvCustomers"))->object(), {"Columns", "Foreigns", "Style"}},
        {label, {}},
        {nullptr, {}},
    };
    // A null control gives an empty list, just like an unknown kind, so callers need no check of
    // their own.
    for (const Case &c : cases)
        EXPECT_EQ(PageHost::pagesFor(c.control), c.pages);
    delete label;

    auto host = openHost(QStringLiteral("tbvCustomers"));
    // Asserted, because the next checks use the pages at index 0 and 2 without testing them for
    // null.
    ASSERT_EQ(host->pageCount(), 3);
    EXPECT_EQ(host->page(0)->Caption(), QStringLiteral("Columns"));
    EXPECT_EQ(host->page(2)->Caption(), QStringLiteral("Style"));
    host->reject();
}

TEST_F(PagesTest, ChangedEnablesApplyAndApplyWritesTheChangedPagesOnly)
{
    tbv *t = addDesignTable(QStringLiteral("tbvCustomers"), {{"id"}, {"name"}});
    // All three flags are set: 1 + 2 + 4 = 7. The index of a check box is the value of its flag,
    // so a click on box 2 takes 2 away and leaves 5.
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

    // Apply goes by the Changed mark of a page, not by a comparison of its cells. setTextMatrix
    // does not set that mark, so the caption Number is not written and the column keeps id.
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
        // The host lives in its own block, so the first dialog is gone before the second one is
        // opened on the same table.
        auto host = openHost(QStringLiteral("tbvCustomers"));
        auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
        columns->chkDisplayAll->box()->click();
        EXPECT_TRUE(host->applyEnabled());
        host->cancelButton()->click();
        // Cancel leaves two things undone: no bag is made for the control, and the control itself
        // keeps its old property.
        EXPECT_FALSE(host->hasBag(QStringLiteral("tbvCustomers")));
        EXPECT_FALSE(t->DisplayAll());
        // Terminate puts the control back into its form view.
        EXPECT_EQ(t->IsGridViewShown(), 2);
    }
    {
        auto host = openHost(QStringLiteral("tbvCustomers"));
        auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
        columns->chkDisplayAll->box()->click();
        host->okButton()->click();
        // Asserted, since the checks that follow read from this bag.
        ASSERT_TRUE(host->hasBag(QStringLiteral("tbvCustomers")));
        EXPECT_TRUE(t->DisplayAll());
        const PropertyBag bag = host->bag(QStringLiteral("tbvCustomers"));
        // The default passed here is false, so a true result can only come from the bag.
        EXPECT_EQ(bag.ReadProperty(QStringLiteral("DisplayAll"), Variant(false)), Variant(true));
        // The bag also holds properties that were not edited on the page: the data member was
        // given when the table was added.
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
    // Rows() includes the header row, so two columns make 3 rows here and the three columns of the
    // other table make 4.
    EXPECT_EQ(columns->grd->Rows(), 3);
    // The open host is given the other control. Its pages are reused, so the columns pointer stays
    // valid and table() now returns the second table.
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

// What the pages set up survives the property bag: a form loaded from the bag written at OK shows
// the same columns, lookups, formats and style.
TEST_F(PagesTest, AFormReloadedFromTheWrittenBagShowsWhatThePagesSetUp)
{
    tbv *t = addDesignTable(QStringLiteral("tbvOrders"), {{"order_no"}}, QStringLiteral("Orders"));
    auto host = openHost(QStringLiteral("tbvOrders"));
    auto *columns = static_cast<ppgColumns *>(host->page(QStringLiteral("Columns")));
    // The missing fields come from the member's real columns.
    columns->cmdComplete->click();
    FlexGrid *grd = columns->grd;
    // Moves the grid to the number column, away from the cells set below, so that an open cell
    // editor cannot write its old text over them.
    grd->setCol(ppgColumns::ColNumber);
    // One header row and four columns: the table began with order_no, and the completion added
    // three more.
    ASSERT_EQ(grd->Rows(), 5);
    grd->setTextMatrix(2, ppgColumns::ColCaption, QStringLiteral("Customer"));
    grd->setTextMatrix(3, ppgColumns::ColWidth, QStringLiteral("1500"));
    grd->setTextMatrix(4, ppgColumns::ColReadOnly, QStringLiteral("True"));
    // The format is not typed into a cell but set on the page's working copy for row 3, which
    // reaches the table's column at Apply.
    columns->workingFormat(3)->setType(1);
    columns->workingFormat(3)->setFormat(QStringLiteral("#,##0.00"));
    // Applied before the lookup is entered: the lookup row names column 2, and until now the table
    // had just one column.
    host->applyButton()->click();

    auto *lookups = static_cast<ppgForeigns *>(host->page(QStringLiteral("Foreigns")));
    host->showPage(QStringLiteral("Foreigns"));
    lookups->grd->setCol(0);
    // The order of the grid's columns: number of the table column, its field name, form, table
    // control, key field and displayed field.
    const QStringList row = {"2", "customer_id", "frmCustomers", "tbvCustomers", "id", "name"};
    for (int c = 0; c < row.size(); ++c)
        lookups->grd->setTextMatrix(1, c, row.at(c));
    // Cells set from code do not mark the page as changed, and an unmarked page is not written at
    // OK.
    lookups->setChanged(true);
    auto *style = static_cast<ppgStyle *>(host->page(QStringLiteral("Style")));
    // A click on box 4 takes that flag away. The result 3, checked below, is 7 - 4.
    style->chkUpdatability[4]->click();
    style->optFormLayout[1]->click();
    host->okButton()->click();
    ASSERT_TRUE(host->hasBag(QStringLiteral("tbvOrders")));
    const PropertyBag bag = PropertyBag::fromText(host->bag(QStringLiteral("tbvOrders")).toText());

    Form *reloaded = newForm(QStringLiteral("frmReloaded"));
    Controls::of(reloaded).setUserMode(false);
    tbv *copy = addTable(reloaded, QStringLiteral("tbvOrders"));
    PageHost::readBag(Controls::of(reloaded).find(QStringLiteral("tbvOrders")), bag);
    // Describes a table as one line per column, followed by the two style values. Within a line,
    // parts 0 to 3 are name, caption, width and read-only, part 4 is the format's summary and
    // parts 5 to 8 are the lookup.
    const auto describe = [](tbv *table) {
        QStringList out;
        for (const auto &c : table->Columns()->items())
            out << QStringList{c->FieldName(),
                               c->Caption(),
                               QString::number(c->Width()),
                               boolText(c->ReadOnly()),
                               FormatSummary(*c->DataFormat()),
                               c->ForeignFormName(),
                               c->ForeignTbvName(),
                               c->ForeignFieldName(),
                               c->ForeignDisplayFieldName()}
                       .join(u'|');
        out << QString::number(table->Updatability()) << QString::number(table->FormLayout());
        return out;
    };
    const QStringList expected = describe(t);
    // Four columns and two style values. The checks down to the layout make sure the edits arrived
    // in the original table; otherwise two equally unedited tables would pass the comparison at
    // the end.
    EXPECT_EQ(expected.size(), 6);
    EXPECT_EQ(expected.at(1).section(u'|', 0, 1), QStringLiteral("customer_id|Customer"));
    EXPECT_EQ(expected.at(1).section(u'|', 5), QStringLiteral("frmCustomers|tbvCustomers|id|name"));
    EXPECT_EQ(expected.at(2).section(u'|', 4, 4), QStringLiteral("#,##0.00"));
    EXPECT_EQ(expected.at(4), QStringLiteral("3"));
    EXPECT_EQ(expected.at(5), QStringLiteral("1"));
    // The copy got everything but its name from the bag, so a property missing from the bag shows
    // up here as a difference.
    EXPECT_EQ(describe(copy), expected);
}
