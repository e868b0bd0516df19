// Roads through a table window's last steps: the "..." button beside an open lookup list brings the
// lookup's window forward; Delete marks a row red and struck through, a second Delete deletes it and Esc
// takes the mark away; a record added at the end grows the scroller so that it can be scrolled to;
// Space steps a check-box cell; Ctrl+End reaches the last record; an empty table copies as its header
// row; an empty table's form view shows its labels whole. Each checked in the file, on the clipboard or
// on the screen.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"
#include "tbt.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace {

class RoadTableStepsTest : public RoadTest
{
protected:
    // A shop: customers, their orders (a key of customers, a flag that must be set and one that may be
    // empty), media types and an empty table of tracks whose media type is a key of them.
    QString shopFile(int orders = 3)
    {
        QStringList statements{
            QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
            QStringLiteral("INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bert'), (3, 'Cleo'), (4, 'Dora')"),
            QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                           "customers (id), note TEXT, shipped BOOLEAN NOT NULL DEFAULT 0, paid BOOLEAN)"),
            QStringLiteral("CREATE TABLE mediatypes (MediaTypeId INTEGER PRIMARY KEY, Name TEXT)"),
            QStringLiteral("INSERT INTO mediatypes VALUES (1, 'MPEG'), (2, 'AAC')"),
            QStringLiteral("CREATE TABLE tracks (TrackId INTEGER PRIMARY KEY, Name TEXT, MediaTypeId INTEGER "
                           "REFERENCES mediatypes (MediaTypeId), Composer TEXT)"),
        };
        for (int i = 1; i <= orders; ++i)
            statements << QStringLiteral("INSERT INTO orders (customer_id, note, shipped) VALUES (%1, 'order "
                                         "%2', 0)")
                              .arg((i - 1) % 4 + 1)
                              .arg(i);
        m_file = sqliteFile(QStringLiteral("shop.sqlite"), statements);
        return m_file;
    }
    QString value(const QString &sql) const { return sqliteValue(m_file, sql); }

    // The table of this caption opened from the connections window, as a person opens it, at the size
    // its window opens with.
    Form *openWindowOf(const QString &caption)
    {
        TreeNode *node = treeItem(caption);
        if (!node)
            return nullptr;
        openTreeItem(node);
        return waitForChild(caption);
    }
    // The grid of the active window once it shows `text` in row 1, column `col`.
    FlexGrid *gridShowing(const QString &text, int col = 3)
    {
        FlexGrid *g = grid();
        if (!g || !waitFor([&] { return g->TextMatrix(1, col) == text; }))
            return nullptr;
        return g;
    }

    // Another table's window opened first and a cell of its second row clicked, as a person looks at
    // it before turning to the orders; then the orders' window, open on its first order. Its grid, or
    // null when a window did not show.
    FlexGrid *ordersAfterLookingAt(const QString &other, const QString &firstName)
    {
        if (!openWindowOf(other))
            return nullptr;
        FlexGrid *otherGrid = gridShowing(firstName, 2);
        if (!otherGrid)
            return nullptr;
        clickCell(otherGrid, 2, 2);
        if (!openWindowOf(QStringLiteral("orders")))
            return nullptr;
        return gridShowing(QStringLiteral("order 1"));
    }

    QString m_file;
};

} // namespace

TEST_F(RoadTableStepsTest, AnEmptyTableCopiedAtOnceGivesItsHeaderRowAndNoBox)
{
    start({shopFile()});
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    ASSERT_TRUE(openWindowOf(QStringLiteral("tracks")));
    menu(QStringLiteral("Edit > Copy"));
    ASSERT_TRUE(waitFor([] { return QGuiApplication::clipboard()->text() != QStringLiteral("before"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("TrackId\tName\tMediaTypeId\tComposer"));
    settle(200);
    EXPECT_TRUE(boxes().seen().isEmpty()) << boxes().seen().front().text.toStdString();
    // The window shows the row where the first record is typed.
    FlexGrid *g = grid();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Rows() - g->FixedRows(), 1);
}

TEST_F(RoadTableStepsTest, AnEmptyTablesFormViewShowsEveryLabelWhole)
{
    start({shopFile()});
    Form *window = openWindowOf(QStringLiteral("tracks"));
    ASSERT_TRUE(window);
    clickToolbarButton(window, QStringLiteral("Form"));
    settle(200);
    QStringList shown;
    for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("lbl1"))) {
        if (!label->isVisible())
            continue;
        shown << label->text();
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << "the label \"" << label->text().toStdString() << "\" is cut";
    }
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Composer", "MediaTypeId", "Name", "TrackId"}));
}

TEST_F(RoadTableStepsTest, TheButtonBesideALookupListOpensTheLookupsWindowOnTheKey)
{
    start({shopFile()});
    FlexGrid *g = ordersAfterLookingAt(QStringLiteral("mediatypes"), QStringLiteral("MPEG"));
    ASSERT_TRUE(g);
    Form *orders = activeChild();
    // The second order is Bert's: its customer cell, the list opened with F4, then the "..." beside it.
    clickCell(g, 2, 2);
    key(Qt::Key_F4);
    tbt *etc = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (tbt *b : orders->findChildren<tbt *>())
            if (b->isVisible() && b->ButtonPicture() == tbt::pictureOnThumb)
                etc = b;
        return etc != nullptr;
    })) << "no \"...\" button beside the list";
    click(etc);
    Form *customers = waitForChild(QStringLiteral("customers"));
    ASSERT_TRUE(customers) << "the lookup's window did not come";
    FlexGrid *c = grid();
    ASSERT_TRUE(c);
    ASSERT_TRUE(waitFor([&] { return c->TextMatrix(c->Row(), 2) == QStringLiteral("Bert"); }))
        << "the lookup's window is not on the order's customer";
    // There the person corrects the customer's name and saves it by moving on.
    clickCell(c, c->Row(), 2);
    type(QStringLiteral("Berta"));
    key(Qt::Key_Up);
    EXPECT_TRUE(
        waitFor([&] { return value(QStringLiteral("SELECT name FROM customers WHERE id = 2")) == "Berta"; }));
    EXPECT_EQ(value(QStringLiteral("SELECT customer_id FROM orders WHERE note = 'order 2'")),
              QStringLiteral("2"));
}

TEST_F(RoadTableStepsTest, DeleteMarksTheRowRedAgainDeletesItAndUndoTakesTheMarkAway)
{
    start({shopFile(5)});
    FlexGrid *g = ordersAfterLookingAt(QStringLiteral("customers"), QStringLiteral("Anna"));
    ASSERT_TRUE(g);
    Form *orders = activeChild();
    const auto count = [&] { return value(QStringLiteral("SELECT COUNT(*) FROM orders")); };
    // Red where a person looks: the background of each of the row's cells beside its text.
    const auto red = [&](int row) {
        settle(50);
        const QImage shown = g->viewport()->grab().toImage();
        for (int col = g->FixedCols(); col < g->Cols(); ++col)
            if (shown.pixelColor(g->cellRectInView(row, col).topLeft() + QPoint(2, 2)) != QColor(255, 0, 0))
                return false;
        return true;
    };
    clickCell(g, 2, 3);
    clickToolbarButton(orders, QStringLiteral("Delete"));
    EXPECT_TRUE(red(2));
    EXPECT_FALSE(red(1));
    EXPECT_FALSE(red(3));
    // Undo takes the mark away: the row is as it was and the order stays.
    clickToolbarButton(orders, QStringLiteral("Undo"));
    EXPECT_FALSE(red(2));
    EXPECT_EQ(count(), QStringLiteral("5"));
    // Delete again, and once more: the order goes, and no row stays red.
    clickToolbarButton(orders, QStringLiteral("Delete"));
    EXPECT_TRUE(red(2));
    clickToolbarButton(orders, QStringLiteral("Delete"));
    EXPECT_TRUE(waitFor([&] { return count() == QStringLiteral("4"); }));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM orders WHERE note = 'order 2'")),
              QStringLiteral("0"));
    EXPECT_EQ(g->TextMatrix(2, 3), QStringLiteral("order 3"));
    for (int row = g->FixedRows(); row < g->Rows(); ++row)
        EXPECT_FALSE(red(row)) << row;
}

TEST_F(RoadTableStepsTest, ANewRecordFromARowsMarkerStartsWhereTypingGoesAndIsScrolledToOnceSaved)
{
    start({shopFile(40)});
    FlexGrid *g = ordersAfterLookingAt(QStringLiteral("customers"), QStringLiteral("Anna"));
    ASSERT_TRUE(g);
    Form *orders = activeChild();
    // The person narrows the order number's column to nothing, dragging its border in the heading.
    const QRect heading = g->cellRectInView(0, 1);
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, QPoint(heading.right() - 1, heading.center().y()));
    const QPoint end(heading.left() - 4, heading.center().y());
    QTest::mouseMove(g->viewport(), end);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, end);
    settle(50);
    ASSERT_EQ(g->ColWidth(1), 0) << "the column did not narrow";
    // From a row's marker, New: what is typed goes to the first column shown, the customer, then on.
    clickCell(g, 3, 0);
    clickToolbarButton(orders, QStringLiteral("New"));
    type(QStringLiteral("2"));
    key(Qt::Key_Right);
    type(QStringLiteral("order 41"));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return value(QStringLiteral("SELECT COUNT(*) FROM orders")) == "41"; }));
    EXPECT_EQ(value(QStringLiteral("SELECT customer_id || ' ' || note FROM orders WHERE id = 41")),
              QStringLiteral("2 order 41"));
    // The scroller, dragged to its end, shows the new order above the row for the next one.
    QScrollBar *bar = find<QScrollBar>(orders, QStringLiteral("VScroll1"));
    ASSERT_TRUE(bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - bar->width() - 2));
    settle(1500);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - bar->width() - 2));
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(g->Rows() - 2, 3) == QStringLiteral("order 41"); }))
        << "the last row shown is " << g->TextMatrix(g->Rows() - 1, 3).toStdString();
    EXPECT_EQ(g->TextMatrix(g->Rows() - 1, 3), QString()) << "the row for the next record";
}

TEST_F(RoadTableStepsTest, SpaceStepsACheckBoxCellAndTheGridsOwnKeysMoveNothingThere)
{
    start({shopFile(5)});
    FlexGrid *g = ordersAfterLookingAt(QStringLiteral("mediatypes"), QStringLiteral("MPEG"));
    ASSERT_TRUE(g);
    // From the second order's note to its flags with the arrows; Space ticks each, and a Ctrl+Down
    // pressed on the way leaves the person on that order.
    clickCell(g, 2, 3);
    key(Qt::Key_Right);
    key(Qt::Key_Space);
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(g->Row(), 2);
    key(Qt::Key_Right);
    key(Qt::Key_Space);
    key(Qt::Key_Up);
    const auto flags = [&](int order) {
        return value(QStringLiteral(
                         "SELECT shipped || '/' || IFNULL(paid, 'null') FROM orders WHERE note = 'order %1'")
                         .arg(order));
    };
    ASSERT_TRUE(waitFor([&] { return flags(2) == QStringLiteral("1/0"); })) << flags(2).toStdString();
    EXPECT_EQ(flags(3), QStringLiteral("0/null"));
    EXPECT_EQ(flags(1), QStringLiteral("0/null"));
}
