/*
 * Moves one widget, the connections tree, between two hosts that are built once and then shown or
 * hidden: a dock window for the docked, free and temporary modes, and a child window of the
 * document area for the fenced one. setMode records the place of the host being left, arranges the
 * next one and then publishes the mode through menu, toolbar and signal. A drag out of the dock
 * makes the mode Temp, and the drop decides between Fenced and Free. Places are held in pixels and
 * stored in twips.
 */
#include "Placement.h"

#include "MdiForm.h"
#include "MenuItem.h"
#include "RecentFiles.h"
#include "Screen.h"
#include "StatusBar.h"
#include "Toolbar.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace Placement {

int ChosenMode(int index, int current, int lastNonZero)
{
    // With a last mode of Free, choosing Off while off gives 3, so the same menu item hides the
    // window and brings it back. A last mode of Off would leave it hidden, so Docked stands in.
    if (index == Off && current == Off)
        return lastNonZero == Off ? Docked : lastNonZero;
    return index;
}

int SavedMode(int mode)
{
    return mode == Off || mode == Fenced || mode == Free ? mode : Docked;
}

int DropMode(const QRect &main, const QRect &dropped)
{
    // Left plus width is compared because QRect::right() is one less. With the main frame at 100
    // and 800 wide, a window of width 260 dropped at 700 reaches 960, past 900, and becomes free.
    const bool outside = dropped.left() < main.left() || dropped.top() < main.top() ||
                         dropped.left() + dropped.width() > main.left() + main.width();
    return outside ? Free : Fenced;
}

QRect ClampInto(const QRect &placement, const QSize &client)
{
    // The size is cut before the position is moved: once it fits, moving back from the right or
    // bottom edge cannot push the left or top below zero. In a client of 800 by 600, a place at
    // 700, 50 of 260 by 420 ends up at 540, 50.
    QRect r = placement;
    r.setWidth(std::min(r.width(), client.width()));
    r.setHeight(std::min(r.height(), client.height()));
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.left() + r.width() > client.width())
        r.moveLeft(client.width() - r.width());
    if (r.top() + r.height() > client.height())
        r.moveTop(client.height() - r.height());
    return r;
}

QRect OntoScreen(const QRect &frame, const QRect &screen)
{
    QRect r = frame;
    // Only the horizontal position changes, not the size or the top. On a screen from 0 to 1920, a
    // frame 260 wide at 1800 moves to 1660.
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    else if (r.left() + r.width() > screen.left() + screen.width())
        r.moveLeft(screen.left() + screen.width() - r.width());
    return r;
}

} // namespace Placement

using namespace Placement;

namespace {

void put(QWidget *tree, QWidget *body)
{
    // Inserting the tree gives it a new parent and so takes it out of the other host. Index 0 puts
    // it above the status bar, and stretch 1 gives it the spare height. The cast is unchecked: a
    // body must have a QVBoxLayout.
    if (tree && tree->parentWidget() != body)
        static_cast<QVBoxLayout *>(body->layout())->insertWidget(0, tree, 1);
    // Qt hides a widget whose parent changes, so it is shown again here; it appears on the screen
    // only along with its host.
    if (tree)
        tree->show();
}

} // namespace

TreeHosts::TreeHosts(MdiForm *main, QWidget *tree)
    : QObject(main)
    , m_main(main)
    , m_tree(tree)
{
    m_dock = new QDockWidget(QStringLiteral("Connections"), main);
    m_dock->setObjectName(QStringLiteral("frmFree"));
    m_dockBody = new QWidget(m_dock);
    auto *dockLayout = new QVBoxLayout(m_dockBody);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    dockLayout->setSpacing(0);
    m_freeStatus = new StatusBar(m_dockBody);
    m_freeStatus->setObjectName(QStringLiteral("StatusBar1"));
    m_freeStatus->hide();
    dockLayout->addWidget(m_freeStatus);
    // The tree starts in the dock, which agrees with the initial m_mode of Docked.
    put(m_tree, m_dockBody);
    m_dock->setWidget(m_dockBody);
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                        QDockWidget::DockWidgetClosable);
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    main->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    m_dock->installEventFilter(this);
    connect(m_dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // setMode calls setFloating itself, which emits this signal while m_mode still holds the
        // old mode. Without the guard, its own switch from Free to Docked would be taken for a
        // docking by the desktop.
        if (m_changing)
            return;
        if (floating && m_mode == Docked) {
            // The user drags the docked window: it floats until it is dropped.
            m_mode = m_lastMode = Temp;
            showMode();
        } else if (!floating && m_mode == Temp) {
            dropped();
        } else if (!floating && m_mode == Free) {
            m_mode = m_lastMode = Docked; // the desktop docked it again (a double-click on its title)
            m_freeStatus->hide();
            showMode();
        }
    });
    connect(m_freeStatus, &StatusBar::DblClick, this, [this] { setMode(Docked); });

    // The fenced host: a child window of the document area with its own status bar, whose close box hides
    // the connections window instead of closing it.
    auto *fencedBody = new QWidget;
    auto *fencedLayout = new QVBoxLayout(fencedBody);
    fencedLayout->setContentsMargins(0, 0, 0, 0);
    fencedLayout->setSpacing(0);
    m_fencedStatus = new StatusBar(fencedBody);
    m_fencedStatus->setObjectName(QStringLiteral("StatusBar1"));
    m_fencedStatus->setSizeGripEnabled(false); // the child window's frame sizes it
    fencedLayout->addWidget(m_fencedStatus);
    connect(m_fencedStatus, &StatusBar::DblClick, this, [this] { setMode(Docked); });
    // addSubWindow wraps the body in a child window; setMode gets the body back through widget().
    m_fenced = main->mdiArea()->addSubWindow(fencedBody);
    m_fenced->setObjectName(QStringLiteral("frmMdiChild"));
    m_fenced->setWindowTitle(QStringLiteral("Connections"));
    // A child window made by addSubWindow is deleted on close by default, but this host is used
    // again.
    m_fenced->setAttribute(Qt::WA_DeleteOnClose, false);
    m_fenced->installEventFilter(this);
    m_fenced->hide();
    // The docked width takes hold only once the main window has laid out its docks.
    main->installEventFilter(this);
}

TreeHosts::~TreeHosts() = default;

// Must run while m_mode still names the host being left; in Off nothing is recorded. With the main
// frame at 100, 50, a free window at 140, 130 is kept as 40, 80, so it follows the main window
// when that has moved.
void TreeHosts::rememberPlacement()
{
    if (m_mode == Fenced && m_fenced) {
        m_fencedPlace = m_fenced->geometry();
    } else if ((m_mode == Free || m_mode == Temp) && m_dock) {
        m_freePlace = m_dock->frameGeometry().translated(-m_main->frameGeometry().topLeft());
    } else if (m_mode == Docked && m_dock && m_dock->isVisible() && m_main->isVisible()) {
        // Before the main window shows, the dock has no width of its own yet: the saved one stays.
        m_dockWidth = m_dock->width();
    }
}

void TreeHosts::setMode(int mode)
{
    if (m_changing)
        return;
    if (mode < Off || mode > Temp)
        mode = Docked;
    // Nothing changes host here, but menu and toolbar are set again, which corrects a check mark
    // or button that no longer agrees with the mode.
    if (mode == m_mode) {
        keepFreeOnScreen();
        showMode();
        return;
    }
    m_changing = true;
    rememberPlacement();
    QWidget *dockBody = m_dockBody;
    QWidget *fencedBody = m_fenced ? m_fenced->widget() : nullptr;
    auto hideFenced = [this] {
        if (m_fenced)
            m_fenced->hide();
    };
    switch (mode) {
    case Off:
        m_dock->hide();
        hideFenced();
        break;
    case Docked:
        hideFenced();
        put(m_tree, dockBody);
        m_freeStatus->hide();
        m_dock->setFloating(false);
        m_dock->show();
        fitDockedWidth();
        break;
    case Fenced: {
        m_dock->hide();
        put(m_tree, fencedBody);
        // The remembered place belongs to the normal state, so the window leaves the minimized or
        // maximized state before the place is applied.
        if (m_fenced->isMinimized() || m_fenced->isMaximized())
            m_fenced->showNormal();
        m_fenced->setGeometry(ClampInto(m_fencedPlace, m_main->mdiArea()->viewport()->size()));
        if (!m_main->isVisible()) {
            // The document area has no size of its own until the main window shows: kept in it then.
            m_fenced->setGeometry(m_fencedPlace);
            QTimer::singleShot(0, this, [this] {
                // The mode is tested again because it may have changed before the timer fires.
                if (m_mode == Fenced && m_fenced)
                    m_fenced->setGeometry(
                        ClampInto(m_fenced->geometry(), m_main->mdiArea()->viewport()->size()));
            });
        }
        m_fenced->show();
        m_main->mdiArea()->setActiveSubWindow(m_fenced);
        break;
    }
    default: // Free and Temp
        hideFenced();
        put(m_tree, dockBody);
        m_freeStatus->setVisible(mode == Free);
        // Floating comes before the geometry, since the main window's layout decides the place of
        // a dock that is still docked.
        m_dock->setFloating(true);
        m_dock->setGeometry(m_freePlace.translated(m_main->frameGeometry().topLeft()));
        m_dock->show();
        break;
    }
    // Set only now: rememberPlacement above needs the old mode, and keepFreeOnScreen below tests
    // the new one.
    m_mode = mode;
    // Off is never recorded, so m_lastMode always names a mode in which the window is shown;
    // choose and savePlacement build on that.
    if (mode != Off)
        m_lastMode = mode;
    m_changing = false;
    keepFreeOnScreen();
    if (mode != Off && m_tree && m_tree->isVisible())
        m_tree->setFocus();
    showMode();
}

void TreeHosts::keepFreeOnScreen()
{
    // A place saved on a wider screen, or beside the main window at its edge, would leave the window
    // where the user cannot reach it.
    QScreen *screen = m_main->screen();
    if (m_mode != Free || !m_dock || !m_dock->isFloating() || !screen)
        return;
    const QRect frame = m_dock->frameGeometry();
    // The virtual geometry spans the screens of the whole desktop, so a window on a second monitor
    // is left there.
    const QRect onto = OntoScreen(frame, screen->availableVirtualGeometry());
    if (onto.topLeft() != frame.topLeft())
        m_dock->move(onto.topLeft());
}

void TreeHosts::showMode()
{
    // The item indexes of mnuVCMode are the mode numbers 0 to 4, so at most one item is checked;
    // an index without an item is passed over.
    for (int i = 0; i < 5; ++i)
        if (MenuItem *m = m_main->menu(QStringLiteral("mnuVCMode"), i))
            m->setChecked(i == m_mode);
    if (auto *toolbar = m_main->findChild<Toolbar *>(QStringLiteral("ToolBar1")))
        if (ToolbarButton *b = toolbar->button(QStringLiteral("VConnections")))
            b->setValue(m_mode != Off ? tbrPressed : tbrUnpressed);
    emit modeChanged(m_mode);
}

void TreeHosts::dropped()
{
    // One drop can lead here twice, from the button release and from topLevelChanged. The first
    // call leaves Temp, so the second does nothing.
    if (m_mode != Temp || !m_dock)
        return;
    const QRect frame = m_dock->frameGeometry();
    const int mode = DropMode(m_main->frameGeometry(), frame);
    // A fenced window takes the place where it was dropped, in the document area.
    const QPoint inArea = m_main->mdiArea()->viewport()->mapFromGlobal(frame.topLeft());
    m_fencedPlace = QRect(inArea, frame.size());
    // m_mode is still Temp, so rememberPlacement takes the dock's present frame as the free place
    // before setMode applies it.
    setMode(mode);
}

bool TreeHosts::eventFilter(QObject *watched, QEvent *e)
{
    // Only these events concern the hosts; the others also arrive while a host is being destroyed, when
    // it may no longer be read as what it was.
    switch (e->type()) {
    case QEvent::Close:
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
        break;
    case QEvent::Show:
        // Only the first show counts, so a width the user has dragged since then survives when the
        // main window is hidden and shown again.
        if (watched == m_main && !m_shownOnce) {
            m_shownOnce = true;
            QTimer::singleShot(0, this, [this] {
                if (m_mode == Docked)
                    fitDockedWidth();
            });
        }
        return QObject::eventFilter(watched, e);
    default:
        return QObject::eventFilter(watched, e);
    }
    if (watched == m_fenced && e->type() == QEvent::Close) {
        // The close box hides the connections window; closing the main window takes the host along
        // without asking it.
        e->ignore();
        // Left to the event loop, so that the host is not hidden in the middle of its own close
        // event.
        QTimer::singleShot(0, this, [this] { setMode(Off); });
        return true;
    }
    if (watched == m_dock) {
        switch (e->type()) {
        case QEvent::Close:
            // The close box hides the connections window; View > Connections brings it back.
            e->ignore();
            QTimer::singleShot(0, this, [this] { setMode(Off); });
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            // The release still goes on to the dock; the timer lets that handling end before the
            // window changes host.
            if (m_mode == Temp)
                QTimer::singleShot(0, this, &TreeHosts::dropped);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, e);
}

void TreeHosts::restorePlacement()
{
    auto pixels = [](const QString &key, int fallback, bool vertical) {
        bool ok = false;
        const double v = Settings::get(key).toDouble(&ok);
        // The fallback is already in pixels, so a missing or non-numeric setting returns it
        // without conversion.
        return !ok ? fallback : vertical ? twipsToPixelsY(v) : twipsToPixelsX(v);
    };
    const int width = pixels(QStringLiteral("TreeWidth"), m_main->width() / 4, false);
    const int height = pixels(QStringLiteral("TreeHeight"), m_fencedPlace.height(), true);
    const int left = pixels(QStringLiteral("TreeLeft"), m_fencedPlace.left(), false);
    const int top = pixels(QStringLiteral("TreeTop"), m_fencedPlace.top(), true);
    // The modes share the key "TreeWidth", so the docked width may come from a fenced or free
    // window. A width of 90 pixels becomes 120.
    m_dockWidth = std::max(kMinDockWidth, width);
    const int saved = SavedMode(Settings::get(QStringLiteral("TreeMode"), QStringLiteral("1")).toInt());
    // The saved mode only picks the host that receives the place; m_mode does not change here. A
    // width or height of zero or less keeps the place the host already has.
    if (width > 0 && height > 0) {
        if (saved == Fenced)
            m_fencedPlace = QRect(left, top, width, height);
        else if (saved == Free)
            m_freePlace = QRect(left, top, width, height);
    }
    fitDockedWidth();
}

void TreeHosts::fitDockedWidth()
{
    // Zero means that no docked width is known yet, and the dock keeps the width the layout gave
    // it.
    if (m_dock && m_dockWidth > 0)
        m_main->resizeDocks({m_dock}, {m_dockWidth}, Qt::Horizontal);
}

void TreeHosts::savePlacement() const
{
    QRect r;
    if (m_mode == Fenced && m_fenced)
        r = m_fenced->geometry();
    else if ((m_mode == Free || m_mode == Temp) && m_dock)
        r = m_dock->frameGeometry().translated(-m_main->frameGeometry().topLeft());
    else if (m_dock)
        r = QRect(0, 0, m_dock->isVisible() ? m_dock->width() : m_dockWidth, m_dock->height());
    auto save = [](const char *key, int twips) {
        Settings::save(QString::fromLatin1(key), QString::number(twips));
    };
    // While the window is off no host has a current place to store, so the four placement keys
    // keep their earlier values.
    if (m_mode != Off) {
        save("TreeLeft", pixelsToTwipsX(r.left()));
        save("TreeTop", pixelsToTwipsY(r.top()));
        save("TreeWidth", pixelsToTwipsX(r.width()));
        save("TreeHeight", pixelsToTwipsY(r.height()));
    }
    // The last visible mode is stored rather than Off, so a window hidden at the end of a run is
    // not saved as hidden; Temp is stored as Docked.
    Settings::save(QStringLiteral("TreeMode"), QString::number(SavedMode(m_lastMode)));
}
