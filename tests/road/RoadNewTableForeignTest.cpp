// A new table with a reference, as a person designs it: Table > New Table, a key column and a column whose
// Foreign cell names another table's key column as the designer shows references, "table.column". An
// entry written any other way is refused by name before anything is made; mended, Create Table makes the
// table with its foreign key. On a SQLite file, PostgreSQL and MariaDB, read in the database's own catalog.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "frmStruct.h"
#include "grd.h"

#include <QMdiSubWindow>

namespace {

// Runs the table designer once per engine against a referenced table prepared beforehand, then
// judges the result from the catalog and not from what the designer shows. startWithArtists() has
// to come first, because it makes the referenced table, sets m_file and starts the program. The
// test then clicks Create Table twice on one design, first with a reference that is refused, then
// with a mended one. saleMade() tells the two outcomes apart, and foreignKeys() reads the new key
// in the same text form on each engine.
class RoadNewTableForeignTest : public RoadTest, public RoadOnEngine
{
protected:
    void TearDown() override
    {
        RoadTest::TearDown();
        // A server keeps its tables between runs, so they are dropped here. The sale goes first:
        // while its foreign key refers to road_fk_artist, the servers refuse to drop that table.
        if (!sqlite())
            runStatements(connectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_fk_sale"),
                                               QStringLiteral("DROP TABLE IF EXISTS road_fk_artist")});
    }

    // The referenced table, on the file or the server; the program started and its place selected.
    void startWithArtists()
    {
        const QStringList artists = {QStringLiteral(
            "CREATE TABLE road_fk_artist (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(20))")};
        // On a server the program still starts with a SQLite file, but one holding just an
        // unrelated table, so road_fk_artist exists on the engine under test alone.
        m_file = sqliteFile(QStringLiteral("music.sqlite"),
                            sqlite() ? artists : QStringList{QStringLiteral("CREATE TABLE a (id INTEGER)")});
        // Tables left by a run that broke off would make CREATE TABLE fail, so both are dropped
        // before the artists are made.
        if (!sqlite())
            runStatements(connectionString(),
                          QStringList{QStringLiteral("DROP TABLE IF EXISTS road_fk_sale"),
                                      QStringLiteral("DROP TABLE IF EXISTS road_fk_artist")} +
                              artists);
        start({m_file});
        ASSERT_TRUE(sqlite() ? treeItem(QStringLiteral("road_fk_artist")) : connectTo(server()));
    }
    // Each foreign key of road_fk_sale as "column referenced-table referenced-column".
    QStringList foreignKeys() const
    {
        if (sqlite())
            return sqliteRows(m_file,
                              QStringLiteral("SELECT \"from\" || ' ' || \"table\" || ' ' || \"to\" FROM "
                                             "pragma_foreign_key_list('road_fk_sale')"));
        // conkey and confkey are arrays counted from 1. Reading element 1 is enough for a
        // one-column key; a key over several columns would show its first pair alone.
        if (postgres())
            return rowsOn(
                connectionString(),
                QStringLiteral(
                    "SELECT a.attname || ' ' || r.relname || ' ' || ra.attname FROM pg_constraint c "
                    "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
                    "JOIN pg_class r ON r.oid = c.confrelid "
                    "JOIN pg_attribute ra ON ra.attrelid = c.confrelid AND ra.attnum = "
                    "c.confkey[1] WHERE c.contype = 'f' AND c.conrelid = "
                    "'road_fk_sale'::regclass"));
        // key_column_usage lists primary key columns too, with a null referenced table; the last
        // condition keeps those out.
        return rowsOn(connectionString(),
                      QStringLiteral("SELECT concat(column_name, ' ', referenced_table_name, ' ', "
                                     "referenced_column_name) FROM information_schema.key_column_usage "
                                     "WHERE table_schema = database() AND table_name = 'road_fk_sale' "
                                     "AND referenced_table_name IS NOT NULL"));
    }
    bool saleMade() const
    {
        // The server query names no schema, so a road_fk_sale in another schema the login can see
        // counts as well.
        const QString sql =
            sqlite() ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'road_fk_sale'")
                     : QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_name = "
                                      "'road_fk_sale'");
        return value(sql) != QLatin1String("0");
    }
};

TEST_P(RoadNewTableForeignTest, CreateTableMakesTheReferenceTypedOrRefusesOneItCannotRead)
{
    startWithArtists();
    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    typeIntoDesignCell(f, 1, 1, QStringLiteral("id"));
    key(Qt::Key_Tab);
    type(QStringLiteral("INTEGER"));
    typeIntoDesignCell(f, 1, 6, QStringLiteral("P"));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 2, 1, QStringLiteral("artist_id"));
    key(Qt::Key_Tab);
    type(QStringLiteral("INTEGER"));
    clickCell(f->grd1()->flexGrid(), 2, 4); // Nullable ticked
    typeIntoDesignCell(f, 2, 7, QStringLiteral("road_fk_artist(id)"));
    key(Qt::Key_Tab);

    answerText(QStringLiteral("road_fk_sale"), QStringLiteral("Create Table"));
    // Both answers are set before the click, as the name prompt and the refusal come up while
    // Create Table runs.
    answer(QStringLiteral("OK"), QStringLiteral("Creating table - Column artist_id"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("road_fk_artist(id)")) == 1; }))
        << boxes().seen().size() << " boxes, the last: "
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    // This also gives the later wait its meaning: with no table here, one found after the second
    // click was made by that click.
    EXPECT_FALSE(saleMade()) << "made without the reference";

    // Just the Foreign cell is typed again; both columns stay as designed. The table's name is
    // asked for anew, so it needs a second answer.
    typeIntoDesignCell(f, 2, 7, QStringLiteral("road_fk_artist.id"));
    key(Qt::Key_Tab);
    answerText(QStringLiteral("road_fk_sale"), QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] { return saleMade(); }))
        << boxes().seen().size() << " boxes, the last: "
        << (boxes().seen().isEmpty() ? std::string() : boxes().seen().back().text.toStdString());
    // Comparing the whole list proves there is exactly one key, from artist_id to the id of
    // road_fk_artist; a missing or doubled key fails too.
    EXPECT_EQ(foreignKeys(), QStringList{QStringLiteral("artist_id road_fk_artist id")});
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadNewTableForeignTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
