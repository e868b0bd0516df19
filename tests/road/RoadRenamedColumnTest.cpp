// A column another connection renamed while the table was open: the table opened again shows it under
// its new name, and a value typed into it is saved into that column.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"

namespace {

class RoadRenamedColumnTest : public RoadTest, public RoadOnEngine
{
};

TEST_P(RoadRenamedColumnTest, AValueTypedIntoAColumnRenamedMeanwhileIsSavedUnderItsNewName)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_renamed"));
    run(QStringLiteral("CREATE TABLE road_renamed (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(40))"));
    run(QStringLiteral("INSERT INTO road_renamed VALUES (1, 'Ada', 'Oslo'), (2, 'Brook', 'Bergen')"));
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    FlexGrid *g = openTable(QStringLiteral("road_renamed"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 3) == QStringLiteral("Bergen"); }));

    // Another connection renames the column; the person closes the window and opens the table again.
    run(QStringLiteral("ALTER TABLE road_renamed RENAME COLUMN city TO town"));
    menu(QStringLiteral("Table > Close"));
    ASSERT_TRUE(waitFor([&] { return !waitForChild(QStringLiteral("road_renamed"), 0); }));
    g = openTable(QStringLiteral("road_renamed"), database);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 3) == QStringLiteral("Bergen"); }));
    EXPECT_EQ(g->TextMatrix(0, 3), QStringLiteral("town"));

    clickCell(g, 2, 3);
    type(QStringLiteral("Narvik"));
    key(Qt::Key_Return);
    clickCell(g, 1, 2);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT town FROM road_renamed WHERE id = 2")) ==
               QStringLiteral("Narvik");
    })) << value(QStringLiteral("SELECT town FROM road_renamed WHERE id = 2")).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT town FROM road_renamed WHERE id = 1")), QStringLiteral("Oslo"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadRenamedColumnTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
