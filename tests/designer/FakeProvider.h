#pragma once
// A connection that only says it is another provider's. None of the providers whose dialects the
// designer speaks besides SQLite, PostgreSQL and MariaDB exist on this machine, so for the time of a test
// a provider name (Oracle's, Advantage's, ...) is registered with a driver that runs the statements on a
// SQLite file, keeps every statement it was sent, refuses the ones that provider's catalog or engine
// refuses (as that engine would, with an error) and answers the statements of that provider's own
// dialect as done without running them, or puts them in SQLite's words first.

#include "Driver.h"
#include "Providers.h"
#include "SqliteDriver.h"

#include <QRegularExpression>

#include <memory>

namespace fakeprovider {

struct Behaviour
{
    Behaviour(QString provider, QString dbms, QStringList refused = {}, QStringList answered = {},
              std::vector<std::pair<QString, QString>> rewritten = {}, bool numberedColumns = true)
        : provider(std::move(provider))
        , dbms(std::move(dbms))
        , refused(std::move(refused))
        , answered(std::move(answered))
        , rewritten(std::move(rewritten))
        , numberedColumns(numberedColumns)
    {
    }
    QString provider;     // the provider name the connection reports
    QString dbms;         // the engine's name: none of those whose own column change the catalog knows
    QStringList refused;  // patterns of statements refused
    QStringList answered; // patterns of statements taken as done, not run
    // Words of the provider's dialect put in SQLite's words before a statement runs (pattern, replacement).
    std::vector<std::pair<QString, QString>> rewritten;
    bool numberedColumns = true;    // false: the catalog makes no numbered column (error 3251)
    int refusedError = -2147217900; // the number of a refusal (the provider's syntax error by default)
    // Schema rowsets the provider fails to give ("columns", "indexes", "foreignKeys").
    QStringList failingRowsets;
};

class Driver : public ado::DriverWrapper
{
public:
    Driver(Behaviour behaviour, std::shared_ptr<QStringList> sent)
        : DriverWrapper(std::make_unique<ado::SqliteDriver>())
        , m_behaviour(std::move(behaviour))
        , m_sent(std::move(sent))
    {
    }
    QString providerName() const override { return m_behaviour.provider; }
    unsigned features() const override
    {
        return DriverWrapper::features() & ~unsigned(ado::FeatureAnotherConnection);
    }
    std::unique_ptr<ado::Driver> openAnother() const override { return nullptr; }
    const ado::DialectFacts &dialect() const override
    {
        m_dialect = DriverWrapper::dialect();
        if (!m_behaviour.numberedColumns)
            m_dialect.autoNumberKey.clear();
        return m_dialect;
    }
    ado::ProviderFacts providerFacts() override
    {
        ado::ProviderFacts facts = DriverWrapper::providerFacts();
        facts.dbmsName = m_behaviour.dbms;
        return facts;
    }
    std::unique_ptr<ado::DriverResult> prepare(const QString &sql,
                                               const std::vector<Variant> &params) override
    {
        return DriverWrapper::prepare(screened(sql), params);
    }
    std::unique_ptr<ado::DriverResult> prepareReusable(const QString &sql,
                                                       const std::vector<Variant> &params) override
    {
        return DriverWrapper::prepareReusable(screened(sql), params);
    }
    int64_t runStatement(const QString &sql, const std::vector<Variant> &params) override
    {
        return DriverWrapper::runStatement(screened(sql), params);
    }
    // A change of the default database is a step of the provider's own, kept among the statements.
    void setDatabaseName(const QString &catalog) override
    {
        m_sent->append(QStringLiteral("[default database] ") + catalog);
        DriverWrapper::setDatabaseName(catalog);
    }
    std::vector<ado::ColumnEntry> columns(const std::vector<Variant> &r) override
    {
        failIf(QStringLiteral("columns"));
        return DriverWrapper::columns(r);
    }
    std::vector<ado::IndexColumnEntry> indexes(const std::vector<Variant> &r) override
    {
        failIf(QStringLiteral("indexes"));
        return DriverWrapper::indexes(r);
    }
    std::vector<ado::ForeignKeyColumnEntry> foreignKeys(const std::vector<Variant> &r) override
    {
        failIf(QStringLiteral("foreignKeys"));
        return DriverWrapper::foreignKeys(r);
    }

private:
    void failIf(const QString &rowset) const
    {
        if (m_behaviour.failingRowsets.contains(rowset))
            raiseError(m_behaviour.refusedError,
                       m_behaviour.provider + QStringLiteral(" fails to list ") + rowset);
    }
    static bool matches(const QStringList &patterns, const QString &sql)
    {
        for (const QString &p : patterns)
            if (QRegularExpression(p, QRegularExpression::DotMatchesEverythingOption).match(sql).hasMatch())
                return true;
        return false;
    }
    // The statement to run for `sql`: itself, or a statement that does nothing for one answered as done.
    QString screened(const QString &sql)
    {
        if (sql.startsWith(QLatin1String("SAVEPOINT")) || sql.startsWith(QLatin1String("RELEASE")) ||
            sql.startsWith(QLatin1String("ROLLBACK")) || sql.startsWith(QLatin1String("BEGIN")) ||
            sql.startsWith(QLatin1String("COMMIT")))
            return sql;
        m_sent->append(sql);
        if (matches(m_behaviour.refused, sql))
            raiseError(m_behaviour.refusedError, m_behaviour.provider + QStringLiteral(" refuses: ") + sql);
        if (matches(m_behaviour.answered, sql))
            return QStringLiteral("DROP TABLE IF EXISTS \"no table of the fake\"");
        QString run = sql;
        for (const auto &[pattern, replacement] : m_behaviour.rewritten)
            run.replace(QRegularExpression(pattern), replacement);
        return run;
    }

    Behaviour m_behaviour;
    std::shared_ptr<QStringList> m_sent;
    mutable ado::DialectFacts m_dialect;
};

// Registers the fake under its provider name while it lives.
class Registration
{
public:
    explicit Registration(const Behaviour &behaviour)
        : m_sent(std::make_shared<QStringList>())
    {
        m_registration = ado::registerProviderDriver(behaviour.provider, [behaviour, sent = m_sent] {
            return std::make_unique<Driver>(behaviour, sent);
        });
    }
    // Every statement sent since the last call, the transaction's own left out; one the data layer
    // prepares and then runs is one statement.
    QStringList takeSent()
    {
        QStringList out;
        for (const QString &s : std::as_const(*m_sent))
            if (out.isEmpty() || out.last() != s)
                out << s;
        m_sent->clear();
        return out;
    }

private:
    std::shared_ptr<QStringList> m_sent;
    ado::ProviderRegistration m_registration;
};

} // namespace fakeprovider
