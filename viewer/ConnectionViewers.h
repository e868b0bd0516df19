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
class StatementRun;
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

    // Whether a schema rowset is being read now.
    bool reading() const { return m_read != nullptr; }
    // Stops the read under way at the engine's next step (Esc and closing the window do too).
    void cancelRead();

public slots:
    // Opens the selected schema rowset and shows it; on a closed connection, offers to open it. The
    // read runs aside: the windows keep answering, the status bar says it reads, and Esc or closing
    // the window stops it (the grid then keeps what it showed).
    void cboSchema_Click();

protected:
    void Form_Resize() override;
    void Form_Unload(int &cancel) override;

private:
    void fill(const std::shared_ptr<ado::Recordset> &rowset);
    std::shared_ptr<ado::Recordset> readAside(int schema);

    ado::StatementRun *m_read = nullptr; // the read under way
    bool m_unloadAfterRead = false;      // the window was asked to close while it read
};
