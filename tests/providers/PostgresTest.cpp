// What only the PostgreSQL provider has: the libpq connection forms, rows read through a server-side
// cursor in chunks, and the server's types.

#include "TestEngines.h"

#include "Conversions.h"
#include "LongOperation.h"
#include "ProviderError.h"

#include <QElapsedTimer>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

using namespace ado;

namespace {

// Checks PostgreSQL behaviour against a live server, whose address and login SetUp reads from the
// settings before each test. Tests open connections of their own through the fixture, drive
// recordsets and statements on them, and then judge the result through a second connection, which
// sees only what was committed. Several tests end a server session or let a connection attempt
// stall on purpose, to see what error comes out and what state is left. Tables, schemas and roles
// outlive the connection that made them, so tests that reuse a name first drop what an interrupted
// run may have left.
class Postgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host = serverSetting("SONDREL_PG_HOST");
        m_port = serverSetting("SONDREL_PG_PORT");
        m_db = serverSetting("SONDREL_PG_DATABASE");
        m_user = serverSetting("SONDREL_PG_USER");
        m_password = serverSetting("SONDREL_PG_PASSWORD");
        // A fatal failure in SetUp keeps the test body from running, so without a password no test
        // goes on to try the server.
        ASSERT_FALSE(m_password.isEmpty());
    }

    // All five values go in through one arg call, which substitutes them in a single pass. A
    // password holding "%1" therefore stays as typed, where chained calls would replace it.
    QString standard() const
    {
        return QStringLiteral(
                   "Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(m_host, m_port, m_db, m_user, m_password);
    }

    // An empty string stands for the standard connection. Each call makes a new Connection, so two
    // calls give two independent sessions, and a failed Open reaches the test as an exception.
    std::shared_ptr<Connection> open(const QString &cs = {})
    {
        auto cnn = std::make_shared<Connection>();
        cnn->Open(cs.isEmpty() ? standard() : cs);
        return cnn;
    }

    // Runs the query on a connection opened for this call alone, so it sees only committed data
    // and still works when the test's own connection is dead. It reads the first column of the
    // first row, so the query must return one.
    Variant scalar(const QString &sql)
    {
        auto cnn = open();
        return cnn->Execute(sql)->Fields().Item(0)->Value();
    }

    QString m_host, m_port, m_db, m_user, m_password;
};

} // namespace

TEST_F(Postgres, ConnectionFormsAndSecrets)
{
    // The libpq keywords a user knows work as well as Data Source and Initial Catalog.
    auto cnn = open(QStringLiteral("Provider=PostgreSQL;host=%1;port=%2;dbname=%3;user=%4;Password=%5")
                        .arg(m_host, m_port, m_db, m_user, m_password));
    // The database was given as dbname here, yet it has to show up in the same property that
    // Initial Catalog fills.
    EXPECT_EQ(cnn->DefaultDatabase(), m_db);
    EXPECT_FALSE(cnn->ConnectionString().contains(m_password));
    cnn->Close();

    // A wrong password: a clear error that does not repeat what was typed.
    const QString wrong = QStringLiteral("not-the-%1").arg(m_password);
    // Declared outside the try block so that its state can still be checked after Open has thrown.
    auto bad = std::make_shared<Connection>();
    try {
        bad->Open(
            QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                .arg(m_host, m_port, m_db, m_user, wrong));
        ADD_FAILURE() << "a wrong password connected";
    } catch (const ComError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("password"), Qt::CaseInsensitive))
            << e.description().toStdString();
        // The typed text contains the real password, so this looks for the whole wrong one, from
        // "not-the-" on.
        EXPECT_FALSE(e.description().contains(wrong));
    }
    EXPECT_EQ(bad->State(), adStateClosed);

    // A value cannot smuggle another libpq setting in.
    auto sneaky = std::make_shared<Connection>();
    // The single quotes make one value of the database name, space included. With a database
    // called test, libpq must be asked for a database named "test user=postgres", which does not
    // exist. Were the space to end the value, user=postgres would become a setting of its own.
    EXPECT_THROW(sneaky->Open(QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog='%3 "
                                             "user=postgres';User ID=%4;Password=%5")
                                  .arg(m_host, m_port, m_db, m_user, m_password)),
                 ComError);
}

// A server that takes the connection and never answers is given up at the connection's timeout (the
// string's connect_timeout stands over it), with libpq's own words, and the connection stays closed.
TEST_F(Postgres, AServerThatNeverAnswersIsGivenUpAtTheTimeout)
{
    // This socket listens but accept is never called. The system completes the TCP handshake by
    // itself, so the client gets connected and then waits for a reply that does not come. A closed
    // port would be refused at once and would not exercise the timeout.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&at), size), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    // The port was left at 0 for bind, which lets the system pick a free one. It has to be read
    // back here before the connection string can name it.
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&at), &size), 0);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(ntohs(at.sin_port));
    const QString given = QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;User ID=%3;"
                                         "Password=%4")
                              .arg(server, m_db, m_user, m_password);
    // Two ways to the same two-second limit: first through the connection's property, then through
    // connect_timeout in the string while the property says 600. If the property won the second
    // time, the wait would run far past the ten seconds allowed below.
    for (const auto &[connectionString, timeout] :
         {std::pair{given, 2}, std::pair{given + QStringLiteral(";connect_timeout=2"), 600}}) {
        auto cnn = std::make_shared<Connection>();
        // Has to be set before Open, since it is the opening itself that it limits.
        cnn->setConnectionTimeout(timeout);
        QElapsedTimer clock;
        clock.start();
        try {
            cnn->Open(connectionString);
            ADD_FAILURE() << "a silent server connected";
        } catch (const ComError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String("timeout expired")))
                << e.description().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 10000) << "the timeout was not kept";
        EXPECT_EQ(cnn->State(), adStateClosed);
    }
    ::close(silent);
}

TEST_F(Postgres, CursorChunksKeepAutocommit)
{
    auto cnn = open();
    cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS big"));
    // Each label follows from its id, so the text alone tells which row was read: id 5000 carries
    // "row 5000".
    cnn->Execute(QStringLiteral("CREATE TABLE big AS SELECT g AS id, 'row ' || g AS label FROM "
                                "generate_series(1, 5000) g"));
    // CREATE TABLE AS makes no primary key, and the keyset cursor below needs one to find the row
    // it updates.
    cnn->Execute(QStringLiteral("ALTER TABLE big ADD PRIMARY KEY (id)"));

    auto rs = std::make_shared<Recordset>();
    // With adAsyncFetch, Open may return while keys are still coming in, which is the state the
    // following update is meant to meet.
    rs->Open(Variant(QStringLiteral("SELECT * FROM big ORDER BY id")), cnn, adOpenKeyset, adLockOptimistic,
             adAsyncFetch);
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("label"))->Value()), QStringLiteral("row 1"));
    // While keys are still arriving, a change is committed at once, as without a cursor.
    rs->Fields().Item(QStringLiteral("label"))->setValue(Variant(QStringLiteral("first")));
    rs->Update();
    // The check runs on another connection, so it reads "first" only if the update was committed
    // and not held in a transaction kept open for the cursor.
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT label FROM big WHERE id = 1"))), QStringLiteral("first"));

    // A second cursor while the first is open.
    auto other = std::make_shared<Recordset>();
    other->Open(Variant(QStringLiteral("SELECT id FROM big WHERE id > 4990 ORDER BY id")), cnn, adOpenStatic,
                adLockReadOnly, -1);
    // Ids 4991 to 5000 make ten rows.
    EXPECT_EQ(other->RecordCount(), 10);

    // The last record is known only once all the keys are in, so from here on the count must be
    // the full 5000.
    rs->MoveLast();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("label"))->Value()), QStringLiteral("row 5000"));
    EXPECT_EQ(rs->RecordCount(), 5000);
    rs->Close();
    other->Close();

    // A failing query between cursors leaves the connection usable.
    EXPECT_THROW(cnn->Execute(QStringLiteral("SELECT * FROM big WHERE nope = 1")), ComError);
    // In PostgreSQL an error inside an open transaction makes the server refuse every further
    // statement until a rollback. That this count succeeds shows the failed query left no such
    // transaction behind.
    EXPECT_EQ(CLng(cnn->Execute(QStringLiteral("SELECT count(*) FROM big"))->Fields().Item(0)->Value()),
              5000);
    cnn->Execute(QStringLiteral("DROP TABLE big"));
}

TEST_F(Postgres, ALostConnectionFailsTheTransactionAndNeverCommitsPartOfIt)
{
    auto cnn = open();
    cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS lost_work"));
    cnn->Execute(QStringLiteral("CREATE TABLE lost_work (n INT)"));
    // Counts through a separate connection, so it works while cnn is lost and leaves out rows that
    // were not committed.
    auto rows = [this] { return CLng(scalar(QStringLiteral("SELECT count(*) FROM lost_work"))); };
    // The server ends the session from outside, as a restart or a dropped network would.
    auto drop = [this, &cnn] {
        // The process id must be asked for on cnn itself, as it names the session to end; the
        // ending is then done from another connection.
        const Variant pid =
            cnn->Execute(QStringLiteral("SELECT pg_backend_pid()"))->Fields().Item(0)->Value();
        // The second argument makes the server wait up to 10000 milliseconds for the process to be
        // gone, and the answer is true only if it is. Without the wait, the next statement could
        // still reach the old session.
        EXPECT_TRUE(CBool(scalar(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(CLng(pid)))));
    };
    // Passes only if the statement fails and the message names the lost connection; another error,
    // or none, fails the test.
    auto expectLost = [&cnn](const QString &sql) {
        try {
            cnn->Execute(sql);
            ADD_FAILURE() << "no error from " << sql.toStdString();
        } catch (const ComError &e) {
            EXPECT_TRUE(
                e.description().contains(QLatin1String("connection to the PostgreSQL server was lost")))
                << e.what();
        }
    };

    cnn->BeginTrans();
    cnn->Execute(QStringLiteral("INSERT INTO lost_work VALUES (1)"));
    drop();
    expectLost(QStringLiteral("INSERT INTO lost_work VALUES (2)"));
    // Later statements do not run on a new session of their own: the transaction stays failed.
    expectLost(QStringLiteral("INSERT INTO lost_work VALUES (3)"));
    // The commit must fail too, because row 1 went with the old session. Reporting success would
    // tell the caller that its work was stored.
    EXPECT_THROW(cnn->CommitTrans(), ComError);
    // Had statement 2 or 3 run on a fresh session with autocommit, the count would be 1 or 2.
    EXPECT_EQ(rows(), 0);
    // The rollback is expected not to throw: it ends the failed transaction on the client's side,
    // and only then may statements reconnect.
    cnn->RollbackTrans();
    EXPECT_EQ(rows(), 0);

    // Outside a transaction the statement that finds the connection gone fails, and the next one
    // connects again with the session's settings.
    drop();
    expectLost(QStringLiteral("INSERT INTO lost_work VALUES (4)"));
    cnn->Execute(QStringLiteral("INSERT INTO lost_work VALUES (5)"));
    // A new session begins with the server's own defaults, so the date style shows whether the
    // settings were applied again after reconnecting.
    EXPECT_EQ(CStr(cnn->Execute(QStringLiteral("SHOW DateStyle"))->Fields().Item(0)->Value()),
              QStringLiteral("ISO, YMD"));

    // A script that loses its connection halfway leaves nothing of itself.
    expectLost(
        QStringLiteral("INSERT INTO lost_work VALUES (6); SELECT pg_terminate_backend(pg_backend_pid()); "
                       "INSERT INTO lost_work VALUES (7)"));
    // Only row 5 may be there. Row 4 must not have been sent again after its failure, and row 6,
    // inserted before the script ended its own session, must have gone with it.
    EXPECT_EQ(CLng(cnn->Execute(QStringLiteral("SELECT count(*) FROM lost_work"))->Fields().Item(0)->Value()),
              1);
    cnn->Execute(QStringLiteral("DROP TABLE lost_work"));
}

TEST_F(Postgres, AKeysetCursorReadsOnAfterItsConnectionWasLost)
{
    auto cnn = open();
    cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS lost_keys"));
    cnn->Execute(QStringLiteral("CREATE TABLE lost_keys (id INT PRIMARY KEY, label TEXT)"));
    cnn->Execute(
        QStringLiteral("INSERT INTO lost_keys SELECT n, 'row ' || n FROM generate_series(1, 3000) AS n"));
    auto rs = std::make_shared<Recordset>();
    // The table is opened without an ORDER BY, and the checks below count on position N showing id
    // N.
    rs->Open(Variant(QStringLiteral("lost_keys")), cnn, adOpenKeyset, adLockOptimistic, -1);
    // The first window is read through the statement the cursor prepares for its windows.
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("label"))->Value()), QStringLiteral("row 1"));
    // Asked on the connection the recordset reads through, so it is the cursor's own session that
    // gets ended.
    const Variant pid = cnn->Execute(QStringLiteral("SELECT pg_backend_pid()"))->Fields().Item(0)->Value();
    EXPECT_TRUE(CBool(scalar(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(CLng(pid)))));

    // The read that finds the session gone says so; the next reads connect again and prepare anew.
    rs->setAbsolutePosition(1500);
    try {
        rs->Fields().Item(QStringLiteral("label"))->Value();
        ADD_FAILURE() << "no error from a lost connection";
    } catch (const ComError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("connection to the PostgreSQL server was lost")))
            << e.what();
    }
    // The same read again, without moving: the failed one must have left the recordset on position
    // 1500.
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("label"))->Value()), QStringLiteral("row 1500"));
    rs->MoveLast();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("label"))->Value()), QStringLiteral("row 3000"));
    // Other windows, and an edit, run on the new session as well.
    for (int position : {2900, 700, 2200}) {
        rs->setAbsolutePosition(position);
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("label"))->Value()),
                  QStringLiteral("row %1").arg(position));
    }
    rs->Fields().Item(QStringLiteral("label"))->setValue(Variant(QStringLiteral("edited")));
    rs->Update();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT label FROM lost_keys WHERE id = 2200"))),
              QStringLiteral("edited"));
    rs->Close();
    cnn->Execute(QStringLiteral("DROP TABLE lost_keys"));
}

TEST_F(Postgres, ServerTypesRoundTripThroughAKeyedTable)
{
    auto cnn = open();
    cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS typed"));
    // The timestamp is the primary key on purpose, so the update below has to find its row by a
    // value with microseconds.
    cnn->Execute(QStringLiteral("CREATE TABLE typed (stamp timestamp(6) PRIMARY KEY, amount numeric(20,6), "
                                "flag boolean, data bytea, ident uuid, price money, born date)"));
    cnn->Execute(
        QStringLiteral("INSERT INTO typed VALUES ('2024-05-06 07:08:09.123456', 12345678901234.123456, "
                       "true, '\\x00ff10', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 12.34, '2001-02-03')"));
    auto rs = std::make_shared<Recordset>();
    rs->Open(Variant(QStringLiteral("typed")), cnn, adOpenKeyset, adLockOptimistic, -1);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("stamp"))->Value().vt(), vbDate);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("amount"))->Value().vt(), vbDecimal);
    // Fourteen digits before the point and six after fill numeric(20,6) completely. A double keeps
    // only about 15 to 17 digits, so the exact text shows that the value did not pass through one.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("amount"))->Value().decimalValue().toInvariantString(),
              QStringLiteral("12345678901234.123456"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("flag"))->Value().vt(), vbBoolean);
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("data"))->Value().isByteArray());
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("data"))->Value().arrayValue().bytes(),
              QByteArray("\x00\xff\x10", 3));
    // The server writes a uuid in lower case without braces, while the field gives it in upper
    // case within braces.
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("ident"))->Value()),
              QStringLiteral("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}"));
    // A currency value is held as a whole number of ten-thousandths, so 12.34 becomes 123400.
    EXPECT_EQ(CCur(rs->Fields().Item(QStringLiteral("price"))->Value()).scaled, 123400);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("born"))->Value().vt(), vbDate);
    // The key holds microseconds a date value cannot: the row is still found by what was stored.
    rs->Fields().Item(QStringLiteral("flag"))->setValue(Variant(false));
    rs->Update();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT flag::text FROM typed"))), QStringLiteral("false"));
    rs->Close();
    cnn->Execute(QStringLiteral("DROP TABLE typed"));
}

TEST_F(Postgres, SchemataSequencesAndProcedures)
{
    auto cnn = open();
    cnn->Execute(QStringLiteral("DROP SCHEMA IF EXISTS sales CASCADE"));
    cnn->Execute(QStringLiteral("CREATE SCHEMA sales"));
    // The serial column also makes the server create a sequence named deals_id_seq, which the
    // table list is searched for below.
    cnn->Execute(QStringLiteral("CREATE TABLE sales.deals (id serial PRIMARY KEY, title text)"));
    cnn->Execute(QStringLiteral("COMMENT ON COLUMN sales.deals.title IS 'What was sold'"));
    cnn->Execute(QStringLiteral("CREATE FUNCTION sales.twice(n integer) RETURNS integer LANGUAGE sql AS "
                                "'SELECT n * 2'"));
    auto find = [&](int schema, const QString &column, const QString &value, const QString &wanted) {
        auto rs = cnn->OpenSchema(schema);
        for (; !rs->EOF_(); rs->MoveNext())
            if (CStr(rs->Fields().Item(column)->Value()) == value)
                return CStr(rs->Fields().Item(wanted)->Value());
        return QStringLiteral("<none>");
    };
    EXPECT_EQ(find(adSchemaSchemata, "SCHEMA_NAME", "sales", "CATALOG_NAME"), m_db);
    EXPECT_EQ(find(adSchemaTables, "TABLE_NAME", "deals", "TABLE_SCHEMA"), QStringLiteral("sales"));
    EXPECT_EQ(find(adSchemaTables, "TABLE_NAME", "deals_id_seq", "TABLE_TYPE"), QStringLiteral("SEQUENCE"));
    EXPECT_EQ(find(adSchemaColumns, "COLUMN_NAME", "title", "DESCRIPTION"), QStringLiteral("What was sold"));
    EXPECT_EQ(find(adSchemaProcedures, "PROCEDURE_NAME", "twice", "PROCEDURE_TYPE"), QStringLiteral("3"));
    EXPECT_EQ(find(adSchemaProcedureParameters, "PROCEDURE_NAME", "twice", "PARAMETER_NAME"),
              QStringLiteral("n"));
    EXPECT_EQ(CLng(cnn->Execute(QStringLiteral("SELECT sales.twice(21)"))->Fields().Item(0)->Value()), 42);
    cnn->Execute(QStringLiteral("DROP SCHEMA sales CASCADE"));
}

TEST_F(Postgres, TablesOutsideTheSearchPathKeepTheirSchemaWhenUpdated)
{
    auto cnn = open();
    cnn->Execute(QStringLiteral("DROP SCHEMA IF EXISTS sales CASCADE"));
    cnn->Execute(QStringLiteral("CREATE SCHEMA sales"));
    // A table of the same name on the search path must stay untouched.
    cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS public.deals"));
    // Both tables have a row with id 1, so an update sent without the schema would not fail but
    // quietly change this one.
    cnn->Execute(QStringLiteral("CREATE TABLE public.deals (id integer PRIMARY KEY, v text)"));
    cnn->Execute(QStringLiteral("INSERT INTO public.deals VALUES (1, 'public')"));
    cnn->Execute(QStringLiteral("CREATE TABLE sales.deals (id integer PRIMARY KEY, v text)"));
    cnn->Execute(QStringLiteral("INSERT INTO sales.deals VALUES (1, 'sales')"));

    // The schema has to survive both ways of naming the source: as a bare table name and inside a
    // SELECT.
    for (const QString &source :
         {QStringLiteral("sales.deals"), QStringLiteral("SELECT * FROM sales.deals")}) {
        SCOPED_TRACE(source.toStdString());
        auto rs = std::make_shared<Recordset>();
        rs->Open(Variant(source), cnn, adOpenKeyset, adLockOptimistic);
        ASSERT_TRUE(rs->Supports(adUpdate));
        EXPECT_EQ(rs->Fields().Item(QStringLiteral("v"))->Value(), Variant("sales"));
        rs->Fields().Item(QStringLiteral("v"))->setValue(Variant("changed"));
        rs->Update();
        EXPECT_EQ(cnn->Execute(QStringLiteral("SELECT v FROM sales.deals"))->Fields().Item(0)->Value(),
                  Variant("changed"));
        EXPECT_EQ(cnn->Execute(QStringLiteral("SELECT v FROM public.deals"))->Fields().Item(0)->Value(),
                  Variant("public"));
        // Puts the old value back, since the next pass again expects to read "sales" first.
        cnn->Execute(QStringLiteral("UPDATE sales.deals SET v = 'sales'"));
    }
}

TEST_F(Postgres, TheTableListComesThroughTheConnectionWhenTheServerRefusesASecondOne)
{
    // A login the server lets in once: the list cannot be read on a connection of its own.
    const QString role = m_db + QStringLiteral("_once");
    auto admin = open();
    // Makes a quoted identifier, doubling each quote inside it: a"b becomes "a""b". The role's
    // name comes from the database name, which may hold characters that a bare identifier cannot.
    auto quoted = [](const QString &name) {
        return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    admin->Execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted(role)));
    // The role gets the fixture's own password, so the connection string below can use it.
    // Apostrophes are doubled because here it stands inside an SQL literal.
    admin->Execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' CONNECTION LIMIT 1")
                       .arg(quoted(role), QString(m_password).replace(u'\'', QStringLiteral("''"))));
    // Made by the admin login, so the limited role owns nothing that would keep it from being
    // dropped.
    admin->Execute(QStringLiteral("CREATE TABLE listed_once (id integer)"));
    const QStringList names = listedTableNames(
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
            .arg(m_host, m_port, m_db, role, m_password));
    admin->Execute(QStringLiteral("DROP TABLE listed_once"));
    admin->Execute(QStringLiteral("DROP ROLE %1").arg(quoted(role)));
    EXPECT_TRUE(names.contains(QStringLiteral("listed_once"))) << names.join(u' ').toStdString();
}

TEST_F(Postgres, TheEventLoopRunsWhileTheServerMakesTheTableList)
{
    // The wait for the server hands over to the event loop at once, so that the cases do not depend on
    // how long the server takes.
    struct PumpAtOnce
    {
        // The destructor runs however the test ends, so the zero wait does not carry over to tests
        // that follow in the same process.
        PumpAtOnce() { LongOperation::quietMilliseconds = 0; }
        ~PumpAtOnce() { LongOperation::quietMilliseconds = 50; }
    } pumpAtOnce;
    auto admin = open();
    admin->Execute(QStringLiteral("CREATE TABLE waited_a (id integer); CREATE TABLE waited_b (id integer)"));
    struct Case
    {
        const char *name;
        // What the event loop runs while the list is made, on the listing connection; its answer.
        std::function<QString(Connection &)> meanwhile;
        bool listed; // the list comes whole; else reading it fails as the connection is closed
    };
    const Case cases[] = {
        {"nothing else", [](Connection &) { return QString(); }, true},
        {"a statement on the same connection",
         [](Connection &c) {
             // Nothing is inserted into waited_a, so the answer must be 0.
             return CStr(
                 c.Execute(QStringLiteral("SELECT count(*) FROM waited_a"))->Fields().Item(0)->Value());
         },
         true},
        {"a write on the same connection, which ends the cursors' transaction",
         [](Connection &c) {
             c.Execute(QStringLiteral("INSERT INTO waited_b VALUES (1)"));
             return QStringLiteral("written");
         },
         true},
        {"the connection closed",
         [](Connection &c) {
             // This closes the connection while the call that makes the list on it is still
             // running further up the stack.
             c.Close();
             return QStringLiteral("closed");
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new connection, because one of them closes its own.
        auto cnn = open();
        QString answer;
        bool ran = false;
        // Queued before the list is asked for, it can fire only if waiting for the server runs the
        // event loop.
        QTimer::singleShot(0, [&] {
            ran = true;
            answer = c.meanwhile(*cnn);
        });
        QStringList names;
        int error = 0;
        try {
            // The restrictions leave the catalog open and ask for the schema public. Opening and
            // reading share one try block, as a closed connection may show itself in either.
            auto rs =
                cnn->OpenSchema(adSchemaTables, Variant(SafeArray::fromList(std::vector<Variant>{
                                                    Variant::missing(), Variant(QStringLiteral("public"))})));
            for (; !rs->EOF_(); rs->MoveNext())
                names << CStr(rs->Fields().Item(QStringLiteral("TABLE_NAME"))->Value());
        } catch (const ComError &e) {
            error = e.number();
        }
        // Had the timer not fired during the listing, the other checks would say nothing about it.
        EXPECT_TRUE(ran);
        if (c.listed) {
            EXPECT_EQ(error, 0);
            EXPECT_TRUE(names.contains(QStringLiteral("waited_a")) &&
                        names.contains(QStringLiteral("waited_b")))
                << names.join(u' ').toStdString();
            // The case is picked by the start of its name, so renaming it would silently skip this
            // check.
            if (QString(c.name).startsWith(QLatin1String("a statement"))) {
                EXPECT_EQ(answer, QStringLiteral("0"));
            }
        } else {
            EXPECT_EQ(error, err::InvalidConnection);
        }
        if (cnn->State() == adStateOpen)
            cnn->Close();
    }
    // Exactly one row: the write made during the listing was committed, neither lost with the
    // cursors' transaction nor run twice.
    EXPECT_EQ(
        CLng(admin->Execute(QStringLiteral("SELECT count(*) FROM waited_b"))->Fields().Item(0)->Value()), 1);
    admin->Execute(QStringLiteral("DROP TABLE waited_a; DROP TABLE waited_b"));
}
