// A script for SQLite is cut where the engine's own test for a complete statement says a statement ends:
// the same places as asking sqlite3_complete of the text so far at every ";" (the fuzz target
// fuzz_sql_split compares the two on any text), found in one pass.
// A write run in strict mode (a lax MariaDB session's) counts, for the table facts an open read, as the
// statement it wraps.
#include "SqliteDriver.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

TEST(SqliteScript, CutWhereTheEngineSeesAStatementEnd)
{
    const struct
    {
        const char *sql;
        QStringList statements;
    } cases[] = {
        {"SELECT 1; SELECT 2", {"SELECT 1;", " SELECT 2"}},
        {"SELECT 'a;b', \"c;d\", [e;f], `g;h`; SELECT 'it''s;'",
         {"SELECT 'a;b', \"c;d\", [e;f], `g;h`;", " SELECT 'it''s;'"}},
        {"SELECT 1 -- a comment; still\n; SELECT /* ; */ 2;",
         {"SELECT 1 -- a comment; still\n;", " SELECT /* ; */ 2;"}},
        {"CREATE TRIGGER t AFTER INSERT ON x BEGIN UPDATE x SET a = 1; INSERT INTO y VALUES (';'); END; "
         "SELECT 1",
         {"CREATE TRIGGER t AFTER INSERT ON x BEGIN UPDATE x SET a = 1; INSERT INTO y VALUES (';'); END;",
          " SELECT 1"}},
        {"create temp trigger t before delete on x begin select case when 1 then 2 end; end;\nselect 2;",
         {"create temp trigger t before delete on x begin select case when 1 then 2 end; end;",
          "\nselect 2;"}},
        {"EXPLAIN CREATE TEMPORARY TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END /* c */ ; SELECT 3",
         {"EXPLAIN CREATE TEMPORARY TRIGGER t AFTER INSERT ON x BEGIN SELECT 1; END /* c */ ;", " SELECT 3"}},
        // Words that only hold the keywords are other words; "end" ends a trigger only after a ";".
        {"CREATE TABLE trig (endx, created); SELECT end_ FROM t",
         {"CREATE TABLE trig (endx, created);", " SELECT end_ FROM t"}},
        {";;  ; -- only\n/* comments */;", {}},
        {"SELECT 'never closed; SELECT 2; ", {"SELECT 'never closed; SELECT 2; "}},
        {"SELECT 1; /* never closed; SELECT 2;", {"SELECT 1;"}},
        {"SELECT 'é;ü'; SELECT 2", {"SELECT 'é;ü';", " SELECT 2"}},
    };
    SqliteDriver d;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(d.splitStatements(sql), c.statements);
    }
}

TEST(SqliteScript, ALongLiteralFullOfSemicolonsIsCutInOnePass)
{
    // Ten megabytes between the quotes, a ";" every few characters: asking the engine at each of them
    // took minutes.
    QString literal;
    literal.reserve(10 * 1024 * 1024 + 16);
    while (literal.size() < 10 * 1024 * 1024)
        literal += QStringLiteral("ab; cd; ");
    const QString closed =
        QStringLiteral("INSERT INTO t VALUES ('") + literal + QStringLiteral("'); SELECT 1");
    const QString open = QStringLiteral("SELECT 1; SELECT '") + literal;
    finishesWithin(60, [&] {
        SqliteDriver d;
        const QStringList parts = d.splitStatements(closed);
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].size(), literal.size() + 26);
        EXPECT_EQ(parts[1], QStringLiteral(" SELECT 1"));
        EXPECT_EQ(d.splitStatements(open), (QStringList{QStringLiteral("SELECT 1;"), open.mid(9)}));
    });
}

} // namespace

namespace {

// A statement that may change a table's structure makes the table facts an open read go stale; a write
// run in strict mode for a session without it ("SET STATEMENT sql_mode=... FOR INSERT ...") is the write
// it wraps, which changes none.
TEST(StructureChanges, AWriteRunInStrictModeCountsAsTheStatementItWraps)
{
    const struct
    {
        const char *sql;
        bool counted;
    } cases[] = {
        {"INSERT INTO t (a) VALUES (?)", false},
        {"SET STATEMENT sql_mode='STRICT_ALL_TABLES' FOR INSERT INTO t (a) VALUES (?)", false},
        {"SET STATEMENT sql_mode='ANSI_QUOTES,STRICT_ALL_TABLES' FOR UPDATE t SET a = ? WHERE b = ?", false},
        {"SET STATEMENT sql_mode='STRICT_ALL_TABLES' FOR ALTER TABLE t ADD c INT", true},
        {"SET STATEMENT max_statement_time=1 FOR INSERT INTO t (a) VALUES (1)", true},
        {"SET SESSION sql_mode = ''", true},
    };
    SqliteDriver d;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const uint64_t before = d.structureChanges();
        d.noteStatementRun(QString::fromLatin1(c.sql));
        EXPECT_EQ(d.structureChanges() - before, c.counted ? 1u : 0u);
    }
}

} // namespace
