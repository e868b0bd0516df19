#pragma once
// The windows that start from a host's design objects: the data environment viewer lists the
// connections, commands and recordsets of a data environment; the forms viewer walks a host's forms, a
// form's controls and the data objects a control exposes. Both reach their objects late-bound, by name.

#include "ViewerForm.h"

#include <QPointer>

#include <vector>

class Form;
class QLabel;
class QListWidget;
class StatusBar;

class frmViewDe : public ViewerForm
{
    Q_OBJECT
public:
    frmViewDe();

    Variant DataEnvironment;

    void setObject(const Variant &object) override;
    void Draw() override;

    QListWidget *lstCon;
    QListWidget *lstCmd;
    QListWidget *lstRec;
    QPushButton *chkConView;
    QPushButton *chkCmdView;
    QPushButton *chkRecView;
    StatusBar *StatusBar1;
    QPointer<ViewerForm> connectionViewer;
    QPointer<ViewerForm> commandViewer;
    QPointer<ViewerForm> recordsetViewer;

public slots:
    void lstCon_Click();
    void lstCmd_Click();
    void lstRec_Click();

protected:
    void Form_Resize() override;

private:
    // The object of a list's selected entry: connections and recordsets by position, commands by name.
    Variant selectedObject(QListWidget *list, const char *collection, bool byName) const;
    void click(QListWidget *list, const char *collection, bool byName, QPushButton *toggle,
               QPointer<ViewerForm> &ref, int kind);
    void toggle(QListWidget *list, const char *collection, bool byName, QPushButton *toggle,
                QPointer<ViewerForm> &ref, int kind);
    QLabel *m_labels[3];
};

class frmViewFrms : public ViewerForm
{
    Q_OBJECT
public:
    frmViewFrms();

    Variant Forms;

    void setObject(const Variant &object) override;
    void Draw() override;

    QListWidget *cboFrm;
    QListWidget *cboCtl;
    QListWidget *cboPrp;
    QPushButton *chkRecView;
    // The one sub-viewer, of whatever class the entry shown last needed.
    QPointer<ViewerForm> subViewer;

public slots:
    void cboFrm_Click();
    void cboCtl_Click();
    void cboPrp_Click();
    void chkRecView_Click();

private:
    void showSelectedEntry();

    std::vector<QPointer<QObject>> m_forms; // the entries of cboFrm
    QPointer<QObject> m_form;
    QPointer<QObject> m_control;
};

// The controls of a form, in its order: the controls it hosts, then its other named widgets.
std::vector<QObject *> formControls(QObject *form);
// A member of a control read by name: the name the form knows it by, else the control's own property,
// else the property its host keeps for it.
Variant controlMember(QObject *control, const QString &name);
