#include "RowStore.h"

#include <cstring>

namespace ado {

struct RowStore::Chunk
{
    // Row-major: value c of row r at r * columns + c.
    std::vector<uint64_t> payload;
    std::vector<SlotType> types;
    std::string area;
    std::vector<Variant> others;
    uint32_t rows = 0;
};

namespace {

uint64_t bitsOf(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Texts and bytes: offset into the area in the low half, length in the high half.
uint64_t span(size_t offset, size_t size)
{
    return uint64_t(offset) | (uint64_t(size) << 32);
}

} // namespace

Variant int64Variant(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int32_t(v));
    Decimal d;
    const bool neg = v < 0;
    Decimal::fromParts(neg ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v, 0, neg, d);
    return Variant(d);
}

QString Slot::text() const
{
    if (type == SlotType::Utf8)
        return QString::fromUtf8(data, qsizetype(size));
    if (type == SlotType::Utf16)
        return QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    return {};
}

Variant Slot::toVariant() const
{
    switch (type) {
    case SlotType::Empty:
        return Variant();
    case SlotType::Null:
        return Variant::null();
    case SlotType::Boolean:
        return Variant(n.b);
    case SlotType::Byte:
        return Variant(uint8_t(n.i));
    case SlotType::Int16:
        return Variant(int16_t(n.i));
    case SlotType::Int32:
        return Variant(int32_t(n.i));
    case SlotType::Int64:
        return int64Variant(n.i);
    case SlotType::Single:
        return Variant(n.f);
    case SlotType::Double:
        return Variant(n.d);
    case SlotType::Currency:
        return Variant(Currency::fromScaled(n.i));
    case SlotType::Date:
        return Variant::date(n.d);
    case SlotType::Utf8:
    case SlotType::Utf16:
        return Variant(text());
    case SlotType::Bytes:
        return Variant::byteArray(QByteArray(data, qsizetype(size)));
    case SlotType::Decimal: {
        Decimal d;
        std::memcpy(&d, data, sizeof d);
        return Variant(d);
    }
    case SlotType::Other:
        return *other;
    }
    return Variant::null();
}

RowStore::RowStore(int columns)
    : m_columns(columns)
{
}

RowStore::RowStore(RowStore &&) noexcept = default;
RowStore &RowStore::operator=(RowStore &&) noexcept = default;
RowStore::~RowStore() = default;

void RowStore::clear()
{
    m_chunks.clear();
    m_size = 0;
    m_released = 0;
}

void RowStore::reset(int columns)
{
    clear();
    m_columns = columns;
}

RowStore::Chunk &RowStore::chunkFor(uint32_t row) const
{
    return *m_chunks[row >> kChunkShift];
}

RowStore::Writer RowStore::append()
{
    if ((m_size & (kChunkRows - 1)) == 0)
        m_chunks.push_back(std::make_unique<Chunk>());
    Chunk &c = *m_chunks.back();
    const uint32_t index = c.rows++;
    const size_t n = size_t(c.rows) * size_t(m_columns);
    c.payload.resize(n, 0);
    c.types.resize(n, SlotType::Null);
    if (c.rows == kChunkRows) {
        // A full chunk never grows again: give back the spare room of its arrays.
        c.payload.shrink_to_fit();
        c.types.shrink_to_fit();
    }
    ++m_size;
    return Writer(&c, index, m_columns);
}

void RowStore::append(const std::vector<Variant> &values)
{
    Writer w = append();
    for (size_t i = 0; i < values.size() && int(i) < m_columns; ++i)
        w.setVariant(int(i), values[i]);
}

void RowStore::dropLast()
{
    if (m_size == 0)
        return;
    Chunk &c = *m_chunks.back();
    --c.rows;
    c.payload.resize(size_t(c.rows) * size_t(m_columns));
    c.types.resize(size_t(c.rows) * size_t(m_columns));
    --m_size;
    if (c.rows == 0)
        m_chunks.pop_back();
}

int RowStore::Writer::columns() const
{
    return m_columns;
}

void RowStore::Writer::put(int column, SlotType type, uint64_t payload)
{
    const size_t at = size_t(m_index) * size_t(m_columns) + size_t(column);
    m_chunk->types[at] = type;
    m_chunk->payload[at] = payload;
}

void RowStore::Writer::putBytes(int column, SlotType type, const char *data, size_t size)
{
    std::string &area = m_chunk->area;
    const size_t offset = area.size();
    if (size)
        area.append(data, size);
    put(column, type, span(offset, size));
}

void RowStore::Writer::setSingle(int column, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    put(column, SlotType::Single, u);
}

void RowStore::Writer::setDouble(int column, double v)
{
    put(column, SlotType::Double, bitsOf(v));
}

void RowStore::Writer::setDate(int column, double oleDate)
{
    put(column, SlotType::Date, bitsOf(oleDate));
}

void RowStore::Writer::setVariant(int column, const Variant &v)
{
    switch (v.vt()) {
    case vbEmpty:
        put(column, SlotType::Empty, 0);
        return;
    case vbNull:
        setNull(column);
        return;
    case vbBoolean:
        setBool(column, v.boolValue());
        return;
    case vbByte:
        setByte(column, v.byteValue());
        return;
    case vbInteger:
        setInt16(column, v.integerValue());
        return;
    case vbLong:
        setInt32(column, v.longValue());
        return;
    case vbSingle:
        setSingle(column, v.singleValue());
        return;
    case vbDouble:
        setDouble(column, v.doubleValue());
        return;
    case vbCurrency:
        setCurrency(column, v.currencyValue().scaled);
        return;
    case vbDate:
        setDate(column, v.dateValue());
        return;
    case vbString: {
        const QString &s = v.stringValue();
        setUtf16(column, reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
        return;
    }
    case vbDecimal: {
        const Decimal d = v.decimalValue();
        putBytes(column, SlotType::Decimal, reinterpret_cast<const char *>(&d), sizeof d);
        return;
    }
    default:
        break;
    }
    if (v.isByteArray() && v.arrayValue().lbound() == 0) {
        const QByteArray &b = v.arrayValue().bytes();
        setBytes(column, b.constData(), size_t(b.size()));
        return;
    }
    m_chunk->others.push_back(v);
    put(column, SlotType::Other, m_chunk->others.size() - 1);
}

Slot RowStore::slot(uint32_t row, int column) const
{
    const Chunk &c = chunkFor(row);
    const size_t at = size_t(row & (kChunkRows - 1)) * size_t(m_columns) + size_t(column);
    Slot s;
    s.type = c.types[at];
    const uint64_t p = c.payload[at];
    switch (s.type) {
    case SlotType::Utf8:
    case SlotType::Utf16:
    case SlotType::Bytes:
    case SlotType::Decimal:
        s.data = c.area.data() + (p & 0xffffffffu);
        s.size = size_t(p >> 32);
        break;
    case SlotType::Single: {
        const uint32_t u = uint32_t(p);
        std::memcpy(&s.n.f, &u, sizeof s.n.f);
        break;
    }
    case SlotType::Double:
    case SlotType::Date:
        std::memcpy(&s.n.d, &p, sizeof s.n.d);
        break;
    case SlotType::Boolean:
        s.n.b = p != 0;
        break;
    case SlotType::Other:
        s.other = &c.others[size_t(p)];
        break;
    default:
        s.n.i = int64_t(p);
        break;
    }
    return s;
}

std::vector<Variant> RowStore::row(uint32_t row) const
{
    std::vector<Variant> out;
    out.reserve(size_t(m_columns));
    for (int i = 0; i < m_columns; ++i)
        out.push_back(value(row, i));
    return out;
}

void RowStore::set(uint32_t row, int column, const Variant &value)
{
    Chunk &c = chunkFor(row);
    Writer(&c, row & (kChunkRows - 1), m_columns).setVariant(column, value);
}

void RowStore::setRow(uint32_t row, const std::vector<Variant> &values)
{
    Chunk &c = chunkFor(row);
    Writer w(&c, row & (kChunkRows - 1), m_columns);
    for (size_t i = 0; i < values.size() && int(i) < m_columns; ++i)
        w.setVariant(int(i), values[i]);
}

void RowStore::releaseBefore(uint32_t row)
{
    const uint32_t chunk = std::min(row, m_size) >> kChunkShift;
    for (uint32_t i = m_released >> kChunkShift; i < chunk && i < m_chunks.size(); ++i)
        m_chunks[i].reset();
    if ((chunk << kChunkShift) > m_released)
        m_released = chunk << kChunkShift;
}

size_t RowStore::bytes() const
{
    size_t total = m_chunks.capacity() * sizeof(void *);
    for (const auto &c : m_chunks)
        if (c)
            total += sizeof(Chunk) + c->payload.capacity() * sizeof(uint64_t) + c->types.capacity() +
                     c->area.capacity() + c->others.capacity() * sizeof(Variant);
    return total;
}

// ---- keys ----

void KeyStore::reset(int columns, bool integer)
{
    m_columns = columns;
    m_integer = integer && columns == 1;
    m_size = 0;
    m_blocks.clear();
    m_tuples.reset(columns);
}

bool KeyStore::integerOf(const Variant &v, int64_t &out)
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
    default:
        return false;
    }
}

void KeyStore::appendInteger(int64_t key)
{
    if (!m_integer) {
        m_tuples.append().setInt64(0, key);
        ++m_size;
        return;
    }
    const size_t block = m_size >> kBlockShift;
    if (block == m_blocks.size())
        m_blocks.push_back(std::make_unique<int64_t[]>(kBlockSize));
    m_blocks[block][m_size & (kBlockSize - 1)] = key;
    ++m_size;
}

void KeyStore::append(const std::vector<Variant> &key)
{
    int64_t n = 0;
    if (m_integer) {
        if (key.size() == 1 && integerOf(key[0], n)) {
            appendInteger(n);
            return;
        }
        toTuples();
    }
    m_tuples.append(key);
    ++m_size;
}

std::vector<Variant> KeyStore::at(uint32_t row) const
{
    if (m_integer)
        return {int64Variant(integerAt(row))};
    return m_tuples.row(row);
}

void KeyStore::set(uint32_t row, const std::vector<Variant> &key)
{
    int64_t n = 0;
    if (m_integer) {
        if (key.size() == 1 && integerOf(key[0], n)) {
            m_blocks[row >> kBlockShift][row & (kBlockSize - 1)] = n;
            return;
        }
        toTuples();
    }
    m_tuples.setRow(row, key);
}

void KeyStore::toTuples()
{
    // A key column of an integer type that holds something else (SQLite lets it): every key from here on
    // is kept as its values.
    RowStore tuples(1);
    for (size_t i = 0; i < m_size; ++i)
        tuples.append().setInt64(0, integerAt(uint32_t(i)));
    m_tuples = std::move(tuples);
    m_blocks.clear();
    m_integer = false;
}

size_t KeyStore::bytes() const
{
    return m_blocks.size() * kBlockSize * sizeof(int64_t) + m_blocks.capacity() * sizeof(void *) +
           m_tuples.bytes();
}

} // namespace ado
