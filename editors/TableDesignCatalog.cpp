#include "TableDesignCatalog.h"

#include "AdoEnums.h"
#include "AlterExecutor.h"
#include "Catalog.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "Fields.h"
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

bool isIntegerType(int32_t code)
{
    switch (code) {
    case ado::adTinyInt:
    case ado::adUnsignedTinyInt:
    case ado::adSmallInt:
    case ado::adUnsignedSmallInt:
    case ado::adInteger:
    case ado::adUnsignedInt:
    case ado::adBigInt:
    case ado::adUnsignedBigInt:
        return true;
    default:
        return false;
    }
}

} // namespace

TypeCatalog BuildTypeList(ado::Connection &cnn, const QString &driver, const ado::DialectFacts &facts)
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
        for (; !rs->EOF_(); rs->MoveNext()) {
            const Variant size = field(rs, "COLUMN_SIZE");
            types.push_back({textOf(rs, "TYPE_NAME"), CLng(field(rs, "DATA_TYPE")),
                             boolOf(rs, "AUTO_UNIQUE_VALUE"), field(rs, "CREATE_PARAMS"),
                             boolOf(rs, "BEST_MATCH"),
                             size.isNull() || size.isEmpty() ? 0 : int64_t(CDbl(size))});
        }
        rs->Close();
    });
    // MariaDB's and MySQL's TIME, DATETIME and TIMESTAMP take the digits of a second's fraction they
    // keep, which their drivers' type list does not tell: without them the engine drops the fraction.
    // Their integers take a display width ("TINYINT(1)", a truth value by convention), which is made as
    // written when it is given.
    if (facts.typeListOmitsFractionAndWidth)
        for (ProviderType &t : types) {
            if (!t.createParams.isNull() && !t.createParams.isEmpty())
                continue;
            if (t.dataType == ado::adDBTime || t.dataType == ado::adDBTimeStamp)
                t.createParams = QStringLiteral("fractional seconds precision");
            else if (isIntegerType(t.dataType) &&
                     !t.name.contains(QLatin1String("auto"), Qt::CaseInsensitive))
                t.createParams = QStringLiteral("display width");
        }
    TypeCatalog catalog;
    catalog.Build(driver, quote, suffix.isEmpty() ? quote : suffix, types, facts);
    goPast("an engine that tells no limit of its names gets the designer's names as they are made", [&] {
        const ado::DialectFacts &live = cnn.openDriver().dialect();
        catalog.maxNameLength = live.maxIdentifierLength;
        // A key's text as long as the database's character set lets a key be, where the driver knows it.
        if (catalog.facts.keyTextLength > 0 && live.keyTextLength > 0)
            catalog.facts.keyTextLength = live.keyTextLength;
    });
    // The dialect's limit where the engine tells a larger one (MySQL's drivers tell the bytes a name may
    // take in the widest character set).
    const int known = catalog.facts.maxIdentifierLength;
    if (known > 0 && (catalog.maxNameLength <= 0 || catalog.maxNameLength > known))
        catalog.maxNameLength = known;
    return catalog;
}

void CreateByCatalog(const std::shared_ptr<adox::Catalog> &catalog, const TypeCatalog &types,
                     const QString &name, const std::vector<DesignRow> &rows, const QString &schema,
                     QString *step)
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
    adox::AlterExecutor executor(catalog->ActiveConnection(), types.statements(), name, schema);
    const adox::AlterReport report = executor.run(CreateChanges(types, name, rows));
    now = report.step;
    if (report.error)
        throw *report.error;
}

std::vector<std::pair<QString, QString>> ReadReferenceList(ado::Connection &cnn, const QString &catalog,
                                                           const QString &schema, const QString &term)
{
    std::vector<IndexRow> indexes;
    std::shared_ptr<ado::Recordset> ix;
    if (term.isEmpty()) {
        ix = cnn.OpenSchema(ado::adSchemaIndexes, restrictions({optional(catalog), optional(schema),
                                                                Variant(), Variant(), Variant()}));
        // The list reads by table and index, each index's primary key first and its columns in order,
        // whatever order the driver lists them in.
        ix->setSort(QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_CATALOG,INDEX_SCHEMA,"
                                   "INDEX_NAME,PRIMARY_KEY DESC,ORDINAL_POSITION"));
    } else {
        ix = cnn.Execute(term);
    }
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
    const bool mysql = types.facts.structureByShow;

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
                if (!probe->EOF_()) {
                    c.autoNumbered = CStr(probe->Fields().Item(QStringLiteral("Extra"))->Value())
                                         .contains(QLatin1String("auto_increment"));
                    // The driver lists a numbered column as nullable (a NULL written to it is
                    // numbered); the server says whether the column takes NULL.
                    c.nullable =
                        CStr(probe->Fields().Item(QStringLiteral("Null"))->Value()) != QLatin1String("NO");
                    c.declaredType = CStrOrEmpty(probe->Fields().Item(QStringLiteral("Type"))->Value());
                }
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
    // A column the engine keeps as its text though it is an exact number (SQLite's DECIMAL TEXT) shows by
    // its declared name, which the rowset does not tell: as the number's own type, a change of the
    // table would make it round.
    if (!types.facts.exactTextType.isEmpty() && !ordered.empty())
        goPastAndClear("a column whose declared type cannot be read shows by its type's code", [&] {
            const QString from =
                (catalog.isEmpty() ? QString() : types.QuoteName(catalog) + u'.') + types.QuoteName(table);
            auto probe = cnn.Execute(QStringLiteral("SELECT * FROM %1 WHERE 0 = 1").arg(from));
            ado::Fields &fields = probe->Fields();
            for (auto &[position, c] : ordered)
                if (const int at = fields.indexOf(c.name); at >= 0)
                    c.declaredType = fields.Item(Variant(int32_t(at)))->info().declaredType;
            probe->Close();
        });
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
                std::vector<IndexRow> shown;
                auto show = cnn.Execute(QStringLiteral("SHOW INDEX FROM ") + types.QuoteName(table));
                const auto value = [&](const char *name) {
                    return show->Fields().Item(QString::fromLatin1(name))->Value();
                };
                for (; !show->EOF_(); show->MoveNext()) {
                    const QString key = CStr(value("Key_name"));
                    shown.push_back({table, key, CStr(value("Column_name")), int(CLng(value("Seq_in_index"))),
                                     CLng(value("Non_unique")) == 0, key == QLatin1String("PRIMARY")});
                }
                show->Close();
                MarkUniqueIndexes(out.rows, shown);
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
