// The table window in the main window over a SQLite file: opened from the tree, one per node, in step
// with its node, closed without losing an edit, and the relations it loads.
#include "CConnection.h"
#include "CScribbleBlock.h"
#include "CTable.h"
#include "CTree.h"
#include "Column.h"
#include "Columns.h"
#include "Controls.h"
#include "Conversions.h"
#include "DataObject.h"
#include "Extender.h"
#include "Field.h"
#include "Fields.h"
#include "HtmlFormat.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Profile.h"
#include "Recordset.h"
#include "RelationEntry.h"
#include "TableWindows.h"
#include "frmTab.h"
#include "tbv.h"

using namespace Global;

namespace {

// Each test gets a fresh SQLite file and a main window with that file as connection 1. The helpers
// select nodes by their key and run the menu commands on the selection, as a user would. Results
// are read from the window's recordset, from the tree, or from the file through a connection of
// its own.
class TableWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_file = database(
            QStringLiteral("shop.sqlite"),
            {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
             QStringLiteral("INSERT INTO customers VALUES (1, 'Anna'), (2, 'Bert')"),
             QStringLiteral("CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INT REFERENCES "
                            "customers(id), note TEXT)"),
             QStringLiteral("INSERT INTO orders VALUES (10, 1, 'a'), (11, 1, 'b'), (12, 2, 'c')"),
             QStringLiteral("CREATE TABLE lines (id INTEGER PRIMARY KEY, order_id INT)"),
             QStringLiteral("CREATE VIEW big AS SELECT * FROM customers WHERE id > 1"),
             QStringLiteral("CREATE TABLE awkward (id INTEGER PRIMARY KEY, v TEXT)"),
             QStringLiteral("INSERT INTO awkward (v) VALUES ('tab\there'), ('line' || char(10) || 'break'), "
                            "('\"quoted\" start'), ('R&D'), ('a<b>c'), ('{braces} \\'), ('é ✓'), (NULL), "
                            "('  two  blanks')")});
        // The tables have to be in the file before the main window opens it, since the tests pick
        // their nodes from the tree.
        start(m_file);
    }
    void TearDown() override
    {
        // The block of scratch tables is a single instance that outlives the test, so tables
        // pasted here would still be there in the next one. It is emptied while the main window
        // still exists.
        CScribbleBlock::instance().RemoveAllTables();
        MainWindowFixture::TearDown();
    }
    // The values of a column of a recordset, Null as a marker of its own.
    static QStringList column(std::shared_ptr<ado::Recordset> rs, const QString &name)
    {
        QStringList out;
        if (!rs)
            return out;
        // A clone has its own current record, so walking through it does not move the window the
        // records belong to.
        auto clone = rs->Clone();
        for (clone->MoveFirst(); !clone->EOF_(); clone->MoveNext()) {
            const Variant v = clone->Fields().Item(name)->Value();
            // The marker keeps a Null apart from an empty string, which would otherwise both read
            // as "".
            out << (v.isNull() ? QStringLiteral("<Null>") : CStr(v));
        }
        return out;
    }
    // The scratch table the last paste made: the selected node's.
    std::shared_ptr<ado::Recordset> pasted() const
    {
        // Relies on a paste leaving the new table's node selected, so it has to be called before
        // anything else is selected.
        TreeNode *n = tv()->SelectedItem();
        return n ? CScribbleBlock::instance().OpenTable(NodeTag(n).source()) : nullptr;
    }

    QString objectKey(const QString &folder, const QString &name) const
    {
        // Keys are built from the outside in: connection, database "main", folder, object. This
        // helper is bound to connection 1.
        return childKey(childKey(childKey(ConnectionNode(1)->Key(), QStringLiteral("main")), folder), name);
    }
    TreeNode *select(const QString &name, const QString &folder = QStringLiteral("Tables"))
    {
        CTree::instance().SelectNode(objectKey(folder, name));
        TreeNode *n = tv()->node(objectKey(folder, name));
        // Fatal assertions need a function that returns nothing, so this one only records the
        // failure. The caller still gets the null and has to check it.
        EXPECT_NE(n, nullptr) << name.toStdString();
        return n;
    }
    frmTab *open(const QString &name, const QString &folder = QStringLiteral("Tables"))
    {
        TreeNode *n = select(name, folder);
        // The command takes no argument and works on the selected node, which is why the selection
        // comes first.
        m_main->mnuTOpen_Click();
        return n ? FindTableForm(n) : nullptr;
    }
    QString fileValue(const char *sql)
    {
        // A separate connection sees only what has been committed to the file, so a value found
        // here was really saved and is not just held by the window.
        sqlite3 *db = nullptr;
        sqlite3_open(m_file.toUtf8().constData(), &db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        QString out;
        // Without a row, or if the statement did not compile, the result is an empty string. The
        // text belongs to the statement, so it is copied into a QString before the statement is
        // finalized.
        if (sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // The statement goes first, as sqlite3_close refuses to close a connection that still has
        // one open.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // The connection's file holds the relation entries of its tables.
    void writeRelations(const QString &section, const QStringList &values)
    {
        const QString file = m_dir->filePath(QStringLiteral("shop.conn"));
        // Entries are numbered from R1 without a gap, because reading stops at the first missing
        // number.
        for (int i = 0; i < values.size(); ++i)
            WritePrivateProfileString(section, QStringLiteral("R%1").arg(i + 1), values[i], file);
        // The connection learns of the file through its node's properties, so the changed ones are
        // put back on the node. This has to happen before the window under test is opened, as that
        // is when the relations are read.
        Variant props = GetNodeTag(ConnectionNode(1), TagConnProps);
        props.arrayRef().set(ConnFile::FileName, file);
        SetNodeTag(ConnectionNode(1), TagConnProps, props);
    }
    QStringList childEntries() const
    {
        QStringList out;
        // The menu can hold hidden items, so the captions of the visible ones alone are what the
        // user sees.
        for (int i : m_main->menuIndexes(QStringLiteral("mnuTChild")))
            if (MenuItem *m = m_main->menu(QStringLiteral("mnuTChild"), i); m->Visible())
                out << m->Caption();
        return out;
    }

    // Path of the SQLite file, kept so that a test can open it again beside the main window's own
    // connection.
    QString m_file;
};

TEST_F(TableWindowTest, OneWindowPerNodeKeepsItsNodeSelectedAndBoldWhileActive)
{
    ScopedScriptedPresenter script;
    frmTab *customers = open(QStringLiteral("customers"));
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(frmTab::windows().size(), 1u);
    // The control is the library's, made by name on the window, where lookups and viewers find it.
    Controls *controls = Controls::findOf(customers);
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(controls->find(QStringLiteral("tbv1")), nullptr);
    EXPECT_EQ(controls->find(QStringLiteral("tbv1"))->object(), customers->tbv1());
    ASSERT_NE(customers->tbv1()->Recordset(), nullptr);
    EXPECT_EQ(customers->tbv1()->Recordset()->RecordCount(), 2);
    EXPECT_TRUE(customers->Visible());
    EXPECT_EQ(customers->Caption(), QStringLiteral("customers"));
    TreeNode *customersNode = tv()->node(objectKey(QStringLiteral("Tables"), QStringLiteral("customers")));
    EXPECT_TRUE(customersNode->Bold());
    // The icon tells whether the table is open: 6 while it has a window, 5 again once the window
    // is closed. Bold means something else, the active window, and goes as soon as another comes
    // to the front.
    EXPECT_EQ(customersNode->Image(), Variant(int32_t(6)));

    frmTab *view = open(QStringLiteral("big"), QStringLiteral("Views"));
    ASSERT_NE(view, nullptr);
    // The view shows ids above 1, which leaves only Bert of the two customers.
    EXPECT_EQ(view->tbv1()->Recordset()->RecordCount(), 1);
    EXPECT_EQ(frmTab::windows().size(), 2u);
    EXPECT_FALSE(customersNode->Bold());

    // Opening the node again brings its window forward.
    EXPECT_EQ(open(QStringLiteral("customers")), customers);
    EXPECT_EQ(frmTab::windows().size(), 2u);
    EXPECT_EQ(m_main->ActiveForm(), customers);
    EXPECT_TRUE(customersNode->Bold());
    EXPECT_EQ(tv()->SelectedItem(), customersNode);

    // Unload can be refused, so its result is checked before looking at what it leaves behind.
    ASSERT_TRUE(customers->Unload());
    EXPECT_EQ(frmTab::windows().size(), 1u);
    EXPECT_FALSE(customersNode->Bold());
    EXPECT_EQ(customersNode->Image(), Variant(int32_t(5)));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, ClosingTheWindowSavesTheRecordBeingEdited)
{
    ScopedScriptedPresenter script;
    frmTab *customers = open(QStringLiteral("customers"));
    ASSERT_NE(customers, nullptr);
    tbv *control = customers->tbv1();
    // The current record after opening is id 1, so this edit is the one looked for in the file
    // below.
    control->SetColumnValue(control->Columns()->Item(Variant(QStringLiteral("name"))),
                            Variant(QStringLiteral("Zed")));
    // Without a pending edit the test would prove nothing about saving on close.
    ASSERT_TRUE(control->Dirty());
    ASSERT_TRUE(customers->Unload());
    EXPECT_EQ(fileValue("SELECT name FROM customers WHERE id = 1"), QStringLiteral("Zed"));
    EXPECT_TRUE(frmTab::windows().empty());
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, ATableThatIsGoneShowsTheEnginesMessageAndLeavesNoWindow)
{
    TreeNode *n = select(QStringLiteral("lines"));
    ASSERT_NE(n, nullptr);
    // The table is dropped through a second connection after its node was selected, so the tree
    // still offers a table the file no longer has.
    sqlite3 *db = nullptr;
    sqlite3_open(m_file.toUtf8().constData(), &db);
    sqlite3_exec(db, "DROP TABLE lines", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ScopedScriptedPresenter script;
    // Answers are lined up before the command runs, since the message is shown and has to be
    // answered within the call.
    script->answer(vbOK);
    m_main->mnuTOpen_Click();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(script->asked()[0].prompt.contains(QLatin1String("no such table")))
        << script->asked()[0].prompt.toStdString();
    EXPECT_TRUE(frmTab::windows().empty());
    EXPECT_EQ(FindTableForm(n), nullptr);
    // The failed opening must put back the icon of a closed table as well as take away the window.
    EXPECT_EQ(n->Image(), Variant(int32_t(5)));
}

TEST_F(TableWindowTest, AFilteredCopyLeavesTheTreeWithItsWindow)
{
    ScopedScriptedPresenter script;
    TreeNode *orders = select(QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    CTable(orders).OpenNodeCopy(QStringLiteral("customer_id = 1"));
    // The copy is put into the tree right behind the node it was made from, so Next finds it. A
    // non-empty copyOrigin marks it as a copy and tells it from an ordinary neighbour.
    TreeNode *copy = orders->Next();
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(NodeTag(copy).copyOrigin().isEmpty());
    frmTab *window = FindTableForm(copy);
    ASSERT_NE(window, nullptr);
    // Orders 10 and 11 belong to customer 1; order 12 is filtered out.
    EXPECT_EQ(window->tbv1()->Recordset()->RecordCount(), 2);
    // The key is read now because the node is gone after Unload and must not be used any more.
    const QString key = copy->Key();
    ASSERT_TRUE(window->Unload());
    EXPECT_EQ(tv()->node(key), nullptr);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, RelationEntriesAndForeignKeysGiveLookupsAndChildren)
{
    // Both files' worth of relations go into one connection file, in a section for each table,
    // before either window is opened.
    writeRelations(QStringLiteral("main..customers"),
                   {QStringLiteral("id-<orders.customer_id"), QStringLiteral("id-<lines.order_id")});
    writeRelations(QStringLiteral("main..orders"),
                   {QStringLiteral("note>-lines.id"), QStringLiteral("id-<lines.order_id")});
    ScopedScriptedPresenter script;

    frmTab *customers = open(QStringLiteral("customers"));
    ASSERT_NE(customers, nullptr);
    m_main->RefreshChildrenMenu();
    EXPECT_EQ(childEntries(), (QStringList{"id-<orders.customer_id", "id-<lines.order_id"}));
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuTChildren"))->Visible());

    frmTab *orders = open(QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    // The engine's key wins for its column; the entry gives the other lookup.
    Column *customer = orders->tbv1()->Columns()->Item(Variant(QStringLiteral("customer_id")));
    // No entry mentions customer_id; this lookup comes from the REFERENCES clause of the table
    // alone.
    EXPECT_EQ(customer->ForeignFormName(), QStringLiteral("customers"));
    EXPECT_EQ(customer->ForeignTbvName(), QStringLiteral("tbv1"));
    EXPECT_EQ(customer->ForeignFieldName(), QStringLiteral("id"));
    Column *note = orders->tbv1()->Columns()->Item(Variant(QStringLiteral("note")));
    EXPECT_EQ(note->ForeignFormName(), QStringLiteral("lines"));
    EXPECT_EQ(note->ForeignFieldName(), QStringLiteral("id"));
    // The lookup finds its list in the customers' window.
    EXPECT_EQ(customer->GetForeignTbv(), customers->tbv1());
    m_main->RefreshChildrenMenu();
    // The menu now follows the orders, and their "note" entry is missing from it: it is a lookup,
    // and only children are offered here.
    EXPECT_EQ(childEntries(), (QStringList{"id-<lines.order_id"}));

    // Back on the customers: a child entry opens the orders of the current customer.
    select(QStringLiteral("customers"));
    m_main->RefreshChildrenMenu();
    ASSERT_EQ(childEntries().size(), 2);
    // The filter takes its value from the current record, so the first customer is made current.
    // Its id 1 gives the condition "customer_id"=1, which matches the orders 10 and 11.
    customers->tbv1()->Recordset()->MoveFirst();
    m_main->mnuTChild_Click(0);
    TreeNode *ordersNode = tv()->node(objectKey(QStringLiteral("Tables"), QStringLiteral("orders")));
    TreeNode *copy = ordersNode->Next();
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(NodeTag(copy).copyOrigin().isEmpty());
    frmTab *children = FindTableForm(copy);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->tbv1()->Filter(), QStringLiteral("\"customer_id\"=1"));
    EXPECT_EQ(children->tbv1()->Recordset()->RecordCount(), 2);
    // A filtered copy has no relations of its own.
    EXPECT_TRUE(children->childRelations().empty());
    EXPECT_EQ(script->unanswered(), 0);
}

// A child entry that cannot be followed (its column is not in the table) says why instead of seeming to do
// nothing, and opens no window.
TEST_F(TableWindowTest, AChildEntryThatCannotBeFollowedSaysWhy)
{
    writeRelations(QStringLiteral("main..customers"), {QStringLiteral("nosuch-<orders.customer_id")});
    ScopedScriptedPresenter script;
    frmTab *customers = open(QStringLiteral("customers"));
    ASSERT_NE(customers, nullptr);
    m_main->RefreshChildrenMenu();
    // The entry is still offered, because its form is legal. That the customers have no such
    // column comes out only when it is chosen.
    ASSERT_EQ(childEntries(), (QStringList{"nosuch-<orders.customer_id"}));
    script->answer(vbOK);
    m_main->mnuTChild_Click(0);
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(frmTab::windows().size(), 1u);
    // The orders may be the last node or have another table behind them, so either no neighbour or
    // one that is no copy will do.
    TreeNode *after = tv()->node(objectKey(QStringLiteral("Tables"), QStringLiteral("orders")))->Next();
    EXPECT_TRUE(!after || NodeTag(after).copyOrigin().isEmpty()) << "no filtered copy of the orders";
}

// A window opened unseen, as the list of another window's lookup column, reads its own relations once
// the event loop turns: the window that asked for it does not wait for them, and they are not lost. Shown
// later, it reads them with each requery at once again.
TEST_F(TableWindowTest, AWindowOpenedUnseenReadsItsRelationsOnTheNextTurn)
{
    writeRelations(QStringLiteral("main..orders"), {QStringLiteral("id-<lines.order_id")});
    ScopedScriptedPresenter script;
    CTable t(select(QStringLiteral("orders")));
    // The second argument asks for a window that stays hidden; the call further down passes false
    // and shows the same window.
    CTree::instance().OpenTbl(&t, true, nullptr, {});
    frmTab *orders = FindTableForm(t.Node);
    ASSERT_NE(orders, nullptr);
    EXPECT_FALSE(orders->Visible());
    Column *customer = orders->tbv1()->Columns()->Item(Variant(QStringLiteral("customer_id")));
    // Empty on purpose: the relations are read from the event loop, which has not run since the
    // window was opened. A caller that needs them at once would find none.
    EXPECT_TRUE(customer->ForeignFormName().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(customer->ForeignFormName(), QStringLiteral("customers"));
    EXPECT_EQ(orders->childRelations().size(), 1u);

    CTree::instance().OpenTbl(&t, false, nullptr, {});
    EXPECT_EQ(FindTableForm(t.Node), orders);
    // The name is wiped so that only a new reading of the relations can bring it back. No events
    // are processed between the refresh and the check, which shows that a visible window reads
    // them within the requery.
    customer->setForeignFormName(QString());
    orders->tbv1()->Refresh();
    EXPECT_EQ(customer->ForeignFormName(), QStringLiteral("customers"));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, AnIllegalEntryIsReportedAndEndsTheEntriesButNotTheKeys)
{
    writeRelations(QStringLiteral("main..orders"),
                   {QStringLiteral("id-<lines.order_id"), QStringLiteral("bad"), QStringLiteral("x-<y.z")});
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    frmTab *orders = open(QStringLiteral("orders"));
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(script->asked().size(), 1u);
    // The message names the file, the section and the entry, so the user can find the line.
    EXPECT_EQ(
        script->asked()[0].prompt,
        QStringLiteral("Illegal syntax in file %1: main..orders=bad").arg(m_dir->filePath("shop.conn")));
    // The entry before the illegal one counts and the one after it is not read, which leaves one
    // child. The foreign key comes from the engine and is not touched by this.
    EXPECT_EQ(orders->childRelations().size(), 1u);
    EXPECT_EQ(orders->tbv1()->Columns()->Item(Variant(QStringLiteral("customer_id")))->ForeignFormName(),
              QStringLiteral("customers"));
}

// What of a connection file the connection cannot use is listed, each with its reason; what it can use is
// not.
TEST_F(TableWindowTest, TheEntriesTheConnectionCannotUseAreListed)
{
    writeRelations(QStringLiteral("main..orders"),
                   {QStringLiteral("id-<lines.order_id"), QStringLiteral("note>-nosuch.id"),
                    QStringLiteral("kind?"), QStringLiteral("bad"), QStringLiteral("x-<lines.id")});
    writeRelations(QStringLiteral("main..customers"), {QStringLiteral("id-<orders.customer_id")});
    const QString file = m_dir->filePath(QStringLiteral("shop.conn"));
    // R1 was written above and R2 is missing, so R3 is never reached and has to be reported for
    // the gap, not for its content.
    WritePrivateProfileString(QStringLiteral("main..customers"), QStringLiteral("R3"),
                              QStringLiteral("id-<lines.id"), file);
    WritePrivateProfileString(QStringLiteral("main..customers"), QStringLiteral("Note"), QStringLiteral("x"),
                              file);
    // One dot instead of two: the empty schema is missing, so the section matches no table.
    WritePrivateProfileString(QStringLiteral("main.orders"), QStringLiteral("R1"),
                              QStringLiteral("id-<lines.id"), file);
    WritePrivateProfileString(QStringLiteral("main..big"), QStringLiteral("R1"),
                              QStringLiteral("id-<lines.id"), file);
    // The choices of the orders' "kind?" relation, in the section of the table's SQL name.
    WritePrivateProfileString(QStringLiteral("orders"), QStringLiteral("kind?1"),
                              QStringLiteral("customer_id>-customers.id"), file);
    WritePrivateProfileString(QStringLiteral("orders"), QStringLiteral("kind?2"),
                              QStringLiteral("x>-gone.id"), file);
    // The orders have a "kind?" entry but none called "other?", so this choice belongs to nothing,
    // although its target exists.
    WritePrivateProfileString(QStringLiteral("orders"), QStringLiteral("other?1"),
                              QStringLiteral("customer_id>-customers.id"), file);

    CConnection connection(ConnectionNode(1));
    QStringList told = unusableRelationEntries(file, connection);
    // Both lists are sorted because the order in which the entries are told does not matter here.
    told.sort();
    QStringList expected{
        QStringLiteral("[main..orders] R2=note>-nosuch.id: there is no table nosuch"),
        QStringLiteral("[main..orders] R4=bad: illegal syntax"),
        QStringLiteral("[main..customers] R3: not read, as R2 is missing"),
        QStringLiteral("[main..customers] Note: not a relation entry (they are R1, R2, ...)"),
        QStringLiteral("[main.orders]: names no table of this connection"),
        // A view has no relations.
        QStringLiteral("[main..big]: names no table of this connection"),
        QStringLiteral("[orders] kind?2=x>-gone.id: there is no table gone"),
        QStringLiteral(
            "[orders] other?1=customer_id>-customers.id: no \"col?\" relation of the table takes it")};
    expected.sort();
    EXPECT_EQ(told, expected);
}

TEST_F(TableWindowTest, QuickLaunchWritesAndRemovesTheLauncher)
{
    const QString entry = m_dir->filePath(QStringLiteral("data/applications/fernquill Sondrel.desktop"));
    MenuItem *item = m_main->menu(QStringLiteral("mnuVQuickLaunch"));
    EXPECT_FALSE(item->Checked());
    // One command does both: the first trigger writes the launcher, the second removes it, and the
    // check mark has to follow the file each time.
    item->action()->trigger();
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(item->Checked());
    item->action()->trigger();
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(item->Checked());
}

TEST_F(TableWindowTest, AnOpenTableIsDraggedAndADroppedTableBecomesAScratchTable)
{
    ScopedScriptedPresenter script;
    // A closed table cannot be dragged, and says so.
    select(QStringLiteral("customers"));
    {
        DataObject data;
        // Neither answer is -1, so the checks below prove that the handler set the effect itself.
        int effects = -1;
        script->answer(vbOK);
        emit tv()->OLEStartDrag(&data, effects);
        EXPECT_EQ(effects, vbDropEffectNone);
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].title, QStringLiteral("Drag and Drop"));
    }
    ASSERT_NE(open(QStringLiteral("customers")), nullptr);
    DataObject data;
    int effects = -1;
    emit tv()->OLEStartDrag(&data, effects);
    EXPECT_EQ(effects, vbDropEffectCopy);
    EXPECT_TRUE(data.GetFormat(vbCFText));
    // In an OLE drag a format can be offered before its data exist. OLESetData is the request to
    // deliver them, so it is sent for each format before GetData reads it.
    emit tv()->OLESetData(&data, vbCFText);
    EXPECT_EQ(data.GetData(vbCFText), Variant(QStringLiteral("id\tname\n1\tAnna\n2\tBert")));
    emit tv()->OLESetData(&data, HtmlClipboardFormatId());
    EXPECT_TRUE(HtmlFormat::ExtractHtmlFragment(data.GetData(HtmlClipboardFormat()).arrayValue().bytes())
                    .contains(QStringLiteral("<td>Anna</td>")));

    // The HTML dropped back on the tree makes a scratch table without a question.
    int effect = -1;
    emit tv()->OLEDragDrop(&data, effect, 1, 0, 0, 0);
    EXPECT_EQ(effect, vbDropEffectCopy);
    EXPECT_EQ(column(pasted(), QStringLiteral("name")), (QStringList{"Anna", "Bert"}));

    // Text alone is asked about; something else is refused.
    DataObject text;
    text.SetData(Variant(QStringLiteral("a\tb\n1\t2")), vbCFText);
    // "No" means that the first line is data. The columns then get the generated names A and B,
    // and "b" is a value like any other, which is why it is expected in column B.
    script->answer(vbNo);
    emit tv()->OLEDragDrop(&text, effect, 1, 0, 0, 0);
    EXPECT_EQ(effect, vbDropEffectCopy);
    EXPECT_EQ(column(pasted(), QStringLiteral("B")), (QStringList{"b", "2"}));
    DataObject other;
    // A format the tree does not know: the drop is answered with a message and the effect none.
    other.SetData(Variant::byteArray(QByteArray("x")), RegisterClipboardFormat(QStringLiteral("Other")));
    script->answer(vbOK);
    emit tv()->OLEDragDrop(&other, effect, 1, 0, 0, 0);
    EXPECT_EQ(effect, vbDropEffectNone);
    EXPECT_EQ(script->asked().back().prompt, QStringLiteral("Wrong Drag and Drop Source"));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, DeleteOnAReadOnlyDatabaseSaysSoAndKeepsTheTable)
{
    // The same file is opened once more as the second connection, and this one refuses to write.
    m_main->OpenJet(m_file, 1, false);
    TreeNode *readOnly = ConnectionNode(2);
    ASSERT_NE(readOnly, nullptr);
    // objectKey goes through connection 1, so the key for the second connection is put together
    // here.
    const QString key =
        childKey(childKey(childKey(readOnly->Key(), QStringLiteral("main")), QStringLiteral("Tables")),
                 QStringLiteral("lines"));
    CTree::instance().SelectNode(key);
    ASSERT_NE(tv()->node(key), nullptr);
    ScopedScriptedPresenter script;
    // Two answers are needed: one for the question before deleting, one for the message that it
    // failed.
    script->answer(vbOK).answer(vbOK);
    m_main->mnuTDeleteTable_Click();
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("Delete object"));
    EXPECT_EQ(script->asked()[1].title, QStringLiteral("Deleting table"));
    EXPECT_TRUE(script->asked()[1].prompt.contains(QLatin1String("read-only")));
    EXPECT_NE(tv()->node(key), nullptr);
    // Besides the node in the tree the table itself has to be there still, which is asked from the
    // file.
    EXPECT_EQ(fileValue("SELECT count(*) FROM sqlite_master WHERE name = 'lines'"), QStringLiteral("1"));
}

TEST_F(TableWindowTest, HelpSaysWhichFileItCouldNotOpen)
{
    // The folder in the path does not exist either, so opening is bound to fail.
    const QString missing = m_dir->filePath(QStringLiteral("nowhere/SondrelHelp.chm"));
    m_main->setHelpFile(missing);
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    m_main->menu(QStringLiteral("mnuHHelp"))->action()->trigger();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("Error opening ") + missing);
    // The table control's help opens the same file.
    frmTab *customers = open(QStringLiteral("customers"));
    ASSERT_NE(customers, nullptr);
    // Only the path handed to the window is compared here; no second attempt to open the help is
    // made.
    EXPECT_EQ(customers->property("HelpFile").toString(), missing);
}

TEST_F(TableWindowTest, ProfessionalModeShowsTheNewObjectCommand)
{
    MenuItem *professional = m_main->menu(QStringLiteral("mnuVProfessional"));
    // The mode may be on or off at the start, so the checks compare with the state found. The
    // second trigger puts it back.
    const bool before = professional->Checked();
    professional->action()->trigger();
    EXPECT_EQ(professional->Checked(), !before);
    EXPECT_EQ(m_main->menu(QStringLiteral("mnuTCreateObject"))->Visible(), !before);
    professional->action()->trigger();
    EXPECT_EQ(professional->Checked(), before);
}

TEST_F(TableWindowTest, CopyThenPasteBringsAwkwardValuesBackEqual)
{
    ScopedScriptedPresenter script;
    frmTab *awkward = open(QStringLiteral("awkward"));
    ASSERT_NE(awkward, nullptr);
    const QStringList values = column(awkward->tbv1()->Recordset(), QStringLiteral("v"));
    // Makes sure the comparisons below cover all nine inserted values, the Null among them.
    ASSERT_EQ(values.size(), 9);

    m_main->mnuECopy_Click();
    EXPECT_TRUE(Clipboard::GetHtmlFromClipboard().contains(QStringLiteral("R&amp;D")));
    EXPECT_TRUE(Clipboard::GetText(vbCFRTF).startsWith(QStringLiteral("{\\rtf1")));
    const QString text = Clipboard::GetText(vbCFText);
    // The tab inside the value forces quotes around it; otherwise it would read as the border
    // between two cells.
    EXPECT_TRUE(text.startsWith(QStringLiteral("id\tv\n1\t\"tab\there\"\n")));

    // The HTML comes back with its header row as the names, without a question.
    m_main->mnuEPaste_Click();
    EXPECT_EQ(script->asked().size(), 0u);
    // Equal to the values read from the open table, with Null still Null and the two leading
    // blanks kept.
    EXPECT_EQ(column(pasted(), QStringLiteral("v")), values);
    // The HTML carries the table's name as its caption, and the scratch table takes it over.
    EXPECT_EQ(tv()->SelectedItem()->Text(), QStringLiteral("awkward"));

    // The text alone comes back too, the names taken from its first line when the user says so.
    Clipboard::Clear();
    // With the clipboard cleared first, the HTML is gone and the paste has only the text to work
    // from. Text cannot mark its header, hence the question.
    Clipboard::SetText(text);
    script->answer(vbYes);
    m_main->mnuEPaste_Click();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_TRUE(
        script->asked()[0].prompt.endsWith(QStringLiteral("Does this line contain the column names?")));
    // A Null is an empty place in the text, and here it must come back as Null, not as an empty
    // string.
    EXPECT_EQ(column(pasted(), QStringLiteral("v")), values);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, OtherProgramsTablesAndNonTablesArePastedOrRefused)
{
    ScopedScriptedPresenter script;
    // HTML without header cells: the user says the first row holds data.
    Clipboard::Clear();
    Clipboard::PutHtmlOnClipboard(
        QStringLiteral(
            "<table><caption>Sales</caption><tr><td>x</td><td>y&amp;z</td></tr><tr><td>1</td></tr></table>"),
        QString(), QString());
    // These cells are all <td>, so nothing marks a header and the user is asked. "No" keeps the
    // first row as data and gives the columns the names A and B.
    script->answer(vbNo);
    m_main->mnuEPaste_Click();
    ASSERT_EQ(script->asked().size(), 1u);
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("Reading clipboard"));
    EXPECT_EQ(column(pasted(), QStringLiteral("A")), (QStringList{"x", "1"}));
    // The second row has one cell only; the place it lacks becomes Null.
    EXPECT_EQ(column(pasted(), QStringLiteral("B")), (QStringList{"y&z", "<Null>"}));
    EXPECT_EQ(tv()->SelectedItem()->Text(), QStringLiteral("Sales"));

    // A row of a hundred thousand cells gives a table, not a wait.
    QString wide = QStringLiteral("<table><tr>");
    for (int i = 0; i < 100000; ++i)
        wide += QStringLiteral("<td>c</td>");
    Clipboard::Clear();
    Clipboard::PutHtmlOnClipboard(wide + QStringLiteral("</tr></table>"), QString(), QString());
    // The first answer is for the question about the names, the second for the message about the
    // columns left out.
    script->answer(vbNo).answer(vbOK);
    m_main->mnuEPaste_Click();
    ASSERT_NE(pasted(), nullptr);
    EXPECT_EQ(column(pasted(), QStringLiteral("A")), QStringList{"c"});
    // AA is the 27th column, which shows that the names and the values both go on past Z.
    EXPECT_EQ(column(pasted(), QStringLiteral("AA")), QStringList{"c"});
    // The user is told what was left out.
    EXPECT_TRUE(script->asked().back().prompt.startsWith(QStringLiteral("The table has 100000 columns")))
        << script->asked().back().prompt.toStdString();

    // A cell whose end tag is cut off still holds its text, as a browser shows it.
    Clipboard::Clear();
    // Two things are cut short here: the entity has no ";" and the end tag no ">". The text is
    // still "&" and nothing of the tag shows up in it.
    Clipboard::PutHtmlOnClipboard(QStringLiteral("<table><tr><td>&amp</td"), QString(), QString());
    script->answer(vbNo);
    m_main->mnuEPaste_Click();
    EXPECT_EQ(column(pasted(), QStringLiteral("A")), QStringList{"&"});

    // Broken HTML and a word of text: no table, the user may cancel, and nothing is made.
    const int before = tv()->node(tv()->SelectedItem()->Parent()->Key())->Children();
    Clipboard::Clear();
    // The <td never ends, so there is no cell and the HTML counts as no table. The text set after
    // it is then what the user is asked about.
    Clipboard::PutHtmlOnClipboard(QStringLiteral("<table><tr><td"), QString(), QString());
    Clipboard::SetText(QStringLiteral("just words"));
    script->answer(vbCancel);
    m_main->mnuEPaste_Click();
    // The number of scratch tables under the block's node is as before, so the cancel made none.
    EXPECT_EQ(tv()->SelectedItem()->Parent()->Children(), before);
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TableWindowTest, ClosingTheScribblingBlockAsksWhileItHoldsScratchTables)
{
    ScopedScriptedPresenter script;
    Clipboard::Clear();
    // The header cells spare the question about the names, so no answer is lined up for this
    // paste.
    Clipboard::PutHtmlOnClipboard(QStringLiteral("<table><tr><th>a</th></tr><tr><td>1</td></tr></table>"),
                                  QString(), QString());
    m_main->mnuEPaste_Click();
    ASSERT_FALSE(CScribbleBlock::instance().isEmpty());
    // Whatever is selected, a cancel keeps the tables.
    select(QStringLiteral("customers"));
    script->answer(vbCancel);
    // A false result tells the caller that the user cancelled, and the tables must then be
    // untouched.
    EXPECT_FALSE(CTree::instance().CloseConScribble());
    EXPECT_FALSE(CScribbleBlock::instance().isEmpty());
    script->answer(vbOK);
    EXPECT_TRUE(CTree::instance().CloseConScribble());
    EXPECT_TRUE(CScribbleBlock::instance().isEmpty());
    EXPECT_EQ(script->unanswered(), 0);
}

} // namespace
