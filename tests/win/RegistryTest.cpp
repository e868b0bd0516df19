/*
 * Checks a registry kept in text files: registry.reg for the user's keys and machine.reg for the
 * machine's, in the folder named by SONDREL_REGISTRY_DIR. The tests go through both the handle
 * calls (RegOpenKeyEx and its relatives) and the short helpers such as regReadString, then look at
 * the result by reading again, by another process or in the file itself. What a process holds in
 * memory can hide what is on disk, so reopen() stands between a write and a read that must come
 * from the file. The last test covers the settings functions, which store their values under a
 * fixed key of the user's part.
 */
#include "Registry.h"

#include "ComError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class RegistryTest : public TempFolderTest
{
protected:
    // Forces the next call to read the file again, as a new process would.
    void reopen()
    {
        qputenv("SONDREL_REGISTRY_DIR", path(QStringLiteral("elsewhere")).toUtf8());
        QString ignored;
        // The result does not matter, but the call must come between the two changes of the
        // variable. Without it the folder would be switched and switched back with no registry
        // call to notice, and the store in memory would stay.
        regReadString(HKEY_CURRENT_USER, QStringLiteral("x"), QString(), ignored);
        qputenv("SONDREL_REGISTRY_DIR", folder().toUtf8());
    }

    // Runs work in a forked copy of this process and returns its exit code, or -1 if a signal
    // ended it. The child has its own copy of memory, so whatever it assigns to captured variables
    // is lost to the parent; only the exit code and the files carry results back. It leaves
    // through _exit, so the rest of the test and the exit handlers do not run twice.
    template<typename F> int inChild(F work)
    {
        pid_t pid = fork();
        if (pid == 0)
            _exit(work());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(RegistryTest, ValuesSurviveAReopenAndAnotherProcessSeesThem)
{
    const QString key = QStringLiteral("Software\\fernquill\\Test");
    // The text holds quotes, a backslash and a letter outside ASCII, all of which must come back
    // unchanged from a format that itself uses quotes and backslashes.
    ASSERT_TRUE(
        regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), QStringLiteral("Wert \"ä\" \\ ok")));
    // An empty value name means the key's default value, which is stored apart from the named
    // ones.
    ASSERT_TRUE(regWriteString(HKEY_CURRENT_USER, key, QString(), QStringLiteral("default")));
    ASSERT_TRUE(regWriteDword(HKEY_CURRENT_USER, key, QStringLiteral("Count"), 0x12345678));
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    ASSERT_TRUE(
        regWriteBinary(HKEY_CURRENT_USER, key, QStringLiteral("Flag"), QByteArray("\x01\x00\xff", 3)));
    // The file is made of lines, so a value with a line break in it must be stored in a form that
    // does not split its entry.
    ASSERT_TRUE(regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Lines"), QStringLiteral("a\r\nb")));
    reopen();

    QString s;
    DWORD n = 0;
    QByteArray b;
    // Key and value names are found whatever their case; the write used other letters for both.
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\FERNQUILL\\test"),
                              QStringLiteral("name"), s));
    EXPECT_EQ(s, QStringLiteral("Wert \"ä\" \\ ok"));
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, key, QString(), s));
    EXPECT_EQ(s, QStringLiteral("default"));
    EXPECT_TRUE(regReadDword(HKEY_CURRENT_USER, key, QStringLiteral("Count"), n));
    EXPECT_EQ(n, 0x12345678u);
    EXPECT_TRUE(regReadBinary(HKEY_CURRENT_USER, key, QStringLiteral("Flag"), b));
    EXPECT_EQ(b, QByteArray("\x01\x00\xff", 3));
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Lines"), s));
    EXPECT_EQ(s, QStringLiteral("a\r\nb"));

    // A change made by another process is seen by the next call here, and ours by it.
    int code = inChild([&] {
        QString seen;
        regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), seen);
        regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("FromChild"), QStringLiteral("yes"));
        return seen.startsWith(QStringLiteral("Wert")) ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("FromChild"), s));
    EXPECT_EQ(s, QStringLiteral("yes"));
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), s));
}

// A store left alone for a while is read once and then trusted while its file stays the same; another
// program's change of the same size, with the file's modification time put back, is still seen at the next
// call, whether it wrote the file in place or put another file in its place.
TEST_F(RegistryTest, AStoreLeftAloneIsReadOnceAndAnotherProgramsChangeIsStillSeen)
{
    const QString key = QStringLiteral("Software\\fernquill\\Settled");
    const QString file = path(QStringLiteral("registry.reg"));
    struct Case
    {
        const char *what;
        bool inPlace;
        const char *value;
    };
    // All values have three letters, so the file keeps its size and neither size nor modification
    // time gives the change away.
    const Case cases[] = {{"written in place", true, "two"}, {"replaced by another file", false, "six"}};
    ASSERT_TRUE(regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), QStringLiteral("one")));
    QString before = QStringLiteral("one");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Left alone for longer than a write may hide within the file system's time stamps.
        sleep(4);
        QString s;
        ASSERT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), s));
        ASSERT_EQ(s, before);
        // The repeated read gives the store the chance to answer from memory, which is the state
        // the change below has to break through.
        ASSERT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), s));
        struct stat old
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &old), 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        // The quotes are part of the search so that only the value's text is replaced, not the
        // same letters inside a name.
        text.replace('"' + before.toUtf8() + '"', QByteArray("\"") + c.value + '"');
        const QString target = c.inPlace ? file : path(QStringLiteral("other.reg"));
        QFile out(target);
        // ReadWrite opens the existing file without cutting it, so the in-place case changes the
        // same file from its start. WriteOnly would empty it first. For the other case this
        // creates the new file.
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_EQ(out.write(text), text.size());
        out.close();
        // Puts back the access and modification times. The file system's own change time cannot be
        // set this way, and a renamed file also has another inode, so traces of the change remain.
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
        if (!c.inPlace) {
            // The new file lies in the same folder, so the rename swaps it in as one step and
            // readers find either the old file or the new one.
            ASSERT_EQ(::rename(QFile::encodeName(target).constData(), QFile::encodeName(file).constData()),
                      0);
        }
        ASSERT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), s));
        EXPECT_EQ(s, QLatin1String(c.value));
        before = QLatin1String(c.value);
    }
}

// A value written again as the store holds it leaves the file as it is (a start writes the values it relies
// on each time, and replacing the file for each cost the start its time); any difference still reaches the
// file: the text, the type, or the data of a binary value.
TEST_F(RegistryTest, AValueWrittenAgainLeavesTheFileAloneAndAChangedOneReachesIt)
{
    const QString key = QStringLiteral("Software\\fernquill\\Again");
    ASSERT_TRUE(regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), QStringLiteral("one")));
    ASSERT_TRUE(regWriteDword(HKEY_CURRENT_USER, key, QStringLiteral("Count"), 7));
    ASSERT_TRUE(regWriteBinary(HKEY_CURRENT_USER, key, QStringLiteral("Flag"), QByteArray("\x01", 1)));
    const QString file = path(QStringLiteral("registry.reg"));
    // The file is replaced, never written in place, when the store changes.
    const auto inode = [&] {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // Writes "Name" with a chosen type through the handle calls, since regWriteString takes no
    // type.
    const auto setType = [&](DWORD type, const QString &text) {
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS)
            return false;
        const bool ok = RegSetValueEx(h, QStringLiteral("Name"), type, text) == ERROR_SUCCESS;
        RegCloseKey(h);
        return ok;
    };
    struct Case
    {
        const char *what;
        std::function<bool()> write;
        bool rewrites;
    };
    // The order matters, because each row starts from what the rows before it left. The type
    // change writes "two", the text stored just before, so the type is the only difference. The
    // first four rows repeat the starting values and must leave the file alone.
    const Case cases[] = {
        {"the same text",
         [&] {
             return regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), QStringLiteral("one"));
         },
         false},
        {"the same text under the name in other letters",
         [&] {
             return regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("NAME"), QStringLiteral("one"));
         },
         false},
        {"the same number", [&] { return regWriteDword(HKEY_CURRENT_USER, key, QStringLiteral("Count"), 7); },
         false},
        {"the same bytes",
         [&] {
             return regWriteBinary(HKEY_CURRENT_USER, key, QStringLiteral("Flag"), QByteArray("\x01", 1));
         },
         false},
        {"another text",
         [&] {
             return regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), QStringLiteral("two"));
         },
         true},
        {"the same text as another type", [&] { return setType(REG_EXPAND_SZ, QStringLiteral("two")); },
         true},
        {"another number", [&] { return regWriteDword(HKEY_CURRENT_USER, key, QStringLiteral("Count"), 8); },
         true},
        {"other bytes",
         [&] {
             // One zero byte, with its length given so that it is not taken for empty data. It has
             // the same length as the byte it replaces, so comparing sizes would not be enough.
             return regWriteBinary(HKEY_CURRENT_USER, key, QStringLiteral("Flag"), QByteArray("\x00", 1));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ino_t before = inode();
        ASSERT_NE(before, ino_t(0));
        EXPECT_TRUE(c.write());
        // Both directions are checked: a needless replacement fails just as a missing one does.
        EXPECT_EQ(inode() != before, c.rewrites);
    }
    reopen();
    QString s;
    DWORD type = 0;
    DWORD n = 0;
    QByteArray b;
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &h), ERROR_SUCCESS);
    // With no place for data or size, the call reports the type alone. The type must have survived
    // in the file, as the store was reopened just before.
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("Name"), &type, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Name"), s));
    EXPECT_EQ(s, QStringLiteral("two"));
    EXPECT_TRUE(regReadDword(HKEY_CURRENT_USER, key, QStringLiteral("Count"), n));
    EXPECT_EQ(n, 8u);
    EXPECT_TRUE(regReadBinary(HKEY_CURRENT_USER, key, QStringLiteral("Flag"), b));
    EXPECT_EQ(b, QByteArray("\x00", 1));
}

TEST_F(RegistryTest, EnumeratesSubkeysByNameAndValuesInOrderOfCreation)
{
    HKEY h = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                             QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats"), 0, KEY_ALL_ACCESS,
                             &h, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Created out of order on purpose, so that the sorted result below cannot come from the order
    // of creation.
    for (const char *name : {"dBASE IV", "Paradox 5.x", "Excel 8.0", "Text", "dBASE III"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyEx(h, QString::fromLatin1(name), 0, KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
        RegCloseKey(sub);
    }
    for (const char *name : {"Zeta", "alpha", "Mid"})
        ASSERT_EQ(RegSetValueEx(h, QString::fromLatin1(name), REG_SZ, QStringLiteral("v")), ERROR_SUCCESS);
    RegCloseKey(h);
    // The order of keys and values has to hold after a reading of the file, not just in the memory
    // of the process that created them.
    reopen();

    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats"),
                           0, KEY_READ, &h),
              ERROR_SUCCESS);
    QStringList keys;
    QString name;
    DWORD size = 100;
    // The call overwrites size with the length of the name it found, so size is set back to 100
    // before every call. Otherwise a short name would leave too little room for a longer one after
    // it.
    for (DWORD i = 0; (size = 100, RegEnumKeyEx(h, i, &name, &size)) == ERROR_SUCCESS; ++i) {
        EXPECT_EQ(size, DWORD(name.size()));
        keys << name;
    }
    // Sorting ignores case: by character code both dBASE names would come last, because small
    // letters follow capitals.
    EXPECT_EQ(keys, (QStringList{"dBASE III", "dBASE IV", "Excel 8.0", "Paradox 5.x", "Text"}));
    size = 100;
    // Five subkeys have the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(RegEnumKeyEx(h, 5, &name, &size), ERROR_NO_MORE_ITEMS);
    size = 4; // "Excel 8.0" and its NUL need 10
    EXPECT_EQ(RegEnumKeyEx(h, 2, &name, &size), ERROR_MORE_DATA);

    QStringList values;
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = 100, type = 0, dataSize = 10;
        QString data;
        // Any error ends the loop, not only the end of the list; a loop that stopped early shows
        // up as missing names in the comparison below.
        if (RegEnumValue(h, i, &name, &nameSize, &type, &data, &dataSize) != ERROR_SUCCESS)
            break;
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(dataSize, 2u); // "v" and its NUL
        values << name;
    }
    // Unlike subkeys, values are not sorted: "Zeta" was set first and stays first.
    EXPECT_EQ(values, (QStringList{"Zeta", "alpha", "Mid"}));
    RegCloseKey(h);
}

TEST_F(RegistryTest, QueryFollowsWindowsBufferAndMissingKeyRules)
{
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), 0,
                           0x2003F, &h),
              ERROR_FILE_NOT_FOUND);
    // Starts with a text so that the check below proves a failed read clears it instead of leaving
    // the old value.
    QString s = QStringLiteral("old");
    EXPECT_FALSE(regReadString(HKEY_LOCAL_MACHINE,
                               QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                               QStringLiteral("PATH"), s));
    EXPECT_TRUE(s.isEmpty());

    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, QStringLiteral("Software\\T"), 0, KEY_ALL_ACCESS, &h),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(h, QStringLiteral("WithNul"), REG_SZ, QStringLiteral("abcdef")), ERROR_SUCCESS);
    // The last argument stores exactly 6 characters, without a NUL. The line above gives no
    // length, and the NUL is stored too, which makes 7.
    ASSERT_EQ(RegSetValueEx(h, QStringLiteral("NoNul"), REG_SZ, QStringLiteral("abcdef"), 6), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    QString data = QStringLiteral("untouched");
    // Without a data buffer the call succeeds and only reports the size needed.
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("WithNul"), &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 7u);
    // One character too few for the text and its NUL. The call reports the size needed, 7, and
    // leaves the buffer alone instead of filling part of it.
    size = 6;
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("WithNul"), &type, &data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(data, QStringLiteral("untouched"));
    size = 1024;
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("WithNul"), &type, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(data, QStringLiteral("abcdef") + QChar(0));
    // Set back to the full room, as the call before replaced it with the size it found.
    size = 1024;
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("NoNul"), &type, &data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(data, QStringLiteral("abcdef"));
    // The helper gives the bare text even where no NUL was stored, while the direct call returns
    // the stored data as it is, with a NUL or without.
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\T"), QStringLiteral("NoNul"), s));
    EXPECT_EQ(s, QStringLiteral("abcdef"));
    EXPECT_EQ(RegQueryValueEx(h, QStringLiteral("Missing"), &type, &data, &size), ERROR_FILE_NOT_FOUND);

    // Deleting: a key with subkeys is refused, a tree goes whole, and a handle to a deleted key says so.
    HKEY child = nullptr;
    // Creates "A" along the way, so "A" has a subkey and cannot be deleted until "B" is gone.
    ASSERT_EQ(RegCreateKeyEx(h, QStringLiteral("A\\B"), 0, KEY_ALL_ACCESS, &child), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(h, QStringLiteral("A")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(h, QStringLiteral("A\\B")), ERROR_SUCCESS);
    // The handle outlives its key: using it gives an error of its own, different from that of a
    // missing value, and it still has to be closed.
    EXPECT_EQ(RegQueryValueEx(child, QStringLiteral("x"), &type, &data, &size), ERROR_KEY_DELETED);
    RegCloseKey(child);
    EXPECT_EQ(RegDeleteKey(h, QStringLiteral("A")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(h, QStringLiteral("A")), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(h, QStringLiteral("NoNul")), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(h, QStringLiteral("NoNul")), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
    // Closing makes the handle invalid, so a second close is reported as an error.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);

    EXPECT_TRUE(regDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\T")));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\T")));
    // Deleting a tree that is already gone gives false, so the result tells whether there was
    // something to delete.
    EXPECT_FALSE(regDeleteTree(HKEY_CURRENT_USER, QStringLiteral("Software\\T")));
}

TEST_F(RegistryTest, ClassesRootIsTheUsersClasses)
{
    // HKEY_CLASSES_ROOT is another way into Software\Classes of the user's keys. What is written
    // through one is read through the other, and a deletion through one shows in both.
    ASSERT_TRUE(regWriteString(HKEY_CLASSES_ROOT, QStringLiteral("fernquillTb2.tbv\\CLSID"), QString(),
                               QStringLiteral("{11198488-4C10-11D3-AF48-0080AD00724A}")));
    QString s;
    EXPECT_TRUE(regReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\fernquillTb2.tbv\\CLSID"),
                              QString(), s));
    EXPECT_EQ(s, QStringLiteral("{11198488-4C10-11D3-AF48-0080AD00724A}"));
    EXPECT_TRUE(regDeleteTree(HKEY_CLASSES_ROOT, QStringLiteral("fernquillTb2.tbv")));
    EXPECT_FALSE(regKeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\Classes\\fernquillTb2.tbv")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("registry.reg"))));
    // The write must have gone to the user's file alone; the machine's file is not even created.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("machine.reg"))));
}

TEST_F(RegistryTest, AHiveThatCannotBeWrittenRefusesChanges)
{
    // A folder where the machine file should be cannot be replaced by a file.
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("machine.reg")));
    HKEY h = nullptr;
    EXPECT_NE(RegCreateKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\X"), 0, KEY_ALL_ACCESS, &h),
              ERROR_SUCCESS);
    // A change that cannot be saved has to be reported as failed, by the helper as well as by the
    // handle call.
    EXPECT_FALSE(
        regWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\X"), QString(), QStringLiteral("v")));
    // A refused change must not linger in memory either, or this process would see a key that is
    // on no disk.
    EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\X")));
    // The user's hive is not affected.
    EXPECT_TRUE(
        regWriteString(HKEY_CURRENT_USER, QStringLiteral("Software\\X"), QString(), QStringLiteral("v")));
}

TEST_F(RegistryTest, ReadsRegeditTextWithContinuedLines)
{
    QFile f(path(QStringLiteral("machine.reg")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Text in the form regedit exports, written by hand so that the reader is tested without the
    // writer. It has CR LF line ends, a value continued after a backslash, a line that is no entry
    // and a section of another root.
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Jet\\4.0\\ISAM Formats\\dBASE IV]\r\n"
            "\"ImportFilter\"=\"dBASE IV (*.dbf)\"\r\n"
            "\"OneTablePerFile\"=hex:01\r\n"
            "\"Path\"=hex(2):25,00,54,00,\\\r\n"
            "  4d,00,50,00,25,00,00,00\r\n"
            "\"Size\"=dword:0000000a\r\n"
            "garbage line\r\n"
            "[HKEY_CURRENT_USER\\Ignored]\r\n"
            "\"x\"=\"y\"\r\n");
    // Closing writes out what QFile still buffers; the reads below would otherwise find an
    // incomplete file.
    f.close();
    QString s;
    QByteArray b;
    DWORD n = 0;
    const QString key = QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats\\dBASE IV");
    EXPECT_TRUE(regReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ImportFilter"), s));
    EXPECT_EQ(s, QStringLiteral("dBASE IV (*.dbf)"));
    EXPECT_TRUE(regReadBinary(HKEY_LOCAL_MACHINE, key, QStringLiteral("OneTablePerFile"), b));
    EXPECT_EQ(b, QByteArray("\x01"));
    EXPECT_TRUE(regReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Path"), s));
    // The two lines of hex join into six 16-bit units: five characters and a closing NUL, which
    // the read drops. The percent signs stay, so the variable is not expanded.
    EXPECT_EQ(s, QStringLiteral("%TMP%"));
    EXPECT_TRUE(regReadDword(HKEY_LOCAL_MACHINE, key, QStringLiteral("Size"), n));
    // The digits after "dword:" are hexadecimal, so 0000000a is 10.
    EXPECT_EQ(n, 10u);
    // A section of the user's root inside the machine's file does not become a key of the machine.
    EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Ignored")));
}

TEST_F(RegistryTest, ADamagedStoreLosesNothingWhenWritten)
{
    // A good section that goes into every damaged store, to show that the reader gets past the
    // damage. Its value has a letter outside ASCII, which would reveal a wrong encoding.
    const QByteArray keep = "[HKEY_CURRENT_USER\\Software\\Kept]\r\n\"Keep\"=\"m\xc3\xa9\"\r\n";
    // Turns UTF-8 text into UTF-16 with the low byte first, the order that the mark FF FE
    // announces. Without the mark, the reader has to recognise the encoding from the bytes.
    auto utf16 = [](const QByteArray &utf8, bool bom) {
        QByteArray out = bom ? QByteArray("\xFF\xFE") : QByteArray();
        for (QChar c : QString::fromUtf8(utf8)) {
            out += char(c.unicode() & 0xFF);
            out += char(c.unicode() >> 8);
        }
        return out;
    };
    const QByteArray header = "Windows Registry Editor Version 5.00\r\n\r\n";
    struct Case
    {
        const char *name;
        // The exact bytes put on disk. The garbage row gives its length of 16 because it starts
        // with a zero byte.
        QByteArray store;
        QByteArrayList keptLines; // lines that must still be in the store after a write
        bool copied;              // a copy of the store as it was is kept beside it
    } cases[] = {
        {"UTF-16 as regedit writes it", utf16(header + keep, true), {}, false},
        {"UTF-16 without a mark", utf16(header + keep, false), {}, false},
        {"section line without its bracket",
         header + "[HKEY_CURRENT_USER\\Software\\Broken\r\n\"Lost\"=\"no\"\r\n" + keep,
         {"[HKEY_CURRENT_USER\\Software\\Broken", "\"Lost\"=\"no\""},
         true},
        {"lines the reader does not know",
         header + keep + "\"Odd\"=weird:1\r\n; a comment\r\n[HKEY_CLASSES_ROOT\\.x]\r\n@=\"xFile\"\r\n",
         {"\"Odd\"=weird:1", "; a comment", "[HKEY_CLASSES_ROOT\\.x]", "@=\"xFile\""},
         true},
        {"garbage", QByteArray("\x00\xff\xfe garbage \x80\x81\r\n", 16) + keep, {}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Clears out the files of the case before, as a leftover copy would make the check for a
        // new one meaningless.
        for (const QString &f : QDir(folder()).entryList(QDir::Files))
            QFile::remove(path(f));
        // Drops the store of the previous case from memory, so that the next read takes the
        // damaged file.
        reopen();
        QFile f(path(QStringLiteral("registry.reg")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(k.store);
        f.close();

        QString s;
        EXPECT_TRUE(
            regReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Kept"), QStringLiteral("Keep"), s));
        EXPECT_EQ(s, QString::fromUtf8("m\xc3\xa9"));
        // Every start writes a setting.
        SaveSetting(QStringLiteral("fernquill"), QStringLiteral("fernquill Sondrel"),
                    QStringLiteral("MainWidth"), QStringLiteral("12000"));
        // Reads the file as just written, to prove that the kept value is on disk and not only
        // remembered.
        reopen();
        EXPECT_TRUE(
            regReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Kept"), QStringLiteral("Keep"), s));
        EXPECT_EQ(s, QString::fromUtf8("m\xc3\xa9"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Splitting at the line feed leaves a CR at the end of each line where there was one, so
        // the check below accepts a line with or without it.
        const QByteArrayList written = f.readAll().split('\n');
        f.close();
        for (const QByteArray &line : k.keptLines)
            EXPECT_TRUE(written.contains(line) || written.contains(line + '\r')) << line.toStdString();
        QFile copy(path(QStringLiteral("registry.reg.bak")));
        // A copy is expected just where the store held something the reader could not take in. A
        // UTF-16 file is understood in full and is converted without one.
        EXPECT_EQ(copy.exists(), k.copied);
        if (k.copied && copy.open(QIODevice::ReadOnly)) {
            // The copy has to match the damaged store byte for byte, not the cleaned-up text.
            EXPECT_EQ(copy.readAll(), k.store);
        }
        // The store as written reads back as it is: the next write keeps no second copy.
        SaveSetting(QStringLiteral("fernquill"), QStringLiteral("fernquill Sondrel"),
                    QStringLiteral("MainWidth"), QStringLiteral("12500"));
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("registry.reg.bak1"))));
    }
}

TEST_F(RegistryTest, KilledWriterLeavesTheLastCompleteFile)
{
    const QString key = QStringLiteral("Software\\Big");
    // Killed on every way out of the test, a failed assertion included.
    struct Child
    {
        pid_t pid;
        void stop()
        {
            // Only a real child is signalled. In the child itself pid is 0, and after a failed
            // fork it is -1, for which kill would address every process it may signal.
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            // Keeps the destructor from killing again after an explicit stop(), when the system
            // may have given the number to another process.
            pid = 0;
        }
        ~Child() { stop(); }
    } child{fork()};
    // The child stays in this loop until it is killed, so it does not run the checks below.
    if (child.pid == 0) {
        // Each round stores one large value made of a single repeated digit; a torn file would show
        // a mix or a short value.
        for (int round = 0;; ++round) {
            QString text(200000, QChar(u'0' + round % 10));
            regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Value"), text);
        }
    }
    // Let it write a few rounds, then kill it at whatever point it has reached. The parent reads while
    // the child writes: every file it sees must be whole.
    QString s;
    int complete = 0;
    // Waits for three whole reads, with 2000 tries and 5 ms after each as the limit, so a child
    // that writes nothing cannot hang the test. The reads need not be of three different rounds.
    for (int i = 0; i < 2000 && complete < 3; ++i) {
        if (regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Value"), s)) {
            ASSERT_EQ(s.size(), 200000);
            // Counting the first character finds a mix of two rounds, which the length alone would
            // not show.
            ASSERT_EQ(s.count(s[0]), 200000);
            ++complete;
        }
        usleep(5000);
    }
    ASSERT_EQ(complete, 3);
    // A little more time, so that the kill lands at an arbitrary point of a later round and not
    // right after a read.
    usleep(20000);
    child.stop();

    // Forgets what the parent read while the child was alive; the value below has to come from the
    // file the killed child left.
    reopen();
    ASSERT_TRUE(regReadString(HKEY_CURRENT_USER, key, QStringLiteral("Value"), s));
    ASSERT_EQ(s.size(), 200000);
    EXPECT_EQ(s.count(s[0]), 200000);
    // The lock left by the killed process does not stop the next writer.
    EXPECT_TRUE(regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("After"), QStringLiteral("ok")));

    // Nor does a lock file the writer was killed too early to fill in: it names no process.
    QFile empty(path(QStringLiteral("registry.reg.lock")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_TRUE(regWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Later"), QStringLiteral("ok")));
    // The writer takes over the empty lock file and removes it when done, so nothing is left to
    // hold up later writers.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("registry.reg.lock"))));
}

TEST_F(RegistryTest, SettingsStore)
{
    const QString app = QStringLiteral("fernquill"), section = QStringLiteral("fernquill Sondrel");
    // Nothing is stored yet, so the given default comes back.
    EXPECT_EQ(GetSetting(app, section, QStringLiteral("MainWidth"), QStringLiteral("11895")),
              QStringLiteral("11895"));
    SaveSetting(app, section, QStringLiteral("MainWidth"), QStringLiteral("12000"));
    SaveSetting(app, section, QStringLiteral("MainMaximized"), QStringLiteral("False"));
    SaveSetting(app, section, QStringLiteral("Recent0"), QStringLiteral("/data/a.sqlite"));
    // Writes the first setting again. It keeps its place with the new value, which is why three
    // settings are listed below and not four.
    SaveSetting(app, section, QStringLiteral("MainWidth"), QStringLiteral("13000"));
    EXPECT_EQ(GetSetting(app, section, QStringLiteral("mainwidth")), QStringLiteral("13000"));

    QString s;
    // Settings are ordinary values under this key of the user's part, so the registry calls can
    // read them too.
    EXPECT_TRUE(
        regReadString(HKEY_CURRENT_USER,
                      QStringLiteral("Software\\VB and VBA Program Settings\\fernquill\\fernquill Sondrel"),
                      QStringLiteral("Recent0"), s));
    auto all = GetAllSettings(app, section);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], std::make_pair(QStringLiteral("MainWidth"), QStringLiteral("13000")));
    EXPECT_EQ(all[2], std::make_pair(QStringLiteral("Recent0"), QStringLiteral("/data/a.sqlite")));
    EXPECT_TRUE(GetAllSettings(app, QStringLiteral("none")).isEmpty());

    DeleteSetting(app, section, QStringLiteral("Recent0"));
    EXPECT_EQ(GetSetting(app, section, QStringLiteral("Recent0"), QStringLiteral("gone")),
              QStringLiteral("gone"));
    // Written as try and catch because the error number has to be checked as well, which
    // EXPECT_THROW cannot do.
    try {
        DeleteSetting(app, section, QStringLiteral("Recent0"));
        ADD_FAILURE() << "deleting a missing setting must raise";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), 5);
    }
    // An empty application name is refused with an error; nothing is stored.
    EXPECT_THROW(SaveSetting(QString(), section, QStringLiteral("k"), QStringLiteral("v")), ComError);
    // With no setting named, the whole section goes; with no section named either, as below, the
    // application's key goes too.
    DeleteSetting(app, section);
    EXPECT_TRUE(GetAllSettings(app, section).isEmpty());
    DeleteSetting(app);
    EXPECT_FALSE(
        regKeyExists(HKEY_CURRENT_USER, QStringLiteral("Software\\VB and VBA Program Settings\\fernquill")));
}

} // namespace
