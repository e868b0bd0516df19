// MariaDB through ODBC: the keys, indexes and foreign keys of every table, of a database or of one table are
// read with one statement each, and give the same rows in the same order whichever is asked; a key
// whose columns stand in another order than the table's is numbered in the key's order, and a foreign key
// that refers to a unique key is listed too.

#include "TestEngines.h"

#include "Connection.h"
#include "Conversions.h"
#include "Recordset.h"

using namespace ado;

namespace {

class MariaKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_database = serverSetting("SONDREL_MARIADB_DATABASE") + QStringLiteral("_keys");
        m_cnn = std::make_shared<Connection>();
        m_cnn->Open(mariadbConnectionString());
        for (const QString &sql : {
                 QStringLiteral("DROP DATABASE IF EXISTS `%1`"),
                 QStringLiteral("CREATE DATABASE `%1`"),
                 QStringLiteral(
                     "CREATE TABLE `%1`.`parent's table` (`a b` INT, `c\"d` INT, code VARCHAR(10), "
                     "PRIMARY KEY (`a b`, `c\"d`), UNIQUE KEY `u code` (code), KEY `k two` (code, "
                     "`c\"d` DESC))"),
                 QStringLiteral("CREATE TABLE `%1`.`child table` (id INT PRIMARY KEY, pa INT, pc INT, note "
                                "VARCHAR(5), KEY `by note` (note), CONSTRAINT `fk it's` FOREIGN KEY (pa, pc) "
                                "REFERENCES `parent's table` (`a b`, `c\"d`) ON DELETE CASCADE ON UPDATE SET "
                                "NULL, CONSTRAINT fk_self FOREIGN KEY (id) REFERENCES `child table` (id))"),
                 QStringLiteral("CREATE TABLE `%1`.plain (x INT)"),
                 QStringLiteral("CREATE VIEW `%1`.seen AS SELECT x FROM `%1`.plain"),
                 QStringLiteral("CREATE TABLE `%1`.`turned key` (x INT, y INT, code VARCHAR(10), PRIMARY KEY "
                                "(y, x), CONSTRAINT fk_unique FOREIGN KEY (code) REFERENCES `parent's table` "
                                "(code))"),
             })
            m_cnn->run(sql.arg(m_database), {});
    }
    void TearDown() override
    {
        if (m_cnn) {
            m_cnn->run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_database), {});
            m_cnn->Close();
        }
    }

    // The rowset's rows as "value|value|...", those of the test's tables in its database only.
    QStringList lines(const std::shared_ptr<Recordset> &rs, const QString &catalogField,
                      const QString &tableField, const QStringList &tables) const
    {
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            if (CStr(rs->Fields().Item(catalogField)->Value()) != m_database ||
                !tables.contains(CStr(rs->Fields().Item(tableField)->Value())))
                continue;
            QStringList parts;
            for (int i = 0; i < rs->Fields().Count(); ++i) {
                const Variant v = rs->Fields().Item(i)->Value();
                parts << (v.isNull() ? QStringLiteral("<null>") : CStr(v));
            }
            out << parts.join(u'|');
        }
        return out;
    }
    static Variant restrictions(std::vector<Variant> values) { return Variant(SafeArray::fromList(values)); }

    QString m_database;
    std::shared_ptr<Connection> m_cnn;
};

struct KeysCase
{
    const char *name;
    int schema;
    int tableRestriction;   // where the table's name goes, asking table by table
    int catalogRestriction; // where the database's name goes
    const char *catalogField;
    const char *tableField;
};

TEST_F(MariaKeysTest, TheServerTheDatabaseAndEachTableGiveTheSameRowsInTheSameOrder)
{
    const KeysCase cases[] = {
        {"primary keys", adSchemaPrimaryKeys, 2, 0, "TABLE_CATALOG", "TABLE_NAME"},
        {"indexes", adSchemaIndexes, 4, 0, "TABLE_CATALOG", "TABLE_NAME"},
        {"foreign keys", adSchemaForeignKeys, 5, 3, "FK_TABLE_CATALOG", "FK_TABLE_NAME"},
    };
    // The tables the driver's own catalog answers for alike (ordered as it lists them).
    const QStringList tables{"child table", "parent's table", "plain"};
    for (const KeysCase &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList byTable;
        for (const QString &table : tables) {
            std::vector<Variant> r(size_t(c.tableRestriction + 1), Variant::null());
            r[size_t(c.catalogRestriction)] = Variant(m_database);
            r[size_t(c.tableRestriction)] = Variant(table);
            byTable << lines(m_cnn->OpenSchema(c.schema, restrictions(r)), c.catalogField, c.tableField,
                             tables);
        }
        ASSERT_FALSE(byTable.isEmpty());
        std::vector<Variant> catalogOnly(size_t(c.catalogRestriction + 1), Variant::null());
        catalogOnly[size_t(c.catalogRestriction)] = Variant(m_database);
        EXPECT_EQ(lines(m_cnn->OpenSchema(c.schema, restrictions(catalogOnly)), c.catalogField, c.tableField,
                        tables),
                  byTable);
        EXPECT_EQ(lines(m_cnn->OpenSchema(c.schema), c.catalogField, c.tableField, tables), byTable);
    }
}

TEST_F(MariaKeysTest, AKeyIsNumberedInItsOwnOrderAndAForeignKeyToAUniqueKeyIsListed)
{
    const QStringList turned{"turned key"};
    // Asked for the database's keys, and for the table's as the designer asks.
    for (const Variant &table : {Variant::null(), Variant(turned[0])}) {
        SCOPED_TRACE(table.isNull() ? "the database's keys" : "the table's key");
        auto keys = m_cnn->OpenSchema(adSchemaPrimaryKeys,
                                      restrictions({Variant(m_database), Variant::null(), table}));
        QStringList keyColumns;
        for (; !keys->EOF_(); keys->MoveNext())
            if (CStr(keys->Fields().Item(QStringLiteral("TABLE_NAME"))->Value()) == turned[0])
                keyColumns << CStr(keys->Fields().Item(QStringLiteral("COLUMN_NAME"))->Value()) + u'|' +
                                  CStr(keys->Fields().Item(QStringLiteral("ORDINAL"))->Value());
        EXPECT_EQ(keyColumns, QStringList({"y|1", "x|2"}));
    }

    auto foreign = m_cnn->OpenSchema(adSchemaForeignKeys);
    QStringList references;
    for (; !foreign->EOF_(); foreign->MoveNext())
        if (CStr(foreign->Fields().Item(QStringLiteral("FK_TABLE_NAME"))->Value()) == turned[0] &&
            CStr(foreign->Fields().Item(QStringLiteral("FK_TABLE_CATALOG"))->Value()) == m_database)
            references << CStr(foreign->Fields().Item(QStringLiteral("PK_TABLE_NAME"))->Value()) + u'|' +
                              CStr(foreign->Fields().Item(QStringLiteral("PK_COLUMN_NAME"))->Value()) + u'|' +
                              CStr(foreign->Fields().Item(QStringLiteral("PK_NAME"))->Value());
    EXPECT_EQ(references, QStringList({"parent's table|code|u code"}));
}

} // namespace
