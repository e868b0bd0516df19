// The export as a person walks it: a table window open, Table > Export, the destination picked in the
// connections window, Start, the designer's OK, and the answers the window asks for. A table is never
// offered as its own destination and a record the destination refuses offers the choice of what to do;
// the progress bar ends full; names with letters such as Ø and Ú reach MariaDB as they were; a MariaDB
// BOOLEAN reaches a PostgreSQL boolean as true and false, or is refused by its fields. Records sent to the
// scribbling-block cannot be rolled back, and Rollback says why.

#include "RoadHarness.h"

#include "CScribbleBlock.h"
#include "CTable.h"
#include "ConnectionDialog.h"
#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "Recordset.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmExport.h"
#include "txt.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {

class RoadExportTest : public RoadTest
{
protected:
    // A file of three rows in "src", its table window, and the export window for it, which sends the
    // records to the scribbling-block until another place is picked; null when a step failed.
    frmExport *exportThreeRows(FlexGrid *&rows)
    {
        const QString file =
            sqliteFile(QStringLiteral("shop.sqlite"),
                       {QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, name TEXT)"),
                        QStringLiteral("INSERT INTO src VALUES (1, 'one'), (2, 'two'), (3, 'three')")});
        start({file});
        rows = openTable(QStringLiteral("src"));
        frmExport *x = rows ? openExportWindow() : nullptr;
        return x && textOf(x->txtCon) == QLatin1String("Scribbling-block") ? x : nullptr;
    }
    // The table window of `table`, opened from the connections window, then Table > Export.
    frmExport *exportFrom(const QString &table)
    {
        TreeNode *node = treeItem(table);
        if (!node)
            return nullptr;
        openTreeItem(node);
        if (!waitForChild(table))
            return nullptr;
        frmExport *x = openExportWindow();
        if (x)
            expectOpensWhole(x);
        return x;
    }
    static QString textOf(txt *field)
    {
        const Variant v = field->Value();
        return v.isNull() || v.isEmpty() ? QString() : v.stringValue();
    }
};

// Opening the export window leaves the connections tree scrolled as it was: a click on a table seen there
// a moment before picks that table, not its neighbour.
TEST_F(RoadExportTest, OpeningTheExportLeavesTheTreeWhereThePersonSawIt)
{
    QStringList tables;
    for (int i = 0; i < 40; ++i)
        tables << QStringLiteral("CREATE TABLE t%1 (id INTEGER)").arg(i, 2, 10, QLatin1Char('0'));
    start({sqliteFile(QStringLiteral("many.sqlite"), tables)});
    // The last table opened: the tree is scrolled down to it, the rows below the view's end.
    TreeNode *last = treeItem(QStringLiteral("t39"));
    ASSERT_TRUE(last);
    openTreeItem(last);
    ASSERT_TRUE(waitForChild(QStringLiteral("t39")));
    settle(100);
    QTreeWidgetItem *aimed = tree()->itemAbove(tree()->itemOf(last));
    ASSERT_TRUE(aimed && aimed->text(0) == QStringLiteral("t38"));
    ASSERT_TRUE(tree()->verticalScrollBar()->value() > 0) << "the tree has no rows to scroll";
    const QRect seen = tree()->visualItemRect(aimed);

    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    EXPECT_EQ(textOf(x->txtCon), QStringLiteral("Scribbling-block"));
    settle(100);
    click(tree()->viewport(), seen.center());
    ASSERT_TRUE(waitFor([&] { return textOf(x->txtTbl) == QStringLiteral("t38"); }))
        << "the click picked \"" << textOf(x->txtTbl).toStdString() << "\"";
}

// A table picked in the connections window while another table's window stays in front is the one
// Table > Export copies, as Design, Copy and the other Table commands take it (the menu item is enabled for
// it); back in the window in front, the export is that window's again.
TEST_F(RoadExportTest, TheTablePickedInTheConnectionsWindowIsTheOneExported)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE shown (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("CREATE TABLE picked (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO shown VALUES (1, 'in the window')"),
                    QStringLiteral("INSERT INTO picked VALUES (1, 'a'), (2, 'b')")});
    start({file});
    // Both tables open, "shown" in front; then the other one chosen with the keys in the connections
    // window, whose own window stays behind.
    ASSERT_TRUE(openTable(QStringLiteral("picked")));
    FlexGrid *rows = openTable(QStringLiteral("shown"));
    ASSERT_TRUE(rows);
    ASSERT_TRUE(treeItem(QStringLiteral("picked")));
    ASSERT_EQ(activeCaption(), QStringLiteral("shown"));

    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    EXPECT_EQ(x->Caption(), QStringLiteral("Export from picked"));
    treeItem(QStringLiteral("picked"));
    typeExportTable(x, QStringLiteral("copy"));
    startAndConfirm(x, QStringLiteral("Export to new table copy"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    answer(QStringLiteral("No"), QStringLiteral("Export completed"));
    clickButton(x, QStringLiteral("> Commit"));
    EXPECT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM copy ORDER BY id")),
              (QStringList{QStringLiteral("1\ta"), QStringLiteral("2\tb")}));
    // Ctrl+F4 closes the export window, then a click into the grid of the table window: its table is the
    // source again.
    key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(
        waitFor([] { return frmExport::existing() == nullptr || !frmExport::existing()->isVisible(); }));
    clickCell(rows, 1, 1);
    frmExport *again = openExportWindow();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Caption(), QStringLiteral("Export from shown"));
}

TEST_F(RoadExportTest, TheSourceIsNoDestinationAndARefusedRecordOffersTheChoice)
{
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("CREATE TABLE dst (id INTEGER PRIMARY KEY, name TEXT)"),
                    QStringLiteral("INSERT INTO src VALUES (1, 'one'), (2, 'two'), (3, 'three')"),
                    QStringLiteral("INSERT INTO dst VALUES (2, 'taken')")});
    start({file});
    frmExport *x = exportFrom(QStringLiteral("src"));
    ASSERT_TRUE(x);

    // The source's own table picked in the tree: a new table's name is asked for, not an append to it.
    treeItem(QStringLiteral("src"));
    EXPECT_EQ(textOf(x->txtTbl), QString());
    EXPECT_FALSE(x->txtTbl->Locked());

    treeItem(QStringLiteral("dst"));
    EXPECT_EQ(textOf(x->txtTbl), QStringLiteral("dst"));
    // Record 2 is refused: its message names the engine's reason alone, then the choice waits.
    answer(QStringLiteral("OK"), QStringLiteral("UNIQUE"));
    startAndConfirm(x, QStringLiteral("Append to dst"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::PausedOnError; }))
        << "the export is in state " << x->state();
    ASSERT_EQ(boxesSaying(QStringLiteral("UNIQUE")), 1);
    // Refused as a whole, the record's message is the window's, with Help.
    for (const SeenBox &b : boxes().seen())
        if (b.text.contains(QLatin1String("UNIQUE"))) {
            EXPECT_EQ(b.title, x->Caption());
            EXPECT_TRUE(b.buttons.contains(QStringLiteral("Help"))) << b.buttons.join(u',').toStdString();
        }
    EXPECT_EQ(boxesSaying(QStringLiteral("savepoint")), 0);
    EXPECT_TRUE(x->txtErrorAction->isVisible());

    // Stop: nothing was kept.
    answer(QStringLiteral("Yes"), QStringLiteral("Export cancelled"));
    clickButton(x, QStringLiteral("\x7f Stop"));
    EXPECT_TRUE(waitFor([] { return frmExport::existing() == nullptr; }));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM dst ORDER BY id")),
              QStringList{QStringLiteral("2\ttaken")});
}

TEST_F(RoadExportTest, ANewTableIsFilledTheBarEndsFullAndTheCommitKeepsIt)
{
    const QString file = sqliteFile(
        QStringLiteral("shop.sqlite"),
        {QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 450) "
                        "INSERT INTO src SELECT i, 'row ' || i FROM n")});
    start({file});
    frmExport *x = exportFrom(QStringLiteral("src"));
    ASSERT_TRUE(x);
    // The connection's own place: a new table, named by typing.
    treeItem(QStringLiteral("src"));
    typeExportTable(x, QStringLiteral("copy"));
    EXPECT_EQ(textOf(x->txtTbl), QStringLiteral("copy"));
    startAndConfirm(x, QStringLiteral("Export to new table copy"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    EXPECT_EQ(x->pbr1->value(), x->pbr1->maximum());
    answer(QStringLiteral("No"), QStringLiteral("Export completed"));
    clickButton(x, QStringLiteral("> Commit"));
    EXPECT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM copy")), QStringLiteral("450"));
}

// Records sent to the scribbling-block cannot be taken back: Rollback says why before it asks whether to
// leave, and the records stay in the scratch table.
TEST_F(RoadExportTest, ARollbackTheDestinationCannotTakeBackSaysWhy)
{
    FlexGrid *rows = nullptr;
    frmExport *x = exportThreeRows(rows);
    ASSERT_TRUE(x);
    typeExportTable(x, QStringLiteral("kept"));
    startAndConfirm(x, QStringLiteral("Export to new table kept"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    // The source window clicked between, as a person looks at what went.
    clickCell(rows, 2, 1);

    answer(QStringLiteral("OK"), QStringLiteral("has no transactions"));
    answer(QStringLiteral("Yes"), QStringLiteral("can't rollback"));
    clickButton(x, QStringLiteral("\x7f Rollback"));
    EXPECT_TRUE(waitFor([] { return frmExport::existing() == nullptr; }));
    EXPECT_EQ(boxesSaying(QStringLiteral("kept has no transactions: the records copied stay.")), 1);
    EXPECT_EQ(boxes().unplanned(), 0);
    TreeNode *made = treeItem(QStringLiteral("kept"));
    ASSERT_TRUE(made);
    const auto kept = CScribbleBlock::instance().OpenTable(CTable(made).DbTableName());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->RecordCount(), 3);
}

// A table of names exported into a new MariaDB table: each name arrives with the characters it had, as
// MariaDB counts them, also those whose letters end in the bytes D8 to DB (Ø, Ú, 付).
TEST_F(RoadExportTest, NamesReachMariaDbAsTheyWere)
{
    const QStringList names{QString::fromUtf8("\xc3\x98rsted"), QString::fromUtf8("J\xc3\xba\xc3\x9alio"),
                            QString::fromUtf8("\xe4\xbb\x98 Mei"), QStringLiteral("Plain"),
                            QString::fromUtf8("Bj\xc3\xb8rn \xc3\x98")};
    QStringList inserts{QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(40))")};
    for (int i = 0; i < names.size(); ++i)
        inserts << QStringLiteral("INSERT INTO people VALUES (%1, '%2')").arg(i + 1).arg(names[i]);
    const QString file = sqliteFile(QStringLiteral("people.sqlite"), inserts);
    const QString database = serverSetting("SONDREL_MARIADB_DATABASE");
    runStatements(mariadbConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS people_copy")});
    start({file});
    // The server connection, given in the connection dialog.
    handleDialog(QStringLiteral("Connection"), [](QWidget *dialog) {
        auto *connection = qobject_cast<ConnectionDialog *>(dialog);
        ASSERT_TRUE(connection) << "no connection dialog";
        connection->setConnectionString(mariadbConnectionString());
        clickButton(dialog, QStringLiteral("OK"));
    });
    menu(QStringLiteral("File > New > OLE DB Connection..."));
    frmExport *x = exportFrom(QStringLiteral("people"));
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(database));
    typeExportTable(x, QStringLiteral("people_copy"));
    startAndConfirm(x, QStringLiteral("Export to new table people_copy"));
    commitOnceTransferred(x);

    QStringList want;
    for (const QString &n : names)
        want << QString::number(n.size()) + u' ' + QString::fromLatin1(n.toUtf8().toHex().toUpper());
    EXPECT_EQ(rowsOn(mariadbConnectionString(),
                     QStringLiteral("SELECT char_length(name), hex(name) FROM people_copy ORDER BY id")),
              want);
    runStatements(mariadbConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS people_copy")});
}

// A MariaDB BOOLEAN (a one-byte integer) appended to a PostgreSQL boolean column: 1 and 0 arrive as true
// and false; a 2 is refused with the reason in a message titled with both fields and offering Help, and
// "Skip this record" lets the export go on.
TEST_F(RoadExportTest, AMariaDbBooleanArrivesInAPostgreSqlBooleanOrIsRefusedByItsFields)
{
    runStatements(mariadbConnectionString(),
                  {QStringLiteral("DROP TABLE IF EXISTS road_flags"),
                   QStringLiteral("CREATE TABLE road_flags (id INT PRIMARY KEY, flag BOOLEAN)"),
                   QStringLiteral("INSERT INTO road_flags VALUES (1, 1), (2, 0), (3, 2), (4, NULL)")});
    runStatements(postgresConnectionString(),
                  {QStringLiteral("DROP TABLE IF EXISTS road_flags_pg"),
                   QStringLiteral("CREATE TABLE road_flags_pg (id INT PRIMARY KEY, flag BOOLEAN)")});
    start();
    // Both servers' databases bear the same name: the tables are found by their own.
    ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
    ASSERT_TRUE(connectTo(RoadServer::MariaDB));
    TreeNode *source = treeItem(QStringLiteral("road_flags"));
    ASSERT_TRUE(source);
    openTreeItem(source);
    ASSERT_TRUE(waitForChild(QStringLiteral("road_flags")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(QStringLiteral("road_flags_pg")));
    EXPECT_EQ(textOf(x->txtTbl), QStringLiteral("road_flags_pg"));

    answer(QStringLiteral("OK"), QStringLiteral("is neither"));
    startAndConfirm(x, QStringLiteral("Append to road_flags_pg"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::PausedOnError; }))
        << "the export is in state " << x->state();
    const auto refusal = std::find_if(boxes().seen().begin(), boxes().seen().end(), [](const SeenBox &b) {
        return b.text.contains(QLatin1String("2 is neither"));
    });
    ASSERT_NE(refusal, boxes().seen().end());
    EXPECT_EQ(refusal->title, QStringLiteral("Error exporting 'flag' to 'flag'"));
    EXPECT_TRUE(refusal->buttons.contains(QStringLiteral("Help")))
        << refusal->buttons.join(u',').toStdString();

    // The refused record skipped: the choice is a list, its line "Skip this record" clicked.
    ASSERT_NO_FATAL_FAILURE(resumeSkippingTheRecord(x));
    commitOnceTransferred(x);

    EXPECT_EQ(
        rowsOn(postgresConnectionString(),
               QStringLiteral("SELECT id, coalesce(flag::text, 'null') FROM road_flags_pg ORDER BY id")),
        (QStringList{QStringLiteral("1 true"), QStringLiteral("2 false"), QStringLiteral("4 null")}));
    runStatements(postgresConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_flags_pg")});
    runStatements(mariadbConnectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_flags")});
}

} // namespace

// A second export into the scribbling-block under a name it holds already makes a second scratch table of
// that name: each keeps the records sent to it, and nothing is refused.
TEST_F(RoadExportTest, TwoExportsIntoTheScribblingBlockUnderOneNameKeepTheirOwnRecords)
{
    FlexGrid *rows = nullptr;
    frmExport *x = exportThreeRows(rows);
    ASSERT_TRUE(x);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The place picked again in the tree, the same name typed.
        ASSERT_TRUE(treeItem(QStringLiteral("Scribbling-block")));
        typeExportTable(x, QStringLiteral("kept"));
        startAndConfirm(x, QStringLiteral("Export to new table kept"));
        commitOnceTransferred(x);
        // The source window clicked between, as a person looks at what went.
        clickCell(rows, 2, 1);
    }
    EXPECT_EQ(boxes().unplanned(), 0);
    TreeNode *block = treeItem(QStringLiteral("Scribbling-block"));
    ASSERT_TRUE(block);
    QStringList made;
    for (TreeNode *n = block->Child(); n; n = n->Next()) {
        const auto table = CScribbleBlock::instance().OpenTable(CTable(n).DbTableName());
        made << n->Text() + u' ' + QString::number(table ? table->RecordCount() : -1);
    }
    EXPECT_EQ(made, QStringList({"kept 3", "kept 3"}));
}
