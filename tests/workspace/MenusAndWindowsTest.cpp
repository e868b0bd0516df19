// The main window as its menus meet the user: the help beside the program, the access letters of every
// menu, and the windows the commands open.

#include "HelpWindow.h"
#include "MainWindowFixture.h"
#include "MenuItem.h"
#include "Presenter.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextBrowser>

namespace {

class MenusAndWindows : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        HelpWindow::closeAll();
        MainWindowFixture::TearDown();
    }
};

TEST_F(MenusAndWindows, F1ShowsTheHelpBesideTheProgramAndQuittingClosesIt)
{
    start(QString());
    EXPECT_EQ(m_main->HelpFile(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/SondrelHelp.chm"));
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    ScopedScriptedPresenter script;
    QTest::keyClick(m_main, Qt::Key_F1);
    EXPECT_TRUE(script->asked().empty()) << qPrintable(script->lastMessage().prompt);
    HelpWindow *help = HelpWindow::current();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->source().fileName(), QStringLiteral("index.html"));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("fernquill Sondrel"));
    // A second F1 shows the page in the same window.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main));
    QTest::keyClick(m_main, Qt::Key_F1);
    EXPECT_EQ(HelpWindow::current(), help);

    QPointer<HelpWindow> open(help);
    ASSERT_TRUE(unloadMain());
    EXPECT_TRUE(open.isNull() || !open->isVisible());
}

} // namespace
