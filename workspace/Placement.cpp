#include "Placement.h"

#include "Form.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "RecentFiles.h"
#include "StatusBar.h"
#include "Toolbar.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

namespace Placement {

int ChosenMode(int index, int current, int lastNonZero)
{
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
    const bool outside = dropped.left() < main.left() || dropped.top() < main.top() ||
                         dropped.left() + dropped.width() > main.left() + main.width();
    return outside ? Free : Fenced;
}

QRect ClampInto(const QRect &placement, const QSize &client)
{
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

} // namespace Placement

using namespace Placement;

namespace {

// The fenced host: a child window of the document area whose close box hides the connections window
// instead of closing it; it closes when the main window does.
class FencedHost : public Form
{
public:
    std::function<void()> userClosed;

protected:
    void Form_QueryUnload(int &cancel, int unloadMode) override
    {
        if (unloadMode != vbFormControlMenu)
            return;
        cancel = 1;
        if (userClosed)
            QTimer::singleShot(0, this, userClosed);
    }
};

void put(QWidget *tree, QWidget *body)
{
    if (tree && tree->parentWidget() != body)
        static_cast<QVBoxLayout *>(body->layout())->insertWidget(0, tree, 1);
    if (tree)
        tree->show();
}

double twipsPerPixel(const Form *form)
{
    return form->width() > 0 ? form->Width() / form->width() : 15.0;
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
    put(m_tree, m_dockBody);
    m_dock->setWidget(m_dockBody);
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                        QDockWidget::DockWidgetClosable);
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    main->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    m_dock->installEventFilter(this);
    connect(m_dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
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

    auto *fenced = new FencedHost;
    fenced->userClosed = [this] { setMode(Off); };
    m_fenced = fenced;
    m_fenced->setObjectName(QStringLiteral("frmMdiChild"));
    m_fenced->setCaption(QStringLiteral("Connections"));
    auto *fencedBody = new QWidget(m_fenced);
    auto *fencedLayout = new QVBoxLayout(fencedBody);
    fencedLayout->setContentsMargins(0, 0, 0, 0);
    m_fenced->setCentralWidget(fencedBody);
    m_fencedStatus = new StatusBar(m_fenced);
    m_fencedStatus->setObjectName(QStringLiteral("StatusBar1"));
    m_fenced->setStatusBar(m_fencedStatus);
    connect(m_fencedStatus, &StatusBar::DblClick, this, [this] { setMode(Docked); });
    m_fenced->setMdiParent(main);
}

TreeHosts::~TreeHosts()
{
    // The fenced host belongs to the document area until the main window goes; one that is still there
    // (it was never shown) goes with the hosts.
    if (m_fenced && !m_fenced->subWindow())
        delete m_fenced.data();
}

void TreeHosts::rememberPlacement()
{
    if (m_mode == Fenced && m_fenced && m_fenced->subWindow()) {
        m_fencedPlace = m_fenced->subWindow()->geometry();
    } else if ((m_mode == Free || m_mode == Temp) && m_dock) {
        m_freePlace = m_dock->frameGeometry().translated(-m_main->frameGeometry().topLeft());
    } else if (m_mode == Docked && m_dock) {
        m_dockWidth = m_dock->width();
    }
}

void TreeHosts::setMode(int mode)
{
    if (m_changing)
        return;
    if (mode < Off || mode > Temp)
        mode = Docked;
    if (mode == m_mode) {
        showMode();
        return;
    }
    m_changing = true;
    rememberPlacement();
    QWidget *dockBody = m_dockBody;
    QWidget *fencedBody = m_fenced ? m_fenced->centralWidget() : nullptr;
    auto hideFenced = [this] {
        if (m_fenced && m_fenced->subWindow())
            m_fenced->subWindow()->hide();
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
        if (m_dockWidth > 0)
            m_main->resizeDocks({m_dock}, {m_dockWidth}, Qt::Horizontal);
        break;
    case Fenced: {
        m_dock->hide();
        put(m_tree, fencedBody);
        m_fenced->Show();
        QMdiSubWindow *sub = m_fenced->subWindow();
        if (sub->isMinimized() || sub->isMaximized())
            sub->showNormal();
        sub->setGeometry(ClampInto(m_fencedPlace, m_main->mdiArea()->viewport()->size()));
        sub->show();
        break;
    }
    default: // Free and Temp
        hideFenced();
        put(m_tree, dockBody);
        m_freeStatus->setVisible(mode == Free);
        m_dock->setFloating(true);
        m_dock->setGeometry(m_freePlace.translated(m_main->frameGeometry().topLeft()));
        m_dock->show();
        break;
    }
    m_mode = mode;
    if (mode != Off)
        m_lastMode = mode;
    m_changing = false;
    if (mode != Off && m_tree && m_tree->isVisible())
        m_tree->setFocus();
    showMode();
}

void TreeHosts::showMode()
{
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
    if (m_mode != Temp || !m_dock)
        return;
    const QRect frame = m_dock->frameGeometry();
    const int mode = DropMode(m_main->frameGeometry(), frame);
    // A fenced window takes the place where it was dropped, in the document area.
    const QPoint inArea = m_main->mdiArea()->viewport()->mapFromGlobal(frame.topLeft());
    m_fencedPlace = QRect(inArea, frame.size());
    setMode(mode);
}

bool TreeHosts::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_dock) {
        switch (e->type()) {
        case QEvent::Close:
            // The close box hides the connections window; View > Connections brings it back.
            e->ignore();
            QTimer::singleShot(0, this, [this] { setMode(Off); });
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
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
    const double tpp = twipsPerPixel(m_main);
    auto pixels = [tpp](const QString &key, int fallback) {
        bool ok = false;
        const double v = Settings::get(key).toDouble(&ok);
        return ok ? int(v / tpp) : fallback;
    };
    const int width = pixels(QStringLiteral("TreeWidth"), m_main->width() / 4);
    const int height = pixels(QStringLiteral("TreeHeight"), m_fencedPlace.height());
    const int left = pixels(QStringLiteral("TreeLeft"), m_fencedPlace.left());
    const int top = pixels(QStringLiteral("TreeTop"), m_fencedPlace.top());
    m_dockWidth = std::max(40, width);
    const int saved = SavedMode(Settings::get(QStringLiteral("TreeMode"), QStringLiteral("1")).toInt());
    if (width > 0 && height > 0) {
        if (saved == Fenced)
            m_fencedPlace = QRect(left, top, width, height);
        else if (saved == Free)
            m_freePlace = QRect(left, top, width, height);
    }
    m_main->resizeDocks({m_dock}, {m_dockWidth}, Qt::Horizontal);
}

void TreeHosts::savePlacement() const
{
    const double tpp = twipsPerPixel(m_main);
    QRect r;
    if (m_mode == Fenced && m_fenced && m_fenced->subWindow())
        r = m_fenced->subWindow()->geometry();
    else if ((m_mode == Free || m_mode == Temp) && m_dock)
        r = m_dock->frameGeometry().translated(-m_main->frameGeometry().topLeft());
    else if (m_dock)
        r = QRect(0, 0, m_dock->isVisible() ? m_dock->width() : m_dockWidth, m_dock->height());
    auto save = [tpp](const char *key, int pixels) {
        Settings::save(QString::fromLatin1(key), QString::number(qRound(pixels * tpp)));
    };
    if (m_mode != Off) {
        save("TreeLeft", r.left());
        save("TreeTop", r.top());
        save("TreeWidth", r.width());
        save("TreeHeight", r.height());
    }
    Settings::save(QStringLiteral("TreeMode"), QString::number(SavedMode(m_lastMode)));
}
