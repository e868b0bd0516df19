#include "PopupSupport.h"

#include "DialogHost.h"
#include "KeyCodes.h"
#include "Screen.h"
#include "WindowApi.h"
#include "basSubclassing.h"

#include <QAbstractScrollArea>
#include <QApplication>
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

class PopupForm::OutsideWatch : public QObject
{
public:
    explicit OutsideWatch(PopupForm *popup)
        : QObject(popup)
        , m_popup(popup)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override { return m_popup->outsideEvent(watched, e); }

private:
    PopupForm *m_popup;
};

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

bool PopupForm::TakeClosedByFocusLoss()
{
    // The click's press follows its focus change at once; a second leaves room for a loaded machine.
    const bool closed = m_focusLossClose.isValid() && m_focusLossClose.elapsed() <= 1000;
    m_focusLossClose.invalidate();
    return closed;
}

void PopupForm::dropOutsideWatch()
{
    // It may be dropped inside its own filter (a press outside): it goes once that has returned.
    if (m_outsideWatch) {
        qApp->removeEventFilter(m_outsideWatch);
        m_outsideWatch->deleteLater();
        m_outsideWatch = nullptr;
    }
}

void PopupForm::Done()
{
    dropOutsideWatch();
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
        m_focusLossClose.invalidate();
        if (!m_outsideWatch)
            m_outsideWatch = new OutsideWatch(this);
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
    if (m_fClosing) {
        m_fClosing = false;
    } else {
        Done();
        // The next press tells whether the click that took the focus was on the popup's own button.
        m_focusLossClose.start();
        m_outsideWatch = new OutsideWatch(this);
    }
}

bool PopupForm::outsideEvent(QObject *watched, QEvent *e)
{
    const QEvent::Type type = e->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool keys = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    if ((!press && !keys) || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    const bool onOwnButton = m_ownButton && (w == m_ownButton || m_ownButton->isAncestorOf(w));
    if (!isVisible()) {
        // Closed by a focus loss: the first press after it is the click that took the focus, or not.
        if (press) {
            if (!onOwnButton)
                m_focusLossClose.invalidate();
            dropOutsideWatch();
        }
        return false;
    }
    if (w->window() == this)
        return false;
    if (press) {
        if (onOwnButton)
            return false;
        // The press goes on to where it landed: the person clicked there.
        Done();
        return false;
    }
    QWidget *owner = host() ? host()->DialogOwner() : nullptr;
    QWidget *inner = focusWidget();
    if (isActiveWindow() || !inner || !owner || w->window() != owner->window() ||
        QApplication::activeModalWidget())
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    QKeyEvent copy(k->type(), k->key(), k->modifiers(), k->nativeScanCode(), k->nativeVirtualKey(),
                   k->nativeModifiers(), k->text(), k->isAutoRepeat(), ushort(k->count()));
    QApplication::sendEvent(inner, &copy);
    return true;
}

} // namespace popupSupport
