// Keys typed where they cannot change anything: into a cell of a SQLite view, which cannot be updated,
// and over a binary value, which is changed in its own window. The person is told why in the main
// window's status bar at each refused key, with no box to close, and nothing reaches the database.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "StatusBar.h"
#include "TreeView.h"
#include "frmOLE.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

namespace {

class RoadRefusedKeysTest : public RoadTest
{
protected:
    QString statusText() const
    {
        auto *bar = main().findChild<StatusBar *>(QStringLiteral("StatusBar1"));
        return bar && bar->isVisible() ? bar->SimpleText() : QStringLiteral("(no status bar shown)");
    }
    // The window's form view, then keys typed into the field that shows `shown`: what the status bar says
    // then. The field still shows what it showed.
    QString typeIntoFormField(QWidget *window, const QString &shown, const QString &keys)
    {
        click(window);
        clickToolbarButton(window, QStringLiteral("Form"));
        QLineEdit *field = fieldShowing(window, shown);
        if (!field)
            return QStringLiteral("(no field shows ") + shown + QStringLiteral(")");
        click(field);
        type(keys);
        const QString said = statusText();
        EXPECT_EQ(field->text(), shown);
        return said;
    }
    // The program started on pictures with a name and a binary value and a view of their names, which
    // SQLite cannot update: both open, side by side to click between. False when a window did not open.
    bool openPicsAndNames()
    {
        m_file = sqliteFile(
            QStringLiteral("pics.sqlite"),
            {QStringLiteral("CREATE TABLE pics (id INTEGER PRIMARY KEY, name TEXT, data BLOB, taken DATE)"),
             QStringLiteral("INSERT INTO pics VALUES (1, 'cat', X'CAFE', '2020-05-01'), "
                            "(2, 'dog', X'BEEF', '2021-06-02')"),
             QStringLiteral("CREATE VIEW names AS SELECT id, name, taken FROM pics")});
        m_before = picsRows();
        start({m_file});
        m_pics = openTable(QStringLiteral("pics"));
        m_picsWindow = activeChildFrame();
        m_names = m_pics ? openTable(QStringLiteral("names")) : nullptr;
        m_namesWindow = activeChildFrame();
        if (!m_names || !waitFor([&] { return m_names->TextMatrix(2, 2) == QStringLiteral("dog"); }))
            return false;
        menu(QStringLiteral("Windows > Tile Vertical"));
        settle(200);
        return true;
    }
    QStringList picsRows() const
    {
        return sqliteRows(m_file, QStringLiteral("SELECT id, name, hex(data), taken FROM pics"));
    }

    QString m_file;
    QStringList m_before;
    FlexGrid *m_pics = nullptr;
    FlexGrid *m_names = nullptr;
    QWidget *m_picsWindow = nullptr;
    QWidget *m_namesWindow = nullptr;
};

} // namespace

TEST_F(RoadRefusedKeysTest, KeysTypedIntoAViewOrOverABinaryValueSayWhyAndChangeNothing)
{
    ASSERT_TRUE(openPicsAndNames());
    FlexGrid *pics = m_pics;
    FlexGrid *names = m_names;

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
    EXPECT_EQ(picsRows(), m_before);
}

// The same keys in form view, where the values are fields: they say what the grid's cells say, the bar's
// word is taken back when the field is left for one that takes keys, and nothing reaches the database.
TEST_F(RoadRefusedKeysTest, InFormViewTheFieldsSayWhatTheGridSays)
{
    ASSERT_TRUE(openPicsAndNames());
    QWidget *picsWindow = m_picsWindow;
    QWidget *namesWindow = m_namesWindow;

    // The binary value's field.
    const QString binaryRefusal =
        typeIntoFormField(picsWindow, QStringLiteral("(bin)"), QStringLiteral("ab"));
    EXPECT_TRUE(binaryRefusal.contains(QLatin1String("binary")) &&
                binaryRefusal.contains(QLatin1String("F4")))
        << "the status bar says: " << binaryRefusal.toStdString();
    // A field that takes keys: the word goes.
    QLineEdit *name = fieldShowing(picsWindow, QStringLiteral("cat"));
    ASSERT_TRUE(name);
    click(name);
    EXPECT_TRUE(waitFor([&] { return statusText().isEmpty(); }, 3000))
        << "the status bar still says: " << statusText().toStdString();

    // The view's field: read-only, as its cell says.
    const QString viewRefusal = typeIntoFormField(namesWindow, QStringLiteral("cat"), QStringLiteral("x"));
    EXPECT_TRUE(viewRefusal.contains(QLatin1String("read-only")) &&
                viewRefusal.contains(QLatin1String("cannot be changed")))
        << "the status bar says: " << viewRefusal.toStdString();
    click(tree());
    settle(200);

    EXPECT_EQ(boxes().unplanned(), 0);
    EXPECT_EQ(picsRows(), m_before);
}

// A date field of the view: its keys reach the field's date picker first (typed, or once F4 has dropped
// it), and it says what a date cell of the view says.
TEST_F(RoadRefusedKeysTest, ADateFieldOfAViewSaysWhatItsCellSays)
{
    ASSERT_TRUE(openPicsAndNames());
    QWidget *namesWindow = m_namesWindow;
    click(namesWindow);
    clickToolbarButton(namesWindow, QStringLiteral("Form"));
    QLineEdit *date = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            for (QLineEdit *e : namesWindow->findChildren<QLineEdit *>())
                if (e->isVisible() && e->text().contains(QLatin1String("2020")))
                    date = e;
            return date != nullptr;
        },
        5000))
        << "no field shows the date";
    const QString shown = date->text();

    // Typed into the field.
    click(date);
    type(QStringLiteral("7"));
    const QString typed = statusText();
    EXPECT_TRUE(typed.contains(QLatin1String("read-only")) &&
                typed.contains(QLatin1String("cannot be changed")))
        << "the status bar says: " << typed.toStdString();
    // Leaving the field for the connections window takes the word back, as does leaving it for the
    // window's other field.
    click(tree());
    EXPECT_TRUE(waitFor([&] { return statusText().isEmpty(); }, 3000))
        << "the status bar still says: " << statusText().toStdString();
    click(date);
    type(QStringLiteral("8"));
    EXPECT_EQ(statusText(), typed);
    click(m_pics);
    activationBack();
    click(namesWindow);
    QLineEdit *name = fieldShowing(namesWindow, QStringLiteral("cat"));
    ASSERT_TRUE(name);
    click(name);
    EXPECT_TRUE(waitFor([&] { return statusText().isEmpty(); }, 3000))
        << "the status bar still says: " << statusText().toStdString();

    // Typed while F4 has dropped its calendar, which takes typed digits for a date to pick.
    click(date);
    key(Qt::Key_F4);
    QWidget *calendar = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            calendar = QApplication::activePopupWidget();
            return calendar && calendar->findChild<QCalendarWidget *>();
        },
        5000))
        << "F4 drops no calendar";
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : calendar,
                     QStringLiteral("7"));
    settle(200);
    const QString picked = statusText();
    EXPECT_TRUE(picked.contains(QLatin1String("read-only")) &&
                picked.contains(QLatin1String("cannot be changed")))
        << "the status bar says: " << picked.toStdString();
    key(Qt::Key_Return);
    settle(200);
    if (QApplication::activePopupWidget())
        key(Qt::Key_Escape);
    settle(200);
    click(tree());
    settle(200);

    EXPECT_EQ(boxes().unplanned(), 0);
    EXPECT_EQ(picsRows(), m_before);
    EXPECT_EQ(date->text(), shown);
}
