// The table picker in the main window: while it runs, a double-click in the connections window and
// Table > Select add the selected table of the picker's connection, and nothing of another connection.

#include "../workspace/MainWindowFixture.h"
#include "CNode.h"
#include "CTree.h"
#include "Conversions.h"
#include "Presenter.h"
#include "frmSelectTables.h"
#include "frmTree.h"
#include "grd.h"

#include <QTest>
#include <QTimer>

using namespace Global;

namespace {

class PickerMainWindow : public MainWindowFixture
{
protected:
    TreeNode *table(int connection, const QString &name)
    {
        TreeNode *conn = ConnectionNode(connection);
        const QString tables =
            childKey(childKey(conn->Key(), QStringLiteral("main")), QStringLiteral("Tables"));
        return tv()->node(childKey(tables, name));
    }
    void select(TreeNode *node)
    {
        tv()->setSelectedItem(node);
        m_main->treeForm()->tv1_NodeClick(node);
    }
    // A double click on the node where it is shown.
    void doubleClick(TreeNode *node)
    {
        tv()->scrollToItem(tv()->itemOf(node));
        QTest::mouseDClick(tv()->viewport(), Qt::LeftButton, {},
                           tv()->visualItemRect(tv()->itemOf(node)).center());
    }
};

TEST_F(PickerMainWindow, DoubleClickAndTableSelectAddTablesOfThePickersConnectionOnly)
{
    const QString first = shop();
    const QString second =
        database(QStringLiteral("other.sqlite"), {QStringLiteral("CREATE TABLE a (id INTEGER)")});
    ScopedScriptedPresenter script;
    start(first + u' ' + second);
    TreeNode *customers = table(1, QStringLiteral("customers"));
    TreeNode *details = table(1, QStringLiteral("Order Details"));
    TreeNode *other = table(2, QStringLiteral("a"));
    ASSERT_TRUE(customers && details && other);
    select(customers);
    MenuItem *selectItem = m_main->menu(QStringLiteral("mnuTSelect"));
    EXPECT_FALSE(selectItem->Visible());

    frmSelectTables *picker = frmSelectTables::instance();
    picker->grd1()->setRows(0);
    bool done = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (done || !picker->Visible())
            return;
        done = true;
        EXPECT_TRUE(selectItem->Visible());
        EXPECT_TRUE(selectItem->Enabled());
        doubleClick(customers);
        select(details);
        m_main->callHandler(QStringLiteral("mnuTSelect_Click"));
        // Another connection's table is neither offered nor opened.
        select(other);
        EXPECT_FALSE(selectItem->Enabled());
        doubleClick(other);
        EXPECT_EQ(picker->grd1()->Rows(), 2);
        EXPECT_TRUE(frmTab::windows().empty());
        picker->grd1()->setText(2, 3, QStringLiteral("d"));
        picker->cmdOK_Click();
    });
    driver.start(5);
    const auto picks = picker->pick();
    driver.stop();
    ASSERT_TRUE(picks);
    EXPECT_EQ(*picks, (PickList::Picks{{QStringLiteral("customers"), QString()},
                                       {QStringLiteral("\"Order Details\""), QStringLiteral("d")}}));
    // The mode ends: the item hides, the node selected before is selected again, a double-click opens.
    EXPECT_FALSE(selectItem->Visible());
    EXPECT_EQ(tv()->SelectedItem(), customers);
    EXPECT_EQ(CTree::instance().tablePicker(), nullptr);
    const Variant asArray = PickList::toVariant(picks);
    ASSERT_TRUE(asArray.isArray());
    EXPECT_EQ(CStr(asArray.arrayValue().at(2).arrayValue().at(0)), QStringLiteral("\"Order Details\""));
    picker->grd1()->setRows(0);
    EXPECT_EQ(script->unanswered(), 0);
}

} // namespace
