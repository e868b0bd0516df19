/*
 * Keeps a table control's columns in order, each under a text key, and finds them by key or by
 * position from 1. Item, Exists, Add and Remove share one search, and each change to the list ends
 * by resizing the grid, which is reached by asking the owner through a signal. It also holds the
 * catalog's column descriptions, read a whole table at a time and kept by connection and table.
 */
#include "Columns.h"

#include "Column.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Driver.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Recordset.h"
#include "tbv.h"

Columns::Columns() = default;

Columns::~Columns() = default;

// Returns a position from 0, or -1 for no match. Text is taken as a key even when it holds digits:
// "2" looks for a column keyed 2, while the number 2 means the second column.
int Columns::positionOf(const Variant &indexKey) const
{
    if (indexKey.vt() == vbString) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].first.compare(indexKey.stringValue(), Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
    int32_t position = 0;
    try {
        position = CLng(indexKey);
    } catch (const ComError &) {
        // An index that is no number counts as not found, so Exists answers false instead of
        // raising.
        return -1;
    }
    // With three columns, 3 gives 2, while 0 and 4 give -1.
    return position >= 1 && position <= Count() ? position - 1 : -1;
}

Column *Columns::Item(const Variant &vntIndexKey) const
{
    const int i = positionOf(vntIndexKey);
    if (i < 0)
        raiseError(vbErr::InvalidProcedureCall);
    // The pointer does not own the column; a caller that must outlive a Remove should hold the one
    // from shared.
    return m_items[size_t(i)].second.get();
}

bool Columns::Exists(const Variant &varIndex) const
{
    return positionOf(varIndex) >= 0;
}

std::vector<std::shared_ptr<Column>> Columns::items() const
{
    // A copy, so a caller can walk it while columns are added or removed.
    std::vector<std::shared_ptr<Column>> out;
    out.reserve(m_items.size());
    for (const auto &item : m_items)
        out.push_back(item.second);
    return out;
}

std::shared_ptr<Column> Columns::shared(const Column *column) const
{
    for (const auto &item : m_items)
        if (item.second.get() == column)
            return item.second;
    return {};
}

tbv *Columns::tbv()
{
    ::tbv *owner = nullptr;
    // The slot fills in owner by reference before emit returns, so it has to be connected
    // directly. With no slot connected, owner stays null.
    emit GetParent(owner);
    return owner;
}

QObject *Columns::tbvObject()
{
    return tbv();
}

void Columns::setGridCols()
{
    // Without a table control (or before it has its grid) there is no grid to shape.
    if (::tbv *owner = tbv())
        if (FlexGrid *grid = owner->GridControl())
            grid->setCols(Count() + 1);
}

Column *Columns::Add(std::shared_ptr<Column> column, const Variant &before, const QString &key)
{
    if (!column)
        raiseError(vbErr::ObjectVariableNotSet);
    // A given key also becomes the column's name; without one the name serves as the key.
    QString useKey = key;
    if (useKey.isEmpty())
        useKey = column->Name();
    else
        column->SetName(useKey);
    // Two fields of one name get the keys ID and ID1: the name stays, only the key differs.
    for (int counter = 0; counter <= 100 && Exists(Variant(useKey));) {
        // The number follows the field name, not the last key tried, so a third ID tries ID1 and
        // then ID2, not ID11.
        ++counter;
        useKey = column->FieldName() + QString::number(counter);
    }
    // Reached with a taken key only after the suffixes 1 to 101 have all failed; the list is still
    // unchanged.
    if (Exists(Variant(useKey)))
        raiseError(457, QStringLiteral("This key is already associated with an element of this collection"));
    column->SetIndex(0);
    if (before.isMissing() || before.isEmpty()) {
        // Count is read before the append, so the first column gets index 1.
        column->SetIndex(int16_t(Count() + 1));
        m_items.emplace_back(useKey, column);
    } else {
        const int at = positionOf(before);
        if (at < 0)
            raiseError(vbErr::InvalidProcedureCall);
        column->SetIndex(int16_t(m_items[size_t(at)].second->Index() - 1));
        m_items.insert(m_items.begin() + at, {useKey, column});
    }
    // Needs the collection itself to be held by a shared_ptr. The column keeps only a weak link
    // back, so the two do not keep each other alive.
    column->SetParentColumns(shared_from_this());
    setGridCols();
    return column.get();
}

// Two numbers are commands: -1 appends a new column and 0 empties the list. As text, "0" is an
// ordinary key.
void Columns::Remove(const Variant &vntIndexKey)
{
    if (vntIndexKey.isNumericType()) {
        const int32_t n = CLng(vntIndexKey);
        if (n == -1) {
            Add(std::make_shared<Column>());
            return;
        }
        if (n == 0) {
            m_items.clear();
            setGridCols();
            return;
        }
    }
    const int i = positionOf(vntIndexKey);
    if (i < 0)
        raiseError(vbErr::InvalidProcedureCall);
    // The remaining columns keep their indexes: after removing the second of three they are 1 and
    // 3, though Item now finds the last at position 2.
    m_items.erase(m_items.begin() + i);
    setGridCols();
}

void Columns::RebuildLookups()
{
    // This drops the bound fields as well as the lookup controls, so BindFields must run again
    // before values can be read.
    for (const auto &item : items())
        item->ResetFieldRefs();
}

void Columns::ReleaseAll()
{
    // The columns stay in the list but lose their link to it.
    for (const auto &item : items())
        item->ReleaseRefs();
}

QString Columns::ColumnDescription(ado::Connection &cnn, const Variant &catalog, const Variant &schema,
                                   const Variant &table, const QString &column)
{
    // An engine that keeps no descriptions has none to read.
    if (const ado::Driver *driver = cnn.driver(); driver && !driver->dialect().keepsColumnDescriptions)
        return QString();
    const auto text = [](const Variant &v) { return v.isNull() || v.isEmpty() ? QString() : CStr(v); };
    // The zero characters keep the parts apart, so "a" with "bc" and "ab" with "c" do not share an
    // entry.
    const QString name = text(catalog) + QChar(0) + text(schema) + QChar(0) + text(table);
    auto found = m_descriptions.find({&cnn, name});
    if (found == m_descriptions.end()) {
        TableDescriptions read;
        try {
            // Every column of the table in one query: the rowset lists a whole table on every engine.
            const std::shared_ptr<ado::Recordset> columns = cnn.OpenSchema(
                ado::adSchemaColumns, Variant(SafeArray::fromList({catalog, schema, table, Variant()})));
            const std::shared_ptr<ado::Field> columnName =
                columns->Fields().Item(QStringLiteral("COLUMN_NAME"));
            const std::shared_ptr<ado::Field> description =
                columns->Fields().Item(QStringLiteral("DESCRIPTION"));
            for (; !columns->EOF_(); columns->MoveNext()) {
                const QString key = text(columnName->Value());
                // The first row of a name, as a query for that column alone would have given it.
                if (!read.byColumn.contains(key))
                    read.byColumn.insert(key, text(description->Value()));
            }
            columns->Close();
        } catch (const ComError &e) {
            // The failure is stored like a result and thrown again for each column asked about, so
            // a catalog that refuses is queried once per table, not once per column.
            read.failure = std::make_shared<ComError>(e);
        }
        found = m_descriptions.emplace(std::make_pair(&cnn, name), std::move(read)).first;
    }
    const TableDescriptions &facts = found->second;
    if (facts.failure)
        throw *facts.failure;
    // The exact name goes first because a table may hold two names that differ only in case.
    if (const auto exact = facts.byColumn.constFind(column); exact != facts.byColumn.constEnd())
        return *exact;
    // An engine whose names ignore case may report the column in another case than the field's base name.
    for (auto i = facts.byColumn.constBegin(); i != facts.byColumn.constEnd(); ++i)
        if (i.key().compare(column, Qt::CaseInsensitive) == 0)
            return i.value();
    return QString();
}
