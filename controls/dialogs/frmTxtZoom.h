#pragma once
// The zoom box: a small sizable tool window below the table control's current cell that shows the
// cell's text in a multi-line box. Every change the user makes goes straight into the active column;
// the box closes on Esc, F4, a click outside it or when it loses the focus, and then tells the table
// control through PopupClosed.

#include "Form.h"
#include "Variant.h"
#include "tbv.h"

#include <QPointer>

class QPlainTextEdit;

class frmTxtZoom : public Form
{
    Q_OBJECT
public:
    // The box's client area when it opens, in twips.
    static constexpr double designWidth = 3135;
    static constexpr double designHeight = 1755;

    explicit frmTxtZoom(QWidget *parent = nullptr);
    ~frmTxtZoom() override;

    // Opens the box below the table control's current cell with the value's text (Null as nothing).
    void Init(tbv *owner, const Variant &varValue);
    // Closes the box: unhooks it and returns it to its design size; the next Init opens it afresh.
    void Done();
    // The table control's button was pressed while the box is open: the focus loss that follows leaves
    // the closing to the button.
    void SetClosing() { m_fClosing = true; }
    tbv *OwnerTbv() const { return m_owner; }

    QPlainTextEdit *txt1 = nullptr;

protected:
    void Form_Load() override;
    void Form_KeyDown(int &keyCode, int shift) override;

private:
    void txt1_Change();
    void txt1_KeyDown(int keyCode, int shift);
    void FocusLost();
    bool txt1_Event(QEvent *e);
    bool txt1_MouseEvent(QEvent *e);

    QPointer<tbv> m_owner;
    bool m_fClosing = false;
    // Set while Init fills the box, so that opening writes nothing into the column.
    bool m_fFilling = false;
};
