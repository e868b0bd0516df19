// The shared text and array helpers, image pairs, folder texts and object types.

#include "CConnection.h"
#include "COConnection.h"
#include "CTable.h"
#include "ComError.h"
#include "ConnProps.h"
#include "DataBases.h"
#include "Global.h"
#include "TestSupport.h"
#include "basForward.h"

#include <QFile>

using namespace Global;

namespace {

// Checks the shared text, array, key and file-header helpers by calling them directly, without a
// main window. Many tests walk a local table of inputs and expected results, and the value after
// << names the row that failed while the remaining rows still run. The others build up one list or
// array step by step, so their statements depend on the order they stand in. No test hands state
// to another; the test of Access headers is the one that writes files, in a test folder it makes
// for itself.
TEST(Images, OpenAndClosedPairs)
{
    struct Case
    {
        int closed, open;
    } pairs[] = {{3, 4}, {5, 6}, {7, 8}, {9, 10}, {12, 13}};
    for (const Case &c : pairs) {
        EXPECT_EQ(OpenImage(c.closed), c.open);
        EXPECT_EQ(ClosedImage(c.open), c.closed);
    }
    // Numbers outside the pairs pass through both functions. 11 lies between the pairs 9/10 and
    // 12/13, so neither odd and even nor one unbroken range decides what is a pair.
    for (int unchanged : {1, 2, 11, 14, 29}) {
        EXPECT_EQ(OpenImage(unchanged), unchanged);
        EXPECT_EQ(ClosedImage(unchanged), unchanged);
    }
    // An image already in the wanted state stays as it is: 4 does not move on to 5, so applying a
    // function twice does no harm.
    EXPECT_EQ(OpenImage(4), 4);
    EXPECT_EQ(ClosedImage(3), 3);
}

// The object type and the folder are two separate readings of one type text: "TABLE", "SYSTEM
// TABLE" and "LINK" are all otTable but have three folders. The numeric texts "2" and "3" mean
// procedure and function.
TEST(ObjectTypes, FromTypeTextAndTheirFolders)
{
    struct Case
    {
        const char *typeText;
        // Passed to FolderText alone. With the Jet provider "3" is still otFunction, but its
        // folder changes from "Functions" to "Procedures".
        const char *driver;
        int objectType;
        const char *folder;
    } cases[] = {
        {"TABLE", "", otTable, "Tables"},
        {"SYSTEM TABLE", "", otTable, "System Tables"},
        {"LINK", "", otTable, "Links"},
        {"VIEW", "", otView, "Views"},
        {"SYSTEM VIEW", "", otView, "System Views"},
        {"SYNONYM", "", otSynonym, "Synonyms"},
        {"PROCEDURE", "", otProcedure, "Procedures"},
        {"2", "", otProcedure, "Procedures"},
        {"3", "", otFunction, "Functions"},
        {"3", "Microsoft.Jet.OLEDB.4.0", otFunction, "Procedures"},
        {"FUNCTION", "", otFunction, "Functions"},
        {"SYSTEM FUNCTION", "", otFunction, "System Functions"},
        {"TRIGGER", "", otTrigger, "Triggers"},
        {"SEQUENCE", "", otSequence, "Sequences"},
        {"COMMAND TEXT", "", otCommand, "Command Texts"},
        {"PACKAGE", "", otContainer, "Packages"},
        {"*TYPE", "", otContainer, "Types"},
        {"PACKAGE BODY", "", otTable, "Package Bodys"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DataBases::ObjectTypeOf(QString::fromUtf8(c.typeText)), c.objectType) << c.typeText;
        EXPECT_EQ(DataBases::FolderText(QString::fromUtf8(c.typeText), QString::fromUtf8(c.driver)),
                  QString::fromUtf8(c.folder))
            << c.typeText << " " << c.driver;
    }
}

// Name and extension are independent of each other. Synonym, container, command and otOther have
// no name but still get the plain "sql" extension, while a sequence script has a name and yet no
// extension of its own.
TEST(ObjectTypes, NamesAndScriptExtensions)
{
    struct Case
    {
        int type;
        const char *name;
        const char *extension;
    } cases[] = {
        {otTable, "Table", "sql"},
        {otView, "View", "vw.sql"},
        {otSynonym, "", "sql"},
        {otSequence, "Sequence", "seq.sql"},
        {otSequenceScript, "Sequence Script", "sql"},
        {otProcedure, "Procedure", "prc.sql"},
        {otFunction, "Function", "fnc.sql"},
        {otPackage, "Package", "pi.sql"},
        {otPackageBody, "Package Body", "pb.sql"},
        {otTrigger, "Trigger", "trg.sql"},
        {otContainer, "", "sql"},
        {otCommand, "", "sql"},
        {otOther, "", "sql"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ObjectTypeName(c.type), QString::fromUtf8(c.name)) << c.type;
        EXPECT_EQ(scriptExtension(c.type), QString::fromUtf8(c.extension)) << c.type;
    }
}

// Comment characters are replaced one for one by blanks, so a position found in the result is
// valid in the original text too. "-- note" becomes seven blanks after the one already there. The
// line break ending a line comment stays, but breaks inside a block comment are blanked as well,
// and an unclosed block comment runs to the end of the text.
TEST(TextHelpers, NormalizeSqlBlanksComments)
{
    struct Case
    {
        const char *sql;
        const char *expected;
    } cases[] = {
        // A line comment ends at the line's end however the line ends; the next line is statement text.
        {"SELECT 1 -- note\r\nFROM t", "SELECT 1        \r\nFROM t"},
        {"SELECT 1 -- note\nFROM t", "SELECT 1        \nFROM t"},
        {"SELECT 1 -- note\rFROM t", "SELECT 1        \rFROM t"},
        {"-- a\n-- b\nSELECT 1 --", "    \n    \nSELECT 1   "},
        {"SELECT 1 -- note", "SELECT 1        "},
        {"a /* x\r\ny */ b", "a            b"},
        {"'--' x", "'     "}, // quotes are not looked at
        {"a /* open", "a        "},
    };
    for (const Case &c : cases) {
        const QString out = NormalizeSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.sql;
        // States the equal-length rule apart from the expected text, so a miscounted blank in the
        // table shows up as well.
        EXPECT_EQ(out.size(), QString::fromUtf8(c.sql).size()) << c.sql;
    }
}

// The result is the 1-based position just after the match, or 0 for none; case and leading blanks
// are ignored. In "  create   TABLE" two blanks, six letters and one blank make nine characters,
// hence 10, with the other two blanks left unread. "CREATE OR REPLACE " has 18 characters, hence
// 19.
TEST(TextHelpers, MatchWords)
{
    struct Case
    {
        const char *text;
        const char *pattern;
        int expected;
    } cases[] = {
        {"  create   TABLE", "CREATE ", 10},
        {"CREATE OR REPLACE VIEW", "CREATE OR REPLACE ", 19},
        {"ALTER TABLE", "CREATE ", 0},
        {"CREA", "CREATE ", 5}, // the text ended after exactly four characters
        {"CR", "CREATE ", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchWords(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)), c.expected) << c.text;
}

TEST(TextHelpers, CollectionNameAndAnyChar)
{
    // Each word gets one capital and the whole a plain "s", with no irregular plurals. Folder
    // texts such as "Package Bodys" have this same form.
    EXPECT_EQ(CollectionName(QStringLiteral("PACKAGE BODY")), QStringLiteral("Package Bodys"));
    EXPECT_EQ(CollectionName(QStringLiteral("TABLE")), QStringLiteral("Tables"));
    // Case is ignored here: the "L" finds the "l" of "Hello".
    EXPECT_TRUE(ContainsAnyChar(QStringLiteral("Hello"), QStringLiteral("xL")));
    EXPECT_FALSE(ContainsAnyChar(QStringLiteral("Hello"), QStringLiteral("xyz")));
    EXPECT_EQ(FirstRegExpMatch(QStringLiteral("abc 123 456"), QStringLiteral("[0-9]+")),
              QStringLiteral("123"));
    // Unlike ContainsAnyChar, the pattern match respects case, and no match gives an empty text.
    EXPECT_EQ(FirstRegExpMatch(QStringLiteral("ABC"), QStringLiteral("abc")), QString());
}

// Values differing only in case count as one. The list keeps its length, so b, A, a becomes an
// empty first entry, one of the two spellings of a, then b; a reader has to expect that empty
// entry.
TEST(ArrayHelpers, SortStringsKeepsEachValueOnce)
{
    QStringList s{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a")};
    SortStrings(s);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], QString());
    // Lowercased because the test leaves open whether "A" or "a" survives.
    EXPECT_EQ(s[1].toLower(), QStringLiteral("a"));
    EXPECT_EQ(s[2], QStringLiteral("b"));
}

// Without an index the value goes one past the upper bound, and the first one goes to 1. The
// return value is the index used.
TEST(ArrayHelpers, PutArrayItemWidensTheBounds)
{
    Variant a{SafeArray()};
    EXPECT_FALSE(IsArrayAllocated(a));
    EXPECT_EQ(PutArrayItem(a, Variant("x")), 1);
    EXPECT_EQ(a.arrayValue().lbound(), 1);
    EXPECT_EQ(a.arrayValue().ubound(), 1);
    EXPECT_EQ(PutArrayItem(a, Variant("y")), 2);
    // An explicit index beyond the bounds widens the array: the upper bound goes from 2 to 5,
    // leaving 3 and 4 without a value.
    EXPECT_EQ(PutArrayItem(a, Variant("z"), Variant(int32_t(5))), 5);
    // Widening works downwards too. The lower bound becomes 0, and the values at 1 and 2 keep
    // their indexes, as the checks below show.
    EXPECT_EQ(PutArrayItem(a, Variant("w"), Variant(int32_t(0))), 0);
    EXPECT_EQ(a.arrayValue().lbound(), 0);
    EXPECT_EQ(a.arrayValue().ubound(), 5);
    EXPECT_EQ(a.arrayValue().at(1), Variant("x"));
    EXPECT_EQ(a.arrayValue().at(2), Variant("y"));
    EXPECT_TRUE(IsArrayAllocated(a));
    EXPECT_FALSE(IsArrayAllocated(Variant("text")));
    Variant notArray("text");
    // 13 is the type mismatch error: a Variant holding text is not turned into an array.
    EXPECT_COM_ERROR(PutArrayItem(notArray, Variant(int32_t(1))), 13);
}

// Separators, wildcards, other reserved characters and the tab each become one underscore. Dots
// are replaced only when they are the whole name, since "." and ".." denote folders; in
// ".._.._etc_passwd" no separator is left for them to act on. An empty name becomes "_", so there
// is always a file name.
TEST(FileNames, ObjectNamesCannotLeaveTheirFolder)
{
    struct Case
    {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Orders.vw.sql", "Orders.vw.sql"},
        {"..", "__"},
        {".", "_"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"", "_"},
        {"tab\there", "tab_here"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

// Only the digits at the very end are split off: "a1b22" gives "a1b" and 22. A caption without
// such digits yields 0, and one of digits alone an empty stem.
TEST(CommandCaptions, TrailingNumberSplit)
{
    struct Case
    {
        const char *caption;
        const char *stem;
        qint64 number;
    } cases[] = {{"Command3", "Command", 3}, {"Query", "Query", 0}, {"7", "", 7}, {"a1b22", "a1b", 22}};
    for (const Case &c : cases) {
        QString stem;
        // Starts at a value no row expects, so the 0 for "Query" proves that the function wrote
        // it.
        qint64 n = -1;
        splitTrailingNumber(QString::fromUtf8(c.caption), stem, n);
        EXPECT_EQ(stem, QString::fromUtf8(c.stem)) << c.caption;
        EXPECT_EQ(n, c.number) << c.caption;
    }
}

TEST(ConnectionProperties, ItemsReadAsTextWhateverTheArrayHolds)
{
    // Items are indexes into this array. Those not set below stay Empty, which must read as empty
    // text just as Null does.
    SafeArray full(vbVariant, 0, 6);
    full.set(ConnFile::Title, QStringLiteral("Shop"));
    full.set(ConnFile::Cursor, int32_t(3));
    full.set(ConnFile::Script, Variant::null());
    SafeArray shortArray(vbVariant, 0, 1);
    shortArray.set(ConnFile::Title, QStringLiteral("Short"));
    struct Case
    {
        Variant props;
        ConnFile::Item item;
        QString expected;
    } cases[] = {
        {Variant(full), ConnFile::Title, QStringLiteral("Shop")},
        {Variant(full), ConnFile::Cursor, QStringLiteral("3")},
        {Variant(full), ConnFile::Script, QString()},   // Null
        {Variant(full), ConnFile::FileName, QString()}, // Empty
        {Variant(shortArray), ConnFile::Title, QStringLiteral("Short")},
        {Variant(shortArray), ConnFile::Script, QString()}, // beyond the array
        {Variant(QStringLiteral("not an array")), ConnFile::Title, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConnFile::item(c.props, c.item), c.expected) << int(c.item);
}

// The number comes from the connection's part of the key, however deep the child: the "Z3" below
// connection 12 does not count. Signs and leading zeros, which a plain integer conversion would
// accept, give 0. Connections are numbered from 1, so 0 can stand for no connection.
TEST(NodeKeys, TheConnectionNumberOfAKey)
{
    using namespace Global;
    const struct Case
    {
        QString key;
        int number;
    } cases[] = {
        {connectionKey(7), 7},
        {childKey(childKey(connectionKey(12), QStringLiteral("main")), QStringLiteral("Z3")), 12},
        {RootKey, 0},
        {QStringLiteral("Z"), 0},
        {QStringLiteral("Z0"), 0},
        {QStringLiteral("Z+4"), 0},
        {QStringLiteral("Z04"), 0},
        {QString(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connectionNumber(c.key), c.number) << qPrintable(c.key);
}

TEST(ConnectionArrays, NumbersAreNeverReused)
{
    ConnectionArray a;
    EXPECT_FALSE(a.isAllocated());
    EXPECT_EQ(AddConnection(a, nullptr), 1);
    // Clearing an entry keeps its place, so the next connection gets 2 and keys that carry the
    // number 1 cannot come to mean another connection.
    a.set(1, nullptr); // closed
    EXPECT_EQ(AddConnection(a, nullptr), 2);
    // 9 is the subscript out of range error, raised above the last number and for 0 alike.
    EXPECT_COM_ERROR(a.at(3), 9);
    EXPECT_COM_ERROR(a.at(0), 9);

    DialectArray d;
    EXPECT_EQ(d.find(1), nullptr);
    d.put(3, std::make_unique<COConnection>());
    EXPECT_EQ(d.ubound(), 3);
    // Number 2 lies below the upper bound but was never filled: find answers null, while at raises
    // error 9.
    EXPECT_EQ(d.find(2), nullptr);
    EXPECT_COM_ERROR(d.at(2), 9);
    // Filling a lower number afterwards neither shrinks the array nor drops the entry at 3.
    d.put(1, std::make_unique<COConnection>());
    EXPECT_EQ(d.ubound(), 3);
    EXPECT_NE(d.find(3), nullptr);
}

// The first 0x15 bytes of a file tell a Jet or ACE database and the engine that wrote it.
TEST(AccessFiles, EngineTypeFromTheHeader)
{
    // The signature starts at offset 4 and the version is the last byte, at 0x14. The 15-character
    // signatures fill offsets 4 to 18, so replacing them in place keeps the length. Cutting the
    // header to 0x14 bytes, as one row does, removes just the version byte.
    const auto header = [](const char *signature, char version) {
        QByteArray bytes(0x15, '\0');
        bytes.replace(4, qsizetype(strlen(signature)), signature);
        bytes[0x14] = version;
        return bytes;
    };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // Both are 0 when the file is not recognised; version bytes 0, 1 and 2 give engines 4, 5
        // and 6.
        int engine, access;
    } cases[] = {
        {"Jet 3", header("Standard Jet DB", 0), 4, 8},
        {"Jet 4", header("Standard Jet DB", 1), 5, 9},
        {"ACE", header("Standard ACE DB", 2), 6, 12},
        {"other signature", header("Standard XYZ DB", 1), 0, 0},
        {"too short", header("Standard Jet DB", 1).left(0x14), 0, 0},
        {"empty", QByteArray(), 0, 0},
    };
    const auto dir = makeTestFolder(QStringLiteral("access"));
    for (const Case &c : cases) {
        // Every row reuses this one file, so it is opened with Truncate; otherwise the shorter
        // rows would keep bytes of the row before.
        const QString path = dir->filePath(QStringLiteral("f.mdb"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing writes out the buffered bytes before the functions open the file by its path.
        f.close();
        EXPECT_EQ(basForward::JetEngineTypeOfFile(path), c.engine) << c.what;
        EXPECT_EQ(basForward::AccessVersionOfFile(path), c.access) << c.what;
    }
    // A file that does not exist reads as not recognised rather than raising an error.
    EXPECT_EQ(basForward::JetEngineTypeOfFile(dir->filePath(QStringLiteral("missing.mdb"))), 0);
}

} // namespace
