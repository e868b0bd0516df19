// Values of PostgreSQL's own kinds exported to a new MariaDB table as a person makes the export: the
// servers reached through the connection dialog, the source table opened from the connections window,
// Table > Export, MariaDB's database picked in the connections window, Start, the designer's OK, Commit.
// A key copied as a UUID must still match the source's keys, and a second's fractions must stay; the
// values are read back on MariaDB with a connection of the test's own. A text key of PostgreSQL or of a
// SQLite file becomes a key MariaDB can make, and a key longer than it takes is refused with its reason.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "frmExport.h"

#include <algorithm>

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

// MariaDB makes no key of a long text: a TEXT key of PostgreSQL arrives in a key of MariaDB's sized text, as
// long as a key of utf8mb4 may be (768 characters); the other text stays long. A key longer than that is
// refused with MariaDB's reason and skipped, the others arrive exactly, the longest one to its last
// character.
TEST_F(RoadExportValuesTest, APostgreSqlTextKeyArrivesInAKeyMariaDbMakesAndALongerOneIsRefused)
{
    const QString pg = postgresConnectionString();
    const QString my = mariadbConnectionString();
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS road_text_key"),
                       QStringLiteral("CREATE TABLE road_text_key (k text PRIMARY KEY, v text)"),
                       QStringLiteral("INSERT INTO road_text_key VALUES ('a', 'one'), ('Ærø €😀', "
                                      "repeat('long ', 20000)), (repeat('😀', 768), NULL), "
                                      "(repeat('x', 769), 'too long')")});
    runStatements(my, {QStringLiteral("DROP TABLE IF EXISTS road_text_key_copy")});
    const QString sent = QStringLiteral(
        "SELECT concat_ws('|', char_length(k), md5(k), char_length(v), md5(v)) FROM %1 ORDER BY md5(k)");
    QStringList expected = rowsOn(pg, sent.arg(QStringLiteral("road_text_key WHERE k <> repeat('x', 769)")));
    ASSERT_EQ(expected.size(), 3);

    start();
    ASSERT_TRUE(connectTo(RoadServer::MariaDB));
    ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
    TreeNode *table = treeItem(QStringLiteral("road_text_key"));
    ASSERT_TRUE(table);
    openTreeItem(table);
    ASSERT_TRUE(waitForChild(QStringLiteral("road_text_key")));
    FlexGrid *rows = grid();
    ASSERT_TRUE(rows);
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(serverSetting("SONDREL_MARIADB_DATABASE")));
    typeExportTable(x, QStringLiteral("road_text_key_copy"));
    answer(QStringLiteral("OK"), QStringLiteral("too long"));
    startAndConfirm(x, QStringLiteral("Export to new table road_text_key_copy"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::PausedOnError; }))
        << "the export is in state " << x->state() << "; the last box: "
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    const auto refusal = std::find_if(boxes().seen().begin(), boxes().seen().end(), [](const SeenBox &b) {
        return b.text.contains(QLatin1String("too long"));
    });
    ASSERT_NE(refusal, boxes().seen().end());
    EXPECT_TRUE(refusal->text.contains(QLatin1String("'k'"))) << refusal->text.toStdString();

    // The source's window looked at, then the refused record skipped.
    clickCell(rows, 1, 1);
    ASSERT_NO_FATAL_FAILURE(resumeSkippingTheRecord(x));
    commitOnceTransferred(x);

    const QStringList got = rowsOn(my, sent.arg(QStringLiteral("road_text_key_copy")));
    const QStringList types = rowsOn(
        my, QStringLiteral("SELECT concat_ws(' ', column_name, column_type, column_key) FROM "
                           "information_schema.columns WHERE table_schema = database() AND table_name = "
                           "'road_text_key_copy' ORDER BY ordinal_position"));
    runStatements(my, {QStringLiteral("DROP TABLE IF EXISTS road_text_key_copy")});
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS road_text_key")});
    EXPECT_EQ(got, expected);
    EXPECT_EQ(types, (QStringList{QStringLiteral("k varchar(768) PRI"), QStringLiteral("v mediumtext ")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A SQLite file's TEXT PRIMARY KEY likewise: the rows arrive exactly, in a key MariaDB makes.
TEST_F(RoadExportValuesTest, ASqliteTextKeyArrivesInAKeyMariaDbMakes)
{
    const QString my = mariadbConnectionString();
    runStatements(my, {QStringLiteral("DROP TABLE IF EXISTS road_words")});
    const QString file = sqliteFile(
        QStringLiteral("words.sqlite"),
        {QStringLiteral("CREATE TABLE words (k TEXT PRIMARY KEY, v TEXT)"),
         QStringLiteral("INSERT INTO words VALUES ('b', 'two'), ('a ''quoted''', 'one'), ('Ærø €😀', NULL)")});
    start({file});
    ASSERT_TRUE(connectTo(RoadServer::MariaDB));
    TreeNode *words = treeItem(QStringLiteral("words"));
    ASSERT_TRUE(words);
    openTreeItem(words);
    ASSERT_TRUE(waitForChild(QStringLiteral("words")));
    FlexGrid *rows = grid();
    ASSERT_TRUE(rows);
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(serverSetting("SONDREL_MARIADB_DATABASE")));
    clickCell(rows, 2, 1);
    typeExportTable(x, QStringLiteral("road_words"));
    startAndConfirm(x, QStringLiteral("Export to new table road_words"));
    commitOnceTransferred(x);

    const QStringList got =
        rowsOn(my, QStringLiteral("SELECT concat_ws('|', k, ifnull(v, 'null')) FROM road_words ORDER BY k"));
    const QStringList types = rowsOn(
        my, QStringLiteral("SELECT concat_ws(' ', column_name, column_type, column_key) FROM "
                           "information_schema.columns WHERE table_schema = database() AND table_name = "
                           "'road_words' ORDER BY ordinal_position"));
    runStatements(my, {QStringLiteral("DROP TABLE IF EXISTS road_words")});
    EXPECT_EQ(got, (QStringList{QStringLiteral("a 'quoted'|one"), QStringLiteral("b|two"),
                                QStringLiteral("Ærø €😀|null")}));
    EXPECT_EQ(types, (QStringList{QStringLiteral("k varchar(768) PRI"), QStringLiteral("v mediumtext ")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A SQLite NUMERIC column declares no scale, and holds 123.456: the new PostgreSQL table proposed for it
// keeps no digits after the point, which would round it to 123 without a word. The record is refused,
// naming the column, the value and what the column keeps; the others arrive exactly.
TEST_F(RoadExportValuesTest, ASqliteNumberWithMoreDecimalsThanThePostgreSqlColumnKeepsIsRefusedNotRounded)
{
    const QString pg = postgresConnectionString();
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS road_amounts")});
    const QString file =
        sqliteFile(QStringLiteral("amounts.sqlite"),
                   {QStringLiteral("CREATE TABLE amounts (k INTEGER PRIMARY KEY, n NUMERIC, i INTEGER)"),
                    QStringLiteral("INSERT INTO amounts VALUES (1, 42, 7), (2, 123.456, 8), (3, -5, 2.5), "
                                   "(4, 1e3, 9)")});
    start({file});
    ASSERT_TRUE(connectTo(RoadServer::PostgreSQL));
    TreeNode *amounts = treeItem(QStringLiteral("amounts"));
    ASSERT_TRUE(amounts);
    openTreeItem(amounts);
    ASSERT_TRUE(waitForChild(QStringLiteral("amounts")));
    FlexGrid *rows = grid();
    ASSERT_TRUE(rows);
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(QStringLiteral("public")));
    typeExportTable(x, QStringLiteral("road_amounts"));
    answerAlways(QStringLiteral("OK"), QStringLiteral("123.456"));
    answerAlways(QStringLiteral("OK"), QStringLiteral("2.5"));
    startAndConfirm(x, QStringLiteral("Export to new table road_amounts"));
    // Each refused record is skipped, after the source's window is looked at.
    for (int refused = 0; refused < 2; ++refused) {
        if (!waitFor([&] { return x->state() == frmExport::PausedOnError; }, 8000))
            break;
        clickCell(rows, 1, 1);
        ASSERT_NO_FATAL_FAILURE(resumeSkippingTheRecord(x));
    }
    commitOnceTransferred(x);

    const QStringList got =
        rowsOn(pg, QStringLiteral("SELECT concat_ws('|', k, n, i) FROM road_amounts ORDER BY k"));
    runStatements(pg, {QStringLiteral("DROP TABLE IF EXISTS road_amounts")});
    const auto told = std::find_if(boxes().seen().begin(), boxes().seen().end(), [](const SeenBox &b) {
        return b.text.contains(QLatin1String("123.456"));
    });
    EXPECT_EQ(got, (QStringList{QStringLiteral("1|42|7"), QStringLiteral("4|1000|9")}));
    ASSERT_NE(told, boxes().seen().end()) << "123.456 was rounded without a word";
    EXPECT_TRUE(told->text.contains(QLatin1String("rounded")) && told->text.contains(QLatin1String("\"n\"")))
        << told->text.toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
