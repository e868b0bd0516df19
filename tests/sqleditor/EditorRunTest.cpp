// Long work in the SQL editor, on each engine: a script run from a design window or from Open
// Command/SQL runs aside. The windows go on answering meanwhile (a timer fires), the window says which
// statement runs, keys and clicks are refused, a second Execute is refused, Cancel stops the engine and
// leaves the data as it was (the user is told it was undone), and a window closed meanwhile closes once
// the run has ended.

#include "EditorDbFixture.h"
#include "LongOperation.h"
#include "MenuItem.h"
#include "StatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

struct RunEngine
{
    const char *name;
    // A statement that takes a moment, and one that runs for long unless the engine is told to stop.
    const char *moment;
    const char *endless;
};

const RunEngine kEngines[] = {
    {"SQLite",
     "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
     "3000000) "
     "SELECT x FROM c)",
     "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
     "300000000) SELECT x FROM c)"},
    {"PostgreSQL", "SELECT pg_sleep(0.5)", "SELECT pg_sleep(60)"},
    // A killed SLEEP ends early without an error; the run then starts no further statement.
    {"MariaDB", "SELECT SLEEP(0.5)", "SELECT SLEEP(60)"},
};

void PrintTo(const RunEngine &e, std::ostream *os)
{
    *os << e.name;
}

class EditorRun : public EditorDb, public ::testing::WithParamInterface<RunEngine>
{
protected:
    void SetUp() override
    {
        EditorDb::SetUp();
        m_conn = openEngine(QString::fromLatin1(GetParam().name));
        for (const char *drop : {"DROP VIEW IF EXISTS ed_runview", "DROP TABLE IF EXISTS ed_runrows"})
            m_cnn->run(QString::fromLatin1(drop), {});
        m_cnn->run(QStringLiteral("CREATE TABLE ed_runrows (id INTEGER PRIMARY KEY)"), {});
        DataBases::ExpandNode(nullptr);
        ado::LongOperation::quietMilliseconds = 0;
    }
    void TearDown() override
    {
        ado::LongOperation::quietMilliseconds = 50;
        frmTab::unloadAll();
        // The servers' database is shared with the other tests: the names go again.
        for (const char *drop : {"DROP VIEW IF EXISTS ed_runview", "DROP TABLE IF EXISTS ed_runrows"})
            goPast("a name another test uses is its own to clear",
                   [&] { m_cnn->run(QString::fromLatin1(drop), {}); });
        EditorDb::TearDown();
    }
    QString moment() const { return QString::fromLatin1(GetParam().moment); }
    QString endless() const { return QString::fromLatin1(GetParam().endless); }
    QString rows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM ed_runrows")); }
    bool viewMade()
    {
        return errorOf([&] { m_cnn->Execute(QStringLiteral("SELECT * FROM ed_runview")); }) == 0;
    }
    // A design window whose text is the script as it stands (the Create variant adds no words).
    frmSqlCommand *designWith(const QString &script)
    {
        m_tree->SelectNode(m_conn);
        auto *e = new frmSqlCommand;
        EXPECT_TRUE(e->PopDesign(otView, QStringLiteral("CREATE VIEW ed_runview AS SELECT 1 AS one")));
        e->mnuDVX_Click(3);
        e->setText(script);
        return e;
    }
    // The script: two rows, the long statement between them, the view last (so an engine that commits
    // around a change of structure has nothing committed before the long one ends).
    QString script(const QString &longOne) const
    {
        return QStringLiteral("INSERT INTO ed_runrows VALUES (1);\n%1;\nINSERT INTO ed_runrows VALUES (2);\n"
                              "CREATE VIEW ed_runview AS SELECT 1 AS one")
            .arg(longOne);
    }
};

} // namespace

// While the design's statements run the window answers: a timer fires, the status bar says which
// statement runs, a key typed into the text and a second Execute are refused; a close asked for meanwhile
// waits for the end.
TEST_P(EditorRun, ADesignRunsAsideAndTheWindowAnswersMeanwhile)
{
    ScopedScriptedPresenter script;
    frmSqlCommand *e = designWith(this->script(moment()));
    QPointer<frmSqlCommand> editor(e);
    const QString text = e->text();
    int ticks = 0;
    QStringList statuses;
    bool tried = false;
    bool visibleAfterClose = false;
    QString textMeanwhile;
    bool unloadedMeanwhile = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!editor)
            return;
        statuses << editor->statusBar1()->SimpleText();
        if (tried || !editor->statusBar1()->SimpleText().startsWith(QLatin1String("Statement 2 of 4")))
            return;
        tried = true;
        QTest::mouseClick(editor->txtSql()->viewport(), Qt::LeftButton);
        QTest::keyClick(editor->txtSql(), Qt::Key_X);
        textMeanwhile = editor->text();
        EXPECT_FALSE(editor->cmdOK()->isEnabled());
        editor->cmdOK_Click(); // a second start: refused
        editor->mnuDExecute_Click();
        // Closed by its close box, or by the program: either waits for the end of the run.
        editor->close();
        unloadedMeanwhile = editor->Unload();
        visibleAfterClose = editor->Visible();
    });
    timer.start(5);
    e->cmdOK_Click();
    timer.stop();
    ASSERT_TRUE(tried) << statuses.join(u'|').toStdString();
    EXPECT_GT(ticks, 5);
    EXPECT_TRUE(visibleAfterClose) << "the window waits for the run before it closes";
    EXPECT_FALSE(unloadedMeanwhile);
    EXPECT_EQ(rows(), QStringLiteral("2")) << "the script ran once, whole";
    EXPECT_TRUE(viewMade());
    EXPECT_EQ(textMeanwhile, text) << "the key typed meanwhile did not reach the text";
    // The window closes now that the run has ended.
    QCoreApplication::processEvents();
    EXPECT_TRUE(!editor || !editor->Visible());
    EXPECT_EQ(script->unanswered(), 0);
}

// Cancel during the long statement stops it on the engine; nothing of the script stays and the pane says
// so. The window stays open with its text.
TEST_P(EditorRun, CancelInTheDesignWindowStopsTheEngineAndKeepsNothing)
{
    ScopedScriptedPresenter script;
    frmSqlCommand *e = designWith(this->script(endless()));
    const QString text = e->text();
    QTimer timer;
    bool clicked = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (clicked || !e->statusBar1()->SimpleText().startsWith(QLatin1String("Statement 2 of 4")))
            return;
        clicked = true;
        // The engine is at work on the long statement when the user clicks Cancel.
        QTimer::singleShot(200, e, [e] { QTest::mouseClick(e->cmdCancel(), Qt::LeftButton); });
    });
    timer.start(5);
    e->cmdOK_Click();
    timer.stop();
    EXPECT_TRUE(clicked);
    ASSERT_TRUE(e->txtError()->isVisible());
    const QString pane = e->txtError()->toPlainText();
    EXPECT_TRUE(pane.startsWith(QStringLiteral("Cancelled at statement "))) << pane.toStdString();
    EXPECT_TRUE(pane.endsWith(QStringLiteral("Nothing of the script was kept."))) << pane.toStdString();
    EXPECT_EQ(rows(), QStringLiteral("0"));
    EXPECT_FALSE(viewMade());
    EXPECT_TRUE(e->Visible()) << "Cancel stopped the run, not the window";
    EXPECT_EQ(e->text(), text);
    EXPECT_TRUE(e->cmdOK()->isEnabled());
    e->setDirty(false);
    e->cmdCancel_Click();
    EXPECT_EQ(script->unanswered(), 0);
}

// Open Command/SQL runs a script aside too: a window of its own says which statement runs and offers
// Cancel, and the command entry comes back with the cancel said and nothing kept.
TEST_P(EditorRun, OpenCommandRunsAsideAndItsCancelKeepsNothing)
{
    ScopedScriptedPresenter script;
    int ticks = 0;
    QString shown;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *label = w->findChild<QLabel *>(QStringLiteral("lblRunning"));
            auto *cancel = w->findChild<QPushButton *>(QStringLiteral("cmdCancelRun"));
            if (!label || !cancel || !w->isVisible() ||
                !label->text().contains(QLatin1String("Statement 2 of 4")) || !shown.isEmpty())
                continue;
            shown = label->text();
            QTimer::singleShot(200, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
        }
    });
    canceller.start(5);
    const QStringList errors = openCommand({this->script(endless())});
    canceller.stop();
    EXPECT_EQ(shown, QStringLiteral("Executing SQL Command... Statement 2 of 4"));
    EXPECT_GT(ticks, 5);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Cancelled at statement "))) << errors[1].toStdString();
    EXPECT_TRUE(errors[1].endsWith(QStringLiteral("Nothing of the script was kept.")))
        << errors[1].toStdString();
    EXPECT_EQ(rows(), QStringLiteral("0"));
    EXPECT_FALSE(viewMade());
}

INSTANTIATE_TEST_SUITE_P(Engines, EditorRun, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<RunEngine> &info) {
                             return std::string(info.param.name);
                         });
