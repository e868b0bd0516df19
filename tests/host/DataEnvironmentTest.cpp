/*
 * Checks that a data environment hands back the very objects added to it, by three routes:
 * late-bound property and Item calls, typed accessors, and the IDataSource interface. Before each
 * test the fixture builds a small SQLite database on disk, opens a connection and two recordsets
 * over it, and registers them along with a command. The tests compare pointers, so a copy or
 * wrapper would fail, and check the error numbers for missing items and refused names. Collection
 * positions count from 1, data member positions from 0.
 */
#include "DataEnvironment.h"
#include "ComError.h"
#include "Command.h"
#include "Connection.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// A data environment over a real SQLite file: one connection, one command, two recordsets.
class DataEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("host"));
        // A failed ASSERT here ends SetUp and keeps the test body from running on a half-built
        // fixture.
        ASSERT_TRUE(m_dir->isValid());
        const QString path = m_dir->filePath(QStringLiteral("shop.db"));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        // The tables differ in size, two customers and one city, so a record count tells them
        // apart.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT);"
                               "INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bert');"
                               "CREATE TABLE cities (name TEXT PRIMARY KEY);"
                               "INSERT INTO cities VALUES ('Oslo');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);

        cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
        cmd = std::make_shared<ado::Command>();
        cmd->setActiveConnection(cnn);
        cmd->setName(QStringLiteral("cmdCustomers"));
        cmd->setCommandText(QStringLiteral("SELECT * FROM customers"));
        customers = std::make_shared<ado::Recordset>();
        customers->Open(Variant(QStringLiteral("SELECT * FROM customers")), cnn, ado::adOpenStatic,
                        ado::adLockReadOnly);
        cities = std::make_shared<ado::Recordset>();
        cities->Open(Variant(QStringLiteral("SELECT * FROM cities")), cnn, ado::adOpenStatic,
                     ado::adLockReadOnly);

        // The order of these calls fixes the positions the tests use: Customers is item 1 and data
        // member 0, Cities item 2 and data member 1.
        de.addConnection(QStringLiteral("cnnShop"), cnn);
        de.addCommand(QStringLiteral("cmdCustomers"), cmd);
        de.addRecordset(QStringLiteral("Customers"), customers);
        de.addRecordset(QStringLiteral("Cities"), cities);
    }

    // Declared first so that it is destroyed last: the environment, recordsets, command and
    // connection go before the folder object does.
    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<ado::Connection> cnn;
    std::shared_ptr<ado::Command> cmd;
    std::shared_ptr<ado::Recordset> customers, cities;
    DataEnvironment de;
};

// Goes through names alone, reading the collection as a property and then calling Item with one
// argument. An error raised on the way passes through, which lets errorOf catch it in the tests.
QObject *itemOf(QObject *environment, const char *collection, const Variant &index)
{
    return invoke(getProperty(environment, QString::fromLatin1(collection)).object(), QStringLiteral("Item"),
                  {index})
        .object();
}

} // namespace

// Controls reach the environment only by name: "Connections", "Commands", "Recordsets" and "object".
TEST_F(DataEnvironmentTest, LateBoundCollectionsByPositionAndByName)
{
    QObject *environment = getProperty(&de, QStringLiteral("object")).object();
    ASSERT_EQ(environment, &de);
    // The index types vary on purpose: int32, int16 and double all work as positions, and names
    // match in any case, so "CNNSHOP" finds cnnShop and 1.0 finds Customers.
    struct Case
    {
        const char *collection;
        Variant index;
        QObject *expected;
    } cases[] = {
        {"Connections", Variant(int32_t(1)), cnn.get()},
        {"Connections", Variant(QStringLiteral("CNNSHOP")), cnn.get()},
        {"Commands", Variant(QStringLiteral("cmdCustomers")), cmd.get()},
        {"Recordsets", Variant(int16_t(2)), cities.get()},
        {"Recordsets", Variant(QStringLiteral("customers")), customers.get()},
        {"Recordsets", Variant(1.0), customers.get()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(itemOf(environment, c.collection, c.index), c.expected)
            << c.collection << " " << c.index.debugText().toStdString();
    EXPECT_EQ(
        invoke(getProperty(environment, QStringLiteral("Recordsets")).object(), QStringLiteral("Count")),
        Variant(int32_t(2)));
    // The typed side gives the same objects.
    EXPECT_EQ(de.Connection(Variant(int32_t(1))), cnn);
    EXPECT_EQ(de.Recordset(Variant(QStringLiteral("Cities"))), cities);
}

TEST_F(DataEnvironmentTest, MissingItemsAndBadNamesAreErrors)
{
    // With two recordsets only positions 1 and 2 exist, so 0 and 3 are the nearest misses on
    // either side.
    const Variant missing[] = {Variant(int32_t(0)), Variant(int32_t(3)), Variant(int32_t(-1)),
                               Variant(QStringLiteral("Orders")), Variant(QString())};
    for (const Variant &index : missing)
        EXPECT_EQ(errorOf([&] { itemOf(&de, "Recordsets", index); }), 3265)
            << index.debugText().toStdString();
    // Position 2 is valid among the recordsets, but there is one connection: each collection has
    // its own bounds.
    EXPECT_EQ(errorOf([&] { itemOf(&de, "Connections", Variant(int32_t(2))); }), 3265);
    // A name already taken, in any case, or an empty one is refused and leaves the collection as it was.
    EXPECT_EQ(errorOf([&] { de.addRecordset(QStringLiteral("CITIES"), cities); }), 5);
    EXPECT_EQ(errorOf([&] { de.addConnection(QString(), cnn); }), 5);
    EXPECT_EQ(de.Recordsets().Count(), 2);
    EXPECT_EQ(de.Connections().Count(), 1);
}

TEST_F(DataEnvironmentTest, RecordsetsAreTheDataMembers)
{
    // The cast starts from a plain QObject, as for a caller that knows nothing of the concrete
    // class. It succeeds only if the class declares the interface to Qt's meta-object system.
    IDataSource *source = qobject_cast<IDataSource *>(static_cast<QObject *>(&de));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getDataMemberCount(), 2);
    EXPECT_EQ(source->getDataMemberName(0), QStringLiteral("Customers"));
    EXPECT_EQ(source->getDataMemberName(1), QStringLiteral("Cities"));
    EXPECT_EQ(source->getDataMember(QStringLiteral("cities")), cities);
    // No member named: the default one, the first.
    EXPECT_EQ(source->getDataMember(QString()), customers);
    EXPECT_EQ(source->getDataMember(QString())->RecordCount(), 2);
    EXPECT_EQ(errorOf([&] { source->getDataMember(QStringLiteral("Orders")); }), 3265);
    // A position out of range raises 9, unlike an unknown name, which raises 3265. Valid positions
    // here are 0 and 1.
    EXPECT_EQ(errorOf([&] { source->getDataMemberName(2); }), 9);
    EXPECT_EQ(errorOf([&] { source->getDataMemberName(-1); }), 9);

    // With no first member to fall back on, the default request raises an error instead of
    // returning a null recordset.
    DataEnvironment empty;
    EXPECT_EQ(empty.getDataMemberCount(), 0);
    EXPECT_EQ(errorOf([&] { empty.getDataMember(QString()); }), 3265);
}
