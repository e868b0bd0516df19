// A table copied with Edit > Copy and pasted into the connections window carries its bytes as "\x" and hex
// digits and its moments as the person's locale writes them. Exported from the scratch table into an
// existing table of each engine (Table > Export, the table picked in the connections window, Start, the
// designer's OK, Commit), the bytes arrive as the same bytes and the moment as the same moment, to the
// microsecond: not as the letters of the text, and not refused by an engine that reads dates its own way.

#include "RoadHarness.h"

#include "CScribbleBlock.h"
#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "TreeView.h"
#include "frmExport.h"
#include "txt.h"

namespace {

class RoadPastedExportTest : public RoadTest, public RoadOnEngine
{
protected:
    void TearDown() override
    {
        RoadTest::TearDown();
        CScribbleBlock::instance().RemoveAllTables();
        if (!sqlite())
            run(QStringLiteral("DROP TABLE IF EXISTS road_pasted_dst"));
    }
};

TEST_P(RoadPastedExportTest, BytesAndMomentsOfAPastedTableArriveAsTheyWereCopied)
{
    QStringList make{
        QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, bin BLOB, at DATETIME)"),
        QStringLiteral("INSERT INTO src VALUES (1, X'00ff5c7810', '2024-02-29 13:45:30.123456'), "
                       "(2, X'', '1960-03-15 00:00:00')")};
    if (sqlite())
        make << QStringLiteral(
            "CREATE TABLE road_pasted_dst (id INTEGER PRIMARY KEY, bin BLOB, at DATETIME)");
    m_file = sqliteFile(QStringLiteral("copied.sqlite"), make);
    if (!sqlite()) {
        run(QStringLiteral("DROP TABLE IF EXISTS road_pasted_dst"));
        run(postgres()
                ? QStringLiteral("CREATE TABLE road_pasted_dst (id integer PRIMARY KEY, bin bytea, "
                                 "at timestamp(6))")
                : QStringLiteral("CREATE TABLE road_pasted_dst (id INT PRIMARY KEY, bin VARBINARY(16), "
                                 "at DATETIME(6))"));
    }
    start({m_file});
    if (!sqlite()) {
        ASSERT_TRUE(connectTo(server()));
    }
    FlexGrid *source = openTable(QStringLiteral("src"));
    ASSERT_TRUE(source);
    ASSERT_TRUE(waitFor([&] { return source->Rows() > 2 && !source->TextMatrix(1, 1).isEmpty(); }));
    Form *sourceWindow = activeChild();

    const QString copied = copyTable();
    EXPECT_TRUE(copied.contains(QLatin1String("\\x00ff5c7810"))) << copied.toStdString();

    // Pasted into the connections window, then the scratch table opened and exported.
    TreeNode *made = nullptr;
    FlexGrid *pasted = pasteAndOpen(made);
    ASSERT_TRUE(pasted);
    // The source table's window is brought back between the steps, as a person goes back to look at it,
    // and a cell of it clicked; then the scratch table again from the connections window.
    Form *pastedWindow = activeChild();
    openTreeItem(treeItem(QStringLiteral("src")));
    ASSERT_TRUE(waitFor([&] { return activeChild() == sourceWindow; }));
    clickCell(source, 1, 1);
    openTreeItem(treeItem(made->Text(), made->Parent()));
    ASSERT_TRUE(waitFor([&] { return activeChild() == pastedWindow; }));

    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(QStringLiteral("road_pasted_dst")));
    const Variant table = x->txtTbl->Value();
    ASSERT_EQ(table.isNull() || table.isEmpty() ? QString() : table.stringValue(),
              QStringLiteral("road_pasted_dst"));
    startAndConfirm(x, QStringLiteral("Append to road_pasted_dst"));
    commitOnceTransferred(x);

    const QString stored =
        sqlite() ? QStringLiteral("SELECT group_concat(id || ' ' || typeof(bin) || ' ' || hex(bin) || ' ' || "
                                  "at, '|') FROM (SELECT * FROM road_pasted_dst ORDER BY id)")
        : postgres()
            ? QStringLiteral("SELECT string_agg(id || ' bytea ' || upper(encode(bin, 'hex')) || ' ' || "
                             "at::text, '|' ORDER BY id) FROM road_pasted_dst")
            : QStringLiteral("SELECT group_concat(concat_ws(' ', id, 'bytes', hex(bin), CAST(at AS CHAR)) "
                             "ORDER BY id SEPARATOR '|') FROM road_pasted_dst");
    const QString expected =
        sqlite() ? QStringLiteral("1 blob 00FF5C7810 2024-02-29 13:45:30.123456|2 blob  1960-03-15 00:00:00")
        : postgres()
            ? QStringLiteral("1 bytea 00FF5C7810 2024-02-29 13:45:30.123456|2 bytea  1960-03-15 00:00:00")
            : QStringLiteral(
                  "1 bytes 00FF5C7810 2024-02-29 13:45:30.123456|2 bytes  1960-03-15 00:00:00.000000");
    EXPECT_EQ(value(stored), expected);
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadPastedExportTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
