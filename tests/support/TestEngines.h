#pragma once
// The engines the db tests run the same cases against: SQLite files, and the PostgreSQL and MariaDB
// servers that scripts/test-servers starts for the run (their addresses come from the environment).

#include "Connection.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <memory>
#include <optional>

// The engines a road walks as a person reaches them: entries of engines(), named in a case as here.
enum class RoadEngine { SQLite, PostgreSQL, MariaDB };

struct Engine
{
    const char *name;
    // Connection string for a fresh database of this engine in `dir`.
    QString (*connectionString)(const QString &dir);
    const char *autoKey;    // column type of a numbered primary key
    const char *textType;   // a bounded text type
    const char *moneyType;  // exact decimal type
    bool server;            // needs the test servers
    bool exactDecimal;      // reports NUMERIC(p,s) as an exact number (the SQLite ODBC driver: a double)
    bool rowIdentity;       // finds rows of a table without a declared key (SQLite's rowid)
    const char *provider;   // the connection's Provider read back
    const char *driverFile; // ODBC: the "Driver Name" property, the driver's file name
    // The road engine it is; none where no road goes (a person reaches a SQLite file through its own
    // provider, not through ODBC).
    std::optional<RoadEngine> road;
};

const std::vector<Engine> &engines();
// The entry of engines() a road engine is.
const Engine &engineOf(RoadEngine road);
// A connection to a fresh database of engine e in dir; the file engines get an empty file to open. On a
// server the tables named in `dropped` are dropped first where they are, each name quoted as the engine
// quotes it.
std::shared_ptr<ado::Connection> connectEngine(const Engine &e, const QString &dir,
                                               const QStringList &dropped = {});
inline void PrintTo(const Engine &e, std::ostream *os)
{
    *os << e.name;
}

// The variable's value; fails the calling test when the test servers did not set it.
QString serverSetting(const char *name);
// The run's own databases on the test servers (scripts/with-test-database names them).
QString postgresConnectionString();
QString mariadbConnectionString(); // through the MariaDB ODBC driver
// Runs the statements, one after another, on a connection of their own, closed after.
void runStatements(const QString &connectionString, const QStringList &statements);
// The rows of a query, each its values joined by blanks, read on a connection of their own, closed after.
QStringList rowsOn(const QString &connectionString, const QString &sql);
// The TABLE_NAME of every row of the TABLES rowset, read on a connection of its own, closed after.
QStringList listedTableNames(const QString &connectionString);
// A search of the connections tree for a test's object passes by the servers' own schemas and
// databases, and the databases of the other tests running at the same time: there are many of those on
// a busy run, and connecting to each and loading its catalog took longer than a case may.
bool searchPassesBy(const QString &catalogOrSchema);

class EngineFixture : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<ado::Connection> connect();
    // customers (numbered key), orders (foreign key to customers), notes (no key), view big_customers.
    void makeFixture(const std::shared_ptr<ado::Connection> &cnn);
    void run(const std::shared_ptr<ado::Connection> &cnn, const QString &sql);
    std::shared_ptr<ado::Recordset> openTable(const std::shared_ptr<ado::Connection> &cnn,
                                              const QString &source, int cursorType = ado::adOpenKeyset,
                                              int lockType = ado::adLockOptimistic);
    // A value read through a second, independent connection.
    Variant scalar(const QString &sql);

    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<ado::Connection> m_cnn;
};
