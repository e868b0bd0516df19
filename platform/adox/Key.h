#pragma once
// A primary, unique or foreign key of a table.

#include "Column.h"

namespace adox {

class Key
{
public:
    QString Name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int Type() const { return m_type; }
    void setType(int type) { m_type = type; }
    QString RelatedTable() const { return m_relatedTable; }
    void setRelatedTable(const QString &table) { m_relatedTable = table; }
    int DeleteRule() const { return m_deleteRule; }
    void setDeleteRule(int rule) { m_deleteRule = rule; }
    int UpdateRule() const { return m_updateRule; }
    void setUpdateRule(int rule) { m_updateRule = rule; }
    adox::Columns &Columns() { return m_columns; }
    // A property read by its name, as hosts that bind late and the object viewer read it; error 438 for
    // a name the object does not have.
    Variant property(const QString &name) const;

private:
    QString m_name;
    int m_type = adKeyPrimary;
    QString m_relatedTable;
    int m_deleteRule = adRINone;
    int m_updateRule = adRINone;
    adox::Columns m_columns;
};

class Keys : public Collection<Key>
{
public:
    void Append(std::shared_ptr<Key> key);
    void Delete(const Variant &indexOrName);

private:
    friend class Table;
    std::weak_ptr<Table> m_table;
};

} // namespace adox
