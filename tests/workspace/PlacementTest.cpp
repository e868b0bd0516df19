// The connections window's placement: the rules as plain functions, and the hosts of the main window
// switching between off, docked, fenced, free and the dragged state, kept between runs.

#include "Placement.h"
#include "MainWindowFixture.h"
#include "RecentFiles.h"
#include "Screen.h"
#include "StatusBar.h"
#include "Toolbar.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScreen>

using namespace Placement;

namespace {

// Off acts as a toggle: chosen while the window is off, it brings back the last mode, or Docked if
// there is no other last mode. Chosen in another mode it switches off. The other modes are taken
// as chosen, whatever the last one was: Fenced chosen while off after Free gives Fenced.
TEST(PlacementRules, ChoosingAMode)
{
    struct Case
    {
        int index, current, last, expected;
    } cases[] = {
        {Off, Docked, Docked, Off},   {Off, Off, Fenced, Fenced},  {Off, Off, Free, Free},
        {Off, Off, Off, Docked},      {Fenced, Off, Free, Fenced}, {Docked, Docked, Docked, Docked},
        {Free, Fenced, Fenced, Free},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChosenMode(c.index, c.current, c.last), c.expected)
            << c.index << " chosen in " << c.current << " after " << c.last;
    // Only the four lasting modes are saved as they are. The dragged state and numbers that are no
    // mode, such as 7 or -1, become Docked, so a later start has a mode it can restore.
    for (auto [mode, saved] : {std::pair{Off, Off},
                               {Docked, Docked},
                               {Fenced, Fenced},
                               {Free, Free},
                               {Temp, Docked},
                               {7, Docked},
                               {-1, Docked}})
        EXPECT_EQ(SavedMode(mode), saved) << mode;
}

// The left, top and right edges decide, and touching one still counts as inside. A window 200 wide
// dropped at 700 ends exactly at the right edge, 900, and is fenced; at 701 it is one pixel out
// and free. The bottom edge does not count: 650 plus 300 reaches 950, well below 700, and the
// window is still fenced.
TEST(PlacementRules, WhereADraggedWindowLands)
{
    const QRect main(100, 100, 800, 600); // right edge at 900, bottom at 700
    struct Case
    {
        const char *what;
        QRect dropped;
        int expected;
    } cases[] = {
        {"well inside", {200, 200, 200, 300}, Fenced},
        {"touching the left and top edges", {100, 100, 200, 300}, Fenced},
        {"touching the right edge", {700, 200, 200, 300}, Fenced},
        {"below the bottom edge", {200, 650, 200, 300}, Fenced},
        {"out over the left edge", {99, 200, 200, 300}, Free},
        {"out over the top edge", {200, 99, 200, 300}, Free},
        {"out over the right edge", {701, 200, 200, 300}, Free},
        {"far away", {1500, 900, 200, 300}, Free},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DropMode(main, c.dropped), c.expected) << c.what;
}

// A size that fits is kept and only the position gives way: 200 by 300 at (500, 300) moves to 600
// - 200 = 400 and 400 - 300 = 100. A window larger than the area is cut to the area's size and
// then starts at 0, 0.
TEST(PlacementRules, AFencedWindowIsKeptInsideTheClientArea)
{
    const QSize client(600, 400);
    struct Case
    {
        const char *what;
        QRect placement, expected;
    } cases[] = {
        {"fits", {10, 20, 200, 300}, {10, 20, 200, 300}},
        {"left and top below 0", {-30, -5, 200, 300}, {0, 0, 200, 300}},
        {"wider and higher than the area", {50, 50, 900, 700}, {0, 0, 600, 400}},
        {"sticks out right and below", {500, 300, 200, 300}, {400, 100, 200, 300}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClampInto(c.placement, client), c.expected) << c.what;
}

// The size and the top stay as they are, and the left is brought between 0 and the screen's width
// less the window's: 1000 - 300 = 700, however far out the window was.
TEST(PlacementRules, AFreeWindowIsMovedBackAcrossTheScreensSideEdges)
{
    const QRect screen(0, 0, 1000, 800);
    struct Case
    {
        const char *what;
        QRect frame, expected;
    } cases[] = {
        {"on the screen", {100, 50, 300, 400}, {100, 50, 300, 400}},
        {"out over the left edge", {-40, 50, 300, 400}, {0, 50, 300, 400}},
        {"out over the right edge", {900, 50, 300, 400}, {700, 50, 300, 400}},
        {"beyond the right edge", {2500, 50, 300, 400}, {700, 50, 300, 400}},
        {"below the bottom edge: only the sides are looked at", {100, 900, 300, 400}, {100, 900, 300, 400}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OntoScreen(c.frame, screen), c.expected) << c.what;
}

class PlacementTest : public MainWindowFixture
{
protected:
    // Goes through m_main at each call, so it gives the hosts of the current window after a
    // restart too. It needs a started window; pointers taken from it do not outlast unloadMain.
    TreeHosts &hosts() { return *m_main->treeHosts(); }
    QWidget *treeHost() const
    {
        QWidget *w = m_main->treeForm();
        return w ? w->parentWidget() : nullptr;
    }
    // Returns the index of the one checked menu entry, or -1 if none is checked. Neither -1 nor -2
    // is a mode, so comparing with the expected mode also proves that exactly one entry is
    // checked.
    int checkedMode() const
    {
        int checked = -1;
        for (int i = 0; i < 5; ++i)
            if (m_main->menu(QStringLiteral("mnuVCMode"), i)->Checked())
                checked = checked == -1 ? i : -2; // -2: more than one
        return checked;
    }
    bool buttonPressed() const
    {
        return m_main->toolBar1()->button(QStringLiteral("VConnections"))->Value() == tbrPressed;
    }
    // Lets queued events run, so that showing, moving and closing have taken effect before the
    // widgets are looked at.
    void settle() { QCoreApplication::processEvents(); }
};

TEST_F(PlacementTest, ViewConnectionsMovesTheTreeBetweenItsHosts)
{
    start(QString());
    // The guarded pointer becomes null if the tree is destroyed, which shows whether moving it
    // from host to host kept the same widget alive.
    QPointer<QWidget> tree = m_main->treeForm();
    QDockWidget *dock = hosts().dock();
    QMdiSubWindow *fenced = hosts().fenced();
    EXPECT_EQ(m_main->treeMode(), Docked);

    // The steps build on each other and cannot be reordered. Choosing Off twice in a row goes off
    // and then back to the mode before: Fenced in the third step, Docked in the last. Free uses
    // the same dock widget as Docked, but floating and with its own status bar shown.
    struct Step
    {
        int index;
        int mode;
        bool dockShown, floating, fencedShown, freeStatus;
    } steps[] = {
        {Fenced, Fenced, false, false, true, false}, {Off, Off, false, false, false, false},
        {Off, Fenced, false, false, true, false},    {Free, Free, true, true, false, true},
        {Docked, Docked, true, false, false, false}, {Off, Off, false, false, false, false},
        {Off, Docked, true, false, false, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(QStringLiteral("choose %1, expect %2").arg(s.index).arg(s.mode).toStdString());
        m_main->mnuVCMode_Click(s.index);
        settle();
        EXPECT_EQ(m_main->treeMode(), s.mode);
        EXPECT_EQ(checkedMode(), s.mode);
        EXPECT_EQ(buttonPressed(), s.mode != Off);
        EXPECT_EQ(dock->isVisible(), s.dockShown);
        EXPECT_EQ(dock->isFloating(), s.floating);
        EXPECT_EQ(fenced->isVisible(), s.fencedShown);
        EXPECT_EQ(hosts().freeStatusBar()->isVisible(), s.freeStatus);
        ASSERT_TRUE(tree);
        // With the mode off the tree's parent is left open; only its survival is checked above.
        if (s.mode == Fenced) {
            EXPECT_TRUE(fenced->isAncestorOf(tree));
        } else if (s.mode != Off) {
            EXPECT_TRUE(dock->isAncestorOf(tree));
        }
    }
    // The toolbar button toggles the window as View > Connections > Off does.
    m_main->mnuVCMode_Click(Fenced);
    m_main->callHandler(QStringLiteral("mnuVConnections_Click"));
    EXPECT_EQ(m_main->treeMode(), Off);
    m_main->callHandler(QStringLiteral("mnuVConnections_Click"));
    EXPECT_EQ(m_main->treeMode(), Fenced);
}

TEST_F(PlacementTest, CloseBoxesSwitchTheWindowOffAndStatusBarDoubleClicksDockIt)
{
    start(QString());
    QPointer<QWidget> tree = m_main->treeForm();
    struct Case
    {
        const char *what;
        int mode;
        std::function<void()> close;
        // A function rather than a pointer, so the status bar is looked up when it is needed. The
        // docked case has none, and its empty function skips the double-click below.
        std::function<StatusBar *()> statusBar;
    } cases[] = {
        {"fenced", Fenced, [&] { hosts().fenced()->close(); }, [&] { return hosts().fencedStatusBar(); }},
        {"free", Free, [&] { hosts().dock()->close(); }, [&] { return hosts().freeStatusBar(); }},
        {"docked", Docked, [&] { hosts().dock()->close(); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_main->SetTreeMode(c.mode);
        settle();
        // Closing the host must end in the Off mode, not merely hide the window: otherwise the
        // menu would still show the old mode and the next Off would switch off instead of bringing
        // the window back.
        c.close();
        settle();
        EXPECT_EQ(m_main->treeMode(), Off);
        ASSERT_TRUE(tree) << "closing the host destroyed the connections window";
        m_main->mnuVCMode_Click(Off);
        settle();
        EXPECT_EQ(m_main->treeMode(), c.mode) << "Off again brings back the last mode";
        if (c.statusBar) {
            // The event is sent straight to the status bar and handled before sendEvent returns,
            // so it can live on the stack.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(c.statusBar(), &dbl);
            settle();
            EXPECT_EQ(m_main->treeMode(), Docked);
        }
    }
}

// Covers the whole path of a drag: floating a docked window enters the dragged state, and
// releasing the mouse picks Fenced or Free from where the window lies. With the main window 900
// wide and the dock 200, an offset of 200 ends at 400, inside; 800 ends at 1000, over the right
// edge; -50 starts left of the frame.
TEST_F(PlacementTest, DraggingTheDockedWindowFloatsItUntilItIsDropped)
{
    start(QString());
    m_main->resize(900, 700);
    m_main->move(100, 100);
    settle();
    QDockWidget *dock = hosts().dock();
    struct Case
    {
        const char *what;
        QPoint offset; // from the main window's frame
        int landed;
    } cases[] = {
        {"dropped inside", {200, 150}, Fenced},
        {"dropped over the right edge", {800, 150}, Free},
        {"dropped over the left edge", {-50, 150}, Free},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts docked again, because only a docked window that begins to float counts
        // as dragged.
        m_main->SetTreeMode(Docked);
        settle();
        dock->setFloating(true); // what the dock does as the user starts dragging it
        EXPECT_EQ(m_main->treeMode(), Temp);
        EXPECT_EQ(checkedMode(), Temp);
        // The window has to be in place before the release is sent, since the release ends the
        // dragged state and the mode is chosen from the position at that moment.
        dock->setGeometry(QRect(m_main->frameGeometry().topLeft() + c.offset, QSize(200, 300)));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dock, &release);
        settle();
        EXPECT_EQ(m_main->treeMode(), c.landed);
        // Changing modes leaves the settings alone; the mode is written when the main window is
        // unloaded, as the next test checks.
        EXPECT_EQ(Settings::get(QStringLiteral("TreeMode")), QString()) << "nothing is saved before the end";
    }
}

TEST_F(PlacementTest, TheModeAndPlacementAreKeptBetweenRunsAndQuittingIsNotRefused)
{
    start(QString());
    m_main->SetTreeMode(Fenced);
    settle();
    // The position is one the window would hardly get by default, so finding it after the restart
    // shows that it was saved and read back.
    hosts().fenced()->setGeometry(30, 40, 250, 200);
    // Closing the fenced host by its close box switches the mode to Off. When the main window
    // ends, the host must neither hold up the closing nor cause Off to be saved, hence the check
    // for 2, the number of Fenced.
    ASSERT_TRUE(unloadMain()) << "the fenced host refused the main window's end";
    EXPECT_EQ(Settings::get(QStringLiteral("TreeMode")), QStringLiteral("2"));

    start(QString());
    settle();
    EXPECT_EQ(m_main->treeMode(), Fenced);
    EXPECT_EQ(hosts().fenced()->geometry(), QRect(30, 40, 250, 200));

    // Started with files, the window is as the user left it too; a dragged window is saved docked.
    m_main->SetTreeMode(Docked);
    // Quitting in the middle of a drag: the window is floating and no release has come, so the
    // dragged state is what the unload has to turn into Docked, saved as 1.
    hosts().dock()->setFloating(true);
    ASSERT_EQ(m_main->treeMode(), Temp);
    ASSERT_TRUE(unloadMain());
    EXPECT_EQ(Settings::get(QStringLiteral("TreeMode")), QStringLiteral("1"));
}

TEST_F(PlacementTest, AFreeWindowLeftOffTheScreenComesBackOntoIt)
{
    // Placed by the last run beyond the screen's right or left edge (a wider screen then).
    const int screenWidth = QGuiApplication::primaryScreen()->availableVirtualGeometry().width();
    // The placement is stored in twips, so the pixel positions are converted first. One lies 400
    // pixels beyond the right edge, the other a whole screen width to the left.
    for (int left : {pixelsToTwipsX(screenWidth + 400), pixelsToTwipsX(-screenWidth)}) {
        SCOPED_TRACE(left);
        // Written before start, which reads them, and in each round anew, because unloading the
        // window saves its corrected placement over them.
        Settings::save(QStringLiteral("TreeMode"), QStringLiteral("3"));
        Settings::save(QStringLiteral("TreeLeft"), QString::number(left));
        Settings::save(QStringLiteral("TreeTop"), QStringLiteral("600"));
        Settings::save(QStringLiteral("TreeWidth"), QStringLiteral("3000"));
        Settings::save(QStringLiteral("TreeHeight"), QStringLiteral("4000"));
        start(QString());
        settle();
        ASSERT_EQ(m_main->treeMode(), Free);
        const QRect frame = hosts().dock()->frameGeometry();
        const QRect screen = m_main->screen()->availableVirtualGeometry();
        // Both sides must hold: a window pushed back from one edge must not stick out over the
        // other.
        EXPECT_GE(frame.left(), screen.left());
        EXPECT_LE(frame.right(), screen.right());
        // Choosing Free again keeps it there.
        m_main->mnuVCMode_Click(Free);
        // Choosing the mode that is already active must not apply the saved, off-screen position
        // again or shift the window.
        EXPECT_EQ(hosts().dock()->frameGeometry(), frame);
        ASSERT_TRUE(unloadMain());
    }
}

// Each case is a run of its own, from the settings to unloadMain, with and without a file, since
// the window is shown at a different moment when a file is opened.
TEST_F(PlacementTest, TheDockedWindowOpensWideEnoughForItsNodes)
{
    // Not a strip of ninety pixels: a quarter of the main window, or the width the user left it at, and
    // that also when the program starts with a file and the window waits for it before it shows.
    struct Case
    {
        const char *name;
        const char *savedWidth; // twips; null: none saved
        bool withFile;
        // The saved width is converted as the program does it, so the expectation follows the
        // screen's resolution; at 96 dots per inch 4500 twips are 300 pixels.
        int expected; // pixels; 0: a quarter of the main window
    } cases[] = {
        {"first start", nullptr, false, 0},
        {"first start with a file", nullptr, true, 0},
        {"the width kept from the last run", "4500", false, twipsToPixelsX(4500)},
        {"the width kept from the last run, with a file", "4500", true, twipsToPixelsX(4500)},
    };
    const QString file = shop();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.savedWidth) {
            Settings::save(QStringLiteral("TreeMode"), QStringLiteral("1"));
            Settings::save(QStringLiteral("TreeWidth"), QString::fromLatin1(c.savedWidth));
        }
        start(c.withFile ? file : QString());
        settle();
        // A quarter can only be worked out after the start, when the main window has its real
        // width.
        const int expected = c.expected ? c.expected : m_main->width() / 4;
        EXPECT_EQ(m_main->treeMode(), Docked);
        // A few pixels of tolerance leave room for the rounding and for the layout's own share of
        // the width.
        EXPECT_NEAR(hosts().dock()->width(), expected, 4);
        ASSERT_TRUE(unloadMain());
        // Unloading has just saved the width of this run. Without clearing it, the next
        // first-start case would find a width and no longer test the default.
        Settings::save(QStringLiteral("TreeWidth"), QString());
    }
}

} // namespace
