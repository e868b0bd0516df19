// The schema viewer of a MariaDB connection whose database holds a few hundred tables, as a person opens
// it: the connection picked in the connections window, File > Properties..., the viewer's Schema button,
// and the Indexes rowset chosen in its list with the keys. While the rowset is read the viewer's status
// bar says so and the main window's File menu opens at a click; the rows then shown hold every table's
// key and unique index. Esc while it reads stops the read and closes the viewer, and the program goes on.

#include "RoadHarness.h"

#include "Connection.h"
#include "ConnectionViewers.h"
#include "FlexGrid.h"
#include "MDIForm1.h"
#include "StatusBar.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

constexpr int kTables = 300;

class RoadSchemaViewerTest : public RoadTest
{
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        auto cn = std::make_shared<ado::Connection>();
        cn->Open(mariadbConnectionString());
        for (int i = 0; i < kTables; ++i)
            cn->run(QStringLiteral(
                        "CREATE OR REPLACE TABLE road_t%1 (id INT PRIMARY KEY, code VARCHAR(10), UNIQUE "
                        "KEY road_code (code))")
                        .arg(i, 3, 10, QLatin1Char('0')),
                    {});
        cn->Close();
    }

    // The connection's schema viewer, opened from the main window's menu and the connection viewer.
    frmViewSchema *openSchemaViewer()
    {
        TreeNode *database = connectTo(RoadServer::MariaDB);
        if (!database)
            return nullptr;
        TreeView *tv = tree();
        tv->scrollToItem(tv->itemOf(database));
        settle(30);
        click(tv->viewport(), tv->visualItemRect(tv->itemOf(database)).center());
        menu(QStringLiteral("File > Properties..."));
        QWidget *viewer = nullptr;
        waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QStringLiteral("frmViewCon"))
                    viewer = w;
            return viewer != nullptr;
        });
        if (!viewer)
            return nullptr;
        click(find<QPushButton>(viewer, QStringLiteral("cmdOpenSchema")));
        frmViewSchema *schema = nullptr;
        waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->objectName() == QStringLiteral("frmViewSchema"))
                    schema = static_cast<frmViewSchema *>(w);
            return schema != nullptr;
        });
        return schema;
    }

    // The Indexes rowset chosen in the viewer's list with the keys: the list opened with a click, the
    // name typed, Return.
    static void chooseIndexes(frmViewSchema *schema)
    {
        schema->activateWindow();
        waitFor([&] { return QApplication::activeWindow() == schema; }, 3000);
        click(schema->cboSchema);
        waitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        type(QStringLiteral("Indexes"));
        key(Qt::Key_Return);
    }

    static bool reading(frmViewSchema *schema)
    {
        return schema->StatusBar1->SimpleText().startsWith(QStringLiteral("Reading"));
    }
    // Runs `step` once, as soon as the viewer's status bar says that it reads.
    void onceReading(frmViewSchema *schema, std::function<void()> step)
    {
        m_poll.disconnect();
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this, schema, step = std::move(step)] {
            if (!reading(schema))
                return;
            m_poll.stop();
            step();
        });
        m_poll.start();
    }
    QTimer m_poll;
};

TEST_F(RoadSchemaViewerTest, TheIndexesOfAFewHundredTablesAreReadWhileTheMainWindowsMenuAnswers)
{
    start();
    frmViewSchema *schema = openSchemaViewer();
    ASSERT_TRUE(schema) << "no schema viewer opened";

    // What happens while the rowset is read: the File menu of the main window opened with a click.
    bool saidReading = false;
    bool menuOpenedWhileReading = false;
    onceReading(schema, [&] {
        saidReading = true;
        QMenuBar *bar = main().menuBar();
        QAction *file = nullptr;
        for (QAction *a : bar->actions())
            if (a->text().remove(QLatin1Char('&')) == QStringLiteral("File"))
                file = a;
        if (!file)
            return;
        // Through the display server where it can, as a person's click reaches the program.
        if (!clickThroughScreen(bar, bar->actionGeometry(file).center()))
            click(bar, bar->actionGeometry(file).center());
        waitFor(
            [&] {
                auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                return m && m->isVisible();
            },
            2000);
        auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        menuOpenedWhileReading = m && m->isVisible() && reading(schema);
        if (m)
            m->close();
    });
    chooseIndexes(schema);
    ASSERT_TRUE(waitFor([&] { return !reading(schema) && schema->mfg1->Rows() > 1; }, 240000))
        << "the rowset was not shown";
    EXPECT_TRUE(saidReading) << "the status bar did not say that the rowset was being read";
    EXPECT_TRUE(menuOpenedWhileReading)
        << "the main window's File menu did not open while the rowset was read";

    FlexGrid *grid = schema->mfg1;
    int tableColumn = -1;
    int indexColumn = -1;
    for (int c = 0; c < grid->Cols(); ++c) {
        if (grid->TextMatrix(0, c) == QStringLiteral("TABLE_NAME"))
            tableColumn = c;
        if (grid->TextMatrix(0, c) == QStringLiteral("INDEX_NAME"))
            indexColumn = c;
    }
    ASSERT_GE(tableColumn, 0);
    ASSERT_GE(indexColumn, 0);
    QSet<QString> keys;
    QSet<QString> uniques;
    for (int r = 1; r < grid->Rows(); ++r) {
        const QString table = grid->TextMatrix(r, tableColumn);
        if (!table.startsWith(QStringLiteral("road_t")))
            continue;
        if (grid->TextMatrix(r, indexColumn) == QStringLiteral("PRIMARY"))
            keys << table;
        else if (grid->TextMatrix(r, indexColumn) == QStringLiteral("road_code"))
            uniques << table;
    }
    EXPECT_EQ(keys.size(), kTables);
    EXPECT_EQ(uniques.size(), kTables);
}

TEST_F(RoadSchemaViewerTest, EscWhileTheRowsetIsReadStopsItAndClosesTheViewer)
{
    start();
    frmViewSchema *schema = openSchemaViewer();
    ASSERT_TRUE(schema) << "no schema viewer opened";
    QPointer<frmViewSchema> open(schema);
    bool saidReading = false;
    onceReading(schema, [&] {
        saidReading = true;
        key(Qt::Key_Escape);
    });
    chooseIndexes(schema);
    EXPECT_TRUE(saidReading) << "the status bar did not say that the rowset was being read";
    ASSERT_TRUE(waitFor([&] { return !open || !open->isVisible(); }, 30000)) << "Esc left the viewer open";
    // The stopped read shows nothing: the grid keeps what it showed before.
    if (open) {
        EXPECT_LE(open->mfg1->Rows(), 1);
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
