/*
 * Finds the HTML page that stands for a help topic or context number and shows it. helpPage turns
 * the help file name, topic and number into a local path, using helpFolder and contextPage, and
 * open passes that path to the desktop or else to the installed viewer. HtmlHelp and WinHelp only
 * translate their commands into these two steps. An empty path means no page, and open turns it
 * into 0.
 */
#include "Help.h"

#include "FileHelpers.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString helpFolder(const QString &file)
{
    QString path = winPath(file);
    if (QFileInfo(path).isDir())
        return path;
    // "x/fSnHelp.chm" leads to the folder "x/fSnHelp"; the help file itself need not exist.
    QString folder = BuildPath(GetParentFolderName(path), GetBaseName(path));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString contextPage(const QString &folder, DWORD context)
{
    QFile map(folder + QStringLiteral("/context.map"));
    if (!map.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray &raw : map.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        qsizetype eq = line.indexOf(u'=');
        bool ok = false;
        // toUInt gives 0 for text that is no number, so ok is tested too, after the call has set
        // it. The line "12 = intro.html#a" maps 12 to "intro.html#a"; the first matching line
        // wins.
        if (eq > 0 && line.left(eq).trimmed().toUInt(&ok) == context && ok)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

HelpViewer &viewer()
{
    static HelpViewer v;
    return v;
}

quintptr open(const QString &page)
{
    if (page.isEmpty())
        return 0;
    // The anchor is split off first, because fromLocalFile would take the "#" as part of the file
    // name.
    qsizetype hash = page.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(hash < 0 ? page : page.left(hash));
    if (hash >= 0)
        url.setFragment(page.mid(hash + 1));
    if (shellOpen(url.toString()))
        return 1;
    // A desktop without a browser still shows the page: in the program's own help window.
    return viewer().show ? viewer().show(page) : 0;
}

} // namespace

void setHelpViewer(HelpViewer v)
{
    // Replaces both functions at once. Either may be left empty, as the callers test them before
    // use.
    viewer() = std::move(v);
}

QString helpPage(const QString &helpFile, const QString &topic, DWORD context)
{
    QString file = helpFile;
    QString pageTopic = topic;
    // "fSnHelp.chm::/a.htm#b>main" first loses ">main", then splits into the file "fSnHelp.chm"
    // and the topic "/a.htm#b". A topic passed as an argument takes precedence over the one in the
    // file name.
    if (qsizetype window = file.indexOf(u'>'); window >= 0)
        file.truncate(window);
    if (qsizetype inner = file.indexOf(QLatin1String("::")); inner >= 0) {
        if (pageTopic.isEmpty())
            pageTopic = file.mid(inner + 2);
        file.truncate(inner);
    }
    QString path = winPath(file);
    QString folder = helpFolder(path);
    if (folder.isEmpty()) {
        // A single page given as the help file.
        bool page = path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) ||
                    path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive);
        return page && QFileInfo(path).isFile() ? QFileInfo(path).absoluteFilePath() : QString();
    }
    // A context number replaces the topic. One without a mapping gives no page at all rather than
    // the start page.
    if (context != 0) {
        pageTopic = contextPage(folder, context);
        if (pageTopic.isEmpty())
            return QString();
    }
    pageTopic = winPath(pageTopic);
    while (pageTopic.startsWith(u'/'))
        pageTopic.remove(0, 1);
    QString anchor;
    if (qsizetype hash = pageTopic.indexOf(u'#'); hash >= 0) {
        // The anchor keeps its "#" and is put back after the search, since isFile needs the bare
        // file name. A topic that is only an anchor goes to the start page with that anchor.
        anchor = pageTopic.mid(hash);
        pageTopic.truncate(hash);
    }
    if (pageTopic.contains(QLatin1String("..")))
        return QString(); // a topic stays inside its help folder
    QStringList candidates;
    if (pageTopic.isEmpty())
        candidates << QStringLiteral("index.html") << QStringLiteral("index.htm")
                   << QStringLiteral("default.htm") << QStringLiteral("default.html");
    else
        candidates << pageTopic;
    for (const QString &candidate : candidates) {
        QFileInfo info(folder + u'/' + candidate);
        if (info.isFile())
            return info.absoluteFilePath() + anchor;
    }
    return QString();
}

quintptr HtmlHelp(quintptr, const QString &helpFile, unsigned command, const QString &topic)
{
    if (command == HH_CLOSE_ALL) {
        if (viewer().closeAll)
            viewer().closeAll();
        return 0;
    }
    if (command != HH_DISPLAY_TOPIC)
        return 0;
    return open(helpPage(helpFile, topic));
}

quintptr HtmlHelp(quintptr caller, const QString &helpFile, unsigned command, DWORD data)
{
    switch (command) {
    case HH_DISPLAY_TOPIC:
        return HtmlHelp(caller, helpFile, command, QString());
    case HH_HELP_CONTEXT:
        // helpPage reads 0 as "no context" and would open the start page, so 0 is answered here as
        // not available.
        return data != 0 ? open(helpPage(helpFile, QString(), data)) : 0;
    case HH_CLOSE_ALL:
        return HtmlHelp(caller, helpFile, command, QString());
    default:
        return 0;
    }
}

bool WinHelp(quintptr, const QString &helpFile, unsigned command, DWORD data)
{
    switch (command) {
    case HELP_CONTEXT:
        return data != 0 && open(helpPage(helpFile, QString(), data)) != 0;
    case HELP_FINDER:
        // With neither topic nor context, helpPage gives the start page of the help folder.
        return open(helpPage(helpFile)) != 0;
    case HELP_QUIT:
        return true;
    default:
        return false;
    }
}
