/*
 * Offers file and path calls in the style of the Visual Basic run time on top of Qt. Calls that
 * touch the disk first turn backslashes into slashes with winPath, while the name functions work
 * on the text alone and accept both separators. listFiles splits a pattern into folder and mask
 * and filters the entries with wildcardMatch; Kill builds on it. Failures come back as false or an
 * empty string, except in GetAttr and Kill, which raise errors.
 */
#include "FileHelpers.h"

#include "ComError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

QString winPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

bool fileExists(const QString &path)
{
    QFileInfo info(winPath(path));
    return info.exists() && !info.isDir();
}

bool folderExists(const QString &path)
{
    return QFileInfo(winPath(path)).isDir();
}

int GetAttr(const QString &path)
{
    QFileInfo info(winPath(path));
    if (path.isEmpty() || !info.exists())
        raiseError(vbErr::FileNotFound);
    // The bits add up: a hidden read-only file gives 32 + 1 + 2 = 35, a folder whose name begins
    // with a dot 16 + 2 = 18. Folders do not get the read-only bit here, though isReadOnly may
    // answer true for one.
    int attr = info.isDir() ? vbDirectory : vbArchive;
    if (!info.isDir() && !(info.permissions() & QFile::WriteOwner))
        attr |= vbReadOnly;
    if (info.fileName().startsWith(u'.'))
        attr |= vbHidden;
    return attr;
}

// Read-only is the file's own flag, its owner's write permission, as on Windows it is an attribute of
// the file and not a question of who asks.
bool isReadOnly(const QString &path)
{
    QFileInfo info(winPath(path));
    return info.exists() && !(info.permissions() & QFile::WriteOwner);
}

bool setReadOnly(const QString &path, bool readOnly)
{
    QFile f(winPath(path));
    if (!f.exists())
        return false;
    constexpr auto writeBits = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
    QFile::Permissions p = f.permissions();
    // Setting read-only takes the write permission from owner, group and others. Clearing it gives
    // it back to the owner only, so group and others do not regain what they had before.
    p = readOnly ? (p & ~writeBits) : (p | QFile::WriteOwner | QFile::WriteUser);
    return f.setPermissions(p);
}

namespace {
// The position after the last separator, or 0.
qsizetype nameStart(const QString &path)
{
    // lastIndexOf gives -1 when there is no separator, so the result is then 0 and the whole path
    // counts as the name.
    qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash + 1;
}

QString withoutTrailingSeparators(const QString &path)
{
    QString p = path;
    // At least one character stays, so the root "/" is not reduced to nothing; "a/b//" becomes
    // "a/b".
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
        p.chop(1);
    return p;
}
} // namespace

QString GetFileName(const QString &path)
{
    QString p = withoutTrailingSeparators(path);
    return p.mid(nameStart(p));
}

QString GetBaseName(const QString &path)
{
    QString name = GetFileName(path);
    // Only the last dot counts: "a.tar.gz" gives "a.tar" here and "gz" as its extension. A name
    // like ".profile" has an empty base name.
    qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

QString GetExtensionName(const QString &path)
{
    QString name = GetFileName(path);
    qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString GetParentFolderName(const QString &path)
{
    QString p = withoutTrailingSeparators(path);
    qsizetype start = nameStart(p);
    if (start == 0)
        return QString();
    // For "/a" start is 1 and the part before the separator is empty, so the separator itself is
    // returned. A bare name has no parent and gives an empty string above.
    QString parent = p.left(start - 1);
    return parent.isEmpty() ? p.left(1) : parent; // the root folder keeps its separator
}

QString BuildPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    bool folderEnds = folder.endsWith(u'/') || folder.endsWith(u'\\');
    bool nameStarts = name.startsWith(u'/') || name.startsWith(u'\\');
    // Both sides bring a separator, so the one of the name is dropped: "a/" and "/b" give "a/b".
    if (folderEnds && nameStarts)
        return folder + name.mid(1);
    if (folderEnds || nameStarts)
        return folder + name;
    return folder + u'/' + name;
}

QString tempFolder()
{
    return QDir::tempPath();
}

QString GetTempName()
{
    return QStringLiteral("rad") +
           QString::number(QRandomGenerator::global()->bounded(0x100000), 16)
               .toUpper()
               .rightJustified(5, u'0') +
           QStringLiteral(".tmp");
}

QString GetTempFileName(const QString &folder, const QString &prefix)
{
    QDir dir(winPath(folder));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QString name = prefix.left(3) +
                       QString::number(QRandomGenerator::global()->bounded(0x10000), 16)
                           .toUpper()
                           .rightJustified(4, u'0') +
                       QStringLiteral(".tmp");
        QFile f(dir.filePath(name));
        // NewOnly makes the open fail when the file exists, so testing the name and taking it are
        // one step and two callers cannot get the same file. A failed attempt tries another
        // number, but a missing folder ends the loop at once.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return f.fileName();
        if (!dir.exists())
            break;
    }
    return QString();
}

bool wildcardMatch(const QString &pattern, const QString &name)
{
    // "*.*" has to be caught here, because as an expression it would demand a dot and miss names
    // without one.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    QString rx;
    for (QChar c : pattern) {
        if (c == u'*')
            rx += QLatin1String(".*");
        else if (c == u'?')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    QRegularExpression re(QRegularExpression::anchoredPattern(rx), QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QStringList listFiles(const QString &pattern, int attributes)
{
    QString p = winPath(pattern);
    QString folder = QStringLiteral(".");
    QString mask = p;
    if (QFileInfo(p).isDir()) {
        folder = p;
        mask = QStringLiteral("*");
    } else if (qsizetype slash = p.lastIndexOf(u'/'); slash >= 0) {
        folder = slash == 0 ? QStringLiteral("/") : p.left(slash);
        mask = p.mid(slash + 1);
    }
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot | QDir::System;
    if (attributes & vbDirectory)
        filters |= QDir::Dirs;
    if (attributes & vbHidden)
        filters |= QDir::Hidden;
    QStringList result;
    const QStringList names = QDir(folder).entryList(filters, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names)
        if (wildcardMatch(mask, name))
            result << name;
    return result;
}

bool renameFile(const QString &from, const QString &to)
{
    QString source = winPath(from), target = winPath(to);
    if (!QFileInfo::exists(source) || QFileInfo::exists(target))
        return false;
    return QDir().rename(source, target);
}

bool deleteFile(const QString &path)
{
    QString p = winPath(path);
    return !QFileInfo(p).isDir() && QFile::remove(p);
}

void Kill(const QString &pattern)
{
    QString p = winPath(pattern);
    QString folder = QFileInfo(p).path();
    // The default attributes leave out folders and hidden files, so a wildcard does not delete
    // them. The files go one by one, and an error on one leaves those before it deleted.
    const QStringList names = listFiles(p);
    if (names.isEmpty())
        raiseError(vbErr::FileNotFound);
    for (const QString &name : names)
        if (!QFile::remove(folder + u'/' + name))
            raiseError(75); // path/file access error
}
