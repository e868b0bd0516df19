// A table designed by a person: Table > New Table with three typed columns and a key, chosen from the
// Type column's list by typing their labels and ticked with the mouse, then Table > Design of the new
// table: a column renamed, one retyped and one added in one Alter Table, the rows kept. A name typed twice
// is refused under the column's title; a Unique marker taken off takes the column's own indexes with it;
// a long alter stopped with Cancel leaves the table as it was. Read in the file.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"
#include "frmStruct.h"
#include "grd.h"

#include <QMdiSubWindow>

#include <sqlite3.h>

namespace {

class RoadDesignerTest : public RoadTest
{
protected:
    // The designer's window, maximized as a person does to see its grid (the size a child window opens
    // at is the windows' own road).
    frmStruct *designer(const QString &caption)
    {
        auto *f = qobject_cast<frmStruct *>(waitForChild(caption));
        if (f) {
            settle(50);
            (f->subWindow() ? static_cast<QWidget *>(f->subWindow()) : static_cast<QWidget *>(f))
                ->showMaximized();
            settle(100);
        }
        return f;
    }
    // The designer's grid has no caption column: its column 1 is the grid's column 0.
    void clickDesignCell(frmStruct *f, int row, int col) { clickCell(f->grd1()->flexGrid(), row, col - 1); }
    void typeInto(frmStruct *f, int row, int col, const QString &text)
    {
        clickDesignCell(f, row, col);
        type(text);
    }
    static void execute(const QString &file, const QString &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
    }
};

TEST_F(RoadDesignerTest, ANewTableIsDesignedThenAltered)
{
    const QString file = sqliteFile(QStringLiteral("shop.sqlite"),
                                    {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)")});
    start({file});
    // The place of the new table: the connection of the table selected.
    TreeNode *customers = treeItem(QStringLiteral("customers"));
    ASSERT_TRUE(customers);

    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designer(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeInto(f, 1, 1, QStringLiteral("id"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Long"));
    typeInto(f, 1, 6, QStringLiteral("P"));
    clickButton(f, QStringLiteral("Append"));
    typeInto(f, 2, 1, QStringLiteral("title"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Text"));
    key(Qt::Key_Tab);
    type(QStringLiteral("30"));
    clickButton(f, QStringLiteral("Append"));
    typeInto(f, 3, 1, QStringLiteral("qty"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Long"));
    clickDesignCell(f, 3, 5); // Nullable ticked
    answerText(QStringLiteral("orders"), QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] {
        return sqliteRows(file, QStringLiteral("SELECT name FROM pragma_table_info('orders')")).size() == 3;
    }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral(
                                   "SELECT name, type, \"notnull\", pk FROM pragma_table_info('orders')")),
              (QStringList{QStringLiteral("id\tINTEGER\t1\t1"), QStringLiteral("title\tVARCHAR(30)\t1\t0"),
                           QStringLiteral("qty\tINTEGER\t0\t0")}));

    execute(file, QStringLiteral("INSERT INTO orders VALUES (1, 'first', 5), (2, 'it''s', NULL)"));
    TreeNode *orders = treeItem(QStringLiteral("orders"));
    ASSERT_TRUE(orders);
    menu(QStringLiteral("Table > Design..."));
    f = designer(QStringLiteral("Design: orders"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeInto(f, 2, 1, QStringLiteral("heading"));
    typeInto(f, 3, 2, QStringLiteral("Double"));
    clickButton(f, QStringLiteral("Append"));
    typeInto(f, 4, 1, QStringLiteral("note"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Text"));
    key(Qt::Key_Tab);
    type(QStringLiteral("10"));
    clickDesignCell(f, 4, 5);
    answer(QStringLiteral("OK"), QStringLiteral("Table altered"));
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Table altered")) == 1; }));
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info('orders')")),
        (QStringList{QStringLiteral("id\tINTEGER\t1"), QStringLiteral("heading\tVARCHAR(30)\t1"),
                     QStringLiteral("qty\tREAL\t0"), QStringLiteral("note\tVARCHAR(10)\t0")}));
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT id, heading, qty, note IS NULL FROM orders ORDER BY id")),
        (QStringList{QStringLiteral("1\tfirst\t5.0\t1"), QStringLiteral("2\tit's\t\t1")}));
}

TEST_F(RoadDesignerTest, ANameTypedTwiceIsRefusedUnderItsColumn)
{
    const QString file =
        sqliteFile(QStringLiteral("names.sqlite"), {QStringLiteral("CREATE TABLE a (id INTEGER)")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("a")));
    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designer(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeInto(f, 1, 1, QStringLiteral("code"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Long"));
    clickButton(f, QStringLiteral("Append"));
    typeInto(f, 2, 1, QStringLiteral("Code"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Text"));
    answerText(QStringLiteral("twice"), QStringLiteral("Create Table"));
    answer(QStringLiteral("OK"), QStringLiteral("Creating table - Column Code"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("used twice")) == 1; }));
    EXPECT_TRUE(
        sqliteRows(file, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'twice'")).isEmpty());
}

TEST_F(RoadDesignerTest, TakingOffAUniqueMarkerDropsTheColumnsOwnIndexes)
{
    const QString file =
        sqliteFile(QStringLiteral("keys.sqlite"),
                   {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, code VARCHAR(10) "
                                   "UNIQUE, qty INTEGER)"),
                    QStringLiteral("CREATE INDEX items_code ON items (code)"),
                    QStringLiteral("CREATE INDEX items_code_qty ON items (code, qty)"),
                    QStringLiteral("INSERT INTO items VALUES (1, 'a', 5)")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("items")));
    menu(QStringLiteral("Table > Design..."));
    frmStruct *f = designer(QStringLiteral("Design: items"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    ASSERT_EQ(f->grd1()->Text(2, 6), QStringLiteral("Unique"));
    typeInto(f, 2, 6, QStringLiteral("-"));
    key(Qt::Key_Tab);
    answer(QStringLiteral("OK"), QStringLiteral("Table altered"));
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Table altered")) == 1; }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name FROM pragma_index_list('items') ORDER BY name")),
              QStringList{QStringLiteral("items_code_qty")});
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, code, qty FROM items")),
              QStringList{QStringLiteral("1\ta\t5")});
}

TEST_F(RoadDesignerTest, ALongAlterIsStoppedWithCancel)
{
    const QString file = bigSqliteFile();
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("big")));
    menu(QStringLiteral("Table > Design..."));
    frmStruct *f = designer(QStringLiteral("Design: big"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeInto(f, 2, 2, QStringLiteral("Double"));
    key(Qt::Key_Tab);
    answer(QStringLiteral("OK"), QStringLiteral("Alter Table was stopped"));
    // The person clicks Cancel once the window shows it, while the table is being altered.
    CancelWhenOffered cancel(f);
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Alter Table was stopped")) == 1; }));
    EXPECT_TRUE(cancel.cancelled());
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT type FROM pragma_table_info('big') WHERE name = 'n'")),
              QStringList{QStringLiteral("INTEGER")});
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM big WHERE n = id * 7")),
              QStringLiteral("600000"));
}

} // namespace
