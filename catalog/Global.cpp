/*
 * Holds what the program shares about the catalog tree, its connections, the main window's modes
 * and the message boxes, together with small text and array helpers. A node's state is an array in
 * its tag, but a connection node's items live in a ConnectionRecord of the tree's registry;
 * GetNodeTag and SetNodeTag hide the difference, and NodeTag puts typed access on top. The current
 * TreeModel supplies the tree and the registry, with a fallback registry while there is none.
 * GetNodeTag raises a ComError on an unsuitable node, while SetNodeTag goes past it. Switching a
 * mode reloads part of the tree.
 */
#include "Global.h"

#include "CNode.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Help.h"
#include "ObjectWindows.h"
#include "Property.h"
#include "TreeModel.h"
#include "TreeNodes.h"
#include "UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace Global {

namespace {
bool &professionalFlag()
{
    static bool on = false;
    return on;
}

bool &compareFlag()
{
    static bool on = false;
    return on;
}

// Raises on a null node and on a tag that is no array, so the callers can index the result without
// a test of their own.
SafeArray tagOf(TreeNode *node)
{
    if (!node)
        raiseError(vbErr::ObjectVariableNotSet);
    const Variant &t = node->Tag();
    if (!t.isArray())
        raiseError(vbErr::TypeMismatch);
    return t.arrayValue();
}

// Tests a range, so the items kept in the connection's record must stay numbered without a gap
// from TagLastObjectKey to TagConnProps.
bool isConnectionItem(int item)
{
    return item >= TagLastObjectKey && item <= TagConnProps;
}

// The record whose items a connection node's tag shows; nullptr for any other node.
ConnectionRecord *recordOfConnectionNode(TreeNode *node, const SafeArray &tag)
{
    const Variant level = tag.at(TagLevel);
    if (!level.isNumericType() || CLng(level) != LevelConnection)
        return nullptr;
    // A number alone is not enough: the key built from it must equal the node's whole key, else a
    // node whose key merely yields a number would be taken for the connection.
    const int n = connectionNumber(node->Key());
    if (!n || connectionKey(n) != node->Key())
        return nullptr;
    TreeModel *model = TreeModel::of(node);
    ConnectionRecord *record = model ? model->connections().find(n) : nullptr;
    // A record can exist before its node is set up. Until InitConnectionNodeTag sets hasNode, the
    // node counts as having no record.
    return record && record->hasNode ? record : nullptr;
}
} // namespace

// Null while no tree is current, which is why the callers test it before each use.
TreeNodes *tree()
{
    TreeModel *model = TreeModel::current();
    return model ? &model->Nodes() : nullptr;
}

Variant GetNodeTag(TreeNode *node, int item)
{
    // Read first even for items that come from the record, so a null or untagged node raises the
    // same error whatever item is asked for.
    const SafeArray tag = tagOf(node);
    const ConnectionRecord *record =
        item == TagCopyOrigin || isConnectionItem(item) ? recordOfConnectionNode(node, tag) : nullptr;
    if (isConnectionItem(item)) {
        // Only a connection node has these items.
        if (!record)
            raiseError(vbErr::TypeMismatch);
        return record->item(item);
    }
    // Here the item can only be TagCopyOrigin: on a connection node the record's nested value
    // stands in for element 0 of the tag.
    if (record)
        return record->nested();
    return tag.at(item);
}

// Writes to the same place GetNodeTag reads from: the connection's record or the node's own array.
// The caller gets no error when the write fails, so code that must know has to read the item back.
void SetNodeTag(TreeNode *node, int item, const Variant &value)
{
    goPast("a node whose tag cannot be written keeps the one it had", [&] {
        SafeArray tag = tagOf(node);
        ConnectionRecord *record =
            item == TagCopyOrigin || isConnectionItem(item) ? recordOfConnectionNode(node, tag) : nullptr;
        if (isConnectionItem(item)) {
            if (!record)
                raiseError(vbErr::TypeMismatch);
            record->setItem(item, value);
        } else if (record) {
            record->setNested(value);
        } else {
            tag.set(item, value);
            // The element was set in a local array; storing that array on the node again is what
            // makes the change take effect.
            node->setTag(Variant(tag));
        }
    });
}

bool HasNodeTag(TreeNode *node)
{
    const Variant v = GetNodeTag(node, TagCopyOrigin);
    // Only a string of length zero means there is no origin. Any other Variant, an Empty one
    // included, answers true.
    return !(v.vt() == vbString && v.stringValue().isEmpty());
}

// Replaces the whole tag, so the item handle goes back to 0 and the node counts as closed,
// whatever it held before.
void SetNodeTagAndIcon(TreeNode *node, int level, const QString &source, const Variant &item0,
                       const QString &kind, int objectType)
{
    SafeArray tag(vbVariant, 0, 6);
    tag.set(TagCopyOrigin, item0);
    tag.set(TagLevel, int32_t(level));
    tag.set(TagSource, source);
    tag.set(TagItemHandle, int32_t(0));
    tag.set(TagKind, kind);
    tag.set(TagObjectType, int32_t(objectType));
    tag.set(TagIsOpen, false);
    node->setTag(Variant(tag));
    // Icon() is asked only after the new tag is in place, so it sees the node's new level and kind
    // rather than the old ones.
    node->setImage(int32_t(CNode(node).Icon()));
}

void InitConnectionNodeTag(TreeNode *node, const QString &catalogSeparator, const QString &schemaSeparator,
                           int catalogLocation, const QString &pathForFileNames,
                           const QString &extensionForFileNames, const Variant &connProps,
                           const Variant &fileType)
{
    if (!node)
        raiseError(vbErr::ObjectVariableNotSet);
    // The connection's items are its record's: the node's tag shows them.
    const int n = connectionNumber(node->Key());
    // Only a true connection key may get a record; otherwise ensure() would make or overwrite the
    // record of some other node's number.
    if (!n || connectionKey(n) != node->Key())
        raiseError(vbErr::InvalidProcedureCall);
    TreeModel *model = TreeModel::of(node);
    if (!model)
        raiseError(vbErr::ObjectVariableNotSet);
    ConnectionRecord &record = model->connections().ensure(n);
    // Needed for recordOfConnectionNode to accept this record; without it every connection item of
    // the node would raise TypeMismatch.
    record.hasNode = true;
    record.lastObjectKey.clear();
    record.schemaSeparator = schemaSeparator;
    record.catalogSeparator = catalogSeparator;
    record.catalogLocation = catalogLocation;
    record.pathForFileNames = pathForFileNames;
    record.extensionForFileNames = extensionForFileNames;
    // Goes through setItem because the value comes as a Variant while the record's field may hold
    // no file type at all, which NodeTag::fileType reads as empty text.
    record.setItem(TagFileType, fileType);
    record.parametersChanged = false;
    record.connProps = connProps;
    // The tag comes last, when the record is complete. Its level, LevelConnection, is the other
    // half of what recordOfConnectionNode checks.
    SetNodeTagAndIcon(node, LevelConnection, QString(), Variant(), QString(), otOther);
}

// Unlike NodeTag::connection, answers nullptr instead of raising when the node is null, has no
// model or has no record.
ConnectionRecord *ConnectionRecordOf(TreeNode *node)
{
    TreeModel *model = node ? TreeModel::of(node) : nullptr;
    return model ? model->connections().find(node) : nullptr;
}

QString GetConnProp(TreeNode *node, ConnFile::Item i)
{
    const Variant props = GetNodeTag(node, TagConnProps);
    if (!props.isArray())
        raiseError(vbErr::TypeMismatch);
    return CStr(props.arrayValue().at(i));
}

// Changes one connection parameter and marks the connection as changed. Writing the text it
// already has does nothing, so parametersChanged tells of real differences only.
void UpdateNodeTag(TreeNode *node, ConnFile::Item i, const QString &text)
{
    QString current;
    try {
        current = GetConnProp(node, i);
    } catch (const ComError &e) {
        noteGonePast("an unreadable item is never equal to a text, so it is written", e);
        current = QString(QChar(0xFFFF)); // unreadable: never equal to a text
    }
    if (current == text)
        return;
    SetNodeTag(node, TagParametersChanged, true);
    Variant props = GetNodeTag(node, TagConnProps);
    if (!props.isArray())
        raiseError(vbErr::TypeMismatch);
    props.arrayRef().set(i, text);
    // props is a copy of the record's array, so the edited copy has to be written back as a whole.
    SetNodeTag(node, TagConnProps, props);
}

namespace {
// Anything but a string reads as empty text instead of being converted, so an Empty Variant or a
// nested array in the tag raises no error here.
QString textOf(const Variant &v)
{
    return v.vt() == vbString ? v.stringValue() : QString();
}
} // namespace

QString NodeTag::copyOrigin() const
{
    return textOf(GetNodeTag(m_node, TagCopyOrigin));
}

int NodeTag::level() const
{
    return CLng(GetNodeTag(m_node, TagLevel));
}

QString NodeTag::source() const
{
    return CStr(GetNodeTag(m_node, TagSource));
}

// The setters of NodeTag go through SetNodeTag and so stay silent on a node that cannot take the
// value, while the getters raise.
void NodeTag::setSource(const QString &source) const
{
    SetNodeTag(m_node, TagSource, source);
}

int NodeTag::itemHandle() const
{
    return CLng(GetNodeTag(m_node, TagItemHandle));
}

void NodeTag::setItemHandle(int handle) const
{
    SetNodeTag(m_node, TagItemHandle, int32_t(handle));
}

QString NodeTag::kind() const
{
    return textOf(GetNodeTag(m_node, TagKind));
}

int NodeTag::objectType() const
{
    return CLng(GetNodeTag(m_node, TagObjectType));
}

bool NodeTag::isOpen() const
{
    return CBool(GetNodeTag(m_node, TagIsOpen));
}

void NodeTag::setIsOpen(bool open) const
{
    SetNodeTag(m_node, TagIsOpen, open);
}

void NodeTag::setLastObjectKey(const QString &key) const
{
    SetNodeTag(m_node, TagLastObjectKey, key);
}

// The way to a record for code that needs one: a node that is no connection raises TypeMismatch,
// so the reference returned is always valid at the time of the call.
ConnectionRecord &NodeTag::connection() const
{
    ConnectionRecord *record = recordOfConnectionNode(m_node, tagOf(m_node));
    if (!record)
        raiseError(vbErr::TypeMismatch);
    return *record;
}

QString NodeTag::schemaSeparator() const
{
    return connection().schemaSeparator;
}

QString NodeTag::catalogSeparator() const
{
    return connection().catalogSeparator;
}

bool NodeTag::catalogAtEnd() const
{
    return connection().catalogAtEnd();
}

QString NodeTag::fileType() const
{
    return connection().fileType.value_or(QString());
}

void NodeTag::setFileType(const QString &fileType) const
{
    SetNodeTag(m_node, TagFileType, fileType);
}

bool NodeTag::parametersChanged() const
{
    return connection().parametersChanged;
}

void NodeTag::setParametersChanged(bool changed) const
{
    SetNodeTag(m_node, TagParametersChanged, changed);
}

Variant NodeTag::connProps() const
{
    return connection().connProps;
}

void NodeTag::setConnProps(const Variant &props) const
{
    SetNodeTag(m_node, TagConnProps, props);
}

// Gives 0 for a null node and for one without a readable tag, so tree walks can compare levels
// without catching errors.
int levelOf(TreeNode *node)
{
    try {
        return node ? NodeTag(node).level() : 0;
    } catch (const ComError &e) {
        noteGonePast("a node without a tag is on no level", e);
        return 0;
    }
}

// A node counts as a placeholder only when both its image and its text are empty; a node with an
// empty caption but an icon is a real one.
bool isPlaceholder(TreeNode *node)
{
    return node && node->Image().isEmpty() && node->Text().isEmpty();
}

// ---- connection arrays ----

namespace {
// The registry of no tree's, for the arrays asked for while there is no tree.
ConnectionRegistry &withoutTree()
{
    static ConnectionRegistry registry;
    return registry;
}

// The registry is chosen anew on each call. What was added while there was no tree stays in the
// fallback registry and is not found by number once a tree is current.
ConnectionRegistry &programConnections()
{
    TreeModel *model = TreeModel::current();
    return model ? model->connections() : withoutTree();
}
} // namespace

ConnectionArray &Connections()
{
    return programConnections().connectionArray();
}

DialectArray &ConnectionDialects()
{
    return programConnections().dialectArray();
}

int AddConnection(ConnectionArray &connections, std::shared_ptr<ado::Connection> connection)
{
    // A new number is a new record: nothing of an earlier connection, its password included, stays.
    connections.append(std::move(connection));
    // The new connection is the last element, so the upper bound after the append is its number.
    return connections.ubound();
}

QString ConnectionPassword(int n)
{
    const ConnectionRecord *record = programConnections().find(n);
    return record ? record->password : QString();
}

// A number without a record is ignored, so the connection has to be added before its password is
// set.
void SetConnectionPassword(int n, const QString &password)
{
    if (ConnectionRecord *record = programConnections().find(n))
        record->password = password;
}

bool IsReadOnlyConnection(ado::Connection &connection)
{
    // The mode the connection was opened with settles it when it is read-only. Otherwise the
    // provider's property decides, and an Empty or Null value counts as writable.
    if (connection.Mode() == ado::adModeRead)
        return true;
    try {
        const Variant v = connection.Properties().Item(QStringLiteral("Read-Only Data Source")).Value();
        return !v.isEmpty() && !v.isNull() && CBool(v);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a provider that does not say is taken as writable", e);
        return false;
    }
}

TreeNode *ConnectionNode(int n)
{
    return tree() ? tree()->node(connectionKey(n)) : nullptr;
}

CNode CNodeOf(TreeNode *node)
{
    return CNode(node);
}

CNode CNodeOf(const QString &key)
{
    return CNode(tree() ? tree()->Item(key) : nullptr);
}

// Climbs from the selected node to the root instead of searching the subtree, so the cost is the
// depth of the selection. A node counts as its own descendant here.
bool NodeOrDescendantSelected(TreeNode *node)
{
    if (!node || !tree())
        return false;
    for (TreeNode *s = tree()->SelectedItem(); s; s = s->Parent())
        if (s == node)
            return true;
    return false;
}

// Looks upward for a level at or above the node's own, starting with the node itself. For a deeper
// level it looks only at direct children, and only at the one that holds the selection. From a
// node on level 3, asking for 1 climbs to the ancestor; asking for 4 gives the selected child or
// nullptr.
TreeNode *FindNodeOfKind(TreeNode *node, int level)
{
    if (!node)
        return nullptr;
    const int own = levelOf(node);
    if (level <= own) {
        for (TreeNode *n = node; n; n = n->Parent())
            if (levelOf(n) == level)
                return n;
        return nullptr;
    }
    for (TreeNode *c = node->Child(); c; c = c->Next())
        if (levelOf(c) == level && NodeOrDescendantSelected(c))
            return c;
    return nullptr;
}

// ---- table windows ----

bool CloseConnectionWindows(TreeNode *connectionNode)
{
    if (!connectionNode || !tree())
        return true;
    bool all = true;
    // A window belongs to the connection when its node (for a copy: the copied node) lies below the
    // connection node. Positions in the order nodes were added cannot tell that once connections were
    // expanded in turns, so the keys decide.
    const QString prefix = connectionNode->Key() + KeySep;
    ObjectWindows &windows = ObjectWindows::installed();
    for (const QString &windowKey : windows.nodeKeys()) {
        QString key = windowKey;
        if (TreeNode *n = tree()->node(key)) {
            goPast("a window whose node cannot say it is a copy is taken as the node's own", [&] {
                if (const QString origin = NodeTag(n).copyOrigin(); !origin.isEmpty())
                    key = origin;
            });
        }
        // The separator at the end of the prefix keeps a key that merely starts with the same
        // characters from matching.
        if (key.startsWith(prefix))
            all = windows.close(windowKey) && all;
    }
    return all;
}

// ---- images ----

int OpenImage(int image)
{
    // Closed and open pictures are neighbours: 3 and 4, 5 and 6, 7 and 8, 9 and 10, 12 and 13. Any
    // other number, such as 11 or an already open 4, comes back unchanged. ClosedImage must list
    // the same pairs.
    switch (image) {
    case 3:
    case 5:
    case 7:
    case 9:
    case 12:
        return image + 1;
    default:
        return image;
    }
}

int ClosedImage(int image)
{
    switch (image) {
    case 4:
    case 6:
    case 8:
    case 10:
    case 13:
        return image - 1;
    default:
        return image;
    }
}

int NextSerial()
{
    static int serial = 0;
    // Numbers start at 0 and grow by one for each call; they begin again with each run of the
    // program.
    return serial++;
}

// ---- main window ----

MainWindowHooks &hooks()
{
    static MainWindowHooks h;
    return h;
}

void setStatusText(const QString &text)
{
    // The main window fills in the hooks; until it has, the text is dropped.
    if (hooks().statusText)
        hooks().statusText(text);
}

WaitCursor::WaitCursor()
{
    UserDialogs::installed().setBusy(true);
}

// Runs on every way out of the scope, an exception included, so the busy state cannot outlast the
// work.
WaitCursor::~WaitCursor()
{
    UserDialogs::installed().setBusy(false);
}

bool IsProfessional()
{
    return professionalFlag();
}

void SetProfessional(bool on)
{
    professionalFlag() = on;
    // Comparing script files goes off together with the professional mode, and before the hook
    // runs, so that the window is shown both switches in their final state.
    if (!on)
        compareFlag() = false;
    if (hooks().showViewSwitches)
        hooks().showViewSwitches(professionalFlag(), compareFlag());
    // The object lists differ between the modes: reload the current connection, keeping the selection.
    // Without a tree there is nothing shown that could be stale.
    TreeModel *model = TreeModel::current();
    if (!model)
        return;
    try {
        CNode active = model->ActiveCNode();
        if (!active.Node)
            return;
        // The key and the expanded state are taken before the reload, because the load may replace
        // the node; afterwards the node is looked up by key again and may be gone.
        const QString key = active.Node->Key();
        const bool expanded = active.Node->Expanded();
        TreeNode *connection = FindNodeOfKind(active.Node, LevelConnection);
        if (!connection)
            return;
        model->loadChildren(connection);
        model->SelectNode(key);
        if (TreeNode *n = tree()->node(key))
            n->setExpanded(expanded);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast(
            "the tree shows the old mode's objects until its next load; the mode is switched all the same",
            e);
    }
}

bool IsCompareScriptFiles()
{
    return compareFlag();
}

void SetCompareScriptFiles(bool on)
{
    compareFlag() = on;
    if (hooks().showViewSwitches)
        hooks().showViewSwitches(professionalFlag(), compareFlag());
    TreeModel *model = TreeModel::current();
    if (!model)
        return;
    goPast("the tree shows the old comparison until its next load; the mode is switched all the same", [&] {
        CNode active = model->ActiveCNode();
        // Reloads only the selected node's children, not the whole connection as SetProfessional
        // does.
        if (active.Node)
            model->loadChildren(active.Node);
    });
}

// ---- boxes ----

int Ask(const QString &prompt, int style, const QString &title, const QString &helpFile, int helpContext)
{
    return UserDialogs::installed().messageBox(prompt, style, title, helpFile, helpContext);
}

void Bell()
{
    UserDialogs::installed().beep();
}

bool OpenHelpTopic(const QString &helpFile, int helpContext)
{
    if (helpFile.isEmpty())
        return false;
    // The file's ending picks the help system, in any letter case. A context of 0 means no
    // particular topic and opens the finder or the file's default page.
    if (helpFile.endsWith(QLatin1String(".hlp"), Qt::CaseInsensitive))
        return WinHelp(0, helpFile, helpContext ? HELP_CONTEXT : HELP_FINDER, DWORD(helpContext));
    return helpContext ? HtmlHelp(0, helpFile, HH_HELP_CONTEXT, DWORD(helpContext)) != 0
                       : HtmlHelp(0, helpFile, HH_DISPLAY_TOPIC, QString()) != 0;
}

namespace {
// A box never comes up empty: an error without a description says what it can.
QString errorText(const ErrObject &e)
{
    // The error's own description goes first, then the standard text for its number, then a fixed
    // sentence. Number 0 has no standard text looked up.
    if (!e.Description.isEmpty())
        return e.Description;
    if (const QString standard = e.Number ? ComError::standardDescription(e.Number) : QString();
        !standard.isEmpty())
        return standard;
    return QStringLiteral("The operation failed, and no reason was given.");
}
} // namespace

int ShowError(const QString &title)
{
    const ErrObject &e = Err();
    QString text = errorText(e);
    // For these two numbers the advice is put before the error's own text, which stays readable
    // below it.
    if (e.Number == 713 || e.Number == 339)
        text = QStringLiteral("Please try to run the setup again. If the error persists, please write to the "
                              "support address.\n\n") +
               text;
    int style = vbCritical | vbOKOnly;
    if (!e.HelpFile.isEmpty())
        style |= vbMsgBoxHelpButton;
    const int answer = Ask(text, style, title, e.HelpFile, e.HelpContext);
    // OK is the only button besides Help, and the caller is told vbAbort for it. ShowErrorMessage
    // passes the answer on as it is.
    return answer == vbOK ? vbAbort : answer;
}

int ShowErrorMessage(const QString &title)
{
    const ErrObject &e = Err();
    return Ask(errorText(e), vbOKOnly | vbMsgBoxHelpButton, title, e.HelpFile, e.HelpContext);
}

// ---- text and array helpers ----

bool ContainsAnyChar(const QString &text, const QString &set)
{
    // The set is a list of single characters, not a word to find; an empty set never matches.
    for (QChar c : set)
        if (text.contains(c, Qt::CaseInsensitive))
            return true;
    return false;
}

QString FirstRegExpMatch(const QString &text, const QString &pattern)
{
    const QRegularExpression re(pattern);
    // A pattern that does not compile gives an empty string, the same as no match.
    if (!re.isValid())
        return {};
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString NormalizeSql(const QString &sql)
{
    // Comments become blanks character for character, so positions found in the result hold in the text.
    // A line comment ends where its line ends, whichever break ends it (CR LF, LF or CR): a script with
    // lone LF line breaks would otherwise have every line after a comment blanked with it.
    QString out = sql;
    QChar *p = out.data();
    const qsizetype n = out.size();
    qsizetype i = 0;
    while (i < n) {
        if (p[i] == u'-' && i + 1 < n && p[i + 1] == u'-') {
            while (i < n && p[i] != u'\r' && p[i] != u'\n')
                p[i++] = u' ';
        } else if (p[i] == u'/' && i + 1 < n && p[i + 1] == u'*') {
            const qsizetype end = out.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            while (i < stop)
                p[i++] = u' ';
        } else {
            ++i;
        }
    }
    return out;
}

// Tells whether the text begins with the pattern, ignoring case and leading blanks and taking each
// run of blanks or line breaks as one. With the pattern "CREATE VIEW", the text "  create   view
// v" completes at index 14 and gives 16. A mismatch gives 0. What follows is not looked at, so
// "TABLE" also matches "tables".
int MatchWords(const QString &text, const QString &pattern)
{
    int p = 0;
    bool lastTaken = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c.unicode() <= ' ') {
            if (!lastTaken)
                continue;
            c = QLatin1Char(' ');
            lastTaken = false;
        } else {
            lastTaken = true;
        }
        if (p >= pattern.size() || c.toUpper() != pattern.at(p).toUpper())
            return 0;
        if (++p == pattern.size())
            return int(i) + 2; // 1-based position after the completing character
    }
    return p == 4 ? int(text.size()) + 1 : 0;
}

QString CollectionName(const QString &typeName)
{
    QStringList words = typeName.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1) + w.mid(1).toLower();
    return words.join(QLatin1Char(' ')) + QLatin1Char('s');
}

QString ObjectTypeName(int objectType)
{
    switch (objectType) {
    case otTable:
        return QStringLiteral("Table");
    case otView:
        return QStringLiteral("View");
    case otSequence:
        return QStringLiteral("Sequence");
    case otSequenceScript:
        return QStringLiteral("Sequence Script");
    case otProcedure:
        return QStringLiteral("Procedure");
    case otFunction:
        return QStringLiteral("Function");
    case otPackage:
        return QStringLiteral("Package");
    case otPackageBody:
        return QStringLiteral("Package Body");
    case otTrigger:
        return QStringLiteral("Trigger");
    default:
        return {};
    }
}

// An array whose upper bound lies below its lower one has no elements and counts as not allocated.
bool IsArrayAllocated(const Variant &value)
{
    try {
        return value.isArray() && value.arrayValue().isAllocated() &&
               value.arrayValue().ubound() >= value.arrayValue().lbound();
    } catch (const ComError &e) {
        noteGonePast("a value whose bounds cannot be read is taken as no array", e);
        return false;
    }
}

// Stores the value and returns its index, making the array larger in either direction when needed.
// Without an index it appends. With bounds 1 to 3, index 6 gives 1 to 6 with 4 and 5 left unset,
// and index 0 gives 0 to 3. An index already in range replaces the old value.
int PutArrayItem(Variant &array, const Variant &value, const Variant &index)
{
    if (!array.isArray())
        raiseError(vbErr::TypeMismatch);
    if (!IsArrayAllocated(array)) {
        // The first item without an index goes to 1, so arrays built by appending count from 1.
        const int32_t at = index.isMissing() ? 1 : CLng(index);
        SafeArray a(vbVariant, at, at);
        a.set(at, value);
        array = Variant(a);
        return at;
    }
    const SafeArray &old = array.arrayValue();
    const int32_t lower = old.lbound(), upper = old.ubound();
    const int32_t at = index.isMissing() ? upper + 1 : CLng(index);
    const int32_t newLower = std::min(lower, at), newUpper = std::max(upper, at);
    SafeArray a(vbVariant, newLower, newUpper);
    for (int32_t i = lower; i <= upper; ++i)
        a.set(i, old.at(i));
    // Set after the old elements are copied, or the copy would overwrite a replaced value with the
    // old one.
    a.set(at, value);
    array = Variant(a);
    return at;
}

// Sorts without regard to case and blanks out repeats, but keeps the list's length: the emptied
// entries move to the front. "b", "A", "a", "B" becomes two empty strings, then "a" and "B", so
// the last of equal texts is the one that stays. Callers have to skip the empty ones.
void SortStrings(QStringList &strings)
{
    std::stable_sort(strings.begin(), strings.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (qsizetype i = 0; i + 1 < strings.size(); ++i)
        if (!strings[i].isEmpty() && strings[i].compare(strings[i + 1], Qt::CaseInsensitive) == 0)
            strings[i].clear();
    // A stable sort is needed here: it moves the empty entries and leaves the others in the order
    // just made.
    std::stable_sort(strings.begin(), strings.end(),
                     [](const QString &a, const QString &b) { return a.isEmpty() && !b.isEmpty(); });
}

// Takes the path of a file and makes the folders above it, not the last part: "a\b\c.txt" makes
// "a/b". Failure is not reported.
void CreateFolderPath(const QString &path)
{
    const QString parent =
        QFileInfo(QDir::fromNativeSeparators(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))))
            .path();
    QDir().mkpath(parent);
}

QString SafeFileName(const QString &name)
{
    static const QString invalid = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    // Each unfit character becomes one underscore, so the length stays: "a:b?" gives "a_b_".
    for (QChar c : name)
        out += (c.unicode() < 32 || invalid.contains(c)) ? QLatin1Char('_') : c;
    bool onlyPoints = !out.isEmpty();
    for (QChar c : out)
        if (c != QLatin1Char('.'))
            onlyPoints = false;
    // A name of points alone would mean the current or the parent folder, so ".." becomes "__". An
    // empty name becomes a single underscore, so the result is never empty.
    if (onlyPoints || out.isEmpty())
        out = QString(out.size() ? out.size() : 1, QLatin1Char('_'));
    return out;
}

} // namespace Global
