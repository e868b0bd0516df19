#include "TreeView.h"

#include "ComError.h"
#include "DataObject.h"
#include "ImageList.h"
#include "KeyCodes.h"
#include "Screen.h"

#include <QCollator>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSet>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace {
[[noreturn]] void notFound()
{
    throw ComError(errElementNotFound, QStringLiteral("Element not found"));
}

// The order of the sort running on this thread.
thread_local const NodeNameOrder *sortOrder = nullptr;

// An item that sorts in the order of its node's names.
class TreeItem : public QTreeWidgetItem
{
public:
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const QString a = text(0), b = other.text(0);
        return sortOrder ? (*sortOrder)(a, b) : NodeNameOrder()(a, b);
    }
};

int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}
} // namespace

// Edits a node's text and lets the tree accept or refuse the new text.
class TreeLabelDelegate : public QStyledItemDelegate
{
public:
    explicit TreeLabelDelegate(TreeView *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        QString text = line->text();
        if (QTreeWidgetItem *item = m_tree->itemFromIndex(index); item && m_tree->commitLabel(item, text))
            item->setText(0, text);
    }

private:
    TreeView *m_tree;
};

// ---- TreeNode ----

QString TreeNode::Text() const
{
    return m_item->text(0);
}
void TreeNode::setText(const QString &text)
{
    m_item->setText(0, text);
}

void TreeNode::setImage(const Variant &indexOrKey)
{
    m_image = indexOrKey;
    refreshIcon();
}

void TreeNode::setExpandedImage(const Variant &indexOrKey)
{
    m_expandedImage = indexOrKey;
    refreshIcon();
}

void TreeNode::setSelectedImage(const Variant &indexOrKey)
{
    m_selectedImage = indexOrKey;
    refreshIcon();
}

void TreeNode::refreshIcon()
{
    ImageList *images = m_tree->imageList();
    if (!images) {
        m_item->setIcon(0, QIcon());
        return;
    }
    const bool useExpanded = m_item->isExpanded() && !m_expandedImage.isEmpty();
    QIcon icon = images->icon(useExpanded ? m_expandedImage : m_image);
    if (!m_selectedImage.isEmpty())
        icon.addPixmap(images->icon(m_selectedImage).pixmap(images->ImageWidth(), images->ImageHeight()),
                       QIcon::Selected);
    m_item->setIcon(0, icon);
}

bool TreeNode::Expanded() const
{
    return m_item->isExpanded();
}
void TreeNode::setExpanded(bool expanded)
{
    m_item->setExpanded(expanded);
}
bool TreeNode::Selected() const
{
    return m_tree->currentItem() == m_item;
}

void TreeNode::setSelected(bool selected)
{
    if (selected)
        m_tree->setSelectedItem(this);
    else if (Selected())
        m_item->setSelected(false);
}

void TreeNode::EnsureVisible()
{
    for (QTreeWidgetItem *p = m_item->parent(); p; p = p->parent())
        if (!p->isExpanded())
            p->setExpanded(true);
    m_tree->scrollToItem(m_item);
}

bool TreeNode::Bold() const
{
    return m_item->font(0).bold();
}

void TreeNode::setBold(bool bold)
{
    QFont f = m_item->font(0);
    f.setBold(bold);
    m_item->setFont(0, f);
}

NodeNameOrder::NodeNameOrder()
    : m_collator(QLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int NodeNameOrder::compare(const QString &a, const QString &b) const
{
    const int c = m_collator.compare(a, b);
    return c != 0 ? c : QString::compare(a, b);
}

void TreeNode::setSorted(bool sorted)
{
    m_sorted = sorted;
    if (!sorted)
        return;
    const NodeNameOrder order;
    sortOrder = &order;
    m_item->sortChildren(0, Qt::AscendingOrder);
    sortOrder = nullptr;
}

int TreeNode::Index() const
{
    for (std::size_t i = 0; i < m_tree->m_nodes.size(); ++i)
        if (m_tree->m_nodes[i].get() == this)
            return int(i) + 1;
    return 0;
}

int TreeNode::Children() const
{
    return m_item->childCount();
}
TreeNode *TreeNode::Child() const
{
    return m_item->childCount() ? m_tree->nodeOf(m_item->child(0)) : nullptr;
}

namespace {
QTreeWidgetItem *siblingAt(QTreeWidgetItem *item, int offsetOrEnd, bool absolute)
{
    QTreeWidgetItem *parent = item->parent();
    QTreeWidget *tree = item->treeWidget();
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    const int here = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    const int target = absolute ? (offsetOrEnd < 0 ? count - 1 : 0) : here + offsetOrEnd;
    if (target < 0 || target >= count)
        return nullptr;
    return parent ? parent->child(target) : tree->topLevelItem(target);
}
} // namespace

TreeNode *TreeNode::Next() const
{
    return m_tree->nodeOf(siblingAt(m_item, 1, false));
}
TreeNode *TreeNode::Previous() const
{
    return m_tree->nodeOf(siblingAt(m_item, -1, false));
}
TreeNode *TreeNode::Parent() const
{
    return m_tree->nodeOf(m_item->parent());
}
TreeNode *TreeNode::FirstSibling() const
{
    return m_tree->nodeOf(siblingAt(m_item, 0, true));
}
TreeNode *TreeNode::LastSibling() const
{
    return m_tree->nodeOf(siblingAt(m_item, -1, true));
}

TreeNode *TreeNode::Root() const
{
    QTreeWidgetItem *i = m_item;
    while (i->parent())
        i = i->parent();
    return m_tree->nodeOf(i);
}

QString TreeNode::FullPath() const
{
    QStringList parts;
    for (QTreeWidgetItem *i = m_item; i; i = i->parent())
        parts.prepend(i->text(0));
    return parts.join(QLatin1Char('\\'));
}

// ---- TreeView ----

TreeView::TreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setItemDelegate(new TreeLabelDelegate(this));
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (TreeNode *n = nodeOf(item)) {
            n->refreshIcon();
            emit Expand(n);
        }
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (TreeNode *n = nodeOf(item)) {
            n->refreshIcon();
            emit Collapse(n);
        }
    });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentItemChanged(current); });
}

TreeView::~TreeView()
{
    // The base classes remove the items after this; no handler of ours may run by then.
    blockSignals(true);
    // Items go with the widget; drop the nodes first so that none outlives its item.
    m_byItem.clear();
    m_byKey.clear();
    m_nodes.clear();
}

void TreeView::setImageList(ImageList *images)
{
    m_images = images;
    if (images)
        setIconSize(QSize(images->ImageWidth(), images->ImageHeight()));
    for (auto &n : m_nodes)
        n->refreshIcon();
}

void TreeView::setOLEDropMode(int mode)
{
    m_dropMode = mode;
    setAcceptDrops(mode == vbOLEDropManual);
    viewport()->setAcceptDrops(mode == vbOLEDropManual);
}

TreeNode *TreeView::Add(TreeNode *relative, int relationship, const QString &key, const QString &text,
                        const Variant &image, const Variant &selectedImage)
{
    if (!key.isEmpty() && m_byKey.contains(key))
        throw ComError(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    auto *item = new TreeItem;
    item->setText(0, text);
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    if (!relative) {
        if (relationship == tvwFirst)
            insertTopLevelItem(0, item);
        else
            addTopLevelItem(item);
    } else if (relationship == tvwChild) {
        relative->m_item->addChild(item);
    } else {
        QTreeWidgetItem *r = relative->m_item;
        QTreeWidgetItem *parent = r->parent();
        const int here = parent ? parent->indexOfChild(r) : indexOfTopLevelItem(r);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        int at = count;
        switch (relationship) {
        case tvwFirst:
            at = 0;
            break;
        case tvwNext:
            at = here + 1;
            break;
        case tvwPrevious:
            at = here;
            break;
        default:
            at = count;
            break;
        }
        if (parent)
            parent->insertChild(at, item);
        else
            insertTopLevelItem(at, item);
    }
    auto node = std::unique_ptr<TreeNode>(new TreeNode(this, item, key));
    TreeNode *n = node.get();
    m_nodes.push_back(std::move(node));
    m_byItem.insert(item, n);
    if (!key.isEmpty())
        m_byKey.insert(key, n);
    n->m_image = image;
    n->m_selectedImage = selectedImage;
    n->refreshIcon();
    return n;
}

TreeNode *TreeView::Add(const QString &relativeKey, int relationship, const QString &key, const QString &text,
                        const Variant &image, const Variant &selectedImage)
{
    TreeNode *relative = nullptr;
    if (!relativeKey.isEmpty()) {
        relative = node(relativeKey);
        if (!relative)
            notFound();
    }
    return Add(relative, relationship, key, text, image, selectedImage);
}

TreeNode *TreeView::node(const QString &key) const
{
    return m_byKey.value(key, nullptr);
}

TreeNode *TreeView::node(int index) const
{
    return index >= 1 && index <= Count() ? m_nodes[std::size_t(index - 1)].get() : nullptr;
}

TreeNode *TreeView::Item(const QString &key) const
{
    TreeNode *n = node(key);
    if (!n)
        notFound();
    return n;
}

TreeNode *TreeView::Item(int index) const
{
    TreeNode *n = node(index);
    if (!n)
        notFound();
    return n;
}

TreeNode *TreeView::nodeOf(QTreeWidgetItem *item) const
{
    return item ? m_byItem.value(item, nullptr) : nullptr;
}

void TreeView::removeItemNodes(QTreeWidgetItem *item, QSet<const TreeNode *> &removed)
{
    for (int i = 0; i < item->childCount(); ++i)
        removeItemNodes(item->child(i), removed);
    TreeNode *n = m_byItem.take(item);
    if (!n)
        return;
    if (n == m_edited)
        m_edited = nullptr;
    if (!n->m_key.isEmpty())
        m_byKey.remove(n->m_key);
    removed.insert(n);
}

void TreeView::Remove(TreeNode *n)
{
    if (!n || n->m_tree != this)
        return;
    QTreeWidgetItem *item = n->m_item;
    ++m_codeSelecting;
    // One pass over the nodes for the whole branch: a folder of many thousand objects goes at once.
    QSet<const TreeNode *> removed;
    removeItemNodes(item, removed);
    m_nodes.erase(
        std::remove_if(m_nodes.begin(), m_nodes.end(),
                       [&removed](const std::unique_ptr<TreeNode> &p) { return removed.contains(p.get()); }),
        m_nodes.end());
    delete item;
    --m_codeSelecting;
}

void TreeView::Remove(const QString &key)
{
    Remove(Item(key));
}

void TreeView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    m_edited = nullptr;
}

void TreeView::ClearNodes()
{
    ++m_codeSelecting;
    m_edited = nullptr;
    m_byItem.clear();
    m_byKey.clear();
    clear();
    m_nodes.clear();
    --m_codeSelecting;
}

TreeNode *TreeView::SelectedItem() const
{
    return nodeOf(currentItem());
}

void TreeView::setSelectedItem(TreeNode *n)
{
    ++m_codeSelecting;
    if (n) {
        setCurrentItem(n->m_item);
        n->m_item->setSelected(true);
    } else {
        setCurrentItem(nullptr);
    }
    --m_codeSelecting;
}

bool TreeView::TextCutOff(TreeNode *node) const
{
    if (!node || node->m_tree != this)
        return false;
    const QModelIndex index = indexFromItem(node->m_item);
    const QRect shown = visualRect(index);
    if (shown.isEmpty())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = shown;
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    return needed > shown.width() || shown.left() + needed > viewport()->width();
}

bool TreeView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (TreeNode *n = nodeOf(itemFromIndex(index)); n && TextCutOff(n)) {
            QToolTip::showText(help->globalPos(), n->Text(), viewport(), visualRect(index));
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

TreeNode *TreeView::HitTest(double x, double y) const
{
    const QPoint inTree(twipsToPixelsX(x), twipsToPixelsY(y));
    return nodeOf(itemAt(viewport()->mapFrom(this, inTree)));
}

void TreeView::StartLabelEdit()
{
    if (QTreeWidgetItem *item = currentItem())
        edit(indexFromItem(item), QAbstractItemView::AllEditTriggers, nullptr);
}

bool TreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger == QAbstractItemView::NoEditTriggers || trigger == QAbstractItemView::CurrentChanged)
        return QTreeWidget::edit(index, trigger, event);
    if (m_labelEdit == tvwManual && trigger != QAbstractItemView::AllEditTriggers)
        return false;
    m_edited = nodeOf(itemFromIndex(index));
    int cancel = 0;
    emit BeforeLabelEdit(cancel);
    if (cancel) {
        m_edited = nullptr;
        return false;
    }
    const bool editing = QTreeWidget::edit(index, trigger, event);
    if (!editing)
        m_edited = nullptr;
    return editing;
}

bool TreeView::commitLabel(QTreeWidgetItem *item, QString &text)
{
    m_edited = nodeOf(item);
    int cancel = 0;
    emit AfterLabelEdit(cancel, text);
    m_edited = nullptr;
    return cancel == 0;
}

void TreeView::onCurrentItemChanged(QTreeWidgetItem *current)
{
    if (m_codeSelecting || !current)
        return;
    if (TreeNode *n = nodeOf(current))
        emit NodeClick(n);
}

void TreeView::keyPressEvent(QKeyEvent *e)
{
    int keyCode = vkFromKeyEvent(e);
    if (keyCode) {
        emit KeyDown(keyCode, shiftFromModifiers(e->modifiers()));
        if (keyCode == 0)
            return;
    }
    QTreeWidget::keyPressEvent(e);
}

void TreeView::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    emit MouseDown(buttonOf(e->button()), shiftFromModifiers(e->modifiers()), pixelsToTwipsX(p.x()),
                   pixelsToTwipsY(p.y()));
    if (e->button() == Qt::RightButton)
        return; // the right button leaves the selection to the handler
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::mousePressEvent(e);
    QTreeWidgetItem *hit = itemAt(e->position().toPoint());
    if (hit && hit == before && e->button() == Qt::LeftButton)
        if (TreeNode *n = nodeOf(hit))
            emit NodeClick(n);
}

void TreeView::mouseReleaseEvent(QMouseEvent *e)
{
    QTreeWidget::mouseReleaseEvent(e);
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    emit MouseUp(buttonOf(e->button()), shiftFromModifiers(e->modifiers()), pixelsToTwipsX(p.x()),
                 pixelsToTwipsY(p.y()));
}

void TreeView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    emit DblClick();
}

void TreeView::startDrag(Qt::DropActions)
{
    DataObject data;
    int allowed = vbDropEffectCopy | vbDropEffectMove;
    emit OLEStartDrag(&data, allowed);
    if (allowed == vbDropEffectNone)
        return;
    connect(&data, &DataObject::dataRequested, this,
            [this, &data](int format) { emit OLESetData(&data, format); });
    Qt::DropActions actions;
    if (allowed & vbDropEffectCopy)
        actions |= Qt::CopyAction;
    if (allowed & vbDropEffectMove)
        actions |= Qt::MoveAction;
    auto *drag = new QDrag(this);
    drag->setMimeData(data.takeMimeData());
    drag->exec(actions, Qt::CopyAction);
}

void TreeView::dragEnterEvent(QDragEnterEvent *e)
{
    if (m_dropMode == vbOLEDropManual)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TreeView::dragMoveEvent(QDragMoveEvent *e)
{
    if (m_dropMode == vbOLEDropManual)
        e->acceptProposedAction();
    else
        e->ignore();
}

void TreeView::dropEvent(QDropEvent *e)
{
    if (m_dropMode != vbOLEDropManual) {
        e->ignore();
        return;
    }
    DataObject data(e->mimeData());
    int effect = vbDropEffectCopy;
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    emit OLEDragDrop(&data, effect, buttonOf(Qt::LeftButton), shiftFromModifiers(e->modifiers()),
                     pixelsToTwipsX(p.x()), pixelsToTwipsY(p.y()));
    if (effect == vbDropEffectNone) {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
        return;
    }
    e->setDropAction(effect & vbDropEffectMove ? Qt::MoveAction : Qt::CopyAction);
    e->accept();
}
