// An export from a SQLite file to a server as a person makes it: the server reached through the
// connection dialog, the source table opened from the connections window, Table > Export, the server's
// database picked in the connections window, a new table's name typed, Start, the designer's OK, Commit.
// The rows are read back on the server with a connection of the test's own.

#include "RoadHarness.h"

#include "Form.h"
#include "TestEngines.h"
#include "frmExport.h"

#include <QProgressBar>

namespace {

class RoadExportServersTest : public RoadTest, public RoadOnEngine
{
};

TEST_P(RoadExportServersTest, ATableOfTheFileArrivesInANewTableOfTheServer)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_export_copy"));
    const QString file = sqliteFile(
        QStringLiteral("shop.sqlite"),
        {QStringLiteral("CREATE TABLE goods (id INTEGER PRIMARY KEY, name VARCHAR(40), price NUMERIC(10,2), "
                        "sold DATETIME)"),
         QStringLiteral("INSERT INTO goods VALUES (1, 'Tea ''green''', 2.50, '2024-02-29 23:59:59'), "
                        "(2, 'Ærø €', 0.01, NULL), (3, NULL, NULL, '1999-12-31 00:00:00')")});
    start({file});
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    TreeNode *goods = treeItem(QStringLiteral("goods"));
    ASSERT_TRUE(goods);
    openTreeItem(goods);
    ASSERT_TRUE(waitForChild(QStringLiteral("goods")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    expectOpensWhole(x);

    // The destination: the server's database, picked in the connections window; a new table typed.
    ASSERT_TRUE(treeItem(serverSetting(postgres() ? "SONDREL_PG_DATABASE" : "SONDREL_MARIADB_DATABASE")));
    typeExportTable(x, QStringLiteral("road_export_copy"));
    startAndConfirm(x, QStringLiteral("Export to new table road_export_copy"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    EXPECT_EQ(x->pbr1->value(), x->pbr1->maximum());
    commitOnceTransferred(x);

    const QString sql =
        postgres()
            ? QStringLiteral("SELECT concat_ws('|', id, name, price, to_char(sold, 'YYYY-MM-DD HH24:MI:SS')) "
                             "FROM road_export_copy ORDER BY id")
            : QStringLiteral("SELECT concat_ws('|', id, name, price, date_format(sold, '%Y-%m-%d %H:%i:%s')) "
                             "FROM road_export_copy ORDER BY id");
    const QStringList got = rowsOn(connectionString(), sql);
    run(QStringLiteral("DROP TABLE IF EXISTS road_export_copy"));
    EXPECT_EQ(got, (QStringList{QStringLiteral("1|Tea 'green'|2.50|2024-02-29 23:59:59"),
                                QStringLiteral("2|Ærø €|0.01"), QStringLiteral("3|1999-12-31 00:00:00")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadExportServersTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
