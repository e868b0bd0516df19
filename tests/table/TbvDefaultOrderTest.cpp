// The order a table shows its rows in when the user gave none: the key's order on every engine, also
// where the engine would answer the key scan from a secondary index or the heap's order differs; on
// SQLite the rowid's order for a table without a key, and the key's for a WITHOUT ROWID table.
#include "Conversions.h"
#include "FlexGrid.h"
#include "TableHarness.h"
#include "TestEngines.h"

namespace {

class TbvDefaultOrderTest : public ::testing::TestWithParam<Engine>, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        m_cnn = connectEngine(GetParam(), m_dir->path());
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
    }
    void TearDown() override { tearDownHarness(); }

    void run(const QString &sql) { m_cnn->Execute(sql); }
    // A table whose rows are inserted out of key order, with an index on grp that runs against the
    // key: a scan of the key alone may be answered from that index (it carries the key), or from the
    // heap in insertion order.
    void makeTable(const QString &name, const QString &columns, const QString &tail = QString())
    {
        if (GetParam().server)
            run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
        run(QStringLiteral("CREATE TABLE %1 (%2)%3").arg(name, columns, tail));
        run(QStringLiteral("CREATE INDEX %1_grp ON %1 (grp)").arg(name));
        QStringList rows;
        for (const int id : {3, 1, 6, 2, 5, 4})
            rows << QStringLiteral("(%1, %2, 'r%1')").arg(id).arg(7 - id);
        run(QStringLiteral("INSERT INTO %1 (id, grp, label) VALUES ").arg(name) + rows.join(u','));
    }
    QStringList shownIds(const QString &table, const QString &orderBy = QString())
    {
        m_tbv->setSqlOrderBy(QString());
        openTable(m_tbv, table);
        if (!orderBy.isEmpty()) {
            m_tbv->setSqlOrderBy(orderBy);
            m_tbv->Refresh();
            processEvents();
        }
        waitForFetch(m_tbv);
        QStringList ids;
        FlexGrid *grid = m_tbv->GridControl();
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            if (!grid->TextMatrix(r, 1).isEmpty())
                ids << grid->TextMatrix(r, 1);
        return ids;
    }
    bool isSqlite() const { return QString::fromLatin1(GetParam().name) == QLatin1String("SQLite"); }
};

const QStringList inKeyOrder = {"1", "2", "3", "4", "5", "6"};

} // namespace

TEST_P(TbvDefaultOrderTest, RowsComeInKeyOrderUnlessTheUserGaveOne)
{
    makeTable(QStringLiteral("o_keyed"), QStringLiteral("id INT PRIMARY KEY, grp INT, label VARCHAR(10)"));
    EXPECT_EQ(shownIds(QStringLiteral("o_keyed")), inKeyOrder);
    // The user's order stands.
    EXPECT_EQ(shownIds(QStringLiteral("o_keyed"), QStringLiteral("label DESC")),
              (QStringList{"6", "5", "4", "3", "2", "1"}));
    // A condition keeps the key order of what it leaves.
    m_tbv->setSqlWhere(QStringLiteral("grp < 5"));
    EXPECT_EQ(shownIds(QStringLiteral("o_keyed")), (QStringList{"3", "4", "5", "6"}));
    m_tbv->setSqlWhere(QString());
}

TEST_P(TbvDefaultOrderTest, SqliteTablesComeInKeyOrRowidOrder)
{
    if (!isSqlite())
        GTEST_SKIP() << "the rowid is SQLite's";
    const struct
    {
        const char *table;
        const char *columns;
        const char *tail;
        QStringList expected;
    } cases[] = {
        // The key is the rowid: the index on grp holds it and answers a scan of the key alone.
        {"o_alias", "id INTEGER PRIMARY KEY, grp INT, label TEXT", "", inKeyOrder},
        {"o_norowid", "id INT PRIMARY KEY, grp INT, label TEXT", " WITHOUT ROWID", inKeyOrder},
        // No key: the rowid's order, which is the order the rows were inserted in.
        {"o_keyless", "id INT, grp INT, label TEXT", "", {"3", "1", "6", "2", "5", "4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        makeTable(QString::fromLatin1(c.table), QString::fromLatin1(c.columns), QString::fromLatin1(c.tail));
        EXPECT_EQ(shownIds(QString::fromLatin1(c.table)), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvDefaultOrderTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
