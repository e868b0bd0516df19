// Reading SQL text and Schema.ini sections: the pieces that decide what a statement or a file means.

#include "ProviderSupport.h"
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
