// Keys and clicks while a sort of 200,000 rows of a SQLite file waits for the engine, the sort asked for
// as the filter dialog asks and as a host's code does; each long operation the user asks for, as a request.
#include "LongSortScenario.h"

#include "KeyCodes.h"
#include "vsc.h"

#include <QScrollBar>

#include <functional>
#include <optional>
#include <vector>

namespace {

class TbvLongSortTest : public ::testing::Test, public LongSortScenario
{
protected:
    void SetUp() override
    {
        setUpHarness();
        setUpFileTable(rows());
    }
    void TearDown() override { tearDownHarness(); }
    virtual int rows() const { return 1000000; }
};

class TbvLongWorkTest : public TbvLongSortTest, public ::testing::WithParamInterface<bool>
{
protected:
    int rows() const override { return 200000; }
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

TEST_F(TbvLongSortTest, ASortStoppedWhileItsProgressMovesLeavesTheRowsAsTheyWere)
{
    runStopScenario();
}

namespace {

// Each long operation the user can ask for, over a small table: the request returns before its work has
// run, a second one meanwhile is refused, and the completion follows with the work's result.
class TbvRequestTest : public ::testing::Test, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        setUpFileTable(3000);
        m_tbv->setDisplayAll(true);
        openTable(m_tbv, QStringLiteral("big"));
        waitForFetch(m_tbv);
    }
    void TearDown() override { tearDownHarness(); }
    bool key(int code, int shift)
    {
        int16_t k = int16_t(code);
        int16_t s = int16_t(shift);
        m_tbv->HandleKeyDown(k, s);
        return k == 0;
    }
    QString currentId() { return CStr(current(m_tbv, QStringLiteral("id"))); }
    QStringList shownIds()
    {
        QStringList ids;
        FlexGrid *grid = m_tbv->GridControl();
        for (int r = grid->FixedRows(); r < grid->Rows(); ++r)
            ids << grid->TextMatrix(r, 1);
        return ids;
    }
};

} // namespace

TEST_F(TbvRequestTest, ARequestReturnsBeforeItsWorkAndCompletesWithTheResult)
{
    std::optional<bool> found;
    const struct
    {
        const char *name;
        LongWork::Kind kind;
        std::function<bool()> ask;
        std::function<void()> expectDone;
    } cases[] = {
        {"F5", LongWork::Requery, [&] { return key(vk::F5, 0); }, [&] { EXPECT_EQ(currentId(), "1"); }},
        {"Ctrl+End", LongWork::MoveToEnd, [&] { return key(vk::End, vbCtrlMask); },
         [&] { EXPECT_EQ(currentId(), "3000"); }},
        {"the scroller's end", LongWork::FetchAll,
         [&] {
             m_tbv->RecordScroller()->VScroll1->triggerAction(QAbstractSlider::SliderToMaximum);
             return true;
         },
         [&] {
             EXPECT_TRUE(shownIds().contains("3000")) << shownIds().join(u',').toStdString();
             EXPECT_EQ(currentId(), "1") << "scrolling moves the grid, not the record";
         }},
        {"Find", LongWork::Find,
         [&] { return m_tbv->RequestFind(QStringLiteral("id = 2500"), 0, [&](bool yes) { found = yes; }); },
         [&] {
             EXPECT_EQ(found, std::optional<bool>(true));
             EXPECT_EQ(currentId(), "2500");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        key(vk::Home, vbCtrlMask);
        processEvents();
        ASSERT_EQ(currentId(), "1");
        found.reset();
        int requeries = 0;
        std::vector<int> finished;
        QObject counting;
        QObject::connect(m_tbv, &tbv::BeforeRequery, &counting, [&](bool &) { ++requeries; });
        QObject::connect(m_tbv->LongWorkGuard(), &LongWork::finished, &counting,
                         [&](int kind, bool ok) { finished.push_back(ok ? kind : -kind); });
        const QStringList shownBefore = shownIds();

        ASSERT_TRUE(c.ask());
        // Nothing of the work has run: the control is busy and as it was.
        EXPECT_TRUE(m_tbv->LongWorkGuard()->queued());
        EXPECT_EQ(m_tbv->LongWorkGuard()->kind(), c.kind);
        EXPECT_EQ(requeries, 0);
        EXPECT_TRUE(finished.empty());
        EXPECT_EQ(currentId(), "1");
        EXPECT_EQ(shownIds(), shownBefore);
        EXPECT_FALSE(found.has_value());
        // A second request, a key and a host's synchronous call before the work starts are refused.
        bool secondCompleted = false;
        EXPECT_FALSE(m_tbv->RequestFind(QStringLiteral("id = 7"), 0, [&](bool) { secondCompleted = true; }));
        key(vk::Down, 0);
        EXPECT_EQ(currentId(), "1");
        EXPECT_FALSE(goPast("the refusal is what the test looks for", [&] { m_tbv->Refresh(); }));
        Err().Clear();

        waitForWork(m_tbv);
        EXPECT_EQ(finished, std::vector<int>({int(c.kind)}));
        EXPECT_EQ(requeries, c.kind == LongWork::Requery ? 1 : 0);
        EXPECT_FALSE(secondCompleted);
        c.expectDone();
    }
}
