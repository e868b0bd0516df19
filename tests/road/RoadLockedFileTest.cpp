// A SQLite file another program is writing to: a record saved while that program holds its write
// transaction is refused with the lock named, soon, what was typed staying in the cell, rather than the
// window waiting for the other program to finish; once the other program is done, leaving the record
// again saves it. The lock is held by a connection of the test's own on another thread, which lets go
// by itself only long after the refusal should have come.

#include "RoadHarness.h"

#include "FlexGrid.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Holds a write transaction on `file` until released, or for at most `longest`.
class WriteLock
{
public:
    WriteLock(const QString &file, std::chrono::seconds longest)
    {
        m_thread = std::thread([this, path = file.toUtf8(), longest] {
            sqlite3 *db = nullptr;
            bool held = sqlite3_open(path.constData(), &db) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE people SET age = age WHERE id = 2", nullptr,
                                     nullptr, nullptr) == SQLITE_OK;
            std::unique_lock lock(m_mutex);
            m_held = held;
            m_taken = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, longest, [this] { return m_release; });
            if (db) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(db);
            }
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_taken; });
    }
    ~WriteLock() { release(); }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    bool held() const { return m_held; }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_taken = false;
    bool m_held = false;
    bool m_release = false;
};

class RoadLockedFileTest : public RoadTest
{
};

} // namespace

TEST_F(RoadLockedFileTest, ASaveWhileAnotherProgramWritesIsRefusedSoonAndSucceedsLater)
{
    const QString file = sqliteFile(
        QStringLiteral("people.sqlite"),
        {QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, age INTEGER)"),
         QStringLiteral("INSERT INTO people VALUES (1, 'Anna', 30), (2, 'Bert', 40), (3, 'Cleo', 50)")});
    start({file});
    FlexGrid *g = openTable(QStringLiteral("people"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(3, 2) == QStringLiteral("Cleo"); }));

    {
        WriteLock other(file, std::chrono::seconds(25));
        ASSERT_TRUE(other.held());
        answer(QStringLiteral("OK"), QStringLiteral("Tb2"));
        clickCell(g, 1, 2);
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Annie"));
        key(Qt::Key_Down);
        // Told while the other program still writes, which it does for far longer than this wait.
        EXPECT_TRUE(waitFor([&] { return boxesSaying(QStringLiteral("locked")) == 1; }, 12000));
        for (const SeenBox &box : boxes().seen())
            if (box.text.contains(QLatin1String("locked"))) {
                EXPECT_TRUE(box.text.contains(QLatin1String("another user or program")))
                    << box.text.toStdString();
            }
        settle(200);
        EXPECT_EQ(g->TextMatrix(1, 2), QStringLiteral("Annie"));
        EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT name FROM people WHERE id = 1")),
                  QStringLiteral("Anna"));
    }

    // The other program is done: leaving the record saves it.
    clickCell(g, 3, 2);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT name FROM people WHERE id = 1")) ==
               QStringLiteral("Annie");
    }));
    EXPECT_EQ(boxes().unplanned(), 0);
}
