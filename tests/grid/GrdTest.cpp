// The typed grid as the user works in it on the offscreen platform: the cell editor opening where the
// current cell goes, its keys, writing through to the cell, check toggling and new rows.
#include "grd.h"
#include "TestSupport.h"

#include "ComError.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "Locale.h"
#include "MessageBoxWatcher.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "opt.h"
#include "txt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct GridFixture : ::testing::Test
{
    GridFixture()
    {
        window.resize(600, 300);
        grid = new grd(&window, kind());
        grid->setGeometry(0, 0, 600, 300);
        QObject::connect(grid, &grd::Change, [this] { ++changes; });
        QObject::connect(grid, &grd::AfterAddNew, [this] { ++addNews; });
    }
    virtual grd::Kind kind() const { return grd::Full; }
    void show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    // A click in the middle of the grid's cell at logical row and column.
    void clickCell(int row, int col)
    {
        FlexGrid *g = grid->flexGrid();
        const int gr = grid->core().gridRow(row), gc = grid->core().gridCol(col);
        const int savedRow = g->Row(), savedCol = g->Col();
        Q_UNUSED(savedRow)
        Q_UNUSED(savedCol)
        int x = 0;
        for (int c = g->LeftCol(); c < gc; ++c)
            x += twipsToPixelsX(g->ColWidth(c));
        for (int c = 0; c < g->FixedCols(); ++c)
            x += twipsToPixelsX(g->ColWidth(c));
        int y = 0;
        for (int r = 0; r < gr; ++r)
            y += twipsToPixelsY(g->RowHeight(r));
        QTest::mouseClick(
            g->viewport(), Qt::LeftButton, {},
            QPoint(x + twipsToPixelsX(g->ColWidth(gc)) / 2, y + twipsToPixelsY(g->RowHeight(gr)) / 2));
    }
    QWidget window;
    grd *grid = nullptr;
    int changes = 0;
    int addNews = 0;
};

} // namespace

TEST_F(GridFixture, EditorOpensOnTheCurrentCellAndWritesThrough)
{
    ScopedUserLocale locale(enUS);
    grid->setCols(2);
    grid->setRows(2);
    grid->setVarType(2, vbLong);
    grid->letValue(1, 1, QStringLiteral("alpha"));
    grid->letValue(1, 2, int32_t(5));
    show();
    grid->setRow(1);
    grid->setCol(1);
    ASSERT_TRUE(grid->editorOpen());
    txt *editor = grid->cellEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Text(), "alpha");
    EXPECT_EQ(editor->SelLength(), 5) << "the whole text is selected";

    QTest::keyClicks(editor->textBox(), "beta");
    EXPECT_EQ(grid->Text(1, 1), "beta") << "every change reaches the cell at once";
    EXPECT_GT(changes, 0);

    // Tab commits and moves one column right; the editor takes the column's type.
    QTest::keyClick(editor->textBox(), Qt::Key_Tab);
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(grid->Value(1, 1), Variant(QStringLiteral("beta")));
    EXPECT_EQ(editor->VarType(), vbLong);
    EXPECT_EQ(editor->Text(), "5");
}

// A window just shown, its grid without the focus: a click on the current cell opens the editor there and
// the keys typed land in the cell.
TEST_F(GridFixture, AClickOnTheCurrentCellOfAnUnfocusedGridOpensTheEditor)
{
    auto *other = new QLineEdit(&window);
    other->setGeometry(0, 280, 100, 20);
    grid->setGeometry(0, 0, 600, 270);
    grid->setCols(2);
    grid->setRows(2);
    show();
    other->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->Row(), 1);
    ASSERT_EQ(grid->col(), 1);
    ASSERT_FALSE(grid->editorOpen());
    clickCell(1, 1);
    ASSERT_TRUE(grid->editorOpen());
    QTest::keyClicks(QApplication::focusWidget(), "typed");
    EXPECT_EQ(grid->Text(1, 1), "typed");
}

TEST_F(GridFixture, EditorKeysMoveOnlyWhereTheyMay)
{
    grid->setCols(3);
    grid->setRows(3);
    grid->letValue(2, 2, QStringLiteral("hello"));
    show();
    grid->setRow(2);
    grid->setCol(2);
    txt *editor = grid->cellEditor();
    ASSERT_TRUE(editor->isVisible());

    // A partly selected text keeps Left and Right inside the editor.
    editor->setSelStart(2);
    editor->setSelLength(0);
    QTest::keyClick(editor->textBox(), Qt::Key_Left);
    EXPECT_EQ(grid->col(), 2);
    EXPECT_EQ(editor->SelStart(), 1);

    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row, col;
    } cases[] = {
        {Qt::Key_Right, {}, 2, 3},
        {Qt::Key_Right, {}, 2, 3}, // no column beyond the last
        {Qt::Key_Tab, Qt::ShiftModifier, 2, 2},
        {Qt::Key_Left, {}, 2, 1},
        {Qt::Key_Left, {}, 2, 1}, // grid column 0 is the first data column
        {Qt::Key_Up, {}, 1, 1},
        {Qt::Key_Up, {}, 1, 1}, // never into the caption row
        {Qt::Key_Down, {}, 2, 1},
        {Qt::Key_Down, {}, 3, 1},
        {Qt::Key_Down, {}, 3, 1},
    };
    for (const auto &c : cases) {
        grid->cellEditor()->setSelStart(0);
        grid->cellEditor()->setSelLength(32767);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(grid->Row(), c.row) << int(c.key);
        EXPECT_EQ(grid->col(), c.col) << int(c.key);
    }
}

// An entry a typed cell cannot take, and the person leaving the cell by a click on another cell, by Tab
// and by an arrow: each attempt is told once, after which the editor is still open on the cell with the
// text as typed and the grid's current cell is the edited one; Esc gives the cell its text back. The
// editor and the grid never hand the focus to and fro: a click used to end the program.
TEST_F(GridFixture, AnEntryTheCellCannotTakeIsToldOncePerAttemptAndKeepsTheCell)
{
    ScopedUserLocale locale(enUS);
    // A column after the date's, for Tab to go to.
    grid->setCols(4);
    grid->setRows(3);
    grid->setVarType(2, vbLong);
    grid->setNullAllowed(2, true);
    grid->setVarType(3, varTypeDate);
    grid->letValue(1, 2, int32_t(30));
    grid->letValue(1, 3, Variant::date(oleDateFromParts(QDate(2024, 2, 29), QTime())));
    show();
    const struct
    {
        int col;
        const char *typed;
        const char *said;
    } cases[] = {
        {2, "abc", "\"abc\" is not a whole number."},
        {2, "1234567890123456789012345678901234567890",
         "\"1234567890123456789012345678901234567890\" is out of range: a whole number from -2,147,483,648 "
         "to 2,147,483,647 is expected."},
        {3, "2024-02-31", "\"2024-02-31\" is not a date."},
    };
    MessageBoxWatcher boxes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        clickCell(1, c.col);
        ASSERT_TRUE(grid->editorOpen());
        const QString before = grid->Text(1, c.col);
        txt *editor = grid->cellEditor();
        editor->setSelStart(0);
        editor->setSelLength(32767);
        QTest::keyClicks(editor->textBox(), QString::fromLatin1(c.typed));
        const int told = boxes.shown();
        const std::function<void()> leaves[] = {
            [&] { clickCell(1, 1); },
            [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); },
            [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); },
        };
        int attempt = 0;
        for (const auto &leave : leaves) {
            ++attempt;
            leave();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return boxes.shown() == told + attempt && !editor->Refusing(); }, 5000))
                << "attempt " << attempt;
            EXPECT_EQ(boxes.texts.last(),
                      QString::fromLatin1(c.said) +
                          QStringLiteral("\n\nCorrect it, or press Esc to put back the value it had."));
            EXPECT_EQ(std::make_pair(grid->Row(), grid->col()), std::make_pair(1, c.col)) << attempt;
            EXPECT_TRUE(grid->editorOpen()) << attempt;
            EXPECT_EQ(editor->Text(), QString::fromLatin1(c.typed)) << attempt;
            EXPECT_TRUE(editor->isAncestorOf(QApplication::focusWidget())) << attempt;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(grid->Text(1, c.col), before);
        EXPECT_EQ(editor->Text(), before);
        // Now the cell lets the person go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(grid->Row(), 2);
        EXPECT_EQ(boxes.shown(), told + 3);
    }
    EXPECT_FALSE(boxes.overflowed());
    EXPECT_EQ(grid->Value(1, 2), Variant(int32_t(30)));

    // An empty entry where the column may hold Null is taken.
    clickCell(1, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    clickCell(1, 1);
    EXPECT_EQ(grid->col(), 1);
    EXPECT_TRUE(grid->Value(1, 2).isNull());
}

TEST_F(GridFixture, ACheckCellTogglesWithClicks)
{
    const struct
    {
        bool nullAllowed;
        std::vector<Variant> after;
    } cases[] = {
        {true, {false, true, Variant::null(), false}},
        {false, {true, false, true}},
    };
    show();
    for (const auto &c : cases) {
        grid->setCols(2);
        grid->setVarType(2, vbBoolean);
        grid->setNullAllowed(2, c.nullAllowed);
        grid->setRows(1);
        grid->letValue(1, 2, c.nullAllowed ? Variant::null() : Variant(false));
        grid->setRow(1);
        grid->setCol(1);
        changes = 0;
        for (size_t i = 0; i < c.after.size(); ++i) {
            clickCell(1, 2);
            EXPECT_EQ(grid->Value(1, 2), c.after[i]) << "nullable " << c.nullAllowed << " click " << i;
        }
        EXPECT_EQ(changes, int(c.after.size()));
        EXPECT_FALSE(grid->cellEditor()->isVisible()) << "a check cell shows no text editor";
    }
    // A read-only Boolean cell does not toggle.
    grid->setReadOnly(2, true);
    grid->setCol(1);
    const Variant before = grid->Value(1, 2);
    clickCell(1, 2);
    EXPECT_EQ(grid->Value(1, 2), before);
}

// A column whose data format lists its values is edited by choosing from the list (or typing a
// choice's caption): the cell shows the caption and gives the value, and the next column's editor is a
// text box again.
TEST_F(GridFixture, AnOptionListColumnIsEditedByItsChoices)
{
    ScopedUserLocale locale(enUS);
    grid->setCols(3);
    grid->setRows(2);
    grid->setVarType(2, vbLong);
    grid->setNullAllowed(2, true);
    auto list = std::make_shared<StdDataFormat>();
    list->setType(StdDataFormat::fmtCustom);
    list->setFormat(QStringLiteral("Options(\"Text\",202,\"Long\",3,\"Memo\",203,\"AutoNumber\",0)"));
    grid->setDataFormat(2, list);
    grid->setVarType(3, vbLong);
    grid->letValue(2, 2, int32_t(203));
    show();
    ASSERT_EQ(grid->Text(2, 2), "Memo");

    grid->setRow(1);
    grid->setCol(2);
    txt *editor = grid->cellEditor();
    ASSERT_TRUE(editor->optionGroup() && editor->optionGroup()->isVisible()) << "the list is offered";
    auto *combo = editor->optionGroup()->findChild<QComboBox *>();
    ASSERT_TRUE(combo && combo->isVisible());
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(1), "Long");
    EXPECT_EQ(editor->Text(), "") << "an empty cell offers no choice (not the one of value 0)";

    QTest::keyClicks(QApplication::focusWidget(), "Lo");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(grid->col(), 3);
    EXPECT_EQ(grid->Text(1, 2), "Long");
    EXPECT_EQ(grid->Value(1, 2), Variant(int32_t(3)));
    EXPECT_GT(changes, 0);

    // The next column takes a number in a text box.
    ASSERT_TRUE(editor->textBox() && editor->textBox()->isVisible());
    QTest::keyClicks(QApplication::focusWidget(), "12");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(grid->Value(1, 3), Variant(int32_t(12)));

    // A cell with a value opens on its choice; choosing another from the list's own keys changes it.
    grid->setCol(2);
    ASSERT_EQ(grid->Row(), 2);
    EXPECT_EQ(editor->Text(), "Memo");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(grid->Text(2, 2), "Long");
    EXPECT_EQ(grid->Value(2, 2), Variant(int32_t(3)));
}

// The keyboard's way to tick a box, and a double-click that steps it once, as one click does.
TEST_F(GridFixture, ACheckCellStepsWithSpaceAndOnceWithADoubleClick)
{
    grid->setCols(2);
    grid->setVarType(2, vbBoolean);
    grid->setRows(2);
    grid->letValue(1, 2, false);
    grid->letValue(2, 2, false);
    show();
    grid->setRow(1);
    grid->setCol(2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(grid->Value(1, 2), Variant(true));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(grid->Value(1, 2), Variant(false));
    EXPECT_EQ(changes, 2);

    // A double-click on another row's box: its first click enters and steps it, the rest of the gesture
    // does not step it back.
    FlexGrid *g = grid->flexGrid();
    int x = 0;
    for (int c = 0; c < grid->core().gridCol(2); ++c)
        x += twipsToPixelsX(g->ColWidth(c));
    int y = 0;
    for (int r = 0; r < grid->core().gridRow(2); ++r)
        y += twipsToPixelsY(g->RowHeight(r));
    const QPoint at(x + twipsToPixelsX(g->ColWidth(grid->core().gridCol(2))) / 2,
                    y + twipsToPixelsY(g->RowHeight(grid->core().gridRow(2))) / 2);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Value(2, 2), Variant(true));
    EXPECT_EQ(grid->Value(1, 2), Variant(false));
    // A double-click the grid hears alone (no click before it) steps the box too.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(grid->Value(2, 2), Variant(false));
}

TEST_F(GridFixture, NewRowsAndTheEditorGuard)
{
    grid->setCols(2);
    grid->setRows(2);
    grid->letValue(1, 1, QStringLiteral("first"));
    grid->letValue(2, 1, QStringLiteral("second"));
    show();
    grid->AppendRow();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->col(), 1);
    EXPECT_EQ(addNews, 1);

    grid->setRow(2);
    grid->InsertRow();
    EXPECT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Text(2, 1), "");
    EXPECT_EQ(grid->Text(3, 1), "second");
    EXPECT_EQ(addNews, 2);

    grid->DeleteRow();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Text(2, 1), "second");

    // A handler that cancels keeps the editor closed.
    QObject::connect(grid, &grd::BeforeCellEditorEnter, [](bool &cancel) { cancel = true; });
    grid->setRow(1);
    EXPECT_FALSE(grid->editorOpen());
    EXPECT_FALSE(grid->cellEditor()->isVisible());
}

TEST(ReducedGrid, MovesOnKeyReleaseAndNeverIntoCaptions)
{
    QWidget window;
    window.resize(400, 200);
    grd grid(&window, grd::Reduced);
    grid.setGeometry(0, 0, 400, 200);
    grid.setCaptionCol(true);
    grid.setCols(2);
    grid.setRows(1);
    grid.letValue(1, 1, QStringLiteral("12"));
    window.show();
    QApplication::setActiveWindow(&window);
    grid.setRow(1);
    grid.setCol(2);
    ASSERT_TRUE(grid.plainEditor()->isVisible());
    EXPECT_EQ(grid.cellEditor(), nullptr);
    // Left moves even with nothing selected, but not into the caption column.
    grid.plainEditor()->setCursorPosition(0);
    QTest::keyClick(grid.plainEditor(), Qt::Key_Left);
    EXPECT_EQ(grid.col(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(grid.col(), 1);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    EXPECT_EQ(grid.Value(1, 1), Variant(QStringLiteral("x"))) << "a data cell's value is its text";
}
