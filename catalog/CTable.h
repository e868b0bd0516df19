#pragma once
// The short-lived wrapper of an object node (level 6): the object's database name and SQL, opening it in
// a table window or as a filtered copy, and its script file.

#include "Variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace ado {
class Recordset;
}
class TreeNode;
class CNode;
class CConnection;

class CTable
{
public:
    CTable() = default;
    explicit CTable(TreeNode *node)
        : Node(node)
    {
    }

    TreeNode *Node = nullptr;

    Variant Prop(int n) const;
    CNode cnode() const;
    CConnection Connection() const;
    bool IsCopy() const;
    bool IsOriginalTable() const;
    bool IsDbObject() const;
    bool IsScriptableObject() const;
    QString ScriptFileName() const;
    // The name a script file of the object is offered under where it has no script file name (an engine
    // without schemas): its file name in the connection's script folder, or alone when the connection has
    // no connection file and so no script folder. Empty for an object that has no script.
    QString ScriptFileProposal() const;
    QString ScriptSccsName() const;
    // The object's source as the database holds it; empty until object sources are read from the database.
    QString ScriptText() const;
    bool HasScriptFile() const;
    bool IsScriptFileLocked() const;
    bool IsScriptFileUnsynced() const;
    QString DbTableName() const;
    QString DbObjectName() const { return DbTableName(); }
    Variant Sql() const;
    QString Caption() const;
    // A copy of the records the object's window shows; null when it has none.
    std::shared_ptr<ado::Recordset> Recordset() const;
    // Whether the object has an open window (a copy's window is the copy's).
    bool HasWindow() const;
    void OpenNode();
    void OpenNodeCopy(const QString &strFilter);
    int ObjectType() const;
    QString ObjectTypeName() const;
    QString SqlTermS(const QString &strVar, bool fNoObjectParameters) const;
    // (catalog, schema, name), Empty where missing.
    Variant IdentifierArray() const;
    bool IsOpen() const;
    void setIsOpen(bool open);
    QString Extension() const;
    // Runs a tool on the object's script file and waits for it. With the database text, the tool gets a
    // file holding that text (in a folder of its own, removed afterwards), the script file and its
    // source-control path; else the script file alone. False, with the reason in `error`, when the tool
    // could not be started; a file that cannot be written raises.
    bool ExecuteExternalCommand(const QString &strCmd, bool fWithDbFile, QString *error = nullptr) const;
    void SaveScript();
};

// The extension of an object type's script files ("vw.sql", "sql").
QString scriptExtension(int objectType);
