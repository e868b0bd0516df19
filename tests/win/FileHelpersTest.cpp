/*
 * Checks the helpers that split and join paths, list files by pattern, and read, change, rename
 * and delete files. The path cases work on strings alone, while the fixture cases create real
 * files in a temporary folder and compare what the helpers report about them. Steps inside a
 * fixture case build on one another: a rename or a new file sets up the state that the next
 * expectation reads, so their order matters.
 */
#include "FileHelpers.h"

#include "ComError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace {

class FileHelpersTest : public TempFolderTest
{
protected:
    // Leaves an empty file behind, closed when f goes out of scope. A failed ASSERT_TRUE leaves
    // only this function, not the test that called it.
    void touch(const QString &name)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST(FileNames, SplitWithoutTouchingTheDisk)
{
    struct Case
    {
        // Both kinds of slash split a path, and a trailing one is ignored. Only the last dot
        // starts the extension, so file.tar.gz gives "file.tar" and "gz".
        const char *path, *base, *name, *extension, *parent;
    } cases[] = {
        {"C:\\data\\nwind.mdb", "nwind", "nwind.mdb", "mdb", "C:\\data"},
        {"/home/u/Scripts/dbo/Orders.sql", "Orders", "Orders.sql", "sql", "/home/u/Scripts/dbo"},
        {"/home/u/My Scripts/", "My Scripts", "My Scripts", "", "/home/u"},
        {"/file.tar.gz", "file.tar", "file.tar.gz", "gz", "/"},
        {"plain", "plain", "plain", "", ""},
    };
    for (const Case &c : cases) {
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(GetBaseName(p), QString::fromUtf8(c.base)) << c.path;
        EXPECT_EQ(GetFileName(p), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(GetExtensionName(p), QString::fromUtf8(c.extension)) << c.path;
        EXPECT_EQ(GetParentFolderName(p), QString::fromUtf8(c.parent)) << c.path;
    }
    EXPECT_EQ(BuildPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(BuildPath(QStringLiteral("C:\\a\\"), QStringLiteral("b")), QStringLiteral("C:\\a\\b"));
    // Exactly one separator joins the parts: the slash ending "/a/" and the one starting "/b"
    // become a single one.
    EXPECT_EQ(BuildPath(QStringLiteral("/a/"), QStringLiteral("/b")), QStringLiteral("/a/b"));
    EXPECT_EQ(BuildPath(QString(), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(winPath(QStringLiteral("dir\\Schema.ini")), QStringLiteral("dir/Schema.ini"));
}

TEST_F(FileHelpersTest, ListsWithWildcards)
{
    for (const char *name : {"a.txt", "B.TXT", "c.csv", "noext", ".hidden", "01Export.cmd"})
        touch(QString::fromLatin1(name));
    QDir(folder()).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(listFiles(path(QStringLiteral("*.txt"))), (QStringList{"a.txt", "B.TXT"}));
    // "*.*" also takes "noext", which has no dot, but leaves out the hidden file and the folder
    // until the flags below ask for them.
    EXPECT_EQ(listFiles(path(QStringLiteral("*.*"))),
              (QStringList{"01Export.cmd", "a.txt", "B.TXT", "c.csv", "noext"}));
    EXPECT_EQ(listFiles(path(QStringLiteral("?.csv"))), (QStringList{"c.csv"}));
    EXPECT_EQ(listFiles(folder()), (QStringList{"01Export.cmd", "a.txt", "B.TXT", "c.csv", "noext"}));
    EXPECT_EQ(listFiles(folder() + QStringLiteral("\\*"), vbDirectory | vbHidden),
              (QStringList{".hidden", "01Export.cmd", "a.txt", "B.TXT", "c.csv", "noext", "sub"}));
    EXPECT_TRUE(listFiles(path(QStringLiteral("*.mdb"))).isEmpty());
    EXPECT_TRUE(wildcardMatch(QStringLiteral("*.DBF"), QStringLiteral("sales.dbf")));
    EXPECT_FALSE(wildcardMatch(QStringLiteral("*.db"), QStringLiteral("sales.dbf")));
    EXPECT_FALSE(
        wildcardMatch(QStringLiteral("a+b.txt"), QStringLiteral("aab.txt"))); // no regex leaks through
}

TEST_F(FileHelpersTest, AttributesRenameDeleteAndTempNames)
{
    touch(QStringLiteral("db.sqlite"));
    const QString file = path(QStringLiteral("db.sqlite"));
    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(folderExists(file));
    EXPECT_TRUE(folderExists(folder()));
    EXPECT_EQ(GetAttr(file), vbArchive);
    EXPECT_EQ(GetAttr(folder()), vbDirectory);
    ASSERT_TRUE(setReadOnly(file, true));
    EXPECT_TRUE(isReadOnly(file));
    EXPECT_EQ(GetAttr(file), vbArchive | vbReadOnly);
    ASSERT_TRUE(setReadOnly(file, false));
    EXPECT_FALSE(isReadOnly(file));
    EXPECT_THROW(GetAttr(path(QStringLiteral("missing"))), ComError);

    EXPECT_TRUE(renameFile(file, path(QStringLiteral("renamed.sqlite"))));
    // The source has moved away, so this rename fails for want of a file. It is created again
    // below so that the next failure can only come from the existing target.
    EXPECT_FALSE(renameFile(file, path(QStringLiteral("other.sqlite"))));
    touch(QStringLiteral("db.sqlite"));
    EXPECT_FALSE(renameFile(file, path(QStringLiteral("renamed.sqlite")))); // never overwrites

    const QString temp = GetTempFileName(folder(), QStringLiteral("sonx"));
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_TRUE(fileExists(temp));
    EXPECT_TRUE(GetFileName(temp).startsWith(QStringLiteral("son")));
    // The first name is already taken by a file on disk, so a second call has to find another.
    EXPECT_NE(GetTempFileName(folder(), QStringLiteral("son")), temp);
    EXPECT_TRUE(GetTempFileName(path(QStringLiteral("missing")), QStringLiteral("son")).isEmpty());
    EXPECT_TRUE(GetTempName().endsWith(QStringLiteral(".tmp")));

    Kill(path(QStringLiteral("*.sqlite")));
    EXPECT_FALSE(fileExists(path(QStringLiteral("renamed.sqlite"))));
    // The first Kill took both .sqlite files; a pattern that matches nothing raises an error.
    EXPECT_THROW(Kill(path(QStringLiteral("*.sqlite"))), ComError);
    EXPECT_TRUE(deleteFile(temp));
    EXPECT_FALSE(deleteFile(temp));
}

} // namespace
