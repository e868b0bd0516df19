/*
 * Reads a database's tables, columns, indexes, keys, views and procedures into objects, and turns
 * changes to those objects into SQL that runs at once. Setting a connection on a Catalog installs
 * loaders that query the schema rowsets; a table passed to store() gets loaders of its own for its
 * columns, indexes and keys. Objects are built detached, where setters merely record values, and
 * become stored by appending them or by loading; from then on a setter either runs a statement or
 * refuses. Statements run first and the objects in memory change afterwards, so the two do not
 * part when the database refuses. Children hold weak pointers to their table and catalog, which is
 * why both must be owned by shared pointers.
 */
#include "Catalog.h"

#include "Driver.h"
#include "Recordset.h"

#include <QFileInfo>

#include <map>

namespace adox {

using namespace ado;

namespace {

const QString kSource = QStringLiteral("ADOX");

// The text names the refused operation, so a caller sees which step was turned down and not just
// the general error.
[[noreturn]] void notSupported(const QString &what)
{
    raiseAdo(
        err::FeatureNotAvailable, kSource,
        QStringLiteral("Object or provider is not capable of performing requested operation: %1.").arg(what));
}

// The values are matched by position to the restriction columns of the schema rowset. An Empty
// value leaves its column unrestricted, and columns at the end can be left out.
Variant restrictions(std::initializer_list<Variant> values)
{
    return Variant(SafeArray::fromList(std::vector<Variant>(values)));
}

// A provider without catalogs has an empty one, which restricts nothing.
Variant catalogRestriction(const QString &catalog)
{
    return catalog.isEmpty() ? Variant() : Variant(catalog);
}

// Null and an empty text both come back as an empty string; value() is the one to use where the
// two must be told apart.
QString text(const std::shared_ptr<Recordset> &rs, const char *field)
{
    const Variant v = rs->Fields().Item(QString::fromLatin1(field))->Value();
    return v.isNull() ? QString() : CStr(v);
}

// A table that other tables' foreign keys refer to is not dropped: the servers refuse it themselves, and
// SQLite, whose foreign keys are enforced, would run the keys' delete actions on the other tables' rows
// (a cascade empties them) or leave references to a table that no longer exists.
void refuseWhileReferred(const Catalog &catalog, const Table &table)
{
    const QString cat = catalog.catalogName();
    const Variant schema = table.schemaName().isEmpty() ? Variant() : Variant(table.schemaName());
    // The three restrictions describe the table referred to, not the table that owns the key, so
    // this asks for keys pointing at the table.
    auto fk = catalog.connection().OpenSchema(
        adSchemaForeignKeys, restrictions({catalogRestriction(cat), schema, Variant(table.Name())}));
    QStringList referring;
    for (; !fk->EOF_(); fk->MoveNext()) {
        // Each row is checked again, so a row that came back in spite of the restrictions does not
        // block the drop. Table names compare without case, schema and catalog exactly.
        if (text(fk, "PK_TABLE_NAME").compare(table.Name(), Qt::CaseInsensitive) != 0 ||
            text(fk, "PK_TABLE_SCHEMA") != table.schemaName() ||
            (!cat.isEmpty() && text(fk, "PK_TABLE_CATALOG") != cat))
            continue;
        const QString child = text(fk, "FK_TABLE_NAME");
        // A table whose foreign key refers to itself may be dropped, since that key goes with it.
        const bool itself = child.compare(table.Name(), Qt::CaseInsensitive) == 0 &&
                            text(fk, "FK_TABLE_SCHEMA") == table.schemaName();
        // A key over two columns gives two rows, and one table can have several keys; the test
        // names it once in the message.
        if (!itself && !referring.contains(u'"' + child + u'"'))
            referring << u'"' + child + u'"';
    }
    fk->Close();
    if (!referring.isEmpty())
        raiseError(3281,
                   QStringLiteral("The table \"%1\" cannot be deleted: the foreign keys of %2 refer to it. "
                                  "Delete those keys or tables first.")
                       .arg(table.Name(), referring.join(QStringLiteral(", "))),
                   kSource);
}

// Hands out the raw field value, so callers can test for Null before converting it.
Variant value(const std::shared_ptr<Recordset> &rs, const char *field)
{
    return rs->Fields().Item(QString::fromLatin1(field))->Value();
}

// Texts other than these three, such as NO ACTION or RESTRICT, become adRINone.
int ruleOf(const QString &rule)
{
    if (rule == QLatin1String("CASCADE"))
        return adRICascade;
    if (rule == QLatin1String("SET NULL"))
        return adRISetNull;
    if (rule == QLatin1String("SET DEFAULT"))
        return adRISetDefault;
    return adRINone;
}

// The reverse of ruleOf: adRINone and unknown numbers are written as NO ACTION, so a RESTRICT read
// from one table is NO ACTION when the key is created again.
QString ruleText(int rule)
{
    switch (rule) {
    case adRICascade:
        return QStringLiteral("CASCADE");
    case adRISetNull:
        return QStringLiteral("SET NULL");
    case adRISetDefault:
        return QStringLiteral("SET DEFAULT");
    default:
        return QStringLiteral("NO ACTION");
    }
}

// A default value as a literal: numbers as they are, text between quotes with quotes doubled.
QString literal(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return QStringLiteral("NULL");
    // Booleans are written as 1 and 0, which needs no boolean keyword from the engine.
    if (v.vt() == vbBoolean)
        return v.boolValue() ? QStringLiteral("1") : QStringLiteral("0");
    // The invariant text keeps the point as the decimal sign: 1.5 stays 1.5 where the user's
    // locale would write 1,5 and break the statement.
    if (v.isNumericType())
        return invariantNumberText(CDbl(v));
    QString s = CStr(v);
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// Index statements pass withOrder to keep DESC on a column; the key clauses of CREATE TABLE pass
// false and give bare names.
QString columnList(const Catalog &catalog, Columns &columns, bool withOrder)
{
    QStringList parts;
    for (const auto &c : columns)
        parts << catalog.quote(c->Name()) +
                     (withOrder && c->SortOrder() == adSortDescending ? QStringLiteral(" DESC") : QString());
    return parts.join(QStringLiteral(", "));
}

// The names pair up by position with those of columnList. A column without a related name refers
// to a column of its own name in the other table.
QString relatedList(const Catalog &catalog, Columns &columns)
{
    QStringList parts;
    for (const auto &c : columns)
        parts << catalog.quote(c->RelatedColumn().isEmpty() ? c->Name() : c->RelatedColumn());
    return parts.join(QStringLiteral(", "));
}

QString indexStatement(const Catalog &catalog, const Table &table, Index &index)
{
    // An index without columns would give an empty pair of parentheses, so it is refused by name
    // before any SQL is built.
    if (index.Columns().Count() == 0)
        raiseAdo(err::InvalidArgument, kSource,
                 QStringLiteral("The index \"%1\" has no columns.").arg(index.Name()));
    // Either the index's name carries the qualification or the table's, as the engine's syntax has it.
    const bool onIndex = catalog.connection().openDriver().dialect().qualifiedIndexNames;
    // For an index i on table t, an engine with qualified index names gets the catalog before i
    // and a bare t; another engine gets a bare i and the schema or catalog before t.
    return QStringLiteral("CREATE ") + (index.Unique() ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX ") +
           (onIndex ? catalog.qualified(index.Name()) : catalog.quote(index.Name())) +
           QStringLiteral(" ON ") +
           (onIndex ? catalog.quote(table.Name()) : catalog.qualified(table.Name(), table.schemaName())) +
           QStringLiteral(" (") + columnList(catalog, index.Columns(), true) + u')';
}

// The table a foreign key refers to: in the new table's schema where the engine has schemas; elsewhere
// in its catalog, which a key's clause may not name (SQLite).
QString referenced(const Catalog &catalog, const Table &table, const QString &related)
{
    return catalog.connection().openDriver().dialect().hasSchemas
               ? catalog.qualified(related, table.schemaName())
               : catalog.quote(related);
}

// Gives the text for one ordinary column: name, type, NOT NULL, default. CREATE TABLE and ADD
// COLUMN share it; numbered columns take other paths and do not come here.
QString columnDefinition(const Catalog &catalog, Column &column)
{
    Driver &driver = *catalog.connection().driver();
    // An explicit type name wins and is used as given; otherwise the driver derives one from type,
    // size, precision and scale, and an empty answer means it has none.
    const QString type =
        !column.TypeName().isEmpty()
            ? column.TypeName()
            : driver.typeName(column.Type(), column.DefinedSize(), column.Precision(), column.NumericScale());
    if (type.isEmpty())
        raiseAdo(err::InvalidArgument, kSource,
                 QStringLiteral("The column \"%1\" has a type the provider cannot store (%2).")
                     .arg(column.Name())
                     .arg(int(column.Type())));
    QString def = catalog.quote(column.Name()) + u' ' + type;
    if (!column.nullable())
        def += QStringLiteral(" NOT NULL");
    // An Empty default writes no clause at all, whereas a Null one writes DEFAULT NULL.
    if (Property *d = column.Properties().find(QStringLiteral("Default")); d && !d->Value().isEmpty())
        def += QStringLiteral(" DEFAULT ") + literal(d->Value());
    return def;
}

// A value as the literal of a column default; MySQL reads backslashes in texts as escapes, so they are
// doubled there.
QString defaultLiteral(const Catalog &catalog, const Variant &v)
{
    QString text = literal(v);
    // On such an engine the text a\b is written 'a\\b', which is read back as a\b. The value's
    // type is checked first, so numbers and NULL are left alone.
    if (v.vt() == vbString && catalog.connection().openDriver().dialect().quotePrefix == QLatin1String("`"))
        text.replace(u'\\', QStringLiteral("\\\\"));
    return text;
}

// The properties of a column in the database change the table there: its default where the engine can
// change one; the other properties are fixed once the column exists.
void bindStoredProperties(const std::shared_ptr<Column> &column, const std::weak_ptr<Table> &table)
{
    // The setter below is kept by the column's own property, so a strong pointer there would make
    // the column own itself and never be freed.
    const std::weak_ptr<Column> weakColumn = column;
    for (int i = 0; i < column->Properties().Count(); ++i) {
        Property &p = column->Properties().Item(i);
        // The loaded value moves into a shared cell that getter and setter both use. This must
        // happen after the loader has filled the properties: once the setter is in place, an
        // assignment runs ALTER TABLE.
        auto held = std::make_shared<Variant>(p.Value());
        const QString name = p.Name();
        p.setGetter([held] { return *held; });
        p.setSetter([held, name, weakColumn, table](const Variant &value) {
            // A property can outlive its column or table; without both there is no statement to
            // build, so the assignment fails.
            auto c = weakColumn.lock();
            auto t = table.lock();
            if (!c || !t)
                raiseAdo(err::InvalidConnection, kSource);
            if (name.compare(QLatin1String("Default"), Qt::CaseInsensitive) != 0)
                notSupported(QStringLiteral("changing \"%1\" of a column in the database").arg(name));
            auto catalog = t->catalog();
            const QString alter = QStringLiteral("ALTER TABLE ") + t->sqlName() +
                                  QStringLiteral(" ALTER COLUMN ") + catalog->quote(c->Name());
            // Null and Empty both remove the default. The cell takes the new value only after the
            // statement has run, so a refused change still reads as the old default.
            catalog->run({alter + (value.isNull() || value.isEmpty()
                                       ? QStringLiteral(" DROP DEFAULT")
                                       : QStringLiteral(" SET DEFAULT ") + defaultLiteral(*catalog, value))});
            *held = value;
        });
    }
}

} // namespace

// ---- Column ----

Column::Column()
{
    // These are the values of a fresh column: nullable, not numbered, no default, counting from 1
    // by 1. The names are the keys that the loader and the methods here look up, so they must stay
    // the same in all places.
    const int rw = adPropRead | adPropWrite;
    m_properties.add(QStringLiteral("Autoincrement"), false, rw);
    m_properties.add(QStringLiteral("Default"), Variant(), rw);
    m_properties.add(QStringLiteral("Description"), Variant(), rw);
    m_properties.add(QStringLiteral("Nullable"), true, rw);
    m_properties.add(QStringLiteral("Fixed Length"), false, rw);
    m_properties.add(QStringLiteral("Seed"), int32_t(1), rw);
    m_properties.add(QStringLiteral("Increment"), int32_t(1), rw);
}

// A missing or Empty property counts as nullable, so NOT NULL is written only when it was asked
// for.
bool Column::nullable() const
{
    Property *p = const_cast<ado::Properties &>(m_properties).find(QStringLiteral("Nullable"));
    return !p || p->Value().isEmpty() || CBool(p->Value());
}

// The opposite leaning to nullable(): a missing or Empty property means that the column is not
// numbered.
bool Column::autoIncrement() const
{
    Property *p = const_cast<ado::Properties &>(m_properties).find(QStringLiteral("Autoincrement"));
    return p && !p->Value().isEmpty() && CBool(p->Value());
}

// A column counts as stored while its table is alive. The loader therefore calls the type setters
// before attach(), and a column whose table is gone can be changed freely again.
void Column::requireDetached() const
{
    if (!m_table.expired())
        notSupported(QStringLiteral("changing the type of a stored column"));
}

// The statement needs the old name, so m_name changes only after it has run; a failed rename
// leaves the object matching the database. A detached column just takes the name.
void Column::setName(const QString &name)
{
    if (auto table = m_table.lock()) {
        auto catalog = table->catalog();
        catalog->run({QStringLiteral("ALTER TABLE ") + table->sqlName() + QStringLiteral(" RENAME COLUMN ") +
                      catalog->quote(m_name) + QStringLiteral(" TO ") + catalog->quote(name)});
    }
    m_name = name;
}

void Column::setType(DataTypeEnum type)
{
    requireDetached();
    m_type = type;
}

void Column::setTypeName(const QString &name)
{
    requireDetached();
    m_typeName = name;
}

void Column::setDefinedSize(int size)
{
    requireDetached();
    m_definedSize = size;
}

void Column::setPrecision(int precision)
{
    requireDetached();
    m_precision = precision;
}

void Column::setNumericScale(int scale)
{
    requireDetached();
    m_numericScale = scale;
}

void Column::setAttributes(int attributes)
{
    requireDetached();
    m_attributes = attributes;
    // columnDefinition decides on NOT NULL from the Nullable property, not from the attributes, so
    // the flag has to be copied over or it would not reach the SQL.
    m_properties.Item(QStringLiteral("Nullable")).setValue(bool(attributes & adColNullable));
}

// On a detached table the column is merely collected for the later CREATE TABLE; on a stored one
// it is added to the database at once. Empty names and names already in the collection are refused
// before any SQL runs.
void Columns::Append(std::shared_ptr<Column> column)
{
    if (!column || column->Name().isEmpty())
        raiseAdo(err::InvalidArgument, kSource);
    if (find(column->Name()))
        raiseAdo(err::ObjectInCollection, kSource);
    if (auto table = m_table.lock()) {
        auto catalog = table->catalog();
        // The engine's row number cannot be put in by ADD COLUMN, so the table is rebuilt where
        // that is possible. Only the column's name is passed on, and the object given is not added
        // to the collection here.
        if (column->autoIncrement()) {
            if (!table->rebuildsForKeys())
                notSupported(QStringLiteral("adding a numbered column to a stored table"));
            table->AddNumberedColumn(column->Name());
            return;
        }
        catalog->run({QStringLiteral("ALTER TABLE ") + table->sqlName() + QStringLiteral(" ADD COLUMN ") +
                      columnDefinition(*catalog, *column)});
        // Attaching after the statement keeps a refused column detached, so the caller can still
        // correct and append it again.
        column->attach(table);
    }
    add(std::move(column));
}

// The column is built detached, so the setters only record values; the other overload then does
// the checks and the SQL.
void Columns::Append(const QString &name, DataTypeEnum type, int definedSize)
{
    auto column = std::make_shared<Column>();
    column->setName(name);
    column->setType(type);
    column->setDefinedSize(definedSize);
    Append(column);
}

// On a stored table the column leaves the collection only after DROP COLUMN has run.
void Columns::Delete(const Variant &indexOrName)
{
    auto column = Item(indexOrName);
    if (auto table = m_table.lock()) {
        auto catalog = table->catalog();
        // SQLite cannot drop a column an index or key uses; saying so before the engine does keeps the
        // refusal the catalog's own.
        if (catalog->connection().openDriver().dialect().qualifiedIndexNames) {
            for (const auto &i : table->Indexes())
                for (const auto &c : i->Columns())
                    if (c->Name().compare(column->Name(), Qt::CaseInsensitive) == 0)
                        notSupported(
                            QStringLiteral("dropping a column that the index \"%1\" uses").arg(i->Name()));
        }
        // Other engines come straight here, and their server decides whether the column may go.
        catalog->run({QStringLiteral("ALTER TABLE ") + table->sqlName() + QStringLiteral(" DROP COLUMN ") +
                      catalog->quote(column->Name())});
    }
    remove(column);
}

// ---- Index and Key ----

void Index::requireDetached() const
{
    // Unlike a column, an index has a plain flag for this. The loader sets it last, after all
    // setters have been called.
    if (m_stored)
        notSupported(QStringLiteral("changing a stored index"));
}

void Index::setName(const QString &name)
{
    requireDetached();
    m_name = name;
}

void Index::setUnique(bool unique)
{
    requireDetached();
    m_unique = unique;
}

void Index::setPrimaryKey(bool primary)
{
    requireDetached();
    m_primaryKey = primary;
    // A primary key is unique by nature. Setting the flag back to false leaves Unique as it is.
    if (primary)
        m_unique = true;
}

void Index::setClustered(bool clustered)
{
    requireDetached();
    m_clustered = clustered;
}

void Index::setIndexNulls(int value)
{
    requireDetached();
    m_indexNulls = value;
}

// A detached table just collects the index. On a stored one a primary index becomes a rebuild of
// the table, any other a CREATE INDEX, after which the object is locked against changes.
void Indexes::Append(std::shared_ptr<Index> index)
{
    if (!index || index->Name().isEmpty())
        raiseAdo(err::InvalidArgument, kSource);
    if (find(index->Name()))
        raiseAdo(err::ObjectInCollection, kSource);
    if (auto table = m_table.lock()) {
        // A primary key is part of a table's definition: SQLite builds the table anew with it, the other
        // engines take it by statement (ALTER TABLE ... ADD PRIMARY KEY), not through the catalog.
        if (index->PrimaryKey()) {
            if (!table->rebuildsForKeys())
                notSupported(QStringLiteral("adding a primary key to a stored table"));
            // The rebuild works with keys, so the index is turned into one that carries its
            // columns. The index's own name is not passed on, and the object given is not added
            // here.
            Key key;
            key.setType(adKeyPrimary);
            for (const auto &c : index->Columns())
                key.Columns().Append(c->Name());
            table->RebuildKey(key, true);
            return;
        }
        auto catalog = table->catalog();
        catalog->run({indexStatement(*catalog, *table, *index)});
        index->markStored();
    }
    add(std::move(index));
}

// Builds an index on one column that is neither unique nor primary.
void Indexes::Append(const QString &name, const QString &column)
{
    auto index = std::make_shared<Index>();
    index->setName(name);
    index->Columns().Append(column);
    Append(index);
}

// Three cases on a stored table: the primary key and the index behind a UNIQUE clause go by
// rebuilding the table, anything else by DROP INDEX. The rebuilding cases return early and leave
// the collection alone.
void Indexes::Delete(const Variant &indexOrName)
{
    auto index = Item(indexOrName);
    if (auto table = m_table.lock()) {
        if (index->PrimaryKey()) {
            if (!table->rebuildsForKeys())
                notSupported(QStringLiteral("removing the primary key of a stored table"));
            Key key;
            key.setType(adKeyPrimary);
            for (const auto &c : index->Columns())
                key.Columns().Append(c->Name());
            table->RebuildKey(key, false);
            return;
        }
        // SQLite's own index of a UNIQUE in the table's definition goes only with the clause.
        if (index->Unique() && table->rebuildsForKeys() &&
            index->Name().startsWith(QLatin1String("sqlite_autoindex_"), Qt::CaseInsensitive)) {
            // The key goes without a name because only its columns can identify the clause; the
            // sqlite_autoindex_ name belongs to the engine and not to the table's definition.
            Key key;
            key.setType(adKeyUnique);
            for (const auto &c : index->Columns())
                key.Columns().Append(c->Name());
            table->RebuildKey(key, false);
            return;
        }
        auto catalog = table->catalog();
        // Each engine finds the index in another way: by its own catalog, by its table's schema,
        // or by naming the table after ON.
        const DialectFacts &d = catalog->connection().openDriver().dialect();
        QString statement = QStringLiteral("DROP INDEX ");
        if (d.qualifiedIndexNames)
            statement += catalog->qualified(index->Name());
        else if (d.hasSchemas) // the index lies in its table's schema
            statement += catalog->qualified(index->Name(), table->schemaName());
        else
            statement += catalog->quote(index->Name()) + QStringLiteral(" ON ") + table->sqlName();
        catalog->run({statement});
    }
    remove(index);
}

// On a stored table the rebuild puts the key into the database, and the object given is not added
// here. A detached table collects keys for Tables::Append to write as constraints.
void Keys::Append(std::shared_ptr<Key> key)
{
    if (!key || key->Name().isEmpty())
        raiseAdo(err::InvalidArgument, kSource);
    if (find(key->Name()))
        raiseAdo(err::ObjectInCollection, kSource);
    if (auto table = m_table.lock()) {
        // SQLite builds the table anew with the key; the other engines refuse here.
        if (!table->rebuildsForKeys())
            notSupported(QStringLiteral("adding a key to a stored table"));
        table->RebuildKey(*key, true);
        return;
    }
    add(std::move(key));
}

// The key is looked up first, because the rebuild takes the key itself and not its number or name.
void Keys::Delete(const Variant &indexOrName)
{
    auto key = Item(indexOrName);
    if (auto table = m_table.lock()) {
        if (!table->rebuildsForKeys())
            notSupported(QStringLiteral("removing a key of a stored table"));
        table->RebuildKey(*key, false);
        return;
    }
    remove(key);
}

// ---- Table ----

Table::Table()
{
    m_properties.add(QStringLiteral("Temporary Table"), false, adPropRead | adPropWrite);
}

// Gives the caller's catalog while it lives, then the table's own. A table that was never stored
// has neither catalog nor connection and raises an error, so methods that run SQL can use the
// result without a test.
std::shared_ptr<Catalog> Table::catalog() const
{
    if (auto c = m_catalog.lock())
        return c;
    if (m_ownCatalog)
        return m_ownCatalog;
    if (!m_connection)
        raiseAdo(err::InvalidConnection, kSource);
    // The caller's catalog is gone: a catalog of the table's own on the connection it was read from.
    // It lists its tables afresh, so it holds no reference back to this one.
    m_ownCatalog = std::make_shared<Catalog>();
    m_ownCatalog->setActiveConnection(m_connection);
    return m_ownCatalog;
}

// Built afresh from the present name and schema, so it follows a rename.
QString Table::sqlName() const
{
    return catalog()->qualified(m_name, m_schema);
}

// sqlName() still gives the old name while the statement is built. The new one goes in without
// schema or catalog, and a table not yet stored just takes it.
void Table::setName(const QString &name)
{
    if (m_stored) {
        auto c = catalog();
        c->run({QStringLiteral("ALTER TABLE ") + sqlName() + QStringLiteral(" RENAME TO ") + c->quote(name)});
    }
    m_name = name;
}

// Ties the table to its catalog and connection and installs the three loaders. Name and schema
// must be set before: the schema is captured here, and a later setName would run a rename.
void Table::store(const std::shared_ptr<Catalog> &catalog, const QString &type)
{
    m_catalog = catalog;
    m_connection = catalog->ActiveConnection();
    m_type = type;
    m_stored = true;
    // shared_from_this() needs the table to be owned by a shared pointer already, so a table on
    // the stack cannot be stored.
    auto self = shared_from_this();
    std::weak_ptr<Table> weak = self;
    const QString cat = catalog->catalogName();
    const Variant schema = m_schema.isEmpty() ? Variant() : Variant(m_schema);
    m_columns.m_table = self;
    m_indexes.m_table = self;
    m_keys.m_table = self;
    // The loaders hold the table weakly because the table owns them. Catalog and schema are fixed
    // at this moment, but the table's name is read at load time, so a load after a rename asks for
    // the new name.
    m_columns.setLoader([weak, cat, schema]() {
        std::vector<std::shared_ptr<Column>> out;
        auto table = weak.lock();
        if (!table)
            return out;
        auto catalog = table->catalog();
        auto rs = catalog->connection().OpenSchema(
            adSchemaColumns, restrictions({catalogRestriction(cat), schema, Variant(table->Name())}));
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto c = std::make_shared<Column>();
            c->setName(text(rs, "COLUMN_NAME"));
            c->setType(DataTypeEnum(CLng(value(rs, "DATA_TYPE"))));
            // Length, precision and scale are Null for types that have none, and are taken as 0.
            const Variant size = value(rs, "CHARACTER_MAXIMUM_LENGTH");
            c->setDefinedSize(size.isNull() ? 0 : CLng(size));
            const Variant precision = value(rs, "NUMERIC_PRECISION");
            c->setPrecision(precision.isNull() ? 0 : CLng(precision));
            const Variant scale = value(rs, "NUMERIC_SCALE");
            c->setNumericScale(scale.isNull() ? 0 : CLng(scale));
            const bool nullable = CBool(value(rs, "IS_NULLABLE"));
            const int flags = CLng(value(rs, "COLUMN_FLAGS"));
            c->setAttributes((nullable ? adColNullable : 0) |
                             ((flags & DBCOLUMNFLAGS_ISFIXEDLENGTH) ? adColFixed : 0));
            // 28 is 16 + 8 + 4, so the test holds only when the bit of 16 is set and those of 8
            // and 4 are clear: flags 17 give 16 and count as numbered, flags 20 and 24 do not.
            c->Properties().Item(QStringLiteral("Autoincrement")).setValue((flags & 28) == 16);
            c->Properties().Item(QStringLiteral("Default")).setValue(value(rs, "COLUMN_DEFAULT"));
            c->Properties()
                .Item(QStringLiteral("Fixed Length"))
                .setValue(bool(flags & DBCOLUMNFLAGS_ISFIXEDLENGTH));
            c->setParentCatalog(catalog);
            // From here on the type setters refuse and setName would run SQL, so all values have
            // to be in place. The properties are bound last for the same reason.
            c->attach(table);
            bindStoredProperties(c, table);
            out.push_back(c);
        }
        return out;
    });
    m_indexes.setLoader([weak, cat, schema]() {
        std::vector<std::shared_ptr<Index>> out;
        auto table = weak.lock();
        if (!table)
            return out;
        auto catalog = table->catalog();
        auto rs = catalog->connection().OpenSchema(
            adSchemaIndexes,
            restrictions({catalogRestriction(cat), schema, Variant(), Variant(), Variant(table->Name())}));
        std::shared_ptr<Index> current;
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = text(rs, "INDEX_NAME");
            // The rowset has one row for each column of an index. A change of name starts a new
            // index, so the rows of one index must follow each other.
            if (!current || current->Name() != name) {
                current = std::make_shared<Index>();
                current->setName(name);
                // The order matters: setPrimaryKey(true) also turns Unique on, and the rowset's
                // own UNIQUE value then has the last word.
                current->setPrimaryKey(CBool(value(rs, "PRIMARY_KEY")));
                current->setUnique(CBool(value(rs, "UNIQUE")));
                current->setClustered(CBool(value(rs, "CLUSTERED")));
                out.push_back(current);
            }
            auto c = std::make_shared<Column>();
            c->setName(text(rs, "COLUMN_NAME"));
            // COLLATION is 2 for a descending column; other values count as ascending.
            c->setSortOrder(CLng(value(rs, "COLLATION")) == 2 ? adSortDescending : adSortAscending);
            current->Columns().add(c);
        }
        // Locking comes after the loop, since the setters above refuse on a stored index.
        for (auto &i : out)
            i->markStored();
        return out;
    });
    // The list is put together from three sources: the primary key first, then unique constraints
    // taken from the indexes, then foreign keys. Loading the keys thus also reads the table's
    // indexes.
    m_keys.setLoader([weak, cat, schema]() {
        std::vector<std::shared_ptr<Key>> out;
        auto table = weak.lock();
        if (!table)
            return out;
        auto catalog = table->catalog();
        auto pk = catalog->connection().OpenSchema(
            adSchemaPrimaryKeys, restrictions({catalogRestriction(cat), schema, Variant(table->Name())}));
        std::shared_ptr<Key> primary;
        for (; !pk->EOF_(); pk->MoveNext()) {
            // A key over several columns has one row for each; the first row makes the key and the
            // others only add columns.
            if (!primary) {
                primary = std::make_shared<Key>();
                primary->setName(text(pk, "PK_NAME"));
                primary->setType(adKeyPrimary);
                out.push_back(primary);
            }
            auto c = std::make_shared<Column>();
            c->setName(text(pk, "COLUMN_NAME"));
            primary->Columns().add(c);
        }
        if (!primary) {
            // An INTEGER PRIMARY KEY is listed as the table's own order, not in the key rowset.
            for (const auto &i : table->Indexes())
                if (i->PrimaryKey()) {
                    primary = std::make_shared<Key>();
                    primary->setName(i->Name());
                    primary->setType(adKeyPrimary);
                    for (const auto &c : i->Columns())
                        primary->Columns().add(c);
                    out.push_back(primary);
                }
        }
        // Unique constraints are the table's unique indexes other than the primary key.
        const auto columnsOf = [](const auto &collection) {
            QStringList names;
            for (const auto &c : collection)
                names << c->Name().toLower();
            return names;
        };
        // An index on just the primary key's columns is left out, as it would list the same key
        // twice. The lists compare without case but in order: (a, b) equals (A, B) and differs
        // from (b, a).
        const QStringList primaryColumns = primary ? columnsOf(primary->Columns()) : QStringList();
        for (const auto &i : table->Indexes())
            if (i->Unique() && !i->PrimaryKey() && columnsOf(i->Columns()) != primaryColumns) {
                auto unique = std::make_shared<Key>();
                unique->setName(i->Name());
                unique->setType(adKeyUnique);
                for (const auto &c : i->Columns())
                    unique->Columns().add(c);
                out.push_back(unique);
            }
        // The first three positions describe the table referred to and stay open; the last three
        // are the table that owns the key. refuseWhileReferred fills the first three to ask the
        // opposite question.
        auto fk = catalog->connection().OpenSchema(
            adSchemaForeignKeys, restrictions({Variant(), Variant(), Variant(), catalogRestriction(cat),
                                               schema, Variant(table->Name())}));
        // Rows are gathered by key name, so the columns of one key need not be adjacent. The
        // result keeps the order in which the names first appear, not that of the map.
        std::map<QString, std::shared_ptr<Key>> byName;
        for (; !fk->EOF_(); fk->MoveNext()) {
            const QString name = text(fk, "FK_NAME");
            auto &key = byName[name];
            if (!key) {
                key = std::make_shared<Key>();
                key->setName(name);
                key->setType(adKeyForeign);
                // Related table and rules belong to the key as a whole, so the first row settles
                // them.
                key->setRelatedTable(text(fk, "PK_TABLE_NAME"));
                key->setDeleteRule(ruleOf(text(fk, "DELETE_RULE")));
                key->setUpdateRule(ruleOf(text(fk, "UPDATE_RULE")));
                out.push_back(key);
            }
            auto c = std::make_shared<Column>();
            c->setName(text(fk, "FK_COLUMN_NAME"));
            c->setRelatedColumn(text(fk, "PK_COLUMN_NAME"));
            key->Columns().add(c);
        }
        return out;
    });
}

// Turns a detached table with its columns, indexes and keys into one CREATE TABLE and the CREATE
// INDEX statements after it. The conflicts around numbered columns and primary keys are settled
// first, so a refused table leaves the database untouched.
void Tables::Append(std::shared_ptr<Table> table)
{
    auto catalog = m_catalog.lock();
    if (!catalog)
        raiseAdo(err::InvalidConnection, kSource);
    if (!table || table->Name().isEmpty())
        raiseAdo(err::InvalidArgument, kSource);
    // A table object belongs to one place in a database; appending a stored one again would try to
    // create it twice.
    if (table->stored())
        raiseAdo(err::ObjectInCollection, kSource);
    if (table->Columns().Count() == 0)
        raiseAdo(err::InvalidArgument, kSource,
                 QStringLiteral("The table \"%1\" has no columns.").arg(table->Name()));
    QStringList definitions;
    QStringList after;
    // A numbered column is the engine's row number, which must be the primary key.
    QString numbered;
    for (const auto &c : table->Columns()) {
        if (c->autoIncrement()) {
            if (!numbered.isEmpty())
                notSupported(QStringLiteral("two numbered columns in one table"));
            numbered = c->Name();
        }
    }
    std::shared_ptr<Index> primary;
    // A table has one primary key: a second one is refused rather than one of them left out.
    for (const auto &i : table->Indexes())
        if (i->PrimaryKey()) {
            if (primary)
                notSupported(QStringLiteral("two primary keys in one table"));
            primary = i;
        }
    // A caller may describe the primary key both as an index and as a key. The two pass as one
    // when name and number of columns agree, and the index's columns are the ones written.
    for (const auto &k : table->Keys())
        if (k->Type() == adKeyPrimary && primary &&
            !(k->Name() == primary->Name() && k->Columns().Count() == primary->Columns().Count()))
            notSupported(QStringLiteral("two primary keys in one table"));
    for (const auto &k : table->Keys())
        if (k->Type() == adKeyPrimary && !primary) {
            // A primary key given only as a key is turned into an index, so the code below has a
            // single form to deal with.
            primary = std::make_shared<Index>();
            primary->setName(k->Name());
            primary->setPrimaryKey(true);
            for (const auto &c : k->Columns())
                primary->Columns().add(c);
        }
    // A numbered column without any primary key passes, since its own clause then makes it the
    // key. With one, the key must be exactly that column: numbered Id with a key on (Id, Year) is
    // refused.
    if (!numbered.isEmpty() && primary &&
        !(primary->Columns().Count() == 1 &&
          primary->Columns().Item(0)->Name().compare(numbered, Qt::CaseInsensitive) == 0))
        notSupported(QStringLiteral("a numbered column that is not the primary key"));
    const DialectFacts &dialect = catalog->connection().openDriver().dialect();
    // A numbered column that is the primary key of a name of the caller's keeps that name where the engine
    // can declare the key apart.
    const bool namedNumberedKey = !numbered.isEmpty() && primary && !dialect.autoNumberColumn.isEmpty();
    for (const auto &c : table->Columns()) {
        if (c->Name() == numbered) {
            // autoNumberKey declares the numbering and the key together, autoNumberColumn the
            // numbering alone. Choosing the second one obliges the code below to write the key as
            // a named constraint.
            const QString key = namedNumberedKey ? dialect.autoNumberColumn : dialect.autoNumberKey;
            if (key.isEmpty())
                notSupported(QStringLiteral("a numbered column on this engine"));
            definitions << catalog->quote(c->Name()) + u' ' + key;
            continue;
        }
        definitions << columnDefinition(*catalog, *c);
    }
    // Written for ordinary keys and for a named numbered one. After autoNumberKey it must be left
    // out, or the table would declare two primary keys.
    if (primary && (numbered.isEmpty() || namedNumberedKey))
        definitions << QStringLiteral("CONSTRAINT ") + catalog->quote(primary->Name()) +
                           QStringLiteral(" PRIMARY KEY (") +
                           columnList(*catalog, primary->Columns(), false) + u')';
    // Primary keys in this collection are passed over, because the constraint above or the
    // numbered column has already covered them.
    for (const auto &k : table->Keys()) {
        if (k->Type() == adKeyUnique)
            definitions << QStringLiteral("CONSTRAINT ") + catalog->quote(k->Name()) +
                               QStringLiteral(" UNIQUE (") + columnList(*catalog, k->Columns(), false) + u')';
        else if (k->Type() == adKeyForeign)
            definitions << QStringLiteral("CONSTRAINT ") + catalog->quote(k->Name()) +
                               QStringLiteral(" FOREIGN KEY (") + columnList(*catalog, k->Columns(), false) +
                               QStringLiteral(") REFERENCES ") +
                               referenced(*catalog, *table, k->RelatedTable()) + QStringLiteral(" (") +
                               relatedList(*catalog, k->Columns()) + QStringLiteral(") ON DELETE ") +
                               ruleText(k->DeleteRule()) + QStringLiteral(" ON UPDATE ") +
                               ruleText(k->UpdateRule());
    }
    // These need the table to exist and so follow its CREATE TABLE. Primary indexes are already
    // part of the definition.
    for (const auto &i : table->Indexes())
        if (!i->PrimaryKey())
            after << indexStatement(*catalog, *table, *i);
    QStringList statements{QStringLiteral("CREATE TABLE ") +
                           catalog->qualified(table->Name(), table->schemaName()) + QStringLiteral(" (") +
                           definitions.join(QStringLiteral(", ")) + u')'};
    statements << after;
    // Everything goes to the connection as one script. The object is marked as stored only once
    // that has returned, so after an error it is still detached and can be corrected.
    catalog->run(statements);
    table->store(catalog, QStringLiteral("TABLE"));
    add(std::move(table));
}

void Tables::Append(const QString &name)
{
    auto table = std::make_shared<Table>();
    table->setName(name);
    Append(table);
}

// The tables collection lists views as well, so the type read from the rowset decides between DROP
// VIEW and DROP TABLE. System tables are refused.
void Tables::Delete(const Variant &indexOrName)
{
    auto table = Item(indexOrName);
    auto catalog = m_catalog.lock();
    if (!catalog)
        raiseAdo(err::InvalidConnection, kSource);
    if (table->Type() == QLatin1String("SYSTEM TABLE"))
        notSupported(QStringLiteral("removing a system table"));
    // Views are spared this check, as foreign keys refer to tables only.
    if (table->Type() != QLatin1String("VIEW"))
        refuseWhileReferred(*catalog, *table);
    catalog->run({(table->Type() == QLatin1String("VIEW") ? QStringLiteral("DROP VIEW ")
                                                          : QStringLiteral("DROP TABLE ")) +
                  catalog->qualified(table->Name(), table->schemaName())});
    remove(table);
    // A dropped view is listed under Views too, so that collection has to be read again.
    catalog->Views().Refresh();
}

// ---- Views, procedures, users ----

void Views::Append(const QString &name, const std::shared_ptr<ado::Command> &command)
{
    auto catalog = m_catalog.lock();
    if (!catalog)
        raiseAdo(err::InvalidConnection, kSource);
    // A command text of spaces alone counts as missing, since CREATE VIEW would end after AS.
    if (name.isEmpty() || !command || command->CommandText().trimmed().isEmpty())
        raiseAdo(err::InvalidArgument, kSource);
    // The definition is a statement the user wrote for this very purpose; it runs as given.
    catalog->run({QStringLiteral("CREATE VIEW ") + catalog->qualified(name) + QStringLiteral(" AS ") +
                  command->CommandText()});
    add(std::make_shared<View>(name, command));
    // The tables rowset also lists views; without the refresh a list already loaded would lack the
    // new one.
    catalog->Tables().Refresh();
}

// As in Tables::Delete, the other collection is refreshed, here because the view also stands among
// the tables.
void Views::Delete(const Variant &indexOrName)
{
    auto view = Item(indexOrName);
    auto catalog = m_catalog.lock();
    if (!catalog)
        raiseAdo(err::InvalidConnection, kSource);
    catalog->run({QStringLiteral("DROP VIEW ") + catalog->qualified(view->Name(), view->schemaName())});
    remove(view);
    catalog->Tables().Refresh();
}

// Procedures can be listed but not created through the catalog, so this refuses whatever it is
// given.
void Procedures::Append(const QString &name, const std::shared_ptr<ado::Command> &command)
{
    Q_UNUSED(name);
    Q_UNUSED(command);
    notSupported(QStringLiteral("stored procedures"));
}

void Procedures::Delete(const Variant &indexOrName)
{
    // The lookup comes first, so an error it raises takes precedence over the refusal.
    Item(indexOrName);
    notSupported(QStringLiteral("stored procedures"));
}

// Refuses at once without using the name or the password.
void Users::Append(const QString &name, const QString &password)
{
    Q_UNUSED(name);
    Q_UNUSED(password);
    notSupported(QStringLiteral("users and groups"));
}

void Users::Delete(const Variant &indexOrName)
{
    Item(indexOrName);
}

// ---- Catalog ----

Catalog::Catalog() = default;

// The one check for a usable connection: a missing or closed one raises an error here, so code
// that goes through this method needs no test of its own.
ado::Connection &Catalog::connection() const
{
    if (!m_connection || m_connection->State() == adStateClosed)
        raiseAdo(err::InvalidConnection, kSource);
    return *m_connection;
}

// The quote characters belong to the connected engine, so even quoting a name needs an open
// connection.
QString Catalog::quote(const QString &name) const
{
    return quoteIdentifier(connection().openDriver().dialect(), name);
}

QString Catalog::catalogName() const
{
    return connection().DefaultDatabase();
}

// With schemas the result is schema and name, or the bare name when no schema is given. Without
// schemas it is catalog and name where the engine has catalogs and one is current, else the bare
// name.
QString Catalog::qualified(const QString &name, const QString &schema) const
{
    const DialectFacts &d = connection().openDriver().dialect();
    // Where there are schemas, the catalog is the connected database, which a name need not (and on
    // some engines may not) repeat.
    if (d.hasSchemas)
        return schema.isEmpty() ? quote(name) : qualifiedName(d, QString(), schema, name);
    const QString cat = catalogName();
    if (!d.hasCatalogs || cat.isEmpty())
        return quote(name);
    return qualifiedName(d, cat, QString(), name);
}

void Catalog::run(const QStringList &statements) const
{
    // The list goes over as one script, so statements that build on each other, such as a table
    // and its indexes, must stand in order.
    connection().runScript(statements);
}

// Gives the three collections their way back to the catalog and their loaders. The loaders hold it
// weakly, since the catalog owns the collections. The catalog itself must be owned by a shared
// pointer, or shared_from_this() fails.
void Catalog::reload()
{
    std::weak_ptr<Catalog> weak = shared_from_this();
    m_tables.m_catalog = weak;
    m_views.m_catalog = weak;
    m_procedures.m_catalog = weak;
    m_tables.setLoader([weak]() {
        std::vector<std::shared_ptr<Table>> out;
        auto self = weak.lock();
        // Listing on a closed connection gives an empty collection and no error, unlike
        // connection(), which raises one.
        if (!self || !self->m_connection || self->m_connection->State() == adStateClosed)
            return out;
        auto rs = self->connection().OpenSchema(adSchemaTables,
                                                restrictions({catalogRestriction(self->catalogName())}));
        const bool hasSchemas = self->connection().openDriver().dialect().hasSchemas;
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto t = std::make_shared<Table>();
            // Name and schema are set before store(): until then setName only records the name,
            // and store() captures the schema for the table's loaders.
            t->setName(text(rs, "TABLE_NAME"));
            if (hasSchemas)
                t->setSchemaName(text(rs, "TABLE_SCHEMA"));
            t->store(self, text(rs, "TABLE_TYPE"));
            t->setParentCatalog(self);
            out.push_back(t);
        }
        return out;
    });
    m_views.setLoader([weak]() {
        std::vector<std::shared_ptr<View>> out;
        auto self = weak.lock();
        if (!self || !self->m_connection || self->m_connection->State() == adStateClosed)
            return out;
        auto rs = self->connection().OpenSchema(adSchemaViews,
                                                restrictions({catalogRestriction(self->catalogName())}));
        const bool hasSchemas = self->connection().openDriver().dialect().hasSchemas;
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto cmd = std::make_shared<ado::Command>();
            cmd->setActiveConnection(self->m_connection);
            cmd->setCommandText(text(rs, "VIEW_DEFINITION"));
            cmd->setName(text(rs, "TABLE_NAME"));
            // The last argument tells whether the definition is known. It has to look at the raw
            // value, because text() turns Null into an empty string.
            auto view =
                std::make_shared<View>(text(rs, "TABLE_NAME"), cmd, !value(rs, "VIEW_DEFINITION").isNull());
            if (hasSchemas)
                view->setSchemaName(text(rs, "TABLE_SCHEMA"));
            out.push_back(view);
        }
        return out;
    });
    // Works like the views' loader, but marks the command as a stored procedure and reads no
    // schema.
    m_procedures.setLoader([weak]() {
        std::vector<std::shared_ptr<Procedure>> out;
        auto self = weak.lock();
        if (!self || !self->m_connection || self->m_connection->State() == adStateClosed)
            return out;
        auto rs = self->connection().OpenSchema(adSchemaProcedures,
                                                restrictions({catalogRestriction(self->catalogName())}));
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto cmd = std::make_shared<ado::Command>();
            cmd->setActiveConnection(self->m_connection);
            cmd->setCommandText(text(rs, "PROCEDURE_DEFINITION"));
            cmd->setCommandType(adCmdStoredProc);
            cmd->setName(text(rs, "PROCEDURE_NAME"));
            out.push_back(std::make_shared<Procedure>(text(rs, "PROCEDURE_NAME"), cmd,
                                                      !value(rs, "PROCEDURE_DEFINITION").isNull()));
        }
        return out;
    });
}

void Catalog::setActiveConnection(std::shared_ptr<ado::Connection> connection)
{
    if (!connection)
        raiseAdo(err::InvalidConnection, kSource);
    // The new connection replaces the old one before the loaders are installed anew, so the
    // collections read from it. A closed connection is accepted here and shows as empty lists.
    m_connection = std::move(connection);
    reload();
}

void Catalog::setActiveConnection(const QString &connectionString)
{
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(connectionString);
    setActiveConnection(cnn);
}

// Makes a new database and connects the catalog to it. The driver is used directly first, because
// the create flag is set in its open arguments and not in the connection string.
std::shared_ptr<ado::Connection> Catalog::Create(const QString &connectionString)
{
    const auto pairs = parseConnectionString(connectionString);
    QString provider = connectionValue(pairs, QStringLiteral("Provider"));
    if (provider.isEmpty())
        provider = defaultProvider();
    auto driver = createDriver(provider);
    if (!driver)
        raiseAdo(err::ProviderNotFound, kSource);
    OpenArguments args;
    args.dataSource = connectionValue(pairs, QStringLiteral("Data Source"));
    args.userId = connectionValue(pairs, QStringLiteral("User ID"));
    args.password = connectionValue(pairs, QStringLiteral("Password"));
    args.create = true;
    args.mode = adModeReadWrite;
    // The provider's other keywords choose the format (Extended Properties) as they do for Open.
    for (const auto &kv : pairs) {
        // compare() gives 0 for equal texts, so the keyword is passed on only if it differs from
        // all five. Those are already taken over above, and Mode is fixed to read and write there.
        const QString &k = kv.first;
        if (k.compare(QLatin1String("Provider"), Qt::CaseInsensitive) &&
            k.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) &&
            k.compare(QLatin1String("User ID"), Qt::CaseInsensitive) &&
            k.compare(QLatin1String("Password"), Qt::CaseInsensitive) &&
            k.compare(QLatin1String("Mode"), Qt::CaseInsensitive))
            args.options.push_back(kv);
    }
    // Opening with the create flag makes the database. It is closed again so that the connection
    // below opens it in the ordinary way, with the full connection string.
    driver->open(args);
    driver->close();
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(connectionString);
    setActiveConnection(cnn);
    return cnn;
}

// EXISTS can stop at the first row, so this stays cheap on a large table, where COUNT would read
// it all. The name goes into the SQL as given, so the caller must pass it quoted and qualified.
bool tableHoldsRows(ado::Connection &cnn, const QString &sqlName)
{
    auto rs = cnn.Execute(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM ") + sqlName +
                          QStringLiteral(") THEN 1 ELSE 0 END"));
    const bool rows = !rs->EOF_() && CLng(rs->Fields().Item(0)->Value()) != 0;
    rs->Close();
    return rows;
}

void JetEngine::CompactDatabase(const QString &source, const QString &destination)
{
    // A text with "=" is taken as a connection string, any other as a file path for the default
    // provider: data.db becomes Provider=...;Data Source="data.db".
    auto connectionString = [](const QString &s) {
        return s.contains(u'=') ? s
                                : QStringLiteral("Provider=%1;Data Source=\"%2\"").arg(defaultProvider(), s);
    };
    // Of the destination only the Data Source is used. It is checked before the source is opened,
    // so a missing file name costs nothing.
    const auto target = parseConnectionString(connectionString(destination));
    const QString file = connectionValue(target, QStringLiteral("Data Source"));
    if (file.isEmpty())
        raiseAdo(err::InvalidArgument, QStringLiteral("JRO"),
                 QStringLiteral("No destination file was given."));
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(connectionString(source));
    cnn->guarded([&] {
        // The path is made absolute against the program's current directory, so the driver does
        // not have to resolve a relative one.
        cnn->openDriver().compactInto(QFileInfo(file).absoluteFilePath());
        return 0;
    });
    cnn->Close();
}

} // namespace adox
