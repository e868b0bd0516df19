// The combo field's lookups on each engine: the list from the customers table, an order's customer key
// found in it whatever type the engine reports, and a pick written back into the orders table; and a
// list from the Access sample file.
#include "FieldTestSupport.h"

#include "Conversions.h"
#include "TestEngines.h"
#include "cbo.h"

#include <QComboBox>
#include <QFile>

namespace {

class CboEngines : public EngineFixture
{
};

} // namespace

TEST_P(CboEngines, AnOrdersCustomerIsFoundInTheListAndAPickIsWrittenBack)
{
    makeFixture(m_cnn);
    auto orders = openTable(m_cnn, QStringLiteral("SELECT * FROM orders ORDER BY order_no"));
    TestTable table;
    TestColumn &column =
        table.addColumn(QStringLiteral("customer_id"), orders->Fields().Item(QStringLiteral("customer_id")));
    // Inside the table control, where it finds the table control again for a pick.
    cbo &box = *new cbo(&table);
    box.setObjectName(QStringLiteral("customer_id"));
    column.contained = &box;
    box.setBoundColumn(QStringLiteral("id"));
    box.setListField(QStringLiteral("name"));
    int16_t index = -1;
    static_cast<_IFtbControl &>(box).Register(&table, index);
    ASSERT_TRUE(box.Joined());
    box.setRecordset(openTable(m_cnn, QStringLiteral("SELECT id, name FROM customers ORDER BY id"),
                               ado::adOpenStatic, ado::adLockReadOnly));
    ASSERT_EQ(box.box()->count(), 5);

    // Each order's key, as the engine reads it, finds its customer; nothing is written.
    const char *expected[] = {"Anna", "Anna", "Dora"};
    for (const char *name : expected) {
        static_cast<_IFtbControl &>(box).setValue(
            orders->Fields().Item(QStringLiteral("customer_id"))->Value());
        EXPECT_EQ(box.box()->currentText(), QString::fromLatin1(name));
        orders->MoveNext();
    }
    EXPECT_EQ(column.dirtyCalls, 0);

    // A pick gives the column the list's key, which the engine takes for the order.
    orders->MoveFirst();
    box.box()->setCurrentIndex(4);
    ASSERT_GE(column.dirtyCalls, 1);
    EXPECT_EQ(box.DisplayValue(), Variant("Emil"));
    orders->Fields().Item(QStringLiteral("customer_id"))->setValue(column.lastValue);
    orders->Update();
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT customer_id FROM orders WHERE order_no = 100"))), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, CboEngines, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CboAccess, ListsTheCustomersOfTheAccessFile)
{
    auto dir = makeTestFolder(QStringLiteral("cbo-access"));
    const QString path = dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), path));
    auto cnn = std::make_shared<ado::Connection>();
    cnn->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(path));
    // A closed recordset with a source and a connection: the control opens it and lists a clone.
    auto rs = std::make_shared<ado::Recordset>();
    rs->setSource(QStringLiteral("SELECT CustomerID, CompanyName FROM Customers ORDER BY CustomerID"));
    rs->setActiveConnection(cnn);
    cbo box;
    box.setBoundColumn(QStringLiteral("CustomerID"));
    box.setListField(QStringLiteral("CompanyName"));
    box.setRecordset(rs);
    ASSERT_GT(box.box()->count(), 10);
    EXPECT_EQ(box.box()->itemText(0), QStringLiteral("Alfreds Futterkiste"));
    box.letValue(Variant("BONAP"));
    EXPECT_EQ(box.DisplayValue(), Variant("Bon app'"));
    EXPECT_EQ(box.BoundText(), QStringLiteral("BONAP"));
    box.setDisplayValue(Variant("Around the Horn"));
    EXPECT_EQ(box.Value(), Variant("AROUT"));
}
