#pragma once
// The layout an OLE object keeps in a binary field: a 20-byte header, the object's type name and class
// as NUL-terminated ANSI texts, then the object's stream. Composing and reading it are plain byte work;
// the OLE window shows and edits what they carry, and a grid cell shows the type name.

#include "Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace StoredOleObject {

constexpr int16_t signature = 7189;
constexpr int headerBytes = 20;

// The container's kind of object; the header stores it plus one.
enum ContainerKind : int32_t { KindLinked = 0, KindEmbedded = 1, KindNone = 3 };

// The header's words as they stand, little-endian and signed; bytes beyond the value read as 0.
struct Header
{
    int16_t signature = 0;
    int16_t headerSize = 0;
    int32_t objectType = 0;
    int16_t nameLength = 0;
    int16_t classLength = 0;
    int16_t nameOffset = 0;
    int16_t classOffset = 0;
};
Header readHeader(const QByteArray &bytes);

struct Parts
{
    QString typeName;
    QString className;
    QByteArray stream;
};

QByteArray Compose(int32_t containerKind, const QString &typeName, const QString &className,
                   const QByteArray &stream);
// The parts of a stored object; nothing for a value that is no byte array, holds 20 bytes or fewer,
// lacks the signature, or gives a size or offset outside the 16-bit layout.
std::optional<Parts> Parse(const QByteArray &bytes);
std::optional<Parts> Parse(const Variant &value);

// The name field as a grid cell shows it: the text before its first NUL, empty when it has none.
// Reads only the first `examined` bytes.
QString TypeNameOf(const QByteArray &bytes, int examined);

} // namespace StoredOleObject
