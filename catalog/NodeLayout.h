#pragma once
// How the connections tree is laid out, as every part of the model and its windows names it: the parts of
// a node key, the node levels, the items of a node's tag and the object types. Nothing here reads a node.

#include <QChar>
#include <QString>

namespace Global {

// Separates the parts of a node key.
inline const QChar KeySep = QChar(0);
inline const QString RootKey = QStringLiteral("Connections");
// The last key part of a load placeholder.
inline const QString PlaceholderName = QStringLiteral("!");
inline const QString TempCommandsName = QStringLiteral("_TempCommands");

// Node levels (tag item 1).
enum NodeLevel : int {
    LevelRoot = 1,
    LevelConnection = 2,
    LevelCatalog = 3,
    LevelSchema = 4,
    LevelTypeFolder = 5,
    LevelObject = 6,
};

// Tag items. 0..6 on every node; 7..15 on connection nodes only, where item 0 holds them as a nested
// array: they are the items of the connection's record (ConnectionRegistry), read and written through
// the tag.
enum NodeTagItem : int {
    TagCopyOrigin = 0,
    TagLevel = 1,
    TagSource = 2,
    TagItemHandle = 3,
    TagKind = 4,
    TagObjectType = 5,
    TagIsOpen = 6,
    TagLastObjectKey = 7,
    TagSchemaSeparator = 8,
    TagCatalogSeparator = 9,
    TagCatalogLocation = 10,
    TagPathForFilenameTranslation = 11,
    TagExtensionForFilenameTranslation = 12,
    TagFileType = 13,
    TagParametersChanged = 14,
    TagConnProps = 15,
};

// Object types (tag item 5).
enum ObjectType : int {
    otOther = -1,
    otTable = 0,
    otView = 1,
    otSynonym = 2,
    otSequence = 3,
    otSequenceScript = 4,
    otProcedure = 5,
    otFunction = 6,
    otPackage = 7,
    otPackageBody = 8,
    otTrigger = 9,
    otContainer = 10,
    otCommand = 11,
};

// Catalog location value of a connection whose qualified names end with the catalog.
constexpr int CatalogAtEnd = 2;

// The key of a child of `parentKey` named `name`.
inline QString childKey(const QString &parentKey, const QString &name)
{
    return parentKey + KeySep + name;
}
inline QString connectionKey(int n)
{
    return QStringLiteral("Z") + QString::number(n);
}
// The number of the connection a key lies below (or is the key of); 0 for the root's and other keys.
inline int connectionNumber(const QString &key)
{
    const QString first = key.section(KeySep, 0, 0);
    if (!first.startsWith(u'Z'))
        return 0;
    bool ok = false;
    const int n = first.mid(1).toInt(&ok);
    return ok && n > 0 && connectionKey(n) == first ? n : 0;
}
} // namespace Global
