// File > Refresh on a connection whose session was closed under it (a server that ended it, a file that
// went away for a while): the refresh opens it again and the tree and tables read from it again.

#include "RoadHarness.h"

#include "Connection.h"
#include "FlexGrid.h"
#include "Global.h"

namespace {

class RoadRefreshTest : public RoadTest
{
};

TEST_F(RoadRefreshTest, RefreshOpensAClosedConnectionAgainAndItsTablesReadFromIt)
{
    const QString file = customersFile(QStringLiteral("refresh.sqlite"));
    start({file});
    ASSERT_TRUE(treeItem(QStringLiteral("customers")));
    std::shared_ptr<ado::Connection> cnn = Global::Connections().at(1);
    ASSERT_TRUE(cnn);
    cnn->Close();
    ASSERT_EQ(cnn->State(), ado::adStateClosed);

    // The selection stays on the table of the closed connection.
    menu(QStringLiteral("File > Refresh"));
    ASSERT_TRUE(waitFor([&] { return cnn->State() == ado::adStateOpen; })) << "the connection stayed closed";
    FlexGrid *g = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("Brook"); }));
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
