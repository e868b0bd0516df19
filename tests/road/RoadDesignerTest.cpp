// A table designed by a person: Table > New Table with three typed columns and a key, chosen from the
// Type column's list by typing their labels and ticked with the mouse, then Table > Design of the new
// table: a column renamed, one retyped and one added in one Alter Table, the rows kept. A name typed twice
// is refused under the column's title; a Unique marker taken off takes the column's own indexes with it;
// a long alter stopped with Cancel leaves the table as it was. A record another program deleted though
// another table's row still refers to it refuses only the alters of the tables its key joins, naming that
// row. On a file and on each server, a column added to a table that holds rows is proposed nullable and
// made, and a column marked Primary added to a table with a primary key becomes a unique index. On a
// SQLite file, PostgreSQL and MariaDB a type typed is the type made ("INTEGER", "DECIMAL(10,2)" with its
// size, "NUMERIC", "Memo"), a name the database does not know is refused by name and stays in its cell, a
// type is picked from the list with the keys, and Design retypes a column. The designer opened from the
// menu takes the keys at once. An export proposes types the destination makes and carries the source's
// key: SQLite's long texts to MariaDB, a PostgreSQL key to SQLite. Read in the file, or through a
// connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "Screen.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmExport.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QMdiSubWindow>

#include <sqlite3.h>

namespace {

class RoadDesignerTest : public RoadTest
{
protected:
    // A new row: Append, its name, Tab, its type as typed.
    void appendRow(frmStruct *f, int row, const QString &name, const QString &typed)
    {
        clickButton(f, QStringLiteral("Append"));
        typeIntoDesignCell(f, row, 1, name);
        key(Qt::Key_Tab);
        type(typed);
    }
    // The table window of `source`, Table > Export, the destination `place` picked in the connections
    // window, a new table's name typed, Start, the designer's proposal taken with OK, and Commit.
    void exportToNewTable(const QString &source, const QString &place, const QString &name)
    {
        TreeNode *node = treeItem(source);
        ASSERT_TRUE(node);
        openTreeItem(node);
        ASSERT_TRUE(waitForChild(source));
        frmExport *x = openExportWindow();
        ASSERT_TRUE(x);
        ASSERT_TRUE(treeItem(place));
        typeExportTable(x, name);
        startAndConfirm(x, QStringLiteral("Export to new table ") + name);
        commitOnceTransferred(x);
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
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeIntoDesignCell(f, 1, 1, QStringLiteral("id"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Long"));
    typeIntoDesignCell(f, 1, 6, QStringLiteral("P"));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 2, 1, QStringLiteral("title"));
    key(Qt::Key_Tab);
    type(QStringLiteral("VARCHAR"));
    key(Qt::Key_Tab);
    type(QStringLiteral("30"));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 3, 1, QStringLiteral("qty"));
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
    f = designTable(QStringLiteral("orders"));
    ASSERT_TRUE(f);
    typeIntoDesignCell(f, 2, 1, QStringLiteral("heading"));
    typeIntoDesignCell(f, 3, 2, QStringLiteral("Double"));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 4, 1, QStringLiteral("note"));
    key(Qt::Key_Tab);
    type(QStringLiteral("VARCHAR"));
    key(Qt::Key_Tab);
    type(QStringLiteral("10"));
    EXPECT_TRUE(f->RowSnapshot(4).nullable) << "the table holds rows";
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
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
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeIntoDesignCell(f, 1, 1, QStringLiteral("code"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Long"));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 2, 1, QStringLiteral("Code"));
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
    frmStruct *f = designTable(QStringLiteral("items"));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->grd1()->Text(2, 6), QStringLiteral("Unique"));
    typeIntoDesignCell(f, 2, 6, QStringLiteral("-"));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name FROM pragma_index_list('items') ORDER BY name")),
              QStringList{QStringLiteral("items_code_qty")});
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, code, qty FROM items")),
              QStringList{QStringLiteral("1\ta\t5")});
}

TEST_F(RoadDesignerTest, ALongAlterIsStoppedWithCancel)
{
    const QString file = bigSqliteFile();
    start({file});
    frmStruct *f = designTable(QStringLiteral("big"));
    ASSERT_TRUE(f);
    typeIntoDesignCell(f, 2, 2, QStringLiteral("Double"));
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

TEST_F(RoadDesignerTest, AnOrphanedRowRefusesOnlyTheAltersOfTheTablesItsKeyJoins)
{
    const QString file = sqliteFile(
        QStringLiteral("orders.sqlite"),
        {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(20))"),
         QStringLiteral("CREATE TABLE orders (order_no INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                        "customers(id), note VARCHAR(20))"),
         QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body VARCHAR(20))"),
         QStringLiteral("INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bert')"),
         QStringLiteral("INSERT INTO orders VALUES (10, 1, 'first'), (11, 2, 'second')"),
         QStringLiteral("INSERT INTO notes VALUES (1, 'one')"),
         // Bert deleted by a program that leaves the file's keys unchecked, though order 11 is his.
         QStringLiteral("DELETE FROM customers WHERE id = 2")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);

    // Another table of the file is altered: its keys hold.
    frmStruct *f = designTable(QStringLiteral("notes"));
    ASSERT_TRUE(f);
    typeIntoDesignCell(f, 2, 3, QStringLiteral("40"));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT type FROM pragma_table_info('notes') WHERE name = 'body'")),
        QStringList{QStringLiteral("VARCHAR(40)")});

    // The customers' window again, then the orders: their key to Bert no longer holds, and the refusal
    // names the row.
    g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
    clickCell(g, 1, 2);
    f = designTable(QStringLiteral("orders"));
    ASSERT_TRUE(f);
    typeIntoDesignCell(f, 3, 3, QStringLiteral("40"));
    key(Qt::Key_Tab);
    answer(QStringLiteral("OK"), QStringLiteral("no such row"));
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("no such row")) == 1; }));
    for (const SeenBox &box : boxes().seen())
        if (box.text.contains(QLatin1String("no such row"))) {
            EXPECT_EQ(box.title, QStringLiteral("Alter Table"));
            EXPECT_TRUE(box.text.contains(QLatin1String(
                "The row of \"orders\" with order_no = 11 refers to \"customers\" by customer_id = 2")))
                << box.text.toStdString();
        }
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT type FROM pragma_table_info('orders') WHERE name = 'note'")),
        QStringList{QStringLiteral("VARCHAR(20)")});
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT order_no, customer_id FROM orders ORDER BY order_no")),
              (QStringList{QStringLiteral("10\t1"), QStringLiteral("11\t2")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// The same roads on a file and on each server.
class RoadAlterPlacesTest : public RoadOnEngineSteps<RoadDesignerTest>
{
protected:
    bool onServer() const { return !sqlite(); }
    // The rows of a query, each its values joined by blanks.
    QStringList rows(const QString &sql) const
    {
        if (onServer())
            return rowsOn(connectionString(), sql);
        return sqliteRows(m_file, sql).replaceInStrings(QStringLiteral("\t"), QStringLiteral(" "));
    }
    // Each column of road_alter and whether it is nullable ("YES" or "NO").
    QStringList nullability() const
    {
        if (!onServer())
            return rows(QStringLiteral("SELECT name, CASE \"notnull\" WHEN 0 THEN 'YES' ELSE 'NO' END FROM "
                                       "pragma_table_info('road_alter') ORDER BY cid"));
        return rows(
            QStringLiteral("SELECT column_name, is_nullable FROM information_schema.columns WHERE "
                           "table_name = 'road_alter' AND table_schema = %1 ORDER BY ordinal_position")
                .arg(postgres() ? QStringLiteral("current_schema()") : QStringLiteral("DATABASE()")));
    }
    // The columns of road_alter's primary key, and its unique indexes beside it ("name column").
    QStringList primaryKey() const
    {
        if (!onServer())
            return rows(QStringLiteral("SELECT name FROM pragma_table_info('road_alter') WHERE pk > 0"));
        if (postgres())
            return rows(QStringLiteral("SELECT a.attname FROM pg_index x JOIN pg_attribute a ON a.attrelid = "
                                       "x.indrelid AND a.attnum = ANY(x.indkey) WHERE x.indrelid = "
                                       "'road_alter'::regclass AND x.indisprimary"));
        return rows(
            QStringLiteral("SELECT column_name FROM information_schema.statistics WHERE table_schema = "
                           "DATABASE() AND table_name = 'road_alter' AND index_name = 'PRIMARY'"));
    }
    QStringList uniqueIndexes() const
    {
        if (!onServer())
            return rows(QStringLiteral("SELECT l.name, i.name FROM pragma_index_list('road_alter') l, "
                                       "pragma_index_info(l.name) i WHERE l.\"unique\" AND l.origin <> 'pk' "
                                       "ORDER BY 1"));
        if (postgres())
            return rows(
                QStringLiteral("SELECT c.relname, a.attname FROM pg_index x JOIN pg_class c ON c.oid = "
                               "x.indexrelid JOIN pg_attribute a ON a.attrelid = x.indrelid AND "
                               "a.attnum = ANY(x.indkey) WHERE x.indrelid = 'road_alter'::regclass AND "
                               "x.indisunique AND NOT x.indisprimary ORDER BY 1"));
        return rows(
            QStringLiteral("SELECT index_name, column_name FROM information_schema.statistics WHERE "
                           "table_schema = DATABASE() AND table_name = 'road_alter' AND non_unique = 0 "
                           "AND index_name <> 'PRIMARY' ORDER BY 1"));
    }
    // Appends a row to the design: its name, type and size typed as a person types them.
    void appendColumn(frmStruct *f, const QString &name, const QString &typeLabel, const QString &size)
    {
        clickButton(f, QStringLiteral("Append"));
        const int row = f->grd1()->Rows();
        typeIntoDesignCell(f, row, 1, name);
        key(Qt::Key_Tab);
        type(typeLabel);
        key(Qt::Key_Tab);
        type(size);
        key(Qt::Key_Tab);
    }
};

TEST_P(RoadAlterPlacesTest, ColumnsAddedToATableWithRowsAndAPrimaryKey)
{
    // The tables road_alter (id, name: two rows) and road_other, in a file or on the server.
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(
        QStringLiteral("alter.sqlite"), {QStringLiteral("road_alter"), QStringLiteral("road_other")},
        {QStringLiteral("CREATE TABLE road_alter (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20))"),
         QStringLiteral("INSERT INTO road_alter VALUES (1, 'Anna'), (2, 'Bert')"),
         QStringLiteral("CREATE TABLE road_other (id INTEGER NOT NULL PRIMARY KEY)"),
         QStringLiteral("INSERT INTO road_other VALUES (7)")},
        below));
    // Another table's window is open beside the designer.
    FlexGrid *other = openTable(QStringLiteral("road_other"), below);
    ASSERT_TRUE(other);
    clickCell(other, 1, 1);

    frmStruct *f = designTable(QStringLiteral("road_alter"), below);
    ASSERT_TRUE(f);
    appendColumn(f, QStringLiteral("note"), QStringLiteral("VARCHAR"), QStringLiteral("10"));
    EXPECT_TRUE(f->RowSnapshot(3).nullable) << "the table holds rows";
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(nullability(),
              (QStringList{QStringLiteral("id NO"), QStringLiteral("name YES"), QStringLiteral("note YES")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, name FROM road_alter WHERE note IS NULL ORDER BY id")),
              (QStringList{QStringLiteral("1 Anna"), QStringLiteral("2 Bert")}));

    // The other table's window again, then a column marked Primary: the table has its key, so the new
    // column gets a unique index.
    other = openTable(QStringLiteral("road_other"), below);
    ASSERT_TRUE(other);
    clickCell(other, 1, 1);
    f = designTable(QStringLiteral("road_alter"), below);
    ASSERT_TRUE(f);
    appendColumn(f, QStringLiteral("code"), QStringLiteral("VARCHAR"), QStringLiteral("10"));
    typeIntoDesignCell(f, 4, 6, QStringLiteral("P"));
    key(Qt::Key_Tab);
    ASSERT_EQ(f->grd1()->Text(4, 6), QStringLiteral("Primary"));
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(primaryKey(), QStringList{QStringLiteral("id")});
    EXPECT_EQ(uniqueIndexes(), QStringList{QStringLiteral("UK_road_alter_code code")});
    EXPECT_EQ(rows(QStringLiteral("SELECT id, name FROM road_alter WHERE code IS NULL ORDER BY id")),
              (QStringList{QStringLiteral("1 Anna"), QStringLiteral("2 Bert")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Places, RoadAlterPlacesTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

class RoadDesignerTypesEngineTest : public RoadOnEngineSteps<RoadDesignerTest>
{
protected:
    // Each column's name and type as the database tells them.
    QStringList columnTypes(const QString &file, const QString &table) const
    {
        if (sqlite())
            return sqliteRows(file,
                              QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table));
        if (postgres())
            return rowsOn(connectionString(),
                          QStringLiteral("SELECT column_name, CASE WHEN data_type = 'numeric' AND "
                                         "numeric_precision IS NOT NULL THEN 'numeric(' || "
                                         "numeric_precision || ',' || numeric_scale || ')' ELSE "
                                         "data_type END FROM information_schema.columns WHERE "
                                         "table_schema = current_schema() AND table_name = '%1' "
                                         "ORDER BY ordinal_position")
                              .arg(table));
        return rowsOn(connectionString(),
                      QStringLiteral("SELECT column_name, column_type FROM information_schema.columns "
                                     "WHERE table_schema = database() AND table_name = '%1' ORDER "
                                     "BY ordinal_position")
                          .arg(table));
    }
};

TEST_P(RoadDesignerTypesEngineTest, ATypedTypeIsTheTypeMade)
{
    const QString table = QStringLiteral("road_typed");
    // The place of the new table: the file's table, or the server's database.
    ASSERT_TRUE(startAtNewTablePlace(QStringLiteral("types.sqlite"), table));
    const QString &file = m_file;

    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeIntoDesignCell(f, 1, 1, QStringLiteral("i"));
    key(Qt::Key_Tab);
    type(QStringLiteral("INTEGER"));
    appendRow(f, 2, QStringLiteral("d"), QStringLiteral("DECIMAL(10,2)"));
    appendRow(f, 3, QStringLiteral("n"), QStringLiteral("NUMERIC"));
    appendRow(f, 4, QStringLiteral("m"), QStringLiteral("Memo"));
    appendRow(f, 5, QStringLiteral("x"), QStringLiteral("Nonsense"));
    // Leaving the cell refuses the name, and the cell keeps it for mending.
    answer(QStringLiteral("OK"), QStringLiteral("is not a type"));
    key(Qt::Key_Tab);
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("onsense\" is not a type")) == 1; }))
        << "the type cell holds \"" << f->grd1()->Text(5, 2).toStdString() << "\"; the cell "
        << f->grd1()->Row() << "," << f->grd1()->col();
    ASSERT_TRUE(waitFor([&] { return f->grd1()->Row() == 5 && f->grd1()->col() == 2; }));
    // As typed, in the cell's editor: the first letter completes to the list's case ("numeric" on
    // PostgreSQL).
    EXPECT_EQ(f->grd1()->cellEditor()->Text().toLower(), QStringLiteral("nonsense"));
    // The type picked from the list: opened with Alt+Down, its first name beginning with "t" (the
    // engine's text), taken with Enter.
    settle(100);
    key(Qt::Key_Down, Qt::AltModifier);
    auto *combo = find<QComboBox>(f->grd1()->cellEditor());
    ASSERT_TRUE(combo);
    ASSERT_TRUE(waitFor([&] { return combo->view()->isVisible(); }));
    type(QStringLiteral("t"));
    key(Qt::Key_Return);
    key(Qt::Key_Tab);
    EXPECT_EQ(f->grd1()->Text(5, 2).toLower(), QStringLiteral("text"));

    answerText(table, QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] { return columnTypes(file, table).size() == 5; }))
        << boxes().seen().size() << " boxes, the last: "
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    const QStringList made = columnTypes(file, table);
    const QStringList expected =
        sqlite()
            ? QStringList{QStringLiteral("i\tINTEGER"), QStringLiteral("d\tDECIMAL(10,2)"),
                          QStringLiteral("n\tNUMERIC"), QStringLiteral("m\tTEXT"), QStringLiteral("x\tTEXT")}
        : postgres()
            ? QStringList{QStringLiteral("i integer"), QStringLiteral("d numeric(10,2)"),
                          QStringLiteral("n numeric"), QStringLiteral("m text"), QStringLiteral("x text")}
            : QStringList{QStringLiteral("i int(11)"), QStringLiteral("d decimal(10,2)"),
                          QStringLiteral("n decimal(10,0)"), QStringLiteral("m mediumtext"),
                          QStringLiteral("x text")};
    EXPECT_EQ(made, expected);

    // Table > Design: a column retyped by its name.
    f = designTable(table);
    ASSERT_TRUE(f);
    typeIntoDesignCell(f, 1, 2, QStringLiteral("BIGINT"));
    key(Qt::Key_Tab);
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(columnTypes(file, table).value(0), sqlite()     ? QStringLiteral("i\tBIGINT")
                                                 : postgres() ? QStringLiteral("i bigint")
                                                              : QStringLiteral("i bigint(20)"));
    if (!sqlite())
        runStatements(connectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_typed")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

// "Text" with a size is a varying text of that size everywhere (PostgreSQL's and SQLite's own "text" take
// none); a size given to a type that takes none is refused in its cell, and Esc puts the cell back. On
// PostgreSQL the server's other names of its types are types; on MariaDB a time's fraction of a second
// starts empty and takes 0 to 6, and "TINYINT(1)" is made as written.
TEST_P(RoadDesignerTypesEngineTest, TypesAreMadeAsWrittenAndSizesTheyDoNotTakeAreRefused)
{
    const QString table = QStringLiteral("road_sized");
    ASSERT_TRUE(startAtNewTablePlace(QStringLiteral("sized.sqlite"), table));
    const QString &file = m_file;
    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    grd *g = f->grd1();
    int row = 0;
    // A new row, its type typed and the cell left: the Size cell as the type leaves it.
    const auto column = [&](const QString &name, const QString &typed) {
        if (++row == 1)
            typeIntoDesignCell(f, 1, 1, name);
        else
            appendRow(f, row, name, QString());
        clickDesignCell(f, row, 2);
        type(typed);
        key(Qt::Key_Tab);
        return g->Text(row, 3);
    };
    // A size typed into the row's Size cell that the cell refuses; Esc gives the cell back.
    const auto typeSize = [&](const QString &size) {
        clickDesignCell(f, row, 3);
        key(Qt::Key_A, Qt::ControlModifier);
        type(size);
        key(Qt::Key_Tab);
    };
    const auto refusedSize = [&](const QString &size, const QString &why) {
        answer(QStringLiteral("OK"), why);
        const int before = boxesSaying(why);
        typeSize(size);
        EXPECT_TRUE(waitFor([&] { return boxesSaying(why) == before + 1; }))
            << size.toStdString() << "; the last box: "
            << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
        EXPECT_TRUE(waitFor([&] { return g->Row() == row && g->col() == 3; })) << "stays in the cell";
        key(Qt::Key_Escape);
        key(Qt::Key_Tab);
        EXPECT_EQ(g->Text(row, 3), QString()) << size.toStdString();
    };
    EXPECT_EQ(column(QStringLiteral("t"), QStringLiteral("Text")), QStringLiteral("20"));
    typeSize(QStringLiteral("10"));
    EXPECT_EQ(column(QStringLiteral("d"), QStringLiteral("DATE")), QString());
    refusedSize(QStringLiteral("10"), QStringLiteral("takes no size"));
    QStringList expected;
    if (sqlite()) {
        expected = {QStringLiteral("t\tVARCHAR(10)"), QStringLiteral("d\tDATE")};
    } else if (postgres()) {
        for (const char *alias : {"int4", "int8", "float8", "bool", "timestamptz"})
            column(QString::fromLatin1(alias).left(1) + QStringLiteral("_") + QString::fromLatin1(alias),
                   QString::fromLatin1(alias));
        expected = {QStringLiteral("t character varying(10)"),
                    QStringLiteral("d date"),
                    QStringLiteral("i_int4 integer"),
                    QStringLiteral("i_int8 bigint"),
                    QStringLiteral("f_float8 double precision"),
                    QStringLiteral("b_bool boolean"),
                    QStringLiteral("t_timestamptz timestamp with time zone")};
    } else {
        EXPECT_EQ(column(QStringLiteral("at"), QStringLiteral("DATETIME")), QString())
            << "a second's fraction starts empty";
        typeSize(QStringLiteral("3"));
        EXPECT_EQ(column(QStringLiteral("tm"), QStringLiteral("TIME")), QString());
        refusedSize(QStringLiteral("7"), QStringLiteral("0 to 6"));
        EXPECT_EQ(column(QStringLiteral("ts"), QStringLiteral("TIMESTAMP")), QString());
        column(QStringLiteral("flag"), QStringLiteral("TINYINT(1)"));
        expected = {QStringLiteral("t varchar(10)"),  QStringLiteral("d date"),
                    QStringLiteral("at datetime(3)"), QStringLiteral("tm time"),
                    QStringLiteral("ts timestamp"),   QStringLiteral("flag tinyint(1)")};
    }
    // Nullable ticked throughout, so that every type is made as it is (MariaDB's TIMESTAMP included).
    for (int r = 1; r <= row; ++r)
        if (g->Text(r, 5) != QStringLiteral("Nullable"))
            clickDesignCell(f, r, 5);
    answerText(table, QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    const auto made = [&] {
        if (!postgres())
            return columnTypes(file, table);
        return rowsOn(
            connectionString(),
            QStringLiteral("SELECT attname, format_type(atttypid, atttypmod) FROM pg_attribute WHERE "
                           "attrelid = 'road_sized'::regclass AND attnum > 0 ORDER BY attnum"));
    };
    ASSERT_TRUE(waitFor([&] { return columnTypes(file, table).size() == expected.size(); }))
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    EXPECT_EQ(made(), expected);
    if (!sqlite())
        runStatements(connectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_sized")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDesignerTypesEngineTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

// Opened from the menu while the connections window has the keys, the designer takes them: the first keys
// typed are the first column's name, the first time and when New Table is chosen again with the designer
// open behind the connections window.
TEST_F(RoadDesignerTest, TheDesignerFromTheMenuTakesTheKeys)
{
    const QString file =
        sqliteFile(QStringLiteral("keys.sqlite"), {QStringLiteral("CREATE TABLE zeta (id INTEGER)"),
                                                   QStringLiteral("CREATE TABLE alpha (id INTEGER)")});
    start({file});
    TreeNode *zeta = treeItem(QStringLiteral("zeta"));
    ASSERT_TRUE(zeta);
    for (const QString &name : {QStringLiteral("amount"), QStringLiteral("again")}) {
        SCOPED_TRACE(name.toStdString());
        // The table clicked in the connections window (a click on the selected item opens its name for
        // renaming after a moment), then the menu.
        TreeView *tv = tree();
        click(tv->viewport(), tv->visualItemRect(tv->itemOf(zeta)).center());
        settle(QApplication::doubleClickInterval() + 300);
        menu(QStringLiteral("Table > New Table..."));
        auto *f = qobject_cast<frmStruct *>(waitForChild(QStringLiteral("Table Structure")));
        ASSERT_TRUE(f);
        type(name);
        key(Qt::Key_Tab);
        EXPECT_EQ(f->grd1()->Text(1, 1), name);
        EXPECT_EQ(tree()->SelectedItem(), zeta) << "the keys went to the connections window";
    }
}

// Each column's caption of the designer shows whole at the width the column opens with, in a new table's
// design and in a table's, the connections window clicked between.
TEST_F(RoadDesignerTest, EveryCaptionOfTheDesignerShowsWhole)
{
    const QString file =
        sqliteFile(QStringLiteral("captions.sqlite"),
                   {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, price NUMERIC(10,2))")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("items")));
    for (const char *item : {"Table > Design...", "Table > New Table..."}) {
        SCOPED_TRACE(item);
        menu(QString::fromLatin1(item));
        frmStruct *f = designerWindow(QString::fromLatin1(item).contains(QLatin1String("New"))
                                          ? QStringLiteral("Table Structure")
                                          : QStringLiteral("Design: items"));
        ASSERT_TRUE(f) << activeCaption().toStdString();
        FlexGrid *g = f->grd1()->flexGrid();
        const QFontMetrics metrics(g->font());
        for (int col = 0; col < g->Cols(); ++col) {
            const QString caption = g->TextMatrix(0, col);
            if (caption.isEmpty() || g->ColWidth(col) <= 0)
                continue;
            // A cell's text stands two pixels in from either edge.
            EXPECT_GE(twipsToPixelsX(g->ColWidth(col)) - 4, metrics.horizontalAdvance(caption))
                << caption.toStdString() << " is cut";
        }
        click(tree());
    }
}

// SQLite's long texts (TEXT, CLOB) exported to a new MariaDB table: the designer proposes the server's long
// text for both, and the key goes with them.
TEST_F(RoadDesignerTest, AnExportProposesTypesTheDestinationMakes)
{
    runStatements(mariadbConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_notes")});
    const QString longText = QString(3000, u'x') + QStringLiteral("end");
    const QString file = sqliteFile(
        QStringLiteral("notes.sqlite"),
        {QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT, remark CLOB)"),
         QStringLiteral("INSERT INTO notes VALUES (1, '%1', 'short'), (2, NULL, '%1')").arg(longText)});
    start({file});
    ASSERT_TRUE(connectTo(RoadServer::MariaDB));
    exportToNewTable(QStringLiteral("notes"), serverSetting("SONDREL_MARIADB_DATABASE"),
                     QStringLiteral("road_notes"));
    if (HasFatalFailure())
        return;

    const QStringList columns = rowsOn(
        mariadbConnectionString(),
        QStringLiteral("SELECT column_name, data_type, column_key FROM information_schema.columns WHERE "
                       "table_schema = database() AND table_name = 'road_notes' ORDER BY ordinal_position"));
    const QStringList rows =
        rowsOn(mariadbConnectionString(),
               QStringLiteral("SELECT id, coalesce(char_length(body), 0), coalesce(right(body, 3), '-'), "
                              "char_length(remark) FROM road_notes ORDER BY id"));
    runStatements(mariadbConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_notes")});
    ASSERT_EQ(columns.size(), 3) << columns.join(u'|').toStdString();
    EXPECT_TRUE(columns[0].startsWith(QLatin1String("id ")) && columns[0].endsWith(QLatin1String(" PRI")))
        << columns[0].toStdString();
    for (const QString &c : {columns[1], columns[2]})
        EXPECT_TRUE(c.contains(QLatin1String("text ")) && !c.endsWith(QLatin1String("PRI")))
            << c.toStdString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1 3003 end 5"), QStringLiteral("2 0 - 3003")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A PostgreSQL table whose key is a text exported to a new table of a SQLite file: the key arrives as the
// new table's primary key.
TEST_F(RoadDesignerTest, AnExportCarriesTheSourcesKey)
{
    runStatements(postgresConnectionString(),
                  {QStringLiteral("DROP TABLE IF EXISTS road_keyed"),
                   QStringLiteral("CREATE TABLE road_keyed (qty integer, code varchar(10) PRIMARY KEY, "
                                  "price numeric(8,3))"),
                   QStringLiteral("INSERT INTO road_keyed VALUES (5, 'b-2', 1.125), (7, 'a-1', NULL)")});
    const QString file =
        sqliteFile(QStringLiteral("target.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    start({file});
    ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
    // The destination: the file's connection item (the one above its table); a new table.
    TreeNode *connection = treeItem(QStringLiteral("t"));
    ASSERT_TRUE(connection);
    while (connection->Parent() && connection->Parent()->Parent())
        connection = connection->Parent();
    exportToNewTable(QStringLiteral("road_keyed"), connection->Text(), QStringLiteral("keyed"));
    if (HasFatalFailure())
        return;
    runStatements(postgresConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_keyed")});

    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name, type, pk FROM pragma_table_info('keyed')")),
              (QStringList{QStringLiteral("qty\tINTEGER\t0"), QStringLiteral("code\tVARCHAR(10)\t1"),
                           QStringLiteral("price\tNUMERIC(8,3)\t0")}));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT code, qty, price FROM keyed ORDER BY code")),
              (QStringList{QStringLiteral("a-1\t7\t"), QStringLiteral("b-2\t5\t1.125")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace

// A long table designed row after row: Append, then the name and the type typed at once, as a person
// goes on once the first rows are in. The rows past the window's bottom are scrolled into view as they
// are appended, so that what is typed goes into each new row.
TEST_F(RoadDesignerTest, EveryAppendedRowTakesWhatIsTypedPastTheWindowsBottom)
{
    const QString file = sqliteFile(QStringLiteral("long.sqlite"),
                                    {QStringLiteral("CREATE TABLE first (id INTEGER PRIMARY KEY)")});
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("first")));
    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeIntoDesignCell(f, 1, 1, QStringLiteral("c1"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Long"));
    constexpr int kColumns = 30;
    QStringList expected{QStringLiteral("c1")};
    for (int i = 2; i <= kColumns; ++i) {
        clickButton(f, QStringLiteral("Append"));
        type(QStringLiteral("c%1").arg(i));
        key(Qt::Key_Tab);
        type(QStringLiteral("Long"));
        expected << QStringLiteral("c%1").arg(i);
    }
    answerText(QStringLiteral("wide"), QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    EXPECT_TRUE(waitFor([&] {
        return sqliteRows(file, QStringLiteral("SELECT name FROM pragma_table_info('wide')")) == expected;
    })) << sqliteRows(file, QStringLiteral("SELECT name FROM pragma_table_info('wide')"))
               .join(u' ')
               .toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}
