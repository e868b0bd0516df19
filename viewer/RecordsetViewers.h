#pragma once
// The windows of a recordset and of one of its fields.

#include "ViewerForm.h"

#include <QPixmap>
#include <QPointer>

#include <memory>

class FlexGrid;
class PropertyBox;
class QCheckBox;
class QLineEdit;

namespace ado {
class Field;
class Recordset;
} // namespace ado

class frmViewRec : public ViewerForm
{
    Q_OBJECT
public:
    frmViewRec();

    std::shared_ptr<ado::Recordset> Recordset;

    void setObject(const Variant &object) override;
    void Draw() override;

    PropertyBox *txtActiveCommand;
    QPushButton *chkConView;
    QPushButton *chkCmdView;
    QPushButton *chkFldView;
    FlexGrid *fgdFields;
    FlexGrid *fgdProperties;
    // The first picture of the window's image list: the mark of a key column.
    QPixmap keyPicture;
    QPointer<ViewerForm> connectionViewer;
    QPointer<ViewerForm> commandViewer;
    QPointer<ViewerForm> fieldViewer;

public slots:
    void chkConView_Click();
    void chkCmdView_Click();
    // The field toggle's action; a click in the fields grid repeats it while the toggle is on.
    void chkFldView_Click();
    void fgdFields_Click();
};

class frmViewFld : public ViewerForm
{
    Q_OBJECT
public:
    frmViewFld();

    std::shared_ptr<ado::Field> Field;

    void setObject(const Variant &object) override;
    void Draw() override;

    AttributeBox *Frame1;
    QLineEdit *txtAttributes;
    // Box i stands for the attribute bit 2 to the power i.
    QCheckBox *chkProp[16];
    FlexGrid *fgdProperties;
};
