/*
 * Answers the SQL wizard's questions from an ADO connection: dialect terms through SqlTerm, names
 * through queries, columns and types through schema rowsets. Each method gets the connection from
 * m_connection when it needs it, so nothing read from one connection is kept for the next call.
 * Rowsets are walked by readRows, while the other calls catch ComError themselves. Either way a
 * provider error is recorded and the wizard goes on with a default, a shorter list or an empty
 * one.
 */
#include "SqlWizardConnection.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "DataBases.h"
#include "Field.h"
#include "Fields.h"
#include "Recordset.h"

namespace {
// Runs `read` over the recordset `open` gives; a failure ends the list where it happened and is
// recorded, so the list built so far is offered.
void readRows(const std::function<std::shared_ptr<ado::Recordset>()> &open,
              const std::function<void(ado::Recordset &)> &read)
{
    goPast("a list the provider cannot give offers the wizard what was read before the failure", [&] {
        std::shared_ptr<ado::Recordset> rs = open();
        if (!rs)
            return;
        for (; !rs->EOF_(); rs->MoveNext())
            read(*rs);
        rs->Close();
    });
}

// Null and empty values both give a null QString, so CStr is reached only with a real value.
QString text(ado::Recordset &rs, const char *name)
{
    const Variant v = rs.Fields().Item(QString::fromLatin1(name))->Value();
    return v.isNull() || v.isEmpty() ? QString() : CStr(v);
}
} // namespace

ConnectionWizardTerms::ConnectionWizardTerms(std::function<CConnection()> connection)
    : m_connection(std::move(connection))
{
}

QString ConnectionWizardTerms::term(const QString &name, QString &section, const QString &fallback)
{
    try {
        return m_connection().SqlTerm(name, section, fallback);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a term the dialect cannot give takes the wizard's default for it", e);
        return fallback;
    }
}

QStringList ConnectionWizardTerms::termNames(QString &section)
{
    try {
        // An empty term name asks for the names, which come back as one string separated by NUL
        // characters. Empty pieces are dropped: A, NUL, B, NUL gives two names, and an empty
        // string gives none.
        return m_connection().SqlTerm(QString(), section, QString()).split(QChar(0), Qt::SkipEmptyParts);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a dialect whose terms cannot be listed offers the wizard none", e);
        return {};
    }
}

QStringList ConnectionWizardTerms::queryNames(const QString &sql)
{
    QStringList names;
    readRows([&] { return m_connection().AdoConnection()->Execute(sql); },
             [&](ado::Recordset &rs) {
                 // Only the first field of a row is read; null is left out, while duplicates stay
                 // in the order the query gives them.
                 const Variant v = rs.Fields().Item(0)->Value();
                 if (!v.isNull())
                     names << CStr(v);
             });
    return names;
}

std::vector<SqlWizardTerms::Column> ConnectionWizardTerms::columns(const QString &table)
{
    std::vector<Column> out;
    readRows(
        [&] {
            CConnection c = m_connection();
            auto rs = c.AdoConnection()->OpenSchema(ado::adSchemaColumns, c.FilterArray(table));
            // The sort puts the columns in their table order, whatever order the provider lists
            // them in.
            rs->setSort(QStringLiteral("ORDINAL_POSITION"));
            return rs;
        },
        [&](ado::Recordset &rs) {
            Column c;
            c.name = text(rs, "COLUMN_NAME");
            c.category =
                DataBases::AdoTypeCategory(CLng(rs.Fields().Item(QStringLiteral("DATA_TYPE"))->Value()));
            out.push_back(c);
        });
    // A single column read is enough to skip the fallback, even if the rowset failed after it.
    if (!out.empty())
        return out;
    // Some providers list no columns for a saved query or view: its fields, read without rows where the
    // provider can filter it, else from the query read whole (an Access file's saved queries).
    for (const QString &tail : {QStringLiteral(" WHERE 1 = 0"), QString()}) {
        try {
            // The table text goes in unquoted, so it must be in SQL form already. For Q the
            // attempts are "SELECT * FROM Q WHERE 1 = 0", then "SELECT * FROM Q".
            auto rs =
                m_connection().AdoConnection()->Execute(QStringLiteral("SELECT * FROM ") + table + tail);
            for (int i = 0; rs && i < rs->Fields().Count(); ++i) {
                const auto &f = rs->Fields().Item(i);
                out.push_back({f->Name(), DataBases::AdoTypeCategory(int(f->Type()))});
            }
            if (rs)
                rs->Close();
            // The first query that runs through ends the attempts, even with no fields; the second
            // is sent only after a ComError.
            break;
        } catch (const ComError &e) {
            Err().set(e);
            noteGonePast("a query whose fields cannot be read without rows is read whole; one that cannot be "
                         "read at all offers no columns",
                         e);
        }
    }
    return out;
}

std::vector<SqlWizardTerms::Type> ConnectionWizardTerms::providerTypes()
{
    std::vector<Type> out;
    readRows([&] { return m_connection().AdoConnection()->OpenSchema(ado::adSchemaProviderTypes); },
             [&](ado::Recordset &rs) {
                 out.push_back({text(rs, "TYPE_NAME"), text(rs, "CREATE_PARAMS")});
             });
    return out;
}

QString ConnectionWizardTerms::decorate(const QString &name)
{
    try {
        CConnection c = m_connection();
        return c.DecorateName(name);
    } catch (const ComError &e) {
        Err().set(e);
        noteGonePast("a name the connection cannot quote goes into the statement as it stands", e);
        return name;
    }
}

QString ConnectionWizardTerms::singleTableReference(const QString &table, const QString &alias)
{
    // The table is in its SQL form already and the alias is quoted as a name: both go in as they are,
    // not as literals.
    QString section;
    // No default is passed, so a term that cannot be read comes back empty; the result is then the
    // table alone, without its alias.
    QString t = term(QStringLiteral("SF_SingleTableReference"), section, QString());
    if (t.isEmpty())
        return table;
    t.replace(SqlWizardText::guilOpen + QStringLiteral("?Table") + SqlWizardText::guilClose, table);
    t.replace(SqlWizardText::guilOpen + QStringLiteral("?Alias") + SqlWizardText::guilClose, decorate(alias));
    return t;
}
