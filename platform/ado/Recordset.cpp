#include "Recordset.h"

#include "Command.h"
#include "Connection.h"
#include "Conversions.h"
#include "Criteria.h"
#include "CursorData.h"
#include "LongOperation.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "SqlSource.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ado {

namespace {

const QString kSource = QStringLiteral("ADODB.Recordset");

// Rows fetched at Open with adAsyncFetch before the rest goes to the event loop.
constexpr size_t kFirstChunk = 100;
// MoveLast during the fetch reads this many keys from the end: the last screens, and a few pages up.
constexpr size_t kKeysFromTheEnd = 1000;
// Longest time one asynchronous fetch step keeps the event loop waiting.
constexpr qint64 kStepMilliseconds = 15;
// The first steps after an open are shorter (1, 2, 4, 8 ms, then the longest): the window that opened
// the rows lays itself out and paints its first screen in the turns of the event loop between them.
constexpr int kShortSteps = 4;
// The whole key statement of an order begins this long after the first screen's keys, once the window
// has painted them; until it has sorted, the fetch looks this often whether its first key is there.
constexpr int kRestAfterFirstKeys = 20;
constexpr int kLookForSortEnd = 10;
// From this many rows, a statement or sort that cannot be cut into steps runs on another thread.
constexpr size_t kAsideRows = 50000;

[[noreturn]] void raise(int number, const QString &detail = {})
{
    raiseAdo(number, kSource, detail);
}

bool isTextType(DataTypeEnum t)
{
    return t == adBSTR || t == adChar || t == adWChar || t == adVarChar || t == adVarWChar ||
           t == adLongVarChar || t == adLongVarWChar || t == adGUID;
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

// A statement whose first row was read to learn that it returns rows: that row is handed out first.
class FirstRowKept : public DriverResult
{
public:
    FirstRowKept(std::unique_ptr<DriverResult> inner, bool hasRow)
        : m_inner(std::move(inner))
        , m_pending(hasRow)
        , m_ended(!hasRow)
    {
    }
    int columnCount() const override { return m_inner->columnCount(); }
    const ColumnInfo &column(int index) const override { return m_inner->column(index); }
    bool next() override
    {
        if (m_pending) {
            m_pending = false;
            return true;
        }
        if (m_ended)
            return false;
        m_ended = !m_inner->next();
        return !m_ended;
    }
    Variant value(int index) const override { return m_inner->value(index); }
    Variant rawValue(int index) const override { return m_inner->rawValue(index); }
    int64_t rowsAffected() const override { return m_inner->rowsAffected(); }
    void storeRow(RowStore::Writer &row, int count) const override { m_inner->storeRow(row, count); }
    bool integerValue(int index, int64_t &out) const override { return m_inner->integerValue(index, out); }
    bool stop() override { return m_inner->stop(); }
    bool rebind(const std::vector<Variant> &params) override
    {
        if (!m_inner->rebind(params))
            return false;
        m_pending = m_ended = false;
        return true;
    }

private:
    std::unique_ptr<DriverResult> m_inner;
    bool m_pending;
    bool m_ended;
};

} // namespace

// Rows of the base table read by one statement, on a second connection on another thread when there are
// many rows to compare and the engine gives one (outside a transaction, whose changes only this
// connection sees).
static SelectedRows selectRowsLong(LongOperation &op, CursorData &d, const QStringList &values,
                                   const QString &where, const std::vector<Variant> &whereValues,
                                   const QString &order)
{
    if (op.canGoAside() && d.size() >= kAsideRows && !d.driver->inTransaction()) {
        std::optional<SelectedRows> done = op.aside([&]() -> std::optional<SelectedRows> {
            std::unique_ptr<Driver> other;
            try {
                other = d.driver->openAnother();
            } catch (const ComError &) {
                return std::nullopt;
            }
            if (!other)
                return std::nullopt;
            {
                std::lock_guard lock(d.workerMutex);
                d.worker = other.get();
            }
            struct Release
            {
                CursorData &d;
                ~Release()
                {
                    std::lock_guard lock(d.workerMutex);
                    d.worker = nullptr;
                }
            } release{d};
            op.stopIfCancelled();
            return d.selectRows(values, where, whereValues, order, other.get());
        });
        if (done)
            return std::move(*done);
    }
    return d.selectRows(values, where, whereValues, order);
}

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
        if (q < 0) {
            if (-1 - q <= m_position)
                ++m_position;
            continue;
        }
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
    // Wanted: rows past those fetched so far, or a row between them and the last keys read from the end.
    const auto wanting = [&] {
        if (m_data->fetchDone() || m_view)
            return false;
        // The keys read from the end end the rows: past them only the fetch from the start can find
        // rows that were not counted, and it adds them when it gets there.
        if (count() < positions)
            return !m_data->tail || m_data->tail->refilling;
        return positions > 0 && !m_data->keyKnown(rowAt(positions - 1));
    };
    if (!wanting())
        return count() >= positions;
    LongOperation op(*m_data, weak_from_this().lock());
    while (wanting()) {
        if (op.cancelled()) {
            stopFetch();
            break;
        }
        const size_t n =
            m_data->keysToAsk(size_t(std::max<int64_t>(positions - int64_t(m_data->arrived()), 1)));
        if (m_connection)
            m_connection->guarded([&] { return m_data->fetchMore(n); });
        else
            m_data->fetchMore(n);
        op.step();
    }
    return count() >= positions;
}

void Recordset::fetchAll() const
{
    if (!m_data || m_data->fetchDone())
        return;
    LongOperation op(*m_data, weak_from_this().lock());
    while (m_data && !m_data->fetchDone()) {
        if (op.cancelled()) {
            stopFetch();
            break;
        }
        if (m_connection)
            m_connection->guarded([&] { return m_data->fetchMore(16384); });
        else
            m_data->fetchMore(16384);
        op.step();
    }
}

void Recordset::stopFetch() const
{
    // Cancel during a long fetch: the rows so far stay, as after an asynchronous fetch's Cancel.
    m_data->endFetch();
    m_data->fetchCancelled = true;
}

void Recordset::requireIdle() const
{
    if (m_data && m_data->busy)
        raise(err::StillExecuting);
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
    // Statements of the connection running aside, or a step of another query of it awaited while the
    // event loop turns (a sort started while these rows are still read), hold its engine; a step aside
    // that is this fetch's own sort is looked in on below.
    const auto engineHeld = [this] {
        if (!m_connection)
            return false;
        if (m_connection->runsAside())
            return true;
        Driver *driver = m_connection->driver();
        return driver && driver->stepRunsAside() && !(m_data->fetch && !m_data->fetch->ready());
    };
    if (m_data->busy || engineHeld()) {
        // A long operation of these rows runs the event loop meanwhile: the fetch goes on after it, so
        // that its events come in the order they always do. Statements of the connection running aside,
        // or a step of another query of it (a sort started while these rows are still read), hold its
        // engine: the fetch would only wait for them, with the window.
        QTimer::singleShot(50, this, [this] { fetchStep(); });
        return;
    }
    // The rows counted aside for MoveLast: the positions are exact from now on, and the progress
    // below gives the count.
    std::optional<ComError> countFailed;
    if (m_data->takeCount(countFailed) && countFailed && m_connection)
        m_connection->Errors().add(*countFailed);
    if (!m_data->fetchDone()) {
        if (m_data->restWaiting() && m_data->restHeld) {
            // The first screen's keys are in: the window reads and paints its rows in the turns of the
            // event loop before the whole statement, whose sort holds the connection, begins.
            m_data->restHeld = false;
            QTimer::singleShot(kRestAfterFirstKeys, this, [this] { fetchStep(); });
            return;
        }
        if (m_data->fetch && !m_data->fetch->ready()) {
            // The whole statement's sort runs aside: the window answers meanwhile.
            QTimer::singleShot(kLookForSortEnd, this, [this] { fetchStep(); });
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const qint64 budget = m_fetchSteps < kShortSteps ? qint64(1) << m_fetchSteps : kStepMilliseconds;
        ++m_fetchSteps;
        try {
            while (!m_data->fetchDone() && timer.elapsed() < budget) {
                m_data->fetchMore(4096, timer, budget);
                if (m_data->fetch && !m_data->fetch->ready())
                    break;
            }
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
    if (m_opening) {
        // The flag stops the open at its next step also when the engine had already answered.
        m_openCancelled = true;
        if (m_connection && m_connection->driver())
            m_connection->driver()->interrupt();
        return;
    }
    if (m_data && m_data->busy) {
        m_data->cancelRequested = true;
        std::lock_guard lock(m_data->workerMutex);
        if (m_data->worker)
            m_data->worker->interrupt();
        return;
    }
    if (!m_data || !m_data->asyncFetch)
        return;
    // A sort begun aside is stopped first: ending its statement would wait for it. An engine that stops
    // the statement alone leaves the connection's other work, such as another recordset's rows being
    // read, running.
    Driver *driver = m_connection ? m_connection->driver() : nullptr;
    const bool stoppedAlone = m_data->fetch && m_data->fetch->stop();
    if (!stoppedAlone && m_data->fetch && !m_data->fetch->ready() && driver)
        driver->interrupt();
    m_data->endFetch();
    m_data->fetchCancelled = true;
    if (!stoppedAlone && driver)
        driver->interrupt();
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
    // Deletions seen belong to the rows before: a reopened recordset follows those of its new rows.
    m_seenDeletions = 0;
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
    struct Opening
    {
        Recordset &rs;
        explicit Opening(Recordset &r)
            : rs(r)
        {
            rs.m_opening = true;
            rs.m_openCancelled = false;
        }
        ~Opening() { rs.m_opening = false; }
    } opening(*this);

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

// What an open learnt of its base table, and what it held true then: the connection's driver and its count
// of statements that may have changed a table's structure, and the table's columns the statement showed.
struct TableFacts
{
    std::weak_ptr<Driver> driver;
    uint64_t structureChanges = 0;
    QString catalog, schema, table;
    TableKey key;
    QSet<QString> columns;

    // Whether they still hold for a statement of `columns` on the same table through `now`.
    bool holdFor(const Driver &now, const QString &c, const QString &s, const QString &t,
                 const std::vector<ColumnInfo> &shown) const
    {
        if (driver.lock().get() != &now || now.structureChanges() != structureChanges || c != catalog ||
            s != schema || t != table)
            return false;
        for (const ColumnInfo &column : shown)
            if (column.baseTable.compare(table, Qt::CaseInsensitive) == 0 &&
                !columns.contains(column.baseColumn))
                return false;
        return true;
    }
};

void Recordset::reuseTableFactsOf(const Recordset &before)
{
    m_offeredFacts = before.m_tableFacts;
}

void Recordset::stopOpenIfCancelled() const
{
    if (m_openCancelled)
        raise(err::OperationCancelled);
}

void Recordset::openCursor(const QString &sql, int options)
{
    Driver &driver = *m_connection->driver();
    resetState();
    // An offer holds for this open alone.
    const std::shared_ptr<const TableFacts> offered = std::exchange(m_offeredFacts, nullptr);
    m_tableFacts.reset();
    m_reusedTableFacts = false;
    auto data = std::make_shared<CursorData>();
    data->connection = m_connection;
    data->driver = &driver;
    data->driverRef = m_connection->sharedDriver();
    data->window = std::max(m_cacheSize, 200);
    std::vector<Variant> params;
    if (m_command)
        params = m_command->boundValues(Variant::missing());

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
    // An order of the user's: the engine gives the first key of the whole statement only once it has
    // sorted every row, where the statement limited to the first screen is answered by a sort that
    // keeps only those; a filter's statement limited to the first screen stops scanning once it has
    // found that screen's rows. Where the engine can begin the whole statement aside afterwards, and
    // the keys are whole numbers, which are compared cheaply, the first screen's keys come first (as
    // many as the caller reads at once, CacheSize, or kFirstChunk) and the whole statement begins
    // once the first screen is painted (fetchStep) or more keys are wanted.
    const size_t firstKeys = m_cacheSize > 1 ? size_t(m_cacheSize) : kFirstChunk;
    const bool firstScreenFirst = wantKeyset && parts.simple && (options & adAsyncFetch) &&
                                  driver.startsAside() && driver.dialect().limitClause &&
                                  parts.limit.isEmpty() && (parts.ordered || !parts.condition.isEmpty());
    // A filter of all the table's columns in the key's order: the first screen's statement reads the
    // rows' values with their keys (as the read by keys would: the select list, then the keys), one
    // statement instead of two. Where the user ordered the rows, or the select list names its own
    // columns, an item of the order or the condition could mean a column of the select list that the
    // keys' statement lacks, and the keys come alone.
    const bool firstWithValues =
        firstScreenFirst && !parts.ordered && parts.selectList.trimmed() == QLatin1String("*");
    // The first screen's statement of a filter of all the columns, from the table's key's columns.
    const auto firstScreenSql = [&](const QStringList &keyList) {
        QString tail = parts.rest;
        tail.chop(parts.limit.size());
        tail = tail.trimmed();
        tail += (tail.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("ORDER BY ") +
                keyList.join(u',');
        return QStringLiteral("SELECT ") + parts.selectList + QStringLiteral(", ") + keyList.join(u',') +
               QStringLiteral(" FROM ") + parts.from + u' ' + tail +
               QStringLiteral(" LIMIT %1").arg(firstKeys);
    };
    const auto quotedKeys = [&](const TableKey &key) {
        QStringList keyList;
        for (const QString &k : key.usesRowId ? QStringList{key.rowIdName} : key.keyColumns)
            keyList << quoteIdentifier(driver.dialect(), k);
        return keyList;
    };

    // A new filter of a table the open before read: its first screen's statement, described as it is
    // prepared, shows the fields (the select list is the user's, then the key), so the user's statement
    // is not described apart, one round trip fewer on a server. Where what the open before read does
    // not hold for the columns it shows, or the statement is refused, the open goes the usual way.
    std::unique_ptr<DriverResult> firstScreen;
    QString firstScreenText;
    if (firstWithValues && offered && offered->key.hasKey()) {
        QString catalog, schema, table;
        driver.splitName(parts.table, catalog, schema, table);
        if (catalog == offered->catalog && schema == offered->schema && table == offered->table) {
            const QStringList keyList = quotedKeys(offered->key);
            firstScreenText = firstScreenSql(keyList);
            if (!goPastAndClear("a first screen's statement the engine refuses leaves the open to the user's "
                                "statement, which the engine then answers or refuses with its reason",
                                [&] { firstScreen = driver.prepareFewRows(firstScreenText, params); }))
                firstScreen.reset();
            stopOpenIfCancelled();
            std::vector<ColumnInfo> shown;
            if (firstScreen && firstScreen->columnCount() > int(keyList.size()))
                for (int i = 0; i < firstScreen->columnCount() - int(keyList.size()); ++i)
                    shown.push_back(firstScreen->column(i));
            if (!shown.empty() && offered->holdFor(driver, catalog, schema, table, shown))
                data->columns = std::move(shown);
            else
                firstScreen.reset();
        }
    }

    // The statement itself: its columns describe the fields, and a client cursor steps through it.
    std::unique_ptr<DriverResult> statement;
    if (!firstScreen) {
        statement = driver.prepare(sql, params);
        stopOpenIfCancelled();
    }
    if (statement && statement->columnCount() == 0) {
        // Some engines tell a call's columns only once it has run (a procedure ending in a SELECT):
        // run it, and only when it still has none is it no row-returning statement, which stays
        // closed, as Execute expects.
        driver.noteStatementRun(sql);
        bool row = statement->next();
        if (statement->columnCount() == 0) {
            while (row)
                row = statement->next();
            // A call that returned no rows of its own shows what it handed back through its output
            // parameters, where the engine keeps that apart.
            const QString outputs = m_command ? m_command->outputsText() : QString();
            if (outputs.isEmpty())
                return;
            statement = driver.prepare(outputs, {});
            row = statement->next();
        }
        statement = std::make_unique<FirstRowKept>(std::move(statement), row);
    }
    if (statement) {
        data->columns.reserve(size_t(statement->columnCount()));
        for (int i = 0; i < statement->columnCount(); ++i)
            data->columns.push_back(statement->column(i));
    }

    if (parts.simple) {
        QString catalog, schema, table;
        driver.splitName(parts.table, catalog, schema, table);
        const std::shared_ptr<Driver> shared = m_connection->sharedDriver();
        TableKey key;
        if (offered && offered->holdFor(driver, catalog, schema, table, data->columns)) {
            key = offered->key;
            m_tableFacts = offered;
            m_reusedTableFacts = true;
        } else {
            auto facts = std::make_shared<TableFacts>();
            facts->driver = shared;
            facts->structureChanges = driver.structureChanges();
            key = driver.tableKey(catalog, schema, table);
            facts->catalog = catalog;
            facts->schema = schema;
            facts->table = table;
            facts->key = key;
            for (const ColumnInfo &c : data->columns)
                if (c.baseTable.compare(table, Qt::CaseInsensitive) == 0)
                    facts->columns.insert(c.baseColumn);
            if (key.exists && !key.isView && key.hasKey())
                m_tableFacts = std::move(facts);
        }
        if (key.exists && !key.isView && key.hasKey()) {
            data->key = key;
            data->catalog = catalog;
            data->table = table;
            data->tableSql = qualifiedName(driver.dialect(), catalog, schema, table);
            data->selectList = parts.selectList;
            data->from = parts.from;
            data->condition = parts.condition;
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
        // Without an order of the user's the keys come in key order: the engine's own order is that of
        // whichever index answered the scan (a secondary index covers the key as well), and changes with
        // the data and the plan.
        QString tail = parts.rest;
        // MoveLast during the fetch reads the last keys in the order turned round; rows that tie in the
        // user's order are told apart by their key, so that both ways see them in the same order.
        const bool fromTheEnd = driver.dialect().limitClause && parts.limit.isEmpty() &&
                                (!parts.ordered || !parts.reversedOrder.isEmpty());
        QStringList keysDescending;
        for (const QString &k : keyList)
            keysDescending << k + QStringLiteral(" DESC");
        if (!parts.ordered) {
            tail.chop(parts.limit.size());
            tail = tail.trimmed();
            tail += (tail.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("ORDER BY ") +
                    keyList.join(u',');
            if (!parts.limit.isEmpty())
                tail += u' ' + parts.limit;
        } else if (fromTheEnd) {
            tail += QStringLiteral(", ") + keyList.join(u',');
        }
        if (fromTheEnd) {
            const QString where =
                parts.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.condition;
            data->countSql = QStringLiteral("SELECT COUNT(*) FROM ") + parts.from + where;
            data->tailSql = QStringLiteral("SELECT ") + keyList.join(u',') + QStringLiteral(" FROM ") +
                            parts.from + where + QStringLiteral(" ORDER BY ") +
                            (parts.ordered ? parts.reversedOrder + QStringLiteral(", ") : QString()) +
                            keysDescending.join(QStringLiteral(", "));
        }
        const QString keySql = QStringLiteral("SELECT ") + keyList.join(u',') + QStringLiteral(" FROM ") +
                               parts.from + (tail.isEmpty() ? QString() : u' ' + tail);
        const int keyAt = firstWithValues ? int(data->columns.size()) : 0;
        try {
            // The engine gives the first key of an order of the user's only once it has sorted them
            // all, some drivers (MariaDB's ODBC driver) read every key into the client before the first,
            // and a large table's keys come in chunks that each take a while: a caller who asked for an
            // asynchronous fetch gets its events run meanwhile.
            if (firstScreenFirst) {
                const QString text = firstWithValues ? firstScreenSql(keyList)
                                                     : keySql + QStringLiteral(" LIMIT %1").arg(firstKeys);
                data->fetch = firstScreen && text == firstScreenText ? std::move(firstScreen)
                                                                     : driver.prepareFewRows(text, params);
            } else {
                data->fetch = (options & adAsyncFetch) ? driver.prepareSlowStart(keySql, params)
                                                       : driver.prepare(keySql, params);
            }
            data->keyset = true;
            keysetMade = true;
            const DataTypeEnum keyType = data->fetch->column(keyAt).type;
            const bool integerKey = keyType == adInteger || keyType == adBigInt || keyType == adSmallInt ||
                                    keyType == adTinyInt || keyType == adUnsignedTinyInt ||
                                    keyType == adUnsignedSmallInt || keyType == adUnsignedInt;
            data->keys.reset(int(keyNames.size()),
                             data->key.usesRowId || (keyNames.size() == 1 && integerKey));
            if (firstScreenFirst) {
                if (data->keys.integer()) {
                    data->restSql = keySql;
                    data->firstKeys = firstKeys;
                    data->restHeld = true;
                    data->fetchKeyAt = keyAt;
                } else {
                    data->fetch.reset();
                    data->fetch = driver.prepareSlowStart(keySql, params);
                }
            }
            if (fromTheEnd && keyList.size() == 1 && data->keys.integer() && parts.condition.isEmpty())
                data->spanSql = QStringLiteral("SELECT (SELECT MIN(%1) FROM %2), (SELECT MAX(%1) FROM %2)")
                                    .arg(keyList.front(), parts.from);
        } catch (const ComError &) {
            // A statement the user stopped is not run once more without keys.
            stopOpenIfCancelled();
            // An ORDER BY on a select-list alias, for instance: the rows themselves are kept instead.
            data->fetch.reset();
            data->fetchKeyAt = 0;
            data->restSql.clear();
            data->countSql.clear();
            data->tailSql.clear();
            data->spanSql.clear();
        }
    }
    stopOpenIfCancelled();
    if (!keysetMade) {
        // The first screen's statement described the fields, but the rows are the statement's own.
        if (!statement)
            statement = driver.prepare(sql, params);
        data->keyset = false;
        data->stored = true;
        data->rows.reset(int(data->columns.size()));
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
    data->statement = sql;
    data->params = params;
    // Only a plain query runs again unchanged when a passed row is wanted after all.
    data->releasePassed = !data->keyset && m_cursorType == adOpenForwardOnly &&
                          m_lockType == adLockReadOnly &&
                          sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);

    stopOpenIfCancelled();
    m_data = data;
    m_open = true;
    buildFields();
    buildProperties();

    if (options & adAsyncFetch) {
        m_data->asyncFetch = true;
        m_fetchSteps = 0;
        // The first keys, without a time to keep: the window reads its first screen from them.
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

namespace {
bool isNumberType(DataTypeEnum t);
} // namespace

void Recordset::typeUndeclaredColumns()
{
    // An expression of an engine that types values, not columns (SQLite), has no type until a row is read,
    // and the fields were described before: a count or a sum would be text to whoever reads the field's
    // type (the grid's alignment, an export's new column). The first row's value gives it one, where the
    // engine did not tell a number.
    bool changed = false;
    for (size_t i = 0; i < m_data->columns.size(); ++i) {
        ColumnInfo &c = m_data->columns[i];
        if (!c.declaredType.isEmpty() || !c.baseColumn.isEmpty() || isNumberType(c.type))
            continue;
        const RowRef row = m_connection->guarded([&] { return m_data->row(rowAt(0), nullptr, 0); });
        if (row.gone())
            return;
        const Variant v = row.raw(int(i));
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
    data->rows.reset(int(data->columns.size()));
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

void Recordset::openRows(std::vector<ColumnInfo> columns, RowStore rows,
                         std::shared_ptr<Connection> connection)
{
    resetState();
    auto data = std::make_shared<CursorData>();
    data->columns = std::move(columns);
    const int width = int(data->columns.size());
    if (rows.columns() == width) {
        data->rows = std::move(rows);
    } else {
        data->rows.reset(width);
        for (uint32_t i = 0; i < rows.size(); ++i)
            data->rows.append(rows.row(i));
    }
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
    requireIdle();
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
    requireIdle();
    if (m_isClone)
        raise(err::NotAllowedInContext);
    int status = adStatusOK;
    emit WillChangeRecordset(adRsnRequery, &status, this);
    if (status == adStatusCancel)
        raise(err::OperationCancelled);
    const QString source = m_source;
    const int opts = options == adOptionUnspecified ? m_options : options;
    // The table is read again.
    m_offeredFacts.reset();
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

void Recordset::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&Recordset::WillMove) ||
        signal == QMetaMethod::fromSignal(&Recordset::MoveComplete))
        m_moveHeard = true;
    QObject::connectNotify(signal);
}

void Recordset::moveTo(int64_t position, int reason, bool forwardHint)
{
    Q_UNUSED(forwardHint);
    if (m_editMode != adEditNone)
        Update();
    int status = adStatusOK;
    if (m_moveHeard) {
        emit WillMove(reason, &status, this);
        if (status == adStatusCancel)
            raise(err::OperationCancelled);
    }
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
        // A forward-only reader that no clone follows keeps only the rows from here on.
        if (m_data->releasePassed && !m_view && m_data.use_count() == 1)
            m_data->rows.releaseBefore(rowAt(m_position));
    }
    m_onDeleted = false;
    if (m_moveHeard) {
        status = adStatusOK;
        emit MoveComplete(reason, nullptr, &status, this);
    }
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
    requireIdle();
    moveTo(0, adRsnMoveFirst);
}

void Recordset::MoveLast()
{
    requireOpen();
    requireIdle();
    if (m_cursorType == adOpenForwardOnly)
        throw ProviderError(int(0x80040E24u),
                            QStringLiteral("The rowset does not support fetching backward."), kSource,
                            QStringLiteral("HY106"), 0);
    // While the keys still arrive, the last ones are read from the end, so that the last record is
    // there at once; the fetch meets them later.
    bool fromTheEnd = false;
    if (!m_view && m_data->keyset && !m_data->fetchDone() && m_connection)
        fromTheEnd =
            m_connection->guarded([&] { return m_data->readTail(kKeysFromTheEnd, m_data->asyncFetch); });
    if (!fromTheEnd)
        fetchAll();
    const int64_t n = count();
    moveTo(n - 1 < 0 ? 0 : n - 1, adRsnMoveLast);
}

void Recordset::MoveNext()
{
    requireOpen();
    requireIdle();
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
    requireIdle();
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
    requireIdle();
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
    requireIdle();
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

bool Recordset::keysAwaitEngine() const
{
    return m_data && m_data->asyncFetch && m_data->fetch &&
           (m_data->restToBegin() || !m_data->fetch->ready());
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
    requireIdle();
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

bool Recordset::remembers(uint32_t r) const
{
    return m_lastStore && m_lastRowNumber == r && m_lastGeneration == m_data->cacheGeneration &&
           m_lastData == m_data.get();
}

RowRef Recordset::currentRow() const
{
    const uint32_t r = rowAt(m_position);
    // The fields of one record are read one after another: the row found for the first serves the rest.
    if (remembers(r))
        return RowRef{m_lastStore, m_lastIndex};
    const RowRef row =
        m_data->keyset && m_connection
            ? m_connection->guarded([&] { return m_data->row(r, m_view ? &*m_view : nullptr, m_position); })
            : m_data->row(r);
    if (row.gone())
        throw ProviderError(err::ProviderDeletedRow,
                            QStringLiteral("The record has been deleted by another user."), kSource,
                            QStringLiteral("HY000"), 0);
    // Client rows may be replaced under the same number; only keyset windows are remembered.
    if (m_data->keyset) {
        m_lastStore = row.store;
        m_lastIndex = row.index;
        m_lastRowNumber = r;
        m_lastGeneration = m_data->cacheGeneration;
        m_lastData = m_data.get();
    }
    return row;
}

Variant Recordset::fieldOriginalValue(int index) const
{
    if (m_editMode == adEditAdd)
        return Variant::null();
    requireCurrent();
    if (index < 0 || size_t(index) >= m_data->columns.size())
        raise(err::ItemNotFound);
    if (!(m_editMode == adEditInProgress && !m_original.empty()))
        return m_data->typedValue(currentRow().slot(index), index);
    const Variant &stored = m_original[size_t(index)];
    if (!m_data->connection)
        return stored;
    return m_data->driver->fromStorage(stored, m_data->columns[size_t(index)]);
}

Variant Recordset::fieldValue(int index) const
{
    // Reading the fields of the record shown with no edit going on is what nearly every caller does, a
    // field of every row at a time: checked and found here at once. Anything else, every error included,
    // takes the general path below.
    if (m_editMode == adEditNone && m_open && m_data && !m_onDeleted && !m_bof && !m_eof &&
        m_seenDeletions >= m_data->deletedPositions.size() && m_position >= 0 && m_position < count() &&
        index >= 0 && size_t(index) < m_data->columns.size()) {
        const uint32_t r = rowAt(m_position);
        if (!(r < m_data->deleted.size() && m_data->deleted[r])) {
            if (!m_data->keyset) {
                if (m_data->rows.kept(r))
                    return m_data->typedValue(m_data->rows.slot(r, index), index);
            } else {
                if (!remembers(r)) {
                    // The first field of a record: its row is usually in the window read last.
                    const auto hit = m_data->cache.find(r);
                    if (hit && !hit->gone()) {
                        m_lastStore = hit->store;
                        m_lastIndex = hit->index;
                        m_lastRowNumber = r;
                        m_lastGeneration = m_data->cacheGeneration;
                        m_lastData = m_data.get();
                    }
                }
                if (remembers(r))
                    return m_data->typedValue(m_lastStore->slot(m_lastIndex, index), index);
            }
        }
    }
    requireCurrent();
    if (m_editMode != adEditNone && m_changed[size_t(index)])
        return m_buffer[size_t(index)];
    if (m_editMode == adEditAdd)
        return Variant::null();
    if (m_editMode == adEditNone) {
        if (index < 0 || size_t(index) >= m_data->columns.size())
            raise(err::ItemNotFound);
        return m_data->typedValue(currentRow().slot(index), index);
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

// ---- filter, sort, find ----

namespace {

bool isNumberType(DataTypeEnum t)
{
    switch (t) {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
    case adSingle:
    case adDouble:
    case adCurrency:
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        return true;
    default:
        return false;
    }
}

// SQLite keeps every value of a column whose declared type names CHAR, CLOB or TEXT as text.
bool keepsText(const QString &declaredType)
{
    return declaredType.contains(QLatin1String("CHAR"), Qt::CaseInsensitive) ||
           declaredType.contains(QLatin1String("CLOB"), Qt::CaseInsensitive) ||
           declaredType.contains(QLatin1String("TEXT"), Qt::CaseInsensitive);
}

// One comparison of a filter or Find as an engine condition that lets through at least every row the
// comparison here would keep; nothing where the engine would compare differently (dates, LIKE, texts
// in most engines).
std::optional<Criteria::Sql> engineComparison(const DialectFacts &d, const ColumnInfo &c,
                                              const Criteria::Node &n)
{
    const QString column = quoteIdentifier(d, c.baseColumn);
    if (n.literal.isNull()) {
        if (n.op == Criteria::Op::Eq)
            return Criteria::Sql{column + QStringLiteral(" IS NULL"), {}};
        if (n.op == Criteria::Op::Ne)
            return Criteria::Sql{column + QStringLiteral(" IS NOT NULL"), {}};
        return std::nullopt;
    }
    QString op;
    switch (n.op) {
    case Criteria::Op::Eq:
        op = QStringLiteral("=");
        break;
    case Criteria::Op::Ne:
        op = QStringLiteral("<>");
        break;
    case Criteria::Op::Lt:
        op = QStringLiteral("<");
        break;
    case Criteria::Op::Gt:
        op = QStringLiteral(">");
        break;
    case Criteria::Op::Le:
        op = QStringLiteral("<=");
        break;
    case Criteria::Op::Ge:
        op = QStringLiteral(">=");
        break;
    default:
        return std::nullopt;
    }
    // A number the engine keeps as its text (SQLite's DECIMAL TEXT) would be compared as a text.
    if (isNumberType(c.type) && (n.literal.vt() == vbLong || n.literal.vt() == vbDouble) &&
        !keepsText(c.declaredType))
        return Criteria::Sql{column + u' ' + op + QStringLiteral(" ?"), {n.literal}};
    if (isTextType(c.type) && n.literal.vt() == vbString && !d.caseFreeCompare.isEmpty() &&
        keepsText(c.declaredType))
        return Criteria::Sql{d.caseFreeCompare.arg(column, op), {n.literal}};
    return std::nullopt;
}

// An ORDER BY item that orders as compareValues does, as far as the engine can.
QString orderItem(const DialectFacts &d, const ColumnInfo &c, bool descending)
{
    QString e = quoteIdentifier(d, c.baseColumn);
    if (isTextType(c.type) && !d.caseFreeOrder.isEmpty())
        e = d.caseFreeOrder.arg(e);
    else if (c.type == adBoolean)
        // True is -1 here, so it comes before False.
        e = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN %1 THEN 0 ELSE 1 END").arg(e);
    return e + (descending ? QStringLiteral(" DESC") + d.nullsLast : d.nullsFirst);
}

int sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareTexts(const Slot &a, const Slot &b)
{
    if (a.type == SlotType::Utf8 && b.type == SlotType::Utf8) {
        // ASCII texts compare byte by byte with the letters folded, as QString compares them.
        const auto *x = reinterpret_cast<const unsigned char *>(a.data);
        const auto *y = reinterpret_cast<const unsigned char *>(b.data);
        const size_t n = std::min(a.size, b.size);
        bool ascii = true;
        for (size_t i = 0; i < n; ++i) {
            unsigned char p = x[i], q = y[i];
            if ((p | q) & 0x80) {
                ascii = false;
                break;
            }
            p = p >= 'A' && p <= 'Z' ? p + 32 : p;
            q = q >= 'A' && q <= 'Z' ? q + 32 : q;
            if (p != q)
                return p < q ? -1 : 1;
        }
        if (ascii)
            return a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
    }
    return sign(a.text().compare(b.text(), Qt::CaseInsensitive));
}

// compareValues for two stored values where no Variant is needed: Nulls, texts of a text column, numbers
// of an integer or double column (every engine reads those slots as the numbers they hold). Nothing for
// the rest, which are compared as Variants.
std::optional<int> compareStored(const Slot &a, const Slot &b, DataTypeEnum type)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.isText() && b.isText() && isTextType(type) && type != adGUID)
        return compareTexts(a, b);
    auto number = [](const Slot &s, double &out) {
        switch (s.type) {
        case SlotType::Int16:
        case SlotType::Int32:
        case SlotType::Int64:
            out = double(s.n.i);
            return true;
        case SlotType::Double:
            out = s.n.d;
            return true;
        default:
            return false;
        }
    };
    const bool numberColumn = type == adTinyInt || type == adSmallInt || type == adInteger ||
                              type == adBigInt || type == adUnsignedTinyInt || type == adUnsignedSmallInt ||
                              type == adUnsignedInt || type == adUnsignedBigInt || type == adDouble;
    if (!numberColumn)
        return std::nullopt;
    auto whole = [](const Slot &s) {
        return s.type == SlotType::Int16 || s.type == SlotType::Int32 || s.type == SlotType::Int64;
    };
    if (whole(a) && whole(b))
        return a.n.i < b.n.i ? -1 : (a.n.i > b.n.i ? 1 : 0);
    double x = 0, y = 0;
    if (number(a, x) && number(b, y))
        return x < y ? -1 : (x > y ? 1 : 0);
    return std::nullopt;
}

// Rows in the order of their values, ties in the cursor's order (row numbers ascend with it).
struct SortItem
{
    uint32_t row;
    uint32_t at; // the values' row, or kNoValues for a row the engine did not return
};
constexpr uint32_t kNoValues = UINT32_MAX;

} // namespace

bool Recordset::engineView(LongOperation &op, const Criteria *criteria, const std::vector<int> &sortFields,
                           const std::vector<bool> &descending, std::vector<uint32_t> &view)
{
    CursorData &d = *m_data;
    if (!d.keyset || !d.connection || !d.driver->isOpen())
        return false;
    const DialectFacts &dialect = d.driver->dialect();
    // The fields read: those the criteria name, then the sort fields.
    std::vector<int> used;
    std::vector<std::pair<QString, int>> byName;
    auto use = [&used](int f) {
        const auto it = std::find(used.begin(), used.end(), f);
        if (it != used.end())
            return int(it - used.begin());
        used.push_back(f);
        return int(used.size()) - 1;
    };
    if (criteria) {
        for (const QString &name : criteria->fieldNames()) {
            const int f = m_fields.indexOf(name);
            if (f < 0)
                raise(err::ItemNotFound);
            use(f);
            byName.emplace_back(name, f);
        }
    }
    for (int f : sortFields)
        use(f);
    QStringList values;
    for (int f : used) {
        const ColumnInfo &c = d.columns[size_t(f)];
        if (c.baseColumn.isEmpty() ||
            (!c.baseTable.isEmpty() && c.baseTable.compare(d.table, Qt::CaseInsensitive)))
            return false;
        values << quoteIdentifier(dialect, c.baseColumn);
    }
    const Criteria::Sql where = criteria ? criteria->prefilter([&](const Criteria::Node &n) {
        return engineComparison(dialect, d.columns[size_t(m_fields.indexOf(n.field))], n);
    })
                                         : Criteria::Sql();
    QStringList order;
    for (size_t k = 0; k < sortFields.size(); ++k)
        order << orderItem(dialect, d.columns[size_t(sortFields[k])], descending[k]);
    SelectedRows sel;
    try {
        sel = selectRowsLong(op, d, values, where.text, where.values, order.join(QStringLiteral(", ")));
    } catch (const ComError &) {
        op.stopIfCancelled();
        // The engine cannot run it (a type it cannot order, a comparison it refuses): compared here.
        return false;
    }
    auto columnOf = [&used](int field) {
        return int(std::find(used.begin(), used.end(), field) - used.begin());
    };
    auto valueAt = [&](uint32_t at, int field) {
        return d.typedValue(sel.values.slot(at, columnOf(field)), field);
    };
    auto fieldNamed = [&](const QString &name) {
        for (const auto &[n, f] : byName)
            if (n == name)
                return f;
        return m_fields.indexOf(name);
    };
    std::vector<bool> seen(d.size(), false);
    std::vector<SortItem> items;
    items.reserve(sel.rowNumbers.size());
    for (size_t i = 0; i < sel.rowNumbers.size(); ++i) {
        if ((i & 4095) == 0) {
            op.step();
            op.stopIfCancelled();
        }
        const uint32_t r = sel.rowNumbers[i];
        if (seen[r] || (r < d.deleted.size() && d.deleted[r]))
            continue;
        seen[r] = true;
        if (criteria &&
            !criteria->matches([&](const QString &name) { return valueAt(uint32_t(i), fieldNamed(name)); }))
            continue;
        items.push_back({r, uint32_t(i)});
    }
    if (sortFields.empty()) {
        view.clear();
        view.reserve(items.size());
        for (const SortItem &it : items)
            view.push_back(it.row);
        std::sort(view.begin(), view.end());
        return true;
    }
    if (!criteria) {
        // Rows the statement did not return (someone else deleted them) compare as Nulls: first, or
        // last when the first order descends.
        std::vector<SortItem> missing;
        for (size_t i = 0; i < d.liveCount(); ++i)
            if (!seen[d.liveAt(i)])
                missing.push_back({d.liveAt(i), kNoValues});
        items.insert(descending[0] ? items.end() : items.begin(), missing.begin(), missing.end());
    }
    auto slotOf = [&](const SortItem &it, size_t k) {
        return it.at == kNoValues ? Slot() : sel.values.slot(it.at, columnOf(sortFields[k]));
    };
    auto compare = [&](const SortItem &a, const SortItem &b) {
        for (size_t k = 0; k < sortFields.size(); ++k) {
            const Slot x = slotOf(a, k), y = slotOf(b, k);
            const int f = sortFields[k];
            int c = 0;
            if (auto quick = compareStored(x, y, d.columns[size_t(f)].type))
                c = *quick;
            else
                c = compareValues(a.at == kNoValues ? Variant::null() : d.typedValue(x, f),
                                  b.at == kNoValues ? Variant::null() : d.typedValue(y, f));
            if (c)
                return descending[k] ? -c : c;
        }
        return 0;
    };
    // The engine's order is checked here: runs of equal values take the cursor's order, and a row out of
    // order (texts the engine orders otherwise) sends the whole list through the comparison here.
    auto byRow = [](const SortItem &a, const SortItem &b) { return a.row < b.row; };
    bool inOrder = true;
    size_t runStart = 0;
    for (size_t i = 1; i < items.size(); ++i) {
        if ((i & 4095) == 0) {
            op.step();
            op.stopIfCancelled();
        }
        const int c = compare(items[i - 1], items[i]);
        if (c > 0) {
            inOrder = false;
            break;
        }
        if (c < 0) {
            if (i - runStart > 1)
                std::sort(items.begin() + std::ptrdiff_t(runStart), items.begin() + std::ptrdiff_t(i), byRow);
            runStart = i;
        }
    }
    if (inOrder) {
        std::sort(items.begin() + std::ptrdiff_t(runStart), items.end(), byRow);
    } else {
        auto sortHere = [&] {
            std::sort(items.begin(), items.end(), byRow);
            std::stable_sort(items.begin(), items.end(),
                             [&](const SortItem &a, const SortItem &b) { return compare(a, b) < 0; });
        };
        if (items.size() >= kAsideRows)
            op.aside(sortHere);
        else
            sortHere();
    }
    view.clear();
    view.reserve(items.size());
    for (const SortItem &it : items)
        view.push_back(it.row);
    return true;
}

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
    LongOperation op(*m_data, weak_from_this().lock());
    // A filter or an order needs every row; without either the fetch goes on undisturbed.
    fetchAll();
    op.stopIfCancelled();
    std::vector<bool> descending;
    std::vector<int> sortFields;
    if (!m_sort.isEmpty()) {
        for (const QString &name : sortKeys(m_sort, descending)) {
            const int i = m_fields.indexOf(name);
            if (i < 0)
                raise(err::ItemNotFound);
            sortFields.push_back(i);
        }
    }
    std::optional<Criteria> criteria;
    if (filtered && m_filter.vt() == vbString)
        criteria = Criteria::parse(m_filter.stringValue(), false);
    // A keyset asks its engine; a list of bookmarks keeps its own order and is sorted here.
    if (!(filtered && !criteria)) {
        std::vector<uint32_t> view;
        if (m_connection ? m_connection->guarded([&] {
                return engineView(op, criteria ? &*criteria : nullptr, sortFields, descending, view);
            })
                         : engineView(op, criteria ? &*criteria : nullptr, sortFields, descending, view)) {
            m_view = std::move(view);
            return;
        }
    }
    std::vector<uint32_t> rows;
    const size_t n = m_data->liveCount();
    auto valueOf = [this](uint32_t row, int field) -> Variant {
        const RowRef stored = m_data->row(row);
        if (stored.gone())
            return Variant::null();
        return m_data->typedValue(stored.slot(field), field);
    };
    // A keyset's rows are read a window at a time, not one by one.
    auto readAhead = [this, &op](const std::vector<uint32_t> &list, size_t from) {
        if (from % 4096 != 0)
            return;
        op.step();
        op.stopIfCancelled();
        if (!m_data->keyset)
            return;
        const size_t to = std::min(list.size(), from + 4096);
        m_data->prefetch(
            std::vector<uint32_t>(list.begin() + std::ptrdiff_t(from), list.begin() + std::ptrdiff_t(to)));
    };
    if (!filtered) {
        rows.resize(n);
        for (size_t i = 0; i < n; ++i)
            rows[i] = m_data->liveAt(i);
    } else if (criteria) {
        std::vector<int> index;
        for (const QString &name : criteria->fieldNames()) {
            const int i = m_fields.indexOf(name);
            if (i < 0)
                raise(err::ItemNotFound);
            index.push_back(i);
        }
        const QStringList names = criteria->fieldNames();
        std::vector<uint32_t> live(n);
        for (size_t i = 0; i < n; ++i)
            live[i] = m_data->liveAt(i);
        for (size_t i = 0; i < n; ++i) {
            readAhead(live, i);
            const uint32_t row = live[i];
            const bool keep = criteria->matches(
                [&](const QString &name) { return valueOf(row, index[size_t(names.indexOf(name))]); });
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
    if (!sortFields.empty()) {
        std::vector<std::vector<Variant>> keys(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            readAhead(rows, r);
            for (int i : sortFields)
                keys[r].push_back(valueOf(rows[r], i));
        }
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        auto sortHere = [&] {
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                for (size_t k = 0; k < sortFields.size(); ++k) {
                    const int c = compareValues(keys[a][k], keys[b][k]);
                    if (c)
                        return descending[k] ? c > 0 : c < 0;
                }
                return false;
            });
        };
        if (rows.size() >= kAsideRows)
            op.aside(sortHere);
        else
            sortHere();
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
    requireIdle();
    if (m_editMode != adEditNone)
        Update();
    const Variant previous = m_filter;
    auto previousView = m_view;
    m_filter = filter.isMissing() ? Variant(int32_t(0)) : filter;
    try {
        rebuildView();
    } catch (...) {
        m_filter = previous;
        m_view = std::move(previousView);
        throw;
    }
    moveTo(0, adRsnMove);
}

void Recordset::setSort(const QString &sort)
{
    requireOpen();
    requireIdle();
    if (m_editMode != adEditNone)
        Update();
    std::vector<bool> descending;
    sortKeys(sort, descending);
    const QString previous = m_sort;
    auto previousView = m_view;
    m_sort = sort.trimmed();
    try {
        rebuildView();
    } catch (...) {
        m_sort = previous;
        m_view = std::move(previousView);
        throw;
    }
    moveTo(0, adRsnMove);
}

void Recordset::Find(const QString &criteria, int skipRecords, int searchDirection, const Variant &start)
{
    requireOpen();
    requireIdle();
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
    LongOperation op(*m_data, weak_from_this().lock());
    auto value = [&](int64_t position) -> Variant {
        const uint32_t row = rowAt(position);
        if (row < m_data->deleted.size() && m_data->deleted[row])
            return Variant::null();
        const RowRef stored =
            m_data->keyset ? m_data->row(row, m_view ? &*m_view : nullptr, position) : m_data->row(row);
        if (stored.gone())
            return Variant::null();
        return m_data->typedValue(stored.slot(field), field);
    };
    int64_t p = from + (searchDirection == adSearchForward ? skipRecords : -skipRecords);
    if (p < 0)
        p = searchDirection == adSearchForward ? 0 : -1;
    int64_t found = searchDirection == adSearchForward ? -2 : -1;
    // A keyset with all its keys asks its engine for the matching rows when the engine can narrow them
    // down; they are checked here as every row otherwise would be.
    std::optional<std::vector<bool>> matching;
    if (m_data->keyset && m_data->connection && m_data->fetchDone() && m_data->driver->isOpen()) {
        const ColumnInfo &info = m_data->columns[size_t(field)];
        const DialectFacts &dialect = m_data->driver->dialect();
        const Criteria::Sql where =
            info.baseColumn.isEmpty() ||
                    (!info.baseTable.isEmpty() && info.baseTable.compare(m_data->table, Qt::CaseInsensitive))
                ? Criteria::Sql()
                : c.prefilter([&](const Criteria::Node &n) { return engineComparison(dialect, info, n); });
        if (!where.text.isEmpty()) {
            try {
                const SelectedRows sel =
                    selectRowsLong(op, *m_data, {quoteIdentifier(dialect, info.baseColumn)}, where.text,
                                   where.values, QString());
                std::vector<bool> rows(m_data->size(), false);
                for (size_t i = 0; i < sel.rowNumbers.size(); ++i)
                    if (c.matches([&](const QString &) {
                            return m_data->typedValue(sel.values.slot(uint32_t(i), 0), field);
                        }))
                        rows[sel.rowNumbers[i]] = true;
                matching = std::move(rows);
            } catch (const ComError &) {
                op.stopIfCancelled();
                // Looked for here instead.
            }
        }
    }
    auto check = [&](int64_t position) {
        if ((position & 1023) == 0) {
            op.step();
            op.stopIfCancelled();
        }
        if (matching) {
            const uint32_t row = rowAt(position);
            return row < matching->size() && (*matching)[row] &&
                   !(row < m_data->deleted.size() && m_data->deleted[row]);
        }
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
    requireIdle();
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

Variant Recordset::activeConnectionValue() const
{
    return Variant::fromObject(m_connection);
}

Variant Recordset::activeCommandValue() const
{
    return Variant::fromObject(m_command);
}

int Recordset::Status() const
{
    requireOpen();
    if (m_editMode == adEditAdd)
        return adRecNew;
    if (m_onDeleted)
        return adRecDeleted;
    requireCurrent();
    return m_editMode == adEditInProgress ? adRecModified : adRecUnmodified;
}

void Recordset::setPageSize(int size)
{
    if (size < 1)
        raise(err::InvalidArgument);
    m_pageSize = size;
}

int Recordset::PageCount() const
{
    const int records = RecordCount();
    if (records < 0)
        return -1;
    return int((int64_t(records) + m_pageSize - 1) / m_pageSize);
}

int Recordset::AbsolutePage() const
{
    const int position = AbsolutePosition();
    if (position < 1)
        return position;
    return (position - 1) / m_pageSize + 1;
}

void Recordset::setAbsolutePage(int page)
{
    requireOpen();
    if (page < 1 || int64_t(page - 1) * m_pageSize >= INT32_MAX)
        raise(err::InvalidArgument);
    setAbsolutePosition((page - 1) * m_pageSize + 1);
}

} // namespace ado
