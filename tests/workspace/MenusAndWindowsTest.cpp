// The main window as its menus meet the user: the help beside the program, the access letters of every
// menu, and the windows the commands open.

#include "Global.h"
#include "HelpWindow.h"
#include "MainWindowFixture.h"
#include "MenuItem.h"
#include "Presenter.h"
#include "frmSqlCommand.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>

namespace {

// The letter that "&" marks in a caption ("&&" is an ampersand), lower case; empty when none.
QString accessLetter(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.mid(i + 1, 1).toLower();
    }
    return {};
}

// Every pair of items of one menu level that share an access letter, as "menu: letter (a, b)", the
// levels below included.
void sharedLetters(const QString &where, const QList<QAction *> &actions, QStringList &found)
{
    QMap<QString, QStringList> byLetter;
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        if (const QString letter = accessLetter(a->text()); !letter.isEmpty())
            byLetter[letter] << a->text();
        if (a->menu())
            sharedLetters(where + u'>' + a->text(), a->menu()->actions(), found);
    }
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it)
        if (it->size() > 1)
            found << where + QStringLiteral(": ") + it.key() + QStringLiteral(" (") +
                         it->join(QStringLiteral(", ")) + u')';
}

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
    // A desktop without a browser: no opener on the path.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", m_dir->filePath(QStringLiteral("no-browser")).toUtf8());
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
    qputenv("PATH", path);
}

TEST_F(MenusAndWindows, NoTwoItemsOfAMenuShareAnAccessLetter)
{
    // Every item of every menu, shown or not: an item that shows later (Table > Select while tables are
    // picked, Table > Schema.ini for a text connection, the professional mode's New Object) must not take
    // the letter of one already there. The main window with professional mode on, and the SQL editor.
    start(QString());
    const bool professional = Global::IsProfessional();
    if (!professional)
        m_main->mnuVProfessional_Click();
    QStringList found;
    sharedLetters(QStringLiteral("main window"), m_main->menuBar()->actions(), found);
    auto *editor = new frmSqlCommand;
    sharedLetters(QStringLiteral("SQL editor"), editor->menuBar()->actions(), found);
    editor->Unload();
    if (!professional)
        m_main->mnuVProfessional_Click();
    EXPECT_TRUE(found.isEmpty()) << qPrintable(found.join(u'\n'));
}

} // namespace
