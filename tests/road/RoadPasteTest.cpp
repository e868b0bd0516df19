// A table another program put on the clipboard, pasted with Edit > Paste: it becomes a scratch table that
// opens with every cell of it, or the person is told what was left out.

#include "RoadHarness.h"

#include "CScribbleBlock.h"
#include "FlexGrid.h"
#include "Form.h"
#include "MDIForm1.h"
#include "TreeView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class RoadPasteTest : public RoadTest
{
protected:
    // The scratch tables live as long as the process, which runs one program after another here.
    void TearDown() override
    {
        RoadTest::TearDown();
        CScribbleBlock::instance().RemoveAllTables();
    }

    // Opens the scratch table the paste made (the item it selected) and reads its grid: the header row and
    // the data rows, each cell as shown.
    QList<QStringList> openPastedTable()
    {
        TreeNode *made = tree()->SelectedItem();
        if (!made)
            return {};
        openTreeItem(made);
        Form *window = waitForChild(made->Text());
        if (!window)
            return {};
        expectOpensWhole(window);
        FlexGrid *g = grid();
        if (!g)
            return {};
        QList<QStringList> shown;
        waitFor([&] { return g->Rows() > 1; });
        for (int r = 0; r < g->Rows(); ++r) {
            QStringList row;
            for (int c = 1; c < g->Cols(); ++c)
                row << g->TextMatrix(r, c);
            // The row where a new record is typed stands last and empty.
            if (r > 0 && row.join(QString()).isEmpty())
                continue;
            shown << row;
        }
        return shown;
    }
};

TEST_F(RoadPasteTest, ABrowsersTableArrivesWithEveryCell)
{
    start();
    // What a browser here puts on the clipboard: the table's HTML as "text/html", written with the end tags
    // HTML lets it leave out.
    auto *copy = new QMimeData;
    copy->setHtml(QStringLiteral("<meta charset=\"utf-8\"><table><tr><th>Name<th>Town<tr><td>J&uuml;rgen<td>"
                                 "K&ouml;ln&nbsp;&euro;<td>AT&T<tr><td rowspan=2>Ana<td>a & b; c<tr><td>Bo"
                                 "</table>"));
    QGuiApplication::clipboard()->setMimeData(copy);
    menu(QStringLiteral("Edit > Paste"));
    EXPECT_EQ(boxes().seen().size(), 0) << "a header row asks nothing";
    const QList<QStringList> expected{
        {"Name", "Town", "C"}, {"Jürgen", "Köln €", "AT&T"}, {"Ana", "a & b; c", ""}, {"", "Bo", ""}};
    EXPECT_EQ(openPastedTable(), expected);
}

TEST_F(RoadPasteTest, ColumnsPastTheLimitAreToldOf)
{
    start();
    QStringList cells;
    for (int i = 0; i < 1100; ++i)
        cells << QStringLiteral("c%1").arg(i);
    QGuiApplication::clipboard()->setText(cells.join(u'\t') + u'\n' + cells.join(u'\t'));
    answer(QStringLiteral("Yes"), QStringLiteral("Does this line contain the column names?"));
    answer(QStringLiteral("OK"), QStringLiteral("The table has 1100 columns"));
    menu(QStringLiteral("Edit > Paste"));
    EXPECT_EQ(boxesSaying(QStringLiteral("The columns after the 1024th were left out.")), 1);
    const QList<QStringList> shown = openPastedTable();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].size(), 1024);
    EXPECT_EQ(shown[1].last(), QStringLiteral("c1023"));
}

} // namespace
