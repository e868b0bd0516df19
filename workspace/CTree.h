#pragma once
// The one object through which the program reaches the connections tree: it wraps nodes on demand and
// owns what belongs to the tree as a whole (the scribbling-block node, the scratch counter, the
// table-selection mode), and turns tree nodes into table windows.

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "TreeNodes.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace ado {
class Command;
class Recordset;
} // namespace ado
class TreeNode;
class frmSelectTables;

class CTree : public QObject
{
    Q_OBJECT
public:
    // Owns the tree's nodes, which the connections window shows, and answers their expansions by loading
    // the children of nodes that hold a load placeholder.
    explicit CTree(QObject *parent = nullptr);
    ~CTree() override;
    // The program's instance; raises 91 while there is none.
    static CTree &instance();

    void SelectNode(TreeNode *node);
    void SelectNode(const QString &key);
    // Loads the children of the node (the selected one when none is given) again, keeping expanded what
    // was expanded below it and the selection, where those nodes still exist.
    void ReloadNode(TreeNode *node = nullptr);
    CNode ActiveCNode() const;
    std::optional<CTable> ActiveTable() const;
    // Selects the node of that key and gives its table; none when the node is gone, since another node
    // then stays selected and must not be taken for it.
    std::optional<CTable> SelectTable(const QString &key);
    // The selected node's connection, switched to the node's catalog (CNode::UseCatalog).
    std::optional<CConnection> ActiveConnection() const;
    QString ActiveCatalogCaption() const;
    CNode ActiveCatalog() const;
    void NewConScribble();
    // fAsk false: the user has already agreed (ConfirmCloseScribble).
    bool CloseConScribble(bool fAsk = true);
    // The question CloseConScribble asks when scratch tables would be lost; true when there is none to
    // ask or the user agreed.
    bool ConfirmCloseScribble();
    QString NewTblScribble(const QString &strCaption);
    void OpenTbl(CTable *table, bool fDontShow, std::shared_ptr<ado::Recordset> recordset,
                 const QString &strFilter);
    CConnection Connection(int index) const;
    frmSelectTables *frmSelectTablesForm() const;
    void setFrmSelectTables(frmSelectTables *form);
    TreeNodes &Nodes() { return m_nodes; }
    const TreeNodes &Nodes() const { return m_nodes; }
    CNode cnode(TreeNode *node) const { return CNode(node); }

    TreeNode *scribbleNode() const;
    int scratchCounter() const { return m_scratchCounter; }

private:
    void onExpand(TreeNode *node);
    // Hands the parameters of a run command to the scratch tables as an HTML table.
    void reportParameters(CTable &table, ado::Command &command);

    TreeNodes m_nodes;
    QString m_scribbleKey;
    int m_scratchCounter = 0;
    QPointer<frmSelectTables> m_selectTables;
    QString m_savedSelection;
};
