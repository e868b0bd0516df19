#include "ColumnsInfo.h"
#include "ComServer.h"
#include "Connection.h"
#include "DataEnvironment.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "Registry.h"
#include "TestSupport.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

extern "C" HRESULT DllRegisterServer();
extern "C" HRESULT DllUnregisterServer();
extern "C" HRESULT DllCanUnloadNow();

namespace {

const char *const classId = "{8876B2D2-9F14-11D2-AE73-0080AD00724A}";

// A data environment over a real SQLite file with two members: Customers (id, name, city) and Cities.
class ColumnsInfoTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const QString file = path(QStringLiteral("shop.db"));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, city TEXT);"
                               "INSERT INTO customers VALUES (1, 'Anna', 'Oslo');"
                               "CREATE TABLE cities (city TEXT PRIMARY KEY);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(file));
        environment = std::make_shared<DataEnvironment>();
        environment->addRecordset(QStringLiteral("Customers"), open(QStringLiteral("customers")));
        environment->addRecordset(QStringLiteral("Cities"), open(QStringLiteral("cities")));
    }

    std::shared_ptr<ado::Recordset> open(const QString &table)
    {
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT * FROM ") + table), cnn, ado::adOpenKeyset,
                 ado::adLockOptimistic);
        return rs;
    }

    // Every name String hands out from 1 until it fails.
    static QStringList names(const ColumnsInfo &info)
    {
        QStringList out;
        QString name;
        for (int16_t i = 1; info.String(i, &name) == S_OK; ++i)
            out.append(name);
        return out;
    }

    Variant source() const { return Variant::fromObject(environment); }

    std::shared_ptr<ado::Connection> cnn;
    std::shared_ptr<DataEnvironment> environment;
};

} // namespace

TEST_F(ColumnsInfoTest, BothProgIdsCreateTheClassFromTheRegistryAndUnregisteringRemovesThem)
{
    EXPECT_EQ(errorOf([] { CreateObject(QStringLiteral("Probix.ColumnsInfo")); }), vbErr::CantCreateObject);
    ASSERT_EQ(DllRegisterServer(), S_OK);

    struct Key
    {
        const char *key, *value;
    };
    const Key keys[] = {
        {"Probix.ColumnsInfo.1", "ColumnsInfo-Klasse"},
        {"Probix.ColumnsInfo.1\\CLSID", classId},
        {"Probix.ColumnsInfo", "ColumnsInfo-Klasse"},
        {"Probix.ColumnsInfo\\CLSID", classId},
        {"CLSID\\{8876B2D2-9F14-11D2-AE73-0080AD00724A}", "ColumnsInfo-Klasse"},
        {"CLSID\\{8876B2D2-9F14-11D2-AE73-0080AD00724A}\\ProgID", "Probix.ColumnsInfo.1"},
        {"CLSID\\{8876B2D2-9F14-11D2-AE73-0080AD00724A}\\VersionIndependentProgID", "Probix.ColumnsInfo"},
    };
    for (const Key &k : keys) {
        QString value;
        EXPECT_TRUE(regReadString(HKEY_CLASSES_ROOT, QString::fromUtf8(k.key), QString(), value)) << k.key;
        EXPECT_EQ(value, QString::fromUtf8(k.value)) << k.key;
    }
    EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, "Probix.ColumnsInfo\\CurVer"));

    for (const char *progId : {"Probix.ColumnsInfo.1", "Probix.ColumnsInfo"}) {
        std::shared_ptr<QObject> object = CreateObject(QString::fromUtf8(progId));
        ASSERT_NE(qobject_cast<ColumnsInfo *>(object.get()), nullptr) << progId;
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
        // The way the pages use it: bound late, the member first, then the source, then String from 1.
        setProperty(object.get(), QStringLiteral("DataMember"), Variant(QStringLiteral("Cities")));
        setProperty(object.get(), QStringLiteral("DataSource"), source());
        EXPECT_EQ(invoke(object.get(), QStringLiteral("String"), {Variant(int16_t(1))}),
                  Variant(QStringLiteral("city")));
        EXPECT_COM_ERROR(invoke(object.get(), QStringLiteral("String"), {Variant(int16_t(2))}), -1);
        EXPECT_EQ(getProperty(object.get(), QStringLiteral("DataSource")).object(), environment.get());
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    for (const char *key :
         {"Probix.ColumnsInfo.1", "Probix.ColumnsInfo", "CLSID\\{8876B2D2-9F14-11D2-AE73-0080AD00724A}"})
        EXPECT_FALSE(regKeyExists(HKEY_CLASSES_ROOT, QString::fromUtf8(key))) << key;
    EXPECT_EQ(errorOf([] { CreateObject(QStringLiteral("Probix.ColumnsInfo.1")); }), vbErr::CantCreateObject);
}

TEST_F(ColumnsInfoTest, StringServesTheRealColumnsFromOneAndFailsOutsideThem)
{
    ColumnsInfo info;
    ASSERT_EQ(info.put_DataMember(QStringLiteral("Customers")), S_OK);
    ASSERT_EQ(info.putref_DataSource(source()), S_OK);
    // The bookmark column stands at 0, so three real columns make four entries.
    EXPECT_EQ(info.columnCount(), 4);

    struct Case
    {
        int16_t i;
        HRESULT result;
        const char *name; // what the result holds afterwards
    };
    const Case cases[] = {
        {1, S_OK, "id"},
        {2, S_OK, "name"},
        {3, S_OK, "city"},
        {0, ColumnsInfoOutOfRange, "untouched"},
        {-1, ColumnsInfoOutOfRange, "untouched"},
        {4, ColumnsInfoOutOfRange, "untouched"},
        {-32768, ColumnsInfoOutOfRange, "untouched"},
        {32767, ColumnsInfoOutOfRange, "untouched"},
    };
    for (const Case &c : cases) {
        QString name = QStringLiteral("untouched");
        EXPECT_EQ(info.String(c.i, &name), c.result) << c.i;
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.i;
    }
    // Late-bound, a position that does not fit 16 bits overflows before anything is looked up.
    EXPECT_COM_ERROR(info.String(Variant(int32_t(65537))), vbErr::Overflow);
    EXPECT_EQ(info.String(Variant(int32_t(3))), QStringLiteral("city"));
}

TEST_F(ColumnsInfoTest, OnlyADataSourcePutMovesTheObjectBetweenItsStates)
{
    ColumnsInfo info;
    QString name;
    // Empty: no columns, and the source reads as Nothing.
    EXPECT_EQ(info.String(1, &name), ColumnsInfoOutOfRange);
    Variant held;
    ASSERT_EQ(info.get_DataSource(&held), S_OK);
    EXPECT_TRUE(held.isNothing());

    // No member named: the source's default member, its first.
    ASSERT_EQ(info.putref_DataSource(source()), S_OK);
    EXPECT_EQ(names(info), QStringList({"id", "name", "city"}));

    // A new member waits for the next source put; putting the same source again reads it afresh.
    ASSERT_EQ(info.put_DataMember(QStringLiteral("Cities")), S_OK);
    EXPECT_EQ(names(info), QStringList({"id", "name", "city"}));
    ASSERT_EQ(info.putref_DataSource(source()), S_OK);
    EXPECT_EQ(names(info), QStringList({"city"}));
    QString member;
    ASSERT_EQ(info.get_DataMember(&member), S_OK);
    EXPECT_EQ(member, QStringLiteral("Cities"));

    // A member the source lacks: its failure comes back, the source stays held, no columns are served.
    ASSERT_EQ(info.put_DataMember(QStringLiteral("Orders")), S_OK);
    const HRESULT unknown = info.putref_DataSource(source());
    EXPECT_EQ(unknown, int32_t(0x800A0000u | 3265u));
    ASSERT_EQ(info.get_DataSource(&held), S_OK);
    EXPECT_EQ(held.object(), environment.get());
    EXPECT_EQ(info.String(1, &name), ColumnsInfoOutOfRange);
    // Bound late, the same failure is an error.
    EXPECT_COM_ERROR(info.setDataSource(source()), 3265);

    // Nothing after a successful put empties the object.
    ASSERT_EQ(info.put_DataMember(QStringLiteral("Customers")), S_OK);
    ASSERT_EQ(info.putref_DataSource(source()), S_OK);
    ASSERT_EQ(info.putref_DataSource(Variant::fromObject(nullptr)), S_OK);
    ASSERT_EQ(info.get_DataSource(&held), S_OK);
    EXPECT_TRUE(held.isNothing());
    EXPECT_EQ(info.String(1, &name), ColumnsInfoOutOfRange);

    // An object that is no data source is held but gives no columns.
    auto plain = std::make_shared<QObject>();
    EXPECT_NE(info.putref_DataSource(Variant::fromObject(plain)), S_OK);
    ASSERT_EQ(info.get_DataSource(&held), S_OK);
    EXPECT_EQ(held.object(), plain.get());
    EXPECT_EQ(info.String(1, &name), ColumnsInfoOutOfRange);
}

TEST_F(ColumnsInfoTest, AClosedMemberHasNoColumnsToServe)
{
    auto closed = std::make_shared<ado::Recordset>();
    environment->addRecordset(QStringLiteral("Later"), closed);
    ColumnsInfo info;
    info.put_DataMember(QStringLiteral("Later"));
    EXPECT_NE(info.putref_DataSource(source()), S_OK);
    QString name;
    EXPECT_EQ(info.String(1, &name), ColumnsInfoOutOfRange);
}
