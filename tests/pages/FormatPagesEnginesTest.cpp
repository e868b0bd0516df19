// Formats set up on the columns page reach the data on every engine: a table control loaded from the
// bag written at OK shows its rows through the option list and the number format chosen there.
#include "Column.h"
#include "Columns.h"
#include "ColumnsInfo.h"
#include "ComServer.h"
#include "FlexGrid.h"
#include "FormatEditor.h"
#include "Locale.h"
#include "PagesFixture.h"
#include "Presenter.h"
#include "TestEngines.h"
#include "grd.h"
#include "ppgColumns.h"
#include "txt.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace {

// Runs once for each engine, with a small table made afresh on its connection. The harness comes
// in as a second base and is not a test fixture itself, so SetUp and TearDown have to call it.
class FormatEnginesTest : public ::testing::TestWithParam<Engine>, public TableHarnessBase
{
protected:
    void SetUp() override
    {
        setUpHarness();
        // The columns page makes the column-information class by its name.
        ASSERT_FALSE(com::libraryPathOf(&ColumnsInfo::staticMetaObject).isEmpty());
        // Any success code will do, not S_OK alone.
        ASSERT_GE(com::registerLoadedServers(), S_OK);
        // The expected texts use a comma for thousands and a point for decimals, so the locale is
        // fixed and not taken from the machine.
        setUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        const Engine &e = GetParam();
        m_cnn = connectEngine(e, m_dir->path(), {QStringLiteral("t_states")});
        // The price column takes the engine's own money type, so the number format is tried on
        // what each engine returns for it.
        m_cnn->Execute(QStringLiteral("CREATE TABLE t_states (id INT PRIMARY KEY, state INT, price %1)")
                           .arg(QString::fromLatin1(e.moneyType)));
        // The states 1 and 2 match the option list set up later, and 1234.5 needs both a thousands
        // separator and a second decimal.
        m_cnn->Execute(QStringLiteral("INSERT INTO t_states VALUES (1, 1, 2.5), (2, 2, 1234.5)"));
    }
    void TearDown() override { tearDownHarness(); }
};

} // namespace

TEST_P(FormatEnginesTest, FormatsChosenOnTheColumnsPageShowInTheLoadedTable)
{
    auto environment = std::make_shared<DataEnvironment>();
    environment->setObjectName(QStringLiteral("deStates"));
    environment->addConnection(QStringLiteral("cnnStates"), m_cnn);
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT * FROM t_states")), m_cnn, ado::adOpenStatic,
             ado::adLockReadOnly);
    environment->addRecordset(QStringLiteral("States"), rs);
    Form *design = newForm(QStringLiteral("frmDesign"));
    // Takes the form out of user mode before the table is added to it.
    Controls::of(design).setUserMode(false);
    tbv *t = addTable(design, QStringLiteral("tbvStates"));
    t->setDataMember(QStringLiteral("States"));
    t->setDataSource(Variant::fromObject(environment));

    ScopedScriptedPresenter script;
    PageHost host({Controls::of(design).find(QStringLiteral("tbvStates"))});
    host.show();
    // Qt gives the keyboard focus only to widgets in the active window.
    QApplication::setActiveWindow(&host);
    processEvents();
    auto *page = static_cast<ppgColumns *>(host.page(QStringLiteral("Columns")));
    // Adds a row for each of id, state and price; with the caption row that makes four.
    page->cmdComplete->click();
    FlexGrid *grid = page->grd;
    ASSERT_EQ(grid->Rows(), 4) << "the member's real columns";
    FormatEditor *panel = page->picFormat;

    grid->setRow(2);
    grid->setCol(ppgColumns::ColFormat);
    ASSERT_TRUE(panel->isVisible());
    panel->cboFType->setCurrentIndex(panel->kindIndex(FormatEditor::KindOptions));
    // The count comes first, so that the option list has its two rows before they are filled.
    enterText(panel->txtListCount, panel->cboFType, QStringLiteral("2"));
    const QStringList entries[] = {{"open", "1"}, {"closed", "2"}};
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            panel->grdOptList->setText(r, c, entries[r - 1].at(c - 1));
    // Changing the row within the Format column stores the option list in row 2 and turns the
    // panel to the price.
    grid->setRow(3);
    ASSERT_TRUE(panel->isVisible());
    panel->cboFType->setCurrentIndex(panel->kindIndex(FormatEditor::KindCustom));
    enterText(panel->txtFormat, panel->cboFType, QStringLiteral("#,##0.00"));
    // Leaving the Format column writes the last format into its cell before the cells are checked.
    grid->setCol(ppgColumns::ColCaption);
    EXPECT_EQ(grid->TextMatrix(2, ppgColumns::ColFormat), QStringLiteral("Options"));
    EXPECT_EQ(grid->TextMatrix(3, ppgColumns::ColFormat), QStringLiteral("#,##0.00"));
    host.okButton()->click();
    // Going through text and back shows that the formats survive being saved, and not just being
    // handed on in memory.
    const PropertyBag bag = PropertyBag::fromText(host.bag(QStringLiteral("tbvStates")).toText());

    Form *running = newForm(QStringLiteral("frmStates"));
    tbv *shown = addTable(running, QStringLiteral("tbvStates"));
    // The properties are read in before the table is opened, so the rows are loaded into columns
    // that already have their formats.
    PageHost::readBag(Controls::of(running).find(QStringLiteral("tbvStates")), bag);
    openTable(shown, marked(QStringLiteral("t_states")));
    waitForFetch(shown);
    // Without an order an engine may return the rows in any sequence, and the checks below go by
    // row number.
    shown->setSqlOrderBy(marked(QStringLiteral("id")));
    shown->Refresh();
    waitForFetch(shown);
    // State 1 is shown as its option text, and 2.5 is filled up to two decimals.
    EXPECT_EQ(gridRow(shown, 1), QStringList({"1", "open", "2.50"}));
    EXPECT_EQ(gridRow(shown, 2), QStringList({"2", "closed", "1,234.50"}));
    EXPECT_TRUE(script->asked().empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, FormatEnginesTest, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });
