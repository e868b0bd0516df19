#pragma once
// Real SQLite files in a temporary folder, and an event loop for the fetch events.

#include "Connection.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <memory>

class AdoFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // A new database file with the given statements run in it; returns its path.
    QString makeDatabase(const QString &name, const QStringList &statements);
    // Tables "customers" (INTEGER PRIMARY KEY), "orders" (foreign key), "tags" (WITHOUT ROWID, text key),
    // "notes" (no declared key), view "big_customers", an index and 5 customers.
    QString makeFixture(const QString &name = QStringLiteral("fixture.db"));
    std::shared_ptr<ado::Connection> open(const QString &path, const QString &extra = {});
    std::shared_ptr<ado::Recordset> openTable(const std::shared_ptr<ado::Connection> &cnn,
                                              const QString &source, int cursorType = ado::adOpenKeyset,
                                              int lockType = ado::adLockOptimistic, int options = -1);
    // Runs the thread's event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()> &condition, int milliseconds = 5000);
    // A value read with a second, independent connection.
    Variant scalar(const QString &path, const QString &sql);

    std::unique_ptr<TestFolder> m_dir;
};
