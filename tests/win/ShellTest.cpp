#include "Shell.h"
#include "Help.h"
#include "Process.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {

// Puts a stand-in xdg-open first on PATH that writes its arguments to a file, so tests see what a
// desktop would have been asked to open.
class ShellTest : public TempFolderTest
{
protected:
    // The base class goes first because the opener is built from folder().
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_opener = std::make_unique<StandInOpener>(folder());
    }
    // Undoes SetUp in reverse, so the opener is destroyed before the base class tears down.
    void TearDown() override
    {
        m_opener.reset();
        TempFolderTest::TearDown();
    }

    // What the stand-in was last asked to open; empty when it was not started within a few seconds.
    QString opened() { return m_opener->opened(); }

    // Creates missing parent folders, so a name such as sql/command.htm works. A failed ASSERT
    // leaves only this helper, and the calling test carries on. The file is closed on return, so
    // its bytes are on disk for the next call.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        QDir().mkpath(QFileInfo(f).absolutePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private:
    std::unique_ptr<StandInOpener> m_opener;
};

TEST_F(ShellTest, OpensUrlsAndFilesWithTheDesktopHandler)
{
    EXPECT_TRUE(shellOpen(QStringLiteral("https://example.org/a b?x=1&y=2")));
    EXPECT_EQ(opened(), QStringLiteral("https://example.org/a b?x=1&y=2"));
    // A target with a leading dash would look like an option to xdg-open, so it arrives with ./ in
    // front. The semicolon and blanks come through unchanged as one argument.
    EXPECT_TRUE(shellOpen(QStringLiteral("-rf; rm x")));
    EXPECT_EQ(opened(), QStringLiteral("./-rf; rm x"));
    EXPECT_FALSE(shellOpen(QString()));
}

TEST_F(ShellTest, NothingToShowTheTargetWithIsReported)
{
    write(QStringLiteral("fSnHelp/index.html"), "<html></html>");
    const QString chm = path(QStringLiteral("fSnHelp.chm"));
    // xdg-open exits with 3 when the desktop has no program for the target (no browser), and there may be
    // no xdg-open at all.
    for (const QByteArray &script : {QByteArray("#!/bin/sh\nexit 3\n"), QByteArray()}) {
        QFile f(path(QStringLiteral("bin/xdg-open")));
        // The empty script stands for the second case, where the program is removed altogether.
        if (script.isEmpty()) {
            f.remove();
        } else {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(script);
            // Closing flushes the script, and Linux refuses to execute a file that is still open
            // for writing.
            f.close();
        }
        // With PATH cut down to this folder, no system xdg-open can step in after the removal. The
        // script still runs because it names /bin/sh by its full path.
        qputenv("PATH", path(QStringLiteral("bin")).toUtf8());
        EXPECT_FALSE(shellOpen(QStringLiteral("https://example.org/"))) << script.constData();
        // The index page exists, so the 0 comes from the failed opening and not from the page
        // lookup.
        EXPECT_EQ(HtmlHelp(0, chm, HH_DISPLAY_TOPIC, QString()), 0u) << script.constData();
    }
}

TEST_F(ShellTest, HelpTopicsOpenTheirPagesOrAreNotAvailable)
{
    write(QStringLiteral("fSnHelp/index.html"), "<html></html>");
    write(QStringLiteral("fSnHelp/Tip.htm"), "<html></html>");
    write(QStringLiteral("fSnHelp/sql/command.htm"), "<html></html>");
    // One line has blanks around the equals sign and the other has none; context 102 must resolve
    // despite them.
    write(QStringLiteral("fSnHelp/context.map"), "102 = sql/command.htm\n7=gone.htm\n");
    const QString chm = path(QStringLiteral("fSnHelp.chm"));
    const QString base = QDir(path(QStringLiteral("fSnHelp"))).absolutePath();

    EXPECT_EQ(helpPage(chm), base + QStringLiteral("/index.html"));
    EXPECT_EQ(helpPage(chm, QStringLiteral("Tip.htm")), base + QStringLiteral("/Tip.htm"));
    // The topic can also be part of the file name: the page follows "::/", and everything from ">"
    // on is dropped.
    EXPECT_EQ(helpPage(chm + QStringLiteral("::/Tip.htm>Tip")), base + QStringLiteral("/Tip.htm"));
    // The leading slash goes, the backslash becomes a slash, and "#run" is kept in the result
    // although the file on disk has no such suffix.
    EXPECT_EQ(helpPage(chm, QStringLiteral("/sql\\command.htm#run")),
              base + QStringLiteral("/sql/command.htm#run"));
    EXPECT_EQ(helpPage(chm, QString(), 102), base + QStringLiteral("/sql/command.htm"));
    EXPECT_EQ(helpPage(chm, QString(), 7), QString()); // mapped to a page that is not there
    EXPECT_EQ(helpPage(chm, QString(), 5), QString());
    EXPECT_EQ(helpPage(chm, QStringLiteral("missing.htm")), QString());
    // This path would lead back to the existing Tip.htm, so the empty result shows that climbing
    // out with ".." is itself refused.
    EXPECT_EQ(helpPage(chm, QStringLiteral("../fSnHelp/Tip.htm")), QString());
    EXPECT_EQ(helpPage(path(QStringLiteral("fTb2.chm"))), QString());

    EXPECT_NE(HtmlHelp(0, chm, HH_HELP_CONTEXT, DWORD(102)), 0u);
    EXPECT_EQ(opened(), QStringLiteral("file://") + base + QStringLiteral("/sql/command.htm"));
    EXPECT_NE(HtmlHelp(0, chm, HH_DISPLAY_TOPIC, QStringLiteral("Tip.htm#first")), 0u);
    EXPECT_EQ(opened(), QStringLiteral("file://") + base + QStringLiteral("/Tip.htm#first"));
    EXPECT_EQ(HtmlHelp(0, path(QStringLiteral("collection.col")), HH_DISPLAY_TOPIC, QStringLiteral("x.htm")),
              0u);
    EXPECT_EQ(HtmlHelp(0, chm, HH_CLOSE_ALL, DWORD(0)), 0u);
    EXPECT_TRUE(WinHelp(0, chm, HELP_CONTEXT, 102));
    EXPECT_EQ(opened(), QStringLiteral("file://") + base + QStringLiteral("/sql/command.htm"));
    EXPECT_FALSE(WinHelp(0, chm, HELP_CONTEXT, 5));
}

TEST_F(ShellTest, ShortcutIsADesktopEntry)
{
    // The folder "Quick Launch" is not created here, so createShortcut has to make it. The .lnk
    // ending is replaced by .desktop.
    const QString link = path(QStringLiteral("Quick Launch/fernquill Sondrel.lnk"));
    ASSERT_TRUE(createShortcut(link, QStringLiteral("/opt/fern quill/Sondrel"),
                               QStringLiteral("/opt/fern quill"), QStringLiteral("-r \"my file.conn\" 100%"),
                               QString(), 0, SW_SHOWNORMAL, QStringLiteral("Opens databases")));
    const QString entry = path(QStringLiteral("Quick Launch/fernquill Sondrel.desktop"));
    EXPECT_EQ(shortcutFileName(link), entry);
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Name is the link's file name without its ending. The program path is quoted for its blank,
    // and "100%" becomes "100%%" because a single percent sign starts a field code in Exec.
    EXPECT_EQ(
        QString::fromUtf8(f.readAll()),
        QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\nName=fernquill Sondrel\n"
                       "Comment=Opens databases\nExec=\"/opt/fern quill/Sondrel\" -r \"my file.conn\" 100%%\n"
                       "Path=/opt/fern quill\nTerminal=false\n"));
    EXPECT_TRUE(f.permissions() & QFile::ExeOwner);
    EXPECT_FALSE(createShortcut(link, QString()));
}

TEST_F(ShellTest, SpecialFolders)
{
    // The checks before the restore use EXPECT, which carries on after a failure, so the old value
    // is put back either way.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
    EXPECT_EQ(specialFolderPath(CSIDL_APPDATA), path(QStringLiteral("data")));
    qputenv("XDG_DATA_HOME", old);
    EXPECT_EQ(specialFolderPath(CSIDL_SONDREL_TEMP), QDir::tempPath());
    EXPECT_FALSE(specialFolderPath(CSIDL_DESKTOPDIRECTORY).isEmpty());
    EXPECT_TRUE(specialFolderPath(0x7777).isEmpty());
}

TEST(Process, SplitsCommandLinesAsWindowsProgramsDo)
{
    // Quotes may open in the middle of a word, so d"e f"g gives "de fg". An escaped quote is
    // literal, and a bare pair of quotes yields an empty argument.
    EXPECT_EQ(splitCommandLine(QStringLiteral("  prog  a \"b c\" d\"e f\"g \\\"q\\\" \"\"")),
              (QStringList{"prog", "a", "b c", "de fg", "\"q\"", ""}));
    // Backslashes are special only before a quote: the single ones stay, while the two at the end
    // become one and the quote still closes.
    EXPECT_EQ(splitCommandLine(QStringLiteral("C:\\dir\\x.exe \"C:\\my dir\\\\\"")),
              (QStringList{"C:\\dir\\x.exe", "C:\\my dir\\"}));
    EXPECT_TRUE(splitCommandLine(QStringLiteral("   ")).isEmpty());
}

TEST(Process, WaitsWhileTheEventLoopRuns)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    int code = -1;
    ASSERT_TRUE(runAndWait(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("sleep 0.3; exit 3")}, &code));
    EXPECT_EQ(code, 3);
    // A 10 ms timer could fire about 30 times in 0.3 seconds. Asking for more than 5 proves that
    // events were handled during the wait and leaves room for a slow machine.
    EXPECT_GT(ticks, 5);
    EXPECT_FALSE(runAndWait(QStringLiteral("/no/such/program"), {}));

    // The wait window's way: poll the process in short waits until it has ended.
    auto process = startCommandLine(QStringLiteral("/bin/sh -c \"sleep 0.2\""));
    ASSERT_TRUE(process);
    // 10 ms is far shorter than the child's 0.2 seconds, so false here means that it is still
    // running.
    EXPECT_FALSE(waitForProcess(process.get(), 10));
    QElapsedTimer clock;
    clock.start();
    // The clock bounds the polling, so a child that never ends fails the test after ten seconds
    // instead of hanging it.
    while (!waitForProcess(process.get(), 90))
        ASSERT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(startCommandLine(QStringLiteral("/no/such/program arg")));
    EXPECT_EQ(GetParentProcessId(), DWORD(getppid()));
    EXPECT_TRUE(topLevelWindowsOfProcess(GetParentProcessId()).isEmpty());
}

} // namespace
