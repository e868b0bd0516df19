// The catalog objects' properties read by name: what hosts that bind late and the object viewer ask for.
// A name an object does not have fails as late binding does, with error 438.
#include "Column.h"
#include "Index.h"
#include "Key.h"
#include "Table.h"
#include "View.h"

#include "ComError.h"

namespace adox {

namespace {

// The comparison ignores case, as late-bound names do, so "name" and "NAME" both find Name.
bool is(const QString &name, const char *member)
{
    return name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0;
}

// Since it never returns, the property methods can end with this call and need no value for an
// unknown name. The object's name goes into the error source, for example ADOX.Table.
[[noreturn]] void unknown(const char *object)
{
    raiseError(vbErr::ObjectDoesntSupport, {}, QStringLiteral("ADOX.") + QLatin1String(object));
}

} // namespace

// The values come from the same accessors that early-bound code calls, so both ways of reading
// agree.
Variant Table::property(const QString &name) const
{
    if (is(name, "Name"))
        return Variant(Name());
    if (is(name, "Type"))
        return Variant(Type());
    if (is(name, "DateCreated"))
        return DateCreated();
    if (is(name, "DateModified"))
        return DateModified();
    unknown("Table");
}

// Enumerations and sizes are handed out as 32-bit integers, so a late-bound caller sees plain
// numbers.
Variant Column::property(const QString &name) const
{
    if (is(name, "Name"))
        return Variant(Name());
    if (is(name, "Type"))
        return Variant(int32_t(Type()));
    if (is(name, "Attributes"))
        return Variant(int32_t(Attributes()));
    if (is(name, "DefinedSize"))
        return Variant(int32_t(DefinedSize()));
    if (is(name, "NumericScale"))
        return Variant(int32_t(NumericScale()));
    if (is(name, "Precision"))
        return Variant(int32_t(Precision()));
    if (is(name, "RelatedColumn"))
        return Variant(RelatedColumn());
    if (is(name, "SortOrder"))
        return Variant(int32_t(SortOrder()));
    unknown("Column");
}

// The flags stay booleans; only IndexNulls is a number.
Variant Index::property(const QString &name) const
{
    if (is(name, "Name"))
        return Variant(Name());
    if (is(name, "PrimaryKey"))
        return Variant(PrimaryKey());
    if (is(name, "Unique"))
        return Variant(Unique());
    if (is(name, "Clustered"))
        return Variant(Clustered());
    if (is(name, "IndexNulls"))
        return Variant(int32_t(IndexNulls()));
    unknown("Index");
}

// The rules and the type are numbers here too, and RelatedTable is the bare table name.
Variant Key::property(const QString &name) const
{
    if (is(name, "Name"))
        return Variant(Name());
    if (is(name, "Type"))
        return Variant(int32_t(Type()));
    if (is(name, "RelatedTable"))
        return Variant(RelatedTable());
    if (is(name, "UpdateRule"))
        return Variant(int32_t(UpdateRule()));
    if (is(name, "DeleteRule"))
        return Variant(int32_t(DeleteRule()));
    unknown("Key");
}

// Command is the one property of these objects handed out as an object; the rest are plain values.
Variant View::property(const QString &name) const
{
    if (is(name, "Name"))
        return Variant(Name());
    if (is(name, "DateCreated"))
        return DateCreated();
    if (is(name, "DateModified"))
        return DateModified();
    if (is(name, "Command"))
        return Variant::fromObject(Command());
    unknown("View");
}

} // namespace adox
