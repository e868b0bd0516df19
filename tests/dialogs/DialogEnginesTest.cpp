// The find and filter dialogs on every engine: SQLite, PostgreSQL and MariaDB through ODBC on the test
// servers, and an Access file. A search in each direction, a filter with a sort, a filter the engine
// refuses, and a filter that tries to run a second statement.
#include "Conversions.h"
#include "DialogHarness.h"
#include "Field.h"
#include "TestEngines.h"
#include "frmFilterOrder.h"
#include "frmFind.h"
#include "txt.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// Runs one modal opening of the filter dialog with the texts, clicking OK; closes it when it stays.
bool applyFilter(frmFilterOrder *dialog, tbv *table, const QString &filter, const QString &order)
{
    bool stayedOpen = false;
    whenShown(dialog, [&] {
        dialog->txtFilter->letValue(Variant(filter));
        dialog->txtOrder->letValue(Variant(order));
        QTest::keyClick(dialog->txtFilter->textBox(), Qt::Key_End);
        QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
        waitForWork(table);
        stayedOpen = dialog->isVisible();
        if (stayedOpen)
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    });
    dialog->Init(table);
    return stayedOpen;
}

// Searches in one direction with the criterion; true when a record was found.
bool search(frmFind *dialog, tbv *table, const QString &criterion, int direction,
            ScriptedPresenter &presenter)
{
    const size_t before = presenter.asked().size();
    whenShown(dialog, [&] {
        dialog->txtFind->letValue(Variant(criterion));
        dialog->cmdFind_Click(direction);
        waitForWork(table);
    });
    dialog->Init(table);
    return presenter.asked().size() == before;
}

class DialogEngineTest : public ::testing::TestWithParam<Engine>, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        const Engine &e = GetParam();
        m_cnn = connectEngine(e, m_dir->path(), {QStringLiteral("t_customers"), QStringLiteral("t_notes")});
        run(QStringLiteral("CREATE TABLE t_customers (id INT PRIMARY KEY, name %1 NOT NULL, city %1)")
                .arg(e.textType));
        run(QStringLiteral("INSERT INTO t_customers VALUES (1, 'Anna', 'Oslo'), (2, 'Bert', 'Bergen'), "
                           "(3, 'Cleo', NULL), (4, 'Dora', 'Oslo')"));
        run(QStringLiteral("CREATE TABLE t_notes (body %1)").arg(e.textType));
        run(QStringLiteral("INSERT INTO t_notes VALUES ('one'), ('two')"));
        m_form = newForm();
        m_form->setCaption(QStringLiteral("Customers"));
        m_tbv = addTable(m_form);
        m_tbv->setSqlOrderBy(QStringLiteral("id"));
        openTable(m_tbv, QStringLiteral("t_customers"));
        waitForFetch(m_tbv);
    }
    void TearDown() override
    {
        expectEveryDialogShown();
        tearDownHarness();
    }
    void run(const QString &sql) { m_cnn->Execute(sql); }
    int count(const QString &table)
    {
        return CLng(
            m_cnn->Execute(QStringLiteral("SELECT COUNT(*) FROM ") + table)->Fields().Item(0)->Value());
    }
};

} // namespace

TEST_P(DialogEngineTest, FindsAndFilters)
{
    PresenterScope presenter;
    presenter->answer(vbOK).answer(vbOK);
    ErrorDialogWatcher errors;
    auto *find = new frmFind;
    m_forms.emplace_back(find);
    EXPECT_TRUE(search(find, m_tbv, QStringLiteral("city = 'Oslo'"), 3, *presenter));
    EXPECT_EQ(CLng(current(m_tbv, "id")), 4);
    EXPECT_FALSE(search(find, m_tbv, QStringLiteral("city = 'Oslo'"), 2, *presenter));
    EXPECT_EQ(CLng(current(m_tbv, "id")), 4);
    EXPECT_TRUE(search(find, m_tbv, QStringLiteral("name = 'Bert'"), 1, *presenter));
    EXPECT_EQ(CLng(current(m_tbv, "id")), 2);
    EXPECT_EQ(errors.count(), 0);

    auto *filter = new frmFilterOrder;
    m_forms.emplace_back(filter);
    EXPECT_FALSE(applyFilter(filter, m_tbv, QStringLiteral("city = 'Oslo' OR city IS NULL"),
                             QStringLiteral("name DESC")));
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(3)));
    EXPECT_EQ(CStr(current(m_tbv, "name")), "Dora");

    // Refused: the engine's error in the error dialog, the dialog open, the control keeping the filter,
    // order and rows it had.
    EXPECT_TRUE(applyFilter(filter, m_tbv, QStringLiteral("no_such_column = 1"), QString()));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(errors.descriptions.value(0).isEmpty());
    EXPECT_EQ(m_tbv->Filter(), "city = 'Oslo' OR city IS NULL");
    EXPECT_EQ(m_tbv->OrderBy(), "name DESC");
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(3)));

    // A filter that ends the statement and starts another runs nothing.
    EXPECT_TRUE(applyFilter(filter, m_tbv, QStringLiteral("1 = 1; DELETE FROM t_notes"), QString()));
    EXPECT_EQ(errors.count(), 2);
    EXPECT_EQ(count(QStringLiteral("t_notes")), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, DialogEngineTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {
class DialogAccessTest : public TableHarness
{
protected:
    void TearDown() override
    {
        expectEveryDialogShown();
        TableHarness::TearDown();
    }
};
} // namespace

TEST_F(DialogAccessTest, FindsAndShowsTheProvidersErrorForAFilterItCannotRun)
{
    const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy));
    m_cnn = std::make_shared<ado::Connection>();
    m_cnn->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy));
    m_form = newForm();
    m_tbv = addTable(m_form);
    m_tbv->setDisplayAll(true);
    m_tbv->setSqlOrderBy(QStringLiteral("OrderID, ProductID"));
    openTable(m_tbv, marked("Order Details"));
    waitForFetch(m_tbv);

    PresenterScope presenter;
    auto *find = new frmFind;
    m_forms.emplace_back(find);
    EXPECT_TRUE(search(find, m_tbv, QStringLiteral("Quantity > 100"), 0, *presenter));
    EXPECT_GT(CLng(current(m_tbv, "Quantity")), 100);

    ErrorDialogWatcher errors;
    auto *filter = new frmFilterOrder;
    m_forms.emplace_back(filter);
    EXPECT_TRUE(applyFilter(filter, m_tbv, QStringLiteral("NoSuchColumn = 1"), QString()));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(errors.descriptions.value(0).isEmpty());
}
