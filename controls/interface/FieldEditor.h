#pragma once
// The editing side shared by every field control and the table control's cell editor, beneath the
// joining contract _IFtbControl (Register, Value in and out of the column). What the table control and
// its keyboard handling ask of whichever editor shows a value:
//   - FieldEditor: the value held in the column's type, Null versus empty, whether the user changed
//     it, and handing a change to the joined column;
//   - FieldTextEditor, for editors with text (txt, the cell editor, cbo's edit portion): reading the
//     typed text, refusing text that cannot be read, and the caret at the edges of the text.
//
// The controls list the interfaces in Q_INTERFACES beside _IFtbControl, so the table control takes
// them from a control it made by ProgID with qobject_cast. Their events are the controls' signals:
//   Change()                                   a changed value was committed (not on every keystroke)
//   InputChange()                              the input's text changed (the cell editor writes it through)
//   KeyDown(int16_t &KeyCode, int16_t &Shift)  a key before the input handles it; KeyCode 0 swallows it

#include "Variant.h"

#include <QMdiSubWindow>
#include <QString>
#include <QWidget>
#include <QtPlugin>

#include <cstdint>

class FieldEditor
{
public:
    virtual ~FieldEditor() = default;

    // The variant type the value is held in (from the column's field); setting it converts the value
    // held. 8209 is a byte array (a binary value).
    virtual int32_t VarType() const = 0;
    virtual void setVarType(int32_t varType) = 0;
    // Whether Null may be stored; an empty entry reads as Null only when it may.
    virtual bool NullAllowed() const = 0;
    virtual void setNullAllowed(bool allowed) = 0;
    virtual bool Locked() const = 0;
    virtual void setLocked(bool locked) = 0;

    // The value undo returns to; the table control sets it when an edit of the record's value begins.
    virtual void SetOriginalValue(const Variant &v) = 0;
    // Stores a value converted to VarType (a value that does not convert becomes Null). A Null while
    // nulls are not allowed and the original value is not Null raises error 13 and keeps the value.
    virtual void SetValue(const Variant &v) = 0;
    // The user changed the value since the control last showed one it was given.
    virtual bool ValueChanged() const = 0;
    // Hands a changed value to the joined column (Column.Dirty) and raises Change; a column that
    // refuses it keeps the commit pending for the next one.
    virtual void CommitValue() = 0;
};

class FieldTextEditor : public FieldEditor
{
public:
    // The text as the input shows it.
    virtual QString Text() const = 0;
    virtual int32_t SelStart() const = 0;
    virtual void setSelStart(int32_t start) = 0;
    virtual int32_t SelLength() const = 0;
    virtual void setSelLength(int32_t length) = 0;

    // The user typed since the control last set the text.
    virtual bool TextEdited() const = 0;
    // The text read by VarType and the data format. An empty text gives Empty, Null or the type's empty
    // value by what was last stored; a text that cannot be read raises error 4 whose description ends
    // with a line "Input: " and the text, "»" marking where reading failed.
    virtual Variant ParseText() = 0;
    // Refuses an edited text that cannot be read: Cancel keeps the focus in the input, the caret on the
    // faulty character, and the entry is refused (RefuseEntry). Runs before every commit and value read;
    // while a refusal is under way every validation refuses at once, without a second word.
    virtual void Validate(bool &Cancel) = 0;
    // Refuses the entry as it stands: a text that cannot be read, or a value its owner cannot take
    // (`why`, which the message names). The person is told once for the attempt to leave, after the
    // event that made it, what they typed and what the field expects; then they are back in the input
    // with their text. Nothing that the same attempt brings about tells again.
    virtual void RefuseEntry(const QString &why) = 0;
    // A refusal is under way: its message is still to come or open.
    virtual bool Refusing() const = 0;

    // Where the keyboard decides between moving the caret and moving to the next cell.
    bool CaretAtStart() const { return SelStart() == 0 && SelLength() == 0; }
    bool CaretAtEnd() const { return SelStart() == Text().size(); }
    bool AllSelected() const { return SelLength() >= Text().size(); }
};

// The form a widget is on: its MDI child window, else its own window. The focus going to another form
// (another window or MDI child, a menu, a popup, a box) is no attempt to leave a field or a cell: the
// entry waits there for the person to come back, and nothing is refused or asked meanwhile.
inline const QWidget *FieldFormOf(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<const QMdiSubWindow *>(w))
            return w;
    return nullptr;
}

#define FieldEditor_iid "fernquillTb2.FieldEditor/1.0"
Q_DECLARE_INTERFACE(FieldEditor, FieldEditor_iid)
#define FieldTextEditor_iid "fernquillTb2.FieldTextEditor/1.0"
Q_DECLARE_INTERFACE(FieldTextEditor, FieldTextEditor_iid)
