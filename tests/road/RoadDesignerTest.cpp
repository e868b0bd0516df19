// A table designed by a person: Table > New Table with three typed columns and a key, chosen from the
// Type column's list by typing their labels and ticked with the mouse, then Table > Design of the new
// table: a column renamed, one retyped and one added in one Alter Table, the rows kept. A name typed twice
// is refused under the column's title; a Unique marker taken off takes the column's own indexes with it;
// a long alter stopped with Cancel leaves the table as it was. On a SQLite file, PostgreSQL and MariaDB a
// type typed is the type made ("INTEGER", "DECIMAL(10,2)" with its size, "NUMERIC", "Memo"), a name the
// database does not know is refused by name and stays in its cell, a type is picked from the list with the
// keys, and Design retypes a column. The designer opened from the menu takes the keys at once. An export
// proposes types the destination makes and carries the source's key: SQLite's long texts to MariaDB, a
// PostgreSQL key to SQLite. Read in the database.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmExport.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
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
    // A new row: Append, its name, Tab, its type as typed.
    void appendRow(frmStruct *f, int row, const QString &name, const QString &typed)
    {
        clickButton(f, QStringLiteral("Append"));
        typeInto(f, row, 1, name);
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
        menu(QStringLiteral("Table > Export..."));
        ASSERT_TRUE(waitFor([] { return frmExport::existing() && frmExport::existing()->isVisible(); }));
        frmExport *x = frmExport::existing();
        ASSERT_TRUE(treeItem(place));
        click(find<QLineEdit>(x->txtTbl));
        key(Qt::Key_A, Qt::ControlModifier);
        type(name);
        key(Qt::Key_Tab);
        clickButton(x, QStringLiteral("> Start"));
        Form *designer = waitForChild(QStringLiteral("Export to new table ") + name);
        ASSERT_TRUE(designer) << activeCaption().toStdString();
        clickButton(designer, QStringLiteral("OK"));
        ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
            << "the export is in state " << x->state() << "; the last box: "
            << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
        answer(QStringLiteral("No"), QStringLiteral("Export completed"));
        clickButton(x, QStringLiteral("> Commit"));
        ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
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
    type(QStringLiteral("VARCHAR"));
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
    type(QStringLiteral("VARCHAR"));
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

enum class TypesEngine { SQLite, PostgreSQL, MariaDB };

class RoadDesignerTypesEngineTest : public RoadDesignerTest, public ::testing::WithParamInterface<TypesEngine>
{
protected:
    bool sqlite() const { return GetParam() == TypesEngine::SQLite; }
    bool postgres() const { return GetParam() == TypesEngine::PostgreSQL; }
    QString server() const { return postgres() ? postgresConnectionString() : mariadbConnectionString(); }
    // Each column's name and type as the database tells them.
    QStringList columnTypes(const QString &file, const QString &table) const
    {
        if (sqlite())
            return sqliteRows(file,
                              QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table));
        if (postgres())
            return rowsOn(server(), QStringLiteral("SELECT column_name, CASE WHEN data_type = 'numeric' AND "
                                                   "numeric_precision IS NOT NULL THEN 'numeric(' || "
                                                   "numeric_precision || ',' || numeric_scale || ')' ELSE "
                                                   "data_type END FROM information_schema.columns WHERE "
                                                   "table_schema = current_schema() AND table_name = '%1' "
                                                   "ORDER BY ordinal_position")
                                        .arg(table));
        return rowsOn(server(),
                      QStringLiteral("SELECT column_name, column_type FROM information_schema.columns "
                                     "WHERE table_schema = database() AND table_name = '%1' ORDER "
                                     "BY ordinal_position")
                          .arg(table));
    }
};

TEST_P(RoadDesignerTypesEngineTest, ATypedTypeIsTheTypeMade)
{
    const QString table = QStringLiteral("road_typed");
    if (!sqlite())
        runStatements(server(), {QStringLiteral("DROP TABLE IF EXISTS road_typed")});
    const QString file =
        sqliteFile(QStringLiteral("types.sqlite"), {QStringLiteral("CREATE TABLE a (id INTEGER)")});
    start({file});
    // The place of the new table: the file's table, or the server's database.
    ASSERT_TRUE(sqlite() ? treeItem(QStringLiteral("a"))
                         : connectTo(postgres() ? RoadServer::PostgreSQL : RoadServer::MariaDB));

    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designer(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeInto(f, 1, 1, QStringLiteral("i"));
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
    // As typed: the first letter completes to the list's case ("numeric" on PostgreSQL).
    EXPECT_EQ(f->grd1()->Text(5, 2).toLower(), QStringLiteral("nonsense"));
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
    ASSERT_TRUE(treeItem(table));
    menu(QStringLiteral("Table > Design..."));
    f = designer(QStringLiteral("Design: ") + table);
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeInto(f, 1, 2, QStringLiteral("BIGINT"));
    key(Qt::Key_Tab);
    answer(QStringLiteral("OK"), QStringLiteral("Table altered"));
    clickButton(f, QStringLiteral("Alter Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("Table altered")) == 1; }))
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    EXPECT_EQ(columnTypes(file, table).value(0), sqlite()     ? QStringLiteral("i\tBIGINT")
                                                 : postgres() ? QStringLiteral("i bigint")
                                                              : QStringLiteral("i bigint(20)"));
    if (!sqlite())
        runStatements(server(), {QStringLiteral("DROP TABLE IF EXISTS road_typed")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDesignerTypesEngineTest,
                         ::testing::Values(TypesEngine::SQLite, TypesEngine::PostgreSQL,
                                           TypesEngine::MariaDB),
                         [](const ::testing::TestParamInfo<TypesEngine> &info) {
                             return info.param == TypesEngine::SQLite       ? std::string("SQLite")
                                    : info.param == TypesEngine::PostgreSQL ? std::string("PostgreSQL")
                                                                            : std::string("MariaDB");
                         });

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
