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

// Del on a table of the connections window asks as Table > Delete Table... does: Cancel keeps the table,
// OK deletes the one selected, with another table's window open in front and clicked between.
TEST_F(RoadTreeSelectionTest, DelOnATableOfTheTreeAsksAndDeletesTheSelectedTable)
{
    const QString file = musicStore();
    start({file});
    FlexGrid *media = openTable(QStringLiteral("MediaType"));
    ASSERT_TRUE(media);
    clickCell(media, 1, 2);
    // Reached with the keys.
    TreeNode *genre = treeItem(QStringLiteral("Genre"));
    ASSERT_TRUE(genre);
    answer(QStringLiteral("Cancel"), QStringLiteral("Genre"));
    key(Qt::Key_Delete);
    activationBack();
    EXPECT_EQ(boxes().pending(), 0) << "Del asked nothing";
    EXPECT_TRUE(tablesOf(file).contains(QStringLiteral("Genre")));

    // Another table clicked, after a click into the table window.
    TreeNode *artist = genre->Parent()->Child();
    while (artist && artist->Text() != QLatin1String("Artist"))
        artist = artist->Next();
    ASSERT_TRUE(artist);
    clickCell(media, 2, 2);
    activationBack();
    clickTreeItem(artist);
    answer(QStringLiteral("OK"), QStringLiteral("Artist"));
    key(Qt::Key_Delete);
    activationBack();
    EXPECT_EQ(boxes().pending(), 0) << "Del asked nothing";
    EXPECT_TRUE(waitFor([&] { return !tablesOf(file).contains(QStringLiteral("Artist")); }))
        << tablesOf(file).join(u',').toStdString();
    EXPECT_EQ(tablesOf(file), (QStringList{QStringLiteral("Genre"), QStringLiteral("MediaType")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A click on the table already selected, which brings the person back into the connections window from a
// table's grid, selects it and nothing more: Del then deletes it after asking. A click on the selected table
// where the tree had the focus already edits its name, as F2 does, and what is typed renames the table.
TEST_F(RoadTreeSelectionTest, AClickBackIntoTheTreeStartsNoRenameAndAClickWithinItDoes)
{
    const QString file = musicStore();
    start({file});
    FlexGrid *media = openTable(QStringLiteral("MediaType"));
    ASSERT_TRUE(media);
    TreeNode *genre = treeItem(QStringLiteral("Genre"));
    ASSERT_TRUE(genre);
    clickTreeItem(genre);
    clickCell(media, 1, 2);
    activationBack();
    // Back into the tree, on the table selected before, waiting well past a double click's time.
    clickTreeItem(genre);
    settle(QApplication::doubleClickInterval() + 400);
    EXPECT_FALSE(tree()->EditedNode()) << "the click back into the tree started a rename";
    answer(QStringLiteral("OK"), QStringLiteral("Genre"));
    key(Qt::Key_Delete);
    activationBack();
    EXPECT_EQ(boxes().pending(), 0) << "Del asked nothing";
    EXPECT_TRUE(waitFor([&] { return !tablesOf(file).contains(QStringLiteral("Genre")); }))
        << tablesOf(file).join(u',').toStdString();

    // Within the tree: a second click on the table selected edits its name in place.
    TreeNode *artist = treeItem(QStringLiteral("Artist"));
    ASSERT_TRUE(artist);
    clickTreeItem(artist);
    settle(QApplication::doubleClickInterval() + 400);
    clickTreeItem(artist);
    ASSERT_TRUE(waitFor([&] { return tree()->EditedNode() == artist; })) << "the click edits no name";
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Performer"));
    key(Qt::Key_Return);
    activationBack();
    EXPECT_TRUE(waitFor([&] { return tablesOf(file).contains(QStringLiteral("Performer")); }))
        << tablesOf(file).join(u',').toStdString();

    // F2 on the table selected edits its name too.
    TreeNode *performer = treeItem(QStringLiteral("Performer"));
    ASSERT_TRUE(performer);
    clickCell(media, 2, 2);
    activationBack();
    clickTreeItem(performer);
    key(Qt::Key_F2);
    ASSERT_TRUE(waitFor([&] { return tree()->EditedNode() == performer; })) << "F2 edits no name";
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Singer"));
    key(Qt::Key_Return);
    activationBack();
    EXPECT_TRUE(waitFor([&] { return tablesOf(file).contains(QStringLiteral("Singer")); }))
        << tablesOf(file).join(u',').toStdString();
    EXPECT_EQ(tablesOf(file), (QStringList{QStringLiteral("MediaType"), QStringLiteral("Singer")}));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT Name FROM Singer")), QStringLiteral("AC/DC"));
    EXPECT_EQ(boxes().unplanned(), 0);
}
