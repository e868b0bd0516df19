// Roads through the table window's filter dialog: a filter on a table of an Access file shows the rows it
// names, and one the file cannot run leaves the rows shown; Enter in the dialog applies the texts typed; a
// long sort leaves the menus answering, and Esc stops it with the rows as they were; a record saved while
// a filter's rows still arrive is one of them once; on each engine, a sort of more rows than a screen shows
// each row once and takes an edit and a new record right after it.

#include "RoadHarness.h"

#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "Form.h"
#include "LongWork.h"
#include "MDIForm1.h"
#include "Recordset.h"
#include "TreeView.h"
#include "tbv.h"
#include "txt.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace {

class RoadDialogsTest : public RoadTest
{
protected:
    // A file of four towns (Oslo, Bergen, Molde, Hamar, keyed 1 to 4) made as `fileName` (its path in
    // `file`), the program started on it and the towns' window opened; its grid once the four show, null
    // when they do not.
    FlexGrid *openFourTowns(const QString &fileName, QString &file)
    {
        file = sqliteFile(fileName, {QStringLiteral("CREATE TABLE towns (id INTEGER PRIMARY KEY, name TEXT)"),
                                     QStringLiteral("INSERT INTO towns VALUES (1, 'Oslo'), (2, 'Bergen'), "
                                                    "(3, 'Molde'), (4, 'Hamar')")});
        start({file});
        FlexGrid *g = openTable(QStringLiteral("towns"));
        if (!g || !waitFor([&] { return columnTexts(g, 2).size() == 4; }))
            return nullptr;
        return g;
    }
    // The filter dialog of the active table window, driven by `steps` once it shows. A dialog the steps
    // leave open fails the road and is cancelled, so that the road goes on.
    void filterDialog(const QString &caption, std::function<void(QWidget *)> steps)
    {
        bool done = false;
        handleDialog(caption, [&](QWidget *dialog) {
            steps(dialog);
            if (!waitFor([&] { return !dialog->isVisible(); }, 5000)) {
                ADD_FAILURE() << "the filter dialog stayed open";
                clickButton(dialog, QStringLiteral("Cancel"));
            }
            done = true;
        });
        clickToolbarButton(activeChild(), QStringLiteral("Filter"));
        EXPECT_TRUE(waitFor([&] { return done; }, 60000)) << "the filter dialog did not show";
        settle(100);
    }
    // The ids of the first rows of the large file's table.
    const QStringList firstIds = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // The table big of `file` opened and its first rows shown; the connections window clicked and the
    // table window again, as a person goes between them. Null where the rows did not show.
    FlexGrid *openBig(const QString &file)
    {
        start({file});
        FlexGrid *g = openTable(QStringLiteral("big"));
        if (!g || !waitFor([&] { return columnTexts(g, 1).mid(0, 3) == firstIds; })) {
            ADD_FAILURE() << "the first rows did not show";
            return nullptr;
        }
        click(tree());
        settle(50);
        clickCell(g, 2, 1);
        return g;
    }
    // Empties the dialog's filter text with its delete button and types `text` there.
    static void typeFilter(QWidget *dialog, const QString &text)
    {
        auto *filter = dialog->findChild<txt *>(QStringLiteral("txtFilter"));
        ASSERT_TRUE(filter);
        auto *erase = dialog->findChild<QWidget *>(QStringLiteral("tbtFilter"));
        ASSERT_TRUE(erase);
        click(erase);
        click(filter->textBox());
        type(text);
    }
};

} // namespace

TEST_F(RoadDialogsTest, AnAccessTableShowsTheRowsOfItsFilterAndKeepsThemForOneItCannotRun)
{
    const QString file = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), file));
    // The shippers as the file holds them, read on a connection of the test's own.
    QStringList all, afterFirst;
    {
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT ShipperID, CompanyName FROM Shippers ORDER BY ShipperID")),
                 cnn, ado::adOpenStatic, ado::adLockReadOnly);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const QString name = CStr(rs->Fields().Item(QStringLiteral("CompanyName"))->Value());
            all << name;
            if (CLng(rs->Fields().Item(QStringLiteral("ShipperID"))->Value()) > 1)
                afterFirst << name;
        }
        cnn->Close();
    }
    ASSERT_EQ(all.size(), 3);

    start({file});
    FlexGrid *g = openTable(QStringLiteral("Shippers"));
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return columnTexts(g, 2) == all; }))
        << columnTexts(g, 2).join(u'|').toStdString();

    // A filter the file's rows are read with.
    filterDialog(QStringLiteral("Shippers"), [&](QWidget *dialog) {
        typeFilter(dialog, QStringLiteral("ShipperID > 1"));
        clickButton(dialog, QStringLiteral("OK"));
    });
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 2) == afterFirst; }))
        << columnTexts(g, 2).join(u'|').toStdString();

    // One the file cannot run: the person is told why, the dialog stays open for correction, and the rows
    // shown before stay, also after Cancel and a Refresh.
    QString told;
    handleDialog(QStringLiteral("fernquill Tb2"), [&](QWidget *box) {
        auto *description = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        told = description ? description->toPlainText() : QStringLiteral("<no text>");
        clickButton(box, QStringLiteral("OK"));
    });
    filterDialog(QStringLiteral("Shippers"), [&](QWidget *dialog) {
        typeFilter(dialog, QStringLiteral("ShipperID + 1 > 2"));
        clickButton(dialog, QStringLiteral("OK"));
        EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); }));
        EXPECT_TRUE(dialog->isVisible());
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    EXPECT_FALSE(told.isEmpty());
    EXPECT_EQ(columnTexts(g, 2), afterFirst);
    clickToolbarButton(activeChild(), QStringLiteral("Refresh"));
    settle(500);
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 2) == afterFirst; }))
        << columnTexts(g, 2).join(u'|').toStdString();

    // The filter taken away: every row again.
    filterDialog(QStringLiteral("Shippers"), [&](QWidget *dialog) {
        typeFilter(dialog, QString());
        clickButton(dialog, QStringLiteral("OK"));
    });
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 2) == all; }))
        << columnTexts(g, 2).join(u'|').toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadDialogsTest, EnterInTheFilterDialogAppliesTheTextsTyped)
{
    QString file;
    FlexGrid *g = openFourTowns(QStringLiteral("enter.sqlite"), file);
    ASSERT_TRUE(g);
    const QStringList wanted =
        sqliteRows(file, QStringLiteral("SELECT name FROM towns WHERE id > 1 ORDER BY name"));
    filterDialog(QStringLiteral("towns"), [&](QWidget *dialog) {
        typeFilter(dialog, QStringLiteral("id > 1"));
        auto *order = dialog->findChild<txt *>(QStringLiteral("txtOrder"));
        ASSERT_TRUE(order);
        click(order->textBox());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("name"));
        key(Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); })) << "Enter left the dialog open";
    });
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 2) == wanted; }))
        << columnTexts(g, 2).join(u'|').toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadDialogsTest, AFilterAfterAnEditTheFileRefusesKeepsTheDialogTheEditAndAUsableGrid)
{
    QString file;
    FlexGrid *g = openFourTowns(QStringLiteral("refused.sqlite"), file);
    ASSERT_TRUE(g);
    const QStringList all = columnTexts(g, 2);
    // Molde's key changed to Bergen's: the file refuses it as the record is saved.
    clickCell(g, 3, 1);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("2"));
    QString told;
    handleDialog(QStringLiteral("fernquill Tb2"), [&](QWidget *box) {
        auto *description = box->findChild<QPlainTextEdit *>(QStringLiteral("txtDescription"));
        told = description ? description->toPlainText() : QStringLiteral("<no text>");
        clickButton(box, QStringLiteral("OK"));
    });
    filterDialog(QStringLiteral("towns"), [&](QWidget *dialog) {
        typeFilter(dialog, QStringLiteral("id > 1"));
        clickButton(dialog, QStringLiteral("OK"));
        EXPECT_TRUE(waitFor([&] { return !told.isEmpty(); })) << "the refused save was not told";
        settle(200);
        // The dialog stays with the text typed, for the person to come back to.
        EXPECT_TRUE(dialog->isVisible());
        auto *filter = dialog->findChild<txt *>(QStringLiteral("txtFilter"));
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->Text(), QStringLiteral("id > 1"));
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    EXPECT_FALSE(told.isEmpty());
    // Nothing was filtered, and the record refused keeps what was typed into it.
    EXPECT_EQ(columnTexts(g, 2), all);
    EXPECT_EQ(g->TextMatrix(3, 1), QStringLiteral("2"));
    EXPECT_EQ(sqliteRows(file, QStringLiteral("SELECT name FROM towns WHERE id = 3")), QStringList{"Molde"});

    // The grid takes the person's correction, and the filter then applies.
    clickCell(g, 3, 1);
    key(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("30"));
    clickCell(g, 1, 2);
    EXPECT_TRUE(waitFor([&] {
        return sqliteRows(file, QStringLiteral("SELECT name FROM towns WHERE id = 30")) ==
               QStringList{"Molde"};
    }));
    filterDialog(QStringLiteral("towns"), [&](QWidget *dialog) {
        typeFilter(dialog, QStringLiteral("id > 1"));
        clickButton(dialog, QStringLiteral("OK"));
    });
    const QStringList wanted =
        sqliteRows(file, QStringLiteral("SELECT name FROM towns WHERE id > 1 ORDER BY id"));
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 2) == wanted; }))
        << columnTexts(g, 2).join(u'|').toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadDialogsTest, DuringALongSortTheMenusAnswerAndEscStopsItKeepingTheRows)
{
    const QString file = bigSqliteFile();
    FlexGrid *g = openBig(file);
    ASSERT_TRUE(g);
    auto *table = activeChild()->findChild<tbv *>();
    ASSERT_TRUE(table);
    QAction *fileItem = nullptr;
    for (QAction *a : main().menuBar()->actions())
        if (a->text().remove(u'&') == QLatin1String("File"))
            fileItem = a;
    ASSERT_TRUE(fileItem && fileItem->menu());
    QMenu *fileMenu = fileItem->menu();

    // While the engine reads and sorts the 600,000 rows (a filter that builds a long text for every row
    // and matches none, which keeps it busy for seconds), the person opens the File menu, closes it with
    // Esc, and presses Esc in the table window.
    bool menuOpened = false;
    bool escInTable = false;
    int step = 0;
    int waited = 0;
    QTimer person;
    person.setInterval(5);
    QObject::connect(&person, &QTimer::timeout, &main(), [&] {
        if (!table->LongWorkGuard()->reentered())
            return;
        switch (step) {
        case 0: {
            QMenuBar *bar = main().menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileItem).center());
            step = 1;
            break;
        }
        case 1:
            if (!fileMenu->isVisible() && ++waited < 20)
                return;
            menuOpened = fileMenu->isVisible();
            if (menuOpened)
                QTest::keyClick(fileMenu, Qt::Key_Escape);
            waited = 0;
            step = 2;
            break;
        case 2: {
            if (fileMenu->isVisible())
                return;
            // Esc where the person's eyes are: in the table window's grid.
            QTest::keyClick(g, Qt::Key_Escape);
            escInTable = true;
            step = 3;
            break;
        }
        default:
            break;
        }
    });
    filterDialog(QStringLiteral("big"), [&](QWidget *dialog) {
        typeFilter(dialog, QStringLiteral("length(hex(zeroblob(n % 4000))) < 0"));
        auto *order = dialog->findChild<txt *>(QStringLiteral("txtOrder"));
        ASSERT_TRUE(order);
        click(order->textBox());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("s DESC"));
        person.start();
        clickButton(dialog, QStringLiteral("OK"));
        // Stopped, the dialog is there again with the order typed, for another try.
        EXPECT_TRUE(waitFor(
            [&] { return step == 3 && !table->LongWorkGuard()->running() && dialog->isVisible(); }, 60000))
            << "step " << step;
        person.stop();
        EXPECT_EQ(order->Text(), QStringLiteral("s DESC"));
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    EXPECT_TRUE(menuOpened) << "the File menu did not open while the rows were sorted";
    EXPECT_TRUE(escInTable);
    // The rows as they were, in the order they had, and the table answers again.
    EXPECT_EQ(table->OrderBy(), QString());
    EXPECT_EQ(table->Filter(), QString());
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 1).mid(0, 3) == firstIds; }))
        << columnTexts(g, 1).join(u'|').toStdString();
    clickCell(g, 3, 1);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadDialogsTest, ARecordSavedRightAfterAFilterOfALargeTableIsCountedOnce)
{
    const QString file = bigSqliteFile();
    FlexGrid *g = openBig(file);
    ASSERT_TRUE(g);
    auto *table = activeChild()->findChild<tbv *>();
    ASSERT_TRUE(table);
    // A filter every row matches, whose scan of the 600,000 rows (a long text built for each) goes on for
    // seconds after its first screen is shown; the new record matches it too.
    const QString filter = QStringLiteral("s LIKE 'n%' AND length(hex(zeroblob(id % 3000))) >= 0");
    filterDialog(QStringLiteral("big"), [&](QWidget *dialog) {
        typeFilter(dialog, filter);
        clickButton(dialog, QStringLiteral("OK"));
    });
    ASSERT_TRUE(waitFor([&] { return table->Filter() == filter && columnTexts(g, 1).mid(0, 3) == firstIds; }))
        << columnTexts(g, 1).join(u'|').toStdString();
    const auto rs = table->Recordset();
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->State() & ado::adStateFetching) << "the filter's keys had all come before the save";
    clickToolbarButton(activeChild(), QStringLiteral("New"));
    clickCell(g, g->Row(), 3);
    type(QStringLiteral("newcomer"));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] {
        return sqliteRows(file, QStringLiteral("SELECT id FROM big WHERE s = 'newcomer'")).size() == 1;
    }));
    // Once every key has come, the rows are the file's, the new record among them once.
    ASSERT_TRUE(waitFor([&] { return !(table->Recordset()->State() & ado::adStateFetching); }, 60000));
    EXPECT_EQ(CLng(table->RecordCount()),
              sqliteRows(file, QStringLiteral("SELECT count(*) FROM big")).value(0).toInt());
    EXPECT_EQ(boxes().unplanned(), 0);
}

TEST_F(RoadDialogsTest, ALookupListShowsTheDisplayValuesAndThePickReachesTheFile)
{
    const QString file = sqliteFile(
        QStringLiteral("shop.sqlite"),
        {QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("INSERT INTO customers VALUES (1, 'Zoe'), (2, 'Adam'), (3, 'Mira')"),
         QStringLiteral("CREATE TABLE orders (order_no INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES "
                        "customers(id))"),
         QStringLiteral("INSERT INTO orders VALUES (10, 3), (11, 1)")});
    start({file});
    // The customers' window ordered by name: the orders opened next look their customers up by it.
    FlexGrid *customers = openTable(QStringLiteral("customers"));
    ASSERT_TRUE(customers);
    filterDialog(QStringLiteral("customers"), [&](QWidget *dialog) {
        auto *order = dialog->findChild<txt *>(QStringLiteral("txtOrder"));
        ASSERT_TRUE(order);
        click(order->textBox());
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("name"));
        clickButton(dialog, QStringLiteral("OK"));
    });
    FlexGrid *orders = openTable(QStringLiteral("orders"));
    ASSERT_TRUE(orders);
    ASSERT_TRUE(waitFor([&] {
        return columnTexts(orders, 2) == QStringList({"Mira", "Zoe"});
    })) << columnTexts(orders, 2).join(u'|').toStdString();

    // F4 on the first order's customer: the customers by name, Mira's row chosen.
    const auto openList = [&]() -> QListWidget * {
        clickCell(orders, 1, 2);
        key(Qt::Key_F4);
        QListWidget *list = nullptr;
        waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("frmLstPopup") && w->isVisible())
                    list = w->findChild<QListWidget *>(QStringLiteral("lst1"));
            return list != nullptr;
        });
        return list;
    };
    QListWidget *list = openList();
    ASSERT_TRUE(list) << "the lookup list did not open";
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    EXPECT_EQ(shown, QStringList({"Adam", "Mira", "Zoe"}));
    ASSERT_TRUE(list->currentItem());
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Mira"));

    // A click on Adam: the order's customer is Adam's key once the record is left.
    click(list->viewport(), list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(waitFor([&] { return orders->TextMatrix(1, 2) == QStringLiteral("Adam"); }))
        << orders->TextMatrix(1, 2).toStdString();
    clickCell(orders, 2, 1);
    EXPECT_TRUE(waitFor([&] {
        return sqliteValue(file, QStringLiteral("SELECT customer_id FROM orders WHERE order_no = 10")) ==
               QStringLiteral("2");
    }));

    // The list open once more when the program ends (as the desktop session ending ends it): the table
    // window goes with its list, and nothing on the way meets it half gone.
    ASSERT_TRUE(openList());
    EXPECT_EQ(boxes().unplanned(), 0);
}

namespace {

// The filter dialog's roads on each engine.
class RoadDialogsOnEngineTest : public RoadOnEngineSteps<RoadDialogsTest>
{
protected:
    // The dialog's order replaced with `order` and applied with OK.
    void orderBy(const QString &caption, const QString &order)
    {
        filterDialog(caption, [&](QWidget *dialog) {
            auto *box = dialog->findChild<txt *>(QStringLiteral("txtOrder"));
            ASSERT_TRUE(box);
            click(box->textBox());
            key(Qt::Key_A, Qt::ControlModifier);
            type(order);
            clickButton(dialog, QStringLiteral("OK"));
        });
    }
};

} // namespace

// A table of more rows than its window's first screen, sorted twice through the filter dialog: the rows
// come in the new order, each once, Ctrl+End reaches the last, an edit there is stored, and a record
// added right after a sort is stored and shown once, at the end. The connections window is clicked
// between the steps.
TEST_P(RoadDialogsOnEngineTest, ASortOfManyRowsShowsEachOnceAndTakesAnEditAndANewRecordRightAfter)
{
    constexpr int kRows = 1500;
    // Every n differs (2003 is prime), so that each order has one answer.
    const auto nOf = [](int id) { return (id * 7919) % 2003; };
    QStringList make = {QStringLiteral("CREATE TABLE reading (id INTEGER NOT NULL PRIMARY KEY, n INTEGER NOT "
                                       "NULL, label VARCHAR(40))")};
    QStringList values;
    for (int id = 1; id <= kRows; ++id) {
        values << QStringLiteral("(%1, %2, 'reading %1')").arg(id).arg(nOf(id));
        if (values.size() == 500) {
            make << QStringLiteral("INSERT INTO reading (id, n, label) VALUES ") + values.join(u',');
            values.clear();
        }
    }
    std::vector<int> byNDescending(kRows);
    std::iota(byNDescending.begin(), byNDescending.end(), 1);
    std::sort(byNDescending.begin(), byNDescending.end(), [&](int a, int b) { return nOf(a) > nOf(b); });
    const auto ids = [](const std::vector<int> &v, size_t from, size_t count) {
        QStringList out;
        for (size_t i = from; i < from + count && i < v.size(); ++i)
            out << QString::number(v[i]);
        return out;
    };

    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("readings.sqlite"), {QStringLiteral("reading")}, make, below));
    FlexGrid *g = openTable(QStringLiteral("reading"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, 1) == QStringLiteral("1"); }));
    auto *table = activeChild()->findChild<tbv *>();
    ASSERT_TRUE(table);
    const auto allArrived = [&] {
        auto rs = table->Recordset();
        return rs && !(rs->State() & ado::adStateFetching);
    };

    orderBy(QStringLiteral("reading"), QStringLiteral("n DESC"));
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 1).mid(0, 3) == ids(byNDescending, 0, 3); }))
        << columnTexts(g, 1).join(u'|').toStdString();
    click(tree());
    settle(50);
    clickCell(g, 2, 2);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] {
        return g->TextMatrix(g->Row(), 1) == ids(byNDescending, kRows - 1, 1).front();
    })) << g->TextMatrix(g->Row(), 1).toStdString();
    ASSERT_TRUE(waitFor(allArrived));
    EXPECT_EQ(table->Recordset()->RecordCount(), kRows);

    // The last record's label changed, stored once the person goes back to the first.
    const QString lowest = ids(byNDescending, kRows - 1, 1).front();
    clickCell(g, g->Row(), 3);
    key(Qt::Key_F2);
    key(Qt::Key_End);
    type(QStringLiteral(" lowest"));
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT label FROM reading WHERE id = %1").arg(lowest)) ==
               QStringLiteral("reading %1 lowest").arg(lowest);
    }));

    // Sorted the other way, and a record added at once, while the keys of the order may still come.
    orderBy(QStringLiteral("reading"), QStringLiteral("n"));
    clickToolbarButton(activeChild(), QStringLiteral("New"));
    const int newRow = g->Row();
    clickCell(g, newRow, 1);
    type(QStringLiteral("5000"));
    clickCell(g, newRow, 2);
    type(QStringLiteral("9999"));
    clickCell(g, newRow, 3);
    type(QStringLiteral("added"));
    clickCell(g, 2, 2);
    EXPECT_TRUE(waitFor([&] {
        return value(QStringLiteral("SELECT label FROM reading WHERE id = 5000")) == QStringLiteral("added");
    }));
    click(tree());
    settle(50);
    clickCell(g, 3, 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM reading")), QString::number(kRows + 1));
    ASSERT_TRUE(waitFor(allArrived));
    EXPECT_EQ(table->Recordset()->RecordCount(), kRows + 1);
    // From the first row: the lowest of the order's rows; at the end the highest, then the new record.
    key(Qt::Key_Home, Qt::ControlModifier);
    const std::vector<int> byN(byNDescending.rbegin(), byNDescending.rend());
    EXPECT_TRUE(waitFor([&] { return columnTexts(g, 1).mid(0, 3) == ids(byN, 0, 3); }))
        << columnTexts(g, 1).join(u'|').toStdString();
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(g->Row(), 1) == QStringLiteral("5000"); }))
        << g->TextMatrix(g->Row(), 1).toStdString();
    EXPECT_EQ(g->TextMatrix(g->Row() - 1, 1), ids(byNDescending, 0, 1).front());
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDialogsOnEngineTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);
