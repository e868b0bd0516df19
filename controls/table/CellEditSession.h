#pragma once
// The state of editing one grid cell: the editor laid over the cell, the lookup list and zoom box beside
// it, and the flags that say where the edit stands. The table control opens and closes the edit; this
// object holds no widget of its own and answers what the control's handlers ask, so that every flag of
// the edit has one owner.
//
// The edit's course: BeforeCellEditorEnter is raised (`AnnounceEntry`, one AfterCellEditorExit is owed
// from then on, whatever the host answers), the cell counts as edited (`Open`; a check-box cell with the
// right to step it, or a text cell whose value `BeginValue` notes), and `Close` ends it, telling once
// whether the owed AfterCellEditorExit is to be raised now.

#include "Variant.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QString>

class Extender;
class frmLstPopup;
class frmTxtZoom;
class txt;

class CellEditSession
{
public:
    // ---- the editor ----
    // The cell editor's extender (made once, on the first cell edit), or nullptr.
    Extender *Editor() const;
    void setEditor(Extender *editor);
    // The editor's text field, or nullptr.
    txt *EditorField() const;
    bool EditorVisible() const;

    // ---- opening and closing ----
    // BeforeCellEditorEnter is raised now: from here one AfterCellEditorExit is owed.
    void AnnounceEntry() { m_exitEventDue = true; }
    // The cell counts as edited; `checkCellEditable` when it is a check-box cell the user may step.
    void Open(bool checkCellEditable);
    // The text edit's start: what the cell held, and whether the editor shows a lookup column's display
    // value (written back through the column's display side) rather than its value. Type-ahead starts
    // afresh.
    void BeginValue(const Variant &entryValue, bool editsDisplayValue);
    // Ends the edit. True, once, when the AfterCellEditorExit owed since AnnounceEntry is to be raised.
    [[nodiscard]] bool Close();
    bool Editing() const { return m_editing; }
    bool ExitEventDue() const { return m_exitEventDue; }
    // The active cell is a check-box cell whose column may be written: a click or the space bar steps it.
    bool CheckCellEditable() const { return m_checkCellEditable; }
    // What the cell held when its edit began: the record goes back to it while the typed text does not
    // read whole or the field refuses it.
    const Variant &EntryValue() const { return m_entryValue; }
    bool EditsDisplayValue() const { return m_editsDisplayValue; }

    // ---- values on their way from the editor ----
    // While one lives, what reaches the column comes from the editor (or a field control): the column
    // does not show it back in the editor, and a refusal goes to the writer rather than to the user.
    // Nested writers keep the outer one's state, also when a write throws.
    class EditorWrite : QScopedValueRollback<bool>
    {
    public:
        explicit EditorWrite(CellEditSession &session)
            : QScopedValueRollback<bool>(session.m_writingFromEditor, true)
        {
        }
    };
    bool WritingFromEditor() const { return m_writingFromEditor; }

    // ---- type-ahead in lookup columns ----
    // The editor's text after a key: true when it is worth a look-up (not empty, not what the last key
    // left). The text is kept for the next key.
    bool TypedAnew(const QString &typed);
    // The text the cell opened with: a key that leaves it as it was (Ctrl+A, an arrow) looks nothing up,
    // so it neither completes nor takes away the person's selection.
    void OpenedWithText(const QString &text) { m_lastTyped = text; }

    // ---- the popups ----
    // Made on first use and kept; they go with the table control.
    frmLstPopup *ListPopup() const;
    void setListPopup(frmLstPopup *popup);
    frmTxtZoom *ZoomBox() const;
    void setZoomBox(frmTxtZoom *box);
    bool ListPopupOpen() const;
    bool ZoomBoxOpen() const;
    // A popup closed and gave the focus back: the next focus entry into the control is its return, not
    // the user's, and is skipped (once).
    void NotePopupClosed() { m_popupClosed = true; }
    bool TakePopupClosed();

    // ---- telling the user ----
    // True the first time for a source: the user typing into a cell that takes nothing is told why once
    // for each source, not at every key.
    bool FirstReadOnlyNotice(const void *source);

private:
    QPointer<Extender> m_editor;
    QPointer<frmLstPopup> m_listPopup;
    QPointer<frmTxtZoom> m_zoomBox;
    Variant m_entryValue;
    QString m_lastTyped;
    const void *m_readOnlyTold = nullptr;
    bool m_editing = false;
    bool m_exitEventDue = false;
    bool m_checkCellEditable = false;
    bool m_editsDisplayValue = false;
    bool m_writingFromEditor = false;
    bool m_popupClosed = false;
};
