// The compact row and key storage: every kind of value comes back exactly as it went in, rows keep
// their numbers across chunks, and integer keys fall back to packed values when a key is no integer.

#include "AdoFixture.h"

#include "Conversions.h"
#include "RowStore.h"

#include <cstring>
#include <iterator>
#include <set>

using namespace ado;

namespace {

Variant decimal(const char *text)
{
    Variant v = changeType(Variant(QString::fromLatin1(text)), vbDecimal);
    return v;
}

} // namespace

TEST(RowStoreTest, EveryValueComesBackAsItWentIn)
{
    SafeArray list(vbVariant, 1, 2);
    list.set(1, Variant(int32_t(7)));
    list.set(2, Variant("x"));
    const std::vector<Variant> values = {
        Variant(),
        Variant::null(),
        Variant(true),
        Variant(uint8_t(200)),
        Variant(int16_t(-12)),
        Variant(int32_t(INT32_MIN)),
        Variant(1.5f),
        Variant(-2.25e300),
        Variant(Currency::fromScaled(-123456789)),
        Variant::date(45292.75),
        Variant(QString()),
        Variant(QStringLiteral("Tromsø ✓ and a longer text that needs its own room")),
        decimal("-79228162514264337593543950335"),
        decimal("0.0000000000000000000000000001"),
        Variant::byteArray(QByteArray("\0\1\2", 3)),
        Variant::byteArray(QByteArray()),
        Variant(list),
        Variant::error(5),
        // Longer than a slot's handle holds.
        Variant(QString(1200000, u'x')),
        Variant::byteArray(QByteArray(1100000, '\7')),
    };
    // The two long values last; rows that are not read back get short ones, so that the store
    // spans several chunks without holding gigabytes.
    std::vector<Variant> shortRow = values;
    shortRow[shortRow.size() - 2] = Variant(QStringLiteral("short"));
    shortRow[shortRow.size() - 1] = Variant::byteArray(QByteArray("\7", 1));
    const std::set<uint32_t> checked = {0u, 1023u, 1024u, 1099u};
    RowStore store(int(values.size()));
    for (uint32_t r = 0; r < 1100; ++r)
        store.append(checked.count(r) ? values : shortRow);
    ASSERT_EQ(store.size(), 1100u);
    for (uint32_t r : checked)
        for (size_t c = 0; c < values.size(); ++c)
            EXPECT_EQ(store.value(r, int(c)), values[c]) << r << " " << values[c].debugText().toStdString();
    EXPECT_EQ(store.value(1000, int(values.size()) - 2), Variant(QStringLiteral("short")));

    // A replaced value is read back, the row's others stay.
    store.set(1050, 11, Variant(QStringLiteral("changed")));
    store.set(1050, 5, Variant(2.5));
    EXPECT_EQ(store.value(1050, 11), Variant(QStringLiteral("changed")));
    EXPECT_EQ(store.value(1050, 5), Variant(2.5));
    EXPECT_EQ(store.value(1050, 12), values[12]);
    EXPECT_EQ(store.value(1049, 11), values[11]);
}

TEST(RowStoreTest, EngineValuesWrittenDirectly)
{
    RowStore store(5);
    auto w = store.append();
    w.setInt64(0, 5);
    w.setInt64(1, int64_t(1) << 40);
    w.setUtf8(2, "Ærø", 5);
    w.setDouble(3, 0.1);
    // Column 4 left alone: Null.
    EXPECT_EQ(store.value(0, 0), Variant(int32_t(5)));
    EXPECT_EQ(store.value(0, 1), int64Variant(int64_t(1) << 40));
    EXPECT_EQ(store.value(0, 1).vt(), vbDecimal);
    EXPECT_EQ(store.value(0, 2), Variant(QStringLiteral("Ærø")));
    EXPECT_EQ(store.value(0, 3), Variant(0.1));
    EXPECT_TRUE(store.value(0, 4).isNull());
    EXPECT_EQ(store.slot(0, 2).type, SlotType::Utf8);
}

TEST(RowStoreTest, EngineTextsAsciiOrNot)
{
    // Plain ASCII takes a shorter way to UTF-16 than other UTF-8: a byte outside ASCII anywhere (in the
    // word-sized steps or the bytes after them) must still be decoded as UTF-8.
    const char *const texts[] = {
        "",
        "a",
        "abcdefg",
        "abcdefgh",
        "abcdefghi",
        "abcdefghijklmnop",
        "\xc3\xa9",
        "\xc3\xa9"
        "bcdefgh",
        "abcdefg\xc3\xa9",
        "abcdefgh\xc3\xa9",
        "abcdefghijklmn\xc3\xa9",
        "a\x7f\x01~",
        "abcdefghijklmnopqrstuvw\xe2\x9c\x93",
    };
    RowStore store(1);
    for (const char *t : texts)
        store.append().setUtf8(0, t, std::strlen(t));
    for (uint32_t r = 0; r < std::size(texts); ++r)
        EXPECT_EQ(store.value(r, 0), Variant(QString::fromUtf8(texts[r]))) << texts[r];
}

TEST(RowStoreTest, ReleasedChunksLeaveRowNumbersInPlace)
{
    RowStore store(1);
    for (int r = 0; r < 5000; ++r)
        store.append({Variant(int32_t(r))});
    const size_t before = store.bytes();
    store.releaseBefore(2100);
    EXPECT_EQ(store.firstKept(), 2048u);
    EXPECT_FALSE(store.kept(2047));
    EXPECT_TRUE(store.kept(2048));
    EXPECT_EQ(store.value(4999, 0), Variant(int32_t(4999)));
    EXPECT_EQ(store.value(2048, 0), Variant(int32_t(2048)));
    EXPECT_LT(store.bytes(), before);
}

TEST(RowStoreTest, ReusedStoreHoldsOnlyItsNewRows)
{
    // A window's store is emptied and filled again for the next window: rows past its first chunk keep
    // their memory and get fresh values, a row dropped and appended again starts out Null.
    RowStore store(3);
    auto fill = [&store](uint32_t rows, int64_t base) {
        for (uint32_t r = 0; r < rows; ++r) {
            auto w = store.append();
            w.setInt64(0, base + r);
            const QByteArray text = QByteArray::number(base + r);
            w.setUtf8(1, text.constData(), size_t(text.size()));
            if (r % 2)
                w.setDouble(2, double(r) / 4);
        }
    };
    auto check = [&store](uint32_t rows, int64_t base) {
        ASSERT_EQ(store.size(), rows);
        for (uint32_t r = 0; r < rows; ++r) {
            ASSERT_EQ(store.value(r, 0), int64Variant(base + r)) << r;
            ASSERT_EQ(store.value(r, 1), Variant(QString::number(base + r))) << r;
            ASSERT_EQ(store.value(r, 2), r % 2 ? Variant(double(r) / 4) : Variant::null()) << r;
        }
    };
    fill(3 * RowStore::kChunkRows + 5, 0);
    check(3 * RowStore::kChunkRows + 5, 0);
    store.recycle(3);
    fill(RowStore::kChunkRows + 3, 1000000);
    check(RowStore::kChunkRows + 3, 1000000);
    store.dropLast();
    store.append().setInt64(0, 1000000 + RowStore::kChunkRows + 2);
    EXPECT_TRUE(store.value(RowStore::kChunkRows + 2, 1).isNull());
    EXPECT_TRUE(store.value(RowStore::kChunkRows + 2, 2).isNull());
    store.recycle(3);
    fill(2 * RowStore::kChunkRows, -7);
    check(2 * RowStore::kChunkRows, -7);
    // Another number of columns starts afresh.
    store.recycle(2);
    EXPECT_EQ(store.size(), 0u);
    store.append().setInt64(1, 9);
    EXPECT_TRUE(store.value(0, 0).isNull());
    EXPECT_EQ(store.value(0, 1), Variant(int32_t(9)));
}

TEST(RowStoreTest, IntegerKeysAndTheirFallback)
{
    KeyStore keys;
    keys.reset(1, true);
    // More than one block of keys.
    for (int64_t k = 0; k < KeyStore::kBlockSize + 10; ++k)
        keys.appendInteger(k * 3);
    EXPECT_TRUE(keys.integer());
    EXPECT_EQ(keys.integerAt(KeyStore::kBlockSize + 9), (KeyStore::kBlockSize + 9) * 3);
    {
        // The blocks after the first share larger pieces of memory: every block keeps its own keys.
        KeyStore many;
        many.reset(1, true);
        const uint32_t count = 9 * KeyStore::kBlockSize + 7;
        for (uint32_t k = 0; k < count; ++k)
            many.appendInteger(int64_t(k) * 5 - 1);
        ASSERT_EQ(many.size(), size_t(count));
        for (uint32_t block = 0; block <= 9; ++block)
            for (const uint32_t r : {block * KeyStore::kBlockSize, block * KeyStore::kBlockSize + 6,
                                     (block + 1) * KeyStore::kBlockSize - 1})
                if (r < count) {
                    EXPECT_EQ(many.integerAt(r), int64_t(r) * 5 - 1) << r;
                }
    }
    EXPECT_EQ(keys.at(2), std::vector<Variant>{Variant(int32_t(6))});
    keys.set(2, {int64Variant(int64_t(1) << 35)});
    EXPECT_EQ(keys.integerAt(2), int64_t(1) << 35);

    // A text in an integer key column: every key is kept as its values from then on, unchanged.
    keys.append({Variant(QStringLiteral("x7"))});
    EXPECT_FALSE(keys.integer());
    EXPECT_EQ(keys.size(), size_t(KeyStore::kBlockSize) + 11);
    EXPECT_EQ(keys.at(2), std::vector<Variant>{int64Variant(int64_t(1) << 35)});
    EXPECT_EQ(keys.at(5), std::vector<Variant>{Variant(int32_t(15))});
    EXPECT_EQ(keys.at(uint32_t(keys.size() - 1)), std::vector<Variant>{Variant(QStringLiteral("x7"))});

    KeyStore composite;
    composite.reset(2, true); // two columns are never one integer
    composite.append({Variant(int32_t(1)), Variant(QStringLiteral("a"))});
    EXPECT_FALSE(composite.integer());
    EXPECT_EQ(composite.at(0), (std::vector<Variant>{Variant(int32_t(1)), Variant(QStringLiteral("a"))}));
}

TEST_F(AdoFixture, ForwardOnlyReaderLetsGoOfPassedRowsAndStartsAgainWhenAsked)
{
    QStringList rows;
    for (int i = 0; i < 5000; ++i)
        rows << QStringLiteral("(%1, 'row %1')").arg(i);
    const QString path = makeDatabase(QStringLiteral("forward.db"),
                                      {QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"),
                                       QStringLiteral("INSERT INTO t VALUES ") + rows.join(u',')});
    auto cnn = open(path);
    auto rs = cnn->Execute(QStringLiteral("SELECT id, v FROM t ORDER BY id"));
    int seen = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        ASSERT_EQ(CLng(rs->Fields().Item(0)->Value()), seen);
        ++seen;
    }
    EXPECT_EQ(seen, 5000);
    // The first rows were let go of on the way; asking for them again reads them again.
    rs->MoveFirst();
    EXPECT_EQ(CStr(rs->Fields().Item(1)->Value()), QStringLiteral("row 0"));
    rs->MoveNext();
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 1);
}
