#pragma once
// The nodes of a tree without a window: keyed nodes in parent and sibling order, the selected node, and
// each node's expanded state. A tree view shows a store and reports what the user does to it; the store
// raises Expand and Collapse however a node was expanded, and tells its views each change, so that a
// model built on it works the same with a view, with a hidden one, or with none.

#include "CollectionErrors.h"
#include "TreeNode.h"
#include "Variant.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// Where Add puts a node relative to another.
constexpr int tvwFirst = 0;
constexpr int tvwLast = 1;
constexpr int tvwNext = 2;
constexpr int tvwPrevious = 3;
constexpr int tvwChild = 4;

class TreeNodes : public QObject
{
    Q_OBJECT
public:
    explicit TreeNodes(QObject *parent = nullptr);
    ~TreeNodes() override;

    // Adds a node relative to `relative` (nullptr: at the top level). A key in use raises 35602.
    TreeNode *Add(TreeNode *relative, int relationship, const QString &key, const QString &text,
                  const Variant &image = {}, const Variant &selectedImage = {});
    // The same with the relative node given by key; a missing relative raises 35601.
    TreeNode *Add(const QString &relativeKey, int relationship, const QString &key, const QString &text,
                  const Variant &image = {}, const Variant &selectedImage = {});
    int Count() const { return int(m_nodes.size()); }
    // By key or by 1-based index in the order the nodes were added; nullptr when absent.
    TreeNode *node(const QString &key) const;
    TreeNode *node(int index) const;
    // The same, raising 35601 when absent.
    TreeNode *Item(const QString &key) const;
    TreeNode *Item(int index) const;
    // Removes the node with everything below it. A removed selected node hands the selection to its next
    // sibling, else its previous one, else its parent; when a node above the selected one goes, nothing
    // stays selected.
    void Remove(TreeNode *node);
    void Remove(const QString &key);
    void Clear();
    const std::vector<TreeNode *> &topLevel() const { return m_topLevel; }

    TreeNode *SelectedItem() const { return m_selected; }
    void setSelectedItem(TreeNode *node);

signals:
    // What the nodes' users hear: a node expanded or collapsed, by code or by the user through a view.
    void Expand(TreeNode *node);
    void Collapse(TreeNode *node);
    // The selected node changed (nullptr: none), by code or by the user.
    void selectionChanged(TreeNode *node);

    // What the views hear, to show the change.
    void nodeAdded(TreeNode *node);
    // Before the node and everything below it go.
    void nodeAboutToBeRemoved(TreeNode *node);
    void nodeChanged(TreeNode *node);
    void expandedChanged(TreeNode *node);
    void childrenSorted(TreeNode *parent);
    void visibleRequested(TreeNode *node);
    void aboutToBeCleared();

private:
    friend class TreeNode;
    void setExpanded(TreeNode *node, bool expanded);
    void sortChildren(TreeNode *node);

    std::vector<std::unique_ptr<TreeNode>> m_nodes; // in the order they were added
    std::vector<TreeNode *> m_topLevel;
    QHash<QString, TreeNode *> m_byKey;
    TreeNode *m_selected = nullptr;
};
