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
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brook')")});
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
