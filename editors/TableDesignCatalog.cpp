#include "TableDesignCatalog.h"

#include "AdoEnums.h"
#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Recordset.h"

#include <algorithm>

namespace TableDesign {

namespace {

Variant restrictions(std::initializer_list<Variant> values)
{
    return Variant(SafeArray::fromList(std::vector<Variant>(values)));
}

Variant optional(const QString &text)
{
    return text.isEmpty() ? Variant() : Variant(text);
}

Variant field(const std::shared_ptr<ado::Recordset> &rs, const char *name)
{
    return rs->Fields().Item(QString::fromLatin1(name))->Value();
}

QString textOf(const std::shared_ptr<ado::Recordset> &rs, const char *name)
{
    const Variant v = field(rs, name);
    return v.isNull() || v.isEmpty() ? QString() : CStr(v);
}

bool boolOf(const std::shared_ptr<ado::Recordset> &rs, const char *name)
{
    const Variant v = field(rs, name);
    return !v.isNull() && !v.isEmpty() && CBool(v);
}

// A text inside a single-quoted SQL string, and the same as a LIKE pattern matching only itself.
QString likeLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''")) +
           u'\'';
}

QString likeExactly(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return escaped;
}

} // namespace

TypeCatalog BuildTypeList(ado::Connection &cnn, const QString &driver)
{
    QString quote, suffix;
    // A provider without the literals rowset writes names unquoted.
    goPast("a provider without the literals rowset writes names unquoted", [&] {
        auto rs = cnn.OpenSchema(ado::adSchemaDBInfoLiterals);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = textOf(rs, "LiteralName");
            if (name == QLatin1String("QUOTE"))
                quote = textOf(rs, "LiteralValue");
            else if (name == QLatin1String("QUOTE_SUFFIX"))
                suffix = textOf(rs, "LiteralValue");
        }
        rs->Close();
    });
    std::vector<ProviderType> types;
    // Without the type rowset the generic and ADO labels remain.
    goPast("without the type rowset the generic and ADO labels remain", [&] {
        auto rs = cnn.OpenSchema(ado::adSchemaProviderTypes);
        for (; !rs->EOF_(); rs->MoveNext())
            types.push_back({textOf(rs, "TYPE_NAME"), CLng(field(rs, "DATA_TYPE")),
                             boolOf(rs, "AUTO_UNIQUE_VALUE"), field(rs, "CREATE_PARAMS"),
                             boolOf(rs, "BEST_MATCH")});
        rs->Close();
    });
    TypeCatalog catalog;
    catalog.Build(driver, quote, suffix.isEmpty() ? quote : suffix, types);
    goPast("an engine that tells no limit of its names gets the designer's names as they are made",
           [&] { catalog.maxNameLength = cnn.openDriver().dialect().maxIdentifierLength; });
    // MariaDB and MySQL take 64 characters in a name; their ODBC drivers tell the bytes a table name may
    // take in the widest character set, which is more.
    if (driver == QLatin1String("~myodbc3.dll") && (catalog.maxNameLength <= 0 || catalog.maxNameLength > 64))
        catalog.maxNameLength = 64;
    return catalog;
}

std::shared_ptr<adox::Column> MakeColumn(const std::shared_ptr<adox::Catalog> &catalog,
                                         const TypeCatalog &types, const DesignRow &row)
{
    auto column = std::make_shared<adox::Column>();
    column->setName(row.name);
    column->setParentCatalog(catalog);
    if (row.typeCode == 0) {
        column->setType(ado::adInteger);
        column->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
    } else {
        column->setType(ado::DataTypeEnum(row.typeCode));
    }
    const bool sized = !row.size.isNull() && !row.size.isEmpty();
    if (sized && types.TypeParamCount(row.typeCode, row.typeLabel) >= 2) {
        // Precision and scale both reach the column; a scale left out would round every value.
        column->setPrecision(CLng(row.size));
        column->setNumericScale(row.scale.isNull() || row.scale.isEmpty() ? 0 : CLng(row.scale));
    } else if (sized) {
        column->setDefinedSize(CLng(row.size));
    }
    column->Properties().Item(QStringLiteral("Nullable")).setValue(row.nullable);
    return column;
}

void CreateByCatalog(const std::shared_ptr<adox::Catalog> &catalog, const TypeCatalog &types,
                     const QString &name, const std::vector<DesignRow> &rows,
                     const std::function<void(const QString &)> &runDdl, const QString &schema, QString *step)
{
    QString ownStep;
    QString &now = step ? *step : ownStep;
    now = QStringLiteral("- Table ") + name;
    int faultRow = 0;
    const QString fault = DesignFault(rows, &faultRow);
    if (!fault.isEmpty()) {
        if (faultRow > 0)
            now = QStringLiteral("- Column ") + rows[size_t(faultRow - 1)].name;
        raiseError(vbErr::InvalidProcedureCall, fault);
    }
    if (name.trimmed().isEmpty())
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("The table has no name."));
    auto table = std::make_shared<adox::Table>();
    table->setName(name);
    table->setSchemaName(schema);
    table->setParentCatalog(catalog);
    for (const DesignRow &row : rows) {
        now = QStringLiteral("- Column ") + row.name;
        // Every type is translated first, so no table is made with a column the provider cannot type; a
        // numbered column is the catalog's to make on each engine.
        if (row.typeCode != 0)
            types.ColumnTypeText(row);
        table->Columns().Append(MakeColumn(catalog, types, row));
        if (row.unique != KeyMarker::None) {
            auto index = std::make_shared<adox::Index>();
            const bool primary = row.unique == KeyMarker::Primary;
            index->setName(
                types.ObjectName(primary ? QStringLiteral("PK_") : QStringLiteral("UK_"), name, row.name));
            now = QStringLiteral("- Index ") + index->Name();
            index->setUnique(true);
            index->setPrimaryKey(primary);
            index->Columns().Append(row.name);
            table->Indexes().Append(index);
        }
    }
    now = QStringLiteral("- Table ") + name;
    const auto run = [&](const QString &statement) {
        if (runDdl)
            runDdl(statement);
        else
            catalog->ActiveConnection()->runScript({statement});
    };
    try {
        // These providers' catalogs make no tables: the statement does.
        if (CatalogSkipped(types.driver))
            raiseError(3251, QStringLiteral("The provider's catalog makes no tables."));
        try {
            catalog->Tables().Append(table);
        } catch (const ComError &e) {
            // SQL Server's catalog takes a column name it cannot read for no column at all: once more with
            // every name between double quotes.
            if (types.driver != QLatin1String("SQLOLEDB.1") ||
                e.number() != ado::err::ProviderNotInCollection)
                throw;
            Err().Clear();
            const auto quoted = [](const QString &n) { return u'"' + n + u'"'; };
            for (const auto &c : table->Columns())
                c->setName(quoted(c->Name()));
            for (const auto &ix : table->Indexes())
                for (const auto &c : ix->Columns())
                    c->setName(quoted(c->Name()));
            catalog->Tables().Append(table);
        }
        now.clear();
        return;
    } catch (const ComError &e) {
        if (e.number() != 3251)
            throw;
        // The statement names no schema: the table would land in another place than asked for.
        if (!schema.isEmpty())
            throw;
    }
    run(CreateTableStatement(types, name, rows));
    catalog->Tables().Refresh();
    // Where the statement declares only the primary key, the unique columns get their indexes after it.
    if (types.driver == QLatin1String("Advantage.OLEDB.1")) {
        std::shared_ptr<adox::Table> made;
        goPast("a table the catalog does not know yet gets its indexes by statement",
               [&] { made = catalog->Tables().Item(name); });
        if (!made) {
            made = std::make_shared<adox::Table>();
            made->setName(name);
        }
        for (const DesignRow &row : rows)
            if (row.unique == KeyMarker::Unique)
                AddUniqueIndex(made, types, row.name, false, run);
    }
    now.clear();
}

bool CatalogSkipped(const QString &driver)
{
    return driver == QLatin1String("ASAProv.80") || driver == QLatin1String("~DBODBC8.DLL") ||
           driver == QLatin1String("OraOLEDB.Oracle.1");
}

void AppendIndex(const std::shared_ptr<adox::Table> &tbl, const TypeCatalog &types,
                 const std::shared_ptr<adox::Index> &index,
                 const std::function<void(const QString &)> &runDdl,
                 const std::function<void(const std::function<void()> &)> &attempt)
{
    try {
        if (types.driver == QLatin1String("ASAProv.80") || types.driver == QLatin1String("~DBODBC8.DLL"))
            raiseError(3251, QStringLiteral("The provider's catalog makes no indexes."));
        // A table the catalog does not know (one just made by statement) has no indexes to append to.
        if (!tbl->stored())
            raiseError(3265, QStringLiteral("The catalog does not know the table \"%1\".").arg(tbl->Name()));
        const auto append = [&] { tbl->Indexes().Append(index); };
        if (attempt)
            attempt(append);
        else
            append();
        return;
    } catch (const ComError &e) {
        if (e.number() != 3251 && e.number() != 3265)
            throw;
    }
    QStringList columns;
    for (const auto &c : index->Columns())
        columns << c->Name() +
                       (c->SortOrder() == adox::adSortDescending ? QStringLiteral(" DESC") : QString());
    const QString statement =
        AddIndexStatement(types, tbl->Name(), index->Name(), columns, index->Unique(), index->PrimaryKey());
    if (statement.isEmpty())
        raiseError(3251,
                   QStringLiteral("The provider has no statement for the index \"%1\".").arg(index->Name()));
    runDdl(statement);
}

void AddUniqueIndex(const std::shared_ptr<adox::Table> &tbl, const TypeCatalog &types, const QString &column,
                    bool primary, const std::function<void(const QString &)> &runDdl,
                    const std::function<void(const std::function<void()> &)> &attempt)
{
    auto index = std::make_shared<adox::Index>();
    index->setName(types.ObjectName(QStringLiteral("UK_"), tbl->Name(), column));
    index->setUnique(true);
    index->setPrimaryKey(primary);
    index->Columns().Append(column);
    AppendIndex(tbl, types, index, runDdl, attempt);
}

std::vector<std::pair<QString, QString>> ReadReferenceList(ado::Connection &cnn, const QString &catalog,
                                                           const QString &schema, const QString &term)
{
    std::vector<IndexRow> indexes;
    auto ix = term.isEmpty()
                  ? cnn.OpenSchema(ado::adSchemaIndexes, restrictions({optional(catalog), optional(schema),
                                                                       Variant(), Variant(), Variant()}))
                  : cnn.Execute(term);
    for (; !ix->EOF_(); ix->MoveNext())
        indexes.push_back({textOf(ix, "TABLE_NAME"), textOf(ix, "INDEX_NAME"), textOf(ix, "COLUMN_NAME"),
                           int(CLng(field(ix, "ORDINAL_POSITION"))), boolOf(ix, "UNIQUE"),
                           boolOf(ix, "PRIMARY_KEY")});
    ix->Close();
    return ReferenceList(indexes);
}

StructureRead ReadTableStructure(ado::Connection &cnn, const TypeCatalog &types, const QString &catalog,
                                 const QString &schema, const QString &table, const StructureTerms &terms)
{
    StructureRead out;
    const auto failed = [&] {
        if (!out.failure)
            out.failure = Err().toComError();
        Err().Clear();
    };
    const bool mysql = types.driver == QLatin1String("~myodbc3.dll");

    // The columns, in the rowset's order until a row fails: that row is kept with what it gave, the
    // rows after it are left empty (as many as the rowset counts), and the design cannot be altered.
    std::vector<std::pair<int, ColumnRow>> ordered;
    int counted = 0;
    bool typeUnread = false; // the last row read has no type
    std::shared_ptr<ado::Recordset> rs;
    if (!goPast("the columns that cannot be listed leave the design empty; the failure is shown", [&] {
            rs = terms.columns.isEmpty()
                     ? cnn.OpenSchema(ado::adSchemaColumns,
                                      restrictions({optional(catalog), optional(schema), table}))
                     : cnn.Execute(terms.columns);
            counted = std::max(0, rs->RecordCount());
        })) {
        failed();
        out.complete = false;
    }
    while (rs) {
        bool atEnd = true;
        if (!goPast("a columns rowset that cannot go on ends the columns read; the failure is shown",
                    [&] { atEnd = rs->EOF_(); })) {
            failed();
            out.complete = false;
            break;
        }
        if (atEnd)
            break;
        ColumnRow c;
        int ordinal = int(ordered.size()) + 1;
        bool rowFailed = false;
        typeUnread = false;
        const auto step = [&](const std::function<void()> &read) {
            if (!goPast("a value of a column that cannot be read ends the columns read after its row; the "
                        "failure is shown",
                        read)) {
                failed();
                rowFailed = true;
            }
        };
        step([&] { c.name = textOf(rs, "COLUMN_NAME"); });
        step([&] { c.dataType = CLng(field(rs, "DATA_TYPE")); });
        typeUnread = rowFailed;
        step([&] { c.flags = CLng(field(rs, "COLUMN_FLAGS")); });
        step([&] { c.maxLength = field(rs, "CHARACTER_MAXIMUM_LENGTH"); });
        step([&] { c.precision = field(rs, "NUMERIC_PRECISION"); });
        step([&] { c.scale = field(rs, "NUMERIC_SCALE"); });
        step([&] { c.nullable = boolOf(rs, "IS_NULLABLE"); });
        step([&] { ordinal = CLng(field(rs, "ORDINAL_POSITION")); });
        if (mysql)
            step([&] {
                // The server's own answer, the table quoted as a name and the column matched exactly.
                auto probe = cnn.Execute(QStringLiteral("SHOW COLUMNS FROM ") + types.QuoteName(table) +
                                         QStringLiteral(" LIKE ") + likeLiteral(likeExactly(c.name)));
                c.autoNumbered =
                    !probe->EOF_() && CStr(probe->Fields().Item(QStringLiteral("Extra"))->Value())
                                          .contains(QLatin1String("auto_increment"));
                probe->Close();
            });
        ordered.emplace_back(ordinal, c);
        if (rowFailed) {
            out.complete = false;
            break;
        }
        if (!goPast("a columns rowset that cannot go on ends the columns read; the failure is shown",
                    [&] { rs->MoveNext(); })) {
            failed();
            out.complete = false;
            break;
        }
    }
    if (rs)
        goPastAndClear("the columns are read; a rowset that does not close goes with its connection",
                       [&] { rs->Close(); });
    // In the table's column order, whatever order the provider lists them in; complete only when every
    // row came.
    if (out.complete)
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<ColumnRow> columns;
    for (auto &[position, c] : ordered)
        columns.push_back(std::move(c));

    // The key markers: a failure leaves the columns without them.
    std::vector<IndexRow> indexes;
    if (!mysql &&
        !goPast(
            "indexes that cannot be read leave the columns without key markers; the failure is shown", [&] {
                auto ix = terms.indexes.isEmpty()
                              ? cnn.OpenSchema(ado::adSchemaIndexes,
                                               restrictions({optional(catalog), optional(schema), Variant(),
                                                             Variant(), table}))
                              : cnn.Execute(terms.indexes);
                for (; !ix->EOF_(); ix->MoveNext())
                    indexes.push_back({textOf(ix, "TABLE_NAME"), textOf(ix, "INDEX_NAME"),
                                       textOf(ix, "COLUMN_NAME"), int(CLng(field(ix, "ORDINAL_POSITION"))),
                                       boolOf(ix, "UNIQUE"), boolOf(ix, "PRIMARY_KEY")});
                ix->Close();
            })) {
        failed();
        indexes.clear();
    }
    // The references: a failure leaves the columns without them.
    std::vector<ForeignKeyRow> keys;
    const bool keysRead =
        goPast("references that cannot be read leave the columns without them; the failure is shown", [&] {
            auto fk = terms.foreignKeys.isEmpty()
                          ? cnn.OpenSchema(ado::adSchemaForeignKeys,
                                           restrictions({Variant(), Variant(), Variant(), optional(catalog),
                                                         optional(schema), table}))
                          : cnn.Execute(terms.foreignKeys);
            for (; !fk->EOF_(); fk->MoveNext())
                keys.push_back({textOf(fk, "PK_TABLE_NAME"), textOf(fk, "PK_COLUMN_NAME"),
                                textOf(fk, "FK_COLUMN_NAME"), textOf(fk, "FK_NAME"),
                                int(CLng(field(fk, "ORDINAL")))});
            fk->Close();
        });
    if (!keysRead) {
        // A provider without the foreign-key rowset has no references to show: that is no failure.
        if (Err().Number != ado::err::ProviderSchemaNotSupported && Err().Number != 3251)
            failed();
        Err().Clear();
        keys.clear();
    }
    out.rows = ReadStructure(types, columns, indexes, keys, !mysql);
    // A row whose type could not be read shows none, rather than the type of the number 0.
    if (typeUnread && !out.rows.empty()) {
        DesignRow &last = out.rows.back();
        last.typeCode = 0;
        last.typeLabel.clear();
        last.size = Variant::null();
        last.scale = Variant::null();
    }
    // Drivers that list the primary key's index as merely unique still name it in the key rowset.
    goPastAndClear("a provider without the primary-key rowset leaves the keys as the index rowset marks them",
                   [&] {
                       QStringList primary;
                       auto pk = cnn.OpenSchema(ado::adSchemaPrimaryKeys,
                                                restrictions({optional(catalog), optional(schema), table}));
                       for (; !pk->EOF_(); pk->MoveNext())
                           primary << textOf(pk, "COLUMN_NAME");
                       pk->Close();
                       if (primary.size() == 1)
                           for (DesignRow &row : out.rows)
                               if (row.name == primary.front())
                                   row.unique = KeyMarker::Primary;
                   });
    if (mysql &&
        !goPast(
            "an index list the server refuses leaves the columns without key markers; the failure is shown",
            [&] {
                std::vector<std::pair<QString, QString>> keyColumns;
                auto show = cnn.Execute(QStringLiteral("SHOW INDEX FROM ") + types.QuoteName(table));
                for (; !show->EOF_(); show->MoveNext())
                    keyColumns.emplace_back(
                        CStr(show->Fields().Item(QStringLiteral("Key_name"))->Value()),
                        CStr(show->Fields().Item(QStringLiteral("Column_name"))->Value()));
                show->Close();
                MarkFromShowIndex(out.rows, keyColumns);
            }))
        failed();
    // The rows the rowset counted but that were not read stay empty.
    for (int n = int(out.rows.size()); n < counted; ++n) {
        DesignRow empty;
        empty.position = n + 1;
        out.rows.push_back(empty);
    }
    return out;
}

std::vector<DesignRow> ReadSchemaStructure(ado::Connection &cnn, const TypeCatalog &types,
                                           const QString &catalog, const QString &schema,
                                           const QString &table)
{
    StructureRead read = ReadTableStructure(cnn, types, catalog, schema, table, {});
    if (read.failure)
        throw *read.failure;
    return read.rows;
}

} // namespace TableDesign
