// The viewer windows over a SQLite file: what each shows, its toggles and its own commands.
#include "ViewerFixture.h"

#include "CFald.h"
#include "Catalog.h"
#include "CatalogViewers.h"
#include "Command.h"
#include "ConnectionViewers.h"
#include "Controls.h"
#include "Extender.h"
#include "Field.h"
#include "FieldFrame.h"
#include "FieldFrameLayout.h"
#include "FlexGrid.h"
#include "IndexViewers.h"
#include "PropertyBox.h"
#include "RecordsetViewers.h"
#include "txt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace ado;

namespace {

// A missing box gives "<no box>" instead of a null access, which also sets it apart from a box
// whose text is empty.
QString boxText(ViewerForm *w, const char *caption)
{
    PropertyBox *b = w->box(QString::fromLatin1(caption));
    return b ? b->Text() : QStringLiteral("<no box>");
}

// The handler is called explicitly, so picking the schema that is already current runs it again.
// The closed-connection steps rely on this when they pick "Tables" twice.
void pickSchema(frmViewSchema *w, const QString &name)
{
    w->cboSchema->setCurrentIndex(w->cboSchema->findText(name));
    w->cboSchema_Click();
}

} // namespace

TEST_F(ViewerFixture, ConnectionViewerNamesItsEnumerationsAndShowsErrorsAndProperties)
{
    auto cnn = openFixture();
    cnn->setIsolationLevel(4096);
    // 0x20000 is 131072, the number the attributes box is expected to show. It sets the bit behind
    // chkCommitRetaining and leaves the one behind chkAbortRetaining clear.
    cnn->setAttributes(0x20000);
    try {
        // Fails on purpose: the exception is dropped, but the error stays in the connection's
        // collection for the error grid to show.
        cnn->Execute(QStringLiteral("SELECT * FROM no_such_table"));
    } catch (const ComError &) {
    }
    auto *w = new frmViewCon();
    w->Connection = cnn;
    w->Draw();
    EXPECT_EQ(boxText(w, "State"), QStringLiteral("adStateOpen"));
    EXPECT_EQ(boxText(w, "IsolationLevel"), QStringLiteral("adXactCursorStability"));
    EXPECT_EQ(boxText(w, "CursorLocation"), QStringLiteral("adUseServer"));
    EXPECT_EQ(boxText(w, "Provider"), QStringLiteral("SQLite"));
    EXPECT_EQ(boxText(w, "Version"), QStringLiteral("2.8"));
    EXPECT_TRUE(boxText(w, "ConnectionString").contains(QStringLiteral("viewer.db")));
    EXPECT_TRUE(w->box(QStringLiteral("ConnectionString"))->MultiLine());

    EXPECT_EQ(w->txtAttributes->text(), QStringLiteral("131072"));
    EXPECT_TRUE(w->chkCommitRetaining->isChecked());
    EXPECT_FALSE(w->chkAbortRetaining->isChecked());
    w->chkCommitRetaining->click(); // the boxes only show the attributes
    w->chkAbortRetaining->click();
    EXPECT_TRUE(w->chkCommitRetaining->isChecked());
    EXPECT_FALSE(w->chkAbortRetaining->isChecked());

    const QStringList errors = gridRows(w->fgdErrors);
    // The header and at least one error must be there before row 1 is read.
    ASSERT_GE(errors.size(), 2);
    EXPECT_EQ(errors.first(), QStringLiteral("Name|Number"));
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral("no_such_table")));
    EXPECT_EQ(w->fgdErrors->FixedRows(), 1);

    const QStringList properties = gridRows(w->fgdProperties);
    // More than two rows means a header and at least two properties; with fewer, the order check
    // below would prove nothing.
    ASSERT_GT(properties.size(), 2);
    QStringList names;
    // Starts at 1 to skip the header, and takes the part before the first "|", which is the name.
    for (int r = 1; r < properties.size(); ++r)
        names << properties.at(r).section(u'|', 0, 0);
    QStringList sorted = names;
    // The comparison ignores case because a plain one would put upper-case names ahead of
    // lower-case ones and expect another order.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(names, sorted);

    // A closed connection with a combination of mode bits.
    auto closed = std::make_shared<Connection>();
    // This connection is never opened, so the file need not exist.
    closed->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=nowhere.db"));
    // 19 is 16 + 2 + 1. No single enumeration name covers it, so the box falls back to the number.
    closed->setMode(19);
    w->Connection = closed;
    w->Draw();
    EXPECT_EQ(boxText(w, "State"), QStringLiteral("adStateClosed"));
    EXPECT_EQ(boxText(w, "Mode"), QStringLiteral("19"));
    // The same window showed 131072 and a ticked box before, so these checks prove that a redraw
    // resets what the previous connection left.
    EXPECT_EQ(w->txtAttributes->text(), QStringLiteral("0"));
    EXPECT_FALSE(w->chkCommitRetaining->isChecked());
}

TEST_F(ViewerFixture, CommandViewerListsParametersInTheirOrderAndOpensItsConnection)
{
    auto cnn = openFixture();
    auto cmd = std::make_shared<Command>();
    cmd->setActiveConnection(cnn);
    cmd->setName(QStringLiteral("byCity"));
    cmd->setCommandText(QStringLiteral("SELECT * FROM customers WHERE city = ?"));
    auto *w = new frmViewCmd();
    w->Command = cmd;
    w->Draw();
    EXPECT_EQ(boxText(w, "Name"), QStringLiteral("byCity"));
    EXPECT_EQ(boxText(w, "CommandType"), QStringLiteral("adCmdUnknown"));
    EXPECT_EQ(boxText(w, "State"), QStringLiteral("adStateClosed"));
    EXPECT_EQ(boxText(w, "ActiveConnection"), cnn->ConnectionString());
    // The "?" in the command text adds no row: the grid lists the parameters collection, which is
    // still empty, so the header stands alone.
    EXPECT_EQ(gridRows(w->fgdParameters), QStringList{QStringLiteral("Name|Value")});
    EXPECT_EQ(w->fgdParameters->FixedRows(), 1);

    cmd->setCommandType(adCmdText);
    // "zcity" is appended before "acount", so the expected rows show that parameters keep their
    // order instead of being sorted by name as the connection's properties are.
    cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("zcity"), adVarWChar, adParamInput, 40,
                                                  Variant(QStringLiteral("Oslo"))));
    // A Null value must come out as an empty cell, giving "acount|".
    cmd->Parameters().Append(
        cmd->CreateParameter(QStringLiteral("acount"), adInteger, adParamInput, 0, Variant::null()));
    w->cmdRefresh_Click();
    EXPECT_EQ(boxText(w, "CommandType"), QStringLiteral("adCmdText"));
    EXPECT_EQ(
        gridRows(w->fgdParameters),
        (QStringList{QStringLiteral("Name|Value"), QStringLiteral("zcity|Oslo"), QStringLiteral("acount|")}));

    w->chkConView->click();
    ASSERT_EQ(windowsOf<frmViewCon>().size(), 1);
    EXPECT_EQ(windowsOf<frmViewCon>().first()->Connection, cnn);
    // The state text is checked too, because it shows that the opened window was drawn and not
    // merely given its connection.
    EXPECT_EQ(boxText(windowsOf<frmViewCon>().first(), "State"), QStringLiteral("adStateOpen"));
}

TEST_F(ViewerFixture, SchemaViewerShowsRowsetsAndReportsWhatTheProviderLacks)
{
    auto cnn = openFixture();
    auto *con = new frmViewCon();
    con->Connection = cnn;
    // The handler is called directly, without drawing the connection viewer first. This first call
    // creates the schema viewer, and the second call below must find the same one.
    con->cmdOpenSchema_Click();
    frmViewSchema *w = con->schemaViewer;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cboSchema->count(), 41);
    EXPECT_EQ(w->cboSchema->itemText(0), QStringLiteral("Asserts"));
    // Each item carries its enumeration value as data. A missing name would give an invalid value
    // that converts to 0, so -1 also proves that the entry exists.
    EXPECT_EQ(w->cboSchema->itemData(w->cboSchema->findText(QStringLiteral("ProviderSpecific"))).toInt(), -1);
    // The untouched grid has two rows, so the single row expected for "Procedures" is a real
    // change.
    EXPECT_EQ(gridRows(w->mfg1).size(), 2); // nothing until a schema is picked
    con->cmdOpenSchema_Click();
    EXPECT_EQ(con->schemaViewer, w); // one schema viewer for the connection viewer

    pickSchema(w, QStringLiteral("Tables"));
    QStringList rows = gridRows(w->mfg1);
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("TABLE_CATALOG|TABLE_SCHEMA|TABLE_NAME|TABLE_TYPE")));
    // The separators on both sides make whole cells match: a table whose name merely ends in
    // "customers" would not pass.
    EXPECT_TRUE(rows.join(u'\n').contains(QStringLiteral("|customers|TABLE|")));

    pickSchema(w, QStringLiteral("Procedures")); // a rowset without records: the names alone
    rows = gridRows(w->mfg1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().contains(QStringLiteral("PROCEDURE_NAME")));

    // The answer must be queued first, because the message appears inside the pick.
    script().answer(vbOK);
    pickSchema(w, QStringLiteral("ProviderSpecific"));
    EXPECT_EQ(script().lastMessage().style, vbExclamation + vbMsgBoxHelpButton);
    EXPECT_EQ(script().lastMessage().title, QStringLiteral("Schema Viewer"));
    EXPECT_EQ(gridRows(w->mfg1), rows); // the grid keeps what it had

    // A closed connection: No leaves everything; Yes opens it with its stored string.
    cnn->Close();
    // The connection was closed behind the viewer's back. Both hold the same object, so the viewer
    // notices at the next pick.
    script().answer(vbNo);
    pickSchema(w, QStringLiteral("Tables"));
    // The second button, No, is the default, so confirming without choosing leaves the connection
    // closed.
    EXPECT_EQ(script().lastMessage().style, vbYesNo + vbQuestion + vbDefaultButton2 + vbMsgBoxHelpButton);
    EXPECT_TRUE(
        script().lastMessage().prompt.endsWith(QStringLiteral("\nDo you want to open the connection?")));
    EXPECT_EQ(cnn->State(), adStateClosed);
    // rows still holds the "Procedures" header, the last rowset that could be read, so the refused
    // pick changed nothing.
    EXPECT_EQ(gridRows(w->mfg1), rows);
    script().answer(vbYes);
    pickSchema(w, QStringLiteral("Tables"));
    EXPECT_EQ(cnn->State(), adStateOpen);
    EXPECT_TRUE(gridRows(w->mfg1).join(u'\n').contains(QStringLiteral("|customers|TABLE|")));
    EXPECT_EQ(script().unanswered(), 0);

    // The layout holds in a window smaller than the grid's top and the status bar.
    w->resize(40, 20);
    QApplication::processEvents();
    EXPECT_GE(w->mfg1->height(), 0);
}

TEST_F(ViewerFixture, RecordsetViewerMarksKeyColumnsAndShowsItsCommand)
{
    auto cnn = openFixture();
    auto rs = openRecordset(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    auto *w = new frmViewRec();
    w->Recordset = rs;
    w->Draw();
    // Opened from SQL text, the recordset has no command to name.
    EXPECT_EQ(w->txtActiveCommand->Text(), QStringLiteral("Nothing"));
    EXPECT_EQ(boxText(w, "CursorType"), QStringLiteral("adOpenKeyset"));
    EXPECT_EQ(boxText(w, "LockType"), QStringLiteral("adLockOptimistic"));
    EXPECT_EQ(boxText(w, "State"), QStringLiteral("adStateOpen"));
    EXPECT_EQ(boxText(w, "Status"), QStringLiteral("adRecUnmodified"));
    EXPECT_EQ(boxText(w, "EOF"), QStringLiteral("False"));
    EXPECT_EQ(boxText(w, "PageSize"), QStringLiteral("10"));
    // A number, a colon and a text stand where the value would be, the same form in which the
    // procedure viewer reports a failed read.
    EXPECT_TRUE(boxText(w, "MarshalOptions").startsWith(QStringLiteral("438: ")));
    // The key column's name is indented by three spaces, which leaves room for the picture checked
    // next; the other names start at the edge.
    EXPECT_EQ(gridRows(w->fgdFields),
              (QStringList{QStringLiteral("Name|Value"), QStringLiteral("   id|1"),
                           QStringLiteral("name|Anna"), QStringLiteral("city|Oslo")}));
    // The picture properties describe the current cell, so row and column are set before they are
    // read. Further down just the row changes, and column 0 stays current.
    w->fgdFields->setRow(1);
    w->fgdFields->setCol(0);
    EXPECT_FALSE(w->fgdFields->CellPicture().isNull());
    EXPECT_EQ(w->fgdFields->CellPictureAlignment(), flexAlignRightCenter);
    w->fgdFields->setRow(2);
    EXPECT_TRUE(w->fgdFields->CellPicture().isNull());

    // Opened through a command, the recordset shows it, and the command toggle follows a refresh.
    auto cmd = std::make_shared<Command>();
    cmd->setActiveConnection(cnn);
    cmd->setName(QStringLiteral("cmdCustomers"));
    cmd->setCommandText(QStringLiteral("SELECT * FROM customers"));
    auto fromCommand = std::make_shared<Recordset>();
    // The connection argument is null: the recordset gets its connection from the command, and the
    // connection viewer must still find it at the end.
    fromCommand->Open(Variant::fromObject(cmd), nullptr, adOpenStatic, adLockReadOnly);
    w->Recordset = fromCommand;
    // Clicked before Draw, so the toggle has to work from the recordset just assigned and not from
    // the one last shown.
    w->chkCmdView->click();
    ASSERT_EQ(windowsOf<frmViewCmd>().size(), 1);
    frmViewCmd *commandViewer = windowsOf<frmViewCmd>().first();
    EXPECT_EQ(commandViewer->Command, cmd);
    w->Draw();
    EXPECT_EQ(w->txtActiveCommand->Text(), QStringLiteral("cmdCustomers"));
    w->chkConView->click();
    ASSERT_EQ(windowsOf<frmViewCon>().size(), 1);
    EXPECT_EQ(windowsOf<frmViewCon>().first()->Connection, cnn);
}

TEST_F(ViewerFixture, FieldViewerAlignsValuesByTypeAndShowsAttributeBits)
{
    auto cnn = openFixture();
    auto rs = openRecordset(cnn, QStringLiteral("SELECT * FROM customers WHERE id = 2"));
    auto *w = new frmViewFld();
    w->Field = rs->Fields().Item(QStringLiteral("city")); // Null for Bert
    w->Draw();
    PropertyBox *value = w->box(QStringLiteral("Value"));
    EXPECT_EQ(value->Text(), QString());
    // Null gets alignment 1, while the string shown further down gets 0.
    EXPECT_EQ(value->Alignment(), 1);
    // Null and an empty string both leave the box empty, so the tool tip is what tells them apart.
    EXPECT_EQ(value->ToolTipText(), QStringLiteral("The type of Value is Null"));
    EXPECT_EQ(boxText(w, "Type"), QStringLiteral("adLongVarWChar"));
    w->Field = rs->Fields().Item(QStringLiteral("name"));
    w->Draw();
    // value was fetched before the second Draw and is still used, so a redraw must refill the
    // existing boxes rather than replace them.
    EXPECT_EQ(value->Text(), QStringLiteral("Bert"));
    EXPECT_EQ(value->Alignment(), 0);
    EXPECT_EQ(w->box(QStringLiteral("OriginalValue"))->ToolTipText(),
              QStringLiteral("The type of OriginalValue is String"));
    EXPECT_EQ(w->txtAttributes->text(),
              QString::number(rs->Fields().Item(QStringLiteral("name"))->Attributes()));

    // 116 is 0x74, or 64 + 32 + 16 + 4, so boxes 2, 4, 5 and 6 are ticked. 32768 and 65535 reach
    // the sixteenth box, and "x", which is no number, counts as 0.
    const std::pair<const char *, unsigned> cases[] = {
        {"116", 0x74}, {"0", 0}, {"32768", 0x8000}, {"65535", 0xFFFF}, {"x", 0}};
    for (const auto &[text, bits] : cases) {
        // Setting the text is enough to update the boxes; no redraw follows.
        w->txtAttributes->setText(QString::fromLatin1(text));
        // Box 3 stands for the value 8, which is clear in 116 and set in 65535, so the click is
        // tried on an empty box and on a ticked one.
        w->chkProp[3]->click(); // a click changes nothing
        unsigned shown = 0;
        // Rebuilds the number from the boxes, box i giving bit i, so one comparison checks all
        // sixteen.
        for (int i = 0; i < 16; ++i)
            shown |= w->chkProp[i]->isChecked() ? 1u << i : 0u;
        EXPECT_EQ(shown, bits) << text;
    }
    EXPECT_EQ(w->chkProp[15]->text(), QStringLiteral("adFldKeyColumn = 32768"));
}

TEST_F(ViewerFixture, PropertyBoxesAreLockedTextFieldsWhoseTypedTextChangesNothing)
{
    auto cnn = openFixture();
    // openRecordset asks for an optimistic lock, so the recordset itself can be edited. What keeps
    // the value unchanged below is the locked box, not a read-only source.
    auto rs = openRecordset(cnn, QStringLiteral("SELECT * FROM customers WHERE id = 1"));
    auto *w = new frmViewFld();
    w->Field = rs->Fields().Item(QStringLiteral("name"));
    w->Draw();
    // The window is shown so that its input can take focus and key presses.
    w->Show();
    PropertyBox *value = w->box(QStringLiteral("Value"));
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->extender(), nullptr);
    // A text field of the window's own controls, captioned with the property it shows.
    EXPECT_EQ(Controls::of(w).find(value->extender()->Name()), value->extender());
    auto *field = qobject_cast<txt *>(value->control());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Caption(), QStringLiteral("Value"));
    EXPECT_TRUE(field->Locked());
    EXPECT_EQ(value->Text(), QStringLiteral("Anna"));

    QWidget *input = field->textBox();
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // Without the lock these keys would turn "Anna" into "AnnZed". Return and the move to another
    // box then give the field two occasions to write its text back.
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, QStringLiteral("Zed"));
    QTest::keyClick(input, Qt::Key_Return);
    qobject_cast<txt *>(w->box(QStringLiteral("Name"))->control())->textBox()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(value->Text(), QStringLiteral("Anna"));
    // Looks past the box: the field keeps its value, and the edit mode shows that no change was
    // begun either.
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Anna"));
    EXPECT_EQ(rs->EditMode(), adEditNone);
    w->Draw();
    EXPECT_EQ(value->Text(), QStringLiteral("Anna"));
}

TEST_F(ViewerFixture, CatalogTableIndexAndKeyViewersWalkTheCatalog)
{
    auto cnn = openFixture();
    // Adds a descending index, whose direction must show up in the index viewer. Its name sorts
    // before "people_names", so it takes the first row below the header.
    cnn->Execute(QStringLiteral("CREATE INDEX people_born ON people (born DESC)"));
    auto *con = new frmViewCon();
    con->Connection = cnn;
    con->chkCatView->click();
    ASSERT_EQ(windowsOf<frmViewCat>().size(), 1);
    frmViewCat *cat = windowsOf<frmViewCat>().first();
    // This grid has no header row, so row 0 is already a table: 0 is customers, 1 is orders and 2
    // is people. The setRow calls below depend on this order.
    EXPECT_EQ(gridRows(cat->fgdTables),
              (QStringList{QStringLiteral("customers"), QStringLiteral("orders"), QStringLiteral("people"),
                           QStringLiteral("sqlite_master")}));
    EXPECT_EQ(cat->fgdTables->FixedRows(), 0);
    EXPECT_EQ(cat->fgdProcedures->Rows(), 0);
    EXPECT_EQ(cat->fgdUsers->Rows(), 0);

    cat->fgdTables->setRow(2);
    cat->chkTblView->click();
    ASSERT_EQ(windowsOf<frmViewTbl>().size(), 1);
    frmViewTbl *tbl = windowsOf<frmViewTbl>().first();
    EXPECT_EQ(boxText(tbl, "Name"), QStringLiteral("people"));
    // The header's second cell has no caption, hence the trailing separator.
    EXPECT_EQ(gridRows(tbl->fgdKeys), QStringList{QStringLiteral("Name|")}); // a table without keys
    // The second cell lists an index's columns in index order. The descending direction of "born"
    // does not appear here, but in the index viewer.
    EXPECT_EQ(gridRows(tbl->fgdIndexes),
              (QStringList{QStringLiteral("Name|"), QStringLiteral("people_born|(born)"),
                           QStringLiteral("people_names|(LastName, FirstName)")}));
    // Clicking another table while the toggle is on shows it in the same window.
    cat->fgdTables->setRow(0);
    // Calls the handler directly, because a real click would switch the toggle off and not just
    // show the new row.
    cat->chkTblView_Click();
    EXPECT_EQ(windowsOf<frmViewTbl>().size(), 1);
    EXPECT_EQ(boxText(tbl, "Name"), QStringLiteral("customers"));
    // Columns are sorted by name here, not in the table's own order of id, name, city.
    EXPECT_EQ(gridRows(tbl->fgdColumns),
              (QStringList{QStringLiteral("Name|Type"), QStringLiteral("city|adLongVarWChar"),
                           QStringLiteral("id|adInteger"), QStringLiteral("name|adVarWChar")}));
    // The letters before the bracket appear for the index on the primary key; the two indexes on
    // people above have none.
    EXPECT_EQ(tbl->fgdIndexes->TextMatrix(1, 1), QStringLiteral("PU(id)"));

    cat->fgdTables->setRow(2);
    cat->chkTblView_Click();
    // This grid has a header, so row 1 is the first index, people_born.
    tbl->fgdIndexes->setRow(1);
    tbl->chkIdxView->click();
    ASSERT_EQ(windowsOf<frmViewIdx>().size(), 1);
    frmViewIdx *idx = windowsOf<frmViewIdx>().first();
    EXPECT_EQ(boxText(idx, "Name"), QStringLiteral("people_born"));
    EXPECT_EQ(boxText(idx, "IndexNulls"), QStringLiteral("adIndexNullsAllow"));
    EXPECT_EQ(gridRows(idx->fgdColumns),
              (QStringList{QStringLiteral("Name|SortOrder"), QStringLiteral("born|adSortDescending")}));

    cat->fgdTables->setRow(1);
    cat->chkTblView_Click();
    // The header plus two keys: the primary key in row 1 and the foreign key in row 2.
    EXPECT_EQ(gridRows(tbl->fgdKeys).size(), 3);
    tbl->fgdKeys->setRow(2);
    tbl->chkKeyView->click();
    ASSERT_EQ(windowsOf<frmViewKey>().size(), 1);
    frmViewKey *key = windowsOf<frmViewKey>().first();
    EXPECT_EQ(boxText(key, "Type"), QStringLiteral("adKeyForeign"));
    EXPECT_EQ(boxText(key, "DeleteRule"), QStringLiteral("adRICascade"));
    // The table declares ON DELETE CASCADE but nothing for updates, so the two rules must differ.
    EXPECT_EQ(boxText(key, "UpdateRule"), QStringLiteral("adRINone"));
    EXPECT_EQ(boxText(key, "RelatedTable"), QStringLiteral("customers"));
    EXPECT_EQ(gridRows(key->fgdColumns),
              (QStringList{QStringLiteral("Name|RelatedColumn"), QStringLiteral("customer_id|id")}));
    tbl->fgdKeys->setRow(1);
    // The same key window is redrawn for the primary key, which refers to no other table, so the
    // related column must become empty instead of keeping "id".
    tbl->chkKeyView_Click();
    EXPECT_EQ(boxText(key, "Type"), QStringLiteral("adKeyPrimary"));
    EXPECT_EQ(gridRows(key->fgdColumns),
              (QStringList{QStringLiteral("Name|RelatedColumn"), QStringLiteral("order_no|")}));
}

TEST_F(ViewerFixture, ColumnViewerEditsTheLiveColumnAndRefusesWhatItCannotTake)
{
    // This column belongs to no catalog, so edits act on the object alone, with no provider to
    // refuse them.
    auto column = std::make_shared<adox::Column>();
    column->setName(QStringLiteral("fresh"));
    // Two bits are set, so the box must join two names with "+".
    column->setAttributes(adox::adColFixed | adox::adColNullable);
    auto *w = new frmViewClm();
    w->Column = column;
    w->Draw();
    EXPECT_EQ(boxText(w, "Attributes"), QStringLiteral("adColFixed+adColNullable"));
    EXPECT_EQ(boxText(w, "Type"), QStringLiteral("adVarWChar"));
    // The sort order appears as a plain number here, whereas the index viewer shows its
    // enumeration name.
    EXPECT_EQ(boxText(w, "SortOrder"), QStringLiteral("1"));
    // The row is searched anew for each use, so the test does not depend on the grid's order. The
    // header is skipped, and -1 means that no such property is listed.
    auto rowOf = [&](const char *name) {
        for (int r = 1; r < w->fgdProperties->Rows(); ++r)
            if (w->fgdProperties->TextMatrix(r, 0) == QLatin1String(name))
                return r;
        return -1;
    };
    // No value stands for Cancel and an empty string for confirming an erased text; the two must
    // be told apart although both leave the property alone. The reply is queued before the double
    // click, which asks for it.
    auto edit = [&](const char *name, std::optional<QString> answer) {
        w->fgdProperties->setRow(rowOf(name));
        if (answer)
            script().answerText(*answer);
        else
            script().answerCancel();
        w->fgdProperties_DblClick();
    };
    Property &description = column->Properties().Item(QStringLiteral("Description"));
    // The answer is read as a literal that decides the type: True becomes a Boolean, 12 a double,
    // and quoted text a string. Inside the quotes a doubled quote stands for one, so "it""s"
    // becomes it"s.
    const std::pair<QString, Variant> answers[] = {
        {QStringLiteral("True"), Variant(true)},
        {QStringLiteral("12"), Variant(12.0)},
        {QStringLiteral("\"it\"\"s\""), Variant(QStringLiteral("it\"s"))},
    };
    for (const auto &[answer, value] : answers) {
        edit("Description", answer);
        EXPECT_EQ(description.Value(), value) << answer.toStdString();
        // The grid row must follow the edit at once, in the format the property boxes use.
        EXPECT_EQ(w->fgdProperties->TextMatrix(rowOf("Description"), 1), PropertyBox::textOf(value));
    }
    // The editor proposes the value as a literal; cancelling or erasing it changes nothing.
    edit("Description", std::nullopt);
    edit("Description", QString());
    // it"s is the last value the loop set, so neither the cancelled nor the erased edit reached
    // the property.
    EXPECT_EQ(description.Value(), Variant(QStringLiteral("it\"s")));
    EXPECT_EQ(script().asked().back().kind, ScriptedPresenter::Asked::Input);
    EXPECT_EQ(script().asked().back().title, QStringLiteral("Edit Property"));

    w->fgdProperties->setRow(rowOf("Seed"));
    // 12abc is not a valid literal. The edit needs two replies, the typed text and then OK on the
    // error message.
    script().answerText(QStringLiteral("12abc")).answer(vbOK);
    w->fgdProperties_DblClick();
    EXPECT_EQ(script().lastMessage().title, QStringLiteral("Edit Property"));
    EXPECT_EQ(script().lastMessage().style, vbCritical);
    // The refused edit leaves both the property and its row at 1.
    EXPECT_EQ(column->Properties().Item(QStringLiteral("Seed")).Value(), Variant(int32_t(1)));
    EXPECT_EQ(w->fgdProperties->TextMatrix(rowOf("Seed"), 1), QStringLiteral("1"));
    EXPECT_EQ(script().unanswered(), 0);

    // A column in the database: SQLite cannot change a default, and says so.
    auto cnn = openFixture();
    auto catalog = std::make_shared<adox::Catalog>();
    catalog->setActiveConnection(cnn);
    w->Column = catalog->Tables().Item(QStringLiteral("customers"))->Columns().Item(QStringLiteral("city"));
    w->Draw();
    w->fgdProperties->setRow(rowOf("Default"));
    // The reply includes its quotes, so it reads as a proper string. The error therefore comes
    // from setting the property, not from reading the answer.
    script().answerText(QStringLiteral("\"Oslo\"")).answer(vbOK);
    w->fgdProperties_DblClick();
    EXPECT_EQ(script().lastMessage().title, QStringLiteral("Edit Property"));
    // The default is still Null, as in the CREATE TABLE statement, which gives city none.
    EXPECT_TRUE(w->Column->Properties().Item(QStringLiteral("Default")).Value().isNull());
}

TEST_F(ViewerFixture, ProcedureViewerShowsTheCommandTextOrWhyItCannot)
{
    auto cnn = openFixture();
    auto cmd = std::make_shared<Command>();
    cmd->setActiveConnection(cnn);
    cmd->setName(QStringLiteral("p"));
    // The command is never executed in this test, so its text need not be valid SQL.
    cmd->setCommandText(QStringLiteral("CREATE PROCEDURE p() ..."));
    auto *w = new frmViewPrc();
    w->Procedure = std::make_shared<adox::Procedure>(QStringLiteral("p"), cmd);
    w->Draw();
    EXPECT_EQ(boxText(w, "Name"), QStringLiteral("p"));
    EXPECT_EQ(boxText(w, "Command"), QStringLiteral("CREATE PROCEDURE p() ..."));
    // The procedure was made without a creation date, and the box stays empty instead of showing
    // an error.
    EXPECT_EQ(boxText(w, "DateCreated"), QString());
    w->chkCmdView->click();
    ASSERT_EQ(windowsOf<frmViewCmd>().size(), 1);
    EXPECT_EQ(windowsOf<frmViewCmd>().first()->Command, cmd);

    // Passing false makes this procedure refuse to give its command. The error, with number 3251,
    // must land in the box as text and not stop the drawing.
    w->Procedure = std::make_shared<adox::Procedure>(QStringLiteral("p"), cmd, false);
    w->Draw();
    EXPECT_TRUE(boxText(w, "Command").startsWith(QStringLiteral("3251: ")))
        << boxText(w, "Command").toStdString();
}

TEST_F(ViewerFixture, WindowsShowWholeCaptionsAndTheirGridsFirstColumns)
{
    auto cnn = openFixture();
    auto rs = openRecordset(cnn, QStringLiteral("SELECT * FROM customers"));
    CFald fald;
    // View picks the window by the kind of object, so a connection, a recordset and a field give
    // the three windows counted below.
    fald.View(Variant::fromObject(cnn));
    fald.View(Variant::fromObject(rs));
    fald.View(Variant::fromObject(rs->Fields().Item(1)));
    // Lets pending layout work finish before anything is measured.
    QApplication::processEvents();
    ASSERT_EQ(basFald::windows().size(), 3);
    for (ViewerForm *w : basFald::windows()) {
        // Column 0 at the left edge means that no grid was scrolled sideways while it was filled.
        for (FlexGrid *grid : w->findChildren<FlexGrid *>())
            EXPECT_EQ(grid->LeftCol(), 0)
                << w->objectName().toStdString() << ' ' << grid->objectName().toStdString();
        for (FieldFrame *box : w->findChildren<FieldFrame *>()) {
            // Hidden labels and labels not placed at the left are skipped, as the width rule is
            // meant for captions beside their box.
            const QLabel *label = box->label();
            if (!label->isVisible() || box->LabelAlign() != FieldFrameLayout::labelLeft)
                continue;
            // Measures the caption in the label's own font against the space inside its margins; a
            // wider text would be cut off.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << w->objectName().toStdString() << ' ' << label->text().toStdString();
        }
        // The Attributes boxes show their whole captions inside their frame, and the frame stays clear of
        // the window's edge and of its neighbours.
        for (AttributeBox *frame : w->findChildren<AttributeBox *>()) {
            const QWidget *client = frame->parentWidget();
            // A widget's geometry is given in its parent's coordinates, so it is compared with a
            // rectangle of the parent's size starting at 0,0.
            EXPECT_TRUE(QRect(QPoint(), client->size()).contains(frame->geometry()))
                << w->objectName().toStdString();
            // Direct children share the frame's coordinate system, so their rectangles can be
            // compared with it as they are; deeper ones would need converting.
            for (const QWidget *other : client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (other == frame || !other->isVisible())
                    continue;
                EXPECT_FALSE(frame->geometry().intersects(other->geometry()))
                    << w->objectName().toStdString() << ' ' << other->objectName().toStdString();
            }
            for (const QCheckBox *bit : frame->findChildren<QCheckBox *>()) {
                // The size hint covers the tick box and its caption together, so a narrower box
                // would cut the text.
                EXPECT_GE(bit->width(), bit->sizeHint().width()) << bit->text().toStdString();
                // Both edges are checked against the frame's contents rectangle, which leaves out
                // its border, so a box drawn over the border fails as well.
                EXPECT_GE(bit->x(), frame->contentsRect().left()) << bit->text().toStdString();
                EXPECT_LE(bit->geometry().right(), frame->contentsRect().right())
                    << bit->text().toStdString();
            }
        }
    }
}
