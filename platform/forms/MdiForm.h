#pragma once
// The multiple-document parent: a form whose client area holds child forms. Child forms are forms
// given this parent before they are shown. The parent keeps the window list of a menu and arranges its
// children; closing it asks every child first.
//
// The parent remembers the order in which the user worked in its children. When it becomes active again
// (a dialog or another window closed) and when the active child hides, the activation goes to the child
// the user worked in last, never to the child that happens to come next in the toolkit's own order.

#include "Form.h"

class QMdiArea;
class QMdiSubWindow;

constexpr int vbCascade = 0;
constexpr int vbTileHorizontal = 1;
constexpr int vbTileVertical = 2;
constexpr int vbArrangeIcons = 3;

class MdiForm : public Form
{
    Q_OBJECT
public:
    explicit MdiForm(QWidget *parent = nullptr);
    ~MdiForm() override;

    QMdiArea *mdiArea() const { return m_area; }
    // The child that is active, or nullptr.
    Form *ActiveForm() const;
    // Visible and hidden children, in the order they were first shown.
    QList<Form *> children() const;
    void Arrange(int arrangement);
    // The menu whose end lists the child windows, the active one checked.
    void setWindowListMenu(MenuItem *menu);
    // The shown child the user worked in last, leaving out `except`; nullptr when there is none.
    Form *LastWorkedChild(const Form *except = nullptr) const;
    // Makes that child active, the focus in it where the user left it (or on its first control that takes
    // the focus); false when there is no such child.
    bool ActivateLastWorkedChild(const Form *except = nullptr);
    // The caption as it stands without the progress of any work written into it (the program's own and
    // its maximized front child's, where the window adds that): work in progress writes its figures after
    // it and puts it back when done.
    virtual QString settledTitle() const { return Caption(); }

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // A child's Activate and Deactivate tell that the child in front changed among the children; the
    // activation leaving the area for a while is no such change.
    void onSubWindowActivated(QMdiSubWindow *sub);
    // The child is still shown among the children, so it is still the one in front.
    bool stillInFront(const Form *f) const;
    // After the main window became active again: the focus the toolkit gives back lands in the child
    // the user worked in last.
    void returnToLastWorkedChild();
    void rebuildWindowList();

    QMdiArea *m_area;
    QPointer<Form> m_lastActive;
    // The children in the order the user last worked in them, the latest first.
    QList<QPointer<Form>> m_worked;
    QPointer<MenuItem> m_windowList;
    QList<QAction *> m_windowListActions;
};
