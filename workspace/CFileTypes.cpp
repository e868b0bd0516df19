/*
 * Keeps the lists of database formats that can be opened, exported to and created, and ties them
 * to the file dialogs, the shell verbs and the desktop entry. The constructor registers the verbs,
 * then fills the lists with built-in Access types followed by the formats found in the registry. A
 * dialog round starts with GetFilterListString, which builds the filter and records the list used
 * and the position where its types start. MatchFileType and FindFileType translate between filter
 * index and list index with that record, so they answer for the filter built last. CurrentFileType
 * then returns what MatchFileType found.
 */
#include "CFileTypes.h"

#include "Global.h"
#include "ProviderNames.h"
#include "Registry.h"
#include "Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kIsamKey = QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats");
const QString kOpenVerb = QStringLiteral("Sondrel");
const QString kViewVerb = QStringLiteral("SondrelView");
const QString kForwardVerb = QStringLiteral("SondrelXForward");

// Not owned here: nothing in these functions deletes the object, so whoever sets it must keep it
// alive until another pointer or null is set.
CFileTypes *g_fileTypes = nullptr;
std::function<void()> g_fileTypesMaker;

// The quotes keep a path with spaces together as one argument of a verb's command line.
QString commandLineQuoted(const QString &s)
{
    return u'"' + s + u'"';
}

// The patterns between the first "(" and the next ")"; null when the brackets are missing.
QString patternsOf(const QString &filter)
{
    // For "dBase (*.dbf)" the brackets stand at 6 and 12, so five characters from 7 on are taken:
    // "*.dbf".
    const int open = int(filter.indexOf(u'('));
    if (open < 0)
        return {};
    const int close = int(filter.indexOf(u')', open + 1));
    if (close < 0)
        return {};
    return filter.mid(open + 1, close - open - 1);
}

// Only the first byte of the binary value counts: nonzero is true. A value that is missing or has
// no bytes reads as false, so a format without the flag needs no special case.
bool readFlag(const QString &key, const QString &name)
{
    QByteArray data;
    if (!regReadBinary(HKEY_LOCAL_MACHINE, key, name, data) || data.isEmpty())
        return false;
    return data.at(0) != 0;
}

// The wildcards of a file pattern: * any text, ? one character, # one digit, [list] one of the list.
bool matchesPattern(const QString &name, const QString &pattern)
{
    // The pattern is translated piece by piece into a regular expression; "*.xl#" becomes
    // ".*\.xl[0-9]". Characters that are no wildcard are escaped, or the point of an extension
    // would match any character.
    QString rx;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*')
            rx += QStringLiteral(".*");
        else if (c == u'?')
            rx += u'.';
        else if (c == u'#')
            rx += QStringLiteral("[0-9]");
        else if (c == u'[') {
            // A "[" that is never closed stands for itself.
            const int end = int(pattern.indexOf(u']', i + 1));
            if (end < 0) {
                rx += QRegularExpression::escape(QString(c));
                continue;
            }
            QString list = pattern.mid(i + 1, end - i - 1);
            // "[!ab]" means any character but a or b and becomes "[^ab]".
            const bool negate = list.startsWith(u'!');
            if (negate)
                list.remove(0, 1);
            // Escaping also puts a backslash before "-", which would turn the range in "[a-c]"
            // into three separate characters, so that one escape is undone.
            rx += (negate ? QStringLiteral("[^") : QStringLiteral("[")) +
                  QRegularExpression::escape(list).replace(QStringLiteral("\\-"), QStringLiteral("-")) + u']';
            // Leaves i on the "]"; the loop's own step then moves past it.
            i = end;
        } else
            rx += QRegularExpression::escape(QString(c));
    }
    // The whole name has to fit. Unanchored, "*.mdb" would also accept "data.mdbx".
    return QRegularExpression(QRegularExpression::anchoredPattern(rx)).match(name).hasMatch();
}

} // namespace

CFileTypes *fileTypes()
{
    // The maker has to call setFileTypes itself, since its result is not read here. If it does
    // not, null is returned and the next call runs it again. It must not call fileTypes() before
    // it has set the object, or it would enter itself again.
    if (!g_fileTypes && g_fileTypesMaker)
        g_fileTypesMaker();
    return g_fileTypes;
}

void setFileTypesMaker(std::function<void()> make)
{
    g_fileTypesMaker = std::move(make);
}

void setFileTypes(CFileTypes *types)
{
    g_fileTypes = types;
}

namespace ExplorerContextMenu {

// The default value of the extension's key names a file class, and the verb is written below that
// class as shell\verbKey with its command under it. An extension without a key gets a class of its
// own first: ".conn" gives "connFile". An existing key is left as it is, so the verb joins the
// class another program may have set.
void AddVerb(const QString &extension, const QString &caption, const QString &verbKey, const QString &command,
             const QString &icon)
{
    if (!regKeyExists(HKEY_CLASSES_ROOT, extension) &&
        !regWriteString(HKEY_CLASSES_ROOT, extension, QString(), extension.mid(1) + QStringLiteral("File")))
        return;
    QString fileClass;
    // A key that names no class gives no place for the verb, so nothing is registered.
    if (!regReadString(HKEY_CLASSES_ROOT, extension, QString(), fileClass) || fileClass.isEmpty())
        return;
    const QString verb = fileClass + QStringLiteral("\\shell\\") + verbKey;
    if (!regWriteString(HKEY_CLASSES_ROOT, verb, QString(), caption))
        return;
    regWriteString(HKEY_CLASSES_ROOT, verb + QStringLiteral("\\command"), QString(), command);
    QString current;
    // An icon is set only where the class has none, so another program's icon stays.
    if (!regReadString(HKEY_CLASSES_ROOT, fileClass + QStringLiteral("\\DefaultIcon"), QString(), current))
        regWriteString(HKEY_CLASSES_ROOT, fileClass + QStringLiteral("\\DefaultIcon"), QString(), icon);
}

// Undoes AddVerb for one verb. The extension's key and the file class stay, even if AddVerb
// created them, because other programs may use them too.
void RemoveVerb(const QString &extension, const QString &verbKey)
{
    QString fileClass;
    if (!regReadString(HKEY_CLASSES_ROOT, extension, QString(), fileClass) || fileClass.isEmpty() ||
        !regKeyExists(HKEY_CLASSES_ROOT, fileClass))
        return;
    const QString verb = fileClass + QStringLiteral("\\shell\\") + verbKey;
    regDeleteTree(HKEY_CLASSES_ROOT, verb + QStringLiteral("\\command"));
    regDeleteTree(HKEY_CLASSES_ROOT, verb);
    QString icon;
    const QString exe = QFileInfo(CFileTypes::programPath()).fileName();
    // The icon goes only if its text contains this program's file name. One that another program
    // set is kept.
    if (regReadString(HKEY_CLASSES_ROOT, fileClass + QStringLiteral("\\DefaultIcon"), QString(), icon) &&
        icon.contains(exe))
        regDeleteTree(HKEY_CLASSES_ROOT, fileClass + QStringLiteral("\\DefaultIcon"));
}

} // namespace ExplorerContextMenu

QString CFileTypes::programPath()
{
    const QString p = QCoreApplication::applicationFilePath();
    return p.isEmpty() ? QStringLiteral("Sondrel") : p;
}

QString CFileTypes::desktopEntryPath()
{
    return specialFolderPath(CSIDL_APPDATA) + QStringLiteral("/applications/fernquill-sondrel.desktop");
}

// Writes or removes the open and view verbs, and the forward verb on request. The program path and
// the %1 that stands for the file are quoted separately, so the view command reads like
// "/opt/Sondrel" -r "%1". Any mode but Uninstall registers.
void CFileTypes::applyVerbs(const QString &extension, bool withForward, Mode mode)
{
    const QString p = commandLineQuoted(programPath());
    if (mode == Uninstall) {
        ExplorerContextMenu::RemoveVerb(extension, kOpenVerb);
        ExplorerContextMenu::RemoveVerb(extension, kViewVerb);
        if (withForward)
            ExplorerContextMenu::RemoveVerb(extension, kForwardVerb);
    } else {
        const QString icon = p + QStringLiteral(",0");
        ExplorerContextMenu::AddVerb(extension, QStringLiteral("Sondrel"), kOpenVerb,
                                     p + u' ' + commandLineQuoted(QStringLiteral("%1")), icon);
        ExplorerContextMenu::AddVerb(extension, QStringLiteral("Sondrel View"), kViewVerb,
                                     p + QStringLiteral(" -r ") + commandLineQuoted(QStringLiteral("%1")),
                                     icon);
        if (withForward)
            ExplorerContextMenu::AddVerb(extension, QStringLiteral("Sondrel Forward"), kForwardVerb,
                                         p + QStringLiteral(" -a ") + commandLineQuoted(QStringLiteral("%1")),
                                         icon);
    }
    // Noted when removing as well as when adding, so the constructor's loop over the formats
    // handles an extension once in either mode.
    m_verbExtensions << extension;
}

CFileTypes::CFileTypes(Mode mode)
{
    // Other programs' file classes are changed only when the user asks for it with "-install".
    applyVerbs(QStringLiteral(".conn"), false, mode);
    if (mode != NormalStart)
        applyVerbs(QStringLiteral(".mdb"), true, mode);

    // The built-in types are added before those from the registry, so they take the first places
    // in their lists, and list order decides which type wins when several match.
    m_open.push_back({QStringLiteral("Access (*.mdb)"), QStringLiteral("*.mdb"), QString(), true, false,
                      false, QString()});
    m_export.push_back({QStringLiteral("Access 2/Jet 2 (*.mdb)"), QStringLiteral("*.mdb"),
                        QStringLiteral("Jet 2.x"), true, false, false, QString()});
    m_export.push_back({QStringLiteral("Access 95-97/Jet 3 (*.mdb)"), QStringLiteral("*.mdb"),
                        QStringLiteral("Jet 3.x"), true, false, false, QString()});
    m_export.push_back({QStringLiteral("Access 2000-2002/Jet 4 (*.mdb)"), QStringLiteral("*.mdb"), QString(),
                        true, false, false, QString()});

    if (regKeyExists(HKEY_LOCAL_MACHINE, kIsamKey)) {
        HKEY isam = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kIsamKey, 0, KEY_READ, &isam) == ERROR_SUCCESS) {
            for (DWORD i = 0;; ++i) {
                QString name;
                DWORD size = 100;
                // Any result but success ends the loop, the normal end of the list as well as a
                // failure.
                if (RegEnumKeyEx(isam, i, &name, &size) != ERROR_SUCCESS)
                    break;
                const QString key = kIsamKey + u'\\' + name;
                // A format with both filters gives two entries, one to open and one to export,
                // each with its own description and patterns.
                for (const QString &valueName :
                     {QStringLiteral("ImportFilter"), QStringLiteral("ExportFilter")}) {
                    QString filter;
                    if (!regReadString(HKEY_LOCAL_MACHINE, key, valueName, filter))
                        continue;
                    // The cut comes before the patterns are read, so a filter whose ")" lies
                    // beyond the first 99 characters has no patterns and is skipped.
                    filter = filter.left(99);
                    const QString patterns = patternsOf(filter);
                    if (patterns.isEmpty())
                        continue;
                    FileType t{filter,
                               patterns,
                               name,
                               readFlag(key, QStringLiteral("SupportsLongNames")),
                               readFlag(key, QStringLiteral("OneTablePerFile")),
                               readFlag(key, QStringLiteral("CreateDBOnExport")),
                               QString()};
                    // The Jet provider stands for formats that are only read here.
                    QString provider;
                    regReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Provider"), provider);
                    if (!ado::isJetProvider(provider))
                        t.strProvider = provider.trimmed();
                    if (valueName == QLatin1String("ExportFilter")) {
                        m_export.push_back(t);
                        // Creating needs a provider of its own and a file that holds the whole
                        // database; a format with one file per table stays in the export list
                        // only.
                        if (!t.fOneTablePerFile && !t.strProvider.isEmpty())
                            m_create.push_back(t);
                        continue;
                    }
                    m_open.push_back(t);
                    // A pattern such as "*.dbf" loses its star to give ".dbf". Extensions already
                    // handled are passed over, so ".mdb" is not treated a second time without its
                    // forward verb.
                    if (mode != NormalStart)
                        for (const QString &pattern : patterns.split(u';', Qt::SkipEmptyParts))
                            if (!m_verbExtensions.contains(pattern.mid(1)))
                                applyVerbs(pattern.mid(1), false, mode);
                }
            }
            RegCloseKey(isam);
        }
    }
    if (mode != NormalStart)
        writeDesktopEntry(mode == Install);
}

void CFileTypes::writeDesktopEntry(bool install)
{
    const QString path = desktopEntryPath();
    // The connection file's own MIME type, so that file managers know ".conn" files.
    const QString mimeRoot = specialFolderPath(CSIDL_APPDATA) + QStringLiteral("/mime");
    const QString mimePath = mimeRoot + QStringLiteral("/packages/fernquill-sondrel.xml");
    auto updateMimeDatabase = [&mimeRoot] {
        // The tool is optional: where it is not found, the MIME file is still written or removed.
        // The call waits until the tool has ended.
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QProcess::execute(QStringLiteral("update-mime-database"), {mimeRoot});
    };
    if (!install) {
        QFile::remove(path);
        // Without a removed file there is nothing new for the MIME database to learn.
        if (QFile::remove(mimePath))
            updateMimeDatabase();
        return;
    }
    QDir().mkpath(QFileInfo(mimePath).absolutePath());
    // QSaveFile writes beside the target and replaces it on commit, so a failed write leaves the
    // earlier file whole. The database is updated only after a successful commit.
    QSaveFile mime(mimePath);
    if (mime.open(QIODevice::WriteOnly)) {
        mime.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                   "  <mime-type type=\"application/x-sondrel-conn\">\n"
                   "    <comment>Sondrel connection</comment>\n"
                   "    <glob pattern=\"*.conn\"/>\n"
                   "  </mime-type>\n"
                   "</mime-info>\n");
        if (mime.commit())
            updateMimeDatabase();
    }
    QStringList mimeTypes{QStringLiteral("application/x-sondrel-conn"),
                          QStringLiteral("application/vnd.sqlite3"),
                          QStringLiteral("application/x-sqlite3"),
                          QStringLiteral("application/x-msaccess"),
                          QStringLiteral("text/csv"),
                          QStringLiteral("text/plain")};
    // Arguments reach the program through %f unquoted by the desktop, never through a shell.
    const QString exec = commandLineQuoted(programPath());
    // Both values go in through one arg() call, which does not search inserted text again, so a
    // "%2" in the program path stays as it is. "%f" is no numbered place and is left for the
    // desktop to fill.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=fernquill Sondrel\n"
                                  "Comment=Browse and edit databases\nExec=%1 %f\nTerminal=false\n"
                                  "Categories=Development;Database;\nMimeType=%2;\nActions=View;Forward;\n\n"
                                  "[Desktop Action View]\nName=Sondrel View\nExec=%1 -r %f\n\n"
                                  "[Desktop Action Forward]\nName=Sondrel Forward\nExec=%1 -a %f\n")
                       .arg(exec, mimeTypes.join(u';'));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text.toUtf8());
        f.commit();
    }
}

// Besides the entries, this sets m_connIndex, m_typeOffset and m_lastList, from which the index
// arithmetic of the other methods follows. With both fAll and fConn the types start at offset 2.
std::vector<CFileTypes::Entry> CFileTypes::buildFilterList(bool fAll, bool fConn, int JetFilter)
{
    std::vector<Entry> entries;
    if (fAll)
        entries.push_back({QStringLiteral("Database files"), QString()});
    m_connIndex = -1;
    if (fConn) {
        m_connIndex = int(entries.size());
        entries.push_back({QStringLiteral("Connection (*.conn)"), QStringLiteral("*.conn")});
    }
    m_typeOffset = int(entries.size());
    if (JetFilter == OpenList || JetFilter == ExportList || JetFilter == CreateList)
        for (const FileType &t : list(JetFilter))
            entries.push_back({t.strDescription, t.strPatterns});
    m_lastList = JetFilter;
    if (fAll) {
        QStringList all;
        // Starts at 1 because entry 0 is the one being filled with the patterns of all the others.
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (!entries[i].patterns.isEmpty())
                all << entries[i].patterns;
        entries[0].patterns = all.join(u';');
    }
    return entries;
}

QString CFileTypes::GetFilterListString(bool fAll, bool fConn, int JetFilter, const QString &strUnknownType)
{
    const bool unknown = !strUnknownType.isEmpty();
    // An unknown type forces the leading entry, so that entries[0] exists and can be replaced by
    // the prompt.
    std::vector<Entry> entries = buildFilterList(fAll || unknown, fConn, JetFilter);
    if (unknown) {
        entries[0] = {QStringLiteral("<<Please select DB type>>"), QString()};
        for (Entry &e : entries)
            e.patterns += u';' + strUnknownType;
    }
    QString out;
    for (const Entry &e : entries)
        out += e.description + QChar(0) + e.patterns + QChar(0);
    return out + QChar(0);
}

bool CFileTypes::MatchFileType(QString &fileName, int filterIndex)
{
    m_current = -1;
    const int nul = int(fileName.indexOf(QChar(0)));
    if (nul >= 0)
        fileName.truncate(nul);
    // Without a type list in the last filter there is nothing to match against.
    if (m_lastList < OpenList || m_lastList > CreateList)
        return false;
    const std::vector<FileType> &types = list(m_lastList);
    // The dialog counts from 1. With an offset of 2, filter index 3 gives type 0, while 1 and 2
    // give negative numbers and lead to the search by pattern below.
    const int chosen = filterIndex - 1 - m_typeOffset;
    if (chosen >= 0 && chosen < int(types.size())) {
        m_current = chosen;
        // "sales" with the patterns "*.dbf;*.dbx" becomes "sales.dbf". A name that holds any
        // point, even a last one as in "sales.", is left alone.
        if (QFileInfo(fileName).suffix().isEmpty() && !QFileInfo(fileName).fileName().contains(u'.')) {
            const QString first = types[chosen].strPatterns.section(u';', 0, 0);
            const int dot = int(first.indexOf(u'.'));
            if (dot >= 0 && first.size() > dot + 1)
                fileName += u'.' + first.mid(dot + 1);
        }
        // The user's choice stands even if the name does not fit the type's patterns.
        return true;
    }
    const QString lower = QFileInfo(fileName).fileName().toLower();
    // The first type in list order with a fitting pattern wins.
    for (int i = 0; i < int(types.size()); ++i)
        for (const QString &pattern : types[i].strPatterns.split(u';', Qt::SkipEmptyParts))
            if (matchesPattern(lower, pattern)) {
                m_current = i;
                return true;
            }
    return false;
}

// The reverse of MatchFileType's arithmetic: the result is a filter index counted from 1, so with
// an offset of 2 the first type gives 3. It is -1 when the last filter does not hold the type.
int CFileTypes::FindFileType(const QString &fileType) const
{
    if (fileType == QLatin1String("conn"))
        return m_connIndex >= 0 ? m_connIndex + 1 : -1;
    if (m_lastList < OpenList || m_lastList > CreateList)
        return -1;
    const std::vector<FileType> &types = list(m_lastList);
    for (int i = 0; i < int(types.size()); ++i)
        if (types[i].strIsam == fileType)
            return i + m_typeOffset + 1;
    return -1;
}

FileType CFileTypes::CurrentFileType() const
{
    // The index is read in the list of the filter built last, so ask before building another one.
    // Without a match the result is an empty FileType.
    if (m_lastList >= OpenList && m_lastList <= CreateList && m_current >= 0 &&
        m_current < int(list(m_lastList).size()))
        return list(m_lastList)[m_current];
    return {};
}
