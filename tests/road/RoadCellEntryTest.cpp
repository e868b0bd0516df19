// Entries a cell cannot take, typed by a person into every typed cell of the table designer and of table
// windows on SQLite, PostgreSQL and MariaDB: letters, huge numbers, impossible dates and empty text,
// the cell left by a click, Tab and Enter. Every attempt to leave that the cell refuses brings one
// message naming what was typed; after it the person is back in the cell with their text, Esc gives the
// cell's value back, and nothing refused reaches the database. The program lives through all of it.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// The designer's Type cell tells a name that is no type of the database under its own title.
const char *const kNoTypeTitle = "Type";
// The forty digits last: a cell that takes them widens its column.
const char *const kEntries[] = {"abc", "1e999", "31.02.2024", "2024-02-31", "", kForty};

enum class Leave { Click, Tab, Enter };
const Leave kLeaves[] = {Leave::Click, Leave::Tab, Leave::Enter};

const char *leaveName(Leave how)
{
    return how == Leave::Click ? "click" : how == Leave::Tab ? "Tab" : "Enter";
}

// What a typed cell takes: every entry, none of them, or every one but the forty digits (a number of
// its own kind that is no number of the type: an engine's floating or exact number holds it).
enum class Takes { All, None, TheFortyDigits };

bool refused(Takes takes, const char *entry)
{
    return takes == Takes::None || (takes == Takes::TheFortyDigits && entry != kForty);
}

class RoadCellEntryTest : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        answerAlways(QStringLiteral("OK"), QString::fromLatin1(kRefusedTitle));
        answerAlways(QStringLiteral("OK"), QStringLiteral("is not a type of this database"));
        // A value that reads but that the column will not take is told in the library's error dialog,
        // with the field's own message.
        boxes().plan({QStringLiteral("fernquill Tb2"),
                      {},
                      {},
                      [](QWidget *box) { clickButton(box, QStringLiteral("OK")); },
                      true});
    }
    // The refusals told: by the cell's editor, or by the error dialog for a value the column refused.
    int refusals(bool byEditorOnly = false)
    {
        return int(std::count_if(boxes().seen().begin(), boxes().seen().end(), [&](const SeenBox &b) {
            return b.title == QLatin1String(kRefusedTitle) || b.title == QLatin1String(kNoTypeTitle) ||
                   (!byEditorOnly && b.kind == QLatin1String("frmError"));
        }));
    }

    // Types `entry` over the whole text of the cell and leaves it `how`, to `elsewhere` for a click;
    // `leaves` tells whether that way leaves a cell of this grid at all, `text` whether the cell is
    // edited as text (not a list that completes what is typed, nor a check box). A refused entry brings
    // one message and keeps the person in the cell with their text, where Esc gives the cell's text back;
    // a taken one lets them go (the cell is then left as the road goes on).
    void attempt(FlexGrid *g, int row, int col, const char *entry, Leave how, bool refuse, bool leaves,
                 bool text, std::pair<int, int> elsewhere)
    {
        SCOPED_TRACE(QStringLiteral("%1 into %2,%3, left by %4")
                         .arg(QString::fromLatin1(entry))
                         .arg(row)
                         .arg(col)
                         .arg(QString::fromLatin1(leaveName(how)))
                         .toStdString());
        clickCell(g, row, col);
        const auto shown = [&] { return text ? focusedLineText() : g->TextMatrix(row, col); };
        const QString before = shown();
        key(Qt::Key_A, Qt::ControlModifier);
        if (*entry)
            type(QString::fromLatin1(entry));
        else
            key(Qt::Key_Delete);
        const int told = refusals();
        const int toldByEditor = refusals(true);
        const int seen = int(boxes().seen().size());
        if (how == Leave::Click)
            clickCell(g, elsewhere.first, elsewhere.second);
        else
            key(how == Leave::Tab ? Qt::Key_Tab : Qt::Key_Return);
        settle(100);
        activationBack();
        ASSERT_EQ(boxes().unplanned(), 0);
        EXPECT_EQ(int(boxes().seen().size()) - seen, refusals() - told) << "only the refusal is told";
        const bool stays = refuse || !leaves;
        EXPECT_EQ(refusals() - told, refuse && leaves ? 1 : 0);
        if (!stays)
            return;
        EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(row, col)) << "the person stays";
        // The column's refusal leaves the text as the editor shows the value it read.
        if (text && (!refuse || !leaves || refusals(true) > toldByEditor)) {
            EXPECT_EQ(focusedLineText(), QString::fromLatin1(entry)) << "with the text as typed";
        }
        // Esc: the cell's value back, and nothing more to tell.
        key(Qt::Key_Escape);
        activationBack();
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(refusals() - told, refuse && leaves ? 1 : 0);
    }
};

// The designer's cells: the type, size and scale, nullability and key of a column, in a new table and in
// one designed again. Enter does not leave a designer's cell.
TEST_F(RoadCellEntryTest, EveryTypedCellOfTheDesignerRefusesWhatItCannotTake)
{
    const QString file = sqliteFile(QStringLiteral("design.sqlite"),
                                    {QStringLiteral("CREATE TABLE items (id INTEGER, name VARCHAR(20))"),
                                     QStringLiteral("INSERT INTO items VALUES (1, 'bolt')")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("items")));
    // Key is a list that completes what is typed to one of its choices, Nullable a check box: neither
    // takes a text of its own. Type takes the names of the database's types and refuses any other. Size
    // and scale are numbers that may be left empty.
    const struct
    {
        int col;
        bool numbers;
        bool typeNames;
    } cells[] = {{2, false, true}, {3, true, false}, {4, true, false}, {5, false, false}, {6, false, false}};
    // A column's type cannot be emptied; a new row's type is empty until it is chosen.
    const auto walk = [&](frmStruct *f, int row, bool typed) {
        FlexGrid *g = f->grd1()->flexGrid();
        // The designer's grid has no caption column: its column 1 is the grid's column 0.
        for (const auto &cell : cells)
            for (const char *entry : kEntries)
                for (Leave how : kLeaves) {
                    const bool refuse = (cell.numbers && *entry) || (cell.typeNames && (*entry || typed));
                    attempt(g, row, cell.col - 1, entry, how, refuse, how != Leave::Enter, cell.numbers,
                            {row, 0});
                    if (HasFatalFailure())
                        return;
                }
    };

    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    FlexGrid *g = f->grd1()->flexGrid();
    clickCell(g, 1, 0);
    type(QStringLiteral("title"));
    walk(f, 1, false);
    ASSERT_FALSE(HasFatalFailure());
    // What the person types at last is taken as it should be.
    clickCell(g, 1, 1);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("VARCHAR"));
    key(Qt::Key_Tab);
    type(QStringLiteral("30"));
    key(Qt::Key_Tab);
    answerText(QStringLiteral("titles"), QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] {
        return !sqliteRows(file, QStringLiteral("SELECT name FROM pragma_table_info('titles')")).isEmpty();
    }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name, type FROM pragma_table_info('titles')")),
              QStringList{QStringLiteral("title\tVARCHAR(30)")});

    f = designTable(QStringLiteral("items"));
    ASSERT_TRUE(f);
    // The column shows the type it was made as, one that takes a size.
    EXPECT_EQ(f->grd1()->Text(2, 2), QStringLiteral("VARCHAR"));
    EXPECT_EQ(f->grd1()->Text(2, 3), QStringLiteral("20"));
    walk(f, 2, true);
    ASSERT_FALSE(HasFatalFailure());
    g = f->grd1()->flexGrid();
    clickCell(g, 2, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("40"));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name, type FROM pragma_table_info('items')")),
              (QStringList{QStringLiteral("id\tINTEGER"), QStringLiteral("name\tVARCHAR(40)")}));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM items")),
              QStringList{QStringLiteral("1\tbolt")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A table window's cells, one column of each kind the engine has: whole and floating numbers, exact
// numbers, dates, a check box and text, none of them nullable. Tab leaves a cell as Enter does.
class RoadCellEntryTableTest : public RoadOnEngineSteps<RoadCellEntryTest>
{
};

TEST_P(RoadCellEntryTableTest, EveryTypedCellRefusesWhatItCannotTake)
{
    // id, then i whole, d date, b check box, s text, r floating and n exact numbers: the numbers last,
    // since the forty digits they take widen their columns.
    const QStringList make = {
        QStringLiteral("CREATE TABLE entries (id INTEGER PRIMARY KEY, i INTEGER NOT NULL, d DATE NOT NULL, b "
                       "BOOLEAN NOT NULL, s VARCHAR(60) NOT NULL, r %1 NOT NULL, n NUMERIC(45,2) NOT NULL)")
            .arg(sqlite()     ? QStringLiteral("REAL")
                 : postgres() ? QStringLiteral("DOUBLE PRECISION")
                              : QStringLiteral("DOUBLE")),
        QStringLiteral("INSERT INTO entries VALUES (1, 7, '2024-02-29', %1, 'x', 1.5, 12.25), (2, 8, "
                       "'2024-03-01', %2, 'y', 2.5, 3)")
            .arg(postgres() ? QStringLiteral("true") : QStringLiteral("1"),
                 postgres() ? QStringLiteral("false") : QStringLiteral("0"))};
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("entries.sqlite"), {QStringLiteral("entries")}, make, below));
    FlexGrid *g = openTable(QStringLiteral("entries"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->Rows() > 2 && g->TextMatrix(1, 2) == QStringLiteral("7"); }));
    // MariaDB's BOOLEAN is a small whole number, edited as one; the other engines' is a check box.
    const bool checkBox = !mariadb();
    const struct
    {
        int col;
        Takes takes;
        bool text;
        int entries;
    } cells[] = {
        {2, Takes::None, true, 6},
        {3, Takes::None, true, 6},
        // A check box takes no text: the letters go nowhere, and the box is left as it was.
        // MariaDB's field takes a number past its range and the server refuses it only as the record is
        // saved: the forty digits (the last entry) are left out there.
        {4, checkBox ? Takes::All : Takes::None, !checkBox, checkBox ? 1 : 5},
        {5, Takes::All, true, 6},
        {6, Takes::TheFortyDigits, true, 6},
        {7, Takes::TheFortyDigits, true, 6},
    };
    for (const auto &cell : cells) {
        // Into the column from the row below, as a person goes there: the last cell's buttons (its zoom
        // button just right of it) lie over the next cell of the row.
        clickCell(g, 2, cell.col);
        activationBack();
        for (int e = 0; e < cell.entries; ++e)
            for (Leave how : kLeaves) {
                attempt(g, 1, cell.col, kEntries[e], how, refused(cell.takes, kEntries[e]), true, cell.text,
                        {2, cell.col});
                ASSERT_FALSE(HasFatalFailure());
                // Tab took the entry to the next field (past the last one, the next record's first, the
                // grid scrolled there): Shift+Tab brings the person back to the cell.
                if (how == Leave::Tab && g->Col() != cell.col) {
                    key(Qt::Key_Tab, Qt::ShiftModifier);
                    activationBack();
                    ASSERT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, cell.col));
                }
            }
    }
    // The record is saved as the person leaves it: what the cells took, and nothing they refused.
    clickCell(g, 2, 2);
    activationBack();
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT s FROM entries WHERE id = 1")) == QLatin1String(kForty);
    })) << value(QStringLiteral("SELECT s FROM entries WHERE id = 1")).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT i FROM entries WHERE id = 1")), QStringLiteral("7"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT CASE WHEN r > 1e39 AND r < 1.3e39 THEN 'taken' ELSE 'not' END FROM "
                             "entries WHERE id = 1")),
        QStringLiteral("taken"));
    EXPECT_EQ(
        value(QStringLiteral("SELECT CASE WHEN n > 1e39 AND n < 1.3e39 THEN 'taken' ELSE 'not' END FROM "
                             "entries WHERE id = 1")),
        QStringLiteral("taken"));
    EXPECT_EQ(
        value(QStringLiteral(
            "SELECT CASE WHEN d = '2024-02-29' THEN 'kept' ELSE 'changed' END FROM entries WHERE id = 1")),
        QStringLiteral("kept"));
    // The check box was clicked into once for each way of leaving it, each click stepping it.
    EXPECT_EQ(
        value(QStringLiteral("SELECT CASE WHEN b THEN 'ticked' ELSE 'not' END FROM entries WHERE id = 1")),
        checkBox ? QStringLiteral("not") : QStringLiteral("ticked"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadCellEntryTableTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
