// The editor's rules on texts, without a window: the splitter's arithmetic, line breaks, script files on
// disk, header words, Save-as names and how scripts are cut into statements.

#include "EngineProfile.h"
#include "FileBytes.h"
#include "SqlRun.h"
#include "SqlScript.h"
#include "TestSupport.h"
#include "split.h"

#include <QDir>
#include <QFile>

namespace {

// Checks functions on texts, numbers and files, largely through tables of cases: a test lists
// inputs beside the exact result and loops over them, so a new rule is usually one more row.
// SplitModel turns splitter positions into fractions and back; SqlScript deals with line breaks,
// header words, file names and file bytes; SqlRun cuts scripts into statements and words the
// messages about failed ones, by the rules of an engine profile. The tests share no state: they
// build their own objects, and the two that touch the disk make their own folder.
TEST(SplitModel, LimitsAndFractions)
{
    // A limit without a value leaves that side open, so -50 and 9000 come back unchanged when both
    // are absent, while 100 to 400 turns 450 into 400. A lower limit that defaulted to 0 would
    // break the -50 row.
    struct Case
    {
        std::optional<double> min, max;
        double wanted, expected;
    } cases[] = {
        {300.0, std::nullopt, 100, 300}, // below the lower limit it stops there
        {std::nullopt, std::nullopt, -50, -50},
        {std::nullopt, std::nullopt, 9000, 9000},
        {100.0, 400.0, 450, 400},
        {100.0, 400.0, 250, 250},
        {std::nullopt, 400.0, 20, 20},
    };
    for (const Case &c : cases) {
        SplitModel m;
        m.Min = c.min;
        m.Max = c.max;
        EXPECT_EQ(m.clamp(c.wanted), c.expected) << c.wanted;
    }
    SplitModel m;
    // The position is kept as a share of the parent's height, so the bar moves along when the
    // parent is resized: 0.5 gives 3000 of 6000 and 4000 of 8000.
    m.fraction = 0.5;
    EXPECT_EQ(m.topFor(6000), 3000);
    EXPECT_EQ(m.topFor(8000), 4000);
    // store is the way back from topFor: a top of 1500 in a height of 6000 becomes the fraction
    // 0.25.
    m.store(1500, 6000);
    EXPECT_DOUBLE_EQ(m.fraction, 0.25);
    m.store(10, 0); // a parent without height keeps the fraction
    EXPECT_DOUBLE_EQ(m.fraction, 0.25);
    // The limit wins over the fraction: 0.25 of 8000 would be 2000, but topFor clamps its result
    // to 100.
    m.Max = 100.0;
    EXPECT_EQ(m.topFor(8000), 100);
    // The bar's middle follows the pointer.
    SplitModel drag;
    // Half the bar's height comes off: 200 + 10 - 6 / 2 = 207. Without that half the result would
    // be 210 and the bar would hang below the pointer.
    EXPECT_EQ(drag.dragTop(200, 10, 6), 207);
}

// Only an LF without a CR before it gains one. A CR LF pair is left alone, so normalizing a text a
// second time changes nothing.
TEST(ScriptText, LineBreaksBecomeCrLfAndALoneCrStays)
{
    struct Case
    {
        const char *in, *out;
    } cases[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb\r\n", "a\r\nb\r\n"}, {"a\rb\nc", "a\rb\r\nc"}, {"\n\n", "\r\n\r\n"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlScript::normalizeLineBreaks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // The way into the widget's form and back must lose nothing. The second text mixes a lone CR,
    // a CR LF pair and a CR at the very end, so a conversion that folded them into one kind of
    // break could not restore it.
    for (const char *t : {"x\r\ny", "a\rb\r\nc\r"})
        EXPECT_EQ(SqlScript::fromWidgetText(SqlScript::toWidgetText(QString::fromLatin1(t))),
                  QString::fromLatin1(t));
}

// takeOffHeader changes the text in place and tells whether the words stood there; putBackHeader
// returns the text with the words set in again. The round trip keeps comments but not the spacing
// or case of the header: "create  view v" comes back as "CREATE view v".
TEST(ScriptText, HeaderWordsComeOffExactlyAndGoBackAfterTheLeadingComments)
{
    struct Case
    {
        // The words bring their own closing blank, which putBackHeader writes with them. They are
        // found in either case but only as whole words, so CREATED_AT does not count as CREATE.
        const char *text, *words;
        // When the words are not found the text stays as it was, yet putBackHeader still sets them
        // in: "SELECT 1" becomes "CREATE SELECT 1". It does not know whether anything was taken
        // off, so that has to be remembered from this result.
        bool found;
        const char *without; // the text after take-off
        const char *back;    // put back with the same words
    } cases[] = {
        {"CREATE VIEW v AS SELECT 1", "CREATE ", true, "VIEW v AS SELECT 1", "CREATE VIEW v AS SELECT 1"},
        {"create  view v", "CREATE ", true, "view v", "CREATE view v"},
        // A line break after the word leaves no stray characters behind; a comment among or after the words
        // is the user's and stays.
        {"CREATE\r\nVIEW v", "CREATE ", true, "VIEW v", "CREATE VIEW v"},
        {"CREATE/* c */VIEW v", "CREATE ", true, "/* c */VIEW v", "/* c */CREATE VIEW v"},
        {"CREATE /* c */ VIEW v", "CREATE ", true, "/* c */ VIEW v", "/* c */ CREATE VIEW v"},
        {"CREATE -- c\r\nVIEW v", "CREATE ", true, "-- c\r\nVIEW v", "-- c\r\nCREATE VIEW v"},
        {"CREATE /* a */ OR /* b */\r\nREPLACE VIEW v", "CREATE OR REPLACE ", true,
         "/* a */ /* b */\r\nVIEW v", "/* a */ /* b */\r\nCREATE OR REPLACE VIEW v"},
        {"/* x */ CREATE VIEW v", "CREATE ", true, "/* x */ VIEW v", "/* x */ CREATE VIEW v"},
        {"-- note\r\nCREATE VIEW v", "CREATE ", true, "-- note\r\nVIEW v", "-- note\r\nCREATE VIEW v"},
        {"-- note\nCREATE VIEW v", "CREATE ", true, "-- note\nVIEW v", "-- note\nCREATE VIEW v"},
        {"-- note\rCREATE VIEW v", "CREATE ", true, "-- note\rVIEW v", "-- note\rCREATE VIEW v"},
        // A block comment ends only at "*/", even with "*" and "/" inside it.
        {"/* a*b / c */\r\nCREATE VIEW v", "CREATE ", true, "/* a*b / c */\r\nVIEW v",
         "/* a*b / c */\r\nCREATE VIEW v"},
        {"CREATE OR REPLACE FUNCTION f()", "CREATE OR REPLACE ", true, "FUNCTION f()",
         "CREATE OR REPLACE FUNCTION f()"},
        {"CREATE  OR\r\nREPLACE VIEW v", "CREATE OR REPLACE ", true, "VIEW v", "CREATE OR REPLACE VIEW v"},
        {"CREATED_AT", "CREATE ", false, "CREATED_AT", "CREATE CREATED_AT"},
        {"SELECT 1", "CREATE ", false, "SELECT 1", "CREATE SELECT 1"},
        {"DROP VIEW \"v\";\r\nCREATE VIEW v", "DROP VIEW \"v\";\r\nCREATE ", true, "VIEW v",
         "DROP VIEW \"v\";\r\nCREATE VIEW v"},
    };
    for (const Case &c : cases) {
        QString t = QString::fromUtf8(c.text);
        const QString words = QString::fromUtf8(c.words);
        // The three checks depend on their order: this call rewrites t, the next line looks at
        // what is left, and putBackHeader starts from that rest.
        EXPECT_EQ(SqlScript::takeOffHeader(t, words), c.found) << c.text;
        EXPECT_EQ(t, QString::fromUtf8(c.without)) << c.text;
        EXPECT_EQ(SqlScript::putBackHeader(t, words), QString::fromUtf8(c.back)) << c.text;
    }
}

// The block is everything before the first real word, character for character: blanks, block
// comments, and line comments with their line ends. A text without any gives an empty block; a
// text that is nothing but a comment is all block.
TEST(ScriptText, LeadingCommentBlock)
{
    struct Case
    {
        const char *text, *block;
    } cases[] = {
        {"VIEW v", ""},
        {"  /* a */  VIEW v", "  /* a */  "},
        {"/* a */\r\n-- b\r\nVIEW v", "/* a */\r\n-- b\r\n"},
        {"/* a*/b */ VIEW", "/* a*/"},
        {"/**/VIEW", "/**/"},
        {"-- only", "-- only"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlScript::leadingCommentBlock(QString::fromUtf8(c.text)), QString::fromUtf8(c.block))
            << c.text;
}

// A point anywhere in the path is taken as a sign that the user chose an extension, so
// "/s/orders.txt" is left alone. An empty extension adds nothing, not even the point.
TEST(ScriptText, SaveAsNameGetsTheObjectsExtensionOnlyWithoutAnyPoint)
{
    struct Case
    {
        const char *path, *extension, *result;
    } cases[] = {
        {"/s/orders", "vw.sql", "/s/orders.vw.sql"},
        {"/s/orders.txt", "vw.sql", "/s/orders.txt"},
        {"/s.d/orders", "vw.sql", "/s.d/orders"}, // a point in a folder name counts
        {"/s/orders", "", "/s/orders"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlScript::withExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.result));
    // A CR LF is added only when the text does not already end in one, so passing the result
    // through again cannot make it grow.
    EXPECT_EQ(SqlScript::fileContent(QStringLiteral("a")), QStringLiteral("a\r\n"));
    EXPECT_EQ(SqlScript::fileContent(QStringLiteral("a\r\n")), QStringLiteral("a\r\n"));
}

// The bytes decide the encoding. In the third row e9 is followed by a blank, which UTF-8 does not
// allow, so the file is read as ANSI, where e9 is é and 80 is the euro sign. The encoding found
// has to be handed to writeFile with the text, or an ANSI file would change its bytes on saving.
TEST(ScriptText, FilesReadAsUtf8ElseAnsiAndAreWrittenBackAsRead)
{
    auto dir = makeTestFolder();
    struct Case
    {
        QByteArray bytes;
        QString text;
        SqlScript::Encoding encoding;
    } cases[] = {
        {QByteArray("SELECT 'caf\xc3\xa9'\r\n"), QString::fromUtf8("SELECT 'café'\r\n"),
         SqlScript::Encoding::Utf8},
        {QByteArray("\xef\xbb\xbfSELECT 1"), QStringLiteral("SELECT 1"), SqlScript::Encoding::Utf8},
        {QByteArray("SELECT 'caf\xe9 \x80'\r\n"), QString::fromUtf8("SELECT 'café €'\r\n"),
         SqlScript::Encoding::Ansi},
    };
    for (const Case &c : cases) {
        const QString path = dir->filePath(QStringLiteral("in.sql"));
        writeBytes(path, c.bytes);
        SqlScript::FileText read;
        QString error;
        ASSERT_TRUE(SqlScript::readFile(path, read, error)) << error.toStdString();
        EXPECT_EQ(read.text, c.text);
        EXPECT_EQ(read.encoding, c.encoding);
        const QString out = dir->filePath(QStringLiteral("out.sql"));
        ASSERT_TRUE(SqlScript::writeFile(out, read.text, read.encoding, error)) << error.toStdString();
        // The one difference allowed between the bytes read and written is the byte order mark. It
        // is not part of the text and is not written again, so its three bytes come off the
        // expectation.
        QByteArray expected = c.bytes;
        if (expected.startsWith("\xef\xbb\xbf"))
            expected.remove(0, 3);
        EXPECT_EQ(fileBytes(out), expected);
    }
    // A character the ANSI page lacks is not lost: the file becomes UTF-8.
    QString error;
    const QString out = dir->filePath(QStringLiteral("wide.sql"));
    // The encoding passed in is a preference here and not a promise: writeFile succeeds and
    // chooses UTF-8 by itself. Code that calls it cannot conclude from the argument what the file
    // now holds.
    ASSERT_TRUE(
        SqlScript::writeFile(out, QString::fromUtf8("'\xe2\x88\x9a'"), SqlScript::Encoding::Ansi, error));
    EXPECT_EQ(fileBytes(out), QByteArray("'\xe2\x88\x9a'"));
}

// A refusal is a false result with the reason in error. Only a fragment of the message is
// compared, so the wording around it may change.
TEST(ScriptText, BadFilesAreRefusedAndAFailedSaveKeepsTheOldFile)
{
    auto dir = makeTestFolder();
    SqlScript::FileText read;
    QString error;
    EXPECT_FALSE(SqlScript::readFile(dir->filePath(QStringLiteral("missing.sql")), read, error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    const QString binary = dir->filePath(QStringLiteral("data.bin"));
    // The length must be given because the data contains a zero byte. Without it QByteArray would
    // end at the zero and the file would hold just "SQL", which is plain text.
    writeBytes(binary, QByteArray("SQL\0\x01\x02", 6));
    error.clear();
    EXPECT_FALSE(SqlScript::readFile(binary, read, error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a text file"))) << error.toStdString();
    EXPECT_FALSE(SqlScript::readFile(dir->path(), read, error)); // a folder

    // The path's folder is a file: nothing can be written, and the file standing there stays whole.
    const QString blocker = dir->filePath(QStringLiteral("blocker"));
    writeBytes(blocker, "keep me");
    // Cleared so that the check below proves something: a message left from the refusals above
    // would already make error non-empty.
    error.clear();
    // A regular file can never serve as a folder, so this write fails whatever rights the user
    // running the test has. A write-protected folder would not stop root.
    EXPECT_FALSE(SqlScript::writeFile(blocker + QStringLiteral("/x.sql"), QStringLiteral("x"),
                                      SqlScript::Encoding::Utf8, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(blocker), QByteArray("keep me"));
}

// The script is cut at semicolons outside quotes, backquotes, comments and BEGIN ... END bodies,
// and the pieces come without the semicolon and the blanks around them. The engine's profile is
// passed in because such rules differ: the # comment and the backslash before a quote are
// MariaDB's.
TEST(ScriptRun, MariaDbScriptsSplitOutsideLiteralsCommentsAndBodies)
{
    const ado::EngineProfile &mariaDb = ado::engineProfile(QStringLiteral("~libmaodbc.so"));
    struct Case
    {
        // Finding a body's end takes more than counting END. END IF, END WHILE and END CASE close
        // their own blocks, and a CASE expression closes with a bare END, so "'z' END;" must not
        // finish the procedure. BEGIN directly followed by a semicolon starts a transaction and
        // opens no body, hence three statements in that row.
        const char *text;
        // A comment travels with the statement it precedes or ends: "# x; y" stays in front of the
        // SELECT after it. A piece made only of blanks and comments is no statement, so " ; --
        // nothing" gives an empty list.
        QStringList statements;
    } cases[] = {
        {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {"SELECT ';'; # x; y\nSELECT `a;b`", {"SELECT ';'", "# x; y\nSELECT `a;b`"}},
        {"SELECT 'it''s; \\' ;'; SELECT 2", {"SELECT 'it''s; \\' ;'", "SELECT 2"}},
        {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END; CALL p()",
         {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "CALL p()"}},
        {"CREATE PROCEDURE p(x INT)\nBEGIN\n  IF x > 0 THEN SELECT 1; END IF;\n  WHILE x > 0 DO SET x = x - "
         "1; END WHILE;\n"
         "  SELECT CASE WHEN x = 0 THEN 'z' END;\n  CASE x WHEN 1 THEN SELECT 1; ELSE SELECT 2; END "
         "CASE;\nEND;\nSELECT 3",
         {"CREATE PROCEDURE p(x INT)\nBEGIN\n  IF x > 0 THEN SELECT 1; END IF;\n  WHILE x > 0 DO SET x = x - "
          "1; END "
          "WHILE;\n  SELECT CASE WHEN x = 0 THEN 'z' END;\n  CASE x WHEN 1 THEN SELECT 1; ELSE SELECT 2; END "
          "CASE;\nEND",
          "SELECT 3"}},
        {"BEGIN; INSERT INTO t VALUES (1); COMMIT", {"BEGIN", "INSERT INTO t VALUES (1)", "COMMIT"}},
        {"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; END",
         {"CREATE TRIGGER t BEFORE INSERT ON x FOR EACH ROW BEGIN SET NEW.a = 1; END"}},
        {" ; -- nothing\n; ", {}},
        {"SELECT 1 -- a; comment", {"SELECT 1 -- a; comment"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlRun::splitScript(QString::fromUtf8(c.text), mariaDb), c.statements) << c.text;
}

// Such a statement ends the running transaction, so the work before it can no longer be rolled
// back; the message about statements that stayed rests on this. The leading words decide, after
// blanks and comments and in either case. A table called creates in an UPDATE does not count, and
// CREATE TEMPORARY TABLE is an exception to CREATE.
TEST(ScriptRun, StatementsThatCommitByThemselvesOnMariaDb)
{
    const ado::EngineProfile &mariaDb = ado::engineProfile(QStringLiteral("~libmaodbc.so"));
    struct Case
    {
        const char *statement;
        bool commits;
    } cases[] = {
        {"CREATE TABLE t (a INT)", true},    {"  drop view v", true},
        {"ALTER TABLE t ADD b INT", true},   {"CREATE TEMPORARY TABLE t (a INT)", false},
        {"/* c */ TRUNCATE t", true},        {"INSERT INTO t VALUES (1)", false},
        {"UPDATE creates SET a = 1", false}, {"SELECT 1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mariaDb.commitsImplicitly(QString::fromUtf8(c.statement)), c.commits) << c.statement;
    EXPECT_EQ(SqlRun::firstLine(QStringLiteral("  INSERT INTO t\r\nVALUES (1)")),
              QStringLiteral("INSERT INTO t"));

    // The fields are filled by position: the 3 is the number shown for the failed statement,
    // followed by its text and the engine's message. A field added in the middle of Outcome would
    // shift these values.
    SqlRun::Outcome o{false, 0, 3, QStringLiteral("INSERT INTO t\r\nVALUES (x)"), QStringLiteral("bad"), 0};
    EXPECT_EQ(SqlRun::errorText(o, 3),
              QStringLiteral("Statement 3: INSERT INTO t\r\nbad\r\nNothing of the script was kept."));
    // With two statements already committed, the message may no longer claim that nothing was
    // kept.
    o.stayed = 2;
    EXPECT_TRUE(
        SqlRun::errorText(o, 3).endsWith(QStringLiteral("statements 1 to 2 by itself: they stayed.")));
    // The second argument is the number of statements in the script. With a single one the closing
    // sentence about the rest of the script is dropped, even though stayed is still 2.
    EXPECT_EQ(SqlRun::errorText(o, 1), QStringLiteral("Statement 3: INSERT INTO t\r\nbad"));
}

// firstLine skips blank lines and blanks at the start, stops at the first CR or LF and cuts at
// kLineLength. The dots are added on top of that limit, so a cut line is three characters longer
// than it.
TEST(ScriptRun, AFailedStatementIsNamedByAShortFirstLineAndTheMessageStaysWhole)
{
    // A dump's INSERT of many rows on one line, about 10 MB.
    QString huge = QStringLiteral("INSERT INTO t VALUES ");
    for (int i = 0; huge.size() < 10'000'000; ++i)
        huge += QStringLiteral("(%1, 'x'),").arg(i);
    // A line of exactly the limit is neither cut nor given dots, and a line break right behind it
    // does not count towards its length.
    const QString exact(SqlRun::kLineLength, u'a');
    // After kLineLength - 1 letters only the first half of this pair would fit. Half a surrogate
    // pair is not valid text, so the character is dropped whole and the line ends one unit before
    // the limit.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const struct Case
    {
        const char *name;
        QString text, line;
    } cases[] = {
        {"CR LF", QStringLiteral("  INSERT INTO t\r\nVALUES (1)"), QStringLiteral("INSERT INTO t")},
        {"LF", QStringLiteral("SELECT 1 \nFROM t"), QStringLiteral("SELECT 1")},
        {"CR", QStringLiteral("SELECT 1\rFROM t"), QStringLiteral("SELECT 1")},
        {"blank lines first", QStringLiteral("\r\n\n  ERROR: x\nLINE 1: y"), QStringLiteral("ERROR: x")},
        {"one long line", huge, huge.left(SqlRun::kLineLength) + QStringLiteral("...")},
        {"as long as a status line shows", exact, exact},
        {"as long, then a line break", exact + QStringLiteral("\r\nb"), exact},
        {"a character cut in two", exact.left(SqlRun::kLineLength - 1) + pair,
         exact.left(SqlRun::kLineLength - 1) + QStringLiteral("...")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlRun::firstLine(c.text), c.line) << c.name;

    // The error pane's head names the statement in one short line; the engine's message, which may echo
    // the whole statement, follows in full.
    const QString message = QStringLiteral("near '") + huge + QStringLiteral("'\r\nat line 1");
    EXPECT_EQ(SqlRun::errorText(SqlRun::Outcome{false, 0, 1, huge, message, 0}, 1),
              QStringLiteral("Statement 1: ") + huge.left(SqlRun::kLineLength) + QStringLiteral("...\r\n") +
                  message);
    // A cancelled run has its own wording and no message from the engine. Only the part before the
    // first CR LF is compared.
    SqlRun::Outcome cancelled{false, 0, 2, huge, QString(), 0};
    cancelled.cancelled = true;
    EXPECT_EQ(SqlRun::errorText(cancelled, 2).section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("Cancelled at statement 2 of 2: ") + huge.left(SqlRun::kLineLength) +
                  QStringLiteral("..."));
}

} // namespace
