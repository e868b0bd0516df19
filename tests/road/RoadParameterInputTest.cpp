// A server's routine with parameters (PostgreSQL's function, MariaDB's procedure) opened from the
// connections window, as a person calls it: the window that asks for the arguments takes them typed, row
// after row, and Enter in the last row runs the call, as in any dialog. Another table's window is open
// behind.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

namespace {

class RoadParameterInputTest : public RoadTest, public RoadOnEngine
{
};

TEST_P(RoadParameterInputTest, EnterInTheLastArgumentRunsTheCall)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_note"));
    run(postgres() ? QStringLiteral("DROP FUNCTION IF EXISTS road_add")
                   : QStringLiteral("DROP PROCEDURE IF EXISTS road_add"));
    run(QStringLiteral("CREATE TABLE road_note (id INT PRIMARY KEY, text VARCHAR(20))"));
    run(QStringLiteral("INSERT INTO road_note VALUES (1, 'first')"));
    run(postgres() ? QStringLiteral("CREATE FUNCTION road_add(a int, b int) RETURNS int LANGUAGE sql AS "
                                    "'SELECT a + b'")
                   : QStringLiteral("CREATE PROCEDURE road_add(IN a INT, IN b INT) SELECT a + b"));
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    const QString databaseCaption = database->Text();
    FlexGrid *notes = openTable(QStringLiteral("road_note"), database);
    ASSERT_TRUE(notes);
    // Routines show in professional mode, which reads the catalogs anew.
    menu(QStringLiteral("View > Professional"));
    database = treeItem(databaseCaption);
    ASSERT_TRUE(database);
    TreeNode *routine = treeItem(QStringLiteral("road_add"), database);
    ASSERT_TRUE(routine);

    bool asked = false;
    handleDialog(QStringLiteral("Input Command Parameters"), [&](QWidget *w) {
        asked = true;
        // Enter ends the window: it is watched through a guard from the start.
        const QPointer<QWidget> window(w);
        type(QStringLiteral("40"));
        key(Qt::Key_Tab);
        type(QStringLiteral("2"));
        key(Qt::Key_Return);
        if (!waitFor([&] { return !window || !window->isVisible(); }, 3000)) {
            ADD_FAILURE() << "Enter left the window asking";
            clickButton(w, QStringLiteral("Cancel"));
        }
    });
    openTreeItem(routine);
    Form *call = waitForChild(QStringLiteral("road_add"), 8000);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(call) << "Enter did not run the call";
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("42"); }, 5000))
        << g->TextMatrix(1, 1).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadParameterInputTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
