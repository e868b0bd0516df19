// The painting clone moved by a number of records, on every engine: forwards and backwards across rows
// another connection deleted under the open keyset, from BOF and EOF, stopping at either end, while the
// bound recordset stays on the current record; and, near the end of a fetch, the count kept ahead of the
// clone stopping at the last record.
#include "Conversions.h"
#include "Field.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "vsc.h"

namespace {

constexpr int32_t kRows = 400;
// Deleted by another connection once the keyset is open; the keyset keeps their places.
constexpr int32_t kFirstGone = 300;
constexpr int32_t kLastGone = 304;

// Where the clone stands before the move: a position, or at BOF / EOF.
constexpr int32_t kAtBof = 0;
constexpr int32_t kAtEof = -1;

struct StepCase
{
    const char *what;
    int32_t start;
    int32_t delta;
    int32_t position; // the record the clone ends on
};

const StepCase kSteps[] = {
    {"forwards across the deleted rows", 296, 12, 308},
    {"backwards across the deleted rows", 310, -13, 297},
    {"onto a deleted row", 290, 12, 302},
    {"forwards within the first rows", 2, 5, 7},
    {"backwards to the first record", 12, -11, 1},
    {"forwards to the last record", 1, kRows - 1, kRows},
    {"no move", 6, 0, 6},
    {"past the last record stops on it", 395, 10, kRows},
    {"before the first record stops on it", 3, -10, 1},
    {"from BOF", kAtBof, 2, 3},
    {"from EOF", kAtEof, -2, kRows - 2},
};

class TbvPaintCloneTest : public ::testing::TestWithParam<Engine>, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        const Engine &e = GetParam();
        m_cnn = connectEngine(e, m_dir->path(), {QStringLiteral("t_steps")});
        m_cnn->Execute(QStringLiteral("CREATE TABLE t_steps (id INT PRIMARY KEY, label %1)").arg(e.textType));
        QStringList rows;
        for (int i = 1; i <= kRows; ++i)
            rows << QStringLiteral("(%1, 'row %1')").arg(i);
        m_cnn->Execute(QStringLiteral("INSERT INTO t_steps VALUES ") + rows.join(u','));
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
    }
    void TearDown() override { tearDownHarness(); }

    void deleteThroughAnotherConnection(int32_t first, int32_t last)
    {
        auto other = std::make_shared<ado::Connection>();
        other->Open(GetParam().connectionString(m_dir->path()));
        other->Execute(QStringLiteral("DELETE FROM t_steps WHERE id BETWEEN %1 AND %2").arg(first).arg(last));
        other->Close();
    }
};

} // namespace

TEST_P(TbvPaintCloneTest, TheCloneMovesByExactlyTheRecordsAskedAndStopsAtEitherEnd)
{
    openTable(m_tbv, QStringLiteral("t_steps"));
    waitForFetch(m_tbv);
    ASSERT_EQ(m_tbv->Recordset()->CursorType(), ado::adOpenKeyset);
    ASSERT_EQ(CLng(m_tbv->RecordCount()), kRows);
    deleteThroughAnotherConnection(kFirstGone, kLastGone);
    ErrorDialogWatcher dialogs;

    std::shared_ptr<ado::Recordset> bound = m_tbv->Recordset();
    std::shared_ptr<ado::Recordset> clone = m_tbv->PaintClone();
    ASSERT_NE(clone, nullptr);
    for (const StepCase &c : kSteps) {
        SCOPED_TRACE(c.what);
        bound->setAbsolutePosition(5);
        if (c.start == kAtBof) {
            clone->MoveFirst();
            clone->MovePrevious();
            ASSERT_TRUE(clone->BOF());
        } else if (c.start == kAtEof) {
            clone->MoveLast();
            clone->MoveNext();
            ASSERT_TRUE(clone->EOF_());
        } else {
            clone->setAbsolutePosition(c.start);
        }
        int32_t delta = c.delta;
        m_tbv->MovePaintCloneBy(delta);
        EXPECT_EQ(clone->AbsolutePosition(), c.position);
        if (c.position < kFirstGone || c.position > kLastGone)
            EXPECT_EQ(CLng(clone->Fields().Item(QStringLiteral("id"))->Value()), c.position);
        else
            EXPECT_EQ(errorOf([&] { clone->Fields().Item(QStringLiteral("id"))->Value(); }),
                      ado::err::ProviderDeletedRow)
                << "the row another connection deleted";
        // Painting never moves the current record, and the count stays the keyset's.
        EXPECT_EQ(bound->AbsolutePosition(), 5);
        EXPECT_EQ(CLng(m_tbv->RecordCount()), kRows);
        EXPECT_FALSE(Err()) << Err().Description.toStdString();
        processEvents();
        EXPECT_EQ(dialogs.count(), 0) << dialogs.descriptions.join(u'|').toStdString();
        dialogs.titles.clear();
        dialogs.descriptions.clear();
    }
}

TEST_P(TbvPaintCloneTest, NearTheEndOfAFetchTheCountStopsAtTheLastRecord)
{
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("t_steps"));
    m_tbv->Refresh();
    // No turn of the event loop: the fetch is still going on, and the control's count is a guess.
    ASSERT_TRUE(m_tbv->Recordset()->State() & ado::adStateFetching);
    ErrorDialogWatcher dialogs;
    std::shared_ptr<ado::Recordset> clone = m_tbv->PaintClone();
    clone->setAbsolutePosition(kRows - 3);
    m_tbv->setRecordCount(Variant(kRows - 3));
    ASSERT_EQ(CLng(m_tbv->RecordCount()), kRows - 3);
    ASSERT_GT(m_tbv->RecordScroller()->LargeChange(), 2);

    // The clone passes the count: the count is to go two pages beyond it, which is past the last record.
    m_tbv->MovePaintCloneNext();
    EXPECT_EQ(clone->AbsolutePosition(), kRows - 2);
    EXPECT_EQ(CLng(m_tbv->RecordCount()), kRows);
    EXPECT_EQ(dialogs.count(), 0) << dialogs.descriptions.join(u'|').toStdString();
    waitForFetch(m_tbv);
    EXPECT_EQ(CLng(m_tbv->RecordCount()), kRows);
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvPaintCloneTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
