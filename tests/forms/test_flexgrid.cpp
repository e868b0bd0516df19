#include "FlexGrid.h"

#include "ComError.h"
#include "Screen.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FlexGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.resize(300, 150);
        grid.setRows(21);
        grid.setCols(8);
        grid.setFixedRows(1);
        grid.setFixedCols(1);
        for (int c = 0; c < grid.Cols(); ++c)
            grid.setColWidth(c, 900);
        grid.show();
        // Under a window manager the window is activated a moment after it shows, and the grid then takes
        // the focus: its current cell's highlight and the palette's colour group change with it. Cases
        // that compare two drawings start once that has happened, not between them.
        grid.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        QApplication::processEvents();
        for (const char *name : {"LeaveCell", "EnterCell", "RowColChange", "SelChange", "Scroll"}) {
            const QByteArray n(name);
            auto record = [this, n] {
                events << QString::fromLatin1(n) + QStringLiteral("@%1,%2").arg(grid.Row()).arg(grid.Col());
            };
            if (n == "LeaveCell")
                QObject::connect(&grid, &FlexGrid::LeaveCell, record);
            else if (n == "EnterCell")
                QObject::connect(&grid, &FlexGrid::EnterCell, record);
            else if (n == "RowColChange")
                QObject::connect(&grid, &FlexGrid::RowColChange, record);
            else if (n == "SelChange")
                QObject::connect(&grid, &FlexGrid::SelChange, record);
            else
                QObject::connect(&grid, &FlexGrid::Scroll, record);
        }
    }
    FlexGrid grid;
    QStringList events;
};

TEST_F(FlexGridTest, MovingByCodeRaisesTheCellEventsInOrder)
{
    grid.setRow(3);
    EXPECT_EQ(events, (QStringList{"LeaveCell@1,1", "EnterCell@3,1", "RowColChange@3,1", "SelChange@3,1"}));
    events.clear();
    grid.setRow(3); // the same cell: nothing
    EXPECT_TRUE(events.isEmpty());
    grid.setColSel(4); // the selection alone
    EXPECT_EQ(events, QStringList{"SelChange@3,1"});
    EXPECT_EQ(grid.RowSel(), 3);
    EXPECT_EQ(grid.ColSel(), 4);
    events.clear();
    grid.setTopRow(5);
    EXPECT_EQ(events, QStringList{"Scroll@3,1"});
}

TEST_F(FlexGridTest, MovingByKeysRaisesTheSameEventsAndScrollsLast)
{
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(events, (QStringList{"LeaveCell@1,1", "EnterCell@1,2", "RowColChange@1,2", "SelChange@1,2"}));
    events.clear();

    // Far enough down that the grid has to scroll to show the cell.
    int steps = 0;
    while (events.filter(QStringLiteral("Scroll")).isEmpty() && steps++ < 20)
        QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_FALSE(events.filter(QStringLiteral("Scroll")).isEmpty());
    const int row = grid.Row();
    EXPECT_EQ(
        events.mid(events.size() - 5),
        (QStringList{QStringLiteral("LeaveCell@%1,2").arg(row - 1), QStringLiteral("EnterCell@%1,2").arg(row),
                     QStringLiteral("RowColChange@%1,2").arg(row), QStringLiteral("SelChange@%1,2").arg(row),
                     QStringLiteral("Scroll@%1,2").arg(row)}));
    EXPECT_TRUE(grid.RowIsVisible(row));
    EXPECT_GT(grid.TopRow(), 1);

    // A key handler that sets the code to 0 keeps the grid where it is.
    QObject::connect(&grid, &FlexGrid::KeyDown, [](int &keyCode, int) { keyCode = 0; });
    events.clear();
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(FlexGridTest, ShiftExtendsTheSelectionAndTheSelectorColumnTakesTheRow)
{
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(events, QStringList{"SelChange@1,1"});
    EXPECT_EQ(grid.ColSel(), 2);
    EXPECT_EQ(grid.Col(), 1);

    events.clear();
    const int rowHeight = int(grid.RowHeight(0) / (1440.0 / grid.logicalDpiY()));
    const QPoint inSelector(5, rowHeight * 2 + rowHeight / 2); // row 2, fixed column
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, inSelector);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), grid.FixedCols());
    EXPECT_EQ(grid.ColSel(), grid.Cols() - 1);
    EXPECT_EQ(events.first(), QStringLiteral("LeaveCell@1,1"));
    EXPECT_EQ(events.last(), QStringLiteral("SelChange@2,1"));
}

TEST_F(FlexGridTest, CellsHoldTextAndPicturesAndRowsComeAndGo)
{
    grid.setTextMatrix(2, 3, QStringLiteral("x"));
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("x"));
    EXPECT_EQ(grid.TextMatrix(99, 3), QString());
    grid.setRow(2);
    grid.setCol(3);
    EXPECT_EQ(grid.Text(), QStringLiteral("x"));
    QPixmap tick(8, 8);
    tick.fill(Qt::black);
    grid.setCellPictureAlignment(flexAlignCenterCenter);
    grid.setCellPicture(tick);
    EXPECT_EQ(grid.CellPicture().cacheKey(), tick.cacheKey());
    EXPECT_EQ(grid.CellPictureAlignment(), flexAlignCenterCenter);

    grid.AddItem(QStringLiteral("\ta\tb"), 1);
    EXPECT_EQ(grid.Rows(), 22);
    EXPECT_EQ(grid.TextMatrix(1, 2), QStringLiteral("b"));
    EXPECT_EQ(grid.TextMatrix(3, 3), QStringLiteral("x"));
    grid.RemoveItem(1);
    EXPECT_EQ(grid.TextMatrix(2, 3), QStringLiteral("x"));
    grid.setRows(3);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_LE(grid.Row(), 2);
    grid.Clear();
    EXPECT_EQ(grid.TextMatrix(2, 3), QString());
}

TEST_F(FlexGridTest, MergedColumnsJoinRepeatedValuesWithinTheirGroups)
{
    const char *rows[][2] = {{"a", "x"}, {"a", "x"}, {"b", "x"}, {"b", "y"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            grid.setTextMatrix(r + 1, c + 1, QString::fromLatin1(rows[r][c]));
    EXPECT_FALSE(grid.isMergedWithAbove(2, 1)); // merging is off
    grid.setMergeCells(2);
    grid.setMergeCol(1, true);
    grid.setMergeCol(2, true);
    EXPECT_TRUE(grid.isMergedWithAbove(2, 1));
    EXPECT_TRUE(grid.isMergedWithAbove(2, 2));
    EXPECT_FALSE(grid.isMergedWithAbove(3, 1));
    EXPECT_FALSE(grid.isMergedWithAbove(3, 2)); // same text, but a new group to its left
    EXPECT_FALSE(grid.isMergedWithAbove(4, 2));
    grid.setMergeCells(1); // free merging ignores the groups
    EXPECT_TRUE(grid.isMergedWithAbove(3, 2));
    EXPECT_FALSE(grid.isMergedWithAbove(1, 1)); // the first data row has nothing above to join
}

TEST_F(FlexGridTest, CellGeometryBringsTheCellIntoViewAndPaintingStaysInView)
{
    grid.setRow(1);
    grid.setCol(7);
    events.clear();
    EXPECT_FALSE(grid.ColIsVisible(7));
    const double left = grid.CellLeft();
    EXPECT_TRUE(grid.ColIsVisible(7));
    EXPECT_GT(left, 0);
    EXPECT_NEAR(grid.CellWidth(), 900, 15);
    EXPECT_TRUE(events.isEmpty()); // reading geometry raises no Scroll

    grid.setRedraw(false);
    grid.setRows(5000);
    grid.setRedraw(true);
    grid.viewport()->repaint();
    EXPECT_LT(grid.paintedRows(), 20);
    EXPECT_FALSE(grid.RowIsVisible(4999));
}

} // namespace

TEST(FlexGridSortTest, GenericAscendingSortsNumbersAsNumbersAndTextsWithoutCase)
{
    FlexGrid grid;
    grid.setRows(0);
    grid.setCols(3);
    grid.AddItem(QStringLiteral("header\tkey2\tmark"));
    for (const char *row :
         {"b\t2\tb2", "10\t1\tten", "B\t1\tB1", "9\t1\tnine", "a\t\ta", "\t\tempty", "-1.5\t\tneg"})
        grid.AddItem(QString::fromLatin1(row));
    grid.setFixedRows(1);
    QPixmap mark(4, 4);
    mark.fill(Qt::red);
    grid.setRow(3); // the row "B"
    grid.setCol(2);
    grid.setCellPicture(mark);

    grid.setCol(0);
    grid.setColSel(1); // sorts by the first column, then the second
    grid.setSort(flexSortGenericAscending);
    QStringList marks;
    for (int r = 0; r < grid.Rows(); ++r)
        marks << grid.TextMatrix(r, 2);
    // Numbers before texts and in numeric order; an empty cell is a text before the others; equal
    // first cells ordered by the second; the fixed header stays.
    EXPECT_EQ(marks, (QStringList{"mark", "neg", "nine", "ten", "empty", "a", "B1", "b2"}));
    grid.setRow(6);
    grid.setCol(2);
    EXPECT_EQ(grid.CellPicture().cacheKey(), mark.cacheKey()); // pictures move with their rows

    try {
        grid.setSort(5);
        ADD_FAILURE() << "no error for an order the grid does not offer";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 380);
    }
}

TEST_F(FlexGridTest, CellStylesGoToTheCellOrTheWholeSelection)
{
    const QColor red(255, 0, 0);
    grid.setRow(2);
    grid.setCol(1);
    grid.setCellBackColor(red);
    grid.setCellFontStrikeThrough(true);
    grid.setCol(2);
    EXPECT_FALSE(grid.CellBackColor().isValid()) << "a single fill touches only the current cell";
    EXPECT_FALSE(grid.CellFontStrikeThrough());
    // A whole row marked at once: the selector's selection with the repeating fill.
    grid.setRow(4);
    grid.setCol(1);
    grid.setColSel(grid.Cols() - 1);
    grid.setFillStyle(flexFillRepeat);
    grid.setCellFontStrikeThrough(true);
    grid.setFillStyle(flexFillSingle);
    for (int c = 1; c < grid.Cols(); ++c) {
        grid.setCol(c);
        EXPECT_TRUE(grid.CellFontStrikeThrough()) << c;
    }
    grid.setRow(3);
    EXPECT_FALSE(grid.CellFontStrikeThrough());
    grid.repaint();
}

TEST_F(FlexGridTest, RowsAreSizedByDraggingTheirBorderInTheFixedColumnWhenAllowed)
{
    struct Case
    {
        int allow;
        bool rows;
    } cases[] = {
        {flexResizeNone, false}, {flexResizeColumns, false}, {flexResizeRows, true}, {flexResizeBoth, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.allow);
        grid.setRowHeight(2, -1);
        grid.setAllowUserResizing(c.allow);
        const double before = grid.RowHeight(2);
        // The bottom border of row 2 in the selector column.
        int y = 0;
        for (int r = 0; r <= 2; ++r)
            y += twipsToPixelsY(grid.RowHeight(r));
        const QPoint from(4, y - 1), to(4, y + 14);
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, grid.viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid.viewport(), &move);
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, to);
        if (c.rows)
            EXPECT_NEAR(grid.RowHeight(2), before + pixelsToTwipsY(15), 30);
        else
            EXPECT_EQ(grid.RowHeight(2), before);
    }
}

namespace {

// Whether a part of the grid's viewport holds any ink of the text colour.
bool hasInk(const QImage &image, const QRect &area, const QColor &ink)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                    std::abs(c.blue() - ink.blue()) <
                60)
                return true;
        }
    return false;
}

} // namespace

// A cell's width is measured once and kept: a new text, a cleared grid or a new font measures again, so
// that neither a column sized from it nor the paint's cut works from a stale width.
TEST_F(FlexGridTest, ACellsTextWidthFollowsItsTextAndTheFont)
{
    const auto measured = [&](const QString &text) {
        return QFontMetrics(grid.font(), grid.viewport()).horizontalAdvance(text);
    };
    grid.setTextMatrix(2, 1, QStringLiteral("iii"));
    EXPECT_EQ(grid.TextWidth(2, 1), measured(QStringLiteral("iii")));
    grid.setTextMatrix(2, 1, QStringLiteral("WWWWWW"));
    EXPECT_EQ(grid.TextWidth(2, 1), measured(QStringLiteral("WWWWWW")));
    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 3);
    grid.setFont(larger);
    EXPECT_EQ(grid.TextWidth(2, 1), measured(QStringLiteral("WWWWWW")));
    EXPECT_GT(grid.TextWidth(2, 1),
              QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("WWWWWW")));
    grid.Clear();
    EXPECT_EQ(grid.TextWidth(2, 1), 0);
    grid.AddItem(QStringLiteral("\tab"));
    EXPECT_EQ(grid.TextWidth(grid.Rows() - 1, 1), measured(QStringLiteral("ab")));
}

TEST_F(FlexGridTest, CellsKeepTheirTextInsideThemselves)
{
    QFontMetrics metrics(grid.font());
    const int narrow = metrics.horizontalAdvance(QStringLiteral("12345"));
    const struct
    {
        const char *text;
        bool numeric;
        const char *shown; // nullptr: cut with an ellipsis
    } cases[] = {
        {"123", true, "123"},
        {"1234567890123", true, nullptr},
        {"a date 2024-01-31 12:00:00", false, nullptr},
        {"ab", false, "ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString shown = FlexGrid::fittedText(QString::fromLatin1(c.text), metrics, narrow, c.numeric);
        EXPECT_LE(metrics.horizontalAdvance(shown), narrow);
        if (c.shown)
            EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        else if (c.numeric)
            EXPECT_TRUE(shown.count(u'#') == shown.size() && !shown.isEmpty()) << shown.toStdString();
        else
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
    // Drawn: a long text in column 1 leaves the empty column 2 clean.
    grid.setColWidth(1, pixelsToTwipsX(40));
    grid.setTextMatrix(2, 1, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"));
    grid.setTextMatrix(2, 2, QString());
    grid.setForeColor(QColor(0, 0, 0));
    grid.setBackColor(QColor(255, 255, 255));
    QApplication::processEvents();
    const QImage image = grid.viewport()->grab().toImage();
    const int x2 = twipsToPixelsX(grid.ColWidth(0)) + twipsToPixelsX(grid.ColWidth(1));
    const int y2 = twipsToPixelsY(grid.RowHeight(0)) + twipsToPixelsY(grid.RowHeight(1));
    const QRect cell2(x2 + 3, y2 + 3, twipsToPixelsX(grid.ColWidth(2)) - 6,
                      twipsToPixelsY(grid.RowHeight(2)) - 6);
    const QRect cell1(x2 - twipsToPixelsX(grid.ColWidth(1)) + 2, cell2.top(),
                      twipsToPixelsX(grid.ColWidth(1)) - 4, cell2.height());
    EXPECT_TRUE(hasInk(image, cell1, Qt::black)) << "the text is drawn in its own cell";
    EXPECT_FALSE(hasInk(image, cell2, Qt::black)) << "the text runs into the next cell";
}

// A text that fits its cell is placed and drawn exactly as the toolkit's formatted drawing of the cell's
// text rectangle (2 pixels in from each side) draws it, in every alignment, font and row height, also
// with glyphs that reach past their advance; texts the toolkit lays out itself (tabs, line breaks, other
// scripts, blanks at the ends, cut texts) stay as they are.
TEST_F(FlexGridTest, ACellsTextStandsWhereTheToolkitsFormattedDrawingPutsIt)
{
    // The alignments as the grid numbers them: left, centre, right by top, middle, bottom; 9 the general.
    const int flags[] = {Qt::AlignLeft | Qt::AlignTop,        Qt::AlignLeft | Qt::AlignVCenter,
                         Qt::AlignLeft | Qt::AlignBottom,     Qt::AlignHCenter | Qt::AlignTop,
                         Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignBottom,
                         Qt::AlignRight | Qt::AlignTop,       Qt::AlignRight | Qt::AlignVCenter,
                         Qt::AlignRight | Qt::AlignBottom};
    const char *texts[] = {"True",       "-3.5",        "2024-01-31 10:00:00",
                           "AVA fi ffl", "caf\xc3\xa9", "\xd7\xa9\xd7\x9c",
                           "A\tB",       "one\ntwo",    " 7 ",
                           "Tj"};
    grid.setForeColor(QColor(0, 0, 0));
    grid.setBackColor(QColor(255, 255, 255));
    grid.setColWidth(1, pixelsToTwipsX(260));
    grid.resize(420, 150);
    for (const int pixels : {11, 13, 17}) {
        for (const bool italic : {false, true}) {
            QFont font = grid.font();
            font.setPixelSize(pixels);
            font.setItalic(italic);
            grid.setFont(font);
            grid.setRowHeight(2, pixelsToTwipsY(pixels + 6 + (italic ? 3 : 0)));
            for (const char *t : texts) {
                for (int a = 0; a <= 9; ++a) {
                    const QString text = QString::fromUtf8(t);
                    SCOPED_TRACE(QStringLiteral("%1 px%2, \"%3\", alignment %4")
                                     .arg(pixels)
                                     .arg(italic ? QStringLiteral(" italic") : QString())
                                     .arg(text)
                                     .arg(a)
                                     .toStdString());
                    grid.setColAlignment(1, a);
                    grid.setTextMatrix(2, 1, text);
                    QApplication::processEvents();
                    const QImage drawn = grid.viewport()->grab().toImage();
                    grid.setTextMatrix(2, 1, QString());
                    QApplication::processEvents();
                    QImage expected = grid.viewport()->grab().toImage();
                    {
                        const QRect rc = grid.cellRectInView(2, 1);
                        QPainter p(&expected);
                        p.setFont(font);
                        p.setPen(QColor(0, 0, 0));
                        p.setClipRect(rc.adjusted(0, 0, -1, -1));
                        bool numeric = false;
                        text.trimmed().toDouble(&numeric);
                        const int align =
                            a < 9 ? flags[a] : (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
                        p.drawText(rc.adjusted(2, 0, -2, 0), align | Qt::TextSingleLine, text);
                    }
                    ASSERT_EQ(drawn.convertToFormat(QImage::Format_RGB32),
                              expected.convertToFormat(QImage::Format_RGB32));
                }
            }
        }
    }
}
