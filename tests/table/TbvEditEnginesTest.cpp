// Editing records in a table control on every engine: saving with its events, adding through the
// new-record row and Ctrl+Plus, deleting with two presses, undo, the edit conflict with a second
// connection, a keyless table and a save the engine refuses.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "Presenter.h"
#include "Screen.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>
#include <QFile>

namespace {

// Runs the same editing scenarios against a real table on each engine, comparing three views after
// every action: what the control holds, which events it raised, and what a direct query finds in
// the database. SetUp builds the data, attaches handlers that log the table's events in order, and
// adds a table control that has no source yet; a test then opens a table and edits through
// columns, keys or commands. Tests clear the log just before the step they measure, so setup noise
// stays out of the expected lists. Error dialogs are counted for the whole test, and TearDown
// fails a test that raised one without announcing it.
class TbvEditEngineTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        // The engine's connection has to exist before makeFixture can fill it. Both bases have an
        // m_cnn, so the name must be qualified here and wherever this class uses the engine's
        // connection.
        EngineFixture::SetUp();
        setUpHarness();
        makeFixture(EngineFixture::m_cnn);
        // In place before the control exists, so an error dialog raised by opening a table is
        // counted as well.
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        QObject::connect(m_tbv, &tbv::BeforeUpdate, m_tbv, [this](bool &) { events << "BeforeUpdate"; });
        // The flag is logged with the event, so a list such as "BeforeUpdate", "AfterUpdate False"
        // tells a failed save from a successful one, and from a cancelled save, which logs no
        // AfterUpdate.
        QObject::connect(m_tbv, &tbv::AfterUpdate, m_tbv, [this](bool &ok) {
            events << QStringLiteral("AfterUpdate %1").arg(ok ? "True" : "False");
        });
        QObject::connect(m_tbv, &tbv::NewActiveRecord, m_tbv, [this] { events << "NewActiveRecord"; });
        QObject::connect(m_tbv, &tbv::BeforeDeleteRecord, m_tbv,
                         [this](bool &) { events << "BeforeDeleteRecord"; });
        QObject::connect(m_tbv, &tbv::AfterDeleteRecord, m_tbv, [this](bool &ok) {
            events << QStringLiteral("AfterDeleteRecord %1").arg(ok ? "True" : "False");
        });
    }
    void TearDown() override
    {
        // A test that sets errorsExpected gives up this check for its whole run, so it has to
        // compare errors->count() itself.
        if (!errorsExpected) {
            EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'\n').toStdString();
        }
        // The count is read above, before the watcher goes; the harness and then the engine are
        // taken down in the reverse of the order SetUp used.
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }

    void open(const QString &table)
    {
        // Key order is what lets the tests treat grid row n as the customer with id n, for example
        // row 2 as id 2.
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, table);
        focusGrid(m_form, m_tbv);
    }
    Column *col(const char *name) { return m_tbv->Columns()->Item(Variant(QString::fromLatin1(name))); }
    void key(int keyCode, int shift = 0)
    {
        // Calls the control's key handler directly instead of sending a Qt event, then processes
        // pending events so that deferred work is done before the test looks.
        int16_t k = int16_t(keyCode), s = int16_t(shift);
        m_tbv->HandleKeyDown(k, s);
        processEvents();
    }
    bool save()
    {
        // Starts as False, so a save that returns without setting the flag counts as failed.
        bool ok = false;
        m_tbv->SaveRecord(ok);
        return ok;
    }
    QString serverName(int id)
    {
        const Variant v = scalar(QStringLiteral("SELECT name FROM customers WHERE id = %1").arg(id));
        return v.isNull() || v.isEmpty() ? QStringLiteral("<none>") : CStr(v);
    }
    int serverCount(const char *table)
    {
        return CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))));
    }

    // Names of the raised events, oldest first. It grows until a test clears it.
    QStringList events;
    // Every error dialog is answered; a test lists the ones it expects.
    std::unique_ptr<ErrorDialogWatcher> errors;
    bool errorsExpected = false;
    // As a member it is active from before SetUp until after TearDown, so opening and closing the
    // table are covered too.
    ScopedScriptedPresenter presenter;
};

} // namespace

TEST_P(TbvEditEngineTest, AnEditIsSavedWithItsEvents)
{
    open(QStringLiteral("customers"));
    m_tbv->MoveToGridRow(2);
    col("city")->setValue(Variant("Narvik"));
    EXPECT_TRUE(m_tbv->Dirty());
    // Setting the value may raise events of its own; only those of the save are compared.
    events.clear();
    EXPECT_TRUE(save());
    EXPECT_EQ(events, QStringList({"BeforeUpdate", "AfterUpdate True"}));
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT city FROM customers WHERE id = 2"))),
              QStringLiteral("Narvik"));
    EXPECT_FALSE(m_tbv->Dirty());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button(QStringLiteral("Undo"))->Enabled());

    // A host that cancels BeforeUpdate: nothing written, no AfterUpdate.
    const auto cancel = QObject::connect(m_tbv, &tbv::BeforeUpdate, m_tbv, [](bool &c) { c = true; });
    col("city")->setValue(Variant("Bodø"));
    events.clear();
    EXPECT_FALSE(save());
    EXPECT_EQ(events, QStringList({"BeforeUpdate"}));
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT city FROM customers WHERE id = 2"))),
              QStringLiteral("Narvik"));
    QObject::disconnect(cancel);
}

TEST_P(TbvEditEngineTest, NewRecordsComeFromTheEmptyRowAndCtrlPlus)
{
    open(QStringLiteral("customers"));
    const struct
    {
        const char *how;
        const char *name;
    } cases[] = {{"row", "Fritz"}, {"keys", "Greta"}};
    for (const auto &c : cases) {
        // Read again in each round because the first one leaves its record behind: 5 customers
        // become 6, then 7.
        const int before = serverCount("customers");
        if (QLatin1String(c.how) == QLatin1String("row")) {
            int row = -1;
            // The empty row is found by its key "*1". RowKeys counts from 0 while grid row 0 is
            // the header, so index 5 is grid row 6. Without a match row stays -1 and the assertion
            // below stops the test.
            for (size_t i = 0; i < m_tbv->RowKeys().size(); ++i)
                if (m_tbv->RowKeys()[i] == Variant("*1"))
                    row = int(i) + 1;
            ASSERT_GT(row, 0);
            m_tbv->MoveToGridRow(row);
        } else {
            key(vk::OemPlus, vbCtrlMask);
        }
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd) << c.how;
        // Remembered before the save, since the checks below return to this very row.
        const int row = m_tbv->ActiveGridRow();
        col("name")->setValue(Variant(c.name));
        events.clear();
        EXPECT_TRUE(save()) << c.how;
        EXPECT_EQ(events, QStringList({"BeforeUpdate", "AfterUpdate True", "NewActiveRecord"})) << c.how;
        EXPECT_EQ(serverCount("customers"), before + 1) << c.how;
        // The row keeps the saved record's bookmark: going back to it finds the record.
        const Variant bookmark = m_tbv->RowKeys().at(size_t(row - 1));
        EXPECT_FALSE(m_tbv->IsNewRowMark(bookmark)) << c.how;
        // Leaving the row and coming back makes the control find the record through the stored
        // bookmark instead of relying on still being on it. The id was never typed, so a value
        // there must have come from the engine.
        m_tbv->MoveToGridRow(1);
        m_tbv->MoveToGridRow(row);
        EXPECT_EQ(current(m_tbv, "name"), Variant(c.name)) << c.how;
        EXPECT_FALSE(current(m_tbv, "id").isNull()) << c.how;
    }
}

TEST_P(TbvEditEngineTest, DeletingTakesTwoPresses)
{
    open(QStringLiteral("customers"));
    m_tbv->MoveToGridRow(2);
    // Taken before the first press so that the drop by one can be checked without a fixed number.
    const int32_t count = CLng(m_tbv->RecordCount());
    bool del = true;
    events.clear();
    m_tbv->DeleteOrUndo(del);
    EXPECT_TRUE(m_tbv->DeleteMarked());
    EXPECT_EQ(serverCount("customers"), 5);
    // Set again so that both presses start from the same value, whatever the first call left in
    // it.
    del = true;
    m_tbv->DeleteOrUndo(del);
    // The log was cleared before the first press, so this also proves that marking alone raises
    // none of these events: the single BeforeDeleteRecord belongs to the second press.
    EXPECT_EQ(events, QStringList({"BeforeDeleteRecord", "NewActiveRecord", "AfterDeleteRecord True"}));
    EXPECT_EQ(serverCount("customers"), 4);
    EXPECT_EQ(serverName(2), QStringLiteral("<none>"));
    // The next record moved up into the row; the count shows one less.
    EXPECT_EQ(current(m_tbv, "name"), Variant("Cleo"));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 2);
    EXPECT_EQ(CLng(m_tbv->RecordCount()), count - 1);
    // Compares the text drawn in the grid as well, since the record could be right while the row
    // still showed the deleted customer.
    EXPECT_EQ(gridRow(m_tbv, 2).mid(1, 1), QStringList({"Cleo"}));
}

TEST_P(TbvEditEngineTest, DeletingTheOnlyRecordStartsANewOne)
{
    run(EngineFixture::m_cnn, QStringLiteral("DELETE FROM notes WHERE body = 'two'"));
    // The orders go before the customers that their customer_id names. What remains is the
    // customer with id 1.
    run(EngineFixture::m_cnn, QStringLiteral("DELETE FROM orders"));
    run(EngineFixture::m_cnn, QStringLiteral("DELETE FROM customers WHERE id > 1"));
    open(QStringLiteral("customers"));
    ASSERT_EQ(CLng(m_tbv->RecordCount()), 1);
    for (int press = 0; press < 2; ++press) {
        bool del = true;
        m_tbv->DeleteOrUndo(del);
    }
    EXPECT_EQ(serverCount("customers"), 0);
    // With no record left to move to, the control must end up on a new record, not on none.
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
}

TEST_P(TbvEditEngineTest, UndoTakesBackAFieldThenTheRecord)
{
    open(QStringLiteral("customers"));
    // Makes city the active column, which decides what the first undo takes back, although name
    // was changed first.
    m_tbv->FocusColumn(QString(), col("city")->Index());
    col("name")->setValue(Variant("Anne"));
    col("city")->setValue(Variant("Lund"));
    // The active column first, then the rightmost changed one, then nothing is left.
    m_tbv->UndoEdit();
    EXPECT_EQ(current(m_tbv, "city"), Variant("Oslo"));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anne"));
    m_tbv->UndoEdit();
    // After the second undo only the active column is checked, which must have moved to name; the
    // old value "Anna" and a clean record are required after the third.
    EXPECT_EQ(m_tbv->ActiveColumn()->Index(), col("name")->Index());
    m_tbv->UndoEdit();
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    EXPECT_FALSE(m_tbv->Dirty());

    // Esc on a new record with nothing typed drops it.
    key(vk::Add, vbCtrlMask);
    ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
    key(vk::Escape);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    EXPECT_EQ(serverCount("customers"), 5);
    EXPECT_EQ(serverName(1), QStringLiteral("Anna"));
}

TEST_P(TbvEditEngineTest, AnEditConflictKeepsTheServersRowAndTheTypedValues)
{
    open(QStringLiteral("customers"));
    auto other = connect();
    // Changed after the table read the row, so the control still believes the city is "Oslo" while
    // the database says "Hamar". That difference is what the save has to detect.
    run(other, QStringLiteral("UPDATE customers SET city = 'Hamar' WHERE id = 1"));
    col("city")->setValue(Variant("Voss"));
    events.clear();
    errorsExpected = true;
    EXPECT_FALSE(save());
    processEvents();
    EXPECT_EQ(errors->count(), 1);
    // Unlike a save the host cancels, one the engine turns down does raise AfterUpdate, with
    // False.
    EXPECT_EQ(events, QStringList({"BeforeUpdate", "AfterUpdate False"}));
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT city FROM customers WHERE id = 1"))),
              QStringLiteral("Hamar"));
    EXPECT_EQ(current(m_tbv, "city"), Variant("Voss"));
    EXPECT_TRUE(m_tbv->Dirty());
    other->Close();
}

TEST_P(TbvEditEngineTest, ARefusedSaveKeepsTheValuesAndFindsTheMissingOne)
{
    open(QStringLiteral("orders"));
    const struct
    {
        const char *what;
        int orderNo;
        Variant customer;
    } cases[] = {
        {"NOT NULL", 200, Variant::null()},
        {"key taken", 100, Variant(int32_t(2))},
    };
    for (const auto &c : cases) {
        key(vk::Add, vbCtrlMask);
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd) << c.what;
        col("order_no")->setValue(Variant(int32_t(c.orderNo)));
        if (!c.customer.isNull())
            col("customer_id")->setValue(c.customer);
        col("amount")->setValue(Variant(5.5));
        // The focus is put on a column that is not at fault, so a jump to customer_id can be told
        // from a focus that never moved.
        m_tbv->FocusColumn(QString(), col("amount")->Index());
        errorsExpected = true;
        // The watcher's count runs on across the cases, so each one checks for exactly one more
        // dialog.
        const int shown = errors->count();
        EXPECT_FALSE(save()) << c.what;
        processEvents();
        EXPECT_EQ(errors->count(), shown + 1) << c.what;
        // The typed values stay; the focus goes to the missing value when one is missing.
        EXPECT_EQ(CLng(current(m_tbv, "order_no")), c.orderNo) << c.what;
        EXPECT_EQ(CDbl(current(m_tbv, "amount")), 5.5) << c.what;
        // (A driver that cannot tell that customer_id is required leaves the focus.)
        const bool required = !(col("customer_id")->Field()->Attributes() & ado::adFldIsNullable);
        EXPECT_EQ(m_tbv->ActiveColumn()->Name(),
                  QLatin1String(c.customer.isNull() && required ? "customer_id" : "amount"))
            << c.what;
        EXPECT_EQ(serverCount("orders"), 3) << c.what;
        // Drops the refused record; the next case could not start its own new record from a clean
        // state otherwise.
        m_tbv->setDirty(false);
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone) << c.what;
    }
}

TEST_P(TbvEditEngineTest, PushToSaveShowsAFieldValueTheRecordRefusesAndSavesNothing)
{
    TestFieldControl *name = addFieldControl(m_form, QStringLiteral("txtName"), QStringLiteral("name"));
    open(QStringLiteral("customers"));
    m_tbv->setView(tbv::FormView);
    processEvents();
    // Puts the record into edit with a value that would be acceptable. The later check for "Anna"
    // therefore also shows that "Zed" was not saved in place of the refused Null.
    name->type(Variant("Zed"));
    ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
    m_tbv->setActiveColumn(col("name"));
    // The field now holds what the column will not take: a name is required.
    name->setValue(Variant::null());
    tbt *status = recordStatusButton(m_tbv);
    ASSERT_NE(status, nullptr);
    errorsExpected = true;
    emit status->Click();
    processEvents();
    EXPECT_EQ(errors->count(), 1) << "the user learns why nothing was saved";
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditInProgress);
    EXPECT_EQ(serverName(1), QStringLiteral("Anna"));
    // Mended, the same press saves what the field shows.
    name->setValue(Variant("Zoe"));
    emit status->Click();
    processEvents();
    // Still the one dialog from the first press, so the second save went through without
    // complaint.
    EXPECT_EQ(errors->count(), 1);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    EXPECT_EQ(serverName(1), QStringLiteral("Zoe"));
}

TEST_P(TbvEditEngineTest, AKeylessTableIsReadOnly)
{
    // Such an engine can address a row without a key, so its table would not have to be read-only.
    if (GetParam().rowIdentity)
        GTEST_SKIP() << "finds rows of a keyless table by its own row identity";
    open(QStringLiteral("notes"));
    EXPECT_TRUE(m_tbv->ReadOnly());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button(QStringLiteral("New"))->Enabled());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button(QStringLiteral("Delete"))->Enabled());
    // Nor do the keys of the two commands add, mark or delete anything.
    key(vk::Add, vbCtrlMask);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    // Pressed twice because deleting takes two presses: the first must not mark the record or
    // disable the grid, and the second must not delete it.
    key(vk::Subtract, vbCtrlMask);
    EXPECT_TRUE(m_tbv->GridControl()->isEnabled());
    key(vk::Subtract, vbCtrlMask);
    EXPECT_EQ(serverCount("notes"), 2);
    m_tbv->FocusColumn(QString(), col("body")->Index());
    // The editor still opens on a read-only table, but locked.
    m_tbv->SetCellEditorActive(true);
    ASSERT_TRUE(m_tbv->CellEditorVisible());
    EXPECT_TRUE(m_tbv->CellEditorField()->Locked());
}

// Runs every test above once per entry of engines(). The engine's name becomes part of the test
// name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, TbvEditEngineTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TableHarness, AnAccessFileIsEditedNowhere)
{
    // Works on a copy in the test's own directory, so the shared sample file stays untouched even
    // if an edit did get through.
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy));
    m_cnn = std::make_shared<ado::Connection>();
    m_cnn->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    m_form = newForm();
    m_tbv = addTable(m_form);
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, marked("Order Details"));
    waitForFetch(m_tbv);
    focusGrid(m_form, m_tbv);
    Column *quantity = m_tbv->Columns()->Item(Variant("Quantity"));
    // Kept to show at the end that the value is the same after all the attempts.
    const Variant before = quantity->Value();
    m_tbv->FocusColumn(QString(), quantity->Index());
    m_tbv->SetCellEditorActive(true);
    ASSERT_TRUE(m_tbv->CellEditorVisible());
    EXPECT_TRUE(m_tbv->CellEditorField()->Locked());
    m_tbv->SetCellEditorActive(false);
    // Neither the keys nor the commands change anything.
    const int beeps = BeepCount();
    // One beep is expected for each of the two keys. Marking a record for deletion beeps too, so
    // the count alone does not prove a refusal; the edit mode and DeleteMarked are checked for
    // that.
    for (int keyCode : {vk::OemPlus, vk::OemMinus}) {
        int16_t k = int16_t(keyCode), s = vbCtrlMask;
        m_tbv->HandleKeyDown(k, s);
    }
    EXPECT_EQ(BeepCount(), beeps + 2);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    EXPECT_FALSE(m_tbv->DeleteMarked());
    EXPECT_EQ(quantity->Value(), before);
}
