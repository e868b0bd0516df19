// The alter executor on every engine: a table of plans, each run on a fresh table, every statement it
// sends compared with the engine's own words, the rows kept, and what the report says was made and undone
// when a change is refused halfway.
#include "AlterExecutor.h"
#include "Catalog.h"
#include "ComError.h"
#include "Conversions.h"
#include "TestEngines.h"

#include <gtest/gtest.h>

#include <map>

using namespace adox;

namespace {

class AlterExecutorEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_cnn = connect();
        fresh();
    }
    QString engine() const { return QString::fromLatin1(GetParam().name); }
    bool sqliteItself() const { return engine() == QLatin1String("SQLite"); }
    bool postgres() const { return engine() == QLatin1String("PostgreSQL"); }
    bool mariadb() const { return engine().startsWith(QLatin1String("MariaDB")); }
    // A name as the engine's statements quote it.
    QString q(const QString &name) const { return mariadb() ? u'`' + name + u'`' : u'"' + name + u'"'; }
    // A stored table as the catalog names it: with its schema (PostgreSQL) or its database (SQLite itself,
    // MariaDB); SQLite through ODBC by its name alone. A new table goes to the default schema unnamed.
    QString table(const QString &name, bool made = false)
    {
        if (postgres())
            return made ? q(name) : q(QStringLiteral("public")) + u'.' + q(name);
        if (sqliteItself())
            return q(QStringLiteral("main")) + u'.' + q(name);
        if (mariadb())
            return q(m_cnn->DefaultDatabase()) + u'.' + q(name);
        return q(name);
    }
    // An index as CREATE INDEX names it (SQLite itself: in its database), and the table it is on (SQLite:
    // by its name alone).
    QString index(const QString &name) const
    {
        return sqliteItself() ? q(QStringLiteral("main")) + u'.' + q(name) : q(name);
    }
    QString indexed(const QString &name, bool made = false)
    {
        return engine().startsWith(QLatin1String("SQLite")) ? q(name) : table(name, made);
    }
    // The dialect of the engine as the table designer asks for it.
    AlterStatements statements()
    {
        const ado::DialectFacts &facts =
            ado::providerDialect(m_cnn->Provider(), m_cnn->openDriver().providerFacts().dbmsName);
        const ado::DialectFacts &d = m_cnn->openDriver().dialect();
        return AlterStatements(facts, d.quotePrefix, d.quoteSuffix);
    }
    void fresh()
    {
        for (const char *t : {"ae_t", "ae_new"})
            goPastAndClear("a table left by an earlier run, or none",
                           [&] { run(m_cnn, QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t))); });
        Err().Clear();
        run(m_cnn, QStringLiteral("CREATE TABLE ae_t (id INTEGER NOT NULL PRIMARY KEY, name %1, qty INTEGER)")
                       .arg(QString::fromLatin1(GetParam().textType)));
        run(m_cnn, QStringLiteral("INSERT INTO ae_t (id, name, qty) VALUES (1, 'a', 5), (2, 'it''s', NULL)"));
    }
    // Every value of a table, a line a row.
    QStringList rows(const QString &table = QStringLiteral("ae_t"))
    {
        QStringList out;
        auto rs = m_cnn->Execute(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs->Fields().Count(); ++i) {
                const Variant v = rs->Fields().Item(i)->Value();
                row << rs->Fields().Item(i)->Name().toLower() + u'=' +
                           (v.isNull() ? QStringLiteral("<null>") : CStr(v));
            }
            out << row.join(u',');
        }
        rs->Close();
        return out;
    }
    // The statements that changed something: reads and settings left out.
    static QStringList changing(const QStringList &sent)
    {
        QStringList out;
        for (const QString &s : sent)
            if (!s.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) &&
                !s.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive) &&
                !s.startsWith(QLatin1String("SHOW"), Qt::CaseInsensitive))
                out << s;
        return out;
    }
};

AlterChange change(const char *column, const char *newName, const char *type, bool typeChanged,
                   bool nullChanged, bool nullable)
{
    AlterChange c;
    c.kind = AlterChange::ChangeColumn;
    c.column = QString::fromLatin1(column);
    c.newName = QString::fromLatin1(newName);
    c.typeText = QString::fromLatin1(type);
    c.typeChanged = typeChanged;
    c.nullChanged = nullChanged;
    c.nullable = nullable;
    return c;
}

AlterChange drop(const char *column)
{
    AlterChange c;
    c.kind = AlterChange::DropColumn;
    c.column = QString::fromLatin1(column);
    return c;
}

AlterChange add(const char *column, const char *type, int size)
{
    AlterChange c;
    c.kind = AlterChange::AddColumn;
    c.column = QString::fromLatin1(column);
    c.added.name = c.column;
    c.added.type = ado::adVarWChar;
    c.added.definedSize = size;
    c.added.typeText = QString::fromLatin1(type);
    return c;
}

AlterChange reference(const char *column, const char *table, const char *refColumn)
{
    AlterChange c;
    c.kind = AlterChange::AddForeignKey;
    c.column = QString::fromLatin1(column);
    c.keyName = QStringLiteral("FK_") + c.column;
    c.refTable = QString::fromLatin1(table);
    c.refColumn = QString::fromLatin1(refColumn);
    return c;
}

AlterChange key(const char *column, const char *name)
{
    AlterChange c;
    c.kind = AlterChange::AddKey;
    c.column = QString::fromLatin1(column);
    c.keyName = QString::fromLatin1(name);
    return c;
}

TEST_P(AlterExecutorEngines, EachPlanSendsTheEnginesStatementsAndKeepsTheRows)
{
    const QString t = table(QStringLiteral("ae_t"));
    const auto q = [&](const char *name) { return this->q(QString::fromLatin1(name)); };
    struct Case
    {
        const char *what;
        std::vector<AlterChange> plan;
        QStringList statements; // per this engine
        QStringList rows;
    };
    const QStringList before = {QStringLiteral("id=1,name=a,qty=5"),
                                QStringLiteral("id=2,name=it's,qty=<null>")};
    std::vector<Case> cases = {
        {"rename",
         {change("name", "title", "", false, false, true)},
         {QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(t, q("name"), q("title"))},
         {QStringLiteral("id=1,title=a,qty=5"), QStringLiteral("id=2,title=it's,qty=<null>")}},
        {"drop",
         {drop("qty")},
         {QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(t, q("qty"))},
         {QStringLiteral("id=1,name=a"), QStringLiteral("id=2,name=it's")}},
        {"add",
         {add("note", "VARCHAR(10)", 10)},
         {QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(10)").arg(t, q("note"))},
         {QStringLiteral("id=1,name=a,qty=5,note=<null>"),
          QStringLiteral("id=2,name=it's,qty=<null>,note=<null>")}},
        {"unique key",
         {key("name", "UK_ae_t_name")},
         {QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
              .arg(index(QStringLiteral("UK_ae_t_name")), indexed(QStringLiteral("ae_t")), q("name"))},
         before},
    };
    // A retype, each engine its own way: SQLite builds the table anew.
    Case retype{
        "retype and NOT NULL", {change("name", "name", "VARCHAR(40)", true, true, false)}, {}, before};
    if (postgres())
        retype.statements = {QStringLiteral("ALTER TABLE %1 ALTER COLUMN \"name\" TYPE VARCHAR(40) USING "
                                            "\"name\"::VARCHAR(40), ALTER COLUMN \"name\" SET NOT NULL")
                                 .arg(t)};
    else if (mariadb())
        retype.statements = {
            QStringLiteral("ALTER TABLE %1 CHANGE `name` `name` VARCHAR(40) NOT NULL").arg(t)};
    else
        retype.statements = {
            QStringLiteral("CREATE TABLE \"sondrel_rebuild_ae_t\"(id INTEGER NOT NULL PRIMARY KEY, \"name\" "
                           "VARCHAR(40) NOT NULL, qty INTEGER)"),
            QStringLiteral(
                "INSERT INTO \"sondrel_rebuild_ae_t\" (rowid, \"id\", \"name\", \"qty\") SELECT rowid, "
                "\"id\", \"name\", \"qty\" FROM \"ae_t\""),
            QStringLiteral("DROP TABLE \"ae_t\""),
            QStringLiteral("ALTER TABLE \"sondrel_rebuild_ae_t\" RENAME TO \"ae_t\"")};
    cases.push_back(retype);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        AlterExecutor executor(m_cnn, statements(), QStringLiteral("ae_t"));
        const AlterReport report = executor.run(c.plan);
        ASSERT_TRUE(report.ok) << (report.error ? report.error->description().toStdString() : std::string());
        EXPECT_EQ(report.done.size(), qsizetype(c.plan.size()));
        EXPECT_TRUE(report.undone.isEmpty());
        EXPECT_EQ(changing(report.statements), c.statements) << report.statements.join(u'\n').toStdString();
        EXPECT_EQ(rows(), c.rows);
    }
}

// A change refused halfway: where structure statements are undone with their transaction, nothing of the
// plan stays and the report says what was undone; elsewhere what was made before stays, and the report
// says that.
TEST_P(AlterExecutorEngines, ARefusalHalfwayUndoesOrTellsWhatStayed)
{
    AlterExecutor executor(m_cnn, statements(), QStringLiteral("ae_t"));
    std::vector<AlterChange> plan = {drop("qty"), change("name", "title", "", false, false, true)};
    // NOT NULL over a stored Null is refused by every engine.
    run(m_cnn, QStringLiteral("UPDATE ae_t SET name = NULL WHERE id = 2"));
    plan.push_back(change("title", "title", QString::fromLatin1(GetParam().textType).toLatin1().constData(),
                          false, true, false));
    plan.back().row = 7;
    const QStringList before = rows();
    const AlterReport report = executor.run(plan);
    ASSERT_FALSE(report.ok);
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(report.error->description().startsWith(QLatin1String("Provider can't alter field")))
        << report.error->description().toStdString();
    EXPECT_EQ(report.row, 7);
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(report.notUndone.isEmpty()) << report.notUndone.toStdString();
    if (engine().startsWith(QLatin1String("MariaDB"))) {
        EXPECT_EQ(report.done, (QStringList{QStringLiteral("Column \"qty\" dropped."),
                                            QStringLiteral("Column \"title\" changed.")}));
        EXPECT_TRUE(report.undone.isEmpty());
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("id=1,title=a"), QStringLiteral("id=2,title=<null>")}));
    } else {
        EXPECT_TRUE(report.done.isEmpty());
        EXPECT_EQ(report.undone, (QStringList{QStringLiteral("dropping column \"qty\""),
                                              QStringLiteral("changing column \"name\"")}));
        EXPECT_EQ(rows(), before);
    }
}

// SQLite builds a table anew to change it, with the connection's foreign keys off meanwhile: the keys the
// rebuilt table answers for are checked, its own and those that refer to it, and a row that breaks one is
// named. A row that broke a key elsewhere before (written by a program that leaves the keys unchecked)
// refuses no other table's change.
TEST_P(AlterExecutorEngines, ASqliteRebuildAnswersForTheKeysOfItsTableAlone)
{
    if (!engine().startsWith(QLatin1String("SQLite")))
        GTEST_SKIP() << "only SQLite builds a table anew to change it";
    makeFixture(m_cnn);
    // The program's own SQLite connection enforces the keys; through ODBC they stay off.
    const bool enforced = engine() == QLatin1String("SQLite");
    if (enforced)
        run(m_cnn, QStringLiteral("PRAGMA foreign_keys = OFF"));
    run(m_cnn, QStringLiteral("CREATE TABLE calls (id INTEGER PRIMARY KEY, customer_id INT REFERENCES "
                              "customers(id), note VARCHAR(10))"));
    run(m_cnn, QStringLiteral("INSERT INTO calls VALUES (1, 1, 'a'), (2, 5, 'b')"));
    run(m_cnn, QStringLiteral("CREATE TABLE visits (customer_id INT, note VARCHAR(10))"));
    run(m_cnn, QStringLiteral("INSERT INTO visits VALUES (1, 'a'), (9, 'b')"));
    // Order 102 is left without its customer.
    run(m_cnn, QStringLiteral("DELETE FROM customers WHERE id = 4"));
    if (enforced)
        run(m_cnn, QStringLiteral("PRAGMA foreign_keys = ON"));
    struct Case
    {
        const char *what;
        const char *table;
        std::vector<AlterChange> plan;
        const char *refusal; // what the refusal says; null: the table is altered
    };
    const std::vector<Case> cases = {
        {"a table no key touches",
         "ae_t",
         {change("name", "name", "VARCHAR(60)", true, false, true)},
         nullptr},
        {"a table whose key to the same table holds",
         "calls",
         {change("note", "note", "VARCHAR(60)", true, false, true)},
         nullptr},
        {"the table with the broken key",
         "orders",
         {change("amount", "amount", "NUMERIC(12,2)", true, false, true)},
         "The row of \"orders\" with order_no = 102 refers to \"customers\" by customer_id = 4, and "
         "\"customers\" has no such row."},
        {"the table it refers to",
         "customers",
         {change("city", "city", "VARCHAR(60)", true, false, true)},
         "The row of \"orders\" with order_no = 102 refers to \"customers\" by customer_id = 4"},
        {"a reference added that a row of a table without a key breaks",
         "visits",
         {reference("customer_id", "customers", "id")},
         "The row of \"visits\" with row id 2 refers to \"customers\" by customer_id = 9"},
    };
    const auto definition = [&](const char *table) {
        auto rs = m_cnn->Execute(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(QLatin1String(table)));
        const QString sql = CStr(rs->Fields().Item(0)->Value());
        rs->Close();
        return sql;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = definition(c.table);
        AlterExecutor executor(m_cnn, statements(), QString::fromLatin1(c.table));
        const AlterReport report = executor.run(c.plan);
        const QString error = report.error ? report.error->description() : QString();
        if (!c.refusal) {
            EXPECT_TRUE(report.ok) << error.toStdString();
            EXPECT_NE(definition(c.table), before);
            continue;
        }
        EXPECT_FALSE(report.ok);
        EXPECT_TRUE(error.contains(QLatin1String(c.refusal))) << error.toStdString();
        EXPECT_EQ(definition(c.table), before);
    }
    auto rs = m_cnn->Execute(QStringLiteral("SELECT count(*) FROM orders"));
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 3);
    rs->Close();
}

// A column that is not nullable cannot join a table that holds rows without a value for them: where the
// engine refuses it, the alter says so and asks for no statement by hand, as no statement of the designer's
// mends it. MariaDB gives every stored row the type's own default.
TEST_P(AlterExecutorEngines, ANotNullColumnOnATableWithRowsIsRefusedForItsRows)
{
    AlterExecutor executor(m_cnn, statements(), QStringLiteral("ae_t"));
    int offered = 0;
    executor.setCorrection([&](const QString &, const ComError &) {
        ++offered;
        return QString();
    });
    AlterChange extra = add("extra", "INTEGER", 0);
    extra.added.type = ado::adInteger;
    extra.added.definedSize = 0;
    extra.added.nullable = false;
    const QStringList before = rows();
    const AlterReport report = executor.run({extra});
    EXPECT_EQ(offered, 0);
    if (mariadb()) {
        ASSERT_TRUE(report.ok) << report.error->description().toStdString();
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("id=1,name=a,qty=5,extra=0"),
                                       QStringLiteral("id=2,name=it's,qty=<null>,extra=0")}));
        return;
    }
    ASSERT_FALSE(report.ok);
    const QString error = report.error->description();
    EXPECT_TRUE(error.startsWith(QLatin1String("Can't add column\n\n\"ae_t\" holds rows, and a column that "
                                               "is not nullable needs a value in each of them.")))
        << error.toStdString();
    EXPECT_EQ(rows(), before);
}

// A new column's key index is the table's primary key exactly when the table has none: marked Primary on a
// table with a primary key it is a unique index, marked Unique on a table without one it is the key.
TEST_P(AlterExecutorEngines, ANewColumnsKeyIsThePrimaryKeyExactlyWhenTheTableHasNone)
{
    goPastAndClear("a table left by an earlier run, or none",
                   [&] { run(m_cnn, QStringLiteral("DROP TABLE ae_k")); });
    run(m_cnn, QStringLiteral("CREATE TABLE ae_k (name %1)").arg(QString::fromLatin1(GetParam().textType)));
    struct Case
    {
        const char *what;
        const char *table;
        NewColumn::Key marker;
        QStringList primary; // the primary key's columns after
        bool uniqueIndex;    // the new column has a unique index beside the primary key
    };
    const std::vector<Case> cases = {
        {"Primary on a table with a key", "ae_t", NewColumn::Key::Primary, {QStringLiteral("id")}, true},
        {"Unique on a table without one", "ae_k", NewColumn::Key::Unique, {QStringLiteral("code")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString table = QString::fromLatin1(c.table);
        AlterChange code = add("code", "VARCHAR(10)", 10);
        code.added.key = c.marker;
        code.added.indexName = QStringLiteral("UK_") + table + QStringLiteral("_code");
        AlterExecutor executor(m_cnn, statements(), table);
        const AlterReport report = executor.run({code});
        ASSERT_TRUE(report.ok) << report.error->description().toStdString();
        auto catalog = std::make_shared<Catalog>();
        catalog->setActiveConnection(m_cnn);
        auto tbl = catalog->Tables().Item(table);
        QStringList primary;
        bool unique = false;
        for (const auto &k : tbl->Keys()) {
            if (k->Type() == adKeyPrimary)
                for (const auto &col : k->Columns())
                    primary << col->Name();
            if (k->Type() == adKeyUnique && k->Columns().Count() == 1 &&
                k->Columns().Item(0)->Name() == QLatin1String("code"))
                unique = true;
        }
        EXPECT_EQ(primary, c.primary);
        EXPECT_EQ(unique, c.uniqueIndex);
    }
    EXPECT_EQ(rows().size(), 2);
}

// A new table made through the executor: the catalog's statement with the named keys, the numbered column
// the engine's own, all or nothing.
TEST_P(AlterExecutorEngines, ATableIsCreatedWithItsKeys)
{
    AlterChange create;
    create.kind = AlterChange::CreateTable;
    create.column = QStringLiteral("ae_new");
    NewColumn id;
    id.name = QStringLiteral("id");
    id.numbered = true;
    id.nullable = false;
    id.key = NewColumn::Key::Primary;
    id.indexName = QStringLiteral("PK_ae_new_id");
    NewColumn code;
    code.name = QStringLiteral("code");
    code.definedSize = 5;
    code.typeText = QStringLiteral("VARCHAR(5)");
    code.key = NewColumn::Key::Unique;
    code.indexName = QStringLiteral("UK_ae_new_code");
    create.columns = {id, code};
    AlterExecutor executor(m_cnn, statements(), QString());
    const AlterReport report = executor.run({create});
    ASSERT_TRUE(report.ok) << (report.error ? report.error->description().toStdString() : std::string());
    EXPECT_EQ(report.done, QStringList{QStringLiteral("Table \"ae_new\" created.")});
    const QString made = table(QStringLiteral("ae_new"), true);
    const QString qid = q(QStringLiteral("id")), qcode = q(QStringLiteral("code"));
    const QString columns =
        engine().startsWith(QLatin1String("SQLite"))
            ? QStringLiteral("%1 INTEGER PRIMARY KEY AUTOINCREMENT, %2 VARCHAR(5)").arg(qid, qcode)
            : QStringLiteral("%1 %3, %2 VARCHAR(5), CONSTRAINT %4 PRIMARY KEY (%1)")
                  .arg(qid, qcode,
                       mariadb() ? QStringLiteral("INTEGER AUTO_INCREMENT")
                                 : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY"),
                       q(QStringLiteral("PK_ae_new_id")));
    const QStringList expected = {QStringLiteral("CREATE TABLE %1 (%2)").arg(made, columns),
                                  QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                                      .arg(index(QStringLiteral("UK_ae_new_code")),
                                           indexed(QStringLiteral("ae_new"), true),
                                           q(QStringLiteral("code")))};
    EXPECT_EQ(changing(report.statements), expected) << report.statements.join(u'\n').toStdString();
    run(m_cnn, QStringLiteral("INSERT INTO ae_new (code) VALUES ('x')"));
    EXPECT_EQ(rows(QStringLiteral("ae_new")), QStringList{QStringLiteral("id=1,code=x")});
}

// A name past the bytes PostgreSQL keeps (63) would be cut short there with no more than a notice: the
// change is refused with the reason, and nothing is made. The other engines keep such a name whole.
TEST_P(AlterExecutorEngines, ANameLongerThanTheEngineKeepsIsRefusedNotCut)
{
    const QString longName = QString(32, QChar(0xf8)); // 64 bytes of UTF-8
    AlterExecutor executor(m_cnn, statements(), QStringLiteral("ae_t"));
    AlterChange rename = change("name", "", "", false, false, true);
    rename.newName = longName;
    const AlterReport report = executor.run({rename});
    if (postgres()) {
        ASSERT_FALSE(report.ok);
        ASSERT_TRUE(report.error);
        EXPECT_TRUE(report.error->description().contains(QLatin1String("at most 63 bytes")))
            << report.error->description().toStdString();
        EXPECT_TRUE(report.done.isEmpty());
        EXPECT_TRUE(report.statements.isEmpty()) << report.statements.join(u'\n').toStdString();
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("id=1,name=a,qty=5"),
                                       QStringLiteral("id=2,name=it's,qty=<null>")}));
    } else {
        ASSERT_TRUE(report.ok) << (report.error ? report.error->description().toStdString() : std::string());
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("id=1,%1=a,qty=5").arg(longName),
                                       QStringLiteral("id=2,%1=it's,qty=<null>").arg(longName)}));
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, AlterExecutorEngines, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
