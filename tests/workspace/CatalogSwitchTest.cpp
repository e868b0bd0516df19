// The database a MariaDB connection works in while the tree shows two of them: opening an object of the
// second one runs there whatever database the connection was left in, and while the table picker is open
// nothing moves the connection away from the database the SQL editor runs in.

#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "ComServer.h"
#include "Conversions.h"
#include "Presenter.h"
#include "TableWindows.h"
#include "TwoDatabases.h"
#include "frmSelectTables.h"
#include "frmTab.h"
#include "tbv.h"

using namespace Global;

namespace {

class CatalogSwitchWindow : public TwoDatabases
{
protected:
    void SetUp() override
    {
        com::registerLoadedServers(); // table windows make their table control by name
        frmTab::unloadAll();
        SetProfessional(true); // triggers are listed
        open({QStringLiteral(
            "CREATE TRIGGER `%1`.cs_trigger BEFORE INSERT ON `%1`.cs_items FOR EACH ROW SET @cs = 1")});
    }
    void TearDown() override
    {
        if (CTree::instance().tablePicker())
            CTree::instance().setTablePicker(nullptr);
        frmTab::unloadAll();
        SetProfessional(false);
        TwoDatabases::TearDown();
    }
};

TEST_F(CatalogSwitchWindow, AnObjectOfTheSecondDatabaseOpensFromItWhereverTheConnectionWas)
{
    CTable items = objectIn(m_second, QStringLiteral("cs_items"));
    CTable trigger = objectIn(m_second, QStringLiteral("cs_trigger"));
    ASSERT_TRUE(items.Node && trigger.Node);
    struct Case
    {
        const char *what;
        CTable object;
        QString field; // of the first row
        QString value;
        int rows;
    } cases[] = {
        // Rows of the second database's table, not of the same name in the own one.
        {"table", items, QStringLiteral("id"), QStringLiteral("1"), 2},
        // The engine's command reads the trigger of the default database.
        {"trigger", trigger, QStringLiteral("TRIGGER_NAME"), QStringLiteral("cs_trigger"), 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        cnn()->setDefaultDatabase(m_own);
        ScopedScriptedPresenter script;
        CTable t = k.object;
        m_tree->OpenTbl(&t, false, nullptr, {});
        ASSERT_NE(FindTableForm(t.Node), nullptr) << script->lastMessage().prompt.toStdString();
        auto rs = FindTableForm(t.Node)->tbv1()->Recordset();
        ASSERT_TRUE(rs && (rs->State() & ado::adStateOpen));
        EXPECT_EQ(rs->RecordCount(), k.rows);
        rs->MoveFirst();
        EXPECT_EQ(CStr(rs->Fields().Item(k.field)->Value()), k.value);
        EXPECT_EQ(current(), m_second);
        FindTableForm(t.Node)->Unload();
    }
}

TEST_F(CatalogSwitchWindow, WhileThePickerIsOpenTheConnectionStaysAndItFollowsTheSelectionAfter)
{
    CTable items = objectIn(m_second, QStringLiteral("cs_items"));
    ASSERT_NE(items.Node, nullptr);
    m_tree->SelectNode(items.Node);
    cnn()->setDefaultDatabase(m_own);
    m_tree->setTablePicker(frmSelectTables::instance());
    // Browsing the second database for names: nothing that would switch does.
    EXPECT_EQ(CNode(items.Node).UseCatalog().Node, m_connection);
    auto active = m_tree->UseActiveCatalog();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->Node, m_connection);
    EXPECT_EQ(m_tree->ActiveCatalogCaption(), m_own);
    EXPECT_EQ(current(), m_own);
    // The mode ends: the connection follows the selected node's database again.
    m_tree->setTablePicker(nullptr);
    EXPECT_EQ(current(), m_second);
    EXPECT_EQ(m_tree->ActiveCatalogCaption(), m_second);
}

} // namespace
