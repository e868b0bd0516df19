// A table's keys as a person designs them: Table > New Table, the key column's Unique cell reached with Tab
// from the row's other cells and "Primary" picked from its list with the keys, Create Table; the new table
// opened from the connections window takes two typed records, which are saved with their key. Table >
// Design of it then adds a column whose Unique cell is opened with the mouse and "Unique" clicked in its
// list, which the narrow cell shows from its beginning; Alter Table makes the column's unique index. On a
// SQLite file, PostgreSQL and MariaDB, read in the database's own catalog.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"
#include "TestEngines.h"
#include "frmStruct.h"
#include "grd.h"
#include "txt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

const QString kTable = QStringLiteral("road_key_people");

class RoadDesignedKeyTest : public RoadEngineTest
{
protected:
    void TearDown() override
    {
        RoadTest::TearDown();
        if (!sqlite())
            runStatements(connectionString(), {QStringLiteral("DROP TABLE IF EXISTS road_key_people")});
    }

    // The columns of the table's primary key (`primary`) or of its other unique indexes, by name.
    QStringList keyColumns(bool primary) const
    {
        QString sql;
        if (sqlite())
            sql = primary ? QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk > 0")
                          : QStringLiteral("SELECT ii.name FROM pragma_index_list('%1') il, "
                                           "pragma_index_info(il.name) ii WHERE il.\"unique\" AND "
                                           "il.origin <> 'pk'");
        else if (postgres())
            sql = QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
                                 "i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = '%1'::regclass "
                                 "AND i.indisunique AND %2 i.indisprimary")
                      .arg(QStringLiteral("%1"), primary ? QString() : QStringLiteral("NOT"));
        else
            sql = QStringLiteral("SELECT column_name FROM information_schema.statistics WHERE table_schema = "
                                 "database() AND table_name = '%1' AND non_unique = 0 AND index_name %2 "
                                 "'PRIMARY'")
                      .arg(QStringLiteral("%1"), primary ? QStringLiteral("=") : QStringLiteral("<>"));
        sql = sql.arg(kTable);
        return sqlite() ? sqliteRows(m_file, sql) : rowsOn(connectionString(), sql);
    }
    // The table's records, each "id name".
    QStringList records() const
    {
        const QString sql = QStringLiteral("SELECT id, name FROM road_key_people ORDER BY id");
        if (!sqlite())
            return rowsOn(connectionString(), sql);
        QStringList rows = sqliteRows(m_file, sql);
        rows.replaceInStrings(QStringLiteral("\t"), QStringLiteral(" "));
        return rows;
    }
    QString lastBox() { return boxes().seen().isEmpty() ? QString() : boxes().seen().back().text; }
    // Opens the list of the editor the designer shows on a cell with a click on its arrow and clicks
    // `entry` in it, as a person picks with the mouse.
    static void pickWithTheMouse(frmStruct *f, const QString &entry)
    {
        auto *combo = find<QComboBox>(f->grd1()->cellEditor());
        ASSERT_TRUE(combo) << "the cell shows no list";
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect arrow =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        click(combo, arrow.center());
        ASSERT_TRUE(waitFor([&] { return combo->view()->isVisible(); }, 3000)) << "the list did not open";
        // A list that has just opened takes no release of the click that opened it.
        settle(QApplication::doubleClickInterval() + 100);
        const int i = combo->findText(entry);
        ASSERT_GE(i, 0) << entry.toStdString();
        click(combo->view()->viewport(), combo->view()->visualRect(combo->model()->index(i, 0)).center());
        ASSERT_TRUE(waitFor([&] { return !combo->view()->isVisible(); }, 3000));
        // The label chosen reads from its beginning in the narrow cell.
        EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0) << combo->currentText().toStdString();
    }
};

TEST_P(RoadDesignedKeyTest, APrimaryKeyPickedInTheDesignerMakesATableThatTakesRecords)
{
    TreeNode *place = startAtNewTablePlace(QStringLiteral("keys.sqlite"), QStringLiteral("road_key_people"));
    ASSERT_TRUE(place);

    menu(QStringLiteral("Table > New Table..."));
    frmStruct *f = designerWindow(QStringLiteral("Table Structure"));
    ASSERT_TRUE(f) << activeCaption().toStdString();
    grd *g = f->grd1();
    // The key column with the keys alone: name, type, then Tab through Size, Scale and Nullable to Unique,
    // whose list is opened with Alt+Down and "Primary" taken with Down and Enter.
    typeIntoDesignCell(f, 1, 1, QStringLiteral("id"));
    key(Qt::Key_Tab);
    type(QStringLiteral("INTEGER"));
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(std::make_pair(g->Row(), g->col()), std::make_pair(1, 6)) << "Tab did not reach Unique";
    ASSERT_TRUE(g->cellEditor() && g->cellEditor()->hasFocus()) << "the Unique cell has not the keys";
    key(Qt::Key_Down, Qt::AltModifier);
    auto *combo = find<QComboBox>(g->cellEditor());
    ASSERT_TRUE(combo);
    ASSERT_TRUE(waitFor([&] { return combo->view()->isVisible(); }));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    key(Qt::Key_Tab);
    EXPECT_EQ(g->Text(1, 6), QStringLiteral("Primary"));
    // Shift+Tab goes back the same way.
    key(Qt::Key_Tab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(std::make_pair(g->Row(), g->col()), std::make_pair(1, 5));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 2, 1, QStringLiteral("name"));
    key(Qt::Key_Tab);
    type(QStringLiteral("VARCHAR"));
    key(Qt::Key_Tab);
    type(QStringLiteral("20"));
    key(Qt::Key_Tab);

    answerText(kTable, QStringLiteral("Create Table"));
    clickButton(f, QStringLiteral("Create Table"));
    ASSERT_TRUE(waitFor([&] { return keyColumns(true) == QStringList{QStringLiteral("id")}; }))
        << boxes().seen().size() << " boxes, the last: " << lastBox().toStdString();

    // The new table opened from the connections window takes two records, saved as the person leaves
    // each row.
    FlexGrid *grid = openTable(kTable, sqlite() ? nullptr : place);
    ASSERT_TRUE(grid);
    clickCell(grid, grid->FixedRows(), 1);
    type(QStringLiteral("1"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Ann"));
    key(Qt::Key_Tab);
    type(QStringLiteral("2"));
    key(Qt::Key_Tab);
    type(QStringLiteral("Bob"));
    key(Qt::Key_Up);
    ASSERT_TRUE(waitFor([&] { return records().size() == 2; }))
        << records().join(u',').toStdString() << "; boxes: " << boxes().seen().size() << ", the last "
        << lastBox().toStdString();
    EXPECT_EQ(records(), (QStringList{QStringLiteral("1 Ann"), QStringLiteral("2 Bob")}));

    // Table > Design: a column added and made unique with the mouse.
    f = designTable(kTable, sqlite() ? nullptr : place);
    ASSERT_TRUE(f);
    g = f->grd1();
    EXPECT_EQ(g->Text(1, 6), QStringLiteral("Primary"));
    clickButton(f, QStringLiteral("Append"));
    typeIntoDesignCell(f, 3, 1, QStringLiteral("code"));
    key(Qt::Key_Tab);
    type(QStringLiteral("VARCHAR"));
    key(Qt::Key_Tab);
    type(QStringLiteral("10"));
    clickDesignCell(f, 3, 6);
    pickWithTheMouse(f, QStringLiteral("Unique"));
    ASSERT_FALSE(HasFatalFailure());
    clickDesignCell(f, 3, 1);
    EXPECT_EQ(g->Text(3, 6), QStringLiteral("Unique"));
    ASSERT_NO_FATAL_FAILURE(alterTable(f));
    EXPECT_EQ(keyColumns(false), QStringList{QStringLiteral("code")});
    EXPECT_EQ(keyColumns(true), QStringList{QStringLiteral("id")});
    EXPECT_EQ(records(), (QStringList{QStringLiteral("1 Ann"), QStringLiteral("2 Bob")}));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadDesignedKeyTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL, RoadEngine::MariaDB),
                         roadEngineName);

} // namespace
