#include "CursorData.h"

#include "Connection.h"
#include "ProviderError.h"

#include <algorithm>
#include <unordered_set>

namespace ado {

bool variantToInt64(const Variant &v, int64_t &out)
{
    switch (v.vt()) {
    case vbLong:
        out = v.longValue();
        return true;
    case vbInteger:
        out = v.integerValue();
        return true;
    case vbByte:
        out = v.byteValue();
        return true;
    case vbDecimal: {
        const Decimal &d = v.decimalValue();
        if (d.scale != 0 || d.hi != 0 || d.lo > uint64_t(INT64_MAX))
            return false;
        out = d.negative ? -int64_t(d.lo) : int64_t(d.lo);
        return true;
    }
    case vbDouble: {
        const double x = v.doubleValue();
        if (x != double(int64_t(x)))
            return false;
        out = int64_t(x);
        return true;
    }
    default:
        return false;
    }
}

namespace {

Variant int64Value(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int32_t(v));
    Decimal d;
    const bool neg = v < 0;
    Decimal::fromParts(neg ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v, 0, neg, d);
    return Variant(d);
}

} // namespace

size_t CursorData::fetchMore(size_t n)
{
    if (!fetch)
        return 0;
    size_t got = 0;
    try {
        const int columnCount = fetch->columnCount();
        while (got < n) {
            if (!fetch->next()) {
                fetch.reset();
                break;
            }
            if (keyset) {
                if (key.usesRowId) {
                    int64_t id = 0;
                    if (!variantToInt64(fetch->rawValue(0), id))
                        continue; // a row without identity cannot be found again
                    rowIds.push_back(id);
                } else {
                    std::vector<Variant> k;
                    k.reserve(size_t(columnCount));
                    for (int i = 0; i < columnCount; ++i)
                        k.push_back(fetch->rawValue(i));
                    keyTuples.push_back(std::move(k));
                }
            } else {
                std::vector<Variant> r;
                r.reserve(size_t(columnCount));
                for (int i = 0; i < columnCount; ++i)
                    r.push_back(fetch->rawValue(i));
                rows.push_back(std::move(r));
            }
            if (live)
                live->push_back(uint32_t(size() - 1));
            ++got;
        }
    } catch (const ComError &e) {
        fetch.reset();
        fetchError = e;
        throw;
    }
    if (deleted.size() < size())
        deleted.resize(size(), false);
    return got;
}

QStringList CursorData::keyColumnNames() const
{
    if (key.usesRowId)
        return {key.rowIdName};
    return key.keyColumns;
}

QString CursorData::keyCondition(const std::vector<Variant> &keyValues, std::vector<Variant> &params) const
{
    const DialectFacts &d = driver->dialect();
    QStringList parts;
    const QStringList names = keyColumnNames();
    for (int i = 0; i < names.size(); ++i) {
        parts << quoteIdentifier(d, names[i]) + QStringLiteral(" = ?");
        params.push_back(keyValues.at(size_t(i)));
    }
    return parts.join(QStringLiteral(" AND "));
}

std::vector<Variant> CursorData::keyOf(uint32_t rowNumber)
{
    if (keyset) {
        if (key.usesRowId)
            return {int64Value(rowIds.at(rowNumber))};
        return keyTuples.at(rowNumber);
    }
    std::vector<Variant> out;
    for (int f : keyFields)
        out.push_back(rows.at(rowNumber).at(size_t(f)));
    return out;
}

void CursorData::remember(uint32_t rowNumber, std::vector<Variant> values)
{
    ++cacheGeneration;
    auto [it, inserted] = cache.try_emplace(rowNumber);
    if (inserted)
        cacheOrder.push_back(rowNumber);
    it->second = std::move(values);
    while (cache.size() > cacheLimit && !cacheOrder.empty()) {
        cache.erase(cacheOrder.front());
        cacheOrder.pop_front();
    }
}

void CursorData::forget(uint32_t rowNumber)
{
    ++cacheGeneration;
    cache.erase(rowNumber);
}

void CursorData::forgetAll()
{
    ++cacheGeneration;
    cache.clear();
    cacheOrder.clear();
}

void CursorData::load(const std::vector<uint32_t> &rowNumbers)
{
    if (rowNumbers.empty())
        return;
    const DialectFacts &d = driver->dialect();
    const QStringList names = keyColumnNames();
    QStringList keyList;
    for (const QString &n : names)
        keyList << quoteIdentifier(d, n);
    const int columnCount = int(columns.size());
    std::vector<Variant> params;
    QString condition;
    if (key.usesRowId) {
        // Rows read in key order are usually neighbours: one range scan beats many look-ups.
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (uint32_t r : rowNumbers) {
            lo = std::min(lo, rowIds[r]);
            hi = std::max(hi, rowIds[r]);
        }
        if (hi - lo < int64_t(rowNumbers.size()) * 2) {
            condition = keyList[0] + QStringLiteral(" BETWEEN ? AND ?");
            params = {int64Value(lo), int64Value(hi)};
        } else {
            QStringList marks;
            for (uint32_t r : rowNumbers) {
                marks << QStringLiteral("?");
                params.push_back(int64Value(rowIds[r]));
            }
            condition = keyList[0] + QStringLiteral(" IN (") + marks.join(u',') + u')';
        }
    } else if (names.size() == 1) {
        QStringList marks;
        for (uint32_t r : rowNumbers) {
            marks << QStringLiteral("?");
            params.push_back(keyTuples[r][0]);
        }
        condition = keyList[0] + QStringLiteral(" IN (") + marks.join(u',') + u')';
    } else {
        QStringList tuples;
        const QString one =
            u'(' + QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(u',') + u')';
        for (uint32_t r : rowNumbers) {
            tuples << one;
            for (const Variant &v : keyTuples[r])
                params.push_back(v);
        }
        condition = u'(' + keyList.join(u',') + QStringLiteral(") IN (VALUES ") + tuples.join(u',') + u')';
    }
    // Rows come back in key order, which the matching below walks along.
    const QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(", ") + keyList.join(u',') +
                        QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + condition +
                        (key.usesRowId ? QStringLiteral(" ORDER BY ") + keyList[0] : QString());
    auto result = driver->prepare(sql, params);
    // Keys in ascending order (the usual case) are matched by walking both lists; others by look-up.
    bool ascending = key.usesRowId;
    for (size_t i = 1; ascending && i < rowNumbers.size(); ++i)
        ascending = rowIds[rowNumbers[i - 1]] < rowIds[rowNumbers[i]];
    size_t next = 0;
    std::unordered_map<int64_t, uint32_t> byId;
    if (key.usesRowId && !ascending)
        for (uint32_t r : rowNumbers)
            byId.emplace(rowIds[r], r);
    std::unordered_set<uint32_t> found;
    while (result->next()) {
        std::vector<Variant> values;
        values.reserve(size_t(columnCount));
        for (int i = 0; i < columnCount; ++i)
            values.push_back(result->rawValue(i));
        if (key.usesRowId) {
            int64_t id = 0;
            if (!variantToInt64(result->rawValue(columnCount), id))
                continue;
            if (ascending) {
                // The range scan returns rows in key order; rows between the wanted keys are skipped.
                while (next < rowNumbers.size() && rowIds[rowNumbers[next]] < id)
                    ++next;
                if (next == rowNumbers.size() || rowIds[rowNumbers[next]] != id)
                    continue;
                found.insert(rowNumbers[next]);
                remember(rowNumbers[next], std::move(values));
                continue;
            }
            auto it = byId.find(id);
            if (it == byId.end())
                continue;
            found.insert(it->second);
            remember(it->second, std::move(values));
        } else {
            std::vector<Variant> k;
            for (int i = 0; i < names.size(); ++i)
                k.push_back(result->rawValue(columnCount + i));
            for (uint32_t r : rowNumbers) {
                if (!found.count(r) && keyTuples[r] == k) {
                    found.insert(r);
                    remember(r, values);
                    break;
                }
            }
        }
    }
    // A row deleted by someone else since its key was read: remembered as gone.
    for (uint32_t r : rowNumbers)
        if (!found.count(r))
            remember(r, {});
}

const std::vector<Variant> &CursorData::row(uint32_t rowNumber, const std::vector<uint32_t> *order,
                                            int64_t orderPosition)
{
    if (!keyset)
        return rows.at(rowNumber);
    auto it = cache.find(rowNumber);
    if (it != cache.end())
        return it->second;
    std::vector<uint32_t> wanted{rowNumber};
    // Read ahead in the order the recordset shows, since that is where the next look usually goes.
    if (orderPosition >= 0) {
        const int64_t total = order ? int64_t(order->size()) : int64_t(liveCount());
        for (int64_t p = orderPosition + 1; p < total && int(wanted.size()) < window; ++p) {
            const uint32_t r = order ? (*order)[size_t(p)] : liveAt(size_t(p));
            if (!cache.count(r) && !deleted[r])
                wanted.push_back(r);
        }
    }
    load(wanted);
    return cache.at(rowNumber);
}

std::vector<Variant> CursorData::reread(uint32_t rowNumber)
{
    std::vector<Variant> params;
    const QString condition = keyCondition(keyOf(rowNumber), params);
    const QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + from +
                        QStringLiteral(" WHERE ") + condition;
    auto result = driver->prepare(sql, params);
    std::vector<Variant> values;
    if (result->next()) {
        for (int i = 0; i < int(columns.size()); ++i)
            values.push_back(result->rawValue(i));
    }
    return values;
}

void CursorData::markDeleted(uint32_t rowNumber)
{
    if (deleted.size() < size())
        deleted.resize(size(), false);
    deleted[rowNumber] = true;
    if (!live) {
        std::vector<uint32_t> order(size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = uint32_t(i);
        live = std::move(order);
    }
    auto it = std::lower_bound(live->begin(), live->end(), rowNumber);
    if (it != live->end() && *it == rowNumber) {
        deletedPositions.push_back(int64_t(it - live->begin()));
        live->erase(it);
    }
    forget(rowNumber);
}

uint32_t CursorData::append()
{
    const uint32_t r = uint32_t(size() - 1);
    if (deleted.size() < size())
        deleted.resize(size(), false);
    if (live)
        live->push_back(r);
    return r;
}

} // namespace ado
