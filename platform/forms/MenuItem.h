#pragma once
// A menu item found by its name (`mnuFOpen`), as forms address their menus. Items with an index form a
// menu array (`mnuFRecent(0)`, `mnuFRecent(1)`...) that grows and shrinks at run time. Choosing an item
// raises `Click` and calls the owning form's handler named after the item ("mnuFOpen_Click", with the
// index as its argument for an array item) when the form has one.

#include "Variant.h"

#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPointer>

class Form;
class QAction;

class MenuItem : public QObject
{
    Q_OBJECT
public:
    const QString &Name() const { return m_name; }
    // -1 for an item that is not part of an array.
    int Index() const { return m_index; }
    // The name of the form's handler that choosing the item calls.
    QString handlerName() const { return m_name + QStringLiteral("_Click"); }

    QString Caption() const;
    // The caption "-" makes the item a separator.
    void setCaption(const QString &caption);
    bool Checked() const;
    void setChecked(bool checked);
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    const Variant &Tag() const { return m_tag; }
    void setTag(const Variant &tag) { m_tag = tag; }
    void setShortcut(const QKeySequence &shortcut);

    // Adds an item at the end of this item's submenu (which the first child creates).
    MenuItem *addItem(const QString &name, const QString &caption, int index = -1);
    MenuItem *addSeparator(const QString &name, int index = -1);

    QAction *action() const { return m_action; }
    // The submenu, or nullptr for a plain command.
    QMenu *menu() const { return m_menu; }
    MenuItem *parentItem() const { return m_parentItem; }
    Form *form() const { return m_form; }

signals:
    void Click();

private:
    friend class Form;
    MenuItem(Form *form, MenuItem *parentItem, const QString &name, int index, const QString &caption);
    QMenu *ensureMenu();
    void onTriggered();

    Form *m_form;
    MenuItem *m_parentItem;
    QString m_name;
    int m_index;
    QAction *m_action = nullptr;
    QPointer<QMenu> m_menu;
    Variant m_tag;
};
