// Access SQL read as SQLite reads it, the way saved queries of an Access file are run: each case is run
// by SQLite over a small table, so the words are checked by what they find.
#include "AccessQueries.h"
#include "ComError.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The rows of `people` the condition finds, by their names.
QString found(sqlite3 *db, const QString &condition)
{
    const QByteArray sql =
        (QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM people WHERE ") + condition +
         QStringLiteral(" ORDER BY name)"))
            .toUtf8();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    QString out;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return out;
}

} // namespace

TEST(AccessSql, ConditionsFindWhatAccessFinds)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "CREATE TABLE people (name TEXT COLLATE NOCASE, born TEXT, active INT);"
                     "INSERT INTO people VALUES ('Ann', '1995-01-31 00:00:00', 1), ('Bo_b', "
                     "'1995-02-01 13:45:00', 0), ('O''Hara', '1994-12-31 00:00:00', 1), ('100%', NULL, 0)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    const struct
    {
        const char *access;
        const char *names;
    } cases[] = {
        // Texts in double quotes, a quote inside doubled; & joins texts.
        {R"(name = "O'Hara")", "O'Hara"},
        {R"(name & "!" = "ann!")", "Ann"},
        {R"(name = 'O''Hara')", "O'Hara"},
        // LIKE's wildcards are * and ?; SQLite's % and _ are plain characters there.
        {R"(name Like "A*")", "Ann"},
        {R"(name Like "B?_b")", "Bo_b"},
        {R"(name Like "B_b")", ""},
        {R"(name Like "Bo_b")", "Bo_b"},
        {R"(name Like "*%")", "100%"},
        // Dates between # with the month first, times with AM/PM.
        {"born Between #1/1/95# And #12/31/95#", "Ann,Bo_b"},
        {"born >= #2/1/1995 1:45 PM#", "Bo_b"},
        {"born < #1995-01-01#", "O'Hara"},
        // Yes and No, and a name in brackets that is no word of Access.
        {"active = Yes AND [name] <> 'x'", "Ann,O'Hara"},
        {"active = No", "100%,Bo_b"},
        {"(((people.active)=True))", "Ann,O'Hara"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.access);
        const QString sql = ado::access::sqliteOfAccess(QString::fromUtf8(c.access));
        EXPECT_EQ(found(db, sql), QString::fromUtf8(c.names)) << sql.toStdString();
    }
    // What only Access has is refused, with the reason.
    for (const char *access : {"OrderID = [Forms]![Orders]![OrderID]", "born = #13/45/95#"}) {
        SCOPED_TRACE(access);
        EXPECT_THROW(ado::access::sqliteOfAccess(QString::fromLatin1(access)), ComError);
    }
    sqlite3_close(db);
}
