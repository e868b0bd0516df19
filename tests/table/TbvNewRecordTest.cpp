// New records on every engine: a new record is written only once the user gave it a value and leaves it,
// wherever its row lies; it starts empty whatever the field controls showed before.
#include "Column.h"
#include "Columns.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Presenter.h"
#include "TableHarness.h"
#include "TestEngines.h"
#include "Toolbar.h"
#include "txt.h"
#include "vsc.h"

#include <QApplication>
#include <QTest>

namespace {

class TbvNewRecordTest : public EngineFixture, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpHarness();
        const Engine &e = GetParam();
        if (e.server)
            run(EngineFixture::m_cnn, QStringLiteral("DROP TABLE IF EXISTS many"));
        // More rows than the grid shows, every field but the key nullable.
        run(EngineFixture::m_cnn,
            QStringLiteral("CREATE TABLE many (id %1, label %2, amount INTEGER)").arg(e.autoKey, e.textType));
        QStringList rows;
        for (int i = 1; i <= 40; ++i)
            rows << QStringLiteral("('row %1', %1)").arg(i);
        run(EngineFixture::m_cnn,
            QStringLiteral("INSERT INTO many (label, amount) VALUES %1").arg(rows.join(QLatin1String(", "))));
        errors = std::make_unique<ErrorDialogWatcher>();
        m_form = newForm();
        m_tbv = addTable(m_form);
        m_tbv->setDisplayAll(true);
        m_tbv->setConnection(EngineFixture::m_cnn);
        m_tbv->setSqlFrom(QStringLiteral("many"));
        m_tbv->setSqlOrderBy(QStringLiteral("1"));
        m_tbv->Refresh();
        waitForFetch(m_tbv);
        focusTable();
    }
    void TearDown() override
    {
        EXPECT_EQ(errors->count(), 0) << errors->descriptions.join(u'\n').toStdString();
        errors.reset();
        tearDownHarness();
        EngineFixture::TearDown();
    }
    void focusTable()
    {
        QApplication::setActiveWindow(m_form);
        m_tbv->GridControl()->setFocus();
        processEvents();
    }
    Column *col(const char *name) { return m_tbv->Columns()->Item(Variant(QString::fromLatin1(name))); }
    void click(const char *button)
    {
        m_tbv->ToolbarControl()->button(QString::fromLatin1(button))->action()->trigger();
        processEvents();
    }
    void typeInCell(const char *column, const QString &text)
    {
        m_tbv->FocusColumn(QString(), col(column)->Index());
        m_tbv->SetCellEditorActive(true);
        ASSERT_TRUE(m_tbv->CellEditorVisible());
        auto *box = qobject_cast<QLineEdit *>(m_tbv->CellEditorField()->textBox());
        box->selectAll();
        QTest::keyClicks(box, text);
        processEvents();
    }
    int serverCount() { return CLng(scalar(QStringLiteral("SELECT COUNT(*) FROM many"))); }
    QString serverRow(const char *label)
    {
        const auto text = [&](const char *column) {
            const Variant v = scalar(QStringLiteral("SELECT %1 FROM many WHERE label = '%2'")
                                         .arg(QString::fromLatin1(column), QString::fromLatin1(label)));
            return v.isNull() ? QStringLiteral("<null>") : CStr(v);
        };
        return text("label") + u'|' + text("amount");
    }

    std::unique_ptr<ErrorDialogWatcher> errors;
    ScopedScriptedPresenter presenter;
};

} // namespace

TEST_P(TbvNewRecordTest, ANewRecordIsWrittenOnlyOnceTheUserGaveItAValue)
{
    const struct
    {
        const char *how;
        const char *view;
        std::function<void()> start;
    } cases[] = {
        {"toolbar New", "Grid", [this] { click("New"); }},
        {"Ctrl+Plus", "Grid",
         [this] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier); }},
        {"toolbar New", "Form", [this] { click("New"); }},
        {"the scroller's end", "Form",
         [this] { m_tbv->RecordScroller()->setValue(m_tbv->RecordScroller()->Max()); }},
    };
    int expected = serverCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " in " + c.view + " view");
        focusTable();
        click(c.view);
        if (m_tbv->View() == tbv::GridView)
            m_tbv->MoveToGridRow(1);
        else
            m_tbv->RecordScroller()->setValue(1);
        processEvents();
        c.start();
        processEvents();
        // A new record, and nothing written for it yet.
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
        EXPECT_EQ(serverCount(), expected);
        EXPECT_FALSE(m_tbv->Dirty());
        // Left without a value: it is dropped.
        m_tbv->setDirty(false);
        EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditNone);
        EXPECT_EQ(serverCount(), expected);
    }
    // Given a value and left, it is written, once.
    click("Grid");
    focusTable();
    click("New");
    typeInCell("label", QStringLiteral("typed"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    processEvents();
    EXPECT_EQ(serverCount(), ++expected);
    EXPECT_EQ(serverRow("typed"), QStringLiteral("typed|<null>"));
}

TEST_P(TbvNewRecordTest, ANewRecordStartsEmptyAfterTheFormView)
{
    // The form view's fields showed row 2; back in grid view a new record is typed and a second one
    // started, which collects the fields' values first.
    m_tbv->MoveToGridRow(2);
    click("Form");
    click("Grid");
    focusTable();
    click("New");
    typeInCell("label", QStringLiteral("fresh"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(m_tbv->EditModeOf(), ado::adEditAdd);
    EXPECT_EQ(serverCount(), 41);
    EXPECT_EQ(serverRow("fresh"), QStringLiteral("fresh|<null>"));
    EXPECT_EQ(serverRow("row 2"), QStringLiteral("row 2|2"));
    m_tbv->setDirty(false);
}

INSTANTIATE_TEST_SUITE_P(Engines, TbvNewRecordTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
