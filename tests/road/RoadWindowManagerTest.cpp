// What a person meets under a window manager, where a window becomes active only when the manager has made
// it so: the keys typed at once after a box was answered reach the window the person worked in, with
// nothing waited for in between, and the table window's grid shows its rows while a box stands over it.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "MDIForm1.h"
#include "frmError.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>

#include <algorithm>

namespace {

class RoadWindowManagerTest : public RoadTest
{
};

} // namespace

// A key another record has, refused by the engine in the error dialog; the person answers it with OK and
// at once types the key meant and goes down a row. The keys go through the display server, to the window
// it has made active, as a person's do: the program's own belief about which window is active must agree
// with it. Another table's window is clicked before each round.
TEST_F(RoadWindowManagerTest, KeysTypedAtOnceAfterABoxReachTheWindowWorkedIn)
{
    const TownsBesideRivers opened = openTownsBesideRivers(
        QStringLiteral("keys.sqlite"),
        {QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo'), (2, 'Bergen'), (3, 'Narvik'),"
                        " (4, 'Molde'), (5, 'Hamar'), (6, 'Bodo')")},
        6, QStringLiteral("Bodo"));
    ASSERT_TRUE(opened.towns);
    const QString &file = opened.file;
    FlexGrid *other = opened.rivers;
    FlexGrid *g = opened.towns;

    // Each round moves one town to a key of its own, 12 to 16, after the refusal of key 1.
    for (int row = 2; row <= 6; ++row) {
        SCOPED_TRACE(row);
        clickCell(other, 1, 2);
        QStringList told;
        answerErrorInto(told);
        clickCell(g, row, 1);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("1"));
        clickCell(g, row == 6 ? 5 : row + 1, 2);
        ASSERT_TRUE(waitFor([&] { return !told.isEmpty() && !QApplication::activeModalWidget(); }))
            << "no error dialog";
        // The key cell is open again with the refused "1" selected: the person types the key meant over it
        // and leaves the row.
        const QString wanted = QString::number(10 + row);
        ASSERT_TRUE(keysThroughScreen({wanted.left(1), wanted.right(1), QStringLiteral("Up")}))
            << "no display server to type through";
        ASSERT_TRUE(waitFor(
            [&] {
                return sqliteValue(file,
                                   QStringLiteral("SELECT name FROM towns WHERE id = %1").arg(wanted)) ==
                       g->TextMatrix(row, 2);
            },
            5000))
            << "the keys went elsewhere: the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString()
                                             : std::string("none"))
            << ", the towns are "
            << sqliteRows(file, QStringLiteral("SELECT id, name FROM towns")).join(u' ').toStdString();
    }
    EXPECT_EQ(
        sqliteRows(file, QStringLiteral("SELECT id, name FROM towns ORDER BY id")),
        (QStringList{QStringLiteral("1\tOslo"), QStringLiteral("12\tBergen"), QStringLiteral("13\tNarvik"),
                     QStringLiteral("14\tMolde"), QStringLiteral("15\tHamar"), QStringLiteral("16\tBodo")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

// A save the engine refuses, while the person edits in the grid: a key another record has, and a name
// another record has where names are unique. While the error dialog stands over the table window, the grid
// beside it shows its rows (the part the dialog leaves free, read from the screen), and after OK and Esc the
// records are as they were. Another table's window is clicked before each case.
TEST_F(RoadWindowManagerTest, TheGridShowsItsRowsWhileTheRefusalOfASaveStandsOverIt)
{
    const TownsBesideRivers opened = openTownsBesideRivers(
        QStringLiteral("towns.sqlite"),
        {QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)"),
         QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo'), (2, 'Bergen'), (3, 'Narvik')")},
        3, QStringLiteral("Narvik"));
    ASSERT_TRUE(opened.towns);
    const QString &file = opened.file;
    FlexGrid *other = opened.rivers;
    FlexGrid *g = opened.towns;

    const struct
    {
        const char *name;
        int col;
        const char *typed; // over the cell's text
    } cases[] = {{"a key another record has", 1, "1"}, {"a name another record has", 2, "Oslo"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clickCell(other, 1, 2);
        int colours = 0;
        QString described;
        handleDialog(QStringLiteral("Tb2"), [&](QWidget *box) {
            EXPECT_TRUE(waitFor([&] { return box->isVisible() && box->isActiveWindow(); }, 5000));
            settle(500);
            // The grid's top above the dialog, as the screen shows it: the header and the first rows with
            // their lines and texts, not one empty colour.
            const QRect grid(g->viewport()->mapToGlobal(QPoint(0, 0)), g->viewport()->size());
            const QRect free(grid.left(), grid.top(), grid.width(),
                             std::min(box->frameGeometry().top(), grid.bottom()) - grid.top());
            EXPECT_GT(free.height(), 40) << "the dialog covers the grid's first rows";
            const QImage seen = QGuiApplication::primaryScreen()
                                    ->grabWindow(0, free.x(), free.y(), free.width(), free.height())
                                    .toImage();
            QSet<QRgb> distinct;
            for (int y = 0; y < seen.height(); y += 2)
                for (int x = 0; x < seen.width(); x += 2)
                    distinct.insert(seen.pixel(x, y));
            colours = int(distinct.size());
            if (auto *error = qobject_cast<frmError *>(box))
                described = error->txtDescription->toPlainText();
            clickButton(box, QStringLiteral("OK"));
        });
        clickCell(g, 2, c.col);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QString::fromLatin1(c.typed));
        clickCell(g, 3, 2);
        ASSERT_TRUE(waitFor([&] { return !described.isEmpty() && !QApplication::activeModalWidget(); }))
            << "no error dialog";
        EXPECT_GT(colours, 3) << "the grid showed blank under the dialog (" << described.toStdString() << ")";
        activationBack();
        key(Qt::Key_Escape);
        key(Qt::Key_Escape);
        activationBack();
        EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name FROM towns ORDER BY id")),
                  (QStringList{QStringLiteral("1\tOslo"), QStringLiteral("2\tBergen"),
                               QStringLiteral("3\tNarvik")}));
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

// Ctrl+F4 closes the table window in front, as its close box does: a name typed into a cell is saved
// first, the window behind comes to the front, and a second Ctrl+F4 closes that one.
TEST_F(RoadWindowManagerTest, CtrlF4ClosesTheTableWindowInFrontAfterSavingItsRecord)
{
    const TownsBesideRivers opened = openTownsBesideRivers(QStringLiteral("towns.sqlite"));
    ASSERT_TRUE(opened.towns);
    const QString &file = opened.file;
    FlexGrid *other = opened.rivers;
    FlexGrid *g = opened.towns;
    const auto isOpen = [&](const QString &caption) {
        const auto windows = main().findChildren<QMdiSubWindow *>();
        for (QMdiSubWindow *w : windows)
            if (w->isVisible() && w->windowTitle() == caption)
                return true;
        return false;
    };
    ASSERT_TRUE(isOpen(QStringLiteral("towns")));
    clickCell(other, 1, 2);
    clickCell(g, 2, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Tromso"));
    key(Qt::Key_F4, Qt::ControlModifier);
    activationBack();
    EXPECT_TRUE(waitFor([&] { return !isOpen(QStringLiteral("towns")); }, 5000))
        << "the towns window is still open; in front: " << activeCaption().toStdString();
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT name FROM towns WHERE id = 2")),
              QStringLiteral("Tromso"));
    EXPECT_EQ(activeCaption(), QStringLiteral("rivers"));
    key(Qt::Key_F4, Qt::ControlModifier);
    activationBack();
    EXPECT_TRUE(waitFor([&] { return !isOpen(QStringLiteral("rivers")); }, 5000));
    EXPECT_EQ(boxes().unplanned(), 0);
}
