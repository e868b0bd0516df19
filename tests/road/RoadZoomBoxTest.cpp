// The zoom box of a long text in a table window, walked by a person under the window manager, with another
// table's window open and clicked between the steps: what is typed into the box and kept when the box is
// left (by the zoom button, F4, Esc, a click on another cell, a click into the other window) reaches the
// database when the record is saved; what the person then undoes does not; the box closes at each way of
// leaving it and opens again with the record's text.

#include "RoadHarness.h"

#include "FlexGrid.h"
#include "Form.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {

// The grid's columns: its caption column, then id, name and note.
constexpr int kName = 2;
constexpr int kNote = 3;

QString longNote(int id)
{
    return QStringLiteral("note %1, far too long to be read whole in its cell of the grid").arg(id);
}

class RoadZoomBoxTest : public RoadEngineTest
{
protected:
    static QWidget *shownZoomBox()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && qstrcmp(w->metaObject()->className(), "frmTxtZoom") == 0)
                return w;
        return nullptr;
    }
    QString note(int id) const
    {
        const QString sql = QStringLiteral("SELECT note FROM zoomed WHERE id = %1").arg(id);
        return sqlite() ? sqliteValue(m_file, sql) : value(sql);
    }
};

} // namespace

TEST_P(RoadZoomBoxTest, WhatIsTypedIntoTheZoomBoxIsSavedAndWhatIsUndoneIsNot)
{
    QStringList make = {QStringLiteral("CREATE TABLE zoomed (id INTEGER PRIMARY KEY, name VARCHAR(20), "
                                       "note VARCHAR(200))"),
                        QStringLiteral("CREATE TABLE other (id INTEGER PRIMARY KEY, word VARCHAR(20))"),
                        QStringLiteral("INSERT INTO other VALUES (1, 'one'), (2, 'two')")};
    for (int id = 1; id <= 12; ++id)
        make << QStringLiteral("INSERT INTO zoomed VALUES (%1, 'row %1', '%2')").arg(id).arg(longNote(id));
    TreeNode *below = nullptr;
    ASSERT_TRUE(startWithTables(QStringLiteral("zoom.sqlite"),
                                {QStringLiteral("zoomed"), QStringLiteral("other")}, make, below));
    FlexGrid *others = openTable(QStringLiteral("other"), below);
    ASSERT_TRUE(others);
    ASSERT_TRUE(waitFor([&] { return others->TextMatrix(2, 2) == QStringLiteral("two"); }));
    FlexGrid *g = openTable(QStringLiteral("zoomed"), below);
    ASSERT_TRUE(g);
    ASSERT_TRUE(waitFor([&] { return g->TextMatrix(1, kNote) == longNote(1); }));
    Form *zoomed = activeChild();

    // Back into the table's window, on the row's own name cell.
    const auto backTo = [&](int row) {
        clickCell(g, row, kName);
        activationBack();
    };
    struct Way
    {
        const char *leave;
        std::function<void(int row)> steps;
        bool kept;
        // Typed as soon as the box shows, before the window manager has handed it the focus.
        bool atOnce = false;
    };
    const Way ways[] = {
        {"the zoom button", [&](int) { click(find<QWidget>(zoomed, QStringLiteral("cmdZoom"))); }, true},
        {"F4", [&](int) { key(Qt::Key_F4); }, true},
        {"Esc", [&](int) { key(Qt::Key_Escape); }, true},
        {"a click on another cell of the row", [&](int row) { backTo(row); }, true},
        {"a click on another cell of the row, typed as soon as the box shows", [&](int row) { backTo(row); },
         true, true},
        {"a click into the other window",
         [&](int row) {
             clickCell(others, 1, 2);
             activationBack();
             backTo(row);
         },
         true},
        {"Esc, then Esc in the cell to undo the record",
         [&](int) {
             key(Qt::Key_Escape);
             ASSERT_TRUE(waitFor([] { return !shownZoomBox(); }, 3000));
             activationBack();
             key(Qt::Key_Escape);
         },
         false},
    };
    int row = 0;
    for (const Way &way : ways) {
        ++row;
        SCOPED_TRACE(way.leave);
        const QString typed = QStringLiteral("typed into the zoom box of row %1, to be %2")
                                  .arg(row)
                                  .arg(way.kept ? QStringLiteral("kept") : QStringLiteral("undone"));
        clickCell(g, row, kNote);
        activationBack();
        QWidget *zoom = nullptr;
        ASSERT_TRUE(waitFor([&] { return (zoom = find<QWidget>(zoomed, QStringLiteral("cmdZoom"))); }))
            << "no zoom button beside the long text";
        click(zoom);
        QWidget *box = nullptr;
        ASSERT_TRUE(waitFor([&] { return (box = shownZoomBox()) != nullptr; }, 3000))
            << "the box did not open";
        auto *text = box->findChild<QPlainTextEdit *>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->toPlainText(), longNote(row));
        if (!way.atOnce) {
            ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == text; }, 5000))
                << "the box's text has not the focus";
            key(Qt::Key_A, Qt::ControlModifier);
        }
        // Typed at once, it lands in the box after its text, where the caret stands.
        type(typed);
        if (way.atOnce) {
            EXPECT_EQ(text->toPlainText(), longNote(row) + typed);
        }
        way.steps(row);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(waitFor([] { return !shownZoomBox(); }, 3000)) << "the box stayed open";
        activationBack();
        // The other table's window clicked between, then the record left for the next row, which saves
        // it.
        clickCell(others, 2, 2);
        activationBack();
        backTo(row);
        ASSERT_EQ(activeChild(), zoomed);
        clickCell(g, row + 1, kName);
        activationBack();
        const QString expected = way.kept ? (way.atOnce ? longNote(row) + typed : typed) : longNote(row);
        EXPECT_TRUE(waitFor([&] { return note(row) == expected; }, 5000))
            << "stored: " << note(row).toStdString() << "\nexpected: " << expected.toStdString();
        EXPECT_EQ(g->TextMatrix(row, kNote), expected) << "the grid shows what is stored";
        ASSERT_FALSE(shownZoomBox());
    }
    // The box opens again with the stored text.
    clickCell(g, 1, kNote);
    activationBack();
    click(find<QWidget>(zoomed, QStringLiteral("cmdZoom")));
    QWidget *box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = shownZoomBox()) != nullptr; }, 3000));
    auto *text = box->findChild<QPlainTextEdit *>();
    EXPECT_EQ(text->toPlainText(), note(1));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == text; }, 5000));
    key(Qt::Key_Escape);
    EXPECT_TRUE(waitFor([] { return !shownZoomBox(); }, 3000));
    EXPECT_EQ(boxes().unplanned(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RoadZoomBoxTest,
                         ::testing::Values(RoadEngine::SQLite, RoadEngine::PostgreSQL), roadEngineName);
