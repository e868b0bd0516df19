// The table designer as the main window's Table menu opens it: New Table for the selected place, Design
// for the selected table, and an Access file's structure shown read-only.

#include "../workspace/MainWindowFixture.h"
#include "Presenter.h"
#include "frmStruct.h"
#include "frmTab.h"
#include "grd.h"

#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Global;

namespace {

// Drives the designer through the main window: a tree node is selected, a menu handler is called
// by name, and the window that appears is looked up among the open forms.
class DesignerMenu : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        // A designer is a separate window that a test may leave open, so it is deleted here,
        // before the base class takes down what it was opened from.
        for (Form *f : Forms())
            if (qobject_cast<frmStruct *>(f))
                delete f;
        MainWindowFixture::TearDown();
    }
    // Returns the first designer that is visible and not being unloaded, or null. The tests
    // therefore unload one designer before they look for the next.
    frmStruct *openDesigner() const
    {
        for (Form *f : Forms())
            if (auto *d = qobject_cast<frmStruct *>(f); d && d->Visible() && !d->isUnloading())
                return d;
        return nullptr;
    }
    // The assertion leaves only this helper, not the test that called it. The click handler is
    // called directly after the selection is set, so the main window reacts as it does to a user's
    // click.
    void select(TreeNode *node)
    {
        ASSERT_NE(node, nullptr);
        tv()->setSelectedItem(node);
        m_main->treeForm()->tv1_NodeClick(node);
    }
};

TEST_F(DesignerMenu, NewTableAndDesignOpenTheDesigner)
{
    // Must exist before the window starts, so that messages raised from then on are recorded and
    // can be checked at the end.
    ScopedScriptedPresenter script;
    start(shop());
    TreeNode *conn = ConnectionNode(1);
    select(conn);
    ASSERT_TRUE(m_main->callHandler(QStringLiteral("mnuTCreateTable_Click")));
    frmStruct *created = openDesigner();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Caption(), QStringLiteral("Table Structure"));
    EXPECT_EQ(created->grd1()->Rows(), 1);
    // Without this, the lookup after the Design command could return this window instead of the
    // new one.
    created->Unload();

    // Node keys are built level by level, here connection, database "main", Tables and then the
    // table itself.
    const QString tables = childKey(childKey(conn->Key(), QStringLiteral("main")), QStringLiteral("Tables"));
    select(tv()->node(childKey(tables, QStringLiteral("customers"))));
    ASSERT_TRUE(m_main->callHandler(QStringLiteral("mnuTStruct_Click")));
    frmStruct *designer = openDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->Caption(), QStringLiteral("Design: customers"));
    ASSERT_EQ(designer->grd1()->Rows(), 2);
    EXPECT_EQ(designer->grd1()->Text(1, 1), QStringLiteral("id"));
    EXPECT_TRUE(script->asked().empty()) << "no message: the command is built";
}

// A text file named on opening that is not in its folder yet is a table to design under that name.
TEST_F(DesignerMenu, AMissingTextFileOpensTheDesignerForIt)
{
    // Writes orders.csv and keeps only its folder: the test needs one file that exists there and
    // one, supplies.csv, that does not.
    const QString folder = QFileInfo(ordersCsv("id,item\n1,tea\n")).absolutePath();
    ScopedScriptedPresenter script;
    start(QString());
    m_main->OpenJet(folder + QStringLiteral("/supplies.csv"), 0, false);
    EXPECT_TRUE(frmTab::windows().empty()) << "no table of that name to open";
    frmStruct *designer = openDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->Caption(), QStringLiteral("Table Structure"));
    // The proposed table name is the file name without its extension.
    EXPECT_EQ(designer->proposedName(), QStringLiteral("supplies"));
    EXPECT_EQ(script->unanswered(), 0);

    // A file that is there opens in a table window, no designer.
    designer->Unload();
    m_main->OpenJet(folder + QStringLiteral("/orders.csv"), 0, false);
    EXPECT_EQ(frmTab::windows().size(), 1u);
    EXPECT_EQ(openDesigner(), nullptr);
}

TEST_F(DesignerMenu, AnAccessFileShowsItsStructureReadOnly)
{
    // Works on a copy in the test's own folder, so the sample file stays unchanged.
    const QString nwind = m_dir->filePath(QStringLiteral("nwind.mdb"));
    if (!QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), nwind))
        GTEST_SKIP() << "the sample Access file is not beside the repository";
    ScopedScriptedPresenter script;
    start(u'"' + nwind + u'"');
    TreeNode *access = ConnectionNode(1);
    // An Access file has no database level in the tree: Tables hangs directly under the
    // connection, unlike "main" in the first test.
    select(
        tv()->node(childKey(childKey(access->Key(), QStringLiteral("Tables")), QStringLiteral("Shippers"))));
    ASSERT_TRUE(m_main->callHandler(QStringLiteral("mnuTStruct_Click")));
    frmStruct *designer = openDesigner();
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->readOnlyDesign());
    EXPECT_GE(designer->grd1()->Rows(), 3);
    EXPECT_FALSE(designer->cmdCreateTable()->isVisible());
    EXPECT_FALSE(designer->cmdAlterTable()->isVisible());
    // In Qt, isHidden is true only for a widget that was itself hidden, so this is stricter than
    // the isVisible checks above, which also give false when a parent is not shown.
    EXPECT_TRUE(designer->Picture1()->isHidden());
    // Grid columns count from 1. Each one is checked, since a single editable column would let the
    // user change a structure that cannot be saved from here.
    for (int col = 1; col <= designer->grd1()->Cols(); ++col)
        EXPECT_TRUE(designer->grd1()->ReadOnly(col)) << col;
}

} // namespace
