#pragma once
// The connections tree as the catalog's wrappers, loaders and dialect objects meet it: the nodes and the
// connections' records it owns, and what only the whole tree does (selecting a node by its key, loading a
// node's children, opening an object's window...). CTree is the tree; the parts below it reach it by a
// node (of) or as the program's (current) through this class, so that none of them includes the tree.

#include "ConnectionRegistry.h"
#include "TreeNodes.h"

#include <QString>

#include <memory>
#include <optional>

namespace ado {
class Recordset;
}
class CConnection;
class CNode;
class CTable;
class QObject;
class TreeNode;

class TreeModel
{
public:
    virtual ~TreeModel();
    TreeModel(const TreeModel &) = delete;
    TreeModel &operator=(const TreeModel &) = delete;

    // The program's tree: the last one made of those that exist; nullptr while there is none.
    static TreeModel *current();
    // The tree whose nodes hold the node; the program's for no node, nullptr for a node of no tree's.
    static TreeModel *of(const TreeNode *node);
    // The same, raising 91 where there is none.
    static TreeModel &holding(const TreeNode *node);
    // The tree of those nodes; nullptr for nodes of no tree's.
    static TreeModel *ofNodes(const TreeNodes *nodes);
    // The program's tree, raising 91 while there is none.
    static TreeModel &program() { return holding(nullptr); }

    TreeNodes &Nodes() { return m_nodes; }
    const TreeNodes &Nodes() const { return m_nodes; }
    ConnectionRegistry &connections() { return m_connections; }
    const ConnectionRegistry &connections() const { return m_connections; }

    virtual void SelectNode(TreeNode *node) = 0;
    // Loads the levels of the key on the way where they are not yet.
    virtual void SelectNode(const QString &key) = 0;
    virtual CNode ActiveCNode() const = 0;
    virtual std::optional<CConnection> UseActiveCatalog() const = 0;
    virtual QString ActiveCatalogCaption() const = 0;
    // The table picker while the user chooses tables; nullptr otherwise.
    virtual QObject *tablePicker() const = 0;
    // Reads the node's children by its level (the catalogs, schemas or objects below it).
    virtual void loadChildren(TreeNode *node) = 0;
    virtual void OpenTbl(CTable *table, bool fDontShow, std::shared_ptr<ado::Recordset> recordset,
                         const QString &strFilter) = 0;
    virtual QString NewTblScribble(const QString &strCaption) = 0;
    // The window of the table "schema.object" of connection `number`, loaded and hidden; nullptr when
    // there is none.
    virtual QObject *tableForm(int number, const QString &name) = 0;

protected:
    TreeModel();

private:
    TreeNodes m_nodes;
    ConnectionRegistry m_connections;
};
