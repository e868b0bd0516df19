// A query written in the SQL editor, reached from Table > Open Command/SQL..., opens its rows in a table
// window of a size that shows them; a change says "Command executed" and lands in the file.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"
#include "frmExport.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

class RoadSqlTest : public RoadTest
{
protected:
    // Answers the SQL editor: its text replaced by `sql` with the keys, then OK.
    void writeInEditor(const QString &sql)
    {
        handleDialog(QStringLiteral("Command"), [sql](QWidget *editor) {
            QWidget *text = editor->findChild<QWidget *>(QStringLiteral("txtSql"));
            ASSERT_TRUE(text);
            click(text);
            key(Qt::Key_A, Qt::ControlModifier);
            key(Qt::Key_Delete);
            type(sql);
            clickButton(editor, QStringLiteral("OK"));
        });
    }
};

TEST_F(RoadSqlTest, AQueryShowsItsRowsInAWindowOfNormalSize)
{
    const QString file = customersFile(QStringLiteral("shop.sqlite"));
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    writeInEditor(QStringLiteral("SELECT name FROM customers ORDER BY id DESC"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    // The command starts from the table selected, and its window is named after it.
    Form *result = waitForChild(QStringLiteral("customers1"));
    ASSERT_TRUE(result) << activeCaption().toStdString();
    expectOpensWhole(result);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] {
        return g->Rows() > 2 && g->TextMatrix(1, 1) == QStringLiteral("Brook") &&
               g->TextMatrix(2, 1) == QStringLiteral("Ada");
    }));
}

// A count the query computes is a number to whoever meets it: it stands right in the grid as the table's
// own numbers do, and a copy of the query's rows makes it a number column.
TEST_F(RoadSqlTest, AComputedCountIsANumberInTheGridAndInACopy)
{
    const QString file = sqliteFile(
        QStringLiteral("shop.sqlite"),
        {QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, amount NUMERIC(10,2))"),
         QStringLiteral("INSERT INTO orders VALUES (1, 'Ada', 12.25), (2, 'Ada', 3.5), (3, 'Brook', 0.75)")});
    start({file});
    const QString fileCaption = firstConnectionCaption();
    ASSERT_FALSE(fileCaption.isEmpty());
    ASSERT_TRUE(treeItem(QStringLiteral("orders")));
    writeInEditor(QStringLiteral("SELECT customer, count(*) AS n, sum(amount) AS total FROM orders GROUP BY "
                                 "customer ORDER BY customer"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    Form *result = waitForChild(QStringLiteral("orders1"));
    ASSERT_TRUE(result) << activeCaption().toStdString();
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->Rows() > 2 && g->TextMatrix(1, 2) == QStringLiteral("2"); }));
    EXPECT_EQ(g->ColAlignment(1), flexAlignLeftTop) << "the customer's name";
    EXPECT_EQ(g->ColAlignment(2), flexAlignRightTop) << "the count";
    EXPECT_EQ(g->ColAlignment(3), flexAlignRightTop) << "the sum";

    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(fileCaption));
    typeExportTable(x, QStringLiteral("per_customer"));
    startAndConfirm(x, QStringLiteral("Export to new table per_customer"));
    commitOnceTransferred(x);
    EXPECT_EQ(sqliteValue(
                  file, QStringLiteral("SELECT group_concat(customer || ':' || typeof(n) || ':' || n || ':' "
                                       "|| typeof(total) || ':' || total, ' ') FROM per_customer")),
              QStringLiteral("Ada:integer:2:real:15.75 Brook:integer:1:real:0.75"));
}

TEST_F(RoadSqlTest, AChangeIsExecutedAndLandsInTheFile)
{
    const QString file = customersFile(QStringLiteral("shop.sqlite"));
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    writeInEditor(QStringLiteral("UPDATE customers SET name = 'Cleo' WHERE id = 2"));
    answer(QStringLiteral("OK"), QStringLiteral("Command executed"));
    menu(QStringLiteral("Table > Open Command/SQL..."));
    EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Command executed")) == 1; }));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT name FROM customers WHERE id = 2")),
              QStringLiteral("Cleo"));
}

} // namespace
