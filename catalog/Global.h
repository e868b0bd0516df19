#pragma once
// The workspace's shared module: the layout of the node tag every tree node carries, the rules for node
// keys, the program-wide arrays of open connections and their dialect objects, the image pairs, and the
// small text and array helpers the catalog classes and the editors share.
//
// The tree view is the only store of the workspace; nothing here copies what a node holds.

#include "ConnProps.h"
#include "Variant.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ado {
class Connection;
class Recordset;
} // namespace ado
class TreeNode;
class TreeNodes;
class CNode;
class COConnection;
class QMdiSubWindow;
class StatusBar;

namespace Global {

// Separates the parts of a node key.
inline const QChar KeySep = QChar(0);
inline const QString RootKey = QStringLiteral("Connections");
// The last key part of a load placeholder.
inline const QString PlaceholderName = QStringLiteral("!");
inline const QString TempCommandsName = QStringLiteral("_TempCommands");

// Node levels (tag item 1).
enum NodeLevel : int {
    LevelRoot = 1,
    LevelConnection = 2,
    LevelCatalog = 3,
    LevelSchema = 4,
    LevelTypeFolder = 5,
    LevelObject = 6,
};

// Tag items. 0..6 on every node; 7..15 on connection nodes, kept in a nested array in item 0.
enum NodeTagItem : int {
    TagCopyOrigin = 0,
    TagLevel = 1,
    TagSource = 2,
    TagItemHandle = 3,
    TagKind = 4,
    TagObjectType = 5,
    TagIsOpen = 6,
    TagLastObjectKey = 7,
    TagSchemaSeparator = 8,
    TagCatalogSeparator = 9,
    TagCatalogLocation = 10,
    TagPathForFilenameTranslation = 11,
    TagExtensionForFilenameTranslation = 12,
    TagFileType = 13,
    TagParametersChanged = 14,
    TagConnProps = 15,
};

// Object types (tag item 5).
enum ObjectType : int {
    otOther = -1,
    otTable = 0,
    otView = 1,
    otSynonym = 2,
    otSequence = 3,
    otSequenceScript = 4,
    otProcedure = 5,
    otFunction = 6,
    otPackage = 7,
    otPackageBody = 8,
    otTrigger = 9,
    otContainer = 10,
    otCommand = 11,
};

// Catalog location value of a connection whose qualified names end with the catalog.
constexpr int CatalogAtEnd = 2;

// ---- the tree the workspace lives in ----
// The nodes of the connections tree; set by the tree model that owns them.
TreeNodes *tree();
void setTree(TreeNodes *tree);

// ---- node tags ----
Variant GetNodeTag(TreeNode *node, int item);
// Errors are ignored.
void SetNodeTag(TreeNode *node, int item, const Variant &value);
bool HasNodeTag(TreeNode *node);
void SetNodeTagAndIcon(TreeNode *node, int level, const QString &source, const Variant &item0,
                       const QString &kind, int objectType);
void InitConnectionNodeTag(TreeNode *node, const QString &catalogSeparator, const QString &schemaSeparator,
                           int catalogLocation, const QString &pathForFileNames,
                           const QString &extensionForFileNames, const Variant &connProps,
                           const Variant &fileType);
// An item of a connection node's properties; updating it to another text marks the parameters changed.
QString GetConnProp(TreeNode *node, ConnFile::Item item);
void UpdateNodeTag(TreeNode *node, ConnFile::Item item, const QString &text);

// The tag items by name, each typed as it is stored; the layout stays the positional one above. Reads
// raise what GetNodeTag raises (a node without a tag, a connection's item asked of another node); writes
// are ignored where SetNodeTag ignores them.
class NodeTag
{
public:
    explicit NodeTag(TreeNode *node)
        : m_node(node)
    {
    }

    // ---- every node ----
    // The key of the node a copy was made from; empty for an original (and for a connection, whose item 0
    // holds its own items).
    QString copyOrigin() const;
    int level() const;
    QString source() const;
    void setSource(const QString &source) const;
    int itemHandle() const;
    void setItemHandle(int handle) const;
    // The provider-specific kind of an object; empty for the common ones.
    QString kind() const;
    int objectType() const;
    bool isOpen() const;
    void setIsOpen(bool open) const;

    // ---- connection nodes ----
    void setLastObjectKey(const QString &key) const;
    QString schemaSeparator() const;
    QString catalogSeparator() const;
    bool catalogAtEnd() const;
    // "conn" for a connection file, a file type for a database file, empty for neither.
    QString fileType() const;
    void setFileType(const QString &fileType) const;
    // True only when the item holds the Boolean True.
    bool parametersChanged() const;
    void setParametersChanged(bool changed) const;
    // The connection properties array (ConnFile::Item).
    Variant connProps() const;
    void setConnProps(const Variant &props) const;

private:
    TreeNode *m_node;
};

// The node level of a node, 0 when it has no tag (the load placeholder).
int levelOf(TreeNode *node);
// The key of a child of `parentKey` named `name`.
inline QString childKey(const QString &parentKey, const QString &name)
{
    return parentKey + KeySep + name;
}
inline QString connectionKey(int n)
{
    return QStringLiteral("Z") + QString::number(n);
}
// The number of the connection a key lies below (or is the key of); 0 for the root's and other keys.
int connectionNumber(const QString &key);
bool isPlaceholder(TreeNode *node);

// ---- the connection arrays ----
// Open connections numbered from 1; a slot holds nullptr for the scribbling-block and once closed.
class ConnectionArray
{
public:
    bool isAllocated() const { return !m_slots.empty(); }
    int lbound() const { return 1; }
    int ubound() const { return int(m_slots.size()); }
    // Raises error 9 outside the bounds.
    std::shared_ptr<ado::Connection> at(int n) const;
    void set(int n, std::shared_ptr<ado::Connection> connection);
    void append(std::shared_ptr<ado::Connection> connection) { m_slots.push_back(std::move(connection)); }
    void clear() { m_slots.clear(); }

private:
    std::vector<std::shared_ptr<ado::Connection>> m_slots;
};

// The dialect objects under the connection numbers; owns them.
class DialectArray
{
public:
    DialectArray();
    ~DialectArray();
    int ubound() const { return int(m_slots.size()); }
    // Raises error 9 outside the bounds or for an empty slot (the scribbling-block has none).
    COConnection &at(int n) const;
    COConnection *find(int n) const;
    // Grows the array to exactly n slots when it is shorter, and stores the object in slot n.
    void put(int n, std::unique_ptr<COConnection> dialect);
    void clear();

private:
    std::vector<std::unique_ptr<COConnection>> m_slots;
};

ConnectionArray &Connections();
DialectArray &ConnectionDialects();
int AddConnection(ConnectionArray &connections, std::shared_ptr<ado::Connection> connection);
// The password connection n was given by the user, kept in memory beside the connection for its life so
// that it can be opened again; never written or shown. The data layer forgets it once a connection is open.
QString ConnectionPassword(int n);
void SetConnectionPassword(int n, const QString &password);
// Whether nothing can be changed through the connection: opened for reading, or a source that its
// provider only reads (an Access file).
bool IsReadOnlyConnection(ado::Connection &connection);

TreeNode *ConnectionNode(int n);
CNode CNodeOf(TreeNode *node);
CNode CNodeOf(const QString &key);
TreeNode *FindNodeOfKind(TreeNode *node, int level);
bool NodeOrDescendantSelected(TreeNode *node);

// ---- table windows ----
// False when a window stayed open: it holds a record the engine refused to save.
bool CloseConnectionWindows(TreeNode *connectionNode);

// ---- images ----
int OpenImage(int image);
int ClosedImage(int image);

int NextSerial();

// ---- what the main window shows and how the views are switched ----
// The main window installs these; without them the calls do nothing.
struct MainWindowHooks
{
    std::function<void(const QString &)> statusText;
    std::function<bool()> mainVisible;
    // Lets the user choose a database file to open.
    std::function<void()> openJet;
    // Opens a database file dropped on the connections window.
    std::function<void(const QString &)> openFile;
    // The connections window's handling of a node click (menus and status of the selection).
    std::function<void(TreeNode *)> nodeClick;
    // The scratch tables' store: a scratch table's recordset by its key, and a table made of HTML.
    std::function<std::shared_ptr<ado::Recordset>(const QString &)> openScratchTable;
    std::function<bool(const QString &)> pasteTableFromHtml;
    // Shows the connections window again where the user turned it off (a destination is chosen there).
    std::function<void()> showConnectionsWindow;
    // Moves a child window beside a fenced connections window, where the main window has the room.
    std::function<void(QMdiSubWindow *)> placeBesideConnections;
    // Switches professional mode on by the main window's command; false when it was on already.
    std::function<bool()> switchProfessionalOn;
    // Shows the two view switches (professional mode, comparison of script files) in the main window's
    // menus, whoever switched them.
    std::function<void(bool professional, bool compareScriptFiles)> showViewSwitches;
    // The status bar where long work shows its progress and offers Cancel.
    std::function<StatusBar *()> statusBar;
    // Runs a program with its arguments and returns when it has ended, the windows held meanwhile; false,
    // with the reason, when it could not be started.
    std::function<bool(const QString &, const QStringList &, QString *)> runProgram;
};
MainWindowHooks &hooks();
void setStatusText(const QString &text);
// Hourglass for the life of the object.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

bool IsProfessional();
void SetProfessional(bool on);
bool IsCompareScriptFiles();
void SetCompareScriptFiles(bool on);

// ---- error boxes ----
// The help behind the Help buttons of message boxes: the help file's page of the context (its start page
// for context 0) in the browser. False when there is no such page or nothing to show it with.
bool OpenHelpTopic(const QString &helpFile, int helpContext);
int ShowError(const QString &title);
int ShowErrorMessage(const QString &title);

// ---- text and array helpers ----
bool ContainsAnyChar(const QString &text, const QString &set);
QString FirstRegExpMatch(const QString &text, const QString &pattern);
QString NormalizeSql(const QString &sql);
int MatchWords(const QString &text, const QString &pattern);
QString CollectionName(const QString &typeName);
QString ObjectTypeName(int objectType);
bool IsArrayAllocated(const Variant &value);
int PutArrayItem(Variant &array, const Variant &value, const Variant &index = Variant::missing());
void SortStrings(QStringList &strings);
void CreateFolderPath(const QString &path);

// A name made safe to be one part of a file path: characters a file name cannot hold become "_", and a
// name made only of points (".", "..") has them replaced, so it can never climb out of its folder.
QString SafeFileName(const QString &name);

} // namespace Global
