// What the editor sends to Oracle and builds from its dictionary, checked as texts: there is no Oracle
// server to run them on, only the provider's name ("OraOLEDB.Oracle.1") that picks them.

#include "OracleText.h"
#include "TestSupport.h"

namespace {

// Each query is compared as a whole text, so a changed column order, spacing or sort fails here. A
// quote inside a name is doubled, which keeps it within the literal.
TEST(OracleText, DictionaryQueriesWithEscapedNames)
{
    // A name with a quote stays one literal: it cannot end the condition early.
    EXPECT_EQ(
        OracleText::sourceQuery(QStringLiteral("SCOTT"), QStringLiteral("X' OR '1'='1"),
                                OracleText::typeWord(7)),
        QStringLiteral(
            "SELECT TEXT FROM ALL_SOURCE WHERE OWNER = 'SCOTT' AND NAME = 'X'' OR ''1''=''1' AND TYPE = "
            "'PACKAGE' ORDER BY LINE"));
    EXPECT_EQ(OracleText::viewQuery(QStringLiteral("O'B"), QStringLiteral("V")),
              QStringLiteral("SELECT TEXT FROM ALL_VIEWS WHERE OWNER = 'O''B' AND VIEW_NAME = 'V'"));
    // The columns come in the order in which errorLine takes its arguments: line, position, text.
    EXPECT_EQ(OracleText::errorsQuery(QStringLiteral("S"), QStringLiteral("P")),
              QStringLiteral(
                  "SELECT LINE, POSITION, TEXT FROM ALL_ERRORS WHERE OWNER = 'S' AND NAME = 'P' ORDER BY "
                  "SEQUENCE"));
    EXPECT_EQ(OracleText::triggerQuery(QStringLiteral("S"), QStringLiteral("T")),
              QStringLiteral(
                  "SELECT DESCRIPTION, WHEN_CLAUSE, TRIGGER_BODY FROM ALL_TRIGGERS WHERE OWNER = 'S' AND "
                  "TRIGGER_NAME = 'T'"));
    // Types 7 and 10 share the word PACKAGE, so a word cannot be turned back into one type.
    struct Case
    {
        int type;
        const char *word;
    } words[] = {{6, "FUNCTION"}, {7, "PACKAGE"},   {10, "PACKAGE"}, {8, "PACKAGE BODY"},
                 {9, "TRIGGER"},  {5, "PROCEDURE"}, {1, "VIEW"}};
    for (const Case &c : words)
        EXPECT_EQ(OracleText::typeWord(c.type), QString::fromLatin1(c.word));
}

TEST(OracleText, SequenceTextNamesOnlyWhatDiffersFromTheDefaults)
{
    const Variant N = QStringLiteral("N");
    const Variant Y = QStringLiteral("Y");
    // Held as text because 27 nines are far beyond a 64-bit integer, and a double would round
    // them.
    const Variant bigMax = QString(27, QLatin1Char('9'));
    const Variant bigMin = QStringLiteral("-") + QString(26, QLatin1Char('9'));
    auto i = [](int v) { return Variant(int32_t(v)); };
    struct Case
    {
        const char *name;
        // The row's order shows in the "everything" case: increment 5, maximum 1000, minimum 10,
        // cycle, cache 7, order.
        OracleText::SequenceRow row;
        // The limits left out depend on the increment's sign: ascending drops minimum 1 and
        // maximum bigMax, descending drops maximum -1 and minimum bigMin. A cache of 20 is left
        // out too, while 0 and -1 both give NOCACHE.
        const char *text;
    } cases[] = {
        {"defaults", {i(1), bigMax, i(1), N, i(20), N}, "CREATE SEQUENCE S.Q\r\n"},
        {"cache 50", {i(1), bigMax, i(1), N, i(50), N}, "CREATE SEQUENCE S.Q\r\nCACHE 50\r\n"},
        {"no cache as 0", {i(1), bigMax, i(1), N, i(0), N}, "CREATE SEQUENCE S.Q\r\nNOCACHE\r\n"},
        {"no cache as -1", {i(1), bigMax, i(1), N, i(-1), N}, "CREATE SEQUENCE S.Q\r\nNOCACHE\r\n"},
        {"descending", {i(-1), i(-1), bigMin, N, i(20), N}, "CREATE SEQUENCE S.Q\r\nINCREMENT BY -1\r\n"},
        {"everything",
         {i(5), i(1000), i(10), Y, i(7), Y},
         "CREATE SEQUENCE S.Q\r\nINCREMENT BY 5\r\nMAXVALUE 1000\r\nMINVALUE 10\r\nCYCLE\r\nCACHE "
         "7\r\nORDER\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OracleText::sequenceText(QStringLiteral("S.Q"), c.row), QString::fromUtf8(c.text))
            << c.name;
}

TEST(OracleText, BlockEscapesBackslashesLineBreaksAndQuotes)
{
    const QString block =
        OracleText::plsqlBlock(QStringLiteral("CREATE PACKAGE p AS\r\n  x CHAR := 'a\\n';\r\nEND;"));
    // The block undoes the escaping in a fixed order: doubled backslashes are parked as chr(1)
    // before \n becomes a line break, then chr(1) turns into one backslash. Were \n replaced
    // first, the escaped a\\n would end as a backslash and a line break instead of the source's
    // a\n.
    EXPECT_TRUE(block.startsWith(
        QStringLiteral("DECLARE PROCEDURE EXEMOD2 (cmd in  varchar2) is c varchar2(16000); "
                       "l_n number; l_cursor    integer default dbms_sql.open_cursor; BEGIN "
                       "c := replace(replace(replace(cmd,'\\\\',chr(1)),'\\n',chr(10)),chr(1),"
                       "'\\');dbms_sql.parse( l_cursor, c, dbms_sql.native );")))
        << block.toStdString();
    // CR LF is sent as a single \n, so the server gets bare line feeds.
    EXPECT_TRUE(block.endsWith(
        QStringLiteral("BEGIN EXEMOD2('CREATE PACKAGE p AS\\n  x CHAR := ''a\\\\n'';\\nEND;'); END;")))
        << block.toStdString();
    // A bare line feed in the message becomes CR LF.
    EXPECT_EQ(
        OracleText::errorLine(Variant(int32_t(3)), Variant(int32_t(5)), QStringLiteral("PLS-00103: a\nb")),
        QStringLiteral("3/5\tPLS-00103: a\r\nb"));
}

} // namespace
