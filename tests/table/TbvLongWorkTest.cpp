// Keys and clicks while a sort of 200,000 rows of a SQLite file waits for the engine, the sort asked for
// as the filter dialog asks and as a host's code does.
#include "LongSortScenario.h"

namespace {

class TbvLongWorkTest : public ::testing::TestWithParam<bool>, public LongSortScenario
{
protected:
    void SetUp() override
    {
        setUpHarness();
        makeDatabase(200000);
        m_cnn = openDatabase(m_path);
        m_form = newForm();
        m_tbv = addTable(m_form);
    }
    void TearDown() override { tearDownHarness(); }
};

} // namespace

TEST_P(TbvLongWorkTest, InputDuringALongSortLeavesTheControlAsTheSortMadeIt)
{
    runScenario(GetParam() ? FromFilterDialog : ByHostCode);
}

INSTANTIATE_TEST_SUITE_P(Asks, TbvLongWorkTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "FromFilterDialog" : "ByHostCode");
                         });
