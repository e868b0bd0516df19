#include "frmTree.h"
#include "frmExport.h"

#include "CConnection.h"
#include "CNode.h"
#include "COConnection.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "DataObject.h"
#include "Global.h"
#include "ImageList.h"
#include "Images.h"
#include "KeyCodes.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "NodeRename.h"
#include "Presenter.h"
#include "Screen.h"
#include "StatusBar.h"
#include "TableCommands.h"
#include "TreeView.h"
#include "frmSelectTables.h"

#include <QMenu>
#include <QTimer>

using namespace Global;

namespace {

// A menu opened from the keyboard shows its first item highlighted, as menus opened with keys do, so that
// Return chooses it at once. Only the showing that follows is meant: the connection goes with it.
QMetaObject::Connection highlightFirstWhenShown(QMenu *m)
{
    return QObject::connect(
        m, &QMenu::aboutToShow, m,
        [m] {
            QTimer::singleShot(0, m, [m] {
                if (!m->isVisible() || m->activeAction())
                    return;
                const auto actions = m->actions();
                for (QAction *a : actions)
                    if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                        m->setActiveAction(a);
                        return;
                    }
            });
        },
        Qt::SingleShotConnection);
}

} // namespace

frmTree::frmTree(MdiForm *main, QWidget *parent)
    : Form(parent)
    , m_main(main)
{
    setObjectName(QStringLiteral("frmTree"));
    setCaption(QStringLiteral("Connections"));
    m_images = new ImageList(this);
    m_images->setImageSize(QSize(16, 16));
    // The root's picture is all a new tree shows; the others are made once the main window is painted, or
    // when a node asks for one first.
    m_images->Add(Images::treeImage(1));
    m_images->addLater([images = m_images] {
        for (int i = 2; i <= Images::TreeImageCount; ++i)
            images->Add(Images::treeImage(i));
    });
    m_tv1 = new TreeView(this);
    m_tv1->setObjectName(QStringLiteral("tv1"));
    m_tv1->setImageList(m_images);
    m_tv1->setOLEDropMode(1);
    setCentralWidget(m_tv1);
    connect(m_tv1, &TreeView::NodeClick, this, &frmTree::nodeChosen);
    connect(m_tv1, &TreeView::DblClick, this, &frmTree::tv1_DblClick);
    connect(m_tv1, &TreeView::Expand, this, &frmTree::tv1_Expand);
    connect(m_tv1, &TreeView::KeyDown, this, [this](int &keyCode, int shift) {
        // Enter that ends a label edit reaches the tree after the edit took it: it renames, it opens nothing.
        if (m_tv1->EditedNode())
            return;
        if (keyCode == 13 || keyCode == 43) {
            openSelected();
        } else if (keyCode == vk::Apps) {
            keyCode = 0;
            popupMenuKey();
        } else if (TreeNode *node = m_tv1->SelectedItem();
                   keyCode == vk::Delete && shift == 0 && node && FindNodeOfKind(node, LevelObject) == node) {
            // Del on a table or view is Table > Delete Table..., which asks first.
            keyCode = 0;
            DataBases::DeleteObject();
        }
    });
    connect(m_tv1, &TreeView::BeforeLabelEdit, this, [this](int &cancel) {
        if (!NodeRename::CanRename(m_tv1->EditedNode() ? m_tv1->EditedNode() : m_tv1->SelectedItem()))
            cancel = 1;
    });
    connect(m_tv1, &TreeView::AfterLabelEdit, this, &frmTree::tv1_AfterLabelEdit);
    connect(m_tv1, &TreeView::MouseDown, this, &frmTree::tv1_MouseDown);
    m_tv1->setOLEDragManual(true);
    connect(m_tv1, &TreeView::OLEStartDrag, this,
            [](DataObject *data, int &effects) { TableCommands::StartDrag(*data, effects); });
    connect(m_tv1, &TreeView::OLESetData, this,
            [](DataObject *data, int format) { TableCommands::SetDragData(*data, format); });
    connect(m_tv1, &TreeView::OLEDragDrop, this, [](DataObject *data, int &effect, int, int, double, double) {
        if (data)
            TableCommands::DropOnTree(*data, effect);
    });
}

void frmTree::finishStart()
{
    m_images->makeLater();
}

void frmTree::tv1_NodeClick(TreeNode *node)
{
    if (!node || !m_main)
        return;
    const int level = levelOf(node);
    const bool root = level == LevelRoot;
    bool openable = false, copyable = false, designable = false, deletable = false, renamable = false;
    QString typeName;
    if (level == LevelObject) {
        const CTable table = CNode(node).Table();
        const int type = table.ObjectType();
        const QString kind = NodeTag(node).kind();
        if (kind.isEmpty()) {
            openable = designable = deletable = true;
            renamable = type == otTable || type == otView || type == otSynonym;
        } else {
            // The dialect says what may be done with objects of a provider-specific kind.
            QString permissions;
            goPast("a kind the dialect says nothing of allows nothing",
                   [&] { permissions = CNode(node).Connection().SqlTerm(QStringLiteral("KP_") + kind); });
            openable = permissions.contains(u'O');
            designable = permissions.contains(u'D');
            deletable = permissions.contains(u'P');
            renamable = openable && permissions.contains(u'R');
        }
        const int image = node->Image().isEmpty() ? 0 : int(CLng(node->Image()));
        copyable = openable && image != 5 && image != 7 && image != 9 && image != 12;
        typeName = table.ObjectTypeName();
    }
    auto set = [this](const char *name, bool enabled) {
        if (MenuItem *m = m_main->menu(QString::fromLatin1(name)))
            m->setEnabled(enabled);
        else
            qWarning("frmTree: the main window has no menu item %s", name);
    };
    // The access keys stay on the same letters whatever the type: R for Rename, T for Delete, as the
    // captions the menu is built with ("&Rename Table...", "Delete &Table...") have them.
    if (MenuItem *m = m_main->menu(QStringLiteral("mnuTDeleteTable")))
        m->setCaption(QStringLiteral("Dele&te %1...").arg(typeName));
    if (MenuItem *m = m_main->menu(QStringLiteral("mnuTRenameTable")))
        m->setCaption(QStringLiteral("&Rename %1...").arg(typeName));
    set("mnuTDeleteTable", deletable);
    set("mnuTRenameTable", renamable);
    for (const char *name : {"mnuFClose", "mnuFProperties", "mnuFSaveAs", "mnuTOpenCommand",
                             "mnuTCreateTable", "mnuTCreateObject"})
        set(name, !root);
    if (!root)
        buildCreateObjectMenu(node);
    bool changed = false;
    bool scribble = false;
    if (!root) {
        if (TreeNode *conn = FindNodeOfKind(node, LevelConnection)) {
            changed = NodeTag(conn).parametersChanged();
            scribble = CConnection(conn).IsScribble();
        }
    }
    bool access = false, sqliteFile = false;
    if (!root) {
        if (TreeNode *conn = FindNodeOfKind(node, LevelConnection)) {
            // Forwarding and the backup are the File menu's rules for Access files by their file's kind.
            access = CConnection(conn).IsAccess();
            sqliteFile = CConnection(conn).IsDatabaseFile();
        }
    }
    bool text = false;
    if (!root)
        if (TreeNode *conn = FindNodeOfKind(node, LevelConnection))
            text = CConnection(conn).IsText();
    if (MenuItem *m = m_main->menu(QStringLiteral("mnuTSchemaIni")))
        m->setVisible(text);
    set("mnuFForward", access);
    set("mnuFBackup", access || sqliteFile);
    const bool scriptable = level == LevelObject && CNode(node).Table().IsScriptableObject();
    for (const QString &name :
         {QStringLiteral("mnuT_Ext"), QStringLiteral("mnuTExt"), QStringLiteral("mnuTExt0"),
          QStringLiteral("mnuTExt1"), QStringLiteral("mnuTExt2")})
        for (int i : m_main->menuIndexes(name))
            m_main->menu(name, i)->setEnabled(scriptable);
    // Save Script writes the script files of a database object, or of each object of a type folder.
    bool saveable = level == LevelTypeFolder;
    if (level == LevelObject)
        goPast("an object that cannot be read as a table has no script to save",
               [&] { saveable = !CNode(node).Table().IsCopy(); });
    set("mnuTSave", saveable);
    set("mnuFSave", !root && changed);
    set("mnuFRefresh", !root && !scribble);
    set("mnuTOpen", openable);
    bool selectable = false;
    if (auto *picker = qobject_cast<frmSelectTables *>(CTree::instance().tablePicker()); picker && openable) {
        CConnection connection(FindNodeOfKind(node, LevelConnection));
        selectable = picker->fValidConnection(connection);
    }
    set("mnuTSelect", selectable);
    set("mnuECopy", openable);
    for (const char *name : {"mnuTOpenCopy", "mnuTClose", "mnuTExport", "mnuTProperties"})
        set(name, copyable);
    set("mnuTStruct", designable);
    m_main->callHandler(QStringLiteral("SetEnableToolbarButtons"));
    tellClosedConnection(node);
}

void frmTree::nodeChosen(TreeNode *node)
{
    tv1_NodeClick(node);
    // Only the person's own choice in this window moves the export's destination: a node selected for
    // them, as when a table window comes to the front, leaves what the export window shows alone.
    if (node && frmExport::ExportState() == frmExport::Ready)
        frmExport::existing()->NewNode();
}

void frmTree::buildCreateObjectMenu(TreeNode *node)
{
    TreeNode *conn = FindNodeOfKind(node, LevelConnection);
    const int number = conn ? connectionNumber(conn->Key()) : 0;
    if (!number)
        return;
    // A connection that came into the tree closed learns its dialect when it opens: the entries follow it.
    const COConnection *dialect = ConnectionDialects().find(number);
    const QString built = QString::number(number) + u' ' + (dialect ? dialect->SqlIniSection : QString());
    if (built == m_menuConnection)
        return;
    m_menuConnection = built;
    CConnection connection(conn);
    for (int type = otTable; type <= otCommand; ++type) {
        MenuItem *item = m_main->menu(QStringLiteral("mnuTCreateObjectX"), type);
        if (!item)
            continue;
        const QString name = ObjectTypeName(type);
        QString term;
        if (!name.isEmpty())
            goPast("a connection without a dialect (the scribbling-block) creates no objects",
                   [&] { term = connection.SqlTerm(QStringLiteral("Create ") + name); });
        item->setCaption(name + QStringLiteral("..."));
        item->setTag(term);
        item->setVisible(!term.isEmpty());
    }
}

void frmTree::tv1_DblClick()
{
    if (m_pressedOnNode)
        openSelected();
}

void frmTree::openSelected()
{
    TreeNode *node = m_tv1->SelectedItem();
    if (!node)
        return;
    // While the SQL wizard picks tables a double-click adds the node to its list instead.
    if (auto *picker = qobject_cast<frmSelectTables *>(CTree::instance().tablePicker())) {
        MenuItem *select = m_main ? m_main->menu(QStringLiteral("mnuTSelect")) : nullptr;
        if (select && select->Enabled()) {
            CNode n(node);
            picker->AddNode(n);
        }
        return;
    }
    // A connection that stayed closed (its server was away, or it refused the login) is opened as File >
    // Refresh opens it, which asks for a refused login again.
    if (CNode(node).typ() == LevelConnection) {
        auto cnn = CConnection(node).AdoConnection();
        MenuItem *refresh = m_main ? m_main->menu(QStringLiteral("mnuFRefresh")) : nullptr;
        if (cnn && cnn->State() == ado::adStateClosed && refresh && refresh->Enabled()) {
            refresh->action()->trigger();
            return;
        }
    }
    // A node that holds others (a connection, a database, a schema, a folder) opens or closes as its
    // expander does; expanding one whose objects are not read yet, or could not be read, reads them.
    if (const int level = CNode(node).typ();
        level != LevelObject && level != LevelRoot && node->Children() > 0) {
        node->setExpanded(!node->Expanded());
        return;
    }
    CNode(node).OpenNode();
}

void frmTree::tellClosedConnection(TreeNode *node)
{
    // A connection that stayed closed shows nothing under it: the status bar says why and how it opens.
    QString text;
    if (node && levelOf(node) == LevelConnection)
        if (auto cnn = CConnection(node).AdoConnection(); cnn && cnn->State() == ado::adStateClosed)
            text = QStringLiteral(
                       "\"%1\" is not connected. Double-click it or choose File > Refresh to connect.")
                       .arg(node->Text());
    StatusBar *bar = hooks().statusBar ? hooks().statusBar() : nullptr;
    if (!text.isEmpty()) {
        setStatusText(text);
        m_toldClosed = text;
    } else if (!m_toldClosed.isEmpty()) {
        if (bar && bar->SimpleText() == m_toldClosed)
            setStatusText(QString());
        m_toldClosed.clear();
    }
}

void frmTree::tv1_Expand(TreeNode *node)
{
    // The model has loaded the node's children by now; the node expanded becomes the selection.
    if (node && node != m_tv1->SelectedItem())
        goPast("a tree whose model is gone selects nothing", [&] { CTree::instance().SelectNode(node); });
}

void frmTree::tv1_AfterLabelEdit(int &cancel, QString &newString)
{
    // The node edited, which is no longer the selected one when the edit ended by clicking another.
    TreeNode *node = m_tv1->EditedNode() ? m_tv1->EditedNode() : m_tv1->SelectedItem();
    if (node && newString == node->Text())
        return; // nothing to rename
    QString error;
    if (!node || newString.isEmpty() || !NodeRename::Rename(node, newString, &error)) {
        cancel = 1;
        if (!error.isEmpty())
            MsgBox(error, vbCritical, QStringLiteral("Provider can't rename table"));
    }
    tv1_NodeClick(m_tv1->SelectedItem());
}

void frmTree::PopRenameNode()
{
    TreeNode *node = m_tv1->SelectedItem();
    if (!node || !NodeRename::CanRename(node))
        return;
    QString name = InputBox(QStringLiteral("Enter new name:"), QStringLiteral("Edit name"), node->Text());
    if (name.isEmpty() || name == node->Text())
        return;
    int cancel = 0;
    tv1_AfterLabelEdit(cancel, name);
    if (!cancel)
        node->setText(name);
}

void frmTree::popupMenuKey()
{
    QTreeWidgetItem *item = m_tv1->itemOf(m_tv1->SelectedItem());
    if (!item)
        return;
    m_tv1->scrollToItem(item);
    // Below the item's text, indented by its height, as a right click there would show it.
    const QRect r = m_tv1->visualItemRect(item);
    const QPoint at = m_tv1->viewport()->mapTo(m_tv1, QPoint(r.left() + r.height(), r.bottom()));
    tv1_MouseDown(2, 128, pixelsToTwipsX(at.x()), pixelsToTwipsY(at.y()));
}

void frmTree::tv1_MouseDown(int button, int shift, double x, double y)
{
    const bool fromKey = shift == 128;
    if (!fromKey)
        m_pressedOnNode = m_tv1->HitTest(x, y) != nullptr;
    if (button != 2)
        return;
    TreeNode *node = fromKey ? m_tv1->SelectedItem() : m_tv1->HitTest(x, y);
    if (!node)
        return;
    m_tv1->setSelectedItem(node);
    nodeChosen(node);
    // The mouse's menu shows at the pointer; the key's below the item, in this window's coordinates.
    Form *owner = fromKey ? static_cast<Form *>(this) : m_main;
    const QPointF at = fromKey ? QPointF(x, y) : QPointF(-1, -1);
    MenuItem *quit = m_main->menu(QStringLiteral("mnuFQuit"));
    MenuItem *sep = m_main->menu(QStringLiteral("mnuF_2"));
    if (quit)
        quit->setVisible(false);
    if (sep)
        sep->setVisible(false);
    const bool object = levelOf(node) == LevelObject;
    MenuItem *popup = m_main->menu(object ? QStringLiteral("mnuTable") : QStringLiteral("mnuFile"));
    QMetaObject::Connection highlight;
    if (fromKey && popup && popup->menu())
        highlight = highlightFirstWhenShown(popup->menu());
    if (object) {
        MenuItem *select = m_main->menu(QStringLiteral("mnuTSelect"));
        owner->PopupMenu(popup, vbPopupMenuRightButton, at,
                         select && select->Visible() ? select : m_main->menu(QStringLiteral("mnuTOpen")));
    } else
        owner->PopupMenu(popup, vbPopupMenuRightButton, at, m_main->menu(QStringLiteral("mnuFOpen")));
    QObject::disconnect(highlight);
    if (quit)
        quit->setVisible(true);
    if (sep)
        sep->setVisible(true);
}
