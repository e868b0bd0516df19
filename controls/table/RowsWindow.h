#pragma once
// The grid's window of rows: which record each grid row shows (by its key, a bookmark or a new-record
// mark), the record-mark picture each row carries, how many lines the window has, the row of the
// current record, the scroller position of the first row, and what the last fill found (the end of the
// records, a fetch cut short, data gone stale). It holds no grid: the table control fills the grid and
// keeps this object in step, and asks it which row shows a record and where a move lands.
//
// Rows are the grid's rows: the first data row is FirstRow() (below the heading), so the key of grid row
// r is the window's entry r - FirstRow().

#include "Variant.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class RowsWindow
{
public:
    // ---- the rows and their keys ----
    int FirstRow() const { return m_firstRow; }
    void setFirstRow(int row) { m_firstRow = row; }
    // The lines of the window (the grid's data rows that fit, the last one partly shown).
    int Lines() const { return m_lines; }
    void setLines(int lines) { m_lines = lines; }
    // The keys and pictures are kept for `lines` rows; new rows have no key and no picture.
    void SizeFor(int lines);
    // The keys: a bookmark, or "*0" / "*1" for a new record (IsNewRowMark).
    const std::vector<Variant> &Keys() const { return m_keys; }
    // Grid row `row` is one of the window's rows.
    bool InWindow(int row) const { return row >= m_firstRow && row - m_firstRow < int(m_keys.size()); }
    // The key of grid row `row`; Empty outside the window.
    Variant Key(int row) const;
    // A row outside the window is left alone.
    void SetKey(int row, const Variant &key);
    // Every row's key and picture gone, no current row, no row painted as marked: the rows show no
    // record.
    void ForgetKeys();
    static bool IsNewRowMark(const Variant &key);
    bool ShowsNewRowMark(int row) const { return IsNewRowMark(Key(row)); }
    // The grid row that shows the record `key`, or -1. The window's last row is never matched: a record
    // shown there (half out of view) is shown on top by the next fill instead.
    int RowOf(const Variant &key) const;
    // The grid row that shows `key` (a record's or a new-record mark), the window's last row included,
    // or -1: where a row entered stands after the window moved.
    int RowShowing(const Variant &key) const;
    // A row inserted at `row`: the rows from there move down one, the window's last falls out; the new
    // row has `key` and no picture. A row inserted above the first (the fill that meets the end while
    // scrolling puts the records before it there) starts the window a record earlier, so that Top names
    // the record the first row shows.
    void InsertRow(int row, const Variant &key);
    // The row `row` goes (its record was deleted): the rows below move up one, the window's last row is
    // left without a key and a picture. The current row stays where it is.
    void RemoveRow(int row);
    // The new record in `row` got its first value and its key: the row below, when the window has one,
    // becomes the next new-record row ("*1"), and true says the grid must show it.
    bool StartNewRecord(int row, const Variant &key);
    // The row itself or the nearest above it that shows a record: a new-record row is no record to move
    // to. Never above the first row.
    int RecordRowAtOrAbove(int row) const;

    // ---- the rows' pictures ----
    // True when `row` shows `picture` already (nothing to paint).
    bool PictureShown(int row, int32_t picture) const;
    void NotePicture(int row, int32_t picture);
    // A fill that used the rows above `row`: the rows from it on show no picture.
    void ClearPicturesFrom(int row);
    void ClearPictures() { ClearPicturesFrom(m_firstRow); }
    // The record mark beside the grid shows the active row's picture: true (and noted) when `picture`
    // for `row` changes it.
    bool MarkChanges(int row, int32_t picture);

    // ---- the delete mark ----
    // Some row of the grid is painted as marked for deletion: the painting goes when the mark goes and
    // follows the marked record when the rows move.
    bool DeleteMarkPainted() const { return m_deleteMarkPainted; }
    void setDeleteMarkPainted(bool on) { m_deleteMarkPainted = on; }

    // ---- the current record's row ----
    // The grid row of the current record, or -1 while it is not in the window.
    int ActiveRow() const { return m_activeRow; }
    void setActiveRow(int row) { m_activeRow = row; }
    // The current record is in a row fully in view (not the window's last, half-shown line).
    bool ActiveRowInView() const { return m_activeRow >= m_firstRow && m_activeRow <= m_lines - 1; }

    // ---- the first row's position ----
    // The scroller's value for the window: the position of the record in the first row.
    int32_t Top() const { return m_top; }
    void setTop(int32_t position) { m_top = position; }
    // The first row's position when the current record, at `position`, stays in the active row.
    int32_t TopFor(int32_t position) const { return position - (m_activeRow - m_firstRow); }
    // A key that moves `move` rows from grid row `row` while the scroller stands at `value` in
    // [min, max]. A target outside the rows in view scrolls the window by the whole move, as far as the
    // scroller goes; what the scroll did not take moves the grid's row.
    struct KeyMove
    {
        // The scroller's new value, or none when the window stays.
        std::optional<int32_t> value;
        // The rows the grid's row still moves.
        int64_t rowMove;
    };
    KeyMove MoveByKey(int row, int32_t move, int32_t value, int32_t min, int32_t max) const;
    // The grid row a move of `rowMove` rows from `row` lands on, within the `rows` the grid has; a move
    // to the last record steps back over new-record rows.
    int LandingRow(int row, int64_t rowMove, int rows, bool toLastRecord) const;

    // ---- what the last fill found ----
    // The fill met the end of the records.
    bool EndReached() const { return m_endReached; }
    void setEndReached(bool on) { m_endReached = on; }
    // The recordset's fetch ended in an error: the records known are not all there are.
    bool FetchCutShort() const { return m_fetchCutShort; }
    void setFetchCutShort(bool on) { m_fetchCutShort = on; }
    // The rows shown no longer match the source (a requery is due): no fill until it is done. True when
    // `stale` changes what was.
    bool DataStale() const { return m_dataStale; }
    bool SetDataStale(bool stale);
    // What the position box says with the scroller at its end (`value`): the range with the count and
    // whether the records are all there.
    template<typename ReadCount> QString EndText(int32_t value, const ReadCount &count) const
    {
        if (m_fetchCutShort)
            return QStringLiteral("%1 - %2 (incomplete)").arg(value).arg(count());
        if (m_endReached)
            return QStringLiteral("%1 - %2").arg(value).arg(count());
        return QStringLiteral("%1 - End").arg(value);
    }

    // ---- a position kept over a requery ----
    struct Position
    {
        int col = 0, leftCol = 0, activeRow = -1;
        int32_t top = 1;
    };
    // The grid's column, its first column in view and the scroller's value, with the active row.
    void SavePosition(int col, int leftCol, int32_t top)
    {
        m_saved = Position{col, leftCol, m_activeRow, top};
    }
    const Position &Saved() const { return m_saved; }
    // While records still arrive the saved first row must stay reachable: the count that makes the
    // scroller reach it with `rows` grid rows, when the scroller's `max` falls short of it.
    std::optional<int32_t> CountToReachSaved(int32_t max, int rows) const;

    // ---- the grid's last cell ----
    // The cell the control last entered (or selected itself): entering it again is no move.
    void NoteCell(int row, int col)
    {
        m_lastRow = row;
        m_lastCol = col;
    }
    bool IsLastCell(int row, int col) const { return row == m_lastRow && col == m_lastCol; }
    // The next entry into any cell counts as a move (a move that failed left the grid elsewhere).
    void ForgetLastRow() { m_lastRow = -1; }
    // A cell remembered to go back to once (KeepGridCell).
    void KeepCell(int row, int col) { m_kept = std::make_pair(row, col); }
    // The remembered cell, forgotten as it is given.
    std::optional<std::pair<int, int>> TakeKeptCell() { return std::exchange(m_kept, std::nullopt); }
    // A click that entered another row whose move was refused (a save the engine refused, already told):
    // the selection the same click makes is no second attempt. Forgotten at the next cell left or
    // entered, and as it is taken.
    void NoteRefusedMove() { m_moveRefused = true; }
    void ForgetRefusedMove() { m_moveRefused = false; }
    bool TakeRefusedMove() { return std::exchange(m_moveRefused, false); }

private:
    std::vector<Variant> m_keys;
    std::vector<int32_t> m_pictures;
    Position m_saved;
    std::optional<std::pair<int, int>> m_kept;
    int m_firstRow = 1;
    int m_lines = 0;
    int m_activeRow = -1;
    int32_t m_top = 1;
    int32_t m_markPicture = 0;
    int m_lastRow = 0, m_lastCol = 0;
    bool m_endReached = false;
    bool m_fetchCutShort = false;
    bool m_dataStale = false;
    bool m_moveRefused = false;
    bool m_deleteMarkPainted = false;
};
