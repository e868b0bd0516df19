#pragma once
// The workspace's shared module: the node tag every tree node carries, read and written by item (a
// connection node's items 7 to 15 are its connection's record, ConnectionRegistry), the rules for node
// keys (NodeLayout.h), the program's arrays of open connections and their dialect objects (views of the
// tree's connection records), the image pairs, the boxes, and the small text and array helpers the
// catalog classes and the editors share.

#include "ConnProps.h"
#include "ConnectionRegistry.h"
#include "MessageBoxStyle.h"
#include "NodeLayout.h"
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

// ---- the tree the workspace lives in ----
// The nodes of the program's connections tree (TreeModel::current); nullptr while there is none.
TreeNodes *tree();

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
// The record of the connection the node lies below, or is the node of; nullptr for the root and for a
// node of no tree's.
ConnectionRecord *ConnectionRecordOf(TreeNode *node);
// An item of a connection node's properties; updating it to another text marks the parameters changed.
QString GetConnProp(TreeNode *node, ConnFile::Item item);
void UpdateNodeTag(TreeNode *node, ConnFile::Item item, const QString &text);

// The tag items by name, each typed as it is stored; the layout stays the positional one above, a
// connection's items its record's. Reads raise what GetNodeTag raises (a node without a tag, a
// connection's item asked of another node); writes are ignored where SetNodeTag ignores them.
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

    // ---- connection nodes: their connection's record ----
    // Raises 13 for a node that is no connection's.
    ConnectionRecord &connection() const;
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
bool isPlaceholder(TreeNode *node);

// ---- the connection arrays (ConnectionRegistry.h) ----
// The program's tree's connections and their dialect objects; without a tree, arrays of no tree's, which
// the next tree does not take over.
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

// ---- boxes ----
// A message box through the program's dialogs (UserDialogs): the button chosen.
int Ask(const QString &prompt, int style = vbOKOnly, const QString &title = {}, const QString &helpFile = {},
        int helpContext = 0);
// The beep that says a command has nothing to do here.
void Bell();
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
