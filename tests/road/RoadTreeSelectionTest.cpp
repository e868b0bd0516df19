// What a command of the connections window acts on is the item the person selected last there: a box
// answered, a dialog closed or a refusal read gives the main window its activation back, which is no change
// of the table window in front, so the tree's selection stays where the person put it and the next command
// acts on it, with table windows of other objects open behind.

#include "RoadHarness.h"

#include "ConnectionsTree.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Global.h"
#include "MDIForm1.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>

namespace {

class RoadTreeSelectionTest : public RoadTest
{
protected:
    // A click on the item where the connections window shows it, as a person selects it.
    void clickTreeItem(TreeNode *node)
    {
        TreeView *tv = tree();
        tv->scrollToItem(tv->itemOf(node));
        settle(30);
        click(tv->viewport(), tv->visualItemRect(tv->itemOf(node)).center());
        ASSERT_EQ(tv->SelectedItem(), node)
            << "the click selected " << tv->SelectedItem()->Text().toStdString();
    }
    // The music store's tables, a few rows each.
    QString musicStore()
    {
        return sqliteFile(
            QStringLiteral("music.sqlite"),
            {QStringLiteral("CREATE TABLE Genre (GenreId INTEGER PRIMARY KEY, Name TEXT)"),
             QStringLiteral("INSERT INTO Genre VALUES (1, 'Rock'), (2, 'Jazz')"),
             QStringLiteral("CREATE TABLE MediaType (MediaTypeId INTEGER PRIMARY KEY, Name TEXT)"),
             QStringLiteral("INSERT INTO MediaType VALUES (1, 'MPEG'), (2, 'AAC')"),
             QStringLiteral("CREATE TABLE Artist (ArtistId INTEGER PRIMARY KEY, Name TEXT)"),
             QStringLiteral("INSERT INTO Artist VALUES (1, 'AC/DC')")});
    }
    QStringList tablesOf(const QString &file)
    {
        return sqliteRows(file,
                          QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY 1"));
    }
};

} // namespace

// A rename refused for a name that exists, then Delete Table: the question names the table selected, and
// OK deletes that one, whatever table window is in front.
TEST_F(RoadTreeSelectionTest, DeleteAfterARefusedRenameActsOnTheSelectedTable)
{
    const QString file = musicStore();
    start({file});
    ASSERT_TRUE(openTable(QStringLiteral("MediaType")));
    ASSERT_TRUE(waitForChild(QStringLiteral("MediaType")));
    clickCell(grid(), 1, 2);
    TreeNode *genre = treeItem(QStringLiteral("Genre"));
    ASSERT_TRUE(genre);
    clickTreeItem(genre);
    answerText(QStringLiteral("Artist"), QStringLiteral("Enter new name"));
    answer(QStringLiteral("OK"), QStringLiteral("Artist"));
    menu(QStringLiteral("Table > Rename Table..."));
    ASSERT_EQ(boxes().pending(), 0) << "the rename asked nothing";
    settle(300);
    EXPECT_EQ(tree()->SelectedItem(), genre)
        << "the selection went to " << tree()->SelectedItem()->Text().toStdString();

    answer(QStringLiteral("OK"), QStringLiteral("Delete"));
    menu(QStringLiteral("Table > Delete Table..."));
    ASSERT_FALSE(boxes().seen().isEmpty());
    const SeenBox asked = boxes().seen().back();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("Genre"))) << asked.text.toStdString();
    EXPECT_TRUE(waitFor([&] { return !tablesOf(file).contains(QStringLiteral("Genre")); }))
        << tablesOf(file).join(u',').toStdString();
    EXPECT_EQ(tablesOf(file), (QStringList{QStringLiteral("Artist"), QStringLiteral("MediaType")}));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT COUNT(*) FROM MediaType")), QStringLiteral("2"));
}

// File > Refresh on a server connection that cannot open, OK on its error, then File > Close: the server's
// connection is closed, the file's stays open with its table window.
TEST_F(RoadTreeSelectionTest, CloseAfterARefreshErrorActsOnTheSelectedConnection)
{
    const QString prefix = QStringLiteral("SONDREL_PG_");
    auto setting = [&](const char *name) {
        return serverSetting((prefix + QLatin1String(name)).toUtf8().constData());
    };
    const QString file = musicStore();
    start({file});
    ASSERT_TRUE(openTable(QStringLiteral("MediaType")));
    Form *media = waitForChild(QStringLiteral("MediaType"));
    ASSERT_TRUE(media);

    // A server connection to a database that is not there: its correction is cancelled, and it stays in the
    // tree, closed.
    const QString missing = setting("DATABASE") + QStringLiteral("_missing");
    answer(QStringLiteral("OK"), QStringLiteral("Open Connection"));
    handleDialog(QStringLiteral("Connection properties"),
                 [](QWidget *dialog) { clickButton(dialog, QStringLiteral("Cancel")); });
    connectThroughDialog(QStringLiteral("PostgreSQL"), {{"server", setting("HOST")},
                                                        {"port", setting("PORT")},
                                                        {"database", missing},
                                                        {"user", setting("USER")},
                                                        {"password", setting("PASSWORD")}});
    TreeNode *root = tree()->node(Global::RootKey);
    ASSERT_TRUE(root);
    TreeNode *server = nullptr;
    for (TreeNode *c = root->Child(); c; c = c->Next())
        if (c->Text().contains(setting("HOST")))
            server = c;
    ASSERT_TRUE(server) << "the server's connection left the tree";
    TreeNode *fileNode = nullptr;
    for (TreeNode *c = root->Child(); c; c = c->Next())
        if (c != server)
            fileNode = c;
    ASSERT_TRUE(fileNode);

    // The table window is worked in, then the server's connection selected and refreshed: its error is
    // answered with OK and its correction, if offered, cancelled.
    clickCell(grid(), 1, 2);
    clickTreeItem(server);
    boxes().forgetSeen();
    answerAlways(QStringLiteral("OK"), QString());
    boxes().plan({QStringLiteral("Connection properties"), QString(), QString(),
                  [](QWidget *dialog) { clickButton(dialog, QStringLiteral("Cancel")); }, true});
    menu(QStringLiteral("File > Refresh"));
    settle(300);
    ASSERT_FALSE(boxes().seen().isEmpty()) << "the refresh told nothing";
    EXPECT_EQ(tree()->SelectedItem(), server)
        << "the selection went to " << tree()->SelectedItem()->Text().toStdString();

    const QString fileKey = fileNode->Key();
    const QPointer<Form> mediaWindow(media);
    menu(QStringLiteral("File > Close"));
    settle(300);
    EXPECT_TRUE(tree()->node(fileKey)) << "the file's connection left the tree";
    ASSERT_TRUE(mediaWindow && mediaWindow->isVisible()) << "the file's table window was closed";

    // The file's connection still works: a name changed in its window reaches the file.
    FlexGrid *g = find<FlexGrid>(mediaWindow);
    ASSERT_TRUE(g);
    clickCell(g, 1, 2);
    key(Qt::Key_End);
    type(QStringLiteral("2"));
    key(Qt::Key_Return);
    clickCell(g, 2, 2);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT Name FROM MediaType WHERE MediaTypeId = 1")) ==
               QStringLiteral("MPEG2");
    })) << sqliteValue(file, QStringLiteral("SELECT Name FROM MediaType WHERE MediaTypeId = 1"))
               .toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}
