// The stored OLE object layout: what Compose writes, what Parse reads back, and values that are no
// object of that layout, hostile ones included.
#include "StoredOleObject.h"

#include "Variant.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Builds the fixed 20-byte start of a value: ten 16-bit words, of which the caller picks six. Both
// lengths count the closing NUL, offsets run from the start of the value, and size is where the
// stream begins, not the length of these ten words. The parameters are signed so that a test can
// pass a negative word.
QByteArray header(int16_t signature, int16_t size, int16_t nameLength, int16_t classLength,
                  int16_t nameOffset, int16_t classOffset)
{
    QByteArray h;
    // The words 2 and 0 after the size are fixed, and match what Compose writes for KindEmbedded.
    // Each word goes out low byte first: 7189 is 0x1C15 and becomes 15 1C, and -1 becomes FF FF.
    for (int16_t w : {signature, size, int16_t(2), int16_t(0), nameLength, classLength, nameOffset,
                      classOffset, int16_t(-1), int16_t(-1)})
        h.append(char(w & 0xFF)).append(char((uint16_t(w) >> 8) & 0xFF));
    return h;
}

} // namespace

// Checks Compose against literal offsets and not through Parse, so a mistake made alike in writing
// and reading would still show here.
TEST(StoredOleObject, ComposeWritesTheLayout)
{
    // The length is given because the bytes hold NULs: four leading bytes and the six of "stream"
    // make 10. Without it the array would end after the second byte.
    const QByteArray stream("\x01\x05\x00\x00stream", 10);
    const QByteArray v =
        StoredOleObject::Compose(StoredOleObject::KindEmbedded, QStringLiteral("Bitmap Image"),
                                 QStringLiteral("Paint.Picture"), stream);
    // 12 and 13 single-byte characters: 13 and 14 bytes with their NULs.
    EXPECT_EQ(v.left(20), header(7189, 47, 13, 14, 20, 33));
    EXPECT_EQ(v.mid(20, 13), QByteArray("Bitmap Image\0", 13));
    EXPECT_EQ(v.mid(33, 14), QByteArray("Paint.Picture\0", 14));
    // The stream follows the class directly, without padding: 20 + 13 + 14 = 47, the size word
    // checked above.
    EXPECT_EQ(v.mid(47), stream);
    // The signature little-endian; no object is stored as type 4.
    EXPECT_EQ(v.left(2), QByteArray("\x15\x1C"));
    const QByteArray none = StoredOleObject::Compose(StoredOleObject::KindNone, {}, {}, {});
    EXPECT_EQ(StoredOleObject::readHeader(none).objectType, 4);
    // Empty names still take their NUL: 20 header bytes, one for each name, and no stream.
    EXPECT_EQ(none.size(), 22);
}

// The rows cover a stream that starts with a NUL, characters outside ASCII, a longer stream, and
// empty parts. The kind is not compared: the test itself passes KindLinked again when it composes
// the second time.
TEST(StoredOleObject, ParseReadsBackWhatComposeWrote)
{
    const struct
    {
        QString name;
        QString cls;
        QByteArray stream;
    } cases[] = {
        {QStringLiteral("Bitmap Image"), QStringLiteral("Paint.Picture"), QByteArray("\0\1\2\3", 4)},
        {QStringLiteral("Caf\u00e9 \u20ac"), QStringLiteral("Word.Document.8"), QByteArray(3000, 'z')},
        {QString(), QString(), QByteArray()},
    };
    for (const auto &c : cases) {
        const QByteArray v = StoredOleObject::Compose(StoredOleObject::KindLinked, c.name, c.cls, c.stream);
        const auto parts = StoredOleObject::Parse(Variant::byteArray(v));
        // An assertion, because the lines below dereference parts.
        ASSERT_TRUE(parts) << c.cls.toStdString();
        // A null QString equals an empty one, so the last row holds whichever of the two Parse
        // gives.
        EXPECT_EQ(parts->typeName, c.name);
        EXPECT_EQ(parts->className, c.cls);
        EXPECT_EQ(parts->stream, c.stream);
        // Composed again from its parts, the value comes back byte for byte.
        EXPECT_EQ(StoredOleObject::Compose(StoredOleObject::KindLinked, parts->typeName, parts->className,
                                           parts->stream),
                  v);
    }
    // The type name and class are Windows-1252 bytes.
    const QByteArray v = StoredOleObject::Compose(1, QStringLiteral("\u20ac"), QStringLiteral("x"), {});
    // The euro sign is the single byte 0x80 here; UTF-8 would need three bytes.
    EXPECT_EQ(v.mid(20, 2), QByteArray("\x80\0", 2));
}

TEST(StoredOleObject, ValuesThatAreNoObjectOrAreDamaged)
{
    // 20 header bytes plus "ab" and "cd" with their NULs make 26, with the name at 20 and the
    // class at 23. The rows with a negative word reuse these six bytes behind a header that
    // differs in that one word, so nothing else can cause the refusal.
    const QByteArray good = header(7189, 26, 3, 3, 20, 23) + QByteArray("ab\0cd\0", 6);
    const struct
    {
        const char *what;
        Variant value;
        // Where this is false, the name, class and stream of the row are not compared.
        bool isObject;
        const char *name;
        const char *cls;
        // A byte array and not a C string, since an expected stream can hold a NUL: a header size
        // of 24 starts the stream at the "d" of the class, giving "d" and its NUL.
        QByteArray stream;
    } cases[] = {
        {"not an array", Variant(QStringLiteral("text")), false, "", "", {}},
        {"an array of numbers", Variant(SafeArray::fromList({1, 2})), false, "", "", {}},
        {"20 bytes with the signature",
         Variant::byteArray(header(7189, 20, 0, 0, 20, 20)),
         false,
         "",
         "",
         {}},
        {"21 bytes: the stream is what follows the header size",
         Variant::byteArray(header(7189, 20, 0, 0, 20, 20) + "s"), true, "", "", "s"},
        // The byte count decides, whatever the array's lower bound.
        {"21 bytes numbered from 1", Variant::byteArray(header(7189, 20, 0, 0, 20, 20) + "s", 1), true, "",
         "", "s"},
        {"20 bytes numbered from 1",
         Variant::byteArray(header(7189, 20, 0, 0, 20, 20), 1),
         false,
         "",
         "",
         {}},
        {"another signature",
         Variant::byteArray(header(7190, 26, 3, 3, 20, 23) + "ab\0cd\0"),
         false,
         "",
         "",
         {}},
        {"the signature big-endian",
         Variant::byteArray(QByteArray("\x1C\x15") + good.mid(2)),
         false,
         "",
         "",
         {}},
        {"a well-formed object", Variant::byteArray(good + "xyz"), true, "ab", "cd", "xyz"},
        {"bytes after an early NUL in the name",
         Variant::byteArray(header(7189, 27, 4, 3, 20, 24) + QByteArray("a\0b\0cd\0S", 8)), true, "a", "cd",
         "S"},
        {"a name length that leaves out the NUL",
         Variant::byteArray(header(7189, 26, 2, 3, 20, 23) + QByteArray("ab\0cd\0S", 7)), true, "", "cd",
         "S"},
        // The header size alone says where the stream starts.
        {"a header size pointing into the class",
         Variant::byteArray(header(7189, 24, 3, 3, 20, 23) + QByteArray("ab\0cd\0", 6)), true, "ab", "cd",
         QByteArray("d\0", 2)},
        {"fields clipped at the end",
         Variant::byteArray(header(7189, 400, 3, 300, 20, 23) + QByteArray("ab\0c", 4)),
         true,
         "ab",
         "c",
         {}},
        {"fields wholly beyond the end",
         Variant::byteArray(header(7189, 30000, 3, 3, 9000, 9003) + "x"),
         true,
         "",
         "",
         {}},
        // Words of 0x8000 and more are negative: no object, not a read before the value.
        {"a negative header size",
         Variant::byteArray(header(7189, int16_t(0x8000), 3, 3, 20, 23) + good.mid(20)),
         false,
         "",
         "",
         {}},
        {"a negative name offset",
         Variant::byteArray(header(7189, 26, 3, 3, int16_t(0xFFFE), 23) + good.mid(20)),
         false,
         "",
         "",
         {}},
        {"a negative class offset",
         Variant::byteArray(header(7189, 26, 3, 3, 20, int16_t(0x9000)) + good.mid(20)),
         false,
         "",
         "",
         {}},
        {"a negative class length",
         Variant::byteArray(header(7189, 26, 3, -3, 20, 23) + good.mid(20)),
         false,
         "",
         "",
         {}},
    };
    for (const auto &c : cases) {
        const auto parts = StoredOleObject::Parse(c.value);
        // Stops the whole test at the first row that is wrongly taken or refused, so past the
        // check below parts holds a value and an object was expected.
        ASSERT_EQ(parts.has_value(), c.isObject) << c.what;
        if (!parts)
            continue;
        EXPECT_EQ(parts->typeName, QString::fromLatin1(c.name)) << c.what;
        EXPECT_EQ(parts->className, QString::fromLatin1(c.cls)) << c.what;
        EXPECT_EQ(parts->stream, c.stream) << c.what;
    }
}
