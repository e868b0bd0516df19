#include "PopupSupport.h"

#include "DialogHost.h"
#include "KeyCodes.h"
#include "Screen.h"
#include "WindowApi.h"
#include "basSubclassing.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>

namespace popupSupport {

QRect currentCell(DialogHost *host)
{
    if (!host)
        raiseError(vbErr::ObjectVariableNotSet);
    return host->ActiveCellRect();
}

QPoint belowCurrentCell(DialogHost *host)
{
    return currentCell(host).bottomLeft() + QPoint(0, 1);
}

PopupForm::PopupForm(QWidget *parent)
    : Form(parent)
{
}

PopupForm::~PopupForm()
{
    if (isVisible())
        basSubclassing::UnhookPopup();
}

QObject *PopupForm::Owner() const
{
    return m_owner;
}

void PopupForm::setOwner(QObject *owner)
{
    m_owner = owner;
}

DialogHost *PopupForm::host() const
{
    return qobject_cast<DialogHost *>(m_owner.data());
}

void PopupForm::Done()
{
    m_fClosing = false;
    m_fHiding = true;
    hide();
    m_fHiding = false;
    basSubclassing::UnhookPopup();
    m_owner = nullptr;
}

void PopupForm::watchInner(QAbstractScrollArea *inner, bool f4Closes)
{
    new EventHook(inner, [this, f4Closes](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const int keyCode = vkFromKeyEvent(k);
        const int shift = shiftFromModifiers(k->modifiers());
        if (keyCode == basSubclassing::popupFocusLostKey) {
            FocusLost();
            return true;
        }
        if (shift == 0 && (keyCode == vk::Escape || (f4Closes && keyCode == vk::F4))) {
            Done();
            return true;
        }
        return false;
    });
    QWidget *area = inner->viewport();
    new EventHook(area, [this, area](QEvent *e) {
        if (e->type() != QEvent::MouseButtonPress)
            return false;
        const QPoint p = area->mapTo(this, static_cast<QMouseEvent *>(e)->position().toPoint());
        if (p.x() >= 0 && p.y() >= 0 && p.x() <= width() && p.y() <= height())
            return false;
        Done();
        return true;
    });
}

void PopupForm::showOwned(QWidget *focus)
{
    goPast("a popup that cannot take its owner or the focus is still shown and closes as usual", [&] {
        QWidget *owner = host() ? host()->DialogOwner() : nullptr;
        Show(vbModeless, owner ? owner->window() : nullptr);
        ShowWindow(hWnd(), SW_SHOW);
        activateWindow();
        focus->setFocus(Qt::PopupFocusReason);
    });
}

void PopupForm::Form_KeyDown(int &keyCode, int shift)
{
    if (keyCode == vk::Escape || keyCode == vk::F4) {
        keyCode = 0;
        Done();
    }
}

void PopupForm::FocusLost()
{
    if (DialogHost *h = host())
        h->PopupClosed();
    m_owner = nullptr;
    // The focus that Done's hiding takes away: the popup is closing already, and the owner that closes
    // it may be going with its window, which pending work must not meet half gone.
    if (m_fHiding)
        return;
    DoEvents();
    if (m_fClosing)
        m_fClosing = false;
    else
        Done();
}

} // namespace popupSupport
