#include "EngineModule.h"

#include "AdoEnums.h"
#include "ProviderError.h"

#include <QFileInfo>

#include <map>
#include <mutex>
#include <string>

#include <dlfcn.h>

namespace ado {

namespace {
// The folder the data layer's library was loaded from, where its modules lie.
QString ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&engineModule), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
} // namespace

const EngineModule &engineModule(const char *name, const QString &provider)
{
    // Connections may be opened on pool threads.
    static std::mutex lock;
    static std::map<std::string, const EngineModule *> loaded;
    std::lock_guard<std::mutex> guard(lock);
    if (auto found = loaded.find(name); found != loaded.end())
        return *found->second;
    const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(name));
    const QString folder = ownFolder();
    const QByteArray path = (folder.isEmpty() ? file : folder + u'/' + file).toLocal8Bit();
    // Kept loaded for the rest of the run: its drivers may outlive any one connection.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    QString reason;
    if (!handle) {
        reason = QString::fromLocal8Bit(dlerror());
    } else {
        using Entry = const EngineModule *(*)();
        const std::string entryName = std::string(name) + "_module";
        if (auto entry = reinterpret_cast<Entry>(dlsym(handle, entryName.c_str()))) {
            const EngineModule *module = entry();
            loaded.emplace(name, module);
            return *module;
        }
        reason = QString::fromLocal8Bit(dlerror());
    }
    raiseAdo(err::ProviderNotFound, provider,
             QStringLiteral("%1 The %2 provider's libraries could not be loaded: %3")
                 .arg(adoErrorText(err::ProviderNotFound), provider, reason));
}

} // namespace ado
