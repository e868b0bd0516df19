#pragma once
// The rows behind a recordset and its clones: the keys of a keyset cursor with a bounded cache of row
// values, or the rows of a client cursor. Row numbers index these in fetch order and never change, so
// they serve as bookmarks shared by every clone.

#include "ComError.h"
#include "Driver.h"

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ado {

class Connection;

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
    std::vector<int> keyFields; // client cursors: the field of each key column

    // Keyset storage: one entry per row number.
    std::vector<int64_t> rowIds;
    std::vector<std::vector<Variant>> keyTuples;
    // Client storage.
    std::vector<std::vector<Variant>> rows;
    std::vector<bool> deleted;
    // Order of the rows not deleted, once a row was deleted; the identity before that.
    std::optional<std::vector<uint32_t>> live;
    // The live-order position of every deletion, in order, so that clones can keep their place.
    std::vector<int64_t> deletedPositions;

    // Keyset row cache, oldest first out.
    std::unordered_map<uint32_t, std::vector<Variant>> cache;
    std::deque<uint32_t> cacheOrder;
    size_t cacheLimit = 4096;
    uint64_t cacheGeneration = 0; // changes whenever a cached row may have moved or gone
    int window = 200;

    // The statement still delivering keys or rows; null when all are there.
    std::unique_ptr<DriverResult> fetch;
    bool asyncFetch = false; // an adAsyncFetch run whose FetchComplete is still due
    bool fetchCancelled = false;
    std::optional<ComError> fetchError;

    size_t size() const { return keyset ? (key.usesRowId ? rowIds.size() : keyTuples.size()) : rows.size(); }
    bool fetchDone() const { return !fetch; }
    size_t liveCount() const { return live ? live->size() : size(); }
    uint32_t liveAt(size_t i) const { return live ? (*live)[i] : uint32_t(i); }

    // Reads up to n more keys or rows; returns how many arrived. Raises on an engine error.
    size_t fetchMore(size_t n);
    // The stored values of a row; loads it, and the rows after it in `order`, when not cached.
    const std::vector<Variant> &row(uint32_t rowNumber, const std::vector<uint32_t> *order = nullptr,
                                    int64_t orderPosition = -1);
    void forget(uint32_t rowNumber);
    void forgetAll();
    // The values of a row read straight from the database; empty when it is gone.
    std::vector<Variant> reread(uint32_t rowNumber);
    // The key values of a row, in key column order.
    std::vector<Variant> keyOf(uint32_t rowNumber);
    // SQL condition on the key with its values, for DML and reading again.
    QString keyCondition(const std::vector<Variant> &keyValues, std::vector<Variant> &params) const;
    QStringList keyColumnNames() const;
    void markDeleted(uint32_t rowNumber);
    uint32_t append(); // a new row number at the end (live order included)

private:
    void load(const std::vector<uint32_t> &rowNumbers);
    void remember(uint32_t rowNumber, std::vector<Variant> values);
};

bool variantToInt64(const Variant &v, int64_t &out);

} // namespace ado
