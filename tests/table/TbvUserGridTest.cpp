// The table control as a user meets it over a SQLite file: where the cell editor is after a filter,
// after a refused new record and when the grid scrolls by code; what closing its window does to an
// edit; the keys that reach the ends of the records.
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FieldFrame.h"
#include "FlexGrid.h"
#include "KeyCodes.h"
#include "MessageBoxWatcher.h"
#include "Presenter.h"
#include "Screen.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "UserControl.h"
#include "basLocale.h"
#include "frmTxtZoom.h"
#include "tbt.h"
#include "txt.h"
#include "vsc.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <sqlite3.h>

namespace {

class TbvUserGridTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable(200);
        m_tbv->setDisplayAll(true);
    }

    FlexGrid *grid() const { return m_tbv->GridControl(); }
    void open(const QString &from)
    {
        openTable(m_tbv, from);
        waitForFetch(m_tbv);
        focusTable();
    }
    // Under a window manager the activation passes through the manager: it is waited for, so that a
    // late hand-over to another window does not take it away again.
    void focusTable()
    {
        m_form->activateWindow();
        QApplication::setActiveWindow(m_form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form, 5000));
        grid()->setFocus();
        processEvents();
    }
    QPoint cellCentre(int row, int col) const { return TableHarnessBase::cellCentre(m_tbv, row, col); }
    void click(int row, int col) { clickCell(m_tbv, row, col); }
    void key(int keyCode, int shift = 0)
    {
        int16_t k = int16_t(keyCode), s = int16_t(shift);
        m_tbv->HandleKeyDown(k, s);
        processEvents();
    }
    QWidget *editorWidget() const { return m_tbv->CellEditor() ? m_tbv->CellEditor()->widget() : nullptr; }
    // What the user sees of the cell edit: an open edit of a text cell is an editor on the screen
    // over the current record's row; a closed edit leaves no editor drawn and no focus in one.
    void expectEditorWhereItBelongs(bool open)
    {
        QWidget *w = editorWidget();
        EXPECT_EQ(m_tbv->IsCellEditing(), open);
        if (!open) {
            EXPECT_TRUE(!w || !w->isVisible()) << "an editor stays drawn after its edit closed";
            EXPECT_TRUE(!w || !w->isAncestorOf(QApplication::focusWidget()))
                << "the focus is in a hidden editor";
            return;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible()) << "the edit is open and its editor cannot be seen";
        ASSERT_GE(m_tbv->ActiveGridRow(), 1);
        EXPECT_EQ(grid()->Row(), m_tbv->ActiveGridRow());
        const QPoint centre =
            grid()->viewport()->mapTo(w->parentWidget(), cellCentre(m_tbv->ActiveGridRow(), grid()->Col()));
        EXPECT_TRUE(w->geometry().contains(centre.x(), centre.y()))
            << "the editor lies over another row: " << w->geometry().y() << " for " << centre.y();
    }
    int32_t currentId() { return CLng(current(m_tbv, QStringLiteral("id"))); }
};

} // namespace

TEST_F(TbvUserGridTest, AFilteredGridTakesAClickIntoAVisibleEditor)
{
    open(QStringLiteral("big"));
    click(2, 2);
    expectEditorWhereItBelongs(true);
    // The filter dialog's way: the text, then one requery, while the dialog holds the focus.
    QWidget other;
    other.show();
    other.activateWindow();
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 5000));
    processEvents();
    m_tbv->setFilter(QStringLiteral("id > 150"));
    m_tbv->Refresh(tbv::WithRecordSource);
    processEvents();
    other.hide();
    focusTable();
    EXPECT_EQ(grid()->TextMatrix(1, 1), QStringLiteral("151"));
    for (const int row : {1, 3}) {
        SCOPED_TRACE(row);
        click(row, 2);
        expectEditorWhereItBelongs(true);
        EXPECT_EQ(currentId(), 150 + row);
    }
    // What the user types goes into the record shown under the editor, and Down saves it.
    QTest::keyClicks(m_tbv->CellEditorField()->textBox(), QStringLiteral("x"));
    key(vk::Down);
    EXPECT_EQ(fileColumn("SELECT label FROM big WHERE id = 153"), QStringList{QStringLiteral("x")});
    expectEditorWhereItBelongs(true);
    EXPECT_EQ(currentId(), 154);
}

TEST_F(TbvUserGridTest, ARefusedNewRecordLeavesTheEditorOnTheRecordThatStaysCurrent)
{
    // customers.name is NOT NULL: a new record without it is refused when the user leaves it.
    open(QStringLiteral("customers"));
    ErrorDialogWatcher watcher;
    key(vk::End, vbCtrlMask);
    const int last = m_tbv->ActiveGridRow();
    key(vk::Down);
    processEvents();
    QTest::keyClicks(m_tbv->CellEditorField() ? m_tbv->CellEditorField()->textBox() : grid(),
                     QStringLiteral("7"));
    key(vk::Up);
    QTest::qWait(50);
    processEvents();
    // Whatever the refusal left current, an open edit is seen over its row and a closed one is gone.
    expectEditorWhereItBelongs(m_tbv->IsCellEditing());
    click(last, 2);
    expectEditorWhereItBelongs(true);
}

TEST_F(TbvUserGridTest, TheEditorFollowsItsRecordWhenTheGridScrollsByCode)
{
    open(QStringLiteral("big"));
    click(3, 2);
    expectEditorWhereItBelongs(true);
    ASSERT_EQ(currentId(), 3);
    const struct
    {
        const char *how;
        int32_t top; // the scroller's value
        bool inView; // record 3 is still in the window
    } cases[] = {
        {"down by one", 2, true},
        {"down by two", 3, true},
        {"a page away", 60, false},
        {"back to the top", 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        m_tbv->RecordScroller()->setValue(c.top);
        processEvents();
        EXPECT_EQ(currentId(), 3) << "scrolling moves the window, not the record";
        if (c.inView) {
            EXPECT_EQ(m_tbv->ActiveGridRow(), 3 - c.top + 1);
            if (m_tbv->IsCellEditing())
                expectEditorWhereItBelongs(true);
        } else {
            EXPECT_EQ(m_tbv->ActiveGridRow(), -1);
            expectEditorWhereItBelongs(false);
        }
    }
    // Typing after the scroll still reaches record 3 only.
    click(m_tbv->ActiveGridRow(), 2);
    expectEditorWhereItBelongs(true);
    QTest::keyClicks(m_tbv->CellEditorField()->textBox(), QStringLiteral("three"));
    key(vk::Down);
    EXPECT_EQ(fileColumn("SELECT label FROM big WHERE id IN (3, 4) ORDER BY id"),
              (QStringList{QStringLiteral("three"), QStringLiteral("row 4")}));
}

TEST_F(TbvUserGridTest, TheFormViewShowsNoGhostOfTheCellEditor)
{
    open(QStringLiteral("big"));
    click(2, 2);
    expectEditorWhereItBelongs(true);
    m_tbv->ApplyView(tbv::FormView);
    processEvents();
    expectEditorWhereItBelongs(false);
    m_tbv->RecordScroller()->setValue(5);
    processEvents();
    expectEditorWhereItBelongs(false);
    m_tbv->ApplyView(tbv::GridView);
    processEvents();
    if (m_tbv->IsCellEditing())
        expectEditorWhereItBelongs(true);
}

TEST_F(TbvUserGridTest, ClosingWithAnOpenEditSavesItOrKeepsTheWindow)
{
    // An emptied name is an edit the engine refuses.
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE pets (id INTEGER PRIMARY KEY, name TEXT NOT NULL CHECK (name <> ''))"));
    m_cnn->Execute(QStringLiteral("INSERT INTO pets VALUES (1, 'Anna'), (2, 'Rex')"));
    const struct
    {
        const char *typed;
        bool closes;
        const char *inFile;
    } cases[] = {
        {"Anne", true, "Anne"},
        {"", false, "Anne"},
    };
    open(QStringLiteral("pets"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ErrorDialogWatcher watcher;
        click(1, 2);
        // The first case's close left the cell without its edit.
        if (!m_tbv->CellEditorVisible())
            m_tbv->SetCellEditorActive(true);
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        QWidget *box = m_tbv->CellEditorField()->textBox();
        m_tbv->CellEditorField()->setSelStart(0);
        m_tbv->CellEditorField()->setSelLength(32767);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromUtf8(c.typed));
        processEvents();
        EXPECT_EQ(m_tbv->SaveBeforeClose(), c.closes);
        QTest::qWait(30);
        EXPECT_EQ(fileColumn("SELECT name FROM pets WHERE id = 1"), QStringList{QString::fromUtf8(c.inFile)});
        EXPECT_EQ(watcher.count(), c.closes ? 0 : 1) << "a refused save is shown";
        EXPECT_EQ(m_tbv->Dirty(), !c.closes) << "a refused save keeps the user's edit";
        if (!c.closes) {
            bool undo = false;
            m_tbv->DeleteOrUndo(undo);
            processEvents();
        }
    }
}

TEST_F(TbvUserGridTest, CtrlEndAndCtrlHomeMakeTheLastAndFirstRecordCurrent)
{
    const struct
    {
        const char *table;
        int32_t last;
    } tables[] = {{"big", 200}, {"customers", 5}};
    for (const auto &t : tables) {
        SCOPED_TRACE(t.table);
        open(QString::fromLatin1(t.table));
        for (const int from : {1, 3}) {
            click(from, 2);
            key(vk::End, vbCtrlMask);
            EXPECT_EQ(currentId(), t.last);
            ASSERT_GE(m_tbv->ActiveGridRow(), 1);
            EXPECT_EQ(grid()->TextMatrix(m_tbv->ActiveGridRow(), 1), QString::number(t.last));
            expectEditorWhereItBelongs(true);
            key(vk::Home, vbCtrlMask);
            EXPECT_EQ(currentId(), 1);
            EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
        }
    }
}

TEST_F(TbvUserGridTest, AReadOnlySourceOffersNoEditsAndStillMovesBetweenColumns)
{
    open(QStringLiteral("oslo"));
    Toolbar *bar = m_tbv->ToolbarControl();
    EXPECT_FALSE(bar->button(QStringLiteral("New"))->Enabled());
    EXPECT_FALSE(bar->button(QStringLiteral("Delete"))->Enabled());
    click(1, 2);
    click(1, 1);
    const int first = grid()->Col();
    // The keys as the user presses them, to whatever holds the focus.
    const auto press = [](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        processEvents();
    };
    press(Qt::Key_Right);
    EXPECT_EQ(grid()->Col(), first + 1) << "Right moves to the next column";
    press(Qt::Key_Home);
    EXPECT_EQ(grid()->Col(), 1);
    press(Qt::Key_End);
    EXPECT_EQ(grid()->Col(), grid()->Cols() - 1) << "End moves to the last column";
    press(Qt::Key_Left);
    EXPECT_EQ(grid()->Col(), grid()->Cols() - 2);
    // Typing is refused with a word, once, not ignored.
    ASSERT_TRUE(m_tbv->CellEditorVisible());
    QTest::keyClicks(m_tbv->CellEditorField()->textBox(), QStringLiteral("a"));
    processEvents();
    EXPECT_TRUE(QToolTip::isVisible()) << "typing into a read-only source says why it is refused";
    EXPECT_FALSE(QToolTip::text().isEmpty());
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    QTest::keyClicks(m_tbv->CellEditorField()->textBox(), QStringLiteral("bc"));
    processEvents();
    EXPECT_FALSE(QToolTip::isVisible()) << "the refusal is said once";
}

TEST_F(TbvUserGridTest, FormViewLabelsShowTheirWholeCaptions)
{
    open(QStringLiteral("orders"));
    m_tbv->ApplyView(tbv::FormView);
    processEvents();
    int checked = 0;
    for (const std::shared_ptr<Column> &c : m_tbv->Columns()->items()) {
        Extender *bound = c->BoundControl();
        auto *field = bound ? qobject_cast<FieldFrame *>(bound->object()) : nullptr;
        if (!field || !field->label())
            continue;
        SCOPED_TRACE(c->Caption().toStdString());
        QLabel *label = field->label();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        ++checked;
    }
    // customer_id is the widest caption, the one that was cut.
    EXPECT_GE(checked, 3);
}

// Not a check: pictures of the grid and the form view for a person to look at, written only where
// SONDREL_SCREENSHOTS names a folder.
TEST_F(TbvUserGridTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("SONDREL_SCREENSHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "SONDREL_SCREENSHOTS names no folder";
    m_form->resize(900, 600);
    UserControl::extenderOf(m_tbv)->Move(0, 0, pixelsToTwipsX(880), pixelsToTwipsY(580));
    open(QStringLiteral("orders"));
    click(2, 2);
    for (const int view : {tbv::GridView, tbv::FormView}) {
        m_tbv->ApplyView(view);
        processEvents();
        QTest::qWait(100);
        const QString path = folder + (view == tbv::GridView ? "/grid.png" : "/form.png");
        EXPECT_TRUE(m_form->grab().save(path)) << path.toStdString();
    }
}

TEST_F(TbvUserGridTest, CheckBoxCellsShowThePlatformsCheckBoxes)
{
    open(QStringLiteral("orders"));
    // orders.shipped: 1, 0, NULL for the first three orders.
    const auto drawn = [this](QStyle::State state) {
        QStyle *style = m_tbv->style();
        QStyleOptionButton option;
        option.initFrom(m_tbv);
        option.rect = QRect(0, 0, style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_tbv),
                            style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, m_tbv));
        option.state = QStyle::State_Enabled | state;
        QPixmap pixmap(option.rect.size());
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, m_tbv);
        painter.end();
        return pixmap.toImage();
    };
    const int col = grid()->Cols() - 1;
    const struct
    {
        int row;
        QStyle::State state;
    } cases[] = {{1, QStyle::State_On}, {2, QStyle::State_Off}, {3, QStyle::State_NoChange}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        grid()->blockSignals(true);
        const int r = grid()->Row(), k = grid()->Col();
        grid()->setRow(c.row);
        grid()->setCol(col);
        const QImage shown = grid()->CellPicture().toImage();
        grid()->setRow(r);
        grid()->setCol(k);
        grid()->blockSignals(false);
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  drawn(c.state).convertToFormat(QImage::Format_ARGB32));
        EXPECT_TRUE(grid()->TextMatrix(c.row, col).isEmpty()) << "no text is drawn for a check box";
    }
}

TEST_F(TbvUserGridTest, TheScrollArrowsAndTheWheelMoveThroughTheRecords)
{
    open(QStringLiteral("big"));
    QScrollBar *bar = m_tbv->RecordScroller()->VScroll1;
    const QPoint up(bar->width() / 2, 2), down(bar->width() / 2, bar->height() - 3);
    // A turn of the wheel goes to the widget under the pointer and on to its parents until one takes it,
    // as the desktop's wheel events do.
    auto wheel = [this](QWidget *over, int steps) {
        const QPoint global = over->mapToGlobal(QPoint(over->width() / 2, over->height() / 2));
        for (QWidget *w = over; w; w = w->parentWidget()) {
            QWheelEvent e(w->mapFromGlobal(global), global, QPoint(), QPoint(0, -120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            if (QApplication::sendEvent(w, &e) && e.isAccepted())
                break;
        }
        processEvents();
    };
    // Grid view: the wheel over the cells moves the rows shown, the current record stays.
    const QString top = grid()->TextMatrix(1, 1);
    wheel(grid()->viewport(), 1);
    EXPECT_NE(grid()->TextMatrix(1, 1), top) << "the wheel over the grid scrolls it";
    EXPECT_EQ(currentId(), 1);
    wheel(grid()->viewport(), -1);
    EXPECT_EQ(grid()->TextMatrix(1, 1), top);

    // Form view: each arrow and each wheel step is one record.
    m_tbv->ApplyView(tbv::FormView);
    processEvents();
    // The wheel turned over the form's background, where the user sees the fields.
    auto formCanvas = [this] {
        QWidget *under = m_tbv->childAt(m_tbv->width() / 3, m_tbv->height() - 20);
        return under ? under : m_tbv;
    };
    ASSERT_EQ(currentId(), 1);
    struct Step
    {
        const char *what;
        std::function<void()> act;
        int32_t id;
    } steps[] = {
        {"down arrow", [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, down); }, 2},
        {"down arrow again", [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, down); }, 3},
        {"up arrow", [&] { QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, up); }, 2},
        {"wheel down", [&] { wheel(formCanvas(), 1); }, 3},
        {"wheel up", [&] { wheel(formCanvas(), -1); }, 2},
    };
    for (const Step &s : steps) {
        s.act();
        processEvents();
        EXPECT_EQ(currentId(), s.id) << s.what;
        EXPECT_EQ(m_tbv->RecordScroller()->Value(), s.id) << s.what;
    }
}

TEST_F(TbvUserGridTest, ADeleteMarkSaysWhatTheNextKeyDoes)
{
    open(QStringLiteral("big"));
    click(3, 2);
    const int32_t marked = currentId();
    key(vk::OemMinus, vbCtrlMask);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000))
        << "the mark comes without a word";
    EXPECT_EQ(QToolTip::text(), basLocale::LoadLocaleString(2721));
    // Esc keeps the record and the hint goes with the mark.
    key(vk::Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
    const QByteArray stillThere =
        QStringLiteral("SELECT count(*) FROM big WHERE id = %1").arg(marked).toUtf8();
    EXPECT_EQ(fileColumn(stillThere.constData()), QStringList{QStringLiteral("1")});
}

TEST_F(TbvUserGridTest, ALongTextOffersTheZoomBoxByButtonAndByKey)
{
    m_cnn->Execute(QStringLiteral("UPDATE big SET label = '%1' WHERE id = 2")
                       .arg(QStringLiteral("a text far too long for its cell ").repeated(4)));
    open(QStringLiteral("big"));
    const int last = grid()->Cols() - 1;
    click(2, last);
    ASSERT_EQ(currentId(), 2);
    tbt *zoom = m_tbv->ZoomButtonControl();
    ASSERT_TRUE(zoom->isVisible()) << "no zoom button beside a text that does not fit";
    // The button lies inside the control, where the user can click it.
    const QRect inTable(zoom->mapTo(m_tbv, QPoint(0, 0)), zoom->size());
    EXPECT_TRUE(m_tbv->rect().contains(inTable)) << "the zoom button lies outside the control";
    const auto zoomBoxShown = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmTxtZoom *>(w) && w->isVisible())
                return true;
        return false;
    };
    for (const auto &[keyCode, shift] :
         {std::pair{int(vk::F4), 0}, std::pair{int(vk::Down), int(vbAltMask)}}) {
        SCOPED_TRACE(keyCode);
        key(keyCode, shift);
        EXPECT_TRUE(zoomBoxShown()) << "the key opens no zoom box";
        m_tbv->ZoomButtonClick();
        processEvents();
        EXPECT_FALSE(zoomBoxShown());
    }
}

TEST_F(TbvUserGridTest, TheToolbarShowsTheIconThemesPictures)
{
    open(QStringLiteral("customers"));
    const std::pair<const char *, const char *> buttons[] = {
        {"Form", "document-properties"},
        {"Grid", "x-office-spreadsheet"},
        {"New", "list-add"},
        {"Delete", "list-remove"},
        {"Undo", "edit-undo"},
        {"Filter", "view-sort-ascending"},
        {"Find", "edit-find"},
        {"Refresh", "view-refresh"},
    };
    for (const auto &[key, name] : buttons) {
        SCOPED_TRACE(key);
        ToolbarButton *button = m_tbv->ToolbarControl()->button(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr);
        // The library carries the picture for a desktop whose theme has none.
        const QString carried = QStringLiteral(":/tbv-icons/16/%1.png").arg(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::exists(carried));
        const QImage expected =
            QIcon::fromTheme(QString::fromLatin1(name), QIcon(carried)).pixmap(16, 16).toImage();
        EXPECT_EQ(button->action()->icon().pixmap(16, 16).toImage().convertToFormat(expected.format()),
                  expected);
        EXPECT_FALSE(button->ToolTipText().isEmpty());
    }
}

TEST_F(TbvUserGridTest, ColumnsMadeForTheFieldsAreSizedFromTheirContent)
{
    m_cnn->Execute(QStringLiteral("UPDATE big SET label = '%1' WHERE id = 2")
                       .arg(QStringLiteral("a text far too long for any column ").repeated(6)));
    for (const char *table : {"customers", "orders", "big"}) {
        SCOPED_TRACE(table);
        open(QString::fromLatin1(table));
        const QFontMetrics metrics(grid()->font());
        for (int col = 1; col < grid()->Cols(); ++col) {
            const int width = twipsToPixelsX(grid()->ColWidth(col));
            EXPECT_LE(width, grid()->viewport()->width() / 2) << "a long text takes no more than its share";
            for (int row = 0; row < grid()->Rows(); ++row) {
                const QString text = grid()->TextMatrix(row, col);
                if (text.size() < 40) {
                    EXPECT_LT(metrics.horizontalAdvance(text), width) << "cut: " << text.toStdString();
                }
            }
        }
    }
    // The user's width stays through the next fills.
    m_tbv->Columns()->Item(Variant(int32_t(2)))->setWidth(3000);
    m_tbv->RecordScroller()->setValue(50);
    processEvents();
    EXPECT_NEAR(grid()->ColWidth(m_tbv->Columns()->Item(Variant(int32_t(2)))->Index()), 3000, 30);
}

TEST_F(TbvUserGridTest, AShownControlLeftAloneDrawsNothing)
{
    // As the table window holds it: kept at the window's edges.
    m_tbv->setAutoResize(tbv::BothAxes);
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    processEvents();
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    m_tbv->installEventFilter(&count);
    QTest::qWait(300);
    EXPECT_EQ(count.paints, 0);
}

// A source that does not open leaves no recordset behind; the rows of the source before must go with it,
// or a click on one, a key or a toolbar button would move to a record of a recordset that is gone.
TEST_F(TbvUserGridTest, ASourceThatDoesNotOpenLeavesNoRowsToClick)
{
    ErrorDialogWatcher errors;
    open(QStringLiteral("big"));
    click(3, 2);
    ASSERT_TRUE(m_tbv->IsCellEditing());
    m_tbv->setSqlFrom(QStringLiteral("no_such_table"));
    EXPECT_EQ(errorOf([&] { m_tbv->Refresh(); }), int(0x80040209u));
    ASSERT_EQ(m_tbv->Recordset(), nullptr);
    EXPECT_EQ(grid()->Rows(), grid()->FixedRows()) << "rows of the recordset that is gone are still shown";
    expectEditorWhereItBelongs(false);

    const struct
    {
        const char *step;
        std::function<void()> act;
    } steps[] = {
        {"a click on a cell", [&] { click(2, 2); }},
        {"a click on the record marker", [&] { click(3, 0); }},
        {"the form view", [&] { m_tbv->ApplyView(tbv::FormView); }},
        {"a click in the form view's grid", [&] { click(1, 1); }},
        {"the grid view", [&] { m_tbv->ApplyView(tbv::GridView); }},
        {"Down", [&] { key(vk::Down); }},
        {"Ctrl+End", [&] { key(vk::End, vbCtrlMask); }},
        {"Ctrl+Plus", [&] { key(vk::Add, vbCtrlMask); }},
        {"Ctrl+Minus", [&] { key(vk::Subtract, vbCtrlMask); }},
        {"Escape", [&] { key(vk::Escape); }},
        {"the scroller", [&] { m_tbv->RecordScroller()->setValue(3); }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        processEvents();
        EXPECT_EQ(m_tbv->ActiveGridRow(), -1);
        EXPECT_FALSE(m_tbv->IsCellEditing());
    }
    // The right source opens again and is edited as before.
    m_tbv->setSqlFrom(QStringLiteral("big"));
    m_tbv->Refresh();
    waitForFetch(m_tbv);
    focusTable();
    click(2, 2);
    expectEditorWhereItBelongs(true);
    EXPECT_EQ(currentId(), 2);
}

// Keys, clicks, views and sources that open or do not, in a seeded random order, as a restless user
// gives them: the control never works on a recordset it does not hold, and its grid keeps to its rows.
TEST_F(TbvUserGridTest, ARestlessUserNeverReachesARecordsetThatIsGone)
{
    ErrorDialogWatcher errors;
    ScopedScriptedPresenter presenter;
    open(QStringLiteral("big"));
    Toolbar *bar = m_tbv->ToolbarControl();
    const auto press = [&](const char *button) {
        if (ToolbarButton *b = bar->button(QString::fromLatin1(button)); b && b->Enabled())
            b->action()->trigger();
    };
    const std::vector<std::pair<const char *, std::function<void(uint32_t)>>> actions = {
        {"click a cell",
         [&](uint32_t r) {
             if (grid()->isVisible() && grid()->Rows() > 1)
                 click(1 + int(r % uint32_t(grid()->Rows() - 1)), int((r >> 8) % uint32_t(grid()->Cols())));
         }},
        {"key",
         [&](uint32_t r) {
             static const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
                 {Qt::Key_Down, {}},
                 {Qt::Key_Up, {}},
                 {Qt::Key_PageDown, {}},
                 {Qt::Key_PageUp, {}},
                 {Qt::Key_Home, Qt::ControlModifier},
                 {Qt::Key_End, Qt::ControlModifier},
                 {Qt::Key_Tab, {}},
                 {Qt::Key_Escape, {}},
                 {Qt::Key_Plus, Qt::ControlModifier},
                 {Qt::Key_Minus, Qt::ControlModifier}};
             const auto &k = keys[r % std::size(keys)];
             if (QWidget *w = QApplication::focusWidget())
                 QTest::keyClick(w, k.first, k.second);
         }},
        {"type",
         [&](uint32_t) {
             if (QWidget *w = QApplication::focusWidget())
                 QTest::keyClicks(w, QStringLiteral("7x"));
         }},
        {"toolbar",
         [&](uint32_t r) {
             static const char *buttons[] = {"Form", "Grid", "New", "Delete", "Undo"};
             press(buttons[r % std::size(buttons)]);
         }},
        {"scroller",
         [&](uint32_t r) {
             m_tbv->RecordScroller()->setValue(
                 1 + int(r % uint32_t(std::max(1, m_tbv->RecordScroller()->Max()))));
         }},
        {"a source that does not open",
         [&](uint32_t) {
             m_tbv->setSqlFrom(QStringLiteral("no_such_table"));
             goPastAndClear("the refusal is what this step tries", [&] { m_tbv->Refresh(); });
         }},
        {"the source again",
         [&](uint32_t) {
             m_tbv->setSqlFrom(QStringLiteral("big"));
             goPastAndClear("a refusal of the record left is shown by the control",
                            [&] { m_tbv->Refresh(); });
             waitForFetch(m_tbv);
         }},
    };
    uint32_t seed = 20240531;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (int step = 0; step < 1500; ++step) {
        const uint32_t r = next();
        const auto &a = actions[(r >> 24) % actions.size()];
        SCOPED_TRACE(std::to_string(step) + ": " + a.first);
        a.second(next());
        processEvents();
        ASSERT_LT(m_tbv->ActiveGridRow(), std::max(grid()->Rows(), 1));
        if (!m_tbv->Recordset()) {
            ASSERT_EQ(grid()->Rows(), grid()->FixedRows()) << "rows of a recordset that is gone";
        }
    }
}

// The control closing (its window closed) with an entry in the cell that does not read drops the entry:
// nothing asks about it beyond the refusals of the attempts to leave, and nothing of it reaches the file.
TEST_F(TbvUserGridTest, AWindowClosedOverAnEntryThatDoesNotReadAsksNothing)
{
    ErrorDialogWatcher errors;
    open(QStringLiteral("customers"));
    click(2, m_tbv->Columns()->Item(Variant("balance"))->Index());
    ASSERT_TRUE(m_tbv->CellEditorVisible());
    QTest::keyClicks(m_tbv->CellEditorField()->textBox(), QStringLiteral("x7"));
    MessageBoxWatcher boxes(QMessageBox::No);
    // Refused twice already, each attempt told once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        processEvents();
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        EXPECT_EQ(currentId(), 2);
    }
    ASSERT_EQ(boxes.shown(), 2) << boxes.texts.join(u'\n').toStdString();
    delete m_form.data();
    processEvents();
    EXPECT_EQ(boxes.shown(), 2) << boxes.texts.join(u'\n').toStdString();
    EXPECT_EQ(fileColumn("SELECT balance FROM customers WHERE id = 2"), QStringList{QStringLiteral("0")});
}

// Values further down than the first screen that are wider than it showed: the columns the control sized
// grow to them as the user scrolls, so a number is shown whole rather than as "#" marks; a width the host
// or the user gave stays.
TEST_F(TbvUserGridTest, ColumnsTheControlSizedGrowToTheValuesShownLater)
{
    m_cnn->Execute(
        QStringLiteral("CREATE TABLE amounts (id INTEGER PRIMARY KEY, amount NUMERIC(14,2), note TEXT)"));
    m_cnn->Execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80) "
                       "INSERT INTO amounts SELECT i, CASE WHEN i < 50 THEN i ELSE 98765432.25 * i END, "
                       "CASE WHEN i < 50 THEN 'x' ELSE 'a longer note of row ' || i END FROM n"));
    open(QStringLiteral("amounts"));
    const QFontMetrics metrics(grid()->font());
    const auto cut = [&](const char *name) {
        const int col = m_tbv->Columns()->Item(Variant(QString::fromLatin1(name)))->Index();
        QStringList cut;
        for (int row = grid()->FixedRows(); row < grid()->Rows(); ++row)
            if (metrics.horizontalAdvance(grid()->TextMatrix(row, col)) >=
                twipsToPixelsX(grid()->ColWidth(col)))
                cut << grid()->TextMatrix(row, col);
        return cut;
    };
    ASSERT_TRUE(cut("amount").isEmpty());
    const double noteWidth = 2500;
    m_tbv->Columns()->Item(Variant("note"))->setWidth(int32_t(noteWidth));
    for (const int top : {40, 60, 70}) {
        SCOPED_TRACE(top);
        m_tbv->RecordScroller()->setValue(top);
        processEvents();
        ASSERT_NE(grid()->TextMatrix(1, 1), QStringLiteral("1"));
        EXPECT_TRUE(cut("amount").isEmpty()) << cut("amount").join(u' ').toStdString();
        EXPECT_NEAR(grid()->ColWidth(m_tbv->Columns()->Item(Variant("note"))->Index()), noteWidth, 30);
    }
}

// The cell editor is a control on the host's form: a host that shows every control it holds shows the
// editor too, with no edit open. The next thing the control does with its edit hides it again, in the
// grid and in the form view, instead of leaving it drawn over them with a value of no record.
TEST_F(TbvUserGridTest, AnEditorShownWithoutAnEditIsHiddenAgain)
{
    open(QStringLiteral("big"));
    click(2, 2);
    ASSERT_NE(editorWidget(), nullptr);
    const struct
    {
        const char *then;
        std::function<void()> act;
    } cases[] = {
        {"the form view", [&] { m_tbv->ApplyView(tbv::FormView); }},
        {"a record moved to in the form view", [&] { m_tbv->RecordScroller()->setValue(7); }},
        {"the grid view", [&] { m_tbv->ApplyView(tbv::GridView); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.then);
        m_tbv->SetCellEditorActive(false);
        for (Extender *e : Controls::of(m_form).items())
            e->setVisible(true);
        c.act();
        processEvents();
        if (m_tbv->IsCellEditing())
            expectEditorWhereItBelongs(true);
        else
            expectEditorWhereItBelongs(false);
    }
}
