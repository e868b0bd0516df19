/*
 * Connects ProgIDs to classes that live in shared libraries, with registry keys as the link.
 * Registration stores a ProgID's class id and that class id's library path; CreateObject follows
 * the same two steps, loads the library and asks its DllGetClassObject for the ClassInfo whose
 * factory makes the object. Libraries already in the process announce themselves through
 * LoadedServerNote objects in one mutex-guarded list, which registerLoadedServers walks.
 * CreateObject runs a walk that was put off before it reads the registry, since it could otherwise
 * miss a class.
 */
#include "ComServer.h"

#include "ComError.h"
#include "Registry.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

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

using LiveCounterFn = int *(*)();

// The two functions are stored, not called, when a library is noted, so noting does not build its
// class table. `note` is only compared, to find the entry again on unload.
struct NotedServer
{
    const com::LoadedServerNote *note;
    const ServerInfo *(*info)();
    QString (*path)();
};

// The server libraries loaded now, in the order they were loaded. Libraries load and unload on the thread
// that loads them while another may ask for the list.
std::vector<NotedServer> &notedServers(std::unique_lock<std::mutex> &lock)
{
    // Function-local statics, because notes are constructed during the static initialisation of
    // other libraries, possibly before this file's own globals exist. The lock handed back through
    // `lock` must live as long as the caller uses the reference.
    static std::mutex mutex;
    static std::vector<NotedServer> servers;
    lock = std::unique_lock<std::mutex>(mutex);
    return servers;
}
} // namespace

namespace com {

HRESULT registerServer(const ServerInfo &server, const QString &libraryPath)
{
    // `&=` does not short-circuit, so after a failed write the remaining keys are still attempted
    // and the result becomes SELFREG_E_CLASS.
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
        // Only a path that was read and differs skips the class; an unreadable one does not stop
        // the removal.
        QString registeredPath;
        if (regReadString(HKEY_CLASSES_ROOT, inproc, QString(), registeredPath) &&
            registeredPath != libraryPath)
            continue;
        // A ProgID goes only while it still points at this class id, so one reassigned to a
        // different class survives.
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
    // dladdr returns 0 when no loaded object holds the address; the empty result makes
    // registerLoadedServers skip that library. The name it gives can be relative, so it is made
    // absolute before it is stored or compared.
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

namespace {
std::atomic<bool> registrationLater{false};
} // namespace

void registerLoadedServersLater()
{
    registrationLater = true;
}

// Runs a registration put off by registerLoadedServersLater.
void registerPutOff()
{
    if (!registrationLater)
        return;
    if (const HRESULT hr = registerLoadedServers(); hr != S_OK && hr != S_FALSE)
        qWarning("the component libraries could not be registered (0x%08x)", unsigned(hr));
}

HRESULT registerLoadedServers()
{
    // Cleared before the work, so a run that fails is not repeated by the next CreateObject, and a
    // direct call also cancels the one put off.
    registrationLater = false;
    std::vector<NotedServer> loaded;
    {
        // The list is copied and the mutex released at the end of this block, so the callbacks and
        // registry writes below run without holding it.
        std::unique_lock<std::mutex> lock;
        loaded = notedServers(lock);
    }
    // A failure sticks, because a later success only replaces S_FALSE: with one server up to date,
    // one failing and one written, the result is SELFREG_E_CLASS.
    HRESULT result = S_FALSE;
    for (const NotedServer &noted : loaded) {
        const ServerInfo *server = noted.info();
        const QString path = noted.path();
        if (server && !path.isEmpty() && !registeredTo(*server, path)) {
            const HRESULT hr = registerServer(*server, path);
            if (hr != S_OK)
                result = hr;
            else if (result == S_FALSE)
                result = S_OK;
        }
    }
    return result;
}

LoadedServerNote::LoadedServerNote(const ServerInfo *(*info)(), QString (*path)())
{
    std::unique_lock<std::mutex> lock;
    notedServers(lock).push_back({this, info, path});
}

LoadedServerNote::~LoadedServerNote()
{
    std::unique_lock<std::mutex> lock;
    std::vector<NotedServer> &servers = notedServers(lock);
    // A library unloaded takes its functions with it.
    servers.erase(std::remove_if(servers.begin(), servers.end(),
                                 [this](const NotedServer &s) { return s.note == this; }),
                  servers.end());
}

std::shared_ptr<QObject> trackObject(std::shared_ptr<QObject> object, int *liveCount)
{
    if (!object || !liveCount)
        return object;
    // Counts hand-outs, not distinct objects: the same object tracked twice adds 2, and each
    // returned pointer takes off 1 when its last copy goes.
    ++*liveCount;
    // The holder keeps the real object alive; when the last client lets go the count drops.
    auto holder = std::make_shared<std::shared_ptr<QObject>>(object);
    QObject *raw = object.get();
    // The returned pointer has a reference count of its own, and its deleter ignores the raw
    // argument: resetting `holder` is what gives up the share in the real object.
    return std::shared_ptr<QObject>(raw, [holder, liveCount](QObject *) mutable {
        --*liveCount;
        holder->reset();
    });
}

} // namespace com

std::shared_ptr<QObject> CreateObject(const QString &progId)
{
    const QString source = progId;
    com::registerPutOff();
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
    // The counter export is optional: without it trackObject gets null and returns the object
    // uncounted.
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
