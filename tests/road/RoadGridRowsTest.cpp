// Roads at the end of a table that scrolls: a record added there and saved in each way a person saves it
// (a key up or down, Enter past the last column, a click on a row above, a click on its row's marker), a new
// record left untouched for the row above, the last record deleted, a record added and deleted again. After
// each step every row shown is the record at that place in the file's order. And a save the file's rule
// refuses, told once for each attempt to leave the record.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TreeView.h"

#include <QApplication>

namespace {

class RoadGridRowsTest : public RoadTest
{
protected:
    // A file with the table people, `rows` records named "person 1" on, opened from the connections
    // window in its window as it opens, so that the grid scrolls.
    FlexGrid *openPeople(int rows, const QString &ageRule = {})
    {
        QStringList statements{
            QStringLiteral("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, age INTEGER%1)")
                .arg(ageRule)};
        for (int i = 1; i <= rows; ++i)
            statements << QStringLiteral("INSERT INTO people (name, age) VALUES ('person %1', %1)").arg(i);
        m_file = sqliteFile(QStringLiteral("people.sqlite"), statements);
        start({m_file});
        TreeNode *people = treeItem(QStringLiteral("people"));
        if (!people)
            return nullptr;
        openTreeItem(people);
        m_window = waitForChild(QStringLiteral("people"));
        FlexGrid *g = m_window ? grid() : nullptr;
        if (!g || !waitFor([&] { return g->TextMatrix(1, 2) == QStringLiteral("person 1"); }))
            return nullptr;
        EXPECT_LT(g->Rows() - g->FixedRows(), rows) << "the grid must scroll for these roads";
        return g;
    }
    QStringList fileNames() const
    {
        return sqliteRows(m_file, QStringLiteral("SELECT name FROM people ORDER BY id"));
    }
    // The names shown, row by row, without the empty new-record row and the empty lines below the last.
    static QStringList shownNames(FlexGrid *g)
    {
        QStringList names;
        for (int row = g->FixedRows(); row < g->Rows(); ++row)
            names << g->TextMatrix(row, 2);
        while (!names.isEmpty() && names.last().isEmpty())
            names.removeLast();
        return names;
    }
    // Every row shown is the record at its place in the file: the rows are a run of the file's records
    // in their order, ending with `last` when it is given. A new record not saved yet (`typed`) is the
    // last row, below the file's last record.
    ::testing::AssertionResult rowsInOrder(FlexGrid *g, const QString &last = {}, const QString &typed = {})
    {
        settle(60);
        QStringList names = fileNames();
        if (!typed.isEmpty())
            names << typed;
        const QStringList shown = shownNames(g);
        if (shown.isEmpty())
            return ::testing::AssertionFailure() << "no rows shown";
        const int first = int(names.indexOf(shown.first()));
        const QString end = typed.isEmpty() ? last : typed;
        if (first < 0 || names.mid(first, shown.size()) != shown || (!end.isEmpty() && shown.last() != end))
            return ::testing::AssertionFailure()
                   << "shown: " << shown.join(u',').toStdString()
                   << "\nin the file from there: " << names.mid(std::max(first, 0)).join(u',').toStdString();
        return ::testing::AssertionSuccess();
    }
    // "New" on the toolbar, and the new record's name typed into its row.
    void addNamed(FlexGrid *g, const QString &name)
    {
        clickToolbarButton(m_window, QStringLiteral("New"));
        clickCell(g, g->Row(), 2);
        type(name);
    }

    QString m_file;
    Form *m_window = nullptr;
};

} // namespace

TEST_F(RoadGridRowsTest, ANewRecordAtTheEndIsSavedInEachWayWithTheRowsAboveInPlace)
{
    struct Case
    {
        const char *how;
        std::function<void(FlexGrid *)> save;
    };
    const Case cases[] = {
        {"Up", [](FlexGrid *) { key(Qt::Key_Up); }},
        {"Down", [](FlexGrid *) { key(Qt::Key_Down); }},
        {"Enter past the last column",
         [](FlexGrid *) {
             key(Qt::Key_Return);
             key(Qt::Key_Return);
         }},
        {"a click on a row above", [](FlexGrid *g) { clickCell(g, 3, 2); }},
        // In grid view the row's marker is the record-status button: a click selects the row and saves.
        {"a click on the row's marker", [](FlexGrid *g) { clickCell(g, g->Row(), 0); }},
    };
    FlexGrid *g = openPeople(40);
    ASSERT_TRUE(g);
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const QString name = QStringLiteral("newcomer %1").arg(++added);
        addNamed(g, name);
        EXPECT_TRUE(rowsInOrder(g, {}, name)) << "typed";
        c.save(g);
        ASSERT_TRUE(waitFor([&] { return fileNames().size() == 40 + added; }));
        EXPECT_EQ(fileNames().last(), name);
        EXPECT_TRUE(rowsInOrder(g, name)) << "saved";
    }
}

TEST_F(RoadGridRowsTest, ANewRecordLeftUntouchedForTheRowAboveLeavesThatRowItsRecord)
{
    FlexGrid *g = openPeople(40);
    ASSERT_TRUE(g);
    clickToolbarButton(m_window, QStringLiteral("New"));
    const int newRow = g->Row();
    EXPECT_TRUE(rowsInOrder(g, QStringLiteral("person 40")));
    clickCell(g, newRow - 1, 2);
    EXPECT_TRUE(rowsInOrder(g, QStringLiteral("person 40")));
    EXPECT_EQ(g->TextMatrix(g->Row(), 2), QStringLiteral("person 40"));
    // What is typed there goes to that record, and no record is added.
    type(QStringLiteral("renamed"));
    clickCell(g, 2, 2);
    ASSERT_TRUE(waitFor([&] { return fileNames().last() == QStringLiteral("renamed"); }));
    EXPECT_EQ(fileNames().size(), 40);
    EXPECT_TRUE(rowsInOrder(g, QStringLiteral("renamed")));
}

TEST_F(RoadGridRowsTest, TheLastRecordDeletedAndARecordAddedAndDeletedLeaveTheRowsInOrder)
{
    FlexGrid *g = openPeople(40);
    ASSERT_TRUE(g);
    // The last record: Ctrl+End reaches it, Ctrl+Minus marks it and deletes it.
    clickCell(g, 2, 2);
    key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(g->TextMatrix(g->Row(), 2), QStringLiteral("person 40"));
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return fileNames().size() == 39; }));
    EXPECT_TRUE(rowsInOrder(g, QStringLiteral("person 39")));
    EXPECT_EQ(g->TextMatrix(g->Row(), 2), QStringLiteral("person 39"));

    // A record added, saved by a click above, then clicked again and deleted.
    addNamed(g, QStringLiteral("passing"));
    clickCell(g, 2, 2);
    ASSERT_TRUE(waitFor([&] { return fileNames().size() == 40; }));
    EXPECT_TRUE(rowsInOrder(g, QStringLiteral("passing")));
    int row = g->FixedRows();
    while (row < g->Rows() && g->TextMatrix(row, 2) != QStringLiteral("passing"))
        ++row;
    ASSERT_LT(row, g->Rows());
    clickCell(g, row, 2);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return fileNames().size() == 39; }));
    EXPECT_TRUE(rowsInOrder(g, QStringLiteral("person 39")));
    EXPECT_EQ(g->TextMatrix(g->Row(), 2), QStringLiteral("person 39"));
}

TEST_F(RoadGridRowsTest, ASaveTheEngineRefusesIsToldOncePerAttempt)
{
    // An age the file's rule refuses as the record is saved: each attempt to leave the record tells why
    // once, and the person stays on it with what they typed.
    FlexGrid *g = openPeople(40, QStringLiteral(" CHECK (age >= 0)"));
    ASSERT_TRUE(g);
    const auto told = [&] {
        int n = 0;
        for (const SeenBox &b : boxes().seen())
            n += b.kind == QStringLiteral("frmError") ? 1 : 0;
        return n;
    };
    struct Case
    {
        const char *how;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"a click on another row", [&] { clickCell(g, 5, 2); }},
        {"a second click there", [&] { clickCell(g, 5, 2); }},
        // The row's marker selects the whole row as well.
        {"a click on another row's marker", [&] { clickCell(g, 6, 0); }},
    };
    clickCell(g, 3, 3);
    type(QStringLiteral("-5"));
    int expected = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        answer(QStringLiteral("OK"), QStringLiteral("Tb2"));
        c.leave();
        settle(100);
        EXPECT_EQ(told(), ++expected);
        expected = told();
        EXPECT_EQ(g->Row(), 3);
        EXPECT_EQ(g->TextMatrix(3, 3), QStringLiteral("-5"));
    }
    EXPECT_EQ(sqliteRows(m_file, QStringLiteral("SELECT age FROM people WHERE id = 3")), QStringList{"3"});
}
