/*
 * Builds connection strings for the engines the database tests run on, and the connections, tables
 * and queries those tests share. Server addresses come from environment variables, while the file
 * engines use a database file in the folder the caller passes. The table in engines() feeds
 * everything else: a parameterised case takes one entry, connectEngine() prepares and opens it,
 * and makeFixture() builds its SQL from the entry's column types. connectEngine() has to come
 * before any data is made, because it empties the files; further connections to the same data go
 * through EngineFixture::connect().
 */
#include "TestEngines.h"

#include "Conversions.h"
#include "Driver.h"

#include <QDir>
#include <QFile>

using namespace ado;

QString serverSetting(const char *name)
{
    // An unset variable and one set to nothing are treated alike. The failure recorded is not
    // fatal, so the caller goes on with an empty string in that place.
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        ADD_FAILURE() << name << " is not set: run the db tests through `make test` or scripts/test-servers";
    return QString::fromUtf8(value);
}

QString postgresConnectionString()
{
    // The values go in through a single arg() call, which replaces all the places in one pass: a
    // password that itself contains "%1" is left as it stands. Chained calls would replace inside
    // it.
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
        .arg(serverSetting("SONDREL_PG_HOST"), serverSetting("SONDREL_PG_PORT"),
             serverSetting("SONDREL_PG_DATABASE"), serverSetting("SONDREL_PG_USER"),
             serverSetting("SONDREL_PG_PASSWORD"));
}

QString mariadbConnectionString()
{
    // The inner quotes keep the driver's own semicolon-separated list together as the one value of
    // Extended Properties.
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;"
                          "DATABASE=%3;UID=%4;PWD=%5\"")
        .arg(serverSetting("SONDREL_MARIADB_HOST"), serverSetting("SONDREL_MARIADB_PORT"),
             serverSetting("SONDREL_MARIADB_DATABASE"), serverSetting("SONDREL_MARIADB_USER"),
             serverSetting("SONDREL_MARIADB_PASSWORD"));
}

// The statements run in list order on one connection, so a session setting made by one still holds
// for those after it.
void runStatements(const QString &connectionString, const QStringList &statements)
{
    auto cnn = std::make_shared<Connection>();
    cnn->Open(connectionString);
    for (const QString &sql : statements)
        cnn->run(sql, {});
    cnn->Close();
}

// Gives one string for each row, its values joined by a space: a row of 'Anna' and 'Oslo' reads
// "Anna Oslo". A value with a space in it can't be told from two columns.
QStringList rowsOn(const QString &connectionString, const QString &sql)
{
    auto cnn = std::make_shared<Connection>();
    cnn->Open(connectionString);
    auto rs = cnn->Execute(sql);
    QStringList rows;
    for (; !rs->EOF_(); rs->MoveNext()) {
        QStringList values;
        for (int i = 0; i < rs->Fields().Count(); ++i)
            values << CStr(rs->Fields().Item(i)->Value());
        rows << values.join(u' ');
    }
    rs->Close();
    cnn->Close();
    return rows;
}

QStringList listedTableNames(const QString &connectionString)
{
    auto cnn = std::make_shared<Connection>();
    cnn->Open(connectionString);
    QStringList names;
    // The connection's own database only: a server lists its other databases' tables too, where other
    // cases keep objects of the same names.
    QString own;
    goPastAndClear("an engine without databases lists its one set of tables",
                   [&] { own = cnn->DefaultDatabase(); });
    auto rs = cnn->OpenSchema(adSchemaTables);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const Variant catalog = rs->Fields().Item(QStringLiteral("TABLE_CATALOG"))->Value();
        // A row is dropped only when both names are known and differ. With no database name of its
        // own, or a null catalog in the row, the table is kept.
        if (!own.isEmpty() && !catalog.isNull() && CStr(catalog) != own)
            continue;
        names << CStr(rs->Fields().Item(QStringLiteral("TABLE_NAME"))->Value());
    }
    rs->Close();
    cnn->Close();
    return names;
}

namespace {

QString sqliteString(const QString &dir)
{
    return QStringLiteral("Provider=SQLite;Data Source=%1/engine.db").arg(dir);
}

QString postgresString(const QString &)
{
    return postgresConnectionString();
}

QString mariadbOdbcString(const QString &)
{
    return mariadbConnectionString();
}

QString sqliteOdbcString(const QString &dir)
{
    // Called for its check alone, the result being unused: unixODBC looks in that folder for the
    // file that defines the driver named below.
    serverSetting("ODBCSYSINI");
    return QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=%1/odbc.db\"")
        .arg(dir);
}

} // namespace

// Built at the first call and kept until the program ends, so references to its entries stay
// valid. The file names in the SQLite strings must match those connectEngine() creates.
const std::vector<Engine> &engines()
{
    // name, connection, numbered key, text type, decimal type, server, exact decimal, row identity,
    // provider read back, ODBC driver file, road engine
    static const std::vector<Engine> list = {
        {"SQLite", sqliteString, "INTEGER PRIMARY KEY", "VARCHAR(40)", "NUMERIC(10,2)", false, true, true,
         "SQLite", nullptr, RoadEngine::SQLite},
        {"PostgreSQL", postgresString, "SERIAL PRIMARY KEY", "VARCHAR(40)", "NUMERIC(10,2)", true, true,
         false, "PostgreSQL", nullptr, RoadEngine::PostgreSQL},
        {"MariaDB_ODBC", mariadbOdbcString, "INT AUTO_INCREMENT PRIMARY KEY", "VARCHAR(40)", "DECIMAL(10,2)",
         true, true, false, "MSDASQL.1", "libmaodbc.so", RoadEngine::MariaDB},
        {"SQLite_ODBC", sqliteOdbcString, "INTEGER PRIMARY KEY", "VARCHAR(40)", "NUMERIC(10,2)", true, false,
         false, "MSDASQL.1", "libsqlite3odbc.so", std::nullopt},
    };
    return list;
}

const Engine &engineOf(RoadEngine road)
{
    // An entry without a road engine never equals a given one, so SQLite_ODBC is not found this
    // way.
    for (const Engine &e : engines())
        if (e.road == road)
            return e;
    ADD_FAILURE() << "no engine for the road engine " << int(road);
    // The failure is already recorded; the first entry only gives the caller a valid reference to
    // go on with.
    return engines().front();
}

std::shared_ptr<Connection> connectEngine(const Engine &e, const QString &dir, const QStringList &dropped)
{
    // The file engines open an existing file; an empty one is an empty database.
    for (const char *file : {"engine.db", "odbc.db"}) {
        // WriteOnly truncates, so calling this again on the same folder loses what the files held.
        // Each file is closed at the end of its turn of the loop, before the connection opens it.
        QFile f(QDir(dir).filePath(QString::fromLatin1(file)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.fileName().toStdString();
    }
    auto cnn = std::make_shared<Connection>();
    cnn->Open(e.connectionString(dir));
    if (e.server)
        for (const QString &table : dropped)
            cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ") +
                         quoteIdentifier(cnn->driver()->dialect(), table));
    return cnn;
}

void EngineFixture::SetUp()
{
    m_dir = makeTestFolder(QStringLiteral("engine"));
    // When this fails, SetUp ends with m_cnn still null, and TearDown runs all the same, hence its
    // null check.
    ASSERT_TRUE(m_dir->isValid());
    m_cnn = connectEngine(GetParam(), m_dir->path());
}

void EngineFixture::TearDown()
{
    if (m_cnn && m_cnn->State() == adStateOpen)
        m_cnn->Close();
}

std::shared_ptr<Connection> EngineFixture::connect()
{
    auto cnn = std::make_shared<Connection>();
    cnn->Open(GetParam().connectionString(m_dir->path()));
    return cnn;
}

void EngineFixture::run(const std::shared_ptr<Connection> &cnn, const QString &sql)
{
    cnn->Execute(sql);
}

void EngineFixture::makeFixture(const std::shared_ptr<Connection> &cnn)
{
    const Engine &e = GetParam();
    // Server databases live on between tests: each test starts from the same tables.
    if (e.server) {
        // Dependents go first: the view reads customers, and the foreign key in orders would keep
        // customers from being dropped before it.
        run(cnn, QStringLiteral("DROP VIEW IF EXISTS big_customers"));
        for (const char *t : {"orders", "customers", "notes", "we\"ird"})
            run(cnn,
                QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteIdentifier(cnn->driver()->dialect(), t)));
    }
    run(cnn, QStringLiteral("CREATE TABLE customers (id %1, name %2 NOT NULL, city %2, balance %3)")
                 .arg(e.autoKey, e.textType, e.moneyType));
    run(cnn, QStringLiteral("INSERT INTO customers (name, city, balance) VALUES ('Anna', 'Oslo', 10.50), "
                            "('Bert', 'Bergen', 0), ('Cleo', NULL, 250), ('Dora', 'Oslo', -3.25), "
                            "('Emil', 'Tromsø', 99)"));
    run(cnn,
        QStringLiteral("CREATE TABLE orders (order_no INT PRIMARY KEY, customer_id INT NOT NULL, amount %1, "
                       "CONSTRAINT fk_orders_customers FOREIGN KEY (customer_id) REFERENCES customers(id))")
            .arg(e.moneyType));
    run(cnn, QStringLiteral("CREATE INDEX orders_by_customer ON orders(customer_id)"));
    // Customer ids count from 1 in insertion order, so orders 100 and 101 belong to Anna and 102
    // to Dora. The view made below holds Cleo (250) and Emil (99).
    run(cnn, QStringLiteral("INSERT INTO orders VALUES (100, 1, 12.50), (101, 1, 7), (102, 4, 19.99)"));
    run(cnn, QStringLiteral("CREATE TABLE notes (body %1)").arg(e.textType));
    run(cnn, QStringLiteral("INSERT INTO notes VALUES ('one'), ('two')"));
    run(cnn,
        QStringLiteral("CREATE VIEW big_customers AS SELECT id, name FROM customers WHERE balance > 50"));
}

std::shared_ptr<Recordset> EngineFixture::openTable(const std::shared_ptr<Connection> &cnn,
                                                    const QString &source, int cursorType, int lockType)
{
    auto rs = std::make_shared<Recordset>();
    rs->Open(Variant(source), cnn, cursorType, lockType, -1);
    return rs;
}

Variant EngineFixture::scalar(const QString &sql)
{
    // Reads through a second connection, so it sees what the case's own connection has committed,
    // not what is still pending there. No row and a null in the first column both come back as
    // null.
    auto other = connect();
    auto rs = other->Execute(sql);
    const Variant v = rs->EOF_() ? Variant::null() : rs->Fields().Item(0)->Value();
    rs->Close();
    other->Close();
    return v;
}

// True tells a search of the tree to skip that catalog or schema.
bool searchPassesBy(const QString &catalogOrSchema)
{
    static const QStringList own = {QStringLiteral("pg_catalog"), QStringLiteral("information_schema"),
                                    QStringLiteral("mysql"),      QStringLiteral("performance_schema"),
                                    QStringLiteral("sys"),        QStringLiteral("postgres")};
    if (own.contains(catalogOrSchema, Qt::CaseInsensitive))
        return true;
    // With SONDREL_MARIADB_DATABASE as "test_a", "test_a" and "test_a_x" are searched and "test_b"
    // is skipped. The check for an empty name matters: without it the prefix would be a bare "_".
    const QString pg = QString::fromUtf8(qgetenv("SONDREL_PG_DATABASE"));
    const QString mariadb = QString::fromUtf8(qgetenv("SONDREL_MARIADB_DATABASE"));
    // The case's own, and one a case makes beside it (named after it, "_" and more).
    if (catalogOrSchema == pg || catalogOrSchema == mariadb ||
        (!mariadb.isEmpty() && catalogOrSchema.startsWith(mariadb + u'_')))
        return false;
    // The run's shared database and each case's own (scripts/with-test-database names them).
    return catalogOrSchema == QLatin1String("sondrel_test") ||
           catalogOrSchema.startsWith(QLatin1String("test_"));
}
