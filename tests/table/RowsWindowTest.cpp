// The grid's window of rows on its own: which row shows a record, rows inserted and removed and a new
// record's row, where a key's move lands and how far it scrolls, the rows' pictures, the position box's
// text at the end, and the position kept over a requery. No table control, no screen.
#include "RowsWindow.h"
#include "Conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A window of `lines` rows below one heading row whose keys are the numbers given (0 for a new-record
// row "*1"), the rest without a key.
RowsWindow window(int lines, std::initializer_list<int32_t> keys)
{
    RowsWindow w;
    w.setLines(lines);
    w.SizeFor(lines);
    int row = w.FirstRow();
    for (const int32_t k : keys)
        w.SetKey(row++, k == 0 ? Variant(QStringLiteral("*1")) : Variant(k));
    return w;
}

// The keys as text, "-" for none and "*" for a new-record row.
std::string keys(const RowsWindow &w)
{
    std::string text;
    for (const Variant &k : w.Keys())
        text += k.isEmpty() ? "-" : RowsWindow::IsNewRowMark(k) ? "*" : std::to_string(CLng(k));
    return text;
}

} // namespace

TEST(RowsWindowTest, TheRowThatShowsARecordIsNeverTheHalfShownLastOne)
{
    struct Case
    {
        int32_t key;
        int row;
    };
    const RowsWindow w = window(4, {11, 12, 13, 14});
    const Case cases[] = {{11, 1}, {13, 3}, {14, -1}, {99, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(w.RowOf(Variant(c.key)), c.row) << c.key;
    // A new record's mark is no record's key.
    EXPECT_EQ(window(3, {11, 0}).RowOf(Variant(int32_t(11))), 1);
    EXPECT_EQ(RowsWindow().RowOf(Variant(int32_t(1))), -1);

    EXPECT_EQ(CLng(w.Key(2)), 12);
    for (const auto &[row, in] : {std::pair{0, false}, {1, true}, {4, true}, {5, false}, {-1, false}})
        EXPECT_EQ(w.InWindow(row), in) << row;
    // The heading row and rows past the window have no key, and setting one there changes nothing.
    EXPECT_TRUE(w.Key(0).isEmpty());
    EXPECT_TRUE(w.Key(5).isEmpty());
    RowsWindow v = w;
    v.SetKey(0, Variant(int32_t(1)));
    v.SetKey(9, Variant(int32_t(1)));
    EXPECT_EQ(keys(v), "11121314");
}

TEST(RowsWindowTest, InsertedRowsPushTheOthersDownAndTheLastOut)
{
    struct Case
    {
        int row;
        const char *keys;
    };
    const Case cases[] = {{1, "7111213"}, {3, "1112713"}, {4, "1112137"}, {0, "11121314"}, {5, "11121314"}};
    for (const Case &c : cases) {
        RowsWindow w = window(4, {11, 12, 13, 14});
        for (int row = 1; row <= 4; ++row)
            w.NotePicture(row, row);
        w.InsertRow(c.row, Variant(int32_t(7)));
        EXPECT_EQ(keys(w), c.keys) << c.row;
        if (c.row >= 1 && c.row <= 4) {
            // The pictures move with their rows; the new row has none.
            EXPECT_TRUE(w.PictureShown(c.row, 0)) << c.row;
            if (c.row < 4) {
                EXPECT_TRUE(w.PictureShown(c.row + 1, c.row)) << c.row;
            }
        }
    }
}

TEST(RowsWindowTest, ARemovedRowPullsTheOthersUpAndLeavesTheLastEmpty)
{
    struct Case
    {
        int row;
        const char *keys;
    };
    const Case cases[] = {{1, "121314-"}, {3, "111214-"}, {4, "111213-"}, {0, "11121314"}, {5, "11121314"}};
    for (const Case &c : cases) {
        RowsWindow w = window(4, {11, 12, 13, 14});
        w.setActiveRow(2);
        for (int row = 1; row <= 4; ++row)
            w.NotePicture(row, row);
        w.RemoveRow(c.row);
        EXPECT_EQ(keys(w), c.keys) << c.row;
        // The current row stays where it is; the pictures move with their rows.
        EXPECT_EQ(w.ActiveRow(), 2) << c.row;
        if (c.row >= 1 && c.row <= 4) {
            EXPECT_TRUE(w.PictureShown(4, 0)) << c.row;
            if (c.row < 4) {
                EXPECT_TRUE(w.PictureShown(c.row, c.row + 1)) << c.row;
            }
        }
    }
    // Forgotten, no row shows a record and none is current.
    RowsWindow w = window(4, {11, 12, 0});
    w.setActiveRow(1);
    w.NotePicture(1, 2);
    w.ForgetKeys();
    EXPECT_EQ(keys(w), "----");
    EXPECT_EQ(w.ActiveRow(), -1);
    EXPECT_TRUE(w.PictureShown(1, 0));
}

TEST(RowsWindowTest, ANewRecordsFirstValueOpensTheNextNewRecordRowBelowIt)
{
    struct Case
    {
        int row;
        bool below;
        const char *keys;
    };
    const Case cases[] = {
        {2, true, "1120*-"},
        // In the window's last row there is no row below.
        {4, false, "11*-20"},
        {-1, false, "11*--"},
        {0, false, "11*--"},
    };
    for (const Case &c : cases) {
        RowsWindow w = window(4, {11, 0});
        EXPECT_EQ(w.StartNewRecord(c.row, Variant(int32_t(20))), c.below) << c.row;
        EXPECT_EQ(keys(w), c.keys) << c.row;
    }
}

TEST(RowsWindowTest, AKeysMoveScrollsOnlyPastTheRowsInViewAndNoFurtherThanTheScroller)
{
    // Five lines: rows 1 to 4 in view, row 5 half shown. The scroller goes from 1 to 100.
    struct Case
    {
        const char *name;
        int row;
        int32_t move, value;
        bool scrolls;
        int32_t to;
        int64_t rowMove;
    };
    const Case cases[] = {
        {"down inside the rows in view", 2, 2, 10, false, 0, 2},
        {"up inside", 3, -2, 10, false, 0, -2},
        {"down past the last row in view", 4, 1, 10, true, 11, 0},
        {"a page down", 2, 4, 10, true, 14, 0},
        {"down at the scroller's end: the row moves instead", 4, 1, 100, true, 100, 1},
        {"a page down near the end: the rest moves the row", 2, 4, 98, true, 100, 2},
        {"up past the first row", 1, -1, 10, true, 9, 0},
        {"up at the top", 1, -1, 1, true, 1, -1},
        {"no move", 0, 0, 10, false, 0, 0},
        // Ctrl+Home and Ctrl+End move by a sentinel count: no wrap, the scroller's ends.
        {"to the first record", 3, INT32_MIN + 1, 50, true, 1, int64_t(INT32_MIN + 1) + 49},
        {"to the last record", 3, INT32_MAX, 50, true, 100, int64_t(INT32_MAX) - 50},
    };
    RowsWindow w = window(5, {});
    for (const Case &c : cases) {
        const RowsWindow::KeyMove m = w.MoveByKey(c.row, c.move, c.value, 1, 100);
        EXPECT_EQ(m.value.has_value(), c.scrolls) << c.name;
        if (c.scrolls) {
            EXPECT_EQ(*m.value, c.to) << c.name;
        }
        EXPECT_EQ(m.rowMove, c.rowMove) << c.name;
    }
}

TEST(RowsWindowTest, AMoveLandsInsideTheGridAndAMoveToTheLastRecordNotOnTheNewRecordRow)
{
    struct Case
    {
        int row;
        int64_t rowMove;
        bool toLast;
        int landing;
    };
    // Four rows of the grid after the heading: three records and the new-record row.
    const RowsWindow w = window(6, {11, 12, 13, 0});
    const Case cases[] = {
        {1, 1, false, 2}, {1, -5, false, 1}, {2, 10, false, 4}, {2, 10, true, 3}, {2, INT64_MAX / 2, true, 3},
        {2, 0, false, 2}, {4, 0, true, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(w.LandingRow(c.row, c.rowMove, 5, c.toLast), c.landing) << c.row << "+" << c.rowMove;
    // A table of new-record rows only: the first row stays.
    EXPECT_EQ(window(3, {0, 0}).LandingRow(1, 5, 3, true), 1);
}

TEST(RowsWindowTest, PicturesAreNotedPerRowAndTheRecordMarkFollowsTheActiveRow)
{
    RowsWindow w = window(3, {11, 12, 13});
    EXPECT_TRUE(w.PictureShown(1, 0));
    w.NotePicture(1, 2);
    w.NotePicture(2, 4);
    w.NotePicture(7, 4);
    EXPECT_TRUE(w.PictureShown(1, 2));
    EXPECT_FALSE(w.PictureShown(1, 0));
    // Outside the window nothing is shown, so everything is to be painted.
    EXPECT_FALSE(w.PictureShown(7, 4));
    EXPECT_FALSE(w.PictureShown(-1, 0));
    w.ClearPicturesFrom(2);
    EXPECT_TRUE(w.PictureShown(1, 2));
    EXPECT_TRUE(w.PictureShown(2, 0));
    w.ClearPictures();
    EXPECT_TRUE(w.PictureShown(1, 0));
    // A window that grows has no pictures in its new rows.
    w.NotePicture(3, 5);
    w.SizeFor(5);
    EXPECT_TRUE(w.PictureShown(3, 5));
    EXPECT_TRUE(w.PictureShown(5, 0));

    w.setActiveRow(2);
    EXPECT_FALSE(w.MarkChanges(1, 4));
    EXPECT_TRUE(w.MarkChanges(2, 4));
    EXPECT_FALSE(w.MarkChanges(2, 4));
    EXPECT_TRUE(w.MarkChanges(2, 0));
}

TEST(RowsWindowTest, ThePositionBoxAtTheEndSaysWhetherTheRecordsAreAllThere)
{
    struct Case
    {
        bool cutShort, endReached;
        const char *text;
        bool countRead;
    };
    const Case cases[] = {
        {false, false, "40 - End", false},
        {false, true, "40 - 52", true},
        {true, false, "40 - 52 (incomplete)", true},
        {true, true, "40 - 52 (incomplete)", true},
    };
    for (const Case &c : cases) {
        RowsWindow w;
        w.setFetchCutShort(c.cutShort);
        w.setEndReached(c.endReached);
        bool read = false;
        EXPECT_EQ(w.EndText(40,
                            [&] {
                                read = true;
                                return 52;
                            })
                      .toStdString(),
                  c.text);
        // Counting may mean reading to the end: only done where the text shows it.
        EXPECT_EQ(read, c.countRead) << c.text;
    }
}

TEST(RowsWindowTest, TheFirstRowsPositionFollowsTheActiveRow)
{
    RowsWindow w = window(5, {});
    struct Case
    {
        int activeRow;
        int32_t position, top;
        bool inView;
    };
    const Case cases[] = {
        {1, 30, 30, true}, {3, 30, 28, true}, {4, 30, 27, true}, {5, 30, 26, false}, {-1, 30, 32, false}};
    for (const Case &c : cases) {
        w.setActiveRow(c.activeRow);
        EXPECT_EQ(w.TopFor(c.position), c.top) << c.activeRow;
        EXPECT_EQ(w.ActiveRowInView(), c.inView) << c.activeRow;
    }
}

TEST(RowsWindowTest, RowsInsertedAboveTheFirstStartTheWindowThatManyRecordsEarlier)
{
    // A fill that meets the end of the records while scrolling puts the records before the first one
    // above it: the scroller's value must name the record the first row shows now, or the next scroll
    // by one row is taken for no move at all.
    struct Case
    {
        const char *name;
        std::vector<int> inserted; // rows inserted at, in turn; 0 removes the first row instead
        int32_t top;
        const char *keys;
    };
    const Case cases[] = {
        {"one above the first", {1}, 31, "7111213"},   {"three above the first", {1, 1, 1}, 29, "77711"},
        {"one below the first", {2}, 32, "1171213"},   {"outside the window", {5}, 32, "11121314"},
        {"the first row removed", {0}, 32, "121314-"},
    };
    for (const Case &c : cases) {
        RowsWindow w = window(4, {11, 12, 13, 14});
        w.setTop(32);
        for (const int row : c.inserted) {
            if (row == 0)
                w.RemoveRow(w.FirstRow());
            else
                w.InsertRow(row, Variant(int32_t(7)));
        }
        EXPECT_EQ(w.Top(), c.top) << c.name;
        EXPECT_EQ(keys(w), c.keys) << c.name;
    }
}

TEST(RowsWindowTest, TheRowEnteredIsFoundWhereverItStandsInTheWindow)
{
    // Unlike the row that shows the current record, the row entered is found on the last line too, and
    // a new record's row by its mark.
    struct Case
    {
        Variant key;
        int row;
    };
    const RowsWindow w = window(4, {11, 12, 13, 0});
    const Case cases[] = {{Variant(int32_t(11)), 1},
                          {Variant(int32_t(13)), 3},
                          {Variant(QStringLiteral("*1")), 4},
                          {Variant(int32_t(99)), -1},
                          {Variant(), -1}};
    for (const Case &c : cases)
        EXPECT_EQ(w.RowShowing(c.key), c.row) << c.row;
    EXPECT_EQ(window(3, {11, 12, 13}).RowShowing(Variant(int32_t(13))), 3);
    EXPECT_EQ(window(3, {11, 12}).RowShowing(Variant()), -1) << "a row without a key is no row entered";
}

TEST(RowsWindowTest, APositionKeptOverARequeryStaysReachable)
{
    RowsWindow w = window(5, {});
    w.setActiveRow(3);
    w.SavePosition(2, 1, 40);
    w.setActiveRow(-1);
    EXPECT_EQ(w.Saved().activeRow, 3);
    EXPECT_EQ(w.Saved().col, 2);
    EXPECT_EQ(w.Saved().leftCol, 1);
    EXPECT_EQ(w.Saved().top, 40);
    // Records still arriving: a scroller that ends before the kept first row reaches a page beyond it.
    EXPECT_EQ(w.CountToReachSaved(10, 6), std::optional<int32_t>(44));
    EXPECT_EQ(w.CountToReachSaved(40, 6), std::optional<int32_t>(44));
    EXPECT_EQ(w.CountToReachSaved(41, 6), std::nullopt);
}

TEST(RowsWindowTest, TheLastCellTheKeptCellAndStaleData)
{
    RowsWindow w;
    w.NoteCell(2, 3);
    EXPECT_TRUE(w.IsLastCell(2, 3));
    EXPECT_FALSE(w.IsLastCell(2, 4));
    w.ForgetLastRow();
    EXPECT_FALSE(w.IsLastCell(2, 3));

    EXPECT_EQ(w.TakeKeptCell(), std::nullopt);
    w.KeepCell(4, 1);
    EXPECT_EQ(w.TakeKeptCell(), std::make_optional(std::make_pair(4, 1)));
    // Given back once.
    EXPECT_EQ(w.TakeKeptCell(), std::nullopt);

    EXPECT_FALSE(w.SetDataStale(false));
    EXPECT_TRUE(w.SetDataStale(true));
    EXPECT_TRUE(w.DataStale());
    EXPECT_FALSE(w.SetDataStale(true));
    EXPECT_TRUE(w.SetDataStale(false));
}
