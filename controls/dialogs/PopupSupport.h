#pragma once
// What the lookup list and the zoom box share: where the table control's current cell is, running the
// steps of their opening with the library's Abort, Retry and Ignore dialog, and the popup window itself:
// owned by the table control that opened it, closed by Esc, F4, a click outside or a focus loss, which
// the one popup focus hook of the thread turns into key code 1.

#include "ComError.h"
#include "Form.h"
#include "basPimGridError.h"

#include <QPointer>

#include <QElapsedTimer>
#include <QObject>
#include <QRect>

#include <functional>

class DialogHost;
class QAbstractScrollArea;

namespace popupSupport {

// The owner's active cell in screen pixels, scrolled into view first. Error 91 without an owner or a
// cell.
QRect currentCell(DialogHost *host);
// The screen point, in pixels, where a popup below the current cell opens: the cell's bottom left.
QPoint belowCurrentCell(DialogHost *host);

// Runs one step of an opening; a failure shows the error dialog titled `source`: Retry runs the step
// again, Ignore goes on (true), Abort ends the opening (false).
template<typename F> bool askedStep(const QString &source, F &&step)
{
    for (;;) {
        try {
            step();
            return true;
        } catch (const ComError &e) {
            Err().set(e);
        }
        const int32_t answer = basPimGrid::ShowErrorAsk(source);
        if (answer == 3)
            return false;
        if (answer != 4)
            return true;
    }
}

// Watches the events of one control for a popup, apart from the form's own key preview: a handler that
// returns true consumes the event.
class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;
    EventHook(QObject *watched, Handler handler)
        : QObject(watched)
        , m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override { return m_handler(e); }

private:
    Handler m_handler;
};

// The base of the lookup list and the zoom box.
class PopupForm : public Form
{
    Q_OBJECT
public:
    explicit PopupForm(QWidget *parent = nullptr);
    ~PopupForm() override;

    // Closes the popup: hidden, its focus hook removed, without owner.
    virtual void Done();
    // The table control's button was pressed while the popup is open: the focus loss that follows leaves
    // the closing to the button.
    void SetClosing() { m_fClosing = true; }
    // The owner while the popup is open (the table control, or any window that offers DialogHost);
    // nullptr once closed.
    QObject *Owner() const;
    // The owner's button that opens and closes the popup: a press there is the button's to answer.
    void setOwnButton(QWidget *button) { m_ownButton = button; }
    // Asked at a press on the popup's own button: whether the popup closed just before because the
    // focus left it, with no other press between. Under a window manager the click that takes the focus
    // away is delivered after the focus has gone: this press is that click, which closed the popup and
    // must not open it again. Answers once.
    bool TakeClosedByFocusLoss();

protected:
    // The popup's inner control: key code 1 (a focus loss, from the hook), Esc and, when `f4Closes`, F4
    // without modifiers close the popup; so does a mouse press outside the popup.
    void watchInner(QAbstractScrollArea *inner, bool f4Closes);
    // Shows the popup modeless, owned by the owner's window, with the focus in `focus`.
    void showOwned(QWidget *focus);
    // With the key preview on, Esc and F4 close the popup whatever modifiers are held.
    void Form_KeyDown(int &keyCode, int shift) override;

    // Takes the owner for the popup's opening.
    void setOwner(QObject *owner);
    // The owner's host side; nullptr without an owner.
    DialogHost *host() const;

    QPointer<QObject> m_owner;
    bool m_fClosing = false;
    // Done is hiding the popup.
    bool m_fHiding = false;

private:
    void FocusLost();
    // While the popup is open, what happens in the program's other windows: a press outside the popup
    // closes it, as does one the window manager delivers before any focus change; keys typed into the
    // owner's window before the window manager has activated the popup go to the popup, which stands
    // in front with its caret.
    bool outsideEvent(QObject *watched, QEvent *e);
    void dropOutsideWatch();
    class OutsideWatch;
    QPointer<QObject> m_outsideWatch;
    QPointer<QWidget> m_ownButton;
    QElapsedTimer m_focusLossClose;
};

} // namespace popupSupport
