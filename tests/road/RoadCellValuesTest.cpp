// A server's exact values as a person edits them in the grid: a cell entered with F2, a digit typed at
// the end and taken back, and the cell left with Down, keeps its double to the last digit and its moment
// to the microsecond; a digit changed there changes only that digit. A time column's midnight shows as a
// time, not as a day of 1899. Another table's window is clicked between the steps, as a person looks
// elsewhere.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"

#include <QScrollBar>

namespace {

class RoadCellValuesTest : public RoadTest, public RoadOnEngine
{
protected:
    // A column of row 1 as the engine's own text.
    QString stored(const char *column, int id = 1)
    {
        return value(QStringLiteral("SELECT CAST(%1 AS %2) FROM road_values WHERE id = %3")
                         .arg(QString::fromLatin1(column),
                              postgres() ? QStringLiteral("TEXT") : QStringLiteral("CHAR"))
                         .arg(id));
    }
    bool holds(const QString &condition)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM road_values WHERE id = 1 AND %1").arg(condition)) ==
               QStringLiteral("1");
    }

    // Opens a table from the connections window and waits for its rows; its window and grid.
    std::pair<Form *, FlexGrid *> open(TreeNode *database, const QString &name, int rows)
    {
        TreeNode *node = treeItem(name, database);
        EXPECT_TRUE(node);
        if (!node)
            return {};
        openTreeItem(node);
        Form *window = waitForChild(name);
        EXPECT_TRUE(window);
        FlexGrid *g = grid();
        EXPECT_TRUE(g);
        if (g) {
            EXPECT_TRUE(waitFor([&] { return g->Rows() > rows && !g->TextMatrix(rows, 1).isEmpty(); }));
        }
        return {window, g};
    }

    // The person's table road_values (its key, then `columns`; `rows` inserted) and another, opened from
    // the connections window and tiled one above the other: the other table's grid and this one's.
    std::pair<FlexGrid *, FlexGrid *> openBoth(const QString &columns, const QString &rows)
    {
        run(QStringLiteral("DROP TABLE IF EXISTS road_values"));
        run(QStringLiteral("DROP TABLE IF EXISTS road_other"));
        run(QStringLiteral("CREATE TABLE road_values (id INT PRIMARY KEY, %1)").arg(columns));
        run(QStringLiteral("INSERT INTO road_values VALUES %1").arg(rows));
        run(QStringLiteral("CREATE TABLE road_other (id INT PRIMARY KEY, name VARCHAR(20))"));
        run(QStringLiteral("INSERT INTO road_other VALUES (1, 'elsewhere')"));
        start();
        TreeNode *database = connectTo(server());
        EXPECT_TRUE(database);
        if (!database)
            return {};
        FlexGrid *other = open(database, QStringLiteral("road_other"), 1).second;
        FlexGrid *g = open(database, QStringLiteral("road_values"), 2).second;
        if (!other || !g)
            return {};
        menu(QStringLiteral("Windows > Tile Horizontal"));
        settle();
        return {other, g};
    }

    // The person clicks the cell, presses F2 and End, types, and leaves the cell with Down.
    void editAtEnd(FlexGrid *g, int row, int col, const std::function<void()> &keys)
    {
        clickCell(g, row, col);
        key(Qt::Key_F2);
        key(Qt::Key_End);
        keys();
        key(Qt::Key_Down);
        settle();
    }
};

TEST_P(RoadCellValuesTest, ACellLeftAsShownKeepsItsValueAndADigitChangesOnlyThatDigit)
{
    const QString dbl = postgres() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
    const QString moment = postgres() ? QStringLiteral("TIMESTAMP(6)") : QStringLiteral("DATETIME(6)");
    const auto [other, g] =
        openBoth(QStringLiteral("d %1, ts %2, tm TIME(6), n DECIMAL(30,10)").arg(dbl, moment),
                 QStringLiteral("(1, 3.141592653589793, '2024-02-29 13:45:30.123456', '13:45:30.123456', "
                                "12345678901234567890.1234567891), (2, 0.5, '2024-03-01 00:00:00', "
                                "'00:00:00', 1.5)"));
    ASSERT_TRUE(g);
    constexpr int colD = 2, colTs = 3, colTm = 4, colN = 5;

    const QString midnightStored = stored("tm", 2);
    // The time column's midnight is a time.
    const QString midnight = g->TextMatrix(2, colTm);
    EXPECT_FALSE(midnight.contains(QLatin1String("1899"))) << midnight.toStdString();
    EXPECT_TRUE(midnight.startsWith(QLatin1String("00:00:00")) ||
                midnight.startsWith(QLatin1String("12:00:00")))
        << midnight.toStdString();

    // Entered, a digit typed and taken back, left: nothing changes.
    const auto typeAndTakeBack = [this] {
        type(QStringLiteral("0"));
        key(Qt::Key_Backspace);
    };
    for (int col : {colD, colTs, colTm, colN}) {
        SCOPED_TRACE(col);
        editAtEnd(g, 1, col, typeAndTakeBack);
        // A look at the other table; the row left behind is saved.
        clickCell(other, 1, 2);
        settle();
    }
    EXPECT_TRUE(holds(QStringLiteral("d = 3.141592653589793")));
    EXPECT_EQ(stored("ts"), QStringLiteral("2024-02-29 13:45:30.123456"));
    EXPECT_EQ(stored("tm"), QStringLiteral("13:45:30.123456"));
    EXPECT_EQ(stored("n"), QStringLiteral("12345678901234567890.1234567891"));
    EXPECT_EQ(stored("tm", 2), midnightStored);

    // The last digit replaced: only that digit changes.
    const auto lastDigit = [this](const char *digit) {
        return [this, digit] {
            key(Qt::Key_Backspace);
            type(QString::fromLatin1(digit));
        };
    };
    // From the last column back, as the grid has scrolled there.
    editAtEnd(g, 1, colN, lastDigit("2"));
    editAtEnd(g, 1, colTm, lastDigit("9"));
    clickCell(other, 1, 2);
    settle();
    editAtEnd(g, 1, colTs, lastDigit("7"));
    // The grid scrolled to the right on the way: the scroll bar's left arrow brings the double back.
    for (int i = 0; i < 8 && g->cellRectInView(1, colD).isEmpty(); ++i) {
        QScrollBar *bar = g->horizontalScrollBar();
        click(bar, QPoint(bar->height() / 2, bar->height() / 2));
        settle();
    }
    editAtEnd(g, 1, colD, lastDigit("4"));
    clickCell(other, 1, 2);
    EXPECT_TRUE(waitFor([&] { return stored("n") == QStringLiteral("12345678901234567890.1234567892"); }))
        << stored("n").toStdString();
    EXPECT_TRUE(holds(QStringLiteral("d = 3.141592653589794")));
    EXPECT_EQ(stored("ts"), QStringLiteral("2024-02-29 13:45:30.123457"));
    EXPECT_EQ(stored("tm"), QStringLiteral("13:45:30.123459"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A seventh digit typed after a moment's microseconds would be cut off unseen: the entry is refused with
// the grid's box, and the value stays as stored once the person takes the entry back with Esc.
TEST_P(RoadCellValuesTest, AMomentTypedPastTheMicrosecondIsRefusedAndNotCut)
{
    const QString moment = postgres() ? QStringLiteral("TIMESTAMP(6)") : QStringLiteral("DATETIME(6)");
    const auto [other, g] =
        openBoth(QStringLiteral("ts %1").arg(moment),
                 QStringLiteral("(1, '2024-02-29 13:45:30.123456'), (2, '2024-03-01 00:00:00')"));
    ASSERT_TRUE(g);
    constexpr int colTs = 2;
    answerAlways(QStringLiteral("OK"), QStringLiteral("Illegal Input"));
    editAtEnd(g, 1, colTs, [this] { type(QStringLiteral("7")); });
    EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Illegal Input")) > 0; }));
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    settle();
    clickCell(other, 1, 2);
    settle();
    EXPECT_EQ(stored("ts"), QStringLiteral("2024-02-29 13:45:30.123456"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadCellValuesTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
