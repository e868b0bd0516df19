// The servers as a person reaches them: File > New > OLE DB Connection..., the provider picked and the
// login typed, a table opened from the connections window, a value typed into its grid, and the value
// read back through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"

namespace {

// Runs each scenario once on PostgreSQL and once on MariaDB, with the engine parameter choosing
// the SQL dialect, the table names and the server to connect to. A test builds its table with
// run() before start(), so the rows exist when the program connects, then goes from the tree node
// to the window to its grid. Each of these is asserted before it is used, because the next step
// needs it. What was saved is judged by value(), which asks the server, and not by what the grid
// shows.
class RoadServerTest : public RoadTest, public RoadOnEngine
{
};

TEST_P(RoadServerTest, ATableOfTheServerIsOpenedAndEdited)
{
    // A table left by an earlier run would make the CREATE below fail.
    run(QStringLiteral("DROP TABLE IF EXISTS road_items"));
    run(QStringLiteral("CREATE TABLE road_items (id INT PRIMARY KEY, name VARCHAR(40))"));
    run(QStringLiteral("INSERT INTO road_items VALUES (1, 'bolt'), (2, 'nut')"));
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    TreeNode *items = treeItem(QStringLiteral("road_items"), database);
    ASSERT_TRUE(items);
    openTreeItem(items);
    Form *window = waitForChild(QStringLiteral("road_items"));
    ASSERT_TRUE(window);
    expectOpensWhole(window);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    // Row 2, column 2 is the name of the second record, so data starts at index 1 both ways.
    // Waiting for it keeps the click from landing before the rows are loaded.
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("nut"); }));
    clickCell(g, 2, 2);
    type(QStringLiteral("washer"));
    key(Qt::Key_Return);
    // Moves off the edited record, from row 2 to row 1, before the stored value is checked.
    clickCell(g, 1, 2);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT name FROM road_items WHERE id = 2")) == QStringLiteral("washer");
    })) << value(QStringLiteral("SELECT name FROM road_items WHERE id = 2")).toStdString();
    // The neighbouring row must keep its name; an update that matched more than id 2 would show
    // here.
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM road_items WHERE id = 1")), QStringLiteral("bolt"));
}

// A server's own types as a person meets them: a table of a schema with a space in its name, holding
// arrays, JSON, UUIDs, enums, exact numbers, times with zones and raw bytes; one value typed into its grid
// is saved, and every other value of the row stays as it was.
TEST_P(RoadServerTest, ANameTypedIntoARowOfManyTypesLeavesEveryOtherValueAsItWas)
{
    QString rest;
    if (postgres()) {
        // CASCADE takes the table and the enum type along; without it PostgreSQL refuses to drop a
        // schema that still holds objects.
        run(QStringLiteral("DROP SCHEMA IF EXISTS \"Road Dept\" CASCADE"));
        run(QStringLiteral("CREATE SCHEMA \"Road Dept\""));
        run(QStringLiteral("CREATE TYPE \"Road Dept\".mood AS ENUM ('sad', 'ok', 'happy')"));
        run(QStringLiteral(
            "CREATE TABLE \"Road Dept\".\"Customer\" (id bigserial PRIMARY KEY, name text NOT NULL, tags "
            "text[], "
            "info jsonb, uid uuid, amount numeric(18,4), since timestamptz, born date, t time, "
            "m \"Road Dept\".mood, ok boolean, ip inet, d interval, r real, b bytea)"));
        // The values sit at the edges of their types: 12345678901234.5678 uses all 18 digits of
        // numeric(18,4), more than a double can hold exactly, and the time has full microseconds.
        // Bob's row is mostly NULL and serves as the row to move to.
        run(QStringLiteral(
            "INSERT INTO \"Road Dept\".\"Customer\" (name, tags, info, uid, amount, since, born, t, m, ok, "
            "ip, d, r, "
            "b) VALUES ('Åsa', '{a,\"b c\"}', '{\"x\": 1, \"y\": [1, 2]}', "
            "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 12345678901234.5678, '2024-03-10 12:34:56.123456+01', "
            "'0044-03-15', '23:59:59.999999', 'happy', true, '10.0.0.1', '1 day 02:03:04', 3.14159, "
            "'\\xdeadbeef'), ('Bob', NULL, NULL, NULL, -0.0001, NULL, NULL, NULL, NULL, false, NULL, NULL, "
            "NULL, NULL)"));
        // The name is left out because it is the value that changes. The server itself turns the
        // rest into one text, and concat_ws skips NULLs.
        rest = QStringLiteral(
            "SELECT concat_ws('|', tags::text, info::text, uid::text, amount::text, since::text, "
            "born::text, t::text, m::text, ok::text, ip::text, d::text, r::text, b::text) "
            "FROM \"Road Dept\".\"Customer\" WHERE id = 1");
    } else {
        run(QStringLiteral("DROP TABLE IF EXISTS `Road Customer`"));
        run(QStringLiteral(
            "CREATE TABLE `Road Customer` (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) "
            "NOT NULL, m ENUM('sad','ok','happy'), s SET('a','b','c'), f BIT(5), info JSON, "
            "big BIGINT UNSIGNED, amount DECIMAL(18,4), since DATETIME(6), y YEAR, t TIME(6), ok BOOLEAN, "
            "r FLOAT, b VARBINARY(8)) CHARACTER SET utf8mb4"));
        // 18446744073709551615 is the largest unsigned 64-bit number and does not fit a signed
        // one; 838:59:59 is the largest TIME, far beyond a clock's 24 hours.
        run(QStringLiteral(
            "INSERT INTO `Road Customer` (name, m, s, f, info, big, amount, since, y, t, ok, r, b) VALUES "
            "('Åsa', 'happy', 'a,c', b'10101', '{\"x\": 1}', 18446744073709551615, 12345678901234.5678, "
            "'2024-03-10 12:34:56.123456', 2024, '838:59:59.000000', 1, 3.14159, x'deadbeef'), "
            "('Bob', NULL, NULL, NULL, NULL, NULL, -0.0001, NULL, NULL, NULL, 0, NULL, NULL)"));
        // bin() and hex() make the bit field and the raw bytes readable text, so b'10101' is
        // compared as 10101.
        rest = QStringLiteral(
            "SELECT concat_ws('|', m, s, bin(f), info, big, amount, since, y, t, ok, r, hex(b)) "
            "FROM `Road Customer` WHERE id = 1");
    }
    const QString before = value(rest);
    // An empty text here would let the comparison at the end succeed without comparing anything.
    ASSERT_FALSE(before.isEmpty());
    start();
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    const QString table = postgres() ? QStringLiteral("Customer") : QStringLiteral("Road Customer");
    TreeNode *node = treeItem(table, database);
    ASSERT_TRUE(node);
    openTreeItem(node);
    Form *window = waitForChild(table);
    ASSERT_TRUE(window);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("Åsa"); }));
    clickCell(g, 1, 2);
    type(QStringLiteral("Åsa B"));
    key(Qt::Key_Return);
    clickCell(g, 2, 2);
    const QString nameOf = postgres()
                               ? QStringLiteral("SELECT name FROM \"Road Dept\".\"Customer\" WHERE id = 1")
                               : QStringLiteral("SELECT name FROM `Road Customer` WHERE id = 1");
    // The save has to be seen first; comparing the other values earlier could pass simply because
    // nothing had been written yet.
    EXPECT_TRUE(waitFor([&] { return value(nameOf) == QStringLiteral("Åsa B"); }))
        << value(nameOf).toStdString();
    EXPECT_EQ(value(rest), before);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadServerTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
