#pragma once
// The field names of a data source's member, one at a time by position, for the design-time pages that
// offer field names to choose from. C++ callers get HRESULTs; late-bound callers get errors.
//
//   ColumnsInfo info;
//   info.put_DataMember("Customers");   // the member first: it takes effect at the next DataSource put
//   info.putref_DataSource(Variant::fromObject(environment));
//   QString name;
//   for (int16_t i = 1; info.String(i, &name) == S_OK; ++i) ...

#include "ComError.h"
#include "ComServer.h"
#include "Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace ado {
class Recordset;
}

// What String answers outside the served positions; a late-bound caller sees it as error -1.
constexpr HRESULT ColumnsInfoOutOfRange = int32_t(0xFFFFFFFFu);

class ColumnsInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Variant DataSource READ DataSource WRITE setDataSource)
    Q_PROPERTY(QString DataMember READ DataMember WRITE setDataMember)

public:
    explicit ColumnsInfo(QObject *parent = nullptr);
    ~ColumnsInfo() override;

    HRESULT get_DataSource(Variant *ppDataSource) const;
    // Lets go of what the previous source gave, holds the new one (also when it then fails) and reads
    // the member's column information from it. Nothing (an empty Variant) empties the object.
    HRESULT putref_DataSource(const Variant &source);
    // The name of column i: 1 to the number of real columns; position 0 is the bookmark column.
    HRESULT String(int16_t i, QString *pbstrVal) const;
    HRESULT get_DataMember(QString *pVal) const;
    HRESULT put_DataMember(const QString &member);

    // The late-bound surface.
    Variant DataSource() const { return m_source; }
    void setDataSource(const Variant &source);
    Q_INVOKABLE QString String(const Variant &i) const;
    QString DataMember() const { return m_dataMember; }
    void setDataMember(const QString &member) { put_DataMember(member); }

    // Column information entries, the bookmark column included; 0 when none is held.
    int columnCount() const { return int(m_columns.size()); }

private:
    void releaseColumns();
    HRESULT failure(const ComError &e);

    Variant m_source = Variant::nothing();
    QString m_dataMember;
    std::shared_ptr<ado::Recordset> m_rowset;
    QStringList m_columns;
    std::optional<ComError> m_lastError;
};
