// Relation entries written by hand into a connection file, as the README shows them: opened through
// File > Open, the entries the connection cannot use are told at once (a section that names no table, a key
// after a gap), and a child relation whose target is named without its schema opens the related records
// from the Table menu's Children on every engine.

#include "RoadHarness.h"

#include "ConnectionDialog.h"
#include "FlexGrid.h"
#include "Form.h"
#include "Profile.h"
#include "TestEngines.h"
#include "frmConnProps.h"

namespace {

class RoadRelationsTest : public RoadTest, public RoadOnEngine
{
protected:
    // The section of a table's entries: catalog, schema and table, an empty part where the engine has no
    // such level.
    QString section(const QString &table) const
    {
        if (sqlite())
            return QStringLiteral("main..") + table;
        if (postgres())
            return serverSetting("SONDREL_PG_DATABASE") + QStringLiteral(".public.") + table;
        return serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("..") + table;
    }
    // The section of the value entries of a table's "col?" relations: the table as SQL names it on the
    // connection, without the connection's catalog and without a schema other than the user's own.
    QString valueSection(const QString &table) const
    {
        return postgres() ? QStringLiteral("public.") + table : table;
    }
    // A section written as a person may write it who leaves a level out.
    QString wrongSection(const QString &table) const
    {
        if (sqlite())
            return QStringLiteral("main.") + table;
        if (postgres())
            return QStringLiteral("public.") + table;
        return serverSetting("SONDREL_MARIADB_DATABASE") + QLatin1Char('.') + table;
    }
};

TEST_P(RoadRelationsTest, EntriesWithoutASchemaAreFollowedAndThoseThatCannotBeUsedAreToldAtOnce)
{
    const QStringList make{
        QStringLiteral("CREATE TABLE road_rel_artist (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("CREATE TABLE road_rel_track (id INT PRIMARY KEY, artist_id INT, title VARCHAR(20))"),
        QStringLiteral("INSERT INTO road_rel_artist VALUES (1, 'Anna'), (2, 'Ben')"),
        QStringLiteral(
            "INSERT INTO road_rel_track VALUES (1, 1, 'first'), (2, 2, 'second'), (3, 1, 'third')")};
    QString connection;
    if (sqlite()) {
        m_file = sqliteFile(QStringLiteral("music.sqlite"), make);
        connection = QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_file);
    } else {
        run({QStringLiteral("DROP TABLE IF EXISTS road_rel_track"),
             QStringLiteral("DROP TABLE IF EXISTS road_rel_artist")});
        run(make);
        // The string as the connection dialog writes it: the server's port a key of its own.
        connection = postgres()
                         ? QStringLiteral("Provider=PostgreSQL;User ID=%1;Data Source=%2;Port=%3;"
                                          "Initial Catalog=%4")
                               .arg(serverSetting("SONDREL_PG_USER"), serverSetting("SONDREL_PG_HOST"),
                                    serverSetting("SONDREL_PG_PORT"), serverSetting("SONDREL_PG_DATABASE"))
                         : connectionString();
    }
    const QString file = connectionFile(QStringLiteral("music.conn"), ConnFile::withoutPassword(connection));
    const QString artist = section(QStringLiteral("road_rel_artist"));
    const QString track = section(QStringLiteral("road_rel_track"));
    // The track to go to from an artist is chosen by the artist's id: those entries stand in the section
    // named by the table as SQL names it on the connection.
    const QString byId = valueSection(QStringLiteral("road_rel_artist"));
    const QString wrong = wrongSection(QStringLiteral("road_rel_track"));
    const QString entries[][3] = {{artist, "R1", "id-<road_rel_track.artist_id"},
                                  {artist, "R2", "id?"},
                                  {byId, "id?1", "id>-road_rel_track.artist_id"},
                                  {byId, "id?2", "id>-road_rel_track.artist_id"},
                                  {byId, "id?3", "nonsense"},
                                  {artist, "R4", "id-<road_rel_track.id"},
                                  {track, "R1", "artist_id>-road_rel_artist.id"},
                                  {wrong, "R1", "artist_id>-road_rel_artist.id"}};
    for (const auto &[in, key, value] : entries)
        EXPECT_TRUE(WritePrivateProfileString(in, key, value, file));

    start();
    answerText(file);
    if (!sqlite())
        handleDialog(QStringLiteral("Connection"), [this](QWidget *dialog) {
            QWidget *field = find<QWidget>(dialog, QStringLiteral("password"));
            ASSERT_TRUE(field);
            click(field);
            type(serverSetting(postgres() ? "SONDREL_PG_PASSWORD" : "SONDREL_MARIADB_PASSWORD"));
            clickButton(dialog, QStringLiteral("OK"));
        });
    answer(QStringLiteral("OK"), QStringLiteral("cannot be used"));
    menu(QStringLiteral("File > Open..."));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "nothing was told about the entries";
    QString told;
    for (const SeenBox &b : boxes().seen())
        if (b.kind == QLatin1String("message"))
            told += b.text;
    for (const QString &line : {QStringLiteral("[%1]: names no table of this connection").arg(wrong),
                                QStringLiteral("[%1] R4: not read, as R3 is missing").arg(artist),
                                QStringLiteral("[%1] id?3=nonsense: illegal syntax").arg(byId)})
        EXPECT_TRUE(told.contains(line)) << line.toStdString() << " is not in: " << told.toStdString();
    // The entries that can be used are not among them.
    for (const QString &usable : {QStringLiteral("[%1]").arg(track), QStringLiteral("R1="),
                                  QStringLiteral("id?1"), QStringLiteral("id?2")})
        EXPECT_FALSE(told.contains(usable)) << told.toStdString();

    // The tracks of the first artist, from the artist's window.
    FlexGrid *artists = openTable(QStringLiteral("road_rel_artist"));
    ASSERT_TRUE(artists);
    ASSERT_TRUE(
        waitFor([&] { return artists->Rows() > 2 && artists->TextMatrix(1, 1) == QStringLiteral("1"); }));
    clickCell(artists, 1, 2);
    menu(QStringLiteral("Table > Children > id-<road_rel_track.artist_id"));
    ASSERT_TRUE(waitFor([&] {
        FlexGrid *g = grid();
        return g && g != artists && columnTexts(g, 3).contains(QStringLiteral("first"));
    })) << activeCaption().toStdString();
    QStringList titles = columnTexts(grid(), 3);
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));

    // Back on the artists, the second one: the entry of its id leads to its track.
    // (opened again from the connections window, which brings its window to the front)
    artists = openTable(QStringLiteral("road_rel_artist"));
    ASSERT_TRUE(artists);
    clickCell(artists, 2, 2);
    ASSERT_TRUE(waitFor([&] { return artists->Row() == 2; }));
    menu(QStringLiteral("Table > Children > id?"));
    ASSERT_TRUE(waitFor([&] {
        FlexGrid *g = grid();
        return g && g != artists && g->Row() >= 1 && g->TextMatrix(g->Row(), 3) == QStringLiteral("second");
    })) << activeCaption().toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadRelationsTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
