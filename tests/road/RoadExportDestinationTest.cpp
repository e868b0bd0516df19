// Where an export's records go, as a person walks it between a SQLite file and a server: Table > Export
// opens on the scribbling-block; the destination picked in the connections window is fixed by Start, so
// that clicking other table windows while the designer is open or before Commit (each selects its own
// table in the tree) neither moves the records nor turns them back into their source. A destination whose
// connection is closed before Start, or by the designer's OK, is refused with the reason, and nothing is
// made anywhere. A new table the export made goes again when the export is rolled back or its first
// record is refused and the export stopped. Read back on connections of the test's own.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TestEngines.h"
#include "TreeNode.h"
#include "TreeView.h"
#include "frmExport.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QMdiSubWindow>

#include <algorithm>

namespace {

// An export from one engine to another: a SQLite file to a server, or a server to a SQLite file.
struct ExportRoad
{
    RoadEngine from, to;
};

ExportRoad exportRoad(RoadEngine from, RoadEngine to)
{
    return {from, to};
}

class RoadExportDestinationTest : public RoadTest, public ::testing::WithParamInterface<ExportRoad>
{
protected:
    static constexpr const char *kSource = "road_track";
    static constexpr const char *kOther = "road_album";
    static constexpr const char *kCopy = "road_track_copy";

    void TearDown() override
    {
        // The program goes first: its connections hold no table of the servers' any longer.
        RoadTest::TearDown();
        for (RoadEngine e : {RoadEngine::PostgreSQL, RoadEngine::MariaDB})
            if (used(e))
                runStatements(server(e), {QStringLiteral("DROP TABLE IF EXISTS %1, %2, %3")
                                              .arg(QLatin1String(kSource), QLatin1String(kOther),
                                                   QLatin1String(kCopy))});
    }

    bool used(RoadEngine e) const { return GetParam().from == e || GetParam().to == e; }
    static QString server(RoadEngine e)
    {
        return e == RoadEngine::PostgreSQL ? postgresConnectionString() : mariadbConnectionString();
    }
    static RoadServer roadServer(RoadEngine e)
    {
        return e == RoadEngine::PostgreSQL ? RoadServer::PostgreSQL : RoadServer::MariaDB;
    }
    static QString databaseOf(RoadEngine e)
    {
        return serverSetting(e == RoadEngine::PostgreSQL ? "SONDREL_PG_DATABASE"
                                                         : "SONDREL_MARIADB_DATABASE");
    }

    // The source (no key: a name that may be Null and a number) and another table beside it, on the
    // engine the export starts from; the program started with the file and connected to the server.
    void startWithTables()
    {
        const QStringList tables{
            QStringLiteral("CREATE TABLE %1 (name VARCHAR(40), ms INTEGER)").arg(QLatin1String(kSource)),
            QStringLiteral("INSERT INTO %1 VALUES (NULL, 1), ('Intro', 2), ('It''s \u00f8', 3), "
                           "('\u00c6r\u00f8 \u20ac', 4)")
                .arg(QLatin1String(kSource)),
            QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, title VARCHAR(40))")
                .arg(QLatin1String(kOther)),
            QStringLiteral("INSERT INTO %1 VALUES (1, 'Blue')").arg(QLatin1String(kOther))};
        const RoadEngine serverEngine =
            GetParam().from == RoadEngine::SQLite ? GetParam().to : GetParam().from;
        runStatements(server(serverEngine),
                      {QStringLiteral("DROP TABLE IF EXISTS %1, %2, %3")
                           .arg(QLatin1String(kSource), QLatin1String(kOther), QLatin1String(kCopy))});
        if (GetParam().from == RoadEngine::SQLite) {
            m_file = sqliteFile(QStringLiteral("music.sqlite"), tables);
        } else {
            m_file = sqliteFile(QStringLiteral("music.sqlite"),
                                {QStringLiteral("CREATE TABLE keep (id INTEGER)")});
            runStatements(server(serverEngine), tables);
        }
        start({m_file});
        // The file's connection is the first in the tree; its caption is what a person reads there.
        m_fileCaption = firstConnectionCaption();
        ASSERT_FALSE(m_fileCaption.isEmpty());
        ASSERT_TRUE(connectTo(roadServer(serverEngine)));
    }

    // The table's window, opened from the connections window.
    Form *openWindow(const QString &table)
    {
        TreeNode *node = treeItem(table);
        if (!node)
            return nullptr;
        openTreeItem(node);
        return waitForChild(table);
    }
    // A click on a cell of another table window, as a person brings it to the front: its table becomes the
    // tree's selection.
    void clickWindow(Form *window, const QString &table)
    {
        auto *grid = find<FlexGrid>(window);
        ASSERT_TRUE(grid) << table.toStdString();
        clickCell(grid, 1, 1);
        ASSERT_TRUE(waitFor([&] {
            return tree()->SelectedItem() && tree()->SelectedItem()->Text() == table;
        })) << "clicking the window of "
            << table.toStdString() << " left "
            << (tree()->SelectedItem() ? tree()->SelectedItem()->Text().toStdString() : "nothing")
            << " selected";
    }
    // The destination's place picked in the connections window: the server's database or the file.
    void pickDestination()
    {
        const QString place = GetParam().to == RoadEngine::SQLite ? m_fileCaption : databaseOf(GetParam().to);
        ASSERT_TRUE(treeItem(place));
    }
    void typeName(frmExport *x, const QString &name)
    {
        typeExportTable(x, name);
        ASSERT_EQ(x->txtTbl->Value(), Variant(name));
    }
    bool designerShown() const
    {
        const auto designers = main().findChildren<frmStruct *>();
        return std::any_of(designers.begin(), designers.end(), [](frmStruct *f) { return f->isVisible(); });
    }
    // The source's window, Table > Export, the destination picked and the new table's name typed.
    frmExport *exportToNewTable()
    {
        if (!openWindow(QLatin1String(kSource)))
            return nullptr;
        frmExport *x = openExportWindow();
        if (x)
            pickAndName(x);
        return x;
    }
    void pickAndName(frmExport *x)
    {
        pickDestination();
        typeName(x, QLatin1String(kCopy));
    }
    // Start: the designer opens for the new table.
    Form *startDesigning(frmExport *x)
    {
        clickButton(x, QStringLiteral("> Start"));
        Form *designer = waitForChild(QStringLiteral("Export to new table ") + QLatin1String(kCopy));
        EXPECT_TRUE(designer) << activeCaption().toStdString();
        return designer;
    }

    // The rows of a table as "name|ms", by ms, "-" for a Null name; read on the engine's own connection.
    QStringList rowsOf(RoadEngine e, const QString &table) const
    {
        switch (e) {
        case RoadEngine::SQLite:
            return sqliteRows(
                m_file,
                QStringLiteral("SELECT coalesce(name, '-') || '|' || ms FROM %1 ORDER BY ms").arg(table));
        case RoadEngine::PostgreSQL:
            return rowsOn(
                server(e),
                QStringLiteral("SELECT coalesce(name, '-') || '|' || ms FROM %1 ORDER BY ms").arg(table));
        case RoadEngine::MariaDB:
            return rowsOn(
                server(e),
                QStringLiteral("SELECT concat(coalesce(name, '-'), '|', ms) FROM %1 ORDER BY ms").arg(table));
        }
        return {};
    }
    // Whether the engine's database holds a table of that name.
    bool holds(RoadEngine e, const QString &table) const
    {
        switch (e) {
        case RoadEngine::SQLite:
            return sqliteValue(
                       m_file,
                       QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(table)) !=
                   QLatin1String("0");
        case RoadEngine::PostgreSQL:
            return rowsOn(server(e), QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                                    "table_name = '%1'")
                                         .arg(table)) != QStringList{QStringLiteral("0")};
        case RoadEngine::MariaDB:
            return rowsOn(server(e), QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                                    "table_schema = database() AND table_name = '%1'")
                                         .arg(table)) != QStringList{QStringLiteral("0")};
        }
        return true;
    }
    static QStringList sourceRows()
    {
        return {QStringLiteral("-|1"), QStringLiteral("Intro|2"), QStringLiteral("It's \u00f8|3"),
                QStringLiteral("\u00c6r\u00f8 \u20ac|4")};
    }

    QString m_file;
    QString m_fileCaption;
};

// Start fixes the destination: the other table window clicked before the designer's OK, and the source's
// own window before Commit, move the tree's selection but not the records.
TEST_P(RoadExportDestinationTest, TheRecordsGoWhereStartFixedThemWhateverWindowIsClickedAfter)
{
    startWithTables();
    Form *other = openWindow(QLatin1String(kOther));
    ASSERT_TRUE(other);
    Form *source = openWindow(QLatin1String(kSource));
    ASSERT_TRUE(source);
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    // Until the person picks a destination the records would go into memory.
    EXPECT_EQ(x->txtCon->Value(), Variant(QStringLiteral("Scribbling-block")));
    EXPECT_EQ(tree()->SelectedItem()->Text(), QStringLiteral("Scribbling-block"));

    pickAndName(x);
    Form *designer = startDesigning(x);
    ASSERT_TRUE(designer);
    clickWindow(other, QLatin1String(kOther));
    clickButton(designer, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();

    clickWindow(source, QLatin1String(kSource));
    answer(QStringLiteral("No"), QStringLiteral("Export completed"));
    clickButton(x, QStringLiteral("> Commit"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
    EXPECT_EQ(boxes().unplanned(), 0);

    EXPECT_EQ(rowsOf(GetParam().to, QLatin1String(kCopy)), sourceRows());
    EXPECT_EQ(rowsOf(GetParam().from, QLatin1String(kSource)), sourceRows());
    EXPECT_FALSE(holds(GetParam().from, QLatin1String(kCopy)));
}

// Before Start the export window keeps what the person picked and typed: clicking another table window
// moves the tree's selection but neither turns the export into an append to that table nor throws the
// typed name away. Start then designs the new table, and its records land there.
TEST_P(RoadExportDestinationTest, ClickingAnotherTableWindowBeforeStartKeepsThePickedPlaceAndTypedName)
{
    startWithTables();
    Form *other = openWindow(QLatin1String(kOther));
    ASSERT_TRUE(other);
    ASSERT_TRUE(openWindow(QLatin1String(kSource)));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    pickAndName(x);
    const Variant connection = x->txtCon->Value();

    clickWindow(other, QLatin1String(kOther));
    EXPECT_EQ(x->txtCon->Value(), connection);
    EXPECT_EQ(x->txtTbl->Value(), Variant(QLatin1String(kCopy)));
    EXPECT_FALSE(x->txtTbl->Locked());

    auto *designer = qobject_cast<frmStruct *>(startDesigning(x));
    ASSERT_TRUE(designer);
    clickButton(designer, QStringLiteral("OK"));
    commitOnceTransferred(x);
    EXPECT_EQ(boxes().unplanned(), 0);

    EXPECT_EQ(rowsOf(GetParam().to, QLatin1String(kCopy)), sourceRows());
    const QString albums = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(kOther));
    EXPECT_EQ(GetParam().from == RoadEngine::SQLite ? sqliteValue(m_file, albums)
                                                    : rowsOn(server(GetParam().from), albums).value(0),
              QStringLiteral("1"))
        << "records appended to the table whose window was clicked";
}

// A new table the export made goes again: after a rollback of all its records, and after its first record
// was refused (the person made the name column not nullable in the designer) and the export stopped.
TEST_P(RoadExportDestinationTest, ATableTheExportMadeGoesWhenItIsRolledBackOrItsFirstRecordIsRefused)
{
    startWithTables();
    frmExport *x = exportToNewTable();
    ASSERT_TRUE(x);
    Form *designer = startDesigning(x);
    ASSERT_TRUE(designer);
    clickButton(designer, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Transferred; }))
        << "the export is in state " << x->state();
    ASSERT_TRUE(holds(GetParam().to, QLatin1String(kCopy)));
    answer(QStringLiteral("No"), QStringLiteral("Export cancelled"));
    clickButton(x, QStringLiteral("\x7f Rollback"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
    EXPECT_FALSE(holds(GetParam().to, QLatin1String(kCopy))) << "left behind by the rollback";

    // Again, the name made not nullable: the first record (a Null name) is refused, then Stop.
    pickAndName(x);
    auto *f = qobject_cast<frmStruct *>(startDesigning(x));
    ASSERT_TRUE(f);
    (f->subWindow() ? static_cast<QWidget *>(f->subWindow()) : static_cast<QWidget *>(f))->showMaximized();
    settle(100);
    clickCell(f->grd1()->flexGrid(), 1, 4); // Nullable of the first row, "name"
    answer(QStringLiteral("OK"), x->Caption());
    clickButton(f, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::PausedOnError; }))
        << "the export is in state " << x->state();
    ASSERT_TRUE(holds(GetParam().to, QLatin1String(kCopy)));
    answer(QStringLiteral("No"), QStringLiteral("Export cancelled"));
    clickButton(x, QStringLiteral("\x7f Stop"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }));
    EXPECT_FALSE(holds(GetParam().to, QLatin1String(kCopy))) << "left behind by the refused first record";
    EXPECT_EQ(rowsOf(GetParam().from, QLatin1String(kSource)), sourceRows());
    EXPECT_EQ(boxes().unplanned(), 0);
}

using RoadExportDestinationGone = RoadExportDestinationTest;

// The connection of the destination closed (File > Close) while the export window still shows it: Start
// refuses with the reason. Closed again while the designer is open: its OK refuses, the designer closes,
// and no table is made, neither on the server nor where the tree's selection went.
TEST_P(RoadExportDestinationGone, ADestinationClosedBeforeStartOrBeforeTheDesignersOkIsRefused)
{
    startWithTables();
    frmExport *x = exportToNewTable();
    ASSERT_TRUE(x);
    const QString shown = x->txtCon->Value().stringValue();
    menu(QStringLiteral("File > Close"));
    ASSERT_EQ(x->txtCon->Value(), Variant(shown));
    answer(QStringLiteral("OK"), QStringLiteral("has been closed"));
    clickButton(x, QStringLiteral("> Start"));
    EXPECT_EQ(boxesSaying(QStringLiteral("The destination connection \"") + shown +
                          QStringLiteral("\" has been closed.")),
              1);
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_FALSE(designerShown());

    ASSERT_TRUE(connectTo(roadServer(GetParam().to)));
    pickAndName(x);
    Form *designer = startDesigning(x);
    ASSERT_TRUE(designer);
    pickDestination();
    menu(QStringLiteral("File > Close"));
    answer(QStringLiteral("OK"), QStringLiteral("has been closed"));
    clickButton(designer, QStringLiteral("OK"));
    ASSERT_TRUE(waitFor([&] { return x->state() == frmExport::Ready; }))
        << "the export is in state " << x->state();
    EXPECT_EQ(boxesSaying(QStringLiteral("has been closed")), 2);
    EXPECT_FALSE(designerShown());
    EXPECT_EQ(boxes().unplanned(), 0);

    EXPECT_FALSE(holds(GetParam().to, QLatin1String(kCopy)));
    EXPECT_FALSE(holds(GetParam().from, QLatin1String(kCopy)));
    EXPECT_EQ(rowsOf(GetParam().from, QLatin1String(kSource)), sourceRows());
}

std::string exportRoadName(const ::testing::TestParamInfo<ExportRoad> &info)
{
    static const char *const names[] = {"SQLite", "PostgreSQL", "MariaDB"};
    return std::string(names[int(info.param.from)]) + "To" + names[int(info.param.to)];
}

INSTANTIATE_TEST_SUITE_P(Closed, RoadExportDestinationGone,
                         ::testing::Values(exportRoad(RoadEngine::SQLite, RoadEngine::MariaDB)),
                         exportRoadName);

INSTANTIATE_TEST_SUITE_P(Engines, RoadExportDestinationTest,
                         ::testing::Values(exportRoad(RoadEngine::SQLite, RoadEngine::MariaDB),
                                           exportRoad(RoadEngine::SQLite, RoadEngine::PostgreSQL),
                                           exportRoad(RoadEngine::PostgreSQL, RoadEngine::SQLite)),
                         exportRoadName);

} // namespace
