#pragma once
// The export's transfer, apart from its window: the records of a source recordset are appended to a
// table of a destination connection through a column map (destination column names and source field
// indexes), in one transaction that ends in commit or rollback. Records go in batches: through the
// engine's bulk path where it has one (PostgreSQL's COPY; a batch grows until it holds enough rows or
// its records took long enough to read), else as multi-row INSERTs. A refused batch is done again record
// by record, so a refused record is reported at that record and never undoes the ones before it (each
// batch or record stands in a savepoint where the engine has them: a failed statement in PostgreSQL would
// otherwise doom the whole transaction). A destination without transactions (a text folder) is written
// without one, a record a statement. A table held in memory (a scratch table of the scribbling-block)
// takes the records as new rows of its recordset, one at a time and without a transaction.

#include "Variant.h"

class ComError;

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ado {
struct ColumnInfo;
class BulkAppender;
class Connection;
class Recordset;
} // namespace ado

namespace ExportCore {

// A GUID is read as ADO shows one, "{A0EEBC99-...}"; the engines that keep it as text, and the key
// values other tables hold of it, have the form the engines write: lower case, without braces.
QString GuidText(const QString &shown);

// A text on its way into a column of bytes or dates (a table pasted from the clipboard, a text file, a
// text column of another table) made the value it stands for, so that every engine stores the same:
// "\x" and hex digits the bytes they spell, any other text its own bytes; a date or time as the
// program reads it (the user's locale, or ISO with an offset), refused where it gives digits past the
// microsecond or the column would drop a part of it. A text the program reads as no date goes as it
// stands, for the engine to read by its own forms or refuse. Gives why the text cannot be stored, or an
// empty text; other values pass.
QString TextForColumn(Variant &v, const ado::ColumnInfo &column, const QString &name);

struct ColumnPair
{
    QString destination; // the destination column's name
    int sourceField;     // the source field's index, from 0
};

// A table as the transfer's statements name it on that connection: schema (where given) and table
// quoted, quote characters doubled.
QString TableName(ado::Connection &connection, const QString &schema, const QString &table);
// Drops a table that an export made and that is to go again (its export rolled back or failed before its
// first record). Raises what the engine raises.
void DropTable(ado::Connection &connection, const QString &schema, const QString &table);

// What happens to a refused record: tried again (after the user fixed the source), skipped, or skipped
// with every later refused record.
enum ErrorAction { Retry = 0, SkipRecord = 1, SkipAll = 2 };

class Transfer
{
public:
    // `schema` may be empty (the connection's default). `batchSize`: the records between two questions
    // to Run's `interrupted`, and at most as many a statement where a batch is an INSERT; with 1 every
    // record is a statement of its own.
    Transfer(std::shared_ptr<ado::Recordset> source, std::shared_ptr<ado::Connection> destination,
             const QString &schema, const QString &table, std::vector<ColumnPair> map, int batchSize = 200);
    // Into the records of a table that has no connection; `table` names it in messages.
    Transfer(std::shared_ptr<ado::Recordset> source, std::shared_ptr<ado::Recordset> destination,
             const QString &table, std::vector<ColumnPair> map);
    ~Transfer();

    // The destination as statements name it: schema and table quoted, quote characters doubled.
    QString DestinationName() const;

    // Opens the transaction and moves the source to its first record. Raises when the destination
    // cannot be written (no mapped column, a source field that does not exist).
    void Start();

    // ConnectionLost: the destination's connection is gone (a record is not to blame); the source stands
    // on the first record not copied, and Run tries again from there.
    enum class Outcome { Done, BadRecord, Interrupted, ConnectionLost };
    // Copies records until the source ends, a record is refused (unless every bad record is skipped), the
    // destination's connection is lost or `interrupted` answers true; it is asked every `batchSize`
    // records, while a batch may be on its way to the destination: what it runs (the other windows, as
    // the event loop turns) may use the destination's connection, and then waits for the rows on their
    // way to be stored. Records read when it answers true are stored before Run returns (those of a
    // batch the destination refuses go one by one in the next Run).
    Outcome Run(const std::function<bool()> &interrupted = {});
    // After a refused record: what to do with it; Run goes on from there.
    void Resolve(ErrorAction action);
    // Asked while Run waits for the destination (from the event loop it turns): Run ends as soon as it
    // can with Interrupted, what the destination is busy with stopped where the engine can stop it; the
    // records not stored are read again by the next Run.
    void RequestStop();
    // True for a failure that tells of a lost connection rather than of a refused value.
    static bool IsConnectionLost(const ComError &e);

    // Ends the transaction. A commit the destination refuses raises and leaves the transaction open, so
    // the user can still roll back.
    void Commit();
    // Raises when records were written to a destination without a transaction: they stay.
    void Rollback();

    bool InTransaction() const { return m_inTransaction; }
    int Copied() const { return m_copied; }
    int BadRecords() const { return m_bad; }
    // The refusal of the last bad record, or the failure of a lost connection, with the help the
    // failure names (none for a refusal of the transfer's own).
    const QString &LastError() const { return m_lastError; }
    const QString &LastHelpFile() const { return m_lastHelpFile; }
    int LastHelpContext() const { return m_lastHelpContext; }
    // The pair of the map whose value the last bad record's destination column could not take; -1
    // when the record was refused as a whole (by the engine's statement, its keys, its constraints).
    int RefusedColumn() const { return m_refusedColumn; }
    const std::vector<ColumnPair> &Map() const { return m_map; }
    // Why dates and times the map copies may arrive as other instants (a session whose zone's summer time
    // this computer has no rules of, at the source or the destination); empty where none may.
    QString DatesCaveat() const;

private:
    QString insertStatement(int rows) const;
    // The current record's values in the map's order, as the destination's checks make them (valid until
    // the next call), and why the destination would not store one of them as it is (m_valuesRefusal).
    const std::vector<Variant> &currentValues();
    // The refusal of a failure the destination reported.
    void failed(const ComError &e);
    // Runs `work` in a savepoint of its own where the engine has them; false when refused, with nothing
    // of it left.
    bool undoable(const std::function<void()> &work);
    // `rows` records in one statement, their values one after another; false when refused.
    bool insertRows(int rows, const std::vector<Variant> &values);
    // The current record alone; false when refused.
    bool insertCurrent();
    bool addRecord(const std::vector<Variant> &values);
    // The batch being gathered, given the current record's values: false when it must go on its own.
    bool addPending(const std::vector<Variant> &values);
    // Sends the batch; a refused one is read again, record by record.
    void flushPending();
    bool flushBulk();
    // Ends the bulk batch's savepoint: released, or rolled back to with all the batch sent.
    void closeBatch(bool keep);
    // A bulk batch refused or lost: why, and its savepoint rolled back to where the connection holds.
    void batchRefused(const ComError &e);
    // After a batch starting at `start` of `rows` records was stored or refused: the count, or the
    // source back at its start to go again (one by one where a record was refused).
    void batchDone(bool sent, const Variant &start, int rows);
    // Sends the batch to be stored aside while the next is read, once the one before is stored.
    void sendOverlapped();
    // Waits for the batch in flight; false when it was refused (the source is back at its start).
    bool settleInflight();
    void dropPending();

    std::shared_ptr<ado::Recordset> m_source;
    std::shared_ptr<ado::Connection> m_destination;
    std::shared_ptr<ado::Recordset> m_records; // the destination when it has no connection
    QString m_schema;
    QString m_table;
    std::vector<ColumnPair> m_map;
    std::vector<Variant> m_values;
    int m_batchSize;
    int m_statementRows = 1; // records an INSERT
    std::unique_ptr<ado::BulkAppender> m_bulk;
    std::vector<std::function<QString(Variant &)>> m_checks; // per mapped column, where the engine has
    QString m_valuesRefusal;                                 // of the current values
    int m_valuesRefusedColumn = -1;
    // The batch gathered and not yet sent: its first record and how long it has been gathered.
    std::vector<Variant> m_pending;
    int m_pendingRows = 0;
    Variant m_pendingStart;
    QElapsedTimer m_pendingSince;
    // Records still to go one a statement: those of a refused batch, or one the bulk path cannot take.
    int m_oneByOne = 0;
    // After a bulk batch refused at a known record: the records before it, sent again as a batch, after
    // which the refused one goes on its own.
    int m_goodRows = 0;
    bool m_inTransaction = false;
    bool m_savepoints = false;
    bool m_skipAll = false;
    bool m_lost = false;      // the last statement failed for a lost connection
    bool m_batchOpen = false; // the bulk batch's savepoint is open
    bool m_stopRequested = false;
    bool m_sending = false;   // a statement or batch is with the destination
    bool m_streaming = false; // the bulk batch goes to the engine while it is read
    bool m_overlap = false;   // a bulk batch is stored aside while the next is read
    bool m_inflight = false;  // the batch sent and not yet settled
    Variant m_inflightStart;
    int m_inflightRows = 0;
    int m_copied = 0;
    int m_bad = 0;
    QString m_lastError;
    QString m_lastHelpFile;
    int m_lastHelpContext = 0;
    int m_refusedColumn = -1;
};

} // namespace ExportCore
