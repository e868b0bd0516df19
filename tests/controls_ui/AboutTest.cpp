/*
 * Drives the about box against a throwaway registry and a recording program, so its texts, its
 * closing, its system information lookup and its link can be checked without reaching the real
 * desktop. The fixture points the registry variable at a fresh folder before each test and removes
 * the variable afterwards. Tests put registry values and scripts into that same folder, trigger
 * the box by mouse, key or direct call, and then read widgets, the scripted presenter's list of
 * questions or marker files.
 */
#include "Presenter.h"
#include "Registry.h"
#include "TestSupport.h"
#include "frmAbout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Looked up first: its PATH value names the program file itself.
const QString msinfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
// The fallback: its MSINFO value names only a folder, in which a file called MSINFO32.EXE is
// looked for.
const QString locationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// A registry of its own in a temporary folder, and a stand-in xdg-open first on PATH that writes what it
// was asked to open.
class AboutBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The variable belongs to the whole process, so it has to be set before a test touches the
        // registry and removed again in TearDown, or later tests would use a deleted folder.
        qputenv("SONDREL_REGISTRY_DIR", dir.filePath(QStringLiteral("registry")).toUtf8());
        m_opener = std::make_unique<StandInOpener>(dir.path());
    }
    void TearDown() override
    {
        // Released while the folder still exists; the folder itself goes only when the fixture
        // object is destroyed.
        m_opener.reset();
        qunsetenv("SONDREL_REGISTRY_DIR");
    }

    // A program that writes its arguments to `marker` in the test's folder.
    void writeScript(const QString &path, const QString &marker)
    {
        // `path` is used as given, while `marker` is a bare name placed in the test's folder.
        writeRecordingProgram(path, dir.filePath(marker));
    }

    // Whether the program wrote its marker within a few seconds.
    bool ran(const QString &marker) { return recorded(dir.filePath(marker)).has_value(); }

    QTemporaryDir dir;
    std::unique_ptr<StandInOpener> m_opener;
};

} // namespace

TEST_F(AboutBox, TextsComeFromTheVersionResource)
{
    const struct
    {
        // The prefix brings its own trailing blank; the rest of the caption is company, blank,
        // product, as in "About " + "fernquill" + " " + "Tb2".
        QString module, prefix, caption, product, company;
    } cases[] = {
        {"fTb2", "About ", "About fernquill Tb2", "Tb2", "fernquill"},
        {"Sondrel", "Über ", "Über fernquill Sondrel", "Sondrel", "fernquill"},
    };
    for (const auto &c : cases) {
        frmAbout about(c.module, c.prefix);
        about.Load();
        EXPECT_EQ(about.Caption(), c.caption);
        EXPECT_EQ(about.lblProduct->text(), c.product);
        EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version 0.1.0"));
        const VersionInfo &v = about.version();
        EXPECT_EQ(about.lblDisclaimer->text(), v.legalCopyright + QLatin1Char('\n') + v.legalTrademarks);
        // The comparison above takes both sides from the same resource, so it says nothing about
        // whether there is any text; this line does.
        EXPECT_FALSE(v.legalCopyright.isEmpty());
        EXPECT_EQ(about.lblX[0]->text(), c.company);
        EXPECT_EQ(about.lblWww->text(), v.webAddress);
        EXPECT_TRUE(v.webAddress.startsWith(QLatin1String("https://")));
    }
    // The library's own box is captioned with its own text 2503.
    std::unique_ptr<frmAbout> library(frmAbout::forLibrary());
    library->Load();
    EXPECT_EQ(library->Caption(), QStringLiteral("About fernquill Tb2"));
}

TEST_F(AboutBox, OkAndEscapeCloseTheBox)
{
    for (const bool escape : {false, true}) {
        // The box deletes itself after closing, so the test holds it through a QPointer, which
        // turns null once the object is gone.
        QPointer<frmAbout> about = frmAbout::forLibrary();
        about->Load();
        about->show();
        QApplication::setActiveWindow(about);
        if (escape)
            QTest::keyClick(about, Qt::Key_Escape);
        else
            QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        EXPECT_FALSE(about->isVisible()) << escape;
        // No event loop runs here, so a deletion requested with deleteLater would stay queued;
        // this delivers it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull()) << escape;
    }
}

TEST_F(AboutBox, WithoutASystemInformationProgramTheButtonSaysSo)
{
    ScopedScriptedPresenter script;
    // Three answers for the three attempts below: no registry entry at all, a path to a missing
    // file, and a folder without the program.
    script->answer(vbOK).answer(vbOK).answer(vbOK);
    frmAbout about(QStringLiteral("fTb2"), QStringLiteral("About "));
    about.Load();
    QTest::mouseClick(about.cmdSysInfo, Qt::LeftButton);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("Systeminformationen sind momentan nicht verfügbar"));
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("fernquill Tb2"));
    EXPECT_EQ(script->asked()[0].style, vbOKOnly);

    // A named program that cannot be started, and a folder without the program, end the same way.
    ASSERT_TRUE(regWriteString(HKEY_LOCAL_MACHINE, msinfoKey, QStringLiteral("PATH"),
                               dir.filePath(QStringLiteral("missing"))));
    about.StartSysInfo();
    // The first key has to go, or the next attempt would still start from its PATH value.
    ASSERT_TRUE(regDeleteTree(HKEY_LOCAL_MACHINE, msinfoKey));
    ASSERT_TRUE(regWriteString(HKEY_LOCAL_MACHINE, locationKey, QStringLiteral("MSINFO"), dir.path()));
    about.StartSysInfo();
    EXPECT_EQ(script->asked().size(), 3u);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(AboutBox, SystemInfoRunsWhatTheRegistryNames)
{
    ScopedScriptedPresenter script;
    frmAbout about(QStringLiteral("fTb2"), QStringLiteral("About "));
    about.Load();

    // The folder of the second key, holding the program under its name.
    writeScript(dir.filePath(QStringLiteral("MSINFO32.EXE")), QStringLiteral("byFolder"));
    ASSERT_TRUE(regWriteString(HKEY_LOCAL_MACHINE, locationKey, QStringLiteral("MSINFO"), dir.path()));
    about.StartSysInfo();
    // The program runs as a process of its own, so its marker may appear with a delay that ran()
    // waits out.
    EXPECT_TRUE(ran(QStringLiteral("byFolder")));

    // The program's own path comes first.
    const QString program = dir.filePath(QStringLiteral("sysinfo"));
    writeScript(program, QStringLiteral("byPath"));
    // The folder value written above stays in place, so both keys now lead to a program that can
    // run and only the order of the lookup decides.
    ASSERT_TRUE(regWriteString(HKEY_LOCAL_MACHINE, msinfoKey, QStringLiteral("PATH"), program));
    about.StartSysInfo();
    EXPECT_TRUE(ran(QStringLiteral("byPath")));
    // This holds only if reading the first marker also removed it; a file here would then mean
    // that the folder's program had run again.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("byFolder"))));
    EXPECT_TRUE(script->asked().empty());
}

TEST_F(AboutBox, TheLinkOpensTheMakersPage)
{
    frmAbout about(QStringLiteral("fTb2"), QStringLiteral("About "));
    about.Load();
    QTest::mouseClick(about.lblWww, Qt::LeftButton);
    EXPECT_EQ(m_opener->opened(), about.version().webAddress);
}

TEST_F(AboutBox, GetKeyValueReadsTextValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\fernquill\\Test"), 0,
                             KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegSetValueEx(key, QStringLiteral("WithNul"), REG_SZ, QStringLiteral("C:\\info"));
    // The size 13 is exactly the length of /usr/bin/info, so no terminating NUL is counted; the
    // text must come back without losing its last character.
    RegSetValueEx(key, QStringLiteral("WithoutNul"), REG_SZ, QStringLiteral("/usr/bin/info"), 13);
    // Expandable text is returned as stored: $HOME is not replaced.
    RegSetValueEx(key, QStringLiteral("Expand"), REG_EXPAND_SZ, QStringLiteral("$HOME/info"));
    RegSetValueEx(key, QStringLiteral("Empty"), REG_SZ, QString());
    // With "Fits" this marks the limit: 1023 characters are returned, 1024 count as not found, as
    // with a buffer of 1024 that keeps one place for the NUL.
    RegSetValueEx(key, QStringLiteral("Long"), REG_SZ, QString(1024, QLatin1Char('x')));
    RegSetValueEx(key, QStringLiteral("Fits"), REG_SZ, QString(1023, QLatin1Char('y')));
    // The explicit length 4 keeps the zero characters; without it the text would end after the
    // first one. Values that are not text count as not found.
    RegSetValueEx(key, QStringLiteral("Number"), REG_DWORD, QString::fromLatin1("\x05\0\0\0", 4));
    RegCloseKey(key);

    const struct
    {
        const char *keyName, *valueName;
        bool found;
        QString value;
    } cases[] = {
        {"SOFTWARE\\fernquill\\Test", "WithNul", true, "C:\\info"},
        {"SOFTWARE\\fernquill\\Test", "WithoutNul", true, "/usr/bin/info"},
        {"SOFTWARE\\fernquill\\Test", "Expand", true, "$HOME/info"},
        {"SOFTWARE\\fernquill\\Test", "Empty", true, ""},
        {"SOFTWARE\\fernquill\\Test", "Fits", true, QString(1023, QLatin1Char('y'))},
        {"SOFTWARE\\fernquill\\Test", "Long", false, ""},
        {"SOFTWARE\\fernquill\\Test", "Number", false, ""},
        {"SOFTWARE\\fernquill\\Test", "Missing", false, ""},
        {"SOFTWARE\\fernquill\\Nothing", "WithNul", false, ""},
    };
    for (const auto &c : cases) {
        // Prefilled to show that a failed read empties the output instead of leaving the old text
        // in it.
        QString value = QStringLiteral("left over");
        EXPECT_EQ(frmAbout::GetKeyValue(HKEY_LOCAL_MACHINE, QLatin1String(c.keyName),
                                        QLatin1String(c.valueName), value),
                  c.found)
            << c.valueName;
        EXPECT_EQ(value, c.value) << c.valueName;
    }
}
