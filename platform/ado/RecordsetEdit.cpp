// A record's edit and its save: the edit buffer a field's new value goes into, and the statements the
// driver writes for a new record, a changed one and a deleted one (Driver::recordStatement).

#include "Recordset.h"

#include "Connection.h"
#include "Conversions.h"
#include "CursorData.h"
#include "ProviderError.h"
#include "ProviderSupport.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ado {

namespace {

const QString kEditSource = QStringLiteral("ADODB.Recordset");

[[noreturn]] void raiseEdit(int number, const QString &detail = {})
{
    raiseAdo(number, kEditSource, detail);
}

[[noreturn]] void conflict(const QString &what)
{
    throw ProviderError(
        err::ProviderUpdateConflict,
        QStringLiteral("Row cannot be located for %1. Some values may have been changed since "
                       "it was last read.")
            .arg(what),
        QStringLiteral("ADODB.Recordset"), QStringLiteral("HY000"), 0);
}

// A change that would have reached rows besides the record's own (SQLite lets rows share a Null key):
// undone, every row left as it was.
[[noreturn]] void notAlone(int64_t rows, const QString &what)
{
    throw ProviderError(err::ProviderUpdateConflict,
                        QStringLiteral("Key column information is insufficient or incorrect. Too many rows "
                                       "were affected by %1 (%2 rows hold the record's key and values); "
                                       "no row was changed.")
                            .arg(what)
                            .arg(rows),
                        QStringLiteral("ADODB.Recordset"), QStringLiteral("HY000"), 0);
}

// A whole number for a column that keeps any 64-bit integer: a Long where it fits, as such a value is
// read, else an exact Decimal within 64 bits; an Overflow past them or with places.
Variant wideWholeNumber(const Variant &value)
{
    try {
        return changeType(value, vbLong);
    } catch (const ComError &e) {
        if (e.number() != vbErr::Overflow)
            throw;
    }
    const Variant wide = changeType(value, vbDecimal);
    const Decimal &d = wide.decimalValue();
    if (d.scale != 0 || d.hi != 0 || d.lo > uint64_t(INT64_MAX) + (d.negative ? 1 : 0))
        raiseError(vbErr::Overflow);
    return wide;
}

// A text written into a column that keeps any kind of value: a plain number as it is written (no sign
// of its own but a minus or plus, no leading zero, no spaces) becomes that number where the number keeps
// every digit of it, as SQLite's numeric columns read such a text; any other text stays as it stands
// ("007", "1.", " 7").
Variant numberOfPlainText(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?(0|[1-9]\\d*)(\\.\\d+)?([eE][-+]?\\d+)?$"));
    const QRegularExpressionMatch m = plain.match(text);
    if (!m.hasMatch())
        return Variant(text);
    if (m.capturedLength(2) == 0 && m.capturedLength(3) == 0) {
        bool fits = false;
        text.toLongLong(&fits);
        if (!fits)
            return Variant(text);
        return wideWholeNumber(Variant(text));
    }
    QString digits = m.captured(1) + m.captured(2).mid(1);
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    bool read = false;
    const double number = text.toDouble(&read);
    if (!read || digits.size() > 15 || !std::isfinite(number))
        return Variant(text);
    return Variant(number);
}

// A value as the field's type keeps it, so that what is written is what is read back.
Variant coerce(const Variant &value, const ColumnInfo &c)
{
    if (value.isNull() || value.isEmpty())
        return Variant::null();
    // A column that keeps any kind of value keeps a text as a text and a number as a number: a person's
    // entry is made a number where it reads as one before it comes here (anyKindEntry).
    if (c.anyType) {
        if (value.vt() == vbString || value.vt() == vbInteger || value.vt() == vbLong ||
            value.vt() == vbSingle || value.vt() == vbDouble || value.vt() == vbCurrency ||
            value.vt() == vbDecimal || value.vt() == vbByte)
            return value;
    }
    VarType target = vbEmpty;
    switch (c.type) {
    case adSmallInt:
        target = vbInteger;
        break;
    case adInteger:
        target = vbLong;
        break;
    case adSingle:
        target = vbSingle;
        break;
    case adDouble:
        target = vbDouble;
        break;
    case adCurrency:
        target = vbCurrency;
        break;
    case adBoolean:
        target = vbBoolean;
        break;
    case adUnsignedTinyInt:
        target = vbByte;
        break;
    case adBigInt:
    case adNumeric:
    case adDecimal:
        target = vbDecimal;
        break;
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        target = vbDate;
        break;
    default:
        if (isCollatedText(c.type) || c.type == adGUID) {
            if (value.isByteArray() || value.isArray() || value.isObject())
                raiseError(vbErr::TypeMismatch);
            const QString text = CStr(value);
            // A GUID's size counts its 16 bytes, not the 36 or 38 characters of its text: the engine
            // checks the text's form.
            if (c.definedSize > 0 && !c.isLong && c.type != adGUID && text.size() > c.definedSize)
                throw ProviderError(int(0x80040E57u),
                                    QStringLiteral("The text is longer than the field \"%1\" allows (%2).")
                                        .arg(c.name)
                                        .arg(c.definedSize),
                                    kEditSource, QStringLiteral("22001"), 0);
            return Variant(text);
        }
        return value;
    }
    // A number no Decimal holds whole (more digits, or an exponent past them) goes to the engine as it
    // was read or typed, its plain text or its Double: the engine reads it as it reads any number, and
    // checks it against the column's precision. Its own numeric columns may well hold it.
    if (target == vbDecimal && value.vt() == vbString) {
        static const QRegularExpression plainNumber(
            QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
        const QString text = value.stringValue().trimmed();
        if (plainNumber.match(text).hasMatch()) {
            const auto exact = parseLocaleDecimal(text, QLocale::c());
            if (!exact ||
                provider::plainNumberText(text) != provider::plainNumberText(exact->toInvariantString()))
                return Variant(text);
        }
    }
    try {
        if (target == vbLong && c.wholeNumberPastLong())
            return wideWholeNumber(value);
        return changeType(value, target);
    } catch (const ComError &e) {
        const bool finite = (value.vt() == vbDouble && std::isfinite(value.doubleValue())) ||
                            (value.vt() == vbSingle && std::isfinite(value.singleValue()));
        if (target == vbDecimal && finite && e.number() == vbErr::Overflow)
            return value;
        throw ProviderError(
            int(0x80040E21u),
            QStringLiteral("The value cannot be stored in the field \"%1\": %2").arg(c.name, e.description()),
            kEditSource, QStringLiteral("22018"), 0);
    }
}

RecordField fieldOf(const CursorData &d, int index, const Variant &value)
{
    const ColumnInfo &c = d.columns[size_t(index)];
    return {c.baseColumn, c, value};
}

// Runs a change meant for the record's row alone: one that reached none (another user changed or
// deleted the row since it was read) or more than one is undone and raised as a conflict.
void changeOneRow(Connection &connection, const RecordStatement &statement, const QString &what)
{
    const int64_t affected =
        connection.runOnOneRow(statement.sql, statement.params, statement.countSql, statement.countParams);
    if (affected > 1)
        notAlone(affected, what);
    if (affected != 1)
        conflict(what);
}

} // namespace

Variant anyKindEntry(const QString &text)
{
    return numberOfPlainText(text);
}

void Recordset::setFieldValue(int index, const Variant &value)
{
    requireCurrent();
    requireIdle();
    requireUpdatable(adUpdate);
    const ColumnInfo &c = m_data->columns.at(size_t(index));
    if (m_data->connection && c.baseColumn.isEmpty())
        throw ProviderError(err::ProviderReadOnly,
                            QStringLiteral("The field \"%1\" is computed and cannot be changed.").arg(c.name),
                            kEditSource, QStringLiteral("HY000"), 0);
    const Variant v = m_data->connection ? coerce(value, c) : value;
    const QStringList names{c.name};
    int status = adStatusOK;
    emit WillChangeField(1, names, &status, this);
    if (status == adStatusCancel)
        raiseEdit(err::OperationCancelled);
    const bool first = m_editMode == adEditNone;
    if (first) {
        if (!willChangeRecord(adRsnFirstChange, 1))
            raiseEdit(err::OperationCancelled);
        // What the row holds when the edit starts is what the update checks against.
        m_original = currentRow().values();
        m_editMode = adEditInProgress;
        m_buffer.assign(m_data->columns.size(), Variant());
        m_changed.assign(m_data->columns.size(), false);
        m_editRow = rowAt(m_position);
    }
    m_buffer[size_t(index)] = v;
    m_changed[size_t(index)] = true;
    if (first)
        recordChanged(adRsnFirstChange, 1, nullptr);
    status = adStatusOK;
    emit FieldChangeComplete(1, names, nullptr, &status, this);
}

// ---- changes ----

bool Recordset::Supports(int cursorOptions) const
{
    if (!m_open)
        return false;
    int supported = adHoldRecords | adBookmark | adApproxPosition | adFind | adNotify;
    if (m_cursorType != adOpenForwardOnly)
        supported |= adMovePrevious;
    const bool writable = m_data->updatable && !m_readOnlyClone && m_lockType != adLockReadOnly;
    if (writable)
        supported |= adUpdate | adDelete | adAddNew;
    if (m_data->connection && m_data->updatable)
        supported |= adResync;
    return (supported & cursorOptions) == cursorOptions;
}

void Recordset::requireUpdatable(int option) const
{
    if (!Supports(option))
        raiseEdit(
            err::FeatureNotAvailable,
            QStringLiteral("Current Recordset does not support updating. This may be a limitation of the "
                           "provider, or of the selected locktype."));
}

bool Recordset::willChangeRecord(int reason, int records)
{
    int status = adStatusOK;
    emit WillChangeRecord(reason, records, &status, this);
    return status != adStatusCancel;
}

void Recordset::recordChanged(int reason, int records, const ComError *error)
{
    int status = error ? adStatusErrorsOccurred : adStatusOK;
    Error e;
    if (error) {
        e.Number = error->number();
        e.Description = error->description();
        e.Source = error->source();
    }
    emit RecordChangeComplete(reason, records, error ? &e : nullptr, &status, this);
}

void Recordset::clearEdit()
{
    m_original.clear();
    m_editMode = adEditNone;
    m_buffer.clear();
    m_changed.clear();
}

void Recordset::AddNew(const Variant &fieldList, const Variant &values)
{
    requireOpen();
    requireIdle();
    requireUpdatable(adAddNew);
    if (m_editMode != adEditNone)
        Update();
    if (!willChangeRecord(adRsnAddNew, 1))
        raiseEdit(err::OperationCancelled);
    m_editMode = adEditAdd;
    m_buffer.assign(m_data->columns.size(), Variant::null());
    m_changed.assign(m_data->columns.size(), false);
    recordChanged(adRsnAddNew, 1, nullptr);
    if (!fieldList.isMissing())
        Update(fieldList, values);
}

void Recordset::Update(const Variant &fieldList, const Variant &values)
{
    requireOpen();
    requireIdle();
    if (!fieldList.isMissing()) {
        if (fieldList.isArray()) {
            const SafeArray &names = fieldList.arrayValue();
            if (!values.isArray() || values.arrayValue().count() != names.count())
                raiseEdit(err::InvalidArgument);
            for (int64_t i = 0; i < names.count(); ++i)
                m_fields.Item(names.atFlat(i))->setValue(values.arrayValue().atFlat(i));
        } else {
            m_fields.Item(fieldList)->setValue(values);
        }
    }
    if (m_editMode == adEditNone)
        return;
    const int reason = adRsnUpdate;
    if (!willChangeRecord(reason, 1))
        raiseEdit(err::OperationCancelled);
    try {
        writeEdit();
    } catch (const ComError &e) {
        recordChanged(reason, 1, &e);
        if (m_connection)
            m_connection->fail(e);
        throw;
    }
    recordChanged(reason, 1, nullptr);
}

void Recordset::writeEdit()
{
    std::vector<int> changed;
    for (size_t i = 0; i < m_changed.size(); ++i)
        if (m_changed[i])
            changed.push_back(int(i));
    CursorData &d = *m_data;
    if (!d.connection) {
        // A fabricated recordset keeps its values itself.
        if (m_editMode == adEditAdd) {
            std::vector<Variant> row(d.columns.size(), Variant::null());
            for (int i : changed)
                row[size_t(i)] = m_buffer[size_t(i)];
            d.rows.append(row);
            const uint32_t r = d.append();
            if (m_view)
                m_view->push_back(r);
            m_position = *positionOf(r);
        } else {
            for (int i : changed)
                d.rows.set(m_editRow, i, m_buffer[size_t(i)]);
        }
        m_bof = m_eof = false;
        clearEdit();
        return;
    }
    if (m_editMode == adEditAdd)
        insertRecord(changed);
    else
        updateRecord(changed);
    clearEdit();
}

void Recordset::insertRecord(const std::vector<int> &changed)
{
    CursorData &d = *m_data;
    Driver &driver = *d.driver;
    RecordChange change;
    change.kind = RecordChange::Insert;
    change.table = d.tableSql;
    for (int i : changed)
        change.values.push_back(fieldOf(d, i, m_buffer[size_t(i)]));
    if (!d.key.usesRowId)
        change.newKey = d.key.keyColumns;
    const RecordStatement statement = driver.recordStatement(change);
    // The whole key statement of an order or filter that waits after the first screen's keys begins
    // before the new row is stored: an order's sort holds the rows before, and the new key is added
    // once, below (a filter's scan that comes to it too does not take it again).
    if (d.keyset && d.restToBegin())
        m_connection->guarded([&] {
            d.fetchTheRest();
            return 0;
        });
    std::vector<Variant> key;
    if (statement.givesKey) {
        key = m_connection->guarded([&] {
            std::vector<Variant> given;
            auto inserted = driver.prepare(statement.sql, statement.params);
            if (!inserted->next())
                throw ProviderError(err::ProviderUpdateConflict,
                                    QStringLiteral("The new record was not stored: the table took no row."),
                                    kEditSource, QStringLiteral("HY000"), 0);
            for (int i = 0; i < inserted->columnCount(); ++i)
                given.push_back(inserted->rawValue(i));
            while (inserted->next()) {
            }
            return given;
        });
    } else {
        m_connection->run(statement.sql, statement.params);
        key = insertedKey(changed);
    }
    uint32_t row = 0;
    if (d.keyset) {
        int64_t id = 0;
        if (d.key.usesRowId) {
            variantToInt64(key.at(0), id);
            d.keys.appendInteger(id);
        } else {
            d.keys.append(key);
        }
        // The statement still delivering keys may come to the new row as well (a filter's scan does).
        if (d.fetch && d.keys.integer() && (d.key.usesRowId || KeyStore::integerOf(key.at(0), id)))
            d.keysAddedMeanwhile.insert(id);
        row = d.append();
    } else {
        // A client cursor reads the new row back to show what the database made of it.
        d.rows.append(std::vector<Variant>(d.columns.size(), Variant::null()));
        row = d.append();
        for (size_t k = 0; k < d.keyFields.size() && k < key.size(); ++k)
            d.rows.set(row, d.keyFields[k], key[k]);
        auto fresh = d.reread(row);
        if (!fresh.empty())
            d.rows.setRow(row, fresh);
    }
    if (m_view)
        m_view->push_back(row);
    m_position = *positionOf(row);
    m_bof = m_eof = false;
}

std::vector<Variant> Recordset::insertedKey(const std::vector<int> &changed) const
{
    // The engine's row identity, or the key values given, or the key read back by the row identity.
    CursorData &d = *m_data;
    Driver &driver = *d.driver;
    std::vector<Variant> key;
    if (d.key.usesRowId) {
        key.push_back(driver.lastInsertRowId());
        return key;
    }
    for (const QString &k : d.key.keyColumns) {
        Variant v;
        bool have = false;
        for (int i : changed)
            if (d.columns[size_t(i)].baseColumn.compare(k, Qt::CaseInsensitive) == 0) {
                v = m_buffer[size_t(i)];
                have = true;
            }
        if (!have)
            break;
        key.push_back(v);
    }
    if (key.size() != size_t(d.key.keyColumns.size()) && !d.key.rowIdName.isEmpty()) {
        key.clear();
        const DialectFacts &dialect = driver.dialect();
        QStringList cols;
        for (const QString &k : d.key.keyColumns)
            cols << quoteIdentifier(dialect, k);
        auto r = driver.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                                    d.tableSql + QStringLiteral(" WHERE ") +
                                    quoteIdentifier(dialect, d.key.rowIdName) + QStringLiteral(" = ?"),
                                {driver.lastInsertRowId()});
        if (r->next())
            for (int i = 0; i < r->columnCount(); ++i)
                key.push_back(r->rawValue(i));
    }
    return key;
}

void Recordset::updateRecord(std::vector<int> changed)
{
    CursorData &d = *m_data;
    Driver &driver = *d.driver;
    // A field written back to the value it was read with changes nothing, and an engine that counts
    // only the rows an UPDATE changed (MariaDB) would report the row as gone. The value is compared as
    // the field gives it, not as the engine's text: a date read from a text is the same date, and is
    // not written back in another form ('2024-03-01' as '2024-03-01 00:00:00').
    if (m_original.size() == m_buffer.size())
        changed.erase(std::remove_if(changed.begin(), changed.end(),
                                     [&](int i) {
                                         const Variant &now = m_buffer[size_t(i)];
                                         const Variant &read = m_original[size_t(i)];
                                         if (now.vt() == read.vt() && now == read)
                                             return true;
                                         Variant typed;
                                         try {
                                             typed = driver.fromStorage(read, d.columns[size_t(i)]);
                                         } catch (const ComError &) {
                                             // Not readable as the field's type: compared as stored.
                                             return false;
                                         }
                                         return now.vt() == typed.vt() && now == typed;
                                     }),
                      changed.end());
    if (changed.empty())
        return;
    if (m_original.empty())
        conflict(QStringLiteral("updating"));
    const uint32_t row = m_editRow;
    RecordChange change;
    change.kind = RecordChange::Update;
    change.table = d.tableSql;
    change.key = d.recordKey(d.keyOf(row));
    for (int i : changed) {
        change.values.push_back(fieldOf(d, i, m_buffer[size_t(i)]));
        change.unchanged.push_back(fieldOf(d, i, m_original[size_t(i)]));
    }
    changeOneRow(*m_connection, driver.recordStatement(change), QStringLiteral("updating"));
    // A changed key column changes how the row is found from now on.
    const QStringList keyNames = d.keyColumnNames();
    if (d.keyset) {
        std::vector<Variant> newKey = d.keys.at(row);
        bool keyChanged = false;
        for (int i : changed) {
            const int k = int(keyNames.indexOf(d.columns[size_t(i)].baseColumn));
            if (k < 0)
                continue;
            if (d.key.usesRowId) {
                int64_t id = 0;
                if (!variantToInt64(m_buffer[size_t(i)], id))
                    continue;
                newKey[size_t(k)] = int64Variant(id);
            } else {
                newKey[size_t(k)] = m_buffer[size_t(i)];
            }
            keyChanged = true;
        }
        if (keyChanged)
            d.keys.set(row, newKey);
        d.forget(row);
    } else {
        for (int i : changed)
            d.rows.set(row, i, m_buffer[size_t(i)]);
        auto fresh = d.reread(row);
        if (!fresh.empty())
            d.rows.setRow(row, fresh);
    }
}

void Recordset::CancelUpdate()
{
    requireOpen();
    requireIdle();
    if (m_editMode == adEditNone)
        return;
    const int reason = m_editMode == adEditAdd ? adRsnUndoAddNew : adRsnUndoUpdate;
    if (!willChangeRecord(reason, 1))
        raiseEdit(err::OperationCancelled);
    clearEdit();
    recordChanged(reason, 1, nullptr);
}

void Recordset::Delete(int affectRecords)
{
    requireOpen();
    requireIdle();
    if (affectRecords != adAffectCurrent)
        raiseEdit(err::InvalidArgument);
    requireUpdatable(adDelete);
    if (m_editMode == adEditAdd) {
        clearEdit();
        return;
    }
    requireCurrent();
    if (!willChangeRecord(adRsnDelete, 1))
        raiseEdit(err::OperationCancelled);
    const uint32_t row = rowAt(m_position);
    try {
        clearEdit();
        CursorData &d = *m_data;
        if (d.connection) {
            RecordChange change;
            change.kind = RecordChange::Delete;
            change.table = d.tableSql;
            change.key = d.recordKey(d.keyOf(row));
            // A row someone else changed after it was read is not deleted unseen: every field read from
            // the table must still hold exactly what was read.
            std::vector<Variant> seen;
            try {
                seen = currentRow().values();
            } catch (const ComError &e) {
                if (e.number() == err::ProviderDeletedRow)
                    conflict(QStringLiteral("deletion"));
                throw;
            }
            for (size_t i = 0; i < d.columns.size() && i < seen.size(); ++i)
                if (!d.columns[i].baseColumn.isEmpty())
                    change.unchanged.push_back(fieldOf(d, int(i), seen[i]));
            changeOneRow(*m_connection, d.driver->recordStatement(change), QStringLiteral("deletion"));
        }
        followDeletions();
        d.markDeleted(row);
        m_seenDeletions = d.deletedPositions.size();
        if (m_view) {
            auto it = std::find(m_view->begin(), m_view->end(), row);
            if (it != m_view->end())
                m_view->erase(it);
        }
    } catch (const ComError &e) {
        recordChanged(adRsnDelete, 1, &e);
        throw;
    }
    // The deleted record stays current until the next move; the row after it now has its position.
    m_onDeleted = true;
    recordChanged(adRsnDelete, 1, nullptr);
}

void Recordset::Resync(int affectRecords, int resyncValues)
{
    requireOpen();
    requireIdle();
    Q_UNUSED(resyncValues);
    if (!Supports(adResync))
        raiseEdit(err::FeatureNotAvailable, QStringLiteral("The recordset cannot read its rows again."));
    int status = adStatusOK;
    emit WillChangeRecordset(adRsnResynch, &status, this);
    if (status == adStatusCancel)
        raiseEdit(err::OperationCancelled);
    CursorData &d = *m_data;
    if (affectRecords == adAffectCurrent) {
        requireCurrent();
        const uint32_t row = rowAt(m_position);
        clearEdit();
        auto fresh = m_connection->guarded([&] { return d.reread(row); });
        if (fresh.empty()) {
            m_connection->fail(ProviderError(
                err::ProviderDeletedRow,
                QStringLiteral("Key value for this row was changed or deleted at the data store."),
                kEditSource, QStringLiteral("HY000"), 0));
        }
        if (d.keyset)
            d.forget(row);
        else if (!fresh.empty())
            d.rows.setRow(row, fresh);
    } else {
        clearEdit();
        if (d.keyset) {
            d.forgetAll();
        } else {
            for (int64_t p = 0; p < count(); ++p) {
                const uint32_t row = rowAt(p);
                auto fresh = m_connection->guarded([&] { return d.reread(row); });
                if (!fresh.empty())
                    d.rows.setRow(row, fresh);
            }
        }
    }
    status = adStatusOK;
    emit RecordsetChangeComplete(adRsnResynch, nullptr, &status, this);
}

} // namespace ado
