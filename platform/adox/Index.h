#pragma once
// An index of a table.

#include "Column.h"

namespace adox {

class Index
{
public:
    QString Name() const { return m_name; }
    void setName(const QString &name);
    bool Unique() const { return m_unique; }
    void setUnique(bool unique);
    bool PrimaryKey() const { return m_primaryKey; }
    void setPrimaryKey(bool primary);
    bool Clustered() const { return m_clustered; }
    void setClustered(bool clustered);
    int IndexNulls() const { return m_indexNulls; }
    void setIndexNulls(int value);
    adox::Columns &Columns() { return m_columns; }
    ado::Properties &Properties() { return m_properties; }
    // A property read by its name, as hosts that bind late and the object viewer read it; error 438 for
    // a name the object does not have.
    Variant property(const QString &name) const;

    void markStored() { m_stored = true; }

private:
    void requireDetached() const;

    QString m_name;
    bool m_unique = false;
    bool m_primaryKey = false;
    bool m_clustered = false;
    int m_indexNulls = adIndexNullsAllow;
    bool m_stored = false;
    adox::Columns m_columns;
    ado::Properties m_properties;
};

class Indexes : public Collection<Index>
{
public:
    void Append(std::shared_ptr<Index> index);
    // An index of one column.
    void Append(const QString &name, const QString &column);
    void Delete(const Variant &indexOrName);

private:
    friend class Table;
    std::weak_ptr<Table> m_table;
};

} // namespace adox
