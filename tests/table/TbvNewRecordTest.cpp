// New records on every engine: a new record is written only once the user gave it a value and leaves it,
// wherever its row lies; it starts empty whatever the field controls showed before. Around them, as the
// user meets the grid: an entry that does not read, refused once per click with the real message box,
// and rows deleted and added, after which every row shows the record it stands for; new records saved at
// the end of a grid that scrolls; a save the engine refuses, told once per attempt.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "MessageBoxWatcher.h"
#include "Presenter.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "txt.h"
#include "vsc.h"

#include <QApplication>
#include <QTest>

namespace {

class TbvNewRecordTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        const Engine &e = GetParam();
        if (e.server)
            run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS many"));
        // More rows than the grid shows, every field but the key nullable.
        run(EngineFixture::m_cnn,
            QStringLiteral("CREATE TABLE many (id %1, label %2, amount INTEGER)").arg(e.autoKey, e.textType));
        QStringList rows;
        for (int i = 1; i <= 40; ++i)
            rows << QStringLiteral("('row %1', %1)").arg(i);
        run(EngineFixture::m_cnn,
            QStringLiteral("INSERT INTO many (label, amount) VALUES %1").arg(rows.join(QLatin1String(", "))));
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        openInKeyOrder(m_tbv, EngineFixture::m_cnn, QStringLiteral("many"));
        focusTable();
    }
    void TearDown() override
    {
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'\n').toStdString();
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }
    void focusTable() { focusGrid(m_form, m_tbv); }
    Column *col(const char *name) { return m_tbv->Columns()->Item(Variant(QString::fromLatin1(name))); }
    void click(const char *button)
    {
        m_tbv->ToolbarControl()->button(QString::fromLatin1(button))->action()->trigger();
        processEvents();
    }
    void typeInCell(const char *column, const QString &text)
    {
        m_tbv->FocusColumn(QString(), col(column)->Index());
        m_tbv->SetCellEditorActive(true);
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        auto *box = qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox());
        box->selectAll();
        QTest::keyClicks(box, text);
        processEvents();
    }
    int serverCount() { return CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM many"))); }
    FlexGrid *grid() const { return m_tbv->GridControl(); }
    void clickCell(int row, const char *column)
    {
        TableHarnessBase::clickCell(m_tbv, row, col(column)->Index());
    }
    QLineEdit *editorBox() { return qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox()); }
    // What the user sees of the rows: from the record the scroller stands on, the records in their
    // order, then the empty new-record row; the cell editor shown only while a cell is edited, and then
    // over the current record's row. `typed` is the text of a new record not saved yet.
    void expectRowsShowTheirRecords(const QString &typed = {})
    {
        QStringList server;
        const std::shared_ptr<ado::Recordset> rs =
            EngineFixture::m_cnn->Execute(QStringLiteral("SELECT label FROM many ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            server << CStr(rs->Fields().Item(0)->Value());
        if (!typed.isEmpty())
            server << typed;
        server << QString();
        QStringList shown;
        for (int row = grid()->FixedRows(); row < grid()->Rows(); ++row)
            shown << grid()->TextMatrix(row, col("label")->Index());
        EXPECT_EQ(shown, server.mid(m_tbv->RecordScroller()->Value() - 1, shown.size()));
        QWidget *editor = m_tbv->CellEditor() ? m_tbv->CellEditor()->widget() : nullptr;
        if (!m_tbv->IsCellEditing()) {
            EXPECT_TRUE(!editor || !editor->isVisible()) << "an editor stays drawn after its edit closed";
            return;
        }
        ASSERT_TRUE(editor && editor->isVisible());
        const QRect cell(grid()->viewport()->mapTo(editor->parentWidget(),
                                                   cellCentre(m_tbv, m_tbv->ActiveGridRow(), grid()->Col())),
                         QSize(1, 1));
        EXPECT_TRUE(editor->geometry().intersects(cell)) << "the editor lies over another row";
    }
    QString serverRow(const char *label)
    {
        const auto text = [&](const char *column) {
            const Variant v = scalar(QStringLiteral("SELECT %1 FROM many WHERE label = '%2'")
                                         .arg(QString::fromLatin1(column), QString::fromLatin1(label)));
            return v.isNull() ? QStringLiteral("<null>") : CStr(v);
        };
        return text("label") + u'|' + text("amount");
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
    ScopedScriptedPresenter presenter;
};

} // namespace

TEST_P(TbvNewRecordTest, ANewRecordIsWrittenOnlyOnceTheUserGaveItAValue)
{
    const struct
    {
        const char *how;
        const char *view;
        std::function<void()> start;
    } cases[] = {
        {"toolbar New", "Grid", [this] { click("New"); }},
        {"Ctrl+Plus", "Grid",
         [this] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier); }},
        {"toolbar New", "Form", [this] { click("New"); }},
        {"the scroller's end", "Form",
         [this] { m_tbv->RecordScroller()->setValue(m_tbv->RecordScroller()->Max()); }},
    };
    int expected = serverCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " in " + c.view + " view");
        focusTable();
        click(c.view);
        if (m_tbv->View() == tbv::GridView)
            m_tbv->MoveToGridRow(1);
        else
            m_tbv->RecordScroller()->setValue(1);
        processEvents();
        c.start();
        processEvents();
        // A new record, and nothing written for it yet.
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
        EXPECT_EQ(serverCount(), expected);
        EXPECT_FALSE(m_tbv->Dirty());
        // Left without a value: it is dropped.
        m_tbv->setDirty(false);
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
        EXPECT_EQ(serverCount(), expected);
    }
    // Given a value and left, it is written, once.
    click("Grid");
    focusTable();
    click("New");
    typeInCell("label", QStringLiteral("typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    processEvents();
    EXPECT_EQ(serverCount(), ++expected);
    EXPECT_EQ(serverRow("typed"), QStringLiteral("typed|<null>"));
}

TEST_P(TbvNewRecordTest, ANewRecordStartsEmptyAfterTheFormView)
{
    // The form view's fields showed row 2; back in grid view a new record is typed and a second one
    // started, which collects the fields' values first.
    m_tbv->MoveToGridRow(2);
    click("Form");
    click("Grid");
    focusTable();
    click("New");
    typeInCell("label", QStringLiteral("fresh"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
    EXPECT_EQ(serverCount(), 41);
    EXPECT_EQ(serverRow("fresh"), QStringLiteral("fresh|<null>"));
    EXPECT_EQ(serverRow("row 2"), QStringLiteral("row 2|2"));
    m_tbv->setDirty(false);
}

// A name typed where a number goes, then a click on another cell: each click is one refusal, told once
// with the text as typed, and keeps the user in the cell with it. Esc puts the cell's value from before
// back and the next click lets the user go where they clicked; nothing reached the table.
TEST_P(TbvNewRecordTest, AnEntryThatDoesNotReadIsToldOncePerClick)
{
    const int count = serverCount();
    click("New");
    typeInCell("amount", QStringLiteral("Anna"));
    const int row = m_tbv->ActiveGridRow();
    MessageBoxWatcher boxes;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        clickCell(2, "label");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return boxes.shown() == attempt && !m_tbv->CellEditorField()->Refusing(); }, 5000))
            << "click " << attempt;
        EXPECT_EQ(m_tbv->ActiveGridRow(), row) << "click " << attempt;
    }
    processEvents();
    EXPECT_EQ(boxes.shown(), 3) << "a box opened again as it closed";
    EXPECT_EQ(boxes.titles.front(), QStringLiteral("Illegal Input"));
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("\"Anna\" is not")))
        << boxes.texts.front().toStdString();
    ASSERT_TRUE(m_tbv->CellEditorVisible());
    EXPECT_EQ(m_tbv->CellEditorField()->Text(), QStringLiteral("Anna"));
    EXPECT_TRUE(m_tbv->CellEditor()->widget()->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    processEvents();
    // Esc gave the new record up: the rows may show other records now.
    const QString target = grid()->TextMatrix(2, col("label")->Index());
    clickCell(2, "label");
    processEvents();
    EXPECT_FALSE(boxes.overflowed());
    EXPECT_EQ(boxes.shown(), 3);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 2);
    EXPECT_EQ(current(m_tbv, QStringLiteral("label")), Variant(target));
    EXPECT_EQ(serverCount(), count);
}

// A deleted record's row closes up: the rows above stay, the record after it moves up into its row (which
// stays the current one) and the last line takes the next record; the last record deleted makes the one
// above it current. New records typed and saved take their place at the end. After each step every row
// shows the record it stands for and the editor is where the edit is.
TEST_P(TbvNewRecordTest, RowsShowTheirRecordsAfterDeletingAndAdding)
{
    m_tbv->RecordScroller()->setValue(5);
    processEvents();
    const struct
    {
        const char *how;
        int row;
        std::function<void()> press;
    } deletes[] = {
        {"toolbar Delete", 4, [this] { click("Delete"); }},
        {"Ctrl+Minus", 2,
         [this] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::ControlModifier); }},
    };
    int count = serverCount();
    for (const auto &d : deletes) {
        SCOPED_TRACE(d.how);
        clickCell(d.row, "label");
        const QString next = grid()->TextMatrix(d.row + 1, col("label")->Index());
        d.press();
        d.press();
        EXPECT_EQ(serverCount(), --count);
        EXPECT_EQ(m_tbv->RecordScroller()->Value(), 5) << "the rows above moved";
        EXPECT_EQ(m_tbv->ActiveGridRow(), d.row);
        EXPECT_EQ(current(m_tbv, QStringLiteral("label")), Variant(next));
        expectRowsShowTheirRecords();
    }

    // The last record: the one above it becomes current.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    processEvents();
    const int last = m_tbv->ActiveGridRow();
    const QString above = grid()->TextMatrix(last - 1, col("label")->Index());
    click("Delete");
    click("Delete");
    EXPECT_EQ(serverCount(), --count);
    EXPECT_EQ(m_tbv->ActiveGridRow(), last - 1);
    EXPECT_EQ(current(m_tbv, QStringLiteral("label")), Variant(above));
    expectRowsShowTheirRecords();

    // New records, saved by a key and by a click.
    const struct
    {
        const char *label;
        std::function<void()> leave;
    } adds[] = {
        {"by Up", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }},
        {"by a click", [this] { clickCell(2, "label"); }},
    };
    for (const auto &a : adds) {
        SCOPED_TRACE(a.label);
        focusTable();
        click("New");
        expectRowsShowTheirRecords();
        EXPECT_EQ(m_tbv->CellEditorField()->Text(), QString()) << "the new row shows a value";
        QTest::keyClicks(editorBox(), QString::fromLatin1(a.label));
        processEvents();
        expectRowsShowTheirRecords(QString::fromLatin1(a.label));
        a.leave();
        processEvents();
        EXPECT_EQ(serverCount(), ++count);
        expectRowsShowTheirRecords();
    }
}

// The new record's row clicked at the end of a grid that scrolls, a label typed, and the record saved in
// each way a user saves it: the rows above stay in place, each showing its record, and the last one
// added is deleted again.
TEST_P(TbvNewRecordTest, ANewRecordClickedAtTheEndIsSavedInEachWayWithTheRowsAboveInPlace)
{
    ASSERT_LT(grid()->Rows() - grid()->FixedRows(), serverCount()) << "the grid must scroll";
    const struct
    {
        const char *label;
        std::function<void()> leave;
    } saves[] = {
        {"by Up", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); }},
        {"by Down", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); }},
        // Past the last column to the next row's first.
        {"by Enter",
         [] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {"by a click above", [this] { clickOverCell(m_tbv, 3, col("label")->Index()); }},
        // In grid view the row's marker is the record-status button: a click selects the row and saves.
        {"by its marker", [this] { clickOverCell(m_tbv, grid()->Row(), 0); }},
    };
    int count = serverCount();
    for (const auto &s : saves) {
        SCOPED_TRACE(s.label);
        focusTable();
        click("New");
        clickOverCell(m_tbv, grid()->Row(), col("label")->Index());
        ASSERT_EQ(m_tbv->EditModeOf(), ado::adEditAdd) << "the click left the new record";
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(s.label));
        processEvents();
        expectRowsShowTheirRecords(QString::fromLatin1(s.label));
        s.leave();
        processEvents();
        EXPECT_EQ(serverCount(), ++count);
        EXPECT_EQ(serverRow(s.label), QString::fromLatin1(s.label) + QStringLiteral("|<null>"));
        expectRowsShowTheirRecords();
    }

    int row = grid()->FixedRows();
    while (row < grid()->Rows() &&
           grid()->TextMatrix(row, col("label")->Index()) != QStringLiteral("by its marker"))
        ++row;
    ASSERT_LT(row, grid()->Rows());
    clickOverCell(m_tbv, row, col("label")->Index());
    click("Delete");
    click("Delete");
    EXPECT_EQ(serverCount(), --count);
    EXPECT_EQ(serverRow("by its marker"), QStringLiteral("<null>|<null>"));
    expectRowsShowTheirRecords();
}

// A change the engine refuses as the record is saved (a label another record has, under a unique index)
// is told once for each attempt to leave it, and the user stays on the record with the change kept.
TEST_P(TbvNewRecordTest, ASaveTheEngineRefusesIsToldOncePerAttempt)
{
    run(EngineFixture::m_cnn, QStringLiteral("CREATE UNIQUE INDEX many_label ON many (label)"));
    m_tbv->Refresh();
    waitForFetch(m_tbv);
    focusTable();
    const struct
    {
        const char *how;
        std::function<void()> leave;
    } attempts[] = {
        {"a click on another row", [this] { clickCell(5, "label"); }},
        {"a second click there", [this] { clickCell(5, "label"); }},
        // The row's marker selects the whole row as well.
        {"a click on another row's marker", [this] { clickOverCell(m_tbv, 6, 0); }},
        // The box took the activation; the desktop gives it back to the form as it closes.
        {"a key down",
         [this] {
             focusTable();
             QTest::keyClick(grid(), Qt::Key_Down);
         }},
    };
    clickCell(3, "label");
    typeInCell("label", QStringLiteral("row 1"));
    int told = 0;
    for (const auto &a : attempts) {
        SCOPED_TRACE(a.how);
        a.leave();
        processEvents();
        EXPECT_EQ(errors->count(), ++told) << errors->descriptions.join(u'\n').toStdString();
        EXPECT_EQ(m_tbv->ActiveGridRow(), 3);
        EXPECT_EQ(current(m_tbv, QStringLiteral("label")), Variant(QStringLiteral("row 1")));
        told = errors->count();
    }
    EXPECT_EQ(serverRow("row 3"), QStringLiteral("row 3|3"));
    // The change dropped (Undo takes back the cell the editor is on, then the record), the user goes on.
    click("Undo");
    click("Undo");
    clickCell(5, "label");
    EXPECT_EQ(m_tbv->ActiveGridRow(), 5);
    EXPECT_EQ(errors->count(), told);
    errors->titles.clear();
    errors->descriptions.clear();
    errors->buttons.clear();
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvNewRecordTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
