// File > Open and File > New > File Database start in the folder the person last picked a database in,
// not in the folder the program was started from: a second file of that folder is picked by its name.

#include "RoadHarness.h"

#include "TreeView.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

class RoadOpenFolderTest : public RoadTest
{
protected:
    // The next file dialog: the folder it starts in is noted, then `name` is typed into it and taken.
    void pickByName(const QString &name, QString &startedIn)
    {
        handleDialog(QStringLiteral("Open"), [&startedIn, name](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return;
            startedIn = dialog->directory().absolutePath();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit)
                return;
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }
    bool treeHolds(const QString &text)
    {
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            if ((*it)->text(0).contains(text))
                return true;
        return false;
    }
};

TEST_F(RoadOpenFolderTest, TheOpenDialogStartsWhereTheLastDatabaseWasPicked)
{
    const QString first =
        sqliteFile(QStringLiteral("north.sqlite"),
                   {QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT)")});
    const QString second =
        sqliteFile(QStringLiteral("south.sqlite"),
                   {QStringLiteral("CREATE TABLE rivers (id INTEGER PRIMARY KEY, name TEXT)")});
    const QString folder = QFileInfo(first).absolutePath();
    ASSERT_NE(QDir::currentPath(), folder);
    start();

    // The first pick goes to the folder by its whole path, as a person who walks there.
    answerText(first);
    menu(QStringLiteral("File > Open..."));
    ASSERT_TRUE(waitFor([&] { return treeHolds(QStringLiteral("north.sqlite")); })) << "north did not open";
    click(tree());
    activationBack();

    // The next Open starts there: the other file is picked by its name alone.
    QString startedIn;
    pickByName(QStringLiteral("south.sqlite"), startedIn);
    menu(QStringLiteral("File > Open..."));
    EXPECT_TRUE(waitFor([&] { return treeHolds(QStringLiteral("south.sqlite")); })) << "south did not open";
    EXPECT_EQ(startedIn, folder);
    activationBack();

    // A new database file is offered in the same folder.
    QString newStartedIn;
    handleDialog(QStringLiteral("Create new database file"), [&newStartedIn](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            newStartedIn = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    menu(QStringLiteral("File > New > File Database..."));
    EXPECT_TRUE(waitFor([&] { return !newStartedIn.isEmpty(); }, 5000));
    EXPECT_EQ(newStartedIn, folder);
    activationBack();

    EXPECT_EQ(boxes().unplanned(), 0);
    EXPECT_EQ(sqliteValue(second, QStringLiteral("SELECT count(*) FROM rivers")), QStringLiteral("0"));
}

} // namespace
