#include "ExportTransfer.h"

#include "ComError.h"
#include "Connection.h"
#include "Driver.h"
#include "Field.h"
#include "Recordset.h"

namespace ExportCore {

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

Transfer::~Transfer() = default;

QString Transfer::DestinationName() const
{
    if (m_records)
        return m_table;
    const ado::DialectFacts &d = m_destination->openDriver().dialect();
    const QString table = ado::quoteIdentifier(d, m_table);
    return m_schema.isEmpty() ? table : ado::quoteIdentifier(d, m_schema) + u'.' + table;
}

QString Transfer::insertStatement(int rows) const
{
    const ado::DialectFacts &d = m_destination->openDriver().dialect();
    QStringList columns;
    for (const ColumnPair &p : m_map)
        columns << ado::quoteIdentifier(d, p.destination);
    const QString row =
        u'(' + QStringList(QList<QString>(m_map.size(), QStringLiteral("?"))).join(u',') + u')';
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(DestinationName(), columns.join(u','), QStringList(QList<QString>(rows, row)).join(u','));
}

std::vector<Variant> Transfer::currentValues() const
{
    std::vector<Variant> values;
    values.reserve(m_map.size());
    ado::Fields &fields = m_source->Fields();
    for (const ColumnPair &p : m_map)
        values.push_back(fields.Item(Variant(int32_t(p.sourceField)))->Value());
    return values;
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
    if (d.supports(ado::FeatureTransactions)) {
        m_destination->BeginTrans();
        m_inTransaction = true;
        m_savepoints = d.supports(ado::FeatureSavepoints);
    }
    // Without savepoints a refused batch could leave part of itself behind, which the record-by-record
    // retry would then write twice: such a destination gets one record a statement.
    if (!m_savepoints)
        m_batchSize = 1;
    if (!m_source->BOF() || !m_source->EOF_())
        m_source->MoveFirst();
}

bool Transfer::addRecord(const std::vector<Variant> &values)
{
    try {
        m_records->AddNew();
        for (std::size_t i = 0; i < m_map.size(); ++i)
            m_records->Fields().Item(m_map[i].destination)->setValue(values[i]);
        m_records->Update();
        return true;
    } catch (const ComError &e) {
        m_lastError = e.description();
        // The refused row must not stay half made; with nothing pending there is nothing to cancel.
        resumeNext([&] { m_records->CancelUpdate(); });
        Err().Clear();
        return false;
    }
}

bool Transfer::insert(int rows, const std::vector<Variant> &values)
{
    if (m_records)
        return addRecord(values);
    ado::Driver &d = m_destination->openDriver();
    const QString savepoint = QStringLiteral("export_record");
    try {
        if (m_savepoints)
            d.savepoint(savepoint);
        m_destination->run(insertStatement(rows), values);
        if (m_savepoints)
            d.releaseSavepoint(savepoint);
        return true;
    } catch (const ComError &e) {
        m_lastError = e.description();
        if (m_savepoints) {
            try {
                d.rollbackToSavepoint(savepoint);
                d.releaseSavepoint(savepoint);
            } catch (const ComError &undo) {
                // The savepoint cannot be reached: the transaction is lost, and the refusal says why.
                m_lastError += QStringLiteral("\n") + undo.description();
            }
        }
        return false;
    }
}

Transfer::Outcome Transfer::Run(const std::function<bool()> &interrupted)
{
    while (!m_source->EOF_()) {
        if (interrupted && interrupted())
            return Outcome::Interrupted;
        // A batch: the next records' values, the source moved past them.
        const Variant start = m_source->Bookmark();
        std::vector<Variant> values;
        int rows = 0;
        for (; rows < m_batchSize && !m_source->EOF_(); ++rows, m_source->MoveNext()) {
            const std::vector<Variant> row = currentValues();
            values.insert(values.end(), row.begin(), row.end());
        }
        if (insert(rows, values)) {
            m_copied += rows;
            continue;
        }
        // Refused: the same records one by one, to tell which one.
        m_source->setBookmark(start);
        for (int i = 0; i < rows; ++i) {
            if (insert(1, currentValues())) {
                ++m_copied;
            } else {
                ++m_bad;
                if (!m_skipAll)
                    return Outcome::BadRecord; // the source stands on the refused record
            }
            m_source->MoveNext();
        }
    }
    return Outcome::Done;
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
    m_destination->RollbackTrans();
}

} // namespace ExportCore
