/*
 * Checks the interface library in two ways: as a C++ class linked into the test, and as a loaded
 * library that registers itself and then creates the class by its ProgId.
 */
#include "ComServer.h"
#include "IFtbControl.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <dlfcn.h>

#include <gtest/gtest.h>

TEST(IFtbControl, TheLibraryClassDoesNothingAndIsFoundByItsInterface)
{
    IFtbControl control;
    QObject host;
    int16_t column = -1;
    control.Register(&host, column);
    EXPECT_EQ(column, -1);
    control.setValue(Variant(5));
    EXPECT_TRUE(control.Value().isEmpty());

    QObject *asObject = &control;
    // The cast by interface must reach the same subobject as the static cast, and a plain QObject
    // must give null.
    EXPECT_EQ(qobject_cast<_IFtbControl *>(asObject), static_cast<_IFtbControl *>(&control));
    EXPECT_EQ(qobject_cast<_IFtbControl *>(&host), nullptr);
}

// Every deliverable exports the same entry points, so the interface library's own are taken from it
// by name, as a host that registers it does.
TEST(IFtbControl, RegisteredLibraryCreatesTheClassByProgId)
{
    const TestFolder registry(QStringLiteral("interface"));
    ASSERT_TRUE(registry.isValid());
    void *library = dlopen(com::libraryPathOf(&IFtbControl::staticMetaObject).toUtf8().constData(), RTLD_NOW);
    ASSERT_NE(library, nullptr);
    using Entry = HRESULT (*)();
    auto registerServer = reinterpret_cast<Entry>(dlsym(library, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<Entry>(dlsym(library, "DllUnregisterServer"));
    ASSERT_NE(registerServer, nullptr);
    // Registration has to come first, since CreateObject looks the class up by name.
    ASSERT_EQ(registerServer(), S_OK);
    {
        // The block ends the object's life before the library is unregistered and closed; its
        // destructor must not run after dlclose.
        std::shared_ptr<QObject> object = CreateObject(QStringLiteral("FtbInterface.IFtbControl"));
        auto *contract = qobject_cast<_IFtbControl *>(object.get());
        ASSERT_NE(contract, nullptr);
        EXPECT_TRUE(contract->Value().isEmpty());
    }
    EXPECT_EQ(unregisterServer(), S_OK);
    dlclose(library);
}
