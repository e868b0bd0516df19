#pragma once
// The multiple-document parent: a form whose client area holds child forms. Child forms are forms
// given this parent before they are shown. The parent keeps the window list of a menu and arranges its
// children; closing it asks every child first.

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

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void onSubWindowActivated(QMdiSubWindow *sub);
    void rebuildWindowList();

    QMdiArea *m_area;
    QPointer<Form> m_lastActive;
    QPointer<MenuItem> m_windowList;
    QList<QAction *> m_windowListActions;
};
