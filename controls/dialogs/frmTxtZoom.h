#pragma once
// The zoom box: a small sizable tool window below the table control's current cell that shows the
// cell's text in a multi-line box. Every change the user makes goes straight into the active column;
// the box closes on Esc, F4, a click outside it or when it loses the focus, and then tells the table
// control through PopupClosed.

#include "PopupSupport.h"
#include "Variant.h"

class QPlainTextEdit;

class frmTxtZoom : public popupSupport::PopupForm
{
    Q_OBJECT
public:
    // The box's client area when it opens, in twips.
    static constexpr double designWidth = 3135;
    static constexpr double designHeight = 1755;

    explicit frmTxtZoom(QWidget *parent = nullptr);
    ~frmTxtZoom() override;

    // Opens the box below the owner's current cell with the value's text (Null as nothing). The owner
    // offers DialogHost; what the user types goes into its active column.
    void Init(QObject *owner, const Variant &varValue);
    // Closes the box: unhooks it and returns it to its design size; the next Init opens it afresh.
    void Done() override;

    QPlainTextEdit *txt1 = nullptr;

protected:
    void Form_Load() override;

private:
    void txt1_Change();

    // Set while Init fills the box, so that opening writes nothing into the column.
    bool m_fFilling = false;
};
