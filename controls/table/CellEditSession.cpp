/*
 * Holds the flags, texts and widget pointers of one cell edit, which the table control's handlers
 * set and query. Some answers use up what they report: the owed exit event and a popup's closing
 * are each told once and then forgotten. The pointers are guarded, so a destroyed editor or popup
 * reads as absent.
 */
#include "CellEditSession.h"

#include "Extender.h"
#include "frmLstPopup.h"
#include "frmTxtZoom.h"
#include "txt.h"

Extender *CellEditSession::Editor() const
{
    return m_editor;
}

void CellEditSession::setEditor(Extender *editor)
{
    m_editor = editor;
}

frmLstPopup *CellEditSession::ListPopup() const
{
    return m_listPopup;
}

void CellEditSession::setListPopup(frmLstPopup *popup)
{
    m_listPopup = popup;
}

frmTxtZoom *CellEditSession::ZoomBox() const
{
    return m_zoomBox;
}

void CellEditSession::setZoomBox(frmTxtZoom *box)
{
    m_zoomBox = box;
}

txt *CellEditSession::EditorField() const
{
    return m_editor ? qobject_cast<txt *>(m_editor->object()) : nullptr;
}

bool CellEditSession::EditorVisible() const
{
    return m_editor && m_editor->Visible();
}

void CellEditSession::Open(bool checkCellEditable)
{
    m_checkCellEditable = checkCellEditable;
    m_editing = true;
}

void CellEditSession::BeginValue(const Variant &entryValue, bool editsDisplayValue)
{
    m_entryValue = entryValue;
    m_editsDisplayValue = editsDisplayValue;
    // What the last cell's keys left says nothing about this cell: its first key is looked up.
    m_lastTyped.clear();
}

bool CellEditSession::Close()
{
    m_checkCellEditable = false;
    m_editing = false;
    // The debt is cleared as it is read, so a second Close answers false. It does not depend on
    // Open: an entry announced but never opened still owes its exit event.
    const bool due = m_exitEventDue;
    m_exitEventDue = false;
    return due;
}

bool CellEditSession::TypedAnew(const QString &typed)
{
    // With "ab" kept, "abc" answers true and a second "abc" false. Empty text answers false but is
    // kept, so "abc" typed after clearing is looked up again.
    const bool anew = !typed.isEmpty() && typed != m_lastTyped;
    m_lastTyped = typed;
    return anew;
}

bool CellEditSession::ListPopupOpen() const
{
    return m_listPopup && m_listPopup->isVisible();
}

bool CellEditSession::ZoomBoxOpen() const
{
    return m_zoomBox && m_zoomBox->isVisible();
}

bool CellEditSession::TakePopupClosed()
{
    const bool closed = m_popupClosed;
    m_popupClosed = false;
    return closed;
}

bool CellEditSession::FirstReadOnlyNotice(const void *source)
{
    // Only the latest source is remembered, by its address.
    if (!source || source == m_readOnlyTold)
        return false;
    m_readOnlyTold = source;
    return true;
}
