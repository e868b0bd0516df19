#pragma once
// One node of a TreeNodes store: a unique key, a text, pictures by index or key into whatever image list
// shows them, a tag, and the state a tree keeps of it (expanded, bold, sorted children). A node belongs to
// its store; a pointer stays valid until the node, a node above it, or the store is removed.

#include "Variant.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TreeNodes;

class TreeNode
{
public:
    TreeNode(const TreeNode &) = delete;
    TreeNode &operator=(const TreeNode &) = delete;

    const QString &Key() const { return m_key; }
    // A key another node holds raises 35602; the nodes below keep theirs.
    void setKey(const QString &key);
    const QString &Text() const { return m_text; }
    void setText(const QString &text);
    const Variant &Image() const { return m_image; }
    void setImage(const Variant &indexOrKey);
    const Variant &ExpandedImage() const { return m_expandedImage; }
    void setExpandedImage(const Variant &indexOrKey);
    const Variant &SelectedImage() const { return m_selectedImage; }
    void setSelectedImage(const Variant &indexOrKey);
    const Variant &Tag() const { return m_tag; }
    void setTag(const Variant &tag) { m_tag = tag; }
    bool Expanded() const { return m_expanded; }
    // Expanding raises the store's Expand event, also when done by code; a node without children may be
    // expanded too.
    void setExpanded(bool expanded);
    // The store's selected node.
    bool Selected() const;
    void setSelected(bool selected);
    // Expands every node above this one (each raising Expand), then asks the views to scroll it into view.
    void EnsureVisible();
    bool Bold() const { return m_bold; }
    void setBold(bool bold);
    bool Sorted() const { return m_sorted; }
    // True sorts the node's children by text now: in the user's language, regardless of case.
    void setSorted(bool sorted);

    // Position in the store's nodes in the order they were added, from 1.
    int Index() const;
    int Children() const { return int(m_children.size()); }
    // The child at `index`, from 0; nullptr outside the children.
    TreeNode *child(int index) const;
    TreeNode *Child() const { return child(0); }
    TreeNode *Next() const;
    TreeNode *Previous() const;
    TreeNode *Parent() const { return m_parent; }
    TreeNode *FirstSibling() const;
    TreeNode *LastSibling() const;
    TreeNode *Root() const;
    QString FullPath() const;
    // The node's place among its siblings (the store's top-level nodes for a node without parent), from 0.
    int row() const;

    // Values a user of the store keeps with a node, by a role of its own.
    QVariant data(int role) const;
    void setData(int role, const QVariant &value);

    TreeNodes *store() const { return m_store; }

private:
    friend class TreeNodes;
    TreeNode(TreeNodes *store, TreeNode *parent, const QString &key, const QString &text)
        : m_store(store)
        , m_parent(parent)
        , m_key(key)
        , m_text(text)
    {
    }
    const std::vector<TreeNode *> &siblings() const;
    TreeNode *sibling(int offset) const;

    TreeNodes *m_store;
    TreeNode *m_parent;
    std::vector<TreeNode *> m_children;
    QString m_key;
    QString m_text;
    Variant m_image;
    Variant m_expandedImage;
    Variant m_selectedImage;
    Variant m_tag;
    std::unique_ptr<QHash<int, QVariant>> m_data;
    // Where the node stood among its siblings when last asked; checked before it is trusted.
    mutable int m_rowHint = 0;
    bool m_expanded = false;
    bool m_bold = false;
    bool m_sorted = false;
};
