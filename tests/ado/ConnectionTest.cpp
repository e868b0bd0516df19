/*
 * Drives a Connection against SQLite files made for each test: reading connection strings,
 * refusing bad files, executing statements, nesting transactions, and looking up properties and
 * catalogs. A typical test builds a database with makeFixture, acts through one connection, then
 * checks the stored data with scalar, which takes the file's path and not that connection.
 * Expected numbers rest on the fixture's rows: five customers, two notes and two tags at the
 * start. Failures are checked twice, as a thrown ComError and as the entry left in the
 * connection's Errors.
 */
#include "AdoFixture.h"

#include "Command.h"
#include "Conversions.h"
#include "ProviderError.h"

#include <QFile>

using namespace ado;

TEST_F(AdoFixture, OpenReadsBackTheCompletedConnectionString)
{
    const QString path = makeFixture();
    auto cnn = std::make_shared<Connection>();
    EXPECT_EQ(cnn->State(), adStateClosed);
    // The quoted value has a semicolon of its own, so Extended Properties must come back whole as
    // a=1;b=2 and not end at a=1.
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=%1;Password=secret;Extended Properties=\"a=1;b=2\"")
                  .arg(path));
    EXPECT_EQ(cnn->State(), adStateOpen);
    EXPECT_EQ(cnn->Provider(), QStringLiteral("SQLite"));
    const auto pairs = parseConnectionString(cnn->ConnectionString());
    EXPECT_EQ(connectionValue(pairs, QStringLiteral("Data Source")), path);
    EXPECT_EQ(connectionValue(pairs, QStringLiteral("Extended Properties")), QStringLiteral("a=1;b=2"));
    // The password is not kept in the clear once the connection is open.
    EXPECT_FALSE(cnn->ConnectionString().contains(QStringLiteral("secret")));
    EXPECT_EQ(cnn->DefaultDatabase(), QStringLiteral("main"));
    EXPECT_EQ(cnn->Version(), QStringLiteral("2.8"));
    cnn->Close();
    EXPECT_EQ(cnn->State(), adStateClosed);
    EXPECT_FALSE(cnn->ConnectionString().contains(QStringLiteral("secret")));
    // Open with an empty string uses the one set before.
    cnn->Open();
    // This works only because Close keeps the provider and data source in the string, although the
    // password is gone from it.
    EXPECT_EQ(cnn->State(), adStateOpen);
}

TEST_F(AdoFixture, NoPasswordSurvivesInTheConnectionStringInAnyProvidersWord)
{
    const QString path = makeFixture();
    // In the last case the braces guard a semicolon and the doubled brace stands for one, so the
    // value runs up to the closing brace before PORT. Cutting at the first semicolon would leave
    // b}}c} behind, and UID=u;PORT=1 would not be found as one piece.
    struct Case
    {
        QString options; // appended to the connection string
        QString secret;  // must not be read back
        QString kept;    // must still be there
    } cases[] = {
        {QStringLiteral("PWD=hidden1"), QStringLiteral("hidden1"), QStringLiteral("Data Source")},
        {QStringLiteral("password=hidden2;user=me"), QStringLiteral("hidden2"), QStringLiteral("user=me")},
        {QStringLiteral("Extended Properties=\"DSN=x;UID=u;PWD={a;b}}c};PORT=1\""), QStringLiteral("a;b"),
         QStringLiteral("UID=u;PORT=1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.toStdString());
        auto cnn = std::make_shared<Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=%1;").arg(path) + c.options);
        EXPECT_FALSE(cnn->ConnectionString().contains(c.secret));
        EXPECT_TRUE(cnn->ConnectionString().contains(c.kept)) << cnn->ConnectionString().toStdString();
        cnn->Close();
        // Checked again because closing must not bring back the string as it was given to Open.
        EXPECT_FALSE(cnn->ConnectionString().contains(c.secret));
    }
}

TEST_F(AdoFixture, ConnectionStringParsing)
{
    // The cases fix the grammar: keys match in any case, blanks around keys and values are dropped
    // but inner ones kept, and quotes of either kind protect semicolons. A doubled quote stands
    // for one, the last of two equal keys wins (b.db), and a piece without an equals sign is
    // passed over.
    const struct
    {
        const char *text;
        const char *key;
        const char *value;
    } cases[] = {
        {"Provider=SQLite;Data Source=a.db", "data source", "a.db"},
        {" Provider = SQLite ; Data Source = a b.db ", "Data Source", "a b.db"},
        {"Data Source=\"x;y.db\";Mode=Read", "Data Source", "x;y.db"},
        {"Data Source='it''s.db'", "Data Source", "it's.db"},
        {"Data Source=a.db;Data Source=b.db", "Data Source", "b.db"},
        {"junk;Data Source=a.db;", "Data Source", "a.db"},
        {"Data Source=", "Data Source", ""},
    };
    for (const auto &c : cases) {
        const auto pairs = parseConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(connectionValue(pairs, QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.text;
        // What is composed reads back the same.
        EXPECT_EQ(parseConnectionString(composeConnectionString(pairs)), pairs) << c.text;
    }
}

TEST_F(AdoFixture, BadFilesFailWithAClearErrorAndStayUnchanged)
{
    const QString missing = m_dir->filePath(QStringLiteral("missing.db"));
    const QString text = m_dir->filePath(QStringLiteral("text.db"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 45 bytes repeated 100 times give 4500, so the file is refused for its content and not
        // for being short.
        f.write(QByteArray("This is not a database file, just some text.\n").repeated(100));
    }
    const QString truncated = makeFixture(QStringLiteral("truncated.db"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // What remains begins like a real database but is shorter than the smallest SQLite page, a
        // different failure from the text file's.
        f.resize(100); // the header is cut
    }
    for (const QString &path : {missing, text, truncated}) {
        // Stays null for the missing file, which the existence check below relies on.
        QByteArray before;
        if (QFile::exists(path)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            before = f.readAll();
        }
        auto cnn = std::make_shared<Connection>();
        try {
            cnn->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
            ADD_FAILURE() << "opened " << path.toStdString();
        } catch (const ComError &e) {
            EXPECT_FALSE(e.description().isEmpty());
            // ASSERT and not EXPECT, since Item(0) on an empty collection would throw out of this
            // handler and hide the real failure.
            ASSERT_EQ(cnn->Errors().Count(), 1);
            EXPECT_EQ(cnn->Errors().Item(0).Number, e.number());
            EXPECT_FALSE(cnn->Errors().Item(0).SQLState.isEmpty());
        }
        EXPECT_EQ(cnn->State(), adStateClosed);
        // For the missing file both sides of the "or" are false, so Open must not have created it,
        // as SQLite does by default. For the other two the file must still be there.
        EXPECT_EQ(QFile::exists(path), !before.isNull() || path != missing);
        if (QFile::exists(path)) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            EXPECT_EQ(f.readAll(), before);
        }
    }
}

TEST_F(AdoFixture, LockedDatabaseReportsTheLock)
{
    const QString path = makeFixture();
    auto holder = open(path);
    holder->BeginTrans();
    // SQLite locks the whole database for writing, not a row, so this uncommitted change to
    // customer 1 also blocks the other connection's change to customer 2.
    holder->Execute(QStringLiteral("UPDATE customers SET city = 'X' WHERE id = 1"));
    auto other = open(path);
    // Keeps the wait for the lock short; the holder lets go only after the attempt has failed.
    other->setCommandTimeout(1);
    try {
        other->Execute(QStringLiteral("UPDATE customers SET city = 'Y' WHERE id = 2"));
        ADD_FAILURE() << "wrote through a lock";
    } catch (const ComError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("locked"))) << e.what();
        EXPECT_EQ(other->Errors().Count(), 1);
    }
    // Ends the lock and undoes the 'X', so the city read next is the fixture's Oslo and neither
    // connection's change.
    holder->RollbackTrans();
    EXPECT_EQ(CStr(scalar(path, QStringLiteral("SELECT city FROM customers WHERE id = 1"))),
              QStringLiteral("Oslo"));
}

TEST_F(AdoFixture, ReadOnlyModeRefusesWrites)
{
    const QString path = makeFixture();
    auto cnn = open(path, QStringLiteral(";Mode=Read"));
    EXPECT_EQ(cnn->Mode(), adModeRead);
    EXPECT_THROW(cnn->Execute(QStringLiteral("DELETE FROM customers")), ComError);
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM customers"))), 5);
}

TEST_F(AdoFixture, ExecuteReturnsRowsOrTheCountOfChangedRows)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    Variant affected;
    auto rs =
        cnn->Execute(QStringLiteral("UPDATE customers SET city = 'Oslo' WHERE city IS NULL"), &affected);
    // A statement without rows still returns a recordset, but a closed one, so callers must look
    // at State before they read from it.
    EXPECT_EQ(rs->State(), adStateClosed);
    // One fixture customer has no city. With that row changed, the query below finds three people
    // in Oslo.
    EXPECT_EQ(CLng(affected), 1);
    rs = cnn->Execute(QStringLiteral("SELECT name FROM customers WHERE city = 'Oslo' ORDER BY id"));
    EXPECT_EQ(rs->State(), adStateOpen);
    QStringList names;
    while (!rs->EOF_()) {
        names << CStr(rs->Fields().Item(0)->Value());
        rs->MoveNext();
    }
    EXPECT_EQ(names, QStringList({"Anna", "Cleo", "Dora"}));
    EXPECT_EQ(rs->RecordCount(), -1); // forward-only
    EXPECT_COM_ERROR(cnn->Execute(QStringLiteral("SELEC nonsense")), err::ProviderSyntax);
    // The list holds the last failure alone. Items count from zero, so Item(1) below is already
    // past the end.
    EXPECT_EQ(cnn->Errors().Count(), 1);
    EXPECT_EQ(cnn->Errors().Item(0).SQLState, QStringLiteral("42000"));
    EXPECT_COM_ERROR(cnn->Errors().Item(1), err::ItemNotFound);
}

TEST_F(AdoFixture, AScriptRunsAllOrNothing)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    Variant affected;
    // The semicolon inside 'a;b' must not split the statement, and the count is the sum over the
    // script: 1 + 1 = 2.
    cnn->Execute(QStringLiteral("INSERT INTO notes VALUES ('a;b', 3); INSERT INTO notes VALUES ('c', 4);"),
                 &affected);
    EXPECT_EQ(CLng(affected), 2);
    EXPECT_THROW(
        cnn->Execute(QStringLiteral("INSERT INTO notes VALUES ('d', 5); INSERT INTO nowhere VALUES (1)")),
        ComError);
    // Two fixture notes and the two from the first script make 4. A count of 5 would mean that 'd'
    // outlived the failure of the statement after it.
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM notes"))), 4);
}

TEST_F(AdoFixture, TransactionsCommitRollBackAndNest)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // BeginTrans returns the nesting level it has opened, 1 for the outermost.
    EXPECT_EQ(cnn->BeginTrans(), 1);
    cnn->Execute(QStringLiteral("DELETE FROM notes"));
    EXPECT_EQ(cnn->BeginTrans(), 2);
    cnn->Execute(QStringLiteral("DELETE FROM tags"));
    cnn->RollbackTrans(); // only the inner level
    // Commits the outer level, so the notes are gone for good, while the tags removed in the inner
    // level are back: 0 and 2.
    cnn->CommitTrans();
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM notes"))), 0);
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM tags"))), 2);
    cnn->BeginTrans();
    cnn->Execute(QStringLiteral("DELETE FROM tags"));
    cnn->RollbackTrans();
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM tags"))), 2);
    // Every level has ended by now, so a commit without a transaction must be an error and not
    // pass silently.
    EXPECT_COM_ERROR(cnn->CommitTrans(), 0x8004D00E);
    // Closing with an open transaction rolls it back.
    cnn->BeginTrans();
    cnn->Execute(QStringLiteral("DELETE FROM tags"));
    cnn->Close();
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM tags"))), 2);
}

TEST_F(AdoFixture, ConnectionPropertiesByName)
{
    const QString path = makeFixture();
    auto cnn = open(path, QStringLiteral(";User ID=ann"));
    auto &p = cnn->Properties();
    // Each of these names must be found even on a SQLite connection, including those that mean
    // little to SQLite, such as Catalog Location.
    for (const char *name :
         {"Data Source", "Data Source Name", "DBMS Name", "DBMS Version", "Provider friendly name", "User ID",
          "User Name", "Catalog Location", "Schema Usage", "Prompt", "Extended Properties"})
        EXPECT_NO_THROW(p.Item(QString::fromLatin1(name))) << name;
    // The name is asked in lower case on purpose: property lookup ignores case.
    EXPECT_EQ(CStr(p.Item(QStringLiteral("dbms name")).Value()), QStringLiteral("SQLite"));
    EXPECT_EQ(CStr(p.Item(QStringLiteral("User ID")).Value()), QStringLiteral("ann"));
    EXPECT_COM_ERROR(p.Item(QStringLiteral("No Such Property")), err::ItemNotFound);
    EXPECT_GT(p.Count(), 10);
}

TEST_F(AdoFixture, ClosedConnectionAndUnknownProvider)
{
    auto cnn = std::make_shared<Connection>();
    EXPECT_COM_ERROR(cnn->Execute(QStringLiteral("SELECT 1")), err::ObjectClosed);
    EXPECT_COM_ERROR(cnn->OpenSchema(adSchemaTables), err::ObjectClosed);
    // The provider is what the error must name, not the data source.
    EXPECT_COM_ERROR(cnn->Open(QStringLiteral("Provider=NoSuchThing;Data Source=x")), err::ProviderNotFound);
}

TEST_F(AdoFixture, AttachedDatabasesAreCatalogs)
{
    const QString path = makeFixture();
    const QString other = makeDatabase(QStringLiteral("other.db"), {QStringLiteral("CREATE TABLE t (x)")});
    auto cnn = open(path);
    auto stmt = std::make_shared<Command>();
    stmt->setActiveConnection(cnn);
    stmt->setCommandText(QStringLiteral("ATTACH DATABASE ? AS second"));
    // The path is bound to the question mark, so it needs no quoting whatever characters the
    // temporary folder's name has. The null first argument asks for no count of changed rows.
    stmt->Execute(nullptr, Variant(other));
    cnn->setDefaultDatabase(QStringLiteral("second"));
    EXPECT_EQ(cnn->DefaultDatabase(), QStringLiteral("second"));
    // A name that is neither the main database nor an attached one is refused.
    EXPECT_THROW(cnn->setDefaultDatabase(QStringLiteral("nope")), ComError);
    auto rs = cnn->OpenSchema(adSchemaCatalogs);
    QStringList names;
    for (; !rs->EOF_(); rs->MoveNext())
        names << CStr(rs->Fields().Item(QStringLiteral("CATALOG_NAME"))->Value());
    // SQLite calls the file a connection was opened on "main"; the attached one follows under the
    // name given to it.
    EXPECT_EQ(names, QStringList({"main", "second"}));
}

TEST_F(AdoFixture, InitializationPropertiesEditTheConnectionString)
{
    // As the backup command does: point a closed connection at another file and open it with "".
    const QString first = makeFixture(QStringLiteral("first.db"));
    const QString second =
        makeDatabase(QStringLiteral("second.db"), {QStringLiteral("CREATE TABLE only_here (x)")});
    auto cnn = open(first);
    EXPECT_EQ(CStr(cnn->Properties().Item(QStringLiteral("Data Source")).Value()), first);
    // The data source cannot be changed while the connection is open, hence the Close before the
    // same assignment is tried again.
    EXPECT_COM_ERROR(cnn->Properties().Item(QStringLiteral("Data Source")).setValue(Variant(second)),
                     err::ObjectOpen);
    cnn->Close();
    cnn->Properties().Item(QStringLiteral("Data Source")).setValue(Variant(second));
    cnn->Properties().Item(QStringLiteral("Prompt")).setValue(Variant(int32_t(1)));
    EXPECT_EQ(CLng(cnn->Properties().Item(QStringLiteral("Prompt")).Value()), 1);
    // Setting the property rewrites the connection string itself, which is what the Open without
    // arguments then uses.
    EXPECT_EQ(connectionValue(parseConnectionString(cnn->ConnectionString()), QStringLiteral("Data Source")),
              second);
    cnn->Open();
    // The restrictions go by position: the first two are left empty and so do not narrow the
    // result, the third is the table's name. Only second.db has that table, so a single row proves
    // which file was opened.
    auto rs = cnn->OpenSchema(adSchemaTables,
                              Variant(SafeArray::fromList({Variant(), Variant(), Variant("only_here")})));
    EXPECT_FALSE(rs->EOF_());
    // A property that belongs to another provider is reported as not found, not answered with an
    // empty value.
    EXPECT_COM_ERROR(cnn->Properties().Item(QStringLiteral("Jet OLEDB:Engine Type")), err::ItemNotFound);
}
