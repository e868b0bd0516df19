#include "ColumnsInfo.h"

#include "ComError.h"
#include "Conversions.h"
#include "DataSource.h"
#include "Recordset.h"

namespace {
constexpr HRESULT E_FAIL = int32_t(0x80004005u);

// A run-time error as the failure code a C++ caller of a server sees; numbers that already are
// failure codes stay as they are.
HRESULT hresultOf(const ComError &e)
{
    const int n = e.number();
    if (n > 0 && n <= 0xFFFF)
        return int32_t(0x800A0000u | uint32_t(n));
    return n < 0 ? n : E_FAIL;
}
} // namespace

ColumnsInfo::ColumnsInfo(QObject *parent)
    : QObject(parent)
{
}

ColumnsInfo::~ColumnsInfo() = default;

HRESULT ColumnsInfo::get_DataSource(Variant *ppDataSource) const
{
    *ppDataSource = m_source;
    return S_OK;
}

void ColumnsInfo::releaseColumns()
{
    m_rowset.reset();
    m_columns.clear();
}

HRESULT ColumnsInfo::failure(const ComError &e)
{
    m_lastError = e;
    return hresultOf(e);
}

HRESULT ColumnsInfo::putref_DataSource(const Variant &source)
{
    m_lastError.reset();
    releaseColumns();
    m_source = source.isObject() ? source : Variant::nothing();
    QObject *object = m_source.object();
    if (!object)
        return S_OK;
    auto *dataSource = qobject_cast<IDataSource *>(object);
    if (!dataSource)
        return failure(ComError(vbErr::ObjectDoesntSupport));
    try {
        m_rowset = dataSource->getDataMember(m_dataMember);
    } catch (const ComError &e) {
        return failure(e);
    }
    if (!m_rowset)
        return failure(ComError(vbErr::ObjectVariableNotSet));
    // A closed recordset is no rowset yet: it has no columns to describe.
    if (m_rowset->State() == ado::adStateClosed)
        return failure(ComError(3704));
    // A bookmarkable rowset puts its bookmark column first, so the real columns count from 1.
    m_columns.append(QString());
    for (const auto &field : m_rowset->Fields())
        m_columns.append(field->Name());
    return S_OK;
}

void ColumnsInfo::setDataSource(const Variant &source)
{
    if (putref_DataSource(source) != S_OK && m_lastError)
        throw *m_lastError;
}

HRESULT ColumnsInfo::String(int16_t i, QString *pbstrVal) const
{
    if (i < 1 || i >= m_columns.size())
        return ColumnsInfoOutOfRange;
    *pbstrVal = m_columns.at(i);
    return S_OK;
}

QString ColumnsInfo::String(const Variant &i) const
{
    QString name;
    if (String(CInt(i), &name) != S_OK)
        throw ComError(int(ColumnsInfoOutOfRange));
    return name;
}

HRESULT ColumnsInfo::get_DataMember(QString *pVal) const
{
    *pVal = m_dataMember;
    return S_OK;
}

HRESULT ColumnsInfo::put_DataMember(const QString &member)
{
    m_dataMember = member;
    return S_OK;
}
