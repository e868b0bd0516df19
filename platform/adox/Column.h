#pragma once
// A column of a table, or a column named by an index or key.

#include "AdoEnums.h"
#include "AdoxEnums.h"
#include "Collection.h"
#include "Property.h"

#include <QString>

#include <memory>

namespace adox {

class Catalog;
class Table;

class Column
{
public:
    Column();

    QString Name() const { return m_name; }
    // On a column of a table in the database, renames the column there.
    void setName(const QString &name);
    ado::DataTypeEnum Type() const { return m_type; }
    void setType(ado::DataTypeEnum type);
    // The engine's own type name as its statements write it, size included, that a new column is made
    // as; empty: the engine's type of `Type`, with the column's size, precision and scale.
    QString TypeName() const { return m_typeName; }
    void setTypeName(const QString &name);
    int DefinedSize() const { return m_definedSize; }
    void setDefinedSize(int size);
    int Precision() const { return m_precision; }
    void setPrecision(int precision);
    int NumericScale() const { return m_numericScale; }
    void setNumericScale(int scale);
    int Attributes() const { return m_attributes; }
    void setAttributes(int attributes);
    int SortOrder() const { return m_sortOrder; }
    void setSortOrder(int order) { m_sortOrder = order; }
    QString RelatedColumn() const { return m_relatedColumn; }
    void setRelatedColumn(const QString &name) { m_relatedColumn = name; }
    std::shared_ptr<Catalog> ParentCatalog() const { return m_catalog.lock(); }
    void setParentCatalog(const std::shared_ptr<Catalog> &catalog) { m_catalog = catalog; }
    // "Autoincrement", "Nullable", "Default", "Description", "Fixed Length", "Seed", "Increment".
    ado::Properties &Properties() { return m_properties; }
    // A property read by its name, as hosts that bind late and the object viewer read it; error 438 for
    // a name the object does not have.
    Variant property(const QString &name) const;

    // For the catalog: the table in the database this column belongs to.
    void attach(const std::shared_ptr<Table> &table) { m_table = table; }
    bool nullable() const;
    bool autoIncrement() const;

private:
    void requireDetached() const;

    QString m_name;
    ado::DataTypeEnum m_type = ado::adVarWChar;
    QString m_typeName;
    int m_definedSize = 0;
    int m_precision = 0;
    int m_numericScale = 0;
    int m_attributes = 0;
    int m_sortOrder = adSortAscending;
    QString m_relatedColumn;
    std::weak_ptr<Catalog> m_catalog;
    std::weak_ptr<Table> m_table;
    ado::Properties m_properties;
};

// Columns of a table (DDL when the table is in the database) or of an index or key (names only).
class Columns : public Collection<Column>
{
public:
    // item: a Column object (Variant::fromObject is not used for these plain objects, hence the overloads).
    void Append(std::shared_ptr<Column> column);
    void Append(const QString &name, ado::DataTypeEnum type = ado::adVarWChar, int definedSize = 0);
    void Delete(const Variant &indexOrName);

    void attach(const std::shared_ptr<Table> &table) { m_table = table; }

private:
    std::weak_ptr<Table> m_table; // set for a table's columns once the table is in the database
    bool m_ofTable = false;
    friend class Table;
};

} // namespace adox
