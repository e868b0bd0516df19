/*
 * Hosts one child window made by class name and turns window messages into signals. The property
 * setters store what the next Create will use; Create makes the child and then attaches the
 * control's own window to a per-thread registry, which puts WindowProc in front of that window's
 * procedure. From there a message goes to HandleNotify, which raises ParentMessage, opens a
 * button's drop-down menu and raises Command, and then on to the earlier procedure unless a
 * handler marked it handled. Chosen menu items send WM_COMMAND to the same window, so they take
 * that path too. Destroy must detach before the child goes.
 */
#include "wct.h"

#include "ComError.h"
#include "Conversions.h"
#include "ImageList.h"
#include "Presenter.h"
#include "PropertyBag.h"
#include "StatusBar.h"
#include "ToolbarWindow.h"
#include "Window.h"
#include "WindowApi.h"
#include "WindowRegistry.h"

#include <QAction>
#include <QMenu>
#include <QShowEvent>

namespace {

// ClassName and Text start as this text. The constructor, ReadProperties and WriteProperties share
// the constant, so the starting value and the stored default cannot drift apart.
const QString quoteText = QStringLiteral("\"");
constexpr int32_t defaultStyle = 0x50000000; // child and visible
// The sentinels of TbModifyButton that leave an attribute as it is.
constexpr int32_t unchanged = -1;
// Images need a sentinel of their own because -1 is passed on to the toolbar as an ordinary image
// value.
constexpr int32_t imageUnchanged = -1097;
// One character of code 0, which differs from the empty text, so a caller can still set an empty
// text.
const QString wctNulText = QString(QChar(0));

// The registry is built on first use and each thread has its own: a host attached on one thread is
// not found from another.
WindowRegistry<wct> &wctRegistry()
{
    thread_local WindowRegistry<wct> hosts(WindowRegistry<wct>::KeyForm::Hex);
    return hosts;
}

// The parent tells the menus this control made from those a host handed in. A menu already
// destroyed reads as null through its QPointer and counts as not owned.
bool ownedBy(const QMenu *menu, const wct *host)
{
    return menu && menu->parent() == host;
}

} // namespace

wct::wct(QWidget *parent)
    : QWidget(parent)
    , m_className(quoteText)
    , m_style(defaultStyle)
    , m_text(quoteText)
{
    setFocusPolicy(Qt::NoFocus);
}

wct::~wct()
{
    // This has to run here, while m_menus and m_window still exist; QWidget's destructor deletes
    // the remaining children only after these members are gone.
    Destroy();
}

void wct::setClassName(const QString &className)
{
    if (className == m_className)
        return;
    m_className = className;
    emit PropertyChanged(QStringLiteral("ClassName"));
    // While running, a control that was never shown makes its child when it is shown.
    goPastAndClear("a class the desktop cannot make leaves the control empty until it is shown, where the "
                   "failure is met again",
                   [&] {
                       // While running, a control without a child only stores the name and
                       // showEvent makes the child later; with a child, the old one is replaced at
                       // once.
                       if (hWndChild() || !AmbientUserMode())
                           Create();
                   });
}

void wct::setStyle(int32_t style)
{
    m_style = style;
    emit PropertyChanged(QStringLiteral("Style"));
}

void wct::setExStyle(int32_t exStyle)
{
    m_exStyle = exStyle;
    emit PropertyChanged(QStringLiteral("ExStyle"));
}

void wct::setText(const QString &text)
{
    // The text reaches a window only as an argument of the next Create; a child that exists keeps
    // the text it has.
    m_text = text;
    emit PropertyChanged(QStringLiteral("Text"));
}

void wct::setClass(int32_t classChooser)
{
    m_class = classChooser;
    // The position in this table is the stored Class number, so the order must stay. For 4,
    // setClassName gets "msctls_statusbar32" and may recreate the child before the Class signal;
    // for 9, the number is stored and only the Class signal follows.
    static const char *const names[] = {"Button", "ToolbarWindow32", "SysDateTimePick32", "msctls_trackbar32",
                                        "msctls_statusbar32"};
    if (classChooser >= 0 && classChooser < int32_t(std::size(names)))
        setClassName(QString::fromLatin1(names[classChooser]));
    emit PropertyChanged(QStringLiteral("Class"));
}

Hwnd wct::hWndChild() const
{
    // m_window outlives the child it made, so a non-null m_window does not mean that there is a
    // child; the handle decides.
    return m_window ? m_window->hwnd() : 0;
}

ToolbarWindow *wct::toolbar() const
{
    // The cast gives null for a child of another class, so the toolbar methods test this result
    // instead of ClassName, which may already name the next child.
    return qobject_cast<ToolbarWindow *>(widgetOf(hWndChild()));
}

StatusBar *wct::statusBar() const
{
    return qobject_cast<StatusBar *>(widgetOf(hWndChild()));
}

void wct::Create()
{
    Destroy();
    if (!m_window) {
        // The Window object is made once and reused by later calls. Making the connection again on
        // each Create would raise ChildMessage several times for one message.
        m_window = new Window(this);
        connect(m_window, &Window::Message, this,
                [this](int &handled, uint32_t msg, intptr_t &wParam, intptr_t &lParam) {
                    intptr_t w = wParam;
                    intptr_t l = lParam;
                    emit ChildMessage(handled, msg, w, l);
                });
    }
    // The old child is gone and the fields are read only after this signal, so a handler can still
    // set Style, ExStyle or Text for the child about to be made.
    emit CreateBegin();
    const Hwnd child = m_window->Create(uint32_t(m_exStyle), m_className, m_text, uint32_t(m_style), 0, 0,
                                        width(), height(), hwnd());
    if (!child)
        return;
    // Attached only once the child exists, and before CreateEnd, so a handler of CreateEnd already
    // works with a control whose messages are routed.
    basWct::AttachHost(this);
    emit CreateEnd();
}

void wct::Destroy()
{
    // Before the first Create there is no Window and nothing is cleared, so menus added earlier
    // survive that Create; later calls clear them.
    if (m_window) {
        // The child's handle serves as the sign that the host is attached, so detaching comes
        // before the child is destroyed. The two steps are guarded separately: a failure in the
        // first does not skip the second.
        goPast("a child already gone has no host to detach from", [&] {
            if (m_window->hwnd())
                basWct::DetachHost(this);
        });
        goPast("a child window already gone has nothing left to destroy; the menus are freed all the same",
               [&] { m_window->Destroy(); });
        for (const QPointer<QMenu> &menu : std::as_const(m_menus))
            if (ownedBy(menu, this))
                delete menu.data();
        m_menus.clear();
    }
}

bool wct::TbAddButton(int32_t id, uint8_t state, uint8_t style, const QString &text, int32_t image)
{
    ToolbarWindow *bar = toolbar();
    return bar && bar->addButton(id, state, style, text, image);
}

Variant wct::TbDeleteButtonMenu(int32_t id)
{
    const QString key = QString::number(id);
    const auto it = m_menus.find(key);
    if (it != m_menus.end()) {
        // A host's own menu is only forgotten here, not deleted; the entry goes in both cases.
        if (ownedBy(*it, this))
            delete it->data();
        m_menus.erase(it);
    }
    return Variant();
}

bool wct::TbAddButtonMenuItem(int32_t buttonId, int32_t itemId, const QString &text, const Variant &image)
{
    bool added = false;
    goPast("a menu item that cannot be made is reported as not added", [&] {
        const QString key = QString::number(buttonId);
        // A missing key gets a null entry here and a destroyed menu also reads as null, so both
        // lead to a new menu below.
        QPointer<QMenu> &menu = m_menus[key];
        if (!menu) {
            menu = new QMenu(this);
            menu->setObjectName(key);
        } else if (!ownedBy(menu, this)) {
            // Menus handed in by the host are not changed; added stays false and the caller sees
            // the refusal.
            return;
        }
        auto *item = new QAction(menu);
        item->setObjectName(QString::number(itemId));
        if (text != wctNulText)
            item->setText(text);
        if (!image.isMissing() && !image.isEmpty() && m_menuImages)
            item->setIcon(m_menuImages->icon(image));
        // The command goes to the control's own window, so it comes back through WindowProc as
        // Command, just like a button click. Only the low 16 bits of the id survive: 70000 arrives
        // as 4464.
        connect(item, &QAction::triggered, this,
                [this, itemId] { SendMessage(hwnd(), WM_COMMAND, intptr_t(uint16_t(itemId)), 0); });
        menu->addAction(item);
        added = true;
    });
    return added;
}

int32_t wct::TbSetExtendedStyle(int32_t exStyle)
{
    ToolbarWindow *bar = toolbar();
    return bar ? int32_t(bar->setExtendedStyle(uint32_t(exStyle))) : 0;
}

int32_t wct::TbModifyStyle(int32_t bits, bool set)
{
    // With style 0x6 and bits 0x4, setting leaves 0x6 and clearing gives 0x2. The result is 0 with
    // or without a toolbar, so it reports nothing.
    if (ToolbarWindow *bar = toolbar())
        bar->setStyle(set ? bar->Style() | uint32_t(bits) : bar->Style() & ~uint32_t(bits));
    return 0;
}

void wct::TbSetImageList(ImageList *images, bool toolbarOnly)
{
    if (ToolbarWindow *bar = toolbar())
        bar->setImageList(images);
    // Stored even when there is no toolbar yet. Only items added afterwards take their pictures
    // from this list.
    if (!toolbarOnly)
        m_menuImages = images;
}

void wct::TbPopup(QMenu *menu, int32_t buttonId, QAction *defaultItem)
{
    ToolbarWindow *bar = toolbar();
    if (!menu || !bar)
        return;
    const QRect r = bar->buttonRect(buttonId);
    QAction *previousDefault = menu->defaultAction();
    if (defaultItem)
        menu->setDefaultAction(defaultItem);
    // A handler run while the menu is open may destroy it, so the old default item is put back
    // only if the menu still exists.
    QPointer<QMenu> guard(menu);
    // A button at left 48, top 0 and height 22 puts the menu's corner at (48, 24) in the toolbar,
    // then mapped to the screen.
    presenter().popupMenu(menu, bar->mapToGlobal(QPoint(r.left(), r.top() + r.height() + 2)));
    if (guard && defaultItem)
        guard->setDefaultAction(previousDefault);
}

void wct::setTbMenu(const ButtonMenus &menus)
{
    // Own menus that also appear in the new map are kept, so a host can copy TbMenu(), add entries
    // and hand the map back.
    for (const QPointer<QMenu> &menu : std::as_const(m_menus))
        if (ownedBy(menu, this) && !menus.values().contains(menu))
            delete menu.data();
    m_menus = menus;
}

bool wct::TbModifyButton(int32_t id, int32_t state, int32_t style, const QString &text, int32_t image,
                         int32_t width)
{
    ToolbarWindow *bar = toolbar();
    if (!bar)
        return false;
    ToolbarWindow::ButtonChange change;
    // The sentinel is tested before the mask, which would turn -1 into 255. Other values lose
    // their higher bits: 0x104 becomes 4.
    if (state != unchanged)
        change.state = state & 0xFF;
    if (style != unchanged)
        change.style = style & 0xFF;
    if (text != wctNulText)
        change.text = text;
    if (image != imageUnchanged)
        change.image = image;
    if (width != unchanged)
        change.width = int16_t(width);
    // The result is kept before autoSize, which runs even when the button could not be changed.
    const bool ok = bar->setButtonInfo(id, change);
    bar->autoSize();
    return ok;
}

bool wct::TbSetButtonWidth(int32_t minimum, int32_t maximum)
{
    ToolbarWindow *bar = toolbar();
    return bar && bar->setButtonWidth(minimum, maximum);
}

bool wct::SbSetParts(const Variant &rightEdges)
{
    StatusBar *bar = statusBar();
    if (!bar)
        return false;
    // Anything but an allocated array leaves the list empty, and the empty list is still passed to
    // the bar. The loop uses the array's own bounds, so it need not start at 0.
    QList<int> edges;
    if (rightEdges.isArray() && rightEdges.arrayValue().isAllocated()) {
        const SafeArray &a = rightEdges.arrayValue();
        for (int32_t i = a.lbound(); i <= a.ubound(); ++i)
            edges << CLng(a.at(i));
    }
    return bar->setParts(edges);
}

bool wct::SbSimple() const
{
    const StatusBar *bar = statusBar();
    return bar && bar->Style() == sbrSimple;
}

void wct::setSbSimple(bool simple)
{
    if (StatusBar *bar = statusBar())
        bar->setStyle(simple ? sbrSimple : sbrNormal);
}

void wct::ReadProperties(const PropertyBag &bag)
{
    // Values go straight into the fields, not through the setters, so loading neither creates a
    // child nor raises PropertyChanged. The conversion comes before the assignment, so a failed
    // one leaves the field untouched.
    goPast("a stored value that does not read keeps the property's default",
           [&] { m_className = CStr(bag.ReadProperty(QStringLiteral("ClassName"), Variant(quoteText))); });
    goPast("a stored value that does not read keeps the property's default",
           [&] { m_style = CLng(bag.ReadProperty(QStringLiteral("Style"), Variant(defaultStyle))); });
    goPast("a stored value that does not read keeps the property's default",
           [&] { m_exStyle = CLng(bag.ReadProperty(QStringLiteral("ExStyle"), Variant(int32_t(0)))); });
    goPast("a stored value that does not read keeps the property's default",
           [&] { m_text = CStr(bag.ReadProperty(QStringLiteral("Text"), Variant(quoteText))); });
    goPast("a stored value that does not read keeps the property's default",
           [&] { m_class = CLng(bag.ReadProperty(QStringLiteral("Class"), Variant(int32_t(0)))); });
    goPast("a stored value that does not read keeps the property's default", [&] {
        // Only carried from one bag to the next; hWndChild() reads the live window and ignores it.
        m_savedChildHandle = CLng(bag.ReadProperty(QStringLiteral("hWndChild"), Variant(int32_t(0))));
    });
}

void wct::WriteProperties(PropertyBag &bag) const
{
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("ClassName"), Variant(m_className), Variant(quoteText)); });
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("Style"), Variant(m_style), Variant(defaultStyle)); });
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("ExStyle"), Variant(m_exStyle), Variant(int32_t(0))); });
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("Text"), Variant(m_text), Variant(quoteText)); });
    goPast("a value the bag cannot take keeps its default; the rest is saved",
           [&] { bag.WriteProperty(QStringLiteral("Class"), Variant(m_class), Variant(int32_t(0))); });
    goPast("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("hWndChild"), Variant(m_savedChildHandle), Variant(int32_t(0)));
    });
}

void wct::HandleNotify(int &handled, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
    // The handler runs first, but its handled mark does not stop the menu or Command below; it
    // only keeps the message from the earlier procedure.
    emit ParentMessage(handled, msg, wParam, lParam);
    if (msg == WM_NOTIFY && lParam) {
        // NMTOOLBAR begins with an NMHDR, so the code can be read first and the larger structure
        // only once the code proves it is there.
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        if (header->code == TBN_DROPDOWN) {
            const auto *nm = reinterpret_cast<const NMTOOLBAR *>(lParam);
            const QPointer<QMenu> menu = m_menus.value(QString::number(nm->iItem));
            if (menu)
                TbPopup(menu, nm->iItem);
        }
    }
    if (msg == WM_COMMAND)
        emit Command(wParam);
}

void wct::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Showing the control again keeps a child that already exists.
    if (!hWndChild())
        goPast("a class the desktop cannot make leaves the control empty; a host reads hWndChild as 0",
               [&] { Create(); });
}

void wct::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    goPast("a control without a child has nothing to move",
           [&] { MoveWindow(hWndChild(), 0, 0, width(), height(), true); });
}

void wct::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    SetFocusWindow(hWndChild());
}

namespace basWct {

void AttachHost(wct *host)
{
    const Hwnd h = host->hwnd();
    // The procedure that was in place before is kept in the host, where WindowProc finds it to
    // pass messages on.
    host->setPrevWndProc(wctRegistry().attach(h, host, makeWndProc(&WindowProc)));
}

void DetachHost(wct *host)
{
    const Hwnd h = host->hwnd();
    if (host->PrevWndProc()) {
        // The earlier procedure goes back before the registry entry is removed, because WindowProc
        // answers 0 for a window it cannot find and the message would be lost. Clearing the stored
        // one keeps a second detach from installing it again.
        SetWindowProc(h, host->PrevWndProc());
        host->setPrevWndProc({});
    }
    wctRegistry().remove(h);
}

intptr_t WindowProc(Hwnd hWnd, uint32_t uMsg, intptr_t wParam, intptr_t lParam)
{
    QPointer<wct> w = WctFromHwnd(hWnd);
    if (!w)
        return 0;
    int handled = 0;
    const WndProc previous = w->PrevWndProc(); // a handler may destroy the control
    goPast("a message its handler fails on still goes to the window's own procedure",
           [&] { w->HandleNotify(handled, uMsg, wParam, lParam); });
    if (handled)
        return 0;
    return CallWindowProc(previous, hWnd, uMsg, wParam, lParam);
}

wct *WctFromHwnd(Hwnd hWnd)
{
    // The key is the handle of the control's own window, as AttachHost registers it, not that of
    // the child.
    return wctRegistry().find(hWnd);
}

} // namespace basWct
