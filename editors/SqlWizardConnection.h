#pragma once
// The wizard's terms and lists from an open connection: the dialect file's terms, the names the
// dialect's "SV#" queries give, the columns and types from the provider's schema rowsets.

#include "CConnection.h"
#include "SqlWizard.h"

#include <functional>

class ConnectionWizardTerms : public SqlWizardTerms
{
public:
    // The connection is asked for at every call: the editor's may change between entries.
    explicit ConnectionWizardTerms(std::function<CConnection()> connection);

    QString term(const QString &name, QString &section, const QString &fallback) override;
    QStringList termNames(QString &section) override;
    QStringList queryNames(const QString &sql) override;
    std::vector<Column> columns(const QString &table) override;
    std::vector<Type> providerTypes() override;
    QString decorate(const QString &name) override;
    QString singleTableReference(const QString &table, const QString &alias) override;

private:
    std::function<CConnection()> m_connection;
};
