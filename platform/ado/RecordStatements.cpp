// The statements that save and delete a record, in the form the engines share.

#include "Driver.h"

#include "ComError.h"

namespace ado {

// Gives the value a key is bound with. Only text read from an exact numeric or 64-bit integer
// column is converted, and only a decimal result replaces it; a value of any other type, or text
// that does not convert, is bound as it was read.
Variant Driver::exactKeyValue(const Variant &stored, const ColumnInfo &info) const
{
    if (stored.vt() != vbString)
        return stored;
    if (info.type != adNumeric && info.type != adDecimal && info.type != adVarNumeric &&
        info.type != adBigInt && info.type != adUnsignedBigInt)
        return stored;
    try {
        const Variant typed = fromStorage(stored, info);
        return typed.vt() == vbDecimal ? typed : stored;
    } catch (const ComError &) {
        // Not a number after all: compared as it was read.
        return stored;
    }
}

// Appends to params one value for each marker it writes, in the same order, so the caller can add
// further conditions and their values after it.
QString Driver::keyCondition(const std::vector<RecordField> &key, std::vector<Variant> &params) const
{
    const DialectFacts &d = dialect();
    QStringList parts;
    for (const RecordField &k : key) {
        // A comparison with NULL is never true in SQL, so a null key part is written as IS NULL
        // and binds nothing.
        if (k.value.isNull()) {
            parts << quoteIdentifier(d, k.column) + QStringLiteral(" IS NULL");
            continue;
        }
        parts << quoteIdentifier(d, k.column) + QStringLiteral(" = ") + exactKeyMarker(k.info);
        params.push_back(exactKeyValue(k.value, k.info));
    }
    return parts.join(QStringLiteral(" AND "));
}

// Builds the SQL with positional markers. The table name goes in as given, so it must already be
// quoted; an insert leaves countSql and countParams empty.
RecordStatement Driver::recordStatement(const RecordChange &change) const
{
    const DialectFacts &d = dialect();
    RecordStatement s;
    if (change.kind == RecordChange::Insert) {
        QStringList names, marks;
        for (const RecordField &f : change.values) {
            names << quoteIdentifier(d, f.column);
            marks << QStringLiteral("?");
            s.params.push_back(f.value);
        }
        s.sql =
            QStringLiteral("INSERT INTO ") + change.table +
            (names.isEmpty() ? u' ' + d.insertAllDefaults
                             : QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                                   QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + u')');
        return s;
    }
    // The row is found by its key, and only while it still holds what was read of it: a row another
    // user changed since is not overwritten or deleted unseen.
    QString where = keyCondition(change.key, s.countParams);
    for (const RecordField &f : change.unchanged) {
        where += QStringLiteral(" AND ") + exactlyEquals(quoteIdentifier(d, f.column), f.info);
        s.countParams.push_back(f.value);
    }
    // Counts the rows the same condition finds, so it shares its text and values with the delete
    // or update.
    s.countSql = QStringLiteral("SELECT COUNT(*) FROM ") + change.table + QStringLiteral(" WHERE ") + where;
    if (change.kind == RecordChange::Delete) {
        s.sql = QStringLiteral("DELETE FROM ") + change.table + QStringLiteral(" WHERE ") + where;
        s.params = s.countParams;
        return s;
    }
    QStringList sets;
    for (const RecordField &f : change.values) {
        sets << quoteIdentifier(d, f.column) + QStringLiteral(" = ?");
        s.params.push_back(f.value);
    }
    // Markers bind by position and SET stands before WHERE: two changed columns, one non-null key
    // part and one unchanged column give four values, the last two being countParams.
    s.params.insert(s.params.end(), s.countParams.begin(), s.countParams.end());
    s.sql = QStringLiteral("UPDATE ") + change.table + QStringLiteral(" SET ") +
            sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where;
    return s;
}

} // namespace ado
