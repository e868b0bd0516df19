// The record scroller and the toolbar's commands on a host form over SQLite files: the position box
// beside the thumb and a typed position, form view scrolling to the end, a save that fails, and the
// "Filter", "Delete" and "Undo" buttons.
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "frmFilterOrder.h"
#include "frmVscPos.h"
#include "tbt.h"
#include "vsc.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Moves the record scroller of a table control, types into its position box and presses toolbar
// buttons, then compares the scroller, the grid, the current record and the stored data. The
// helpers stand in for the user: they drag, type or click and then turn the event loop, so a check
// sees the settled state. Tests about a running fetch begin with startFetch, which leaves the loop
// alone; the others open a table and usually wait for its fetch. The scroller's value means the
// grid's first row in grid view but the current record in form view, which several tests rely on.
class TbvScrollingTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        // Large enough that the keys of "big" are still arriving when Refresh returns; the tests
        // that call startFetch assert this before they go on.
        setUpFileTable(20000);
        m_tbv->setDisplayAll(true);
    }
    ::vsc *scroller() const { return m_tbv->RecordScroller(); }
    // The box as the thumb's drag shows it: Scroll while the thumb moves, Change only when it is let go.
    frmVscPos *dragTo(int32_t value)
    {
        // With signals on, setValue would announce a change, and a change closes the box. Blocked,
        // the value moves silently and only the Scroll emitted by hand is seen, as in the middle
        // of a drag.
        scroller()->blockSignals(true);
        scroller()->setValue(value);
        scroller()->blockSignals(false);
        emit scroller()->Scroll();
        processEvents();
        // Null when no box is open, so callers assert on it before typing.
        return m_tbv->findChild<frmVscPos *>();
    }
    void type(frmVscPos *box, const QString &text, Qt::Key key = Qt::Key_Return)
    {
        // Replaces the whole text, so what the box showed before does not matter; the key then
        // commits it (Return) or drops it (Escape).
        box->txtVscPos->setText(text);
        QTest::keyClick(box->txtVscPos, key);
        processEvents();
    }
    // Refresh, and no turn of the event loop: the keys are still arriving.
    void startFetch()
    {
        m_tbv->setConnection(m_cnn);
        m_tbv->setSqlFrom(QStringLiteral("big"));
        m_tbv->Refresh();
    }
    void click(const char *key)
    {
        m_tbv->ToolbarControl()->button(key)->action()->trigger();
        processEvents();
    }
};

} // namespace

TEST_F(TbvScrollingTest, ThePositionBoxShowsThePositionAndAtTheEndTheCount)
{
    startFetch();
    // While the keys still arrive the end is not known.
    ASSERT_TRUE(m_tbv->Recordset()->State() & ado::adStateFetching);
    frmVscPos *box = dragTo(scroller()->Max());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The number is read back from the scroller, so the check does not depend on how many records
    // are known by now.
    EXPECT_EQ(box->txtVscPos->text(), QStringLiteral("%1 - End").arg(scroller()->Value()));
    // Closed by the next change of the scroller.
    scroller()->setValue(5);
    processEvents();
    EXPECT_EQ(m_tbv->findChild<frmVscPos *>(), nullptr);

    waitForFetch(m_tbv);
    box = dragTo(10);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->txtVscPos->text(), "10");
    EXPECT_LT(box->geometry().right(), scroller()->geometry().left()) << "beside the scroller";
    // Once a fill of the grid met the end, the count is final.
    scroller()->setValue(scroller()->Max());
    processEvents();
    box = dragTo(scroller()->Max());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->txtVscPos->text(), QStringLiteral("%1 - 20000").arg(scroller()->Max()));
}

// Each case drags to 20 first, so "as before" means 20. A typed 0 or -7 is raised to 1, the first
// record; "abc" changes nothing and leaves the box open; Escape discards 300 although it is a
// valid position.
TEST_F(TbvScrollingTest, ATypedPositionMovesTheGridThere)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    struct Case
    {
        QString typed;
        Qt::Key key;
        int32_t value; // the scroller's afterwards; 0: as before
        bool open;     // the box is still open
    } cases[] = {
        {"50", Qt::Key_Return, 50, false}, {"0", Qt::Key_Return, 1, false},
        {"-7", Qt::Key_Return, 1, false},  {"abc", Qt::Key_Return, 0, true},
        {"300", Qt::Key_Escape, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        frmVscPos *box = dragTo(20);
        ASSERT_NE(box, nullptr);
        type(box, c.typed, c.key);
        EXPECT_EQ(scroller()->Value(), c.value ? c.value : 20);
        EXPECT_EQ(m_tbv->findChild<frmVscPos *>() != nullptr, c.open);
        // Row 0 of the grid holds the captions and column 1 the id. In "big" the id equals the
        // position, so this cell tells which record is on top: after "50" it reads 50.
        if (c.value) {
            EXPECT_EQ(m_tbv->GridControl()->TextMatrix(1, 1), QString::number(c.value));
        }
        // A box left open by "abc" would be found by the next case's dragTo, so it is dismissed
        // here.
        if (c.open) {
            type(box, QString(), Qt::Key_Escape);
        }
    }
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1))) << "the grid moved, not the current record";
}

TEST_F(TbvScrollingTest, ThePositionBoxTakesTypingAtOnceAndShowsItsWholeText)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    // The focus starts in the grid, so the later check proves that the box took it by itself.
    focusGrid(m_form, m_tbv);
    frmVscPos *box = dragTo(scroller()->Max());
    ASSERT_NE(box, nullptr);
    const QLineEdit *text = box->txtVscPos;
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("%1 - ").arg(scroller()->Max())));
    EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->contentsRect().width() - 4)
        << "the box cuts its text";
    EXPECT_LT(box->geometry().right(), scroller()->geometry().left()) << "beside the scroller";
    // The user types over the shown text without clicking into it first.
    ASSERT_EQ(QApplication::focusWidget(), text);
    // The keys go to whatever has the focus, not to the box by name. If the shown text were not
    // replaced by the first key, the digits would join it and the scroller would not end on 75.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("75"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    processEvents();
    EXPECT_EQ(scroller()->Value(), 75);
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(1, 1), QStringLiteral("75"));
}

TEST_F(TbvScrollingTest, APositionBeyondTheKnownRecordsFetchesUpToIt)
{
    startFetch();
    ASSERT_TRUE(m_tbv->Recordset()->State() & ado::adStateFetching);
    // Were 15000 already known, the typed position would need no further fetching and the test
    // would prove nothing.
    const int32_t known = CLng(m_tbv->RecordCount());
    ASSERT_LT(known, 15000);
    frmVscPos *box = dragTo(2);
    ASSERT_NE(box, nullptr);
    type(box, "15000");
    EXPECT_GE(CLng(m_tbv->RecordCount()), 15000);
    // The scroller cannot pass its maximum, which may lie below the typed position: with a maximum
    // of 14980, say, 14980 is expected instead of 15000.
    EXPECT_EQ(scroller()->Value(), std::min(15000, scroller()->Max()));
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(1, 1), QString::number(scroller()->Value()));
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
}

TEST_F(TbvScrollingTest, TheFormViewScrolledToTheEndShowsTheNewRecordOnlyWithTheInsertBit)
{
    struct Case
    {
        // The two cases differ in one bit: 7 is 4 + 2 + 1 and 3 is 2 + 1. With the 4 the end of
        // the scroller is the new record; without it, the last customer, id 5.
        int32_t updatability;
        int editMode;
        int32_t id; // the current record's, for no new record
    } cases[] = {{7, ado::adEditAdd, 0}, {3, ado::adEditNone, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.updatability);
        // A form and control of its own for each case, so a new record begun in the first cannot
        // affect the second.
        Form *form = newForm(QStringLiteral("frm%1").arg(c.updatability));
        tbv *t = addTable(form);
        t->setDisplayAll(true);
        t->setUpdatability(c.updatability);
        openTable(t, QStringLiteral("customers"));
        waitForFetch(t);
        t->setView(tbv::FormView);
        ::vsc *bar = t->RecordScroller();
        bar->setValue(bar->Max());
        processEvents();
        EXPECT_EQ(t->EditModeOf(), c.editMode);
        if (c.id) {
            EXPECT_EQ(current(t, "id"), Variant(c.id));
        }
    }
}

TEST_F(TbvScrollingTest, ASaveThatFailsKeepsTheRecordAndTheScroller)
{
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    m_tbv->MoveToGridRow(2);
    m_tbv->setView(tbv::FormView);
    // Another record's key: the save is refused.
    m_tbv->Columns()->Item(Variant("id"))->setDisplayValue(Variant(int32_t(1)));
    ASSERT_TRUE(m_tbv->Dirty());
    // Answers the error dialog with button 1, Abort; an unanswered dialog would hold up the test.
    ErrorDialogWatcher watcher(1);
    // In form view this leaves record 2, which has to be saved first. Id 1 is already Anna's, so
    // the save fails and the scroller must return from 4 to 2.
    scroller()->setValue(4);
    processEvents();
    EXPECT_GE(watcher.count(), 1) << "the user learns why";
    EXPECT_EQ(scroller()->Value(), 2);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
}

TEST_F(TbvScrollingTest, TheFilterButtonShowsWhetherAFilterIsSet)
{
    openTable(m_tbv, QStringLiteral("customers"));
    ToolbarButton *filter = m_tbv->ToolbarControl()->button("Filter");
    // Has to be called before the click: the timer then fires while the dialog is open, even if
    // the click does not return until it closes. Hidden dialogs are passed over.
    const auto cancelDialog = [] {
        QTimer::singleShot(50, [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<frmFilterOrder *>(w); dialog && dialog->isVisible())
                    dialog->cmdCancel->click();
        });
    };
    struct Case
    {
        QString filter;
        int pressed;
    } cases[] = {{QString(), tbrUnpressed}, {QStringLiteral("city = 'Oslo'"), tbrPressed}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        m_tbv->setFilter(c.filter);
        m_tbv->Refresh();
        processEvents();
        cancelDialog();
        click("Filter");
        // Neither the click nor the cancelled dialog may flip the button; it goes on showing
        // whether a filter is set.
        EXPECT_EQ(filter->Value(), c.pressed);
    }
}

TEST_F(TbvScrollingTest, DeleteThenUndoLeavesEveryRecord)
{
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    m_tbv->MoveToGridRow(2);
    click("Delete");
    EXPECT_TRUE(m_tbv->DeleteMarked());
    click("Undo");
    EXPECT_FALSE(m_tbv->DeleteMarked());
    // The mark alone must not have removed Bert: all five customers are still counted.
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(5)));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("New")->Enabled());
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("Delete")->Enabled());
}

TEST_F(TbvScrollingTest, TheRecordStatusButtonSavesWhatTheFieldControlHolds)
{
    TestFieldControl *control = addFieldControl(m_form, QStringLiteral("txtCity"), QStringLiteral("city"));
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    m_tbv->setView(tbv::FormView);
    processEvents();
    control->type(Variant("Hamar"));
    ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
    tbt *status = recordStatusButton(m_tbv);
    ASSERT_NE(status, nullptr);
    emit status->Click();
    processEvents();
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    // Read with a query of its own rather than from the control's recordset, which shows that the
    // value reached the database.
    const auto saved = m_cnn->Execute(QStringLiteral("SELECT city FROM customers WHERE id = 1"));
    EXPECT_EQ(saved->Fields().Item(QStringLiteral("city"))->Value(), Variant("Hamar"));
}

TEST_F(TbvScrollingTest, TheRecordStatusButtonShowsAValueTheRecordRefusesAndSavesNothing)
{
    TestFieldControl *control = addFieldControl(m_form, QStringLiteral("txtName"), QStringLiteral("name"));
    openTable(m_tbv, QStringLiteral("customers"));
    waitForFetch(m_tbv);
    m_tbv->setView(tbv::FormView);
    processEvents();
    // A value the column accepts starts the edit, so that the click has something to save; the
    // refused null follows only afterwards.
    control->type(Variant("Zed"));
    ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
    m_tbv->setActiveColumn(m_tbv->Columns()->Item(Variant("name")));
    // The field now holds what the column will not take: a name is required.
    control->setValue(Variant::null());
    tbt *status = recordStatusButton(m_tbv);
    ASSERT_NE(status, nullptr);
    {
        // Lives only in this block, so it counts just the dialogs raised by the click.
        ErrorDialogWatcher errors;
        emit status->Click();
        processEvents();
        EXPECT_EQ(errors.count(), 1) << "the user learns why nothing was saved";
    }
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress) << "the edit stays for the user to mend";
    // Neither the null nor the earlier "Zed" was written.
    EXPECT_EQ(fileColumn("SELECT name FROM customers WHERE id = 1"), QStringList{"Anna"});
}

TEST_F(TbvScrollingTest, BackInGridViewTheScrollerShowsTheFirstRowsNumber)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    const struct
    {
        // From top 40, grid row 2 is record 41, and three steps in form view lead to record 44.
        // The 200 steps from record 2 end on 202, far from the rows the grid showed before.
        int32_t top;   // the grid's first row before the form view
        int formSteps; // records moved in the form view
    } cases[] = {{1, 0}, {1, 5}, {40, 0}, {40, 3}, {1, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " " << c.formSteps);
        scroller()->setValue(c.top);
        processEvents();
        // Row 2 keeps the current record apart from the first row; on row 1 both views would give
        // the scroller the same number and a mix-up would go unnoticed.
        m_tbv->MoveToGridRow(2);
        processEvents();
        click("Form");
        for (int i = 0; i < c.formSteps; ++i)
            scroller()->setValue(scroller()->Value() + 1);
        processEvents();
        click("Grid");
        // Compared with each other, not with a fixed number, because the row that ends up on top
        // may depend on how many lines the grid shows.
        EXPECT_EQ(CLng(m_tbv->GridControl()->TextMatrix(1, 1)), scroller()->Value());
    }
}
