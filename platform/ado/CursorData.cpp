#include "CursorData.h"

#include "Connection.h"
#include "LongOperation.h"
#include "ProviderError.h"

#include <QHash>
#include <QThreadPool>

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace ado {

namespace {

// The largest window one statement reads; forward reading grows towards it.
constexpr int kLargestWindow = 8192;
// The most values bound to one statement (the engines' limits lie above it).
constexpr int kMostParameters = 30000;
// The widest span of a key that places the keys from the end before the rows are counted: the room it
// holds costs a key's memory a row.
constexpr uint64_t kWidestSpan = uint64_t(1) << 24;

// A key's values as one text, to find a row of a composite key among a window's rows.
QString signature(const std::vector<Variant> &key)
{
    QString out;
    for (const Variant &v : key) {
        out += v.debugText();
        out += QChar(0);
    }
    return out;
}

// Finds the row number of a key read back from the engine.
class KeyLookup
{
public:
    explicit KeyLookup(const KeyStore &keys)
        : m_keys(keys)
    {
        if (keys.integer()) {
            m_ascending = true;
            m_consecutive = true;
            for (uint32_t i = 1; i < keys.size() && m_ascending; ++i) {
                const int64_t step = keys.integerAt(i) - keys.integerAt(i - 1);
                m_ascending = step > 0;
                m_consecutive = m_consecutive && step == 1;
            }
            m_consecutive = m_consecutive && m_ascending && keys.size() > 0;
            // Keys read in their own order (the usual case) are searched where they are.
            if (!m_ascending) {
                m_byInteger.reserve(keys.size());
                for (uint32_t i = 0; i < keys.size(); ++i)
                    m_byInteger.emplace(keys.integerAt(i), i);
            }
        } else {
            m_bySignature.reserve(qsizetype(keys.size()));
            for (uint32_t i = 0; i < keys.size(); ++i)
                m_bySignature.insert(signature(keys.at(i)), i);
        }
    }

    std::optional<uint32_t> find(const DriverResult &result, int column) const
    {
        if (m_keys.integer()) {
            int64_t id = 0;
            if (!result.integerValue(column, id))
                return std::nullopt;
            if (m_consecutive) {
                // Row identities read in order with none missing: the row is where the key says.
                const int64_t at = id - m_keys.integerAt(0);
                if (at < 0 || uint64_t(at) >= m_keys.size())
                    return std::nullopt;
                return uint32_t(at);
            }
            if (!m_ascending) {
                auto it = m_byInteger.find(id);
                return it == m_byInteger.end() ? std::nullopt : std::optional<uint32_t>(it->second);
            }
            size_t lo = 0, hi = m_keys.size();
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if (m_keys.integerAt(uint32_t(mid)) < id)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo < m_keys.size() && m_keys.integerAt(uint32_t(lo)) == id)
                return uint32_t(lo);
            return std::nullopt;
        }
        std::vector<Variant> k;
        for (int i = 0; i < m_keys.columns(); ++i)
            k.push_back(result.rawValue(column + i));
        auto it = m_bySignature.constFind(signature(k));
        return it == m_bySignature.cend() ? std::nullopt : std::optional<uint32_t>(it.value());
    }

private:
    const KeyStore &m_keys;
    bool m_ascending = false;
    bool m_consecutive = false;
    std::unordered_map<int64_t, uint32_t> m_byInteger;
    QHash<QString, uint32_t> m_bySignature;
};

} // namespace

bool variantToInt64(const Variant &v, int64_t &out)
{
    if (KeyStore::integerOf(v, out))
        return true;
    if (v.vt() == vbDouble) {
        const double x = v.doubleValue();
        if (x != double(int64_t(x)))
            return false;
        out = int64_t(x);
        return true;
    }
    return false;
}

// ---- row cache ----

std::optional<RowRef> RowCache::find(uint32_t rowNumber) const
{
    if (!contains(rowNumber))
        return std::nullopt;
    auto lookIn = [rowNumber](const Window &w) -> std::optional<RowRef> {
        const std::vector<uint32_t> &numbers = w.rowNumbers;
        if (numbers.empty() || rowNumber < numbers.front() || rowNumber > numbers.back())
            return std::nullopt;
        size_t at = 0;
        // A window read forward holds consecutive row numbers: the place is found by subtraction.
        if (size_t(numbers.back() - numbers.front()) == numbers.size() - 1) {
            at = rowNumber - numbers.front();
        } else {
            auto it = std::lower_bound(numbers.begin(), numbers.end(), rowNumber);
            if (*it != rowNumber)
                return std::nullopt;
            at = size_t(it - numbers.begin());
        }
        const uint32_t slot = w.places[at];
        if (slot == kGone)
            return RowRef{};
        return RowRef{&w.rows, slot};
    };
    // Reading goes on where it was: the window of the last hit usually has the next row too.
    if (m_lastHit < m_windows.size())
        if (auto hit = lookIn(*m_windows[m_lastHit]))
            return hit;
    for (size_t i = m_windows.size(); i-- > 0;) {
        if (i == m_lastHit)
            continue;
        if (auto hit = lookIn(*m_windows[i])) {
            m_lastHit = i;
            return hit;
        }
    }
    return std::nullopt;
}

RowCache::Window &RowCache::open(int columns, size_t rows)
{
    std::unique_ptr<Window> spare;
    while (!m_windows.empty() && m_rows + rows > m_limit) {
        std::unique_ptr<Window> oldest = std::move(m_windows.front());
        m_windows.pop_front();
        m_rows -= oldest->rowNumbers.size();
        for (uint32_t r : oldest->rowNumbers)
            hold(r, false);
        spare = std::move(oldest);
    }
    if (!spare)
        spare = std::make_unique<Window>();
    spare->rows.recycle(columns);
    spare->rows.reserve(uint32_t(std::min<size_t>(rows, RowStore::kChunkRows)));
    spare->rowNumbers.clear();
    spare->places.clear();
    spare->rowNumbers.reserve(rows);
    spare->places.reserve(rows);
    m_windows.push_back(std::move(spare));
    m_lastHit = m_windows.size() - 1;
    return *m_windows.back();
}

void RowCache::hold(uint32_t rowNumber, bool held)
{
    if (rowNumber >= m_held.size())
        m_held.resize(std::max<size_t>(size_t(rowNumber) + 1, m_held.size() * 2), false);
    m_held[rowNumber] = held;
}

void RowCache::add(Window &w, uint32_t rowNumber, uint32_t place)
{
    w.rowNumbers.push_back(rowNumber);
    w.places.push_back(place);
}

void RowCache::commit(Window &w)
{
    if (!std::is_sorted(w.rowNumbers.begin(), w.rowNumbers.end())) {
        std::vector<size_t> order(w.rowNumbers.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&w](size_t a, size_t b) { return w.rowNumbers[a] < w.rowNumbers[b]; });
        std::vector<uint32_t> numbers(order.size()), places(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            numbers[i] = w.rowNumbers[order[i]];
            places[i] = w.places[order[i]];
        }
        w.rowNumbers = std::move(numbers);
        w.places = std::move(places);
    }
    // A row listed twice keeps what was read for it last.
    for (size_t i = 1; i < w.rowNumbers.size();) {
        if (w.rowNumbers[i] == w.rowNumbers[i - 1]) {
            w.rowNumbers.erase(w.rowNumbers.begin() + std::ptrdiff_t(i - 1));
            w.places.erase(w.places.begin() + std::ptrdiff_t(i - 1));
        } else {
            ++i;
        }
    }
    m_rows += w.rowNumbers.size();
    for (uint32_t r : w.rowNumbers)
        hold(r, true);
}

void RowCache::forget(uint32_t rowNumber)
{
    if (!contains(rowNumber))
        return;
    for (auto &w : m_windows) {
        auto it = std::lower_bound(w->rowNumbers.begin(), w->rowNumbers.end(), rowNumber);
        if (it == w->rowNumbers.end() || *it != rowNumber)
            continue;
        const auto at = it - w->rowNumbers.begin();
        w->rowNumbers.erase(it);
        w->places.erase(w->places.begin() + at);
        --m_rows;
        hold(rowNumber, false);
    }
}

void RowCache::clear()
{
    m_windows.clear();
    m_held.clear();
    m_rows = 0;
    m_lastHit = 0;
}

// ---- cursor data ----

CursorData::CursorData()
{
    cache.setLimit(std::max<size_t>(4096, 2 * kLargestWindow));
}

CursorData::~CursorData()
{
    dropCount();
}

void CursorData::appendKey(const DriverResult &result)
{
    if (keys.integer()) {
        int64_t id = 0;
        if (result.integerValue(fetchKeyAt, id)) {
            keys.appendInteger(id);
            return;
        }
    }
    std::vector<Variant> k;
    k.reserve(size_t(keys.columns()));
    for (int i = 0; i < keys.columns(); ++i)
        k.push_back(result.rawValue(fetchKeyAt + i));
    keys.append(k);
}

size_t CursorData::fetchMore(size_t n)
{
    return fetchMore(n, QElapsedTimer(), -1);
}

size_t CursorData::fetchMore(size_t n, const QElapsedTimer &clock, qint64 budget)
{
    if (!fetch)
        return 0;
    size_t got = 0;
    int64_t id = 0;
    // The clock is read every few rows only.
    constexpr size_t kRowsBetweenLooks = 16;
    size_t sinceLook = 0;
    // The rows the first screen's statement brought with their keys, committed to the cache at the end.
    RowCache::Window *withValues = nullptr;
    const auto commitValues = [&] {
        if (withValues)
            cache.commit(*std::exchange(withValues, nullptr));
    };
    try {
        const int columnCount = int(columns.size());
        while (got < n) {
            if (budget >= 0 && ++sinceLook == kRowsBetweenLooks) {
                sinceLook = 0;
                if (clock.elapsed() >= budget)
                    break;
            }
            if (restWaiting()) {
                // Whoever asks for keys without a time to keep needs them: the whole statement begins,
                // unless this call brought some already (the caller asks again when it wants more).
                if ((restHeld && budget >= 0) || (budget < 0 && got > 0))
                    break;
                fetchTheRest();
            }
            // A step with a time to keep does not wait for a sort begun aside.
            if (budget >= 0 && !fetch->ready())
                break;
            if (!fetch->next()) {
                // The first screen's statement gave all it was asked for: the whole one brings the rest.
                if (!restSql.isEmpty() && firstRows >= firstKeys) {
                    firstKeysEnded = true;
                    continue;
                }
                endFetch();
                break;
            }
            if (!restSql.isEmpty()) {
                ++firstRows;
                if (fetch->integerValue(fetchKeyAt, id))
                    firstKeysSeen.insert(id);
                else
                    firstKeysUnsure = true;
            } else if (firstRows > 0) {
                // A key the first screen holds already. Where one of those was no whole number, the first
                // rows of the whole statement are taken as those.
                bool again = true;
                if (firstKeysUnsure) {
                    --firstRows;
                } else {
                    again = fetch->integerValue(fetchKeyAt, id) && firstKeysSeen.erase(id) > 0;
                    if (firstKeysSeen.empty())
                        firstRows = 0;
                }
                if (again)
                    continue;
            }
            if (!keysAddedMeanwhile.empty() && fetch->integerValue(fetchKeyAt, id) &&
                keysAddedMeanwhile.erase(id) > 0)
                continue;
            if (keyset && tail) {
                const TailStep step = placeBeforeTail();
                if (step == TailStep::Met) {
                    endFetch();
                    break;
                }
                if (step == TailStep::Placed)
                    ++got;
                if (step != TailStep::Past)
                    continue;
            }
            if (keyset) {
                if (key.usesRowId) {
                    if (!fetch->integerValue(fetchKeyAt, id))
                        continue; // a row without identity cannot be found again
                    keys.appendInteger(id);
                } else {
                    appendKey(*fetch);
                }
                if (fetchKeyAt > 0) {
                    if (!withValues)
                        withValues = &cache.open(columnCount, firstKeys);
                    RowStore::Writer w = withValues->rows.append();
                    fetch->storeRow(w, columnCount);
                    cache.add(*withValues, uint32_t(keys.size() - 1), withValues->rows.size() - 1);
                }
            } else {
                RowStore::Writer w = rows.append();
                fetch->storeRow(w, columnCount);
            }
            if (live)
                live->push_back(uint32_t(size() - 1));
            ++got;
        }
    } catch (const ComError &e) {
        commitValues();
        endFetch();
        fetchError = e;
        throw;
    }
    commitValues();
    if (deleted.size() < size())
        deleted.resize(size(), false);
    return got;
}

CursorData::TailStep CursorData::placeBeforeTail()
{
    int64_t id = 0;
    std::vector<Variant> k;
    const bool integer = keys.integer() && fetch->integerValue(fetchKeyAt, id);
    if (!integer && !currentKey(*fetch, k, fetchKeyAt))
        return TailStep::Skipped;
    if (!tail->refilling &&
        (integer ? keys.integer() && id == keys.integerAt(tail->start) : keys.at(tail->start) == k))
        return TailStep::Met;
    if (tail->front == tail->fillEnd && tail->fillEnd < tail->start) {
        // More rows before the keys from the end than were counted: the room marked to spare takes them.
        revive(tail->front);
        ++tail->fillEnd;
    } else if (tail->front == tail->start) {
        if (tail->refilling) {
            // Every row read again: the keys go on as a fetch without keys from the end.
            tail.reset();
            return TailStep::Past;
        }
        // The fetch brings more rows than were counted (another user's changes between the two
        // statements): its own order holds, so it reads the keys from the end again rather than leave
        // a row out or show one twice.
        tail->refilling = true;
        tail->start = tail->end;
        tail->fillEnd = tail->end;
        dropCount();
        ++cacheGeneration;
    }
    if (tail->refilling)
        cache.forget(tail->front);
    if (integer)
        keys.setInteger(tail->front, id);
    else
        keys.set(tail->front, k);
    ++tail->front;
    return TailStep::Placed;
}

void CursorData::endFetch()
{
    fetch.reset();
    fetchKeyAt = 0;
    restSql.clear();
    firstRows = 0;
    firstKeysEnded = false;
    firstKeysUnsure = false;
    firstKeysSeen.clear();
    keysAddedMeanwhile.clear();
    if (tail)
        joinTail();
}

size_t CursorData::keysToAsk(size_t wanted) const
{
    // Past the first screen's keys only what is wanted: the whole statement of a filter would scan on
    // for a thousand more.
    if (restToBegin())
        return std::max<size_t>(wanted, 1);
    return std::clamp<size_t>(wanted, 1000, 16384);
}

void CursorData::fetchTheRest()
{
    if (restSql.isEmpty())
        return;
    firstKeysEnded = false;
    restHeld = false;
    fetch.reset();
    fetchKeyAt = 0;
    fetch = driver->startSlowStart(std::exchange(restSql, QString()), params);
}

bool CursorData::currentKey(const DriverResult &result, std::vector<Variant> &key, int at) const
{
    key.clear();
    if (key.capacity() == 0)
        key.reserve(size_t(keys.columns()));
    int64_t id = 0;
    if (this->key.usesRowId) {
        if (!result.integerValue(at, id))
            return false;
        key.push_back(int64Variant(id));
        return true;
    }
    for (int i = 0; i < keys.columns(); ++i) {
        Variant v = result.rawValue(at + i);
        // Compared and kept as the fetch keeps them: an integer as one.
        if (keys.integer() && KeyStore::integerOf(v, id))
            v = int64Variant(id);
        key.push_back(std::move(v));
    }
    return true;
}

bool CursorData::readTail(size_t n, bool countLater)
{
    if (!keyset || !fetch || tail || live || countSql.isEmpty() || tailSql.isEmpty() || n == 0)
        return false;
    int64_t total = 0;
    const bool fromSpan = countLater && !spanSql.isEmpty() && params.empty() && keys.integer() &&
                          !driver->inTransaction() && driver->supports(FeatureAnotherConnection);
    if (fromSpan) {
        auto span = driver->prepare(spanSql, params);
        int64_t lo = 0, hi = 0;
        if (span->next() && span->integerValue(0, lo) && span->integerValue(1, hi) && hi >= lo) {
            // The exact difference, even where it does not fit a signed number.
            const uint64_t width = uint64_t(hi) - uint64_t(lo);
            if (width < kWidestSpan)
                total = int64_t(width) + 1;
        }
        while (span->next()) {
        }
    }
    const bool counted = total == 0;
    if (counted) {
        // The engine counts every row: the event loop runs meanwhile where the engine lets it, and the
        // fetch may have ended by then.
        auto result = driver->prepareSlowStart(countSql, params);
        if (!result->next() || !result->integerValue(0, total))
            return false;
        while (result->next()) {
        }
        if (!fetch || tail || live)
            return false;
    }
    const size_t front = keys.size();
    // Few keys left to come: the fetch brings them as soon.
    if (total <= int64_t(front + 2 * n) || total >= int64_t(UINT32_MAX))
        return false;
    std::vector<std::vector<Variant>> last;
    last.reserve(n);
    {
        auto result = driver->prepare(tailSql + QStringLiteral(" LIMIT ") + QString::number(n), params);
        std::vector<Variant> k;
        while (last.size() < n && result->next()) {
            if (currentKey(*result, k))
                last.push_back(k);
        }
        while (result->next()) {
        }
    }
    if (last.size() < n)
        return false; // rows went since they were counted: the fetch brings what there is
    const size_t start = size_t(total) - last.size();
    keys.grow(size_t(total));
    for (size_t i = 0; i < last.size(); ++i)
        keys.set(uint32_t(start + i), last[last.size() - 1 - i]);
    tail = Tail{uint32_t(front), uint32_t(start), uint32_t(total), uint32_t(start)};
    if (deleted.size() < size())
        deleted.resize(size(), false);
    if (!counted)
        startCountAside();
    return true;
}

struct CursorData::CountAside
{
    std::mutex mutex;
    Driver *other = nullptr; // the connection counting, while it counts
    bool done = false;
    bool dropped = false;
    std::optional<int64_t> total;
    std::optional<ComError> error;
};

void CursorData::startCountAside()
{
    auto state = std::make_shared<CountAside>();
    countAside = state;
    // The connection's driver stays while the other one is opened from it.
    workerPool().start([state, keep = driverRef, from = driver, sql = countSql, values = params] {
        std::unique_ptr<Driver> other;
        std::optional<int64_t> total;
        std::optional<ComError> error;
        try {
            other = from->openAnother();
            if (!other)
                throw ProviderError(err::FeatureNotAvailable,
                                    QStringLiteral("No second connection to count the rows on."),
                                    QStringLiteral("ADODB.Recordset"), QStringLiteral("HY000"), 0);
            bool go = true;
            {
                std::lock_guard lock(state->mutex);
                go = !state->dropped;
                if (go)
                    state->other = other.get();
            }
            if (go) {
                auto result = other->prepare(sql, values);
                int64_t n = 0;
                if (result->next() && result->integerValue(0, n))
                    total = n;
                while (result->next()) {
                }
            }
        } catch (const ComError &e) {
            error = e;
        } catch (const std::exception &e) {
            error =
                ComError(int(0x80004005u), QString::fromUtf8(e.what()), QStringLiteral("ADODB.Recordset"));
        }
        {
            std::lock_guard lock(state->mutex);
            state->other = nullptr;
            state->total = total;
            state->error = error;
            state->done = true;
        }
    });
}

void CursorData::dropCount()
{
    if (!countAside)
        return;
    {
        std::lock_guard lock(countAside->mutex);
        countAside->dropped = true;
        if (countAside->other)
            countAside->other->interrupt();
    }
    countAside.reset();
}

bool CursorData::takeCount(std::optional<ComError> &error)
{
    if (!countAside)
        return false;
    std::optional<int64_t> total;
    {
        std::lock_guard lock(countAside->mutex);
        if (!countAside->done)
            return false;
        total = countAside->total;
        error = countAside->error;
    }
    countAside.reset();
    if (!total || !tail || tail->refilling || tail->fillEnd != tail->start)
        return true;
    // The rows counted before the keys from the end: all but those from the end on (new ones included).
    size_t fromTheEnd = size() - tail->start;
    if (live)
        fromTheEnd = size_t(live->end() - std::lower_bound(live->begin(), live->end(), tail->start));
    const int64_t before = *total - int64_t(fromTheEnd);
    // More than the span held (rows added since): the fetch reads the keys from the end again when it
    // gets there. Fewer than the fetch brought already: the two statements saw different rows, and the
    // positions become exact where the fetch meets the keys from the end.
    if (before >= int64_t(tail->start) || before < int64_t(tail->front))
        return true;
    tail->fillEnd = uint32_t(before);
    markGone(tail->fillEnd, tail->start);
    return true;
}

void CursorData::revive(uint32_t rowNumber)
{
    deleted[rowNumber] = false;
    auto at = std::lower_bound(live->begin(), live->end(), rowNumber);
    const int64_t position = int64_t(at - live->begin());
    live->insert(at, rowNumber);
    deletedPositions.push_back(-1 - position);
    cache.forget(rowNumber);
    ++cacheGeneration;
}

void CursorData::fetchKeyOf(uint32_t rowNumber)
{
    while (fetch && !keyKnown(rowNumber))
        fetchMore(keysToAsk(size_t(rowNumber) + 1 - arrived()));
}

void CursorData::joinTail()
{
    // Rows from the room marked to spare on are deleted already.
    const uint32_t from = tail->front, to = tail->fillEnd;
    tail.reset();
    dropCount();
    // Rows counted that the fetch never brought: gone since they were counted, or the fetch was cut
    // short. They are deleted rows now, which moves those after them up, in every clone too.
    markGone(from, to);
}

void CursorData::markGone(uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    if (deleted.size() < size())
        deleted.resize(size(), false);
    for (uint32_t r = from; r < to; ++r)
        deleted[r] = true;
    if (!live) {
        std::vector<uint32_t> order;
        order.reserve(size() - (to - from));
        for (uint32_t r = 0; r < size(); ++r)
            if (r < from || r >= to)
                order.push_back(r);
        live = std::move(order);
    } else {
        auto first = std::lower_bound(live->begin(), live->end(), from);
        auto past = std::lower_bound(first, live->end(), to);
        live->erase(first, past);
    }
    const int64_t position = int64_t(std::lower_bound(live->begin(), live->end(), to) - live->begin());
    deletedPositions.insert(deletedPositions.end(), to - from, position);
    for (uint32_t r = from; r < to; ++r)
        cache.forget(r);
    ++cacheGeneration;
}

void CursorData::restoreReleased(uint32_t rowNumber)
{
    if (rows.kept(rowNumber) || !releasePassed || statement.isEmpty() || !driver)
        return;
    // The rows were let go of on the way forward: the statement runs again from the start, as a
    // forward-only cursor's engine would.
    rows.reset(int(columns.size()));
    fetch = driver->prepare(statement, params);
    while (rows.size() <= rowNumber && fetchMore(std::max<size_t>(rowNumber + 1 - rows.size(), 256)) > 0) {
    }
    if (rowNumber >= rows.size())
        raiseAdo(err::NoCurrentRecord);
}

QStringList CursorData::keyColumnNames() const
{
    if (key.usesRowId)
        return {key.rowIdName};
    return key.keyColumns;
}

std::vector<RecordField> CursorData::recordKey(const std::vector<Variant> &keyValues) const
{
    std::vector<RecordField> key;
    const QStringList names = keyColumnNames();
    for (int i = 0; i < names.size(); ++i)
        key.push_back({names[i], keyColumnInfo(i), keyValues.at(size_t(i))});
    return key;
}

QString CursorData::keyCondition(const std::vector<Variant> &keyValues, std::vector<Variant> &params) const
{
    return driver->keyCondition(recordKey(keyValues), params);
}

const ColumnInfo &CursorData::keyColumnInfo(int keyColumn) const
{
    static const ColumnInfo unread = [] {
        ColumnInfo c;
        c.type = adEmpty;
        return c;
    }();
    const QString name = keyColumnNames().value(keyColumn);
    for (const ColumnInfo &c : columns)
        if (c.baseColumn.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return unread;
}

QString CursorData::keyMarker(int keyColumn) const
{
    return driver->exactKeyMarker(keyColumnInfo(keyColumn));
}

Variant CursorData::keyParam(const Variant &stored, int keyColumn) const
{
    if (stored.vt() != vbString)
        return stored;
    return driver->exactKeyValue(stored, keyColumnInfo(keyColumn));
}

void CursorData::loadNullKeys(const std::vector<uint32_t> &rowNumbers)
{
    const QString keyList = keyListSql();
    auto result = driver->prepare(QStringLiteral("SELECT ") + selectList + QStringLiteral(", ") + keyList +
                                      QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + keyList +
                                      QStringLiteral(" IS NULL"),
                                  {});
    const int columnCount = int(columns.size());
    RowCache::Window &w = cache.open(columnCount, rowNumbers.size());
    size_t next = 0;
    // Rows with a Null key are told apart only by their order.
    while (next < rowNumbers.size() && result->next()) {
        RowStore::Writer row = w.rows.append();
        result->storeRow(row, columnCount);
        cache.add(w, rowNumbers[next++], w.rows.size() - 1);
    }
    for (; next < rowNumbers.size(); ++next)
        cache.add(w, rowNumbers[next], RowCache::kGone);
    cache.commit(w);
}

std::vector<Variant> CursorData::keyOf(uint32_t rowNumber)
{
    if (keyset) {
        fetchKeyOf(rowNumber);
        return keys.at(rowNumber);
    }
    std::vector<Variant> out;
    for (int f : keyFields)
        out.push_back(rows.value(rowNumber, f));
    return out;
}

void CursorData::forget(uint32_t rowNumber)
{
    ++cacheGeneration;
    cache.forget(rowNumber);
}

void CursorData::forgetAll()
{
    ++cacheGeneration;
    cache.clear();
}

bool CursorData::rerun(const std::unique_ptr<DriverResult> &statement, const std::vector<Variant> &params)
{
    // A closed connection's driver refuses a new statement with its own error; that is what the
    // caller should see, not a statement run on a connection that is gone.
    return statement && driver->isOpen() && statement->rebind(params);
}

QString CursorData::keyListSql() const
{
    const DialectFacts &d = driver->dialect();
    QStringList keyList;
    for (const QString &n : keyColumnNames())
        keyList << quoteIdentifier(d, n);
    return keyList.join(u',');
}

void CursorData::load(const std::vector<uint32_t> &rowNumbers)
{
    if (rowNumbers.empty())
        return;
    ++cacheGeneration;
    if (keys.integer()) {
        int64_t lo = INT64_MAX, hi = INT64_MIN;
        for (uint32_t r : rowNumbers) {
            lo = std::min(lo, keys.integerAt(r));
            hi = std::max(hi, keys.integerAt(r));
        }
        // Rows read in key order are usually neighbours: one range scan beats a list of look-ups.
        if (hi - lo < int64_t(rowNumbers.size()) * 2 + 16) {
            loadRange(rowNumbers);
            return;
        }
    }
    std::vector<uint32_t> listed, nullKeys;
    for (uint32_t r : rowNumbers) {
        if (keys.columns() == 1 && keys.at(r).front().isNull())
            nullKeys.push_back(r);
        else
            listed.push_back(r);
    }
    if (!nullKeys.empty())
        loadNullKeys(nullKeys);
    const size_t most = size_t(std::max(1, kMostParameters / std::max(1, keys.columns())));
    for (size_t from = 0; from < listed.size(); from += most) {
        const size_t to = std::min(listed.size(), from + most);
        loadList(std::vector<uint32_t>(listed.begin() + std::ptrdiff_t(from),
                                       listed.begin() + std::ptrdiff_t(to)));
    }
}

void CursorData::loadRange(const std::vector<uint32_t> &rowNumbers)
{
    std::vector<std::pair<int64_t, uint32_t>> wanted;
    wanted.reserve(rowNumbers.size());
    for (uint32_t r : rowNumbers)
        wanted.emplace_back(keys.integerAt(r), r);
    if (!std::is_sorted(wanted.begin(), wanted.end()))
        std::sort(wanted.begin(), wanted.end());
    const std::vector<Variant> bounds{int64Variant(wanted.front().first), int64Variant(wanted.back().first)};
    if (!rerun(m_rangeStatement, bounds)) {
        const QString keyName = keyListSql();
        m_rangeStatement =
            driver->prepareReusable(QStringLiteral("SELECT ") + selectList + QStringLiteral(", ") + keyName +
                                        QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") +
                                        keyName + QStringLiteral(" BETWEEN ? AND ? ORDER BY ") + keyName,
                                    bounds);
    }
    DriverResult &result = *m_rangeStatement;
    const int columnCount = int(columns.size());
    RowCache::Window &w = cache.open(columnCount, wanted.size());
    std::vector<bool> found(wanted.size(), false);
    size_t next = 0;
    // Every row is read to the end of the range, so the engine lets go of the statement.
    while (result.next()) {
        int64_t id = 0;
        if (!result.integerValue(columnCount, id))
            continue;
        // Rows between the wanted keys (others' new rows, rows the source leaves out) are passed over.
        while (next < wanted.size() && wanted[next].first < id)
            ++next;
        if (next == wanted.size() || wanted[next].first != id)
            continue;
        RowStore::Writer row = w.rows.append();
        result.storeRow(row, columnCount);
        for (size_t i = next; i < wanted.size() && wanted[i].first == id; ++i) {
            cache.add(w, wanted[i].second, w.rows.size() - 1);
            found[i] = true;
        }
    }
    // A row deleted by someone else since its key was read: remembered as gone.
    for (size_t i = 0; i < wanted.size(); ++i)
        if (!found[i])
            cache.add(w, wanted[i].second, RowCache::kGone);
    cache.commit(w);
}

void CursorData::loadList(const std::vector<uint32_t> &rowNumbers)
{
    const int keyCount = keys.columns();
    // The statement keeps its number of markers, sized once for the usual window and anew only when a
    // larger one is asked for; the last key fills the markers left over.
    const bool reuse = m_listStatement && m_listSize >= int(rowNumbers.size());
    const int size =
        reuse ? m_listSize : std::max<int>(int(rowNumbers.size()), std::min(window, kLargestWindow));
    std::vector<Variant> params;
    params.reserve(size_t(size) * size_t(keyCount));
    for (uint32_t r : rowNumbers) {
        int k = 0;
        for (Variant &v : keys.at(r))
            params.push_back(keyParam(v, k++));
    }
    std::vector<Variant> last = keys.at(rowNumbers.back());
    for (size_t k = 0; k < last.size(); ++k)
        last[k] = keyParam(last[k], int(k));
    while (params.size() < size_t(size) * size_t(keyCount))
        params.insert(params.end(), last.begin(), last.end());
    if (!reuse || !rerun(m_listStatement, params)) {
        m_listSize = size;
        const QString keyList = keyListSql();
        QString condition;
        QStringList markers;
        for (int k = 0; k < keyCount; ++k)
            markers << keyMarker(k);
        if (keyCount == 1) {
            condition = keyList + QStringLiteral(" IN (") +
                        QStringList(QList<QString>(size, markers[0])).join(u',') + u')';
        } else {
            const QString one = u'(' + markers.join(u',') + u')';
            condition = u'(' + keyList +
                        (driver->dialect().rowValueLists ? QStringLiteral(") IN (")
                                                         : QStringLiteral(") IN (VALUES ")) +
                        QStringList(QList<QString>(size, one)).join(u',') + u')';
        }
        m_listStatement = driver->prepareReusable(
            QStringLiteral("SELECT ") + selectList + QStringLiteral(", ") + keyList +
                QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + condition,
            params);
    }
    DriverResult &result = *m_listStatement;
    const int columnCount = int(columns.size());
    RowCache::Window &w = cache.open(columnCount, rowNumbers.size());
    std::vector<bool> found(rowNumbers.size(), false);
    std::unordered_multimap<int64_t, size_t> byInteger;
    QMultiHash<QString, size_t> bySignature;
    for (size_t i = 0; i < rowNumbers.size(); ++i) {
        if (keys.integer())
            byInteger.emplace(keys.integerAt(rowNumbers[i]), i);
        else
            bySignature.insert(signature(keys.at(rowNumbers[i])), i);
    }
    while (result.next()) {
        std::vector<size_t> matches;
        if (keys.integer()) {
            int64_t id = 0;
            if (!result.integerValue(columnCount, id))
                continue;
            auto [a, b] = byInteger.equal_range(id);
            for (auto it = a; it != b; ++it)
                matches.push_back(it->second);
        } else {
            std::vector<Variant> k;
            for (int i = 0; i < keyCount; ++i)
                k.push_back(result.rawValue(columnCount + i));
            for (size_t i : bySignature.values(signature(k)))
                matches.push_back(i);
        }
        if (matches.empty())
            continue;
        RowStore::Writer row = w.rows.append();
        result.storeRow(row, columnCount);
        for (size_t i : matches) {
            if (found[i])
                continue;
            found[i] = true;
            cache.add(w, rowNumbers[i], w.rows.size() - 1);
        }
    }
    for (size_t i = 0; i < rowNumbers.size(); ++i)
        if (!found[i])
            cache.add(w, rowNumbers[i], RowCache::kGone);
    cache.commit(w);
}

SelectedRows CursorData::selectRows(const QStringList &values, const QString &where,
                                    const std::vector<Variant> &whereValues, const QString &order,
                                    Driver *through)
{
    // The source's own condition narrows the rows further when it has no values of its own to bind;
    // rows it would leave out are no rows of this cursor anyway.
    QString condition = where;
    if (!this->condition.isEmpty() && params.empty())
        condition = condition.isEmpty()
                        ? this->condition
                        : u'(' + this->condition + QStringLiteral(") AND (") + condition + u')';
    QString sql = QStringLiteral("SELECT ");
    for (const QString &v : values)
        sql += v + QStringLiteral(", ");
    sql += keyListSql() + QStringLiteral(" FROM ") + from;
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    auto result = (through ? through : driver)->prepare(sql, whereValues);
    SelectedRows out;
    out.values.reset(int(values.size()));
    const KeyLookup lookup(keys);
    while (result->next()) {
        const auto r = lookup.find(*result, int(values.size()));
        if (!r)
            continue;
        out.rowNumbers.push_back(*r);
        RowStore::Writer w = out.values.append();
        result->storeRow(w, int(values.size()));
    }
    return out;
}

void CursorData::prefetch(const std::vector<uint32_t> &rowNumbers)
{
    if (!keyset)
        return;
    std::vector<uint32_t> wanted;
    for (uint32_t r : rowNumbers) {
        fetchKeyOf(r);
        if ((r < deleted.size() && deleted[r]) || cache.contains(r))
            continue;
        wanted.push_back(r);
        if (wanted.size() == size_t(kLargestWindow)) {
            load(wanted);
            wanted.clear();
        }
    }
    load(wanted);
}

RowRef CursorData::row(uint32_t rowNumber, const std::vector<uint32_t> *order, int64_t orderPosition)
{
    if (!keyset) {
        if (!rows.kept(rowNumber))
            restoreReleased(rowNumber);
        return RowRef{&rows, rowNumber};
    }
    if (auto hit = cache.find(rowNumber))
        return *hit;
    fetchKeyOf(rowNumber);
    if (rowNumber < deleted.size() && deleted[rowNumber])
        return RowRef{};
    std::vector<uint32_t> wanted{rowNumber};
    // Read ahead in the order the recordset shows, since that is where the next look usually goes;
    // the further reading goes on forward, the more is read at once.
    if (orderPosition >= 0) {
        m_readAhead = orderPosition == m_nextSequential
                          ? std::min(std::max(m_readAhead * 2, window), std::max(window, kLargestWindow))
                          : window;
        const int64_t total = order ? int64_t(order->size()) : int64_t(liveCount());
        int64_t p = orderPosition + 1;
        for (; p < total && int(wanted.size()) < m_readAhead; ++p) {
            const uint32_t r = order ? (*order)[size_t(p)] : liveAt(size_t(p));
            if (!keyKnown(r))
                break;
            if (!deleted[r] && !cache.contains(r))
                wanted.push_back(r);
        }
        m_nextSequential = p;
    }
    load(wanted);
    return cache.find(rowNumber).value_or(RowRef{});
}

std::vector<Variant> CursorData::reread(uint32_t rowNumber)
{
    std::vector<Variant> params;
    const QString condition = keyCondition(keyOf(rowNumber), params);
    if (!rerun(m_rereadStatement, params))
        m_rereadStatement =
            driver->prepareReusable(QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + from +
                                        QStringLiteral(" WHERE ") + condition,
                                    params);
    DriverResult &result = *m_rereadStatement;
    std::vector<Variant> values;
    if (result.next()) {
        for (int i = 0; i < int(columns.size()); ++i)
            values.push_back(result.rawValue(i));
        // Stepped to its end so that the engine lets go of it.
        while (result.next()) {
        }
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
