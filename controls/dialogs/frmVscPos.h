#pragma once
// The record-position box: a small borderless box beside the table control's record scroller in which
// the user types a record number. Enter on a number ends the input as confirmed, Esc, Ctrl+G or moving
// the focus away end it without; either way the box raises DoneEvent and the table control, which owns
// the box, reads the flag and the number, moves, and calls Done.

#include "Form.h"
#include "Variant.h"

class QLineEdit;

class frmVscPos : public Form
{
    Q_OBJECT
public:
    explicit frmVscPos(QWidget *parent = nullptr);
    ~frmVscPos() override;

    // True once the user confirmed a number with Enter. The box never clears it: the table control sets
    // it to false before it shows the box.
    bool fEntered = false;

    // The typed text when the run time takes it for a number, else Empty.
    Variant Value() const;
    // Shows the value as text; Null shows nothing.
    void setValue(const Variant &value);
    // Removes the focus hook and unloads the box.
    void Done();

    // The box's window, which the table control makes a child of its own and places.
    Hwnd hWnd() const { return Form::hWnd(); }

    QLineEdit *txtVscPos = nullptr;

signals:
    // The input has ended, confirmed (fEntered) or not.
    void DoneEvent();

protected:
    void Form_Load() override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Key code plus Shift state × 65536, as the handler compares keys.
    void txtVscPos_KeyDown(int keyCode, int shift, bool &consumed);
    bool m_hooked = false;
};
