#pragma once
// The engines beyond the embedded one: PostgreSQL, ODBC data sources, Access files and text files; and
// where each engine's driver and profile are made and registered.

#include "Driver.h"

#include <functional>

namespace ado {
struct EngineProfile;

// Each engine's profile, written beside its driver (in fqado, not in the module, for a driver that is
// one); engineProfiles() (EngineProfile.h) lists them here.
EngineProfile sqliteProfile();     // SqliteDriver.cpp
EngineProfile postgresProfile();   // PgProfile.cpp
EngineProfile mysqlProfile();      // OdbcProfiles.cpp: MySQL and MariaDB
EngineProfile olderMysqlProfile(); // OdbcProfiles.cpp
EngineProfile sqliteOdbcProfile(); // OdbcProfiles.cpp: SQLite through its ODBC driver
EngineProfile jetProfile();        // JetDriver.cpp
// The engines the program writes statements for without a driver here (StatementEngines.cpp).
EngineProfile sqlServerProfile();
EngineProfile oracleProfile();
EngineProfile microsoftOracleProfile();
EngineProfile advantageProfile();
EngineProfile anywhereProfile();
EngineProfile enterpriseProfile();

// The driver for a provider name that the embedded engine does not answer, or nullptr.
std::unique_ptr<Driver> createProviderDriver(const QString &provider);

using DriverFactory = std::function<std::unique_ptr<Driver>()>;

// A driver made by a factory of its owner for a provider name, looked up before the built-in ones, for
// as long as the registration is kept. It lets tests stand in a small driver for an engine that has no
// server on this machine; the name is matched as the built-in names are (the name itself, or the name
// and a point and a version).
class [[nodiscard]] ProviderRegistration
{
public:
    ProviderRegistration() = default;
    ProviderRegistration(const ProviderRegistration &) = delete;
    ProviderRegistration &operator=(const ProviderRegistration &) = delete;
    ProviderRegistration(ProviderRegistration &&other) noexcept;
    ProviderRegistration &operator=(ProviderRegistration &&other) noexcept;
    ~ProviderRegistration();
    // Takes the factory out again; a connection it already made keeps its driver.
    void reset();

private:
    friend ProviderRegistration registerProviderDriver(const QString &, DriverFactory);
    explicit ProviderRegistration(int id)
        : m_id(id)
    {
    }
    int m_id = 0;
};

// The latest registration of a name wins while it is kept.
ProviderRegistration registerProviderDriver(const QString &provider, DriverFactory factory);
// The driver of the factory kept for a provider name, or nullptr where none is.
std::unique_ptr<Driver> createRegisteredDriver(const QString &provider);
} // namespace ado
