// The grid's rows: a window of the records read from the painting clone, one record per row with the
// key of the record it shows, never more rows than fit.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "ImageList.h"
#include "ProviderError.h"
#include "Recordset.h"
#include "Screen.h"
#include "Toolbar.h"
#include "basPimGridDataFormat.h"
#include "basPimGridError.h"
#include "basPimGridValues.h"
#include "tbt.h"
#include "vsc.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// A byte array in a cell shows its display text instead.
bool ShowBinaryAsText(Variant &value)
{
    if (!value.isArray())
        return false;
    value = Variant(basPimGrid::BinaryDisplayText(value));
    return true;
}

QString cellText(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return QString();
    QString text;
    goPastAndClear("a value without a text (an object, an array) shows an empty cell; the record keeps it",
                   [&] { text = CStr(v); });
    return text;
}

} // namespace

void tbv::LoadCurrentValues()
{
    for (const std::shared_ptr<Column> &c : m_mColumns->items()) {
        // A field that cannot be read shows nothing rather than the record before's value.
        if (!goPast("a field that cannot be read shows an empty cell; the record itself is not changed", [&] {
                Variant v = c->ReadValue(1);
                FormatColumnValue(c.get(), v, m_mrec.get());
                c->SetDisplayValue(v);
            }))
            goPast("a column that takes no display value keeps its old one until the next read",
                   [&] { c->SetDisplayValue(Variant()); });
    }
    Err().Clear();
    if (ToolbarButton *undo = tbr1->button(QStringLiteral("Undo")))
        undo->setEnabled(false);
}

void tbv::SetBooleanCellPicture(int32_t lngRow, int32_t lngCol, const Variant &varValue)
{
    if (lngRow < 0)
        return;
    if (lngRow == 0)
        lngRow = m_rows.ActiveRow();
    if (lngRow < 0 || lngRow >= fgd1->Rows() || lngCol < 1 || lngCol >= fgd1->Cols())
        return;
    Column *c = m_mColumns->Item(Variant(int32_t(lngCol)));
    if (!c->Visible())
        return;
    if (c->IsCheckBoxColumn()) {
        const bool moved = m_fGridMovedByCode;
        const int row = fgd1->Row(), col = fgd1->Col();
        m_fGridMovedByCode = true;
        fgd1->setRow(int(lngRow));
        fgd1->setCol(int(lngCol));
        fgd1->setCellPictureAlignment(flexAlignCenterCenter);
        const int picture = varValue.vt() == vbBoolean ? (varValue.boolValue() ? 1 : 2) : 3;
        fgd1->setCellPicture(ImlCheck->icon(Variant(int32_t(picture))).pixmap(16, 16));
        fgd1->setRow(row);
        fgd1->setCol(col);
        m_fGridMovedByCode = moved;
        return;
    }
    fgd1->setTextMatrix(int(lngRow), int(lngCol), cellText(varValue));
}

void tbv::SetRowMarker(int row, int32_t picture)
{
    goPastAndClear("a marker the grid cannot draw leaves the row's old one; Undo still shows an edit", [&] {
        if (m_rows.MarkChanges(row, picture))
            cmdRsMark->setPicture(picture ? iml1->icon(Variant(picture)).pixmap(16, 16) : QPixmap());
        if (m_rows.PictureShown(row, picture))
            return;
        if (row < 0 || row >= fgd1->Rows())
            return;
        const bool moved = m_fGridMovedByCode;
        m_fGridMovedByCode = true;
        const int r = fgd1->Row(), rs = fgd1->RowSel(), c = fgd1->Col(), cs = fgd1->ColSel();
        fgd1->setRow(row);
        fgd1->setCol(0);
        if (picture) {
            fgd1->setCellPictureAlignment(flexAlignCenterCenter);
            fgd1->setCellPicture(iml1->icon(Variant(picture)).pixmap(16, 16));
        } else {
            fgd1->setCellPicture(QPixmap());
        }
        fgd1->setRow(r);
        fgd1->setRowSel(rs);
        fgd1->setCol(c);
        fgd1->setColSel(cs);
        m_fGridMovedByCode = moved;
        m_rows.NotePicture(row, picture);
    });
}

void tbv::PaintDeleteMark()
{
    const int row = m_rows.ActiveRow();
    const bool onRow = m_record.DeleteMarked() && row >= fgd1->FixedRows() && row < fgd1->Rows();
    if (!onRow && !m_rows.DeleteMarkPainted())
        return;
    goPastAndClear("a row the grid cannot paint keeps its look; the mark itself is the record's", [&] {
        const bool moved = std::exchange(m_fGridMovedByCode, true);
        const int r = fgd1->Row(), rs = fgd1->RowSel(), c = fgd1->Col(), cs = fgd1->ColSel();
        const int fill = fgd1->FillStyle();
        fgd1->setFillStyle(flexFillRepeat);
        const auto paint = [&](int first, int last, const QColor &back, bool struck) {
            // The cell first: moving it starts the selection afresh there.
            fgd1->setRow(first);
            fgd1->setCol(0);
            fgd1->setRowSel(last);
            fgd1->setColSel(fgd1->Cols() - 1);
            fgd1->setCellBackColor(back);
            fgd1->setCellFontStrikeThrough(struck);
        };
        // The rows may have moved since the mark was painted: every row is made plain first.
        if (fgd1->Rows() > fgd1->FixedRows())
            paint(fgd1->FixedRows(), fgd1->Rows() - 1, QColor(), false);
        if (onRow)
            paint(row, row, QColor(255, 0, 0), true);
        fgd1->setFillStyle(fill);
        fgd1->setRow(r);
        fgd1->setCol(c);
        fgd1->setRowSel(rs);
        fgd1->setColSel(cs);
        m_fGridMovedByCode = moved;
    });
    m_rows.setDeleteMarkPainted(onRow);
}

bool tbv::PaintRow(int row)
{
    bool read = true;
    goPastAndClear("a row that cannot be painted keeps what it showed; the next fill paints it again", [&] {
        if (row < 0)
            row = m_rows.ActiveRow();
        const bool active = row == m_rows.ActiveRow();
        bool dirty = false;
        bool adding = false;
        if (active) {
            dirty = Dirty();
            adding = EditModeOf() == ado::adEditAdd;
        }
        if (dirty)
            if (ToolbarButton *undo = tbr1->button(QStringLiteral("Undo")))
                undo->setEnabled(true);
        if (row > 0 && m_rows.ShowsNewRowMark(row))
            adding = true;
        // The record marked for deletion keeps its mark's picture when its row is painted again.
        int32_t picture = (dirty ? 4 : active ? 2 : 0) + (adding ? 1 : 0);
        if (active && m_record.DeleteMarked())
            picture = 6;
        SetRowMarker(row, picture);
        if (row < 0)
            return;
        if (active) {
            for (int c = fgd1->FixedCols(); c < fgd1->Cols(); ++c) {
                Variant v = m_mColumns->Item(Variant(int32_t(c)))->DisplayValue();
                ShowBinaryAsText(v);
                SetBooleanCellPicture(row, c, v);
            }
        } else if (adding) {
            for (int c = fgd1->FixedCols(); c < fgd1->Cols(); ++c)
                SetBooleanCellPicture(row, c, Variant());
        } else {
            std::optional<ComError> refusal;
            for (const std::shared_ptr<Column> &col : m_mColumns->items()) {
                // A field that cannot be read leaves its cell empty, not with the row's record before.
                if (!goPast("a field that cannot be read shows an empty cell; a row the engine refused is "
                            "not kept by the fill, and the refusal is told after it (TellUnreadRows)",
                            [&] {
                                try {
                                    Variant v = col->ReadValue(2);
                                    FormatColumnValue(col.get(), v, m_recPaint.get());
                                    ShowBinaryAsText(v);
                                    SetBooleanCellPicture(row, col->Index(), v);
                                } catch (const ado::ProviderError &e) {
                                    // The engine's own failure to give the row (its session ended, the
                                    // server stopped). A record another user deleted is no refusal: it
                                    // is simply not there to show. The program's own errors (a name not
                                    // found, a value it cannot convert) only leave their cell empty.
                                    if (!refusal && e.number() != ado::err::ProviderDeletedRow)
                                        refusal = e;
                                    throw;
                                }
                            }))
                    goPast("a cell the grid cannot empty keeps its text until the next fill",
                           [&] { SetBooleanCellPicture(row, col->Index(), Variant()); });
            }
            if (refusal) {
                read = false;
                if (!m_unreadRow)
                    m_unreadRow = refusal;
            } else {
                // The engine gives rows again: a later refusal is told anew.
                m_unreadRowTold = false;
            }
        }
        FollowShownWidths(row);
    });
    return read;
}

void tbv::TellUnreadRows()
{
    if (!m_unreadRow)
        return;
    const ComError refusal = *m_unreadRow;
    m_unreadRow.reset();
    if (std::exchange(m_unreadRowTold, true))
        return;
    // Told once the paint is over: the box runs events of its own, which must not meet a half-filled grid.
    QPointer<tbv> self(this);
    QTimer::singleShot(0, this, [self, refusal] {
        if (!self)
            return;
        Err().set(refusal);
        basPimGrid::ShowError(self->m_cnnConnection, basPimGrid::errorModeOk, QString());
        Err().Clear();
    });
}

void tbv::InsertGridRow(int row, const Variant &bookmark)
{
    if (row == 0)
        row = fgd1->Rows();
    fgd1->AddItem(QString(), row);
    m_rows.InsertRow(row, bookmark);
}

bool tbv::CloseGridRowOfDeleted(int row)
{
    if (!m_rows.InWindow(row) || row >= fgd1->Rows() || IsRecordsetEmpty(bound()))
        return false;
    const bool moved = std::exchange(m_fGridMovedByCode, true);
    fgd1->setRedraw(false);
    fgd1->RemoveItem(row);
    m_rows.RemoveRow(row);
    m_fGridMovedByCode = moved;
    const int last = fgd1->Rows() - 1;
    if (row <= last && !m_rows.ShowsNewRowMark(row) && !m_rows.Key(row).isEmpty()) {
        // The record after the deleted one is in its row now; the last line takes the record after the
        // last one shown, or the new-record row at the end of the records.
        Variant next;
        if (!m_rows.ShowsNewRowMark(last)) {
            ado::Recordset &clone = paintClone();
            GoToBookmark(clone, m_rows.Key(last));
            MovePaintCloneNext();
            if (!clone.EOF_())
                next = BookmarkOf(clone);
            else if (m_lngUpdatability & 4)
                next = Variant(QStringLiteral("*1"));
        }
        if (!next.isEmpty()) {
            InsertGridRow(0, next);
            PaintRow(last + 1);
        }
        fgd1->setRedraw(true);
        return true;
    }
    // The deleted record was the last: the record above it is current, in its row.
    fgd1->setRedraw(true);
    if (row <= fgd1->FixedRows()) {
        // Alone in the first row, it leaves the new-record row there: a new record starts in it, and the
        // records above stay out of view as they were.
        if (!(m_lngUpdatability & 4) || row > fgd1->Rows() - 1 || !m_rows.ShowsNewRowMark(row))
            return false;
        m_rows.setActiveRow(-1);
        AddNewRecord();
        return true;
    }
    m_rows.setActiveRow(-1);
    MoveToGridRow(row - 1);
    return m_rows.ActiveRow() == row - 1;
}

void tbv::ForgetRows()
{
    DropCellEdit();
    m_rows.ForgetKeys();
    const bool moved = std::exchange(m_fGridMovedByCode, true);
    goPastAndClear("a grid that keeps its rows shows them without keys; a click there reaches no record",
                   [&] { fgd1->setRows(fgd1->FixedRows()); });
    m_fGridMovedByCode = moved;
}

void tbv::ShowCurrentRecordInGrid()
{
    int found = -1;
    if (!goPastAndClear("a current record without a key is on no row, as a record out of view is",
                        [&] { found = m_rows.RowOf(BookmarkOf(bound())); }))
        found = -1;
    MoveToGridRow(found);
}

void tbv::SelectGridColumn(int col)
{
    // The control's own move to the marker column is no user selecting the row: that would save a
    // new record nobody has typed into yet.
    const bool selecting = m_fSelChanging;
    m_fSelChanging = true;
    goPastAndClear("a column the grid cannot select keeps the selection it had", [&] {
        m_rows.NoteCell(fgd1->Row(), col);
        fgd1->setCol(col);
        fgd1->setColSel(col);
    });
    m_fSelChanging = selecting;
}

void tbv::InitGridOnce()
{
    if (m_fGridReady)
        return;
    if (!m_mrec) {
        goPast("without records the scroller has nothing to move; its range does not matter",
               [&] { m_vsc->setMax(1); });
        m_fGridMovedByCode = true;
        m_record.setInternalMove(true);
    } else {
        int16_t index = 1;
        int16_t firstShown = 0;
        bool writable = false;
        goPastAndClear("a column that cannot be asked ends the search; the cell goes to the one reached",
                       [&] {
                           for (const int count = m_mColumns->Count(); index <= count; ++index) {
                               Column *c = m_mColumns->Item(Variant(int32_t(index)));
                               if (c->Width() < 1)
                                   continue;
                               if (!firstShown)
                                   firstShown = index;
                               if (!c->ReadOnly()) {
                                   writable = true;
                                   return;
                               }
                           }
                       });
        // Where no column takes typing (a query's joined rows, a read-only source) the cell goes to the
        // first column shown: the last one would open the window scrolled to its end.
        if (!writable)
            index = firstShown ? firstShown : 1;
        const bool moved = m_fGridMovedByCode;
        m_fGridMovedByCode = true;
        goPast("a column that cannot take the cell leaves it on the first; the user moves it",
               [&] { FocusColumn(QString(), index); });
        m_fGridMovedByCode = moved;
        goPast("rows that cannot be read stay blank; the next scroll or refresh reads them again",
               [&] { FillGrid(Variant(true)); });
    }
    fgd1->setAllowUserResizing(userMode() ? m_lngAllowCellResizing : flexResizeBoth);
    m_fGridReady = true;
    Err().Clear();
}

void tbv::SaveOrRestoreGridPosition(bool fRestore)
{
    goPastAndClear(
        "a position that cannot be kept or put back leaves the grid where the refresh put it", [&] {
            if (!fRestore) {
                m_rows.SavePosition(fgd1->Col(), fgd1->LeftCol(), m_vsc->Value());
                return;
            }
            const RowsWindow::Position saved = m_rows.Saved();
            if (const std::optional<int32_t> count = m_rows.CountToReachSaved(m_vsc->Max(), fgd1->Rows()))
                setRecordCount(Variant(*count));
            m_vsc->setValue(saved.top);
            fgd1->setCol(saved.col);
            fgd1->setLeftCol(saved.leftCol);
            MoveToGridRow(saved.activeRow);
            if (HasFocus())
                fgd1->setFocus();
        });
}

void tbv::setVisibleLines(int lines)
{
    fitLines(lines, false);
}

void tbv::fitLines(int lines, bool keepFirstRow)
{
    goPastAndClear("a grid that cannot take the lines keeps the ones it has; the next resize tries again",
                   [&] {
                       const bool redraw = fgd1->Redraw();
                       fgd1->setRedraw(false);
                       const int rows = fgd1->Rows();
                       const int old = m_rows.Lines();
                       const int fixed = fgd1->FixedRows();
                       int fitting = lines + 2;
                       do {
                           --fitting;
                           m_rows.setLines(fitting);
                           fgd1->setRows(fixed + fitting);
                       } while (fitting >= 2 && !fgd1->RowIsVisible(fgd1->Rows() - 1));
                       if (fitting < 1) {
                           m_vsc->hide();
                       } else {
                           m_rows.SizeFor(fitting);
                           m_vsc->show();
                           setRecordCount(RecordCount());
                       }
                       fgd1->setRows(rows);
                       if (m_rows.Lines() != old) {
                           const Variant first = m_rows.Keys().empty() ? Variant() : m_rows.Keys().front();
                           const bool keep = keepFirstRow && IsGridViewShown() == GridView &&
                                             (m_rows.ActiveRow() < 0 || m_rows.ActiveRowInView());
                           if (!keep || !FillGridFrom(first))
                               FillGrid(Variant(true));
                       }
                       fgd1->setRedraw(redraw);
                   });
}

void tbv::FitVisibleLines(bool keepFirstRow)
{
    const ControlLayout::Fitting fitting(m_layout);
    if (const std::optional<int> lines =
            ControlLayout::LinesFitting(pixelsToTwipsY(fgd1->height()), fgd1->RowHeight(0)))
        fitLines(*lines, keepFirstRow);
}

bool tbv::FillGridFrom(const Variant &firstKey)
{
    if (!m_mrec || !m_recPaint || m_rows.DataStale() || firstKey.isEmpty() || IsNewRowMark(firstKey))
        return false;
    if (!goPastAndClear(
            "a first record that is gone (the one deleted) is not kept: the caller fills the rows "
            "from the current record",
            [&] { GoToBookmark(paintClone(), firstKey); }))
        return false;
    FillGrid(Variant(int16_t(1)));
    // The scroller names the first row's record, a position earlier when a record before it went.
    m_rows.setTop(m_vsc->Value());
    return true;
}

void tbv::FillGrid(const Variant &fSyncToCurrent)
{
    // Without the painting clone (a recordset that gives none) there are no rows to show.
    if (!m_mrec || !m_recPaint || m_rows.DataStale())
        return;
    const bool sync = fSyncToCurrent.vt() == vbBoolean && fSyncToCurrent.boolValue();
    const int fixed = fgd1->FixedRows();
    if (IsRecordsetEmpty(bound())) {
        MoveToGridRow(-1);
        Err().Clear();
        if (m_lngUpdatability & 4) {
            fgd1->setRows(fixed + 1);
            m_rows.SetKey(fixed, Variant(QStringLiteral("*1")));
            goPastAndClear("a new record that cannot be started was shown as it failed; the grid stays empty",
                           [&] { AddNewRecord(); });
            MoveToGridRow(fixed);
            PaintRow(m_rows.ActiveRow());
        } else {
            fgd1->setRows(fixed);
        }
        fgd1->setRedraw(true);
        return;
    }
    if (sync && IsGridViewShown() == FormView) {
        const int32_t mode = EditModeOf();
        SetRowMarker(m_rows.ActiveRow(), mode == 0 ? 2 : mode == 1 ? 4 : mode == 2 ? 3 : 0);
    }
    if (EditModeOf() == ado::adEditAdd && m_recPaint && m_recPaint->RecordCount() == 1) {
        fgd1->setRows(fixed + 1);
        m_rows.SetKey(fixed, BookmarkOf(bound()));
        MoveToGridRow(fixed);
        PaintRow(m_rows.ActiveRow());
        fgd1->setRedraw(true);
        return;
    }
    if (sync) {
        if (EditModeOf() == ado::adEditAdd) {
            ScopedHourglass hourglass;
            goPast("a clone that cannot reach the end fills from where it stands; the new row is added below",
                   [&] {
                       if (!IsRecordsetEmpty(paintClone()))
                           m_recPaint->MoveLast();
                   });
        } else {
            goPast("a clone that cannot reach the current record fills from where it stands; the current "
                   "record is found among the rows or shown on top",
                   [&] { paintClone().setBookmark(bound().Bookmark()); });
        }
        Err().Clear();
    }
    const int rowBefore = m_rows.ActiveRow();
    Variant keyBefore;
    if (m_cellEdit.Editing())
        goPastAndClear(
            "a key that cannot be read is taken as another record: the open edit is not carried over",
            [&] { keyBefore = BookmarkOf(bound()); });
    m_rows.setActiveRow(-1);
    Variant start;
    if (!IsRecordsetEmpty(paintClone()))
        start = BookmarkOf(paintClone());
    fgd1->setRedraw(false);
    fgd1->setRows(fixed + m_rows.Lines());
    int used = fixed;
    int pending = (m_lngUpdatability & 4) ? 1 : 0;
    if ((m_lngUpdatability & 4) && EditModeOf() == ado::adEditAdd)
        pending = (Dirty() ? 2 : 1) - (IsServerCursor() ? 0 : 1);
    m_rows.setEndReached(false);
    enum { Forward, Backward, NewRows } fill = Forward;
    const int last = fixed + m_rows.Lines() - 1;
    for (int r = fixed; r <= last; ++r) {
        if (m_recPaint->EOF_()) {
            m_rows.setEndReached(true);
            if (pending == 0) {
                if (start.isEmpty())
                    break;
                GoToBookmark(paintClone(), start);
                if (sync || r >= last)
                    break;
                // Met the end while scrolling: the rows above are filled backwards from the first
                // record shown, leaving the last line empty.
                fill = Backward;
                ++r;
                m_recPaint->MovePrevious();
            } else {
                fill = NewRows;
            }
        }
        // New-record rows read nothing of the clone: an empty table still shows the record being added.
        if (fill != NewRows && m_recPaint->BOF())
            break;
        int target = r;
        if (fill == Backward) {
            InsertGridRow(fixed);
            target = fixed;
        }
        Variant key;
        if (fill == NewRows) {
            --pending;
            key = pending <= 0 ? Variant(QStringLiteral("*1")) : BookmarkOf(paintClone());
        } else {
            key = BookmarkOf(paintClone());
        }
        m_rows.SetKey(target, key);
        // A record the engine refused to give is not shown as a row of empty values: the rows end at
        // the last record read, and the refusal is told once the fill is over.
        if (!PaintRow(target)) {
            if (fill == Backward) {
                fgd1->RemoveItem(target);
                m_rows.RemoveRow(target);
            } else {
                m_rows.SetKey(target, Variant());
            }
            break;
        }
        ++used;
        if (fill == Forward)
            MovePaintCloneNext();
        else if (fill == Backward)
            m_recPaint->MovePrevious();
    }
    m_rows.ClearPicturesFrom(used);
    fgd1->setRows(used);

    if (IsGridViewShown() == FormView) {
        m_fSettingScroller = true;
        goPastAndClear("a position that cannot be read leaves the scroller where it was; the record is shown",
                       [&] { m_vsc->setValue(CLng(AbsolutePositionOf(bound()))); });
        m_fSettingScroller = false;
        ShowCurrentRecordInGrid();
    } else if (!m_rows.Keys().empty()) {
        goPastAndClear("a first row that cannot be found again leaves the scroller where it was", [&] {
            GoToBookmark(paintClone(), m_rows.Keys().front());
            m_fSettingScroller = true;
            m_vsc->setValue(CLng(AbsolutePositionOf(paintClone())));
            m_fSettingScroller = false;
        });
        m_fSettingScroller = false;
        ShowCurrentRecordInGrid();
        if (sync) {
            goPastAndClear("a position that cannot be read keeps the scroller's top; the rows are shown",
                           [&] {
                               m_rows.setTop(m_rows.TopFor(CLng(AbsolutePositionOf(bound()))));
                               m_vsc->setValue(m_rows.Top());
                           });
        }
    }
    SizeNewColumnsFromContent();
    PaintDeleteMark();
    fgd1->setRedraw(true);
    TellUnreadRows();
    if (m_cellEdit.Editing() && m_rows.ActiveRow() != rowBefore)
        FollowCellEditor(keyBefore);
}

tbv::ContentWidths tbv::ContentWidthsOf(const QFontMetrics &metrics) const
{
    ContentWidths widths;
    widths.padding = metrics.horizontalAdvance(QStringLiteral("  ")) + 6;
    widths.narrowest = metrics.horizontalAdvance(QStringLiteral("0000"));
    widths.widest = std::max(widths.narrowest, fgd1->viewport()->width() * 2 / 5);
    return widths;
}

void tbv::SizeNewColumnsFromContent()
{
    // Columns the control made for the source's fields take the width of their caption and of the
    // rows on the screen (no more is read for it), within bounds; the user's resizing and the widths
    // a host stored are left alone. Only the first fill after the bind sizes them; from then on they
    // follow what is shown (FollowShownWidths).
    if (m_columnsToSize.empty() || fgd1->Rows() <= fgd1->FixedRows())
        return;
    const QFontMetrics metrics(fgd1->font());
    const ContentWidths widths = ContentWidthsOf(metrics);
    for (const QPointer<Column> &column : m_columnsToSize) {
        if (!column)
            continue;
        const int col = column->Index();
        if (col < 1 || col >= fgd1->Cols())
            continue;
        int needed = fgd1->TextWidth(0, col);
        for (int row = fgd1->FixedRows(); row < fgd1->Rows(); ++row)
            needed = std::max(needed, fgd1->TextWidth(row, col));
        goPastAndClear("a width the column refuses keeps the one it has; the user can size it", [&] {
            column->setWidth(int32_t(pixelsToTwipsX(widths.of(needed))));
            std::erase_if(m_widthsFollowed, [&](const auto &f) { return !f.first || f.first == column; });
            m_widthsFollowed.emplace_back(column, int32_t(fgd1->ColWidth(col)));
        });
    }
    m_columnsToSize.clear();
}

void tbv::FollowShownWidths(int row)
{
    // A value wider than its column would be cut, or shown as "#" marks for a number, where the first
    // screen's values were narrower: the column the control sized grows to it, never beyond its bound.
    if (m_widthsFollowed.empty() || row < fgd1->FixedRows() || row >= fgd1->Rows())
        return;
    const QFontMetrics metrics(fgd1->font());
    // Measured once for the row; each cell's text is measured once by the grid, which paints with
    // the same measure.
    const ContentWidths widths = ContentWidthsOf(metrics);
    for (auto it = m_widthsFollowed.begin(); it != m_widthsFollowed.end();) {
        Column *column = it->first;
        const int col = column ? column->Index() : -1;
        // A width the user or the host gave is theirs: the column is not followed any more.
        if (!column || col < 1 || col >= fgd1->Cols() || fgd1->ColWidth(col) != it->second) {
            it = m_widthsFollowed.erase(it);
            continue;
        }
        const int width = widths.of(fgd1->TextWidth(row, col));
        if (width > twipsToPixelsX(fgd1->ColWidth(col)))
            goPastAndClear("a width the column refuses keeps the one it has; the user can size it", [&] {
                column->setWidth(int32_t(pixelsToTwipsX(width)));
                it->second = int32_t(fgd1->ColWidth(col));
            });
        ++it;
    }
}

void tbv::FollowCellEditor(const Variant &keyBefore)
{
    // The rows moved under an open edit: left where it was, the editor would show this record's value
    // over another record's row, and typing would go to a record the user does not see. The edit
    // closes and opens again over the record's new row, or stays closed while the record is out of
    // view. Its text is the record's already (every change is written through); what it still holds
    // goes to the record only while that record is the current one.
    bool sameRecord = false;
    goPastAndClear(
        "a key that cannot be read is taken as another record: the editor's text is not written to it",
        [&] { sameRecord = basPimGrid::VariantEquals(BookmarkOf(bound()), keyBefore); });
    bool cancel = !sameRecord;
    if (!goPastAndClear(
            "an entry that does not read yet cannot follow; the record keeps its last readable value",
            [&] { ExitCellEditor(cancel); })) {
        cancel = true;
        ExitCellEditor(cancel);
    }
    if (m_rows.ActiveRow() >= 1)
        goPast("a cell that cannot be edited leaves the grid without an editor; a click tries again",
               [&] { SetCellEditorActive(true); });
    else if (HasFocus() && !fgd1->hasFocus())
        fgd1->setFocus();
    Err().Clear();
}
