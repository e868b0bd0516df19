/*
 * Keeps a tree's nodes in memory and tells listeners about changes through signals. The store owns
 * the nodes in one vector in the order they were added; the parents' child lists, the top-level
 * list, the key map and the selection hold plain pointers into it, so they have to change together
 * with it. A node's setters work directly on its store's private members or hand the work to the
 * store, which then signals. Additions are signalled once the node is fully linked, removals while
 * it is still alive.
 */
#include "TreeNodes.h"

#include "ComError.h"
#include "NodeNameOrder.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {
[[noreturn]] void notFound()
{
    throw ComError(errElementNotFound, QStringLiteral("Element not found"));
}
} // namespace

// ---- TreeNode ----

void TreeNode::setKey(const QString &key)
{
    // Setting the key a node already has must return here, or the uniqueness test below would find
    // the node itself in the map and throw.
    if (m_key == key)
        return;
    if (!key.isEmpty() && m_store->m_byKey.contains(key))
        throw ComError(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    // The old key leaves the map before the new one enters, so a node is registered under one key
    // at most. Empty keys are never put in the map, which is why many nodes may go without one.
    if (!m_key.isEmpty())
        m_store->m_byKey.remove(m_key);
    m_key = key;
    if (!m_key.isEmpty())
        m_store->m_byKey.insert(m_key, this);
}

void TreeNode::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit m_store->nodeChanged(this);
}

void TreeNode::setImage(const Variant &indexOrKey)
{
    // The new value is not compared with the old one, unlike in setText and setBold, so setting
    // the same image again still signals a change.
    m_image = indexOrKey;
    emit m_store->nodeChanged(this);
}

void TreeNode::setExpandedImage(const Variant &indexOrKey)
{
    m_expandedImage = indexOrKey;
    emit m_store->nodeChanged(this);
}

void TreeNode::setSelectedImage(const Variant &indexOrKey)
{
    m_selectedImage = indexOrKey;
    emit m_store->nodeChanged(this);
}

void TreeNode::setExpanded(bool expanded)
{
    m_store->setExpanded(this, expanded);
}

bool TreeNode::Selected() const
{
    return m_store->SelectedItem() == this;
}

void TreeNode::setSelected(bool selected)
{
    // Unselecting leaves the store's selected node as it is, as a tree's caret stays where it was.
    if (selected)
        m_store->setSelectedItem(this);
}

void TreeNode::EnsureVisible()
{
    // The walk starts at the parent, so the node's own expanded state stays as it is. Ancestors
    // already open are skipped; the others go through the store and signal, the nearest one first.
    // The views are asked to show the node only when the whole path above it is open.
    for (TreeNode *p = m_parent; p; p = p->m_parent)
        if (!p->m_expanded)
            p->setExpanded(true);
    emit m_store->visibleRequested(this);
}

void TreeNode::setBold(bool bold)
{
    if (m_bold == bold)
        return;
    m_bold = bold;
    emit m_store->nodeChanged(this);
}

void TreeNode::setSorted(bool sorted)
{
    // The children are put in order once, when the flag is set. Add places a node purely by its
    // relationship, so a child added later is not sorted in until setSorted(true) is called again.
    m_sorted = sorted;
    if (sorted)
        m_store->sortChildren(this);
}

// Looks the node up by a linear pass over the store, so calling it for each node in a loop costs
// quadratic time. The result is the 1-based position that TreeNodes::node(int) takes; it drops for
// later nodes when an earlier one is removed.
int TreeNode::Index() const
{
    for (std::size_t i = 0; i < m_store->m_nodes.size(); ++i)
        if (m_store->m_nodes[i].get() == this)
            return int(i) + 1;
    return 0;
}

TreeNode *TreeNode::child(int index) const
{
    return index >= 0 && index < Children() ? m_children[std::size_t(index)] : nullptr;
}

const std::vector<TreeNode *> &TreeNode::siblings() const
{
    return m_parent ? m_parent->m_children : m_store->m_topLevel;
}

int TreeNode::row() const
{
    // The hint is only a guess and is checked against the list before use, so inserts, removals
    // and sorting need not update the hints of the nodes they shift. A wrong hint costs one
    // search, which then stores the right place.
    const std::vector<TreeNode *> &all = siblings();
    // Walks go from sibling to sibling: the place found last is nearly always still right.
    if (m_rowHint >= 0 && std::size_t(m_rowHint) < all.size() && all[std::size_t(m_rowHint)] == this)
        return m_rowHint;
    const auto it = std::find(all.begin(), all.end(), this);
    m_rowHint = it == all.end() ? -1 : int(it - all.begin());
    return m_rowHint;
}

TreeNode *TreeNode::sibling(int offset) const
{
    const std::vector<TreeNode *> &all = siblings();
    const int at = row() + offset;
    if (at < 0 || std::size_t(at) >= all.size())
        return nullptr;
    TreeNode *s = all[std::size_t(at)];
    // Handing the neighbour its own place makes a walk with Next or Previous constant time per
    // step; without it each step would search the list again.
    s->m_rowHint = at;
    return s;
}

TreeNode *TreeNode::Next() const
{
    return sibling(1);
}

TreeNode *TreeNode::Previous() const
{
    return sibling(-1);
}

TreeNode *TreeNode::FirstSibling() const
{
    const std::vector<TreeNode *> &all = siblings();
    return all.empty() ? nullptr : all.front();
}

TreeNode *TreeNode::LastSibling() const
{
    const std::vector<TreeNode *> &all = siblings();
    return all.empty() ? nullptr : all.back();
}

TreeNode *TreeNode::Root() const
{
    const TreeNode *n = this;
    while (n->m_parent)
        n = n->m_parent;
    return const_cast<TreeNode *>(n);
}

QString TreeNode::FullPath() const
{
    QStringList parts;
    // Parts are put in front while climbing, so the root comes first: a node "c" under "b" under
    // "a" gives "a\b\c". A backslash inside a text is not escaped.
    for (const TreeNode *n = this; n; n = n->m_parent)
        parts.prepend(n->m_text);
    return parts.join(QLatin1Char('\\'));
}

QVariant TreeNode::data(int role) const
{
    return m_data ? m_data->value(role) : QVariant();
}

void TreeNode::setData(int role, const QVariant &value)
{
    // The hash is made on the first write, so a node that carries no extra data costs one null
    // pointer; data() answers an invalid QVariant until then.
    if (!m_data)
        m_data = std::make_unique<QHash<int, QVariant>>();
    m_data->insert(role, value);
}

// ---- TreeNodes ----

TreeNodes::TreeNodes(QObject *parent)
    : QObject(parent)
{
}

TreeNodes::~TreeNodes()
{
    // Views let go of the nodes while they are still there.
    emit aboutToBeCleared();
}

TreeNode *TreeNodes::Add(TreeNode *relative, int relationship, const QString &key, const QString &text,
                         const Variant &image, const Variant &selectedImage)
{
    // The key is tested before anything is changed, so a duplicate throws with the store
    // untouched.
    if (!key.isEmpty() && m_byKey.contains(key))
        throw ComError(errKeyNotUnique, QStringLiteral("Key is not unique in collection"));
    TreeNode *parent = nullptr;
    std::size_t at = 0;
    if (!relative) {
        // Without a relative only tvwFirst puts the node in front; the other relationships append
        // it at the top level.
        at = relationship == tvwFirst ? 0 : m_topLevel.size();
    } else if (relationship == tvwChild) {
        parent = relative;
        at = relative->m_children.size();
    } else {
        parent = relative->m_parent;
        // With siblings A, B, C and B as the relative, here is 1 and count is 3: tvwNext inserts
        // at 2, tvwPrevious at 1, tvwFirst at 0, and tvwLast or an unknown value at 3.
        const std::size_t here = std::size_t(relative->row());
        const std::size_t count = relative->siblings().size();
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
    }
    auto owned = std::unique_ptr<TreeNode>(new TreeNode(this, parent, key, text));
    TreeNode *n = owned.get();
    n->m_image = image;
    n->m_selectedImage = selectedImage;
    std::vector<TreeNode *> &siblings = parent ? parent->m_children : m_topLevel;
    siblings.insert(siblings.begin() + std::ptrdiff_t(at), n);
    n->m_rowHint = int(at);
    // From here the store owns the node. The signal comes last so that a listener finds the node
    // in its sibling list, in the index order and under its key.
    m_nodes.push_back(std::move(owned));
    if (!key.isEmpty())
        m_byKey.insert(key, n);
    emit nodeAdded(n);
    return n;
}

TreeNode *TreeNodes::Add(const QString &relativeKey, int relationship, const QString &key,
                         const QString &text, const Variant &image, const Variant &selectedImage)
{
    TreeNode *relative = nullptr;
    // An empty relative key means the top level, while a key that is given but not found raises an
    // error instead of falling back to it.
    if (!relativeKey.isEmpty()) {
        relative = node(relativeKey);
        if (!relative)
            notFound();
    }
    return Add(relative, relationship, key, text, image, selectedImage);
}

TreeNode *TreeNodes::node(const QString &key) const
{
    return m_byKey.value(key, nullptr);
}

TreeNode *TreeNodes::node(int index) const
{
    return index >= 1 && index <= Count() ? m_nodes[std::size_t(index - 1)].get() : nullptr;
}

TreeNode *TreeNodes::Item(const QString &key) const
{
    TreeNode *n = node(key);
    if (!n)
        notFound();
    return n;
}

TreeNode *TreeNodes::Item(int index) const
{
    TreeNode *n = node(index);
    if (!n)
        notFound();
    return n;
}

namespace {
void collectBranch(TreeNode *node, QSet<const TreeNode *> &branch)
{
    // The node itself belongs to its branch, so the set holds everything Remove has to destroy.
    branch.insert(node);
    for (int i = 0; i < node->Children(); ++i)
        collectBranch(node->child(i), branch);
}
} // namespace

void TreeNodes::Remove(TreeNode *n)
{
    // A null node or one of another store is ignored without an error; the key overload, in
    // contrast, raises one for an unknown key.
    if (!n || n->m_store != this)
        return;
    // One pass over the nodes for the whole branch: a folder of many thousand objects goes at once.
    QSet<const TreeNode *> branch;
    collectBranch(n, branch);
    // The selection moves off the branch first, while the siblings and parent can still be reached
    // through the node, so m_selected never points to a destroyed node. If the selected node lies
    // deeper in the branch, next stays null.
    if (m_selected && branch.contains(m_selected)) {
        // As a tree view hands its caret on when the row under it goes.
        TreeNode *next = nullptr;
        if (m_selected == n) {
            next = n->Next();
            if (!next)
                next = n->Previous();
            if (!next)
                next = n->m_parent;
        }
        m_selected = next;
        emit selectionChanged(next);
    }
    emit nodeAboutToBeRemoved(n);
    std::vector<TreeNode *> &siblings = n->m_parent ? n->m_parent->m_children : m_topLevel;
    siblings.erase(siblings.begin() + n->row());
    // The keys are read from the nodes themselves, so this has to come before the erase below,
    // which destroys them.
    for (const TreeNode *gone : branch)
        if (!gone->m_key.isEmpty())
            m_byKey.remove(gone->m_key);
    m_nodes.erase(
        std::remove_if(m_nodes.begin(), m_nodes.end(),
                       [&branch](const std::unique_ptr<TreeNode> &p) { return branch.contains(p.get()); }),
        m_nodes.end());
}

void TreeNodes::Remove(const QString &key)
{
    Remove(Item(key));
}

void TreeNodes::Clear()
{
    // Listeners are told while the nodes still exist. The plain pointers are then dropped before
    // m_nodes frees the nodes, and selectionChanged comes last, when the store is already empty
    // and may be queried or filled again.
    emit aboutToBeCleared();
    const bool hadSelection = m_selected != nullptr;
    m_selected = nullptr;
    m_byKey.clear();
    m_topLevel.clear();
    m_nodes.clear();
    if (hadSelection)
        emit selectionChanged(nullptr);
}

void TreeNodes::setSelectedItem(TreeNode *n)
{
    if (n && n->m_store != this)
        return;
    // Returning on an unchanged selection ends the loop that would arise when a view answers
    // selectionChanged by reporting the same node back.
    if (m_selected == n)
        return;
    m_selected = n;
    emit selectionChanged(n);
}

void TreeNodes::setExpanded(TreeNode *n, bool expanded)
{
    if (n->m_expanded == expanded)
        return;
    // The state is stored before the signals, so a listener that reads it or sets it to the same
    // value again gets the new state and no second round. The views hear expandedChanged before
    // the users hear Expand or Collapse.
    n->m_expanded = expanded;
    emit expandedChanged(n);
    if (expanded)
        emit Expand(n);
    else
        emit Collapse(n);
}

namespace {
// One sort's order, made once for all its comparisons.
struct TextOrder
{
    const NodeNameOrder &order;
    bool operator()(const TreeNode *a, const TreeNode *b) const { return order(a->Text(), b->Text()); }
};
} // namespace

void TreeNodes::sortChildren(TreeNode *n)
{
    const NodeNameOrder order;
    // Children with names that compare equal keep their order because the sort is stable. Only the
    // direct children are sorted, and their row hints may now be wrong, which row() corrects by
    // itself.
    std::stable_sort(n->m_children.begin(), n->m_children.end(), TextOrder{order});
    emit childrenSorted(n);
}
