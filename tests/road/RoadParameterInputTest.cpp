// A server's routine with parameters (PostgreSQL's function, MariaDB's procedure) opened from the
// connections window, as a person calls it: the window that asks for the arguments takes them typed, row
// after row, and Enter in the last row runs the call, as in any dialog. Another table's window is open
// behind.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TreeNode.h"

namespace {

class RoadParameterInputTest : public RoadTest, public RoadOnEngine
{
protected:
    // The routine `name` of the database shown as `databaseCaption`: routines show in professional mode,
    // which reads the catalogs anew (the caption is a copy: the tree's items are made anew).
    TreeNode *routineInProfessionalMode(QString databaseCaption, const QString &name)
    {
        menu(QStringLiteral("View > Professional"));
        TreeNode *database = treeItem(databaseCaption);
        return database ? treeItem(name, database) : nullptr;
    }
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
    TreeNode *routine = routineInProfessionalMode(databaseCaption, QStringLiteral("road_add"));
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

// A function is called as its server calls it: its arguments are asked for in the same window, typed
// in their order, and the value it returns is the one row shown. MariaDB's functions are a kind of
// their own beside its procedures.
TEST_P(RoadParameterInputTest, AFunctionsArgumentsAreAskedAndItsValueShown)
{
    run(QStringLiteral("DROP FUNCTION IF EXISTS road_join"));
    run(postgres() ? QStringLiteral("CREATE FUNCTION road_join(a int, b varchar(20)) RETURNS varchar "
                                    "LANGUAGE sql AS 'SELECT b || (a * 2)::text'")
                   : QStringLiteral("CREATE FUNCTION road_join(a INT, b VARCHAR(20)) RETURNS VARCHAR(40) "
                                    "DETERMINISTIC RETURN CONCAT(b, a * 2)"));
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    TreeNode *routine = routineInProfessionalMode(database->Text(), QStringLiteral("road_join"));
    ASSERT_TRUE(routine);

    bool asked = false;
    handleDialog(QStringLiteral("Input Command Parameters"), [&](QWidget *w) {
        asked = true;
        type(QStringLiteral("21"));
        key(Qt::Key_Tab);
        type(QStringLiteral("it's "));
        clickButton(w, QStringLiteral("OK"));
    });
    openTreeItem(routine);
    Form *call = waitForChild(QStringLiteral("road_join"), 8000);
    ASSERT_TRUE(call) << "the call did not open";
    EXPECT_TRUE(asked);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("it's 42"); }, 5000))
        << g->TextMatrix(1, 1).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A procedure that hands a value back through an OUT parameter: the person is asked for its inputs
// alone, the call names every parameter as the server wants it (MariaDB's a variable, PostgreSQL's a
// NULL), runs, and the value handed back is the row shown. The change it made is in the database.
TEST_P(RoadParameterInputTest, AProceduresOutParameterIsHandedBackAndShown)
{
    run(QStringLiteral("DROP PROCEDURE IF EXISTS road_stock"));
    run(QStringLiteral("DROP TABLE IF EXISTS road_item"));
    run(QStringLiteral("CREATE TABLE road_item (id INT PRIMARY KEY, qty INT)"));
    run(QStringLiteral("INSERT INTO road_item VALUES (1, 40), (2, 7)"));
    run(postgres() ? QStringLiteral("CREATE PROCEDURE road_stock(IN k int, IN n int, OUT stock int) "
                                    "LANGUAGE plpgsql AS 'BEGIN UPDATE road_item SET qty = qty + n WHERE "
                                    "id = k; SELECT qty INTO stock FROM road_item WHERE id = k; END'")
                   : QStringLiteral("CREATE PROCEDURE road_stock(IN k INT, IN n INT, OUT stock INT) BEGIN "
                                    "UPDATE road_item SET qty = qty + n WHERE id = k; SELECT qty INTO stock "
                                    "FROM road_item WHERE id = k; END"));
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    const QString databaseCaption = database->Text();
    FlexGrid *items = openTable(QStringLiteral("road_item"), database);
    ASSERT_TRUE(items);
    TreeNode *routine = routineInProfessionalMode(databaseCaption, QStringLiteral("road_stock"));
    ASSERT_TRUE(routine);

    bool asked = false;
    handleDialog(QStringLiteral("Input Command Parameters"), [&](QWidget *w) {
        asked = true;
        type(QStringLiteral("1"));
        key(Qt::Key_Tab);
        type(QStringLiteral("2"));
        clickButton(w, QStringLiteral("OK"));
    });
    openTreeItem(routine);
    Form *call = waitForChild(QStringLiteral("road_stock"), 8000);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(call) << "the call did not open";
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("42"); }, 5000))
        << g->TextMatrix(0, 1).toStdString() << " = " << g->TextMatrix(1, 1).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT qty FROM road_item WHERE id = 1")), QStringLiteral("42"));
    EXPECT_EQ(value(QStringLiteral("SELECT qty FROM road_item WHERE id = 2")), QStringLiteral("7"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadParameterInputTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
