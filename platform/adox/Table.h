#pragma once
// A table (or view) of a catalog, with its columns, indexes and keys.

#include "Column.h"
#include "Index.h"
#include "Key.h"

#include <QString>

#include <memory>

namespace ado {
class Connection;
}

namespace adox {

class Catalog;

class Table : public std::enable_shared_from_this<Table>
{
public:
    Table();

    QString Name() const { return m_name; }
    // On a table in the database, renames it there.
    void setName(const QString &name);
    // The schema the table lies in; empty where the engine has none, and for a new table (which goes to
    // the connection's default schema).
    QString schemaName() const { return m_schema; }
    void setSchemaName(const QString &schema) { m_schema = schema; }
    // "TABLE", "VIEW", "SYSTEM TABLE"; empty for a new table.
    QString Type() const { return m_type; }
    Variant DateCreated() const { return Variant::null(); }
    Variant DateModified() const { return Variant::null(); }
    adox::Columns &Columns() { return m_columns; }
    adox::Indexes &Indexes() { return m_indexes; }
    adox::Keys &Keys() { return m_keys; }
    ado::Properties &Properties() { return m_properties; }
    std::shared_ptr<Catalog> ParentCatalog() const { return m_catalog.lock(); }
    void setParentCatalog(const std::shared_ptr<Catalog> &catalog) { m_catalog = catalog; }
    // A property read by its name, as hosts that bind late and the object viewer read it; error 438 for
    // a name the object does not have.
    Variant property(const QString &name) const;

    // Renames, retypes or changes the nullability of a stored column in the engine's own way, keeping
    // every row and what the change does not name (defaults, checks, collations, other indexes,
    // triggers, views): PostgreSQL converts each stored value (ALTER COLUMN ... TYPE ... USING, SET or
    // DROP NOT NULL); MySQL and MariaDB restate the column with its collation, default, extra attributes
    // and comment in one CHANGE; SQLite, which cannot alter a column, builds the table anew, copies the rows,
    // replaces the old table and recreates its indexes, triggers and views, then checks its foreign keys
    // and those that refer to it, all in one transaction. `typeText` is the new SQL type (empty: the type
    // stays). All or nothing: a value the new column cannot take, a NOT NULL over stored Nulls or a broken
    // foreign key refuses the whole change (MySQL and MariaDB in strict mode). 3251 on other engines.
    void ChangeColumn(const QString &name, const QString &newName, const QString &typeText, bool nullable);

    // SQLite, which cannot add or drop a constraint, builds the table anew with `key` (a primary, unique
    // or foreign key; its columns, their related columns and the related table) added or removed, as
    // ChangeColumn does, all or nothing. 3251 on other engines.
    void RebuildKey(Key &key, bool add);
    // SQLite numbers only a table's INTEGER PRIMARY KEY: a table without a primary key is built anew
    // with the numbered column `name` as its key, each stored row numbered by its row id, as ChangeColumn
    // does, all or nothing. 3251 on other engines and where the table has a primary key.
    void AddNumberedColumn(const QString &name);
    // Whether keys of this stored table are added and removed by building it anew (SQLite).
    bool rebuildsForKeys() const;

    // For the catalog.
    bool stored() const { return m_stored; }
    void store(const std::shared_ptr<Catalog> &catalog, const QString &type);
    // The table's name as statements write it, quoted: with its schema where the engine has schemas,
    // else with its catalog.
    QString sqlName() const;
    // The catalog the table was read from or stored by; once the caller let that go, one of its own on
    // the same connection, so a table outlives the catalog object that handed it out.
    std::shared_ptr<Catalog> catalog() const;

private:
    QString m_name;
    QString m_schema;
    QString m_type;
    bool m_stored = false;
    std::weak_ptr<Catalog> m_catalog;
    std::shared_ptr<ado::Connection> m_connection;
    mutable std::shared_ptr<Catalog> m_ownCatalog;
    adox::Columns m_columns;
    adox::Indexes m_indexes;
    adox::Keys m_keys;
    ado::Properties m_properties;
};

class Tables : public Collection<Table>
{
public:
    // Creates the table in the database with its columns, indexes and keys, all or nothing.
    void Append(std::shared_ptr<Table> table);
    void Append(const QString &name);
    void Delete(const Variant &indexOrName);

private:
    friend class Catalog;
    std::weak_ptr<Catalog> m_catalog;
};

} // namespace adox
