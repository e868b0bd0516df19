/*
 * Passes URLs and files to xdg-open, maps CSIDL numbers to folder paths, and writes shortcuts as
 * desktop entry files. createShortcut gets its file name from shortcutFileName and builds the
 * whole entry in memory, with execArgument escaping the Exec line and stringValue the other
 * variable values, before anything reaches the disk. The functions share no state, and failure
 * shows in the return value as false or an empty string.
 */
#include "Shell.h"

#include "FileHelpers.h"
#include "Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

bool shellOpen(const QString &target)
{
    if (target.isEmpty())
        return false;
    // A file name that begins with "-" must not read as an option of the handler.
    QString argument = target;
    if (argument.startsWith(u'-'))
        argument = QStringLiteral("./") + argument;
    // xdg-open says through its exit status whether the desktop had a program for the target; one that
    // runs in the foreground keeps it waiting, which means it was shown. Such a process is left to run.
    auto *process = new QProcess;
    // The handler may outlive this call and nothing here reads what it prints, so both streams
    // bypass QProcess's buffers.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("xdg-open"), {argument});
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    // Blocks the caller for up to 1.5 seconds. Within that time a crash or a nonzero exit code
    // gives false.
    if (process->waitForFinished(1500)) {
        const bool shown = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return shown;
    }
    // Destroying a QProcess kills a process that is still running, so the object stays on the heap
    // and is deleted by the event loop once the handler ends.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    return true;
}

QString specialFolderPath(int csidl)
{
    QString path;
    switch (csidl) {
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_TEMPLATES: {
        // Qt has no name for it; the user's folder list does.
        QFile dirs(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/user-dirs.dirs"));
        if (dirs.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : dirs.readAll().split('\n')) {
                if (!line.startsWith("XDG_TEMPLATES_DIR="))
                    continue;
                // 18 is the length of "XDG_TEMPLATES_DIR=". With the home folder /home/u, the
                // value "$HOME/Vorlagen" in quotes becomes /home/u/Vorlagen. The loop does not
                // stop here, so the last matching line wins.
                path = QString::fromUtf8(line.mid(18)).remove(u'"');
                path.replace(QStringLiteral("$HOME"), QDir::homePath());
            }
        }
        // Covers a missing file, a missing key and an empty value alike.
        if (path.isEmpty())
            path = QDir::homePath() + QStringLiteral("/Templates");
        break;
    }
    case CSIDL_SONDREL_TEMP:
        path = tempFolder();
        break;
    default:
        return QString();
    }
    // The size check keeps the root folder "/" from becoming an empty path.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

namespace {

// One argument of an Exec line, quoted where the desktop entry rules ask for it.
QString execArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs quotes too, or it would vanish between the blanks of the line.
    bool needsQuotes = arg.isEmpty();
    for (QChar c : arg)
        if (reserved.contains(c))
            needsQuotes = true;
    QString out;
    for (QChar c : arg) {
        // A percent sign starts a field code such as %f in an Exec line, so a literal one is
        // doubled, with or without quotes.
        if (c == u'%')
            out += QLatin1String("%%");
        else if (needsQuotes && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\' + QString(c);
        else
            out += c;
    }
    if (needsQuotes)
        out = u'"' + out + u'"';
    // The value of the key is itself a string in which a backslash is escaped.
    out.replace(u'\\', QLatin1String("\\\\"));
    return out;
}

QString stringValue(const QString &text)
{
    QString out = text;
    // Backslashes go first: done later, this step would also double those that the following
    // replacements insert. Escaped line breaks keep a value on its own line, where it cannot start
    // another key.
    out.replace(u'\\', QLatin1String("\\\\"));
    out.replace(u'\n', QLatin1String("\\n"));
    out.replace(u'\r', QLatin1String("\\r"));
    out.replace(u'\t', QLatin1String("\\t"));
    return out;
}

} // namespace

QString shortcutFileName(const QString &linkPath)
{
    // "Tool.LNK" becomes "Tool.desktop", and "Tool.v2" becomes "Tool.v2.desktop", since other
    // endings are kept as part of the name.
    QString path = winPath(linkPath);
    if (path.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive))
        path = path.left(path.size() - 4) + QStringLiteral(".desktop");
    else if (!path.endsWith(QLatin1String(".desktop")))
        path += QStringLiteral(".desktop");
    return path;
}

bool createShortcut(const QString &linkPath, const QString &target, const QString &workingFolder,
                    const QString &arguments, const QString &iconFile, int, int, const QString &description)
{
    if (linkPath.isEmpty() || target.isEmpty())
        return false;
    const QString file = shortcutFileName(linkPath);
    // The target is one argument however many blanks it holds, while the argument string is split
    // first and each piece quoted anew by the Exec rules.
    QStringList exec{execArgument(winPath(target))};
    for (const QString &arg : splitCommandLine(arguments))
        exec << execArgument(arg);

    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    entry += QStringLiteral("Name=") + stringValue(GetBaseName(file)) + u'\n';
    if (!description.isEmpty())
        entry += QStringLiteral("Comment=") + stringValue(description) + u'\n';
    entry += QStringLiteral("Exec=") + exec.join(u' ') + u'\n';
    if (!workingFolder.isEmpty())
        entry += QStringLiteral("Path=") + stringValue(winPath(workingFolder)) + u'\n';
    if (!iconFile.isEmpty())
        entry += QStringLiteral("Icon=") + stringValue(winPath(iconFile)) + u'\n';
    entry += QStringLiteral("Terminal=false\n");

    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves an
    // existing shortcut as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(entry.toUtf8()) < 0 || !out.commit())
        return false;
    // Comes after the commit, when the file exists under its final name. The result true means the
    // entry was written, whatever comes of the permission change.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeUser);
    return true;
}
