// The first road a person takes: a SQLite file opened from the command line, a table opened from the
// connections window in a window that shows its rows, a value typed into a cell and saved by moving on,
// checked in the file.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"

namespace {

class RoadTableTest : public RoadTest
{
};

TEST_F(RoadTableTest, AValueTypedIntoACellIsSavedWhenThePersonMovesOn)
{
    const QString file = customersFile(QStringLiteral("shop.sqlite"));
    start({file});
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    openTreeItem(customers);
    ASSERT_TRUE(waitForChild(QStringLiteral("customers")));
    expectOpensWhole(activeChild());
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("Brook"); }));

    clickCell(g, 1, 2);
    type(QStringLiteral("Ada Lovelace"));
    key(Qt::Key_Return);
    clickCell(g, 2, 2);
    ASSERT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT name FROM customers WHERE id = 1")) ==
               QStringLiteral("Ada Lovelace");
    })) << sqliteValue(file, QStringLiteral("SELECT name FROM customers WHERE id = 1")).toStdString();
    EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("Ada Lovelace"));
}

} // namespace

// A SQLite file made elsewhere names its columns as it likes: with a dot, quotes, a blank, brackets, a
// backtick, or a keyword. Each such column shows its value, takes what is typed into it and is filled in
// a new record, as any other; the file is checked after each step. The connections window is clicked
// between the steps.

namespace {

class RoadOddColumnNamesTest : public RoadTest
{
};

} // namespace

TEST_F(RoadOddColumnNamesTest, EveryColumnShowsTakesAndAddsItsValueWhateverItsName)
{
    const QString file = sqliteFile(
        QStringLiteral("names.sqlite"),
        {QStringLiteral("CREATE TABLE \"my.table\" (id INTEGER PRIMARY KEY, \"a.b\" TEXT, \"c\"\"d\" TEXT, "
                        "\"e f\" TEXT, \"[g]\" TEXT, \"h`i\" TEXT, \"order\" TEXT)"),
         QStringLiteral("INSERT INTO \"my.table\" VALUES (1, 'dot', 'quote', 'blank', 'bracket', 'tick', "
                        "'keyword')")});
    const QString all = QStringLiteral(
        "SELECT id, \"a.b\", \"c\"\"d\", \"e f\", \"[g]\", \"h`i\", \"order\" FROM \"my.table\" "
        "ORDER BY id");
    start({file});
    FlexGrid *g = openTable(QStringLiteral("my.table"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("1"); }));
    const QStringList shown = {QStringLiteral("dot"),     QStringLiteral("quote"), QStringLiteral("blank"),
                               QStringLiteral("bracket"), QStringLiteral("tick"),  QStringLiteral("keyword")};
    for (int i = 0; i < shown.size(); ++i)
        EXPECT_EQ(g->TextMatrix(1, 2 + i), shown[i]) << "column " << 2 + i;

    // Each cell of the record typed over.
    for (int i = 0; i < shown.size(); ++i) {
        clickCell(g, 1, 2 + i);
        type(QStringLiteral("x%1").arg(i));
    }
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] {
        return sqliteRows(file, all).value(0) == QStringLiteral("1\tx0\tx1\tx2\tx3\tx4\tx5");
    })) << sqliteRows(file, all).join(u'\n').toStdString();
    click(tree());

    // A new record with every cell filled.
    const int newRow = g->Rows() - 1;
    for (int i = 0; i < shown.size(); ++i) {
        clickCell(g, newRow, 2 + i);
        type(QStringLiteral("n%1").arg(i));
    }
    key(Qt::Key_Up);
    EXPECT_TRUE(waitFor([&] {
        return sqliteRows(file, all).value(1) == QStringLiteral("2\tn0\tn1\tn2\tn3\tn4\tn5");
    })) << sqliteRows(file, all).join(u'\n').toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}
