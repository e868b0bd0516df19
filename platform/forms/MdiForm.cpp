#include "MdiForm.h"

#include "MenuItem.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>

#include <cmath>

MdiForm::MdiForm(QWidget *parent)
    : Form(parent)
{
    m_area = new QMdiArea(this);
    m_area->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_area);
    connect(m_area, &QMdiArea::subWindowActivated, this, &MdiForm::onSubWindowActivated);
    // Ctrl+F4 closes the child in front, as its close box does (the child asks and saves as it closes).
    auto *closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(closeChild, &QShortcut::activated, m_area, &QMdiArea::closeActiveSubWindow);
}

MdiForm::~MdiForm()
{
    // The base classes' destructors close and hide the children, which activates other child windows:
    // by then this is no MdiForm any more to hear of it.
    disconnect(m_area, nullptr, this, nullptr);
}

Form *MdiForm::ActiveForm() const
{
    QMdiSubWindow *sub = m_area->activeSubWindow();
    return sub ? qobject_cast<Form *>(sub->widget()) : nullptr;
}

QList<Form *> MdiForm::children() const
{
    QList<Form *> list;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder))
        if (auto *f = qobject_cast<Form *>(sub->widget()); f && !f->isUnloading())
            list.append(f);
    return list;
}

void MdiForm::Arrange(int arrangement)
{
    QList<QMdiSubWindow *> normal;
    QList<QMdiSubWindow *> minimized;
    for (QMdiSubWindow *sub : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible())
            continue;
        (sub->isMinimized() ? minimized : normal).append(sub);
    }
    const QRect area = m_area->viewport()->rect();
    switch (arrangement) {
    case vbCascade:
        m_area->cascadeSubWindows();
        return;
    case vbTileHorizontal:
    case vbTileVertical: {
        if (normal.isEmpty())
            return;
        // Horizontal tiling stacks the windows one above the other; vertical tiling sets them side by side.
        const int n = int(normal.size());
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow *sub = normal.at(i);
            sub->showNormal();
            if (arrangement == vbTileHorizontal) {
                const int h = area.height() / n;
                sub->setGeometry(0, i * h, area.width(), h);
            } else {
                const int w = area.width() / n;
                sub->setGeometry(i * w, 0, w, area.height());
            }
        }
        return;
    }
    case vbArrangeIcons: {
        int x = 0;
        for (QMdiSubWindow *sub : minimized) {
            const QSize s = sub->size();
            sub->move(x, area.height() - s.height());
            x += s.width();
        }
        return;
    }
    default:
        return;
    }
}

void MdiForm::setWindowListMenu(MenuItem *menu)
{
    m_windowList = menu;
    if (menu && menu->menu())
        connect(menu->menu(), &QMenu::aboutToShow, this, &MdiForm::rebuildWindowList);
}

void MdiForm::rebuildWindowList()
{
    if (!m_windowList || !m_windowList->menu())
        return;
    QMenu *m = m_windowList->menu();
    for (QAction *a : std::as_const(m_windowListActions)) {
        m->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<Form *> kids = children();
    Form *active = ActiveForm();
    // Windows of one caption (tables of one name on two connections) are told apart by their detail.
    QHash<QString, int> captions;
    for (Form *f : kids)
        if (f->Visible())
            ++captions[f->Caption()];
    bool first = true;
    int number = 1;
    for (Form *f : kids) {
        if (!f->Visible())
            continue;
        if (first) {
            m_windowListActions.append(m->addSeparator());
            first = false;
        }
        QString caption = f->Caption();
        if (captions.value(caption) > 1)
            if (const QString detail = f->windowListDetail(); !detail.isEmpty())
                caption += QStringLiteral(" - ") + detail;
        QAction *a = m->addAction(QStringLiteral("&%1 %2").arg(number++).arg(caption));
        a->setCheckable(true);
        a->setChecked(f == active);
        QPointer<Form> target(f);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target && target->subWindow())
                m_area->setActiveSubWindow(target->subWindow());
        });
        m_windowListActions.append(a);
    }
}

Form *MdiForm::LastWorkedChild(const Form *except) const
{
    for (const QPointer<Form> &f : m_worked)
        if (f && f != except && !f->isUnloading() && f->subWindow() && f->Visible())
            return f;
    return nullptr;
}

bool MdiForm::ActivateLastWorkedChild(const Form *except)
{
    Form *f = LastWorkedChild(except);
    if (!f)
        return false;
    QMdiSubWindow *sub = f->subWindow();
    if (m_area->activeSubWindow() != sub)
        m_area->setActiveSubWindow(sub);
    // Where the user left it, or its first control: the window itself would take no key.
    QWidget *target = f->focusTarget();
    if (!target)
        target = sub;
    if (QApplication::focusWidget() != target)
        target->setFocus(Qt::ActiveWindowFocusReason);
    return true;
}

void MdiForm::changeEvent(QEvent *e)
{
    Form::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isLoaded() && !isUnloading())
        returnToLastWorkedChild();
}

void MdiForm::returnToLastWorkedChild()
{
    // The toolkit gives the focus back to the control this window kept. One that was hidden meanwhile (a
    // cell editor closed while a dialog was in front) makes it take the next control in its focus chain,
    // in whichever child that lies; one in another child than the user's last makes that child active.
    QWidget *kept = focusWidget();
    const bool keptShown = kept && kept->isVisible() && kept->isEnabled();
    // The user's last place was outside the children (the connections window): it stays there.
    if (keptShown && !m_area->isAncestorOf(kept))
        return;
    Form *last = LastWorkedChild();
    if (!last)
        return;
    if (keptShown && last->subWindow()->isAncestorOf(kept) && m_area->activeSubWindow() == last->subWindow())
        return;
    ActivateLastWorkedChild();
}

bool MdiForm::stillInFront(const Form *f) const
{
    if (!f || !f->isLoaded() || f->isUnloading())
        return false;
    QMdiSubWindow *sub = f->subWindow();
    return sub && sub->isVisible() && m_area->subWindowList().contains(sub);
}

void MdiForm::onSubWindowActivated(QMdiSubWindow *sub)
{
    Form *next = sub ? qobject_cast<Form *>(sub->widget()) : nullptr;
    if (next) {
        m_worked.removeAll(QPointer<Form>(next));
        m_worked.removeAll(QPointer<Form>());
        m_worked.prepend(next);
    }
    // The area reports no active child while the activation is outside it: a box, a dialog, the connections
    // window or another program. The child in front is still the same one, and it comes back with the
    // activation; only a child that went away or hid leaves none in front.
    if (!next && stillInFront(m_lastActive))
        return;
    if (next == m_lastActive)
        return;
    if (m_lastActive && m_lastActive->isLoaded())
        m_lastActive->Form_Deactivate();
    m_lastActive = next;
    if (next && next->isLoaded())
        next->Form_Activate();
}

void MdiForm::closeEvent(QCloseEvent *e)
{
    if (isUnloading()) {
        e->accept();
        return;
    }
    int cancel = 0;
    if (isLoaded())
        Form_QueryUnload(cancel, vbFormControlMenu);
    if (cancel) {
        e->ignore();
        return;
    }
    const QList<Form *> kids = children();
    for (Form *f : kids) {
        int childCancel = 0;
        if (f->isLoaded())
            f->Form_QueryUnload(childCancel, vbFormMDIForm);
        if (childCancel) {
            e->ignore();
            return;
        }
    }
    for (Form *f : kids) {
        int childCancel = 0;
        if (f->isLoaded())
            f->Form_Unload(childCancel);
        if (childCancel) {
            e->ignore();
            return;
        }
        f->finishUnload();
    }
    if (isLoaded())
        Form_Unload(cancel);
    e->ignore();
    if (!cancel)
        finishUnload();
}
