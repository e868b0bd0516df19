// The command line, the file types and their verbs, the connection file and the recent-file list: the
// pieces of start-up and of opening files that need neither a window nor a server.

#include "Start.h"
#include "CFileTypes.h"
#include "ComError.h"
#include "Global.h"
#include "IsamFormats.h"
#include "Presenter.h"
#include "Profile.h"
#include "RecentFiles.h"
#include "Registry.h"
#include "TestSupport.h"
#include "frmConnProps.h"

#include <QDir>
#include <QFile>

namespace {

// An Empty variant gets a visible mark, so a line without words cannot be mistaken for one that
// holds an empty word.
QStringList texts(const std::vector<Variant> &words)
{
    QStringList out;
    for (const Variant &w : words)
        out << (w.isEmpty() ? QStringLiteral("<Empty>") : w.stringValue());
    return out;
}

// Words are parted by runs of blanks, and quotes keep a path together and are taken off. An empty
// line gives one Empty element rather than an empty list.
TEST(CommandLine, SplitsWordsAndQuotedPaths)
{
    const struct
    {
        QString text;
        QStringList words;
    } cases[] = {
        {QString(), {QStringLiteral("<Empty>")}},
        {QStringLiteral("-install"), {QStringLiteral("-install")}},
        {QStringLiteral("a  b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("-a \"/my files/x.mdb\""), {QStringLiteral("-a"), QStringLiteral("/my files/x.mdb")}},
        {QStringLiteral("\"one\" two"), {QStringLiteral("one"), QStringLiteral("two")}},
        // A quoted word whose closing quote is missing is not returned at all.
        {QStringLiteral("x \"open end"), {QStringLiteral("x")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(Start::SplitCommandLine(c.text)), c.words) << c.text.toStdString();
}

// -r gives None like a file name does: it is no start-up switch but belongs to the file list
// tested below.
TEST(CommandLine, SwitchesIgnoreCase)
{
    using S = Start::Switch;
    const struct
    {
        const char *first;
        S expected;
    } cases[] = {{"-install", S::Install}, {"-INSTALL", S::Install}, {"-Uninstall", S::Uninstall},
                 {"-a", S::Access},        {"-A", S::Access},        {"-showwindow", S::ShowWindow},
                 {"-r", S::None},          {"file.db", S::None}};
    for (const auto &c : cases)
        EXPECT_EQ(Start::FirstWordSwitch(Start::SplitCommandLine(QString::fromLatin1(c.first))), c.expected)
            << c.first;
    // The single Empty word of an empty line must count as no switch.
    EXPECT_EQ(Start::FirstWordSwitch(Start::SplitCommandLine(QString())), S::None);
}

// Files are counted first and then fetched by number, starting at 1. -r marks only the file right
// after it, so "-r a.db b.db" gives 1a.db and 0b.db. Other switches are passed over and not
// counted.
TEST(CommandLine, FileListWithReadOnlySwitches)
{
    const struct
    {
        QString text;
        QStringList files; // each with its attribute in front
    } cases[] = {
        {QStringLiteral("a.db"), {QStringLiteral("0a.db")}},
        {QStringLiteral("-r a.db b.db"), {QStringLiteral("1a.db"), QStringLiteral("0b.db")}},
        // Only a lower-case r counts, and a switch after the last file changes nothing.
        {QStringLiteral("-R a.db -r"), {QStringLiteral("0a.db")}},
        {QStringLiteral("-x \"/my dir/c.db\"  -r  \"d e.db\""),
         {QStringLiteral("0/my dir/c.db"), QStringLiteral("1d e.db")}},
        {QStringLiteral("-x -y"), {}},
    };
    for (const auto &c : cases) {
        QString text = c.text;
        const int n = Global::CountCommandLineFiles(text);
        QStringList got;
        for (int i = 1; i <= n; ++i) {
            // No expected attribute is -1, so a call that leaves its output untouched shows up
            // instead of passing for 0.
            int attribute = -1;
            QString file;
            Global::GetCommandLineFile(text, i, attribute, file);
            got << QString::number(attribute) + file;
        }
        EXPECT_EQ(got, c.files) << c.text.toStdString();
    }
}

// XDG_DATA_HOME points into the test folder, so the desktop entry and the MIME package that
// Install writes land there and not in the data folder of the user running the tests.
class FileTypesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
    }
    // The variable holds for the whole process and names a folder that goes with m_dir, so it must
    // not outlast the test.
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    // The command is the default value of the class's shell\verb\command key. When the key is
    // missing the text stays empty, and the uninstall test reads that as a verb that is gone.
    QString verbCommand(const QString &fileClass, const QString &verb)
    {
        QString out;
        regReadString(HKEY_CLASSES_ROOT,
                      fileClass + QStringLiteral("\\shell\\") + verb + QStringLiteral("\\command"), QString(),
                      out);
        return out;
    }
    std::unique_ptr<TestFolder> m_dir;
};

// No formats are registered here, so the list can hold only what CFileTypes brings itself.
TEST_F(FileTypesTest, WithoutFormatsOnlyTheBuiltInTypes)
{
    CFileTypes types;
    const QString filter = types.GetFilterListString(true, false, 0);
    // The list is made of pairs, a description and its pattern, each ended by a zero character,
    // with one more zero to close the list. After the split, descriptions stand at even positions
    // and patterns at odd ones.
    const QStringList parts = filter.split(QChar(0));
    EXPECT_EQ(parts.mid(0, 4), (QStringList{QStringLiteral("Database files"), QStringLiteral("*.mdb"),
                                            QStringLiteral("Access (*.mdb)"), QStringLiteral("*.mdb")}));
    EXPECT_TRUE(filter.endsWith(QString(2, QChar(0))));
}

TEST_F(FileTypesTest, FiltersMatchingAndFinding)
{
    // The formats, and the odd one after them, go into the registry before types is constructed,
    // so that it can find them.
    ASSERT_TRUE(ado::registerIsamFormats());
    // A format whose filter has no brackets adds no type.
    regWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats\\Odd"),
                   QStringLiteral("ImportFilter"), QStringLiteral("Odd files"));
    CFileTypes types;
    QStringList descriptions;
    for (const FileType &t : types.list(0))
        descriptions << t.strDescription;
    EXPECT_TRUE(descriptions.contains(QStringLiteral("SQLite (*.db;*.sqlite;*.sqlite3)")));
    EXPECT_FALSE(descriptions.contains(QStringLiteral("Odd files")));

    // A file of unknown type: every entry shows it, the first asks for the type.
    const QStringList parts =
        types.GetFilterListString(false, false, 0, QStringLiteral("*.xyz")).split(QChar(0));
    // The extra pattern is added to an entry's own after a semicolon. The first entry has none of
    // its own, so only ";*.xyz" is left; position 3 is the pattern of the second entry.
    EXPECT_EQ(parts.at(0), QStringLiteral("<<Please select DB type>>"));
    EXPECT_EQ(parts.at(1), QStringLiteral(";*.xyz"));
    EXPECT_TRUE(parts.at(3).endsWith(QLatin1String(";*.xyz")));

    // The returned text is dropped: the call counts only for what it leaves in types before the
    // indexes are looked up.
    types.GetFilterListString(true, true, 0);
    // The lookup is case-sensitive: SQLite is found while sqlite gives -1. Index 1 is the joint
    // entry "Database files" and 2 is conn, so a registered format has to come after 2.
    const int sqlite = types.FindFileType(QStringLiteral("SQLite"));
    const int text = types.FindFileType(QStringLiteral("Text"));
    EXPECT_GT(sqlite, 2);
    EXPECT_EQ(types.FindFileType(QStringLiteral("conn")), 2);
    EXPECT_EQ(types.FindFileType(QStringLiteral("sqlite")), -1);

    const struct
    {
        QString file;
        int filterIndex;
        bool matches;
        QString isam;
        QString fileAfter;
    } cases[] = {
        // "Database files" chosen: the name's pattern decides, case-insensitively.
        {QStringLiteral("/x/Shop.SQLITE"), 1, true, QStringLiteral("SQLite"),
         QStringLiteral("/x/Shop.SQLITE")},
        {QStringLiteral("/x/data.csv"), 1, true, QStringLiteral("Text"), QStringLiteral("/x/data.csv")},
        {QStringLiteral("/x/notes.xyz"), 1, false, QString(), QStringLiteral("/x/notes.xyz")},
        // A type chosen and a name without extension: the type's first extension is added.
        {QStringLiteral("/x/new"), sqlite, true, QStringLiteral("SQLite"), QStringLiteral("/x/new.db")},
        {QStringLiteral("/x/t"), text, true, QStringLiteral("Text"), QStringLiteral("/x/t.txt")},
    };
    for (const auto &c : cases) {
        // MatchFileType may add an extension to the name it is given, so each case works on a copy
        // that is compared afterwards.
        QString file = c.file;
        EXPECT_EQ(types.MatchFileType(file, c.filterIndex), c.matches) << c.file.toStdString();
        // A failed match must clear the current type as well: notes.xyz comes after data.csv and
        // may not still report Text.
        EXPECT_EQ(types.CurrentFileType().strIsam, c.isam) << c.file.toStdString();
        EXPECT_EQ(file, c.fileAfter);
    }
    // This checks the type left by the last case, Text, where each file is one table. A case added
    // after it would change what is tested here.
    EXPECT_TRUE(types.CurrentFileType().fOneTablePerFile);
}

// A normal start writes verbs for connFile alone. The class that already owns .db gets no shell
// key, .mdb is not registered, and no desktop entry appears.
TEST_F(FileTypesTest, NormalStartRegistersOnlyTheProgramsOwnType)
{
    ASSERT_TRUE(ado::registerIsamFormats());
    regWriteString(HKEY_CLASSES_ROOT, QStringLiteral(".db"), QString(), QStringLiteral("OtherDb"));
    CFileTypes types(CFileTypes::NormalStart);
    // The placeholder stands in quotes so that a path with blanks arrives as one word. The view
    // verb adds -r, the read-only switch of the command-line tests.
    EXPECT_TRUE(verbCommand(QStringLiteral("connFile"), QStringLiteral("Sondrel"))
                    .endsWith(QLatin1String(" \"%1\"")));
    EXPECT_TRUE(verbCommand(QStringLiteral("connFile"), QStringLiteral("SondrelView"))
                    .contains(QLatin1String(" -r ")));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, QStringLiteral("OtherDb\\shell")));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, QStringLiteral(".mdb")));
    EXPECT_FALSE(QFile::exists(CFileTypes::desktopEntryPath()));
}

// Installs, looks for the traces, uninstalls and looks again: the program's own entries must be
// gone, while those of another program stay.
TEST_F(FileTypesTest, InstallAndUninstall)
{
    ASSERT_TRUE(ado::registerIsamFormats());
    // Another program's class with its own icon: uninstalling must leave the icon alone.
    regWriteString(HKEY_CLASSES_ROOT, QStringLiteral(".csv"), QString(), QStringLiteral("OtherCsv"));
    regWriteString(HKEY_CLASSES_ROOT, QStringLiteral("OtherCsv\\DefaultIcon"), QString(),
                   QStringLiteral("/usr/bin/other,1"));
    // The constructor does the whole work for the mode it is given, so the temporary object can go
    // at once.
    CFileTypes(CFileTypes::Install);
    // -a is the switch that FirstWordSwitch reads as Access.
    EXPECT_TRUE(verbCommand(QStringLiteral("mdbFile"), QStringLiteral("SondrelXForward"))
                    .contains(QLatin1String(" -a ")));
    // Verbs are added to the class that .csv already names, OtherCsv, instead of putting a new
    // class in its place.
    EXPECT_FALSE(verbCommand(QStringLiteral("OtherCsv"), QStringLiteral("SondrelView")).isEmpty());
    EXPECT_FALSE(verbCommand(QStringLiteral("sqliteFile"), QStringLiteral("Sondrel")).isEmpty());
    QFile entry(CFileTypes::desktopEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("[Desktop Action View]")));
    EXPECT_TRUE(text.contains(QLatin1String("MimeType=application/x-sondrel-conn;")));
    entry.close();
    EXPECT_TRUE(QFile::exists(m_dir->filePath(QStringLiteral("data/mime/packages/fernquill-sondrel.xml"))));

    CFileTypes(CFileTypes::Uninstall);
    EXPECT_TRUE(verbCommand(QStringLiteral("mdbFile"), QStringLiteral("SondrelXForward")).isEmpty());
    EXPECT_TRUE(verbCommand(QStringLiteral("OtherCsv"), QStringLiteral("SondrelView")).isEmpty());
    EXPECT_TRUE(verbCommand(QStringLiteral("connFile"), QStringLiteral("Sondrel")).isEmpty());
    QString icon;
    EXPECT_TRUE(regReadString(HKEY_CLASSES_ROOT, QStringLiteral("OtherCsv\\DefaultIcon"), QString(), icon));
    // Only the verbs were added to OtherCsv, so its icon has to come through unchanged, while
    // mdbFile, which had no earlier owner here, must be left without one.
    EXPECT_EQ(icon, QStringLiteral("/usr/bin/other,1"));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, QStringLiteral("mdbFile\\DefaultIcon")));
    EXPECT_FALSE(QFile::exists(CFileTypes::desktopEntryPath()));
    EXPECT_FALSE(QFile::exists(m_dir->filePath(QStringLiteral("data/mime/packages/fernquill-sondrel.xml"))));
}

class ConnFileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = makeTestFolder(); }
    // Reading a connection file can switch the professional mode, which is global, so it is set
    // back for the tests that follow.
    void TearDown() override { Global::SetProfessional(false); }
    // props is an array of seven values: 0 is the file name, 1 the title, 2 the connection string
    // and 5 the professional mode as "0" or "1".
    QString item(const Variant &props, int i) { return props.arrayValue().at(i).stringValue(); }
    std::unique_ptr<TestFolder> m_dir;
};

// A missing file is no error: its name comes back at 0, followed by the defaults, with the
// professional mode off.
TEST_F(ConnFileTest, MissingFileReadsDefaults)
{
    const QString file = m_dir->filePath(QStringLiteral("none.conn"));
    const Variant props = frmConnProps::ReadConnProps(file);
    const QStringList expected{
        file, QString(), QString(), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0"), QString()};
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(item(props, i), expected.at(i)) << i;
}

TEST_F(ConnFileTest, WrittenWithoutPasswordAndReadBackWhole)
{
    const QString file = m_dir->filePath(QStringLiteral("pg.conn"));
    // Longer than the reader's first buffer of 1,000 characters.
    const QString longTitle = QString(1500, u'x') + QStringLiteral("end");
    SafeArray a(vbVariant, 0, 6);
    a.set(0, file);
    a.set(1, longTitle);
    a.set(2, QStringLiteral("Provider=PostgreSQL;Data Source=localhost;User ID=bob;Password=s3cret;"
                            "Initial Catalog=shop"));
    a.set(3, QStringLiteral("2"));
    a.set(4, QStringLiteral("3"));
    a.set(6, QStringLiteral("scripts"));
    Variant props(a);
    // Element 5 was left unset above, so the "1" read back below can come only from this mode.
    Global::SetProfessional(true);
    ASSERT_TRUE(frmConnProps::WriteConnProps(props));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the password would be found under whatever key it was
    // written.
    EXPECT_FALSE(f.readAll().contains("s3cret"));
    const Variant back = frmConnProps::ReadConnProps(file);
    EXPECT_EQ(item(back, 1), longTitle);
    // The attribute has to go with its name, not just its value, and the User ID beside it has to
    // stay.
    EXPECT_FALSE(item(back, 2).contains(QLatin1String("Password"), Qt::CaseInsensitive));
    EXPECT_TRUE(item(back, 2).contains(QLatin1String("User ID=bob")));
    // The program's professional mode is what the file keeps, and reading it switches the mode.
    EXPECT_EQ(item(back, 5), QStringLiteral("1"));
    EXPECT_EQ(item(back, 6), QStringLiteral("scripts"));
    EXPECT_TRUE(Global::IsProfessional());
}

// The password sits in a different place from row to row: as an attribute of its own, inside
// quoted Extended Properties, with blanks round its name, nested in OPTIONS, or in quotes around a
// semicolon. In {S3cr5;x}}y} neither the semicolon nor the doubled brace ends the value, so a cut
// made there would leave a piece of it behind.
TEST_F(ConnFileTest, NoPasswordReachesTheFileInAnyProvidersWords)
{
    // Each string gives a password (its text starts "S3cr") and an attribute that must stay.
    struct Case
    {
        const char *connection;
        // Shows that the removal ends where the password ends and does not take neighbouring
        // attributes along.
        const char *kept;
    } cases[] = {
        {"Provider=PostgreSQL;Data Source=h;User ID=u;Password=S3cr1", "User ID=u"},
        {"Provider=PostgreSQL;Data Source=h;sslpassword=S3cr2;sslmode=require", "sslmode=require"},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};SERVER=h;UID=u;PWD=S3cr3\"",
         "SERVER=h;UID=u"},
        {"Provider=MSDASQL;Extended Properties=\"DSN=d;UID=u;PASSWORD=S3cr4;PORT=3306\"", "PORT=3306"},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={MariaDB Unicode};UID=u;PWD={S3cr5;x}}y}\"", "UID=u"},
        {"Provider=MSDASQL;Extended Properties='DSN=d; pwd = S3cr6 ;UID=u'", "UID=u"},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={x};OPTIONS={UID=u;PWD=S3cr7}\"", "UID=u"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;Jet OLEDB:Database Password=S3cr8", "a.mdb"},
        {"Provider=MSDASQL;Data Source=d;User ID=u;Password=\"S3cr9;x\";Persist Security Info=True",
         "User ID=u"},
    };
    const QString file = m_dir->filePath(QStringLiteral("c.conn"));
    for (const Case &k : cases) {
        // Removing the last round's file keeps its contents from deciding this round.
        QFile::remove(file);
        SafeArray a(vbVariant, 0, 6);
        a.set(0, file);
        a.set(2, QString::fromUtf8(k.connection));
        Variant props(a);
        ASSERT_TRUE(frmConnProps::WriteConnProps(props)) << k.connection;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_FALSE(written.contains("S3cr")) << written.toStdString();
        // The attribute is looked for in the value read back, so the string must also still be
        // readable after the cut.
        EXPECT_TRUE(item(frmConnProps::ReadConnProps(file), 2).contains(QString::fromUtf8(k.kept)))
            << written.toStdString();
    }
    // A string without a password is written as it stands.
    const QString plain = QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={x};UID=u\"");
    EXPECT_EQ(ConnFile::withoutPassword(plain), plain);
    EXPECT_FALSE(ConnFile::carriesPassword(plain));
    // Row 2, counted from 0, has its password as PWD inside Extended Properties, where a look at
    // the outer attribute names alone would miss it.
    EXPECT_TRUE(ConnFile::carriesPassword(QString::fromUtf8(cases[2].connection)));
}

TEST_F(ConnFileTest, ValuesAreReadWholeUpToABound)
{
    const QString file = m_dir->filePath(QStringLiteral("long.conn"));
    // Exactly kMaxValueLength characters: three fewer x, then the three letters of "end", which
    // show that nothing was cut off.
    const QString longest = QString(ConnFile::kMaxValueLength - 3, u'x') + QStringLiteral("end");
    // Written straight to the file, past WriteConnProps, so that only the reader's limit is
    // tested.
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("1"), QStringLiteral("Title"), longest, file));
    EXPECT_EQ(item(frmConnProps::ReadConnProps(file), 1), longest);
    // A file that holds more than any connection needs is refused, naming the key.
    ASSERT_TRUE(WritePrivateProfileString(
        QStringLiteral("1"), QStringLiteral("Connection"),
        QStringLiteral("Provider=SQLite;Data Source=") + QString(ConnFile::kMaxValueLength, u'y'), file));
    // The provider text comes on top of kMaxValueLength letters, so the value is over the bound.
    // The reader has to throw, not return a shortened connection string.
    try {
        frmConnProps::ReadConnProps(file);
        // Reached only when nothing was thrown; without this line the test would then pass.
        ADD_FAILURE() << "the value was read";
    } catch (const ComError &e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("\"Connection\""))) << e.what();
    }
}

TEST_F(ConnFileTest, NoFileNameAsksAndCancelWritesNothing)
{
    SafeArray a(vbVariant, 0, 6);
    a.set(1, QStringLiteral("T"));
    Variant props(a);
    {
        ScopedScriptedPresenter script;
        script->answerCancel();
        EXPECT_FALSE(frmConnProps::WriteConnProps(props));
        // Zero answers left over proves that the question was asked, so the false above comes from
        // the cancel.
        EXPECT_EQ(script->unanswered(), 0);
    }
    // A name chosen without extension gets ".conn", also in a folder whose name has a point.
    ASSERT_TRUE(QDir(m_dir->path()).mkdir(QStringLiteral("v1.2")));
    for (const QString &name : {QStringLiteral("chosen"), QStringLiteral("v1.2/chosen")}) {
        SCOPED_TRACE(name.toStdString());
        // The round before stored its chosen name in props. Unless it is cleared, there is already
        // a file name and no question is due.
        props.arrayRef().set(0, QString());
        ScopedScriptedPresenter script;
        script->answerFile(m_dir->filePath(name));
        ASSERT_TRUE(frmConnProps::WriteConnProps(props));
        // The point in v1.2 belongs to the folder, so v1.2/chosen still has no extension and
        // becomes v1.2/chosen.conn. The caller gets the completed name back in props.
        EXPECT_EQ(props.arrayValue().at(0).stringValue(), m_dir->filePath(name + QStringLiteral(".conn")));
        EXPECT_TRUE(QFile::exists(m_dir->filePath(name + QStringLiteral(".conn"))));
    }
}

TEST(RecentFileList, MovesUpWithoutDoublingAndKeepsItsLength)
{
    auto dir = makeTestFolder();
    Settings::save(QStringLiteral("RecentCount"), QStringLiteral("3"));
    RecentFiles recent;
    recent.load();
    recent.add(QStringLiteral("/a.db"), 0, QStringLiteral("SQLite"));
    recent.add(QStringLiteral("/b.db"), 1, QStringLiteral("SQLite"));
    recent.add(QStringLiteral("/a.db"), 1, QStringLiteral("SQLite"));
    // Another case is another file.
    recent.add(QStringLiteral("/A.db"), 0, QString());
    recent.add(QStringLiteral("/c.db"), 0, QStringLiteral("conn"));
    // The tag is the attribute followed by the type, so "/a.db|1SQLite" shows that the second add
    // also replaced the attribute 0 of the first.
    auto paths = [&recent] {
        QStringList out;
        for (const RecentEntry &e : recent.entries())
            out << e.path + u'|' + e.tag;
        return out;
    };
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("/c.db|0conn"), QStringLiteral("/A.db|0"),
                                    QStringLiteral("/a.db|1SQLite")}));
    recent.save();
    // A second object has to load the entries from where save put them, so the first one's memory
    // cannot answer for it.
    RecentFiles again;
    again.load();
    EXPECT_EQ(again.entries().size(), 3u);
    EXPECT_EQ(again.entries().front().path, QStringLiteral("/c.db"));

    // A count of 0 turns the list off: add keeps nothing, and the setting must stay 0 and not fall
    // back to a default.
    Settings::save(QStringLiteral("RecentCount"), QStringLiteral("0"));
    RecentFiles none;
    none.load();
    none.add(QStringLiteral("/x.db"), 0, QString());
    EXPECT_TRUE(none.entries().empty());
    EXPECT_EQ(Settings::get(QStringLiteral("RecentCount")), QStringLiteral("0"));
}

TEST(AccessSwitch, SaysNoAccessIsInstalled)
{
    auto dir = makeTestFolder();
    const struct
    {
        QStringList words;
        QString message; // how the message begins
        int icon;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("-a"), QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb")},
         QStringLiteral("No application installed to handle this Access 97 file"),
         vbExclamation,
         0},
        // Without a file the provider's own error is shown.
        {{QStringLiteral("-A")}, QString(), vbCritical, 1},
    };
    for (const auto &c : cases) {
        std::vector<Variant> words;
        for (const QString &w : c.words)
            words.emplace_back(w);
        ScopedScriptedPresenter script;
        // The answer is queued beforehand because RunSwitch shows its message before it returns.
        script->answer(vbOK);
        EXPECT_EQ(Start::RunSwitch(Start::FirstWordSwitch(words), words), c.exitCode);
        // Fatal, because front() on an empty list below would be undefined behaviour.
        ASSERT_EQ(script->asked().size(), 1u) << c.words.join(u' ').toStdString();
        // For the case without a file the expected beginning is empty and matches whatever the
        // prompt says, so there the next check, that the prompt is not empty, does the work.
        EXPECT_TRUE(script->asked().front().prompt.startsWith(c.message));
        EXPECT_FALSE(script->asked().front().prompt.isEmpty());
        EXPECT_EQ(script->lastMessage().icon(), c.icon);
    }
}

} // namespace
