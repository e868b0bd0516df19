// Saving, adding, deleting and undoing records, each between its Before and After events.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Error.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "Property.h"
#include "Recordset.h"
#include "Screen.h"
#include "Toolbar.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "txt.h"

#include <QApplication>
#include <QToolTip>

#include <utility>

void tbv::CancelRecordUpdate()
{
    // The edit is being undone: what the editor holds goes with it, unread.
    DropCellEdit();
    if (m_mrec)
        goPast("an undo the recordset refuses (busy, or cancelled by the host) keeps the edit: nothing is "
               "lost and the record still reads as changed",
               [&] {
                   if (m_mrec->EditMode() != ado::adEditNone)
                       m_mrec->CancelUpdate();
               });
    Err().Clear();
}

void tbv::ResyncRecord()
{
    // The record is read again from the engine: what the editor holds is being undone, and goes unread,
    // so an entry that does not read is not refused once more (and not asked about) as it goes.
    DropCellEdit();
    const int32_t mode = EditModeOf();
    if (mode == ado::adEditInProgress) {
        CancelRecordUpdate();
    } else if (mode == ado::adEditAdd) {
        CancelRecordUpdate();
        m_record.ForgetNewRecord();
        // The record its first value counted is gone again, and the scroller's end with it.
        goPastAndClear("the scroller keeps its range until the next count; the new record is undone already",
                       [&] { setRecordCount(RecordCount()); });
        PushData();
        goPast("rows that cannot be painted now are painted at the next fill; the new record is undone "
               "already",
               [&] { FillGrid(Variant(true)); });
    }
    const auto step = [&](const std::function<void()> &f) {
        for (;;) {
            if (goPast("a record that cannot be read again is told below, where the user may retry", f))
                return;
            const int32_t number = Err().Number;
            if (number == int32_t(0x80004005u) || number == int32_t(0x80040E20u)) {
                if (m_cnnConnection)
                    m_cnnConnection->Errors().Clear();
                Err().Clear();
                return;
            }
            if (PromptErrorAction(QStringLiteral("zsRefreshRow")) != 4)
                return;
        }
    };
    if (m_mrec && m_mrec->Supports(ado::adResync)) {
        Variant mark;
        step([&] { mark = m_mrec->Bookmark(); });
        step([&] { m_mrec->Resync(ado::adAffectCurrent, ado::adResyncAllValues); });
        step([&] {
            if (!mark.isEmpty())
                m_mrec->setBookmark(mark);
        });
    }
    LoadCurrentValues();
    PaintRow(m_rows.ActiveRow());
    PushData();
    Err().Clear();
}

bool tbv::SaveBeforeClose()
{
    if (!m_mrec)
        return true;
    if (m_cnnConnection)
        goPastAndClear("errors of an earlier step that cannot be cleared only add to what a failure below "
                       "shows",
                       [&] { m_cnnConnection->Errors().Clear(); });
    // What the person typed last is still in the editor or a field control: it goes into the record
    // first, as a move to another record takes it, and an entry that does not read keeps the window, as
    // it keeps the cell. Each refusal has been told once where it happened.
    if (!HandOverEntry())
        return false;
    // The form view's other fields and the host's adapter hand over their values as the record is left.
    if (IsGridViewShown() == FormView && !pullDataOrShow())
        return false;
    // A record whose changes cannot be read is neither saved nor undone: the window stays, and the
    // user is told why.
    bool dirty = false;
    if (!ReadDirtyBeforeLeaving(dirty)) {
        Err().Clear();
        return false;
    }
    if (!dirty) {
        // A new record the user never typed into is no edit to keep.
        CancelRecordUpdate();
        return true;
    }
    bool ok = false;
    SaveRecord(ok);
    Err().Clear();
    return ok;
}

bool tbv::HandOverEntry()
{
    Err().Clear();
    if (m_cellEdit.Editing()) {
        // Closing the edit tells what it refuses: a text that does not read in the editor's own box, a
        // value the column will not take in the error dialog. The edit stays open with the text.
        const bool left =
            goPast("a typed value the column refuses has been shown; the person stays in the cell",
                   [&] { SetCellEditorActive(false); }) &&
            !Err();
        Err().Clear();
        return left;
    }
    // A form view field hands its text to the column only as the focus leaves it: a window closed while
    // the focus is still there would go without it.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return true;
    for (const std::shared_ptr<Column> &c : m_mColumns->items()) {
        QObject *control = c->ContainedControlObject();
        auto *widget = qobject_cast<QWidget *>(control);
        if (!widget || (widget != focus && !widget->isAncestorOf(focus)))
            continue;
        if (auto *text = qobject_cast<FieldTextEditor *>(control)) {
            bool cancel = false;
            text->Validate(cancel);
            Err().Clear();
            if (cancel)
                return false;
        }
        if (auto *field = qobject_cast<FieldEditor *>(control))
            goPastAndClear("a value the column refuses stays in the field, which tells it when it is left",
                           [&] { field->CommitValue(); });
        break;
    }
    return true;
}

void tbv::SaveRecord(bool &fOk)
{
    // The failure is kept apart from Err(): putting the grid's row back runs the grid's own handlers,
    // which clear it, and the user must still be told what the engine said.
    std::optional<ComError> failure;
    // Values the host's adapter did not hand over would be missing from the record saved: it is not
    // saved, and the user is told why.
    if (QObject *adapter = m_objDataAdapter)
        if (!goPast("a pull the host's adapter refuses is shown and nothing is saved",
                    [&] { invoke(adapter, QStringLiteral("OnPullData")); }))
            failure = Err().toComError();
    Err().Clear();
    if (!failure) {
        bool cancel = false;
        emit BeforeUpdate(cancel);
        if (cancel) {
            fOk = false;
            return;
        }
    }
    const bool wasNew = EditModeOf() == ado::adEditAdd;
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    Err().Clear();
    Screen::setMousePointer(Screen::vbHourglass);
    if (!failure && m_mrec && EditModeOf() != ado::adEditNone) {
        if (!goPast("a save the engine refuses is shown below and the record keeps its edit",
                    [&] { m_mrec->Update(); }))
            failure = Err().toComError();
    }
    Screen::setMousePointer(Screen::vbDefault);
    if (!failure && m_cnnConnection && m_cnnConnection->Errors().Count() > 0)
        failure = ComError(440, ComError::standardDescription(440));
    fOk = !failure;
    if (!fOk) {
        if (m_rows.ActiveRow() >= 0) {
            const ControlLayout::Fitting settingRow(m_layout);
            goPastAndClear("the grid's cell stays where it is; the failure is shown below either way",
                           [&] { fgd1->setRow(m_rows.ActiveRow()); });
        }
        Err().set(*failure);
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
        // The focus goes where the record misses a value the user has to give: a read-only or hidden
        // column (an engine-numbered key) is no place to type it.
        for (const std::shared_ptr<Column> &c : m_mColumns->items()) {
            if (!c->Visible() || c->ReadOnly())
                continue;
            bool required = false;
            goPastAndClear("a column whose value cannot be read is no place to send the user to type", [&] {
                const std::shared_ptr<ado::Field> field = c->Field();
                const Variant v = field ? field->Value() : Variant();
                required = field && !c->NullAllowed() && (v.isNull() || v.isEmpty());
                // The engine numbers a new record's key itself.
                if (required)
                    if (ado::Property *p = field->Properties().find(QStringLiteral("ISAUTOINCREMENT")))
                        required = !(p->Value().vt() == vbBoolean && p->Value().boolValue());
            });
            if (required) {
                FocusColumn(QString(), c->Index());
                m_record.NoteSentToMissingValue();
                break;
            }
        }
    } else {
        if (wasNew && m_rows.ActiveRow() >= 0) {
            if (m_rows.InWindow(m_rows.ActiveRow()))
                goPastAndClear("a saved record without a bookmark keeps its row's mark until the next fill",
                               [&] { m_rows.SetKey(m_rows.ActiveRow(), bound().Bookmark()); });
        }
        if (wasNew)
            m_record.ForgetNewRecord();
        LoadCurrentValues();
    }
    Err().Clear();
    PaintRow(m_rows.ActiveRow());
    if (IsGridViewShown() == FormView)
        PushData();
    goPastAndClear("the count keeps its value until the next one is read; it only sizes the scroller",
                   [&] { setRecordCount(RecordCount()); });
    bool ok = fOk;
    emit AfterUpdate(ok);
    if (wasNew && fOk)
        emit NewActiveRecord();
}

void tbv::AddNewRecord()
{
    if (!(m_lngUpdatability & 4)) {
        Beep();
        return;
    }
    if (m_record.AddingRecord())
        return;
    // Asked for from the record marker (the row selected whole): the moves below put the grid's cell back
    // on the active column before the new record's first column is chosen.
    const bool fromMarker = fgd1->Col() == 0;
    // A value the field controls cannot hand over would be lost with the new record: it is shown, and
    // the user stays on the record that holds it.
    if (!goPast("a value the field controls cannot hand over is shown and no record is added",
                [&] { PullData(); })) {
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
        Err().Clear();
        return;
    }
    // The guard is cleared on every way out, so that later adds still work.
    const RecordState::Adding adding(m_record);
    if (Dirty()) {
        bool saved = false;
        SaveRecord(saved);
        if (!saved)
            return;
    } else if (EditModeOf() == ado::adEditInProgress) {
        // Fields written with the values they hold: nothing to save, and the recordset must not
        // write the edit on its own when the new record starts.
        CancelRecordUpdate();
    }
    bool cancel = false;
    emit BeforeAddNew(cancel);
    if (cancel)
        throw ComError(18, ComError::standardDescription(18));
    SetCellEditorActive(false);
    Err().Clear();
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    std::optional<ComError> failure;
    if (EditModeOf() != ado::adEditAdd) {
        ScopedHourglass hourglass;
        try {
            const RecordState::OwnMove own(m_record);
            bound().AddNew();
        } catch (const ComError &e) {
            failure = e;
        }
        // A provider may only list the failure in Errors.
        if (!failure && m_cnnConnection && m_cnnConnection->Errors().Count() > 0) {
            const ado::Error &listed = m_cnnConnection->Errors().Item(0);
            failure = ComError(listed.Number, listed.Description, listed.Source);
        }
        if (failure) {
            Err().set(*failure);
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
        } else {
            // The field controls show the new record, in grid view too: the next collection of their
            // values must not copy the record before into it.
            PushData();
        }
    }
    goPastAndClear("the new record, or the one the refused add left current, is shown at the next "
                   "activation; what the user typed is in the record already",
                   [&] { ActivateRecord(); });
    bool ok = !failure;
    emit AfterAddNew(ok);
    if (fromMarker || fgd1->Col() == 0) {
        // From the record marker the new record starts where typing begins: its first column the user can
        // type into, as Home goes there with no cell edited.
        DropCellEdit();
        int16_t KeyCode = int16_t(vk::Home), Shift = 0;
        goPast("a Home that cannot move leaves the marker column, which the active column replaces below",
               [&] { HandleKeyDown(KeyCode, Shift); });
        if (fgd1->Col() == 0)
            FocusColumn(QString(), m_intActiveCol);
    }
    SetCellEditorActive(true);
    // In the form view the new record's field takes what is typed next, as the grid's cell does.
    if (View() == FormView)
        FocusColumn(QString(), m_intActiveCol);
    if (failure)
        throw *failure;
}

void tbv::DeleteOrUndo(bool &fDelete)
{
    const auto enable = [&](const char *key, bool on) {
        if (ToolbarButton *b = tbr1->button(QString::fromLatin1(key)))
            b->setEnabled(on);
    };
    if (m_record.DeleteMarked()) {
        QToolTip::hideText();
        fgd1->setEnabled(true);
        setViewsAllowed(m_intViewsAllowed);
        enable("New", m_lngUpdatability & 4);
        enable("Undo", Dirty());
        enable("Refresh", true);
        enable("Filter", true);
        enable("Find", true);
        if (fDelete) {
            bool cancel = false;
            emit BeforeDeleteRecord(cancel);
            if (!cancel) {
                Err().Clear();
                bool failed = false;
                DeleteCurrentRecord(failed);
                bool ok = !failed;
                if (failed)
                    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
                Err().Clear();
                emit AfterDeleteRecord(ok);
            }
        }
        m_record.ClearDeleteMark();
        PaintRow(m_rows.ActiveRow());
        PaintDeleteMark();
        FocusColumn(QString(), m_intActiveCol);
        if (IsGridViewShown() == FormView)
            update();
        Err().Clear();
        return;
    }
    if (!fDelete) {
        UndoEdit();
        return;
    }
    // Without a recordset there is no record to mark.
    if (!m_mrec || !(m_lngUpdatability & 2) || EditModeOf() == ado::adEditAdd) {
        Beep();
        return;
    }
    fgd1->setEnabled(false);
    for (ToolbarButton *b : tbr1->buttons())
        b->setEnabled(b->Key() == QLatin1String("Delete") || b->Key() == QLatin1String("Undo"));
    SetCellEditorActive(false);
    SetRowMarker(m_rows.ActiveRow(), 6);
    m_record.MarkDelete();
    PaintDeleteMark();
    // The whole row is selected, without the selection's colour over the mark's.
    if (m_rows.ActiveRow() >= fgd1->FixedRows()) {
        const bool moved = std::exchange(m_fGridMovedByCode, true);
        goPastAndClear("a row the grid cannot select stays painted as marked; the keys act on its record",
                       [&] {
                           fgd1->setHighLight(flexHighlightNever);
                           fgd1->setRow(m_rows.ActiveRow());
                           SelectGridColumn(0);
                           fgd1->setColSel(fgd1->Cols() - 1);
                       });
        m_fGridMovedByCode = moved;
    }
    Beep();
    TellDeleteMark();
    if (IsGridViewShown() == FormView)
        update();
}

void tbv::DeleteCurrentRecord(bool &fFailed)
{
    // The first row's record, for rows that cannot close up: they are filled again from it, so that the
    // window stays where the user has it.
    const Variant firstKey = m_rows.Keys().empty() ? Variant() : m_rows.Keys().front();
    SetCellEditorActive(false);
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    Err().Clear();
    m_record.setInternalMove(true);
    goPast("a delete the engine refuses is left in Err for the caller to show",
           [&] { bound().Delete(ado::adAffectCurrent); });
    m_record.setInternalMove(false);
    fFailed = ErrorPending();
    if (fFailed) {
        // The row and the count stay as they were; the error stays for the caller to show.
        const ComError failure = Err() ? Err().toComError() : ComError(440);
        goPast("the refused delete is what the user is told; a record the recordset cannot put back "
               "stays as it is",
               [&] { bound().CancelUpdate(); });
        Err().set(failure);
        return;
    }
    goPast("the record is deleted; with none after or before it the grid shows no current record", [&] {
        bound().MoveNext();
        if (bound().EOF_())
            bound().MoveLast();
    });
    Err().Clear();
    LoadCurrentValues();
    goPast("the count keeps its value until the next one is read; it only sizes the scroller", [&] {
        if (bound().State() == ado::adStateOpen)
            setRecordCount(Variant(RecordCountOf(bound())));
        else
            setRecordCount(Variant(int32_t(CLng(RecordCount()) - 1)));
    });
    // The rows above stay where they are and the record after the deleted one moves up into its row.
    // Rows that cannot close up that way (the deleted record was out of view) are filled again from the
    // first row's record: the window stays, and a current record out of view stays out of view. Only
    // where that record was the one deleted, or the last one went, is the grid filled from the current
    // record.
    const int row = m_rows.ActiveRow();
    bool closed = false;
    goPast("rows that cannot be closed up are filled afresh just below",
           [&] { closed = CloseGridRowOfDeleted(row); });
    bool kept = false;
    if (!closed) {
        m_rows.setActiveRow(-1);
        goPast("rows that cannot be painted now are painted at the next fill; the delete is done", [&] {
            kept = IsGridViewShown() == GridView && FillGridFrom(firstKey);
            if (!kept)
                FillGrid(Variant(true));
        });
    }
    PaintRow(m_rows.ActiveRow());
    goPast("the record after the deleted one is shown at the next activation; no edit is pending",
           [&] { activateRecord(!kept); });
    Err().Clear();
}

void tbv::UndoEdit()
{
    if (!Dirty()) {
        setDirty(false);
        return;
    }
    Column *active = m_activeColumn;
    if (active && active->Dirty()) {
        if (!goPastAndClear("a column that cannot put its value back is undone with the whole record if the "
                            "user says so",
                            [&] { active->setDirty(false); })) {
            if (MsgBox(basLocale::LoadLocaleString(2704), vbYesNo | vbCritical, basPimGrid::ProductName()) ==
                vbYes) {
                setDirty(false);
                return;
            }
        }
        SetCellEditorActive(true);
        return;
    }
    const std::vector<std::shared_ptr<Column>> columns = m_mColumns->items();
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        Column *c = it->get();
        if (!c->Dirty())
            continue;
        if (IsGridViewShown() == FormView) {
            if (Extender *bound = c->BoundControl()) {
                goPastAndClear("a field control that takes no focus still becomes the active column; the "
                               "next Undo undoes it",
                               [&] { bound->SetFocus(); });
                m_activeColumn = c;
                m_intActiveCol = c->Index();
            } else if (!goPast("an undo that did nothing is shown", [&] { c->setDirty(false); })) {
                // The user asked to undo and the value stays: they learn why.
                basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
            }
            Err().Clear();
            return;
        }
        if (c->Width() > 0) {
            FocusColumn(QString(), c->Index());
            SetCellEditorActive(true);
            return;
        }
        goPast("a hidden column that cannot put its value back is undone with the whole record below",
               [&] { c->setDirty(false); });
    }
    Err().Clear();
    setDirty(false);
}
