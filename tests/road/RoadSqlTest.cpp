// A query written in the SQL editor, reached from Table > Open Command/SQL..., opens its rows in a table
// window of a size that shows them; a change says "Command executed" and lands in the file.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"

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
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brook')")});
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

TEST_F(RoadSqlTest, AChangeIsExecutedAndLandsInTheFile)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO customers VALUES (1, 'Ada'), (2, 'Brook')")});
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
