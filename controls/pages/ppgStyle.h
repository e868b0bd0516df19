#pragma once
// The table control's "Style" page: which axes the user may resize, which axes follow the control's
// contents and its parent form, which edits the control allows, and the form view's layout.

#include "PropertyPage.h"

#include <map>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class tbv;

class ppgStyle : public PropertyPage
{
    Q_OBJECT

public:
    explicit ppgStyle(QWidget *parent = nullptr);

    void SelectionChanged() override;
    void ApplyChanges() override;

    // The explanation shown for a form layout, empty for one the page does not offer.
    static QString FormLayoutTip(int index);

    // The boxes by the bit they stand for, the options by their form-layout value.
    std::map<int, QCheckBox *> chkAllowCellResizing, chkAutoResize, chkSizeParent, chkUpdatability;
    std::map<int, QRadioButton *> optFormLayout;
    QLabel *lblFormLayoutTip = nullptr;
    QPushButton *cmdAbout = nullptr;
    int formLayoutChoice() const { return m_formLayout; }

private:
    tbv *edited() const;
    void optFormLayout_Click(int index);

    QButtonGroup *m_layoutGroup = nullptr;
    int m_formLayout = 0;
};
