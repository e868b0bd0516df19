#pragma once
// The connections of the tree, one typed record each, under the numbers their nodes are keyed by ("Z" and
// the number). The tree owns its registry (TreeModel::connections); a record is reached by its number, by
// a node's key or by a node. The items 7 to 15 of a connection node's tag are this record's, read and
// written through the tag (Global::GetNodeTag), and Global's connection and dialect arrays are views of it.

#include "NodeLayout.h"
#include "Variant.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Connection;
}
class COConnection;
class TreeNode;

struct ConnectionRecord
{
    // Null for the scribbling-block, and once the connection was closed.
    std::shared_ptr<ado::Connection> connection;
    // Which engine it is and its dialect terms; none for the scribbling-block.
    std::shared_ptr<COConnection> dialect;
    // The password the user gave, kept in memory for the connection's life so that it can be opened
    // again; never written or shown.
    QString password;

    // ---- what the connection node carries (its tag items) ----
    // The node was made: its items below are the node's.
    bool hasNode = false;
    // The key of the last node that belongs to the connection in tree order (item 7).
    QString lastObjectKey;
    // The provider's separators of qualified names (items 8 and 9) and where the catalog stands (10).
    QString schemaSeparator;
    QString catalogSeparator;
    int catalogLocation = 0;
    // A file connection of one table per file without long names: the folder opened (item 11); the
    // extension of the file chosen (item 12).
    QString pathForFileNames;
    QString extensionForFileNames;
    // "conn" for a connection file, the file type of a database file ("" for the current Jet format), none
    // for a connection opened without a file and for the scribbling-block (item 13).
    std::optional<QString> fileType;
    // The properties differ from the connection file (item 14).
    bool parametersChanged = false;
    // The connection properties array (ConnFile::Item; item 15); Empty for the scribbling-block.
    Variant connProps;

    // The tag item 7 to 15 as the tag holds it; raises 9 for another item.
    Variant item(int tagItem) const;
    // Stores a tag item 7 to 15 in its type: texts as text, the catalog location as a number, only the
    // Boolean True as changed parameters. Raises 9 for another item, 13 for a value of another type.
    void setItem(int tagItem, const Variant &value);
    // Items 7 to 15 as the nested array of item 0, and back.
    Variant nested() const;
    void setNested(const Variant &items);

    bool catalogAtEnd() const { return catalogLocation == Global::CatalogAtEnd; }
    // The connection file (item 0 of the properties); empty when there is none.
    QString fileName() const;
};

namespace Global {
class ConnectionArray;
class DialectArray;
} // namespace Global

class ConnectionRegistry
{
public:
    ConnectionRegistry();
    ~ConnectionRegistry();
    ConnectionRegistry(const ConnectionRegistry &) = delete;
    ConnectionRegistry &operator=(const ConnectionRegistry &) = delete;

    // A new record for the connection (nullptr for the scribbling-block); its number, from 1. Numbers are
    // only given out once: records are never removed.
    int add(std::shared_ptr<ado::Connection> connection);
    int count() const { return int(m_records.size()); }
    // The record of that number; nullptr outside 1..count.
    ConnectionRecord *find(int number) const;
    // The record of the connection a key lies below, or is the key of; nullptr for none.
    ConnectionRecord *find(const QString &key) const;
    ConnectionRecord *find(const TreeNode *node) const;
    // Raises 9 outside 1..count.
    ConnectionRecord &at(int number) const;
    // The record of that number, adding empty ones up to it.
    ConnectionRecord &ensure(int number);
    // Forgets every record: a new session's numbers start from 1 again.
    void clear();

    // The records as the connection and dialect arrays show them.
    Global::ConnectionArray &connectionArray() { return *m_connectionArray; }
    Global::DialectArray &dialectArray() { return *m_dialectArray; }

private:
    std::vector<std::unique_ptr<ConnectionRecord>> m_records; // a record keeps its address
    std::unique_ptr<Global::ConnectionArray> m_connectionArray;
    std::unique_ptr<Global::DialectArray> m_dialectArray;
};

namespace Global {

// The open ADO connections numbered from 1, as the connection records of a registry hold them: a slot
// holds nullptr for the scribbling-block and once closed. An array made on its own keeps a registry of
// its own.
class ConnectionArray
{
public:
    ConnectionArray();
    explicit ConnectionArray(ConnectionRegistry &registry);
    ~ConnectionArray();
    ConnectionArray(const ConnectionArray &) = delete;
    ConnectionArray &operator=(const ConnectionArray &) = delete;

    bool isAllocated() const { return m_registry->count() > 0; }
    int lbound() const { return 1; }
    int ubound() const { return m_registry->count(); }
    // Raises error 9 outside the bounds.
    std::shared_ptr<ado::Connection> at(int n) const;
    void set(int n, std::shared_ptr<ado::Connection> connection);
    void append(std::shared_ptr<ado::Connection> connection) { m_registry->add(std::move(connection)); }
    void clear() { m_registry->clear(); }
    ConnectionRegistry &registry() const { return *m_registry; }

private:
    std::unique_ptr<ConnectionRegistry> m_own;
    ConnectionRegistry *m_registry;
};

// The dialect objects under the connection numbers, as the records of a registry hold them. An array made
// on its own keeps a registry of its own.
class DialectArray
{
public:
    DialectArray();
    explicit DialectArray(ConnectionRegistry &registry);
    ~DialectArray();
    DialectArray(const DialectArray &) = delete;
    DialectArray &operator=(const DialectArray &) = delete;

    int ubound() const { return m_registry->count(); }
    // Raises error 9 outside the bounds or for an empty slot (the scribbling-block has none).
    COConnection &at(int n) const;
    COConnection *find(int n) const;
    // Grows the array to n slots when it is shorter, and stores the object in slot n.
    void put(int n, std::shared_ptr<COConnection> dialect);
    // Forgets every dialect object.
    void clear();

private:
    std::unique_ptr<ConnectionRegistry> m_own;
    ConnectionRegistry *m_registry;
};

} // namespace Global
