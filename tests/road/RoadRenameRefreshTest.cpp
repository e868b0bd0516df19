// A table renamed in the connections window while its window is open, then File > Refresh: the tree finds
// the window's table again under its new name, and Table > Close there closes the window. On SQLite,
// PostgreSQL and MariaDB, the name read back through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "TreeNode.h"
#include "frmTab.h"

namespace {

class RoadRenameRefreshTest : public RoadEngineTest
{
protected:
    static bool windowOpen(const QString &caption)
    {
        for (frmTab *f : frmTab::windows())
            if (f->Caption() == caption)
                return true;
        return false;
    }
};

TEST_P(RoadRenameRefreshTest, ARenamedTablesWindowIsStillItsAfterARefresh)
{
    const QStringList tables{QStringLiteral("CREATE TABLE road_fish (id INT PRIMARY KEY, kind VARCHAR(20))"),
                             QStringLiteral("INSERT INTO road_fish VALUES (1, 'cod')")};
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("fish.sqlite"),
                                {QStringLiteral("road_fins"), QStringLiteral("road_fish")}, tables, below));
    FlexGrid *g = openTable(QStringLiteral("road_fish"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(treeItem(QStringLiteral("road_fish"), below));
    answerText(QStringLiteral("road_fins"), QStringLiteral("Enter new name"));
    menu(QStringLiteral("Table > Rename Table..."));
    ASSERT_TRUE(waitFor([&] { return windowOpen(QStringLiteral("road_fins")); }));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM road_fins")), QStringLiteral("1"));

    // The connection (the server's database) read again; the renamed table's window is still the one its
    // item closes.
    ASSERT_TRUE(below ? treeItem(below->Text()) : treeItem(firstConnectionCaption()));
    menu(QStringLiteral("File > Refresh"));
    settle(300);
    ASSERT_TRUE(treeItem(QStringLiteral("road_fins"), below));
    menu(QStringLiteral("Table > Close"));
    EXPECT_TRUE(waitFor([&] { return !windowOpen(QStringLiteral("road_fins")); }, 3000))
        << "Table > Close left the renamed table's window open";
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadRenameRefreshTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
