#pragma once
// Objects across library boundaries: every deliverable library is a server of classes that a host creates
// by ProgID. A library describes its classes in a ClassInfo table and exports the four self-registration
// entry points with FQ_EXPORT_COM_SERVER; registration writes the ProgIDs and class ids into the
// registry stand-in, and CreateObject finds the library there, loads it and asks its factory.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT SELFREG_E_CLASS = int32_t(0x80040201u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111u);

struct ClassInfo
{
    QString progId;      // "fernquillLib.Convert"
    QString clsid;       // "{...}"
    QString description; // the class's name as the registry shows it
    std::function<std::shared_ptr<QObject>()> create;
    // A second ProgID that names the class whatever its version ("Probix.ColumnsInfo" beside
    // "Probix.ColumnsInfo.1"); empty for none.
    QString versionIndependentProgId = {};
};

// What one library serves: its classes and, optionally, its type library.
struct ServerInfo
{
    QString typeLibId; // "{...}", empty for none
    QString typeLibName;
    QString typeLibVersion; // "5.5"
    std::vector<ClassInfo> classes;
};

namespace com {
// Writes the classes' keys; `libraryPath` is the server's own file.
HRESULT registerServer(const ServerInfo &server, const QString &libraryPath);
// Removes exactly the keys registerServer wrote; keys another server now owns stay.
HRESULT unregisterServer(const ServerInfo &server, const QString &libraryPath);
// The file of the library that holds `address` (a function of that library).
QString libraryPathOf(const void *address);
// Registers every server library loaded in this process (the ones a program links) whose classes are not
// registered to that very file: a program then creates its own libraries' classes by ProgID without an
// installer step, and never a second copy of a library it holds already. S_FALSE when nothing was to do.
HRESULT registerLoadedServers();
// Puts registerLoadedServers off until the first class is created by ProgID, or until the program calls it
// itself: a program whose start creates nothing need not read the registration before its window shows.
// A failure then is recorded in the program's log, as the program's own call would report it.
void registerLoadedServersLater();
// Runs the registration registerLoadedServersLater put off, if it has not run since.
void registerPutOff();
// A server library noted while it is loaded, so that registerLoadedServers finds the servers among the
// loaded objects without asking the dynamic loader about each of them (which took a tenth of the program's
// start). FQ_EXPORT_COM_SERVER makes one in each server library.
class LoadedServerNote
{
public:
    LoadedServerNote(const ServerInfo *(*info)(), QString (*path)());
    ~LoadedServerNote();
    LoadedServerNote(const LoadedServerNote &) = delete;
    LoadedServerNote &operator=(const LoadedServerNote &) = delete;
};
// Counts the objects a library has handed out, for DllCanUnloadNow.
std::shared_ptr<QObject> trackObject(std::shared_ptr<QObject> object, int *liveCount);
} // namespace com

namespace com {
// A widget handed out as a shared object (a control a factory makes): once placed, a Qt parent may
// destroy it before the last reference goes, so the last reference deletes it only while it exists.
template<typename T, typename... Args> std::shared_ptr<T> makeWidgetObject(Args &&...args)
{
    T *object = new T(std::forward<Args>(args)...);
    return std::shared_ptr<T>(object, [guard = QPointer<QObject>(object)](T *) { delete guard.data(); });
}
} // namespace com

// Creates an object by ProgID; error 429 when the class is not registered or its library does not load.
std::shared_ptr<QObject> CreateObject(const QString &progId);

// The four exports of a server library (the path comes from a library-local symbol, since every
// server exports the same names and the first one loaded would answer for all). `serverInfoFn` returns the
// library's const ServerInfo&.
#define FQ_EXPORT_COM_SERVER(serverInfoFn)                                                                   \
    namespace {                                                                                              \
    int fqLiveObjects = 0;                                                                                   \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()                            \
    {                                                                                                        \
        return com::registerServer(serverInfoFn(), com::libraryPathOf(&fqLiveObjects));                      \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()                          \
    {                                                                                                        \
        return com::unregisterServer(serverInfoFn(), com::libraryPathOf(&fqLiveObjects));                    \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const char16_t *clsid,       \
                                                                                const void **classInfo)      \
    {                                                                                                        \
        for (const ClassInfo &c : serverInfoFn().classes) {                                                  \
            if (c.clsid.compare(QString::fromUtf16(clsid), Qt::CaseInsensitive) == 0) {                      \
                *classInfo = &c;                                                                             \
                return S_OK;                                                                                 \
            }                                                                                                \
        }                                                                                                    \
        *classInfo = nullptr;                                                                                \
        return CLASS_E_CLASSNOTAVAILABLE;                                                                    \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()                              \
    {                                                                                                        \
        return fqLiveObjects == 0 ? S_OK : S_FALSE;                                                          \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) int *DllLiveObjectCounter()                            \
    {                                                                                                        \
        return &fqLiveObjects;                                                                               \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) const ServerInfo *DllServerInfo()                      \
    {                                                                                                        \
        return &serverInfoFn();                                                                              \
    }                                                                                                        \
    namespace {                                                                                              \
    /* Functions of this library's own: the exported names would answer with the first library's. */         \
    const ServerInfo *fqServerInfo()                                                                         \
    {                                                                                                        \
        return &serverInfoFn();                                                                              \
    }                                                                                                        \
    QString fqServerPath()                                                                                   \
    {                                                                                                        \
        return com::libraryPathOf(&fqLiveObjects);                                                           \
    }                                                                                                        \
    const com::LoadedServerNote fqLoadedServerNote(&fqServerInfo, &fqServerPath);                            \
    }

// A per-thread instance of a global (application) object, created on its first use.
template<typename T> T &globalObject()
{
    thread_local T instance;
    return instance;
}
