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

// The view switches as the menus show them, whoever switched them: a connection file whose professional
// mode is on, View > Professional, View > Compare Script Files and the model itself.
TEST_F(MenusAndWindows, TheViewSwitchesShowInTheMenusWhoeverSwitchesThem)
{
    const QString conn =
        writeConnectionFile(m_dir->filePath(QStringLiteral("shop.conn")), QStringLiteral("Shop"),
                            QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(shop()), true);
    ScopedScriptedPresenter script;
    start(QString());
    struct Step
    {
        const char *what;
        std::function<void()> act;
        bool professional, compare;
        const char *tableCaption; // with its access key in either mode
    } steps[] = {
        {"the start", [] {}, false, false, "&Table"},
        {"a connection file in professional mode", [&] { m_main->OpenJet(conn, 0, false); }, true, false,
         "&Object"},
        {"Compare Script Files chosen", [&] { m_main->mnuVCompareScriptFiles_Click(); }, true, true,
         "&Object"},
        {"Professional chosen", [&] { m_main->mnuVProfessional_Click(); }, false, false, "&Table"},
        {"Professional chosen again", [&] { m_main->mnuVProfessional_Click(); }, true, false, "&Object"},
        {"the model switched off", [] { Global::SetProfessional(false); }, false, false, "&Table"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Global::IsProfessional(), s.professional);
        EXPECT_EQ(m_main->menu(QStringLiteral("mnuVProfessional"))->Checked(), s.professional);
        MenuItem *compare = m_main->menu(QStringLiteral("mnuVCompareScriptFiles"));
        EXPECT_EQ(compare->Checked(), s.compare);
        EXPECT_EQ(compare->Enabled(), s.professional);
        EXPECT_EQ(m_main->menu(QStringLiteral("mnuTCreateObject"))->Visible(), s.professional);
        EXPECT_EQ(m_main->menu(QStringLiteral("mnuTable"))->Caption(), QString::fromLatin1(s.tableCaption));
    }
    EXPECT_EQ(script->unanswered(), 0);
}

// Table > New Object holds what the selected connection's dialect can create, and nothing on the root.
TEST_F(MenusAndWindows, NewObjectOffersTheObjectsTheConnectionsDialectCreates)
{
    start(shop());
    m_main->mnuVProfessional_Click();
    TreeNode *view = findObject(tv(), QStringLiteral("v"));
    ASSERT_TRUE(view);
    QStringList shown;
    for (int i : m_main->menuIndexes(QStringLiteral("mnuTCreateObjectX")))
        if (MenuItem *m = m_main->menu(QStringLiteral("mnuTCreateObjectX"), i); m->Visible()) {
            shown << m->Caption();
            EXPECT_TRUE(m->Tag().stringValue().startsWith(QStringLiteral("CREATE ") +
                                                          Global::ObjectTypeName(i).toUpper()))
                << m->Tag().stringValue().toStdString();
        }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("View..."), QStringLiteral("Trigger...")}));
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuTCreateObject"))->Enabled());
    TreeNode *root = tv()->node(Global::RootKey);
    CTree::instance().SelectNode(root);
    EXPECT_FALSE(m_main->menu(QStringLiteral("mnuTCreateObject"))->Enabled());
    m_main->mnuVProfessional_Click();
}

} // namespace
