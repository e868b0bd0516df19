#pragma once
// The columns of one table control, in order and keyed (keys ignore case). The collection never holds
// its table control: it asks for it by raising GetParent, which the control answers, so that neither
// keeps the other alive. Made only by the library; hosts reach it through tbv::Columns.
//
// A column's position (from 1) and its Index agree for every appended column; Remove does not
// renumber the columns behind the removed one, so callers remove from the end, remove all, or put a
// re-keyed column back at once.

#include "Variant.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ado {
class Connection;
}
class Column;
class ComError;
class tbv;

class Columns : public QObject, public std::enable_shared_from_this<Columns>
{
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QObject *tbv READ tbvObject)

public:
    Columns();
    ~Columns() override;

    // By position from 1 or by key; error 5 when there is none.
    Q_INVOKABLE Column *Item(const Variant &vntIndexKey) const;
    // True when Item would find the column; leaves no error behind.
    Q_INVOKABLE bool Exists(const Variant &varIndex) const;
    int Count() const { return int(m_items.size()); }
    // -1 appends a new empty column, 0 removes all, anything else removes that column (error 5 when
    // there is none).
    Q_INVOKABLE void Remove(const Variant &vntIndexKey);
    // The owning table control, as its GetParent answer gives it; nullptr when none answers.
    ::tbv *tbv();
    QObject *tbvObject();

    // Iteration in order, as the enumerator of the columns.
    std::vector<std::shared_ptr<Column>> items() const;
    std::shared_ptr<Column> shared(const Column *column) const;

    // ---- library-internal ----
    // Adds the column under `key` (its Name when empty; a taken key becomes its FieldName followed by
    // 1, 2, ... up to 101), appended or before the column `before` designates (a position or a key).
    Column *Add(std::shared_ptr<Column> column, const Variant &before = Variant::missing(),
                const QString &key = QString());
    void RebuildLookups();
    void ReleaseAll();
    // The description the catalog keeps for a base column (empty when it keeps none). A table's columns
    // rowset is read once for all the columns that show one of its columns, until the next bind
    // (ForgetColumnDescriptions); a rowset that fails raises its error again for each later column.
    QString ColumnDescription(ado::Connection &cnn, const Variant &catalog, const Variant &schema,
                              const Variant &table, const QString &column);
    void ForgetColumnDescriptions() { m_descriptions.clear(); }

signals:
    // The owner sets `owner` to itself.
    void GetParent(::tbv *&owner);

private:
    int positionOf(const Variant &indexKey) const; // from 0, -1 when none
    void setGridCols();

    std::vector<std::pair<QString, std::shared_ptr<Column>>> m_items;

    struct TableDescriptions
    {
        QHash<QString, QString> byColumn;
        std::shared_ptr<ComError> failure;
    };
    // By connection and the table's catalog, schema and name.
    std::map<std::pair<const ado::Connection *, QString>, TableDescriptions> m_descriptions;
};
