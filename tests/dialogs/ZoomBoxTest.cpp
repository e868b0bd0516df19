// The zoom box over a cell of a table control on a SQLite file: opening writes nothing, each change is
// written at once, the keys and the focus loss that close it, and the design size at every opening.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "DialogHarness.h"
#include "FlexGrid.h"
#include "Screen.h"
#include "frmTxtZoom.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Every test starts from the same state: the customers table open in m_tbv, record 3 current, city
// the active column, and a box made but not yet opened. The tests open it with open() and then
// compare what the box shows with what the column holds, so both ends of the link are checked
// without a save to the file.
class ZoomBox : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        openOn(QStringLiteral("customers"), QStringLiteral("id"));
        m_tbv->Sync(Variant(int32_t(3)), QStringLiteral("id")); // Cleo, no city
        // Init is given the control and a value but no column, so the active column has to be set
        // before the box opens.
        m_tbv->setActiveColumn(city());
        m_zoom = new frmTxtZoom;
        m_forms.emplace_back(m_zoom);
    }
    void TearDown() override
    {
        // m_zoom stays null until the last lines of SetUp. Done comes before the base TearDown,
        // while the control the box was opened on still exists.
        if (m_zoom)
            m_zoom->Done();
        DialogTest::TearDown();
    }
    Column *city() { return m_tbv->Columns()->Item(Variant("city")); }
    void open(const Variant &value)
    {
        m_zoom->Init(m_tbv, value);
        // A widget gets the real keyboard focus only in an active window, so activation comes
        // before setFocus. The events processed afterwards let showing and focus changes take
        // effect before a test looks.
        QApplication::setActiveWindow(m_zoom);
        m_zoom->txt1->setFocus();
        processEvents();
    }

    frmTxtZoom *m_zoom = nullptr;
};

} // namespace

TEST_F(ZoomBox, OpeningWritesNothingAndTypingWritesAtOnce)
{
    open(Variant::null());
    EXPECT_TRUE(m_zoom->isVisible());
    EXPECT_EQ(m_zoom->Caption(), "Text Zoom");
    EXPECT_EQ(m_zoom->txt1->toPlainText(), "");
    // Filling the box sets its text too. If that counted as typing, the Null would turn into an
    // empty string just by being looked at.
    EXPECT_FALSE(city()->Dirty()) << "a Null looked at stays Null";
    EXPECT_TRUE(city()->Value().isNull());

    QTest::keyClicks(m_zoom->txt1, QStringLiteral("Mo"));
    EXPECT_TRUE(city()->Dirty());
    EXPECT_EQ(city()->DisplayValue(), Variant(QStringLiteral("Mo")));
    QTest::keyClick(m_zoom->txt1, Qt::Key_Escape);
    EXPECT_FALSE(m_zoom->isVisible());
    EXPECT_EQ(city()->DisplayValue(), Variant(QStringLiteral("Mo"))) << "Esc does not undo";
    // The typed text is still a pending edit of the record, since closing the box neither saved
    // nor dropped it.
    m_tbv->UndoEdit();
}

TEST_F(ZoomBox, OpensBelowTheCellWithTheCaretAtTheEnd)
{
    const QString longText(40000, QLatin1Char('x'));
    const struct
    {
        QString text;
        // The caret is expected at the end of the text, where the line break counts as one
        // character: 4 + 1 + 7 = 12. For the 40000 characters it stops at 32767, the largest
        // signed 16-bit number.
        int caret;
    } cases[] = {{QStringLiteral("Oslo\nharbour"), 12}, {longText, 32767}};
    for (const auto &c : cases) {
        open(Variant(c.text));
        EXPECT_EQ(m_zoom->txt1->textCursor().position(), c.caret);
        FlexGrid *grid = m_tbv->GridControl();
        // The grid gives the cell's place in twips relative to itself, while the box is a window
        // of its own, so the place is turned into pixels and then into screen coordinates.
        const QPoint cell =
            grid->mapToGlobal(QPoint(twipsToPixelsX(grid->CellLeft()), twipsToPixelsY(grid->CellTop())));
        EXPECT_EQ(m_zoom->x(), cell.x());
        EXPECT_GE(m_zoom->y(), cell.y() + twipsToPixelsY(grid->CellHeight()));
        m_zoom->Done();
    }
    EXPECT_FALSE(city()->Dirty());
}

TEST_F(ZoomBox, EveryOpeningStartsAtTheDesignSize)
{
    open(Variant(QStringLiteral("a")));
    const QSize design = m_zoom->size();
    EXPECT_EQ(design,
              QSize(twipsToPixelsX(frmTxtZoom::designWidth), twipsToPixelsY(frmTxtZoom::designHeight)));
    // Doubling the size makes it differ from the design size, so the last check fails if an
    // opening keeps the size the user left.
    m_zoom->resize(design * 2);
    processEvents();
    EXPECT_EQ(m_zoom->txt1->size(), m_zoom->centralWidget()->size()) << "the text fills the box";
    QTest::keyClick(m_zoom->txt1, Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_FALSE(m_zoom->isVisible());
    open(Variant(QStringLiteral("a")));
    EXPECT_EQ(m_zoom->size(), design);
}

TEST_F(ZoomBox, LosingTheFocusClosesUnlessTheButtonClosesIt)
{
    // The first pass expects the focus loss to hide the box. In the second, SetClosing comes first
    // and the box must stay visible, leaving the closing to the button. The owner is given up in
    // both.
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "zoom button pressed" : "focus elsewhere");
        open(Variant(QStringLiteral("Oslo")));
        ASSERT_TRUE(m_zoom->txt1->hasFocus());
        if (closing)
            m_zoom->SetClosing();
        QApplication::setActiveWindow(m_form);
        m_tbv->GridControl()->setFocus();
        processEvents();
        EXPECT_EQ(m_zoom->isVisible(), closing);
        EXPECT_EQ(m_zoom->Owner(), nullptr);
        // Closes the box the second pass left open.
        m_zoom->Done();
    }
}
