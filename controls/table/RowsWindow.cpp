/*
 * Keeps the keys and pictures of the grid's visible rows in two parallel arrays and works out
 * where key moves land. SizeFor gives both arrays their length, and until then lookups find
 * nothing and writes are dropped. Methods taking a grid row subtract m_firstRow to get the index,
 * so both arrays must be shifted together. For a key press, MoveByKey splits the move between
 * scroller and grid, and LandingRow can turn the remaining rows into a grid row.
 */
#include "RowsWindow.h"

#include "basPimGridValues.h"

#include <algorithm>

namespace {

bool inside(int index, size_t size)
{
    // The sign is tested first, as a negative index cast to size_t would become a huge number.
    return index >= 0 && size_t(index) < size;
}

} // namespace

void RowsWindow::SizeFor(int lines)
{
    const size_t n = size_t(std::max(lines, 0));
    m_keys.resize(n);
    m_pictures.resize(n, 0);
}

Variant RowsWindow::Key(int row) const
{
    const int i = row - m_firstRow;
    return inside(i, m_keys.size()) ? m_keys[size_t(i)] : Variant();
}

void RowsWindow::SetKey(int row, const Variant &key)
{
    const int i = row - m_firstRow;
    if (inside(i, m_keys.size()))
        m_keys[size_t(i)] = key;
}

void RowsWindow::ForgetKeys()
{
    std::fill(m_keys.begin(), m_keys.end(), Variant());
    ClearPictures();
    m_activeRow = -1;
    m_deleteMarkPainted = false;
}

bool RowsWindow::IsNewRowMark(const Variant &key)
{
    return basPimGrid::VariantEquals(key, Variant(QStringLiteral("*0"))) ||
           basPimGrid::VariantEquals(key, Variant(QStringLiteral("*1")));
}

int RowsWindow::RowOf(const Variant &key) const
{
    // Written as i + 1 < size because size() - 1 would wrap round for an empty window.
    for (size_t i = 0; i + 1 < m_keys.size(); ++i)
        if (basPimGrid::VariantEquals(key, m_keys[i]))
            return int(i) + m_firstRow;
    return -1;
}

int RowsWindow::RowShowing(const Variant &key) const
{
    if (key.isEmpty())
        return -1;
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (basPimGrid::VariantEquals(key, m_keys[i]))
            return int(i) + m_firstRow;
    return -1;
}

void RowsWindow::InsertRow(int row, const Variant &key)
{
    const int i = row - m_firstRow;
    if (!inside(i, m_keys.size()))
        return;
    if (i == 0)
        --m_top;
    // Moved from the back, as source and target overlap: A B C D with X inserted at index 1
    // becomes A X B C.
    std::move_backward(m_keys.begin() + i, m_keys.end() - 1, m_keys.end());
    std::move_backward(m_pictures.begin() + i, m_pictures.end() - 1, m_pictures.end());
    m_keys[size_t(i)] = key;
    m_pictures[size_t(i)] = 0;
}

void RowsWindow::RemoveRow(int row)
{
    const int i = row - m_firstRow;
    if (!inside(i, m_keys.size()))
        return;
    std::move(m_keys.begin() + i + 1, m_keys.end(), m_keys.begin() + i);
    std::move(m_pictures.begin() + i + 1, m_pictures.end(), m_pictures.begin() + i);
    m_keys.back() = Variant();
    m_pictures.back() = 0;
}

bool RowsWindow::StartNewRecord(int row, const Variant &key)
{
    const int i = row - m_firstRow;
    if (row < 0 || !inside(i, m_keys.size()))
        return false;
    m_keys[size_t(i)] = key;
    // In the window's last row the key is stored all the same; false only means that no further
    // row needs showing.
    if (!inside(i + 1, m_keys.size()))
        return false;
    m_keys[size_t(i + 1)] = Variant(QStringLiteral("*1"));
    return true;
}

int RowsWindow::RecordRowAtOrAbove(int row) const
{
    // The walk stops at the first row even when that row shows a new-record mark, so the result
    // may still be no record.
    while (row > m_firstRow && inside(row - m_firstRow, m_keys.size()) && ShowsNewRowMark(row))
        --row;
    return row;
}

bool RowsWindow::PictureShown(int row, int32_t picture) const
{
    const int i = row - m_firstRow;
    return row >= 0 && inside(i, m_pictures.size()) && m_pictures[size_t(i)] == picture;
}

void RowsWindow::NotePicture(int row, int32_t picture)
{
    const int i = row - m_firstRow;
    if (inside(i, m_pictures.size()))
        m_pictures[size_t(i)] = picture;
}

void RowsWindow::ClearPicturesFrom(int row)
{
    // A row above the window clears from index 0.
    for (int i = std::max(row - m_firstRow, 0); i < int(m_pictures.size()); ++i)
        m_pictures[size_t(i)] = 0;
}

bool RowsWindow::MarkChanges(int row, int32_t picture)
{
    if (row != m_activeRow || picture == m_markPicture)
        return false;
    m_markPicture = picture;
    return true;
}

RowsWindow::KeyMove RowsWindow::MoveByKey(int row, int32_t move, int32_t value, int32_t min,
                                          int32_t max) const
{
    // 64 bits: the first-record sentinel plus a row must not wrap.
    const int64_t target = int64_t(row) + move;
    // The last line may be cut off, so m_lines - 1 is the lowest row that counts as in view.
    const bool outOfView = target > m_lines - 1 || target < m_firstRow;
    if (!outOfView || move == 0)
        return KeyMove{std::nullopt, move};
    // With row 9, 10 lines, move 5, value 20 and max 22, the target 14 is out of view: `to` is cut
    // from 25 to 22, the scroller takes 2 and the grid's row still moves 3.
    int64_t to = int64_t(value) + move;
    if (to > max)
        to = max;
    else if (to < min)
        to = min;
    return KeyMove{int32_t(to), int64_t(move) - (to - value)};
}

int RowsWindow::LandingRow(int row, int64_t rowMove, int rows, bool toLastRecord) const
{
    const int64_t t = int64_t(row) + rowMove;
    const int landing = t < m_firstRow ? m_firstRow : t >= rows ? rows - 1 : int(t);
    return toLastRecord ? RecordRowAtOrAbove(landing) : landing;
}

bool RowsWindow::SetDataStale(bool stale)
{
    if (stale == m_dataStale)
        return false;
    m_dataStale = stale;
    return true;
}

std::optional<int32_t> RowsWindow::CountToReachSaved(int32_t max, int rows) const
{
    // A maximum equal to the saved position still asks for a larger count. With top 40, 12 rows
    // and first row 1 that is 40 + 12 - 1 - 1 = 50.
    if (max > m_saved.top)
        return std::nullopt;
    return int32_t(m_saved.top + rows - m_firstRow - 1);
}
