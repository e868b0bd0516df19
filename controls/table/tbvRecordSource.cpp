// The record source: one SELECT statement, given whole or composed from its parts, with the
// provider's identifier quotes where the host marked names.
#include "tbv.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "NameMarkers.h"
#include "RecordSource.h"
#include "Recordset.h"
#include "Toolbar.h"
#include "basSqlSupport.h"
#include "frmFind.h"

// Finds strKey in the first column of a schema rowset and returns strValueField from that row. No
// connection, no such schema and no matching row all give an Empty result, never an error.
Variant tbv::SchemaLookup(int lngSchema, const QString &strKey, const QString &strValueField)
{
    Variant result;
    if (!m_cnnConnection)
        return result;
    std::shared_ptr<ado::Recordset> rows;
    if (!goPastAndClear("a provider without the schema has no answer: the caller takes the default",
                        [&] { rows = m_cnnConnection->OpenSchema(lngSchema); }) ||
        !rows)
        return result;
    goPast("a key the schema lacks has no value: the caller takes the default", [&] {
        // The key column is taken by position, so its name need not be known here.
        const QString criteria =
            basSqlSupport::AppendEquals(rows->Fields().Item(0)->Name(), Variant(strKey), {});
        rows->Find(criteria, 0, ado::adSearchForward);
        if (!rows->EOF_())
            result = rows->Fields().Item(strValueField)->Value();
    });
    // Reached even when the search above failed, so the rowset is closed either way.
    goPast("the schema's rows go with their last reference", [&] { rows->Close(); });
    Err().Clear();
    return result;
}

QString tbv::ResolveQuoteMarkers(const QString &text)
{
    // Looked up for every assignment: the connection may have changed since the last one.
    const Variant prefix =
        SchemaLookup(ado::adSchemaDBInfoLiterals, QStringLiteral("QUOTE"), QStringLiteral("LiteralValue"));
    const Variant suffix = SchemaLookup(ado::adSchemaDBInfoLiterals, QStringLiteral("QUOTE_SUFFIX"),
                                        QStringLiteral("LiteralValue"));
    // Empty (nothing found) and Null (found without a value) both become an empty string, so
    // resolve is given text in either case.
    const auto text_ = [](const Variant &v) { return v.isEmpty() || v.isNull() ? QString() : CStr(v); };
    return NameMarkers::resolve(text, text_(prefix), text_(suffix));
}

void tbv::ComposeRecordSource()
{
    // The let calls this method again; that inner call finds the part filled and goes on. The host
    // therefore hears RecordSource, SqlSelect and then RecordSource once more.
    if (m_strSqlSelect.isEmpty()) {
        // Through its own let, which composes and announces as well.
        setSqlSelect(QStringLiteral("*"));
    }
    // The wildcards are converted only in the copy that goes into the statement; m_strFilter keeps
    // the text as it was set.
    m_strRecordSource = RecordSource::Compose({m_strSqlSelect, m_strSqlFrom, m_strSqlWhere, m_strSqlOrderBy},
                                              RecordSource::LikeWildcards(m_strFilter), m_strOrderBy);
    repaintInDesign();
    // Rows come from a record source or from a data member, so composing a statement drops the
    // member's name.
    m_strDataMember.clear();
    UpdateToolbar(true);
    announce(QStringLiteral("RecordSource"));
}

void tbv::setPart(QString &part, const QString &text, const QString &name)
{
    // The part is a reference to the member itself and must be stored before composing, which
    // reads all parts from the members. RecordSource is announced before the part's own name.
    part = ResolveQuoteMarkers(text);
    ComposeRecordSource();
    announce(name);
}

void tbv::setSqlSelect(const QString &text)
{
    setPart(m_strSqlSelect, text, QStringLiteral("SqlSelect"));
}

void tbv::setSqlFrom(const QString &text)
{
    setPart(m_strSqlFrom, text, QStringLiteral("SqlFrom"));
}

void tbv::setSqlWhere(const QString &text)
{
    setPart(m_strSqlWhere, text, QStringLiteral("SqlWhere"));
}

void tbv::setSqlOrderBy(const QString &text)
{
    setPart(m_strSqlOrderBy, text, QStringLiteral("SqlOrderBy"));
}

// Kept apart from the statement's own ORDER BY; both are handed to Compose.
void tbv::setOrderBy(const QString &text)
{
    setPart(m_strOrderBy, text, QStringLiteral("OrderBy"));
}

void tbv::setFilter(const QString &text)
{
    m_strFilter = ResolveQuoteMarkers(text);
    if (ToolbarButton *b = tbr1->button(QStringLiteral("Filter")))
        b->setValue(m_strFilter.isEmpty() ? tbrUnpressed : tbrPressed);
    // With a connection the filter becomes part of the composed statement. Without one there is no
    // statement to change, so it is set on the open recordset, and with no recordset either an
    // error is raised.
    if (m_cnnConnection) {
        ComposeRecordSource();
    } else {
        if (!m_mrec)
            raiseError(vbErr::ObjectVariableNotSet);
        // The grid paints from the clone: it is filtered too and the rows are filled again, so that no
        // row shows that the filter hides.
        m_mrec->setFilter(Variant(m_strFilter));
        if (m_recPaint) {
            m_recPaint->setFilter(Variant(m_strFilter));
            // The old row number may stand for another record once the filter hides rows, so it is
            // dropped before the refill.
            m_rows.setActiveRow(-1);
            goPastAndClear("rows that cannot be painted now are painted at the next fill; the filter is set",
                           [&] { FillGrid(Variant(true)); });
        }
    }
    announce(QStringLiteral("Filter"));
}

void tbv::SplitRecordSource()
{
    const RecordSource::Parts parts = RecordSource::Split(m_strRecordSource);
    m_strSqlSelect = parts.select;
    m_strSqlFrom = parts.from;
    m_strSqlWhere = parts.where;
    m_strSqlOrderBy = parts.orderBy;
    // The whole statement now carries all conditions and sorting; a filter or order left over from
    // the previous source would be added to it at the next composing.
    m_strFilter.clear();
    m_strOrderBy.clear();
    if (m_frmFind)
        m_frmFind->ClearText();
    UpdateToolbar(true);
}

void tbv::setRecordSource(const QString &text)
{
    // The text is kept exactly as given: it is split into parts but not composed again from them,
    // and its quote markers are not resolved.
    m_strRecordSource = text;
    SplitRecordSource();
    repaintInDesign();
    // setDataMember passes an empty text here just after storing its name; clearing without this
    // test would wipe that name.
    if (!text.isEmpty())
        m_strDataMember.clear();
    // Splitting rewrites each of these, so all are announced, and only once the members agree with
    // each other.
    for (const char *name :
         {"RecordSource", "Filter", "OrderBy", "SqlSelect", "SqlFrom", "SqlWhere", "SqlOrderBy"})
        announce(QString::fromLatin1(name));
}

void tbv::setDataMember(const QString &name)
{
    m_strDataMember = name;
    // An empty name leaves the record source alone, so clearing the member does not also lose the
    // statement.
    if (!name.isEmpty())
        setRecordSource(QString());
    repaintInDesign();
    announce(QStringLiteral("DataMember"));
}
