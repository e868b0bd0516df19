#pragma once
// A toolbar whose buttons are found by key, with tool tips, pictures from an image list by key or index,
// a pressed state, separators and drop-down menus.

#include "ImageList.h"
#include "Variant.h"

#include <QMenu>
#include <QPointer>
#include <QToolBar>

class QAction;
class Toolbar;

constexpr int tbrDefault = 0;
constexpr int tbrCheck = 1;
constexpr int tbrButtonGroup = 2;
constexpr int tbrSeparator = 3;
constexpr int tbrPlaceholder = 4;
constexpr int tbrDropdown = 5;

constexpr int tbrUnpressed = 0;
constexpr int tbrPressed = 1;

class ToolbarButton : public QObject
{
    Q_OBJECT
public:
    const QString &Key() const { return m_key; }
    int Index() const;
    int Style() const { return m_style; }
    QString Caption() const;
    void setCaption(const QString &caption);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    const Variant &Image() const { return m_image; }
    void setImage(const Variant &indexOrKey);
    int Value() const;
    void setValue(int value);
    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const;
    void setVisible(bool visible);
    const Variant &Tag() const { return m_tag; }
    void setTag(const Variant &tag) { m_tag = tag; }
    // Drop-down buttons: adds an item to the button's menu.
    QAction *addButtonMenu(const QString &key, const QString &text);
    QMenu *buttonMenu() const { return m_menu; }

    QAction *action() const { return m_action; }

private:
    friend class Toolbar;
    ToolbarButton(Toolbar *bar, const QString &key, int style);
    void refreshIcon();

    Toolbar *m_bar;
    QString m_key;
    int m_style;
    Variant m_image;
    Variant m_tag;
    QAction *m_action = nullptr;
    QPointer<QMenu> m_menu;
};

class Toolbar : public QToolBar
{
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    void setImageList(ImageList *images);
    ImageList *imageList() const { return m_images; }
    // The pictures shown while the pointer is over a button, by the same index or key.
    void setHotImageList(ImageList *images);
    ImageList *hotImageList() const { return m_hotImages; }

    // Adds a button at the end. A key in use raises error 35602.
    ToolbarButton *addButton(const QString &key, const QString &caption = {}, int style = tbrDefault,
                             const Variant &image = {}, const QString &toolTip = {});
    int buttonCount() const { return int(m_buttons.size()); }
    // By key or 1-based index; nullptr when there is none.
    ToolbarButton *button(const QString &key) const;
    ToolbarButton *button(int index) const;
    const QList<ToolbarButton *> &buttons() const { return m_buttons; }

signals:
    void ButtonClick(ToolbarButton *button);
    void ButtonMenuClick(ToolbarButton *button, const QString &menuKey);

private:
    friend class ToolbarButton;
    void onTriggered(ToolbarButton *b);

    QPointer<ImageList> m_images;
    QPointer<ImageList> m_hotImages;
    QList<ToolbarButton *> m_buttons;
};
