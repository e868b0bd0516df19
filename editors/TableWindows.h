#pragma once
// The program's table windows as the catalog model reaches them: the model asks by node key, and opening
// a table here makes its window on the record source the model gives (CTree::tableSource), asks the
// user for a command's parameters, and shows it. One is installed when its library is loaded.

#include "ObjectWindows.h"

class TreeNode;
class frmTab;

class TableWindows final : public ObjectWindows
{
public:
    QStringList nodeKeys() const override;
    bool close(const QString &nodeKey) override;
    bool mayGo(const QString &nodeKey) override;
    void discard(const QString &nodeKey) override;
    bool activate(const QString &nodeKey) override;
    std::shared_ptr<ado::Recordset> recordset(const QString &nodeKey) const override;
    QObject *object(const QString &nodeKey) const override;
    void open(const CTable &table, bool hidden, std::shared_ptr<ado::Recordset> records,
              const QString &filter) override;
    void saveScript(const CTable &table) override;
    void lendForms(int number, const std::shared_ptr<ado::Connection> &connection) override;
};

// The window of a node (a copy's window is the copy node's); nullptr when it has none.
frmTab *FindTableForm(TreeNode *node);
// The node of a window, expanding the nodes above it where a reload left them closed; nullptr once the
// node is gone.
TreeNode *NodeOfTableForm(frmTab *form);
bool IsCopyForm(frmTab *form);
