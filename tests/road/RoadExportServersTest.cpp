// An export from a SQLite file to a server as a person makes it: the server reached through the
// connection dialog, the source table opened from the connections window, Table > Export, the server's
// database picked in the connections window, a new table's name typed, Start, the designer's OK, Commit.
// The rows are read back on the server with a connection of the test's own.

#include "RoadHarness.h"

#include "Form.h"
#include "TestEngines.h"
#include "TreeNode.h"
#include "frmExport.h"

#include <QProgressBar>

#include <sqlite3.h>

namespace {

class RoadExportServersTest : public RoadTest, public RoadOnEngine
{
protected:
    // The first column of every row a statement gives on a SQLite file, read with a connection of the
    // test's own.
    static QStringList fileRows(const QString &file, const char *sql)
    {
        QStringList out;
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    // Copies the server's table into a new table `copied` of the file, as a person does it.
    void copyIntoFile(const QString &file, const QString &table)
    {
        start({file});
        TreeNode *database = connectTo(server());
        ASSERT_TRUE(database);
        TreeNode *source = treeItem(table, database);
        ASSERT_TRUE(source);
        openTreeItem(source);
        ASSERT_TRUE(waitForChild(table));
        frmExport *x = openExportWindow();
        ASSERT_TRUE(x);
        ASSERT_TRUE(treeItem(QStringLiteral("main")));
        typeExportTable(x, QStringLiteral("copied"));
        startAndConfirm(x, QStringLiteral("Export to new table copied"));
        ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
            << "the export is in state " << x->state();
        commitOnceTransferred(x);
    }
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

// A file's values at their edges: 64-bit integers at both ends, doubles to their last digit and past
// 1e300, bytes with a zero among them and none at all, a date kept as text.
TEST_P(RoadExportServersTest, ValuesAtTheirEdgesArriveExactly)
{
    run(QStringLiteral("DROP TABLE IF EXISTS road_export_edges"));
    const QString file = sqliteFile(
        QStringLiteral("edges.sqlite"),
        {QStringLiteral("CREATE TABLE edges (id INTEGER PRIMARY KEY, big INTEGER, r REAL, b BLOB, d TEXT)"),
         QStringLiteral("INSERT INTO edges VALUES (1, 9223372036854775807, 3.141592653589793, X'DE00EF', "
                        "'2024-02-29'), (2, -9223372036854775808, -0.1, X'', 'ŝ 2024-02-29 13:45:01'), "
                        "(3, 0, 1e300, NULL, NULL)")});
    start({file});
    TreeNode *database = connectTo(server());
    ASSERT_TRUE(database);
    TreeNode *edges = treeItem(QStringLiteral("edges"));
    ASSERT_TRUE(edges);
    openTreeItem(edges);
    ASSERT_TRUE(waitForChild(QStringLiteral("edges")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(serverSetting(postgres() ? "SONDREL_PG_DATABASE" : "SONDREL_MARIADB_DATABASE")));
    typeExportTable(x, QStringLiteral("road_export_edges"));
    startAndConfirm(x, QStringLiteral("Export to new table road_export_edges"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    commitOnceTransferred(x);

    const QString sql = postgres()
                            ? QStringLiteral("SELECT concat_ws('|', id, big, r::text, encode(b, 'hex'), d) "
                                             "FROM road_export_edges ORDER BY id")
                            : QStringLiteral("SELECT concat_ws('|', id, big, r, lower(hex(b)), d) "
                                             "FROM road_export_edges ORDER BY id");
    const QStringList got = rowsOn(connectionString(), sql);
    run(QStringLiteral("DROP TABLE IF EXISTS road_export_edges"));
    EXPECT_EQ(got, (QStringList{QStringLiteral("1|9223372036854775807|3.141592653589793|de00ef|2024-02-29"),
                                QStringLiteral("2|-9223372036854775808|-0.1||ŝ 2024-02-29 13:45:01"),
                                QStringLiteral("3|0|%1").arg(postgres() ? "1e+300" : "1e300")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// The other way: a server's table of many types into a SQLite file, every value as the server has it.
TEST_P(RoadExportServersTest, AServersValuesArriveInTheFileExactly)
{
    const QStringList make =
        postgres()
            ? QStringList{QStringLiteral("DROP TABLE IF EXISTS road_many"),
                          QStringLiteral(
                              "CREATE TABLE road_many (id int, k2 text, n numeric(20,6), bin bytea, "
                              "ts timestamptz, b boolean, j json, arr int[], PRIMARY KEY (id, k2))"),
                          QStringLiteral("INSERT INTO road_many VALUES (1, 'a', 12345678.123456, "
                                         "'\\x00ff', '2024-02-29 13:45:01.5+00', true, '{\"a\": [1, 2]}', "
                                         "'{1,2,3}'), (2, 'b', -0.000001, NULL, NULL, false, NULL, NULL)")}
            : QStringList{
                  QStringLiteral("DROP TABLE IF EXISTS road_many"),
                  QStringLiteral("CREATE TABLE road_many (id int, k2 varchar(10), n decimal(20,6), "
                                 "bin blob, ts datetime(3), b enum('red','green'), j set('x','y','z'), "
                                 "arr bigint unsigned, PRIMARY KEY (id, k2))"),
                  QStringLiteral("INSERT INTO road_many VALUES (1, 'a', 12345678.123456, x'00ff', "
                                 "'2024-02-29 13:45:01.500', 'green', 'x,z', 18446744073709551615), "
                                 "(2, 'b', -0.000001, NULL, NULL, NULL, '', 0)")};
    run(make);
    const QString file =
        sqliteFile(QStringLiteral("into.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    copyIntoFile(file, QStringLiteral("road_many"));
    run(QStringLiteral("DROP TABLE IF EXISTS road_many"));
    if (HasFatalFailure())
        return;

    const QStringList got =
        fileRows(file, "SELECT id || '|' || k2 || '|' || quote(n) || '|' || quote(bin) || '|' || "
                       "quote(ts) || '|' || quote(b) || '|' || quote(j) || '|' || quote(arr) "
                       "FROM copied ORDER BY id");
    const QStringList expected =
        postgres()
            ? QStringList{QStringLiteral("1|a|'12345678.123456'|X'00FF'|'2024-02-29 13:45:01.5'|1|"
                                         "'{\"a\": [1, 2]}'|'{1,2,3}'"),
                          QStringLiteral("2|b|'-0.000001'|NULL|NULL|0|NULL|NULL")}
            : QStringList{QStringLiteral("1|a|'12345678.123456'|X'00FF'|'2024-02-29 13:45:01.5'|'green'|"
                                         "'x,z'|'18446744073709551615'"),
                          QStringLiteral("2|b|'-0.000001'|NULL|NULL|NULL|''|'0'")};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(boxes().unplanned(), 0);
}

// Exact numbers declared wider than the 15 digits a file's numbers keep arrive in a new table of the file
// as their digits, in a column the program reads as an exact number again; narrower ones stay numbers.
TEST_P(RoadExportServersTest, WideExactNumbersArriveInTheFileDigitForDigit)
{
    run(QStringList{
        QStringLiteral("DROP TABLE IF EXISTS road_exact"),
        QStringLiteral("CREATE TABLE road_exact (id int PRIMARY KEY, n %1(38,10), small %1(10,2))")
            .arg(postgres() ? QStringLiteral("numeric") : QStringLiteral("decimal")),
        QStringLiteral("INSERT INTO road_exact VALUES (1, 12345678901234567890.123456789, 12.5), "
                       "(2, -0.0000000001, -0.01), (3, NULL, NULL)")});
    const QString file =
        sqliteFile(QStringLiteral("exact.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    copyIntoFile(file, QStringLiteral("road_exact"));
    run(QStringLiteral("DROP TABLE IF EXISTS road_exact"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(
        fileRows(
            file,
            "SELECT id || '|' || typeof(n) || ' ' || ifnull(rtrim(n, '0'), 'NULL') || '|' || quote(small) "
            "FROM copied ORDER BY id"),
        (QStringList{QStringLiteral("1|text 12345678901234567890.123456789|12.5"),
                     QStringLiteral("2|text -0.0000000001|-0.01"), QStringLiteral("3|null NULL|NULL")}));
    EXPECT_EQ(fileRows(file, "SELECT type FROM pragma_table_info('copied') WHERE name = 'n'"),
              QStringList{QStringLiteral("DECIMAL TEXT(38,10)")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

// Instants of a server whose session keeps another zone than UTC (+05:45 here, with no summer time)
// arrive in the file as the same instants: SQLite's own date functions read them back to the microsecond.
TEST_P(RoadExportServersTest, AnInstantArrivesInTheFileAsTheSameInstant)
{
    if (!postgres())
        GTEST_SKIP() << "MariaDB's dates carry no zone of their own";
    run(QStringList{QStringLiteral("DROP TABLE IF EXISTS road_instants"),
                    QStringLiteral("CREATE TABLE road_instants (id int PRIMARY KEY, at timestamptz)"),
                    QStringLiteral("INSERT INTO road_instants VALUES (1, '2024-02-29 13:45:01.5+00'), "
                                   "(2, '2024-07-01 00:10:00-07'), (3, NULL)")});
    const QString file =
        sqliteFile(QStringLiteral("instants.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    // The program's sessions take the zone libpq is given.
    qputenv("PGTZ", "Asia/Kathmandu");
    copyIntoFile(file, QStringLiteral("road_instants"));
    qunsetenv("PGTZ");
    run(QStringLiteral("DROP TABLE IF EXISTS road_instants"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(fileRows(file, "SELECT id || '|' || ifnull(strftime('%Y-%m-%d %H:%M:%f', at), 'NULL') FROM "
                             "copied ORDER BY id"),
              (QStringList{QStringLiteral("1|2024-02-29 13:45:01.500"),
                           QStringLiteral("2|2024-07-01 07:10:00.000"), QStringLiteral("3|NULL")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// From one server to the other: exact numbers as wide as each engine takes (PostgreSQL's numeric(38,10),
// MariaDB's DECIMAL(65,30)) arrive in a new table of the other server digit for digit.
TEST_P(RoadExportServersTest, WideExactNumbersArriveInTheOtherServerExactly)
{
    const RoadServer other = postgres() ? RoadServer::MariaDB : RoadServer::PostgreSQL;
    const QString otherString = engineOf(other).connectionString({});
    const auto asText = [](RoadServer server) {
        return server == RoadServer::PostgreSQL
                   ? QStringLiteral("SELECT n::text FROM %1 ORDER BY id")
                   : QStringLiteral("SELECT CAST(n AS CHAR) FROM %1 ORDER BY id");
    };
    run(QStringLiteral("DROP TABLE IF EXISTS road_wide"));
    runStatements(otherString, {QStringLiteral("DROP TABLE IF EXISTS road_wide_copy")});
    if (postgres())
        run({QStringLiteral("CREATE TABLE road_wide (id int PRIMARY KEY, n numeric(38,10))"),
             QStringLiteral("INSERT INTO road_wide VALUES (1, 1234567890123456789012345678.0123456789), "
                            "(2, -0.0000000001), (3, -9999999999999999999999999999.9999999999)")});
    else
        run({QStringLiteral("CREATE TABLE road_wide (id int PRIMARY KEY, n decimal(65,30))"),
             QStringLiteral("INSERT INTO road_wide VALUES "
                            "(1, 12345678901234567890123456789012345.123456789012345678901234567890), "
                            "(2, -0.000000000000000000000000000001), (3, 0.5)")});
    const QStringList sent = rowsOn(connectionString(), asText(server()).arg(QStringLiteral("road_wide")));
    ASSERT_EQ(sent.size(), 3);

    start();
    TreeNode *source = connectTo(server());
    ASSERT_TRUE(source);
    TreeNode *sourceConnection = source->Parent();
    const QString database = source->Text();
    ASSERT_TRUE(connectTo(other));
    // Both servers' databases may bear one name: the destination is the one of the other connection.
    TreeNode *otherConnection = nullptr;
    for (TreeNode *c = sourceConnection->Parent()->Child(); c; c = c->Next())
        if (c != sourceConnection && c->Text().startsWith(postgres() ? u"MariaDB" : u"PostgreSQL"))
            otherConnection = c;
    ASSERT_TRUE(otherConnection);
    TreeNode *wide = treeItem(QStringLiteral("road_wide"), source);
    ASSERT_TRUE(wide);
    openTreeItem(wide);
    ASSERT_TRUE(waitForChild(QStringLiteral("road_wide")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(database, otherConnection));
    typeExportTable(x, QStringLiteral("road_wide_copy"));
    startAndConfirm(x, QStringLiteral("Export to new table road_wide_copy"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    commitOnceTransferred(x);

    const QStringList got = rowsOn(otherString, asText(other).arg(QStringLiteral("road_wide_copy")));
    run(QStringLiteral("DROP TABLE IF EXISTS road_wide"));
    runStatements(otherString, {QStringLiteral("DROP TABLE IF EXISTS road_wide_copy")});
    EXPECT_EQ(got, sent);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, RoadExportServersTest,
                         ::testing::Values(RoadEngine::PostgreSQL, RoadEngine::MariaDB), roadEngineName);

} // namespace
