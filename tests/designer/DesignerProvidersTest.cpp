// The designer's ways with providers that have dialects of their own, through its window, on fakes that
// say they are those providers (FakeProvider.h): what each sends, what each refuses, and what the user is
// shown.

#include "DesignerFixture.h"
#include "FakeProvider.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace TableDesign;

namespace {

using H = DesignerHarness;

class DesignerProviders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        m_file = m_dir->filePath(QStringLiteral("p.sqlite"));
        QFile(m_file).open(QIODevice::WriteOnly);
    }
    void TearDown() override
    {
        m_harness.reset();
        m_fake.reset();
    }
    void open(const fakeprovider::Behaviour &behaviour)
    {
        m_fake = std::make_unique<fakeprovider::Registration>(behaviour);
        m_harness = std::make_unique<DesignerHarness>();
        m_harness->openConnection(
            QStringLiteral("Provider=%1;Data Source=%2").arg(behaviour.provider, m_file));
        m_fake->takeSent();
    }
    // A new design of these rows (name, type label, size, nullable, key marker), created as `table`; the
    // messages shown.
    QStringList create(const QString &table, const std::vector<DesignerHarness::DesignLine> &rows)
    {
        m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
        frmStruct *f = frmStruct::create();
        EXPECT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
        H::fill(f, rows);
        ScopedScriptedPresenter script;
        script->answerText(table);
        f->cmdCreateTable_Click();
        return shown(*script);
    }
    // The design of `table` changed by `change`, then Alter Table; the messages shown.
    QStringList alter(const QString &table, const std::function<void(frmStruct *)> &change, int answer = vbNo)
    {
        frmStruct *f = m_harness->design(table);
        EXPECT_TRUE(f);
        if (!f)
            return {};
        change(f);
        m_fake->takeSent();
        ScopedScriptedPresenter script;
        script->answer(answer);
        f->cmdAlterTable_Click();
        const QStringList messages = shown(*script);
        f->Unload();
        QCoreApplication::processEvents();
        return messages;
    }
    static QStringList shown(ScriptedPresenter &script)
    {
        QStringList out;
        for (const auto &a : script.asked())
            out << a.title + QStringLiteral(": ") + a.prompt;
        return out;
    }
    QStringList columns(const QString &table)
    {
        QStringList out;
        auto rs = m_harness->m_cnn->Execute(
            QStringLiteral("SELECT name || ' ' || type || ' ' || \"notnull\" FROM pragma_table_info('%1')")
                .arg(table));
        for (; !rs->EOF_(); rs->MoveNext())
            out << CStr(rs->Fields().Item(0)->Value());
        return out;
    }
    static QString lineWith(const QStringList &lines, const QString &text)
    {
        for (const QString &l : lines)
            if (l.contains(text))
                return l;
        return QString();
    }

    std::unique_ptr<TestFolder> m_dir;
    QString m_file;
    std::unique_ptr<fakeprovider::Registration> m_fake;
    std::unique_ptr<DesignerHarness> m_harness;
};

// Oracle's provider: its catalog makes no tables and renames no columns; its own statement widens one.
TEST_F(DesignerProviders, Oracle)
{
    open({QStringLiteral("OraOLEDB.Oracle.1"),
          QStringLiteral("Oracle"),
          {QStringLiteral("RENAME COLUMN"), QStringLiteral("\\nALTER COLUMN ")},
          {QStringLiteral("\\nMODIFY \\(")},
          {},
          true});
    const QStringList created = create(
        QStringLiteral("T1"), {{"ID", "Long", "", false, "Primary"}, {"NAME", "Text", "40", true, "-"}});
    EXPECT_EQ(created.size(), 1) << created.join(u'\n').toStdString();
    const QStringList sent = m_fake->takeSent();
    const QString statement = lineWith(sent, QStringLiteral("CREATE TABLE"));
    EXPECT_TRUE(statement.startsWith(QLatin1String("CREATE TABLE \"T1\"\r\n(\"ID\" ")))
        << statement.toStdString();
    EXPECT_TRUE(statement.contains(QLatin1String(" NOT NULL PRIMARY KEY, \r\n\"NAME\" ")))
        << statement.toStdString();
    EXPECT_TRUE(statement.endsWith(QLatin1String("(40))"))) << statement.toStdString();
    EXPECT_EQ(sent.filter(QStringLiteral("CREATE TABLE")).size(), 1)
        << "the catalog is not asked first: " << sent.join(u'\n').toStdString();
    ASSERT_EQ(columns(QStringLiteral("T1")).size(), 2);

    // A rename the provider cannot make: said so, and nothing else of the column changes.
    const QStringList before = columns(QStringLiteral("T1"));
    QStringList messages = alter(QStringLiteral("T1"), [](frmStruct *f) {
        const int r = H::rowOf(f, QStringLiteral("NAME"));
        H::edit(f, r, 1, QStringLiteral("TITLE"));
        H::edit(f, r, 3, QStringLiteral("60"));
    });
    EXPECT_TRUE(lineWith(messages, QStringLiteral("Provider can't rename field"))
                    .startsWith(QLatin1String("Alter Table")))
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(lineWith(messages, QStringLiteral("Table altered")).isEmpty());
    EXPECT_TRUE(m_fake->takeSent().filter(QStringLiteral("MODIFY")).isEmpty());
    EXPECT_EQ(columns(QStringLiteral("T1")), before);

    // Widening alone: the standard statement refused, the provider's own sent.
    messages = alter(QStringLiteral("T1"), [](frmStruct *f) {
        H::edit(f, H::rowOf(f, QStringLiteral("NAME")), 3, QStringLiteral("60"));
    });
    EXPECT_FALSE(lineWith(messages, QStringLiteral("Table altered")).isEmpty())
        << messages.join(u'\n').toStdString();
    const QString modify = lineWith(m_fake->takeSent(), QStringLiteral("MODIFY"));
    EXPECT_TRUE(modify.startsWith(QLatin1String("ALTER TABLE \"T1\"\nMODIFY (\"NAME\" ")))
        << modify.toStdString();
    EXPECT_TRUE(modify.endsWith(QLatin1String("(60))"))) << modify.toStdString();
}

// Advantage's provider: a table with a numbered column is made by statement, its unique columns get
// indexes after it; a rename is part of the provider's own ALTER COLUMN; a column the catalog and the
// standard statement cannot add is added the provider's way, and one that stays refused is reported.
TEST_F(DesignerProviders, Advantage)
{
    open({QStringLiteral("Advantage.OLEDB.1"),
          QStringLiteral("Advantage"),
          // The catalog's rename and ADD COLUMN, the standard ADD (the engine wants ADD COLUMN) and all of
          // one column.
          {QStringLiteral("RENAME COLUMN"), QStringLiteral("\"main\"\\.\"T2\" ADD COLUMN"),
           QStringLiteral("\\nADD \""), QStringLiteral("\"REFUSED\"")},
          {QStringLiteral("\\nALTER COLUMN \"CODE\" \"KEYCODE\" ")},
          {{QStringLiteral(" CONSTRAINT NOT NULL"), QStringLiteral(" NOT NULL DEFAULT ''")}},
          false});
    const QStringList created = create(QStringLiteral("T2"), {{"ID", "AutoNumber", "", false, "Primary"},
                                                              {"CODE", "Text", "10", false, "Unique"}});
    EXPECT_EQ(created.size(), 1) << created.join(u'\n').toStdString();
    const QString statement = lineWith(m_fake->takeSent(), QStringLiteral("CREATE TABLE \"T2\"\r\n"));
    EXPECT_TRUE(statement.contains(QLatin1String(" CONSTRAINT NOT NULL PRIMARY KEY, \r\n")))
        << statement.toStdString();
    EXPECT_FALSE(statement.contains(QLatin1String("UNIQUE"))) << "only the primary key inline";
    auto rs = m_harness->m_cnn->Execute(
        QStringLiteral("SELECT name FROM pragma_index_list('T2') WHERE \"unique\" AND origin = 'c'"));
    ASSERT_FALSE(rs->EOF_()) << "the unique index made after the statement";
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("UK_T2_CODE"));

    QStringList messages = alter(QStringLiteral("T2"), [](frmStruct *f) {
        const int r = H::rowOf(f, QStringLiteral("CODE"));
        H::edit(f, r, 1, QStringLiteral("KEYCODE"));
        H::edit(f, r, 3, QStringLiteral("12"));
        f->cmdAppend_Click();
        const int added = f->grd1()->Rows();
        H::edit(f, added, 1, QStringLiteral("NOTE"));
        H::edit(f, added, 2, QStringLiteral("Text"));
        H::edit(f, added, 3, QStringLiteral("5"));
    });
    EXPECT_FALSE(lineWith(messages, QStringLiteral("Table altered")).isEmpty())
        << messages.join(u'\n').toStdString();
    const QStringList sent = m_fake->takeSent();
    const QString change = lineWith(sent, QStringLiteral("ALTER COLUMN"));
    EXPECT_TRUE(change.startsWith(QLatin1String("ALTER TABLE \"T2\"\nALTER COLUMN \"CODE\" \"KEYCODE\" ")) &&
                change.endsWith(QLatin1String("(12)")))
        << "one statement names the old and the new column: " << change.toStdString();
    const QString add = lineWith(sent, QStringLiteral("\nADD COLUMN \"NOTE\""));
    EXPECT_TRUE(add.startsWith(QLatin1String("ALTER TABLE \"T2\"\nADD COLUMN \"NOTE\" ")) &&
                add.endsWith(QLatin1String("(5) CONSTRAINT NOT NULL")))
        << add.toStdString();
    EXPECT_FALSE(lineWith(columns(QStringLiteral("T2")), QStringLiteral("NOTE ")).isEmpty());

    // The provider's own statement refused too, and the user declines to correct it: the column is not
    // reported as added.
    messages = alter(QStringLiteral("T2"), [](frmStruct *f) {
        f->cmdAppend_Click();
        const int added = f->grd1()->Rows();
        H::edit(f, added, 1, QStringLiteral("REFUSED"));
        H::edit(f, added, 2, QStringLiteral("Long"));
    });
    EXPECT_FALSE(lineWith(messages, QStringLiteral("SQL Statement rejected")).isEmpty())
        << messages.join(u'\n').toStdString();
    EXPECT_FALSE(lineWith(messages, QStringLiteral("Can't add column")).isEmpty())
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(lineWith(messages, QStringLiteral("Table altered")).isEmpty());
}

// A provider with no dialect of its own: a column renamed and widened in one Alter Table is renamed
// first (the catalog refusing, by the standard statement), and the standard change then names the column
// by its new name.
TEST_F(DesignerProviders, AnyOtherProviderRenamesFirst)
{
    open({QStringLiteral("Other.OLEDB.1"),
          QStringLiteral("Other"),
          {QStringLiteral("RENAME COLUMN")},
          {QStringLiteral("\\nALTER COLUMN ")},
          {},
          true});
    m_harness->m_cnn->Execute(QStringLiteral("CREATE TABLE T3 (ID INTEGER PRIMARY KEY, NAME VARCHAR(10))"));
    m_harness->m_cnn->Execute(QStringLiteral("INSERT INTO T3 VALUES (1, 'kept')"));
    const QStringList messages = alter(QStringLiteral("T3"), [](frmStruct *f) {
        const int r = H::rowOf(f, QStringLiteral("NAME"));
        H::edit(f, r, 1, QStringLiteral("TITLE"));
        H::edit(f, r, 3, QStringLiteral("20"));
    });
    EXPECT_FALSE(lineWith(messages, QStringLiteral("Table altered")).isEmpty())
        << messages.join(u'\n').toStdString();
    const QStringList sent = m_fake->takeSent();
    const int rename = int(sent.indexOf(QStringLiteral("ALTER TABLE \"T3\" RENAME \"NAME\" TO \"TITLE\"")));
    const QString change = lineWith(sent, QStringLiteral("\nALTER COLUMN "));
    EXPECT_GE(rename, 0) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(change.startsWith(QLatin1String("ALTER TABLE \"T3\"\nALTER COLUMN \"TITLE\" ")) &&
                change.endsWith(QLatin1String("(20) NULL")))
        << change.toStdString();
    EXPECT_LT(rename, int(sent.indexOf(change)));
    auto rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT TITLE FROM T3"));
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("kept"));
}

// A table made through SQL Server's catalog, which takes a column name it cannot read for no column at
// all (0x80040E11): once more with every name between double quotes, and nothing is shown.
TEST_F(DesignerProviders, SqlServerMakesATableOnceMoreWithQuotedNames)
{
    fakeprovider::Behaviour sqlServer{QStringLiteral("SQLOLEDB.1"),
                                      QStringLiteral("Microsoft SQL Server"),
                                      // The first statement, whose first name is written as it stands.
                                      {QStringLiteral("^CREATE TABLE .*\\(\"ID\" ")},
                                      {},
                                      {},
                                      true};
    sqlServer.refusedError = int(0x80040E11u);
    open(sqlServer);
    const QStringList created = create(QStringLiteral("T5"), {{"ID", "Long", "", false, "Primary"},
                                                              {"NAME", "VARCHAR", "40", true, "Unique"}});
    EXPECT_EQ(created.size(), 1) << "the name prompt alone: " << created.join(u'\n').toStdString();
    const QStringList creates = m_fake->takeSent().filter(QStringLiteral("CREATE"));
    ASSERT_GE(creates.size(), 2) << creates.join(u'\n').toStdString();
    EXPECT_TRUE(creates[1].contains(QLatin1String("(\"\"\"ID\"\"\" "))) << creates[1].toStdString();
    EXPECT_EQ(columns(QStringLiteral("T5")),
              (QStringList{QStringLiteral("\"ID\" INTEGER 1"), QStringLiteral("\"NAME\" VARCHAR(40) 0")}));
}

// Microsoft's Oracle provider: a refused create says which provider to use instead.
TEST_F(DesignerProviders, MicrosoftsOracleProviderIsNamedInARefusal)
{
    open({QStringLiteral("MSDAORA.1"),
          QStringLiteral("Oracle"),
          {QStringLiteral("CREATE TABLE")},
          {},
          {},
          true});
    const QStringList created = create(QStringLiteral("T6"), {{"ID", "Long", "", false, "Primary"}});
    const QString refusal = lineWith(created, QStringLiteral("refuses"));
    EXPECT_TRUE(refusal.startsWith(QLatin1String("Creating table - Table T6: "))) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QLatin1String("\n\nYou are using Microsoft's Oracle provider. Try to use "
                                               "Oracle's Oracle provider to do this task.")))
        << refusal.toStdString();
}

// The providers that rename a column by their stored procedure: Sybase's first sets the connection's
// default database to itself; the procedure names the column by table and column, the new name as text.
TEST_F(DesignerProviders, RenamesByTheProvidersStoredProcedure)
{
    const struct
    {
        const char *provider;
        const char *statement;
        bool databaseFirst;
    } cases[] = {
        {"SQLOLEDB.1", "sp_rename '\"T7\".\"NAME\"','it''s'", false},
        {"Sybase.ASEOLEDBProvider.2", "exec sp_rename '\"T7\".\"NAME\"','it''s'", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider);
        TearDown();
        SetUp();
        open({QString::fromLatin1(c.provider),
              QStringLiteral("Other"),
              {QStringLiteral("RENAME COLUMN")},
              {QStringLiteral("sp_rename")},
              {},
              true});
        m_harness->m_cnn->Execute(
            QStringLiteral("CREATE TABLE T7 (ID INTEGER PRIMARY KEY, NAME VARCHAR(10))"));
        const QStringList messages = alter(QStringLiteral("T7"), [](frmStruct *f) {
            H::edit(f, H::rowOf(f, QStringLiteral("NAME")), 1, QStringLiteral("it's"));
        });
        EXPECT_FALSE(lineWith(messages, QStringLiteral("Table altered")).isEmpty())
            << messages.join(u'\n').toStdString();
        const QStringList sent = m_fake->takeSent();
        const int at = int(sent.indexOf(QString::fromUtf8(c.statement)));
        ASSERT_GT(at, 0) << sent.join(u'\n').toStdString();
        EXPECT_EQ(sent[at - 1].startsWith(QLatin1String("[default database] ")), c.databaseFirst)
            << sent.join(u'\n').toStdString();
    }
}

// A provider whose index list fails: the columns are shown all the same, without key markers, the failure
// is told, and the design can be altered.
TEST_F(DesignerProviders, AFailedIndexListKeepsTheColumns)
{
    fakeprovider::Behaviour failing{
        QStringLiteral("Other.OLEDB.1"), QStringLiteral("Other"), {}, {}, {}, true};
    failing.failingRowsets = {QStringLiteral("indexes")};
    open(failing);
    m_harness->m_cnn->Execute(
        QStringLiteral("CREATE TABLE T8 (ID INTEGER PRIMARY KEY, NAME VARCHAR(10) UNIQUE)"));
    ScopedScriptedPresenter script;
    frmStruct *f = m_harness->design(QStringLiteral("T8"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("fails to list indexes")));
    QStringList names;
    for (const DesignRow &r : f->designRows())
        names << r.name + u' ' + QString::number(int(r.unique));
    // The primary key still comes from its own rowset.
    EXPECT_EQ(names, (QStringList{QStringLiteral("ID 2"), QStringLiteral("NAME 0")}));
    H::edit(f, 2, 3, QStringLiteral("20"));
    EXPECT_TRUE(f->cmdAlterTable()->isEnabled());
}

} // namespace
