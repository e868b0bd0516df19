// The table list read a part at a time: the TABLES rowset and the driver's lister give the rows of the
// driver's whole list, in its order, on every engine; a list too large for one part is read over several.

#include "ComError.h"
#include "Conversions.h"
#include "Driver.h"
#include "TestEngines.h"

#include <QDir>

using namespace ado;

namespace {

constexpr int kTables = 1300; // more than one part of the lister and of the rowset's fetch

// Where a test's tables go on an engine, and the restrictions that name that place.
struct Space
{
    Variant catalog;
    Variant schema;
};

class TableList : public EngineFixture
{
protected:
    // A place of its own with kTables tables (names of both cases), two views and a described table.
    Space makeSpace()
    {
        const Engine &e = GetParam();
        const QString name = QString::fromLatin1(e.name);
        auto create = [&](const QString &qualifier) {
            QStringList statements;
            for (int i = 0; i < kTables; ++i)
                statements << QStringLiteral("CREATE TABLE %1%2_%3 (id INT)")
                                  .arg(qualifier, i % 3 ? QStringLiteral("tl") : QStringLiteral("TL"))
                                  .arg(i, 4, 10, QChar(u'0'));
            statements << QStringLiteral("CREATE VIEW %1vw_b AS SELECT 1 AS one").arg(qualifier)
                       << QStringLiteral("CREATE VIEW %1VW_a AS SELECT 2 AS two").arg(qualifier);
            return statements;
        };
        if (name == QLatin1String("PostgreSQL")) {
            run(m_cnn, QStringLiteral("DROP SCHEMA IF EXISTS tl_list CASCADE"));
            run(m_cnn, QStringLiteral("CREATE SCHEMA tl_list"));
            // One round trip for the lot.
            run(m_cnn, QStringLiteral("DO $$ BEGIN ") + create(QStringLiteral("tl_list.")).join(u';') +
                           QStringLiteral("; END $$"));
            run(m_cnn, QStringLiteral("COMMENT ON TABLE tl_list.tl_0001 IS 'the first'"));
            return {serverSetting("SONDREL_PG_DATABASE"), QStringLiteral("tl_list")};
        }
        if (name == QLatin1String("MariaDB_ODBC")) {
            const QString db = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("_tl");
            run(m_cnn, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(db));
            run(m_cnn, QStringLiteral("CREATE DATABASE `%1`").arg(db));
            for (const QString &s : create(QStringLiteral("`%1`.").arg(db)))
                run(m_cnn, s.contains(QLatin1String("TABLE")) ? s + QStringLiteral(" ENGINE=MEMORY") : s);
            run(m_cnn, QStringLiteral("ALTER TABLE `%1`.tl_0001 COMMENT = 'the first'").arg(db));
            m_dropDatabase = db;
            return {db, Variant()};
        }
        m_cnn->BeginTrans();
        for (const QString &s : create(QString()))
            run(m_cnn, s);
        m_cnn->CommitTrans();
        return {name == QLatin1String("SQLite") ? Variant(QStringLiteral("main")) : Variant(), Variant()};
    }
    void TearDown() override
    {
        if (!m_dropDatabase.isEmpty()) {
            // A case may have closed its connection: 1,300 tables left behind would slow every later
            // catalog-wide question to the server.
            auto cnn = m_cnn;
            if (!cnn || cnn->State() != adStateOpen) {
                cnn = std::make_shared<Connection>();
                cnn->Open(mariadbConnectionString());
            }
            run(cnn, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_dropDatabase));
        }
        if (GetParam().server && QString::fromLatin1(GetParam().name) == QLatin1String("PostgreSQL") &&
            m_cnn && m_cnn->State() == adStateOpen)
            run(m_cnn, QStringLiteral("DROP SCHEMA IF EXISTS tl_list CASCADE"));
        EngineFixture::TearDown();
    }

    QString m_dropDatabase;
};

QString textOf(const Variant &v)
{
    return v.isNull() ? QStringLiteral("<null>") : CStr(v);
}

QString rowText(const TableEntry &e)
{
    return QStringList{textOf(e.catalog), textOf(e.schema), textOf(e.name), e.type, textOf(e.description)}
        .join(u'|');
}

// What a restriction keeps, compared here as the rowset's restrictions are documented to compare.
bool kept(const Variant &restriction, const Variant &value, bool caseSensitive)
{
    if (restriction.isEmpty())
        return true;
    return !value.isNull() &&
           value.stringValue().compare(restriction.stringValue(),
                                       caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

TEST_P(TableList, TheRowsetAndTheListerGiveTheDriversListInItsOrder)
{
    const Space space = makeSpace();
    Driver &driver = *m_cnn->driver();
    const bool caseSensitive = driver.dialect().namesCaseSensitive;
    const struct
    {
        const char *what;
        Variant name;
        Variant type;
        int tables; // TABLE rows expected
        int views;
    } cases[] = {
        {"the whole place", Variant(), Variant(), kTables, 2},
        {"its tables", Variant(), QStringLiteral("TABLE"), kTables, 0},
        {"its views", Variant(), QStringLiteral("VIEW"), 0, 2},
        {"one table by name", QStringLiteral("tl_0002"), Variant(), 1, 0},
        {"no such table", QStringLiteral("tl_none"), Variant(), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Variant> restrictions{space.catalog, space.schema, c.name, c.type};
        // The driver's whole list, narrowed down here.
        QStringList expected;
        for (const TableEntry &e : driver.tables(restrictions))
            if (kept(space.catalog, e.catalog, caseSensitive) &&
                kept(space.schema, e.schema, caseSensitive) && kept(c.name, e.name, caseSensitive) &&
                kept(c.type, Variant(e.type), true))
                expected << rowText(e);
        // The lister in parts of a few rows gives the driver's list as it stands.
        QStringList listed;
        std::vector<TableEntry> batch;
        for (auto lister = driver.listTables(restrictions); lister->next(batch, 7);) {
            EXPECT_LE(batch.size(), 7u);
            for (const TableEntry &e : batch)
                if (kept(space.catalog, e.catalog, caseSensitive) &&
                    kept(space.schema, e.schema, caseSensitive) && kept(c.name, e.name, caseSensitive) &&
                    kept(c.type, Variant(e.type), true))
                    listed << rowText(e);
        }
        EXPECT_EQ(listed, expected);
        // The rowset: the same rows in its nine columns.
        auto rs = m_cnn->OpenSchema(adSchemaTables, Variant(SafeArray::fromList(restrictions)));
        ASSERT_EQ(rs->Fields().Count(), 9);
        QStringList rows;
        int tables = 0, views = 0;
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto f = [&rs](int i) { return rs->Fields().Item(i)->Value(); };
            for (int i : {4, 6, 7, 8})
                EXPECT_TRUE(f(i).isNull()) << i;
            const QString type = CStr(f(3));
            rows << QStringList{textOf(f(0)), textOf(f(1)), textOf(f(2)), type, textOf(f(5))}.join(u'|');
            const QString name = CStr(f(2));
            if (type == QLatin1String("TABLE") && name.startsWith(QLatin1String("tl_"), Qt::CaseInsensitive))
                ++tables;
            if (type == QLatin1String("VIEW"))
                ++views;
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(tables, c.tables);
        EXPECT_EQ(views, c.views);
    }
    // The description is the table's own.
    auto rs =
        m_cnn->OpenSchema(adSchemaTables, Variant(SafeArray::fromList(std::vector<Variant>{
                                              space.catalog, space.schema, QStringLiteral("tl_0001")})));
    ASSERT_FALSE(rs->EOF_());
    if (GetParam().server && QString::fromLatin1(GetParam().name) != QLatin1String("SQLite_ODBC")) {
        EXPECT_EQ(textOf(rs->Fields().Item(5)->Value()), QStringLiteral("the first"));
    }
}

TEST_P(TableList, AListStillBeingReadWhenItsConnectionClosesEndsWithAnError)
{
    const Space space = makeSpace();
    auto rs = m_cnn->OpenSchema(
        adSchemaTables, Variant(SafeArray::fromList(std::vector<Variant>{space.catalog, space.schema})));
    ASSERT_FALSE(rs->EOF_());
    m_cnn->Close();
    int read = 0;
    bool failed = false;
    try {
        for (; !rs->EOF_(); rs->MoveNext())
            ++read;
    } catch (const ComError &) {
        failed = true;
    }
    // Rows already read may still be given; the list never ends as if it were whole.
    EXPECT_TRUE(failed || read >= kTables + 2) << read;
}

TEST_P(TableList, ATableCanBeDroppedWhileTheListIsStillBeingRead)
{
    const Space space = makeSpace();
    auto rs = m_cnn->OpenSchema(
        adSchemaTables, Variant(SafeArray::fromList(std::vector<Variant>{space.catalog, space.schema})));
    ASSERT_FALSE(rs->EOF_());
    const QString qualifier =
        GetParam().server && space.catalog.vt() == vbString &&
                QString::fromLatin1(GetParam().name) != QLatin1String("SQLite_ODBC")
            ? quoteIdentifier(m_cnn->driver()->dialect(),
                              space.schema.isEmpty() ? CStr(space.catalog) : CStr(space.schema)) +
                  QStringLiteral(".")
            : QString();
    try {
        run(m_cnn, QStringLiteral("DROP TABLE %1tl_1298").arg(qualifier));
    } catch (const ComError &e) {
        ADD_FAILURE() << e.description().toStdString();
    }
    int read = 0;
    EXPECT_NO_THROW(for (; !rs->EOF_(); rs->MoveNext())++ read);
    EXPECT_GE(read, kTables);
}

TEST_P(TableList, ATableMadeInTheConnectionsOpenTransactionIsListedUntilItIsUndone)
{
    if (QString::fromLatin1(GetParam().name) == QLatin1String("MariaDB_ODBC"))
        return; // the engine commits a CREATE TABLE at once
    auto listed = [this] {
        int rows = 0;
        for (auto rs =
                 m_cnn->OpenSchema(adSchemaTables, Variant(SafeArray::fromList(std::vector<Variant>{
                                                       Variant(), Variant(), QStringLiteral("tl_pending")})));
             !rs->EOF_(); rs->MoveNext())
            ++rows;
        return rows;
    };
    m_cnn->BeginTrans();
    run(m_cnn, QStringLiteral("CREATE TABLE tl_pending (id INT)"));
    EXPECT_EQ(listed(), 1);
    m_cnn->RollbackTrans();
    EXPECT_EQ(listed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, TableList, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

// A login the server lets in once cannot have the list made on a connection of its own: it is read on
// the connection itself.
TEST(TableListMariaDB, ALoginLetInOnceStillListsItsTables)
{
    const QString db = serverSetting("SONDREL_MARIADB_DATABASE");
    const QString user = db + QStringLiteral("_once");
    const QString password = serverSetting("SONDREL_MARIADB_PASSWORD");
    auto admin = std::make_shared<Connection>();
    admin->Open(mariadbConnectionString());
    auto literal = [](QString text) {
        return u'\'' + text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''")) +
               u'\'';
    };
    const QString account = literal(user) + QStringLiteral("@'127.0.0.1'");
    admin->Execute(QStringLiteral("DROP USER IF EXISTS ") + account);
    admin->Execute(QStringLiteral("CREATE USER %1 IDENTIFIED BY %2 WITH MAX_USER_CONNECTIONS 1")
                       .arg(account, literal(password)));
    admin->Execute(QStringLiteral("GRANT SELECT ON `%1`.* TO %2").arg(db, account));
    admin->Execute(QStringLiteral("CREATE TABLE listed_once (id INT)"));
    const QStringList names =
        listedTableNames(QString(mariadbConnectionString())
                             .replace(QStringLiteral("UID=") + serverSetting("SONDREL_MARIADB_USER"),
                                      QStringLiteral("UID=") + user));
    admin->Execute(QStringLiteral("DROP TABLE listed_once"));
    admin->Execute(QStringLiteral("DROP USER ") + account);
    EXPECT_TRUE(names.contains(QStringLiteral("listed_once"))) << names.join(u' ').toStdString();
}
