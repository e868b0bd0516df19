// A lookup cell in a table window, walked by a person on a music store's tracks (an album that each track
// must have, a genre it may lack), on a SQLite file, on PostgreSQL and on MariaDB: a key that is not in the
// lookup's list is refused by name at the first attempt to leave, the person stays in the cell with their
// text and Esc gives the old key back; an emptied key is refused where the key must be set and taken as Null
// where it may be; only what the person chose reaches the database. Another table's window is open and
// clicked between the steps.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

#include <QApplication>
#include <QLineEdit>

namespace {

// The grid's columns: its caption column, then TrackId, Name, AlbumId and GenreId.
constexpr int kAlbum = 3;
constexpr int kGenre = 4;

class RoadLookupCellTest : public RoadEngineTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        answerRefusals();
    }
    QString track(const QString &column, int id) const
    {
        const QString q = postgres() ? QStringLiteral("\"") : QString();
        return value(
            QStringLiteral("SELECT %1%2%1 FROM %1Track%1 WHERE %1TrackId%1 = %3").arg(q, column).arg(id));
    }

    // Types `entry` over the whole text of row 1's cell `col` (Delete for an empty entry) and leaves it
    // with `leave`; a refused entry brings one message holding `said` and keeps the person in the cell
    // with their text, and Esc gives the cell's text back without a word more.
    void refused(FlexGrid *g, int col, const QString &entry, int leave, const QString &said)
    {
        SCOPED_TRACE(QStringLiteral("\"%1\" into column %2").arg(entry).arg(col).toStdString());
        clickCell(g, 1, col);
        const QString before = focusedLineText();
        key(Qt::Key_A, Qt::ControlModifier);
        if (entry.isEmpty())
            key(Qt::Key_Delete);
        else
            type(entry);
        const int told = refusals();
        if (leave == 0)
            clickCell(g, 2, col);
        else
            key(leave);
        settle(100);
        activationBack();
        ASSERT_EQ(boxes().unplanned(), 0);
        EXPECT_EQ(refusals() - told, 1) << "the refusal is told once";
        EXPECT_TRUE(lastRefusal().contains(said)) << lastRefusal().toStdString();
        EXPECT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, col)) << "the person stays";
        EXPECT_EQ(focusedLineText(), entry) << "with the text as typed";
        key(Qt::Key_Escape);
        activationBack();
        EXPECT_EQ(focusedLineText(), before) << "Esc gives the key back";
        EXPECT_EQ(refusals() - told, 1) << "and says nothing more";
    }
};

} // namespace

TEST_P(RoadLookupCellTest, AKeyThatIsNotInTheListIsRefusedByNameAndNothingUnchosenIsStored)
{
    const QString q = postgres() ? QStringLiteral("\"") : QString();
    const QStringList make = {
        QStringLiteral(
            "CREATE TABLE %1Album%1 (%1AlbumId%1 INTEGER PRIMARY KEY, %1Title%1 VARCHAR(100) NOT NULL)")
            .arg(q),
        QStringLiteral("CREATE TABLE %1Genre%1 (%1GenreId%1 INTEGER PRIMARY KEY, %1Name%1 VARCHAR(60))")
            .arg(q),
        QStringLiteral(
            "CREATE TABLE %1Track%1 (%1TrackId%1 INTEGER PRIMARY KEY, %1Name%1 VARCHAR(100) NOT NULL, "
            "%1AlbumId%1 INTEGER NOT NULL REFERENCES %1Album%1 (%1AlbumId%1), %1GenreId%1 INTEGER "
            "REFERENCES %1Genre%1 (%1GenreId%1))")
            .arg(q),
        QStringLiteral("INSERT INTO %1Album%1 VALUES (1, 'Balls to the Wall'), (2, 'Restless and Wild'), (3, "
                       "'Jagged Little Pill')")
            .arg(q),
        QStringLiteral("INSERT INTO %1Genre%1 VALUES (1, 'Rock'), (2, 'Jazz')").arg(q),
        QStringLiteral(
            "INSERT INTO %1Track%1 VALUES (1, 'Fast as a Shark', 1, 1), (2, 'Princess of the Dawn', 2, "
            "2)")
            .arg(q),
    };
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("music.sqlite"),
                                {QStringLiteral("Track"), QStringLiteral("Album"), QStringLiteral("Genre")},
                                make, below));
    // The genres looked at first, then the tracks.
    FlexGrid *genres = openTable(QStringLiteral("Genre"), below);
    ASSERT_TRUE(genres);
    ASSERT_TRUE(waitFor([&] { return genres->TextMatrix(2, 2) == QStringLiteral("Jazz"); }));
    clickCell(genres, 2, 2);
    FlexGrid *g = openTable(QStringLiteral("Track"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(2, 2) == QStringLiteral("Princess of the Dawn"); }));
    Form *tracks = activeChild();

    const QString notInList = QStringLiteral("\"9999\" is not in the list.");
    // Left by Tab, by a click on the next row and by Enter: each time the same refusal, the key kept.
    refused(g, kAlbum, QStringLiteral("9999"), Qt::Key_Tab, notInList);
    ASSERT_FALSE(HasFatalFailure());
    // The genres' window clicked between: no attempt to leave the cell, and the cell waits there.
    clickCell(genres, 1, 2);
    activationBack();
    clickCell(g, 1, kAlbum);
    activationBack();
    ASSERT_EQ(activeChild(), tracks);
    refused(g, kAlbum, QStringLiteral("9999"), 0, notInList);
    ASSERT_FALSE(HasFatalFailure());
    refused(g, kAlbum, QString::fromLatin1(kForty), Qt::Key_Return, QString::fromLatin1(kForty));
    ASSERT_FALSE(HasFatalFailure());
    // An album each track must have: an emptied cell is no key.
    refused(g, kAlbum, QString(), Qt::Key_Tab, QStringLiteral("needs a value"));
    ASSERT_FALSE(HasFatalFailure());
    refused(g, kGenre, QStringLiteral("9999"), Qt::Key_Tab, notInList);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(track(QStringLiteral("AlbumId"), 1), QStringLiteral("1"));
    EXPECT_EQ(track(QStringLiteral("GenreId"), 1), QStringLiteral("1"));

    // What the person chooses is taken: an album of the list, and no genre, which a track may lack.
    const int told = refusals();
    clickCell(g, 1, kAlbum);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("3"));
    key(Qt::Key_Tab);
    activationBack();
    ASSERT_EQ(std::make_pair(g->Row(), g->Col()), std::make_pair(1, kGenre));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    // The record is saved as the person leaves it.
    clickCell(g, 2, 2);
    activationBack();
    EXPECT_EQ(refusals(), told);
    EXPECT_TRUE(waitFor([&] { return track(QStringLiteral("AlbumId"), 1) == QStringLiteral("3"); }))
        << track(QStringLiteral("AlbumId"), 1).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT CASE WHEN %1GenreId%1 IS NULL THEN 'none' ELSE 'set' END FROM "
                                   "%1Track%1 WHERE %1TrackId%1 = 1")
                        .arg(q)),
              QStringLiteral("none"));
    EXPECT_EQ(track(QStringLiteral("AlbumId"), 2), QStringLiteral("2"));
    EXPECT_EQ(track(QStringLiteral("GenreId"), 2), QStringLiteral("2"));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadLookupCellTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);
