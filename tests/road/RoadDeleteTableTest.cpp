// Delete Table from the connections window's menu while the table's window is open. A delete the engine
// (or the program, for a table that other tables refer to) refuses leaves the window as it was, its rows
// shown and its edits going on; a delete that goes through closes the window and its table is gone. On
// SQLite, PostgreSQL and MariaDB, read through a connection of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TreeView.h"
#include "frmTab.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace {

class RoadDeleteTableTest : public RoadEngineTest
{
protected:
    // The table window whose caption is `caption`, open or not.
    static frmTab *tableWindow(const QString &caption)
    {
        for (frmTab *f : frmTab::windows())
            if (f->Caption() == caption)
                return f;
        return nullptr;
    }
    // A right click on the tree item, and `caption` chosen in the menu that shows, as a person does.
    void chooseFromItemsMenu(TreeNode *node, const QString &caption)
    {
        TreeView *tv = tree();
        tv->scrollToItem(tv->itemOf(node));
        const QRect r = tv->visualItemRect(tv->itemOf(node));
        ASSERT_TRUE(tv->viewport()->rect().contains(r.center()));
        bool chosen = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!m || chosen || !m->isVisible())
                return;
            for (QAction *a : m->actions())
                if (a->isVisible() && a->text().remove(u'&') == caption) {
                    chosen = true;
                    const QPoint at = m->actionGeometry(a).center();
                    QTest::mouseMove(m, at);
                    QTest::mouseClick(m, Qt::LeftButton, {}, at);
                    return;
                }
            chosen = true;
            m->close();
            ADD_FAILURE() << "the menu has no item " << caption.toStdString();
        });
        watch.start(20);
        QTest::mouseClick(tv->viewport(), Qt::RightButton, {}, r.center());
        EXPECT_TRUE(waitFor([&] { return chosen; }, 5000)) << "no menu showed";
        settle(50);
    }
};

TEST_P(RoadDeleteTableTest, ARefusedDeleteLeavesTheWindowAsItWasAndOneThatGoesThroughClosesIt)
{
    const QStringList tables{
        QStringLiteral("CREATE TABLE road_owner (id INT PRIMARY KEY, name VARCHAR(20))"),
        QStringLiteral("CREATE TABLE road_pet (id INT PRIMARY KEY, owner INT REFERENCES road_owner(id))"),
        QStringLiteral("INSERT INTO road_owner VALUES (1, 'Ada'), (2, 'Bo')"),
        QStringLiteral("INSERT INTO road_pet VALUES (10, 1), (11, 2)")};
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("pets.sqlite"),
                                {QStringLiteral("road_pet"), QStringLiteral("road_owner")}, tables, below));
    FlexGrid *pets = openTable(QStringLiteral("road_pet"), below);
    ASSERT_TRUE(pets);
    FlexGrid *owners = openTable(QStringLiteral("road_owner"), below);
    ASSERT_TRUE(owners);
    ASSERT_TRUE(waitFor([&] { return owners->TextMatrix(2, 2) == QStringLiteral("Bo"); }));

    // A name typed, another window clicked (which saves it), then Delete Table from the tree's menu.
    clickCell(owners, 1, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Cleo"));
    clickCell(pets, 1, 2);
    ASSERT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT name FROM road_owner WHERE id = 1")) == QStringLiteral("Cleo");
    }));
    TreeNode *owner = treeItem(QStringLiteral("road_owner"), below);
    ASSERT_TRUE(owner);
    answer(QStringLiteral("OK"), QStringLiteral("Do you really want to delete"));
    answer(QStringLiteral("OK"), QStringLiteral("Deleting table"));
    chooseFromItemsMenu(owner, QStringLiteral("Delete Table..."));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; }));
    settle(200);

    // The refusal was told; the window is there with its rows, and the table with them in the database.
    frmTab *window = tableWindow(QStringLiteral("road_owner"));
    ASSERT_TRUE(window) << "the refused delete closed the table's window";
    EXPECT_EQ(owners->TextMatrix(1, 2), QStringLiteral("Cleo"));
    EXPECT_EQ(owners->TextMatrix(2, 2), QStringLiteral("Bo"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM road_owner")), QStringLiteral("2"));
    EXPECT_TRUE(treeItem(QStringLiteral("road_owner"), below));

    // The window goes on as before: a name typed there is saved once the person leaves the row.
    clickCell(owners, 2, 2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Dee"));
    clickCell(owners, 1, 2);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT name FROM road_owner WHERE id = 2")) == QStringLiteral("Dee");
    })) << value(QStringLiteral("SELECT name FROM road_owner WHERE id = 2")).toStdString();

    // The pets' table goes, its window with it, once the engine dropped it.
    TreeNode *pet = treeItem(QStringLiteral("road_pet"), below);
    ASSERT_TRUE(pet);
    answer(QStringLiteral("OK"), QStringLiteral("Do you really want to delete"));
    chooseFromItemsMenu(pet, QStringLiteral("Delete Table..."));
    EXPECT_TRUE(waitFor([&] { return !tableWindow(QStringLiteral("road_pet")); }));
    const QString left =
        sqlite()     ? value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'road_pet'"))
        : postgres() ? value(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = 'road_pet'"))
                     : value(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                            "table_schema = DATABASE() AND table_name = 'road_pet'"));
    EXPECT_EQ(left, QStringLiteral("0"));
    EXPECT_TRUE(tableWindow(QStringLiteral("road_owner")));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDeleteTableTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
