// Keys typed where they cannot change anything: into a cell of a SQLite view, which cannot be updated,
// and over a binary value, which is changed in its own window. The person is told why in the main
// window's status bar at each refused key, with no box to close, and nothing reaches the database.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "StatusBar.h"
#include "frmOLE.h"

#include <QApplication>

namespace {

class RoadRefusedKeysTest : public RoadTest
{
protected:
    QString statusText() const
    {
        auto *bar = main().findChild<StatusBar *>(QStringLiteral("StatusBar1"));
        return bar && bar->isVisible() ? bar->SimpleText() : QStringLiteral("(no status bar shown)");
    }
};

} // namespace

TEST_F(RoadRefusedKeysTest, KeysTypedIntoAViewOrOverABinaryValueSayWhyAndChangeNothing)
{
    const QString file =
        sqliteFile(QStringLiteral("pics.sqlite"),
                   {QStringLiteral("CREATE TABLE pics (id INTEGER PRIMARY KEY, name TEXT, data BLOB)"),
                    QStringLiteral("INSERT INTO pics VALUES (1, 'cat', X'CAFE'), (2, 'dog', X'BEEF')"),
                    QStringLiteral("CREATE VIEW names AS SELECT id, name FROM pics")});
    const QStringList before = sqliteRows(file, QStringLiteral("SELECT id, name, hex(data) FROM pics"));
    start({file});
    FlexGrid *pics = openTable(QStringLiteral("pics"));
    ASSERT_TRUE(pics);
    FlexGrid *names = openTable(QStringLiteral("names"));
    ASSERT_TRUE(names);
    ASSERT_TRUE(waitFor([&] { return names->TextMatrix(2, 2) == QStringLiteral("dog"); }));
    // Both windows in sight, side by side, to click between.
    menu(QStringLiteral("Windows > Tile Vertical"));
    settle(200);

    // The view: every key is refused, and the bar says why each time, not a box.
    clickCell(pics, 2, 2);
    activationBack();
    clickCell(names, 1, 2);
    activationBack();
    type(QStringLiteral("x"));
    const QString viewRefusal = statusText();
    EXPECT_TRUE(viewRefusal.contains(QLatin1String("read-only")) &&
                viewRefusal.contains(QLatin1String("cannot be changed")))
        << "the status bar says: " << viewRefusal.toStdString();
    type(QStringLiteral("yz"));
    EXPECT_EQ(statusText(), viewRefusal) << "still said after the next keys";
    EXPECT_EQ(focusedLineText(), QStringLiteral("cat"));
    // Leaving the cell takes the word back with it.
    key(Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return statusText().isEmpty(); }, 3000))
        << "the status bar still says: " << statusText().toStdString();
    EXPECT_EQ(names->TextMatrix(1, 2), QStringLiteral("cat"));

    // The binary value: typed keys say where it is changed; F4 does open that window.
    clickCell(names, 2, 1);
    activationBack();
    clickCell(pics, 1, 3);
    activationBack();
    type(QStringLiteral("ab"));
    const QString binaryRefusal = statusText();
    EXPECT_TRUE(binaryRefusal.contains(QLatin1String("binary")) &&
                binaryRefusal.contains(QLatin1String("F4")))
        << "the status bar says: " << binaryRefusal.toStdString();
    key(Qt::Key_F4);
    frmOLE *window = nullptr;
    EXPECT_TRUE(waitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<frmOLE *>(w); f && f->isVisible())
                    window = f;
            return window != nullptr;
        },
        5000))
        << "F4 opens the binary value's window";
    if (window)
        window->close();
    settle(200);
    clickCell(pics, 2, 2);
    settle(200);

    EXPECT_EQ(boxes().seen().size(), 0) << "no box was shown for the refused keys";
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT id, name, hex(data) FROM pics")), before);
}
