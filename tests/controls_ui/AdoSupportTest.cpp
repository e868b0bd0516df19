/*
 * Checks the helpers for ADO data: the mapping from field types to variant types, the record
 * search in four directions and the test for errors on a connection. The mapping is a plain table,
 * while the other tests share a fixture that builds a small SQLite file and opens a recordset on
 * it through the data layer. Each search case first makes a chosen record current, then compares
 * the result and the record that is current afterwards. Err is cleared in the set-up because it
 * tells a search without a hit from one that failed.
 */
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "Recordset.h"
#include "TestSupport.h"
#include "basAdoSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

#include <sqlite3.h>

using namespace basAdoSupport;

TEST(AdoTypeToVarType, FieldTypes)
{
    // Pairs of field type and expected variant type. Several field types share one result, such as
    // 129, 130, 200 and 202 giving 8. Type 205 gives 8209, which is 17 plus the array flag 8192,
    // and types without a closer match, 0 among them, give 12.
    const std::pair<int, int> cases[] = {
        {2, 2},   {16, 2},     {3, 3},    {18, 3},   {4, 4},    {5, 5},    {6, 6},    {7, 7},
        {133, 7}, {134, 7},    {135, 7},  {137, 7},  {8, 8},    {129, 8},  {130, 8},  {200, 8},
        {202, 8}, {11, 11},    {14, 14},  {19, 14},  {20, 14},  {21, 14},  {131, 14}, {139, 14},
        {17, 17}, {205, 8209}, {201, 12}, {203, 12}, {128, 12}, {204, 12}, {72, 12},  {0, 12},
    };
    for (const auto &[adoType, varType] : cases)
        EXPECT_EQ(AdoTypeToVarType(adoType), varType) << adoType;
}

namespace {

// Records 1 to 6; the odd ones are in group 1.
class RecordSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("find"));
        ASSERT_TRUE(m_dir->isValid());
        // Made with the engine itself, so the fixture does not rest on the data layer under test.
        const QString path = m_dir->filePath(QStringLiteral("find.db"));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, grp INTEGER);"
                               "INSERT INTO t VALUES (1, 'n1', 1), (2, 'n2', 0), (3, 'n3', 1), (4, 'n4', 0),"
                               " (5, 'n5', 1), (6, 'n6', 0);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The engine's own handle is closed before the data layer opens the same file.
        sqlite3_close(db);
        cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        rs = std::make_shared<ado::Recordset>();
        // Sorting by id makes the record order equal the id order, so the expected hits can be
        // read off the numbers.
        rs->Open(Variant("SELECT * FROM t ORDER BY id"), cnn, ado::adOpenKeyset, ado::adLockOptimistic);
        Err().Clear();
    }

    void TearDown() override
    {
        // The recordset reads through the connection and is therefore closed first.
        rs->Close();
        cnn->Close();
    }

    // Makes record `id` current; 0 leaves the recordset without a current record (past the end).
    void position(int id)
    {
        // Starting from the first record makes this work from wherever the previous case ended,
        // also from past the end.
        rs->MoveFirst();
        if (id == 0) {
            rs->MoveLast();
            rs->MoveNext();
            return;
        }
        // The id has to be one of 1 to 6, since the loop stops only on a match.
        while (idOf() != id)
            rs->MoveNext();
    }

    int idOf() { return changeType(rs->Fields().Item(QStringLiteral("id"))->Value(), vbLong).longValue(); }
    // Gives 0 when there is no current record, the same code that position() takes.
    int currentId() { return rs->EOF_() || rs->BOF() ? 0 : idOf(); }

    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<ado::Connection> cnn;
    std::shared_ptr<ado::Recordset> rs;
};

} // namespace

TEST_F(RecordSearch, FourDirections)
{
    const struct
    {
        int from; // 0: no current record
        const char *criteria;
        int direction;
        bool found;
        int after;
    } cases[] = {
        {4, "grp = 1", findFirst, true, 1},
        {0, "grp = 1", findFirst, true, 1},
        {1, "grp = 1", findLast, true, 5},
        {3, "grp = 1", findNext, true, 5},
        {5, "grp = 1", findPrevious, true, 3},
        // The current record itself is not found again.
        {1, "grp = 1", findNext, true, 3},
        {3, "grp = 1", findPrevious, true, 1},
        // Without a current record, next searches from the first record and previous from the last.
        {0, "grp = 0", findNext, true, 2},
        {0, "grp = 1", findPrevious, true, 5},
        // Running off either end keeps the record that was current.
        {6, "grp = 1", findNext, false, 6},
        {1, "grp = 1", findPrevious, false, 1},
        {5, "grp = 1", findNext, false, 5},
        {2, "grp = 0", findPrevious, false, 2},
        {3, "name = 'none'", findFirst, false, 3},
        {3, "name = 'none'", findLast, false, 3},
        {2, "name = 'n4'", findNext, true, 4},
    };
    for (const auto &c : cases) {
        position(c.from);
        EXPECT_EQ(RecordsetFind(*rs, QString::fromUtf8(c.criteria), c.direction), c.found)
            << c.from << " " << c.criteria << " " << c.direction;
        EXPECT_EQ(currentId(), c.after) << c.from << " " << c.criteria << " " << c.direction;
        // Finding nothing is an ordinary result and must not leave an error behind.
        EXPECT_EQ(Err().Number, 0);
    }
}

TEST_F(RecordSearch, FailingFindLeavesTheErrorForTheCaller)
{
    position(3);
    // The return value is the same false as for a search without a hit; only Err shows that the
    // criteria could not be used.
    EXPECT_FALSE(RecordsetFind(*rs, QStringLiteral("nosuchfield = 1"), findNext));
    EXPECT_NE(Err().Number, 0);
    Err().Clear();
}

TEST_F(RecordSearch, ConnectionErrors)
{
    EXPECT_FALSE(HasConnectionErrors(nullptr));
    EXPECT_FALSE(HasConnectionErrors(cnn));
    // The failed statement both throws and leaves its error in the connection, where the next
    // check finds it.
    EXPECT_THROW(cnn->Execute(QStringLiteral("SELECT * FROM nosuchtable")), ComError);
    EXPECT_TRUE(HasConnectionErrors(cnn));
}
