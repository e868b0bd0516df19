#pragma once
// A tree view whose nodes keep a unique key, a text, pictures from an image list and a tag, with the
// node navigation, label editing (cancellable before and after), and OLE drag and drop that the
// connections tree is built on. Nodes belong to the tree; a node pointer stays valid until the node or
// the tree is removed.

#include "ImageList.h"
#include "Variant.h"

#include <QCollator>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>

#include <memory>
#include <vector>

class DataObject;
class ImageList;
class TreeView;

constexpr int tvwFirst = 0;
constexpr int tvwLast = 1;
constexpr int tvwNext = 2;
constexpr int tvwPrevious = 3;
constexpr int tvwChild = 4;

constexpr int tvwAutomatic = 0;
constexpr int tvwManual = 1;

// OLE drop effects and drop modes.
constexpr int vbDropEffectNone = 0;
constexpr int vbDropEffectCopy = 1;
constexpr int vbDropEffectMove = 2;
constexpr int vbOLEDropNone = 0;
constexpr int vbOLEDropManual = 1;

// The order of a sorted node's children: the user's language without regard to case, as people read a
// list of names; names equal but for case keep a fixed order. Made for each sort, so a change of the
// language shows at the next one.
class NodeNameOrder
{
public:
    NodeNameOrder();
    int compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }

private:
    QCollator m_collator;
};

class TreeNode
{
public:
    const QString &Key() const { return m_key; }
    QString Text() const;
    void setText(const QString &text);
    const Variant &Image() const { return m_image; }
    void setImage(const Variant &indexOrKey);
    const Variant &ExpandedImage() const { return m_expandedImage; }
    void setExpandedImage(const Variant &indexOrKey);
    const Variant &SelectedImage() const { return m_selectedImage; }
    void setSelectedImage(const Variant &indexOrKey);
    const Variant &Tag() const { return m_tag; }
    void setTag(const Variant &tag) { m_tag = tag; }
    bool Expanded() const;
    // Expanding raises the tree's Expand event, also when done by code.
    void setExpanded(bool expanded);
    bool Selected() const;
    void setSelected(bool selected);
    void EnsureVisible();
    bool Bold() const;
    void setBold(bool bold);
    bool Sorted() const { return m_sorted; }
    // True sorts the node's children by text now: in the user's language, regardless of case.
    void setSorted(bool sorted);

    // Position in the tree's node collection, from 1.
    int Index() const;
    int Children() const;
    TreeNode *Child() const;
    TreeNode *Next() const;
    TreeNode *Previous() const;
    TreeNode *Parent() const;
    TreeNode *FirstSibling() const;
    TreeNode *LastSibling() const;
    TreeNode *Root() const;
    QString FullPath() const;

    QTreeWidgetItem *item() const { return m_item; }
    TreeView *treeView() const { return m_tree; }

private:
    friend class TreeView;
    TreeNode(TreeView *tree, QTreeWidgetItem *item, const QString &key)
        : m_tree(tree)
        , m_item(item)
        , m_key(key)
    {
    }
    void refreshIcon();

    TreeView *m_tree;
    QTreeWidgetItem *m_item;
    QString m_key;
    Variant m_image;
    Variant m_expandedImage;
    Variant m_selectedImage;
    Variant m_tag;
    bool m_sorted = false;
};

class TreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TreeView(QWidget *parent = nullptr);
    ~TreeView() override;

    void setImageList(ImageList *images);
    ImageList *imageList() const { return m_images; }
    int LabelEdit() const { return m_labelEdit; }
    void setLabelEdit(int mode) { m_labelEdit = mode; }
    int OLEDropMode() const { return m_dropMode; }
    void setOLEDropMode(int mode);
    // Manual drag mode: a drag of a node starts OLEStartDrag.
    void setOLEDragManual(bool on) { setDragEnabled(on); }

    // ---- Nodes ----
    // Adds a node relative to `relative` (nullptr: at the top level). A key in use raises 35602.
    TreeNode *Add(TreeNode *relative, int relationship, const QString &key, const QString &text,
                  const Variant &image = {}, const Variant &selectedImage = {});
    // The same with the relative node given by key; a missing relative raises 35601.
    TreeNode *Add(const QString &relativeKey, int relationship, const QString &key, const QString &text,
                  const Variant &image = {}, const Variant &selectedImage = {});
    int Count() const { return int(m_nodes.size()); }
    // By key or by 1-based index; nullptr when absent.
    TreeNode *node(const QString &key) const;
    TreeNode *node(int index) const;
    // The same, raising 35601 when absent.
    TreeNode *Item(const QString &key) const;
    TreeNode *Item(int index) const;
    // Removes the node with everything below it.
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
    // The node of an item, or nullptr.
    TreeNode *nodeOf(QTreeWidgetItem *item) const;
    // Whether the node's text does not fit where it is shown; such a node shows it whole as a tool tip.
    bool TextCutOff(TreeNode *node) const;

signals:
    void NodeClick(TreeNode *node);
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
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    friend class TreeNode;
    friend class TreeLabelDelegate;
    void removeItemNodes(QTreeWidgetItem *item, QSet<const TreeNode *> &removed);
    void onCurrentItemChanged(QTreeWidgetItem *current);
    bool commitLabel(QTreeWidgetItem *item, QString &text);

    QPointer<ImageList> m_images;
    std::vector<std::unique_ptr<TreeNode>> m_nodes; // in the order they were added
    QHash<QString, TreeNode *> m_byKey;
    QHash<QTreeWidgetItem *, TreeNode *> m_byItem;
    int m_labelEdit = tvwAutomatic;
    int m_dropMode = vbOLEDropNone;
    int m_codeSelecting = 0;
    bool m_userClick = false;
    TreeNode *m_edited = nullptr;
};
