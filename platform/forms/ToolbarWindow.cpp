/*
 * Keeps one record per command button and makes a Qt tool button follow it. A setter first changes
 * the record or a toolbar-wide setting; where the look is concerned, apply then copies it to the
 * widgets. layoutButtons comes last, because it reads the size hints that apply may have changed.
 * User input takes the other way: a widget hands its id to clicked or arrowPressed, which pass it
 * to the parent window.
 */
#include "ToolbarWindow.h"

#include "ImageList.h"
#include "Variant.h"
#include "WindowProc.h"

#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// A tool button whose drop-down arrow is its own target: with the split look the arrow and the face
// act apart, without it the whole button is the arrow.
class CommandButton : public QToolButton
{
public:
    explicit CommandButton(QWidget *parent)
        : QToolButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

    void setDropDown(bool dropDown, bool split)
    {
        m_dropDown = dropDown;
        m_split = split;
        setPopupMode(dropDown && split ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
        updateGeometry();
        update();
    }

    // Asks the style with the option the button is also painted with, so the area tested in
    // mousePressEvent is the arrow as drawn, in the button's own coordinates.
    QRect arrowRect() const
    {
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        return style()->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButtonMenu, this);
    }

    std::function<void()> onArrow;

protected:
    void initStyleOption(QStyleOptionToolButton *option) const override
    {
        QToolButton::initStyleOption(option);
        if (m_dropDown && m_split) {
            option->features |= QStyleOptionToolButton::MenuButtonPopup;
            option->subControls |= QStyle::SC_ToolButtonMenu;
        } else if (m_dropDown) {
            // Qt reports HasMenu by itself only for a button that has a menu; here the flag alone
            // makes the style draw the arrow.
            option->features |= QStyleOptionToolButton::HasMenu;
        }
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // The base class never sees a press taken here, so the button does not go down and no
        // clicked follows: a press gives either WM_NOTIFY or WM_COMMAND, not both.
        if (e->button() == Qt::LeftButton && m_dropDown &&
            (!m_split || arrowRect().contains(e->position().toPoint()))) {
            e->accept();
            if (onArrow)
                onArrow();
            return;
        }
        QToolButton::mousePressEvent(e);
    }

private:
    bool m_dropDown = false;
    bool m_split = false;
};

} // namespace

ToolbarWindow::ToolbarWindow(QWidget *parent, uint32_t style)
    : QWidget(parent)
    , m_style(style)
{
    setFocusPolicy(Qt::NoFocus);
}

void ToolbarWindow::setStyle(uint32_t style)
{
    m_style = style;
    for (Entry &e : m_buttons)
        apply(e);
    layoutButtons();
}

uint32_t ToolbarWindow::setExtendedStyle(uint32_t exStyle)
{
    const uint32_t previous = m_exStyle;
    m_exStyle = exStyle;
    for (Entry &e : m_buttons)
        apply(e);
    layoutButtons();
    return previous;
}

void ToolbarWindow::setImageList(ImageList *images)
{
    m_images = images;
    for (Entry &e : m_buttons)
        apply(e);
    layoutButtons();
}

ImageList *ToolbarWindow::imageList() const
{
    return m_images;
}

ToolbarWindow::Entry *ToolbarWindow::find(int32_t id)
{
    // The pointer returned leads into the vector and holds only until addButton appends, which may
    // move the entries.
    auto it =
        std::find_if(m_buttons.begin(), m_buttons.end(), [id](const Entry &e) { return e.info.id == id; });
    return it == m_buttons.end() ? nullptr : &*it;
}

const ToolbarWindow::Entry *ToolbarWindow::find(int32_t id) const
{
    return const_cast<ToolbarWindow *>(this)->find(id);
}

bool ToolbarWindow::addButton(int32_t id, int state, int style, const QString &text, int image)
{
    if (find(id))
        return false;
    auto *b = new CommandButton(this);
    b->setObjectName(QString::number(id));
    // Both handlers capture the id and not the entry, since entries move when the vector grows.
    connect(b, &QToolButton::clicked, this, [this, id] { clicked(id); });
    b->onArrow = [this, id] { arrowPressed(id); };
    m_buttons.push_back({Button{id, state, style, text, image, 0}, b});
    apply(m_buttons.back());
    layoutButtons();
    return true;
}

bool ToolbarWindow::setButtonInfo(int32_t id, const ButtonChange &change)
{
    Entry *e = find(id);
    if (!e)
        return false;
    // A given state replaces all the bits: TBSTATE_HIDDEN alone (0x8) also drops TBSTATE_ENABLED
    // (0x4), so the button is disabled as well as hidden.
    if (change.state)
        e->info.state = *change.state;
    if (change.style)
        e->info.style = *change.style;
    if (change.text)
        e->info.text = *change.text;
    if (change.image)
        e->info.image = *change.image;
    if (change.width)
        e->info.width = std::max(0, *change.width);
    apply(*e);
    layoutButtons();
    return true;
}

void ToolbarWindow::autoSize()
{
    layoutButtons();
}

bool ToolbarWindow::setButtonWidth(int minimum, int maximum)
{
    m_minWidth = std::max(0, minimum);
    m_maxWidth = std::max(0, maximum);
    layoutButtons();
    return true;
}

const ToolbarWindow::Button *ToolbarWindow::buttonInfo(int32_t id) const
{
    const Entry *e = find(id);
    return e ? &e->info : nullptr;
}

QToolButton *ToolbarWindow::button(int32_t id) const
{
    const Entry *e = find(id);
    return e ? e->widget : nullptr;
}

QRect ToolbarWindow::buttonRect(int32_t id) const
{
    const Entry *e = find(id);
    // Layout skips hidden buttons, whose widgets keep their last geometry, so the state decides
    // before the geometry is read.
    if (!e || (e->info.state & TBSTATE_HIDDEN))
        return QRect();
    return e->widget->geometry();
}

void ToolbarWindow::apply(Entry &e)
{
    auto *b = static_cast<CommandButton *>(e.widget);
    b->setText(e.info.text);
    // Image numbers start at 0, the keys asked of the list at 1: image 0 asks for icon 1, and -1
    // gives an empty icon.
    b->setIcon(m_images && e.info.image >= 0 ? m_images->icon(Variant(int32_t(e.info.image + 1))) : QIcon());
    if (m_images)
        b->setIconSize(QSize(m_images->ImageWidth(), m_images->ImageHeight()));
    b->setToolButtonStyle(e.info.text.isEmpty()      ? Qt::ToolButtonIconOnly
                          : (m_style & TBSTYLE_LIST) ? Qt::ToolButtonTextBesideIcon
                                                     : Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(m_style & TBSTYLE_FLAT);
    b->setEnabled(e.info.state & TBSTATE_ENABLED);
    b->setDropDown(e.info.style & BTNS_DROPDOWN, m_exStyle & TBSTYLE_EX_DRAWDDARROWS);
    b->setVisible(!(e.info.state & TBSTATE_HIDDEN));
}

void ToolbarWindow::layoutButtons()
{
    int rowHeight = 0;
    for (const Entry &e : m_buttons)
        if (!(e.info.state & TBSTATE_HIDDEN))
            rowHeight = std::max(rowHeight, e.widget->sizeHint().height());
    int x = 0;
    int y = 0;
    for (const Entry &e : m_buttons) {
        if (e.info.state & TBSTATE_HIDDEN)
            continue;
        int w = e.info.width;
        if (w <= 0) {
            // A set width escapes both limits. For the others the maximum is applied last and
            // wins: a hint of 40 with minimum 60 and maximum 50 gives 60, then 50.
            w = std::max(e.widget->sizeHint().width(), m_minWidth);
            if (m_maxWidth > 0)
                w = std::min(w, m_maxWidth);
        }
        // A wrapping toolbar starts a new row for a button that does not fit, so buttons as wide as the
        // bar stack one below the other.
        if ((m_style & TBSTYLE_WRAPABLE) && x > 0 && x + w > width()) {
            // In a bar 100 wide, a second button of 60 would end at 120 and goes to the next row.
            // The test for x > 0 keeps a button wider than the bar from leaving an empty row
            // before it.
            x = 0;
            y += rowHeight;
        }
        e.widget->setGeometry(x, y, w, rowHeight);
        x += w;
    }
}

void ToolbarWindow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutButtons();
}

void ToolbarWindow::clicked(int32_t id)
{
    // The id is cut to 16 bits, which leaves the high word 0: 70000 arrives as 4464. arrowPressed
    // sends the id whole.
    SendMessage(hwndOf(parentWidget()), WM_COMMAND, intptr_t(uint16_t(id)), hwndOf(this));
}

void ToolbarWindow::arrowPressed(int32_t id)
{
    NMTOOLBAR nm;
    nm.hdr.hwndFrom = hwndOf(this);
    nm.hdr.code = TBN_DROPDOWN;
    nm.iItem = id;
    SendMessage(hwndOf(parentWidget()), WM_NOTIFY, 0, reinterpret_cast<intptr_t>(&nm));
}
