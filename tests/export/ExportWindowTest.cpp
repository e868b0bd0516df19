// The export window as the user meets it: reached from Table > Export with a table window, its texts and
// buttons in each state, the destination taken from the connections tree and defined in the table
// designer (a new table, a scratch table), refused records with each action, progress points, commit and
// rollback, and the closes it refuses while an export is unfinished.

#include "CScribbleBlock.h"
#include "CTree.h"
#include "Conversions.h"
#include "MainWindowFixture.h"
#include "NotBuilt.h"
#include "Placement.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "StatusBar.h"
#include "frmExport.h"
#include "frmStruct.h"
#include "grd.h"
#include "tbv.h"
#include "txt.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace Global;

namespace {

QString textOf(txt *t)
{
    const Variant v = t->Value();
    return v.isNull() || v.isEmpty() ? QString() : v.stringValue();
}

class ExportWindowTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        if (frmExport *x = frmExport::existing()) {
            x->optStop->setChecked(true);
            x->Unload();
        }
        frmExport::setDestinationDesigner({});
        MainWindowFixture::TearDown();
    }

    // A database with the source table `src` of `rows` rows (id, name) and the destination `dst`, whose
    // name may not be Null and whose id is its key; the source window has its keys unless `waitForKeys`
    // is false.
    void open(int rows, const QStringList &extra = {}, bool waitForKeys = true)
    {
        QStringList statements{
            QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, name TEXT)"),
            QStringLiteral("CREATE TABLE dst (id INTEGER PRIMARY KEY, name TEXT NOT NULL)")};
        statements << QStringLiteral(
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                          "%1) INSERT INTO src SELECT i, 'row ' || i FROM n")
                          .arg(rows);
        statements << extra;
        m_db = database(QStringLiteral("shop.sqlite"), statements);
        start(QString());
        m_main->OpenJet(m_db, 0, false);
        TreeNode *src = findObject(tv(), QStringLiteral("src"));
        ASSERT_NE(src, nullptr);
        select(src);
        m_main->menu(QStringLiteral("mnuTOpen"))->action()->trigger();
        ASSERT_EQ(frmTab::windows().size(), 1u);
        m_source = frmTab::windows().front();
        // The keys arrive while the program runs: the export counts them all.
        QElapsedTimer waited;
        waited.start();
        while (waitForKeys && m_source->tbv1()->Recordset()->RecordCount() < rows && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // As a click in the connections window chooses it.
    void select(TreeNode *node)
    {
        tv()->setSelectedItem(node);
        emit tv()->NodeClick(node);
    }
    // Table > Export with the source window active.
    frmExport *exportWindow()
    {
        m_source->SetFocus();
        m_main->menu(QStringLiteral("mnuTExport"))->action()->trigger();
        frmExport *x = frmExport::existing();
        EXPECT_NE(x, nullptr);
        return x;
    }
    QStringList destinationRows() { return rowsOf(m_db, QStringLiteral("dst")); }
    // The rows (id, name) of a table of a SQLite file.
    static QStringList rowsOf(const QString &file, const QString &table)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(
            db, QStringLiteral("SELECT id, name FROM \"%1\" ORDER BY id").arg(table).toUtf8().constData(), -1,
            &st, nullptr);
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QStringLiteral("%1 %2")
                       .arg(sqlite3_column_int(st, 0))
                       .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // Start opens the table designer with the destination: the one the export shares with New Table.
    frmStruct *designer(frmExport *x)
    {
        x->optStart->click();
        EXPECT_EQ(x->state(), frmExport::DefiningDestination);
        frmStruct *d = frmStruct::sharedInstance();
        EXPECT_TRUE(d->isVisible());
        return d;
    }
    // The export runs up to the end of its records, the designer's mapping confirmed.
    void runToTheEnd(frmExport *x)
    {
        select(findObject(tv(), QStringLiteral("dst")));
        designer(x)->cmdCreateTable()->click();
    }

    QString m_db;
    QPointer<frmTab> m_source;
};

TEST_F(ExportWindowTest, TextsAndButtonsByStateThroughCommit)
{
    open(3);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    EXPECT_FALSE(NotBuilt::contains(QStringLiteral("mnuTExport")));
    EXPECT_EQ(x->Caption(), QStringLiteral("Export from ") + m_source->Caption());
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_EQ(frmExport::ExportState(), frmExport::Ready);
    EXPECT_TRUE(x->txtInfo->text().startsWith(QLatin1String("If you want to add the records")));
    EXPECT_EQ(x->optStart->text(), QStringLiteral("> &Start"));
    EXPECT_EQ(x->optStart->toolTip(), QStringLiteral("Starts a new export"));
    EXPECT_EQ(x->optStop->text(), QString(QChar(0x7f)) + QStringLiteral(" Sto&p"));
    EXPECT_EQ(x->optStop->toolTip(), QStringLiteral("Stops and cancels the export"));
    EXPECT_EQ(x->optPause->toolTip(), QStringLiteral("Interrupts the export"));
    EXPECT_TRUE(x->optStop->isChecked());
    // Until the user picks a destination the records would go into memory.
    EXPECT_EQ(textOf(x->txtCon), QStringLiteral("Scribbling-block"));
    EXPECT_EQ(tv()->SelectedItem(), CTree::instance().scribbleNode());

    // A table node is the destination, locked; a connection node asks for a new table's name.
    select(findObject(tv(), QStringLiteral("dst")));
    EXPECT_EQ(textOf(x->txtTbl), QStringLiteral("dst"));
    EXPECT_TRUE(x->txtTbl->Locked());

    // The designer maps the destination's columns by name.
    frmStruct *d = designer(x);
    EXPECT_EQ(d->Caption(), QStringLiteral("Append to dst"));
    EXPECT_EQ(d->cmdCreateTable()->text(), QStringLiteral("OK"));
    ASSERT_EQ(d->grd1()->Rows(), 2);
    EXPECT_EQ(d->grd1()->Text(2, 1), QStringLiteral("name"));
    EXPECT_EQ(CLng(d->grd1()->Value(2, 9)), 1);
    d->cmdCreateTable()->click();
    ASSERT_EQ(x->state(), frmExport::Transferred) << qPrintable(x->sbr1->SimpleText());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(x->txtInfo->text(), QStringLiteral("The records have been transferred. You may now select [>") +
                                      QChar(0xa0) + QStringLiteral("Commit] to save the results or [") +
                                      QChar(0x7f) + QChar(0xa0) +
                                      QStringLiteral("Rollback] to rollback the entire export."));
    EXPECT_EQ(x->optStart->text(), QStringLiteral("> &Commit"));
    EXPECT_EQ(x->optStop->text(), QString(QChar(0x7f)) + QStringLiteral(" Roll&back"));
    EXPECT_EQ(x->optStop->toolTip(), QStringLiteral("Rollback the export, undo all work"));
    EXPECT_TRUE(x->optPause->isChecked());
    EXPECT_EQ(m_main->Caption().contains(QLatin1String("Export")), false);

    // Commit, then No: the window stays, ready for the next export.
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export completed. Ready to start new export."));
    EXPECT_EQ(script->lastMessage().prompt,
              QStringLiteral("Export completed.\n\nDo you want to exit export?"));
    EXPECT_TRUE(x->optStop->isChecked());
    EXPECT_EQ(destinationRows(), (QStringList{"1 row 1", "2 row 2", "3 row 3"}));
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(ExportWindowTest, TheDestinationFollowsTheTreeWhileReady)
{
    open(1);
    const QString other =
        database(QStringLiteral("other.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    const QString caption = m_source->Caption();
    TreeNode *connection = tv()->node(RootKey)->Child();

    // In the source's own place a new table needs a name of its own: the source's is cleared.
    select(connection);
    EXPECT_FALSE(x->txtTbl->Locked());
    EXPECT_EQ(textOf(x->txtTbl), QString());
    x->txtTbl->letValue(Variant(QStringLiteral("copy")));
    select(connection);
    EXPECT_EQ(textOf(x->txtTbl), QStringLiteral("copy"));
    x->txtTbl->letValue(Variant(caption));
    select(connection);
    EXPECT_EQ(textOf(x->txtTbl), QString());

    // An empty name is refused with a warning, and nothing else happens.
    x->optStart->click();
    EXPECT_EQ(script->lastMessage().prompt,
              QStringLiteral("Please type in a name for the destination table."));
    EXPECT_EQ(script->lastMessage().title, x->Caption());
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_TRUE(x->optStop->isChecked());

    // Leaving a table for its connection leaves no table name behind.
    select(findObject(tv(), QStringLiteral("dst")));
    select(connection);
    EXPECT_EQ(textOf(x->txtTbl), QString());

    // Another connection is another place: the source's name is proposed for the new table.
    m_main->OpenJet(other, 0, false);
    TreeNode *second = tv()->node(RootKey)->Child();
    while (second && second->Next())
        second = second->Next();
    ASSERT_NE(second, nullptr);
    select(second);
    EXPECT_EQ(textOf(x->txtCon), second->Text());
    EXPECT_EQ(textOf(x->txtTbl), caption);
}

// Start fixes the destination the window shows: a node selected afterwards, before the designer's OK (as
// a table window that is clicked selects its own table), moves neither the table appended to nor the
// place of a new table, and the source keeps its records.
TEST_F(ExportWindowTest, StartFixesTheDestinationWhateverIsSelectedAfter)
{
    open(2);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    const QString other =
        database(QStringLiteral("other.sqlite"), {QStringLiteral("CREATE TABLE t (id INTEGER)")});
    m_main->OpenJet(other, 0, false);
    TreeNode *otherFile = tv()->node(RootKey)->Child();
    while (otherFile && otherFile->Next())
        otherFile = otherFile->Next();
    ASSERT_NE(otherFile, nullptr);
    struct Case
    {
        const char *what;
        TreeNode *pick;
        const char *newTable; // none: append to the table picked
        TreeNode *selectedBeforeOk;
        QString file;
        const char *filled;
    } cases[] = {
        {"appended to dst, the source selected meanwhile", findObject(tv(), QStringLiteral("dst")), nullptr,
         findObject(tv(), QStringLiteral("src")), m_db, "dst"},
        {"a new table in the other file, dst selected meanwhile", otherFile, "fresh",
         findObject(tv(), QStringLiteral("dst")), other, "fresh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.pick && c.selectedBeforeOk);
        select(c.pick);
        if (c.newTable)
            x->txtTbl->letValue(Variant(QLatin1String(c.newTable)));
        frmStruct *d = designer(x);
        select(c.selectedBeforeOk);
        d->cmdCreateTable()->click();
        ASSERT_EQ(x->state(), frmExport::Transferred)
            << qPrintable(script->lastMessage().prompt) << qPrintable(x->sbr1->SimpleText());
        script->answer(vbNo);
        x->optStart->click();
        EXPECT_EQ(rowsOf(c.file, QLatin1String(c.filled)), (QStringList{"1 row 1", "2 row 2"}));
        EXPECT_EQ(rowsOf(m_db, QStringLiteral("src")), (QStringList{"1 row 1", "2 row 2"}));
    }
    EXPECT_EQ(rowsOf(m_db, QStringLiteral("fresh")), QStringList());
}

TEST_F(ExportWindowTest, RefusedRecordsWithEachActionAndRetryAfterAFix)
{
    open(6, {QStringLiteral("UPDATE src SET name = NULL WHERE id IN (2, 4, 5)")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::PausedOnError);
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("1 bad record during export"));
    EXPECT_EQ(script->lastMessage().style & vbCritical, vbCritical);
    EXPECT_TRUE(x->txtErrorAction->isVisible());
    EXPECT_EQ(x->optStart->text(), QStringLiteral("> Re&sume"));
    EXPECT_TRUE(x->txtInfo->text().contains(QLatin1String("Note that you may edit the source table")));
    // The source window shows the refused record.
    EXPECT_EQ(CLng(m_source->tbv1()->Recordset()->Fields().Item(0)->Value()), 2);

    // Retry unchanged: refused again, counted once more after the count went down.
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::PausedOnError);
    EXPECT_EQ(x->badRecords(), 1);

    // Fixed in the source window, the retry copies the fixed record.
    auto rs = m_source->tbv1()->Recordset();
    rs->Fields().Item(1)->setValue(Variant(QStringLiteral("fixed")));
    rs->Update();
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::PausedOnError); // record 4
    EXPECT_EQ(x->badRecords(), 1);

    // Skip all: record 5 is refused silently too and the export runs to the end.
    x->txtErrorAction->letValue(Variant(int16_t(2)));
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::Transferred);
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("2 bad records during export"));
    script->answer(vbYes);
    x->optStart->click();
    EXPECT_EQ(destinationRows(), (QStringList{"1 row 1", "2 fixed", "3 row 3", "6 row 6"}));
    EXPECT_EQ(frmExport::existing(), nullptr); // Yes left the export
}

// The message of a refused record: a critical box with a Help button that opens the help of the failure,
// titled with both fields where a value could not go into its column, else with the window's caption.
TEST_F(ExportWindowTest, ARefusedRecordsMessageNamesTheFieldsAndOffersHelp)
{
    open(3, {QStringLiteral("CREATE TABLE amounts (id INTEGER PRIMARY KEY, amount NUMERIC)"),
             QStringLiteral("UPDATE src SET name = '1234567890123456789.5' WHERE id = 2"),
             QStringLiteral("UPDATE src SET name = NULL WHERE id = 3")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    struct Case
    {
        const char *destination;
        int refusedAt;
        QString title;
        const char *reason;
    } cases[] = {
        // The engine refuses the record as a whole (its name may not be Null).
        {"dst", 3, x->Caption(), "NOT NULL"},
        // The column cannot hold the value as it is (SQLite keeps 15 digits of a number).
        {"amounts", 2, QStringLiteral("Error exporting 'name' to 'amount'"), "15 significant digits"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.destination);
        select(findObject(tv(), QLatin1String(c.destination)));
        designer(x)->cmdCreateTable()->click();
        ASSERT_EQ(x->state(), frmExport::PausedOnError) << qPrintable(script->lastMessage().prompt);
        EXPECT_EQ(CLng(m_source->tbv1()->Recordset()->Fields().Item(0)->Value()), c.refusedAt);
        const MessageBoxRequest &shown = script->lastMessage();
        EXPECT_EQ(shown.title, c.title);
        EXPECT_TRUE(shown.prompt.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << qPrintable(shown.prompt);
        EXPECT_EQ(shown.icon(), vbCritical);
        EXPECT_TRUE(shown.hasHelpButton());
        script->answer(vbNo);
        x->optStop->click();
        ASSERT_EQ(x->state(), frmExport::Ready);
    }
}

TEST_F(ExportWindowTest, StopWhilePausedOnAnErrorRollsBack)
{
    open(3, {QStringLiteral("UPDATE src SET name = NULL WHERE id = 3")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::PausedOnError);
    script->answer(vbNo);
    x->optStop->click();
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export cancelled. Ready to start new export."));
    EXPECT_EQ(script->lastMessage().prompt,
              QStringLiteral("Export cancelled\n\nDo you want to exit export?"));
    EXPECT_FALSE(x->txtErrorAction->isVisible());
    EXPECT_EQ(destinationRows(), QStringList());
}

TEST_F(ExportWindowTest, ProgressPointsAndAPauseBetweenThem)
{
    open(450);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    QList<int> points;
    QStringList captions;
    QObject::connect(m_main, &QWidget::windowTitleChanged, x, [&](const QString &title) {
        if (title.contains(QLatin1String(" - Export ")))
            captions << title;
    });
    QObject::connect(x->pbr1, &QProgressBar::valueChanged, x, [&](int v) {
        points << v;
        if (v == 201)
            x->optPause->click(); // inside the export's loop
    });
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::Paused);
    EXPECT_TRUE(x->txtInfo->text().startsWith(QLatin1String("The export has been paused.")));
    EXPECT_EQ(x->optStop->toolTip(), QStringLiteral("Cancels the export"));
    x->optStart->click(); // resume
    ASSERT_EQ(x->state(), frmExport::Transferred);
    // Every record done is the whole bar, whatever the count's last point.
    EXPECT_EQ(points, (QList<int>{201, 402, 450}));
    EXPECT_EQ(x->pbr1->maximum(), 450);
    // The pause at 201 came before that point's caption.
    ASSERT_EQ(captions.size(), 1);
    EXPECT_TRUE(captions[0].endsWith(QLatin1String(" - Export 89%"))) << qPrintable(captions[0]);
    EXPECT_FALSE(m_main->Caption().contains(QLatin1String("Export")));

    // Rollback: nothing stays.
    script->answer(vbNo);
    x->optStop->click();
    EXPECT_EQ(destinationRows(), QStringList());
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export cancelled. Ready to start new export."));
}

// A source window still fetching its keys when the export starts: its count grows while the records go,
// and the bar is full when, and only when, the last record is done.
TEST_F(ExportWindowTest, TheBarEndsWithTheLastRecordOfASourceStillFetching)
{
    const int rows = 60000;
    open(rows, {}, false);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    QList<std::pair<int, int>> points; // the value shown and the bar's maximum then
    QObject::connect(x->pbr1, &QProgressBar::valueChanged, x, [&](int v) {
        points.push_back({v, x->pbr1->maximum()});
    });
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::Transferred) << qPrintable(script->lastMessage().prompt);
    ASSERT_FALSE(points.isEmpty());
    // The first point came while the source still had keys to fetch.
    ASSERT_LT(points.front().second, rows) << "the source had every key before the export reached a point";
    EXPECT_EQ(points.back(), std::make_pair(rows, rows));
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        EXPECT_LT(points[i].first, points[i].second) << "the bar was full at record " << points[i].first;
    script->answer(vbNo);
    x->optStart->click(); // commit
    EXPECT_EQ(destinationRows().size(), rows);
}

// The source's own table is never proposed as the destination: selected in the tree, it asks for the
// name of a new table, as in the source's own place. A record the destination refuses reaches the choice
// of the error action with the engine's reason alone.
TEST_F(ExportWindowTest, TheSourceIsNoDestinationAndARefusedRecordReachesTheChoice)
{
    open(3, {QStringLiteral("INSERT INTO dst VALUES (2, 'taken')")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    select(findObject(tv(), QStringLiteral("src")));
    EXPECT_FALSE(x->txtTbl->Locked());
    EXPECT_EQ(textOf(x->txtTbl), QString());
    x->optStart->click();
    EXPECT_EQ(script->lastMessage().prompt,
              QStringLiteral("Please type in a name for the destination table."));
    EXPECT_EQ(x->state(), frmExport::Ready);
    x->txtTbl->letValue(Variant(QStringLiteral("copy")));
    frmStruct *d = designer(x);
    EXPECT_EQ(d->Caption(), QStringLiteral("Export to new table copy"));
    d->Unload();
    ASSERT_EQ(x->state(), frmExport::Ready);

    const std::size_t before = script->asked().size();
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::PausedOnError) << qPrintable(script->lastMessage().prompt);
    EXPECT_EQ(script->asked().size(), before + 1);
    EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive))
        << qPrintable(script->lastMessage().prompt);
    EXPECT_FALSE(script->lastMessage().prompt.contains(QLatin1String("savepoint"), Qt::CaseInsensitive))
        << qPrintable(script->lastMessage().prompt);
    EXPECT_TRUE(x->txtErrorAction->isVisible());
    x->txtErrorAction->letValue(Variant(int16_t(1)));
    x->optStart->click();
    ASSERT_EQ(x->state(), frmExport::Transferred) << qPrintable(script->lastMessage().prompt);
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(destinationRows(), (QStringList{"1 row 1", "2 taken", "3 row 3"}));
}

// Every label shows its whole caption and the explanation its whole text, in each state.
TEST_F(ExportWindowTest, LabelsAndTheExplanationAreShownWhole)
{
    open(2, {QStringLiteral("UPDATE src SET name = NULL WHERE id = 2")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    auto check = [&](const char *when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        for (txt *t : {x->txtCon, x->txtCat, x->txtSchema, x->txtTbl}) {
            EXPECT_GE(t->label()->width(), t->label()->sizeHint().width()) << qPrintable(t->Caption());
        }
        EXPECT_GE(x->txtInfo->height(), x->txtInfo->heightForWidth(x->txtInfo->width()))
            << qPrintable(x->txtInfo->text());
    };
    // The window at the size it opens with (the sizing of a child window is the forms' own matter).
    x->subWindow()->resize(twipsToPixelsX(6105), twipsToPixelsY(4900));
    check("ready");
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::PausedOnError);
    check("paused on an error");
}

TEST_F(ExportWindowTest, AnUnfinishedExportRefusesEveryClose)
{
    open(2);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    runToTheEnd(x);
    ASSERT_EQ(x->state(), frmExport::Transferred);
    const std::size_t before = script->asked().size();

    struct Close
    {
        const char *what;
        std::function<bool()> close;
    } closes[] = {
        {"the window", [&] { return x->Unload(vbFormControlMenu); }},
        {"the source window", [&] { return m_source->Unload(vbFormControlMenu); }},
        {"the connection", [&] { return m_main->CloseConNode(tv()->node(RootKey)->Child()); }},
        {"the program", [&] { return m_main->Unload(vbFormControlMenu); }},
    };
    for (const Close &c : closes) {
        EXPECT_FALSE(c.close()) << c.what;
        EXPECT_EQ(script->lastMessage().prompt, QStringLiteral("The export is not finished.")) << c.what;
        EXPECT_EQ(frmExport::ExportState(), frmExport::Transferred) << c.what;
    }
    EXPECT_EQ(script->asked().size(), before + 4);
    EXPECT_TRUE(m_source);
    EXPECT_EQ(destinationRows(), QStringList()); // nothing committed meanwhile

    // Pause while ready leaves Stop up: the window refuses until Stop is pressed.
    script->answer(vbNo);
    x->optStop->click();
    x->optPause->click();
    EXPECT_FALSE(x->Unload(vbFormControlMenu));
    x->optStop->click();
    // The source window takes its own export with it.
    EXPECT_TRUE(m_source->Unload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmExport::existing(), nullptr);
}

// A new table: the designer starts from the source's fields, the user renames one and adds a column that
// nothing fills, the table is created and filled through the designer's map; closing the designer
// instead returns the window to ready.
TEST_F(ExportWindowTest, ANewTableIsDesignedCreatedAndFilled)
{
    open(3);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    select(tv()->node(RootKey)->Child());

    x->txtTbl->letValue(Variant(QStringLiteral("first")));
    frmStruct *d = designer(x);
    EXPECT_FALSE(x->centralWidget()->isEnabled());
    d->Unload();
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_TRUE(x->centralWidget()->isEnabled());
    EXPECT_TRUE(x->optStop->isChecked());

    x->txtTbl->letValue(Variant(QStringLiteral("fresh")));
    d = designer(x);
    EXPECT_EQ(d->Caption(), QStringLiteral("Export to new table fresh"));
    grd *g = d->grd1();
    ASSERT_EQ(g->Rows(), 2);
    EXPECT_EQ(CLng(g->Value(1, 9)), 0);
    EXPECT_EQ(CLng(g->Value(2, 9)), 1);
    // The destination column "label" takes the source's "name"; a third column is filled by nobody.
    g->letValue(2, 1, QStringLiteral("label"));
    g->setRows(3);
    g->letValue(3, 1, QStringLiteral("extra"));
    g->setText(3, 2, g->Text(2, 2));
    g->letValue(3, 5, true);
    g->letValue(3, 9, Variant());
    d->cmdCreateTable()->click();
    ASSERT_EQ(x->state(), frmExport::Transferred)
        << qPrintable(script->lastMessage().prompt) << qPrintable(x->sbr1->SimpleText());
    script->answer(vbNo);
    x->optStart->click();

    sqlite3 *db = nullptr;
    sqlite3_open(m_db.toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT id, label, extra IS NULL FROM fresh ORDER BY id", -1, &st, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    QStringList rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows << QStringLiteral("%1 %2 %3")
                    .arg(sqlite3_column_int(st, 0))
                    .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))))
                    .arg(sqlite3_column_int(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(rows, (QStringList{"1 row 1 1", "2 row 2 1", "3 row 3 1"}));
}

// The scribbling-block has no connection: a scratch table made in the designer takes the records into
// its own rows, and a rollback says that it cannot take them back, and why, before it asks.
TEST_F(ExportWindowTest, AScratchTableOfTheScribblingBlockTakesTheRecords)
{
    open(3, {QStringLiteral("UPDATE src SET name = 'it''s \u00e9' WHERE id = 2")});
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    CTree::instance().NewConScribble();
    TreeNode *block = CTree::instance().scribbleNode();
    ASSERT_NE(block, nullptr);
    select(block);
    x->txtTbl->letValue(Variant(QStringLiteral("scratch")));
    designer(x)->cmdCreateTable()->click();
    ASSERT_EQ(x->state(), frmExport::Transferred)
        << qPrintable(script->lastMessage().prompt) << qPrintable(x->sbr1->SimpleText());
    const auto table = CTree::instance().ActiveTable();
    ASSERT_TRUE(table && table->Node);
    EXPECT_EQ(table->Caption(), QStringLiteral("scratch"));

    script->answer(vbOK).answer(vbNo);
    const std::size_t before = script->asked().size();
    const int unanswered = script->unanswered();
    x->optStop->click();
    EXPECT_EQ(x->sbr1->SimpleText(),
              QStringLiteral("Provider can't rollback. Export done. Ready to start new export."));
    ASSERT_EQ(script->asked().size(), before + 2);
    EXPECT_TRUE(script->asked()[before].prompt.contains(
        QLatin1String("has no transactions: the records copied stay.")))
        << qPrintable(script->asked()[before].prompt);
    EXPECT_TRUE(script->asked()[before + 1].prompt.startsWith(QLatin1String("Provider can't rollback.")))
        << qPrintable(script->asked()[before + 1].prompt);
    EXPECT_EQ(script->unanswered(), unanswered);
    auto rs = CScribbleBlock::instance().OpenTable(table->DbTableName());
    ASSERT_TRUE(rs);
    QStringList rows;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        rows << CStr(rs->Fields().Item(0)->Value()) + u' ' + CStr(rs->Fields().Item(1)->Value());
    EXPECT_EQ(rows, (QStringList{"1 row 1", QStringLiteral("2 it's \u00e9"), "3 row 3"}));
}

// A stand-in for the designer gets what the designer needs.
TEST_F(ExportWindowTest, TheDestinationDesignerGetsWhatItNeeds)
{
    open(2);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    select(tv()->node(RootKey)->Child());
    QString asked;
    bool withTable = true;
    frmExport::setDestinationDesigner(
        [&](std::optional<CTable> table, const QString &name, std::shared_ptr<ado::Recordset> source) {
            asked = name;
            withTable = table.has_value();
            EXPECT_EQ(x->state(), frmExport::DefiningDestination);
            EXPECT_FALSE(x->centralWidget()->isEnabled());
            EXPECT_EQ(source->Fields().Count(), 2);
            x->CancelExportDefineDest();
        });
    x->txtTbl->letValue(Variant(QStringLiteral("fresh")));
    x->optStart->click();
    EXPECT_EQ(asked, QStringLiteral("fresh"));
    EXPECT_FALSE(withTable);
    EXPECT_EQ(x->state(), frmExport::Ready);
    EXPECT_TRUE(x->centralWidget()->isEnabled());
}

TEST_F(ExportWindowTest, TheWindowOpensBesideAFencedConnectionsWindow)
{
    open(1);
    m_main->resize(1600, 900);
    m_main->SetTreeMode(Placement::Fenced);
    QCoreApplication::processEvents();
    QMdiSubWindow *fenced = m_main->treeHosts()->fenced();
    ASSERT_NE(fenced, nullptr);
    frmExport *x = exportWindow();
    ASSERT_TRUE(x && x->subWindow());
    EXPECT_EQ(x->subWindow()->x(), fenced->geometry().right() + 1);

    // A connections window that is off comes back: the destination is chosen there.
    m_main->SetTreeMode(Placement::Off);
    exportWindow();
    EXPECT_NE(m_main->treeMode(), Placement::Off);
}

TEST_F(ExportWindowTest, ATextFolderTakesTheRecordsOneByOne)
{
    QFile csv(ordersCsv("id,item\n1,tea\n"));
    open(3);
    m_main->OpenJet(csv.fileName(), 0, false);
    ScopedScriptedPresenter script;
    frmExport *x = exportWindow();
    ASSERT_TRUE(x);
    TreeNode *folder = tv()->node(RootKey)->Child()->Next();
    ASSERT_NE(folder, nullptr);
    TreeNode *orders = findObject(tv(), QStringLiteral("orders#csv"), folder);
    ASSERT_NE(orders, nullptr);
    select(orders);
    designer(x)->cmdCreateTable()->click(); // id <- id, item <- name
    ASSERT_EQ(x->state(), frmExport::Transferred) << qPrintable(script->lastMessage().prompt);
    script->answer(vbNo);
    x->optStart->click();
    EXPECT_EQ(x->sbr1->SimpleText(), QStringLiteral("Export completed. Ready to start new export."));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString &line : QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts))
        lines << line.trimmed();
    EXPECT_EQ(lines, (QStringList{"id,item", "1,tea", "1,\"row 1\"", "2,\"row 2\"", "3,\"row 3\""}));
}

} // namespace
