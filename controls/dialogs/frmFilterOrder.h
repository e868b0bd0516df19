#pragma once
// The filter and order dialog of the table control: the condition the control adds to its record
// source and the sort list that replaces the source's own, each in a text field that the word bar
// fills. OK hands both texts to the control and requeries it once; Cancel and the close box change
// nothing. The table control makes one dialog at its first "Filter" and shows it modally through Init.

#include "Form.h"

#include <QPointer>

class DialogHost;
class QPushButton;
class RecordNavigation;
class QWidget;
class WordBar;
class tbt;
class txt;
class wct;

class frmFilterOrder : public Form
{
    Q_OBJECT
public:
    explicit frmFilterOrder(QWidget *parent = nullptr);
    ~frmFilterOrder() override;

    // Loads the owner's Filter and OrderBy (its own sort list when OrderBy is empty), rebuilds the word
    // bar and shows the dialog modally; returns when the dialog is hidden or unloaded. The owner is the
    // table control, or any window that offers RecordNavigation and DialogHost.
    void Init(QObject *owner);
    // The owner the dialog serves while it is open; nullptr once closed.
    QObject *Owner() const;

    txt *txtFilter = nullptr;
    tbt *tbtFilter = nullptr;
    txt *txtOrder = nullptr;
    tbt *tbtOrder = nullptr;
    QWidget *pic1 = nullptr;
    wct *tbrWords = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    tbt *tbtGrip = nullptr;
    WordBar *words = nullptr;

public slots:
    void cmdOk_Click();
    void cmdCancel_Click();
    void tbtFilter_Click();
    void tbtOrder_Click();

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_KeyDown(int &keyCode, int shift) override;
    void hideEvent(QHideEvent *e) override;

private:
    // The filter and order asked for have been applied, or failed: the dialog closes, or shows why.
    void FilterAndOrderApplied(bool ok);
    DialogHost *host() const;
    // While the owner applies the texts, the dialog is out of the way: a modal window would keep the
    // program's menus and other windows from the user while the engine works. Init goes on waiting; the
    // dialog comes back when the texts need correcting or the user stopped the work.
    void StepAside();
    void ComeBack();

    // The dialog is hidden while its owner applies the texts.
    bool m_aside = false;
    // The owner has answered the last OK.
    bool m_answered = false;

    QPointer<QObject> m_owner;
    // The field the word bar inserts into: the one that had the focus last.
    QPointer<txt> m_lastField;
};
