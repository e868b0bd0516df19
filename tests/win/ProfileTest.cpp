/*
 * Checks that private profile files are read and written by the rules Windows has for them. The
 * tests write a file's bytes, call GetPrivateProfileString or WritePrivateProfileString on it,
 * then compare the buffer with its NULs, the returned count or the raw bytes on disk. A null key
 * asks for a list of keys and a null section for a list of sections; in a write, a null value
 * removes the key and a null key removes the section.
 */
#include "Profile.h"

#include "TestSupport.h"

#include <QFile>

namespace {

class ProfileTest : public TempFolderTest
{
protected:
    // Replaces the whole file with the given bytes and returns its full path. The destructor of f
    // closes the file, so the bytes are on disk before the caller uses the path. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QByteArray readFile(const QString &file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Writes expected buffers with "|" for each NUL, since a C string would end at the first real
    // one. No expected text passed here may hold a "|" of its own.
    QString nul(const char *text) { return QString::fromUtf8(text).replace(u'|', QChar(0)); }
};

// Shared sample for the read tests. SQL_ is also the start of SQL_MSSQL, so a section must be
// matched by its whole name. The counts expected below depend on the exact lengths of these names.
const QByteArray dialect = "; dialect terms\r\n"
                           "[_Providers]\r\n"
                           "SQLOLEDB.1=MSSQL\r\n"
                           "  MSDAORA.1 = Oracle  \r\n"
                           "\r\n"
                           "[SQL_]\r\n"
                           "SF_ReservedNames=SELECT FROM WHERE\r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "NoValue\r\n"
                           "Dup=first\r\n"
                           "Dup=second\r\n"
                           "[SQL_MSSQL]\r\n"
                           "SV_ObjectsPro=select name from sys.objects\r\n";

TEST_F(ProfileTest, ListsSectionsAndKeysEachFollowedByANul)
{
    const QString file = writeFile(QStringLiteral("Sql.ini"), dialect);
    QString buf;
    // The count takes in the NUL after each name but not the extra one that ends the list: 10 + 1
    // + 4 + 1 + 9 + 1 = 26.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, QString(), buf, 1000, file), 26u);
    EXPECT_EQ(buf, nul("_Providers|SQL_|SQL_MSSQL||"));
    EXPECT_EQ(GetPrivateProfileString("_providers", nullptr, QString(), buf, 1000, file), 21u);
    EXPECT_EQ(buf, nul("SQLOLEDB.1|MSDAORA.1||"));
    EXPECT_EQ(GetPrivateProfileString("SQL_", nullptr, QString(), buf, 1000, file), 40u);
    // A list gives keys as they stand in the file: "NoValue" appears without having a value, and
    // "Dup" appears twice although a read by name finds only the first.
    EXPECT_EQ(buf, nul("SF_ReservedNames|Quoted|NoValue|Dup|Dup||"));
    EXPECT_EQ(GetPrivateProfileString("Missing", nullptr, QString(), buf, 1000, file), 0u);
    // An empty list is one NUL and a count of 0.
    EXPECT_EQ(buf, nul("|"));
    EXPECT_EQ(
        GetPrivateProfileString(nullptr, nullptr, QString(), buf, 1000, path(QStringLiteral("none.ini"))),
        0u);
}

TEST_F(ProfileTest, ReadsValuesAsWindowsDoes)
{
    const QString file = writeFile(QStringLiteral("Sql.ini"), dialect);
    struct Case
    {
        const char *section, *key, *defaultValue, *expected;
    } cases[] = {
        {"_Providers", "msdaora.1", "", "Oracle"}, // names ignore case, blanks around go
        {"SQL_", "Quoted", "", "  spaced  "},      // one pair of quotes is removed, the blanks inside stay
        {"SQL_", "NoValue", "dflt", "dflt"},       // a key without "=" has no value
        {"SQL_", "Dup", "", "first"},
        {"SQL_", "Missing", "default  ", "default"}, // the default loses its trailing blanks
        {"Missing", "Missing", "", ""},
    };
    for (const Case &c : cases) {
        QString buf;
        DWORD n =
            GetPrivateProfileString(c.section, c.key, QString::fromUtf8(c.defaultValue), buf, 1000, file);
        EXPECT_EQ(buf, QString::fromUtf8(c.expected) + QChar(0)) << c.key;
        // The count leaves out the closing NUL. Comparing it with strlen works because these texts
        // are ASCII, one byte to a character.
        EXPECT_EQ(n, DWORD(strlen(c.expected))) << c.key;
    }
    QString buf;
    // A file that does not exist gives the default, just as a missing key does.
    EXPECT_EQ(
        GetPrivateProfileString("1", "Login prompt", "2", buf, 1000, path(QStringLiteral("missing.conn"))),
        1u);
    EXPECT_EQ(buf, nul("2|"));
}

TEST_F(ProfileTest, ShortBuffersReturnTheWindowsCounts)
{
    const QString file = writeFile(QStringLiteral("Sql.ini"), dialect);
    QString buf;
    // A value that does not fit: size - 1 characters and size - 1.
    EXPECT_EQ(GetPrivateProfileString("_Providers", "SQLOLEDB.1", QString(), buf, 4, file), 3u);
    EXPECT_EQ(buf, nul("MSS|"));
    EXPECT_EQ(GetPrivateProfileString("_Providers", "SQLOLEDB.1", QString(), buf, 5, file), 4u);
    // Size 6 holds all of "MSSQL" and its NUL, yet the count is again size - 1. The count alone
    // cannot tell a value that just fits from one that was cut.
    EXPECT_EQ(GetPrivateProfileString("_Providers", "SQLOLEDB.1", QString(), buf, 6, file), 5u);
    EXPECT_EQ(buf, nul("MSSQL|"));
    EXPECT_EQ(GetPrivateProfileString("_Providers", "SQLOLEDB.1", QString(), buf, 1, file), 0u);
    EXPECT_EQ(GetPrivateProfileString("_Providers", "SQLOLEDB.1", QString(), buf, 0, file), 0u);
    EXPECT_EQ(GetPrivateProfileString("SQL_", "Missing", "toolong", buf, 4, file), 3u);
    // A list that does not fit: cut, two NULs, size - 2.
    EXPECT_EQ(GetPrivateProfileString("_Providers", nullptr, QString(), buf, 8, file), 6u);
    EXPECT_EQ(buf, nul("SQLOLE||"));
    // The whole list has 21 characters and needs one more NUL, so 22 is the smallest size that
    // holds it. At 21, two places go to the closing NULs and 19 characters remain, which cuts the
    // last name to "MSDAORA.".
    EXPECT_EQ(GetPrivateProfileString("_Providers", nullptr, QString(), buf, 21, file), 19u);
    EXPECT_EQ(buf, nul("SQLOLEDB.1|MSDAORA.||"));
    EXPECT_EQ(GetPrivateProfileString("_Providers", nullptr, QString(), buf, 22, file), 21u);
    EXPECT_EQ(buf, nul("SQLOLEDB.1|MSDAORA.1||"));
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, QString(), buf, 27, file), 26u);
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, QString(), buf, 26, file), 24u);

    // The dialect reader grows its buffer by 512 while the count reaches size - 2: a 1500-character
    // value needs a second read.
    const QString longValue(1500, u'x');
    ASSERT_TRUE(WritePrivateProfileString("SQL_", "Long", longValue, file));
    // A size of 1000 returns 999, which is past 998 and calls for a larger buffer. With 1512 the
    // count of 1500 stays below 1510, so the reader can stop.
    EXPECT_EQ(GetPrivateProfileString("SQL_", "Long", QString(), buf, 1000, file), 999u);
    EXPECT_EQ(GetPrivateProfileString("SQL_", "Long", QString(), buf, 1512, file), 1500u);
    EXPECT_EQ(buf, longValue + QChar(0));
}

TEST_F(ProfileTest, ReadsWindows1252FilesAndUtf8Files)
{
    // The bytes 80, 93 and 94 are the euro sign and curly quotes in Windows-1252 but control
    // characters in Latin-1, so this tells the two encodings apart. The other file is marked as
    // UTF-8 by its first three bytes.
    const QString ansi = writeFile(QStringLiteral("ansi.conn"), "[1]\r\nTitle=Caf\xe9 \x80 \x93q\x94\r\n");
    const QString utf8 =
        writeFile(QStringLiteral("utf8.conn"), "\xEF\xBB\xBF[1]\nTitle=Caf\xc3\xa9 \xe2\x82\xac\n");
    QString buf;
    GetPrivateProfileString("1", "Title", QString(), buf, 1000, ansi);
    EXPECT_EQ(buf, QStringLiteral("Café € “q”") + QChar(0));
    GetPrivateProfileString("1", "Title", QString(), buf, 1000, utf8);
    EXPECT_EQ(buf, QStringLiteral("Café €") + QChar(0));

    // Writing a Windows file turns it into UTF-8 and keeps its other texts and line ends.
    ASSERT_TRUE(WritePrivateProfileString("1", "Cursor", "3", ansi));
    EXPECT_EQ(readFile(ansi),
              QByteArray("[1]\r\nTitle=Caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9cq\xe2\x80\x9d\r\nCursor=3\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("1", "Cursor", "2", utf8));
    // The mark at the start is kept where there was one and, as the file above shows, not added
    // where there was none. The new line takes the line end the file already uses.
    EXPECT_EQ(readFile(utf8), QByteArray("\xEF\xBB\xBF[1]\nTitle=Caf\xc3\xa9 \xe2\x82\xac\nCursor=2\n"));
}

TEST_F(ProfileTest, WritesKeepTheRestOfTheFile)
{
    const QString file = path(QStringLiteral("Schema.ini"));
    ASSERT_TRUE(WritePrivateProfileString("sales.csv", "Format", "Delimited(;)", file));
    ASSERT_TRUE(WritePrivateProfileString("sales.csv", "Col1", "\"Customer Name\" Text Width 40", file));
    ASSERT_TRUE(WritePrivateProfileString("other.txt", "Format", "TabDelimited", file));
    // A file made from nothing gets plain line feeds, and a blank line is put before a second
    // section.
    EXPECT_EQ(readFile(file),
              QByteArray("[sales.csv]\nFormat=Delimited(;)\nCol1=\"Customer Name\" Text Width 40\n\n"
                         "[other.txt]\nFormat=TabDelimited\n"));

    // A value read back loses its enclosing quotes only when they enclose all of it.
    QString buf;
    GetPrivateProfileString("sales.csv", "Col1", QString(), buf, 512, file);
    EXPECT_EQ(buf, QStringLiteral("\"Customer Name\" Text Width 40") + QChar(0));

    // Puts a hand-written file in place of the generated one, to see which of its comments,
    // spacing and spelling survive the writes below.
    writeFile(QStringLiteral("Schema.ini"), "; made by hand\n[sales.csv]\nformat = CSVDelimited ; note\n"
                                            "ColNameHeader=True\n\n[other.txt]\nFormat=TabDelimited\n");
    // The existing key is found whatever its case and keeps its own spelling, "format". All after
    // the equals sign is replaced, the "; note" included.
    ASSERT_TRUE(WritePrivateProfileString("SALES.CSV", "FORMAT", "Delimited(;)", file));
    // A new key goes after the last key of its section, ahead of the blank line that parts it from
    // the next one.
    ASSERT_TRUE(WritePrivateProfileString("sales.csv", "CharacterSet", "ANSI", file));
    ASSERT_TRUE(WritePrivateProfileString("sales.csv", "ColNameHeader", nullptr, file));
    // Removing a key that is not there counts as success and changes nothing.
    ASSERT_TRUE(WritePrivateProfileString("sales.csv", "NotThere", nullptr, file));
    EXPECT_EQ(readFile(file),
              QByteArray("; made by hand\n[sales.csv]\nformat=Delimited(;)\nCharacterSet=ANSI\n\n"
                         "[other.txt]\nFormat=TabDelimited\n"));
    // The section goes together with the blank line after it, while the comment above it stays.
    ASSERT_TRUE(WritePrivateProfileString("sales.csv", nullptr, nullptr, file));
    EXPECT_EQ(readFile(file), QByteArray("; made by hand\n[other.txt]\nFormat=TabDelimited\n"));

    // A line break typed into a value cannot break the file into further keys or sections.
    ASSERT_TRUE(
        WritePrivateProfileString("1", "Connection", "Provider=SQLite;\r\n[evil]\nData Source=x", file));
    GetPrivateProfileString(nullptr, nullptr, QString(), buf, 1000, file);
    EXPECT_EQ(buf, nul("other.txt|1||"));
    GetPrivateProfileString("1", "Connection", QString(), buf, 1000, file);
    // Each line break becomes one space, whether it was a CR LF pair or a lone LF.
    EXPECT_EQ(buf, QStringLiteral("Provider=SQLite; [evil] Data Source=x") + QChar(0));

    EXPECT_FALSE(WritePrivateProfileString("1", "Title", "x", path(QStringLiteral("no/such/folder/a.conn"))));
    // Removing from a file that does not exist succeeds and must not create it.
    EXPECT_TRUE(WritePrivateProfileString("1", nullptr, nullptr, path(QStringLiteral("absent.conn"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("absent.conn"))));
}

} // namespace
