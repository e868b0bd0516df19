// Editing in a table control over a SQLite file: the cell editor (the library's txt) set up per column,
// values written through SetColumnValue and shown through FormatColumnValue, FocusColumn, the keys, and
// type-ahead and the missing lookup form.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "FormLocator.h"
#include "KeyCodes.h"
#include "LateBinding.h"
#include "Locale.h"
#include "Presenter.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "TableHarness.h"
#include "TbvFinding.h"
#include "Toolbar.h"
#include "frmAbout.h"
#include "frmLstPopup.h"
#include "frmTxtZoom.h"
#include "tbt.h"
#include "txt.h"
#include "vsc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

class TbvEditingTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable(40);
        m_tbv->setDisplayAll(true);
        QObject::connect(m_tbv, &tbv::BeforeCellEditorEnter, m_tbv, [this](bool &fCancel) {
            events << QStringLiteral("BeforeCellEditorEnter");
            fCancel = cancelEnter;
        });
        QObject::connect(m_tbv, &tbv::AfterCellEditorExit, m_tbv,
                         [this] { events << QStringLiteral("AfterCellEditorExit"); });
    }

    void open(const QString &from)
    {
        openTable(m_tbv, from);
        focusTable();
    }
    void focusTable() { focusGrid(m_form, m_tbv); }
    Column *col(const char *name) { return m_tbv->Columns()->Item(Variant(QString::fromLatin1(name))); }
    // Makes the column active and opens the cell edit on it.
    void edit(const char *name)
    {
        m_tbv->SetCellEditorActive(false);
        m_tbv->FocusColumn(QString(), col(name)->Index());
        m_tbv->SetCellEditorActive(true);
    }
    void key(int keyCode, int shift = 0)
    {
        int16_t k = int16_t(keyCode), s = int16_t(shift);
        m_tbv->HandleKeyDown(k, s);
        processEvents();
    }
    // customer_id of the open orders becomes a lookup column showing the customers' names.
    void lookUpCustomers()
    {
        Form *lookupForm = newForm(QStringLiteral("frmCustomers"));
        tbv *customers = addTable(lookupForm, QStringLiteral("tbvCustomers"));
        customers->setDisplayAll(true);
        openTable(customers, QStringLiteral("customers"));
        Column *customer = col("customer_id");
        customer->setForeignFormName(QStringLiteral("frmCustomers"));
        customer->setForeignTbvName(QStringLiteral("tbvCustomers"));
        customer->setForeignFieldName(QStringLiteral("id"));
        customer->setForeignDisplayFieldName(QStringLiteral("name"));
        FormLocator::instance().registerConnection(
            m_cnn.get(), [lookupForm](const QString &name) -> QObject * {
                return name == QLatin1String("frmCustomers") ? lookupForm : nullptr;
            });
        m_tbv->LoadCurrentValues();
        focusTable();
    }
    txt *editor() { return m_tbv->CellEditorField(); }
    // The user types a text into the open editor, as the input reports it.
    void type(const QString &text)
    {
        QWidget *box = editor()->textBox();
        editor()->setSelStart(0);
        editor()->setSelLength(32767);
        QTest::keyClicks(box, text);
        processEvents();
    }

    QStringList events;
    bool cancelEnter = false;
};

} // namespace

TEST_F(TbvEditingTest, TheEditorIsSetUpFromTheCellsColumn)
{
    open(QStringLiteral("customers"));
    const struct
    {
        const char *column;
        int32_t varType;
        bool nullAllowed;
        bool locked;
        int alignment;
        const char *format;
        const char *text;
    } cases[] = {
        {"name", vbString, false, false, 0, "", "Anna"},
        {"city", vbString, true, false, 0, "", "Oslo"},
        // A scale of 2 edits with two fixed decimals, right-aligned.
        {"balance", vbDecimal, true, false, 1, "0.00", "10.50"},
    };
    for (const auto &c : cases) {
        edit(c.column);
        ASSERT_TRUE(m_tbv->CellEditorVisible()) << c.column;
        txt *e = editor();
        EXPECT_EQ(e->VarType(), c.varType) << c.column;
        EXPECT_EQ(e->NullAllowed(), c.nullAllowed) << c.column;
        EXPECT_EQ(e->Locked(), c.locked) << c.column;
        EXPECT_EQ(e->Alignment(), c.alignment) << c.column;
        EXPECT_EQ(e->DataFormat()->Format(), QString::fromLatin1(c.format)) << c.column;
        EXPECT_EQ(e->Text(), QString::fromLatin1(c.text)) << c.column;
        // The whole text is selected, and the editor sits two pixels narrower than the cell.
        EXPECT_EQ(e->SelLength(), e->Text().size()) << c.column;
        EXPECT_NEAR(m_tbv->CellEditor()->Width(), m_tbv->GridControl()->CellWidth() - pixelsToTwipsX(2),
                    pixelsToTwipsX(1))
            << c.column;
        EXPECT_FALSE(m_tbv->ComboButtonControl()->isVisible()) << c.column;
    }
    // The editor is made once and kept.
    Extender *first = m_tbv->CellEditor();
    edit("name");
    EXPECT_EQ(m_tbv->CellEditor(), first);
    EXPECT_EQ(first->Name(), QStringLiteral("txtEdi"));
}

TEST_F(TbvEditingTest, AReadOnlyColumnOpensALockedEditorAndLeavingWritesNothing)
{
    open(QStringLiteral("customers"));
    col("city")->setReadOnly(true);
    edit("city");
    ASSERT_TRUE(m_tbv->CellEditorVisible());
    EXPECT_TRUE(editor()->Locked());
    editor()->setText(QStringLiteral("Paris"));
    m_tbv->SetCellEditorActive(false);
    EXPECT_EQ(current(m_tbv, "city"), Variant("Oslo"));
    EXPECT_FALSE(m_tbv->Dirty());
}

TEST_F(TbvEditingTest, ACheckBoxCellGetsNoEditorButTogglesWhenWritable)
{
    open(QStringLiteral("orders"));
    edit("shipped");
    EXPECT_TRUE(m_tbv->IsCellEditing());
    EXPECT_FALSE(m_tbv->CellEditorVisible());
    EXPECT_TRUE(m_tbv->CheckCellEditable());
    col("shipped")->setReadOnly(true);
    edit("shipped");
    EXPECT_FALSE(m_tbv->CheckCellEditable());
}

TEST_F(TbvEditingTest, EveryEnterIsFollowedByOneExitEvenWhenTheHostCancels)
{
    open(QStringLiteral("customers"));
    m_tbv->SetCellEditorActive(false);
    for (bool cancel : {false, true}) {
        events.clear();
        cancelEnter = cancel;
        m_tbv->FocusColumn(QString(), col("name")->Index());
        m_tbv->SetCellEditorActive(true);
        EXPECT_TRUE(m_tbv->IsCellEditing());
        EXPECT_EQ(m_tbv->CellEditorVisible(), !cancel);
        m_tbv->SetCellEditorActive(false);
        m_tbv->SetCellEditorActive(false);
        EXPECT_EQ(events, QStringList({"BeforeCellEditorEnter", "AfterCellEditorExit"})) << cancel;
    }
    // The record-marker column opens no edit.
    events.clear();
    cancelEnter = false;
    m_tbv->GridControl()->setCol(0);
    m_tbv->SetCellEditorActive(true);
    EXPECT_FALSE(m_tbv->IsCellEditing());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TbvEditingTest, TypingWritesThroughAndAnUnreadableEntryKeepsTheUserInTheCell)
{
    open(QStringLiteral("customers"));
    edit("city");
    type(QStringLiteral("Bod"));
    // Every keystroke reaches the record: it counts as changed from the first one.
    EXPECT_EQ(current(m_tbv, "city"), Variant("Bod"));
    EXPECT_TRUE(m_tbv->Dirty());
    EXPECT_TRUE(m_tbv->ToolbarControl()->button(QStringLiteral("Undo"))->Enabled());

    edit("balance");
    const double balance = CDbl(current(m_tbv, "balance"));
    // What can be read is written as it is typed; a text that does not read whole leaves the value the
    // cell had, never the last part that did read ("1.2" on the way to "1.2.3").
    type(QStringLiteral("1.2"));
    EXPECT_EQ(CDbl(current(m_tbv, "balance")), 1.2);
    type(QStringLiteral("1.2.3"));
    EXPECT_EQ(CDbl(current(m_tbv, "balance")), balance);
    // Leaving refuses the entry: the edit stays open on the cell and nothing more is written.
    ScopedScriptedPresenter presenter;
    int16_t k = int16_t(vk::Down), s = 0;
    EXPECT_ANY_THROW(m_tbv->HandleKeyDown(k, s));
    EXPECT_TRUE(m_tbv->CellEditorVisible());
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(CDbl(current(m_tbv, "balance")), balance);
    type(QStringLiteral("12.25"));
    key(vk::Down);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 2);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Bert"));
}

TEST_F(TbvEditingTest, SetColumnValueKeepsTheMarkersCountAndNewRowInStep)
{
    open(QStringLiteral("customers"));
    ToolbarButton *undo = m_tbv->ToolbarControl()->button(QStringLiteral("Undo"));
    Column *name = col("name");

    // The value the column holds: nothing changes but the field is written.
    name->setValue(Variant("Anna"));
    EXPECT_FALSE(undo->Enabled());
    EXPECT_FALSE(m_tbv->Dirty());

    // A refused Null: an error, and no marker, count, row or Undo changes.
    EXPECT_COM_ERROR(name->setValue(Variant::null()), int32_t(0x80040E21u));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    EXPECT_FALSE(undo->Enabled());

    // The first value of a new record: its row becomes a record row with a new empty row below, and
    // the count goes up once.
    m_tbv->SetCellEditorActive(false);
    m_tbv->AddNewRecord();
    const int row = m_tbv->ActiveGridRow();
    const int rows = m_tbv->GridControl()->Rows();
    const int32_t count = CLng(m_tbv->RecordCount());
    EXPECT_COM_ERROR(name->setValue(Variant::null()), int32_t(0x80040E21u));
    EXPECT_EQ(CLng(m_tbv->RecordCount()), count);
    EXPECT_FALSE(undo->Enabled());
    name->setValue(Variant("Fritz"));
    col("city")->setValue(Variant("Molde"));
    EXPECT_EQ(CLng(m_tbv->RecordCount()), count + 1);
    EXPECT_EQ(m_tbv->GridControl()->Rows(), rows + 1);
    EXPECT_EQ(m_tbv->RowKeys().at(size_t(row)), Variant("*1"));
    EXPECT_TRUE(undo->Enabled());
}

TEST_F(TbvEditingTest, AnEmptyValueTheFieldRefusesPassesWithoutTheDialog)
{
    m_tbv->setSqlSelect(QStringLiteral("id, name, upper(name) AS shout"));
    open(QStringLiteral("customers"));
    Column *shout = col("shout");
    ErrorDialogWatcher errors; // answers Abort
    shout->setValue(Variant());
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(current(m_tbv, "shout"), Variant("ANNA"));
    // Any other value the field refuses is the user's to decide on.
    shout->setValue(Variant("LOUD"));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(current(m_tbv, "shout"), Variant("ANNA"));
}

TEST_F(TbvEditingTest, FormatColumnValueFollowsTheHostAndTheFormat)
{
    open(QStringLiteral("customers"));
    Column *balance = col("balance");
    QObject::connect(m_tbv, &tbv::FormatValue, m_tbv, [](int16_t, Variant &v, ado::Recordset *) {
        if (v.vt() == vbString && v.stringValue() == QLatin1String("host"))
            v = Variant(7.5);
    });
    auto formatted = [&](const Variant &in, const std::function<void(StdDataFormat &)> &setUp) {
        auto format = std::make_shared<StdDataFormat>();
        setUp(*format);
        balance->setDataFormat(format);
        Variant v = in;
        m_tbv->FormatColumnValue(balance, v, m_tbv->Recordset().get());
        return v;
    };
    const auto general = [](StdDataFormat &) {};
    const auto options = [](StdDataFormat &f) {
        f.setType(1);
        f.setFormat(QStringLiteral("Options(\"one\", 1, \"two\", 2)"));
    };
    const auto boolean = [](StdDataFormat &f) {
        f.setType(5);
        f.setTrueValue(Variant("Y"));
        f.setFalseValue(Variant("N"));
    };
    const struct
    {
        const char *locale;
        Variant in;
        std::function<void(StdDataFormat &)> setUp;
        Variant out;
    } cases[] = {
        // The field's scale gives the decimals, after the host rewrote the value.
        {"en_US", Variant(2.5), general, Variant("2.50")},
        {"de_DE", Variant(2.5), general, Variant("2,50")},
        {"en_US", Variant("host"), general, Variant("7.50")},
        {"en_US", Variant(Currency::fromScaled(105000)), general, Variant("$10.50")},
        {"de_DE", Variant(Currency::fromScaled(105000)), general, Variant(QStringLiteral("10,50\u00a0€"))},
        {"en_US", Variant(2), options, Variant("two")},
        {"en_US", Variant(3), options, Variant(3)},
        {"en_US", Variant("Y"), boolean, Variant(true)},
        {"en_US", Variant("N"), boolean, Variant(false)},
        {"en_US", Variant::null(), boolean, Variant::null()},
        {"en_US", Variant("x"), boolean, Variant::null()},
    };
    for (const auto &c : cases) {
        ScopedUserLocale locale{QLocale(QString::fromLatin1(c.locale))};
        EXPECT_EQ(formatted(c.in, c.setUp), c.out) << c.locale << " " << CStr(c.in).toStdString();
    }
}

TEST_F(TbvEditingTest, FocusColumnTakesAnIndexAndNeverAName)
{
    open(QStringLiteral("customers"));
    EXPECT_COM_ERROR(m_tbv->FocusColumn(QStringLiteral("city"), 0), 5);
    m_tbv->FocusColumn(QString(), int16_t(3 - 10000));
    EXPECT_EQ(m_tbv->ActiveColumn()->Index(), 3);
    EXPECT_EQ(m_tbv->GridControl()->Col(), 3);
    // An index outside the columns leaves the active column.
    m_tbv->FocusColumn(QString(), 99);
    EXPECT_EQ(m_tbv->ActiveColumn()->Index(), 3);
}

TEST_F(TbvEditingTest, KeysMoveBetweenEditableCellsAndRecords)
{
    open(QStringLiteral("customers"));
    // id is read-only and city hidden: the walk steps over both.
    col("id")->setReadOnly(true);
    col("city")->setWidth(0);
    const int name = col("name")->Index(), balance = col("balance")->Index();
    edit("name");
    const struct
    {
        int keyCode;
        int shift;
        bool caretAtEnd; // else the whole text is selected
        int column;
        int row;
    } steps[] = {
        {vk::Right, 0, false, balance, 1},            // over the hidden city
        {vk::Right, 0, true, balance, 1},             // the last column: stays
        {vk::Left, 0, false, name, 1},                // from the last column, back over city
        {vk::Left, 0, false, name, 1},                // id is read-only: name is the first
        {vk::End, 0, true, balance, 1},               // the caret at the end: End moves
        {vk::Return, 0, false, name, 2},              // Enter after the last column wraps
        {vk::Return, vbShiftMask, false, balance, 1}, // Shift+Enter before the first wraps back
        {vk::Down, 0, false, balance, 2},
        {vk::Return, vbCtrlMask, false, name, 3}, // first column of the next record
        {vk::Up, 0, false, name, 2},
        {vk::Home, vbCtrlMask, false, name, 1},
    };
    for (const auto &s : steps) {
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        if (s.caretAtEnd)
            editor()->setSelStart(int32_t(editor()->Text().size()));
        else
            editor()->setSelLength(32767);
        key(s.keyCode, s.shift);
        EXPECT_EQ(m_tbv->ActiveColumn()->Index(), s.column) << s.keyCode << "+" << s.shift;
        EXPECT_EQ(m_tbv->ActiveGridRow(), s.row) << s.keyCode << "+" << s.shift;
    }

    // With the caret inside the text, Left, Right, Home and End move the caret only.
    editor()->setSelStart(1);
    for (int k : {vk::Right, vk::Left, vk::End, vk::Home}) {
        editor()->setSelStart(1);
        key(k);
        EXPECT_EQ(m_tbv->ActiveColumn()->Index(), name) << k;
        EXPECT_EQ(m_tbv->ActiveGridRow(), 1) << k;
    }
}

TEST_F(TbvEditingTest, AMoveWhoseSaveIsRefusedKeepsTheUserOnTheRecord)
{
    open(QStringLiteral("customers"));
    QObject::connect(m_tbv, &tbv::BeforeUpdate, m_tbv, [](bool &fCancel) { fCancel = true; });
    const struct
    {
        int keyCode;
        const char *column;
        const char *typed;
    } cases[] = {
        {vk::Down, "city", "Hamar"},
        // Enter after the last column has moved the column before the record move fails.
        {vk::Return, "balance", "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        edit(c.column);
        type(QString::fromLatin1(c.typed));
        ASSERT_TRUE(m_tbv->Dirty());
        key(c.keyCode);
        EXPECT_EQ(CLng(current(m_tbv, "id")), 1);
        EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
        EXPECT_EQ(m_tbv->GridControl()->Row(), 1);
        // The active column is the grid's, and the edit is open on it.
        ASSERT_TRUE(m_tbv->ActiveColumn());
        EXPECT_EQ(m_tbv->GridControl()->Col(), m_tbv->ActiveColumn()->Index());
        EXPECT_TRUE(m_tbv->IsCellEditing());
        EXPECT_EQ(CStr(current(m_tbv, c.column)), QString::fromLatin1(c.typed));
        m_tbv->setDirty(false);
    }
}

TEST_F(TbvEditingTest, AMoveThatScrolledBeforeItsSaveWasRefusedLeavesTheGridOnTheRecord)
{
    // Down from the last row shown scrolls the records first; the grid's cell must follow the record
    // back when the save then fails.
    open(QStringLiteral("big"));
    const int last = m_tbv->GridControl()->Rows() - 2;
    ASSERT_GT(last, 1);
    edit("label");
    for (int i = 1; i < last; ++i)
        key(vk::Down);
    ASSERT_EQ(m_tbv->ActiveGridRow(), last);
    const int32_t id = CLng(current(m_tbv, "id"));
    int asks = 0;
    QObject::connect(m_tbv, &tbv::BeforeUpdate, m_tbv, [&asks](bool &fCancel) {
        fCancel = true;
        ++asks;
    });
    type(QStringLiteral("changed"));
    key(vk::Down);
    EXPECT_EQ(CLng(current(m_tbv, "id")), id);
    // The save is asked for once: bringing the grid back in line does not try it again.
    EXPECT_EQ(asks, 1);
    FlexGrid *grid = m_tbv->GridControl();
    EXPECT_EQ(grid->Row(), m_tbv->ActiveGridRow());
    EXPECT_EQ(grid->TextMatrix(grid->Row(), col("id")->Index()), QString::number(id));
    EXPECT_EQ(CStr(current(m_tbv, "label")), QStringLiteral("changed"));
}

TEST_F(TbvEditingTest, TheScrollerClampsRowMoves)
{
    open(QStringLiteral("big"));
    ::vsc *scroller = m_tbv->RecordScroller();
    FlexGrid *grid = m_tbv->GridControl();
    edit("label");
    key(vk::End, vbCtrlMask);
    EXPECT_EQ(scroller->Value(), scroller->Max());
    key(vk::Home, vbCtrlMask);
    EXPECT_EQ(scroller->Value(), scroller->Min());
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
    // Up on the first grid row at the scroller's start stays there.
    key(vk::Up);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(1)));
    // Page Down near the end scrolls as far as the scroller goes and moves the rest inside the grid.
    for (int i = 0; i < 6; ++i)
        key(vk::Next);
    EXPECT_EQ(scroller->Value(), scroller->Max());
    EXPECT_EQ(m_tbv->ActiveGridRow(), grid->Rows() - 1);
}

TEST_F(TbvEditingTest, ANewRecordStartedFromTheRecordMarkerStartsInItsFirstEditableColumn)
{
    open(QStringLiteral("customers"));
    // The key is the engine's to number: the first column the user can type into is the name.
    col("id")->setReadOnly(true);
    const struct
    {
        const char *from;
        bool marker;
        const char *startsIn;
    } cases[] = {
        {"the record marker of a row", true, "name"},
        {"a cell of a row", false, "city"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        edit("city");
        if (c.marker) {
            clickCell(m_tbv, 2, 0);
            ASSERT_EQ(m_tbv->GridControl()->Col(), 0);
        }
        key(vk::OemPlus, vbCtrlMask);
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
        EXPECT_EQ(m_tbv->ActiveColumn(), col(c.startsIn));
        EXPECT_EQ(m_tbv->GridControl()->Col(), col(c.startsIn)->Index());
        EXPECT_TRUE(m_tbv->CellEditorVisible());
        key(vk::Escape);
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    }
}

TEST_F(TbvEditingTest, CommandKeysAndAMarkedRecord)
{
    open(QStringLiteral("customers"));
    edit("name");
    const int beeps = BeepCount();
    // Ctrl with the main keyboard's minus marks the record; arrows then do nothing.
    key(vk::OemMinus, vbCtrlMask);
    EXPECT_TRUE(m_tbv->DeleteMarked());
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_FALSE(m_tbv->IsCellEditing());
    key(vk::Down);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_FALSE(m_tbv->IsCellEditing());
    // Esc takes the mark away.
    key(vk::Escape);
    EXPECT_FALSE(m_tbv->DeleteMarked());
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    // Ctrl with the keypad's plus starts a new record.
    key(vk::Add, vbCtrlMask);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
    key(vk::Escape);
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
    // Keys that reach the control itself take the same way.
    QTest::keyClick(m_tbv, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_TRUE(m_tbv->DeleteMarked());
    QTest::keyClick(m_tbv, Qt::Key_Escape);
    EXPECT_FALSE(m_tbv->DeleteMarked());
}

TEST_F(TbvEditingTest, DeleteWithoutARecordsetMarksAndDeletesNothing)
{
    // A control that was never bound, and one whose source could not be opened.
    int beforeDelete = 0;
    QObject::connect(m_tbv, &tbv::BeforeDeleteRecord, m_tbv, [&](bool &) { ++beforeDelete; });
    ScopedScriptedPresenter presenter;
    ErrorDialogWatcher errors;
    for (const char *source : {"", "no_such_table"}) {
        SCOPED_TRACE(source);
        if (*source) {
            try {
                openTable(m_tbv, QString::fromLatin1(source));
            } catch (const ComError &) {
                // The failed open is the host's to handle; the control stays without a recordset.
            }
            processEvents();
        }
        ASSERT_EQ(m_tbv->Recordset(), nullptr);
        const int beeps = BeepCount();
        for (int press = 0; press < 2; ++press) {
            m_tbv->ToolbarControl()->button(QStringLiteral("Delete"))->action()->trigger();
            key(vk::OemMinus, vbCtrlMask);
        }
        EXPECT_FALSE(m_tbv->DeleteMarked());
        EXPECT_EQ(beforeDelete, 0);
        EXPECT_GE(BeepCount(), beeps + 2);
        EXPECT_EQ(errors.count(), 0) << errors.descriptions.join(u'\n').toStdString();
    }
}

TEST_F(TbvEditingTest, ACommandThatCannotBeDoneOnTheRecordSaysWhy)
{
    // Each case: a key whose work fails on the record; the user is told once and keeps the record, and
    // nothing of a failed save reaches the file.
    TestAdapter adapter;
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        int keyCode;
        int shift;
        int editMode; // what the record is left in; -1: a source that does not open leaves none
    } cases[] = {
        {"F5 on a source that does not open", [this] { m_tbv->setSqlFrom(QStringLiteral("no_such_table")); },
         vk::F5, 0, -1},
        {"a save the host's adapter does not hand its values to",
         [&] {
             edit("city");
             type(QStringLiteral("Hamar"));
             adapter.failPull = true;
         },
         vk::Down, 0, ado::adEditInProgress},
        {"a new record the host's adapter does not hand its values to", [&] { adapter.failPull = true; },
         vk::Add, vbCtrlMask, ado::adEditNone},
    };
    ScopedScriptedPresenter presenter;
    ErrorDialogWatcher errors;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        adapter.failPull = false;
        m_tbv->setRecordCount(
            Variant(SafeArray::fromList({Variant("tbvDotnet"), Variant::fromUnownedObject(&adapter)})));
        open(QStringLiteral("customers"));
        const QStringList cities = fileColumn("SELECT city FROM customers ORDER BY id");
        c.arrange();
        const int shown = errors.count();
        key(c.keyCode, c.shift);
        EXPECT_EQ(errors.count(), shown + 1);
        EXPECT_EQ(m_tbv->EditModeOf(), c.editMode);
        if (c.editMode >= 0) {
            EXPECT_EQ(CLng(current(m_tbv, "id")), 1);
        }
        EXPECT_EQ(fileColumn("SELECT city FROM customers ORDER BY id"), cities);
        adapter.failPull = false;
        m_tbv->setDirty(false);
        m_tbv->setSqlFrom(QStringLiteral("customers"));
    }
}

TEST_F(TbvEditingTest, TheControlShowsTheLibrarysAboutBox)
{
    QString caption;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *about = qobject_cast<frmAbout *>(w); about && about->isVisible()) {
                caption = about->Caption();
                about->cmdOK->click();
            }
    });
    closer.start(5);
    // Bound late by name, as a host calls it.
    invoke(m_tbv, QStringLiteral("AboutBox"));
    EXPECT_EQ(caption, QStringLiteral("About fernquill Tb2"));
}

TEST_F(TbvEditingTest, KeysMapFromQtWithTheirKeypadCodes)
{
    const struct
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int vk;
    } cases[] = {
        {Qt::Key_Plus, Qt::NoModifier, vk::OemPlus},       {Qt::Key_Equal, Qt::NoModifier, vk::OemPlus},
        {Qt::Key_Plus, Qt::KeypadModifier, vk::Add},       {Qt::Key_Minus, Qt::NoModifier, vk::OemMinus},
        {Qt::Key_Minus, Qt::KeypadModifier, vk::Subtract}, {Qt::Key_F12, Qt::NoModifier, vk::F12},
    };
    for (const auto &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.qtKey, c.modifiers);
        EXPECT_EQ(vkFromKeyEvent(&e), c.vk) << c.qtKey;
    }
}

TEST_F(TbvEditingTest, ARefreshOfTheValuesGivesTheOpenEditorTheLookupsNewText)
{
    open(QStringLiteral("orders"));
    lookUpCustomers();
    tbv *customers = col("customer_id")->GetForeignTbv();
    ASSERT_TRUE(customers);
    // A control of the host's on the same form, which a host's button would be.
    TestFieldControl *hosts =
        addFieldControl(m_form, QStringLiteral("txtHost"), QString(), QStringLiteral("none"));
    const struct
    {
        const char *focus;
        bool onHostsControl;
        const char *name;
    } cases[] = {{"in the table control", false, "Anna K"}, {"on the host's control", true, "Anna L"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        focusTable();
        edit("customer_id");
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        ASSERT_EQ(current(m_tbv, "customer_id"), Variant(int32_t(1)));
        if (c.onHostsControl) {
            hosts->setFocus();
            processEvents();
        }
        // The customer renamed in the lookup's own window; the host asks for the values again.
        std::shared_ptr<ado::Recordset> rs = customers->Recordset();
        rs->MoveFirst();
        rs->Fields().Item(QStringLiteral("name"))->setValue(Variant(QString::fromLatin1(c.name)));
        rs->Update();
        m_tbv->Refresh(3);
        processEvents();
        EXPECT_TRUE(m_tbv->IsCellEditing());
        EXPECT_TRUE(m_tbv->CellEditorVisible());
        EXPECT_EQ(editor()->Text(), QString::fromLatin1(c.name));
        EXPECT_EQ(col("customer_id")->DisplayValue(), Variant(QString::fromLatin1(c.name)));
        EXPECT_FALSE(m_tbv->Dirty()) << "showing the new text writes nothing";
    }
}

TEST_F(TbvEditingTest, TypeAheadCompletesFromTheLookupAndBeepsOtherwise)
{
    open(QStringLiteral("orders"));
    lookUpCustomers();
    ASSERT_TRUE(col("customer_id")->GetForeignTbv());
    edit("customer_id");
    ASSERT_TRUE(m_tbv->ComboButtonControl()->isVisible());
    // Every order has a customer: an emptied cell is no key.
    EXPECT_FALSE(editor()->NullAllowed());
    EXPECT_EQ(editor()->Text(), QStringLiteral("Anna"));

    const auto typeAhead = [&](const QString &text) {
        editor()->setText(text);
        int16_t k = 'X', s = 0;
        emit editor()->KeyUp(k, s);
    };
    const struct
    {
        const char *typed;
        const char *text;
        int beeps;
    } cases[] = {
        {"d", "Dora", 0},                   // completed, the rest selected
        {"cl", "Cleo", 0}, {"zz", "zz", 1}, // nothing begins with it
        {"zz", "zz", 0},                    // the same text is not searched again
        {"*", "*", 1},                      // a wildcard matches only itself
        {"%", "%", 1},
    };
    for (const auto &c : cases) {
        const int beeps = BeepCount();
        typeAhead(QString::fromLatin1(c.typed));
        EXPECT_EQ(editor()->Text(), QString::fromLatin1(c.text)) << c.typed;
        EXPECT_EQ(BeepCount() - beeps, c.beeps) << c.typed;
        if (!c.beeps) {
            EXPECT_EQ(editor()->SelStart(), int(strlen(c.typed))) << c.typed;
        }
    }
    // The completed name is the record's key in the column.
    typeAhead(QStringLiteral("em"));
    EXPECT_EQ(CLng(current(m_tbv, "customer_id")), 5);

    // F4 opens the list; pressed again it closes it, and the next opening uses the same list.
    const auto openLists = [] {
        QList<frmLstPopup *> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<frmLstPopup *>(w); p && p->isVisible())
                open << p;
        return open;
    };
    key(vk::F4);
    ASSERT_EQ(openLists().size(), 1);
    frmLstPopup *list = openLists().first();
    EXPECT_EQ(list->Owner(), m_tbv.data());
    key(vk::F4);
    EXPECT_TRUE(openLists().isEmpty());
    key(vk::Down, vbAltMask);
    EXPECT_EQ(openLists(), QList<frmLstPopup *>({list}));
    key(vk::F4);
    // The drop-down button pressed while the list is open: the press takes the focus from the list, yet
    // the list stays for the click, which closes it rather than opening it again.
    key(vk::F4);
    ASSERT_EQ(openLists(), QList<frmLstPopup *>({list}));
    QApplication::setActiveWindow(list);
    list->lst1->setFocus();
    processEvents();
    tbt *button = m_tbv->ComboButtonControl();
    QTest::mousePress(button, Qt::LeftButton);
    focusGrid(m_form, m_tbv);
    EXPECT_EQ(openLists(), QList<frmLstPopup *>({list}));
    QTest::mouseRelease(button, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(openLists().isEmpty());
    FormLocator::instance().unregisterConnection(m_cnn.get());
}

// A name no customer has names no key: while it is typed the order keeps its customer, and leaving the
// cell refuses it by name and keeps the person there; Esc gives the name back.
TEST_F(TbvEditingTest, ALookupTextThatNoRecordShowsIsRefusedByNameAndTheKeyStays)
{
    open(QStringLiteral("orders"));
    lookUpCustomers();
    edit("customer_id");
    const Variant customer = current(m_tbv, "customer_id");
    ASSERT_EQ(editor()->Text(), QStringLiteral("Anna"));
    type(QStringLiteral("Zed"));
    EXPECT_EQ(current(m_tbv, "customer_id"), customer);
    {
        ScopedScriptedPresenter presenter;
        int16_t k = int16_t(vk::Down), s = 0;
        EXPECT_ANY_THROW(m_tbv->HandleKeyDown(k, s));
        processEvents();
        processEvents();
        ASSERT_EQ(presenter->asked().size(), 1u);
        EXPECT_EQ(
            presenter->asked().front().prompt,
            QStringLiteral("\"Zed\" is not in the list.\n\nCorrect it, or press Esc to put back the value "
                           "it had."));
    }
    EXPECT_TRUE(m_tbv->CellEditorVisible());
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_EQ(editor()->Text(), QStringLiteral("Zed"));
    EXPECT_EQ(current(m_tbv, "customer_id"), customer);
    key(vk::Escape);
    EXPECT_EQ(editor()->Text(), QStringLiteral("Anna"));
    // A name of the list is the key of its customer.
    type(QStringLiteral("Cleo"));
    key(vk::Down);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 2);
    key(vk::Up);
    EXPECT_EQ(CLng(current(m_tbv, "customer_id")), 3);
    FormLocator::instance().unregisterConnection(m_cnn.get());
}

TEST_F(TbvEditingTest, AMissingLookupFormIsReportedWithHelp)
{
    open(QStringLiteral("orders"));
    col("customer_id")->setForeignFormName(QStringLiteral("frmNowhere"));
    edit("customer_id");
    // Edited like a plain column, with the drop-down button and a narrower editor.
    ASSERT_TRUE(m_tbv->ComboButtonControl()->isVisible());
    EXPECT_LT(m_tbv->CellEditor()->Width(), m_tbv->GridControl()->CellWidth() - pixelsToTwipsX(2));
    ScopedScriptedPresenter presenter;
    presenter->answer(vbOK);
    key(vk::F4);
    ASSERT_EQ(presenter->asked().size(), 1u);
    const MessageBoxRequest &m = presenter->lastMessage();
    EXPECT_TRUE(m.prompt.contains(QStringLiteral("frmNowhere")));
    EXPECT_EQ(m.title, QStringLiteral("fTb Popup"));
    EXPECT_TRUE(m.hasHelpButton());
    EXPECT_EQ(m.helpContext, 10001);
}

TEST_F(TbvEditingTest, TheZoomBoxOpensOnlyForTexts)
{
    open(QStringLiteral("customers"));
    const auto openBoxes = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmTxtZoom *>(w) && w->isVisible())
                ++n;
        return n;
    };
    edit("balance");
    key(vk::F4);
    EXPECT_EQ(openBoxes(), 0);
    edit("city");
    key(vk::F4);
    EXPECT_EQ(openBoxes(), 1);
    key(vk::F4);
    EXPECT_EQ(openBoxes(), 0);
}

TEST_F(TbvEditingTest, AFormViewTextFieldWritesThroughItsColumn)
{
    m_tbv->setFormLayout(7);
    open(QStringLiteral("customers"));
    m_tbv->setView(tbv::FormView);
    processEvents();
    Column *city = col("city");
    Extender *e = city->BoundControl();
    ASSERT_NE(e, nullptr);
    auto *field = qobject_cast<txt *>(e->object());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->Joined());
    EXPECT_EQ(field->Text(), QStringLiteral("Oslo"));

    // A committed edit reaches the record through the column and is checked by the host.
    QList<int16_t> validated;
    QObject::connect(m_tbv, &tbv::ValidateValue, m_tbv, [&](int16_t intCol, bool &) { validated << intCol; });
    e->SetFocus();
    processEvents();
    field->textBox()->setFocus();
    QTest::keyClicks(field->textBox(), QStringLiteral("Hamar"));
    field->CommitValue();
    EXPECT_EQ(current(m_tbv, "city"), Variant("Hamar"));
    EXPECT_EQ(validated, QList<int16_t>({city->Index()}));
    EXPECT_TRUE(m_tbv->Dirty());

    // Undo through the field host puts the record's value back into the field.
    m_tbv->UndoEdit();
    EXPECT_EQ(current(m_tbv, "city"), Variant("Oslo"));
    EXPECT_EQ(field->Text(), QStringLiteral("Oslo"));
}

TEST_F(TbvEditingTest, AFieldControlFindsTheTableAgainThroughItsWindow)
{
    open(QStringLiteral("customers"));
    const Hwnd window = m_tbv->UserControlHwnd();
    ASSERT_NE(window, 0);
    EXPECT_EQ(basWeakReference::TbvFromHwnd(window), m_tbv.data());
}
