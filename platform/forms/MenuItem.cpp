/*
 * Wraps a QAction as a named, optionally indexed menu entry of a form. Caption, check mark,
 * enabled state and visibility live in the action, so there is no second copy to keep in step.
 * Adding a child creates the submenu on first use and registers the child with the form; a
 * triggered action emits Click and then calls the form's handler.
 */
#include "MenuItem.h"

#include "Form.h"

#include <QAction>
#include <QMenu>

MenuItem::MenuItem(Form *form, MenuItem *parentItem, const QString &name, int index, const QString &caption)
    : QObject(form)
    , m_form(form)
    , m_parentItem(parentItem)
    , m_name(name)
    , m_index(index)
{
    m_action = new QAction(form);
    // A negative index means a single item named as given; otherwise the index is part of the
    // name, as in "mnuFile(2)".
    m_action->setObjectName(index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index));
    setCaption(caption);
    connect(m_action, &QAction::triggered, this, &MenuItem::onTriggered);
}

QString MenuItem::Caption() const
{
    return m_action->isSeparator() ? QStringLiteral("-") : m_action->text();
}

void MenuItem::setCaption(const QString &caption)
{
    // The caption "-" is kept as the separator flag with an empty text, and Caption() turns that
    // flag back into "-".
    m_action->setSeparator(caption == QLatin1String("-"));
    m_action->setText(caption == QLatin1String("-") ? QString() : caption);
}

bool MenuItem::Checked() const
{
    return m_action->isChecked();
}

void MenuItem::setChecked(bool checked)
{
    // Qt ignores a check on an action that is not checkable, so this comes first. Clearing the
    // mark leaves a checkable action checkable, and onTriggered then has to undo Qt's own flip.
    m_action->setCheckable(checked || m_action->isCheckable());
    m_action->setChecked(checked);
}

bool MenuItem::Enabled() const
{
    return m_action->isEnabled();
}
void MenuItem::setEnabled(bool enabled)
{
    m_action->setEnabled(enabled);
}
bool MenuItem::Visible() const
{
    return m_action->isVisible();
}
void MenuItem::setVisible(bool visible)
{
    m_action->setVisible(visible);
}
void MenuItem::setShortcut(const QKeySequence &shortcut)
{
    m_action->setShortcut(shortcut);
}

QMenu *MenuItem::ensureMenu()
{
    if (!m_menu) {
        m_menu = new QMenu(m_form);
        m_menu->setObjectName(m_name);
        m_menu->setTitle(m_action->text());
        m_action->setMenu(m_menu);
    }
    return m_menu;
}

MenuItem *MenuItem::addItem(const QString &name, const QString &caption, int index)
{
    auto *item = new MenuItem(m_form, this, name, index, caption);
    ensureMenu()->addAction(item->action());
    m_form->registerMenuItem(item);
    return item;
}

MenuItem *MenuItem::addSeparator(const QString &name, int index)
{
    return addItem(name, QStringLiteral("-"), index);
}

// Undoing the flip through setChecked does not emit triggered, so this slot is not entered again.
// It happens before Click, so listeners and the handler see the state from before the click.
void MenuItem::onTriggered()
{
    // A checkable action flips its state on its own; the handler decides the check mark.
    if (m_action->isCheckable())
        m_action->setChecked(!m_action->isChecked());
    emit Click();
    if (m_form)
        m_form->callHandler(handlerName(), m_index);
}
