/*
 * Keeps connection records in one vector and offers their fields as numbered tag items and through
 * two array views. Lookups by key or node come down to the numeric find, which gives nullptr
 * outside the range, while at raises error 9 there and ensure fills up with empty records. The
 * connection and dialect arrays store no slots themselves: they read and write fields of the
 * registry's records, so a change made through a view shows in the registry at once.
 */
#include "ConnectionRegistry.h"

#include "ComError.h"
#include "ConnProps.h"
#include "Conversions.h"
#include "TreeNode.h"

using namespace Global;

namespace {
QString textOf(const Variant &value)
{
    return value.isEmpty() || value.isNull() ? QString() : CStr(value);
}
} // namespace

Variant ConnectionRecord::item(int tagItem) const
{
    switch (tagItem) {
    case TagLastObjectKey:
        return lastObjectKey;
    case TagSchemaSeparator:
        return schemaSeparator;
    case TagCatalogSeparator:
        return catalogSeparator;
    case TagCatalogLocation:
        return int16_t(catalogLocation);
    case TagPathForFilenameTranslation:
        return pathForFileNames;
    case TagExtensionForFilenameTranslation:
        return extensionForFileNames;
    case TagFileType:
        // No file type gives a default Variant, so an empty text stays a value of its own.
        return fileType ? Variant(*fileType) : Variant();
    case TagParametersChanged:
        return parametersChanged;
    case TagConnProps:
        return connProps;
    default:
        raiseError(vbErr::SubscriptOutOfRange);
    }
}

void ConnectionRecord::setItem(int tagItem, const Variant &value)
{
    switch (tagItem) {
    case TagLastObjectKey:
        lastObjectKey = textOf(value);
        break;
    case TagSchemaSeparator:
        schemaSeparator = textOf(value);
        break;
    case TagCatalogSeparator:
        catalogSeparator = textOf(value);
        break;
    case TagCatalogLocation:
        catalogLocation = value.isEmpty() || value.isNull() ? 0 : CInt(value);
        break;
    case TagPathForFilenameTranslation:
        pathForFileNames = textOf(value);
        break;
    case TagExtensionForFilenameTranslation:
        extensionForFileNames = textOf(value);
        break;
    case TagFileType:
        fileType = value.isEmpty() || value.isNull() ? std::nullopt : std::optional<QString>(CStr(value));
        break;
    case TagParametersChanged:
        // Only the Boolean True says the parameters changed.
        parametersChanged = value.vt() == vbBoolean && value.boolValue();
        break;
    case TagConnProps:
        connProps = value;
        break;
    default:
        raiseError(vbErr::SubscriptOutOfRange);
    }
}

Variant ConnectionRecord::nested() const
{
    // Element 0 takes TagLastObjectKey: item 7 lands at 0 and item 15 at 8, the order setNested
    // reads back.
    SafeArray items(vbVariant, 0, TagConnProps - TagLastObjectKey);
    for (int i = TagLastObjectKey; i <= TagConnProps; ++i)
        items.set(i - TagLastObjectKey, item(i));
    return Variant(items);
}

void ConnectionRecord::setNested(const Variant &items)
{
    if (!items.isArray())
        raiseError(vbErr::TypeMismatch);
    const SafeArray &a = items.arrayValue();
    // Counted from the array's own lower bound: in an array from 1, item 7 is element 1.
    for (int i = TagLastObjectKey; i <= TagConnProps; ++i)
        setItem(i, a.at(a.lbound() + i - TagLastObjectKey));
}

QString ConnectionRecord::fileName() const
{
    return ConnFile::item(connProps, ConnFile::FileName);
}

ConnectionRegistry::ConnectionRegistry()
    : m_connectionArray(std::make_unique<ConnectionArray>(*this))
    , m_dialectArray(std::make_unique<DialectArray>(*this))
{
}

// Defaulted here because unique_ptr needs the complete array types to delete them, and the class
// sees only forward declarations.
ConnectionRegistry::~ConnectionRegistry() = default;

int ConnectionRegistry::add(std::shared_ptr<ado::Connection> connection)
{
    auto record = std::make_unique<ConnectionRecord>();
    record->connection = std::move(connection);
    m_records.push_back(std::move(record));
    // The count after the append is the new record's number, so the first one gets 1.
    return count();
}

ConnectionRecord *ConnectionRegistry::find(int number) const
{
    return number >= 1 && number <= count() ? m_records[std::size_t(number - 1)].get() : nullptr;
}

ConnectionRecord *ConnectionRegistry::find(const QString &key) const
{
    return find(connectionNumber(key));
}

ConnectionRecord *ConnectionRegistry::find(const TreeNode *node) const
{
    return node ? find(node->Key()) : nullptr;
}

ConnectionRecord &ConnectionRegistry::at(int number) const
{
    ConnectionRecord *record = find(number);
    if (!record)
        raiseError(vbErr::SubscriptOutOfRange);
    return *record;
}

ConnectionRecord &ConnectionRegistry::ensure(int number)
{
    // Without this check the loop would add nothing for 0 and the null result of find would be
    // dereferenced.
    if (number < 1)
        raiseError(vbErr::SubscriptOutOfRange);
    // With two records, ensure(5) adds numbers 3 to 5, all without connection or dialect.
    while (count() < number)
        m_records.push_back(std::make_unique<ConnectionRecord>());
    return *find(number);
}

void ConnectionRegistry::clear()
{
    // Pointers and references to records end here; the two views stay usable and show a count of
    // 0.
    m_records.clear();
}

// ---- the arrays ----

namespace Global {

ConnectionArray::ConnectionArray()
    : m_own(std::make_unique<ConnectionRegistry>())
    , m_registry(m_own.get())
{
}

// Leaves m_own null, so the registry passed in must outlive this view. The registry's constructor
// uses this form; the default one would create registries without end.
ConnectionArray::ConnectionArray(ConnectionRegistry &registry)
    : m_registry(&registry)
{
}

ConnectionArray::~ConnectionArray() = default;

std::shared_ptr<ado::Connection> ConnectionArray::at(int n) const
{
    return m_registry->at(n).connection;
}

void ConnectionArray::set(int n, std::shared_ptr<ado::Connection> connection)
{
    m_registry->at(n).connection = std::move(connection);
}

DialectArray::DialectArray()
    : m_own(std::make_unique<ConnectionRegistry>())
    , m_registry(m_own.get())
{
}

DialectArray::DialectArray(ConnectionRegistry &registry)
    : m_registry(&registry)
{
}

DialectArray::~DialectArray() = default;

COConnection *DialectArray::find(int n) const
{
    const ConnectionRecord *record = m_registry->find(n);
    // A missing record and a record without a dialect both give nullptr; the record keeps
    // ownership of the object.
    return record ? record->dialect.get() : nullptr;
}

COConnection &DialectArray::at(int n) const
{
    COConnection *dialect = find(n);
    if (!dialect)
        raiseError(vbErr::SubscriptOutOfRange);
    return *dialect;
}

void DialectArray::put(int n, std::shared_ptr<COConnection> dialect)
{
    m_registry->ensure(n).dialect = std::move(dialect);
}

void DialectArray::clear()
{
    // Only the dialects go: records, numbers and connections stay, unlike ConnectionArray::clear,
    // which empties the whole registry.
    for (int n = 1; n <= m_registry->count(); ++n)
        m_registry->at(n).dialect.reset();
}

} // namespace Global
