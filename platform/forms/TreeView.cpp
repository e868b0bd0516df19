/*
 * Mirrors the nodes of a store as tree items and carries the user's actions back to it. The
 * store's signals reach handlers that find the item through m_items and m_byItem, two hashes that
 * must stay the inverse of each other. Handlers that change the current item or the set of items
 * raise m_showing, by which onCurrentItemChanged tells the view's own changes from the user's. The
 * user's selection, expansion and new labels are written to the store; a label edit runs from edit
 * through the delegate to commitLabel.
 */
#include "TreeView.h"

#include "ComError.h"
#include "DataObject.h"
#include "ImageList.h"
#include "KeyCodes.h"
#include "Screen.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <functional>

namespace {
// The order of the sort running on this thread.
thread_local const NodeNameOrder *sortOrder = nullptr;

// An item that sorts in the order of its node's names, as the store sorts the nodes.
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

    // The base class is not called: the text goes to the node, and refresh brings it to the item.
    // The node is looked up only after commitLabel has let the handler answer, so one removed
    // meanwhile is simply not found.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line)
            return;
        QString text = line->text();
        if (QTreeWidgetItem *item = m_tree->itemFromIndex(index); item && m_tree->commitLabel(item, text))
            if (TreeNode *n = m_tree->nodeOf(item))
                n->setText(text);
    }

private:
    TreeView *m_tree;
};

TreeView::TreeView(QWidget *parent)
    : QTreeWidget(parent)
    , m_own(std::make_unique<TreeNodes>())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A label is edited with F2, StartLabelEdit from a command, or a click on the item already selected
    // where the tree had the focus before (mouseReleaseEvent): not the click that brings the user back into
    // the tree, whose rename would take Del and the arrows meant for the tree into the name.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_renameAfterClick.setSingleShot(true);
    connect(&m_renameAfterClick, &QTimer::timeout, this, [this] {
        // The conditions are tested again when the time is up, as the focus, the current item or
        // the edit mode may have changed since the click.
        if (hasFocus() && currentItem() == m_clickedItem && m_labelEdit != tvwManual)
            StartLabelEdit();
    });
    setItemDelegate(new TreeLabelDelegate(this));
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { onItemExpanded(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { onItemExpanded(item, false); });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentItemChanged(current); });
    setNodes(nullptr);
}

TreeView::~TreeView()
{
    // The base classes remove the items after this; no handler of ours may run by then.
    blockSignals(true);
    // blockSignals silences only this object. The view's own store, when it is the one shown, is
    // destroyed with the members, after the hashes, and its destroyed signal would still run
    // clearItems and setNodes on them.
    if (m_nodes)
        disconnect(m_nodes, nullptr, this, nullptr);
    m_byItem.clear();
    m_items.clear();
    m_edited = nullptr;
}

// ---- showing the store ----

TreeNodes *TreeView::nodes() const
{
    return m_nodes ? m_nodes.data() : m_own.get();
}

void TreeView::setNodes(TreeNodes *store)
{
    if (!store)
        store = m_own.get();
    // The old connections go first, so setting the same store again does not double them. m_nodes
    // is set before showAll, which reads it through nodes().
    if (m_nodes)
        disconnect(m_nodes, nullptr, this, nullptr);
    clearItems();
    m_nodes = store;
    connect(store, &TreeNodes::nodeAdded, this, &TreeView::onNodeAdded);
    connect(store, &TreeNodes::nodeAboutToBeRemoved, this, &TreeView::onNodeAboutToBeRemoved);
    connect(store, &TreeNodes::nodeChanged, this, &TreeView::refresh);
    connect(store, &TreeNodes::expandedChanged, this, &TreeView::onExpandedChanged);
    connect(store, &TreeNodes::childrenSorted, this, &TreeView::onChildrenSorted);
    connect(store, &TreeNodes::selectionChanged, this, &TreeView::onSelectionChanged);
    connect(store, &TreeNodes::visibleRequested, this, [this](TreeNode *n) {
        if (QTreeWidgetItem *item = itemOf(n))
            scrollToItem(item);
    });
    connect(store, &TreeNodes::aboutToBeCleared, this, &TreeView::clearItems);
    connect(store, &TreeNodes::Expand, this, &TreeView::Expand);
    connect(store, &TreeNodes::Collapse, this, &TreeView::Collapse);
    // A store that goes takes its nodes along; the view goes back to its own.
    connect(store, &QObject::destroyed, this, [this] {
        // By the time destroyed is emitted the TreeNodes part of the store is gone; clearItems
        // drops the items without reading a node, and the QPointer is already null, so setNodes
        // has nothing to disconnect.
        clearItems();
        setNodes(nullptr);
    });
    showAll();
}

void TreeView::showAll()
{
    // A counter and not a flag, since the calls nest: onNodeAdded takes it from 1 to 2 and back to
    // 1, and it reaches 0 only when the whole store is shown.
    ++m_showing;
    std::function<void(TreeNode *)> add = [&](TreeNode *n) {
        onNodeAdded(n);
        for (int i = 0; i < n->Children(); ++i)
            add(n->child(i));
    };
    for (TreeNode *top : nodes()->topLevel())
        add(top);
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.key()->Expanded())
            it.value()->setExpanded(true);
    onSelectionChanged(nodes()->SelectedItem());
    --m_showing;
}

void TreeView::clearItems()
{
    ++m_showing;
    m_edited = nullptr;
    // The hashes are emptied before clear deletes the items, so a handler run by the removal finds
    // no node for an item that is going.
    m_byItem.clear();
    m_items.clear();
    clear();
    --m_showing;
}

QTreeWidgetItem *TreeView::makeItem(TreeNode *n)
{
    auto *item = new TreeItem;
    item->setText(0, n->Text());
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    m_items.insert(n, item);
    m_byItem.insert(item, n);
    return item;
}

void TreeView::onNodeAdded(TreeNode *n)
{
    if (m_items.contains(n))
        return;
    ++m_showing;
    QTreeWidgetItem *item = makeItem(n);
    if (TreeNode *parent = n->Parent()) {
        if (QTreeWidgetItem *p = itemOf(parent))
            p->insertChild(n->row(), item);
    } else {
        insertTopLevelItem(n->row(), item);
    }
    refresh(n);
    --m_showing;
}

// Takes the whole branch out of the hashes and deletes nothing, so the child counts stay put
// during the walk; the caller then deletes the top item, and Qt the rest with it.
void TreeView::forget(QTreeWidgetItem *item)
{
    for (int i = 0; i < item->childCount(); ++i)
        forget(item->child(i));
    TreeNode *n = m_byItem.take(item);
    if (!n)
        return;
    if (n == m_edited)
        m_edited = nullptr;
    m_items.remove(n);
}

void TreeView::onNodeAboutToBeRemoved(TreeNode *n)
{
    QTreeWidgetItem *item = itemOf(n);
    if (!item)
        return;
    ++m_showing;
    forget(item);
    // Deleting the current item makes Qt choose another; with m_showing raised that choice is not
    // written to the store or reported as a click.
    delete item;
    --m_showing;
}

void TreeView::onSelectionChanged(TreeNode *n)
{
    ++m_showing;
    if (QTreeWidgetItem *item = itemOf(n)) {
        setCurrentItem(item);
        item->setSelected(true);
    } else {
        setCurrentItem(nullptr);
    }
    --m_showing;
}

void TreeView::onExpandedChanged(TreeNode *n)
{
    QTreeWidgetItem *item = itemOf(n);
    if (!item)
        return;
    ++m_showing;
    item->setExpanded(n->Expanded());
    refresh(n);
    --m_showing;
}

void TreeView::onChildrenSorted(TreeNode *parent)
{
    QTreeWidgetItem *item = itemOf(parent);
    if (!item)
        return;
    ++m_showing;
    // The same order and the same stable sort as the store's, from the same order of the items.
    const NodeNameOrder order;
    sortOrder = &order;
    item->sortChildren(0, Qt::AscendingOrder);
    // The pointer leads to a local object and must be cleared before that goes out of scope.
    sortOrder = nullptr;
    --m_showing;
}

void TreeView::refresh(TreeNode *n)
{
    QTreeWidgetItem *item = itemOf(n);
    if (!item)
        return;
    if (item->text(0) != n->Text())
        item->setText(0, n->Text());
    if (item->font(0).bold() != n->Bold()) {
        QFont f = item->font(0);
        f.setBold(n->Bold());
        item->setFont(0, f);
    }
    ImageList *images = imageList();
    if (!images) {
        item->setIcon(0, QIcon());
        return;
    }
    const bool useExpanded = n->Expanded() && !n->ExpandedImage().isEmpty();
    QIcon icon = images->icon(useExpanded ? n->ExpandedImage() : n->Image());
    // The selected picture goes into the same icon under its Selected mode, so the view switches
    // to it with the selection and no refresh is needed then.
    if (!n->SelectedImage().isEmpty())
        icon.addPixmap(images->icon(n->SelectedImage()).pixmap(images->ImageWidth(), images->ImageHeight()),
                       QIcon::Selected);
    item->setIcon(0, icon);
}

void TreeView::setImageList(ImageList *images)
{
    m_images = images;
    if (images)
        setIconSize(QSize(images->ImageWidth(), images->ImageHeight()));
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        refresh(const_cast<TreeNode *>(it.key()));
}

void TreeView::setOLEDropMode(int mode)
{
    m_dropMode = mode;
    setAcceptDrops(mode == vbOLEDropManual);
    // In a Qt scroll area the viewport is what receives the drag events, so it must accept drops
    // too.
    viewport()->setAcceptDrops(mode == vbOLEDropManual);
}

// ---- the store's nodes ----

TreeNode *TreeView::Add(TreeNode *relative, int relationship, const QString &key, const QString &text,
                        const Variant &image, const Variant &selectedImage)
{
    return nodes()->Add(relative, relationship, key, text, image, selectedImage);
}

TreeNode *TreeView::Add(const QString &relativeKey, int relationship, const QString &key, const QString &text,
                        const Variant &image, const Variant &selectedImage)
{
    return nodes()->Add(relativeKey, relationship, key, text, image, selectedImage);
}

int TreeView::Count() const
{
    return nodes()->Count();
}

TreeNode *TreeView::node(const QString &key) const
{
    return nodes()->node(key);
}

TreeNode *TreeView::node(int index) const
{
    return nodes()->node(index);
}

TreeNode *TreeView::Item(const QString &key) const
{
    return nodes()->Item(key);
}

TreeNode *TreeView::Item(int index) const
{
    return nodes()->Item(index);
}

void TreeView::Remove(TreeNode *n)
{
    nodes()->Remove(n);
}

void TreeView::Remove(const QString &key)
{
    nodes()->Remove(key);
}

void TreeView::ClearNodes()
{
    nodes()->Clear();
}

TreeNode *TreeView::SelectedItem() const
{
    return nodes()->SelectedItem();
}

void TreeView::setSelectedItem(TreeNode *n)
{
    nodes()->setSelectedItem(n);
}

TreeNode *TreeView::nodeOf(QTreeWidgetItem *item) const
{
    return item ? m_byItem.value(item, nullptr) : nullptr;
}

QTreeWidgetItem *TreeView::itemOf(const TreeNode *n) const
{
    return n ? m_items.value(n, nullptr) : nullptr;
}

// ---- what the user does ----

void TreeView::onItemExpanded(QTreeWidgetItem *item, bool expanded)
{
    // The user's expansion, or the one the view makes to show a node it scrolls to, is the store's too.
    if (TreeNode *n = nodeOf(item)) {
        n->setExpanded(expanded);
        refresh(n);
    }
}

void TreeView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    // An edit given up with Escape never gets to commitLabel, so the edited node is forgotten here
    // as well.
    m_edited = nullptr;
}

bool TreeView::TextCutOff(TreeNode *node) const
{
    QTreeWidgetItem *item = itemOf(node);
    if (!item)
        return false;
    const QModelIndex index = indexFromItem(item);
    const QRect shown = visualRect(index);
    if (shown.isEmpty())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = shown;
    const int needed = itemDelegateForIndex(index)->sizeHint(option, index).width();
    // The text may fit its item and still run out of sight: needing 180 in a rectangle 190 wide
    // that starts at 40, it ends at 220, past a viewport of 200.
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
    // itemAt counts from the viewport's corner, the caller from the tree's: with a frame of 1
    // pixel, point 10 becomes 9.
    return nodeOf(itemAt(viewport()->mapFrom(this, inTree)));
}

void TreeView::StartLabelEdit()
{
    if (QTreeWidgetItem *item = currentItem())
        edit(indexFromItem(item), QAbstractItemView::AllEditTriggers, nullptr);
}

bool TreeView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Qt passes these two along with plain presses and moves of the current item, where no label
    // edit is meant, so BeforeLabelEdit stays silent.
    if (trigger == QAbstractItemView::NoEditTriggers || trigger == QAbstractItemView::CurrentChanged)
        return QTreeWidget::edit(index, trigger, event);
    if (m_labelEdit == tvwManual && trigger != QAbstractItemView::AllEditTriggers)
        return false;
    // Set before the signal, so that its handler can ask EditedNode; a refusal by the handler or
    // by Qt takes it back.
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
    // The handler may rewrite the text through the reference, and the delegate then stores the
    // rewritten one; any cancel value but 0 refuses the edit.
    emit AfterLabelEdit(cancel, text);
    m_edited = nullptr;
    return cancel == 0;
}

void TreeView::onCurrentItemChanged(QTreeWidgetItem *current)
{
    if (m_showing)
        return;
    // The user moved the selection (or the view did, as when it takes the focus without one).
    TreeNode *n = nodeOf(current);
    ++m_showing;
    nodes()->setSelectedItem(n);
    --m_showing;
    // Comes after the store has been given the new selection, so a handler can read it there. With
    // no current item the store is handed nullptr and nothing is reported.
    if (n)
        emit NodeClick(n);
}

void TreeView::keyPressEvent(QKeyEvent *e)
{
    m_renameAfterClick.stop();
    int keyCode = vkFromKeyEvent(e);
    if (keyCode) {
        emit KeyDown(keyCode, shiftFromModifiers(e->modifiers()));
        // The handler can set the code to 0 to swallow the key. A key for which vkFromKeyEvent
        // gives 0 raises no signal and goes straight to the tree.
        if (keyCode == 0)
            return;
    }
    QTreeWidget::keyPressEvent(e);
}

void TreeView::mousePressEvent(QMouseEvent *e)
{
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    // Sent before the base class moves the selection, so the handler still sees the former one.
    emit MouseDown(buttonOf(e->button()), shiftFromModifiers(e->modifiers()), pixelsToTwipsX(p.x()),
                   pixelsToTwipsY(p.y()));
    if (e->button() == Qt::RightButton)
        return; // the right button leaves the selection to the handler
    // The toolkit gives the focus before it passes the press on: a focus that came a moment ago came with
    // this click (or with the activation of the window it was clicked into).
    const bool clickBroughtFocus = m_focusArrived.isValid() && m_focusArrived.elapsed() < kFocusWithClickMs;
    // Used up by this press: a second click within the 300 ms counts as a click into a tree that
    // has the focus.
    m_focusArrived.invalidate();
    m_renameAfterClick.stop();
    QTreeWidgetItem *before = currentItem();
    QTreeWidget::mousePressEvent(e);
    QTreeWidgetItem *hit = itemAt(e->position().toPoint());
    // Only a plain left click on the item that was current before the press can lead to a rename.
    // A press 100 ms after a click brought the focus does not count, one after 500 ms does.
    m_clickedItem = hit && hit == before && e->button() == Qt::LeftButton &&
                            e->modifiers() == Qt::NoModifier && !clickBroughtFocus
                        ? hit
                        : nullptr;
    // The current item does not change here, so onCurrentItemChanged stays silent and NodeClick is
    // sent from this place; a click on another item gets it from there.
    if (hit && hit == before && e->button() == Qt::LeftButton)
        if (TreeNode *n = nodeOf(hit))
            emit NodeClick(n);
}

void TreeView::focusInEvent(QFocusEvent *e)
{
    if (e->reason() == Qt::MouseFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        m_focusArrived.start();
    else
        m_focusArrived.invalidate();
    QTreeWidget::focusInEvent(e);
}

void TreeView::focusOutEvent(QFocusEvent *e)
{
    m_renameAfterClick.stop();
    QTreeWidget::focusOutEvent(e);
}

void TreeView::mouseReleaseEvent(QMouseEvent *e)
{
    QTreeWidget::mouseReleaseEvent(e);
    // A click on the item already selected renames it once a double click can no longer follow.
    if (m_clickedItem && itemAt(e->position().toPoint()) == m_clickedItem && e->button() == Qt::LeftButton)
        m_renameAfterClick.start(QApplication::doubleClickInterval());
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    emit MouseUp(buttonOf(e->button()), shiftFromModifiers(e->modifiers()), pixelsToTwipsX(p.x()),
                 pixelsToTwipsY(p.y()));
}

void TreeView::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_renameAfterClick.stop();
    // The release that ends the double click must not start the timer again.
    m_clickedItem = nullptr;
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
    // Data may be asked for only during the drag. exec returns when the drag is over, so the local
    // data object outlives the requests its lambda serves.
    connect(&data, &DataObject::dataRequested, this,
            [this, &data](int format) { emit OLESetData(&data, format); });
    Qt::DropActions actions;
    if (allowed & vbDropEffectCopy)
        actions |= Qt::CopyAction;
    if (allowed & vbDropEffectMove)
        actions |= Qt::MoveAction;
    auto *drag = new QDrag(this);
    drag->setMimeData(data.takeMimeData());
    // The result is not used: Qt's own startDrag would remove the moved item, while here items go
    // only when the store drops their nodes.
    drag->exec(actions, Qt::CopyAction);
}

void TreeView::dragEnterEvent(QDragEnterEvent *e)
{
    // The base class is not asked, as Qt's own item moving would change the items without the
    // store.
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
    // The effect starts as copy and the handler can change it: 0 refuses the drop, and with both
    // bits set (3) move wins.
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
