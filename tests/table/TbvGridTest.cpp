// The grid view over SQLite files: the window of records it shows and refills from the painting clone,
// the end of the records, the new-record row, markers and check-box pictures, the rows that fit, and
// the user's clicks and keys in cells.
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Screen.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "UserControl.h"
#include "vsc.h"

#include <QApplication>
#include <QImage>
#include <QSignalBlocker>
#include <QTest>

namespace {

class TbvGridTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable(1000);
        m_tbv->setDisplayAll(true);
        QObject::connect(m_tbv, &tbv::NewActiveRecord, m_tbv, [this] { ++activations; });
    }

    FlexGrid *grid() const { return m_tbv->GridControl(); }
    int lines() const { return m_tbv->VisibleLines(); }
    int dataRows() const { return grid()->Rows() - grid()->FixedRows(); }
    QString cell(int row, int col) const { return grid()->TextMatrix(row, col); }

    QPoint cellCentre(int row, int col) const { return TableHarnessBase::cellCentre(m_tbv, row, col); }
    void click(int row, int col) { clickCell(m_tbv, row, col); }
    QImage picture(int row, int col)
    {
        const int r = grid()->Row(), c = grid()->Col();
        m_tbv->GridControl()->blockSignals(true);
        grid()->setRow(row);
        grid()->setCol(col);
        const QImage image = grid()->CellPicture().toImage();
        grid()->setRow(r);
        grid()->setCol(c);
        m_tbv->GridControl()->blockSignals(false);
        return image;
    }
    // How a row's data cells are painted: 1 all red and struck through (marked for deletion), 0 all
    // plain, -1 anything between.
    int markStyle(int row)
    {
        FlexGrid *g = grid();
        const QSignalBlocker block(g);
        const int r = g->Row(), c = g->Col(), rs = g->RowSel(), cs = g->ColSel();
        int red = 0, plain = 0;
        for (int col = g->FixedCols(); col < g->Cols(); ++col) {
            g->setRow(row);
            g->setCol(col);
            if (g->CellBackColor() == QColor(255, 0, 0) && g->CellFontStrikeThrough())
                ++red;
            else if (!g->CellBackColor().isValid() && !g->CellFontStrikeThrough())
                ++plain;
        }
        g->setRow(r);
        g->setCol(c);
        g->setRowSel(rs);
        g->setColSel(cs);
        const int cells = g->Cols() - g->FixedCols();
        return red == cells ? 1 : plain == cells ? 0 : -1;
    }
    // The rows painted as marked, by grid row.
    QList<int> markedRows()
    {
        QList<int> rows;
        for (int row = grid()->FixedRows(); row < grid()->Rows(); ++row) {
            const int style = markStyle(row);
            if (style != 0)
                rows << (style == 1 ? row : -row);
        }
        return rows;
    }
    void ctrlKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        processEvents();
    }
    void pressDelete()
    {
        m_tbv->ToolbarControl()->button(QStringLiteral("Delete"))->action()->trigger();
        processEvents();
    }
    void resizeControl(double heightTwips)
    {
        UserControl::extenderOf(m_tbv)->setHeight(heightTwips);
        processEvents();
    }

    int activations = 0;
};

} // namespace

TEST_F(TbvGridTest, TheFirstScreenShowsTheFirstRecordsAndOnlyTheRowsThatFit)
{
    openTable(m_tbv, QStringLiteral("big"));
    ASSERT_GT(lines(), 3);
    EXPECT_EQ(dataRows(), lines());
    EXPECT_EQ(gridRow(m_tbv, 1), (QStringList{"1", "row 1"}));
    EXPECT_EQ(gridRow(m_tbv, lines()),
              (QStringList{QString::number(lines()), "row " + QString::number(lines())}));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
    // Painting draws the rows in view, never the records behind them.
    grid()->repaint();
    EXPECT_GT(grid()->paintedRows(), 0);
    EXPECT_LE(grid()->paintedRows(), grid()->Rows());
}

TEST_F(TbvGridTest, TheScrollerMovesTheWindowAndNotTheCurrentRecord)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    activations = 0;
    m_tbv->RecordScroller()->setValue(100);
    processEvents();
    EXPECT_EQ(gridRow(m_tbv, 1), (QStringList{"100", "row 100"}));
    EXPECT_EQ(dataRows(), lines());
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
    EXPECT_EQ(m_tbv->ActiveGridRow(), -1) << "the current record has left the window";
    EXPECT_EQ(activations, 0);
    // Back to the top: the current record's row is active again, still without a new activation.
    m_tbv->RecordScroller()->setValue(1);
    processEvents();
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(activations, 0);
}

TEST_F(TbvGridTest, AFieldThatCannotBeReadShowsAnEmptyCellNotTheRecordBefores)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    ASSERT_EQ(gridRow(m_tbv, 1), (QStringList{"1", "row 1"}));
    // The host's formatting fails for one value: that record's label cannot be shown.
    QObject::connect(m_tbv, &tbv::FormatValue, m_tbv, [](int16_t, Variant &value, ado::Recordset *) {
        if (value.vt() == vbString && CStr(value) == QLatin1String("row 2"))
            raiseError(vbErr::TypeMismatch);
    });
    // Scrolled by one, the first row shows the second record, not the first one's label.
    m_tbv->RecordScroller()->setValue(2);
    processEvents();
    EXPECT_EQ(gridRow(m_tbv, 1), (QStringList{"2", ""}));
    EXPECT_EQ(gridRow(m_tbv, 2), (QStringList{"3", "row 3"}));
    // Made current, the record shows no label either, and nothing is written to it.
    m_tbv->RecordScroller()->setValue(1);
    processEvents();
    m_tbv->MoveToGridRow(2);
    processEvents();
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(2)));
    EXPECT_EQ(gridRow(m_tbv, 2), (QStringList{"2", ""}));
    EXPECT_TRUE(m_tbv->Columns()->Item(Variant("label"))->DisplayValue().isEmpty());
    EXPECT_FALSE(m_tbv->Dirty());
    EXPECT_EQ(current(m_tbv, "label"), Variant("row 2"));
}

TEST_F(TbvGridTest, TheEndOfTheRecordsLeavesTheLastLineEmpty)
{
    struct Case
    {
        int32_t updatability;
        QString lastShown; // the last filled row's first cell
    } cases[] = {{7, QString()}, {3, QStringLiteral("1000")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.updatability);
        m_tbv->setUpdatability(c.updatability);
        openTable(m_tbv, QStringLiteral("big"));
        waitForFetch(m_tbv);
        ::vsc *scroller = m_tbv->RecordScroller();
        scroller->setValue(scroller->Max());
        processEvents();
        // One line fewer than fit: the last one stays empty below the end.
        EXPECT_EQ(dataRows(), lines() - 1);
        const int last = grid()->Rows() - 1;
        EXPECT_EQ(cell(last, 1), c.lastShown);
        const Variant key = m_tbv->RowKeys()[size_t(last - 1)];
        if (c.updatability & 4) {
            EXPECT_EQ(key, Variant(QStringLiteral("*1")));
        } else {
            EXPECT_EQ(CLng(key), 1000);
        }
        if (c.updatability & 4) {
            EXPECT_EQ(cell(last - 1, 1), "1000");
        }
        EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
    }
}

TEST_F(TbvGridTest, ANewRecordRowFollowsTheRecordsOnlyWithTheInsertBit)
{
    struct Case
    {
        QString table;
        int32_t updatability;
        int rows;
        bool newRow;
    } cases[] = {
        {"customers", 7, 6, true},
        {"customers", 3, 5, false},
        {"oslo", 7, 2, false}, // a view cannot take new records
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table.toStdString() + " " + std::to_string(c.updatability));
        Form *form = newForm(QStringLiteral("frm") + c.table + QString::number(c.updatability));
        tbv *t = addTable(form);
        t->setDisplayAll(true);
        t->setUpdatability(c.updatability);
        openTable(t, c.table);
        waitForFetch(t);
        FlexGrid *g = t->GridControl();
        EXPECT_EQ(g->Rows() - g->FixedRows(), c.rows);
        EXPECT_EQ(t->RowKeys()[size_t(c.rows - 1)] == Variant(QStringLiteral("*1")), c.newRow);
        if (c.newRow) {
            EXPECT_EQ(gridRow(t, c.rows), (QStringList{"", "", "", ""}));
        }
        EXPECT_EQ(t->ActiveGridRow(), 1);
    }
}

TEST_F(TbvGridTest, AnEmptyTableShowsItsNewRecordRowAndAsksForNoPosition)
{
    // A table without records has no position to scroll to: the grid shows the new record's row,
    // current, and the error dialog never opens over the window, whether the table opens in a window
    // shown already or, as a table window opens, before its window is first painted.
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE vacant (id INTEGER PRIMARY KEY, MediaTypeId INTEGER, name TEXT)"));
    struct Case
    {
        int32_t updatability;
        bool shownFirst;
        int rows;
    } cases[] = {{7, true, 1}, {7, false, 1}, {3, true, 0}, {3, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.updatability << (c.shownFirst ? " shown first" : " opened first"));
        ErrorDialogWatcher watcher;
        Form *form = newForm(QStringLiteral("frmVacant%1%2").arg(c.updatability).arg(c.shownFirst));
        Extender *e = Controls::of(form).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
        e->Move(0, 0, 9000, 5400);
        e->setVisible(true);
        auto *t = qobject_cast<tbv *>(e->object());
        t->setDisplayAll(true);
        t->setUpdatability(c.updatability);
        if (c.shownFirst) {
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
            processEvents();
        }
        openTable(t, QStringLiteral("vacant"));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        for (const char *step : {"opened", "refreshed"}) {
            SCOPED_TRACE(step);
            if (QLatin1String(step) == QLatin1String("refreshed"))
                t->Refresh();
            waitForFetch(t);
            processEvents();
            EXPECT_EQ(watcher.count(), 0) << watcher.descriptions.join(u'\n').toStdString();
            FlexGrid *g = t->GridControl();
            ASSERT_EQ(g->Rows() - g->FixedRows(), c.rows);
            EXPECT_EQ(t->RecordScroller()->Value(), 1);
            if (c.rows == 0)
                continue;
            EXPECT_EQ(t->RowKeys().front(), Variant(QStringLiteral("*1")));
            EXPECT_EQ(t->ActiveGridRow(), g->FixedRows());
            EXPECT_EQ(t->EditModeOf(), ado::adEditAdd);
            EXPECT_EQ(gridRow(t, 1), (QStringList{"", "", ""}));
        }
    }
}

TEST_F(TbvGridTest, ARecordMarkedForDeletionIsRedAndStruckThroughOnItsRowOnly)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    focusGrid(m_form, m_tbv);
    click(2, 2);
    ctrlKey(Qt::Key_Minus);
    ASSERT_TRUE(m_tbv->DeleteMarked());
    EXPECT_EQ(markedRows(), QList<int>{2});
    // What the user sees: the row's cells in red.
    const QRect cellRect = grid()->cellRectInView(2, 2);
    const QImage shown = grid()->viewport()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(cellRect.topLeft() + QPoint(2, 2)), QColor(255, 0, 0));
    // The mark stays with its record while the rows scroll.
    m_tbv->RecordScroller()->setValue(100);
    processEvents();
    EXPECT_EQ(markedRows(), QList<int>{});
    m_tbv->RecordScroller()->setValue(1);
    processEvents();
    EXPECT_EQ(markedRows(), QList<int>{2});

    // Esc takes the mark away and leaves the record.
    ctrlKey(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(m_tbv->DeleteMarked());
    EXPECT_EQ(markedRows(), QList<int>{});
    EXPECT_EQ(cell(2, 2), QStringLiteral("row 2"));
    // Marked again and deleted: the next record moves up into a plain row.
    ctrlKey(Qt::Key_Minus);
    EXPECT_EQ(markedRows(), QList<int>{2});
    ctrlKey(Qt::Key_Minus);
    EXPECT_FALSE(m_tbv->DeleteMarked());
    EXPECT_EQ(fileColumn("SELECT COUNT(*) FROM big WHERE id = 2"), QStringList{"0"});
    EXPECT_EQ(cell(2, 2), QStringLiteral("row 3"));
    EXPECT_EQ(markedRows(), QList<int>{});
}

TEST_F(TbvGridTest, MarkersAndCheckBoxPicturesShowEachRowsState)
{
    openTable(m_tbv, QStringLiteral("orders"));
    waitForFetch(m_tbv);
    // orders: shipped is 1, 0, NULL, 0, 1; then the new-record row.
    const int shipped = m_tbv->Columns()->Item(Variant(QStringLiteral("shipped")))->Index();
    const QImage yes = picture(1, shipped), no = picture(2, shipped), unknown = picture(3, shipped);
    EXPECT_FALSE(yes.isNull());
    EXPECT_NE(yes, no);
    EXPECT_NE(yes, unknown);
    EXPECT_NE(no, unknown);
    EXPECT_EQ(picture(5, shipped), yes);
    EXPECT_EQ(picture(4, shipped), no);
    EXPECT_EQ(cell(1, shipped), "") << "a check-box cell shows its picture, not a text";
    // The current record's marker, none on other records, the new-record row's own.
    const QImage currentMark = picture(1, 0);
    EXPECT_FALSE(currentMark.isNull());
    EXPECT_TRUE(picture(2, 0).isNull());
    const QImage newRowMark = picture(6, 0);
    EXPECT_FALSE(newRowMark.isNull());
    EXPECT_NE(newRowMark, currentMark);
    // A change to the current record shows the editing marker and the live value.
    m_tbv->Columns()->Item(Variant(QStringLiteral("amount")))->setDisplayValue(Variant(QStringLiteral("42")));
    m_tbv->PaintRow(-1);
    EXPECT_NE(picture(1, 0), currentMark);
    EXPECT_EQ(cell(1, m_tbv->Columns()->Item(Variant(QStringLiteral("amount")))->Index()), "42.00");
}

TEST_F(TbvGridTest, TheRowsThatFitFollowTheControlsHeightButNotWhileARecordIsEdited)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    const int before = lines();
    resizeControl(5400 + 2000);
    const int grown = lines();
    EXPECT_GT(grown, before);
    EXPECT_EQ(dataRows(), grown);
    EXPECT_EQ(cell(grown, 1), QString::number(grown));
    // While the current record is being edited the rows stay as they are.
    m_tbv->Columns()->Item(Variant(QStringLiteral("label")))->setDisplayValue(Variant(QStringLiteral("x")));
    ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
    resizeControl(5400);
    EXPECT_EQ(lines(), grown);
}

// The rows that fit are fitted again when the control's height changes, which a busy machine may do only
// after the user went on (a click, a delete): the first row keeps its record and the current record its
// row while that row is still in view.
TEST_F(TbvGridTest, RowsFittedAgainKeepTheFirstRowsRecordAndTheCurrentRecordsRow)
{
    const struct
    {
        const char *how;
        int32_t top;      // the scroller's value before
        int row;          // the row clicked
        double height;    // the control's new height
        bool deleteFirst; // the record is deleted before the control repaints
    } cases[] = {
        {"taller", 1, 3, 5400 + 2000, false},
        {"shorter", 1, 3, 5400 - 1500, false},
        {"taller, scrolled down", 101, 2, 5400 + 2000, false},
        {"taller, the record deleted before the repaint", 1, 3, 5400 + 2000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        tbv *t = addTable(newForm(QStringLiteral("frmFit%1").arg(int(&c - cases))));
        t->setDisplayAll(true);
        openTable(t, QStringLiteral("big"));
        waitForFetch(t);
        FlexGrid *g = t->GridControl();
        t->RecordScroller()->setValue(c.top);
        processEvents();
        clickCell(t, c.row, 2);
        const QString first = g->TextMatrix(1, 1);
        // The record the row shows afterwards: the one after it when it is deleted.
        const QString shown = g->TextMatrix(c.deleteFirst ? c.row + 1 : c.row, 1);
        const int before = t->VisibleLines();
        UserControl::extenderOf(t)->setHeight(c.height);
        for (int press = 0; c.deleteFirst && press < 2; ++press) {
            bool del = true;
            t->DeleteOrUndo(del);
        }
        processEvents();
        ASSERT_NE(t->VisibleLines(), before) << "the rows were not fitted again";
        EXPECT_EQ(g->TextMatrix(1, 1), first);
        EXPECT_EQ(t->RecordScroller()->Value(), c.top);
        EXPECT_EQ(t->ActiveGridRow(), c.row);
        EXPECT_EQ(CStr(current(t, QStringLiteral("id"))), shown);
        EXPECT_EQ(g->TextMatrix(c.row, 1), shown);
    }
}

// The record marked and then scrolled out of view, deleted with the second press of the toolbar's Delete:
// the rows stay where the user scrolled them, and the record after the deleted one is current, out of view
// as it was.
TEST_F(TbvGridTest, ARecordDeletedOutOfViewLeavesTheRowsWhereTheUserScrolledThem)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    focusGrid(m_form, m_tbv);
    ::vsc *scroller = m_tbv->RecordScroller();
    const struct
    {
        const char *how;
        int32_t currentTop; // the scroller's value when the record is marked
        int row;            // its row then
        int32_t viewTop;    // the scroller's value when it is deleted
    } cases[] = {
        {"the record above the rows shown", 1, 3, 101},
        {"the record below the rows shown", 301, 2, 51},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        scroller->setValue(c.currentTop);
        processEvents();
        click(c.row, 2);
        ASSERT_EQ(m_tbv->ActiveGridRow(), c.row);
        const QString next = cell(c.row + 1, 1);
        pressDelete();
        ASSERT_TRUE(m_tbv->DeleteMarked());
        scroller->setValue(c.viewTop);
        processEvents();
        ASSERT_EQ(m_tbv->ActiveGridRow(), -1);
        QStringList shown;
        for (int row = grid()->FixedRows(); row < grid()->Rows(); ++row)
            shown << cell(row, 1);
        pressDelete();
        EXPECT_FALSE(m_tbv->DeleteMarked());
        EXPECT_EQ(CStr(current(m_tbv, QStringLiteral("id"))), next);
        QStringList after;
        for (int row = grid()->FixedRows(); row < grid()->Rows(); ++row)
            after << cell(row, 1);
        EXPECT_EQ(after, shown);
        // The first row's record moved up a position when the deleted one stood before it.
        EXPECT_EQ(scroller->Value(), c.viewTop - (c.currentTop < c.viewTop ? 1 : 0));
        EXPECT_EQ(m_tbv->ActiveGridRow(), -1);
    }
}

// A new record undone, with nothing or something typed into it, leaves the scroller's range as it was: its
// end shows the last record and the new-record row, with no position past them.
TEST_F(TbvGridTest, ANewRecordUndoneLeavesTheScrollersRangeAsItWas)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    ::vsc *scroller = m_tbv->RecordScroller();
    const int32_t max = scroller->Max();
    const auto shown = [&] {
        QStringList names;
        for (int row = grid()->FixedRows(); row < grid()->Rows(); ++row)
            names << cell(row, 2);
        return names;
    };
    scroller->setValue(max);
    processEvents();
    const QStringList end = shown();
    ASSERT_EQ(end.value(end.size() - 2), QStringLiteral("row 1000"));
    scroller->setValue(1);
    processEvents();
    for (const char *typed : {"", "x"}) {
        SCOPED_TRACE(typed);
        focusGrid(m_form, m_tbv);
        ctrlKey(Qt::Key_Plus);
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
        if (*typed) {
            QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
            processEvents();
        }
        // Esc undoes the typing first, then the new record.
        for (int press = 0; press < 3 && m_tbv->EditModeOf() == ado::adEditAdd; ++press)
            ctrlKey(Qt::Key_Escape, Qt::NoModifier);
        ASSERT_NE(m_tbv->EditModeOf(), ado::adEditAdd);
        EXPECT_EQ(scroller->Max(), max);
        scroller->setValue(scroller->Max());
        processEvents();
        EXPECT_EQ(shown(), end);
        scroller->setValue(1);
        processEvents();
    }
}

TEST_F(TbvGridTest, OneVisibleLineLeavesNoActiveRowAndAZeroHeightHidesTheScroller)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    // Asked for a number of lines, the grid takes one more when it fits: 0 gives the one line.
    m_tbv->setVisibleLines(0);
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(dataRows(), 1);
    EXPECT_EQ(m_tbv->ActiveGridRow(), -1);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
    resizeControl(0);
    EXPECT_LE(lines(), 1);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
}

TEST_F(TbvGridTest, ClickingCellsMovesTheRecordOnlyWhenTheRowChanges)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    click(3, 2);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(3)));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 3);
    EXPECT_TRUE(m_tbv->IsCellEditing());
    ASSERT_NE(m_tbv->ActiveColumn(), nullptr);
    EXPECT_EQ(m_tbv->ActiveColumn()->Name(), "label");
    // The same cell again changes nothing.
    const int seen = activations;
    click(3, 2);
    EXPECT_EQ(activations, seen);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(3)));
    // The last grid row scrolls the records by one: its record is now one row higher.
    const int last = grid()->Rows() - 1;
    const int32_t top = m_tbv->RecordScroller()->Value();
    click(last, 1);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(last)));
    EXPECT_EQ(m_tbv->RecordScroller()->Value(), top + 1);
    EXPECT_EQ(m_tbv->ActiveGridRow(), last - 1);
    EXPECT_EQ(cell(1, 1), "2");
}

TEST_F(TbvGridTest, AZeroWidthColumnGetsNoEditor)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    click(2, 2);
    ASSERT_EQ(m_tbv->ActiveColumn()->Name(), "label");
    m_tbv->Columns()->Item(Variant(QStringLiteral("id")))->setWidth(0);
    // The keyboard can still reach it.
    grid()->setCol(1);
    processEvents();
    EXPECT_EQ(grid()->Col(), 1);
    EXPECT_FALSE(m_tbv->IsCellEditing());
    EXPECT_EQ(m_tbv->ActiveColumn()->Name(), "label");
}

TEST_F(TbvGridTest, AValueTheHostRefusesKeepsTheUserOnItsCell)
{
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    QList<int> asked;
    QObject::connect(m_tbv, &tbv::ValidateValue, m_tbv, [&](int16_t col, bool &fOk) {
        asked << col;
        fOk = false;
    });
    click(2, 2);
    Column *name = m_tbv->ActiveColumn();
    ASSERT_EQ(name->Name(), "name");
    name->setDisplayValue(Variant(QStringLiteral("Berit")));
    click(4, 3);
    EXPECT_EQ(asked, QList<int>{2});
    EXPECT_EQ(grid()->Row(), 2);
    EXPECT_EQ(grid()->Col(), 2);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(2)));
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
}

TEST_F(TbvGridTest, ACheckBoxStepsThroughNullOnlyWhereTheFieldTakesIt)
{
    m_cnn->Execute(QStringLiteral("CREATE TABLE flags (id INTEGER PRIMARY KEY, must BOOLEAN NOT NULL, "
                                  "may BOOLEAN)"));
    m_cnn->Execute(QStringLiteral("INSERT INTO flags VALUES (1, 0, 0)"));
    openTable(m_tbv, QStringLiteral("flags"));
    waitForFetch(m_tbv);
    struct Case
    {
        QString column;
        QList<Variant> steps;
    } cases[] = {
        {"may", {Variant(true), Variant::null(), Variant(false)}},
        {"must", {Variant(true), Variant(false), Variant(true)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        Column *col = m_tbv->Columns()->Item(Variant(c.column));
        for (const Variant &expected : c.steps) {
            click(1, col->Index());
            EXPECT_EQ(col->DisplayValue(), expected);
        }
        // Space steps as a click does; other keys leave the value alone.
        QTest::keyClick(grid(), Qt::Key_A);
        EXPECT_EQ(col->DisplayValue(), c.steps.back());
        QTest::keyClick(grid(), Qt::Key_Space);
        EXPECT_NE(col->DisplayValue(), c.steps.back());
    }
    // The arrows leave a check-box cell as they leave any other.
    Column *must = m_tbv->Columns()->Item(Variant(QStringLiteral("must")));
    Column *may = m_tbv->Columns()->Item(Variant(QStringLiteral("may")));
    click(1, must->Index());
    const Variant kept = must->DisplayValue();
    QTest::keyClick(grid(), Qt::Key_Right);
    EXPECT_EQ(grid()->Col(), may->Index());
    EXPECT_EQ(m_tbv->ActiveColumn(), may);
    EXPECT_EQ(must->DisplayValue(), kept);
    // A cell whose edit the host refused is not stepped, nor is a read-only column's.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "refused");
        bool refuse = !readOnly;
        const QMetaObject::Connection refusing = QObject::connect(
            m_tbv, &tbv::BeforeCellEditorEnter, m_tbv, [&refuse](bool &fCancel) { fCancel = refuse; });
        must->setReadOnly(readOnly);
        click(1, may->Index());
        const Variant before = must->DisplayValue();
        click(1, must->Index());
        QTest::keyClick(grid(), Qt::Key_Space);
        EXPECT_EQ(must->DisplayValue(), before);
        QObject::disconnect(refusing);
        must->setReadOnly(false);
    }
}

TEST_F(TbvGridTest, AWritableCheckBoxCellTakesSpaceAndNoOtherKeyOfTheGrids)
{
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE ticks (id INTEGER PRIMARY KEY, done BOOLEAN NOT NULL, note TEXT)"));
    m_cnn->Execute(QStringLiteral("INSERT INTO ticks VALUES (1, 0, 'a'), (2, 1, 'b'), (3, 0, 'c')"));
    openTable(m_tbv, QStringLiteral("ticks"));
    waitForFetch(m_tbv);
    focusGrid(m_form, m_tbv);
    Column *done = m_tbv->Columns()->Item(Variant(QStringLiteral("done")));
    click(2, done->Index());
    ASSERT_TRUE(m_tbv->CheckCellEditable());
    const Variant stepped = done->DisplayValue();
    // Keys the control has no use for move nothing: not the grid's cell, its selection or the record.
    const struct
    {
        const char *key;
        Qt::Key qtKey;
        Qt::KeyboardModifiers modifiers;
    } ignored[] = {{"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier},
                   {"Ctrl+Up", Qt::Key_Up, Qt::ControlModifier},
                   {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier},
                   {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
                   {"a letter", Qt::Key_X, Qt::NoModifier}};
    for (const auto &k : ignored) {
        SCOPED_TRACE(k.key);
        QTest::keyClick(grid(), k.qtKey, k.modifiers);
        processEvents();
        EXPECT_EQ(grid()->Row(), 2);
        EXPECT_EQ(grid()->RowSel(), 2);
        EXPECT_EQ(grid()->Col(), done->Index());
        EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(2)));
        EXPECT_EQ(done->DisplayValue(), stepped);
    }
    // Space steps the value; the control's own keys still lead out of the cell.
    QTest::keyClick(grid(), Qt::Key_Space);
    EXPECT_NE(done->DisplayValue(), stepped);
    QTest::keyClick(grid(), Qt::Key_Right);
    processEvents();
    EXPECT_EQ(m_tbv->ActiveColumn(), m_tbv->Columns()->Item(Variant(QStringLiteral("note"))));
}

TEST_F(TbvGridTest, SelectingTheWholeRowSavesTheRecord)
{
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    click(3, 3);
    m_tbv->ActiveColumn()->setDisplayValue(Variant(QStringLiteral("Alta")));
    ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
    click(3, 0);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    EXPECT_EQ(grid()->Col(), 0);
    EXPECT_EQ(grid()->ColSel(), grid()->Cols() - 1);
    EXPECT_EQ(grid()->HighLight(), flexHighlightAlways);
    const auto saved = m_cnn->Execute(QStringLiteral("SELECT city FROM customers WHERE id = 3"));
    EXPECT_EQ(saved->Fields().Item(QStringLiteral("city"))->Value(), Variant(QStringLiteral("Alta")));
}
