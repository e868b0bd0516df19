// The lookups page: one row per column with a lookup, rows bound to their columns by the Col cell,
// unbound rows reported, and names dropped onto the grid as text.
#include "PagesFixture.h"

#include "Column.h"
#include "Columns.h"
#include "DataObject.h"
#include "FlexGrid.h"
#include "Presenter.h"
#include "Screen.h"
#include "TreeView.h"
#include "ppgForeigns.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

namespace {

// Every test starts with an orders table of three columns and no lookups. A test may set lookups
// on the table first, then opens the page with open() and works on its grid.
class LookupsPage : public PagesTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because it sets up what addDesignTable works on.
        PagesTest::SetUp();
        m_orders = addDesignTable(QStringLiteral("tbvOrders"), {{"order_no"}, {"customer_id"}, {"amount"}},
                                  QStringLiteral("Orders"));
    }
    // Opens the host on the orders table and brings the lookups page to the front. The host stays
    // in m_host, so the returned page is valid until TearDown or the next call.
    ppgForeigns *open()
    {
        m_host = openHost(QStringLiteral("tbvOrders"));
        auto *page = static_cast<ppgForeigns *>(m_host->page(QStringLiteral("Foreigns")));
        m_host->showPage(QStringLiteral("Foreigns"));
        // Off the editors, so that no open editor writes its text over the cells set here.
        page->grd->setCol(0);
        return page;
    }
    void TearDown() override
    {
        // The host is closed before the base class cleans up, while the table it shows still
        // exists.
        m_host.reset();
        PagesTest::TearDown();
    }
    // Writes straight to the table's column, counted from 1, and not to the page. Call it before
    // open(), since the page fills its grid when it is opened.
    void setLookup(int column, const char *form, const char *control, const char *key, const char *shown)
    {
        Column *c = m_orders->Columns()->Item(Variant(int16_t(column)));
        c->setForeignFormName(QString::fromLatin1(form));
        c->setForeignTbvName(QString::fromLatin1(control));
        c->setForeignFieldName(QString::fromLatin1(key));
        c->setForeignDisplayFieldName(QString::fromLatin1(shown));
    }
    // Reads the lookup from the table and not from the grid, so it shows what was really applied.
    // A column without a lookup gives "|||".
    QString lookupOf(int column)
    {
        Column *c = m_orders->Columns()->Item(Variant(int16_t(column)));
        return QStringList{c->ForeignFormName(), c->ForeignTbvName(), c->ForeignFieldName(),
                           c->ForeignDisplayFieldName()}
            .join(u'|');
    }
    void setRow(FlexGrid *grd, int row, const QString &text)
    {
        // Empty parts are kept by split, so "|||||" gives six empty cells and clears a whole row,
        // while a shorter text would leave the last cells as they are.
        const QStringList cells = text.split(u'|');
        for (int c = 0; c < cells.size(); ++c)
            grd->setTextMatrix(row, c, cells.at(c));
    }

    // The table belongs to the design form; the fixture only points to it.
    tbv *m_orders = nullptr;
    std::unique_ptr<PageHost> m_host;
};

} // namespace

TEST_F(LookupsPage, TheGridHoldsTheColumnsWithALookupAndTheFieldList)
{
    setLookup(2, "frmCustomers", "tbvCustomers", "id", "name");
    ppgForeigns *page = open();
    // The header and one row: columns 1 and 3 have no lookup and get no row.
    ASSERT_EQ(page->grd->Rows(), 2);
    EXPECT_EQ(rowText(page->grd, 0), QStringLiteral("Col|FieldName|Form|tbv|Field|DisplayField"));
    EXPECT_EQ(rowText(page->grd, 1), QStringLiteral("2|customer_id|frmCustomers|tbvCustomers|id|name"));
    EXPECT_TRUE(m_orders->FlagForPages());
    QStringList listed;
    for (int i = 0; i < page->cboFieldName->count(); ++i)
        listed << page->cboFieldName->itemText(i);
    // The list offers every column of the table, also those without a lookup, so that a new row
    // can be bound to any of them.
    EXPECT_EQ(listed, QStringList({"order_no", "customer_id", "amount"}));
}

TEST_F(LookupsPage, ApplyingBindsRowsByTheirColCellAndReportsUnboundOnes)
{
    setLookup(2, "frmCustomers", "tbvCustomers", "id", "name");
    setLookup(3, "frmOld", "tbvOld", "x", "y");
    ppgForeigns *page = open();
    FlexGrid *grd = page->grd;
    page->cmdAppend->click();
    page->cmdAppend->click();
    // One header, two rows for the lookups set above and two appended ones.
    ASSERT_EQ(grd->Rows(), 5);
    setRow(grd, 1, QStringLiteral("|customer_id|frmA|tbvA|a|b"));      // no number: reported
    setRow(grd, 2, QStringLiteral("0|typed|frmB|tbvB|c|d"));           // a name in no entry: skipped silently
    setRow(grd, 3, QStringLiteral("1|order_no|frmOrders|tbvO|no|no")); // bound: written
    setRow(grd, 4, QStringLiteral("-1|x|frmC|tbvC|e|f"));              // the unbound mark: reported
    ScopedScriptedPresenter script;
    // The messages come up during Apply, so the answers are lined up beforehand, one for each of
    // the two rows expected to be reported.
    script->answer(vbOK).answer(vbOK);
    m_host->applyButton()->click();
    // Asserted, because the checks below read both messages by index. A third message, for the row
    // with number 0, would fail here.
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("Unbound Row  1 ignored."));
    EXPECT_EQ(script->asked()[1].prompt, QStringLiteral("Unbound Row  4 ignored."));
    // Under the control library's title, whatever program hosts the page.
    for (const auto &asked : script->asked())
        EXPECT_EQ(asked.title, QStringLiteral("fernquill Tb2"));
    // The number in the first cell decides which column is written. Column 1 had no lookup before
    // and takes its values from row 3.
    EXPECT_EQ(lookupOf(1), QStringLiteral("frmOrders|tbvO|no|no"));
    // Columns without a row lose their lookup.
    EXPECT_EQ(lookupOf(2), QStringLiteral("|||"));
    // Column 2 lost its lookup because its row no longer had a number, column 3 because its row
    // was given the number 0. A lookup that no row claims is cleared, not kept.
    EXPECT_EQ(lookupOf(3), QStringLiteral("|||"));
}

TEST_F(LookupsPage, RowsAreAddedInsertedAndDeletedTheLastOneEmptied)
{
    ppgForeigns *page = open();
    FlexGrid *grd = page->grd;
    ASSERT_EQ(grd->Rows(), 2); // no lookups: one empty row
    setRow(grd, 1, QStringLiteral("2|customer_id|frmCustomers|tbvCustomers|id|name"));
    page->cmdAppend->click();
    // The insert button works from the current row, so it is set first; the cell in column 0 has
    // no open editor that could write into the moved rows.
    grd->setRow(1);
    grd->setCol(0);
    page->cmdInsert->click();
    EXPECT_EQ(grd->Rows(), 4);
    // The new empty row went in above the current one: the filled row moved from 1 to 2.
    EXPECT_EQ(rowText(grd, 2), QStringLiteral("2|customer_id|frmCustomers|tbvCustomers|id|name"));
    EXPECT_EQ(rowText(grd, 1), QStringLiteral("|||||"));
    grd->setRow(1);
    grd->setCol(0);
    // There are three rows below the header. Two clicks remove one each, and the third finds a
    // single row left, which it empties instead of removing, so Rows() stays at 2.
    page->cmdDelete->click();
    page->cmdDelete->click();
    page->cmdDelete->click();
    EXPECT_EQ(grd->Rows(), 2);
    EXPECT_EQ(rowText(grd, 1), QStringLiteral("|||||"));
    EXPECT_TRUE(page->Changed());
    // Two unbound rows report themselves on applying.
    page->cmdAppend->click();
    ScopedScriptedPresenter script;
    script->answer(vbOK).answer(vbOK);
    // Called on the page directly, without the host's Apply button in between.
    page->ApplyChanges();
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[1].prompt, QStringLiteral("Unbound Row  2 ignored."));
}

TEST_F(LookupsPage, TextDroppedOnTheNameColumnsFillsThem)
{
    ppgForeigns *page = open();
    page->cmdAppend->click();
    struct Case
    {
        const char *text;
        int row, col;
        const char *rowAfter; // "" when nothing changes
    };
    // A dropped form and table name is split at the first dot, whichever of the two columns it
    // lands on: frmA.tbvA.extra gives frmA and tbvA.extra. A text without a dot changes nothing
    // there. The two field columns take the text whole, while the header row and the field name
    // column take none.
    const Case cases[] = {
        {"frmCustomers.tbvCustomers", 2, ppgForeigns::ColForm, "||frmCustomers|tbvCustomers||"},
        {"frmA.tbvA.extra", 2, ppgForeigns::ColTbv, "||frmA|tbvA.extra||"},
        {"nodot", 2, ppgForeigns::ColForm, ""},
        {"id", 2, ppgForeigns::ColField, "||||id|"},
        {"name", 2, ppgForeigns::ColDisplayField, "|||||name"},
        {"frmX.tbvX", 0, ppgForeigns::ColForm, ""},
        {"x", 2, ppgForeigns::ColFieldName, ""},
    };
    for (const Case &c : cases) {
        // The row is cleared before every case, so the text compared below holds nothing from an
        // earlier drop.
        setRow(page->grd, 2, QStringLiteral("|||||"));
        page->grd->setTextMatrix(0, ppgForeigns::ColForm, QStringLiteral("Form"));
        const bool changed = page->Drop(QString::fromLatin1(c.text), c.row, c.col);
        // An empty rowAfter stands for a drop that is refused, in which case Drop has to return
        // false.
        EXPECT_EQ(changed, *c.rowAfter != 0) << c.text;
        if (changed) {
            EXPECT_EQ(rowText(page->grd, 2), QString::fromLatin1(c.rowAfter)) << c.text;
        }
        EXPECT_EQ(page->grd->TextMatrix(0, ppgForeigns::ColForm), QStringLiteral("Form")) << c.text;
    }
    struct EffectCase
    {
        int offered, row, col, effect;
    };
    // Copy is the only effect the page gives. It has to be among the offered ones, so copy and
    // move together give copy, while move alone gives none. The cell must also be one that Drop
    // would fill.
    const EffectCase effects[] = {
        {vbDropEffectCopy, 1, ppgForeigns::ColForm, vbDropEffectCopy},
        {vbDropEffectCopy | vbDropEffectMove, 2, ppgForeigns::ColDisplayField, vbDropEffectCopy},
        {vbDropEffectMove, 1, ppgForeigns::ColForm, vbDropEffectNone},
        {vbDropEffectCopy, 0, ppgForeigns::ColForm, vbDropEffectNone},
        {vbDropEffectCopy, 1, ppgForeigns::ColFieldName, vbDropEffectNone},
        {vbDropEffectCopy, 1, ppgForeigns::ColNumber, vbDropEffectNone},
    };
    for (const EffectCase &e : effects)
        EXPECT_EQ(page->DropEffect(e.offered, e.row, e.col), e.effect) << e.row << "," << e.col;
}

TEST_F(LookupsPage, ARealDropReachesTheCellUnderThePointer)
{
    ppgForeigns *page = open();
    FlexGrid *grd = page->grd;
    page->cmdAppend->click();
    // CellLeft and CellTop describe the current cell, so the target of the drop is made current
    // before its position is read.
    grd->setRow(2);
    grd->setCol(ppgForeigns::ColTbv);
    // The cell position is in twips and is converted to pixels; the 3 extra pixels put the point
    // inside the cell and off its border.
    const QPoint inGrid(twipsToPixelsX(grd->CellLeft()) + 3, twipsToPixelsY(grd->CellTop()) + 3);
    // The events go to the viewport, the inner widget of the scroll area, so the point has to be
    // in its coordinates and not in those of the grid.
    const QPoint at = grd->viewport()->mapFrom(grd, inGrid);
    QMimeData data;
    data.setText(QStringLiteral("frmCustomers.tbvCustomers"));
    QDragMoveEvent over(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // As a real drag does: entering first, then moving over the cell.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The result of the enter event is asserted on its own: in Qt a widget that refuses it gets no
    // move or drop events for that drag.
    QApplication::sendEvent(grd->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(grd->viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(over.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grd->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The pointer was over the table column, yet the form cell to its left is filled too, from the
    // part before the dot.
    EXPECT_EQ(grd->TextMatrix(2, ppgForeigns::ColForm), QStringLiteral("frmCustomers"));
    EXPECT_EQ(grd->TextMatrix(2, ppgForeigns::ColTbv), QStringLiteral("tbvCustomers"));
    EXPECT_TRUE(page->Changed());
    // Over the header nothing is taken.
    QDragMoveEvent header(grd->viewport()->mapFrom(grd, QPoint(inGrid.x(), 2)), Qt::CopyAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    // The point 2 pixels below the top edge lies in the header row. The same data that was
    // accepted over the cell must be refused there.
    QApplication::sendEvent(grd->viewport(), &header);
    EXPECT_FALSE(header.isAccepted());
}
