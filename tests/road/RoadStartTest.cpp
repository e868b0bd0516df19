// The start as a person meets it: the file types, which the program makes only once its window is painted
// when no file was named, are there when the person reaches for File > Open, and the SQLite file picked
// opens through its own provider, its table showing its rows.

#include "RoadHarness.h"

#include "Connection.h"
#include "FlexGrid.h"
#include "TreeView.h"

#include <QFile>
#include <QTreeWidgetItemIterator>

namespace {

class RoadStartTest : public RoadTest
{
};

TEST_F(RoadStartTest, FileOpenRightAfterTheStartOpensTheSqliteFilePicked)
{
    const QString file = m_dir->filePath(QStringLiteral("first.sqlite"));
    {
        // The provider opens files that exist; an empty one is a new database.
        QFile(file).open(QIODevice::WriteOnly);
        auto cnn = std::make_shared<ado::Connection>();
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
        cnn->Execute(QStringLiteral("CREATE TABLE first_rows (id INTEGER PRIMARY KEY, name TEXT)"));
        cnn->Execute(QStringLiteral("INSERT INTO first_rows VALUES (1, 'first'), (2, 'second')"));
        cnn->Close();
    }
    start();
    answerText(file);
    menu(QStringLiteral("File > Open..."));
    ASSERT_TRUE(waitFor([&] { return boxes().pending() == 0; })) << "the file dialog did not come";
    // The file's type was recognised: the connection is SQLite's, titled with the format.
    bool sqlite = false;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        sqlite = sqlite || (*it)->text(0).startsWith(QStringLiteral("SQLite "));
    EXPECT_TRUE(sqlite) << "no connection titled with the SQLite format";
    FlexGrid *g = openTable(QStringLiteral("first_rows"));
    ASSERT_TRUE(g) << "the table did not open";
    EXPECT_TRUE(waitFor([&] { return g->TextMatrix(1, 2) == QLatin1String("first"); }))
        << g->TextMatrix(1, 2).toStdString();
    EXPECT_EQ(boxes().unplanned(), 0);
}

} // namespace
