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
#include "LateBinding.h"
#include "Presenter.h"
#include "Property.h"
#include "Recordset.h"
#include "Screen.h"
#include "Toolbar.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "txt.h"

#include <QToolTip>

void tbv::CancelRecordUpdate()
{
    resumeNext([&] { SetCellEditorActive(false); });
    if (m_mrec)
        resumeNext([&] {
            if (m_mrec->EditMode() != ado::adEditNone)
                m_mrec->CancelUpdate();
        });
    Err().Clear();
}

void tbv::ResyncRecord()
{
    resumeNext([&] { SetCellEditorActive(false); });
    const int32_t mode = EditModeOf();
    if (mode == ado::adEditInProgress) {
        CancelRecordUpdate();
    } else if (mode == ado::adEditAdd) {
        CancelRecordUpdate();
        m_fNewRecordStarted = false;
        PushData();
        resumeNext([&] { FillGrid(Variant(true)); });
    }
    const auto step = [&](const std::function<void()> &f) {
        for (;;) {
            if (resumeNext(f))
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
    PaintRow(m_intActiveRow);
    PushData();
    Err().Clear();
}

bool tbv::SaveBeforeClose()
{
    if (!m_mrec)
        return true;
    if (m_cnnConnection)
        resumeNext([&] { m_cnnConnection->Errors().Clear(); });
    Err().Clear();
    // What the user typed last is still in the editor or a field control: it goes into the record
    // first, and an entry that does not read keeps the window, as it keeps the cell.
    // An entry that does not read is told here; a value the field refuses is told by the cell editor
    // as it closes, and only once.
    bool told = false;
    const bool read = resumeNext([&] {
                          if (IsGridViewShown() == FormView) {
                              PullData();
                              return;
                          }
                          if (CellEditorVisible())
                              CellEditorField()->Value();
                          told = true;
                          SetCellEditorActive(false);
                      }) &&
                      !ErrorPending();
    if (!read) {
        if (!told)
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk,
                                  QStringLiteral("SaveBeforeClose"));
        Err().Clear();
        resumeNext([&] { SetCellEditorActive(true); });
        Err().Clear();
        return false;
    }
    bool dirty = false;
    resumeNext([&] { dirty = Dirty(); });
    Err().Clear();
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

void tbv::SaveRecord(bool &fOk)
{
    if (QObject *adapter = m_objDataAdapter)
        resumeNext([&] { invoke(adapter, QStringLiteral("OnPullData")); });
    Err().Clear();
    bool cancel = false;
    emit BeforeUpdate(cancel);
    if (cancel) {
        fOk = false;
        return;
    }
    const bool wasNew = EditModeOf() == ado::adEditAdd;
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    Err().Clear();
    Screen::setMousePointer(Screen::vbHourglass);
    // The failure is kept apart from Err(): putting the grid's row back runs the grid's own handlers,
    // which clear it, and the user must still be told what the engine said.
    std::optional<ComError> failure;
    if (m_mrec && EditModeOf() != ado::adEditNone) {
        if (!resumeNext([&] { m_mrec->Update(); }))
            failure = Err().toComError();
    }
    Screen::setMousePointer(Screen::vbDefault);
    if (!failure && m_cnnConnection && m_cnnConnection->Errors().Count() > 0)
        failure = ComError(440, ComError::standardDescription(440));
    fOk = !failure;
    if (!fOk) {
        if (m_intActiveRow >= 0) {
            const ControlLayout::Fitting settingRow(m_layout);
            resumeNext([&] { fgd1->setRow(m_intActiveRow); });
        }
        Err().set(*failure);
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
        // The focus goes where the record misses a value the user has to give: a read-only or hidden
        // column (an engine-numbered key) is no place to type it.
        for (const std::shared_ptr<Column> &c : m_mColumns->items()) {
            if (!c->Visible() || c->ReadOnly())
                continue;
            bool required = false;
            resumeNext([&] {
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
                break;
            }
        }
    } else {
        if (wasNew && m_intActiveRow >= 0) {
            const int i = m_intActiveRow - fgd1->FixedRows();
            if (i >= 0 && i < int(m_avarRowBookmark.size()))
                resumeNext([&] { m_avarRowBookmark[size_t(i)] = m_mrec->Bookmark(); });
        }
        if (wasNew)
            m_fNewRecordStarted = false;
        LoadCurrentValues();
    }
    Err().Clear();
    PaintRow(m_intActiveRow);
    if (IsGridViewShown() == FormView)
        PushData();
    resumeNext([&] { setRecordCount(RecordCount()); });
    Err().Clear();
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
    if (m_fAddingRecord)
        return;
    if (!resumeNext([&] { PullData(); })) {
        Err().Clear();
        Beep();
        return;
    }
    m_fAddingRecord = true;
    // The guard is cleared on every way out, so that later adds still work.
    struct Guard
    {
        bool &flag;
        ~Guard() { flag = false; }
    } guard{m_fAddingRecord};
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
        m_fInternalMove = true;
        try {
            bound().AddNew();
        } catch (const ComError &e) {
            failure = e;
        }
        m_fInternalMove = false;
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
    resumeNext([&] { ActivateRecord(); });
    Err().Clear();
    bool ok = !failure;
    emit AfterAddNew(ok);
    if (fgd1->Col() == 0)
        FocusColumn(QString(), m_intActiveCol);
    SetCellEditorActive(true);
    if (failure)
        throw *failure;
}

void tbv::DeleteOrUndo(bool &fDelete)
{
    const auto enable = [&](const char *key, bool on) {
        if (ToolbarButton *b = tbr1->button(QString::fromLatin1(key)))
            b->setEnabled(on);
    };
    if (m_fDeleteMarked) {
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
        PaintRow(m_intActiveRow);
        m_fDeleteMarked = false;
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
    SetRowMarker(m_intActiveRow, 6);
    m_fDeleteMarked = true;
    Beep();
    TellDeleteMark();
    if (IsGridViewShown() == FormView)
        update();
}

void tbv::DeleteCurrentRecord(bool &fFailed)
{
    SetCellEditorActive(false);
    if (m_cnnConnection)
        m_cnnConnection->Errors().Clear();
    Err().Clear();
    m_fInternalMove = true;
    resumeNext([&] { bound().Delete(ado::adAffectCurrent); });
    m_fInternalMove = false;
    fFailed = ErrorPending();
    if (fFailed) {
        // The row and the count stay as they were; the error stays for the caller to show.
        const ComError failure = Err() ? Err().toComError() : ComError(440);
        resumeNext([&] { bound().CancelUpdate(); });
        Err().set(failure);
        return;
    }
    resumeNext([&] {
        bound().MoveNext();
        if (bound().EOF_())
            bound().MoveLast();
    });
    resumeNext([&] { paintClone().MoveNext(); });
    Err().Clear();
    LoadCurrentValues();
    resumeNext([&] {
        if (bound().State() == ado::adStateOpen)
            setRecordCount(Variant(RecordCountOf(bound())));
        else
            setRecordCount(Variant(int32_t(CLng(RecordCount()) - 1)));
    });
    m_intActiveRow = -1;
    resumeNext([&] { FillGrid(Variant(true)); });
    PaintRow(m_intActiveRow);
    resumeNext([&] { ActivateRecord(); });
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
        if (!resumeNext([&] { active->setDirty(false); })) {
            Err().Clear();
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
                resumeNext([&] { bound->SetFocus(); });
                m_activeColumn = c;
                m_intActiveCol = c->Index();
            } else {
                resumeNext([&] { c->setDirty(false); });
            }
            Err().Clear();
            return;
        }
        if (c->Width() > 0) {
            FocusColumn(QString(), c->Index());
            SetCellEditorActive(true);
            return;
        }
        resumeNext([&] { c->setDirty(false); });
    }
    Err().Clear();
    setDirty(false);
}
