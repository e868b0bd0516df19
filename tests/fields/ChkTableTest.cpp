// The check-box field joined to a real table control over a SQLite file: the column's values reach
// it on every record move without changing any record, and a user's click reaches the file.
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Extender.h"
#include "TableHarness.h"
#include "chk.h"

namespace {

class ChkTableTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable();
    }

    // A check box on the host form that names the table control by its DataMember.
    chk *addChk(const QString &name, const QString &field)
    {
        Extender *e = Controls::of(m_form).Add(QStringLiteral("fernquillTb2.chk"), name);
        e->setDataField(field);
        e->setDataMember(QStringLiteral("tbv1"));
        e->setVisible(true);
        return qobject_cast<chk *>(e->object());
    }

    // The orders' shipped values as the file holds them, through a connection of its own.
    QStringList shippedInFile()
    {
        return fileColumn("SELECT coalesce(shipped, 'NULL') FROM orders ORDER BY order_no");
    }
};

} // namespace

TEST_F(ChkTableTest, RecordMovesChangeNothingAndAClickReachesTheFile)
{
    chk *shipped = addChk(QStringLiteral("chkShipped"), QStringLiteral("shipped"));
    ASSERT_NE(shipped, nullptr);
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("orders"));
    waitForFetch(m_tbv);
    Column *column = m_tbv->Columns()->Item(Variant("shipped"));
    EXPECT_EQ(column->ContainedControlObject(), shipped);
    EXPECT_TRUE(shipped->Joined());
    EXPECT_TRUE(shipped->Nullable());
    const QStringList before = shippedInFile();

    // Every record's value is shown, its Null as grey; no record is touched.
    const struct
    {
        int row;
        Qt::CheckState state;
    } rows[] = {{1, Qt::Checked},   {2, Qt::Unchecked}, {3, Qt::PartiallyChecked},
                {4, Qt::Unchecked}, {5, Qt::Checked},   {1, Qt::Checked}};
    for (const auto &r : rows) {
        m_tbv->MoveToGridRow(r.row);
        EXPECT_EQ(shipped->box()->checkState(), r.state) << r.row;
        EXPECT_FALSE(m_tbv->Dirty()) << r.row;
    }
    EXPECT_EQ(shippedInFile(), before);

    // The user unticks the first order: checked goes on to grey, a Null the file then holds.
    shipped->box()->click();
    EXPECT_TRUE(m_tbv->Dirty());
    EXPECT_TRUE(current(m_tbv, QStringLiteral("shipped")).isNull());
    bool ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(shippedInFile(), (QStringList{"NULL", "0", "NULL", "0", "1"}));

    // The next record: a tick on an unticked order.
    m_tbv->MoveToGridRow(2);
    shipped->box()->click();
    ok = false;
    m_tbv->SaveRecord(ok);
    EXPECT_EQ(shippedInFile(), (QStringList{"NULL", "1", "NULL", "0", "1"}));
}
