#include "ComServer.h"

#include "ComError.h"
#include "Registry.h"

#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <link.h>

namespace {
QString clsidKey(const QString &clsid)
{
    return QStringLiteral("CLSID\\") + clsid;
}

bool valueIs(const QString &path, const QString &expected)
{
    QString v;
    return regReadString(HKEY_CLASSES_ROOT, path, QString(), v) && v == expected;
}

using GetClassObjectFn = HRESULT (*)(const char16_t *, const void **);
using ServerInfoFn = const ServerInfo *(*)();

// True when every class of the server is registered to `libraryPath`.
bool registeredTo(const ServerInfo &server, const QString &libraryPath)
{
    for (const ClassInfo &c : server.classes) {
        if (!valueIs(c.progId + QStringLiteral("\\CLSID"), c.clsid) ||
            !valueIs(clsidKey(c.clsid) + QStringLiteral("\\InprocServer32"), libraryPath))
            return false;
    }
    return true;
}

int collectLoadedObject(dl_phdr_info *info, size_t, void *data)
{
    if (info->dlpi_name && info->dlpi_name[0])
        static_cast<QStringList *>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
    return 0;
}
using LiveCounterFn = int *(*)();
} // namespace

namespace com {

HRESULT registerServer(const ServerInfo &server, const QString &libraryPath)
{
    bool ok = true;
    for (const ClassInfo &c : server.classes) {
        ok &= regWriteString(HKEY_CLASSES_ROOT, c.progId, QString(), c.description);
        ok &= regWriteString(HKEY_CLASSES_ROOT, c.progId + QStringLiteral("\\CLSID"), QString(), c.clsid);
        ok &= regWriteString(HKEY_CLASSES_ROOT, clsidKey(c.clsid), QString(), c.description);
        ok &= regWriteString(HKEY_CLASSES_ROOT, clsidKey(c.clsid) + QStringLiteral("\\InprocServer32"),
                             QString(), libraryPath);
        ok &= regWriteString(HKEY_CLASSES_ROOT, clsidKey(c.clsid) + QStringLiteral("\\ProgID"), QString(),
                             c.progId);
        if (!c.versionIndependentProgId.isEmpty()) {
            const QString &vip = c.versionIndependentProgId;
            ok &= regWriteString(HKEY_CLASSES_ROOT, vip, QString(), c.description);
            ok &= regWriteString(HKEY_CLASSES_ROOT, vip + QStringLiteral("\\CLSID"), QString(), c.clsid);
            ok &= regWriteString(HKEY_CLASSES_ROOT,
                                 clsidKey(c.clsid) + QStringLiteral("\\VersionIndependentProgID"), QString(),
                                 vip);
        }
    }
    if (!server.typeLibId.isEmpty()) {
        const QString tlb = QStringLiteral("TypeLib\\%1\\%2").arg(server.typeLibId, server.typeLibVersion);
        ok &= regWriteString(HKEY_CLASSES_ROOT, tlb, QString(), server.typeLibName);
        ok &= regWriteString(HKEY_CLASSES_ROOT, tlb + QStringLiteral("\\0\\linux"), QString(), libraryPath);
    }
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT unregisterServer(const ServerInfo &server, const QString &libraryPath)
{
    for (const ClassInfo &c : server.classes) {
        // A ProgID that another library has taken over since stays with that library.
        const QString inproc = clsidKey(c.clsid) + QStringLiteral("\\InprocServer32");
        QString registeredPath;
        if (regReadString(HKEY_CLASSES_ROOT, inproc, QString(), registeredPath) &&
            registeredPath != libraryPath)
            continue;
        for (const QString &progId : {c.progId, c.versionIndependentProgId}) {
            if (!progId.isEmpty() && valueIs(progId + QStringLiteral("\\CLSID"), c.clsid))
                regDeleteTree(HKEY_CLASSES_ROOT, progId);
        }
        regDeleteTree(HKEY_CLASSES_ROOT, clsidKey(c.clsid));
    }
    if (!server.typeLibId.isEmpty())
        regDeleteTree(HKEY_CLASSES_ROOT, QStringLiteral("TypeLib\\%1").arg(server.typeLibId));
    return S_OK;
}

QString libraryPathOf(const void *address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

HRESULT registerLoadedServers()
{
    QStringList loaded;
    dl_iterate_phdr(collectLoadedObject, &loaded);
    HRESULT result = S_FALSE;
    for (const QString &name : loaded) {
        void *handle = dlopen(QFile::encodeName(name).constData(), RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            continue;
        // The lookup also searches the library's dependencies: only an entry of the library itself counts.
        auto serverInfo = reinterpret_cast<ServerInfoFn>(dlsym(handle, "DllServerInfo"));
        const QString path =
            serverInfo ? libraryPathOf(reinterpret_cast<const void *>(serverInfo)) : QString();
        if (serverInfo && path == QFileInfo(name).absoluteFilePath()) {
            const ServerInfo *server = serverInfo();
            if (server && !registeredTo(*server, path)) {
                const HRESULT hr = registerServer(*server, path);
                if (hr != S_OK)
                    result = hr;
                else if (result == S_FALSE)
                    result = S_OK;
            }
        }
        dlclose(handle);
    }
    return result;
}

std::shared_ptr<QObject> trackObject(std::shared_ptr<QObject> object, int *liveCount)
{
    if (!object || !liveCount)
        return object;
    ++*liveCount;
    // The holder keeps the real object alive; when the last client lets go the count drops.
    auto holder = std::make_shared<std::shared_ptr<QObject>>(object);
    QObject *raw = object.get();
    return std::shared_ptr<QObject>(raw, [holder, liveCount](QObject *) mutable {
        --*liveCount;
        holder->reset();
    });
}

} // namespace com

std::shared_ptr<QObject> CreateObject(const QString &progId)
{
    const QString source = progId;
    QString clsid, path;
    if (!regReadString(HKEY_CLASSES_ROOT, progId + QStringLiteral("\\CLSID"), QString(), clsid) ||
        !regReadString(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\%1\\InprocServer32").arg(clsid), QString(),
                       path))
        raiseError(vbErr::CantCreateObject, {}, source);
    // Loading keeps the library for the life of the program, as in-process servers stay loaded.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        raiseError(vbErr::CantCreateObject, {}, source);
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    auto liveCounter = reinterpret_cast<LiveCounterFn>(dlsym(handle, "DllLiveObjectCounter"));
    const void *info = nullptr;
    if (!getClassObject || getClassObject(reinterpret_cast<const char16_t *>(clsid.utf16()), &info) != S_OK ||
        !info)
        raiseError(vbErr::CantCreateObject, {}, source);
    const auto *classInfo = static_cast<const ClassInfo *>(info);
    auto object = classInfo->create ? classInfo->create() : nullptr;
    if (!object)
        raiseError(vbErr::CantCreateObject, {}, source);
    return com::trackObject(std::move(object), liveCounter ? liveCounter() : nullptr);
}
