// Values of PostgreSQL's own kinds exported to a new MariaDB table as a person makes the export: the
// servers reached through the connection dialog, the source table opened from the connections window,
// Table > Export, MariaDB's database picked in the connections window, Start, the designer's OK, Commit.
// A key copied as a UUID must still match the source's keys, and a second's fractions must stay; the
// values are read back on MariaDB with a connection of the test's own.

#include "RoadHarness.h"

#include "Form.h"
#include "TestEngines.h"
#include "frmExport.h"

namespace {

class RoadExportValuesTest : public RoadTest
{
};

TEST_F(RoadExportValuesTest, AUuidAndFractionsOfASecondArriveInMariaDbAsPostgreSqlKeepsThem)
{
    const QString pg = postgresConnectionString();
    const QString my = mariadbConnectionString();
    runStatements(pg,
                  {QStringLiteral("DROP TABLE IF EXISTS road_kinds"),
                   QStringLiteral("CREATE TABLE road_kinds (id integer PRIMARY KEY, u uuid, ts timestamp, "
                                  "tm time)"),
                   QStringLiteral("INSERT INTO road_kinds VALUES (1, "
                                  "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '2024-02-29 13:45:30.123456', "
                                  "'23:59:59.5')")});
    runStatements(my, {QStringLiteral("DROP TABLE IF EXISTS road_kinds_copy")});
    start();
    // Both servers' databases bear the same name: MariaDB's, reached first, is the first of them in the
    // connections window; the source table is found by its own name.
    ASSERT_TRUE(connectTo(RoadServer::MariaDB));
    ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
    TreeNode *table = treeItem(QStringLiteral("road_kinds"));
    ASSERT_TRUE(table);
    openTreeItem(table);
    ASSERT_TRUE(waitForChild(QStringLiteral("road_kinds")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);

    ASSERT_TRUE(treeItem(serverSetting("SONDREL_MARIADB_DATABASE")));
    typeExportTable(x, QStringLiteral("road_kinds_copy"));
    startAndConfirm(x, QStringLiteral("Export to new table road_kinds_copy"));
    commitOnceTransferred(x);

    const QStringList got =
        rowsOn(my, QStringLiteral("SELECT concat_ws('|', id, u, CAST(ts AS CHAR), CAST(tm AS CHAR)) FROM "
                                  "road_kinds_copy WHERE u = 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"));
    runStatements(my, {QStringLiteral("DROP TABLE IF EXISTS road_kinds_copy")});
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS road_kinds")});
    EXPECT_EQ(got, QStringList{QStringLiteral(
                       "1|a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11|2024-02-29 13:45:30.123456|23:59:59.500000")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
