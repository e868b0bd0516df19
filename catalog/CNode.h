#pragma once
// The short-lived wrapper of one node of the connections tree: what the node stands for (its level,
// catalog, schema, object, connection, SQL name, image). It keeps nothing that outlives it except what it
// writes into the node itself; two wrappers of the same node are interchangeable.

#include <QString>

class TreeNode;
class CConnection;
class CTable;

// True while a node's children are not read yet: its first child is the placeholder that stands for them.
bool firstChildIsPlaceholder(TreeNode *node);

class CNode
{
public:
    CNode() = default;
    explicit CNode(TreeNode *node)
        : Node(node)
    {
    }

    TreeNode *Node = nullptr;

    // The text without a trailing " #"; raises 91 without a node.
    QString Caption() const;
    void setCaption(const QString &caption);
    bool Unsynced() const { return m_unsynced; }
    void setUnsynced(bool unsynced);

    // The connection of the node; it changes nothing.
    CConnection Connection() const;
    // The connection of the node, its default database switched to the node's catalog first, for work
    // that runs SQL or reads the catalog in the node's database. Not while the table picker is open; a
    // failure to switch is raised.
    CConnection UseCatalog() const;
    int typ() const;
    QString Kind() const;
    QString ContainerKind() const;
    CNode Parent() const;
    void DeleteChildren();
    CNode Catalog(bool fAlwaysANode) const;
    CNode Schema() const;
    CNode TableType() const;
    CTable Table() const;
    QString DefaultSchemaName() const;
    CNode FindSchema(const QString &strSchema) const;
    CNode FindObject(const QString &strObject, int eType) const;
    void OpenNode();
    void setBold(bool fBold);
    QString SqlName(const QString &strPostfix, bool fFull) const;
    int Icon() const;
    void SaveScript();

private:
    bool m_unsynced = false;
};
