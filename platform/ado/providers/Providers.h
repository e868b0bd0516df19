#pragma once
// The engines beyond the embedded one: PostgreSQL, ODBC data sources, Access files and text files.

#include "Driver.h"

namespace ado {
// The driver for a provider name that the embedded engine does not answer, or nullptr.
std::unique_ptr<Driver> createProviderDriver(const QString &provider);
} // namespace ado
