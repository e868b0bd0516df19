#include "Providers.h"

#include "ComError.h"
#include "EngineModule.h"
#include "EngineProfile.h"
#include "InstalledEngines.h"
#include "JetDriver.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace ado {

namespace {
// The modules of the drivers that need a client library (PgDriver.cpp, OdbcDriver.cpp).
constexpr const char *kPostgresModule = "fqadopg";
constexpr const char *kOdbcModule = "fqadoodbc";

// One of the ODBC driver manager's lists; empty on a machine where the manager cannot be loaded.
QStringList odbcManagerNames(QStringList (*EngineModule::*list)())
{
    QStringList names;
    goPastAndClear("a machine without the ODBC driver manager offers no ODBC drivers or data sources",
                   [&] { names = (engineModule(kOdbcModule, QStringLiteral("MSDASQL")).*list)(); });
    return names;
}

bool namesProvider(const QString &provider, const QString &name)
{
    return provider.compare(name, Qt::CaseInsensitive) == 0 ||
           provider.startsWith(name + u'.', Qt::CaseInsensitive);
}

struct Registered
{
    int id;
    QString name;
    DriverFactory factory;
};

// Connections may be opened on pool threads (a second connection of a long operation).
std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Registered> &registry()
{
    static std::vector<Registered> entries;
    return entries;
}

DriverFactory registeredFactory(const QString &provider)
{
    std::lock_guard<std::mutex> guard(registryLock());
    const auto &entries = registry();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (namesProvider(provider, it->name))
            return it->factory;
    return {};
}
} // namespace

ProviderRegistration registerProviderDriver(const QString &provider, DriverFactory factory)
{
    static int lastId = 0;
    std::lock_guard<std::mutex> guard(registryLock());
    const int id = ++lastId;
    registry().push_back({id, provider.trimmed(), std::move(factory)});
    return ProviderRegistration(id);
}

ProviderRegistration::ProviderRegistration(ProviderRegistration &&other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

ProviderRegistration &ProviderRegistration::operator=(ProviderRegistration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

ProviderRegistration::~ProviderRegistration()
{
    reset();
}

void ProviderRegistration::reset()
{
    if (!m_id)
        return;
    std::lock_guard<std::mutex> guard(registryLock());
    auto &entries = registry();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [this](const Registered &r) { return r.id == m_id; }),
        entries.end());
    m_id = 0;
}

std::unique_ptr<Driver> createRegisteredDriver(const QString &provider)
{
    if (DriverFactory factory = registeredFactory(provider.trimmed()))
        return factory();
    return nullptr;
}

// The engines' profiles beside the drivers that make their connections (createProviderDriver below, the
// embedded SQLite driver in Connection): a driver name or DBMS name is answered by the first profile that
// claims it.
const std::vector<EngineProfile> &engineProfiles()
{
    static const std::vector<EngineProfile> profiles = {
        sqliteProfile(),          postgresProfile(),  mysqlProfile(),     olderMysqlProfile(),
        sqliteOdbcProfile(),      jetProfile(),       sqlServerProfile(), oracleProfile(),
        microsoftOracleProfile(), advantageProfile(), anywhereProfile(),  enterpriseProfile(),
    };
    return profiles;
}

std::unique_ptr<Driver> createProviderDriver(const QString &provider)
{
    const QString p = provider.trimmed();
    if (auto registered = createRegisteredDriver(p))
        return registered;
    auto is = [&p](const char *name) { return namesProvider(p, QLatin1String(name)); };
    if (is("PostgreSQL"))
        return engineModule(kPostgresModule, QStringLiteral("PostgreSQL")).createDriver();
    if (is("MSDASQL"))
        return engineModule(kOdbcModule, QStringLiteral("MSDASQL")).createDriver();
    if (is("Microsoft.Jet.OLEDB") || is("Microsoft.ACE.OLEDB"))
        return std::make_unique<JetProviderDriver>();
    return nullptr;
}

QStringList odbcDriverNames()
{
    return odbcManagerNames(&EngineModule::driverNames);
}

QStringList odbcDataSourceNames()
{
    return odbcManagerNames(&EngineModule::dataSourceNames);
}

} // namespace ado
