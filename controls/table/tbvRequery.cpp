// Refresh: opening or re-reading the record source between BeforeRequery and AfterRequery, and the
// errors that report a source the control cannot use.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "LongWork.h"
#include "ProviderError.h"
#include "Recordset.h"
#include "Screen.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "txt.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int32_t errNoConnection = int32_t(0x80040208u);
constexpr int32_t errCannotOpen = int32_t(0x80040209u);
constexpr int32_t errNoBookmarks = int32_t(0x8004020Au);

const QString crlf = QStringLiteral("\r\n");

bool bookmarkable(ado::Recordset &rs)
{
    bool yes = false;
    goPast("a recordset that cannot say counts as one without bookmarks, which the caller refuses with "
           "the reason left in Err",
           [&] {
               const Variant v = rs.Properties().Item(QStringLiteral("Bookmarkable")).Value();
               yes = v.vt() == vbBoolean && v.boolValue();
           });
    return yes;
}

// A recordset the control refuses: its fetch stops and it closes.
void discard(const std::shared_ptr<ado::Recordset> &rs)
{
    goPast("a recordset with no fetch running has nothing to stop", [&] { rs->Cancel(); });
    goPast("a refused recordset that does not close is let go with its last reference", [&] {
        if (rs->State() != ado::adStateClosed)
            rs->Close();
    });
}

// Holds the recordset a new order or filter replaced until the screen of the new one is painted. Letting
// the last reference go gives back its keys (a million rows' worth of memory): that waits until after the
// paint, which the event posted at low priority after the grid's update request follows.
class LetGoAfterPaint : public QObject
{
public:
    LetGoAfterPaint(std::shared_ptr<ado::Recordset> rs, QObject *owner)
        : QObject(owner)
        , m_rs(std::move(rs))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
    }

protected:
    void customEvent(QEvent *) override
    {
        m_rs.reset();
        deleteLater();
    }

private:
    std::shared_ptr<ado::Recordset> m_rs;
};

} // namespace

void tbv::KeepRecordsetBefore(const std::shared_ptr<ado::Recordset> &before)
{
    if (!before) {
        ForgetRows();
        return;
    }
    // Bound again as a requery of the same source binds it, on the position the user had.
    goPast("a recordset that cannot be bound again leaves the rows of its last fill; the next requery "
           "binds one",
           [&] { BindRecordset(before, false); });
    Err().Clear();
    SaveOrRestoreGridPosition(true);
    Err().Clear();
}

void tbv::ShowActiveValueInEditor()
{
    Column *active = m_activeColumn;
    txt *editor = CellEditorField();
    if (!active || !editor)
        return;
    // The editor shows what its edit began with, a lookup's text or the value itself; showing it is no
    // typing, so nothing is written back.
    const bool displayValue = m_cellEdit.EditsDisplayValue();
    const Variant value = displayValue ? active->DisplayValue() : active->Value();
    const CellEditSession::EditorWrite writing(m_cellEdit);
    m_cellEdit.BeginValue(value, displayValue);
    editor->SetOriginalValue(value);
    editor->letValue(value);
    editor->setSelStart(0);
    editor->setSelLength(32767);
}

void tbv::Refresh(int mode)
{
    // A requery is long work: refused (3711) when called from inside another one's wait.
    std::optional<LongWork::Scope> work;
    if (mode == WithRecordSource)
        work.emplace(*m_longWork, LongWork::Requery);
    const bool editorOnEntry = IsCellEditing();
    // Reading the records again leaves the record being edited: it is saved first, as closing and every
    // other way of leaving it save it. A save refused (shown to the user, or cancelled by the host in
    // BeforeUpdate) or changes that cannot be read keep the record with its edit, and nothing is read
    // again. Refresh then ends quietly: the user was told why, and what Refresh throws its callers
    // show once more.
    if (mode == WithRecordSource && !SaveBeforeClose())
        return;
    // Reading the current record's values again leaves an edit of a cell open when the record holds
    // no change: the editor takes the new value below, also while the focus is elsewhere (a host's
    // button), where a closed edit could not open again.
    const bool keepsCellEdit = mode == 3 && EditModeOf() == ado::adEditNone;
    if (mode != Redraw && !keepsCellEdit)
        goPast("after the save above only a requery of the row finds an edit, which it undoes on purpose; an "
               "undo "
               "the recordset refuses keeps the edit",
               [&] { CancelRecordUpdate(); });

    // Every way out of an open that failed puts back what the requery changed on the screen.
    int pointer = Screen::MousePointer();
    const auto restore = [&] {
        Screen::setMousePointer(pointer);
        SetCellEditorActive(editorOnEntry);
        ShowFetchProgress(0);
    };

    if (mode == WithRecordSource) {
        ShowFetchProgress(1);
        bool cancel = false;
        m_record.BeginRequery();
        emit BeforeRequery(cancel);
        int32_t result = 0;
        if (!cancel) {
            m_record.KeepCountGivenByHost();
            Err().Clear();
            SaveOrRestoreGridPosition(false);
            pointer = Screen::MousePointer();
            Screen::setMousePointer(Screen::vbHourglass);
            QString oldSource;
            if (!Err()) {
                if (m_mrec)
                    goPastAndClear(
                        "a recordset that cannot tell its source is opened again from the control's",
                        [&] { oldSource = m_mrec->Source(); });
                if (!m_cnnConnection && m_mrec) {
                    // No connection to open a source on: the filter and the order apply to a fresh
                    // clone of the recordset.
                    std::shared_ptr<ado::Recordset> clone;
                    try {
                        clone = m_mrec->Clone(ado::adLockUnspecified);
                        clone->setFilter(Variant(m_strFilter));
                        clone->setSort(m_strOrderBy);
                    } catch (const ComError &) {
                        restore();
                        throw;
                    }
                    goPast("a clone that cannot be bound fails the requery below with its error",
                           [&] { BindRecordset(clone, false); });
                } else if (m_strRecordSource != oldSource) {
                    if (!m_cnnConnection) {
                        restore();
                        throw ComError(errNoConnection, basLocale::LoadLocaleString(2702),
                                       basPimGrid::ProductName());
                    }
                    auto rs = std::make_shared<ado::Recordset>();
                    if (!m_mrec) {
                        rs->setLockType(ado::adLockOptimistic);
                        rs->setCursorType(ado::adOpenKeyset);
                    } else {
                        rs->setLockType(m_mrec->LockType());
                        rs->setCursorType(m_mrec->CursorType());
                    }
                    // The rows of one screen and the one after it are read at once: a new order or filter
                    // finds that many first.
                    rs->setCacheSize(std::max(1, m_rows.Lines() + 1));
                    // Kept until the new one is open: a requery the user stops binds it again.
                    const std::shared_ptr<ado::Recordset> before = m_mrec;
                    // A new order or filter of the same table: what the open before read of the table
                    // (its key, its columns' descriptions) serves again where nothing changed it since.
                    if (before)
                        rs->reuseTableFactsOf(*before);
                    if (m_mrec)
                        disconnect(m_mrec.get(), nullptr, this, nullptr);
                    m_mrec.reset();
                    const auto open = [&] {
                        rs->Open(Variant(m_strRecordSource), m_cnnConnection, ado::adOpenUnspecified,
                                 ado::adLockUnspecified, ado::adAsyncFetch);
                    };
                    m_opening = rs;
                    m_openingStopped = false;
                    if (goPast("a source that does not open is refused below with its reason", open)) {
                        if (!m_openingStopped && !bookmarkable(*rs) &&
                            rs->CursorLocation() == ado::adUseServer) {
                            goPastAndClear(
                                "the server cursor without bookmarks is let go for a client cursor",
                                [&] { rs->Close(); });
                            rs->setCursorLocation(ado::adUseClient);
                            goPast("a source that does not open is refused below with its reason", open);
                        }
                        if (!Err() && !m_openingStopped && !bookmarkable(*rs))
                            Err().set(ComError(errNoBookmarks,
                                               basLocale::LoadLocaleString(2703) + crlf + m_strRecordSource,
                                               basPimGrid::ProductName()));
                    }
                    m_opening.reset();
                    if (std::exchange(m_openingStopped, false)) {
                        // Stopped by the user (also when the engine had answered just before): nothing of
                        // the new order or filter is taken.
                        Err().Clear();
                        discard(rs);
                        KeepRecordsetBefore(before);
                        restore();
                        ado::raiseAdo(ado::err::OperationCancelled, basPimGrid::ProductName());
                    }
                    if (!Err()) {
                        goPast("a recordset that cannot be bound fails the requery below with its error",
                               [&] { BindRecordset(rs, false); });
                        if (before && before.use_count() == 1)
                            new LetGoAfterPaint(before, this);
                    } else {
                        const QString description = Err().Description;
                        Err().Clear();
                        // Nothing of the refused source or of the one before stays behind.
                        discard(rs);
                        m_recPaint.reset();
                        ForgetRows();
                        m_mColumns->RebuildLookups();
                        Err().Clear();
                        restore();
                        throw ComError(errCannotOpen,
                                       basLocale::LoadLocaleString(2701) + crlf + m_strRecordSource + crlf +
                                           crlf + description,
                                       basPimGrid::ProductName());
                    }
                } else {
                    if (m_mrec)
                        goPast("a recordset with no fetch running has nothing to stop",
                               [&] { m_mrec->Cancel(); });
                    goPast("a record left before the requery has no edit to undo",
                           [&] { CancelRecordUpdate(); });
                    if (m_recPaint) {
                        discard(m_recPaint);
                        m_recPaint.reset();
                    }
                    m_mColumns->RebuildLookups();
                    Err().Clear();
                    if (!goPastAndClear("a recordset that cannot be queried again is bound again or opened "
                                        "again below",
                                        [&] {
                                            if (!m_mrec)
                                                raiseError(vbErr::ObjectVariableNotSet);
                                            m_mrec->Requery(ado::adAsyncFetch);
                                        })) {
                        if (!m_mrec || !m_mrec->ActiveConnection()) {
                            // A recordset of a data source is bound again through its data member.
                            const Variant source = m_objDataSource;
                            goPast("a data source let go leaves nothing bound, and is bound again below",
                                   [&] { setDataSource(Variant::nothing()); });
                            goPast("a data member that cannot be bound again fails the requery below",
                                   [&] { setDataSource(source); });
                        } else if (!goPastAndClear("a source that does not open again is thrown below", [&] {
                                       m_mrec->Open(Variant::missing(), nullptr, ado::adOpenUnspecified,
                                                    ado::adLockUnspecified, ado::adAsyncFetch);
                                   })) {
                            restore();
                            throw ComError(errCannotOpen,
                                           basLocale::LoadLocaleString(2701) + crlf + oldSource,
                                           basPimGrid::ProductName());
                        }
                    }
                    goPast("a recordset that cannot be bound again fails the requery below with its error",
                           [&] { BindRecordset(m_mrec, false); });
                }
            }
            result = Err().Number;
            // An unchanged source keeps the position the user had.
            if (result == 0 && m_mrec && m_mrec->Source() == oldSource)
                SaveOrRestoreGridPosition(true);
            Screen::setMousePointer(pointer);
        }
        const ComError failure = Err().toComError();
        if (!m_record.Bound()) {
            bool ok = result == 0;
            emit AfterRequery(ok);
        }
        SetCellEditorActive(true);
        if (!m_mrec || !(m_mrec->State() & ado::adStateFetching))
            ShowFetchProgress(0);
        if (result != 0) {
            SetCellEditorActive(editorOnEntry);
            Err().Clear();
            throw ComError(failure.number());
        }
        UpdateToolbar(false);
    } else if (mode == 3) {
        if (!Dirty()) {
            goPast("a record without changes whose values cannot be read now is read at the next "
                   "activation",
                   [&] { LoadCurrentValues(); });
            if (CellEditorVisible())
                goPast("an editor that cannot take the new value is set up afresh at the next cell; the "
                       "grid's cell shows the value",
                       [&] { ShowActiveValueInEditor(); });
        }
        goPast("rows that cannot be painted now are painted at the next fill",
               [&] { FillGrid(Variant(false)); });
    } else if (mode == Redraw) {
        if (width() > 0 && height() > 0)
            update();
        else
            goPast("a control without a size is painted when it is first shown", [&] { firstPaint(); });
    }

    if (mode == WithRecordSource || mode == DataOfRow || mode == 3) {
        if (SafeEditMode() == 0 && mode == DataOfRow)
            goPast("a record that cannot be read again was offered a retry in ResyncRecord; it keeps the "
                   "values shown",
                   [&] { ResyncRecord(); });
        for (const std::shared_ptr<Column> &c : m_mColumns->items())
            c->CloseForeignRecordset();
    }
    if (!m_mrec || !(m_mrec->State() & ado::adStateFetching))
        ShowFetchProgress(0);
    Err().Clear();
    SetCellEditorActive(editorOnEntry);
}
