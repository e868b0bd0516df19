// Roads where what a person sees or types must reach the database as it is: a SQLite view designed from
// the connections window shows the statement that makes it; an edit of a row that shares its key with
// another changes neither; a number typed is stored as the engine reads it; an Access saved query opens
// with its rows.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

namespace {

class RoadValuesTest : public RoadTest
{
protected:
    // Opens a table from the connections window and waits for its first row in the grid.
    FlexGrid *openTable(const QString &name, const QString &firstCell, int column)
    {
        TreeNode *node = treeItem(name);
        EXPECT_TRUE(node);
        if (!node)
            return nullptr;
        openTreeItem(node);
        EXPECT_TRUE(waitForChild(name));
        FlexGrid *g = grid();
        EXPECT_TRUE(g);
        if (g) {
            EXPECT_TRUE(waitFor([&] { return g->Rows() > 1 && g->TextMatrix(1, column) == firstCell; }))
                << (g->Rows() > 1 ? g->TextMatrix(1, column).toStdString() : std::string("no rows"));
        }
        return g;
    }
};

TEST_F(RoadValuesTest, DesigningASqliteViewShowsTheStatementThatMakesIt)
{
    const QString view =
        QStringLiteral("CREATE VIEW named AS SELECT id, name FROM customers WHERE name <> 'x'");
    const QString file =
        sqliteFile(QStringLiteral("shop.sqlite"),
                   {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"), view});
    start({file});
    EXPECT_FALSE(
        tree()->node(QStringLiteral("Connections"))->Child()->Text().startsWith(QLatin1String("Jet")));
    ASSERT_TRUE(treeItem(QStringLiteral("named")));
    QString shown;
    handleDialog(QStringLiteral("Design"), [&](QWidget *editor) {
        auto *text = editor->findChild<QPlainTextEdit *>(QStringLiteral("txtSql"));
        ASSERT_TRUE(text);
        shown = text->toPlainText();
        clickButton(editor, QStringLiteral("Close"));
    });
    menu(QStringLiteral("Table > Design..."));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.contains(QStringLiteral("VIEW named AS SELECT id, name FROM customers")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1String("PROCEDURE"))) << shown.toStdString();
}

TEST_F(RoadValuesTest, AnEditOfARowThatSharesItsKeyChangesNoRow)
{
    // SQLite lets a primary key that is no integer hold Null, in two rows at once.
    const QString file =
        sqliteFile(QStringLiteral("twins.sqlite"),
                   {QStringLiteral("CREATE TABLE twins (k TEXT PRIMARY KEY, v TEXT)"),
                    QStringLiteral("INSERT INTO twins VALUES (NULL, 'same'), (NULL, 'same'), "
                                   "('x', 'other')")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("twins"), QStringLiteral("same"), 2);
    ASSERT_TRUE(g);
    // The save is refused in the library's error dialog, which says why; the person reads it and clicks OK.
    QString told;
    handleDialog(QStringLiteral("fernquill Tb2"), [&](QWidget *box) {
        auto *description = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        told = description ? description->toPlainText() : QStringLiteral("<no text>");
        clickButton(box, QStringLiteral("OK"));
    });
    clickCell(g, 1, 2);
    type(QStringLiteral("mine"));
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); }));
    EXPECT_TRUE(told.contains(QLatin1String("Too many rows"))) << told.toStdString();
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT v FROM twins ORDER BY rowid")),
              (QStringList{QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("other")}));
    // The person clicks back into the record kept for them (the window manager gives the main window
    // back its focus when the dialog closes) and takes the edit back.
    activationBack();
    clickCell(g, 1, 2);
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    settle();
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT v FROM twins ORDER BY rowid")),
              (QStringList{QStringLiteral("same"), QStringLiteral("same"), QStringLiteral("other")}));
}

TEST_F(RoadValuesTest, ANumberTypedIsStoredAsTheEngineReadsIt)
{
    const QString file =
        sqliteFile(QStringLiteral("numbers.sqlite"),
                   {QStringLiteral("CREATE TABLE amounts (id INTEGER PRIMARY KEY, n NUMERIC)"),
                    QStringLiteral("INSERT INTO amounts VALUES (1, 7), (2, 8), (3, 9)")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("amounts"), QStringLiteral("7"), 2);
    ASSERT_TRUE(g);
    const struct
    {
        int row;
        const char *typed;
    } cases[] = {{1, "1e39"}, {2, "12345678901234567890"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        clickCell(g, c.row, 2);
        type(QString::fromLatin1(c.typed));
        key(Qt::Key_Return);
        clickCell(g, 3, 2);
        const QString same = QStringLiteral("SELECT n = CAST('%1' AS NUMERIC) FROM amounts WHERE id = %2")
                                 .arg(QString::fromLatin1(c.typed))
                                 .arg(c.row);
        EXPECT_TRUE(waitFor([&] { return sqliteValue(file, same) == QStringLiteral("1"); }))
            << sqliteValue(file, QStringLiteral("SELECT quote(n) FROM amounts WHERE id = %1").arg(c.row))
                   .toStdString();
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadValuesTest, AnAccessSavedQueryOpensWithItsRows)
{
    const QString file = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), file));
    start({file});
    // The products still sold, by name: the first is not the discontinued Alice Mutton.
    FlexGrid *g = openTable(QStringLiteral("Current Product List"), QStringLiteral("Aniseed Syrup"), 2);
    ASSERT_TRUE(g);
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
