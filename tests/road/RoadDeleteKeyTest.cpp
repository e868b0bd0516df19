// Del in the table window as a person uses it: on a record selected by its selector it deletes the
// record as Delete Record does (the first press marks it, the second deletes it, Esc keeps it), and in a
// cell it clears the cell's text. Another table's window is clicked between the steps.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"

namespace {

class RoadDeleteKeyTest : public RoadEngineTest
{
protected:
    QString count(const QString &condition = QStringLiteral("1 = 1"))
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM road_del WHERE %1").arg(condition));
    }
    // The row of the grid that shows `name` in its second column, or 0.
    static int rowOf(FlexGrid *g, const QString &name)
    {
        for (int row = g->FixedRows(); row < g->Rows(); ++row)
            if (g->TextMatrix(row, 2) == name)
                return row;
        return 0;
    }
};

TEST_P(RoadDeleteKeyTest, DelDeletesTheRecordItsSelectorSelectedAndClearsTheTextOfACell)
{
    const QStringList make = {
        QStringLiteral("CREATE TABLE road_del (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("INSERT INTO road_del VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')"),
        QStringLiteral("CREATE TABLE road_other (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("INSERT INTO road_other VALUES (1, 'elsewhere')")};
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("del.sqlite"),
                                {QStringLiteral("road_del"), QStringLiteral("road_other")}, make, below));
    FlexGrid *other = openTable(QStringLiteral("road_other"), below);
    ASSERT_TRUE(other);
    FlexGrid *g = openTable(QStringLiteral("road_del"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return rowOf(g, QStringLiteral("four")) > 0; }));
    menu(QStringLiteral("Windows > Tile Horizontal"));
    settle();

    // Selected by its selector, Del marks the record; Esc keeps it.
    clickCell(g, rowOf(g, QStringLiteral("two")), 0);
    key(Qt::Key_Delete);
    settle(100);
    key(Qt::Key_Escape);
    settle(100);
    EXPECT_EQ(count(), QStringLiteral("4"));
    EXPECT_EQ(rowOf(g, QStringLiteral("two")), 2);

    // Del twice deletes it; the rows close up.
    clickCell(other, 1, 2);
    activationBack();
    clickCell(g, rowOf(g, QStringLiteral("two")), 0);
    key(Qt::Key_Delete);
    settle(100);
    EXPECT_EQ(count(), QStringLiteral("4")) << "the first Del only marks the record";
    key(Qt::Key_Delete);
    EXPECT_TRUE(waitFor([&] { return count() == QStringLiteral("3"); }, 5000));
    EXPECT_EQ(count(QStringLiteral("id = 2")), QStringLiteral("0"));
    EXPECT_EQ(rowOf(g, QStringLiteral("two")), 0);
    EXPECT_EQ(rowOf(g, QStringLiteral("three")), 2);

    // Selected by its selector, then Del and Delete Record: deleted the same way.
    clickCell(other, 1, 2);
    activationBack();
    clickCell(g, rowOf(g, QStringLiteral("four")), 0);
    key(Qt::Key_Delete);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return count() == QStringLiteral("2"); }, 5000));
    EXPECT_EQ(count(QStringLiteral("id = 4")), QStringLiteral("0"));

    // In a cell Del clears its text, and the record keeps it cleared.
    clickCell(other, 1, 2);
    activationBack();
    clickCell(g, rowOf(g, QStringLiteral("three")), 2);
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    EXPECT_EQ(focusedLineText(), QString());
    clickCell(g, rowOf(g, QStringLiteral("one")), 2);
    EXPECT_TRUE(waitFor(
        [&] { return count(QStringLiteral("id = 3 AND COALESCE(name, '') = ''")) == QStringLiteral("1"); },
        5000))
        << value(QStringLiteral("SELECT name FROM road_del WHERE id = 3")).toStdString();
    EXPECT_EQ(count(), QStringLiteral("2"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDeleteKeyTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
