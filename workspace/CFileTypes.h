#pragma once
// The file types the open and create dialogs offer: the installed formats read once from the registry
// stand-in, the dialogs' filter lists built from them, and the type of a chosen file recognised. It also
// keeps the program's verbs on those files in the registry stand-in (and, on "-install", in a desktop
// entry, so file managers offer them).

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct FileType
{
    QString strDescription;
    QString strPatterns;
    QString strIsam;
    bool fSupportsLongNames = false;
    bool fOneTablePerFile = false;
    bool fCreateDBOnExport = false;
    // The provider the installed format names (empty: the Jet provider, which reads the format through
    // "Extended Properties"). A format of an engine of its own (SQLite) is opened by that engine's
    // provider, so that the connection is that engine's, its dialect included.
    QString strProvider;
};

namespace ExplorerContextMenu {
void AddVerb(const QString &extension, const QString &caption, const QString &verbKey, const QString &command,
             const QString &icon);
void RemoveVerb(const QString &extension, const QString &verbKey);
} // namespace ExplorerContextMenu

class CFileTypes
{
public:
    // A normal start registers the verbs of the program's own connection files only; "-install" those of
    // every format it opens, and the desktop entry; "-uninstall" removes both.
    enum Mode { NormalStart, Install, Uninstall };
    explicit CFileTypes(Mode mode = NormalStart);

    // The lists a filter is built from (JetFilter): -1 none.
    enum List { OpenList = 0, ExportList = 1, CreateList = 2 };

    FileType CurrentFileType() const;
    // JetFilter: a List, or -1 for none. Pairs of description and patterns, each followed by a NUL, and a
    // final NUL.
    QString GetFilterListString(bool fAll, bool fConn, int JetFilter, const QString &strUnknownType = {});
    // The chosen file's type, by the filter index the user chose (1-based) or by its patterns; a name
    // without extension gets the chosen type's. False when no type matches.
    bool MatchFileType(QString &fileName, int filterIndex);
    int FindFileType(const QString &fileType) const;
    int currentIndex() const { return m_current; }

    // The create list holds the export list's types whose files this program can make: those of a
    // writable provider, one file a database.
    const std::vector<FileType> &list(int n) const
    {
        return n == OpenList ? m_open : n == CreateList ? m_create : m_export;
    }

    // The program's path as the verbs name it, and the desktop entry "-install" writes.
    static QString programPath();
    static QString desktopEntryPath();

private:
    void applyVerbs(const QString &extension, bool withForward, Mode mode);
    void writeDesktopEntry(bool install);

    struct Entry
    {
        QString description;
        QString patterns;
    };
    std::vector<Entry> buildFilterList(bool fAll, bool fConn, int JetFilter);

    std::vector<FileType> m_open;
    std::vector<FileType> m_export;
    std::vector<FileType> m_create;
    int m_lastList = -1;
    int m_typeOffset = 0;
    int m_connIndex = -1;
    int m_current = -1;
    QStringList m_verbExtensions;
};

// The program's one instance (created at start-up, or made by the maker on first use), or nullptr before.
CFileTypes *fileTypes();
void setFileTypes(CFileTypes *types);
// Called by fileTypes() while no object is set, so that a program that makes its object late (after its
// window is painted) has it whenever it is asked for; empty: none.
void setFileTypesMaker(std::function<void()> make);
