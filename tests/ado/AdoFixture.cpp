/*
 * Gives each test a temporary folder, fills SQLite files in it by running plain SQL, and opens ADO
 * connections and recordsets on them. SetUp has to come first, because the path of each database
 * is formed from m_dir. The rows go in through runOnSqliteFile and not through a connection from
 * open(), so a test reads data that its own connection did not write.
 */
#include "AdoFixture.h"

#include "SqliteFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

void AdoFixture::SetUp()
{
    m_dir = makeTestFolder(QStringLiteral("ado"));
    ASSERT_TRUE(m_dir->isValid());
}

QString AdoFixture::makeDatabase(const QString &name, const QStringList &statements)
{
    const QString path = m_dir->filePath(name);
    runOnSqliteFile(path, statements);
    return path;
}

QString AdoFixture::makeFixture(const QString &name)
{
    // The rows cover Null, zero, negative and non-ASCII values. Customer 1 has two orders and
    // customer 4 has one; big_customers shows only Cleo (250) and Emil (99).
    return makeDatabase(
        name,
        {QStringLiteral(
             "CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city TEXT, "
             "balance MONEY, born DATE, vip BOOLEAN)"),
         QStringLiteral(
             "INSERT INTO customers VALUES (1, 'Anna', 'Oslo', 10.5, '1980-05-01', 1), "
             "(2, 'Bert', 'Bergen', 0, '1975-12-24', 0), (3, 'Cleo', NULL, 250, NULL, 0), "
             "(4, 'Dora', 'Oslo', -3.25, '2001-01-31', 1), (5, 'Emil', 'Tromsø', 99, '1990-07-15', 0)"),
         QStringLiteral("CREATE TABLE orders (order_no INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL "
                        "REFERENCES customers(id) ON DELETE CASCADE, amount NUMERIC(10,2), placed DATETIME)"),
         QStringLiteral(
             "INSERT INTO orders VALUES (100, 1, 12.50, '2024-03-01 10:30:00'), (101, 1, 7, NULL), "
             "(102, 4, 19.99, '2024-04-02 08:00:00')"),
         QStringLiteral("CREATE INDEX orders_by_customer ON orders(customer_id)"),
         QStringLiteral("CREATE UNIQUE INDEX customers_name ON customers(name)"),
         QStringLiteral("CREATE TABLE tags (tag TEXT PRIMARY KEY, label TEXT) WITHOUT ROWID"),
         QStringLiteral("INSERT INTO tags VALUES ('a', 'Alpha'), ('b', 'Beta')"),
         QStringLiteral("CREATE TABLE notes (body TEXT, stamp INTEGER)"),
         QStringLiteral("INSERT INTO notes VALUES ('one', 1), ('two', 2)"),
         QStringLiteral("CREATE VIEW big_customers AS SELECT id, name FROM customers WHERE balance > 50")});
}

std::shared_ptr<ado::Connection> AdoFixture::open(const QString &path, const QString &extra)
{
    auto cnn = std::make_shared<ado::Connection>();
    // The path is quoted, and extra is put straight behind the closing quote, so it has to bring
    // its own leading semicolon.
    cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"%2").arg(path, extra));
    return cnn;
}

std::shared_ptr<ado::Recordset> AdoFixture::openTable(const std::shared_ptr<ado::Connection> &cnn,
                                                      const QString &source, int cursorType, int lockType,
                                                      int options)
{
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(source), cnn, cursorType, lockType, options);
    return rs;
}

bool AdoFixture::waitFor(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0.
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

Variant AdoFixture::scalar(const QString &path, const QString &sql)
{
    // The new connection sees only what others have committed, not their open transactions.
    auto cnn = open(path);
    auto rs = cnn->Execute(sql);
    return rs->Fields().Item(0)->Value();
}
