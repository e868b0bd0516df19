// The SQL editor beside the main window: what its menus do to the main window's state.

#include "../workspace/MainWindowFixture.h"
#include "CTree.h"
#include "Presenter.h"
#include "frmSqlCommand.h"
#include "frmTree.h"

#include <QMenu>

using namespace Global;

namespace {

class EditorMainWindow : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        for (Form *f : Forms())
            if (qobject_cast<frmSqlCommand *>(f))
                delete f;
        MainWindowFixture::TearDown();
    }
    void select(TreeNode *node)
    {
        tv()->setSelectedItem(node);
        m_main->treeForm()->tv1_NodeClick(node);
    }
};

// The wizard's menu is the professional's: opening it switches professional mode on through the main
// window's View > Professional, and the tree shows the editor's own object again afterwards.
TEST_F(EditorMainWindow, OpeningTheWizardsMenuSwitchesProfessionalModeOnAndKeepsTheEditorsObject)
{
    ScopedScriptedPresenter script;
    start(shop());
    SetProfessional(false);
    m_main->menu(QStringLiteral("mnuVProfessional"))->setChecked(false);
    TreeNode *view = findObject(tv(), QStringLiteral("v"));
    ASSERT_TRUE(view);
    const QString viewKey = view->Key();
    select(view);
    auto *editor = new frmSqlCommand;
    ASSERT_TRUE(editor->PopDesign(otView, QString()));
    select(findObject(tv(), QStringLiteral("customers")));

    QMenu *wizardMenu = editor->menu(QStringLiteral("mnuSqlCook"))->menu();
    ASSERT_TRUE(wizardMenu);
    emit wizardMenu->aboutToShow();
    EXPECT_TRUE(IsProfessional());
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuVProfessional"))->Checked());
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuTCreateObject"))->Visible());
    ASSERT_TRUE(tv()->SelectedItem());
    EXPECT_EQ(tv()->SelectedItem()->Key(), viewKey);

    // Opened again with the mode on, it leaves the mode and the tree as they are.
    select(findObject(tv(), QStringLiteral("customers")));
    const QString selected = tv()->SelectedItem()->Key();
    emit wizardMenu->aboutToShow();
    EXPECT_TRUE(IsProfessional());
    EXPECT_EQ(tv()->SelectedItem()->Key(), selected);
    EXPECT_EQ(script->unanswered(), 0);
    SetProfessional(false);
}

} // namespace
