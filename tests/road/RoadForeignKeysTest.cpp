// A SQLite file's foreign keys hold as the file declares them. A customer deleted in the grid takes the
// orders declared ON DELETE CASCADE with it, with the orders' window open beside; a delete that a key
// without an action refuses is told, and the row stays. The designer's rebuild of a parent table keeps
// every child row, and Delete Table of a table other tables refer to is refused with their names, nothing
// dropped or emptied. Read in the file through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "frmStruct.h"

namespace {

class RoadForeignKeysTest : public RoadTest
{
protected:
    QString shop()
    {
        return sqliteFile(
            QStringLiteral("shop.sqlite"),
            {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(20))"),
             QStringLiteral("CREATE TABLE orders (no INTEGER PRIMARY KEY, customer INTEGER NOT NULL "
                            "REFERENCES customers(id) ON DELETE CASCADE, item VARCHAR(20))"),
             QStringLiteral("CREATE TABLE kept (id INTEGER PRIMARY KEY, customer INTEGER REFERENCES "
                            "customers(id), note TEXT)"),
             QStringLiteral("INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bert'), (3, 'Cleo')"),
             QStringLiteral("INSERT INTO orders VALUES (10, 1, 'pen'), (11, 2, 'ink'), (12, 2, 'pad'), "
                            "(13, 3, 'cup')"),
             QStringLiteral("INSERT INTO kept VALUES (1, 3, 'Cleo''s')")});
    }
    QStringList orders(const QString &file) const
    {
        return sqliteRows(file, QStringLiteral("SELECT no, customer FROM orders ORDER BY no"));
    }
    QStringList customers(const QString &file) const
    {
        return sqliteRows(file, QStringLiteral("SELECT name FROM customers ORDER BY id"));
    }
    // The grid's row that shows `name` in its second column.
    static int rowOf(FlexGrid *g, const QString &name)
    {
        for (int row = g->FixedRows(); row < g->Rows(); ++row)
            if (g->TextMatrix(row, 2) == name)
                return row;
        return -1;
    }
};

} // namespace

TEST_F(RoadForeignKeysTest, ADeletedParentTakesItsCascadingChildrenAndARefusedOneStays)
{
    const QString file = shop();
    start({file});
    FlexGrid *orderGrid = openTable(QStringLiteral("orders"));
    ASSERT_TRUE(orderGrid);
    clickCell(orderGrid, 1, 3);
    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return rowOf(g, QStringLiteral("Bert")) > 0; }));

    // Bert's two orders go with him.
    clickCell(g, rowOf(g, QStringLiteral("Bert")), 2);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return customers(file).size() == 2; }))
        << customers(file).join(u',').toStdString();
    EXPECT_EQ(customers(file), (QStringList{QStringLiteral("Anna"), QStringLiteral("Cleo")}));
    EXPECT_EQ(orders(file), (QStringList{QStringLiteral("10\t1"), QStringLiteral("13\t3")}));

    // Cleo is still named by a row of "kept", whose key has no action: the engine's refusal is told and
    // she stays, in the file and in the grid.
    answer(QStringLiteral("OK"), QStringLiteral("Tb2"));
    clickCell(g, rowOf(g, QStringLiteral("Cleo")), 2);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("FOREIGN KEY")) == 1; }));
    settle(200);
    EXPECT_EQ(customers(file), (QStringList{QStringLiteral("Anna"), QStringLiteral("Cleo")}));
    EXPECT_EQ(orders(file), (QStringList{QStringLiteral("10\t1"), QStringLiteral("13\t3")}));
    EXPECT_GT(rowOf(g, QStringLiteral("Cleo")), 0);
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadForeignKeysTest, RebuildingOrDeletingAParentTableLeavesItsChildrenWhole)
{
    const QString file = shop();
    start({file});
    FlexGrid *orderGrid = openTable(QStringLiteral("orders"));
    ASSERT_TRUE(orderGrid);
    clickCell(orderGrid, 2, 3);

    // The customers' name widened: SQLite makes the table anew, and no order goes.
    frmStruct *f = designTable(QStringLiteral("customers"));
    ASSERT_TRUE(f);
    typeIntoDesignCell(f, 2, 3, QStringLiteral("40"));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(sqliteRows(file, QStringLiteral(
                                   "SELECT type FROM pragma_table_info('customers') WHERE name = 'name'")),
              QStringList{QStringLiteral("VARCHAR(40)")});
    EXPECT_EQ(customers(file),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cleo")}));
    EXPECT_EQ(orders(file), (QStringList{QStringLiteral("10\t1"), QStringLiteral("11\t2"),
                                         QStringLiteral("12\t2"), QStringLiteral("13\t3")}));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("1"));

    // Delete Table of the customers: refused with the tables that refer to them, nothing dropped.
    clickCell(orderGrid, 1, 3);
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    answer(QStringLiteral("OK"), QStringLiteral("Do you really want to delete"));
    answer(QStringLiteral("OK"), QStringLiteral("cannot be deleted"));
    menu(QStringLiteral("Table > Delete Table..."));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("cannot be deleted")) == 1; }));
    for (const SeenBox &box : boxes().seen())
        if (box.text.contains(QLatin1String("cannot be deleted"))) {
            EXPECT_TRUE(box.text.contains(QLatin1String("\"orders\"")) &&
                        box.text.contains(QLatin1String("\"kept\"")))
                << box.text.toStdString();
        }
    EXPECT_EQ(customers(file),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Cleo")}));
    EXPECT_EQ(orders(file).size(), 4);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM kept")), QStringLiteral("1"));

    // A child table is deleted as before.
    ASSERT_TRUE(treeItem(QStringLiteral("kept")));
    answer(QStringLiteral("OK"), QStringLiteral("Do you really want to delete"));
    menu(QStringLiteral("Table > Delete Table..."));
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'kept'")) ==
               QStringLiteral("0");
    }));
    EXPECT_EQ(customers(file).size(), 3);
    EXPECT_EQ(boxes().unplanned(), 0);
}
