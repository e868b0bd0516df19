#pragma once
// The table control's members that the workspace calls when it opens a table window, until the table
// control itself is built: it keeps what it was given, puts the provider's quotes in place of the name
// markers (NameMarkers.h), composes its record source and opens it on the connection it was given, so
// that the caller sees the recordset a real control would hold.

#include <QObject>
#include <QString>

#include <memory>

namespace ado {
class Connection;
class Recordset;
} // namespace ado

class TableControl : public QObject
{
    Q_OBJECT
public:
    explicit TableControl(QObject *parent = nullptr);
    ~TableControl() override;

    std::shared_ptr<ado::Connection> Connection() const { return m_connection; }
    // A different connection drops the current recordset.
    void setConnection(std::shared_ptr<ado::Connection> connection);
    QString SqlFrom() const { return m_sqlFrom; }
    void setSqlFrom(const QString &text);
    QString SqlSelect() const { return m_sqlSelect; }
    void setSqlSelect(const QString &text);
    QString Filter() const { return m_filter; }
    void setFilter(const QString &text);
    QString RecordSource() const { return m_recordSource; }
    std::shared_ptr<ado::Recordset> Recordset() const { return m_recordset; }
    void setRecordset(std::shared_ptr<ado::Recordset> recordset);
    // Opens the record source; provider errors reach the caller.
    void Refresh();

    // What the caller did, for the tests of the callers: the texts as given (with their name markers)
    // and the number of Refresh calls.
    QString givenSqlFrom() const { return m_givenFrom; }
    QString givenSqlSelect() const { return m_givenSelect; }
    QString givenFilter() const { return m_givenFilter; }
    int refreshCount() const { return m_refreshCount; }

private:
    QString replaceMarkers(const QString &text) const;
    void compose();

    std::shared_ptr<ado::Connection> m_connection;
    std::shared_ptr<ado::Recordset> m_recordset;
    QString m_sqlFrom;
    QString m_sqlSelect;
    QString m_filter;
    QString m_recordSource;
    QString m_givenFrom;
    QString m_givenSelect;
    QString m_givenFilter;
    int m_refreshCount = 0;
};

// The provider's identifier quotes (the information literals "QUOTE" and "QUOTE_SUFFIX"); empty when the
// provider gives none.
void identifierQuotes(ado::Connection &connection, QString &prefix, QString &suffix);
