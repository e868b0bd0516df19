// An export of a large table with the windows maximized, as a person works on a small screen: while the
// records go, the export window stays in front with its Pause button under the pointer, the main window's
// caption reads as one title with the progress at its end, and Pause, Resume and Commit bring every
// record.

#include "RoadHarness.h"

#include "Form.h"
#include "MDIForm1.h"
#include "frmExport.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace {

class RoadExportFrontTest : public RoadTest
{
};

} // namespace

TEST_F(RoadExportFrontTest, TheExportWindowStaysInFrontAndPauseCanBeClickedWhileTheRecordsGo)
{
    const QString file = sqliteFile(
        QStringLiteral("big.sqlite"),
        {QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT)"),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                        "INSERT INTO big SELECT i, 'row ' || i FROM n")});
    start({file});
    // The file's connection, the first in the tree, is where the copy goes.
    const QString fileCaption = firstConnectionCaption();
    ASSERT_FALSE(fileCaption.isEmpty());
    ASSERT_TRUE(openTable(QStringLiteral("big")));
    ASSERT_TRUE(waitForMaximizedChild(QStringLiteral("big")));
    frmExport *x = openExportWindow();
    ASSERT_TRUE(x);
    ASSERT_TRUE(treeItem(fileCaption));
    typeExportTable(x, QStringLiteral("copy"));

    // While the records go: where the Pause button is, the pointer finds it; then it is clicked there.
    QStringList titles;
    QString inFront;
    bool reachable = false;
    bool paused = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (paused || x->state() != frmExport::Running || x->pbr1->value() < 2000)
            return;
        titles << main().windowTitle();
        if (titles.size() < 5)
            return;
        QMdiSubWindow *active = main().mdiArea()->activeSubWindow();
        inFront = active && active->widget() ? active->widget()->windowTitle() : QString();
        const QPoint at = x->optPause->mapToGlobal(x->optPause->rect().center());
        QWidget *there = QApplication::widgetAt(at);
        reachable = there == x->optPause || (there && x->optPause->isAncestorOf(there));
        paused = true;
        click(x->optPause);
    });
    during.start(30);
    startAndConfirm(x, QStringLiteral("Export to new table copy"));
    ASSERT_TRUE(waitFor([&] { return paused && x->state() == frmExport::Paused; }, 60000))
        << "the export is in state " << x->state();
    during.stop();
    EXPECT_EQ(inFront, x->windowTitle()) << "in front while the records went: " << inFront.toStdString();
    EXPECT_TRUE(reachable) << "the Pause button lay under another window";
    for (const QString &title : std::as_const(titles)) {
        EXPECT_LE(title.count(u'['), 1) << title.toStdString();
        EXPECT_TRUE(title.startsWith(QStringLiteral("fernquill Sondrel")) &&
                    title.contains(QStringLiteral(" - Export ")) && title.endsWith(u'%'))
            << title.toStdString();
    }
    EXPECT_FALSE(main().windowTitle().contains(QStringLiteral(" - Export ")))
        << main().windowTitle().toStdString();

    // Resume goes on from where it paused; the commit keeps every record.
    clickButton(x, QStringLiteral("> Resume"));
    commitOnceTransferred(x);
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM copy")), QStringLiteral("60000"));
    EXPECT_EQ(sqliteValue(file, QStringLiteral("SELECT count(*) FROM copy c JOIN big b USING (id) WHERE "
                                               "c.name = b.name")),
              QStringLiteral("60000"));
}
