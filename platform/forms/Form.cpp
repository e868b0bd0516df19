#include "Form.h"

#include "ComError.h"
#include "KeyCodes.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "Screen.h"

#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>

namespace {
QList<Form *> &formList()
{
    static thread_local QList<Form *> list;
    return list;
}

// A menu opened with the mouse and closed with Esc gives the keys back to the widget that had them, as
// every desktop does: Qt leaves the menu bar holding the focus with its title highlighted, where keys
// typed next go nowhere. A menu opened with the keys keeps that (Esc again leaves the bar). Once an item
// has run, the bar never keeps the keys: a menu opened with its key, closed with Esc and opened again
// with the key left them on the bar after its item ran.
class MenuBarEscape : public QObject
{
public:
    static void watch(QMenuBar *bar)
    {
        if (!bar->property(kWatched).toBool()) {
            bar->setProperty(kWatched, true);
            new MenuBarEscape(bar);
        }
    }

    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_bar)
            return false;
        switch (e->type()) {
        case QEvent::ActionAdded:
            follow(static_cast<QActionEvent *>(e)->action());
            break;
        case QEvent::MouseButtonPress:
            m_byMouse = true;
            m_before = QApplication::focusWidget();
            if (m_before == m_bar)
                m_before = nullptr;
            break;
        case QEvent::KeyPress:
        case QEvent::Shortcut:
            m_byMouse = false;
            break;
        case QEvent::FocusIn:
            if (m_byMouse && static_cast<QFocusEvent *>(e)->reason() == Qt::MenuBarFocusReason) {
                m_byMouse = false;
                // Once the menu has closed: the bar takes the focus while its popup is still going.
                QTimer::singleShot(0, this, [this] { leave(); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr const char *kWatched = "sondrelEscapeWatched";

    explicit MenuBarEscape(QMenuBar *bar)
        : QObject(bar)
        , m_bar(bar)
    {
        for (QAction *a : bar->actions())
            follow(a);
        bar->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (now == m_bar && old && old != m_bar)
                m_keysBefore = old;
        });
    }

    // A menu of the bar that closes otherwise (a click elsewhere, a command chosen) ends the mouse's turn;
    // moving along the bar opens the next menu before this runs.
    void follow(QAction *action)
    {
        if (QMenu *m = action ? action->menu() : nullptr) {
            connect(m, &QMenu::aboutToHide, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    if (!QApplication::activePopupWidget())
                        m_byMouse = false;
                });
            });
            // An item chosen (of a submenu too): once it has run, keys held by the bar go back.
            connect(m, &QMenu::triggered, this,
                    [this] { QTimer::singleShot(0, this, [this] { giveBack(); }); });
        }
    }

    void giveBack()
    {
        QWidget *to = m_keysBefore;
        handBack(to && to->isEnabled() && to->isVisible() && to->window() == m_bar->window() ? to : nullptr);
    }

    void leave()
    {
        handBack(m_before);
        m_before = nullptr;
    }

    // Where the bar holds the keys with no menu open: Esc on the bar, which leaves its keyboard mode and
    // hands the focus back where Qt kept it, else to `to`.
    void handBack(QWidget *to)
    {
        if (QApplication::focusWidget() != m_bar || QApplication::activePopupWidget())
            return;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(m_bar, &esc);
        if (QApplication::focusWidget() == m_bar && to)
            to->setFocus(Qt::MenuBarFocusReason);
    }

    QMenuBar *m_bar;
    QPointer<QWidget> m_before;
    // The widget the bar last took the keys from.
    QPointer<QWidget> m_keysBefore;
    bool m_byMouse = false;
};
} // namespace

QList<Form *> Forms()
{
    QList<Form *> loaded;
    for (Form *f : formList())
        if (!f->isUnloading())
            loaded.append(f);
    return loaded;
}

FormsCollection &FormsCollection::instance()
{
    static thread_local FormsCollection forms;
    return forms;
}

QObject *FormsCollection::Item(int index) const
{
    const QList<Form *> forms = Forms();
    if (index < 0 || index >= forms.size())
        raiseError(vbErr::SubscriptOutOfRange);
    return forms.at(index);
}

Form::Form(QWidget *parent)
    : QMainWindow(parent)
{
    FollowWindowManagerActivation();
    formList().append(this);
}

Form::~Form()
{
    formList().removeAll(this);
    if (m_keyPreview)
        qApp->removeEventFilter(this);
}

void Form::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_keyPreview)
        qApp->installEventFilter(this);
    Form_Load();
    emit loaded();
}

void Form::setKeyPreview(bool on)
{
    if (on == m_keyPreview)
        return;
    m_keyPreview = on;
    if (!m_loaded || m_unloading)
        return;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void Form::Show(int modal, QWidget *owner)
{
    Load();
    if (m_unloading)
        return;
    if (m_mdiParent) {
        if (!m_subWindow)
            openSubWindow();
        m_subWindow->show();
        QWidget::show();
        mdiParent()->mdiArea()->setActiveSubWindow(m_subWindow);
        return;
    }
    if (owner)
        setOwner(owner);
    rememberReturnWindow(owner);
    if (modal == vbModal) {
        setWindowModality(Qt::ApplicationModal);
        show();
        QPointer<Form> self(this);
        QEventLoop loop;
        connect(this, &Form::hidden, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        if (isVisible())
            loop.exec();
        if (self)
            setWindowModality(Qt::NonModal);
        return;
    }
    show();
    raise();
}

void Form::setOwner(QWidget *owner)
{
    // An owned window stays above its owner, also when the user clicks into the owner: the window system
    // keeps a dialog above the window it belongs to, where it lets a plain window fall behind.
    QWidget *ownerWindow = owner->window();
    const Qt::WindowFlags flags = windowFlags();
    const Qt::WindowType type = windowType();
    if (type == Qt::Widget || type == Qt::Window) {
        setParent(ownerWindow, (flags & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                   Qt::WindowCloseButtonHint);
        return;
    }
    // A form that chose its own kind of window (a tool window, a dialog) keeps it, and the parent it has.
    if (!parentWidget())
        setParent(ownerWindow, flags | Qt::Window);
}

void Form::rememberReturnWindow(QWidget *owner)
{
    QWidget *active = QApplication::activeWindow();
    // Shown again while in front, it keeps the window it came from.
    if (active == this || (active && isAncestorOf(active)))
        return;
    if (active) {
        m_returnTo = active;
        return;
    }
    // No window is active (the desktop gave the activation to none): the owner, else the program's
    // main window, is where the user works.
    if (owner) {
        m_returnTo = owner->window();
        return;
    }
    m_returnTo = nullptr;
    for (Form *f : formList())
        if (qobject_cast<MdiForm *>(f) && f != this && f->isVisible() && !f->isUnloading()) {
            m_returnTo = f;
            return;
        }
}

QWidget *Form::focusTarget() const
{
    const auto shown = [this](QWidget *w) {
        return w && w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled();
    };
    if (QWidget *kept = focusWidget(); shown(kept))
        return kept;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (shown(w) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

void Form::setIcon(const QIcon &icon)
{
    setWindowIcon(icon);
    if (m_subWindow)
        m_subWindow->setWindowIcon(icon);
}

void Form::openSubWindow()
{
    QMdiArea *area = mdiParent()->mdiArea();
    m_subWindow = area->addSubWindow(this);
    m_subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    // The frame shows the form's own picture; a form without one shows the program's.
    if (testAttribute(Qt::WA_SetWindowIcon))
        m_subWindow->setWindowIcon(windowIcon());
    // The child window's frame is the size the form was given, never the size its layout would shrink
    // to: a form whose controls have no size of their own would open as a bare title bar.
    QSize frame = m_openingFrame.size();
    if (frame.width() <= 0 || frame.height() <= 0)
        frame = frame.expandedTo(QSize(0, 0)).expandedTo(m_subWindow->sizeHint());
    const QSize room = area->viewport()->size();
    const bool roomKnown = area->isVisible() && room.width() > 0 && room.height() > 0;
    if (roomKnown)
        frame = frame.boundedTo(room);
    m_subWindow->resize(frame.expandedTo(m_subWindow->minimumSizeHint()));
    QPoint at = m_subWindow->pos();
    if (m_openingFrame.left() >= 0)
        at.setX(m_openingFrame.left());
    if (m_openingFrame.top() >= 0)
        at.setY(m_openingFrame.top());
    if (roomKnown) {
        // Inside the document area, where the user sees the whole window.
        at.setX(std::max(0, std::min(at.x(), room.width() - m_subWindow->width())));
        at.setY(std::max(0, std::min(at.y(), room.height() - m_subWindow->height())));
    }
    m_subWindow->move(at);
    if (m_openingState != Qt::WindowNoState)
        m_subWindow->setWindowState(m_openingState);
}

void Form::Hide()
{
    if (m_subWindow) {
        QMdiArea *area = m_subWindow->mdiArea();
        MdiForm *parent = mdiParent();
        const bool wasActive = area && area->activeSubWindow() == m_subWindow;
        const bool wasMaximized = m_subWindow->isMaximized() && wasActive;
        // The child the user worked in before this one takes its place, before this one hides: hidden
        // with the focus in it, the toolkit would move the focus, and with it the activation, to the
        // next control in its focus chain, in whichever child that lies.
        QWidget *focus = parent ? parent->focusWidget() : nullptr;
        Form *next = nullptr;
        if (parent && (wasActive || (focus && m_subWindow->isAncestorOf(focus)))) {
            next = parent->LastWorkedChild(this);
            if (next)
                parent->ActivateLastWorkedChild(this);
        }
        m_subWindow->hide();
        // The document area stays maximized, as when a maximized child closes: the child that takes its
        // place takes its state, instead of every other child showing at its normal size.
        if (wasMaximized && next && next->subWindow() && next->subWindow()->isVisible())
            next->subWindow()->showMaximized();
        hide();
        return;
    }
    const bool wasActive = isActiveWindow();
    hide();
    // The desktop may give the activation to any window, or to none: it goes back to the window the
    // user worked in when this one was shown.
    if (wasActive)
        ReturnActivationTo(m_returnTo);
}

void Form::Pop(QWidget *owner)
{
    Show(vbModeless, owner);
    QPointer<Form> self(this);
    while (self && self->Visible() && !self->m_unloading)
        WaitForMessage();
}

bool Form::askUnload(int unloadMode)
{
    int cancel = 0;
    Form_QueryUnload(cancel, unloadMode);
    if (cancel)
        return false;
    Form_Unload(cancel);
    return cancel == 0;
}

bool Form::Unload(int unloadMode)
{
    if (m_unloading)
        return true;
    if (m_loaded && !askUnload(unloadMode))
        return false;
    finishUnload();
    return true;
}

void Form::finishUnload()
{
    m_unloading = true;
    if (m_keyPreview)
        qApp->removeEventFilter(this);
    Hide();
    emit hidden();
    emit unloaded();
    if (m_subWindow)
        m_subWindow->deleteLater();
    else
        deleteLater();
}

bool Form::Visible() const
{
    return isVisible() && (!m_subWindow || m_subWindow->isVisible());
}

void Form::setFormVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

int Form::WindowState() const
{
    if (m_mdiParent && !m_subWindow)
        return m_openingState & Qt::WindowMinimized   ? vbMinimized
               : m_openingState & Qt::WindowMaximized ? vbMaximized
                                                      : vbNormal;
    const QWidget *w = m_subWindow ? static_cast<const QWidget *>(m_subWindow.data()) : this;
    if (w->isMinimized())
        return vbMinimized;
    if (w->isMaximized())
        return vbMaximized;
    return vbNormal;
}

void Form::setWindowState(int state)
{
    if (m_mdiParent && !m_subWindow) {
        // A child takes its state with its window.
        m_openingState = state == vbMinimized   ? Qt::WindowMinimized
                         : state == vbMaximized ? Qt::WindowMaximized
                                                : Qt::WindowNoState;
        return;
    }
    QWidget *w = m_subWindow ? static_cast<QWidget *>(m_subWindow.data()) : this;
    switch (state) {
    case vbMinimized:
        w->setWindowState(Qt::WindowMinimized);
        break;
    case vbMaximized:
        w->setWindowState(Qt::WindowMaximized);
        break;
    default:
        w->setWindowState(Qt::WindowNoState);
        break;
    }
}

void Form::ZOrder(int position)
{
    QWidget *w = m_subWindow ? static_cast<QWidget *>(m_subWindow.data()) : this;
    if (position == 0)
        w->raise();
    else
        w->lower();
}

namespace {
const QWidget *frameOf(const Form *f, QMdiSubWindow *sub)
{
    return sub ? static_cast<const QWidget *>(sub) : f;
}
} // namespace

double Form::Left() const
{
    return frameOf(this, m_subWindow)->x() * Screen::TwipsPerPixelX();
}
double Form::Top() const
{
    return frameOf(this, m_subWindow)->y() * Screen::TwipsPerPixelY();
}
double Form::Width() const
{
    return frameOf(this, m_subWindow)->frameGeometry().width() * Screen::TwipsPerPixelX();
}
double Form::Height() const
{
    return frameOf(this, m_subWindow)->frameGeometry().height() * Screen::TwipsPerPixelY();
}
double Form::ScaleWidth() const
{
    const QWidget *c = centralWidget() ? centralWidget() : this;
    return c->width() * Screen::TwipsPerPixelX();
}
double Form::ScaleHeight() const
{
    const QWidget *c = centralWidget() ? centralWidget() : this;
    return c->height() * Screen::TwipsPerPixelY();
}

void Form::Move(double left, double top, double width, double height)
{
    if (!m_subWindow) {
        if (left >= 0)
            m_openingFrame.moveLeft(twipsToPixelsX(left));
        if (top >= 0)
            m_openingFrame.moveTop(twipsToPixelsY(top));
        if (width >= 0)
            m_openingFrame.setWidth(twipsToPixelsX(width));
        if (height >= 0)
            m_openingFrame.setHeight(twipsToPixelsY(height));
    }
    QWidget *w = m_subWindow ? static_cast<QWidget *>(m_subWindow.data()) : this;
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    // -1 is the Left of a caller that only sizes the form; any other Left, a negative one too, places it.
    const bool placed = left != -1 || top >= 0;
    const int x = left == -1 ? w->x() : twipsToPixelsX(left);
    const int y = top < 0 ? w->y() : twipsToPixelsY(top);
    const int cw = width < 0 ? inner.width() : std::max(0, twipsToPixelsX(width) - extraW);
    const int ch = height < 0 ? inner.height() : std::max(0, twipsToPixelsY(height) - extraH);
    // A window given no place is placed by the window system.
    if (placed)
        w->move(x, y);
    w->resize(cw, ch);
}

QWidget *Form::ActiveControl() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus) ? focus : nullptr;
}

MdiForm *Form::mdiParent() const
{
    return static_cast<MdiForm *>(m_mdiParent.data());
}

void Form::setMdiParent(MdiForm *parent)
{
    m_mdiParent = parent;
}

// ---- events ----

void Form::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    emit shown();
}

void Form::hideEvent(QHideEvent *e)
{
    QMainWindow::hideEvent(e);
    if (!e->spontaneous())
        emit hidden();
}

void Form::closeEvent(QCloseEvent *e)
{
    if (m_unloading) {
        e->accept();
        return;
    }
    const int mode = m_closeMode;
    m_closeMode = vbFormControlMenu;
    if (m_loaded && !askUnload(mode)) {
        e->ignore();
        return;
    }
    e->ignore(); // the form goes through finishUnload, which hides and destroys it
    finishUnload();
}

void Form::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    if (m_loaded)
        Form_Resize();
}

void Form::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !m_mdiParent && m_loaded) {
        if (isActiveWindow() && !m_wasActive) {
            m_wasActive = true;
            Form_Activate();
        } else if (!isActiveWindow() && m_wasActive) {
            m_wasActive = false;
            Form_Deactivate();
        }
    }
}

bool Form::eventFilter(QObject *watched, QEvent *e)
{
    if (m_keyPreview && e->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w))) {
            auto *k = static_cast<QKeyEvent *>(e);
            int keyCode = vkFromKeyEvent(k);
            if (keyCode) {
                Form_KeyDown(keyCode, shiftFromModifiers(k->modifiers()));
                if (keyCode == 0)
                    return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- menus ----

MenuItem *Form::addMenu(const QString &name, const QString &caption)
{
    auto *item = new MenuItem(this, nullptr, name, -1, caption);
    item->ensureMenu();
    MenuBarEscape::watch(menuBar());
    menuBar()->addAction(item->action());
    registerMenuItem(item);
    return item;
}

void Form::registerMenuItem(MenuItem *item)
{
    m_menus[item->Name()].insert(item->Index(), item);
}

MenuItem *Form::menu(const QString &name, int index) const
{
    const auto it = m_menus.constFind(name);
    if (it == m_menus.constEnd())
        return nullptr;
    return it->value(index, nullptr);
}

QList<int> Form::menuIndexes(const QString &name) const
{
    const auto it = m_menus.constFind(name);
    if (it == m_menus.constEnd())
        return {};
    QList<int> keys = it->keys();
    keys.removeAll(-1);
    return keys;
}

MenuItem *Form::loadMenuItem(const QString &name, int index)
{
    auto it = m_menus.find(name);
    if (it == m_menus.end() || it->isEmpty() || index < 0)
        return nullptr;
    if (MenuItem *existing = it->value(index, nullptr))
        return existing;
    // The element goes after the highest element below it, or before the lowest.
    MenuItem *before = nullptr;
    MenuItem *after = nullptr;
    for (auto e = it->constBegin(); e != it->constEnd(); ++e) {
        if (e.key() < index)
            before = e.value();
        else if (!after)
            after = e.value();
    }
    MenuItem *first = it->first();
    MenuItem *parentItem = first->parentItem();
    auto *item = new MenuItem(this, parentItem, name, index, first->Caption());
    QMenu *host = parentItem ? parentItem->menu() : nullptr;
    QList<QAction *> actions = host ? host->actions() : menuBar()->actions();
    QAction *anchor = nullptr;
    if (before) {
        const qsizetype pos = actions.indexOf(before->action());
        anchor = pos >= 0 && pos + 1 < actions.size() ? actions.at(pos + 1) : nullptr;
    } else if (after) {
        anchor = after->action();
    }
    if (host)
        host->insertAction(anchor, item->action());
    else
        menuBar()->insertAction(anchor, item->action());
    registerMenuItem(item);
    return item;
}

void Form::unloadMenuItem(const QString &name, int index)
{
    auto it = m_menus.find(name);
    if (it == m_menus.end())
        return;
    MenuItem *item = it->take(index);
    if (!item)
        return;
    delete item->action();
    item->deleteLater();
}

void Form::PopupMenu(MenuItem *menuItem, int flags, QPointF pos, MenuItem *defaultItem)
{
    if (!menuItem || !menuItem->menu())
        return;
    QMenu *m = menuItem->menu();
    QPoint global;
    if (pos.x() < 0 || pos.y() < 0) {
        global = QCursor::pos();
    } else {
        const QWidget *client = centralWidget() ? centralWidget() : this;
        global = client->mapToGlobal(QPoint(twipsToPixelsX(pos.x()), twipsToPixelsY(pos.y())));
    }
    QAction *previousDefault = m->defaultAction();
    m->setDefaultAction(defaultItem ? defaultItem->action() : nullptr);
    presenter().popupMenu(m, global);
    if (m)
        m->setDefaultAction(previousDefault);
}

namespace {
int handlerIndex(const QMetaObject *mo, const QByteArray &name, bool indexed)
{
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() == name && m.parameterCount() == (indexed ? 1 : 0) &&
            (!indexed || m.parameterType(0) == QMetaType::Int))
            return i;
    }
    return -1;
}
} // namespace

bool Form::hasHandler(const QString &name, bool indexed) const
{
    return handlerIndex(metaObject(), name.toLatin1(), indexed) >= 0;
}

bool Form::callHandler(const QString &name, int index)
{
    const int i = handlerIndex(metaObject(), name.toLatin1(), index >= 0);
    if (i < 0) {
        handlerMissing(name, index);
        return false;
    }
    const QMetaMethod m = metaObject()->method(i);
    return index >= 0 ? m.invoke(this, Qt::DirectConnection, Q_ARG(int, index))
                      : m.invoke(this, Qt::DirectConnection);
}

void Form::handlerMissing(const QString &name, int index)
{
    const QByteArray form =
        objectName().isEmpty() ? QByteArray(metaObject()->className()) : objectName().toUtf8();
    if (index >= 0)
        qWarning("%s has no handler %s(int) for element %d", form.constData(), qPrintable(name), index);
    else
        qWarning("%s has no handler %s()", form.constData(), qPrintable(name));
}

QList<MenuItem *> Form::menuItems() const
{
    QStringList names = m_menus.keys();
    names.sort();
    QList<MenuItem *> out;
    for (const QString &name : std::as_const(names))
        out += m_menus.value(name).values();
    return out;
}
