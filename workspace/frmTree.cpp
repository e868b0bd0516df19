#include "frmTree.h"
#include "frmExport.h"

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "CTree.h"
#include "ComError.h"
#include "Conversions.h"
#include "DataObject.h"
#include "Global.h"
#include "ImageList.h"
#include "Images.h"
#include "MdiForm.h"
#include "MenuItem.h"
#include "NodeRename.h"
#include "Presenter.h"
#include "TableCommands.h"
#include "TreeView.h"
#include "frmSelectTables.h"

using namespace Global;

frmTree::frmTree(MdiForm *main, QWidget *parent)
    : Form(parent)
    , m_main(main)
{
    setObjectName(QStringLiteral("frmTree"));
    setCaption(QStringLiteral("Connections"));
    m_images = new ImageList(this);
    m_images->setImageSize(QSize(16, 16));
    for (int i = 1; i <= Images::TreeImageCount; ++i)
        m_images->Add(Images::treeImage(i));
    m_tv1 = new TreeView(this);
    m_tv1->setObjectName(QStringLiteral("tv1"));
    m_tv1->setImageList(m_images);
    m_tv1->setOLEDropMode(1);
    setCentralWidget(m_tv1);
    connect(m_tv1, &TreeView::NodeClick, this, &frmTree::tv1_NodeClick);
    connect(m_tv1, &TreeView::DblClick, this, &frmTree::tv1_DblClick);
    connect(m_tv1, &TreeView::KeyDown, this, [this](int &keyCode, int) {
        // Enter that ends a label edit reaches the tree after the edit took it: it renames, it opens nothing.
        if (m_tv1->EditedNode())
            return;
        if (keyCode == 13 || keyCode == 43)
            tv1_DblClick();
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
    if (MenuItem *m = m_main->menu(QStringLiteral("mnuTDeleteTable")))
        m->setCaption(QStringLiteral("Delete %1...").arg(typeName));
    if (MenuItem *m = m_main->menu(QStringLiteral("mnuTRenameTable")))
        m->setCaption(QStringLiteral("Rename %1...").arg(typeName));
    set("mnuTDeleteTable", deletable);
    set("mnuTRenameTable", renamable);
    for (const char *name :
         {"mnuFClose", "mnuFProperties", "mnuFSaveAs", "mnuTOpenCommand", "mnuTCreateTable"})
        set(name, !root);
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
            access = CConnection(conn).IsAccess();
            sqliteFile = CConnection(conn).IsSqliteFile();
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
    if (frmExport::ExportState() == frmExport::Ready)
        frmExport::existing()->NewNode();
}

void frmTree::tv1_DblClick()
{
    TreeNode *node = m_tv1->SelectedItem();
    if (!node || levelOf(node) != LevelObject)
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
    CNode(node).OpenNode();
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

void frmTree::tv1_MouseDown(int button, int, double x, double y)
{
    if (button != 2)
        return;
    TreeNode *node = m_tv1->HitTest(x, y);
    if (!node)
        return;
    m_tv1->setSelectedItem(node);
    tv1_NodeClick(node);
    MenuItem *quit = m_main->menu(QStringLiteral("mnuFQuit"));
    MenuItem *sep = m_main->menu(QStringLiteral("mnuF_2"));
    if (quit)
        quit->setVisible(false);
    if (sep)
        sep->setVisible(false);
    if (levelOf(node) == LevelObject) {
        MenuItem *select = m_main->menu(QStringLiteral("mnuTSelect"));
        m_main->PopupMenu(m_main->menu(QStringLiteral("mnuTable")), vbPopupMenuRightButton, QPointF(-1, -1),
                          select && select->Visible() ? select : m_main->menu(QStringLiteral("mnuTOpen")));
    } else
        m_main->PopupMenu(m_main->menu(QStringLiteral("mnuFile")), vbPopupMenuRightButton, QPointF(-1, -1),
                          m_main->menu(QStringLiteral("mnuFOpen")));
    if (quit)
        quit->setVisible(true);
    if (sep)
        sep->setVisible(true);
}
