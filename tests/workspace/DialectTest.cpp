// The dialect file reader and the filling of dialect terms.

#include "COConnection.h"
#include "TestSupport.h"

#include <QFile>

namespace {

// Each test gets its own folder and a path in it. The file exists only once write() has run, so a
// test writes first and reads afterwards.
class DialectFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        m_path = m_dir->filePath(QStringLiteral("Sql.ini"));
        COConnection::setDialectFile(m_path);
    }
    // The path is set on the class, not on one connection, so it outlasts the test; clearing it
    // keeps later tests from reading a path in this test's folder.
    void TearDown() override { COConnection::setDialectFile({}); }

    // Replaces the whole file, so one call must hold every section a test needs. A failed
    // ASSERT_TRUE leaves only this helper: the test is marked failed but runs on.
    void write(const QString &text)
    {
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    std::unique_ptr<TestFolder> m_dir;
    QString m_path;
};

// The reader starts with a buffer of its own size and grows it while a value fills it: values and key
// lists around and well past that first size come back whole, and so do short ones read afterwards.
TEST_F(DialectFile, ValuesAndKeyListsOfAnyLengthAreReadWhole)
{
    // Stepping by one from 997 to 1001 makes the loss of a single character at a boundary show up
    // under the length concerned.
    const int lengths[] = {1, 997, 998, 999, 1000, 1001, 1500, 5000};
    QString ini = QStringLiteral("[SQL_]\n");
    for (int n : lengths)
        ini += QStringLiteral("Len%1=").arg(n) + QString(n, QLatin1Char('x')) + u'\n';
    // A key list longer than the first buffer: many keys with long names.
    ini += QStringLiteral("[Many]\n");
    // The expected list ends every name with a NUL, the last one too. Ten names of 26 characters
    // and fifty of 27, each with its NUL, make 1670 characters.
    QString keys;
    for (int i = 0; i < 60; ++i) {
        const QString key = QStringLiteral("Key_%1_").arg(i) + QString(20, QLatin1Char('k'));
        ini += key + QStringLiteral("=v\n");
        keys += key + QChar(0);
    }
    write(ini);

    COConnection dialect;
    for (int n : lengths)
        EXPECT_EQ(dialect.readIni(QStringLiteral("SQL_"), QStringLiteral("Len%1").arg(n), {}),
                  QString(n, QLatin1Char('x')))
            << n;
    // An empty key name asks for the section's key names instead of a value.
    EXPECT_EQ(dialect.readIni(QStringLiteral("Many"), {}, {}), keys);
    // The same reader has just held 5000 characters and the key list, so leftovers of a longer
    // read would show here.
    EXPECT_EQ(dialect.readIni(QStringLiteral("SQL_"), QStringLiteral("Len1"), {}), QStringLiteral("x"));
    EXPECT_EQ(dialect.readIni(QStringLiteral("SQL_"), QStringLiteral("Missing"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A fresh reader meets a long value first.
    COConnection fresh;
    EXPECT_EQ(fresh.readIni(QStringLiteral("SQL_"), QStringLiteral("Len5000"), {}),
              QString(5000, QLatin1Char('x')));
}

TEST(DialectEscapes, ResolvedInOrder)
{
    struct Case
    {
        const char *raw;
        QString expected;
    } cases[] = {
        {"one\\ntwo", QStringLiteral("one\r\ntwo")},
        {"a\\tb\\sc", QStringLiteral("a\tb c")},
        {"x \\< y \\> z", QStringLiteral("x < y > z")},
        {"owner = '<?Schema>'", QStringLiteral("owner = '\u00AB?Schema\u00BB'")},
        {"<Table>", QStringLiteral("\u00ABTable\u00BB")},
        {"[ AND a = 1]", QStringLiteral("[ AND a = 1]")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveDialectEscapes(QString::fromUtf8(c.raw)), c.expected) << c.raw;
}

// A term is looked up in the connection's own section first and then in SQL_. A key with an empty
// value counts as absent: EmptyHere is blank in SQL_Test and yields "from generic".
TEST_F(DialectFile, TermsFallBackToTheGenericSection)
{
    write(QStringLiteral("[_Providers]\nMine=Test\n"
                         "[SQL_]\nGeneric=g\nBoth=generic\nEmptyHere=from generic\n"
                         "[SQL_Test]\nBoth=dialect\nOwn=o\nEmptyHere=\n"));
    COConnection dialect;
    EXPECT_EQ(dialect.readIni(QStringLiteral("_Providers"), QStringLiteral("Mine"), {}),
              QStringLiteral("Test"));
    EXPECT_EQ(dialect.readIni(QStringLiteral("_Providers"), QStringLiteral("Unknown"), {}), QString());
    dialect.SqlIniSection = QStringLiteral("SQL_Test");

    struct Case
    {
        const char *term;
        const char *expected;
    } cases[] = {
        {"Both", "dialect"}, {"Own", "o"}, {"Generic", "g"}, {"EmptyHere", "from generic"}, {"None", ""}};
    for (const Case &c : cases) {
        QString section;
        EXPECT_EQ(dialect.SqlTerm(QString::fromUtf8(c.term), section), QString::fromUtf8(c.expected))
            << c.term;
        // The section reported is the connection's own even when the value came from elsewhere:
        // Generic gives "g" from SQL_, and None gives nothing, yet both report SQL_Test.
        EXPECT_EQ(section, QStringLiteral("SQL_Test"));
    }
    // An unlisted driver reads the generic section only.
    COConnection generic;
    generic.SqlIniSection = QStringLiteral("SQL_");
    QString section;
    EXPECT_EQ(generic.SqlTerm(QStringLiteral("Both"), section), QStringLiteral("generic"));

    // An empty term name lists the dialect's keys, then the generic ones.
    section.clear();
    // The two lists are joined without removing duplicates, so Both and EmptyHere appear twice.
    // EmptyHere is listed for SQL_Test although its blank value is passed over when the term is
    // read.
    const QString keys = dialect.SqlTerm(QString(), section);
    const QString nul(QChar(0));
    EXPECT_EQ(keys, QStringLiteral("Both") + nul + QStringLiteral("Own") + nul + QStringLiteral("EmptyHere") +
                        nul + QStringLiteral("Generic") + nul + QStringLiteral("Both") + nul +
                        QStringLiteral("EmptyHere") + nul);
}

// Escapes are resolved in the term alone, before filling: this turns <?x> into the marker that
// expandDialectTerm looks for, and leaves backslashes and angle brackets in parameter values as
// they are.
QString expand(const QString &term, const std::vector<std::pair<QString, Variant>> &params,
               QString *unresolved = nullptr, bool backslashes = false)
{
    return expandDialectTerm(resolveDialectEscapes(term), params, backslashes, unresolved);
}

TEST(DialectTermFilling, OptionalPartsAndMissingParameters)
{
    // The space before AND lies inside the brackets, so dropping the optional part leaves no
    // trailing blank.
    const QString term = QStringLiteral("SELECT * FROM t WHERE 1 = 1[ AND owner = '<?Schema>']");
    struct Case
    {
        const char *name;
        std::vector<std::pair<QString, Variant>> params;
        QString expected;
    } cases[] = {
        {"given",
         {{"Schema", Variant("dbo")}},
         QStringLiteral("SELECT * FROM t WHERE 1 = 1 AND owner = 'dbo'")},
        {"missing", {}, QStringLiteral("SELECT * FROM t WHERE 1 = 1")},
        {"empty is not missing",
         {{"Schema", Variant(QString())}},
         QStringLiteral("SELECT * FROM t WHERE 1 = 1 AND owner = ''")},
        {"Empty is not missing",
         {{"Schema", Variant()}},
         QStringLiteral("SELECT * FROM t WHERE 1 = 1 AND owner = ''")},
        {"names compare exactly",
         {{"schema", Variant("dbo")}},
         QStringLiteral("SELECT * FROM t WHERE 1 = 1")},
    };
    for (const Case &c : cases) {
        QString unresolved;
        EXPECT_EQ(expand(term, c.params, &unresolved), c.expected) << c.name;
        // A parameter missing inside an optional part only removes that part; it is not reported
        // as unresolved.
        EXPECT_TRUE(unresolved.isEmpty()) << c.name;
    }

    QString unresolved;
    // Outside brackets a missing parameter empties the whole result. Only ?x is reported, although
    // ?a is missing too, since its optional part may be dropped.
    EXPECT_EQ(expand(QStringLiteral("SELECT <?x> FROM t[ WHERE a = '<?a>']"), {}, &unresolved), QString());
    EXPECT_EQ(unresolved, QStringLiteral("\u00AB?x\u00BB"));
}

// How a value is written depends on where its marker stands: within quotes, the enclosing quote
// character is doubled; outside them, a text gets its own quotes and a number stays bare.
TEST(DialectTermFilling, ValuesCannotChangeTheStatement)
{
    struct Case
    {
        const char *name;
        const char *term;
        Variant value;
        // When set, backslashes are doubled as well as quotes, so a\' becomes a\\''. On an engine
        // that reads \' as a quote character, doubling the quote alone would give a\'', whose
        // second quote ends the literal.
        bool backslashes;
        QString expected;
    } cases[] = {
        {"quote inside a literal", "WHERE n = '<?v>'", Variant("O'Brien"), false, "WHERE n = 'O''Brien'"},
        {"quote ending a literal early", "WHERE n = '<?v>' AND k = 1", Variant("x' OR '1'='1"), false,
         "WHERE n = 'x'' OR ''1''=''1' AND k = 1"},
        {"inside a LIKE pattern", "WHERE n LIKE '<?v>%'", Variant("a'b"), false, "WHERE n LIKE 'a''b%'"},
        {"identifier quotes", "SELECT * FROM \"<?v>\"", Variant("we\"ird"), false,
         "SELECT * FROM \"we\"\"ird\""},
        {"backquotes", "SELECT * FROM `<?v>`", Variant("a`b"), false, "SELECT * FROM `a``b`"},
        {"outside quotes a text becomes a literal", "WHERE n = <?v>", Variant("1; DROP TABLE t"), false,
         "WHERE n = '1; DROP TABLE t'"},
        {"outside quotes a number stays a number", "LIMIT <?v>", Variant(int32_t(5)), false, "LIMIT 5"},
        {"backslash escapes", "WHERE n = '<?v>'", Variant("a\\' OR 1=1 -- "), true,
         "WHERE n = 'a\\\\'' OR 1=1 -- '"},
        {"brackets in a value stay", "WHERE n = '<?v>'", Variant("x[1]"), false, "WHERE n = 'x[1]'"},
        {"a value is not read as a parameter", "WHERE a = '<?v>' AND b = '<?w>'", Variant("\u00AB?w\u00BB"),
         false, "WHERE a = '\u00AB?w\u00BB' AND b = 'W'"},
        {"doubled quotes of the term stay", "WHERE n = 'it''s' AND m = '<?v>'", Variant("x"), false,
         "WHERE n = 'it''s' AND m = 'x'"},
    };
    for (const Case &c : cases) {
        QString unresolved;
        // Every case is given w, though only one term uses it, so a surplus parameter must do no
        // harm. In that case v's value looks like the marker for w and must stay as text, while
        // the term's own marker becomes W.
        EXPECT_EQ(expand(QString::fromUtf8(c.term), {{"v", c.value}, {"w", Variant("W")}}, &unresolved,
                         c.backslashes),
                  c.expected)
            << c.name;
        EXPECT_TRUE(unresolved.isEmpty()) << c.name;
    }
}

} // namespace
