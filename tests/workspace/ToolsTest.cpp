// The main window's tools: the about box with the program's version resource, the wait window over an
// external program, and the "Menu" folder's entries run on the selected object.

#include "ExtMenus.h"
#include "Locale.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "frmAbout.h"
#include "frmWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace Global;

namespace {

// Finds the first visible top-level window of type T, or null. Hidden windows are passed over, so
// a window that was closed but not yet deleted counts as gone; the tests use that to check that
// nothing stays open.
template<typename T> T *topLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Runs `check` once a window of type T shows (from inside its modal loop).
template<typename T> void whenShown(std::function<void(T *)> check)
{
    // The caller is about to block in a modal window, whose own event loop still delivers timer
    // events. Polling every 20 ms therefore lets the check run while the blocked call has not yet
    // returned, so this must be set up before that call.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
        if (T *w = topLevel<T>()) {
            // Stopped before the check, which may run events itself and would otherwise be entered
            // a second time. The deletion is deferred because this code is running inside the
            // timer's own signal.
            timer->stop();
            timer->deleteLater();
            check(w);
        }
    });
    timer->start();
}

// Writes a shell script and returns its path, so it can be used inside a table or a call.
// setPermissions replaces the whole set of rights: the owner can read and write, and run it only
// if `executable` is true, while group and others get nothing.
QString writeScript(const QString &path, const QString &body, bool executable = true)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                     (executable ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
    return path;
}

using ToolsTest = MainWindowFixture;

// The about box blocks mnuAbout_Click until it is closed, so its texts are collected from inside
// by whenShown and compared after the call returns.
TEST_F(ToolsTest, AboutShowsTheProgramsVersionResourceModally)
{
    start(QString());
    // The caption is English in every language the program has texts in.
    for (const QLocale &locale : {enUS, deDE}) {
        SCOPED_TRACE(locale.name().toStdString());
        ScopedUserLocale user(locale);
        QStringList seen;
        whenShown<frmAbout>([&](frmAbout *about) {
            seen << about->Caption() << about->lblProduct->text() << about->lblVersion->text()
                 << about->lblDisclaimer->text() << (about->isModal() ? "modal" : "modeless");
            // Ends the modal loop; without it the menu handler below would not return.
            about->cmdOK->click();
        });
        m_main->mnuAbout_Click();
        // An ASSERT, because the lines after it index the list, which stays empty if the box never
        // showed.
        ASSERT_EQ(seen.size(), 5);
        EXPECT_EQ(seen[0], QStringLiteral("About fernquill Sondrel"));
        EXPECT_EQ(seen[1], QStringLiteral("Sondrel"));
        EXPECT_EQ(seen[2], QStringLiteral("Version 0.1.0"));
        EXPECT_TRUE(seen[3].startsWith(QStringLiteral("Copyright"))) << qPrintable(seen[3]);
        EXPECT_TRUE(seen[3].contains(u'\n'));
        EXPECT_EQ(seen[4], QStringLiteral("modal"));
        EXPECT_EQ(topLevel<frmAbout>(), nullptr);
    }
}

// Runs a real program that lasts about 0.3 seconds, long enough for the 20 ms polling to find the
// wait window and try to close it while the program is still busy.
TEST_F(ToolsTest, TheWaitWindowRunsAProgramWithItsArgumentsAndRefusesTheUsersClose)
{
    // The script writes this file as its last step. The name has a blank, so the path also has to
    // arrive as one word. In "sh -c" the words after the script become $0 and $1: here the text to
    // write and this path.
    const QString mark = m_dir->filePath(QStringLiteral("ran it"));
    QStringList seen;
    whenShown<frmWait>([&](frmWait *w) {
        // A progress bar whose minimum and maximum are both 0 shows Qt's busy indicator instead of
        // a share of the work; the check below expects "0..0".
        seen << w->Caption() << w->Label1->text()
             << QStringLiteral("%1..%2").arg(w->Animation1->minimum()).arg(w->Animation1->maximum())
             << (w->isModal() ? "modal" : "modeless");
        w->close(); // the user's close box
        seen << (w->isVisible() ? "still shown" : "closed");
    });
    QString error;
    // The argument reaches the program as one word, blanks and quotes and all; no shell reads it.
    const bool ok = basExecCmd::ExecuteCommand(QStringLiteral("/bin/sh"),
                                               {QStringLiteral("-c"),
                                                QStringLiteral("sleep 0.3; printf %s \"$0\" > \"$1\""),
                                                QStringLiteral("a \"b\" $HOME"), mark},
                                               &error);
    EXPECT_TRUE(ok) << qPrintable(error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0], QStringLiteral("Waiting..."));
    EXPECT_EQ(seen[1], QStringLiteral("fernquill Sondrel is waiting for an external program..."));
    EXPECT_EQ(seen[2], QStringLiteral("0..0"));
    EXPECT_EQ(seen[3], QStringLiteral("modal"));
    EXPECT_EQ(seen[4], QStringLiteral("still shown"));
    QFile out(mark);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "returned before the program ended";
    // $HOME is still spelled out: the script expands "$0" once and doesn't expand the result
    // again, so a shell reading the arguments earlier would show here.
    EXPECT_EQ(out.readAll(), QByteArray("a \"b\" $HOME"));
    EXPECT_EQ(topLevel<frmWait>(), nullptr);
}

// Covers a path where nothing exists and a script without the right to run. In both cases the call
// has to return false, fill in a message and leave no wait window up.
TEST_F(ToolsTest, AProgramThatCannotStartIsReported)
{
    struct Case
    {
        const char *what;
        QString program;
    } cases[] = {
        {"missing", m_dir->filePath(QStringLiteral("no such tool"))},
        {"not executable",
         writeScript(m_dir->filePath(QStringLiteral("plain.sh")), QStringLiteral("exit 0"), false)},
    };
    for (const Case &c : cases) {
        // Fresh in each pass, so the message of one case can't satisfy the check of the next.
        QString error;
        EXPECT_FALSE(basExecCmd::ExecuteCommand(c.program, {}, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(topLevel<frmWait>(), nullptr) << c.what;
    }
}

// Builds menus from a folder tree on disk: files become entries, subfolders become submenus, and a
// second build from an empty folder has to clear the first.
TEST_F(ToolsTest, MenuFolderEntriesAndSubfolders)
{
    // The first two characters are dropped whatever they are, then the last extension: "xxa.b.sh"
    // becomes "a.b", and "05" leaves an empty caption.
    struct Caption
    {
        const char *file;
        const char *caption;
    } captions[] = {{"01Export.cmd", "Export"}, {"02Compare", "Compare"}, {"xxa.b.sh", "a.b"}, {"05", ""}};
    for (const Caption &c : captions)
        EXPECT_EQ(ExtMenus::EntryCaption(QString::fromUtf8(c.file)), QString::fromUtf8(c.caption)) << c.file;

    const QString menu = m_dir->filePath(QStringLiteral("Menu"));
    // "04Fourth" and ".hidden" appear in none of the menus read below. The hidden folder would
    // sort first, so counting it would push "Tools" off mnuTExt0.
    for (const char *folder : {"", "/01Tools", "/02Empty", "/03Third", "/04Fourth", "/.hidden"})
        QDir().mkpath(menu + QLatin1String(folder));
    // The second file is written before the first, so the order expected below follows the names
    // and not the order of creation.
    for (const char *file : {"/02Second.sh", "/01First.cmd", "/01Tools/01Diff.sh", "/01Tools/02Merge.sh",
                             "/03Third/01Only.sh", "/04Fourth/01Never.sh", "/.hidden/01No.sh"})
        writeScript(menu + QLatin1String(file), QStringLiteral("exit 0"));
    start(QString());
    m_main->BuildExtMenus(menu);

    // Lists a menu's visible entries as "caption=file name", the file taken from the path in the
    // entry's tag. Hidden items are left out, since an item may stay in the menu without being
    // shown.
    auto entries = [&](const QString &name) {
        QStringList out;
        for (int i : m_main->menuIndexes(name))
            if (MenuItem *m = m_main->menu(name, i); m->Visible())
                out << m->Caption() + u'=' + QFileInfo(m->Tag().stringValue()).fileName();
        return out;
    };
    EXPECT_EQ(entries(QStringLiteral("mnuTExt")), (QStringList{"First=01First.cmd", "Second=02Second.sh"}));
    EXPECT_EQ(entries(QStringLiteral("mnuTExt0n")), (QStringList{"Diff=01Diff.sh", "Merge=02Merge.sh"}));
    // An empty folder still gets its submenu, shown further down under the caption "Empty", but
    // without entries.
    EXPECT_EQ(entries(QStringLiteral("mnuTExt1n")), QStringList());
    EXPECT_EQ(entries(QStringLiteral("mnuTExt2n")), QStringList{"Only=01Only.sh"});
    struct Sub
    {
        const char *name;
        const char *caption;
    } subs[] = {{"mnuTExt0", "Tools"}, {"mnuTExt1", "Empty"}, {"mnuTExt2", "Third"}};
    for (const Sub &s : subs) {
        MenuItem *m = m_main->menu(QString::fromUtf8(s.name));
        EXPECT_TRUE(m->Visible()) << s.name;
        EXPECT_EQ(m->Caption(), QString::fromUtf8(s.caption)) << s.name;
    }
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuT_Ext"))->Visible());

    // An empty folder leaves nothing behind of an earlier one.
    const QString empty = m_dir->filePath(QStringLiteral("none"));
    QDir().mkpath(empty);
    m_main->BuildExtMenus(empty);
    EXPECT_EQ(entries(QStringLiteral("mnuTExt")), QStringList());
    EXPECT_FALSE(m_main->menu(QStringLiteral("mnuTExt0"))->Visible());
    EXPECT_FALSE(m_main->menu(QStringLiteral("mnuT_Ext"))->Visible());
}

// Runs a menu tool on a selected view. The tool itself reports what it was given, because the file
// and its folder no longer exist once the call has returned.
TEST_F(ToolsTest, AMenuToolGetsTheDatabaseTextInAPrivateFileThatIsGoneAfterwards)
{
    const QString db =
        database(QStringLiteral("shop.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"),
                                                 QStringLiteral("CREATE VIEW \"a/b\" AS SELECT * FROM t")});
    const QString menu = m_dir->filePath(QStringLiteral("Menu"));
    QDir().mkpath(menu);
    const QString report = m_dir->filePath(QStringLiteral("report"));
    // The report has four lines: the number of arguments, the first argument, "exists" if that is
    // a file, and the mode of the folder holding it. QString::arg replaces only a percent sign
    // followed by a digit, so the %a meant for stat stays as it is.
    writeScript(menu + QStringLiteral("/01Compare.sh"),
                QStringLiteral("{ echo \"$#\"; echo \"$1\"; [ -f \"$1\" ] && echo exists; "
                               "stat -c %a \"$(dirname \"$1\")\"; } > '%1'")
                    .arg(report));
    writeScript(menu + QStringLiteral("/02Broken.sh"), QStringLiteral("exit 0"), false);
    start(QString());
    m_main->BuildExtMenus(menu);
    m_main->OpenJet(db, 0, false);
    TreeNode *view = findObject(tv(), QStringLiteral("a/b"));
    ASSERT_NE(view, nullptr);
    tv()->setSelectedItem(view);
    m_main->treeForm()->tv1_NodeClick(view);
    ASSERT_TRUE(m_main->menu(QStringLiteral("mnuTExt"), 0)->Enabled());

    ScopedScriptedPresenter script;
    m_main->menu(QStringLiteral("mnuTExt"), 0)->action()->trigger();
    // A tool that starts and ends normally raises no message.
    EXPECT_TRUE(script->asked().empty());
    QFile out(report);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // If the file were missing, the "exists" line would be too, leaving three lines, so the count
    // is asserted before the lines are indexed.
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join(u'|'));
    EXPECT_EQ(lines[0], QStringLiteral("3"));
    // The view is called "a/b", and a slash can't be part of a file name, so it is replaced by an
    // underscore.
    EXPECT_EQ(QFileInfo(lines[1]).fileName(), QStringLiteral("a_b (from DB)"));
    EXPECT_EQ(lines[2], QStringLiteral("exists"));
    // Mode 700 lets the owner alone enter the folder, which keeps the database text from other
    // users of the machine.
    EXPECT_EQ(lines[3], QStringLiteral("700"));
    EXPECT_FALSE(QFileInfo::exists(lines[1]));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(lines[1]).path()));

    // A tool that cannot start is reported by name.
    m_main->menu(QStringLiteral("mnuTExt"), 1)->action()->trigger();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(script->asked()[0].prompt.contains(QLatin1String("02Broken.sh")))
        << qPrintable(script->asked()[0].prompt);
    // The style packs several settings into one number, so the icon's bits are masked out before
    // comparing.
    EXPECT_EQ(script->asked()[0].style & vbCritical, vbCritical);
}

} // namespace
