/*
 * Keeps fetched rows as a type tag and a 64-bit payload per value, and keyset keys as bare
 * integers or as such rows. An append opens a row of Nulls and returns a writer; texts, bytes and
 * decimals are copied into shared blocks and the payload becomes a packed handle, while values
 * with no compact form go to a list beside the chunk. Reading decodes the payload into a view and
 * builds a Variant from that. Releasing frees leading chunks and blocks without renumbering rows.
 * The key store moves into an inner row store at the first key that is not an integer.
 */
#include "RowStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace ado {

namespace {

// Copies the bit pattern, not the numeric value; RowStore::slot() copies it back the same way, so
// NaNs and negative zero survive.
uint64_t bitsOf(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// A block is no larger than a handle's offset reaches.
constexpr size_t kLargestBlock = size_t(1) << RowStore::kOffsetBits;
constexpr size_t kFirstBlock = 4096;
// Blocks of at least this size are mapped from the system in multiples of it; smaller ones come
// from malloc.
constexpr size_t kLargePage = size_t(2) << 20;

} // namespace

Variant int64Variant(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Variant(int32_t(v));
    Decimal d;
    const bool neg = v < 0;
    // The negation is done in 128 bits because the magnitude of INT64_MIN, 9223372036854775808,
    // does not fit an int64_t. The scale is 0, so 3000000000 becomes a whole Decimal.
    Decimal::fromParts(neg ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v, 0, neg, d);
    return Variant(d);
}

namespace {

// ORs all bytes together and tests the top bits once at the end, so there is no branch per byte.
// Empty input counts as ASCII.
bool isAscii(const char *p, size_t n)
{
    uint64_t seen = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // The text may start at any offset in its block, so the word is copied out instead of read
        // through a cast pointer.
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        seen |= w;
    }
    for (; i < n; ++i)
        seen |= uint8_t(p[i]);
    // The tail bytes were ORed into the lowest byte, which the mask covers too. A UTF-8 "é" is C3
    // A9, and either byte's top bit is enough to make this false.
    return (seen & 0x8080808080808080ull) == 0;
}

} // namespace

QString Slot::text() const
{
    // Most stored texts are plain ASCII, which widens to UTF-16 far faster than UTF-8 decodes.
    if (type == SlotType::Utf8)
        return isAscii(data, size) ? QString::fromLatin1(data, qsizetype(size))
                                   : QString::fromUtf8(data, qsizetype(size));
    // The slot's size is in bytes, two for each UTF-16 unit.
    if (type == SlotType::Utf16)
        return QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    return {};
}

// The narrowing casts undo the widening done by the Writer's setters: an Int16 of -5 was
// sign-extended to 64 bits and comes back as -5.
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
    case SlotType::DateMicros:
        return Variant::exactDate(n.i);
    case SlotType::Utf8:
    case SlotType::Utf16:
        return Variant(text());
    case SlotType::Bytes:
        return Variant::byteArray(QByteArray(data, qsizetype(size)));
    case SlotType::Decimal: {
        Decimal d;
        // Block contents are packed without padding, so the Decimal may be misaligned there and is
        // copied out before use.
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

// The members' default initializers run first, so the assignment finds no blocks to free.
RowStore::RowStore(RowStore &&other) noexcept
{
    *this = std::move(other);
}

RowStore &RowStore::operator=(RowStore &&other) noexcept
{
    if (this != &other) {
        // Block has no destructor: its memory must be released before the vectors that hold it are
        // replaced.
        freeBlocks();
        m_columns = other.m_columns;
        m_size = other.m_size;
        m_released = other.m_released;
        m_chunks = std::move(other.m_chunks);
        m_blocks = std::move(other.m_blocks);
        m_slotBlocks = std::move(other.m_slotBlocks);
        m_current = other.m_current;
        // Both stores would otherwise free the same blocks. The chunks' pointers into slot blocks
        // stay valid, since only the block records move, not the memory.
        other.m_blocks.clear();
        other.m_slotBlocks.clear();
        other.m_size = 0;
        other.m_released = 0;
        other.m_current = 0;
    }
    return *this;
}

RowStore::~RowStore()
{
    freeBlocks();
}

// Leaves an empty record in place instead of erasing it, because handles name a block by its
// index. A second call on the same record does nothing.
void RowStore::freeBlock(Block &b)
{
    if (!b.data)
        return;
    if (b.mapped)
        munmap(b.data, b.capacity);
    else
        std::free(b.data);
    b.data = nullptr;
    b.capacity = b.used = 0;
}

// Chunks placed in slot blocks point into the memory freed here, so a caller that goes on using
// the store must drop or replace its chunks as well.
void RowStore::freeBlocks()
{
    for (Block &b : m_blocks)
        freeBlock(b);
    for (Block &b : m_slotBlocks)
        freeBlock(b);
    m_blocks.clear();
    m_slotBlocks.clear();
    m_current = 0;
}

void RowStore::clear()
{
    m_chunks.clear();
    freeBlocks();
    m_size = 0;
    m_released = 0;
}

void RowStore::reset(int columns)
{
    clear();
    m_columns = columns;
}

void RowStore::recycle(int columns)
{
    // A different column count changes the layout of every chunk, and released chunks are null
    // pointers that the loop below could not dereference; both cases start afresh.
    if (columns != m_columns || m_released) {
        reset(columns);
        return;
    }
    // The chunks keep their areas for the rows that come next.
    for (auto &c : m_chunks) {
        c->others.clear();
        c->rows = 0;
    }
    // Only the text blocks are rewound. Slot blocks keep their fill level because the chunks still
    // occupy their places in them.
    for (Block &b : m_blocks)
        b.used = 0;
    m_current = 0;
    m_size = 0;
}

void RowStore::reserve(uint32_t rows)
{
    const size_t index = m_size >> kChunkShift;
    if (index == m_chunks.size()) {
        m_chunks.push_back(std::make_unique<Chunk>());
        if (index > 0)
            placeChunk(*m_chunks[index], m_size);
    }
    Chunk &c = *m_chunks[index];
    // Reserves within the current chunk only: with 1000 rows in it and 100 asked for, this gives
    // 1024, and the other 76 rows get their room when the next chunk is made.
    const uint32_t wanted = uint32_t(std::min<size_t>(size_t(c.rows) + rows, kChunkRows));
    if (wanted > c.capacity)
        growChunk(c, wanted);
}

void RowStore::placeChunk(Chunk &c, uint32_t firstRow)
{
    const size_t values = size_t(kChunkRows) * size_t(m_columns);
    // Payloads come first so that they are aligned, and the area is kept a multiple of 64 bytes so
    // that the next chunk's payloads are too. Three columns make 3072 values, or 27648 bytes at
    // nine bytes each.
    const size_t bytes = (values * (sizeof(uint64_t) + sizeof(SlotType)) + 63) & ~size_t(63);
    if (m_slotBlocks.empty() || m_slotBlocks.back().capacity - m_slotBlocks.back().used < bytes)
        addBlock(m_slotBlocks, bytes);
    Block &b = m_slotBlocks.back();
    c.payload = reinterpret_cast<uint64_t *>(b.data + b.used);
    c.types = reinterpret_cast<SlotType *>(b.data + b.used + values * sizeof(uint64_t));
    c.capacity = kChunkRows;
    b.used += bytes;
    // The chunk's whole range counts, filled or not: a chunk starting at row 1024 makes this 2047,
    // so the block outlives all rows the chunk can hold.
    b.lastRow = firstRow + kChunkRows - 1;
}

void RowStore::growChunk(Chunk &c, uint32_t rows)
{
    // Starts at 16 rows or more and at least doubles up to 1024, so repeated appends copy little.
    // After a reserve of 100 rows, the next growth gives 200.
    const uint32_t capacity = std::min(kChunkRows, std::max({rows, c.capacity * 2, 16u}));
    const size_t values = size_t(capacity) * size_t(m_columns);
    auto area =
        std::make_unique_for_overwrite<unsigned char[]>(values * (sizeof(uint64_t) + sizeof(SlotType)));
    auto *payload = reinterpret_cast<uint64_t *>(area.get());
    auto *types = reinterpret_cast<SlotType *>(area.get() + values * sizeof(uint64_t));
    // Rows past this are left uninitialized; append() fills each row with Nulls when it opens it.
    const size_t used = size_t(c.rows) * size_t(m_columns);
    if (used) {
        std::memcpy(payload, c.payload, used * sizeof(uint64_t));
        std::memcpy(types, c.types, used * sizeof(SlotType));
    }
    // Must follow the copy: the old payload and types lie in the area this assignment frees.
    c.own = std::move(area);
    c.payload = payload;
    c.types = types;
    c.capacity = capacity;
}

// The Writer keeps a pointer to the chunk, which does not move when the chunk list grows, and
// looks up the arrays at each put, so it also survives growth of the chunk's area.
RowStore::Writer RowStore::append()
{
    const size_t chunk = m_size >> kChunkShift;
    if (chunk == m_chunks.size()) {
        m_chunks.push_back(std::make_unique<Chunk>());
        // The rows go on past a full chunk: the next one is that size at once instead of growing
        // (and copying) its way there.
        if (chunk > 0)
            placeChunk(*m_chunks[chunk], m_size);
    }
    Chunk &c = *m_chunks[chunk];
    if (c.rows == c.capacity)
        growChunk(c, c.rows + 1);
    const uint32_t index = c.rows++;
    const size_t at = size_t(index) * size_t(m_columns);
    // The area may be uninitialized or hold values from before a recycle, so columns the caller
    // never sets must be made Null here.
    std::fill_n(c.payload + at, m_columns, uint64_t(0));
    std::fill_n(c.types + at, m_columns, SlotType::Null);
    // Counted before any value is written: storing bytes records m_size - 1 as the block's last
    // row, which must be this row.
    ++m_size;
    return Writer(this, &c, index);
}

// Values beyond the column count are ignored, and columns without a value stay Null.
void RowStore::append(const std::vector<Variant> &values)
{
    Writer w = append();
    for (size_t i = 0; i < values.size() && int(i) < m_columns; ++i)
        w.setVariant(int(i), values[i]);
}

// The last row must still be kept, as its chunk is dereferenced. Bytes and Variants the row stored
// stay behind unreferenced until a recycle or until their block or chunk goes.
void RowStore::dropLast()
{
    if (m_size == 0)
        return;
    Chunk &c = *m_chunks[(m_size - 1) >> kChunkShift];
    --c.rows;
    --m_size;
}

void RowStore::addBlock(std::vector<Block> &blocks, size_t size)
{
    Block b;
    const size_t previous = blocks.empty() ? 0 : blocks.back().capacity;
    // Doubles from 4096 bytes up to 16 MiB, but a larger request wins. Only slot areas can ask for
    // more than that limit, as stored texts and bytes are under 1 MiB.
    b.capacity = std::max({kFirstBlock, std::min(previous * 2, kLargestBlock), size});
    if (b.capacity >= kLargePage) {
        // Rounds up to whole large pages, so 3 MiB becomes 4 MiB.
        b.capacity = (b.capacity + kLargePage - 1) / kLargePage * kLargePage;
        void *p = mmap(nullptr, b.capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        // Only a hint: the mapping works without large pages, so the result is not checked.
        madvise(p, b.capacity, MADV_HUGEPAGE);
        b.data = static_cast<char *>(p);
        b.mapped = true;
    } else {
        b.data = static_cast<char *>(std::malloc(b.capacity));
        if (!b.data)
            throw std::bad_alloc();
    }
    blocks.push_back(b);
}

uint64_t RowStore::storeBytesInNewBlock(const char *data, size_t size)
{
    // The current block if the bytes fit, else the next one left from before a recycle, else a new one.
    while (m_current < m_blocks.size() && m_blocks[m_current].capacity - m_blocks[m_current].used < size)
        ++m_current;
    // Blocks passed over above keep their unused tails until a recycle rewinds them.
    if (m_current == m_blocks.size())
        addBlock(m_blocks, size);
    Block &b = m_blocks[m_current];
    const size_t offset = b.used;
    if (size)
        std::memcpy(b.data + offset, data, size);
    b.used += size;
    // When an older row is rewritten this is later than that row, which can only delay the block's
    // release, not bring it forward.
    b.lastRow = std::max(b.lastRow, m_size ? m_size - 1 : 0);
    // The block index sits above 24 offset bits and 20 length bits: block 2, offset 100, length 5
    // gives 2 << 44 | 100 << 20 | 5, which slot() takes apart again.
    return handle(m_current, offset, size);
}

// The payload is an index into the chunk's list, so entries are only added; a replaced value's
// entry stays, as removing it would shift the indexes of others.
void RowStore::Writer::putOther(int column, const Variant &v)
{
    m_chunk->others.push_back(v);
    put(column, SlotType::Other, m_chunk->others.size() - 1);
}

// Reached for sizes above 1048575 bytes, which is 524287 whole units of UTF-16. Such a value is
// tagged Other, so isText() is false and text() is empty for it; it has to be read through
// toVariant().
void RowStore::Writer::putLong(int column, SlotType type, const char *data, size_t size)
{
    // Beyond what a slot's handle holds: kept as the value itself.
    if (type == SlotType::Utf8)
        putOther(column, Variant(QString::fromUtf8(data, qsizetype(size))));
    else if (type == SlotType::Utf16)
        putOther(column, Variant(QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2))));
    else
        putOther(column, Variant::byteArray(QByteArray(data, qsizetype(size))));
}

// The float's bits fill the low half of the payload, where slot() looks for them.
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

// Picks the most compact tag that still gives the value back whole. Empty and Null have separate
// tags so that each returns as itself.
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
        // A date with a zone offset keeps it whole: the offset is what makes it one instant.
        if (v.dateOffset())
            putOther(column, v);
        else if (v.hasExactDate())
            setDateMicros(column, *v.dateMicros());
        else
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
    // The Bytes tag has no place for a lower bound, so an array that does not start at 0 is kept
    // as a Variant.
    if (v.isByteArray() && v.arrayValue().lbound() == 0) {
        const QByteArray &b = v.arrayValue().bytes();
        setBytes(column, b.constData(), size_t(b.size()));
        return;
    }
    putOther(column, v);
}

std::vector<Variant> RowStore::row(uint32_t row) const
{
    std::vector<Variant> out;
    out.reserve(size_t(m_columns));
    for (int i = 0; i < m_columns; ++i)
        out.push_back(value(row, i));
    return out;
}

// The row must be kept, since a released chunk is null. Row 2500 is in chunk 2 at index 452.
RowStore::Writer RowStore::writerFor(uint32_t row)
{
    return Writer(this, &chunkFor(row), row & (kChunkRows - 1));
}

void RowStore::set(uint32_t row, int column, const Variant &value)
{
    writerFor(row).setVariant(column, value);
}

// Unlike an append, this does not clear the row first: columns beyond the given values keep what
// they had.
void RowStore::setRow(uint32_t row, const std::vector<Variant> &values)
{
    Writer w = writerFor(row);
    for (size_t i = 0; i < values.size() && int(i) < m_columns; ++i)
        w.setVariant(int(i), values[i]);
}

void RowStore::releaseBefore(uint32_t row)
{
    // Rounds down to a whole chunk: with 3000 rows, releasing before 2500 gives chunk 2, so rows 0
    // to 2047 go and 2048 to 2499 stay.
    const uint32_t chunk = std::min(row, m_size) >> kChunkShift;
    for (uint32_t i = m_released >> kChunkShift; i < chunk && i < m_chunks.size(); ++i)
        m_chunks[i].reset();
    // An earlier row than last time must not move the mark back. It is updated before the block
    // tests below, which compare against it.
    if ((chunk << kChunkShift) > m_released)
        m_released = chunk << kChunkShift;
    // Blocks whose every row is gone go too; the ones being filled stay.
    for (size_t i = 0; i + 1 < m_blocks.size() && i < m_current; ++i)
        if (m_blocks[i].lastRow < m_released)
            freeBlock(m_blocks[i]);
    // The last slot block stays even when its rows are gone, because placeChunk() takes room from
    // it.
    for (size_t i = 0; i + 1 < m_slotBlocks.size(); ++i)
        if (m_slotBlocks[i].lastRow < m_released)
            freeBlock(m_slotBlocks[i]);
}

// Counts capacity rather than use. Areas in slot blocks are counted with the blocks, so a chunk
// adds its area only when it owns one; memory that the Variants themselves refer to is not
// included.
size_t RowStore::bytes() const
{
    size_t total = m_chunks.capacity() * sizeof(void *) +
                   (m_blocks.capacity() + m_slotBlocks.capacity()) * sizeof(Block);
    for (const auto &c : m_chunks)
        if (c)
            total += sizeof(Chunk) +
                     (c->own ? size_t(c->capacity) * size_t(m_columns) * (sizeof(uint64_t) + sizeof(SlotType))
                             : 0) +
                     c->others.capacity() * sizeof(Variant);
    for (const Block &b : m_blocks)
        total += b.capacity;
    for (const Block &b : m_slotBlocks)
        total += b.capacity;
    return total;
}

// ---- keys ----

void KeyStore::reset(int columns, bool integer)
{
    m_columns = columns;
    // Integer mode needs exactly one column, whatever the caller asks for.
    m_integer = integer && columns == 1;
    m_size = 0;
    // These are bare pointers into the first block and the large pages, which the next two lines
    // free.
    m_blocks.clear();
    m_first.reset();
    m_large.clear();
    m_tuples.reset(columns);
}

void KeyStore::Unmap::operator()(void *p) const
{
    munmap(p, kLargePage);
}

// Leaves `out` untouched when it returns false. Doubles are refused even when whole.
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
        // The scale must be 0, so 5.0 held as 50 with scale 1 is refused. The limit on the
        // magnitude keeps the cast and negation in range, which also refuses INT64_MIN in Decimal
        // form.
        if (d.scale != 0 || d.hi != 0 || d.lo > uint64_t(INT64_MAX))
            return false;
        out = d.negative ? -int64_t(d.lo) : int64_t(d.lo);
        return true;
    }
    default:
        return false;
    }
}

void KeyStore::appendIntegerInNewBlock(int64_t key)
{
    // The inline caller also ends up here in tuple mode, where no integer blocks exist.
    if (!m_integer) {
        m_tuples.append().setInt64(0, key);
        ++m_size;
        return;
    }
    // A block is 65536 keys of 8 bytes, or 512 KiB, so a large page holds four.
    constexpr size_t blocksPerPage = kLargePage / (kBlockSize * sizeof(int64_t));
    static_assert(blocksPerPage >= 1 && kLargePage % (kBlockSize * sizeof(int64_t)) == 0);
    if (m_blocks.empty()) {
        m_first = std::make_unique_for_overwrite<int64_t[]>(kBlockSize);
        m_blocks.push_back(m_first.get());
    } else {
        // The first block is outside the large pages, hence the minus one: blocks 1 to 4 get
        // positions 0 to 3 in one page, and block 5 starts another.
        const size_t at = (m_blocks.size() - 1) % blocksPerPage;
        if (at == 0) {
            void *p = mmap(nullptr, kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            madvise(p, kLargePage, MADV_HUGEPAGE);
            m_large.emplace_back(p);
        }
        m_blocks.push_back(static_cast<int64_t *>(m_large.back().get()) + at * kBlockSize);
    }
    m_blocks.back()[m_size & (kBlockSize - 1)] = key;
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
        // The earlier keys must move across before this one is added, so that its row number in
        // the tuples equals m_size.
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

// The row must already exist, through an append or grow(). One non-integer key converts the whole
// store, placeholders included.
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

void KeyStore::setIntegerAsTuple(uint32_t row, int64_t key)
{
    set(row, {int64Variant(key)});
}

// Never shrinks. Placeholders are 0 in integer mode and default Variants otherwise, so a
// placeholder 0 cannot be told from a real key of 0.
void KeyStore::grow(size_t rows)
{
    while (m_size < rows) {
        if (m_integer)
            appendInteger(0);
        else
            append(std::vector<Variant>(size_t(m_columns)));
    }
}

// One column is enough because integer mode implies it. There is no way back until reset().
void KeyStore::toTuples()
{
    // A key column of an integer type that holds something else (SQLite lets it): every key from here on
    // is kept as its values.
    RowStore tuples(1);
    // Reads through the integer blocks, so it must finish before they are freed below.
    for (size_t i = 0; i < m_size; ++i)
        tuples.append().setInt64(0, integerAt(uint32_t(i)));
    m_tuples = std::move(tuples);
    m_blocks.clear();
    m_first.reset();
    m_large.clear();
    m_integer = false;
}

// Large pages count in full, however few of their blocks are in use.
size_t KeyStore::bytes() const
{
    return (m_first ? kBlockSize * sizeof(int64_t) : 0) + m_large.size() * kLargePage +
           m_blocks.capacity() * sizeof(void *) + m_tuples.bytes();
}

} // namespace ado
