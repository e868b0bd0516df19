// Counting and moving in a table control on a host form: the count while records arrive, the record
// scroller's range, grid rows made current, Sync, the fetch picture and Aux.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "ImageList.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "vsc.h"

#include <QCoreApplication>
#include <QScrollBar>

namespace {

// Drives one table control through its public calls and toolbar, and checks what a host form could
// observe: the current record, the active grid row, the row keys, the scroller's range and the
// signals raised. The fixture logs three of the control's signals as text in one shared list, so a
// test can check both that something happened and in what order. Most tests open the small
// customers table, clear that list, make one move and compare. The records sit in id order from
// Anna (1) to Emil (5), below one caption row, so record n stands in grid row n.
class TbvNavigationTest : public TableHarness
{
protected:
    // The base fixture has to run first, since the connections below need m_tbv. The slots run
    // directly in the emitting thread, so the list keeps the order in which the signals were
    // raised, and the bool arguments are read but left as they came.
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable(20000);
        m_tbv->setDisplayAll(true);
        QObject::connect(m_tbv, &tbv::NewActiveRecord, m_tbv,
                         [this] { events << QStringLiteral("NewActiveRecord"); });
        QObject::connect(m_tbv, &tbv::BeforeAddNew, m_tbv,
                         [this](bool &) { events << QStringLiteral("BeforeAddNew"); });
        QObject::connect(m_tbv, &tbv::AfterAddNew, m_tbv, [this](bool &ok) {
            events << QStringLiteral("AfterAddNew %1").arg(ok ? "True" : "False");
        });
    }

    // Turns a key into its grid row. Keys are held for data rows only, so the fixed rows are
    // added: with one caption row, index 5 gives row 6. A key that is not in the grid gives -1.
    int rowOfKey(const Variant &key)
    {
        const auto &keys = m_tbv->RowKeys();
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == key)
                return int(i) + m_tbv->GridControl()->FixedRows();
        return -1;
    }

    // Grows until a test clears it. Clear it right before the step under test, or signals from
    // opening the table would count as well.
    QStringList events;
};

} // namespace

TEST_F(TbvNavigationTest, TheCountIsFiftyWhileRecordsArriveAndExactOnceTheyAreAll)
{
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("big"));
    m_tbv->Refresh();
    // Refresh returns while keys still arrive: no count is waited for.
    ASSERT_TRUE(m_tbv->Recordset()->State() & ado::adStateFetching);
    // 50 is the starting figure while the fetch runs, not a count of what the table holds.
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(50)));
    // The count grows with the records fetched while they come.
    int32_t seen = 50;
    // The loop's own check would also pass for a count stuck at 50, so this flag records that it
    // really rose above that.
    bool grew = false;
    while (m_tbv->Recordset()->State() & ado::adStateFetching) {
        // Each pass handles events for 20 ms at most, so the count is sampled many times during
        // the fetch and not just at its end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const int32_t now = CLng(m_tbv->RecordCount());
        EXPECT_GE(now, seen) << "the count never shrinks while records arrive";
        grew = grew || now > 50;
        seen = now;
    }
    // Runs what is still queued when the fetching state ends, before the exact count and the
    // scroller are read.
    processEvents();
    EXPECT_TRUE(grew);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(20000)));
    const int lines = m_tbv->VisibleLines();
    ASSERT_GT(lines, 2);
    EXPECT_EQ(m_tbv->RecordScroller()->LargeChange(), lines - 1);
    // With 11 visible lines a page is 10: 20000 - 10 + 1 = 19991 is the first record of the last
    // full page, and one more position makes room for the new-record row, giving 19992.
    EXPECT_EQ(m_tbv->RecordScroller()->Max(), 20000 - (lines - 1) + 1 + 1);
    // The "Refresh" button shows its own picture again.
    EXPECT_EQ(
        m_tbv->ToolbarControl()->imageList()->indexOf(m_tbv->ToolbarControl()->button("Refresh")->Image()),
        8);
}

TEST_F(TbvNavigationTest, TheScrollerCoversOneRecordPerStepInFormView)
{
    openTable(m_tbv, QStringLiteral("customers"));
    const int lines = m_tbv->VisibleLines();
    // Few records can make the formula fall below 1: with 11 lines it gives 5 - 10 + 2 = -3, and
    // the maximum stays at 1. With 4 lines it gives 5 - 3 + 2 = 4.
    EXPECT_EQ(m_tbv->RecordScroller()->Max(), std::max(1, 5 - (lines - 1) + 1 + 1));
    m_tbv->setView(tbv::FormView);
    EXPECT_EQ(m_tbv->View(), int(tbv::FormView));
    EXPECT_EQ(m_tbv->RecordScroller()->LargeChange(), 2) << "the bar's own page is at least 2";
    // Five records plus the position for a new one. The bar's page of 2 does not shorten this
    // range.
    EXPECT_EQ(m_tbv->RecordScroller()->Max(), 6);
    // Without inserts there is no extra position.
    m_tbv->setUpdatability(3);
    // Setting the count to the value it already has brings the range in line with the changed
    // updatability: 6 positions become 5.
    m_tbv->setRecordCount(m_tbv->RecordCount());
    EXPECT_EQ(m_tbv->RecordScroller()->Max(), 5);
    // In form view the scroller moves the current record.
    m_tbv->RecordScroller()->setValue(4);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Dora"));
}

TEST_F(TbvNavigationTest, AGridRowBecomesTheCurrentRecord)
{
    openTable(m_tbv, QStringLiteral("customers"));
    ASSERT_EQ(m_tbv->ActiveGridRow(), 1);
    events.clear();
    m_tbv->MoveToGridRow(3);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Cleo"));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 3);
    EXPECT_EQ(events, QStringList({"NewActiveRecord"}));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("name"))->DisplayValue(), Variant("Cleo"));

    // The row already active, the caption row and a row past the grid: no move.
    events.clear();
    m_tbv->MoveToGridRow(3);
    EXPECT_TRUE(events.isEmpty());
    m_tbv->MoveToGridRow(0);
    // The caption row leaves no grid row active, yet the current record stays where it was.
    EXPECT_EQ(m_tbv->ActiveGridRow(), -1);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Cleo"));
    // Rows are numbered from 0, so Rows() is the first number past the grid.
    m_tbv->MoveToGridRow(m_tbv->GridControl()->Rows());
    EXPECT_EQ(current(m_tbv, "name"), Variant("Cleo"));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TbvNavigationTest, TheRowBelowTheLastRecordStartsANewRecord)
{
    openTable(m_tbv, QStringLiteral("customers"));
    const int newRow = rowOfKey(Variant("*1"));
    ASSERT_EQ(newRow, 6);
    events.clear();
    m_tbv->MoveToGridRow(newRow);
    // The whole list is compared, so this also shows that starting a new record raises no
    // NewActiveRecord.
    EXPECT_EQ(events, QStringList({"BeforeAddNew", "AfterAddNew True"}));
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
    EXPECT_EQ(m_tbv->ActiveGridRow(), newRow);
    // The count never includes the record being added.
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(5)));

    // Leaving the unchanged new record gives it up: its row is the empty new-record row again.
    m_tbv->MoveToGridRow(2);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
    // Row keys leave out the caption row, so grid row 6 is index 5 here.
    EXPECT_EQ(m_tbv->RowKeys().at(size_t(newRow - 1)), Variant("*1"));
}

TEST_F(TbvNavigationTest, ANewRecordThatCannotStartLeavesTheEmptyRowAndTheCurrentRecord)
{
    openTable(m_tbv, QStringLiteral("customers"));
    // Moves off the first record, so that Anna in row 1 at the end can only come from the
    // recordset assigned below.
    m_tbv->MoveToGridRow(2);
    // The host allows inserts where the source refuses them (a read-only lock).
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant("SELECT * FROM customers"), m_cnn, ado::adOpenKeyset, ado::adLockReadOnly);
    m_tbv->setRecordset(rs);
    processEvents();
    EXPECT_EQ(m_tbv->Updatability(), 0) << "the toolbar's update narrowed it to what the source allows";
    m_tbv->setUpdatability(7);
    // Fills the grid again now that inserts are allowed, as the test needs a new-record row to
    // move to.
    m_tbv->FillGrid(Variant(true));
    const int newRow = rowOfKey(Variant("*1"));
    ASSERT_GT(newRow, 0);
    events.clear();
    m_tbv->MoveToGridRow(newRow);
    // A failed start still raises both signals; only the flag of the second one tells the outcome.
    EXPECT_EQ(events, QStringList({"BeforeAddNew", "AfterAddNew False"}));
    EXPECT_NE(Err().Number, 0) << "the failure is left for the caller";
    // Err() outlives the call that set it, so the expected error is cleared before the test goes
    // on.
    Err().Clear();
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    EXPECT_EQ(m_tbv->RowKeys().at(size_t(newRow - 1)), Variant("*1"));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
}

TEST_F(TbvNavigationTest, SyncMakesTheRecordOfAKeyCurrent)
{
    openTable(m_tbv, QStringLiteral("customers"));
    events.clear();
    m_tbv->Sync(Variant(int32_t(4)), QStringLiteral("id"));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Dora"));
    EXPECT_EQ(events, QStringList({"NewActiveRecord"}));
    // A key no record has keeps the record that was current.
    m_tbv->Sync(Variant(int32_t(77)), QStringLiteral("id"));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Dora"));
    // Any field can serve as the key: here a text field finds the record with id 5.
    m_tbv->Sync(Variant("Emil"), QStringLiteral("name"));
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(5)));
    // Without arguments it shows the record the recordset stands on.
    m_tbv->Recordset()->MoveFirst();
    // Cleared after MoveFirst, so the one signal expected next belongs to Sync.
    events.clear();
    m_tbv->Sync();
    EXPECT_EQ(events, QStringList({"NewActiveRecord"}));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("name"))->DisplayValue(), Variant("Anna"));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);

    // A record with unsaved changes is not left.
    m_tbv->Columns()->Item(Variant("city"))->setValue(Variant("Paris"));
    // Without unsaved changes the Sync below would move to Bert, so this state must hold first.
    ASSERT_TRUE(m_tbv->Dirty());
    events.clear();
    m_tbv->Sync(Variant(int32_t(2)), QStringLiteral("id"));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
}

TEST_F(TbvNavigationTest, AnEmptyTableShowsOnlyTheNewRecordRow)
{
    m_cnn->Execute(QStringLiteral("UPDATE customers SET city = NULL"));
    openTable(m_tbv, QStringLiteral("oslo"));
    // A view is read-only: no new-record row, no rows at all.
    EXPECT_TRUE(m_tbv->ReadOnly());
    // Clearing every city leaves the view without records, and only the caption row remains.
    EXPECT_EQ(m_tbv->GridControl()->Rows(), 1);
    EXPECT_TRUE(m_tbv->IsRecordsetEmpty(*m_tbv->Recordset()));

    // The orders refer to the customers, and the file's keys hold.
    m_cnn->Execute(QStringLiteral("DELETE FROM orders"));
    m_cnn->Execute(QStringLiteral("DELETE FROM customers"));
    events.clear();
    m_tbv->setSqlFrom(QStringLiteral("customers"));
    // The read-only view came before, so inserts are allowed again before the refresh that builds
    // the rows.
    m_tbv->setUpdatability(7);
    m_tbv->Refresh();
    processEvents();
    ASSERT_EQ(m_tbv->GridControl()->Rows(), 2);
    EXPECT_EQ(m_tbv->RowKeys().at(0), Variant("*1"));
    // With no record to stand on, the refresh itself starts the new record; no move to its row was
    // needed.
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
    EXPECT_TRUE(events.contains("AfterAddNew True"));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(0)));
}

TEST_F(TbvNavigationTest, TheFetchPictureAdvancesAtMostEveryThreeTenthsOfASecond)
{
    double clock = 1000;
    // The lambda reads the local variable by reference, so raising it moves the control's time on
    // without any waiting.
    m_tbv->setClock([&] { return clock; });
    ToolbarButton *refresh = m_tbv->ToolbarControl()->button("Refresh");
    const auto picture = [&] { return m_tbv->ToolbarControl()->imageList()->indexOf(refresh->Image()); };
    EXPECT_EQ(picture(), 8);
    m_tbv->ShowFetchProgress(1);
    // Pictures 9 and 10 appear only at the start; after 16 the cycle goes back to 11.
    const int steps[] = {9, 10, 11, 12, 13, 14, 15, 16, 11};
    for (int expected : steps) {
        // 0.31 is just over the limit. The first pass shows 9 at 1000.31, keeps it at 1000.41, and
        // the next pass at 1000.72 shows 10.
        clock += 0.31;
        m_tbv->ShowFetchProgress(2);
        EXPECT_EQ(picture(), expected);
        // Progress that comes faster changes nothing.
        clock += 0.1;
        m_tbv->ShowFetchProgress(2);
        EXPECT_EQ(picture(), expected);
    }
    // Zero ends the progress and puts the button's own picture back at once, whatever the clock
    // says.
    m_tbv->ShowFetchProgress(0);
    EXPECT_EQ(picture(), 8);
}

TEST_F(TbvNavigationTest, AuxServesItsSelectorsAndNothingElse)
{
    openTable(m_tbv, QStringLiteral("customers"));
    const auto aux = [&](std::vector<Variant> v) { return m_tbv->Aux(Variant(SafeArray::fromList(v))); };
    // Anything but an array with a known selector does nothing.
    for (const Variant &v :
         {Variant(int32_t(4)), Variant("4"), Variant(SafeArray(vbVariant, 0, -1)),
          Variant(SafeArray::fromList({Variant(int32_t(99))})), Variant(SafeArray::fromList({Variant("x")}))})
        EXPECT_EQ(m_tbv->Aux(v), Variant()) << v.debugText().toStdString();
    // Selector 4 adds a column, so an unchanged count shows that a bare 4 or the text "4" was not
    // taken for it.
    EXPECT_EQ(m_tbv->Columns()->Count(), 4);

    ToolbarButton *form = m_tbv->ToolbarControl()->button("Form");
    ToolbarButton *grid = m_tbv->ToolbarControl()->button("Grid");
    EXPECT_EQ(aux({Variant(int32_t(1)), Variant(int32_t(2))}), Variant());
    EXPECT_EQ(form->Image(), Variant("FormAtStartup"));
    EXPECT_EQ(grid->Image(), Variant("Grid"));
    // The startup mark moves from one button to the other: the second value 2 marks Form, 1 marks
    // Grid.
    aux({Variant(int32_t(1)), Variant(int32_t(1))});
    EXPECT_EQ(form->Image(), Variant("Form"));
    EXPECT_EQ(grid->Image(), Variant("GridAtStartup"));

    const Variant c5 = aux({Variant(int32_t(4))});
    const Variant c6 = aux({Variant(int32_t(4))});
    // The new columns follow the four of the table, so their indexes are 5 and 6.
    EXPECT_EQ(qobject_cast<Column *>(c5.object())->Index(), 5);
    EXPECT_EQ(qobject_cast<Column *>(c6.object())->Index(), 6);
    EXPECT_EQ(m_tbv->DesignColumns(), 6);
    EXPECT_TRUE(m_tbv->Columns()->Exists(Variant("1"))) << "keys made unique by the collection";

    EXPECT_EQ(aux({Variant(int32_t(5)), Variant(int32_t(1)), Variant(int32_t(4711))}), Variant());
    EXPECT_EQ(aux({Variant(int32_t(7))}), Variant(int32_t(hwndOf(m_tbv))));
    EXPECT_EQ(aux({Variant(int32_t(8))}), Variant(int32_t(hwndOf(m_tbv->ToolbarControl()))));

    const Variant area = aux({Variant(int32_t(6))});
    ASSERT_TRUE(area.isArray());
    const SafeArray &a = area.arrayValue();
    EXPECT_EQ(a.lbound(), 0);
    EXPECT_EQ(a.count(), 4);
    // The third element is the width left beside the scroller: a control 600 wide with a scroller
    // of 17 gives 600 - 16 - 17 - 2 = 565.
    EXPECT_EQ(CLng(a.at(2)), m_tbv->width() - 16 - m_tbv->RecordScroller()->width() - 2);
}
