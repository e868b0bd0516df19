#pragma once
// A tree view showing a TreeNodes store: each node an item, with its text, its pictures from an image
// list and its bold state; the store's selection and expanded nodes shown, and the user's clicks, keys
// and expansions handed back to it. It adds what belongs to the window: label editing (cancellable before
// and after), the mouse and keys, and OLE drag and drop, on which the connections window is built.
//
// A view made without a store keeps one of its own; the node members below reach the store it shows.

#include "ImageList.h"
#include "NodeNameOrder.h"
#include "TreeNodes.h"
#include "Variant.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

class DataObject;
class ImageList;

constexpr int tvwAutomatic = 0;
constexpr int tvwManual = 1;

// OLE drop effects and drop modes.
constexpr int vbDropEffectNone = 0;
constexpr int vbDropEffectCopy = 1;
constexpr int vbDropEffectMove = 2;
constexpr int vbOLEDropNone = 0;
constexpr int vbOLEDropManual = 1;

class TreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    // Shows another store (nullptr: the view's own); the view follows the store until it goes.
    void setNodes(TreeNodes *nodes);
    TreeNodes *nodes() const;

    void setImageList(ImageList *images);
    ImageList *imageList() const { return m_images; }
    int LabelEdit() const { return m_labelEdit; }
    void setLabelEdit(int mode) { m_labelEdit = mode; }
    int OLEDropMode() const { return m_dropMode; }
    void setOLEDropMode(int mode);
    // Manual drag mode: a drag of a node starts OLEStartDrag.
    void setOLEDragManual(bool on) { setDragEnabled(on); }

    // ---- the store's nodes ----
    TreeNode *Add(TreeNode *relative, int relationship, const QString &key, const QString &text,
                  const Variant &image = {}, const Variant &selectedImage = {});
    TreeNode *Add(const QString &relativeKey, int relationship, const QString &key, const QString &text,
                  const Variant &image = {}, const Variant &selectedImage = {});
    int Count() const;
    TreeNode *node(const QString &key) const;
    TreeNode *node(int index) const;
    TreeNode *Item(const QString &key) const;
    TreeNode *Item(int index) const;
    void Remove(TreeNode *node);
    void Remove(const QString &key);
    void ClearNodes();
    TreeNode *SelectedItem() const;
    void setSelectedItem(TreeNode *node);

    // The node at a point in twips of the tree's area, or nullptr.
    TreeNode *HitTest(double x, double y) const;
    void StartLabelEdit();
    // The node whose label is being edited, from BeforeLabelEdit until AfterLabelEdit has been answered;
    // the selection may already have moved on when an edit ends because another node was clicked.
    TreeNode *EditedNode() const { return m_edited; }
    // The node of an item and the item of a node, or nullptr.
    TreeNode *nodeOf(QTreeWidgetItem *item) const;
    QTreeWidgetItem *itemOf(const TreeNode *node) const;
    // Whether the node's text does not fit where it is shown; such a node shows it whole as a tool tip.
    bool TextCutOff(TreeNode *node) const;

signals:
    // The user moved the selection (a code's selection raises none).
    void NodeClick(TreeNode *node);
    // The store's events, for the view's users.
    void Expand(TreeNode *node);
    void Collapse(TreeNode *node);
    void BeforeLabelEdit(int &cancel);
    void AfterLabelEdit(int &cancel, QString &newString);
    void DblClick();
    void KeyDown(int &keyCode, int shift);
    // Coordinates in twips of the tree's area.
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void OLEStartDrag(DataObject *data, int &allowedEffects);
    void OLESetData(DataObject *data, int dataFormat);
    void OLEDragDrop(DataObject *data, int &effect, int button, int shift, double x, double y);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    friend class TreeLabelDelegate;
    // ---- showing the store ----
    void showAll();
    void clearItems();
    QTreeWidgetItem *makeItem(TreeNode *node);
    void onNodeAdded(TreeNode *node);
    void onNodeAboutToBeRemoved(TreeNode *node);
    void onSelectionChanged(TreeNode *node);
    void onExpandedChanged(TreeNode *node);
    void onChildrenSorted(TreeNode *parent);
    void refresh(TreeNode *node);
    void forget(QTreeWidgetItem *item);
    // ---- what the user does ----
    void onItemExpanded(QTreeWidgetItem *item, bool expanded);
    void onCurrentItemChanged(QTreeWidgetItem *current);
    bool commitLabel(QTreeWidgetItem *item, QString &text);

    std::unique_ptr<TreeNodes> m_own;
    QPointer<TreeNodes> m_nodes;
    QPointer<ImageList> m_images;
    QHash<const TreeNode *, QTreeWidgetItem *> m_items;
    QHash<QTreeWidgetItem *, TreeNode *> m_byItem;
    int m_labelEdit = tvwAutomatic;
    int m_dropMode = vbOLEDropNone;
    // Changes the view makes to show the store are not the user's.
    int m_showing = 0;
    TreeNode *m_edited = nullptr;
    // When the focus last came by a click or the window's activation (a press right after came with it), and
    // the rename a click on the item already selected starts once no double click follows.
    static constexpr int kFocusWithClickMs = 300;
    QElapsedTimer m_focusArrived;
    QTreeWidgetItem *m_clickedItem = nullptr;
    QTimer m_renameAfterClick;
};
