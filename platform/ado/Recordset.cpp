#include "Recordset.h"

#include "Command.h"
#include "Connection.h"
#include "Conversions.h"
#include "Criteria.h"
#include "CursorData.h"
#include "ProviderError.h"
#include "SqlSource.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ado {

namespace {

const QString kSource = QStringLiteral("ADODB.Recordset");

// Rows fetched at Open with adAsyncFetch before the rest goes to the event loop.
constexpr size_t kFirstChunk = 100;
// Longest time one asynchronous fetch step keeps the event loop waiting.
constexpr qint64 kStepMilliseconds = 15;

[[noreturn]] void raise(int number, const QString &detail = {})
{
    raiseAdo(number, kSource, detail);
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

bool isTextType(DataTypeEnum t)
{
    return t == adBSTR || t == adChar || t == adWChar || t == adVarChar || t == adVarWChar ||
           t == adLongVarChar || t == adLongVarWChar || t == adGUID;
}

// A value as the field's type keeps it, so that what is written is what is read back.
Variant coerce(const Variant &value, const ColumnInfo &c)
{
    if (value.isNull() || value.isEmpty())
        return Variant::null();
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
        if (isTextType(c.type)) {
            if (value.isByteArray() || value.isArray() || value.isObject())
                raiseError(vbErr::TypeMismatch);
            const QString text = CStr(value);
            if (c.definedSize > 0 && !c.isLong && text.size() > c.definedSize)
                throw ProviderError(int(0x80040E57u),
                                    QStringLiteral("The text is longer than the field \"%1\" allows (%2).")
                                        .arg(c.name)
                                        .arg(c.definedSize),
                                    kSource, QStringLiteral("22001"), 0);
            return Variant(text);
        }
        return value;
    }
    try {
        return changeType(value, target);
    } catch (const ComError &e) {
        throw ProviderError(
            int(0x80040E21u),
            QStringLiteral("The value cannot be stored in the field \"%1\": %2").arg(c.name, e.description()),
            kSource, QStringLiteral("22018"), 0);
    }
}

QStringList sortKeys(const QString &sort, std::vector<bool> &descending)
{
    QStringList names;
    for (QString part : sort.split(u',', Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool desc = false;
        if (part.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            desc = true;
            part.chop(5);
        } else if (part.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            part.chop(4);
        }
        part = part.trimmed();
        if (part.startsWith(u'[') && part.endsWith(u']'))
            part = part.mid(1, part.size() - 2);
        if (part.isEmpty())
            raise(err::InvalidArgument);
        names << part;
        descending.push_back(desc);
    }
    return names;
}

} // namespace

Recordset::Recordset()
{
    m_fields.m_owner = this;
}

Recordset::~Recordset()
{
    for (const auto &f : m_fields)
        f->detach();
}

// ---- state ----

void Recordset::requireOpen() const
{
    if (!m_open)
        raise(err::ObjectClosed);
    followDeletions();
}

void Recordset::followDeletions() const
{
    // Another recordset over the same rows (a clone) deleted rows: stay on the same record.
    if (!m_data || m_seenDeletions >= m_data->deletedPositions.size())
        return;
    for (size_t i = m_seenDeletions; i < m_data->deletedPositions.size(); ++i) {
        if (m_view || m_bof || m_eof)
            continue;
        const int64_t q = m_data->deletedPositions[i];
        if (q < m_position)
            --m_position;
        else if (q == m_position && !m_onDeleted)
            m_onDeleted = true;
    }
    m_seenDeletions = m_data->deletedPositions.size();
}

void Recordset::requireCurrent() const
{
    requireOpen();
    if (m_editMode == adEditAdd)
        return;
    if (m_onDeleted || m_bof || m_eof || m_position < 0 || m_position >= count())
        raise(err::NoCurrentRecord);
    const uint32_t r = rowAt(m_position);
    if (r < m_data->deleted.size() && m_data->deleted[r])
        raise(err::NoCurrentRecord);
}

int Recordset::State() const
{
    if (!m_open)
        return adStateClosed;
    return adStateOpen | (m_data && m_data->asyncFetch ? adStateFetching : 0);
}

void Recordset::setSource(const QString &source)
{
    if (m_open)
        raise(err::ObjectOpen);
    m_source = source;
    m_command.reset();
}

void Recordset::setActiveConnection(std::shared_ptr<Connection> connection)
{
    if (m_open)
        raise(err::ObjectOpen);
    m_connection = std::move(connection);
}

void Recordset::setCursorType(int type)
{
    if (m_open)
        raise(err::ObjectOpen);
    m_cursorType = type;
}

void Recordset::setLockType(int type)
{
    if (m_open)
        raise(err::ObjectOpen);
    m_lockType = type;
}

void Recordset::setCursorLocation(int location)
{
    if (m_open)
        raise(err::ObjectOpen);
    if (location != adUseServer && location != adUseClient)
        raise(err::InvalidArgument);
    m_cursorLocation = location;
}

void Recordset::setCacheSize(int size)
{
    if (size < 1)
        raise(err::InvalidArgument);
    m_cacheSize = size;
    if (m_data)
        m_data->window = std::max(size, 200);
}

// ---- order ----

int64_t Recordset::count() const
{
    if (!m_data)
        return 0;
    if (m_view)
        return int64_t(m_view->size());
    return int64_t(m_data->liveCount());
}

uint32_t Recordset::rowAt(int64_t position) const
{
    if (m_view)
        return (*m_view)[size_t(position)];
    return m_data->liveAt(size_t(position));
}

std::optional<int64_t> Recordset::positionOf(uint32_t row) const
{
    if (m_view) {
        auto it = std::find(m_view->begin(), m_view->end(), row);
        if (it == m_view->end())
            return std::nullopt;
        return int64_t(it - m_view->begin());
    }
    if (!m_data->live)
        return row < m_data->size() ? std::optional<int64_t>(row) : std::nullopt;
    const auto &live = *m_data->live;
    auto it = std::lower_bound(live.begin(), live.end(), row);
    if (it == live.end() || *it != row)
        return std::nullopt;
    return int64_t(it - live.begin());
}

bool Recordset::ensureRows(int64_t positions) const
{
    while (count() < positions && !m_data->fetchDone() && !m_view) {
        if (m_connection)
            m_connection->guarded(
                [&] { return m_data->fetchMore(size_t(std::max<int64_t>(positions - count(), 1000))); });
        else
            m_data->fetchMore(size_t(positions - count()));
    }
    return count() >= positions;
}

void Recordset::fetchAll() const
{
    while (m_data && !m_data->fetchDone()) {
        if (m_connection)
            m_connection->guarded([&] { return m_data->fetchMore(1 << 16); });
        else
            m_data->fetchMore(1 << 16);
    }
}

void Recordset::scheduleFetch()
{
    if (m_fetchScheduled)
        return;
    m_fetchScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fetchScheduled = false;
        fetchStep();
    });
}

void Recordset::fetchStep()
{
    if (!m_data || !m_data->asyncFetch)
        return;
    if (!m_data->fetchDone()) {
        QElapsedTimer timer;
        timer.start();
        try {
            while (!m_data->fetchDone() && timer.elapsed() < kStepMilliseconds)
                m_data->fetchMore(4096);
        } catch (const ComError &e) {
            if (m_connection)
                m_connection->Errors().add(e);
            finishFetch(adStatusErrorsOccurred, &e);
            return;
        }
        int status = adStatusOK;
        const int n = int(std::min<int64_t>(count(), INT32_MAX));
        emit FetchProgress(n, n, &status, this);
        if (status == adStatusCancel)
            Cancel();
        if (!m_data || !m_data->fetchDone()) {
            scheduleFetch();
            return;
        }
    }
    finishFetch(m_data->fetchCancelled ? adStatusCancel : adStatusOK, nullptr);
}

void Recordset::finishFetch(int status, const ComError *error)
{
    if (!m_data || !m_data->asyncFetch)
        return;
    m_data->asyncFetch = false;
    Error e;
    if (error) {
        e.Number = error->number();
        e.Description = error->description();
        e.Source = error->source();
    }
    int s = status;
    emit FetchComplete(error ? &e : nullptr, &s, this);
}

void Recordset::Cancel()
{
    if (!m_data || !m_data->asyncFetch)
        return;
    m_data->fetch.reset();
    m_data->fetchCancelled = true;
    if (m_connection && m_connection->driver())
        m_connection->driver()->interrupt();
    finishFetch(adStatusCancel, nullptr);
}

// ---- open and close ----

void Recordset::resetState()
{
    for (const auto &f : m_fields)
        f->detach();
    m_fields.m_items.clear();
    m_properties.clear();
    m_view.reset();
    m_filter = Variant(int32_t(0));
    m_sort.clear();
    m_position = -1;
    m_bof = m_eof = true;
    m_onDeleted = false;
    clearEdit();
}

void Recordset::Open(const Variant &source, std::shared_ptr<Connection> connection, int cursorType,
                     int lockType, int options)
{
    if (m_open)
        raise(err::ObjectOpen);
    if (cursorType != adOpenUnspecified)
        m_cursorType = cursorType;
    if (lockType != adLockUnspecified)
        m_lockType = lockType;
    if (connection)
        m_connection = connection;
    m_options = options == adOptionUnspecified ? 0 : options;

    QString text = m_source;
    if (source.isObject()) {
        auto command = std::dynamic_pointer_cast<Command>(source.sharedObject());
        if (!command)
            raise(err::InvalidArgument);
        m_command = command;
        if (!m_connection)
            m_connection = command->ActiveConnection();
        text = command->statementText();
        m_source = command->CommandText();
    } else if (!source.isMissing() && !source.isEmpty() && !source.isNull()) {
        text = CStr(source);
        m_source = text;
    }

    // A recordset with appended fields and no source is fabricated: the program fills it itself.
    if (text.isEmpty() && !m_connection) {
        if (m_fabricated.empty())
            raise(err::InvalidConnection);
        setFromFabricated();
        return;
    }
    if (!m_connection)
        raise(err::InvalidConnection);
    Driver &driver = m_connection->openDriver();
    if (text.trimmed().isEmpty())
        raise(err::InvalidArgument, QStringLiteral("The record source is empty."));
    const int commandType = m_options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect);
    if (commandType == adCmdTable || commandType == adCmdTableDirect ||
        (commandType == 0 && !source.isObject() && looksLikeTableName(text))) {
        QString catalog, schema, table = text.trimmed();
        // A name already quoted, or qualified, is split the engine's way; any other is the name itself.
        const QChar first = table.isEmpty() ? QChar() : table.at(0);
        if (first == u'"' || first == u'[' || first == u'`' || table.contains(u'.'))
            driver.splitName(text, catalog, schema, table);
        text = QStringLiteral("SELECT * FROM ") + qualifiedName(driver.dialect(), catalog, schema, table);
    }
    m_connection->guarded([&] {
        // A record source is one statement on every engine, so that no text that a name or a filter
        // went into can run a second one.
        if (!source.isObject() && driver.splitStatements(text).size() > 1)
            throw ProviderError(err::ProviderSyntax,
                                QStringLiteral("A recordset opens one statement; the text holds more."),
                                kSource, QStringLiteral("42000"), 0);
        openCursor(text, m_options);
        return 0;
    });
}

void Recordset::openCursor(const QString &sql, int options)
{
    Driver &driver = *m_connection->driver();
    resetState();
    auto data = std::make_shared<CursorData>();
    data->connection = m_connection;
    data->driver = &driver;
    data->driverRef = m_connection->sharedDriver();
    data->window = std::max(m_cacheSize, 200);
    std::vector<Variant> params;
    if (m_command)
        params = m_command->boundValues(Variant::missing());

    // The statement itself: its columns describe the fields, and a client cursor steps through it.
    auto statement = driver.prepare(sql, params);
    if (statement->columnCount() == 0) {
        // Not a row-returning statement: run it and stay closed, as Execute expects.
        while (statement->next()) {
        }
        return;
    }
    data->columns.reserve(size_t(statement->columnCount()));
    for (int i = 0; i < statement->columnCount(); ++i)
        data->columns.push_back(statement->column(i));

    const bool wantKeyset =
        m_cursorLocation == adUseServer && (m_cursorType == adOpenKeyset || m_cursorType == adOpenDynamic);
    SelectParts parts = splitSelect(sql);
    if (parts.simple) {
        // Rows are read again with the select list and key values only: a parameter in the list would
        // take a key's place.
        try {
            if (driver.parameterCount(QStringLiteral("SELECT ") + parts.selectList +
                                      QStringLiteral(" FROM ") + parts.from) > 0)
                parts.simple = false;
        } catch (const ComError &) {
            parts.simple = false;
        }
    }
    if (parts.simple) {
        QString catalog, schema, table;
        driver.splitName(parts.table, catalog, schema, table);
        const TableKey key = driver.tableKey(catalog, schema, table);
        if (key.exists && !key.isView && key.hasKey()) {
            data->key = key;
            data->catalog = catalog;
            data->table = table;
            data->tableSql = qualifiedName(driver.dialect(), catalog, schema, table);
            data->selectList = parts.selectList;
            data->from = parts.from;
            data->updatable = true;
        }
    }
    // Every field must come from the base table for the key to find what the field shows.
    if (data->updatable) {
        for (const ColumnInfo &c : data->columns) {
            if (!c.baseTable.isEmpty() && c.baseTable.compare(data->table, Qt::CaseInsensitive) != 0) {
                data->updatable = false;
                break;
            }
        }
    }
    const QStringList keyNames = data->updatable ? data->keyColumnNames() : QStringList();
    bool keysetMade = false;
    if (wantKeyset && data->updatable) {
        QStringList keyList;
        for (const QString &k : keyNames)
            keyList << quoteIdentifier(driver.dialect(), k);
        const QString keySql = QStringLiteral("SELECT ") + keyList.join(u',') + QStringLiteral(" FROM ") +
                               parts.from + (parts.rest.isEmpty() ? QString() : u' ' + parts.rest);
        try {
            data->fetch = driver.prepare(keySql, params);
            data->keyset = true;
            keysetMade = true;
        } catch (const ComError &) {
            // An ORDER BY on a select-list alias, for instance: the rows themselves are kept instead.
            data->fetch.reset();
        }
    }
    if (!keysetMade) {
        data->keyset = false;
        data->stored = true;
        data->fetch = std::move(statement);
        if (data->updatable) {
            for (const QString &k : keyNames) {
                int found = -1;
                for (size_t i = 0; i < data->columns.size(); ++i)
                    if (data->columns[i].baseColumn.compare(k, Qt::CaseInsensitive) == 0) {
                        found = int(i);
                        break;
                    }
                if (found < 0) {
                    data->updatable = false;
                    break;
                }
                data->keyFields.push_back(found);
            }
        }
        if (m_cursorType == adOpenKeyset || m_cursorType == adOpenDynamic)
            m_cursorType = adOpenStatic;
    }
    // A client cursor keeps its rows, so it is static whatever was asked.
    if (m_cursorLocation == adUseClient &&
        (m_cursorType == adOpenUnspecified || m_cursorType == adOpenForwardOnly))
        m_cursorType = adOpenStatic;
    if (m_cursorType == adOpenUnspecified)
        m_cursorType = adOpenForwardOnly;
    if (m_lockType == adLockUnspecified)
        m_lockType = adLockReadOnly;
    if (m_lockType == adLockReadOnly)
        data->updatable = false;

    m_data = data;
    m_open = true;
    buildFields();
    buildProperties();

    if (options & adAsyncFetch) {
        m_data->asyncFetch = true;
        m_data->fetchMore(std::max<size_t>(kFirstChunk, size_t(m_cacheSize)));
        if (m_data->fetchDone())
            scheduleFetch(); // FetchComplete still arrives through the event loop
        else
            scheduleFetch();
    } else if (m_cursorType != adOpenForwardOnly) {
        fetchAll();
    } else {
        m_data->fetchMore(size_t(std::max(m_cacheSize, 1)));
    }
    if (count() > 0 || ensureRows(1)) {
        m_position = 0;
        m_bof = m_eof = false;
        typeUndeclaredColumns();
    }
}

void Recordset::typeUndeclaredColumns()
{
    // A keyset cursor never steps the statement itself, so expressions get their type from the first row.
    if (!m_data->keyset)
        return;
    bool changed = false;
    for (size_t i = 0; i < m_data->columns.size(); ++i) {
        ColumnInfo &c = m_data->columns[i];
        if (!c.declaredType.isEmpty() || !c.baseColumn.isEmpty())
            continue;
        const std::vector<Variant> &row = m_connection->guarded(
            [&]() -> const std::vector<Variant> & { return m_data->row(rowAt(0), nullptr, 0); });
        if (row.empty())
            return;
        const Variant &v = row[i];
        if (v.vt() == vbLong || v.vt() == vbDecimal) {
            c.type = v.vt() == vbLong ? adInteger : adBigInt;
            c.definedSize = v.vt() == vbLong ? 4 : 8;
            c.precision = v.vt() == vbLong ? 10 : 19;
            c.fixedLength = true;
            c.isLong = false;
            changed = true;
        } else if (v.vt() == vbDouble) {
            c.type = adDouble;
            c.definedSize = 8;
            c.precision = 15;
            c.fixedLength = true;
            c.isLong = false;
            changed = true;
        } else if (v.isByteArray()) {
            c.type = adLongVarBinary;
            changed = true;
        }
    }
    if (changed)
        buildFields();
}

void Recordset::setFromFabricated()
{
    resetState();
    auto data = std::make_shared<CursorData>();
    data->columns = m_fabricated;
    data->attributes = m_fabricatedAttributes;
    data->updatable = true;
    m_data = data;
    if (m_cursorType == adOpenForwardOnly || m_cursorType == adOpenUnspecified)
        m_cursorType = adOpenStatic;
    if (m_lockType == adLockReadOnly || m_lockType == adLockUnspecified)
        m_lockType = adLockOptimistic;
    m_cursorLocation = adUseClient;
    m_open = true;
    buildFields();
    buildProperties();
    m_data->deleted.clear();
}

void Recordset::openRows(std::vector<ColumnInfo> columns, std::vector<std::vector<Variant>> rows,
                         std::shared_ptr<Connection> connection)
{
    resetState();
    auto data = std::make_shared<CursorData>();
    data->columns = std::move(columns);
    data->rows = std::move(rows);
    data->deleted.assign(data->rows.size(), false);
    data->updatable = false;
    m_data = data;
    m_connection = std::move(connection);
    m_cursorType = adOpenStatic;
    m_lockType = adLockReadOnly;
    m_cursorLocation = adUseClient;
    m_open = true;
    buildFields();
    buildProperties();
    if (count() > 0) {
        m_position = 0;
        m_bof = m_eof = false;
    }
}

void Recordset::appendFabricatedField(const ColumnInfo &info, int attributes)
{
    if (m_open)
        raise(err::ObjectOpen);
    for (const ColumnInfo &c : m_fabricated)
        if (c.name.compare(info.name, Qt::CaseInsensitive) == 0)
            raise(err::ObjectInCollection);
    m_fabricated.push_back(info);
    m_fabricatedAttributes.push_back(attributes);
    m_fields.m_items.push_back(std::make_shared<Field>(this, int(m_fields.m_items.size()), info,
                                                       attributes == adFldUnspecified ? 0 : attributes));
}

void Recordset::buildFields()
{
    for (const auto &f : m_fields)
        f->detach();
    m_fields.m_items.clear();
    const bool writable = m_data->updatable && !m_readOnlyClone && m_lockType != adLockReadOnly;
    const QStringList keyNames =
        m_data->connection && m_data->updatable ? m_data->keyColumnNames() : QStringList();
    for (size_t i = 0; i < m_data->columns.size(); ++i) {
        const ColumnInfo &c = m_data->columns[i];
        int attributes = 0;
        if (!m_data->connection) {
            attributes = i < m_data->attributes.size() && m_data->attributes[i] != adFldUnspecified
                             ? m_data->attributes[i]
                             : (adFldIsNullable | adFldMayBeNull);
            if (m_data->updatable && !m_readOnlyClone)
                attributes |= adFldUpdatable;
        } else {
            if (c.nullable)
                attributes |= adFldIsNullable | adFldMayBeNull;
            if (c.fixedLength)
                attributes |= adFldFixed;
            if (c.isLong)
                attributes |= adFldLong;
            if (m_data->keyset)
                attributes |= adFldMayDefer;
            const bool isKey =
                !c.baseColumn.isEmpty() && keyNames.contains(c.baseColumn, Qt::CaseInsensitive);
            if (isKey)
                attributes |= adFldKeyColumn;
            if (isKey && m_data->key.usesRowId)
                attributes |= adFldRowID;
            if (writable && !c.baseColumn.isEmpty())
                attributes |= adFldUpdatable;
            else if (!c.baseColumn.isEmpty() && m_lockType != adLockReadOnly)
                attributes |= adFldUnknownUpdatable;
        }
        auto field = std::make_shared<Field>(this, int(i), c, attributes);
        auto &p = field->Properties();
        p.add(QStringLiteral("BASECATALOGNAME"),
              c.baseCatalog.isEmpty() ? Variant::null() : Variant(c.baseCatalog));
        p.add(QStringLiteral("BASESCHEMANAME"),
              c.baseSchema.isEmpty() ? Variant::null() : Variant(c.baseSchema));
        p.add(QStringLiteral("BASETABLENAME"),
              c.baseTable.isEmpty() ? Variant::null() : Variant(c.baseTable));
        p.add(QStringLiteral("BASECOLUMNNAME"),
              c.baseColumn.isEmpty() ? Variant::null() : Variant(c.baseColumn));
        p.add(QStringLiteral("ISAUTOINCREMENT"), c.autoIncrement);
        p.add(QStringLiteral("KEYCOLUMN"), bool(attributes & adFldKeyColumn));
        m_fields.m_items.push_back(std::move(field));
    }
}

void Recordset::buildProperties()
{
    m_properties.clear();
    const bool writable = m_data->updatable && !m_readOnlyClone && m_lockType != adLockReadOnly;
    auto &update = m_properties.add(QStringLiteral("Update Resync"), int32_t(0), adPropRead | adPropWrite);
    Q_UNUSED(update);
    m_properties.add(QStringLiteral("Updatability"), int32_t(writable ? 7 : 0));
    // A forward-only cursor gives no bookmarks to go back to.
    m_properties.add(QStringLiteral("Bookmarkable"), m_cursorType != adOpenForwardOnly);
    m_properties.add(QStringLiteral("Bookmark Type"), int32_t(1));
    m_properties.add(QStringLiteral("Literal Bookmarks"), true);
    m_properties.add(QStringLiteral("Literal Row Identity"), true);
    m_properties.add(QStringLiteral("Fetch Backwards"), m_cursorType != adOpenForwardOnly);
    m_properties.add(QStringLiteral("Scroll Backwards"), m_cursorType != adOpenForwardOnly);
    m_properties.add(QStringLiteral("Others' Changes Visible"), m_data->keyset);
    m_properties.add(QStringLiteral("Own Changes Visible"), true);
    m_properties.add(QStringLiteral("Remove Deleted Rows"), true);
    m_properties.add(QStringLiteral("Asynchronous Rowset Processing"),
                     int32_t((m_options & adAsyncFetch) ? 0x20 : 0));
    m_properties.add(QStringLiteral("Maximum Rows"), int32_t(0));
    m_properties.add(QStringLiteral("Unique Catalog"),
                     m_data->catalog.isEmpty() ? Variant::null() : Variant(m_data->catalog));
    m_properties.add(QStringLiteral("Unique Schema"), Variant::null());
    m_properties.add(QStringLiteral("Unique Table"),
                     m_data->table.isEmpty() ? Variant::null() : Variant(m_data->table));
    m_properties.add(QStringLiteral("Update Criteria"), int32_t(2),
                     adPropRead | adPropWrite); // changed columns
    m_properties.add(QStringLiteral("Resync Command"), QString(), adPropRead | adPropWrite);
}

void Recordset::Close()
{
    requireOpen();
    if (m_editMode != adEditNone)
        clearEdit();
    int status = adStatusOK;
    emit WillChangeRecordset(adRsnClose, &status, this);
    if (m_data && m_data->asyncFetch) {
        m_data->asyncFetch = false;
        m_data->fetch.reset();
    }
    // Clones keep the shared data alive; this recordset only lets go of it.
    m_data.reset();
    m_open = false;
    resetState();
    status = adStatusOK;
    emit RecordsetChangeComplete(adRsnClose, nullptr, &status, this);
}

void Recordset::Requery(int options)
{
    requireOpen();
    if (m_isClone)
        raise(err::NotAllowedInContext);
    int status = adStatusOK;
    emit WillChangeRecordset(adRsnRequery, &status, this);
    if (status == adStatusCancel)
        raise(err::OperationCancelled);
    const QString source = m_source;
    const int opts = options == adOptionUnspecified ? m_options : options;
    m_open = false;
    m_data.reset();
    resetState();
    if (m_fabricated.empty() || m_connection) {
        Open(m_command ? Variant::fromObject(m_command) : Variant(source), m_connection, adOpenUnspecified,
             adLockUnspecified, opts);
    } else {
        setFromFabricated();
    }
    status = adStatusOK;
    emit RecordsetChangeComplete(adRsnRequery, nullptr, &status, this);
}

// ---- moves ----

void Recordset::emitMove(int reason, const std::function<void()> &move)
{
    if (m_editMode != adEditNone)
        Update();
    int status = adStatusOK;
    emit WillMove(reason, &status, this);
    if (status == adStatusCancel)
        raise(err::OperationCancelled);
    move();
    m_onDeleted = false;
    status = adStatusOK;
    emit MoveComplete(reason, nullptr, &status, this);
}

void Recordset::moveTo(int64_t position, int reason, bool forwardHint)
{
    Q_UNUSED(forwardHint);
    emitMove(reason, [&] {
        if (position >= 0)
            ensureRows(position + 1);
        const int64_t n = count();
        if (n == 0) {
            m_position = -1;
            m_bof = m_eof = true;
        } else if (position < 0) {
            m_position = -1;
            m_bof = true;
            m_eof = false;
        } else if (position >= n) {
            m_position = n;
            m_eof = true;
            m_bof = false;
        } else {
            m_position = position;
            m_bof = m_eof = false;
        }
    });
}

bool Recordset::BOF() const
{
    requireOpen();
    return m_bof && m_editMode != adEditAdd;
}

bool Recordset::EOF_() const
{
    requireOpen();
    if (m_editMode == adEditAdd)
        return false;
    if (m_onDeleted)
        return false;
    if (!m_eof && m_position >= count())
        return true;
    return m_eof;
}

void Recordset::MoveFirst()
{
    requireOpen();
    moveTo(0, adRsnMoveFirst);
}

void Recordset::MoveLast()
{
    requireOpen();
    if (m_cursorType == adOpenForwardOnly)
        throw ProviderError(int(0x80040E24u),
                            QStringLiteral("The rowset does not support fetching backward."), kSource,
                            QStringLiteral("HY106"), 0);
    fetchAll();
    const int64_t n = count();
    moveTo(n - 1 < 0 ? 0 : n - 1, adRsnMoveLast);
}

void Recordset::MoveNext()
{
    requireOpen();
    if (m_eof && m_editMode != adEditAdd)
        raise(err::NoCurrentRecord);
    const int64_t target = m_onDeleted ? m_position : m_position + 1;
    moveTo(target, adRsnMoveNext);
    if (m_eof) {
        bool more = false;
        int status = adStatusOK;
        emit EndOfRecordset(&more, &status, this);
    }
}

void Recordset::MovePrevious()
{
    requireOpen();
    if (m_cursorType == adOpenForwardOnly)
        throw ProviderError(int(0x80040E24u),
                            QStringLiteral("The rowset does not support fetching backward."), kSource,
                            QStringLiteral("HY106"), 0);
    if (m_bof)
        raise(err::NoCurrentRecord);
    moveTo(m_position - 1, adRsnMovePrevious);
}

void Recordset::Move(int numRecords, const Variant &start)
{
    requireOpen();
    int64_t base = m_position;
    if (!start.isMissing() && !start.isEmpty()) {
        if (start.vt() == vbLong && start.longValue() == adBookmarkFirst && !start.isNull())
            base = 0;
        else if (start.vt() == vbLong && start.longValue() == adBookmarkLast) {
            fetchAll();
            base = count() - 1;
        } else if (start.vt() == vbLong && start.longValue() == adBookmarkCurrent) {
            base = m_position;
        } else {
            int64_t row = 0;
            if (!variantToInt64(start, row) || row < 1)
                raise(err::InvalidArgument);
            auto p = positionOf(uint32_t(row - 1));
            if (!p)
                raise(err::InvalidArgument);
            base = *p;
        }
    } else if ((m_bof || m_eof) && numRecords != 0) {
        if ((m_bof && numRecords < 0) || (m_eof && numRecords > 0))
            raise(err::NoCurrentRecord);
    }
    if (numRecords < 0 && m_cursorType == adOpenForwardOnly)
        throw ProviderError(int(0x80040E24u),
                            QStringLiteral("The rowset does not support fetching backward."), kSource,
                            QStringLiteral("HY106"), 0);
    moveTo(base + numRecords, adRsnMove);
}

int Recordset::AbsolutePosition() const
{
    requireOpen();
    // A client cursor shows the record being added after the last one; a server cursor has no
    // position for it until it is saved.
    if (m_editMode == adEditAdd)
        return m_cursorLocation == adUseClient ? int(std::min<int64_t>(count() + 1, INT32_MAX))
                                               : adPosUnknown;
    if (count() == 0 && m_data->fetchDone())
        return adPosUnknown;
    if (m_bof)
        return adPosBOF;
    if (m_eof)
        return adPosEOF;
    return int(m_position + 1);
}

void Recordset::setAbsolutePosition(int position)
{
    requireOpen();
    if (position < 1)
        raise(err::InvalidArgument);
    if (!ensureRows(position))
        raise(err::InvalidArgument);
    moveTo(position - 1, adRsnMove);
}

int Recordset::RecordCount() const
{
    requireOpen();
    if (m_cursorType == adOpenForwardOnly)
        return -1;
    // A client cursor counts the record being added, a server cursor only once it is saved.
    const int64_t adding = m_editMode == adEditAdd && m_cursorLocation == adUseClient ? 1 : 0;
    return int(std::min<int64_t>(count() + adding, INT32_MAX));
}

Variant Recordset::Bookmark() const
{
    requireCurrent();
    if (m_editMode == adEditAdd)
        raise(err::NoCurrentRecord);
    return Variant(double(rowAt(m_position)) + 1.0);
}

void Recordset::setBookmark(const Variant &bookmark)
{
    requireOpen();
    int64_t row = 0;
    if (!variantToInt64(bookmark, row) || row < 1 || uint64_t(row) > m_data->size())
        throw ProviderError(int(0x80040E0Eu), QStringLiteral("The bookmark is invalid."), kSource,
                            QStringLiteral("HY111"), 0);
    const auto position = positionOf(uint32_t(row - 1));
    if (!position)
        throw ProviderError(int(0x80040E0Eu), QStringLiteral("The bookmark is invalid."), kSource,
                            QStringLiteral("HY111"), 0);
    moveTo(*position, adRsnMove);
}

int Recordset::CompareBookmarks(const Variant &a, const Variant &b) const
{
    requireOpen();
    int64_t x = 0, y = 0;
    if (!variantToInt64(a, x) || !variantToInt64(b, y))
        return adCompareNotComparable;
    const auto px = positionOf(uint32_t(x - 1));
    const auto py = positionOf(uint32_t(y - 1));
    if (!px || !py)
        return x == y ? adCompareEqual : adCompareNotComparable;
    return *px < *py ? adCompareLessThan : (*px > *py ? adCompareGreaterThan : adCompareEqual);
}

// ---- values ----

const std::vector<Variant> &Recordset::currentRow() const
{
    const uint32_t r = rowAt(m_position);
    // The fields of one record are read one after another: the row found for the first serves the rest.
    if (m_data->keyset && m_lastRow && m_lastRowNumber == r && m_lastGeneration == m_data->cacheGeneration &&
        m_lastData == m_data.get())
        return *m_lastRow;
    const std::vector<Variant> &values =
        m_data->keyset ? (m_connection ? m_connection->guarded([&]() -> const std::vector<Variant> & {
            return m_data->row(r, m_view ? &*m_view : nullptr, m_position);
        })
                                       : m_data->row(r))
                       : m_data->row(r);
    if (values.empty())
        throw ProviderError(err::ProviderDeletedRow,
                            QStringLiteral("The record has been deleted by another user."), kSource,
                            QStringLiteral("HY000"), 0);
    m_lastRow = &values;
    m_lastRowNumber = r;
    m_lastGeneration = m_data->cacheGeneration;
    m_lastData = m_data.get();
    return values;
}

Variant Recordset::fieldOriginalValue(int index) const
{
    if (m_editMode == adEditAdd)
        return Variant::null();
    requireCurrent();
    const Variant &stored = m_editMode == adEditInProgress && !m_original.empty()
                                ? m_original.at(size_t(index))
                                : currentRow().at(size_t(index));
    if (!m_data->connection)
        return stored;
    return m_data->driver->fromStorage(stored, m_data->columns[size_t(index)]);
}

Variant Recordset::fieldValue(int index) const
{
    requireCurrent();
    if (m_editMode != adEditNone && m_changed[size_t(index)])
        return m_buffer[size_t(index)];
    if (m_editMode == adEditAdd)
        return Variant::null();
    if (m_editMode == adEditNone) {
        const Variant &stored = currentRow().at(size_t(index));
        if (!m_data->connection)
            return stored;
        return m_data->driver->fromStorage(stored, m_data->columns[size_t(index)]);
    }
    return fieldOriginalValue(index);
}

Variant Recordset::fieldUnderlyingValue(int index) const
{
    requireCurrent();
    if (m_editMode == adEditAdd || !m_data->connection || !m_data->updatable)
        return fieldOriginalValue(index);
    const auto values = m_connection->guarded([&] { return m_data->reread(rowAt(m_position)); });
    if (values.empty())
        throw ProviderError(err::ProviderDeletedRow,
                            QStringLiteral("The record has been deleted by another user."), kSource,
                            QStringLiteral("HY000"), 0);
    return m_data->driver->fromStorage(values.at(size_t(index)), m_data->columns[size_t(index)]);
}

void Recordset::setFieldValue(int index, const Variant &value)
{
    requireCurrent();
    requireUpdatable(adUpdate);
    const ColumnInfo &c = m_data->columns.at(size_t(index));
    if (m_data->connection && c.baseColumn.isEmpty())
        throw ProviderError(err::ProviderReadOnly,
                            QStringLiteral("The field \"%1\" is computed and cannot be changed.").arg(c.name),
                            kSource, QStringLiteral("HY000"), 0);
    const Variant v = m_data->connection ? coerce(value, c) : value;
    const QStringList names{c.name};
    int status = adStatusOK;
    emit WillChangeField(1, names, &status, this);
    if (status == adStatusCancel)
        raise(err::OperationCancelled);
    const bool first = m_editMode == adEditNone;
    if (first) {
        if (!willChangeRecord(adRsnFirstChange, 1))
            raise(err::OperationCancelled);
        // What the row holds when the edit starts is what the update checks against.
        m_original = currentRow();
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
        raise(err::FeatureNotAvailable,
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
    requireUpdatable(adAddNew);
    if (m_editMode != adEditNone)
        Update();
    if (!willChangeRecord(adRsnAddNew, 1))
        raise(err::OperationCancelled);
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
    if (!fieldList.isMissing()) {
        if (fieldList.isArray()) {
            const SafeArray &names = fieldList.arrayValue();
            if (!values.isArray() || values.arrayValue().count() != names.count())
                raise(err::InvalidArgument);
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
        raise(err::OperationCancelled);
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
    const bool adding = m_editMode == adEditAdd;
    std::vector<int> changed;
    for (size_t i = 0; i < m_changed.size(); ++i)
        if (m_changed[i])
            changed.push_back(int(i));
    CursorData &d = *m_data;

    if (!d.connection) {
        // A fabricated recordset keeps its values itself.
        if (adding) {
            std::vector<Variant> row(d.columns.size(), Variant::null());
            for (int i : changed)
                row[size_t(i)] = m_buffer[size_t(i)];
            d.rows.push_back(std::move(row));
            const uint32_t r = d.append();
            if (m_view)
                m_view->push_back(r);
            m_position = *positionOf(r);
        } else {
            for (int i : changed)
                d.rows[m_editRow][size_t(i)] = m_buffer[size_t(i)];
        }
        m_bof = m_eof = false;
        clearEdit();
        return;
    }

    Driver &driver = *d.driver;
    const DialectFacts &dialect = driver.dialect();
    if (adding) {
        QStringList names, marks;
        std::vector<Variant> params;
        for (int i : changed) {
            names << quoteIdentifier(dialect, d.columns[size_t(i)].baseColumn);
            marks << QStringLiteral("?");
            params.push_back(m_buffer[size_t(i)]);
        }
        const QString sql =
            names.isEmpty() ? QStringLiteral("INSERT INTO ") + d.tableSql + QStringLiteral(" DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO ") + d.tableSql + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  marks.join(QStringLiteral(", ")) + u')';
        m_connection->run(sql, params);
        // The new row's key: the engine's row identity, or the key values given, or read back by identity.
        std::vector<Variant> key;
        if (d.key.usesRowId) {
            key.push_back(driver.lastInsertRowId());
        } else {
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
                QStringList cols;
                for (const QString &k : d.key.keyColumns)
                    cols << quoteIdentifier(dialect, k);
                auto r =
                    driver.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                                       d.tableSql + QStringLiteral(" WHERE ") +
                                       quoteIdentifier(dialect, d.key.rowIdName) + QStringLiteral(" = ?"),
                                   {driver.lastInsertRowId()});
                if (r->next())
                    for (int i = 0; i < r->columnCount(); ++i)
                        key.push_back(r->rawValue(i));
            }
        }
        uint32_t row = 0;
        if (d.keyset) {
            if (d.key.usesRowId) {
                int64_t id = 0;
                variantToInt64(key.at(0), id);
                d.rowIds.push_back(id);
            } else {
                d.keyTuples.push_back(key);
            }
            row = d.append();
        } else {
            // A client cursor reads the new row back to show what the database made of it.
            d.rows.emplace_back(d.columns.size(), Variant::null());
            row = d.append();
            for (size_t k = 0; k < d.keyFields.size() && k < key.size(); ++k)
                d.rows[row][size_t(d.keyFields[k])] = key[k];
            auto fresh = d.reread(row);
            if (!fresh.empty())
                d.rows[row] = std::move(fresh);
        }
        if (m_view)
            m_view->push_back(row);
        m_position = *positionOf(row);
        m_bof = m_eof = false;
        clearEdit();
        return;
    }

    if (changed.empty()) {
        clearEdit();
        return;
    }
    const uint32_t row = m_editRow;
    const std::vector<Variant> &original = m_original;
    if (original.empty())
        conflict(QStringLiteral("updating"));
    const std::vector<Variant> key = d.keyOf(row);
    QStringList sets, checks;
    std::vector<Variant> params;
    for (int i : changed) {
        sets << quoteIdentifier(dialect, d.columns[size_t(i)].baseColumn) + QStringLiteral(" = ?");
        params.push_back(m_buffer[size_t(i)]);
    }
    std::vector<Variant> whereParams;
    QString where = d.keyCondition(key, whereParams);
    // Optimistic: the row must still hold exactly what was read for every changed field.
    for (int i : changed) {
        const ColumnInfo &c = d.columns[size_t(i)];
        where += QStringLiteral(" AND ") + driver.exactlyEquals(quoteIdentifier(dialect, c.baseColumn), c);
        whereParams.push_back(original[size_t(i)]);
    }
    params.insert(params.end(), whereParams.begin(), whereParams.end());
    const QString sql = QStringLiteral("UPDATE ") + d.tableSql + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + where;
    const int64_t affected = m_connection->run(sql, params);
    if (affected != 1)
        conflict(QStringLiteral("updating"));
    // A changed key column changes how the row is found from now on.
    const QStringList keyNames = d.keyColumnNames();
    for (int i : changed) {
        const int k = int(keyNames.indexOf(d.columns[size_t(i)].baseColumn));
        if (k < 0)
            continue;
        if (d.keyset && d.key.usesRowId) {
            int64_t id = 0;
            if (variantToInt64(m_buffer[size_t(i)], id))
                d.rowIds[row] = id;
        } else if (d.keyset) {
            d.keyTuples[row][size_t(k)] = m_buffer[size_t(i)];
        }
    }
    if (d.keyset) {
        d.forget(row);
    } else {
        for (int i : changed)
            d.rows[row][size_t(i)] = m_buffer[size_t(i)];
        auto fresh = d.reread(row);
        if (!fresh.empty())
            d.rows[row] = std::move(fresh);
    }
    clearEdit();
}

void Recordset::CancelUpdate()
{
    requireOpen();
    if (m_editMode == adEditNone)
        return;
    const int reason = m_editMode == adEditAdd ? adRsnUndoAddNew : adRsnUndoUpdate;
    if (!willChangeRecord(reason, 1))
        raise(err::OperationCancelled);
    clearEdit();
    recordChanged(reason, 1, nullptr);
}

void Recordset::Delete(int affectRecords)
{
    requireOpen();
    if (affectRecords != adAffectCurrent)
        raise(err::InvalidArgument);
    requireUpdatable(adDelete);
    if (m_editMode == adEditAdd) {
        clearEdit();
        return;
    }
    requireCurrent();
    if (!willChangeRecord(adRsnDelete, 1))
        raise(err::OperationCancelled);
    const uint32_t row = rowAt(m_position);
    try {
        clearEdit();
        CursorData &d = *m_data;
        if (d.connection) {
            std::vector<Variant> params;
            QString where = d.keyCondition(d.keyOf(row), params);
            // A row someone else changed after it was read is not deleted unseen: every field read from
            // the table must still hold exactly what was read.
            std::vector<Variant> seen;
            try {
                seen = currentRow();
            } catch (const ComError &e) {
                if (e.number() == err::ProviderDeletedRow)
                    conflict(QStringLiteral("deletion"));
                throw;
            }
            for (size_t i = 0; i < d.columns.size() && i < seen.size(); ++i) {
                const ColumnInfo &c = d.columns[i];
                if (c.baseColumn.isEmpty())
                    continue;
                where += QStringLiteral(" AND ") +
                         d.driver->exactlyEquals(quoteIdentifier(d.driver->dialect(), c.baseColumn), c);
                params.push_back(seen[i]);
            }
            const int64_t affected = m_connection->run(
                QStringLiteral("DELETE FROM ") + d.tableSql + QStringLiteral(" WHERE ") + where, params);
            if (affected != 1)
                conflict(QStringLiteral("deletion"));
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
    Q_UNUSED(resyncValues);
    if (!Supports(adResync))
        raise(err::FeatureNotAvailable, QStringLiteral("The recordset cannot read its rows again."));
    int status = adStatusOK;
    emit WillChangeRecordset(adRsnResynch, &status, this);
    if (status == adStatusCancel)
        raise(err::OperationCancelled);
    CursorData &d = *m_data;
    if (affectRecords == adAffectCurrent) {
        requireCurrent();
        const uint32_t row = rowAt(m_position);
        clearEdit();
        auto fresh = m_connection->guarded([&] { return d.reread(row); });
        if (fresh.empty()) {
            m_connection->fail(ProviderError(
                err::ProviderDeletedRow,
                QStringLiteral("Key value for this row was changed or deleted at the data store."), kSource,
                QStringLiteral("HY000"), 0));
        }
        if (d.keyset)
            d.forget(row);
        else
            d.rows[row] = std::move(fresh);
    } else {
        clearEdit();
        if (d.keyset) {
            d.forgetAll();
        } else {
            for (int64_t p = 0; p < count(); ++p) {
                const uint32_t row = rowAt(p);
                auto fresh = m_connection->guarded([&] { return d.reread(row); });
                if (!fresh.empty())
                    d.rows[row] = std::move(fresh);
            }
        }
    }
    status = adStatusOK;
    emit RecordsetChangeComplete(adRsnResynch, nullptr, &status, this);
}

// ---- filter, sort, find ----

void Recordset::rebuildView()
{
    const bool filtered = !(m_filter.isEmpty() || m_filter.isNull() ||
                            (m_filter.vt() == vbString && m_filter.stringValue().trimmed().isEmpty()) ||
                            (m_filter.isNumericType() &&
                             (CLng(m_filter) == adFilterNone || CLng(m_filter) == adFilterFetchedRecords)));
    if (!filtered && m_sort.isEmpty()) {
        m_view.reset();
        return;
    }
    // A filter or an order needs every row; without either the fetch goes on undisturbed.
    fetchAll();
    std::vector<uint32_t> rows;
    const size_t n = m_data->liveCount();
    auto valueOf = [this](uint32_t row, int field, int64_t orderPos) -> Variant {
        const std::vector<Variant> &stored =
            m_data->keyset ? m_data->row(row, nullptr, orderPos) : m_data->row(row);
        if (stored.empty())
            return Variant::null();
        if (!m_data->connection)
            return stored[size_t(field)];
        return m_data->driver->fromStorage(stored[size_t(field)], m_data->columns[size_t(field)]);
    };
    if (!filtered) {
        rows.resize(n);
        for (size_t i = 0; i < n; ++i)
            rows[i] = m_data->liveAt(i);
    } else if (m_filter.vt() == vbString) {
        const Criteria criteria = Criteria::parse(m_filter.stringValue(), false);
        std::vector<int> index;
        for (const QString &name : criteria.fieldNames()) {
            const int i = m_fields.indexOf(name);
            if (i < 0)
                raise(err::ItemNotFound);
            index.push_back(i);
        }
        const QStringList names = criteria.fieldNames();
        for (size_t i = 0; i < n; ++i) {
            const uint32_t row = m_data->liveAt(i);
            const bool keep = criteria.matches([&](const QString &name) {
                return valueOf(row, index[size_t(names.indexOf(name))], int64_t(i));
            });
            if (keep)
                rows.push_back(row);
        }
    } else if (m_filter.isArray()) {
        const SafeArray &marks = m_filter.arrayValue();
        for (int64_t i = 0; i < marks.count(); ++i) {
            int64_t row = 0;
            if (variantToInt64(marks.atFlat(i), row) && row >= 1 && uint64_t(row) <= m_data->size() &&
                !m_data->deleted[size_t(row - 1)])
                rows.push_back(uint32_t(row - 1));
        }
    }
    // The other filter groups (pending, affected, conflicting) are empty: every change is written at once.
    if (!m_sort.isEmpty()) {
        std::vector<bool> descending;
        const QStringList names = sortKeys(m_sort, descending);
        std::vector<int> index;
        for (const QString &name : names) {
            const int i = m_fields.indexOf(name);
            if (i < 0)
                raise(err::ItemNotFound);
            index.push_back(i);
        }
        std::vector<std::vector<Variant>> keys(rows.size());
        for (size_t r = 0; r < rows.size(); ++r)
            for (int i : index)
                keys[r].push_back(valueOf(rows[r], i, -1));
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            for (size_t k = 0; k < index.size(); ++k) {
                const int c = compareValues(keys[a][k], keys[b][k]);
                if (c)
                    return descending[k] ? c > 0 : c < 0;
            }
            return false;
        });
        std::vector<uint32_t> sorted(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            sorted[i] = rows[order[i]];
        rows = std::move(sorted);
    }
    m_view = std::move(rows);
}

void Recordset::setFilter(const Variant &filter)
{
    requireOpen();
    if (m_editMode != adEditNone)
        Update();
    const Variant previous = m_filter;
    m_filter = filter.isMissing() ? Variant(int32_t(0)) : filter;
    try {
        rebuildView();
    } catch (...) {
        m_filter = previous;
        rebuildView();
        throw;
    }
    moveTo(0, adRsnMove);
}

void Recordset::setSort(const QString &sort)
{
    requireOpen();
    if (m_editMode != adEditNone)
        Update();
    std::vector<bool> descending;
    sortKeys(sort, descending);
    const QString previous = m_sort;
    m_sort = sort.trimmed();
    try {
        rebuildView();
    } catch (...) {
        m_sort = previous;
        rebuildView();
        throw;
    }
    moveTo(0, adRsnMove);
}

void Recordset::Find(const QString &criteria, int skipRecords, int searchDirection, const Variant &start)
{
    requireOpen();
    const Criteria c = Criteria::parse(criteria, true);
    const QString name = c.fieldNames().value(0);
    const int field = m_fields.indexOf(name);
    if (field < 0)
        raise(err::ItemNotFound);
    if (searchDirection != adSearchForward && searchDirection != adSearchBackward)
        raise(err::InvalidArgument);
    if (searchDirection == adSearchBackward && m_cursorType == adOpenForwardOnly)
        throw ProviderError(int(0x80040E24u),
                            QStringLiteral("The rowset does not support fetching backward."), kSource,
                            QStringLiteral("HY106"), 0);
    int64_t from = m_position;
    if (!start.isMissing() && !start.isEmpty()) {
        int64_t mark = 0;
        if (start.vt() == vbLong && start.longValue() == adBookmarkFirst)
            from = 0;
        else if (start.vt() == vbLong && start.longValue() == adBookmarkLast) {
            fetchAll();
            from = count() - 1;
        } else if (start.vt() == vbLong && start.longValue() == adBookmarkCurrent)
            from = m_position;
        else if (variantToInt64(start, mark) && mark >= 1) {
            auto p = positionOf(uint32_t(mark - 1));
            if (!p)
                raise(err::InvalidArgument);
            from = *p;
        } else {
            raise(err::InvalidArgument);
        }
    } else if ((m_bof && searchDirection == adSearchBackward) ||
               (m_eof && searchDirection == adSearchForward)) {
        raise(err::NoCurrentRecord);
    }
    if (m_editMode != adEditNone)
        Update();
    const ColumnInfo &info = m_data->columns[size_t(field)];
    auto value = [&](int64_t position) -> Variant {
        const uint32_t row = rowAt(position);
        if (row < m_data->deleted.size() && m_data->deleted[row])
            return Variant::null();
        const std::vector<Variant> &stored =
            m_data->keyset ? m_data->row(row, m_view ? &*m_view : nullptr, position) : m_data->row(row);
        if (stored.empty())
            return Variant::null();
        return m_data->connection ? m_data->driver->fromStorage(stored[size_t(field)], info)
                                  : stored[size_t(field)];
    };
    int64_t p = from + (searchDirection == adSearchForward ? skipRecords : -skipRecords);
    if (p < 0)
        p = searchDirection == adSearchForward ? 0 : -1;
    int64_t found = searchDirection == adSearchForward ? -2 : -1;
    auto check = [&](int64_t position) {
        return c.matches([&](const QString &) { return value(position); });
    };
    if (searchDirection == adSearchForward) {
        for (; ensureRows(p + 1); ++p) {
            if (m_connection ? m_connection->guarded([&] { return check(p); }) : check(p)) {
                found = p;
                break;
            }
        }
        moveTo(found >= 0 ? found : count(), adRsnMove);
    } else {
        ensureRows(p + 1);
        for (; p >= 0; --p) {
            if (p < count() && (m_connection ? m_connection->guarded([&] { return check(p); }) : check(p))) {
                found = p;
                break;
            }
        }
        moveTo(found >= 0 ? found : -1, adRsnMove);
    }
}

// ---- clone ----

std::shared_ptr<Recordset> Recordset::Clone(int lockType)
{
    requireOpen();
    if (lockType != adLockUnspecified && lockType != adLockReadOnly)
        raise(err::InvalidArgument);
    auto clone = std::make_shared<Recordset>();
    clone->m_data = m_data;
    clone->m_connection = m_connection;
    clone->m_command = m_command;
    clone->m_source = m_source;
    clone->m_cursorType = m_cursorType;
    clone->m_lockType = lockType == adLockReadOnly ? adLockReadOnly : m_lockType;
    clone->m_readOnlyClone = lockType == adLockReadOnly;
    clone->m_cursorLocation = m_cursorLocation;
    clone->m_cacheSize = m_cacheSize;
    clone->m_options = m_options;
    clone->m_isClone = true;
    clone->m_seenDeletions = m_data->deletedPositions.size();
    clone->m_fabricated = m_fabricated;
    clone->m_fabricatedAttributes = m_fabricatedAttributes;
    clone->m_open = true;
    clone->buildFields();
    clone->buildProperties();
    if (clone->count() > 0) {
        clone->m_position = 0;
        clone->m_bof = clone->m_eof = false;
    }
    return clone;
}

} // namespace ado
