// The table designer's window and the field dialogs on the offscreen platform, on a SQLite file, with the
// user's answers scripted: the four ways the designer opens, size and scale memory, moving rows, the name
// prompt, a rejected statement corrected in the SQL editor, and the two field dialogs; then the designer
// worked with clicks and keys alone, the table read back on a connection of the test's own.

#include "COConnection.h"
#include "DesignerFixture.h"
#include "Fields.h"
#include "StdDataFormat.h"
#include "frmField.h"
#include "opt.h"
#include "txt.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace TableDesign;

namespace {

class DesignerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        // The file exists: an empty file is an empty database.
        QFile(m_dir->filePath(QStringLiteral("d.sqlite"))).open(QIODevice::WriteOnly);
        m_harness = std::make_unique<DesignerHarness>();
        m_harness->openConnection(QStringLiteral("Provider=SQLite;Data Source=") +
                                  m_dir->filePath(QStringLiteral("d.sqlite")));
        for (const char *sql :
             {"CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(50), qty INTEGER)",
              "INSERT INTO t VALUES (1, 'a', 2)", "CREATE TABLE dest (B VARCHAR(10), X INTEGER, Y INTEGER)"})
            m_harness->m_cnn->Execute(QString::fromLatin1(sql));
    }
    void TearDown() override { m_harness.reset(); }
    // A recordset in memory with the fields A and B, as the export hands it over.
    static std::shared_ptr<ado::Recordset> source()
    {
        auto rs = std::make_shared<ado::Recordset>();
        rs->setCursorLocation(ado::adUseClient);
        rs->Fields().Append(QStringLiteral("A"), ado::adVarWChar, 10, ado::adFldIsNullable);
        rs->Fields().Append(QStringLiteral("B"), ado::adInteger, 0, ado::adFldIsNullable);
        rs->Open();
        return rs;
    }
    frmStruct *open(const QString &table, std::shared_ptr<ado::Recordset> rec, const QString &name)
    {
        std::optional<CTable> t;
        if (!table.isEmpty()) {
            m_harness->m_tree->SelectNode(m_harness->objectNode(table));
            t = m_harness->m_tree->ActiveTable();
        } else {
            m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
        }
        frmStruct *f = frmStruct::create();
        EXPECT_TRUE(f->Pop(t, name, rec));
        return f;
    }
    bool cancelsEditorIn(frmStruct *f, int col)
    {
        f->grd1()->setRow(1);
        f->grd1()->setCol(col);
        bool cancel = false;
        emit f->grd1()->BeforeCellEditorEnter(cancel);
        return cancel;
    }

    // Rows of a query on the file, read on a connection of the test's own, each a line of "|"-joined values.
    QStringList query(const QString &sql) const
    {
        QStringList out;
        sqlite3 *db = nullptr;
        const QByteArray file = m_dir->filePath(QStringLiteral("d.sqlite")).toUtf8();
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    QStringList row;
                    for (int i = 0; i < sqlite3_column_count(st); ++i)
                        row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                    out << row.join(u'|');
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    std::unique_ptr<TestFolder> m_dir;
    std::unique_ptr<DesignerHarness> m_harness;
};

TEST_F(DesignerWindow, OpensInEachOfItsFourModes)
{
    // A new design: one empty row, no mapping column, no Alter.
    frmStruct *f = open(QString(), nullptr, QString());
    EXPECT_EQ(f->Caption(), QStringLiteral("Table Structure"));
    EXPECT_EQ(f->grd1()->Rows(), 1);
    EXPECT_EQ(f->grd1()->Cols(), 8);
    EXPECT_FALSE(f->cmdAlterTable()->isVisible());
    EXPECT_EQ(f->cmdCreateTable()->text(), QStringLiteral("Create Table"));

    // The design of a table: its columns, the key marker, Alter shown until the first change.
    f = open(QStringLiteral("t"), nullptr, QString());
    EXPECT_EQ(f->Caption(), QStringLiteral("Design: t"));
    ASSERT_EQ(f->grd1()->Rows(), 3);
    EXPECT_EQ(f->grd1()->Text(1, 6), QStringLiteral("Primary"));
    EXPECT_EQ(f->grd1()->Text(2, 2), QStringLiteral("VARCHAR")) << "SQLite's TEXT stands for Text";
    EXPECT_EQ(f->grd1()->Value(2, 3), Variant(int32_t(50)));
    EXPECT_EQ(f->grd1()->Value(3, 8), Variant(int16_t(3))) << "the loaded position";
    EXPECT_TRUE(f->cmdAlterTable()->isVisible());
    EXPECT_FALSE(f->cmdAlterTable()->isEnabled());
    DesignerHarness::edit(f, 2, 3, QStringLiteral("60"));
    EXPECT_TRUE(f->cmdAlterTable()->isEnabled());
    EXPECT_EQ(f->Caption(), QStringLiteral("Design: t *"));

    // An export to a new table: the source's fields, each mapped to itself.
    f = open(QString(), source(), QStringLiteral("newt"));
    EXPECT_EQ(f->Caption(), QStringLiteral("Export to new table newt"));
    EXPECT_EQ(f->cmdCreateTable()->text(), QStringLiteral("OK"));
    ASSERT_EQ(f->grd1()->Rows(), 2);
    EXPECT_EQ(CLng(f->grd1()->Value(1, 9)), 0);
    EXPECT_EQ(CLng(f->grd1()->Value(2, 9)), 1);
    EXPECT_FALSE(cancelsEditorIn(f, 1));

    // Appending to a table: by name first (B), by position second (X), else no import (Y); the
    // destination's own columns locked and its rows fixed.
    f = open(QStringLiteral("dest"), source(), QStringLiteral("dest"));
    EXPECT_EQ(f->Caption(), QStringLiteral("Append to dest"));
    ASSERT_EQ(f->grd1()->Rows(), 3);
    EXPECT_EQ(CLng(f->grd1()->Value(1, 9)), 1);
    EXPECT_EQ(CLng(f->grd1()->Value(2, 9)), 1);
    EXPECT_TRUE(f->grd1()->Value(3, 9).isEmpty());
    EXPECT_EQ(f->grd1()->Text(3, 9), QStringLiteral("(No import)"));
    EXPECT_TRUE(f->Picture1()->isHidden());
    for (int col = 1; col <= 9; ++col)
        EXPECT_EQ(cancelsEditorIn(f, col), col <= 5) << col;

    // The export's hand-over: OK names the destination and the grid is still there to be read.
    QString started;
    Variant mapping;
    QObject::connect(f, &frmStruct::StartExport, [&](const QString &name) {
        started = name;
        mapping = f->grd1()->Value(1, 9);
    });
    f->cmdCreateTable_Click();
    EXPECT_EQ(started, QStringLiteral("dest"));
    EXPECT_EQ(CLng(mapping), 1);
    // A designer closed before the export started tells the export so.
    f = open(QString(), source(), QStringLiteral("other"));
    int cancelled = 0;
    QObject::connect(f, &frmStruct::CancelExportDefineDest, [&] { ++cancelled; });
    f->Unload();
    EXPECT_EQ(cancelled, 1);
}

TEST_F(DesignerWindow, TypeChangesRememberSizeAndScale)
{
    frmStruct *f = open(QStringLiteral("t"), nullptr, QString());
    const auto size = [&] { return f->RowSnapshot(2).size; };
    DesignerHarness::edit(f, 2, 2, QStringLiteral("Long"));
    EXPECT_TRUE(size().isNull()) << "a number takes no size";
    DesignerHarness::edit(f, 2, 2, QStringLiteral("VARCHAR"));
    EXPECT_EQ(size(), Variant(int32_t(50))) << "the row's size comes back";
    DesignerHarness::edit(f, 3, 2, QStringLiteral("varchar"));
    EXPECT_EQ(f->RowSnapshot(3).size, Variant(int32_t(20))) << "a row newly edited starts at 20";
    // A type the database does not offer is refused before anything runs.
    DesignerHarness::edit(f, 3, 2, QStringLiteral("Nonsense"));
    ScopedScriptedPresenter script;
    f->cmdAlterTable_Click();
    EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("not a type of this database")));
    EXPECT_FALSE(DesignerHarness::told(*script, QStringLiteral("Table altered")));
}

TEST_F(DesignerWindow, RowsMoveUpAndDownWithTheirHiddenPosition)
{
    frmStruct *f = open(QStringLiteral("t"), nullptr, QString());
    f->grd1()->setRow(1);
    f->cmdUpDown_Click(0); // beeps: nothing above the first row
    EXPECT_EQ(f->grd1()->Text(1, 1), QStringLiteral("id"));
    EXPECT_EQ(f->grd1()->Row(), 1);
    f->cmdUpDown_Click(2);
    EXPECT_EQ(f->grd1()->Row(), 2);
    EXPECT_EQ(f->RowSnapshot(1).name, QStringLiteral("name"));
    EXPECT_EQ(f->RowSnapshot(1).position, 2);
    EXPECT_EQ(f->RowSnapshot(2).name, QStringLiteral("id"));
    EXPECT_EQ(f->RowSnapshot(2).position, 1);
    EXPECT_EQ(f->RowSnapshot(2).unique, KeyMarker::Primary);
    EXPECT_EQ(f->Caption(), QStringLiteral("Design: t")) << "moving rows changes nothing in the table";
    EXPECT_TRUE(AlterPlan(f->loadedRows(), f->designRows()).empty());

    // A new row is a new column: no key, no position, and nullable, since t holds a row.
    f->grd1()->setRow(3);
    f->cmdAppend_Click();
    EXPECT_EQ(f->grd1()->Rows(), 4);
    const DesignRow added = f->RowSnapshot(4);
    EXPECT_EQ(added.position, 0);
    EXPECT_TRUE(added.nullable);
    EXPECT_EQ(added.unique, KeyMarker::None);
}

TEST_F(DesignerWindow, TheNamePromptAndItsCancel)
{
    frmStruct *f = open(QStringLiteral("t"), nullptr, QString());
    {
        ScopedScriptedPresenter script;
        script->answerCancel();
        f->cmdCreateTable_Click();
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].title, QStringLiteral("Create Table"));
        EXPECT_TRUE(script->asked()[0].prompt.contains(QLatin1String("The table will be created at \ndb")));
    }
    EXPECT_TRUE(f->Visible()) << "the window stays, so another place can be chosen";
    EXPECT_EQ(f->grd1()->Rows(), 3);

    // A copy of the design under a new name, at the place selected.
    {
        ScopedScriptedPresenter script;
        script->answerText(QStringLiteral("t copy"));
        f->cmdCreateTable_Click();
    }
    QCoreApplication::processEvents();
    auto rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT count(*) FROM \"t copy\""));
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 0);
}

TEST_F(DesignerWindow, ARejectedStatementIsCorrectedInTheSqlEditor)
{
    m_harness->m_cnn->Execute(QStringLiteral("CREATE TABLE k (a INTEGER, b INTEGER)"));
    m_harness->m_cnn->Execute(QStringLiteral("INSERT INTO k VALUES (1, 2)"));
    m_harness->m_cnn->Execute(QStringLiteral("CREATE VIEW kv AS SELECT a, b FROM k"));
    const auto addLong = [](frmStruct *f, bool nullable) {
        f->cmdAppend_Click();
        const int r = f->grd1()->Rows();
        DesignerHarness::edit(f, r, 1, QStringLiteral("c"));
        DesignerHarness::edit(f, r, 2, QStringLiteral("Long"));
        DesignerHarness::editValue(f, r, 5, nullable);
    };
    // A column that is not nullable cannot join k's row without a value: the refusal says so, and no
    // statement by hand would mend it.
    {
        frmStruct *f = open(QStringLiteral("k"), nullptr, QString());
        addLong(f, false);
        ScopedScriptedPresenter script;
        f->cmdAlterTable_Click();
        EXPECT_FALSE(DesignerHarness::told(*script, QStringLiteral("SQL Statement rejected")));
        EXPECT_TRUE(script->lastMessage().prompt.contains(QLatin1String("\"k\" holds rows")))
            << script->lastMessage().prompt.toStdString();
        f->Unload();
        QCoreApplication::processEvents();
    }
    // SQLite adds no column to a view: the statement is rejected, the user says Yes and runs another one
    // instead.
    frmStruct *f = open(QStringLiteral("kv"), nullptr, QString());
    addLong(f, true);
    ScopedScriptedPresenter script;
    script->answer(vbYes);
    const QStringList shown =
        DesignerHarness::withCommandEntry({QStringLiteral("ALTER TABLE k ADD c INTEGER NOT NULL DEFAULT 0")},
                                          [&] { f->cmdAlterTable_Click(); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QLatin1String("ADD"))) << shown[0].toStdString();
    EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("SQL Statement rejected")));
    EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("Table altered")));
    auto rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'k'"));
    EXPECT_TRUE(CStr(rs->Fields().Item(0)->Value()).contains(QLatin1String("c INTEGER NOT NULL DEFAULT 0")))
        << CStr(rs->Fields().Item(0)->Value()).toStdString();
}

// A design whose table left the connections window alters nothing, not even the table selected now.
TEST_F(DesignerWindow, AlterGoesOnlyToTheDesignedTable)
{
    frmStruct *f = open(QStringLiteral("t"), nullptr, QString());
    f->cmdAppend_Click();
    const int r = f->grd1()->Rows();
    DesignerHarness::edit(f, r, 1, QStringLiteral("extra"));
    DesignerHarness::edit(f, r, 2, QStringLiteral("Long"));
    const QString designed = m_harness->objectNode(QStringLiteral("t"))->Key();
    TreeNode *other = m_harness->objectNode(QStringLiteral("dest"));
    m_harness->m_tv.Remove(designed);
    m_harness->m_tree->SelectNode(other);
    ScopedScriptedPresenter script;
    script->answer(vbOK);
    f->cmdAlterTable_Click();
    EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("no longer in the connections window")));
    EXPECT_FALSE(DesignerHarness::told(*script, QStringLiteral("Table altered")));
    for (const char *table : {"t", "dest"}) {
        auto rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT count(*) FROM pragma_table_info('%1') "
                                                           "WHERE name = 'extra'")
                                                .arg(QLatin1String(table)));
        EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 0) << table;
    }
}

// SQLite numbers only an INTEGER PRIMARY KEY: an AutoNumber row added to a table without a key becomes
// that key, the stored rows numbered; a table that has a key says why it cannot, and adds no column that
// would never be numbered.
TEST_F(DesignerWindow, AnAutoNumberRowOnSqlite)
{
    m_harness->m_cnn->Execute(QStringLiteral("CREATE TABLE plain (a TEXT)"));
    m_harness->m_cnn->Execute(QStringLiteral("INSERT INTO plain VALUES ('x'), ('y')"));
    m_harness->m_cnn->Execute(QStringLiteral("CREATE TABLE keyed (id INTEGER PRIMARY KEY, a TEXT)"));
    const auto addNumbered = [&](const QString &table, const QString &marker) {
        frmStruct *f = open(table, nullptr, QString());
        f->cmdAppend_Click();
        const int r = f->grd1()->Rows();
        DesignerHarness::edit(f, r, 1, QStringLiteral("n"));
        DesignerHarness::edit(f, r, 2, QStringLiteral("AutoNumber"));
        DesignerHarness::edit(f, r, 6, marker);
        ScopedScriptedPresenter script;
        f->cmdAlterTable_Click();
        const bool altered = DesignerHarness::told(*script, QStringLiteral("Table altered"));
        const QString last = script->lastMessage().prompt;
        f->Unload();
        QCoreApplication::processEvents();
        return std::make_pair(altered, last);
    };
    const auto [plainAltered, plainMessage] = addNumbered(QStringLiteral("plain"), QStringLiteral("Primary"));
    EXPECT_TRUE(plainAltered) << plainMessage.toStdString();
    m_harness->m_cnn->Execute(QStringLiteral("INSERT INTO plain (a) VALUES ('z')"));
    auto rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT group_concat(n || a, ' ') FROM plain"));
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("1x 2y 3z"));

    const auto [keyedAltered, keyedMessage] = addNumbered(QStringLiteral("keyed"), QStringLiteral("-"));
    EXPECT_FALSE(keyedAltered);
    EXPECT_TRUE(keyedMessage.contains(QLatin1String("Can't add column"))) << keyedMessage.toStdString();
    rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT count(*) FROM pragma_table_info('keyed')"));
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 2) << "no column that is never numbered";
}

TEST_F(DesignerWindow, FieldDialogsCollectAndDeleteField)
{
    frmCreateField create;
    create.Load();
    ASSERT_EQ(create.cboType()->count(), 11);
    EXPECT_EQ(create.cboType()->itemText(10), QStringLiteral("AutoNumber"));
    create.cboType()->setCurrentIndex(0);
    EXPECT_TRUE(create.txtSize()->isEnabled()) << "Text takes a size";
    create.txtSize()->setText(QStringLiteral("40"));
    create.cboType()->setCurrentIndex(1);
    EXPECT_FALSE(create.txtSize()->isEnabled());
    EXPECT_TRUE(create.txtSize()->text().isEmpty()) << "Memo clears the size";
    create.txtName()->setText(QStringLiteral("n"));
    create.cmdCancel()->click();
    EXPECT_TRUE(create.txtName()->text().isEmpty()) << "Cancel is an empty name";

    // Delete field: the selected table's columns offered, the chosen one deleted.
    m_harness->m_tree->SelectNode(m_harness->objectNode(QStringLiteral("t")));
    QStringList offered;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (Form *form : Forms())
            if (auto *d = qobject_cast<frmField *>(form); d && d->Visible()) {
                for (int i = 0; i < d->Combo1()->count(); ++i)
                    offered << d->Combo1()->itemText(i);
                d->Combo1()->setCurrentText(QStringLiteral("qty"));
                d->cmdOK()->click();
            }
    });
    driver.start(5);
    DataBases::DeleteField();
    driver.stop();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("qty")}));
    auto rs = m_harness->m_cnn->Execute(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(rs->Fields().indexOf(QStringLiteral("qty")), -1);
}

// ---- worked as a person works it: cells clicked, types chosen by typing their labels, boxes ticked ----

using H = DesignerHarness;

// New Table: three typed columns and a key, with nothing but clicks and keys, then Create Table.
TEST_F(DesignerWindow, ANewTableIsTypedAndCreated)
{
    m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
    frmStruct *f = frmStruct::sharedInstance();
    ASSERT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
    H::bringUp(f);
    txt *editor = f->grd1()->cellEditor();
    // The type is chosen from the list of the database's types, by typing the start of its label.
    H::clickCell(f, 1, 2);
    ASSERT_TRUE(editor->optionGroup() && editor->optionGroup()->isVisible()) << "the Type cell offers a list";
    auto *combo = editor->optionGroup()->findChild<QComboBox *>();
    ASSERT_TRUE(combo);
    // The engine's own names, then the generic ones that no engine name stands for; no ADO codes.
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    for (const char *name : {"INTEGER", "NUMERIC", "DECIMAL", "TEXT", "VARCHAR", "Long", "AutoNumber"})
        EXPECT_TRUE(items.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(items.contains(QStringLiteral("Integer"))) << "SQLite's INTEGER stands for it";
    for (const QString &item : items)
        EXPECT_FALSE(item.startsWith(QLatin1String("ad")) || item.startsWith(u'_')) << item.toStdString();
    EXPECT_EQ(editor->Text(), QString()) << "a new row's type is still to be chosen";
    // Its drop-down reads every name whole.
    H::key(Qt::Key_Down, Qt::AltModifier);
    for (int i = 0; i < 100 && !combo->view()->isVisible(); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(combo->view()->isVisible());
    int widest = 0;
    for (const QString &item : items)
        widest = std::max(widest, combo->view()->fontMetrics().horizontalAdvance(item));
    EXPECT_GE(combo->view()->viewport()->width(), widest);
    H::key(Qt::Key_Escape);
    H::typeDesign(f, {{"id", "Auto", "", false, "Primary"},
                      {"title", "VARCHAR", "30", false, "Unique"},
                      {"qty", "Long", "", true, "-"}});
    // The ticked box clicked off again, and ticked with Space.
    H::clickCell(f, 3, 5);
    H::key(Qt::Key_Space);
    H::clickCell(f, 3, 1);

    const std::vector<DesignRow> rows = f->designRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].typeLabel, QStringLiteral("AutoNumber"));
    EXPECT_EQ(rows[0].unique, KeyMarker::Primary);
    EXPECT_EQ(rows[1].typeCode, 202);
    EXPECT_EQ(rows[1].size, Variant(int32_t(30)));
    EXPECT_FALSE(rows[1].nullable);
    EXPECT_EQ(rows[1].unique, KeyMarker::Unique);
    EXPECT_EQ(rows[2].typeCode, 3);
    EXPECT_TRUE(rows[2].nullable);

    ScopedScriptedPresenter script;
    script->answerText(QStringLiteral("made"));
    H::clickButton(f->cmdCreateTable());
    EXPECT_EQ(script->asked().size(), 1u)
        << "the name prompt alone, no error: " << script->lastMessage().prompt.toStdString();
    EXPECT_EQ(query(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info('made')")),
              (QStringList{QStringLiteral("id|INTEGER|0|1"), QStringLiteral("title|VARCHAR(30)|1|0"),
                           QStringLiteral("qty|INTEGER|0|0")}));
    EXPECT_EQ(query(QStringLiteral("SELECT count(*) FROM pragma_index_list('made') WHERE \"unique\"")),
              QStringList{QStringLiteral("1")})
        << "title is unique";
}

// A check cell steps with a click, with Space, and once with a double-click.
TEST_F(DesignerWindow, TheNullableBoxIsTickedByMouseAndKeys)
{
    m_harness->m_tree->SelectNode(m_harness->objectNode(QStringLiteral("t")));
    frmStruct *f = frmStruct::create();
    ASSERT_TRUE(f->Pop(m_harness->m_tree->ActiveTable(), QString(), nullptr));
    H::bringUp(f);
    const int name = H::rowOf(f, QStringLiteral("name"));
    const auto nullable = [&] { return f->RowSnapshot(name).nullable; };
    ASSERT_TRUE(nullable());
    const struct
    {
        const char *how;
        std::function<void()> act;
        bool after;
    } steps[] = {
        {"click", [&] { H::clickCell(f, name, 5); }, false},
        {"Space", [&] { H::key(Qt::Key_Space); }, true},
        {"double-click",
         [&] {
             QTest::qWait(QApplication::doubleClickInterval() + 50);
             H::doubleClickCell(f, name, 5);
         },
         false},
    };
    for (const auto &s : steps) {
        s.act();
        EXPECT_EQ(nullable(), s.after) << s.how;
    }
    EXPECT_TRUE(f->cmdAlterTable()->isEnabled()) << "a ticked box is a change of the design";
}

// Walking every cell of a loaded design with the keys, the editor and the cells show labels, numbers and
// references, never the text of a list.
TEST_F(DesignerWindow, EveryCellShowsItsLabelNeverTheListText)
{
    m_harness->m_cnn->Execute(
        QStringLiteral("CREATE TABLE r (id INTEGER NOT NULL PRIMARY KEY, kind VARCHAR(5) UNIQUE, "
                       "tid INTEGER REFERENCES t (id))"));
    m_harness->m_tree->SelectNode(m_harness->objectNode(QStringLiteral("r")));
    frmStruct *f = frmStruct::create();
    ASSERT_TRUE(f->Pop(m_harness->m_tree->ActiveTable(), QString(), nullptr));
    H::bringUp(f);
    grd *g = f->grd1();
    ASSERT_EQ(g->Text(3, 7), QStringLiteral("t.id"));
    H::clickCell(f, 1, 1);
    for (int r = 1; r <= g->Rows(); ++r) {
        for (int c = 1; c <= 7; ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            EXPECT_EQ(g->Row(), r);
            EXPECT_EQ(g->col(), c);
            EXPECT_FALSE(g->Text(r, c).startsWith(QLatin1String("Options")));
            if (g->cellEditor()->isVisible()) {
                EXPECT_FALSE(g->cellEditor()->Text().startsWith(QLatin1String("Options")));
            }
            // A check cell has no editor to take Tab: the next cell is clicked.
            if (c < 7 && g->VarType(c) != vbBoolean)
                H::key(Qt::Key_Tab);
            else
                H::clickCell(f, c < 7 ? r : std::min(r + 1, g->Rows()), c < 7 ? c + 1 : 1);
        }
    }
    EXPECT_FALSE(f->Caption().endsWith(u'*')) << "looking is no change";
    EXPECT_EQ(f->designRows(), f->loadedRows());
}

// A create that fails is told under the item it failed at: the column of a fault in its row, the table
// for a fault of the whole design or the engine's refusal.
TEST_F(DesignerWindow, ARefusedCreateNamesTheItemInItsTitle)
{
    using Lines = std::vector<DesignerHarness::DesignLine>;
    const struct
    {
        const char *what;
        Lines lines;
        const char *name;
        const char *title;
    } cases[] = {
        {"a name used twice",
         {{"a", "Long", "", false, "-"}, {"A", "Text", "5", true, "-"}},
         "t2",
         "Creating table - Column A"},
        {"a type this database does not have",
         {{"a", "Long", "", false, "-"}, {"b", "Nonsense", "", true, "-"}},
         "t2",
         "Creating table - Column b"},
        {"two primary keys",
         {{"a", "Long", "", false, "Primary"}, {"b", "Long", "", false, "Primary"}},
         "t2",
         "Creating table - Table t2"},
        {"a table of that name is there", {{"a", "Long", "", false, "-"}}, "t", "Creating table - Table t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_harness->m_tree->SelectNode(m_harness->m_connectionNode);
        frmStruct *f = frmStruct::create();
        ASSERT_TRUE(f->Pop(std::nullopt, QString(), nullptr));
        DesignerHarness::fill(f, c.lines);
        ScopedScriptedPresenter script;
        script->answerText(QString::fromLatin1(c.name));
        f->cmdCreateTable_Click();
        ASSERT_EQ(script->asked().size(), 2u);
        EXPECT_EQ(script->lastMessage().title, QString::fromLatin1(c.title))
            << script->lastMessage().prompt.toStdString();
        EXPECT_TRUE(f->Visible());
        f->Unload();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 't2'")).isEmpty());
}

// The dialect's own statements for a table's columns, indexes and references are asked first; a row of
// them that cannot be read ends the columns there, keeps what was read, says why, and leaves the design
// unalterable.
TEST_F(DesignerWindow, TheDialectsStructureStatementsComeFirst)
{
    const QString dialect = m_dir->filePath(QStringLiteral("Sql.ini"));
    struct Restore
    {
        ~Restore() { COConnection::setDialectFile({}); }
    } restore;
    const auto write = [&](const QString &dataType) {
        QFile file(dialect);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(
            QStringLiteral(
                "[_Providers]\nSQLite=SQLite\n[SQL_SQLite]\n"
                "SV_Columns=SELECT name AS COLUMN_NAME, %1 AS DATA_TYPE, 0 AS COLUMN_FLAGS, CASE name "
                "WHEN 'name' THEN 77 END AS CHARACTER_MAXIMUM_LENGTH, NULL AS NUMERIC_PRECISION, NULL AS "
                "NUMERIC_SCALE, \"notnull\" = 0 AS IS_NULLABLE, cid + 1 AS ORDINAL_POSITION FROM "
                "pragma_table_info('<?ObjectName>')\n"
                "SV_Indexes=SELECT 't' AS TABLE_NAME, 'by_term' AS INDEX_NAME, 'name' AS COLUMN_NAME, 1 AS "
                "ORDINAL_POSITION, 1 AS \"UNIQUE\", 0 AS PRIMARY_KEY\n"
                "SV_ForeignKeys=SELECT 't' AS PK_TABLE_NAME, 'name' AS PK_COLUMN_NAME, 'qty' AS "
                "FK_COLUMN_NAME, 'by_term' AS FK_NAME, 1 AS ORDINAL\n")
                .arg(dataType)
                .toUtf8());
    };
    const auto reopen = [&] {
        m_harness.reset();
        COConnection::setDialectFile(dialect);
        m_harness = std::make_unique<DesignerHarness>();
        m_harness->openConnection(QStringLiteral("Provider=SQLite;Data Source=") +
                                  m_dir->filePath(QStringLiteral("d.sqlite")));
    };
    write(QStringLiteral("CASE name WHEN 'qty' THEN 5 WHEN 'name' THEN 202 ELSE 3 END"));
    reopen();
    {
        ScopedScriptedPresenter script;
        frmStruct *f = open(QStringLiteral("t"), nullptr, QString());
        EXPECT_TRUE(script->asked().empty()) << script->lastMessage().prompt.toStdString();
        QStringList rows;
        for (const DesignRow &r : f->designRows())
            rows << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(r.name, r.typeLabel, r.size.isNull() ? QString() : CStr(r.size))
                        .arg(int(r.unique))
                        .arg(QString(r.foreign).replace(QChar(0), u'.'));
        EXPECT_EQ(rows, (QStringList{QStringLiteral("id Long  2 "), QStringLiteral("name VARCHAR 77 1 "),
                                     QStringLiteral("qty Double  0 t.name")}));
        f->Unload();
    }
    // The second row's type is no number: the first row and the second's name are kept.
    write(QStringLiteral("CASE cid WHEN 1 THEN 'none' ELSE 3 END"));
    reopen();
    ScopedScriptedPresenter script;
    frmStruct *f = open(QStringLiteral("t"), nullptr, QString());
    EXPECT_TRUE(DesignerHarness::told(*script, QStringLiteral("Table Structure")));
    QStringList names;
    for (const DesignRow &r : f->designRows())
        names << r.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
    DesignerHarness::edit(f, 1, 1, QStringLiteral("key"));
    EXPECT_TRUE(f->cmdAlterTable()->isVisible());
    EXPECT_FALSE(f->cmdAlterTable()->isEnabled()) << "a design read in part alters nothing";
}

} // namespace
