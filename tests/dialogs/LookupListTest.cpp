// The lookup list below a cell of a table control over a SQLite file: the rows it opens with for
// lists of every length and values at every place, scrolling to both ends one record per row,
// choosing a row, and the keys and focus changes that close it.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "DialogHarness.h"
#include "FlexGrid.h"
#include "Recordset.h"
#include "Screen.h"
#include "frmLstPopup.h"
#include "tbt.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

class LookupList : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        openOn(QStringLiteral("orders"), QStringLiteral("order_no"), 1000);
        m_tbv->setActiveColumn(m_tbv->Columns()->Item(Variant("customer_id")));
        m_popup = new frmLstPopup;
        m_forms.emplace_back(m_popup);
    }
    void TearDown() override
    {
        if (m_popup)
            m_popup->Done();
        DialogTest::TearDown();
    }
    std::shared_ptr<ado::Recordset> list(const QString &sql)
    {
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(sql), m_cnn, ado::adOpenKeyset, ado::adLockReadOnly);
        for (int i = 0; i < 1000 && (rs->State() & ado::adStateFetching); ++i)
            QTest::qWait(5);
        return rs;
    }
    void open(const QString &sql, const Variant &value, const QString &display = QStringLiteral("label"),
              const QString &key = QStringLiteral("id"))
    {
        m_list = list(sql);
        m_popup->Init(m_tbv, m_list, value, display, key);
        processEvents();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < m_popup->lst1->count(); ++i)
            out << m_popup->lst1->item(i)->text();
        return out;
    }
    static QStringList labels(int first, int last)
    {
        QStringList out;
        for (int i = first; i <= last; ++i)
            out << QStringLiteral("row %1").arg(i);
        return out;
    }
    void scrollTo(int value)
    {
        m_popup->vsc->setValue(value);
        processEvents();
    }
    Variant customerId() { return current(m_tbv, QStringLiteral("customer_id")); }

    frmLstPopup *m_popup = nullptr;
    std::shared_ptr<ado::Recordset> m_list;
};

const QString twenty = QStringLiteral("SELECT id, label FROM big WHERE id <= 20 ORDER BY id");

} // namespace

TEST_F(LookupList, OpensWithTheRowsAroundTheValue)
{
    const struct
    {
        const char *what;
        QString sql;
        Variant value;
        QStringList rows;
        int selected;
        int scroller;
        int scrollerMax;
    } cases[] = {
        {"empty list",
         QStringLiteral("SELECT id, label FROM big WHERE id < 0"),
         Variant(int32_t(1)),
         {},
         -1,
         1,
         1},
        {"three records, value on the second", QStringLiteral("SELECT id, label FROM big WHERE id <= 3"),
         Variant(int32_t(2)), labels(1, 3), 1, 1, 1},
        {"Empty value", twenty, Variant(), labels(1, 8), 0, 1, 13},
        {"Null value", twenty, Variant::null(), labels(1, 8), 0, 1, 13},
        {"value in the middle", twenty, Variant(int32_t(5)), labels(5, 12), 0, 2, 13},
        {"value on the last record", twenty, Variant(int32_t(20)), labels(13, 20), 7, 2, 13},
        {"value the list lacks", twenty, Variant(int32_t(999)), labels(1, 8), 0, 1, 13},
        {"long list", QStringLiteral("SELECT id, label FROM big ORDER BY id"), Variant(int32_t(500)),
         labels(500, 507), 0, 2, 993},
        {"a text key", twenty, Variant(QStringLiteral("row 7")), labels(7, 14), 0, 2, 13},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const bool textKey = c.value.vt() == vbString;
        open(c.sql, c.value, QStringLiteral("label"),
             textKey ? QStringLiteral("label") : QStringLiteral("id"));
        EXPECT_TRUE(m_popup->isVisible());
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(m_popup->lst1->currentRow(), c.selected);
        EXPECT_EQ(m_popup->VisibleLines(), c.rows.isEmpty() ? 1 : int(c.rows.size()));
        EXPECT_EQ(m_popup->vsc->value(), c.scroller);
        EXPECT_EQ(m_popup->vsc->maximum(), c.scrollerMax);
        EXPECT_EQ(m_popup->height(), m_popup->lst1->height());
        EXPECT_EQ(Err().Number, 0);
        m_popup->Done();
        EXPECT_FALSE(m_popup->isVisible());
        EXPECT_EQ(m_popup->Owner(), nullptr);
    }
    EXPECT_TRUE(customerId().isNull() || CLng(customerId()) == 1) << "opening writes nothing";
}

TEST_F(LookupList, OpensBelowTheCurrentCellWithTheCellButtonBeside)
{
    open(twenty, Variant(int32_t(3)));
    FlexGrid *grid = m_tbv->GridControl();
    const QPoint cell =
        grid->mapToGlobal(QPoint(twipsToPixelsX(grid->CellLeft()), twipsToPixelsY(grid->CellTop())));
    const int cellHeight = twipsToPixelsY(grid->CellHeight());
    EXPECT_EQ(m_popup->x(), cell.x());
    EXPECT_GE(m_popup->y(), cell.y() + cellHeight);
    EXPECT_LE(m_popup->y(), cell.y() + cellHeight + 2);
    EXPECT_EQ(m_popup->lst1->width(), twipsToPixelsX(grid->CellWidth()));
    tbt *button = m_tbv->CmdEtcControl();
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->mapToGlobal(QPoint(0, 0)).x(), cell.x() + twipsToPixelsX(grid->CellWidth()) + 2);
}

TEST_F(LookupList, ScrollsOneRecordPerRowToBothEnds)
{
    open(twenty, Variant(int32_t(20)));
    ASSERT_EQ(rows(), labels(13, 20));
    // One step down from the last record: the bar goes to its end, the rows stay.
    scrollTo(3);
    EXPECT_EQ(m_popup->vsc->value(), 13);
    EXPECT_EQ(rows(), labels(13, 20));
    scrollTo(12);
    EXPECT_EQ(rows(), labels(12, 19));
    EXPECT_EQ(m_popup->vsc->value(), 12);
    // Further up than there are records: the rows stop at the first record, the bar at 1.
    scrollTo(1);
    EXPECT_EQ(rows(), labels(1, 8));
    EXPECT_EQ(m_popup->vsc->value(), 1);
    scrollTo(2);
    EXPECT_EQ(rows(), labels(2, 9));
    EXPECT_EQ(m_popup->RowKeys().front(), Variant(int32_t(2)));
    // A page further than the end stops with the last record at the bottom.
    scrollTo(13);
    EXPECT_EQ(rows(), labels(13, 20));
    EXPECT_EQ(m_popup->vsc->value(), 13);
    EXPECT_EQ(m_popup->RowKeys().back(), Variant(int32_t(20)));
    EXPECT_TRUE(m_popup->isVisible()) << "scrolling chooses nothing";
}

TEST_F(LookupList, NullDisplayValuesShowAsEmptyRows)
{
    // customers by id: Anna Oslo, Bert Bergen, Cleo without a city, Dora Oslo, Emil Tromsø.
    open(QStringLiteral("SELECT id, city FROM customers ORDER BY id"), Variant(int32_t(3)),
         QStringLiteral("city"));
    EXPECT_EQ(rows(), QStringList({"Oslo", "Bergen", "", "Oslo", "Tromsø"}));
    EXPECT_EQ(m_popup->lst1->currentRow(), 2);
    m_popup->Done();
    open(QStringLiteral("SELECT id, city FROM customers UNION ALL SELECT id + 10, NULL FROM customers "
                        "UNION ALL SELECT 100, 'last' ORDER BY 1"),
         Variant(), QStringLiteral("city"));
    EXPECT_EQ(rows(), QStringList({"Oslo", "Bergen", "", "Oslo", "Tromsø", "", "", ""}));
    scrollTo(4);
    EXPECT_EQ(rows(), QStringList({"Oslo", "Tromsø", "", "", "", "", "", "last"}));
    scrollTo(2);
    EXPECT_EQ(rows(), QStringList({"Bergen", "", "Oslo", "Tromsø", "", "", "", ""}));
}

TEST_F(LookupList, AnArrowKeyChoosesTheRowAndCloses)
{
    m_tbv->Sync(Variant(int32_t(100)), QStringLiteral("order_no"));
    open(QStringLiteral("SELECT id, label FROM big WHERE id <= 3"), Variant(int32_t(2)));
    ASSERT_EQ(m_popup->lst1->currentRow(), 1);
    QTest::keyClick(m_popup->lst1, Qt::Key_Down);
    EXPECT_FALSE(m_popup->isVisible());
    EXPECT_EQ(CLng(m_tbv->ActiveColumn()->Value()), 3);
    EXPECT_TRUE(m_tbv->ActiveColumn()->Dirty());
    m_tbv->UndoEdit();
}

TEST_F(LookupList, KeysAndFocusLossClose)
{
    const struct
    {
        const char *what;
        std::function<void(frmLstPopup *)> act;
    } closers[] = {
        {"Esc", [](frmLstPopup *p) { QTest::keyClick(p->lst1, Qt::Key_Escape); }},
        {"F4", [](frmLstPopup *p) { QTest::keyClick(p->lst1, Qt::Key_F4); }},
        {"Alt+F4", [](frmLstPopup *p) { QTest::keyClick(p->lst1, Qt::Key_F4, Qt::AltModifier); }},
        {"focus elsewhere",
         [this](frmLstPopup *) {
             QApplication::setActiveWindow(m_form);
             m_tbv->GridControl()->setFocus();
         }},
    };
    for (const auto &c : closers) {
        SCOPED_TRACE(c.what);
        open(twenty, Variant(int32_t(4)));
        QApplication::setActiveWindow(m_popup);
        m_popup->lst1->setFocus();
        processEvents();
        ASSERT_TRUE(m_popup->isVisible());
        c.act(m_popup);
        processEvents();
        EXPECT_FALSE(m_popup->isVisible());
        EXPECT_EQ(m_popup->Owner(), nullptr);
        EXPECT_TRUE(customerId().isNull() || CLng(customerId()) != 4) << "closing chooses nothing";
    }

    // A press on the drop-down button first marks the closing: the focus loss it causes leaves the list
    // open for the button's click, which closes it.
    open(twenty, Variant(int32_t(4)));
    QApplication::setActiveWindow(m_popup);
    m_popup->lst1->setFocus();
    processEvents();
    m_popup->SetClosing();
    QApplication::setActiveWindow(m_form);
    m_tbv->GridControl()->setFocus();
    processEvents();
    EXPECT_TRUE(m_popup->isVisible());
    m_popup->Done();
    EXPECT_FALSE(m_popup->isVisible());
}

// Closed by its owner (the table control leaving the cell, or going with its window as the program
// ends), the list runs none of the program's pending work inside its closing: a window being taken down
// around it must not meet that work half gone.
TEST_F(LookupList, ClosedByItsOwnerItRunsNothingPendingOnTheWay)
{
    open(twenty, Variant(int32_t(4)));
    QApplication::setActiveWindow(m_popup);
    m_popup->lst1->setFocus();
    processEvents();
    ASSERT_TRUE(m_popup->lst1->hasFocus());
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    m_popup->Done();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(m_popup->isVisible());
    EXPECT_EQ(m_popup->Owner(), nullptr);
    processEvents();
    EXPECT_TRUE(ran);
}
