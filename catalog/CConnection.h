#pragma once
// The short-lived wrapper of a connection node ("Z" and the connection number): its ADO connection, its
// dialect terms, how its database system quotes and splits names, where its script files live.

#include "Variant.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Connection;
struct EngineProfile;
class Recordset;
} // namespace ado
class TreeNode;
class CNode;
class COConnection;
class CTable;
class Dialect;
struct ConnectionRecord;

// How a database system quotes names, as its provider and dialect tell.
struct QuotingRules
{
    QString invalidChars;         // with a space in front
    QString invalidStartingChars; // with a space in front
    QString quotePrefix;
    QString quoteSuffix;
    QSet<QString> reservedWords; // upper case
    QString undecoratedPattern;  // the dialect's pattern, empty when it has none
    bool complete = false;       // every part was read

    // The name quoted when the rules need it, embedded closing quotes doubled.
    QString decorate(const QString &name) const;
    // The name between the quotes, embedded closing quotes doubled, whether it needs them or not.
    QString quote(const QString &name) const;
    // Reads up to three dotted parts (catalog, schema, object); raises 5 for white space after a point.
    std::array<QString, 3> split(const QString &name, bool upperCaseUnquoted) const;
};

class CConnection
{
public:
    CConnection() = default;
    explicit CConnection(TreeNode *node)
        : Node(node)
    {
    }

    TreeNode *Node = nullptr;

    // The connection's record in its tree (ConnectionRegistry); raises 91 without a node, 9 for a number
    // the tree does not know.
    ConnectionRecord &record() const;
    std::shared_ptr<ado::Connection> AdoConnection() const;
    QString DecorateName(const QString &name);
    std::array<QString, 3> UndecoratedNameArray(const QString &name);
    QString UndecoratedName(const QString &name);
    // The restrictions for a schema rowset: (catalog, schema, name), Empty where there is none.
    Variant FilterArray(const QString &name);
    Variant Prop(int n) const;
    QString Caption() const;
    bool IsScribble() const;
    bool IsAccess() const;
    // A database file the program makes and backs up by a compacted copy (a SQLite file, opened directly or
    // through the file provider); false for the scribbling-block.
    bool IsDatabaseFile() const;
    bool IsText() const;
    int Index() const;
    CNode cnode() const;
    CNode NewTblCommand(ado::Recordset &rec);
    QString NextCommandCaption(const QString &caption);
    std::optional<CTable> Table(const QString &strName);
    // The node of the catalog the connection works in (its default database), found among the
    // connection's own children: a search below the connection would load every database of the server
    // that sorts before it, and could find a node of that name inside one of them first.
    CNode OwnCatalog() const;
    QString FileName() const;
    QString ScriptPath() const;
    QString ScriptSccsPath() const;
    QString DBDriver() const;
    // Which engine the connection reaches and what it does; raises 9 for the scribbling-block, which has
    // no dialect.
    const Dialect &dialect() const;
    QString SqlTerm(const QString &strVar, QString &strSqlIniSection, const QString &strDefault = {}) const;
    QString SqlTerm(const QString &strVar) const;
    // The profile of the connection's engine, whatever its driver is called; the profile of any other
    // provider (standard SQL) for the scribbling-block.
    const ado::EngineProfile &Profile() const;
    // Parameters as name and value pairs.
    QString SqlTermA(const QString &strVar, const std::vector<Variant> &avar) const;

    // The quoting rules, read on first use.
    const QuotingRules &quoting();

private:
    TreeNode *tempCommandsParent() const;
    COConnection &dialectObject() const;
    std::optional<QuotingRules> m_quoting;
};

// Splits a caption into the text before a trailing run of digits and the number they make.
void splitTrailingNumber(const QString &caption, QString &stem, qint64 &number);
