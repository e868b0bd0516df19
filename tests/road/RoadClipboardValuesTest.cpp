// A table copied with Edit > Copy carries its values as stored: a double to its last digit, a moment with
// its fraction of a second, a time as a time, a UUID as the engine writes it and bytes as hex; pasted
// back with Edit > Paste into the connections window, the scratch table holds those same values.

#include "RoadHarness.h"

#include "CScribbleBlock.h"
#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "TreeView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class RoadClipboardValuesTest : public RoadEngineTest
{
protected:
    void TearDown() override
    {
        RoadTest::TearDown();
        CScribbleBlock::instance().RemoveAllTables();
    }
    // The bytes of a row as hex after "\x", as PostgreSQL writes them; empty for Null.
    QString storedBytes(int id)
    {
        return value(
            QStringLiteral("SELECT %1 FROM types_pg WHERE id = %2")
                .arg(postgres() ? QStringLiteral("COALESCE(CAST(bin AS TEXT), '')")
                     : sqlite()
                         ? QStringLiteral("CASE WHEN bin IS NULL THEN '' ELSE '\\x' || LOWER(HEX(bin)) END")
                         : QStringLiteral(
                               "CASE WHEN bin IS NULL THEN '' ELSE CONCAT('\\\\x', LOWER(HEX(bin))) END"))
                .arg(id));
    }
    // Whether the engine reads the text as the value the row holds in that column, as that type.
    bool reads(const char *column, const QString &type, const QString &text, int id)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM types_pg WHERE id = %1 AND %2 = CAST('%3' AS %4)")
                         .arg(id)
                         .arg(QString::fromLatin1(column), QString(text).replace(u'\'', QLatin1String("''")),
                              type)) == QStringLiteral("1");
    }
};

TEST_P(RoadClipboardValuesTest, ACopiedTableReadsBackAsStored)
{
    // PostgreSQL: a double, bytes, a moment, a UUID and a time; MariaDB: the same but the UUID; SQLite: a
    // double and bytes.
    QString columns = QStringLiteral("d DOUBLE PRECISION, bin BYTEA, ts TIMESTAMP(6), u UUID, tm TIME(6)");
    QString rows = QStringLiteral("(1, 3.141592653589793, '\\x00ff10', '2024-02-29 13:45:30.123456', "
                                  "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '23:59:59.5'), (2, 0.1, NULL, "
                                  "'2024-03-01 00:00:00', NULL, '00:00:00')");
    if (sqlite()) {
        columns = QStringLiteral("d REAL, bin BLOB");
        rows = QStringLiteral("(1, 3.141592653589793, X'00ff10'), (2, 0.1, NULL)");
    } else if (!postgres()) {
        columns = QStringLiteral("d DOUBLE, bin VARBINARY(8), ts DATETIME(6), tm TIME(6)");
        rows =
            QStringLiteral("(1, 3.141592653589793, X'00ff10', '2024-02-29 13:45:30.123456', '23:59:59.5'), "
                           "(2, 0.1, NULL, '2024-03-01 00:00:00', '00:00:00')");
    }
    const QStringList make = {
        QStringLiteral("CREATE TABLE types_pg (id INTEGER PRIMARY KEY, %1)").arg(columns),
        QStringLiteral("INSERT INTO types_pg VALUES %1").arg(rows)};
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("types.sqlite"), {QStringLiteral("types_pg")}, make, below));
    FlexGrid *source = openTable(QStringLiteral("types_pg"), below);
    ASSERT_TRUE(source);
    ASSERT_TRUE(waitFor([&] { return source->Rows() > 2 && !source->TextMatrix(2, 1).isEmpty(); }));

    const QString text = copyTable();
    ASSERT_FALSE(text.isEmpty());
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    const QStringList names = lines[0].split(u'\t');
    QList<QStringList> copied{lines[1].split(u'\t'), lines[2].split(u'\t')};
    const auto cell = [&](int row, const char *column) {
        return copied[row - 1].value(int(names.indexOf(QString::fromLatin1(column))));
    };
    const QString dbl = postgres() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(reads("d", sqlite() ? QStringLiteral("REAL") : dbl, cell(id, "d"), id))
            << cell(id, "d").toStdString();
        EXPECT_EQ(cell(id, "bin"), storedBytes(id));
        if (sqlite())
            continue;
        if (postgres()) {
            EXPECT_EQ(cell(id, "u"),
                      value(QStringLiteral("SELECT COALESCE(CAST(u AS TEXT), '') FROM types_pg "
                                           "WHERE id = %1")
                                .arg(id)));
        }
        // A time column's values are times, with their fraction; midnight too is no day of 1899.
        const QString time = cell(id, "tm");
        EXPECT_TRUE(reads("tm", QStringLiteral("TIME(6)"), time, id)) << time.toStdString();
        EXPECT_FALSE(time.contains(QLatin1String("1899"))) << time.toStdString();
    }
    if (!sqlite()) {
        EXPECT_TRUE(cell(1, "ts").contains(QLatin1String("13:45:30.123456"))) << cell(1, "ts").toStdString();
        EXPECT_FALSE(cell(2, "ts").contains(u':')) << cell(2, "ts").toStdString();
    }
    // The HTML carries the same cells.
    const QString html = QGuiApplication::clipboard()->mimeData()->html();
    for (const QString &text : copied[0])
        EXPECT_TRUE(html.contains(QStringLiteral("<td>") +
                                  QString(text).replace(u' ', QLatin1String("&nbsp;")) +
                                  QStringLiteral("</td>")))
            << text.toStdString();

    // Pasted into the connections window, the scratch table opens with those texts.
    TreeNode *made = nullptr;
    FlexGrid *pasted = pasteAndOpen(made);
    ASSERT_TRUE(pasted);
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 1; c < pasted->Cols(); ++c)
            row << pasted->TextMatrix(r, c);
        EXPECT_EQ(row, r == 0 ? names : copied[r - 1]) << r;
    }
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadClipboardValuesTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
