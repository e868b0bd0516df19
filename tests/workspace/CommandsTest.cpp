// Menus and toolbar buttons reach their commands by name, where a misspelt name would do nothing: every
// one of them resolves to a handler or stands on the list of commands not built yet, and choosing a
// listed command tells the user so.

#include "MainWindowFixture.h"
#include "MenuItem.h"
#include "NotBuilt.h"
#include "Presenter.h"
#include "TestSupport.h"
#include "Toolbar.h"

namespace {

class CommandsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        start(QString());
    }

    // What a command's name reaches: its handler, the not-built list, both or neither.
    static void expectOneWay(bool handled, bool listed, const QString &where)
    {
        if (!handled && !listed)
            ADD_FAILURE() << qPrintable(where)
                          << ": no handler, and not on the list of commands not built yet";
        if (handled && listed)
            ADD_FAILURE() << qPrintable(where)
                          << ": has its handler, so it leaves the list of commands not built yet";
    }
};

TEST_F(CommandsTest, EveryMenuItemAndToolbarButtonReachesAHandlerOrIsListedAsNotBuilt)
{
    int commands = 0;
    for (Form *form : Forms()) {
        for (MenuItem *item : form->menuItems()) {
            if (item->menu() || item->Caption() == QLatin1String("-"))
                continue; // submenus and separators carry no command
            ++commands;
            const bool listed = form == m_main && NotBuilt::contains(item->Name());
            expectOneWay(form->hasHandler(item->handlerName(), item->Index() >= 0), listed,
                         form->objectName() + u'.' + item->Name() +
                             (item->Index() >= 0 ? QStringLiteral("(%1)").arg(item->Index()) : QString()));
        }
    }
    EXPECT_GT(commands, 0) << "no form with menus was found";

    for (ToolbarButton *button : m_main->toolBar1()->buttons()) {
        if (button->Style() == tbrSeparator)
            continue;
        const QString command = MDIForm1::buttonCommand(button);
        expectOneWay(m_main->hasHandler(command + QStringLiteral("_Click"), false),
                     NotBuilt::contains(command), QStringLiteral("toolbar button ") + button->Key());
    }

    // A misspelt entry would leave its command both unbuilt and unlisted.
    for (const QString &command : NotBuilt::commands()) {
        bool found = m_main->menu(command) != nullptr;
        for (ToolbarButton *button : m_main->toolBar1()->buttons())
            found = found || MDIForm1::buttonCommand(button) == command;
        EXPECT_TRUE(found) << qPrintable(command) << " is on the not-built list but no menu item or button";
    }
}

TEST_F(CommandsTest, ChoosingACommandNotBuiltYetSaysSoAndNothingElse)
{
    if (NotBuilt::commands().isEmpty())
        GTEST_SKIP() << "every command is built";
    for (const QString &command : NotBuilt::commands()) {
        SCOPED_TRACE(qPrintable(command));
        ScopedScriptedPresenter script;
        script->answer(vbOK);
        ScopedWarnings warnings;
        // Whether the command is enabled for the selected node is the connections window's business; here
        // it is chosen whatever the selection.
        QString caption;
        if (MenuItem *item = m_main->menu(command)) {
            caption = item->Caption();
            item->setEnabled(true);
            item->action()->trigger();
        } else {
            ToolbarButton *button = m_main->toolBar1()->button(command.mid(3));
            ASSERT_NE(button, nullptr);
            caption = button->ToolTipText();
            button->setEnabled(true);
            button->action()->trigger();
        }
        caption.remove(u'&');
        if (caption.endsWith(QLatin1String("...")))
            caption.chop(3);
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].prompt, u'"' + caption + QStringLiteral("\" is not built yet."));
        EXPECT_EQ(script->asked()[0].title, QStringLiteral("fernquill Sondrel"));
        EXPECT_EQ(script->asked()[0].style, vbInformation);
        EXPECT_TRUE(warnings.messages().isEmpty()) << qPrintable(warnings.messages().join(u'\n'));
    }
}

TEST_F(CommandsTest, AToolbarButtonWithNeitherHandlerNorListingIsLogged)
{
    ScopedScriptedPresenter script;
    ScopedWarnings warnings;
    ToolbarButton *stray = m_main->toolBar1()->addButton(QStringLiteral("TNoSuchCommand"));
    stray->action()->trigger();
    m_main->SetEnableToolbarButtons();
    EXPECT_TRUE(script->asked().empty());
    ASSERT_EQ(warnings.messages().size(), 2) << qPrintable(warnings.messages().join(u'\n'));
    EXPECT_TRUE(warnings.messages()[0].contains(QLatin1String("mnuTNoSuchCommand_Click")));
    EXPECT_TRUE(warnings.messages()[1].contains(QLatin1String("mnuTNoSuchCommand")));
}

} // namespace
