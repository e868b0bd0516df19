// The find, filter-and-order, lookup-list and zoom windows owned by a grid that is not the table
// control: a small window over a recordset of a SQLite file that offers only RecordNavigation and
// DialogHost, as a result window or a designer's grid will. What the windows do must reach it through
// those two sides alone.
#include "Conversions.h"
#include "DialogHarness.h"
#include "DialogHost.h"
#include "Field.h"
#include "FieldHost.h"
#include "Fields.h"
#include "RecordNavigation.h"
#include "basAdoSupport.h"
#include "frmFilterOrder.h"
#include "frmFind.h"
#include "frmLstPopup.h"
#include "frmTxtZoom.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// One column of the grid: its field of the current record.
class RecordsetColumn : public FieldColumn
{
public:
    RecordsetColumn(std::shared_ptr<ado::Recordset> rs, QString name)
        : m_rs(std::move(rs))
        , m_name(std::move(name))
    {
    }
    int16_t Index() const override { return 0; }
    QString Name() const override { return m_name; }
    int32_t VarType() const override { return basAdoSupport::FieldVarType(*Field()); }
    bool NullAllowed() const override { return basAdoSupport::FieldTakesNull(*Field()); }
    std::shared_ptr<ado::Recordset> ForeignListRecords() const override { return nullptr; }
    QString ForeignFieldName() const override { return QString(); }
    QString ForeignDisplayFieldName() const override { return QString(); }
    void ShowForeignForm() override {}
    // The field is looked up by name in the current m_rs at each call and not kept, so replacing
    // m_rs is enough to move the column to a new set of records.
    std::shared_ptr<ado::Field> Field() const override { return m_rs->Fields().Item(m_name); }
    std::shared_ptr<StdDataFormat> DataFormat() const override { return nullptr; }
    bool ReadOnly() const override { return false; }
    QString ToolTipText() const override { return QString(); }
    // The column keeps no flag of its own: writing the field puts the recordset into edit mode,
    // and the grid's Dirty reads that.
    void setDirty(bool) override {}
    void setValue(const Variant &v) override
    {
        // Raised before the field is touched, so a refused value leaves the record unchanged and
        // its edit mode at adEditNone.
        if (refuses)
            raiseError(vbErr::InvalidPropertyValue, QStringLiteral("The column refuses the value."));
        Field()->setValue(v);
    }
    void setDisplayValue(const Variant &v) override { Field()->setValue(v); }

    // Shared with the grid, which puts its new recordset here after a requery. A column left on
    // the old one would read and write records the grid no longer shows.
    std::shared_ptr<ado::Recordset> m_rs;
    QString m_name;
    bool refuses = false;
};

// A grid over one table: the records are the recordset's, the active column is fixed, and every record
// operation is the recordset's own.
class RecordsetGrid : public QWidget, public RecordNavigation, public DialogHost
{
    Q_OBJECT
    Q_INTERFACES(RecordNavigation DialogHost)
public:
    // open must come before the column is made, because the column takes over m_rs. During this
    // first open m_column is still null.
    RecordsetGrid(std::shared_ptr<ado::Connection> cnn, QString table, const QString &column)
        : m_cnn(std::move(cnn))
        , m_table(std::move(table))
    {
        setWindowTitle(QStringLiteral("Results"));
        resize(300, 200);
        open();
        m_column = std::make_unique<RecordsetColumn>(m_rs, column);
    }

    // ---- RecordNavigation ----
    std::shared_ptr<ado::Recordset> Recordset() const override { return m_rs; }
    // There is no second recordset for painting, which is why the two MovePaintClone methods below
    // do nothing.
    std::shared_ptr<ado::Recordset> PaintClone() const override { return nullptr; }
    bool ReadOnly() override { return false; }
    int32_t Updatability() const override { return 7; }
    // The position is read from the recordset passed in, not from m_rs, so a caller may ask about
    // a clone. BookmarkOf, IsRecordsetEmpty and GoToBookmark work the same way.
    Variant AbsolutePositionOf(ado::Recordset &rs) override
    {
        return Variant(int32_t(rs.AbsolutePosition()));
    }
    Variant BookmarkOf(ado::Recordset &rs) override { return rs.Bookmark(); }
    bool IsNewRowMark(const Variant &) const override { return false; }
    int32_t EditModeOf() override { return m_rs->EditMode(); }
    bool IsRecordsetEmpty(ado::Recordset &rs) override { return rs.BOF() && rs.EOF_(); }
    // An edited record and a newly added one both count as dirty, since anything other than
    // adEditNone does. With dirtyFails set the question itself raises an error, so a caller gets
    // no answer instead of a false one.
    bool Dirty() override
    {
        if (dirtyFails)
            raiseError(3021, QStringLiteral("The record cannot be read."));
        return m_rs->EditMode() != ado::adEditNone;
    }
    // Clearing the flag throws the pending edit away. Setting it does nothing, because an edit
    // begins with the write to a field.
    void setDirty(bool dirty) override
    {
        if (!dirty)
            CancelRecordUpdate();
    }
    bool DeleteMarked() const override { return false; }
    Variant RecordCount() override { return Variant(int32_t(m_rs->RecordCount())); }
    void setRecordCount(const Variant &) override {}
    int32_t RecordCountOf(ado::Recordset &rs) override { return rs.RecordCount(); }
    void GoToBookmark(ado::Recordset &rs, const Variant &key) override { rs.setBookmark(key); }
    // The row is used directly as the recordset's absolute position, which ADO counts from 1.
    void MoveToGridRow(int row) override
    {
        m_rs->setAbsolutePosition(row);
        ActivateRecord();
    }
    void MovePaintCloneNext() override {}
    void MovePaintCloneBy(int32_t &) override {}
    // Stands in for showing the record: the count tells a test how often a dialog's action made
    // the owner show one.
    void ActivateRecord() override { ++activations; }
    // The key and the field name are ignored. The current record does not move, and the call is
    // only counted as an activation.
    void Sync(const Variant &, const QString &) override { ActivateRecord(); }
    bool FindRecord(const QString &criteria, int32_t direction) override
    {
        // Noted before the search runs, so a search without a match is recorded too. This lets a
        // test tell a search that found nothing from one that was never asked for.
        finds << criteria;
        const bool found = basAdoSupport::RecordsetFind(*m_rs, criteria, direction);
        if (found)
            ActivateRecord();
        return found;
    }
    void SaveRecord(bool &fOk) override
    {
        // A failing Update does not leave this method as an exception: fOk takes the result of
        // goPast, and the caller has to look at it.
        fOk = goPast("the caller is told through the flag and Err", [&] { m_rs->Update(); });
    }
    void AddNewRecord() override { m_rs->AddNew(); }
    void DeleteOrUndo(bool &) override {}
    void UndoEdit() override { CancelRecordUpdate(); }
    void ResyncRecord() override {}
    void CancelRecordUpdate() override
    {
        // Without a pending edit there is nothing to cancel, so UndoEdit, setDirty(false) and the
        // tests may call this on an unchanged record.
        if (m_rs->EditMode() != ado::adEditNone)
            m_rs->CancelUpdate();
    }
    void PushData() override {}
    void PullData() override {}

    // ---- DialogHost ----
    std::shared_ptr<ado::Connection> Connection() const override { return m_cnn; }
    QString HostCaption() const override { return windowTitle(); }
    QWidget *DialogOwner() override { return this; }
    QString Filter() const override { return m_filter; }
    QString OrderBy() const override { return m_order; }
    // In SQL, ORDER BY 1 sorts by the first result column, here the first column of the table.
    // open falls back to it while m_order is empty.
    QString SqlOrderBy() const override { return QStringLiteral("1"); }
    // Both texts are set before the single open, so one query applies them together. If it fails,
    // both go back to their earlier values and the records are opened again, so Filter and OrderBy
    // still describe what the grid holds. The error is then passed on for the dialog to show.
    void ApplyFilterAndOrder(const QString &filter, const QString &order) override
    {
        const QString previousFilter = m_filter;
        const QString previousOrder = m_order;
        m_filter = filter;
        m_order = order;
        try {
            open();
        } catch (...) {
            m_filter = previousFilter;
            m_order = previousOrder;
            open();
            throw;
        }
    }
    FieldColumn *ActiveFieldColumn() const override { return m_column.get(); }
    // Screen coordinates, worked out anew at each call, so they follow the window when it moves.
    // The cell is a fixed 120 by 20 pixels at 40, 30 inside the window.
    QRect ActiveCellRect() override { return QRect(mapToGlobal(QPoint(40, 30)), QSize(120, 20)); }
    void ShowCellButtonBeside(const QRect &cell) override { buttonBeside = cell; }
    void PopupClosed() override { ++popupsClosed; }

    // The ids of the records, in their order.
    QStringList ids() const
    {
        QStringList out;
        // Walking a clone leaves the grid's own current record where it is.
        auto rs = m_rs->Clone();
        for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
            out << CStr(rs->Fields().Item(QStringLiteral("id"))->Value());
        return out;
    }
    Variant current(const char *field) const
    {
        return m_rs->Fields().Item(QString::fromLatin1(field))->Value();
    }

    RecordsetColumn &column() { return *m_column; }

    bool dirtyFails = false;
    int activations = 0;
    int popupsClosed = 0;
    QStringList finds;
    QRect buttonBeside;

private:
    // Builds the query from the table, the filter and the order. With the filter "balance > 50"
    // and the order "name DESC" on customers it runs SELECT * FROM customers WHERE balance > 50
    // ORDER BY name DESC.
    void open()
    {
        // The filter and the order are the user's own SQL: running them is what the dialog is for.
        QString sql = QStringLiteral("SELECT * FROM %1").arg(m_table);
        if (!m_filter.isEmpty())
            sql += QStringLiteral(" WHERE ") + m_filter;
        sql += QStringLiteral(" ORDER BY ") + (m_order.isEmpty() ? SqlOrderBy() : m_order);
        auto rs = std::make_shared<ado::Recordset>();
        // Opened into a local first: if the engine refuses the SQL, the exception leaves here with
        // m_rs and the column still on the previous records.
        rs->Open(Variant(sql), m_cnn, ado::adOpenStatic, ado::adLockOptimistic);
        if (m_rs) {
            // The column keeps reading the grid's records.
            m_rs = rs;
            if (m_column)
                m_column->m_rs = rs;
        } else {
            // The first call, from the constructor, when there is no column to hand the records
            // to.
            m_rs = rs;
        }
    }

    std::shared_ptr<ado::Connection> m_cnn;
    QString m_table;
    QString m_filter;
    QString m_order;
    std::shared_ptr<ado::Recordset> m_rs;
    std::unique_ptr<RecordsetColumn> m_column;
};

class OtherOwner : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        makeDatabase(30);
        m_cnn = openDatabase(m_path);
    }
    // The grids hold recordsets on the shared connection, so they are destroyed before the base
    // class takes down its part.
    void TearDown() override
    {
        grids.clear();
        DialogTest::TearDown();
    }
    // The grid stays owned by the fixture, and the returned pointer is good until TearDown, even
    // when more grids are added. It is shown and its events are run before a test asks for screen
    // positions.
    RecordsetGrid *grid(const QString &table, const QString &column)
    {
        grids.push_back(std::make_unique<RecordsetGrid>(m_cnn, table, column));
        grids.back()->show();
        processEvents();
        return grids.back().get();
    }
    // The dialog is handed to m_forms, so a test does not delete it.
    template<typename T> T *dialog()
    {
        auto *d = new T;
        m_forms.emplace_back(d);
        return d;
    }
    std::vector<std::unique_ptr<RecordsetGrid>> grids;
};

} // namespace

TEST_F(OtherOwner, FindAsksTheNavigationAndKeepsTheRecordWhenNothingMatches)
{
    RecordsetGrid *g = grid(QStringLiteral("customers"), QStringLiteral("city"));
    auto *find = dialog<frmFind>();
    PresenterScope presenter;
    presenter->answer(vbOK);
    // The steps are registered before Init, because they run while the dialog is up and end by
    // closing it. The checks after Init see the state it leaves behind.
    whenShown(find, [&] {
        EXPECT_EQ(find->Caption(), QStringLiteral("Results")) << "the owner's caption";
        EXPECT_EQ(find->Owner(), g);
        // The direction is also the index of the button in cmdFind. The cases build on each other:
        // Oslo is the city of customers 1 and 4, so the second search goes from 1 to 4 and the
        // third finds nothing further.
        const struct
        {
            const char *criterion;
            int direction;
            int expectedId;
        } cases[] = {
            {"city = 'Oslo'", 0, 1},
            {"city = 'Oslo'", 2, 4},
            {"city = 'Oslo'", 2, 4}, // none after the last match: the record stays
            {"balance > 50", 3, 5},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.criterion) + " direction " + std::to_string(c.direction));
            find->txtFind->letValue(Variant(QString::fromLatin1(c.criterion)));
            QTest::mouseClick(find->cmdFind[size_t(c.direction)], Qt::LeftButton);
            processEvents();
            EXPECT_EQ(CLng(g->current("id")), c.expectedId);
        }
        EXPECT_EQ(g->finds.size(), 4);
        // Four searches with one miss give three activations.
        EXPECT_EQ(g->activations, 3) << "each record found is shown by the owner";
        // A record with unsaved changes is not searched away from.
        g->Recordset()->Fields().Item(QStringLiteral("city"))->setValue(Variant("Alta"));
        // The unsaved city stops the click before FindRecord, so the list of searches stays at
        // four.
        QTest::mouseClick(find->cmdFind[0], Qt::LeftButton);
        EXPECT_EQ(g->finds.size(), 4);
        g->CancelRecordUpdate();
        QTest::mouseClick(find->cmdClose, Qt::LeftButton);
    });
    find->Init(g);
    EXPECT_EQ(messagesOf(*presenter), QStringList({"Not found"}));
    EXPECT_EQ(find->Owner(), nullptr);
}

// A record that cannot say whether it holds unsaved changes is never taken for clean: the user is shown
// why and no search moves away from it.
TEST_F(OtherOwner, FindShowsAFailedDirtyReadAndDoesNotSearch)
{
    RecordsetGrid *g = grid(QStringLiteral("customers"), QStringLiteral("city"));
    auto *find = dialog<frmFind>();
    ErrorDialogWatcher errors;
    whenShown(find, [&] {
        g->dirtyFails = true;
        find->txtFind->letValue(Variant("city = 'Oslo'"));
        QTest::mouseClick(find->cmdFind[0], Qt::LeftButton);
        processEvents();
        // Switched off before closing, so that a read of Dirty on the way out could not add a
        // second error to the one counted below.
        g->dirtyFails = false;
        QTest::mouseClick(find->cmdClose, Qt::LeftButton);
    });
    const Variant before = g->current("id");
    find->Init(g);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.descriptions.value(0), QStringLiteral("The record cannot be read."));
    EXPECT_TRUE(g->finds.isEmpty());
    EXPECT_EQ(g->current("id"), before);
    EXPECT_FALSE(Err()) << "the dialog took the failure";
}

TEST_F(OtherOwner, FilterAndOrderAreTheOwnersAndOneRequeryAppliesBoth)
{
    RecordsetGrid *g = grid(QStringLiteral("customers"), QStringLiteral("city"));
    auto *filter = dialog<frmFilterOrder>();
    whenShown(filter, [&] {
        EXPECT_EQ(filter->txtFilter->Text(), QString());
        EXPECT_EQ(filter->txtOrder->Text(), QStringLiteral("1")) << "the owner's own order";
        filter->txtFilter->letValue(Variant("city = 'Oslo' OR balance > 50"));
        filter->txtOrder->letValue(Variant("name DESC"));
        // Enabled by hand, so the click does not depend on whether text set from code enables the
        // button.
        filter->cmdOk->setEnabled(true);
        QTest::mouseClick(filter->cmdOk, Qt::LeftButton);
    });
    filter->Init(g);
    EXPECT_EQ(g->Filter(), QStringLiteral("city = 'Oslo' OR balance > 50"));
    // Emil, Dora, Cleo and Anna, by name descending. Dora and Anna match by city, Emil and Cleo by
    // balance, and Bert in Bergen by neither.
    EXPECT_EQ(g->ids(), QStringList({"5", "4", "3", "1"}));

    // A filter the engine refuses is shown with the owner's connection, and the dialog stays open.
    ErrorDialogWatcher errors;
    // The same dialog is opened a second time and must read the owner's order afresh, now the one
    // applied by the first round.
    whenShown(filter, [&] {
        EXPECT_EQ(filter->txtOrder->Text(), QStringLiteral("name DESC"));
        filter->txtFilter->letValue(Variant("no_such_column = 1"));
        filter->cmdOk->setEnabled(true);
        QTest::mouseClick(filter->cmdOk, Qt::LeftButton);
        processEvents();
        EXPECT_TRUE(filter->isVisible());
    });
    filter->Init(g);
    EXPECT_EQ(errors.count(), 1);
    // ApplyFilterAndOrder went back to the earlier filter and order, so the same four records are
    // there.
    EXPECT_EQ(g->ids(), QStringList({"5", "4", "3", "1"}));
}

TEST_F(OtherOwner, TheLookupListWritesTheChosenKeyIntoTheOwnersActiveColumn)
{
    RecordsetGrid *g = grid(QStringLiteral("orders"), QStringLiteral("customer_id"));
    auto list = std::make_shared<ado::Recordset>();
    list->Open(Variant("SELECT id, name FROM customers ORDER BY id"), m_cnn, ado::adOpenStatic,
               ado::adLockReadOnly);
    auto *popup = dialog<frmLstPopup>();
    popup->Init(g, list, Variant(int32_t(2)), QStringLiteral("name"), QStringLiteral("id"));
    processEvents();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->Owner(), g);
    // QRect's bottom is its last pixel row, not the one after it: a cell with its top at 30 and a
    // height of 20 ends at 49, so one more pixel is the first row below it.
    EXPECT_EQ(popup->pos(), g->ActiveCellRect().bottomLeft() + QPoint(0, 1)) << "below the owner's cell";
    EXPECT_EQ(g->buttonBeside, g->ActiveCellRect());
    ASSERT_EQ(popup->lst1->currentRow(), 1) << "opens on the value's row";
    EXPECT_EQ(popup->lst1->currentItem()->text(), QStringLiteral("Bert"));
    // Moves from row 1, Bert, to row 2, the customer with id 3, and that move already makes the
    // choice.
    QTest::keyClick(popup->lst1, Qt::Key_Down);
    processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(CLng(g->current("customer_id")), 3);
    // The key is written into the field but not saved. The edit is left to the owner, and the test
    // cancels it.
    EXPECT_EQ(g->EditModeOf(), ado::adEditInProgress);
    g->CancelRecordUpdate();
}

TEST_F(OtherOwner, TheLookupListShowsAValueTheColumnRefuses)
{
    RecordsetGrid *g = grid(QStringLiteral("orders"), QStringLiteral("customer_id"));
    // Only setValue looks at this flag, so the list still opens normally and the refusal comes
    // with the pick.
    g->column().refuses = true;
    auto list = std::make_shared<ado::Recordset>();
    list->Open(Variant("SELECT id, name FROM customers ORDER BY id"), m_cnn, ado::adOpenStatic,
               ado::adLockReadOnly);
    const Variant before = g->current("customer_id");
    auto *popup = dialog<frmLstPopup>();
    ErrorDialogWatcher errors;
    popup->Init(g, list, Variant(int32_t(2)), QStringLiteral("name"), QStringLiteral("id"));
    processEvents();
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup->lst1, Qt::Key_Down);
    processEvents();
    ASSERT_EQ(errors.count(), 1) << "the pick is not dropped without a word";
    EXPECT_EQ(errors.descriptions.value(0), QStringLiteral("The column refuses the value."));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(g->current("customer_id"), before) << "the record keeps its value";
    // The refusal came before the field was written, so no edit was begun.
    EXPECT_EQ(g->EditModeOf(), ado::adEditNone);
}

TEST_F(OtherOwner, TheZoomBoxWritesEachChangeIntoTheOwnersActiveColumn)
{
    RecordsetGrid *g = grid(QStringLiteral("customers"), QStringLiteral("city"));
    auto *zoom = dialog<frmTxtZoom>();
    zoom->Init(g, g->current("city"));
    QApplication::setActiveWindow(zoom);
    zoom->txt1->setFocus();
    processEvents();
    ASSERT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->pos(), g->ActiveCellRect().bottomLeft() + QPoint(0, 1));
    EXPECT_EQ(zoom->txt1->toPlainText(), QStringLiteral("Oslo"));
    EXPECT_EQ(g->EditModeOf(), ado::adEditNone) << "opening writes nothing";
    // No key confirms the text: the field is checked straight after typing, while the box is still
    // open.
    QTest::keyClicks(zoom->txt1, QStringLiteral(" fjord"));
    EXPECT_EQ(g->current("city"), Variant("Oslo fjord"));
    QTest::keyClick(zoom->txt1, Qt::Key_Escape);
    EXPECT_FALSE(zoom->isVisible());
    EXPECT_EQ(zoom->Owner(), nullptr);
    // The typed text is still an unsaved edit of the record, so it is dropped before the grid
    // goes.
    g->CancelRecordUpdate();
}

#include "OtherOwnerTest.moc"
