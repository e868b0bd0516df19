#pragma once
// The drivers whose engines need a client library of their own (PostgreSQL's libpq, the ODBC driver
// manager) live in modules beside the data layer's library, loaded when a connection first asks for their
// engine: a start that opens no such connection never maps those libraries or what they pull in.

#include "Driver.h"

#include <QStringList>

#include <memory>

namespace ado {

// What a module gives the data layer.
struct EngineModule
{
    std::unique_ptr<Driver> (*createDriver)();
    // The ODBC driver manager's installed drivers and data sources; null in a module without them.
    QStringList (*driverNames)();
    QStringList (*dataSourceNames)();
};

// The module `name` (the library lib<name>.so beside the data layer's own, exporting
// `<name>_module`), loaded once. When it or a library it needs cannot be loaded, raises "Provider cannot
// be found" for `provider`, with the loader's reason.
const EngineModule &engineModule(const char *name, const QString &provider);

} // namespace ado

// Each module defines its entry point with this.
#define FQ_ENGINE_MODULE(name, ...)                                                                          \
    extern "C" __attribute__((visibility("default"))) const ado::EngineModule *name##_module()               \
    {                                                                                                        \
        static const ado::EngineModule module{__VA_ARGS__};                                                  \
        return &module;                                                                                      \
    }
