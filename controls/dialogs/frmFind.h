#pragma once
// The find dialog of the table control: the user types a criterion (a field, an operator and a value,
// helped by the word bar) and finds the first, previous, next or last matching record, which becomes
// the control's active record. The table control makes one dialog at its first "Find", keeps it for its
// own lifetime and shows it modally through Init; closing only hides it, so the criterion stays.

#include "Form.h"

#include <QPointer>

#include <array>

class DialogHost;
class QPushButton;
class RecordNavigation;
class QWidget;
class WordBar;
class tbt;
class txt;
class wct;

class frmFind : public Form
{
    Q_OBJECT
public:
    explicit frmFind(QWidget *parent = nullptr);
    ~frmFind() override;

    // Binds the dialog to its owner (the table control, or any window that offers RecordNavigation and
    // DialogHost), rebuilds the word bar from its recordset and shows the dialog modally; returns when
    // the dialog is hidden again.
    void Init(QObject *owner);
    // Empties the criterion; the table control calls it when it takes a new record source.
    void ClearText();
    // The owner the dialog serves while it is open; nullptr once closed.
    QObject *Owner() const;

    txt *txtFind = nullptr;
    tbt *tbtDelete = nullptr;
    QWidget *pic1 = nullptr;
    wct *tbrWords = nullptr;
    std::array<tbt *, 4> cmdFind{}; // first, previous, next, last
    QPushButton *cmdClose = nullptr;
    tbt *tbtGrip = nullptr;
    WordBar *words = nullptr;

public slots:
    // 0 first, 1 previous, 2 next, 3 last.
    void cmdFind_Click(int index);
    void tbtDelete_Click();
    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;
    void Form_KeyDown(int &keyCode, int shift) override;

private:
    // The search asked for has ended: "Not found", or the error the owner met, is shown.
    void SearchEnded(bool found);
    // The owner's records and host side; valid while m_owner is.
    RecordNavigation *records() const;
    DialogHost *host() const;

    QPointer<QObject> m_owner;
};
