/*
 * Turns a select list, a source and a filter into one SELECT statement and opens it as an
 * updatable keyset recordset. Each setter keeps the text as given, resolves its name markers with
 * the connection's quotes and rebuilds the statement. The connection must be set before the texts,
 * since markers are resolved only when a text is set.
 */
#include "TableControl.h"

#include "Connection.h"
#include "NameMarkers.h"
#include "Recordset.h"

TableControl::TableControl(QObject *parent)
    : QObject(parent)
{
}

TableControl::~TableControl() = default;

void TableControl::setConnection(std::shared_ptr<ado::Connection> connection)
{
    // Compared before the move below; setting the same connection again keeps the open recordset.
    if (connection != m_connection)
        m_recordset.reset();
    m_connection = std::move(connection);
}

void identifierQuotes(ado::Connection &connection, QString &prefix, QString &suffix)
{
    prefix.clear();
    suffix.clear();
    auto rs = connection.OpenSchema(ado::adSchemaDBInfoLiterals);
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString name = rs->Fields().Item(0)->Value().stringValue();
        const Variant value = rs->Fields().Item(1)->Value();
        if (value.vt() != vbString)
            continue;
        if (name == QLatin1String("QUOTE"))
            prefix = value.stringValue();
        else if (name == QLatin1String("QUOTE_SUFFIX"))
            suffix = value.stringValue();
    }
    // A provider that gives only an opening quote uses it on both sides: " alone yields "name",
    // while [ and ] stay a pair.
    if (suffix.isEmpty())
        suffix = prefix;
}

QString TableControl::replaceMarkers(const QString &text) const
{
    // Text without markers returns early, which saves a schema query.
    if (!m_connection || (!text.contains(NameMarkers::Open) && !text.contains(NameMarkers::Close)))
        return text;
    QString prefix, suffix;
    identifierQuotes(*m_connection, prefix, suffix);
    return NameMarkers::resolve(text, prefix, suffix);
}

void TableControl::setSqlFrom(const QString &text)
{
    m_givenFrom = text;
    m_sqlFrom = replaceMarkers(text);
    compose();
}

void TableControl::setSqlSelect(const QString &text)
{
    m_givenSelect = text;
    m_sqlSelect = replaceMarkers(text);
    compose();
}

void TableControl::setFilter(const QString &text)
{
    m_givenFilter = text;
    m_filter = replaceMarkers(text);
    compose();
}

void TableControl::compose()
{
    m_recordSource = QStringLiteral("SELECT ") + m_sqlSelect + QStringLiteral("\r\nFROM ") + m_sqlFrom;
    if (!m_filter.isEmpty())
        m_recordSource += QStringLiteral("\r\nWHERE ") + m_filter;
}

void TableControl::setRecordset(std::shared_ptr<ado::Recordset> recordset)
{
    m_recordset = std::move(recordset);
}

void TableControl::Refresh()
{
    ++m_refreshCount;
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(m_recordSource), m_connection, ado::adOpenKeyset, ado::adLockOptimistic);
    // Replaced only once Open has succeeded, so a failed refresh leaves the previous recordset in
    // place, though it is counted.
    m_recordset = std::move(rs);
}
