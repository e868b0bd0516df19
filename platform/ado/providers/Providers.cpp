#include "Providers.h"

#include "JetDriver.h"
#include "OdbcDriver.h"
#include "PgDriver.h"

namespace ado {

std::unique_ptr<Driver> createProviderDriver(const QString &provider)
{
    const QString p = provider.trimmed();
    auto is = [&p](const char *name) {
        return p.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 ||
               p.startsWith(QLatin1String(name) + u'.', Qt::CaseInsensitive);
    };
    if (is("PostgreSQL"))
        return std::make_unique<PgDriver>();
    if (is("MSDASQL"))
        return std::make_unique<OdbcDriver>();
    if (is("Microsoft.Jet.OLEDB") || is("Microsoft.ACE.OLEDB"))
        return std::make_unique<JetProviderDriver>();
    return nullptr;
}

} // namespace ado
