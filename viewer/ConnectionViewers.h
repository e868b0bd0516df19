#pragma once
// The windows of a connection: the connection viewer, the command viewer, and the schema viewer that a
// connection viewer opens to show the provider's schema rowsets.

#include "ViewerForm.h"

#include <QPointer>

#include <memory>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class StatusBar;

namespace ado {
class Command;
class Connection;
class Recordset;
} // namespace ado

class frmViewSchema;

class frmViewCon : public ViewerForm
{
    Q_OBJECT
public:
    frmViewCon();

    std::shared_ptr<ado::Connection> Connection;

    void setObject(const Variant &object) override;
    void Draw() override;

    AttributeBox *Frame1;
    QLineEdit *txtAttributes;
    QCheckBox *chkAbortRetaining;
    QCheckBox *chkCommitRetaining;
    QPushButton *chkCatView;
    QPushButton *cmdOpenSchema;
    FlexGrid *fgdErrors;
    FlexGrid *fgdProperties;
    // The toggle's catalog viewer and the window's own schema viewer.
    QPointer<ViewerForm> catalogViewer;
    QPointer<frmViewSchema> schemaViewer;

public slots:
    void chkCatView_Click();
    void cmdOpenSchema_Click();
};

class frmViewCmd : public ViewerForm
{
    Q_OBJECT
public:
    frmViewCmd();

    std::shared_ptr<ado::Command> Command;

    void setObject(const Variant &object) override;
    void Draw() override;

    QPushButton *chkConView;
    FlexGrid *fgdParameters;
    FlexGrid *fgdProperties;
    QPointer<ViewerForm> connectionViewer;

public slots:
    void chkConView_Click();
};

class frmViewSchema : public ViewerForm
{
    Q_OBJECT
public:
    frmViewSchema();

    std::shared_ptr<ado::Connection> Connection;

    QComboBox *cboSchema;
    FlexGrid *mfg1;
    StatusBar *StatusBar1;

public slots:
    // Opens the selected schema rowset and shows it; on a closed connection, offers to open it.
    void cboSchema_Click();

protected:
    void Form_Resize() override;

private:
    void fill(const std::shared_ptr<ado::Recordset> &rowset);
};
