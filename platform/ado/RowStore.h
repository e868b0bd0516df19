#pragma once
// Rows kept in compact form. Each value is a type tag and an 8-byte payload; texts and bytes lie in one
// byte area per chunk of rows (UTF-8 as the engine gave them, or UTF-16), so a kept row costs its data
// and nine bytes a value, with no allocation per value. A Variant is made only when a value is read.

#include "Variant.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ado {

enum class SlotType : uint8_t {
    Empty,
    Null,
    Boolean,
    Byte,
    Int16,
    Int32,
    Int64, // read back as a Long when it fits, else as a Decimal, as the engines' 64-bit integers are
    Single,
    Double,
    Currency,   // the scaled 64-bit amount
    Date,       // days since 1899-12-30
    DateMicros, // a date read to the microsecond: microseconds since 1899-12-30 (Variant::exactDate)
    Utf8,
    Utf16,
    Bytes,
    Decimal,
    Other, // arrays, objects and errors, kept as Variants beside the chunk
};

// One stored value, as a view into its chunk: valid while the row it came from is kept unchanged.
struct Slot
{
    SlotType type = SlotType::Null;
    union {
        int64_t i;
        double d;
        float f;
        bool b;
    } n{};
    const char *data = nullptr; // texts (UTF-8 bytes or UTF-16 units), bytes, a Decimal
    size_t size = 0;            // in bytes
    const Variant *other = nullptr;

    bool isNull() const { return type == SlotType::Null || type == SlotType::Empty; }
    bool isText() const { return type == SlotType::Utf8 || type == SlotType::Utf16; }
    QString text() const;
    Variant toVariant() const;
};

// The value of a 64-bit integer as the data layer shows it: a Long when it fits, else a Decimal.
Variant int64Variant(int64_t v);

class RowStore
{
    struct Chunk
    {
        // Row-major: value c of row r at r * columns + c; `types` follows `payload` in one area. A
        // chunk after the first is full-sized from its start and has its area in the store's slot
        // blocks; the first may stay small and has one of its own, which grows.
        uint64_t *payload = nullptr;
        SlotType *types = nullptr;
        std::unique_ptr<unsigned char[]> own;
        std::vector<Variant> others;
        uint32_t rows = 0;
        uint32_t capacity = 0;
    };
    struct Block
    {
        char *data = nullptr;
        size_t capacity = 0;
        size_t used = 0;
        uint32_t lastRow = 0; // the last row with bytes here: the block goes once that row is released
        bool mapped = false;
    };

public:
    // A text's or bytes' handle in a slot's payload: block, offset in it, length.
    static constexpr int kLengthBits = 20;
    static constexpr int kOffsetBits = 24;
    static constexpr size_t kLongest = (size_t(1) << kLengthBits) - 1; // longer values are kept as Variants

    static constexpr uint32_t kChunkShift = 10; // 1024 rows a chunk
    static constexpr uint32_t kChunkRows = 1u << kChunkShift;

    explicit RowStore(int columns = 0);
    RowStore(RowStore &&) noexcept;
    RowStore &operator=(RowStore &&) noexcept;
    ~RowStore();

    int columns() const { return m_columns; }
    // Rows appended so far, released ones included: row numbers never move.
    uint32_t size() const { return m_size; }
    // Rows before this one were released (a forward-only cursor keeps only the chunk it is in).
    uint32_t firstKept() const { return m_released; }
    bool kept(uint32_t row) const { return row >= m_released && row < m_size; }
    void clear();
    void reset(int columns);
    // Empties the store but keeps its memory for the rows that come next (a window read again and again).
    void recycle(int columns);
    // Room for this many rows in the chunk being filled, so that it does not grow a row at a time.
    void reserve(uint32_t rows);

    // Appends a row whose values are all Null and fills it through the writer.
    class Writer
    {
    public:
        void setNull(int column) { put(column, SlotType::Null, 0); }
        void setBool(int column, bool v) { put(column, SlotType::Boolean, v ? 1 : 0); }
        void setByte(int column, uint8_t v) { put(column, SlotType::Byte, v); }
        void setInt16(int column, int16_t v) { put(column, SlotType::Int16, uint64_t(int64_t(v))); }
        void setInt32(int column, int32_t v) { put(column, SlotType::Int32, uint64_t(int64_t(v))); }
        void setInt64(int column, int64_t v) { put(column, SlotType::Int64, uint64_t(v)); }
        void setSingle(int column, float v);
        void setDouble(int column, double v);
        void setCurrency(int column, int64_t scaled) { put(column, SlotType::Currency, uint64_t(scaled)); }
        void setDate(int column, double oleDate);
        void setDateMicros(int column, int64_t micros)
        {
            put(column, SlotType::DateMicros, uint64_t(micros));
        }
        void setUtf8(int column, const char *data, size_t size)
        {
            putBytes(column, SlotType::Utf8, data, size);
        }
        void setUtf16(int column, const char16_t *data, size_t units)
        {
            putBytes(column, SlotType::Utf16, reinterpret_cast<const char *>(data), units * 2);
        }
        void setBytes(int column, const char *data, size_t size)
        {
            putBytes(column, SlotType::Bytes, data, size);
        }
        void setVariant(int column, const Variant &v);
        int columns() const { return m_store->m_columns; }

    private:
        friend class RowStore;
        Writer(RowStore *store, Chunk *chunk, uint32_t index)
            : m_store(store)
            , m_chunk(chunk)
            , m_index(index)
        {
        }
        // Every value a fetch stores comes through these two: kept inline.
        void put(int column, SlotType type, uint64_t payload)
        {
            const size_t at = size_t(m_index) * size_t(m_store->m_columns) + size_t(column);
            m_chunk->types[at] = type;
            m_chunk->payload[at] = payload;
        }
        void putBytes(int column, SlotType type, const char *data, size_t size)
        {
            if (size > kLongest)
                putLong(column, type, data, size);
            else
                put(column, type, m_store->storeBytes(data, size));
        }
        void putLong(int column, SlotType type, const char *data, size_t size);
        void putOther(int column, const Variant &v);
        RowStore *m_store;
        Chunk *m_chunk;
        uint32_t m_index;
    };
    Writer append();
    void append(const std::vector<Variant> &values);
    // Drops the row last appended (a row that turned out not to belong).
    void dropLast();

    Slot slot(uint32_t row, int column) const;
    Variant value(uint32_t row, int column) const { return slot(row, column).toVariant(); }
    std::vector<Variant> row(uint32_t row) const;
    // Replaces values of a kept row; a replaced text's bytes stay in the store until its rows go.
    void set(uint32_t row, int column, const Variant &value);
    void setRow(uint32_t row, const std::vector<Variant> &values);
    // Releases the chunks wholly before `row`.
    void releaseBefore(uint32_t row);
    // Heap bytes held, for the memory figures.
    size_t bytes() const;

private:
    Chunk &chunkFor(uint32_t row) const { return *m_chunks[row >> kChunkShift]; }
    Writer writerFor(uint32_t row);
    static uint64_t handle(size_t block, size_t offset, size_t size)
    {
        return (uint64_t(block) << (kLengthBits + kOffsetBits)) | (uint64_t(offset) << kLengthBits) |
               uint64_t(size);
    }
    // Room for `size` bytes in the text blocks; returns its handle for a slot's payload. The block being
    // filled usually has room: that case is kept inline.
    uint64_t storeBytes(const char *data, size_t size)
    {
        if (m_current < m_blocks.size()) {
            Block &b = m_blocks[m_current];
            if (b.capacity - b.used >= size) {
                const size_t offset = b.used;
                if (size)
                    std::memcpy(b.data + offset, data, size);
                b.used += size;
                if (m_size && m_size - 1 > b.lastRow)
                    b.lastRow = m_size - 1;
                return handle(m_current, offset, size);
            }
        }
        return storeBytesInNewBlock(data, size);
    }
    uint64_t storeBytesInNewBlock(const char *data, size_t size);
    // A new block at the end of `blocks`, twice the last one's size (up to a limit), with room for `size`.
    static void addBlock(std::vector<Block> &blocks, size_t size);
    static void freeBlock(Block &b);
    // Makes `c` the chunk of the row being appended: full-sized in a slot block, or grown in its own area.
    void placeChunk(Chunk &c, uint32_t firstRow);
    void growChunk(Chunk &c, uint32_t rows);
    void freeBlocks();

    int m_columns = 0;
    uint32_t m_size = 0;
    uint32_t m_released = 0;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    // Texts and bytes of every row, one block after the other: large blocks are few, are handed to the
    // system whole and can use its large pages, so millions of texts cost few page faults and one
    // release each.
    std::vector<Block> m_blocks;
    size_t m_current = 0; // the block being filled
    // The slot arrays of full chunks, many chunks a block: fresh memory comes in few large pieces, whose
    // pages the system hands out far faster than a chunk's worth of small pages one by one.
    std::vector<Block> m_slotBlocks;
};

// Inline: every value read goes through here.
inline Slot RowStore::slot(uint32_t row, int column) const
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
    case SlotType::Decimal: {
        const size_t block = size_t(p >> (kLengthBits + kOffsetBits));
        const size_t offset = size_t((p >> kLengthBits) & ((uint64_t(1) << kOffsetBits) - 1));
        s.data = m_blocks[block].data + offset;
        s.size = size_t(p & kLongest);
        break;
    }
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

// The keys of a keyset cursor, one entry per row number, in fixed-size blocks so that the list never
// moves as it grows. A single integer key is a plain 64-bit number; any other key is packed as a row of
// its values.
class KeyStore
{
public:
    static constexpr uint32_t kBlockShift = 16;
    static constexpr uint32_t kBlockSize = 1u << kBlockShift;

    // integer: one key column of an integer type; its values are kept as numbers while they are.
    void reset(int columns, bool integer);
    size_t size() const { return m_size; }
    int columns() const { return m_columns; }
    bool integer() const { return m_integer; }

    void appendInteger(int64_t key)
    {
        // Kept inline: a key scan stores every key of the source through here.
        if (m_integer && m_size < m_blocks.size() * kBlockSize) {
            m_blocks[m_size >> kBlockShift][m_size & (kBlockSize - 1)] = key;
            ++m_size;
        } else {
            appendIntegerInNewBlock(key);
        }
    }
    void append(const std::vector<Variant> &key);
    int64_t integerAt(uint32_t row) const { return m_blocks[row >> kBlockShift][row & (kBlockSize - 1)]; }
    std::vector<Variant> at(uint32_t row) const;
    void set(uint32_t row, const std::vector<Variant> &key);
    void setInteger(uint32_t row, int64_t key)
    {
        if (m_integer)
            m_blocks[row >> kBlockShift][row & (kBlockSize - 1)] = key;
        else
            setIntegerAsTuple(row, key);
    }
    // Makes room for keys up to `rows`, to be set later; the rows meanwhile hold placeholders.
    void grow(size_t rows);
    // A value as an integer key, when it is one.
    static bool integerOf(const Variant &v, int64_t &out);
    size_t bytes() const;

private:
    void appendIntegerInNewBlock(int64_t key);
    void setIntegerAsTuple(uint32_t row, int64_t key);
    void toTuples();

    struct Unmap
    {
        void operator()(void *p) const;
    };

    int m_columns = 0;
    bool m_integer = false;
    size_t m_size = 0;
    std::vector<int64_t *> m_blocks;
    // The first block is allocated as usual, so that a small keyset touches few pages; the blocks after it
    // lie in large pages, several blocks each, which the system hands out far faster than small ones.
    std::unique_ptr<int64_t[]> m_first;
    std::vector<std::unique_ptr<void, Unmap>> m_large;
    RowStore m_tuples;
};

} // namespace ado
