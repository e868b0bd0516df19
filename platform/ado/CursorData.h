#pragma once
// The rows behind a recordset and its clones: the keys of a keyset cursor with a bounded cache of row
// values, or the rows of a client cursor. Row numbers index these in fetch order and never change, so
// they serve as bookmarks shared by every clone. Keys, cached rows and client rows are all kept in
// compact form (RowStore, KeyStore); Variants are made only when a value is read.

#include "ComError.h"
#include "Driver.h"
#include "RowStore.h"

#include <QElapsedTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace ado {

class Connection;

// A row as kept: in a client cursor's rows or in a window of a keyset's cache. `store` is null for a
// row that was deleted by someone else since its key was read.
struct RowRef
{
    const RowStore *store = nullptr;
    uint32_t index = 0;

    bool gone() const { return !store; }
    Slot slot(int column) const { return store->slot(index, column); }
    Variant raw(int column) const { return store->value(index, column); }
    std::vector<Variant> values() const { return store ? store->row(index) : std::vector<Variant>(); }
};

// The rows of a keyset cursor read so far, in the windows they were read in; oldest windows go first,
// and their memory serves the next window.
class RowCache
{
public:
    struct Window
    {
        RowStore rows;
        std::vector<uint32_t> rowNumbers; // ascending
        std::vector<uint32_t> places;     // the row in `rows` of each row number, or kGone
    };
    static constexpr uint32_t kGone = UINT32_MAX;

    std::optional<RowRef> find(uint32_t rowNumber) const;
    bool contains(uint32_t rowNumber) const { return rowNumber < m_held.size() && m_held[rowNumber]; }
    // A window to fill with about `rows` rows: append them to `rows`, list each row number with `add`,
    // then `commit`. Windows read longest ago make room first.
    Window &open(int columns, size_t rows);
    void add(Window &w, uint32_t rowNumber, uint32_t place);
    void commit(Window &w);
    void forget(uint32_t rowNumber);
    void clear();
    size_t rows() const { return m_rows; }
    void setLimit(size_t rows) { m_limit = rows; }

private:
    void hold(uint32_t rowNumber, bool held);

    std::deque<std::unique_ptr<Window>> m_windows;
    // Row numbers some window holds; cleared when any window holding one goes, which at worst reads
    // that row again.
    std::vector<bool> m_held;
    size_t m_rows = 0;
    size_t m_limit = 4096;
    mutable size_t m_lastHit = 0;
};

// Rows of the base table read by one statement: the row numbers of this cursor's rows among them, in the
// statement's order, each with the values the statement read.
struct SelectedRows
{
    std::vector<uint32_t> rowNumbers;
    RowStore values; // row i holds the values of rowNumbers[i]
};

struct CursorData
{
    std::shared_ptr<Connection> connection; // null for a fabricated recordset
    Driver *driver = nullptr;
    std::shared_ptr<Driver> driverRef; // a closed connection's driver stays until its recordsets go
    std::vector<ColumnInfo> columns;
    std::vector<int> attributes;

    bool keyset = false;
    bool stored = false;    // client rows hold raw stored values (false: fabricated, typed values)
    bool updatable = false; // the rows can be found again in one base table
    TableKey key;
    QString catalog; // the base table
    QString table;
    QString tableSql;   // the base table as DML names it
    QString selectList; // to read rows again by key
    QString from;
    QString condition;           // the source's own WHERE condition, empty when it has none
    std::vector<Variant> params; // the values bound to the source's parameters
    std::vector<int> keyFields;  // client cursors: the field of each key column

    // Keyset storage: one key per row number.
    KeyStore keys;
    // Client storage.
    RowStore rows;
    std::vector<bool> deleted;
    // Order of the rows not deleted, once a row was deleted; the identity before that.
    std::optional<std::vector<uint32_t>> live;
    // The live-order position of every deletion, in order, so that clones can keep their place; a row
    // that came back (room the count marked to spare, filled after all) is kept as -1 - its position.
    std::vector<int64_t> deletedPositions;

    // MoveLast while the keys still arrive: the last keys are read from the end (`tailSql`, the source's
    // order turned round, without its LIMIT) and take the last row numbers of the count `countSql` gives;
    // the keys from the start fill the rows before them until the two meet. Empty where the engine or the
    // source does not allow it.
    QString countSql;
    QString tailSql;
    // Where the key is one whole number and the source has no condition of its own: the span of the key
    // (`SELECT (SELECT MIN(k) ...), (SELECT MAX(k) ...)`), which the engine answers from the key's index.
    // No more rows than the span can be there, so the keys from the end take the last row numbers of the
    // span at once, and the count follows from another connection (`CountAside`); the rows the span holds
    // to spare become deleted rows when it arrives. Empty where it does not apply.
    QString spanSql;
    struct Tail
    {
        uint32_t front = 0;     // the next row number the fetch from the start fills
        uint32_t start = 0;     // the first row number of the keys read from the end
        uint32_t end = 0;       // past the last of them (rows added after them follow)
        uint32_t fillEnd = 0;   // rows from here to `start` are room the count showed to spare (deleted)
        bool refilling = false; // the two did not meet: the fetch reads the rows from `front` on again
    };
    std::optional<Tail> tail;
    // The count running on another connection while the rows from the end are shown.
    struct CountAside;
    std::shared_ptr<CountAside> countAside;

    // Keyset row cache.
    RowCache cache;
    uint64_t cacheGeneration = 0; // changes whenever a cached row may have moved or gone
    int window = 200;

    // The statement still delivering keys or rows; null when all are there.
    std::unique_ptr<DriverResult> fetch;
    // An order or filter of the user's with whole-number keys comes in two statements
    // (Recordset::openCursor): the keys of the first screen by the key statement limited to `firstKeys`,
    // which the engine answers with a sort that keeps only those or a scan that stops once it has found
    // them, then the whole statement `restSql`, whose keys the first one
    // brought already are not taken again (`firstKeysSeen`, or the first `firstRows` when one of them
    // was no whole number). While `restHeld`, the whole statement waits once the first keys are in
    // (`restWaiting`), so that the first screen is read and painted before its sort holds the
    // connection; whoever needs more keys than the first statement gives starts it (`fetchTheRest`).
    QString restSql;
    size_t firstKeys = 0;
    size_t firstRows = 0;
    // Where the first screen's statement reads each row's values with its key (the select list, then
    // the key columns, as a read by keys does), the column of its first key; its rows go into the row
    // cache as they arrive, so the first screen is not read again by its keys. 0 otherwise.
    int fetchKeyAt = 0;
    bool firstKeysEnded = false;
    bool firstKeysUnsure = false;
    bool restHeld = false;
    std::unordered_set<int64_t> firstKeysSeen;
    // Whole-number keys of records added through this keyset while `fetch` still delivers keys: a
    // statement that scans rather than sorts may come to them too, and they are not taken twice.
    std::unordered_set<int64_t> keysAddedMeanwhile;
    bool asyncFetch = false; // an adAsyncFetch run whose FetchComplete is still due
    bool fetchCancelled = false;
    std::optional<ComError> fetchError;
    // A forward-only, read-only client cursor lets go of the rows it has passed; `statement` runs again
    // from the start when one of them is wanted after all.
    bool releasePassed = false;
    QString statement;
    // A long operation on these rows (LongOperation) is going on: calls that would change them wait, and
    // Cancel asks it to stop; `worker` is the other connection it reads through, if any.
    int busy = 0;
    std::atomic<bool> cancelRequested = false;
    std::mutex workerMutex;
    Driver *worker = nullptr;

    CursorData();
    ~CursorData();

    size_t size() const { return keyset ? keys.size() : rows.size(); }
    bool fetchDone() const { return !fetch; }
    size_t liveCount() const { return live ? live->size() : size(); }
    uint32_t liveAt(size_t i) const { return live ? (*live)[i] : uint32_t(i); }

    // Reads up to n more keys or rows; returns how many arrived. Raises on an engine error.
    size_t fetchMore(size_t n);
    // The same, stopping once `clock` has passed `budget` milliseconds (a filter's keys may come far
    // apart) or where the whole statement waits (`restWaiting` while `restHeld`); a negative budget
    // keeps no time and begins the whole statement where it is wanted (not in a call that brought keys
    // of the first statement: the caller asks again).
    size_t fetchMore(size_t n, const QElapsedTimer &clock, qint64 budget);
    // Whether the whole statement of an order or filter waits to begin after the first screen's keys.
    bool restWaiting() const { return firstKeysEnded && !restSql.isEmpty(); }
    // Whether the whole statement of an order or filter is still to begin, the first screen's keys in or
    // coming.
    bool restToBegin() const { return !restSql.isEmpty(); }
    // Begins the whole statement after the first screen's keys (`restSql`); the first screen's
    // statement ends there, its keys not yet read coming with the whole one.
    void fetchTheRest();
    // How many keys a read that wants `wanted` more asks the fetch for: a good many at once, but only
    // those wanted while the first screen's statement still stands for the whole one.
    size_t keysToAsk(size_t wanted) const;
    // Stops the statement still delivering keys or rows; what has arrived stays.
    void endFetch();
    // Whether the key of a row has arrived (it has, but between the keys from the start and those read
    // from the end).
    bool keyKnown(uint32_t rowNumber) const
    {
        return !tail || rowNumber < tail->front || rowNumber >= tail->fillEnd;
    }
    // How many keys or rows the fetch from the start has delivered.
    size_t arrived() const { return tail ? tail->front : size(); }
    // Reads the last `n` keys from the end while the fetch goes on; false where that cannot be done or
    // gains nothing (few keys left), and the caller fetches the rest instead. Raises on an engine error.
    // `countLater`: where the key's span allows, the rows are counted on another connection meanwhile
    // and `takeCount` places the count once it is there; otherwise they are counted first, the event
    // loop running while the engine counts.
    bool readTail(size_t n, bool countLater = false);
    // Whether a count runs aside for the keys read from the end.
    bool countRunning() const { return bool(countAside); }
    // Once the count from another connection is there: the room the span held to spare becomes deleted
    // rows, so that every position is exact from now on. Returns whether it arrived (and the count is
    // no longer running); an error of the other connection goes to `error`, the positions then staying
    // as the span made them until the fetch meets the keys from the end.
    bool takeCount(std::optional<ComError> &error);
    // Stops a count running aside; nobody waits for it.
    void dropCount();
    // Fetches until the key of a row has arrived (or the fetch ends).
    void fetchKeyOf(uint32_t rowNumber);
    // The stored values of a row; loads it, and the rows after it in `order`, when not cached.
    RowRef row(uint32_t rowNumber, const std::vector<uint32_t> *order = nullptr, int64_t orderPosition = -1);
    // Makes sure the given rows are cached, reading those that are not in as few statements as it can.
    void prefetch(const std::vector<uint32_t> &rowNumbers);
    // The value of a stored slot as its column's type gives it.
    Variant typedValue(const Slot &slot, int column) const
    {
        if (!connection)
            return slot.toVariant();
        return driver->fromSlot(slot, columns[size_t(column)]);
    }
    void forget(uint32_t rowNumber);
    void forgetAll();
    // The values of a row read straight from the database; empty when it is gone.
    std::vector<Variant> reread(uint32_t rowNumber);
    // The key values of a row, in key column order.
    std::vector<Variant> keyOf(uint32_t rowNumber);
    // The key's columns with these values, as a statement about the row names them.
    std::vector<RecordField> recordKey(const std::vector<Variant> &keyValues) const;
    // SQL condition on the key with its values, for reading a row again.
    QString keyCondition(const std::vector<Variant> &keyValues, std::vector<Variant> &params) const;
    QStringList keyColumnNames() const;
    void markDeleted(uint32_t rowNumber);
    uint32_t append(); // a new row number at the end (live order included)
    // Client cursors: starts the statement again when a row it let go of is wanted.
    void restoreReleased(uint32_t rowNumber);
    // Appends the fetch statement's current row as the keyset's next key.
    void appendKey(const DriverResult &result);
    // Keysets: reads the column expressions `values` of the base table's rows that meet `where` (with its
    // bound values; the source's own condition too), in the order `order` gives, and finds this cursor's
    // rows among them; rows of others are passed over. Raises what the engine raises.
    // `through` is the connection that runs the statement (a second one on another thread), by default
    // the cursor's own.
    SelectedRows selectRows(const QStringList &values, const QString &where,
                            const std::vector<Variant> &whereValues, const QString &order,
                            Driver *through = nullptr);

private:
    void load(const std::vector<uint32_t> &rowNumbers);
    void loadRange(const std::vector<uint32_t> &rowNumbers);
    void loadList(const std::vector<uint32_t> &rowNumbers);
    // Rows whose single key is Null (SQLite lets a key hold one): no IN list finds them.
    void loadNullKeys(const std::vector<uint32_t> &rowNumbers);
    // A key value as the engine compares it exactly (Driver::exactKeyValue), and its marker.
    Variant keyParam(const Variant &stored, int keyColumn) const;
    QString keyMarker(int keyColumn) const;
    // The description of a key column among the fields; type adEmpty where the source does not read it.
    const ColumnInfo &keyColumnInfo(int keyColumn) const;
    QString keyListSql() const;
    bool rerun(const std::unique_ptr<DriverResult> &statement, const std::vector<Variant> &params);
    // The key the fetch statement (or another key statement) stands on; false for a row without one.
    bool currentKey(const DriverResult &result, std::vector<Variant> &key, int at = 0) const;
    // The fetch from the start met the keys read from the end: one run of row numbers from here on.
    void joinTail();
    // Rows from `from` to `to` are deleted rows now, in every clone too.
    void markGone(uint32_t from, uint32_t to);
    // Counts on another connection on a thread of the application's pool.
    void startCountAside();
    // Rows the fetch from the start brings into room the count had marked to spare: alive again.
    void revive(uint32_t rowNumber);
    enum class TailStep { Placed, Skipped, Met, Past };
    // The fetch statement's current key while keys from the end are there: placed before them, met
    // them, skipped (no key), or past them (appended as usual).
    TailStep placeBeforeTail();

    // Statements prepared once per cursor and run again with other values.
    std::unique_ptr<DriverResult> m_rangeStatement;
    std::unique_ptr<DriverResult> m_listStatement;
    std::unique_ptr<DriverResult> m_rereadStatement;
    int m_listSize = 0;
    // Forward reading grows the window while it goes on.
    int64_t m_nextSequential = -1;
    int m_readAhead = 0;
};

bool variantToInt64(const Variant &v, int64_t &out);

} // namespace ado
