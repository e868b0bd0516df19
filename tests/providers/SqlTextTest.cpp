// Reading SQL text and Schema.ini sections: the pieces that decide what a statement or a file means.

#include "ProviderSupport.h"
#include "TestSupport.h"
#include "TextDriver.h"

#include <gtest/gtest.h>

using namespace ado;

TEST(SqlText, PlaceholdersOutsideLiteralsNamesAndComments)
{
    const provider::SqlLexis pg{true, false, false};
    const provider::SqlLexis mysql{false, true, true};
    const struct
    {
        const char *sql;
        const provider::SqlLexis &lexis;
        const char *expected;
    } cases[] = {
        {"SELECT * FROM t WHERE a = ? AND b = ?", pg, "SELECT * FROM t WHERE a = $1 AND b = $2"},
        {"SELECT '?', \"a?\", ? -- ?\n, ?", pg, "SELECT '?', \"a?\", $1 -- ?\n, $2"},
        {"SELECT 'it''s ?', /* ? */ ?", pg, "SELECT 'it''s ?', /* ? */ $1"},
        {"SELECT $$ ? $$, $tag$ ?$ $tag$, ?", pg, "SELECT $$ ? $$, $tag$ ?$ $tag$, $1"},
        {"SELECT E'\\' ?', ?", pg, "SELECT E'\\' ?', $1"},
        {"SELECT 'a\\' ?', `x?`, ? # ?", mysql, "SELECT 'a\\' ?', `x?`, $1 # ?"},
        {"SELECT 'unterminated ?", pg, "SELECT 'unterminated ?"},
    };
    for (const auto &c : cases) {
        const QString out = provider::rewritePlaceholders(QString::fromUtf8(c.sql), c.lexis,
                                                          [](int n) { return QStringLiteral("$%1").arg(n); });
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.sql;
    }
}

TEST(SqlText, ScriptsSplitAtStatementEnds)
{
    const provider::SqlLexis pg{true, false, false};
    const QStringList parts = provider::splitStatements(
        QStringLiteral(
            "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql;\n-- only a comment;\n"
            "INSERT INTO t VALUES ('a;b'); ; SELECT \"x;y\" FROM t"),
        pg);
    ASSERT_EQ(parts.size(), 3) << parts.join(u'|').toStdString();
    EXPECT_TRUE(parts[0].endsWith(QLatin1String("LANGUAGE sql")));
    EXPECT_EQ(parts[2], QStringLiteral("SELECT \"x;y\" FROM t"));
}

TEST(SqlText, StatementsAreCountedAsEachEngineReadsComments)
{
    // A text that one engine reads as one statement and comments may be two statements to another;
    // each must be counted the way its own engine reads it.
    const provider::SqlLexis pg{.dollarQuotes = true};
    const provider::SqlLexis mysql{.backslashEscapes = true, .backtickNames = true, .mysqlComments = true};
    const provider::SqlLexis plain{};
    const struct
    {
        const char *sql;
        int pg, mysql, plain;
    } cases[] = {
        {"SELECT 1 -- ; SELECT 2", 1, 1, 1},
        {"SELECT 1 --; SELECT 2", 1, 2, 1},
        {"SELECT 1 --\tx\n; SELECT 2", 2, 2, 2},
        {"SELECT 1 --x\n", 1, 1, 1},
        {"SELECT 1 --", 1, 1, 1},
        {"SELECT 1 /*! ; SELECT 2 */", 1, 2, 1},
        {"SELECT 1 /*!50001 ; SELECT 2 */", 1, 2, 1},
        {"SELECT 1 /*M!100101 ; SELECT 2 */", 1, 2, 1},
        {"SELECT 1 /* ; SELECT 2 */", 1, 1, 1},
        {"SELECT 1 -- x\r; SELECT 2", 2, 1, 1},
        {"SELECT 1 -- x\r\n; SELECT 2", 2, 2, 2},
        {"SELECT 1 /* /* */ ; SELECT 2 */", 1, 2, 2},
        {"SELECT 1 # ; SELECT 2", 2, 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(provider::splitStatements(sql, pg).size(), c.pg);
        EXPECT_EQ(provider::splitStatements(sql, mysql).size(), c.mysql);
        EXPECT_EQ(provider::splitStatements(sql, plain).size(), c.plain);
    }
}

TEST(SqlText, BodiesStayOneStatement)
{
    // A routine's, trigger's or event's body holds ";" that end no statement; words that only look like
    // block openers (IF(), REPEAT(), DROP ... IF EXISTS, a column named end) must not swallow the rest.
    const provider::SqlLexis mysql = provider::mysqlLexis();
    const provider::SqlLexis pg{.dollarQuotes = true, .compoundBodies = true};
    const provider::SqlLexis sqlite{.compoundBodies = true};
    const struct
    {
        const char *sql;
        const provider::SqlLexis &lexis;
        QStringList statements;
    } cases[] = {
        {"CREATE PROCEDURE p(x INT)\nBEGIN\n  DECLARE i INT DEFAULT 0;\n  outer_loop: LOOP\n"
         "    SET i = i + 1;\n    IF i > x THEN LEAVE outer_loop; ELSEIF i = 2 THEN ITERATE outer_loop;\n"
         "    ELSE BEGIN SELECT 'END;'; END; END IF;\n  END LOOP outer_loop;\n"
         "  WHILE i > 0 DO SET i = i - 1; END WHILE;\n  REPEAT SET i = i + 1; UNTIL i > 3 END REPEAT;\n"
         "  CASE x WHEN 1 THEN SELECT 1; ELSE SELECT CASE WHEN x > 2 THEN 'a' END; END CASE;\n"
         "  -- a comment; END\n  /* another; END; */ SELECT \"q;\", `n;`;\nEND;\nCALL p(3)",
         mysql,
         {"CREATE PROCEDURE p(x INT)\nBEGIN\n  DECLARE i INT DEFAULT 0;\n  outer_loop: LOOP\n"
          "    SET i = i + 1;\n    IF i > x THEN LEAVE outer_loop; ELSEIF i = 2 THEN ITERATE outer_loop;\n"
          "    ELSE BEGIN SELECT 'END;'; END; END IF;\n  END LOOP outer_loop;\n"
          "  WHILE i > 0 DO SET i = i - 1; END WHILE;\n  REPEAT SET i = i + 1; UNTIL i > 3 END REPEAT;\n"
          "  CASE x WHEN 1 THEN SELECT 1; ELSE SELECT CASE WHEN x > 2 THEN 'a' END; END CASE;\n"
          "  -- a comment; END\n  /* another; END; */ SELECT \"q;\", `n;`;\nEND",
          "CALL p(3)"}},
        {"CREATE FUNCTION f(a INT) RETURNS INT DETERMINISTIC BEGIN DECLARE r INT; SET r = IF(a > 0, 1, 2); "
         "RETURN CASE WHEN a THEN IF(a, 1, 2) ELSE 0 END; END; SELECT f(1)",
         mysql,
         {"CREATE FUNCTION f(a INT) RETURNS INT DETERMINISTIC BEGIN DECLARE r INT; SET r = IF(a > 0, 1, 2); "
          "RETURN CASE WHEN a THEN IF(a, 1, 2) ELSE 0 END; END",
          "SELECT f(1)"}},
        {"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; SET NEW.b = 2; END;\n"
         "INSERT INTO x (c) VALUES (1)",
         mysql,
         {"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; SET NEW.b = 2; END",
          "INSERT INTO x (c) VALUES (1)"}},
        {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO BEGIN DELETE FROM t; INSERT INTO t VALUES (1); END; "
         "SELECT 1",
         mysql,
         {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO BEGIN DELETE FROM t; INSERT INTO t VALUES (1); END",
          "SELECT 1"}},
        {"CREATE PROCEDURE p() lbl: BEGIN SELECT start, end FROM t; LEAVE lbl; END lbl; SELECT 2",
         mysql,
         {"CREATE PROCEDURE p() lbl: BEGIN SELECT start, end FROM t; LEAVE lbl; END lbl", "SELECT 2"}},
        {"BEGIN NOT ATOMIC DECLARE a INT; SET a = 1; END; IF 1 > 0 THEN SELECT 1; ELSE SELECT 2; END IF; "
         "SELECT 3",
         mysql,
         {"BEGIN NOT ATOMIC DECLARE a INT; SET a = 1; END", "IF 1 > 0 THEN SELECT 1; ELSE SELECT 2; END IF",
          "SELECT 3"}},
        {"BEGIN; INSERT INTO t VALUES (1); COMMIT; BEGIN WORK; ROLLBACK; XA BEGIN 'x'; XA END 'x'",
         mysql,
         {"BEGIN", "INSERT INTO t VALUES (1)", "COMMIT", "BEGIN WORK", "ROLLBACK", "XA BEGIN 'x'",
          "XA END 'x'"}},
        {"SELECT IF(a, 1, 2), REPEAT('x', 2) FROM t; DROP TABLE IF EXISTS t; CREATE TABLE IF NOT EXISTS t (a "
         "INT); "
         "SET @v := 1; SELECT \"a\\\";b\"",
         mysql,
         {"SELECT IF(a, 1, 2), REPEAT('x', 2) FROM t", "DROP TABLE IF EXISTS t",
          "CREATE TABLE IF NOT EXISTS t (a INT)", "SET @v := 1", "SELECT \"a\\\";b\""}},
        {"CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql; "
         "DO $$ BEGIN PERFORM 1; END $$; SELECT f()",
         pg,
         {"CREATE FUNCTION f() RETURNS int AS $body$ BEGIN RETURN 1; END; $body$ LANGUAGE plpgsql",
          "DO $$ BEGIN PERFORM 1; END $$", "SELECT f()"}},
        {"CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT CASE WHEN true THEN 2 "
         "END; "
         "END; SELECT g()",
         pg,
         {"CREATE FUNCTION g() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT 1; SELECT CASE WHEN true THEN 2 "
          "END; "
          "END",
          "SELECT g()"}},
        {"CREATE TRIGGER t AFTER INSERT ON x WHEN NEW.a > 0 BEGIN UPDATE x SET b = CASE WHEN NEW.a > 1 THEN "
         "2 END; "
         "INSERT INTO y VALUES ('z;'); END; BEGIN IMMEDIATE TRANSACTION; INSERT INTO x (a) VALUES (1); "
         "END TRANSACTION",
         sqlite,
         {"CREATE TRIGGER t AFTER INSERT ON x WHEN NEW.a > 0 BEGIN UPDATE x SET b = CASE WHEN NEW.a > 1 THEN "
          "2 END; "
          "INSERT INTO y VALUES ('z;'); END",
          "BEGIN IMMEDIATE TRANSACTION", "INSERT INTO x (a) VALUES (1)", "END TRANSACTION"}},
        {"BEGIN; INSERT INTO t VALUES (1); END; SELECT CASE WHEN a THEN 1 END FROM t",
         pg,
         {"BEGIN", "INSERT INTO t VALUES (1)", "END", "SELECT CASE WHEN a THEN 1 END FROM t"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(provider::splitStatements(QString::fromUtf8(c.sql), c.lexis), c.statements) << c.sql;
}

TEST(SqlText, WhatIsNeverClosedIsFoundWhereItOpens)
{
    const provider::SqlLexis mysql = provider::mysqlLexis();
    const provider::SqlLexis pg{.dollarQuotes = true, .compoundBodies = true};
    const provider::SqlLexis plain{};
    const struct
    {
        const char *sql;
        const provider::SqlLexis &lexis;
        int at;
    } cases[] = {
        {"SELECT 'a', \"b\", `c` -- 'd\n", mysql, -1},
        {"SELECT 'it''s', 'x\\'y' # 'z", mysql, -1},
        {"SELECT 1; SELECT 'open", mysql, 17},
        {"SELECT 'a\\'", mysql, 7},
        {"SELECT 'a''", mysql, 7},
        {"SELECT \"open", mysql, 7},
        {"SELECT `open", mysql, 7},
        {"SELECT 1 /* open", mysql, 9},
        {"SELECT 1 /*! 'run' */", mysql, -1},
        {"SELECT 1 -- ends with the text", mysql, -1},
        {"SELECT $a$ x $a$, $b$ open", pg, 18},
        {"SELECT /* /* */ still open", pg, 7},
        {"SELECT E'a\\'", pg, 8},
        {"SELECT 'a\\'", pg, -1},
        // Only an E that starts its token opens an escaped string: after ELSE the backslash is plain.
        {"SELECT CASE WHEN b THEN 'x' ELSE'C:\\' END", pg, -1},
        {"SELECT x,E'a\\'", pg, 10},
        {"SELECT [open", plain, 7},
        {"SELECT [a], 'b'", plain, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(provider::unclosedAt(QString::fromUtf8(c.sql), c.lexis), c.at) << c.sql;
}

TEST(SqlText, LongScriptsAreReadInOnePass)
{
    // Ten megabytes each, in forms that made a reader go back over the rest of the text: line comments
    // in a text without a CR, a literal full of ";" that is closed at the end and one that never is.
    const provider::SqlLexis lexes[] = {
        provider::mysqlLexis(), {.dollarQuotes = true, .compoundBodies = true}, {.compoundBodies = true}};
    const qsizetype size = 10 * 1024 * 1024;
    QString comments, literal;
    comments.reserve(size + 64);
    literal.reserve(size + 64);
    while (comments.size() < size)
        comments += QStringLiteral("SELECT 1; -- note; more\n");
    while (literal.size() < size)
        literal += QStringLiteral("ab; cd; ");
    const int commentStatements = int(comments.count(QStringLiteral("SELECT 1")));
    finishesWithin(60, [&] {
        for (const provider::SqlLexis &lexis : lexes) {
            EXPECT_EQ(provider::splitStatements(comments, lexis).size(), commentStatements);
            const QStringList closed = provider::splitStatements(
                QStringLiteral("SELECT '") + literal + QStringLiteral("'; SELECT 2"), lexis);
            ASSERT_EQ(closed.size(), 2);
            EXPECT_EQ(closed[1], QStringLiteral("SELECT 2"));
            const QString open = QStringLiteral("SELECT 1; SELECT '") + literal;
            EXPECT_EQ(provider::splitStatements(open, lexis).size(), 2);
            EXPECT_EQ(provider::unclosedAt(open, lexis), 17);
        }
    });
}

TEST(SchemaIni, SectionsAsTheEditorWritesThem)
{
    const QString ini =
        QStringLiteral("[other.csv]\r\nFormat=TabDelimited\r\nCol1=x Long\r\n"
                       "[Sales.CSV]\r\nFormat=Delimited(;)\r\nColNameHeader=False\r\n"
                       "CharacterSet=OEM\r\nDecimalSymbol=,\r\nCol1=\"Sale ID\" Long Width 8\r\n"
                       "Col2=Item Text\r\nCol3=\"Note\" Memo Width \r\nCol5=Skipped Text\r\n");
    const TextFormat f = parseSchemaIni(ini, QStringLiteral("sales.csv"), TextFormat());
    EXPECT_TRUE(f.hasSection);
    EXPECT_EQ(f.kind, TextFormat::CustomDelimited);
    EXPECT_EQ(f.delimiter, QChar(u';'));
    EXPECT_FALSE(f.header);
    EXPECT_EQ(f.characterSet, QStringLiteral("OEM"));
    EXPECT_EQ(f.decimalSymbol, QChar(u','));
    // Columns up to the first missing number.
    ASSERT_EQ(f.columns.size(), 3u);
    EXPECT_EQ(f.columns[0].name, QStringLiteral("Sale ID"));
    EXPECT_EQ(f.columns[0].type, QStringLiteral("Long"));
    EXPECT_EQ(f.columns[0].width, 8);
    EXPECT_EQ(f.columns[1].name, QStringLiteral("Item"));
    EXPECT_EQ(f.columns[1].width, 0);
    EXPECT_EQ(f.columns[2].type, QStringLiteral("Memo"));
    EXPECT_EQ(f.columns[2].width, 0);

    TextFormat defaults;
    defaults.kind = TextFormat::TabDelimited;
    defaults.delimiter = u'\t';
    const TextFormat none = parseSchemaIni(ini, QStringLiteral("missing.csv"), defaults);
    EXPECT_FALSE(none.hasSection);
    EXPECT_EQ(none.kind, TextFormat::TabDelimited);
    EXPECT_TRUE(none.columns.empty());
}
