#include "ExportTransfer.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Driver.h"
#include "Field.h"
#include "Instant.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "Recordset.h"

#include <QRegularExpression>

#include <algorithm>

namespace ExportCore {

namespace {

// A bulk batch is sent once it holds this many records or its records took this long to read: large
// enough that the savepoint and the statements around it cost little; the event loop runs while the
// engine takes it. A streaming batch (PostgreSQL's COPY) is stored while it is read, so it may be longer.
constexpr int kBulkRows = 5000;
constexpr int kBulkMilliseconds = 50;
constexpr int kStreamingRows = 50000;
constexpr int kStreamingMilliseconds = 500;
const QString kSavepoint = QStringLiteral("export_batch");
// Values an INSERT binds at most: every engine takes this many.
constexpr int kMostParameters = 30000;

// The destination's columns as its engine describes them, in the order of `columns` (written as a
// statement names them); none when the table cannot be described: the inserts that follow say why.
std::vector<ado::ColumnInfo> describeColumns(ado::Driver &d, const QString &table, const QStringList &columns)
{
    std::vector<ado::ColumnInfo> described;
    goPastAndClear("the inserts into a table that cannot be described say why", [&] {
        auto r = d.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(columns.join(u','), table), {});
        while (r->next()) {
        }
        if (r->columnCount() != columns.size())
            return;
        for (int i = 0; i < columns.size(); ++i)
            described.push_back(r->column(i));
    });
    return described;
}

bool isDateColumn(ado::DataTypeEnum type)
{
    return type == ado::adDate || type == ado::adDBDate || type == ado::adDBTime ||
           type == ado::adDBTimeStamp;
}

bool isBytesColumn(ado::DataTypeEnum type)
{
    return type == ado::adBinary || type == ado::adVarBinary || type == ado::adLongVarBinary;
}

} // namespace

QString TextForColumn(Variant &v, const ado::ColumnInfo &column, const QString &name)
{
    if (v.vt() != vbString || column.anyType)
        return {};
    const QString text = v.stringValue();
    if (isBytesColumn(column.type)) {
        // Bytes copied as text (the clipboard's table, a text file) are written "\x" and their hex
        // digits, as PostgreSQL writes them; any other text goes as the bytes it is made of.
        if (text.startsWith(QLatin1String("\\x"))) {
            static const QRegularExpression hex(QStringLiteral("^\\\\x(?:[0-9A-Fa-f]{2})*$"));
            if (!hex.match(text).hasMatch())
                return QStringLiteral("The text for the column %1 begins as bytes in hex (\"\\x\") but does "
                                      "not go on as pairs of hex digits: the bytes it stands for cannot be "
                                      "told.")
                    .arg(name);
            v = Variant::byteArray(QByteArray::fromHex(text.mid(2).toLatin1()));
        } else {
            v = Variant::byteArray(ado::provider::bytesOfText(text));
        }
        return {};
    }
    if (!isDateColumn(column.type))
        return {};
    // A date written as text goes as the moment the program reads in it, so that every engine stores
    // the same one: an engine would read the text by its own rules, or refuse it.
    Variant date;
    try {
        date = changeType(v, vbDate);
    } catch (const ComError &) {
        Err().Clear();
    }
    if (date.vt() != vbDate) {
        // The ISO text an engine writes with a zone offset, or before year 1.
        std::optional<int32_t> offset;
        if (const auto micros = ado::provider::parseIsoMicros(text, &offset))
            date = offset ? Variant::exactDate(*micros, *offset) : Variant::exactDate(*micros);
    }
    // Seconds with digits past the sixth that are not zeros, in whichever form the text is written.
    static const QRegularExpression pastMicros(QStringLiteral("\\d:\\d\\d[.,]\\d{6}0*[1-9]"));
    if (pastMicros.match(text).hasMatch())
        return QStringLiteral("The text \"%1\" for the column %2 gives a time finer than a "
                              "microsecond, which no engine here keeps whole.")
            .arg(text, name);
    // A text the program reads as no date goes as it stands: the engine's own forms (PostgreSQL's
    // "infinity", MariaDB's times past a day or below zero) arrive as they were, and the engine refuses
    // any other text with its reason (SQLite keeps it, as it keeps any text).
    if (date.vt() != vbDate)
        return {};
    const int64_t micros = date.dateMicros().value_or(0);
    const int64_t timeOfDay = ((micros % kMicrosPerDay) + kMicrosPerDay) % kMicrosPerDay;
    if (column.type == ado::adDBDate && timeOfDay != 0)
        return QStringLiteral("The text \"%1\" holds a time of day, which the date column %2 does not keep.")
            .arg(text, name);
    if (column.type == ado::adDBTime && micros != timeOfDay)
        return QStringLiteral("The text \"%1\" holds a day, which the time column %2 does not keep.")
            .arg(text, name);
    v = date;
    return {};
}

QString GuidText(const QString &shown)
{
    QString t = shown.trimmed();
    if (t.startsWith(u'{') && t.endsWith(u'}'))
        t = t.mid(1, t.size() - 2);
    return t.toLower();
}

Transfer::Transfer(std::shared_ptr<ado::Recordset> source, std::shared_ptr<ado::Connection> destination,
                   const QString &schema, const QString &table, std::vector<ColumnPair> map, int batchSize)
    : m_source(std::move(source))
    , m_destination(std::move(destination))
    , m_schema(schema)
    , m_table(table)
    , m_map(std::move(map))
    , m_batchSize(std::max(1, batchSize))
{
}

Transfer::Transfer(std::shared_ptr<ado::Recordset> source, std::shared_ptr<ado::Recordset> destination,
                   const QString &table, std::vector<ColumnPair> map)
    : m_source(std::move(source))
    , m_records(std::move(destination))
    , m_table(table)
    , m_map(std::move(map))
    , m_batchSize(1)
{
}

Transfer::~Transfer()
{
    goPastAndClear("a transfer dropped with a batch in flight ends with it; the caller rolls back its work",
                   [&] { settleInflight(); });
}

QString TableName(ado::Connection &connection, const QString &schema, const QString &table)
{
    const ado::DialectFacts &d = connection.openDriver().dialect();
    const QString name = ado::quoteIdentifier(d, table);
    return schema.isEmpty() ? name : ado::quoteIdentifier(d, schema) + u'.' + name;
}

void DropTable(ado::Connection &connection, const QString &schema, const QString &table)
{
    connection.Execute(QStringLiteral("DROP TABLE ") + TableName(connection, schema, table));
}

QString Transfer::DestinationName() const
{
    if (m_records)
        return m_table;
    return TableName(*m_destination, m_schema, m_table);
}

QString Transfer::insertStatement(int rows) const
{
    const ado::DialectFacts &d = m_destination->openDriver().dialect();
    QStringList columns;
    for (const ColumnPair &p : m_map)
        columns << ado::quoteIdentifier(d, p.destination);
    const QString row =
        u'(' + QStringList(QList<QString>(m_map.size(), QStringLiteral("?"))).join(u',') + u')';
    return m_destination->openDriver().strictWrite(
        QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(DestinationName(), columns.join(u','), QStringList(QList<QString>(rows, row)).join(u',')));
}

const std::vector<Variant> &Transfer::currentValues()
{
    // One buffer for every record: a million records would otherwise make and drop a million of them.
    m_values.clear();
    m_valuesRefusal.clear();
    m_valuesRefusedColumn = -1;
    ado::Fields &fields = m_source->Fields();
    for (std::size_t i = 0; i < m_map.size(); ++i) {
        const auto &field = fields.Item(Variant(int32_t(m_map[i].sourceField)));
        m_values.push_back(field->Value());
        if (field->Type() == ado::adGUID && m_values.back().vt() == vbString)
            m_values.back() = Variant(GuidText(m_values.back().stringValue()));
        // A value that stands exactly for one the column takes becomes that one; the first the
        // destination would not store as it is refuses the record.
        if (i < m_checks.size() && m_checks[i])
            if (QString why = m_checks[i](m_values.back()); !why.isEmpty() && m_valuesRefusal.isEmpty()) {
                m_valuesRefusal = why;
                m_valuesRefusedColumn = int(i);
            }
    }
    return m_values;
}

QString Transfer::DatesCaveat() const
{
    bool dates = false;
    ado::Fields &fields = m_source->Fields();
    for (const ColumnPair &p : m_map)
        dates = dates || isDateColumn(fields.Item(Variant(int32_t(p.sourceField)))->Type());
    if (!dates)
        return {};
    QStringList caveats;
    for (const std::shared_ptr<ado::Connection> &c : {m_source->ActiveConnection(), m_destination})
        if (c && c->State() == ado::adStateOpen)
            if (const QString why = c->openDriver().datesCaveat(); !why.isEmpty() && !caveats.contains(why))
                caveats << why;
    return caveats.join(QStringLiteral("\n\n"));
}

void Transfer::failed(const ComError &e)
{
    m_lastError = e.description();
    m_lastHelpFile = e.helpFile();
    m_lastHelpContext = e.helpContext();
    m_refusedColumn = -1;
    m_lost = IsConnectionLost(e);
}

void Transfer::Start()
{
    if (m_map.empty())
        raiseError(vbErr::InvalidProcedureCall,
                   QStringLiteral("No source field is mapped to a destination column."));
    const int fieldCount = m_source->Fields().Count();
    for (const ColumnPair &p : m_map)
        if (p.sourceField < 0 || p.sourceField >= fieldCount)
            raiseError(vbErr::SubscriptOutOfRange,
                       QStringLiteral("The source has no field %1 for the column \"%2\".")
                           .arg(p.sourceField)
                           .arg(p.destination));
    if (m_records) {
        for (const ColumnPair &p : m_map)
            if (m_records->Fields().indexOf(p.destination) < 0)
                raiseError(
                    vbErr::SubscriptOutOfRange,
                    QStringLiteral("The table \"%1\" has no column \"%2\".").arg(m_table, p.destination));
        if (!m_source->BOF() || !m_source->EOF_())
            m_source->MoveFirst();
        return;
    }
    ado::Driver &d = m_destination->openDriver();
    QStringList columns;
    for (const ColumnPair &p : m_map)
        columns << ado::quoteIdentifier(d.dialect(), p.destination);
    // Described before the transaction opens: a failure would doom a PostgreSQL transaction.
    const std::vector<ado::ColumnInfo> described = describeColumns(d, DestinationName(), columns);
    if (d.supports(ado::FeatureTransactions)) {
        m_destination->BeginTrans();
        m_inTransaction = true;
        m_savepoints = d.supports(ado::FeatureSavepoints);
    }
    // Without savepoints a refused batch could leave part of itself behind, which the record-by-record
    // retry would then write twice: such a destination gets one record a statement.
    m_statementRows = m_savepoints ? std::clamp(kMostParameters / int(m_map.size()), 1, m_batchSize) : 1;
    m_checks = d.valueChecks(DestinationName(), columns);
    // Texts bound for bytes and dates become the values they stand for before the engine's own checks.
    // A time of day or a day alone bound for a column that is no date keeps its kind as text.
    if (!described.empty()) {
        m_checks.resize(m_map.size());
        ado::Fields &fields = m_source->Fields();
        for (std::size_t i = 0; i < m_map.size(); ++i) {
            const ado::ColumnInfo &column = described[i];
            const ado::DataTypeEnum from = fields.Item(Variant(int32_t(m_map[i].sourceField)))->Type();
            const bool dates = isDateColumn(column.type) && !column.anyType;
            const bool dayOrTime = !dates && (from == ado::adDBDate || from == ado::adDBTime);
            if (!dates && !dayOrTime && !isBytesColumn(column.type))
                continue;
            m_checks[i] = [column, name = columns.at(int(i)), from, dayOrTime,
                           engine = std::move(m_checks[i])](Variant &v) -> QString {
                if (QString why = TextForColumn(v, column, name); !why.isEmpty())
                    return why;
                if (dayOrTime && v.vt() == vbDate) {
                    // A day with a time of day (which a date column of SQLite may hold) stays whole.
                    const std::optional<int64_t> micros = v.dateMicros();
                    const bool wholeDay = micros && *micros % kMicrosPerDay == 0 && !v.dateOffset();
                    const QString text = from == ado::adDBTime ? ado::provider::timeOfDayText(v)
                                         : wholeDay            ? ado::provider::isoDateText(v, ado::adDBDate)
                                                               : QString();
                    if (!text.isEmpty())
                        v = Variant(text);
                }
                return engine ? engine(v) : QString();
            };
        }
    }
    if (m_savepoints && m_batchSize > 1)
        m_bulk = d.bulkAppender(DestinationName(), columns);
    // Rows may go to the engine while more are read only where reading them does not use the
    // destination's connection too.
    const bool apart = m_source->ActiveConnection() != m_destination;
    m_streaming = m_bulk && apart && m_bulk->streams();
    m_overlap = m_bulk && apart && !m_streaming && m_bulk->overlaps();
    if (m_bulk)
        m_bulk->setStreaming(m_streaming);
    if (!m_source->BOF() || !m_source->EOF_())
        m_source->MoveFirst();
}

bool Transfer::addRecord(const std::vector<Variant> &values)
{
    int column = -1; // the field being given its value
    try {
        m_records->AddNew();
        for (std::size_t i = 0; i < m_map.size(); ++i) {
            column = int(i);
            m_records->Fields().Item(m_map[i].destination)->setValue(values[i]);
        }
        column = -1;
        m_records->Update();
        return true;
    } catch (const ComError &e) {
        failed(e);
        m_refusedColumn = column;
        // The refused row must not stay half made; with nothing pending there is nothing to cancel.
        goPastAndClear(
            "with nothing pending there is nothing to cancel; the refused record is reported either way",
            [&] { m_records->CancelUpdate(); });
        return false;
    }
}

void Transfer::RequestStop()
{
    m_stopRequested = true;
    if (m_sending && m_destination)
        goPastAndClear(
            "a destination that cannot be interrupted ends its statement first; the export stops then",
            [&] { m_destination->openDriver().interrupt(); });
}

bool Transfer::undoable(const std::function<void()> &work)
{
    ado::Driver &d = m_destination->openDriver();
    const QString &savepoint = kSavepoint;
    bool opened = false;
    try {
        if (m_savepoints) {
            d.savepoint(savepoint);
            opened = true;
        }
        m_sending = true;
        work();
        m_sending = false;
        if (opened)
            d.releaseSavepoint(savepoint);
        return true;
    } catch (const ComError &e) {
        m_sending = false;
        failed(e);
        if (opened && !m_lost) {
            // Undoing to the savepoint also ends it.
            try {
                d.rollbackToSavepoint(savepoint);
            } catch (const ComError &undo) {
                // The savepoint cannot be reached: the transaction is lost, and the refusal says why.
                m_lastError += QStringLiteral("\n") + undo.description();
                m_lost = IsConnectionLost(undo);
            }
        }
        return false;
    }
}

bool Transfer::IsConnectionLost(const ComError &e)
{
    const auto *provider = dynamic_cast<const ado::ProviderError *>(&e);
    if (!provider)
        return false;
    // SQLSTATE class 08 is a connection exception; MySQL's and MariaDB's drivers tell a server gone
    // away (2006) or a connection lost during a statement (2013) by their own numbers.
    return provider->sqlState().startsWith(QLatin1String("08")) || provider->nativeError() == 2006 ||
           provider->nativeError() == 2013;
}

bool Transfer::insertRows(int rows, const std::vector<Variant> &values)
{
    if (m_records)
        return addRecord(values);
    return undoable([&] { m_destination->run(insertStatement(rows), values); });
}

bool Transfer::insertCurrent()
{
    const std::vector<Variant> &values = currentValues();
    if (!m_valuesRefusal.isEmpty()) {
        // A value the destination would change is refused here, as the engine refuses one it cannot
        // hold: the value, not the record, is to blame.
        m_lastError = m_valuesRefusal;
        m_lastHelpFile.clear();
        m_lastHelpContext = 0;
        m_refusedColumn = m_valuesRefusedColumn;
        m_lost = false;
        return false;
    }
    return insertRows(1, values);
}

bool Transfer::addPending(const std::vector<Variant> &values)
{
    // A record the destination would change goes on its own, where it is refused.
    if (!m_valuesRefusal.isEmpty())
        return false;
    if (m_pendingRows == 0) {
        m_pendingStart = m_source->Bookmark();
        m_pendingSince.start();
    }
    if (m_streaming && !m_batchOpen) {
        // The batch's savepoint comes before its first row, which may go to the engine at once.
        try {
            m_destination->openDriver().savepoint(kSavepoint);
        } catch (const ComError &e) {
            failed(e);
            return false;
        }
        m_batchOpen = true;
    }
    if (m_bulk) {
        try {
            if (!m_bulk->add(values.data()))
                return false;
        } catch (const ComError &e) {
            // A streaming batch that could not go on (its connection lost): it goes again from its start.
            m_bulk->discard();
            batchRefused(e);
            batchDone(false, m_pendingStart, m_pendingRows);
            m_pending.clear();
            m_pendingRows = 0;
            return false;
        }
    } else {
        m_pending.insert(m_pending.end(), values.begin(), values.end());
    }
    ++m_pendingRows;
    return true;
}

bool Transfer::flushBulk()
{
    try {
        if (!m_batchOpen) {
            m_destination->openDriver().savepoint(kSavepoint);
            m_batchOpen = true;
        }
        m_sending = true;
        m_bulk->flush();
        m_sending = false;
        closeBatch(true);
        return true;
    } catch (const ComError &e) {
        m_bulk->discard();
        batchRefused(e);
        return false;
    }
}

void Transfer::batchRefused(const ComError &e)
{
    m_sending = false;
    failed(e);
    if (m_lost) {
        m_batchOpen = false;
        return;
    }
    try {
        closeBatch(false);
    } catch (const ComError &undo) {
        // The savepoint cannot be reached: the transaction is lost, and the refusal says why.
        m_lastError += QStringLiteral("\n") + undo.description();
        m_lost = IsConnectionLost(undo);
    }
}

void Transfer::closeBatch(bool keep)
{
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    ado::Driver &d = m_destination->openDriver();
    // Undoing to the savepoint also ends it.
    if (keep)
        d.releaseSavepoint(kSavepoint);
    else
        d.rollbackToSavepoint(kSavepoint);
}

void Transfer::flushPending()
{
    if (m_pendingRows == 0)
        return;
    if (m_overlap) {
        sendOverlapped();
        return;
    }
    const bool sent = m_bulk ? flushBulk() : insertRows(m_pendingRows, m_pending);
    batchDone(sent, m_pendingStart, m_pendingRows);
    m_pending.clear();
    m_pendingRows = 0;
}

void Transfer::batchDone(bool sent, const Variant &start, int rows)
{
    if (sent) {
        m_copied += rows;
        if (m_goodRows > 0) {
            m_goodRows = std::max(0, m_goodRows - rows);
            if (m_goodRows == 0)
                m_oneByOne = 1;
        }
    } else if (m_lost || m_stopRequested) {
        // No record is to blame: the whole batch goes again once the connection is back or the export
        // goes on.
        m_source->setBookmark(start);
        if (m_bulk)
            m_bulk->discard();
    } else {
        // Refused: the same records one by one, to tell which one; where the engine named the record,
        // those before it go again as a batch.
        m_source->setBookmark(start);
        const int refused = m_bulk ? m_bulk->refusedRow() : 0;
        m_goodRows = 0;
        if (refused > 1 && refused <= rows)
            m_goodRows = refused - 1;
        else
            m_oneByOne = refused == 1 ? 1 : rows;
    }
}

void Transfer::sendOverlapped()
{
    // The batch before is stored first: refused, it goes again from its first record, and so does this
    // one, which was read after it.
    if (!settleInflight())
        return;
    try {
        m_destination->openDriver().savepoint(kSavepoint);
        m_batchOpen = true;
        m_bulk->send();
    } catch (const ComError &e) {
        failed(e);
        m_bulk->discard();
        goPastAndClear("the refusal of the batch's start is what the user is told",
                       [&] { closeBatch(false); });
        m_batchOpen = false;
        batchDone(false, m_pendingStart, m_pendingRows);
        m_pending.clear();
        m_pendingRows = 0;
        return;
    }
    m_inflight = true;
    m_sending = true; // what a Stop interrupts
    m_inflightStart = m_pendingStart;
    m_inflightRows = m_pendingRows;
    m_pending.clear();
    m_pendingRows = 0;
}

bool Transfer::settleInflight()
{
    if (!m_inflight)
        return true;
    m_inflight = false;
    bool stored = false;
    try {
        m_bulk->settle();
        m_sending = false;
        closeBatch(true);
        stored = true;
    } catch (const ComError &e) {
        batchRefused(e);
    }
    if (!stored) {
        // What was read after it is read again after it.
        m_bulk->discard();
        m_pending.clear();
        m_pendingRows = 0;
    }
    batchDone(stored, m_inflightStart, m_inflightRows);
    return stored;
}

void Transfer::dropPending()
{
    if (m_bulk) {
        // What a streaming batch sent already goes with its savepoint.
        m_bulk->discard();
        goPastAndClear("a batch whose savepoint is gone goes with the rollback the caller makes next",
                       [&] { closeBatch(false); });
        m_batchOpen = false;
    }
    if (m_pendingRows == 0)
        return;
    m_source->setBookmark(m_pendingStart);
    m_pending.clear();
    m_pendingRows = 0;
}

Transfer::Outcome Transfer::Run(const std::function<bool()> &interrupted)
{
    m_lost = false;
    m_stopRequested = false;
    for (;;) {
        if (m_lost) {
            settleInflight();
            return Outcome::ConnectionLost;
        }
        if (m_stopRequested) {
            settleInflight();
            dropPending();
            return Outcome::Interrupted;
        }
        if (m_source->EOF_()) {
            if (m_pendingRows == 0) {
                if (!settleInflight())
                    continue;
                return Outcome::Done;
            }
            flushPending();
            continue;
        }
        // A batch may be on its way here: what the caller runs on the destination waits for it.
        // Records gathered when it answers true are stored first (a Stop asked meanwhile drops them).
        if (interrupted && interrupted()) {
            if (m_stopRequested) {
                settleInflight();
                dropPending();
                return Outcome::Interrupted;
            }
            flushPending();
            settleInflight();
            return m_lost ? Outcome::ConnectionLost : Outcome::Interrupted;
        }
        if (m_oneByOne > 0 && !settleInflight())
            continue; // the batch in flight was refused: its records go first
        if (m_oneByOne > 0) {
            for (int n = 0; n < m_batchSize && m_oneByOne > 0 && !m_source->EOF_(); ++n) {
                if (m_stopRequested)
                    break;
                if (insertCurrent()) {
                    ++m_copied;
                } else if (m_lost) {
                    return Outcome::ConnectionLost; // the source stands on the record not sent
                } else if (m_stopRequested) {
                    return Outcome::Interrupted; // stopped, not refused: the source stands on it
                } else {
                    ++m_bad;
                    if (!m_skipAll)
                        return Outcome::BadRecord; // the source stands on the refused record
                }
                --m_oneByOne;
                m_source->MoveNext();
            }
            continue;
        }
        bool alone = false;
        for (int n = 0; n < m_batchSize && !m_source->EOF_(); ++n) {
            if (!addPending(currentValues())) {
                alone = true;
                break;
            }
            m_source->MoveNext();
            if (!m_bulk && m_pendingRows >= m_statementRows)
                break;
            if (m_goodRows > 0 && m_pendingRows >= m_goodRows)
                break;
        }
        // A record the bulk path cannot take among those before a refused one: the refused one is found
        // again in a later batch.
        if (alone)
            m_goodRows = 0;
        if (alone || !m_bulk || (m_goodRows > 0 && m_pendingRows >= m_goodRows) || m_bulk->full() ||
            m_pendingRows >= (m_streaming ? kStreamingRows : kBulkRows) ||
            m_pendingSince.elapsed() >= (m_streaming ? kStreamingMilliseconds : kBulkMilliseconds))
            flushPending();
        if (alone && m_oneByOne == 0)
            m_oneByOne = 1;
    }
}

void Transfer::Resolve(ErrorAction action)
{
    switch (action) {
    case Retry:
        --m_bad; // counted again should it be refused again
        break;
    case SkipAll:
        m_skipAll = true;
        [[fallthrough]];
    case SkipRecord:
        m_source->MoveNext();
        if (m_oneByOne > 0)
            --m_oneByOne;
        break;
    }
}

void Transfer::Commit()
{
    if (!m_inTransaction)
        return;
    m_destination->CommitTrans();
    m_inTransaction = false;
}

void Transfer::Rollback()
{
    if (!m_inTransaction) {
        // Nothing can take back what such a destination was given: saying so beats a quiet "cancelled".
        if (m_copied > 0)
            raiseError(
                vbErr::InvalidProcedureCall,
                QStringLiteral("%1 has no transactions: the records copied stay.").arg(DestinationName()));
        return;
    }
    m_inTransaction = false;
    try {
        m_destination->RollbackTrans();
    } catch (const ComError &e) {
        if (!IsConnectionLost(e))
            throw;
        noteGonePast(
            "a server that lost the connection keeps nothing of a transaction that was never committed", e);
    }
}

} // namespace ExportCore
