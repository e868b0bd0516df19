/*
 * Runs the library through its registration entry points and creates its classes by name through
 * the registry. The first test follows one cycle in which order matters: creation fails,
 * registering makes it work, living objects keep the library from being unloaded, and
 * unregistering removes the keys again. The second writes registry entries by hand that lead to a
 * library file that does not exist.
 */
#include "ComServer.h"
#include "Convert.h"
#include "LateBinding.h"
#include "Registry.h"
#include "TestSupport.h"
#include "Util.h"

#include <gtest/gtest.h>

// C linkage is needed for these declarations to match the library's exported, unmangled names.
extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();
extern "C" HRESULT DllCanUnloadNow();

namespace {
class ServerTest : public TempFolderTest
{
};
} // namespace

TEST_F(ServerTest, RegisteredClassesAreCreatedByProgIdAndGoneAfterUnregistering)
{
    EXPECT_EQ(errorOf([] { CreateObject("fernquillLib.Convert"); }), vbErr::CantCreateObject);
    ASSERT_EQ(DllRegisterServer(), S_OK);

    QString path;
    ASSERT_TRUE(regReadString(
        HKEY_CLASSES_ROOT, "CLSID\\{6B0E4C22-3F5A-4E7D-9C1B-52A8D3F0E501}\\InprocServer32", QString(), path));
    EXPECT_TRUE(path.endsWith("libfLib.so")) << path.toStdString();

    {
        // The inner block ends the object's life: while it is held the library reports S_FALSE,
        // and only after its release can the check below the block expect S_OK.
        std::shared_ptr<QObject> object = CreateObject("fernquillLib.Convert");
        auto *convert = qobject_cast<Convert *>(object.get());
        ASSERT_NE(convert, nullptr);
        EXPECT_EQ(convert->strSqlCvar(Variant("it's")), "'it''s'");
        // Bound late, by name and without regard to case.
        EXPECT_EQ(invoke(object.get(), "strsqlcvar", {Variant("a")}), Variant("'a'"));
        EXPECT_EQ(errorOf([&] { invoke(object.get(), "noSuchMember", {}); }), vbErr::ObjectDoesntSupport);
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
        // The Util object is a temporary destroyed at the end of this statement, so its pointer
        // may only be compared here, not kept.
        ASSERT_NE(qobject_cast<Util *>(CreateObject("fernquillLib.Util").get()), nullptr);
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(errorOf([] { CreateObject("fernquillLib.Convert"); }), vbErr::CantCreateObject);
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "fernquillLib.Util"));
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{6B0E4C22-3F5A-4E7D-9C1B-52A8D3F0E501}"));
}

TEST_F(ServerTest, AProgIdPointingAtAMissingLibraryFailsCleanly)
{
    // Creation goes from the class name to its identifier and from there to the library path. Both
    // entries must exist for the attempt to get as far as loading the file, and the caller still
    // sees the same error as for an unknown name.
    ASSERT_TRUE(regWriteString(HKEY_CLASSES_ROOT, "broken.Class\\CLSID", QString(),
                               "{00000000-0000-0000-0000-000000000001}"));
    ASSERT_TRUE(regWriteString(HKEY_CLASSES_ROOT,
                               "CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", QString(),
                               path("missing.so")));
    EXPECT_EQ(errorOf([] { CreateObject("broken.Class"); }), vbErr::CantCreateObject);
}
