// Refresh: opening or re-reading the record source between BeforeRequery and AfterRequery, and the
// errors that report a source the control cannot use.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "LongWork.h"
#include "Recordset.h"
#include "Screen.h"
#include "basLocale.h"
#include "basPimGridError.h"

#include <optional>

namespace {

constexpr int32_t errNoConnection = int32_t(0x80040208u);
constexpr int32_t errCannotOpen = int32_t(0x80040209u);
constexpr int32_t errNoBookmarks = int32_t(0x8004020Au);

const QString crlf = QStringLiteral("\r\n");

bool bookmarkable(ado::Recordset &rs)
{
    bool yes = false;
    resumeNext([&] {
        const Variant v = rs.Properties().Item(QStringLiteral("Bookmarkable")).Value();
        yes = v.vt() == vbBoolean && v.boolValue();
    });
    return yes;
}

// A recordset the control refuses: its fetch stops and it closes.
void discard(const std::shared_ptr<ado::Recordset> &rs)
{
    resumeNext([&] { rs->Cancel(); });
    resumeNext([&] {
        if (rs->State() != ado::adStateClosed)
            rs->Close();
    });
}

} // namespace

void tbv::Refresh(int mode)
{
    // A requery is long work: refused (3711) when called from inside another one's wait.
    std::optional<LongWork::Scope> work;
    if (mode == WithRecordSource)
        work.emplace(*m_longWork, LongWork::Requery);
    const bool editorOnEntry = IsCellEditing();
    if (mode != Redraw)
        resumeNext([&] { CancelRecordUpdate(); });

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
        m_varRecordCount = Variant();
        m_fBound = false;
        emit BeforeRequery(cancel);
        int32_t result = 0;
        if (!cancel) {
            m_fKeepRecordCount = !m_varRecordCount.isEmpty();
            Err().Clear();
            SaveOrRestoreGridPosition(false);
            m_intLastGridRowLeft = 0;
            pointer = Screen::MousePointer();
            Screen::setMousePointer(Screen::vbHourglass);
            QString oldSource;
            if (!Err()) {
                if (m_mrec)
                    resumeNext([&] { oldSource = m_mrec->Source(); });
                Err().Clear();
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
                    resumeNext([&] { BindRecordset(clone, false); });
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
                    if (m_mrec)
                        disconnect(m_mrec.get(), nullptr, this, nullptr);
                    m_mrec.reset();
                    const auto open = [&] {
                        rs->Open(Variant(m_strRecordSource), m_cnnConnection, ado::adOpenUnspecified,
                                 ado::adLockUnspecified, ado::adAsyncFetch);
                    };
                    if (resumeNext(open)) {
                        if (!bookmarkable(*rs) && rs->CursorLocation() == ado::adUseServer) {
                            resumeNext([&] { rs->Close(); });
                            Err().Clear();
                            rs->setCursorLocation(ado::adUseClient);
                            resumeNext(open);
                        }
                        if (!Err() && !bookmarkable(*rs))
                            Err().set(ComError(errNoBookmarks,
                                               basLocale::LoadLocaleString(2703) + crlf + m_strRecordSource,
                                               basPimGrid::ProductName()));
                    }
                    if (!Err()) {
                        resumeNext([&] { BindRecordset(rs, false); });
                    } else {
                        const QString description = Err().Description;
                        Err().Clear();
                        // Nothing of the refused source or of the one before stays behind.
                        discard(rs);
                        m_recPaint.reset();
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
                        resumeNext([&] { m_mrec->Cancel(); });
                    resumeNext([&] { CancelRecordUpdate(); });
                    if (m_recPaint) {
                        discard(m_recPaint);
                        m_recPaint.reset();
                    }
                    m_mColumns->RebuildLookups();
                    Err().Clear();
                    if (!resumeNext([&] {
                            if (!m_mrec)
                                raiseError(vbErr::ObjectVariableNotSet);
                            m_mrec->Requery(ado::adAsyncFetch);
                        })) {
                        Err().Clear();
                        if (!m_mrec || !m_mrec->ActiveConnection()) {
                            // A recordset of a data source is bound again through its data member.
                            const Variant source = m_objDataSource;
                            resumeNext([&] { setDataSource(Variant::nothing()); });
                            resumeNext([&] { setDataSource(source); });
                        } else if (!resumeNext([&] {
                                       m_mrec->Open(Variant::missing(), nullptr, ado::adOpenUnspecified,
                                                    ado::adLockUnspecified, ado::adAsyncFetch);
                                   })) {
                            Err().Clear();
                            restore();
                            throw ComError(errCannotOpen,
                                           basLocale::LoadLocaleString(2701) + crlf + oldSource,
                                           basPimGrid::ProductName());
                        }
                    }
                    resumeNext([&] { BindRecordset(m_mrec, false); });
                }
            }
            result = Err().Number;
            // An unchanged source keeps the position the user had.
            if (result == 0 && m_mrec && m_mrec->Source() == oldSource)
                SaveOrRestoreGridPosition(true);
            Screen::setMousePointer(pointer);
        }
        const ComError failure = Err().toComError();
        if (!m_fBound) {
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
            resumeNext([&] { LoadCurrentValues(); });
            // The cell editor is the editing's; it takes the active column's display value when it
            // opens again.
        }
        resumeNext([&] { FillGrid(Variant(false)); });
    } else if (mode == Redraw) {
        if (width() > 0 && height() > 0)
            update();
        else
            resumeNext([&] { firstPaint(); });
    }

    if (mode == WithRecordSource || mode == DataOfRow || mode == 3) {
        if (SafeEditMode() == 0 && mode == DataOfRow)
            resumeNext([&] { ResyncRecord(); });
        for (const std::shared_ptr<Column> &c : m_mColumns->items())
            c->CloseForeignRecordset();
    }
    if (!m_mrec || !(m_mrec->State() & ado::adStateFetching))
        ShowFetchProgress(0);
    Err().Clear();
    SetCellEditorActive(editorOnEntry);
}
