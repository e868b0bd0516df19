// Whether the icon theme may hold the program's pictures, which decides whether the toolkit's theme lookup
// (its reading of the themes' indexes) is made at all: a "no" where a theme holds one would show the
// program's own picture in place of the desktop's.

#include "Images.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <utime.h>

namespace {

// A folder of icon themes made for one case; the toolkit's search is pointed at it while the case runs.
class ThemeFolder
{
public:
    // The toolkit keeps these four settings for the whole process, so the initialisers save them
    // before the body replaces them.
    ThemeFolder()
        : m_searchPaths(QIcon::themeSearchPaths())
        , m_fallbackPaths(QIcon::fallbackSearchPaths())
        , m_theme(QIcon::themeName())
        , m_fallbackTheme(QIcon::fallbackThemeName())
    {
        // With the temporary folder as the one search path, themes installed on the machine
        // running the test can't change an answer.
        QIcon::setThemeSearchPaths({m_dir.path()});
        // The constructor doesn't make this folder; a case that wants a loose picture creates it
        // through picture().
        QIcon::setFallbackSearchPaths({m_dir.path() + QStringLiteral("/pixmaps")});
        QIcon::setThemeName(QStringLiteral("mine"));
        QIcon::setFallbackThemeName(QStringLiteral("mine"));
    }
    // The body runs before m_dir is destroyed, so the toolkit is already pointed away from the
    // folder when it is removed.
    ~ThemeFolder()
    {
        QIcon::setThemeSearchPaths(m_searchPaths);
        QIcon::setFallbackSearchPaths(m_fallbackPaths);
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallbackTheme);
    }

    // Writes a theme's index with the single folder 16x16/actions. `inherits` is a comma-separated
    // list: "other,third" becomes the line "Inherits=other,third" ahead of Directories, and an
    // empty one leaves the line out. A failed ASSERT returns from this method only, though the
    // test is still marked as failed.
    void theme(const QString &name, const QString &inherits)
    {
        QDir().mkpath(path(name));
        QFile index(path(name + QStringLiteral("/index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(
            QStringLiteral("[Icon Theme]\nName=%1\n%2Directories=16x16/actions\n\n"
                           "[16x16/actions]\nSize=16\nType=Fixed\n")
                .arg(name, inherits.isEmpty() ? QString() : QStringLiteral("Inherits=%1\n").arg(inherits))
                .toUtf8());
    }
    // Creates the folders on the way and a file that holds a word, not an image: these cases
    // depend on file names and times and never draw the picture.
    void picture(const QString &file)
    {
        QDir().mkpath(QFileInfo(path(file)).path());
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("picture");
    }
    // The theme's cache, as the desktop's tool writes it after installing pictures.
    void cache(const QString &name)
    {
        // The tool writes no cache for a theme without pictures.
        picture(name + QStringLiteral("/16x16/actions/go-home.png"));
        QProcess tool;
        // With -f the tool writes the cache even where it takes an existing one to be up to date.
        tool.start(QStringLiteral("gtk-update-icon-cache"),
                   {QStringLiteral("-f"), QStringLiteral("-q"), path(name)});
        // This is also false when the tool could not be started, so the exit code is read only
        // after a run that ended.
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo::exists(path(name + QStringLiteral("/icon-theme.cache"))));
        // The folders were last changed before the cache was written, and a picture put in now is later.
        const time_t now = QDateTime::currentSecsSinceEpoch();
        // Adding a file changes the time of the folder it lands in, not of the folders above, so
        // the theme's folder and all those below it are collected.
        QStringList folders{path(name)};
        QDirIterator it(path(name), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << it.next();
        // Folders are set to 20 seconds ago and the cache to 10 seconds ago, so the cache counts
        // as newer. A picture added afterwards moves its folder's time to now, some 10 seconds
        // past the cache; the wide gaps keep whole-second times from comparing equal.
        for (const QString &folder : folders)
            setTime(folder, now - 20);
        setTime(path(name + QStringLiteral("/icon-theme.cache")), now - 10);
    }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }
    static void setTime(const QString &file, time_t when)
    {
        // The two values are the access and the modification time; utime takes folders as well as
        // files.
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0) << file.toStdString();
    }

private:
    QTemporaryDir m_dir;
    QStringList m_searchPaths, m_fallbackPaths;
    QString m_theme, m_fallbackTheme;
};

// The last name has several parts split by dashes: the toolkit drops parts from the end while it
// finds nothing, so x-office-spreadsheet is also tried as x-office.
const QStringList pictureNames{QStringLiteral("document-new"), QStringLiteral("edit-copy"),
                               QStringLiteral("x-office-spreadsheet")};

// Each case builds its own themes and compares the answer for all of pictureNames with the
// expected one. Without the cache tool most of the cases can't be set up, so the test is skipped
// as a whole.
TEST(ThemePictures, AThemeHoldingOneOfTheNamesIsConsultedAndOneHoldingNoneIsNot)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty())
        GTEST_SKIP() << "gtk-update-icon-cache is not installed";
    struct Case
    {
        const char *what;
        std::function<void(ThemeFolder &)> make;
        // A "yes" is not compared with the toolkit, because it says no more than that the lookup
        // has to be made.
        bool mayHave;
    } cases[] = {
        {"a cached theme without the names",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             f.picture(QStringLiteral("mine/16x16/actions/go-home.png"));
             f.cache(QStringLiteral("mine"));
         },
         false},
        {"a cached theme with a name",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             f.picture(QStringLiteral("mine/16x16/actions/edit-copy.png"));
             f.cache(QStringLiteral("mine"));
         },
         true},
        {"a name the toolkit finds by its first part",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             f.picture(QStringLiteral("mine/16x16/actions/x-office.svg"));
             f.cache(QStringLiteral("mine"));
         },
         true},
        {"a name in a theme the theme inherits",
         [](ThemeFolder &f) {
             // The theme "other" is never created, so the search has to pass over a missing parent
             // and go on to "third".
             f.theme(QStringLiteral("mine"), QStringLiteral("other,third"));
             f.cache(QStringLiteral("mine"));
             f.theme(QStringLiteral("third"), {});
             f.picture(QStringLiteral("third/16x16/actions/document-new.png"));
             f.cache(QStringLiteral("third"));
         },
         true},
        {"a name in hicolor, where every theme falls back",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             f.cache(QStringLiteral("mine"));
             // "mine" doesn't list hicolor among its parents, and hicolor gets no cache here, so
             // the name has to be found in its folders.
             f.theme(QStringLiteral("hicolor"), {});
             f.picture(QStringLiteral("hicolor/16x16/actions/document-new.png"));
         },
         true},
        {"a picture put in after the cache was written",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             f.picture(QStringLiteral("mine/16x16/actions/go-home.png"));
             f.cache(QStringLiteral("mine"));
             // The cache is now older than this folder and doesn't list edit-copy, so trusting it
             // would give a wrong "no".
             f.picture(QStringLiteral("mine/16x16/actions/edit-copy.png"));
         },
         true},
        {"a theme without a cache and without the names",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             // With no cache to read, the "no" has to come from looking through the theme's
             // folders.
             f.picture(QStringLiteral("mine/16x16/actions/go-home.png"));
         },
         false},
        {"a loose picture in the fallback folder",
         [](ThemeFolder &f) {
             f.theme(QStringLiteral("mine"), {});
             f.cache(QStringLiteral("mine"));
             // This file belongs to no theme; it is reached through the fallback search path that
             // the constructor sets.
             f.picture(QStringLiteral("pixmaps/edit-copy.xpm"));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each pass, so neither files nor settings of one case reach the next.
        ThemeFolder folder;
        c.make(folder);
        EXPECT_EQ(Images::themeMayHaveAny(pictureNames), c.mayHave);
        // The toolkit's own answer agrees wherever ours is "no".
        if (!c.mayHave) {
            for (const QString &name : pictureNames)
                EXPECT_FALSE(QIcon::hasThemeIcon(name)) << name.toStdString();
        }
    }
}

} // namespace
