// Opening a record source in a table control on a host form: the record source, Refresh with its
// events and errors, and the ways a recordset is bound.
#include "Column.h"
#include "Columns.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "DataEnvironment.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "PropertyBag.h"
#include "Screen.h"
#include "TableHarness.h"
#include "Toolbar.h"
#include "vsc.h"

#include <QTimer>

#include <dlfcn.h>

namespace {

class TbvRequeryTest : public TableHarness
{
protected:
    void SetUp() override
    {
        TableHarness::SetUp();
        setUpFileTable(300);
        QObject::connect(m_tbv, &tbv::BeforeRequery, m_tbv, [this](bool &cancel) {
            events << QStringLiteral("BeforeRequery");
            cancel = cancelRequery;
            if (hostCount)
                m_tbv->setRecordCount(Variant(int32_t(hostCount)));
        });
        QObject::connect(m_tbv, &tbv::AfterRequery, m_tbv, [this](bool &ok) {
            events << QStringLiteral("AfterRequery %1").arg(ok ? "True" : "False");
        });
        QObject::connect(m_tbv, &tbv::NewActiveRecord, m_tbv,
                         [this] { events << QStringLiteral("NewActiveRecord"); });
        QObject::connect(&Controls::of(m_form), &Controls::PropertyChanged, m_tbv,
                         [this](Extender *, const QString &name) { announced << name; });
    }

    QStringList events;
    QStringList announced;
    bool cancelRequery = false;
    int hostCount = 0;
};

const QString crlf = QStringLiteral("\r\n");

} // namespace

TEST_F(TbvRequeryTest, ATableOpensWithOneColumnPerFieldAndItsFirstRows)
{
    m_tbv->setDisplayAll(true);
    events.clear();
    openTable(m_tbv, marked("customers"));
    EXPECT_EQ(m_tbv->SqlFrom(), QStringLiteral("\"customers\""));
    EXPECT_EQ(m_tbv->RecordSource(), "SELECT *" + crlf + "FROM \"customers\"" + crlf);
    EXPECT_EQ(events, QStringList({"BeforeRequery", "AfterRequery True", "NewActiveRecord"}));
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "city", "balance"}));
    EXPECT_EQ(m_tbv->GridControl()->Cols(), 5);
    EXPECT_EQ(m_tbv->GridControl()->TextMatrix(0, 2), QStringLiteral("name"));
    EXPECT_EQ(gridRow(m_tbv, 1), QStringList({"1", "Anna", "Oslo", "10.50"}));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(5)));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    EXPECT_EQ(m_tbv->ActiveGridRow(), 1);
    EXPECT_FALSE(m_tbv->ReadOnly());
    EXPECT_FALSE(m_tbv->DataStale());
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("New")->Enabled());
    EXPECT_TRUE(announced.contains("SqlFrom"));
    EXPECT_TRUE(announced.contains("Recordset"));
}

TEST_F(TbvRequeryTest, PartsComposeTheSourceAndMarkTheShownDataStale)
{
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    announced.clear();
    m_tbv->setSqlWhere(marked("city") + " = 'Oslo'");
    EXPECT_EQ(m_tbv->RecordSource(),
              "SELECT *" + crlf + "FROM customers" + crlf + "WHERE \"city\" = 'Oslo'" + crlf);
    EXPECT_EQ(announced, QStringList({"RecordSource", "SqlWhere"}));
    // Until the next Refresh the rows shown no longer belong to the source.
    EXPECT_TRUE(m_tbv->DataStale());
    EXPECT_FALSE(m_tbv->ToolbarControl()->button("New")->Enabled());
    EXPECT_FALSE(m_tbv->GridControl()->isEnabled());
    m_tbv->setOrderBy(QStringLiteral("name DESC"));
    m_tbv->Refresh();
    processEvents();
    EXPECT_FALSE(m_tbv->DataStale());
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
    EXPECT_EQ(current(m_tbv, "name"), Variant("Dora"));
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("Filter")->Value() == tbrUnpressed);
    m_tbv->setFilter(marked("name") + " = 'Anna'");
    EXPECT_TRUE(m_tbv->ToolbarControl()->button("Filter")->Value() == tbrPressed);
    EXPECT_EQ(m_tbv->RecordSource(), "SELECT *" + crlf + "FROM customers" + crlf +
                                         "WHERE (\"city\" = 'Oslo') AND" + crlf + "(\"name\" = 'Anna')" +
                                         crlf + "ORDER BY name DESC");
    // An empty select list becomes "*".
    m_tbv->setSqlSelect(QString());
    EXPECT_EQ(m_tbv->SqlSelect(), QStringLiteral("*"));
}

TEST_F(TbvRequeryTest, AnAssignedSourceSplitsIntoItsPartsAndExcludesADataMember)
{
    // Without a connection or recordset a filter cannot be applied...
    EXPECT_EQ(errorOf([&] { m_tbv->setFilter("x = 1"); }), vbErr::ObjectVariableNotSet);
    // ...but it was taken.
    EXPECT_EQ(m_tbv->Filter(), QStringLiteral("x = 1"));

    m_tbv->setDataMember(QStringLiteral("Customers"));
    m_tbv->setRecordSource(QStringLiteral("select a, b from T where x = 1 order by a"));
    EXPECT_EQ(m_tbv->DataMember(), QString());
    EXPECT_EQ(m_tbv->SqlSelect(), QStringLiteral("a, b"));
    EXPECT_EQ(m_tbv->SqlFrom(), QStringLiteral("T"));
    EXPECT_EQ(m_tbv->SqlWhere(), QStringLiteral("x = 1"));
    EXPECT_EQ(m_tbv->SqlOrderBy(), QStringLiteral("a"));
    EXPECT_EQ(m_tbv->Filter(), QString());

    // A text that is no SELECT is kept, but the parts and the data member stay as they were.
    m_tbv->setDataMember(QString());
    announced.clear();
    EXPECT_EQ(errorOf([&] { m_tbv->setRecordSource(QStringLiteral("UPDATE T SET a = 1")); }),
              vbErr::InvalidProcedureCall);
    EXPECT_EQ(m_tbv->RecordSource(), QStringLiteral("UPDATE T SET a = 1"));
    EXPECT_EQ(m_tbv->SqlFrom(), QStringLiteral("T"));
    EXPECT_TRUE(announced.isEmpty());

    m_tbv->setDataMember(QStringLiteral("Customers"));
    EXPECT_EQ(m_tbv->RecordSource(), QString());
    EXPECT_EQ(m_tbv->SqlFrom(), QString());
    m_tbv->setSqlFrom(QStringLiteral("T"));
    EXPECT_EQ(m_tbv->DataMember(), QString());
}

TEST_F(TbvRequeryTest, RefreshReportsASourceItCannotOpenAndLeavesNothingBehind)
{
    // Neither connection nor recordset.
    m_tbv->setSqlFrom(QStringLiteral("customers"));
    events.clear();
    try {
        m_tbv->Refresh();
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), int(0x80040208u));
        EXPECT_EQ(e.source(), QStringLiteral("fernquill Tb2"));
        EXPECT_EQ(e.description(), QStringLiteral("No ActiveConnection for tbv"));
    }
    EXPECT_EQ(events, QStringList({"BeforeRequery"}));

    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    Column *name = m_tbv->Columns()->Item(Variant("name"));
    ASSERT_TRUE(name->Field());
    events.clear();
    m_tbv->setSqlFrom(QStringLiteral("no_such_table"));
    try {
        m_tbv->Refresh();
        ADD_FAILURE() << "no error";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), int(0x80040209u));
        EXPECT_TRUE(e.description().startsWith("Could not open the following source:" + crlf + "SELECT *" +
                                               crlf + "FROM no_such_table" + crlf + crlf))
            << e.what();
        EXPECT_TRUE(e.description().contains("no_such_table")) << e.what();
    }
    // The failure is reported once, after BeforeRequery; no AfterRequery of a bind.
    EXPECT_EQ(events, QStringList({"BeforeRequery"}));
    EXPECT_EQ(m_tbv->Recordset(), nullptr);
    EXPECT_EQ(m_tbv->PaintClone(), nullptr);
    EXPECT_EQ(name->Field(), nullptr);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(0)));
    EXPECT_EQ(Err().Number, 0);

    // An invalid filter of a source that otherwise opens: the provider's words are in the report.
    m_tbv->setSqlFrom(QStringLiteral("customers"));
    m_tbv->setFilter(QStringLiteral("no_such_column = 1"));
    EXPECT_EQ(errorOf([&] { m_tbv->Refresh(); }), int(0x80040209u));
}

TEST_F(TbvRequeryTest, ACancelledRequeryOpensNothingAndEndsWithAfterRequery)
{
    cancelRequery = true;
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("customers"));
    events.clear();
    m_tbv->Refresh();
    EXPECT_EQ(events, QStringList({"BeforeRequery", "AfterRequery True"}));
    EXPECT_EQ(m_tbv->Recordset(), nullptr);
}

TEST_F(TbvRequeryTest, AnUnchangedSourceIsReadAgainAndKeepsThePosition)
{
    openTable(m_tbv, QStringLiteral("big"));
    waitForFetch(m_tbv);
    ASSERT_GT(m_tbv->VisibleLines(), 3);
    // The user scrolled down and chose a record.
    m_tbv->RecordScroller()->setValue(100);
    processEvents();
    m_tbv->MoveToGridRow(3);
    const Variant chosen = current(m_tbv, "id");
    EXPECT_EQ(chosen, Variant(int32_t(102)));
    const auto before = m_tbv->Recordset();

    events.clear();
    m_tbv->Refresh();
    processEvents();
    EXPECT_EQ(m_tbv->Recordset(), before) << "the same source is read again in the same recordset";
    EXPECT_EQ(events.filter("AfterRequery"), QStringList({"AfterRequery True"}));
    EXPECT_EQ(m_tbv->RecordScroller()->Value(), 100);
    EXPECT_EQ(m_tbv->ActiveGridRow(), 3);
    EXPECT_EQ(current(m_tbv, "id"), chosen);

    // A changed source starts at its first record.
    m_tbv->setSqlWhere(QStringLiteral("id > 10"));
    m_tbv->Refresh();
    processEvents();
    EXPECT_NE(m_tbv->Recordset(), before);
    EXPECT_EQ(current(m_tbv, "id"), Variant(int32_t(11)));
    EXPECT_EQ(m_tbv->RecordScroller()->Value(), 1);
}

TEST_F(TbvRequeryTest, AHostCountSetInBeforeRequerySurvivesTheBind)
{
    hostCount = 1234;
    m_tbv->setConnection(m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("big"));
    m_tbv->Refresh();
    // Read before any fetch event: the host's count stands in for the one not yet known.
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(1234)));
    waitForFetch(m_tbv);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(300)));
}

TEST_F(TbvRequeryTest, WithoutAConnectionFilterAndOrderApplyToAFreshClone)
{
    // A recordset the host made itself, with no connection behind it.
    auto rs = std::make_shared<ado::Recordset>();
    rs->Fields().Append(QStringLiteral("id"), ado::adInteger, 4);
    rs->Fields().Append(QStringLiteral("name"), ado::adVarWChar, 40);
    rs->Fields().Append(QStringLiteral("city"), ado::adVarWChar, 40, ado::adFldIsNullable);
    rs->Open();
    const char *rows[][3] = {{"1", "Anna", "Oslo"},
                             {"2", "Bert", "Bergen"},
                             {"3", "Cleo", nullptr},
                             {"4", "Dora", "Oslo"},
                             {"5", "Emil", "Troms"}};
    for (const auto &row : rows) {
        rs->AddNew();
        rs->Fields().Item(0)->setValue(Variant(int32_t(QString::fromLatin1(row[0]).toInt())));
        rs->Fields().Item(1)->setValue(Variant(row[1]));
        rs->Fields().Item(2)->setValue(row[2] ? Variant(row[2]) : Variant::null());
        rs->Update();
    }
    rs->MoveFirst();
    m_tbv->setDisplayAll(true);
    m_tbv->setRecordset(rs);
    processEvents();
    ASSERT_EQ(m_tbv->Connection(), nullptr);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(5)));

    // The filter reaches the recordset and the painting clone: the grid shows no row it hides.
    m_tbv->setFilter(QStringLiteral("city = 'Oslo'"));
    ASSERT_EQ(m_tbv->GridControl()->Rows(), 4);
    EXPECT_EQ(gridRow(m_tbv, 1).at(1), QStringLiteral("Anna"));
    EXPECT_EQ(gridRow(m_tbv, 2).at(1), QStringLiteral("Dora"));
    EXPECT_EQ(m_tbv->RowKeys().at(2), Variant("*1")) << "the new-record row";
    // An invalid filter reaches the host as the recordset raised it.
    int number = 0;
    try {
        m_tbv->setFilter(QStringLiteral("city ~~ 'x'"));
    } catch (const ComError &e) {
        number = e.number();
    }
    EXPECT_NE(number, 0);
    EXPECT_NE(number, int(0x80040209u));

    m_tbv->setFilter(QStringLiteral("city = 'Oslo'"));
    m_tbv->Refresh();
    processEvents();
    EXPECT_NE(m_tbv->Recordset(), rs);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
}

TEST_F(TbvRequeryTest, AForwardOnlyRecordsetIsReopenedWithAClientCursor)
{
    // A forward-only cursor cannot be stepped the way the grid paints: the user hears of it and goes on.
    ErrorDialogWatcher watcher(3);
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant("SELECT * FROM customers"), m_cnn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    m_tbv->setRecordset(rs);
    processEvents();
    m_tbv->setSqlWhere(QStringLiteral("id < 3"));
    m_tbv->Refresh();
    processEvents();
    ASSERT_NE(m_tbv->Recordset(), nullptr);
    EXPECT_EQ(m_tbv->Recordset()->CursorLocation(), ado::adUseClient);
    EXPECT_TRUE(CBool(m_tbv->Recordset()->Properties().Item(QStringLiteral("Bookmarkable")).Value()));
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
}

TEST_F(TbvRequeryTest, AnAssignedRecordsetIsBoundWithItsSource)
{
    const struct
    {
        const char *source;
        const char *recordSource;
        const char *from;
    } cases[] = {
        {"SELECT id, name FROM customers WHERE id > 2", "SELECT id, name FROM customers WHERE id > 2",
         "customers"},
        // A table name stays the record source; the parts keep what they held.
        {"orders", "orders", "customers"},
    };
    for (const auto &c : cases) {
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(c.source), m_cnn, ado::adOpenKeyset, ado::adLockOptimistic);
        events.clear();
        m_tbv->setRecordset(rs);
        EXPECT_EQ(m_tbv->Recordset(), rs);
        EXPECT_EQ(m_tbv->RecordSource(), QString::fromLatin1(c.recordSource));
        EXPECT_EQ(m_tbv->SqlFrom(), QString::fromLatin1(c.from));
        EXPECT_EQ(events.filter("AfterRequery"), QStringList({"AfterRequery True"}));
    }
    // A closed recordset with a SELECT source and no connection opens on the control's connection.
    m_tbv->setConnection(m_cnn);
    auto closed = std::make_shared<ado::Recordset>();
    closed->setCursorType(ado::adOpenStatic);
    closed->setSource(QStringLiteral("SELECT * FROM notes"));
    m_tbv->setRecordset(closed);
    processEvents();
    ASSERT_NE(m_tbv->Recordset(), nullptr);
    EXPECT_EQ(m_tbv->Recordset()->State() & ado::adStateOpen, ado::adStateOpen);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(2)));
    // Without any connection it cannot open.
    m_tbv->setConnection(nullptr);
    auto orphan = std::make_shared<ado::Recordset>();
    orphan->setSource(QStringLiteral("SELECT * FROM notes"));
    EXPECT_EQ(errorOf([&] { m_tbv->setRecordset(orphan); }), int(0x80040209u));
    EXPECT_EQ(m_tbv->Recordset(), orphan);
    EXPECT_EQ(m_tbv->PaintClone(), nullptr);
}

TEST_F(TbvRequeryTest, AnotherConnectionDropsTheRecordsetAndTheSameOneKeepsIt)
{
    openTable(m_tbv, QStringLiteral("customers"));
    const auto rs = m_tbv->Recordset();
    m_tbv->setConnection(m_cnn);
    EXPECT_EQ(m_tbv->Recordset(), rs);
    m_tbv->setConnection(openDatabase(m_path));
    EXPECT_EQ(m_tbv->Recordset(), nullptr);
}

TEST_F(TbvRequeryTest, DisplayAllAddsColumnsAfterTheDesignedOnes)
{
    // Two designed columns, A for field id and B for name.
    for (const char *field : {"id", "name"}) {
        auto c = m_tbv->Aux(Variant(SafeArray::fromList({Variant(int32_t(4))})));
        qobject_cast<Column *>(c.object())->setFieldName(field);
    }
    m_tbv->Columns()->Item(Variant("id"))->setCaption("A");
    m_tbv->Columns()->Item(Variant("name"))->setCaption("B");
    ASSERT_EQ(m_tbv->DesignColumns(), 2);
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "city", "balance"}));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant(int32_t(1)))->Caption(), QStringLiteral("A"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("city"))->Index(), 3);

    // A narrower source reuses the first automatic column and drops the rest.
    m_tbv->setRecordSource(QStringLiteral("SELECT id, city FROM customers"));
    m_tbv->Refresh();
    processEvents();
    EXPECT_EQ(columnNames(m_tbv), QStringList({"id", "name", "city"}));
    EXPECT_FALSE(m_tbv->Columns()->Item(Variant("name"))->Visible())
        << "a designed column without a field hides";
    EXPECT_TRUE(m_tbv->Columns()->Item(Variant("city"))->Visible());
}

TEST_F(TbvRequeryTest, ADataEnvironmentGivesItsConnectionOrTheRecordsetOfAMember)
{
    auto de = std::make_shared<DataEnvironment>();
    de->addConnection(QStringLiteral("cnn"), m_cnn);
    auto customers = std::make_shared<ado::Recordset>();
    customers->Open(Variant("SELECT * FROM customers"), m_cnn, ado::adOpenKeyset, ado::adLockOptimistic);
    de->addRecordset(QStringLiteral("Customers"), customers);

    m_tbv->setDisplayAll(true);
    m_tbv->setSqlFrom(QStringLiteral("orders"));
    m_tbv->setDataSource(Variant::fromObject(de));
    processEvents();
    EXPECT_EQ(m_tbv->Connection(), m_cnn);
    EXPECT_EQ(m_tbv->RecordCount(), Variant(int32_t(5)));
    EXPECT_EQ(columnNames(m_tbv).first(), QStringLiteral("order_no"));

    // The same object again does nothing; another binds through the data member.
    events.clear();
    m_tbv->setDataSource(Variant::fromObject(de));
    EXPECT_TRUE(events.isEmpty());
    auto de2 = std::make_shared<DataEnvironment>();
    de2->addConnection(QStringLiteral("cnn"), m_cnn);
    de2->addRecordset(QStringLiteral("Customers"), customers);
    m_tbv->setDataMember(QStringLiteral("Customers"));
    m_tbv->setDataSource(Variant::fromObject(de2));
    processEvents();
    EXPECT_EQ(m_tbv->Recordset(), customers);
    // The member's source becomes the record source, which empties the data member.
    EXPECT_EQ(m_tbv->RecordSource(), QStringLiteral("SELECT * FROM customers"));
    EXPECT_EQ(m_tbv->DataMember(), QString());

    // A member the data source does not have: the error dialog, titled with what failed.
    ErrorDialogWatcher watcher;
    auto de3 = std::make_shared<DataEnvironment>();
    de3->addConnection(QStringLiteral("cnn"), m_cnn);
    m_tbv->setDataMember(QStringLiteral("Nothing here"));
    m_tbv->setDataSource(Variant::fromObject(de3));
    processEvents();
    ASSERT_EQ(watcher.count(), 1);
    EXPECT_EQ(watcher.titles.at(0), QStringLiteral("fernquill Tb2: Error opening DataSource"));
    EXPECT_EQ(Err().Number, 0);

    // Nothing releases the binding.
    m_tbv->setDataSource(Variant::nothing());
    EXPECT_EQ(m_tbv->Recordset(), nullptr);
    EXPECT_EQ(m_tbv->Connection(), nullptr);
}

TEST_F(TbvRequeryTest, AStartViewTheControlCannotShowIsPutToTheUserAsTheDataSourceIsSet)
{
    // A saved control whose start view is one it does not allow: once its data source is bound, showing
    // that view fails, and the user gives up, goes on or retries.
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("ModesAllowed"), Variant(int32_t(tbv::GridOnly)));
    bag.WriteProperty(QStringLiteral("ModeAtStartup"), Variant(int32_t(tbv::FormView)));
    const struct
    {
        const char *answer;
        std::initializer_list<int> buttons; // of each error dialog in turn: 1 Abort, 2 Retry, 3 Ignore
        int dialogs;
    } cases[] = {{"Abort", {1}, 1}, {"Ignore", {3}, 1}, {"Retry, then Abort", {2, 1}, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        Form *form = newForm(QStringLiteral("frm%1").arg(*c.buttons.begin()));
        tbv *t = addTable(form);
        t->ReadProperties(bag);
        t->setDisplayAll(true);
        t->setSqlFrom(QStringLiteral("customers"));
        auto de = std::make_shared<DataEnvironment>();
        de->addConnection(QStringLiteral("cnn"), m_cnn);
        // A retry fails the same way: the second time the user gives up.
        ErrorDialogWatcher watcher(c.buttons);
        t->setDataSource(Variant::fromObject(de));
        processEvents();
        ASSERT_EQ(watcher.count(), c.dialogs);
        for (int i = 0; i < watcher.count(); ++i) {
            EXPECT_EQ(watcher.titles.at(i), QStringLiteral("fernquill Tb2: DataSource"));
            EXPECT_EQ(watcher.buttons.at(i), 3) << "Abort, Retry and Ignore";
            EXPECT_EQ(watcher.descriptions.at(i), ComError::standardDescription(vbErr::InvalidProcedureCall));
        }
        // The data is bound and shown in the view the control allows.
        EXPECT_EQ(t->RecordCount(), Variant(int32_t(5)));
        EXPECT_EQ(t->View(), int(tbv::GridView));
        EXPECT_EQ(Screen::MousePointer(), int(Screen::vbDefault));
    }
}

TEST_F(TbvRequeryTest, TheControlIsServedByItsProgId)
{
    void *library = dlopen("libfTb2.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    Form *form = newForm(QStringLiteral("frmOther"));
    Extender *e = Controls::of(form).Add(QStringLiteral("fernquillTb2.tbv"), QStringLiteral("tbvOrders"));
    auto *t = qobject_cast<tbv *>(e->object());
    ASSERT_NE(t, nullptr);
    // Placed by a host: a new control's form layout takes, arranges and makes field controls.
    EXPECT_EQ(t->FormLayout(), 7);
    EXPECT_EQ(t->ControlName(), QStringLiteral("tbvOrders"));
    dlclose(library);
}

TEST_F(TbvRequeryTest, InDesignModeTheControlRecordsWhatItIsGiven)
{
    Controls::of(m_form).setUserMode(false);
    announced.clear();
    m_tbv->setView(tbv::FormView);
    // The start view is kept and marked on the toolbar; nothing switches.
    EXPECT_EQ(m_tbv->View(), int(tbv::FormView));
    EXPECT_EQ(m_tbv->StartView(), int(tbv::FormView));
    EXPECT_EQ(m_tbv->IsGridViewShown(), int(tbv::GridView));
    EXPECT_EQ(m_tbv->ToolbarControl()->button("Form")->Image(), Variant("FormAtStartup"));
    EXPECT_EQ(announced, QStringList({"ModeAtStartup"}));
    // A data source is only kept while the form is designed.
    auto de = std::make_shared<DataEnvironment>();
    de->addConnection(QStringLiteral("cnn"), m_cnn);
    m_tbv->setSqlFrom(QStringLiteral("customers"));
    m_tbv->setDataSource(Variant::fromObject(de));
    EXPECT_EQ(m_tbv->DataSourceObject(), de.get());
    EXPECT_EQ(m_tbv->Connection(), nullptr);
    EXPECT_EQ(m_tbv->Recordset(), nullptr);
    // A view outside the allowed ones is refused.
    m_tbv->setViewsAllowed(tbv::GridOnly);
    EXPECT_EQ(m_tbv->FormLayout(), 0);
    EXPECT_EQ(errorOf([&] { m_tbv->setView(tbv::FormView); }), vbErr::InvalidProcedureCall);
}

TEST_F(TbvRequeryTest, RefreshOfTheRowRereadsIt)
{
    m_tbv->setDisplayAll(true);
    openTable(m_tbv, QStringLiteral("customers"));
    auto other = openDatabase(m_path);
    other->Execute(QStringLiteral("UPDATE customers SET city = 'Lund' WHERE id = 1"));
    m_tbv->Refresh(tbv::DataOfRow);
    EXPECT_EQ(current(m_tbv, "city"), Variant("Lund"));
    EXPECT_EQ(m_tbv->Columns()->Item(Variant("city"))->DisplayValue(), Variant("Lund"));
    // Like every refresh it first drops a pending change: the row then reads as the database has it.
    m_tbv->Columns()->Item(Variant("name"))->setValue(Variant("Ann"));
    other->Execute(QStringLiteral("UPDATE customers SET city = 'Malmo' WHERE id = 1"));
    m_tbv->Refresh(tbv::DataOfRow);
    EXPECT_EQ(current(m_tbv, "name"), Variant("Anna"));
    EXPECT_EQ(current(m_tbv, "city"), Variant("Malmo"));
    EXPECT_FALSE(m_tbv->Dirty());
    other->Close();
}
