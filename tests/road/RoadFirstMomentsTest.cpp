// The first moments after a start without a file: the main window shows before the parts of the program
// that it does not show are made. A person who goes straight on (a recent file from the File menu, a table
// from the tree, a value typed into it) finds everything there, also for a user whose settings are new and
// whose components are not registered yet.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "MDIForm1.h"
#include "RecentFiles.h"
#include "TreeView.h"

#include <QTreeWidgetItemIterator>

namespace {

class RoadFirstMomentsTest : public RoadTest
{
protected:
    void TearDown() override
    {
        // The program saves its settings as it ends: into the new user's registry, not the other roads'.
        RoadTest::TearDown();
        m_fresh.reset();
    }
    std::unique_ptr<ScopedRegistry> m_fresh;
};

} // namespace

TEST_F(RoadFirstMomentsTest, ARecentFileOpenedAtOnceShowsItsTreeWithPicturesAndTakesATypedValue)
{
    const QString file = sqliteFile(QStringLiteral("first.sqlite"),
                                    {QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)"),
                                     QStringLiteral("INSERT INTO items VALUES (1, 'old')")});
    // A user whose settings are new: nothing registered yet, one recent file.
    m_fresh = std::make_unique<ScopedRegistry>(m_dir->filePath(QStringLiteral("registry")));
    Settings::save(QStringLiteral("Recent0"), file);
    Settings::save(QStringLiteral("RecentAttr0"), QStringLiteral("0"));
    start();

    menu(QStringLiteral("File > ") + file);
    FlexGrid *g = openTable(QStringLiteral("items"));
    ASSERT_TRUE(g) << "the table did not open";
    ASSERT_TRUE(waitFor([&] { return g->Rows() > 1 && g->TextMatrix(1, 2) == QStringLiteral("old"); }));

    // Every node shown has its picture.
    int nodes = 0;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it, ++nodes)
        EXPECT_FALSE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString() << " has no picture";
    EXPECT_GE(nodes, 3) << "the root, the file and its table";

    clickCell(g, 1, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("new"));
    key(Qt::Key_Down);
    settle(100);
    activationBack();
    main().activateWindow();
    EXPECT_TRUE(waitFor([&] { return sqliteValue(file, QStringLiteral("SELECT name FROM items")) == "new"; }))
        << "the typed value did not reach the file";
}
