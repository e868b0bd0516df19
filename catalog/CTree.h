#pragma once
// The one object through which the program reaches the connections tree: it wraps nodes on demand and
// owns what belongs to the tree as a whole (its nodes and its connections' records, TreeModel; the
// scribbling-block node, the scratch counter, the table-selection mode), and gives the record source a
// table window opens on.

#include "CConnection.h"
#include "CNode.h"
#include "CTable.h"
#include "TreeModel.h"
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

class CTree : public QObject, public TreeModel
{
    Q_OBJECT
public:
    // Owns the tree's nodes, which the connections window shows, and answers their expansions by loading
    // the children of nodes that hold a load placeholder.
    explicit CTree(QObject *parent = nullptr);
    ~CTree() override;
    // The program's instance; raises 91 while there is none.
    static CTree &instance();

    void SelectNode(TreeNode *node) override;
    void SelectNode(const QString &key) override;
    // Loads the children of the node (the selected one when none is given) again, keeping expanded what
    // was expanded below it and the selection, where those nodes still exist.
    void ReloadNode(TreeNode *node = nullptr);
    CNode ActiveCNode() const override;
    std::optional<CTable> ActiveTable() const;
    // Selects the node of that key and gives its table; none when the node is gone, since another node
    // then stays selected and must not be taken for it.
    std::optional<CTable> SelectTable(const QString &key);
    // The selected node's connection, as it is.
    std::optional<CConnection> ActiveConnection() const;
    // The selected node's connection, switched to the node's catalog for work that runs SQL there
    // (CNode::UseCatalog); none when the switch fails (Err() holds why).
    std::optional<CConnection> UseActiveCatalog() const override;
    // The catalog the selected node lies in (the connection's default database where it lies in none, or
    // while the table picker keeps the database as it is), by caption and node.
    QString ActiveCatalogCaption() const override;
    CNode ActiveCatalog() const;
    void NewConScribble();
    // fAsk false: the user has already agreed (ConfirmCloseScribble).
    bool CloseConScribble(bool fAsk = true);
    // The question CloseConScribble asks when scratch tables would be lost; true when there is none to
    // ask or the user agreed.
    bool ConfirmCloseScribble();
    QString NewTblScribble(const QString &strCaption) override;
    // Opens the table's window (the selected table's when none is given) through the installed object
    // windows, or brings it forward when it is open; a missing table is shown as the error.
    void OpenTbl(CTable *table, bool fDontShow, std::shared_ptr<ado::Recordset> recordset,
                 const QString &strFilter) override;
    // Loads a node's children by its level (DataBases::ExpandNode).
    void loadChildren(TreeNode *node) override;
    // Opens the table hidden, as a host's lookup asks for its form (COConnection::GetForm).
    QObject *tableForm(int number, const QString &name) override;

    // What a table window opens on, as the catalog gives it.
    struct TableSource
    {
        // The table lies on the scribbling-block: the scratch table of this key.
        QString scratchKey;
        // The connection is closed; the table cannot be opened.
        bool closed = false;
        // The records, made on the connection with the cursor and lock the window edits with. Open
        // already for a command that needed no parameters; closed for a command that returns no rows.
        std::shared_ptr<ado::Recordset> records;
        // A table, view or synonym: its qualified name, which the table control composes with its filter
        // and order.
        QString from;
        // A command that takes parameters, with them: the user gives their values, then
        // openWithParameters runs it.
        std::shared_ptr<ado::Command> command;
        // The engine refused the object's command (Err() holds its message).
        bool refused = false;
    };
    // Raises what reading the object's command or its arguments raises.
    TableSource tableSource(const CTable &table) const;
    // Runs the command of the source with the parameters the user gave; with reportOutputs, the values
    // of its parameters go to a scratch table.
    void openWithParameters(const CTable &table, TableSource &source, bool reportOutputs);

    CConnection Connection(int index) const;
    // The table picker the SQL editor shows while the user chooses tables; the default database of a
    // node's connection stays as it is meanwhile.
    QObject *tablePicker() const override;
    void setTablePicker(QObject *picker);
    CNode cnode(TreeNode *node) const { return CNode(node); }

    TreeNode *scribbleNode() const;
    int scratchCounter() const { return m_scratchCounter; }

private:
    void onExpand(TreeNode *node);
    // Hands the parameters of a run command to the scratch tables as an HTML table.
    void reportParameters(const CTable &table, ado::Command &command);

    QString m_scribbleKey;
    int m_scratchCounter = 0;
    QPointer<QObject> m_tablePicker;
    QString m_savedSelection;
};
