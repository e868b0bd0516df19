// MariaDB through ODBC after the server ended the session (a restart, a dropped network): the statement
// that finds it is told, never sent again; outside a transaction the next statement runs on a new
// connection in the same database; inside one that ran statements every statement fails until it is
// rolled back, and nothing of it is ever committed.

#include "TestEngines.h"

#include "Connection.h"
#include "Conversions.h"
#include "Recordset.h"

using namespace ado;

namespace {

class MariaReconnectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cnn = std::make_shared<Connection>();
        m_cnn->Open(mariadbConnectionString());
        m_cnn->run(QStringLiteral("DROP TABLE IF EXISTS lost_work"), {});
        m_cnn->run(QStringLiteral("CREATE TABLE lost_work (n INT)"), {});
        m_watch = std::make_shared<Connection>();
        m_watch->Open(mariadbConnectionString());
    }
    void TearDown() override
    {
        m_watch->run(QStringLiteral("DROP TABLE IF EXISTS lost_work"), {});
        m_watch->Close();
        if (m_cnn->State() != adStateClosed)
            m_cnn->Close();
    }

    QString scalar(const std::shared_ptr<Connection> &cnn, const QString &sql) const
    {
        return CStr(cnn->Execute(sql)->Fields().Item(0)->Value());
    }
    // The server ends the test connection's session from outside.
    void drop()
    {
        const QString id = scalar(m_cnn, QStringLiteral("SELECT CONNECTION_ID()"));
        m_watch->run(QStringLiteral("KILL CONNECTION ") + id, {});
    }
    int rows() const { return scalar(m_watch, QStringLiteral("SELECT COUNT(*) FROM lost_work")).toInt(); }
    void expectLost(const QString &sql, const char *told)
    {
        try {
            m_cnn->Execute(sql);
            ADD_FAILURE() << "no error from " << sql.toStdString();
        } catch (const ComError &e) {
            EXPECT_TRUE(e.description().contains(QLatin1String(told))) << e.what();
        }
    }

    std::shared_ptr<Connection> m_cnn, m_watch;
};

TEST_F(MariaReconnectTest, OutsideATransactionTheNextStatementRunsOnANewConnection)
{
    const QString database = scalar(m_cnn, QStringLiteral("SELECT DATABASE()"));
    const QString before = scalar(m_cnn, QStringLiteral("SELECT CONNECTION_ID()"));
    drop();
    // The write was sent when the loss was found: whether it ran is not known, so it is told, not sent
    // again.
    expectLost(QStringLiteral("INSERT INTO lost_work VALUES (1)"), "the next statement connects again");
    EXPECT_EQ(rows(), 0);
    m_cnn->Execute(QStringLiteral("INSERT INTO lost_work VALUES (2)"));
    EXPECT_EQ(rows(), 1);
    EXPECT_NE(scalar(m_cnn, QStringLiteral("SELECT CONNECTION_ID()")), before);
    EXPECT_EQ(scalar(m_cnn, QStringLiteral("SELECT DATABASE()")), database);

    // A transaction begun after the loss finds it before anything ran, and runs whole on a new session
    // (a table window's save runs so).
    drop();
    m_cnn->BeginTrans();
    m_cnn->Execute(QStringLiteral("INSERT INTO lost_work VALUES (3)"));
    m_cnn->CommitTrans();
    EXPECT_EQ(scalar(m_watch, QStringLiteral("SELECT GROUP_CONCAT(n ORDER BY n) FROM lost_work")),
              QStringLiteral("2,3"));
}

TEST_F(MariaReconnectTest, ATransactionThatLostItsConnectionFailsUntilRolledBackAndCommitsNothing)
{
    m_cnn->BeginTrans();
    m_cnn->Execute(QStringLiteral("INSERT INTO lost_work VALUES (1)"));
    drop();
    expectLost(QStringLiteral("INSERT INTO lost_work VALUES (2)"), "the open transaction with it");
    // Later statements do not run on a session of their own while the transaction is open.
    expectLost(QStringLiteral("INSERT INTO lost_work VALUES (3)"), "the open transaction with it");
    EXPECT_EQ(rows(), 0);
    m_cnn->RollbackTrans();
    EXPECT_EQ(rows(), 0);
    m_cnn->Execute(QStringLiteral("INSERT INTO lost_work VALUES (4)"));
    EXPECT_EQ(scalar(m_watch, QStringLiteral("SELECT GROUP_CONCAT(n) FROM lost_work")), QStringLiteral("4"));
}

} // namespace
