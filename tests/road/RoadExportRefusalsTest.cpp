// Values a server would store as another value, met by an export as a person makes it: a SQLite file's
// table opened, the server reached through the connection dialog, Table > Export, the server's table
// picked in the connections window, Start. The record is refused with the reason in the export's message,
// "Skip this record" lets the export go on, and the other records arrive as they were (read back on a
// connection of the test's own): a moment in the hour PostgreSQL's session zone skips for summer time
// (which the server would take for an hour later), and a name a MariaDB ENUM holds only when its case is
// changed (which the server would store as its own spelling).

#include "RoadHarness.h"

#include "Form.h"
#include "TestEngines.h"
#include "frmExport.h"
#include "txt.h"

namespace {

struct RefusedValue
{
    const char *what;
    RoadServer server;
    const char *zone; // the PostgreSQL session's zone; nullptr: the server's
    const char *table;
    const char *columnType;
    const char *values[3]; // the second is refused
    const char *reason;    // a part of the refusal's text
    const char *readBack;  // the destination's text of the column v, each record "id text"
    const char *arrived[2];
};

void PrintTo(const RefusedValue &c, std::ostream *os)
{
    *os << c.what;
}

class RoadExportRefusalsTest : public RoadTest, public ::testing::WithParamInterface<RefusedValue>
{
protected:
    void TearDown() override
    {
        RoadTest::TearDown();
        qunsetenv("PGTZ");
        runStatements(connectionString(),
                      {QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(GetParam().table))});
    }
    static QString connectionString()
    {
        return GetParam().server == RoadServer::PostgreSQL ? postgresConnectionString()
                                                           : mariadbConnectionString();
    }
};

TEST_P(RoadExportRefusalsTest, AValueTheServerWouldChangeIsRefusedWithItsReasonAndTheOthersArrive)
{
    const RefusedValue &c = GetParam();
    const QString table = QLatin1String(c.table);
    runStatements(connectionString(), {QStringLiteral("DROP TABLE IF EXISTS %1").arg(table),
                                       QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, v %2)")
                                           .arg(table, QLatin1String(c.columnType))});
    const QString file = sqliteFile(
        QStringLiteral("source.sqlite"),
        {QStringLiteral("CREATE TABLE source (id INTEGER PRIMARY KEY, v TEXT)"),
         QStringLiteral("INSERT INTO source VALUES (1, '%1'), (2, '%2'), (3, '%3')")
             .arg(QLatin1String(c.values[0]), QLatin1String(c.values[1]), QLatin1String(c.values[2]))});
    // The session's zone, as libpq gives it to the server when it connects.
    if (c.zone)
        qputenv("PGTZ", c.zone);
    start({file});
    ASSERT_TRUE(connectTo(c.server));
    TreeNode *source = treeItem(QStringLiteral("source"));
    ASSERT_TRUE(source);
    openTreeItem(source);
    ASSERT_TRUE(waitForChild(QStringLiteral("source")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(table));
    const Variant picked = x->txtTbl->Value();
    EXPECT_EQ(picked.isNull() || picked.isEmpty() ? QString() : picked.stringValue(), table);

    const QString reason = QLatin1String(c.reason);
    answer(QStringLiteral("OK"), reason);
    startAndConfirm(x, QStringLiteral("Append to ") + table);
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::PausedOnError; }))
        << "the export is in state " << x->state();
    EXPECT_TRUE(std::any_of(boxes().seen().begin(), boxes().seen().end(),
                            [&](const SeenBox &b) { return b.text.contains(reason); }))
        << "no message told that " << c.reason;

    ASSERT_NO_FATAL_FAILURE(resumeSkippingTheRecord(x));
    commitOnceTransferred(x);

    EXPECT_EQ(
        rowsOn(connectionString(),
               QStringLiteral("SELECT id, %1 FROM %2 ORDER BY id").arg(QLatin1String(c.readBack), table)),
        (QStringList{QLatin1String(c.arrived[0]), QLatin1String(c.arrived[1])}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, RoadExportRefusalsTest,
    ::testing::Values(
        RefusedValue{"SummerTimeGap",
                     RoadServer::PostgreSQL,
                     "Europe/Berlin",
                     "road_gap_visits",
                     "timestamptz",
                     {"2024-03-31 01:30:00", "2024-03-31 02:30:00", "2024-03-31 03:30:00"},
                     "2024-03-31 02:30:00 does not exist in the server's session time zone (Europe/Berlin)",
                     "to_char(v AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')",
                     {"1 2024-03-31 00:30:00", "3 2024-03-31 01:30:00"}},
        RefusedValue{"EnumNameInCapitals",
                     RoadServer::MariaDB,
                     nullptr,
                     "road_enum_colours",
                     "ENUM('red','green')",
                     {"red", "RED", "green"},
                     "\"RED\" is none of them",
                     "CAST(v AS CHAR)",
                     {"1 red", "3 green"}}),
    [](const ::testing::TestParamInfo<RefusedValue> &info) { return std::string(info.param.what); });

} // namespace
