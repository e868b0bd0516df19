/*
 * Wraps a QAction for each toolbar button: caption, tool tip, pressed state, enabling and
 * visibility live in the action, while key, style and image reference live in the wrapper. A click
 * runs from the action's triggered signal through Toolbar::onTriggered, which settles button
 * groups, and leaves as ButtonClick; items of a button's menu emit ButtonMenuClick directly. Icons
 * are looked up again from the stored reference whenever an image list is set, so lists and images
 * can be set in either order.
 */
#include "Toolbar.h"

#include "ComError.h"
#include "ImageList.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

ToolbarButton::ToolbarButton(Toolbar *bar, const QString &key, int style)
    : QObject(bar)
    , m_bar(bar)
    , m_key(key)
    , m_style(style)
{
    m_action = new QAction(bar);
    m_action->setObjectName(key);
    if (style == tbrSeparator || style == tbrPlaceholder)
        m_action->setSeparator(true);
    if (style == tbrCheck || style == tbrButtonGroup)
        m_action->setCheckable(true);
    // triggered comes from a click or a trigger() call, not from setChecked, so changing Value in
    // code raises no ButtonClick.
    connect(m_action, &QAction::triggered, this, [this] { m_bar->onTriggered(this); });
}

int ToolbarButton::Index() const
{
    // indexOf gives -1 for a button not yet in the list, which makes the index 0; the first button
    // gets 1.
    return int(m_bar->m_buttons.indexOf(const_cast<ToolbarButton *>(this))) + 1;
}
QString ToolbarButton::Caption() const
{
    return m_action->text();
}
void ToolbarButton::setCaption(const QString &caption)
{
    m_action->setText(caption);
    m_action->setIconText(caption);
}
QString ToolbarButton::ToolTipText() const
{
    return m_action->toolTip();
}
void ToolbarButton::setToolTipText(const QString &text)
{
    // With an empty text Qt falls back to the action's caption, so ToolTipText then returns a text
    // derived from the caption.
    m_action->setToolTip(text);
}

void ToolbarButton::setImage(const Variant &indexOrKey)
{
    m_image = indexOrKey;
    refreshIcon();
}

void ToolbarButton::refreshIcon()
{
    // The image lists are held by QPointer, so one that has been destroyed reads as null and
    // simply adds no picture.
    QIcon icon = m_bar->m_images ? m_bar->m_images->icon(m_image) : QIcon();
    if (m_bar->m_hotImages) {
        const QIcon hot = m_bar->m_hotImages->icon(m_image);
        // The hot picture joins the same icon as its Active mode, size by size, so Qt swaps it in
        // under the pointer without any event handling here.
        for (const QSize &size : hot.availableSizes())
            icon.addPixmap(hot.pixmap(size), QIcon::Active);
    }
    m_action->setIcon(icon);
}

int ToolbarButton::Value() const
{
    return m_action->isChecked() ? tbrPressed : tbrUnpressed;
}

void ToolbarButton::setValue(int value)
{
    // Qt ignores setChecked(true) on an action that is not checkable, so a plain button is made
    // checkable first. It stays checkable after it is released.
    if (value == tbrPressed)
        m_action->setCheckable(true);
    m_action->setChecked(value == tbrPressed);
}

bool ToolbarButton::Enabled() const
{
    return m_action->isEnabled();
}
void ToolbarButton::setEnabled(bool enabled)
{
    m_action->setEnabled(enabled);
}
bool ToolbarButton::Visible() const
{
    return m_action->isVisible();
}
void ToolbarButton::setVisible(bool visible)
{
    m_action->setVisible(visible);
}

QAction *ToolbarButton::addButtonMenu(const QString &key, const QString &text)
{
    // The menu is made with the first item, so a button without items has none. The popup mode
    // splits the tool button: its arrow opens the menu, and the rest still clicks as a button.
    if (!m_menu) {
        m_menu = new QMenu(m_bar);
        m_menu->setObjectName(m_key);
        m_action->setMenu(m_menu);
        if (auto *tb = qobject_cast<QToolButton *>(m_bar->widgetForAction(m_action)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QAction *a = m_menu->addAction(text);
    a->setObjectName(key);
    connect(a, &QAction::triggered, this, [this, key] { emit m_bar->ButtonMenuClick(this, key); });
    return a;
}

Toolbar::Toolbar(QWidget *parent)
    : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void Toolbar::setImageList(ImageList *images)
{
    m_images = images;
    for (ToolbarButton *b : std::as_const(m_buttons))
        b->refreshIcon();
}

void Toolbar::setHotImageList(ImageList *images)
{
    m_hotImages = images;
    for (ToolbarButton *b : std::as_const(m_buttons))
        b->refreshIcon();
}

ToolbarButton *Toolbar::addButton(const QString &key, const QString &caption, int style, const Variant &image,
                                  const QString &toolTip)
{
    // Only keys that are not empty must be unique. The check comes before the button is built, so
    // a refused key leaves the toolbar unchanged.
    if (!key.isEmpty() && button(key))
        throw ComError(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    auto *b = new ToolbarButton(this, key, style);
    b->setCaption(caption);
    b->setToolTipText(toolTip);
    m_buttons.append(b);
    // Qt makes the tool button when the action is added, so the popup mode below can be set only
    // after this.
    addAction(b->action());
    if (style == tbrDropdown)
        if (auto *tb = qobject_cast<QToolButton *>(widgetForAction(b->action())))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    if (!image.isEmpty())
        b->setImage(image);
    return b;
}

ToolbarButton *Toolbar::button(const QString &key) const
{
    for (ToolbarButton *b : m_buttons)
        if (!key.isEmpty() && b->Key() == key)
            return b;
    return nullptr;
}

ToolbarButton *Toolbar::button(int index) const
{
    return index >= 1 && index <= m_buttons.size() ? m_buttons.at(index - 1) : nullptr;
}

void Toolbar::onTriggered(ToolbarButton *b)
{
    // Qt has already toggled the action by now, so a click on the pressed button of a group has
    // just released it; checking it again keeps one pressed.
    if (b->Style() == tbrButtonGroup) {
        // One pressed button per run of neighbouring group buttons.
        b->action()->setChecked(true);
        // Both loops stop at the first button of another style. With group buttons at 2, 3 and 4
        // and a separator at 5, a click on 3 releases 2 and 4 and leaves a group from 6 on alone.
        const int i = b->Index() - 1;
        for (int j = i - 1; j >= 0 && m_buttons.at(j)->Style() == tbrButtonGroup; --j)
            m_buttons.at(j)->setValue(tbrUnpressed);
        for (int j = i + 1; j < m_buttons.size() && m_buttons.at(j)->Style() == tbrButtonGroup; ++j)
            m_buttons.at(j)->setValue(tbrUnpressed);
    }
    emit ButtonClick(b);
}
