// The servers as a person reaches them: File > New > OLE DB Connection..., the provider picked and the
// login typed, a table opened from the connections window, a value typed into its grid, and the value
// read back through a connection of the test's own.

#include "RoadHarness.h"

#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Recordset.h"
#include "TestEngines.h"

namespace {

class RoadServerTest : public RoadTest, public ::testing::WithParamInterface<RoadServer>
{
protected:
    QString connectionString() const
    {
        return GetParam() == RoadServer::PostgreSQL ? postgresConnectionString() : mariadbConnectionString();
    }
    void run(const QString &sql)
    {
        auto cn = std::make_shared<ado::Connection>();
        cn->Open(connectionString());
        cn->run(sql, {});
        cn->Close();
    }
    QString value(const QString &sql)
    {
        auto cn = std::make_shared<ado::Connection>();
        cn->Open(connectionString());
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(sql), cn, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adCmdText);
        const QString v = rs->EOF_() ? QString() : CStr(rs->Fields().Item(0)->Value());
        rs->Close();
        cn->Close();
        return v;
    }
};

TEST_P(RoadServerTest, ATableOfTheServerIsOpenedAndEdited)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_items"));
    run(QStringLiteral("CREATE TABLE road_items (id INT PRIMARY KEY, name VARCHAR(40))"));
    run(QStringLiteral("INSERT INTO road_items VALUES (1, 'bolt'), (2, 'nut')"));
    start();
    TreeNode *database = connectTo(GetParam());
    ASSERT_TRUE(database);
    TreeNode *items = treeItem(QStringLiteral("road_items"), database);
    ASSERT_TRUE(items);
    openTreeItem(items);
    Form *window = waitForChild(QStringLiteral("road_items"));
    ASSERT_TRUE(window);
    expectOpensWhole(window);
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("nut"); }));
    clickCell(g, 2, 2);
    type(QStringLiteral("washer"));
    key(Qt::Key_Return);
    clickCell(g, 1, 2);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT name FROM road_items WHERE id = 2")) == QStringLiteral("washer");
    })) << value(QStringLiteral("SELECT name FROM road_items WHERE id = 2")).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM road_items WHERE id = 1")), QStringLiteral("bolt"));
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadServerTest,
                         ::testing::Values(RoadServer::PostgreSQL, RoadServer::MariaDB),
                         [](const ::testing::TestParamInfo<RoadServer> &info) {
                             return info.param == RoadServer::PostgreSQL ? std::string("PostgreSQL")
                                                                         : std::string("MariaDB");
                         });

} // namespace
