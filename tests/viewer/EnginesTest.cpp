// The viewer windows over every engine: a SQLite file, PostgreSQL, MariaDB through ODBC and an Access
// file. The servers are the ones scripts/test-servers starts for the run.
#include "ViewerFixture.h"

#include "Catalog.h"
#include "CatalogViewers.h"
#include "ConnectionViewers.h"
#include "Driver.h"
#include "Field.h"
#include "FlexGrid.h"
#include "IndexViewers.h"
#include "PropertyBox.h"
#include "RecordsetViewers.h"
#include "TestEngines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>

using namespace ado;

namespace {

// Runs one set of viewer-window tests against several database engines, with a table row per
// engine giving the connection string, the statements that build its tables and the results
// expected of it. SetUp opens the connection from the row and, for an engine with statements,
// rebuilds the tables. A test hands that connection to a viewer, selects grid rows, works the
// toggles and compares the texts shown in boxes and grids. Flags in the row choose between the
// result of an engine that has a feature and the error of one that lacks it. Answers to message
// boxes are queued through script() before the action that asks for them.
struct ViewerEngine
{
    // Also compared in SetUp and in the reopening test, and used as the suffix of the test names,
    // so it may hold only letters, digits and underscores.
    const char *name;
    QString (*connectionString)(const QString &dir);
    // Compared exactly with the Provider box of the connection viewer.
    const char *provider;
    // The statements that make the tables below; none for the Access file, whose own tables serve.
    QStringList (*fixture)();
    const char *keyedTable; // a table with a one-column key
    const char *keyColumn;
    bool marksKeys;         // whether the rows of a recordset know their key (not a read-only file's copy)
    const char *indexTable; // a table with an index over two columns
    const char *indexLine;  // that index as the table viewer lists it
    const char *fkTable;    // a table with a foreign key
    const char *fkColumns;  // the key's columns grid, "column|related column"
    // Null skips the check of the delete rule.
    const char *deleteRule;
    // Must not be null: the procedure test reads its first character to see whether it is empty.
    const char *procedure; // a procedure of the catalog, empty where the engine has none
    bool procedureText;    // whether the engine gives a procedure's text
    // True needs the tables made by tables(), since the default is then tried out with an insert
    // into viewer_customers.
    bool alterDefault;     // whether the engine can change a column's default
};

// Builds the shared tables with the engine's own words for a key column and a text column. The
// customers come before the orders because the foreign key refers to them; SetUp drops the tables
// in the reverse order.
QStringList tables(const char *key, const char *text)
{
    // In SQLite only INTEGER PRIMARY KEY is an alias of the rowid; INT PRIMARY KEY gets a unique
    // index of its own, and the catalog test looks for PU(id) among the indexes. MariaDB cannot
    // index a TEXT column without a prefix length, so the names need a type such as VARCHAR(40).
    return {
        QStringLiteral("CREATE TABLE viewer_customers (id %1, name %2 NOT NULL, city %2)").arg(key, text),
        QStringLiteral(
            "INSERT INTO viewer_customers (id, name, city) VALUES (1, 'Anna', 'Oslo'), (2, 'Bert', NULL)"),
        QStringLiteral("CREATE TABLE viewer_people (last_name %1, first_name %1)").arg(text),
        QStringLiteral("CREATE INDEX viewer_people_names ON viewer_people (last_name, first_name)"),
        QStringLiteral(
            "CREATE TABLE viewer_orders (order_no INT PRIMARY KEY, customer_id INT NOT NULL, "
            "CONSTRAINT fk_viewer_orders FOREIGN KEY (customer_id) REFERENCES viewer_customers (id) "
            "ON DELETE CASCADE)"),
    };
}

// The values follow the order of the struct's fields, so a new field needs a value at the same
// place in each row. The lambdas capture nothing, which lets them convert to the plain function
// pointers of the struct.
const ViewerEngine viewerEngines[] = {
    {"SQLite",
     [](const QString &dir) { return QStringLiteral("Provider=SQLite;Data Source=%1/engine.db").arg(dir); },
     "SQLite", [] { return tables("INT PRIMARY KEY", "VARCHAR(40)"); }, "viewer_customers", "id", true,
     "viewer_people", "(last_name, first_name)", "viewer_orders", "customer_id|id", "adRICascade", "", false,
     false},
    {"PostgreSQL", [](const QString &) { return postgresConnectionString(); }, "PostgreSQL",
     [] {
         // The procedure test searches the command text for "x * 2", so the body and that test
         // have to change together.
         return tables("INT PRIMARY KEY", "VARCHAR(40)")
                << QStringLiteral("CREATE FUNCTION viewer_double(x integer) RETURNS integer AS "
                                  "'SELECT x * 2' LANGUAGE sql");
     },
     "viewer_customers", "id", true, "viewer_people", "(last_name, first_name)", "viewer_orders",
     "customer_id|id", "adRICascade", "viewer_double", true, true},
    {"MariaDB_ODBC", [](const QString &) { return mariadbConnectionString(); }, "MSDASQL.1",
     [] {
         return tables("INT PRIMARY KEY", "VARCHAR(40)")
                << QStringLiteral("CREATE PROCEDURE viewer_proc() SELECT 1");
     },
     "viewer_customers", "id", true, "viewer_people", "(last_name, first_name)", "viewer_orders",
     "customer_id|id", "adRICascade", "viewer_proc", false, true},
    {"Access",
     [](const QString &dir) {
         // The case works on a copy in its own folder, so an edit made through a viewer does not
         // reach the test data. SONDREL_TESTDATA_DIR has to be a string literal, as it is joined
         // to the file name at compile time.
         const QString copy = dir + QStringLiteral("/nwind.mdb");
         QFile::copy(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"), copy);
         return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(copy);
     },
     "Microsoft.Jet.OLEDB.4.0", [] { return QStringList(); }, "Shippers", "ShipperID", false, "Order Details",
     "PU(OrderID, ProductID)", "Orders", "ShipVia|ShipperID", nullptr, "", false, false},
};

// GoogleTest finds this by the argument's namespace and prints the engine's name in its messages;
// without it a parameter would show as raw bytes.
void PrintTo(const ViewerEngine &e, std::ostream *os)
{
    *os << e.name;
}

// A missing box gives a text of its own, so a comparison fails with a readable message instead of
// a crash on a null pointer.
QString boxText(ViewerForm *w, const char *caption)
{
    PropertyBox *b = w->box(QString::fromLatin1(caption));
    return b ? b->Text() : QStringLiteral("<no box>");
}

// Finds a row by its first column, ignoring case and surrounding blanks, since a key field is
// listed with blanks before its name. The scan begins at row 0: for a grid with a header a real
// match is 1 or more, for the catalog's lists it can be 0. Returns -1 when nothing matches.
int rowOf(FlexGrid *grid, const QString &first)
{
    for (int r = 0; r < grid->Rows(); ++r)
        if (grid->TextMatrix(r, 0).trimmed().compare(first, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// Takes its parameter through WithParamInterface because ViewerFixture already brings the
// GoogleTest base class; TestWithParam would bring a second one.
class ViewerEngines : public ViewerFixture, public ::testing::WithParamInterface<ViewerEngine>
{
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        // An empty file is a new database to SQLite. The temporary QFile closes at the end of the
        // statement, before Open. The file is made for each engine, though only SQLite's
        // connection string names it.
        QFile(m_dir->filePath(QStringLiteral("engine.db"))).open(QIODevice::WriteOnly);
        cnn = std::make_shared<Connection>();
        cnn->Open(GetParam().connectionString(m_dir->path()));
        const QStringList fixture = GetParam().fixture();
        // The Access copy brings its own tables, so there is nothing to drop or create.
        if (fixture.isEmpty())
            return;
        // Server databases live on between the cases: each starts from the same tables.
        for (const char *drop : {"DROP TABLE IF EXISTS viewer_orders", "DROP TABLE IF EXISTS viewer_people",
                                 "DROP TABLE IF EXISTS viewer_customers"})
            cnn->Execute(QString::fromLatin1(drop));
        // The routines outlive a case on the server just as the tables do, and the CREATE
        // statement in the fixture would fail on a second run if the old one were still there.
        if (QLatin1String(GetParam().name) == QLatin1String("PostgreSQL"))
            cnn->Execute(QStringLiteral("DROP FUNCTION IF EXISTS viewer_double(integer)"));
        if (QLatin1String(GetParam().name) == QLatin1String("MariaDB_ODBC"))
            cnn->Execute(QStringLiteral("DROP PROCEDURE IF EXISTS viewer_proc"));
        for (const QString &statement : fixture)
            cnn->Execute(statement);
    }
    void TearDown() override
    {
        ViewerFixture::TearDown();
        // The reopening test leaves the connection closed where the provider refuses it, and cnn
        // is still null if SetUp stopped before making it.
        if (cnn && cnn->State() == adStateOpen)
            cnn->Close();
    }

    // The catalog viewer of a connection viewer, as its toggle opens it.
    frmViewCat *openCatalog()
    {
        // The click runs the same path as a user's. value(0) gives null when no catalog window
        // came up, which is why the callers assert on the result.
        auto *con = new frmViewCon();
        con->Connection = cnn;
        con->chkCatView->click();
        return windowsOf<frmViewCat>().value(0);
    }
    frmViewTbl *openTable(frmViewCat *cat, const char *table)
    {
        // The row is selected first because the toggle shows the selected table. Only the first
        // call clicks: a second click would turn the toggle off, so later calls run its handler
        // directly and the open window follows the new selection. The table viewer returned
        // earlier therefore shows the new table afterwards.
        cat->fgdTables->setRow(rowOf(cat->fgdTables, QString::fromLatin1(table)));
        if (!cat->chkTblView->isChecked())
            cat->chkTblView->click();
        else
            cat->chkTblView_Click();
        return windowsOf<frmViewTbl>().value(0);
    }

    std::shared_ptr<Connection> cnn;
};

} // namespace

TEST_P(ViewerEngines, ConnectionViewerShowsTheLiveConnection)
{
    auto *w = new frmViewCon();
    w->Connection = cnn;
    w->Draw();
    EXPECT_EQ(boxText(w, "State"), QStringLiteral("adStateOpen"));
    EXPECT_EQ(boxText(w, "Provider"), QString::fromLatin1(GetParam().provider));
    EXPECT_FALSE(boxText(w, "ConnectionString").isEmpty());
    // A property that cannot be read shows its error as "number: message"; 438 is Basic's error
    // for a member the object does not support.
    EXPECT_FALSE(boxText(w, "IsolationLevel").startsWith(QStringLiteral("438")));
    EXPECT_EQ(gridRows(w->fgdErrors).first(), QStringLiteral("Name|Number"));
    EXPECT_GT(w->fgdProperties->Rows(), 2);
    EXPECT_EQ(w->fgdProperties->FixedRows(), 1);
    // Row 0 is the header, so a property that was found stands in row 1 or below.
    EXPECT_GE(rowOf(w->fgdProperties, QStringLiteral("Data Source")), 1);
    EXPECT_EQ(script().asked().size(), 0u);
}

TEST_P(ViewerEngines, SchemaViewerShowsTablesAndColumnsAndTheErrorOfWhatItLacks)
{
    auto *w = new frmViewSchema();
    w->Connection = cnn;
    w->Show();
    const QString table = QString::fromLatin1(GetParam().keyedTable);
    const std::pair<const char *, const char *> schemas[] = {{"Tables", "TABLE_NAME"},
                                                             {"Columns", "COLUMN_NAME"}};
    // Both schemas have a TABLE_NAME column, but at different places, so its position is read from
    // the header row before the rows are searched for the table.
    for (const auto &[schema, column] : schemas) {
        w->cboSchema->setCurrentIndex(w->cboSchema->findText(QString::fromLatin1(schema)));
        w->cboSchema_Click();
        const QStringList rows = gridRows(w->mfg1);
        ASSERT_FALSE(rows.isEmpty()) << schema;
        EXPECT_TRUE(rows.first().split(u'|').contains(QString::fromLatin1(column)))
            << rows.first().toStdString();
        const int nameColumn = rows.first().split(u'|').indexOf(QStringLiteral("TABLE_NAME"));
        bool found = false;
        for (const QString &row : rows)
            found = found || row.split(u'|').value(nameColumn).compare(table, Qt::CaseInsensitive) == 0;
        EXPECT_TRUE(found) << schema;
    }
    // The answer has to wait before the click, because the message box appears during
    // cboSchema_Click. None of the engines offers the Cubes schema, so each reaches the error.
    script().answer(vbOK);
    w->cboSchema->setCurrentIndex(w->cboSchema->findText(QStringLiteral("Cubes")));
    w->cboSchema_Click();
    EXPECT_EQ(script().lastMessage().style, vbExclamation + vbMsgBoxHelpButton);
    EXPECT_EQ(script().lastMessage().prompt,
              QStringLiteral("Object or provider is not capable of performing requested operation."));
    EXPECT_EQ(script().unanswered(), 0);
}

TEST_P(ViewerEngines, SchemaViewerOpensAClosedConnectionWithTheStringItKept)
{
    auto *w = new frmViewSchema();
    w->Connection = cnn;
    cnn->Close();
    // A server's password served the first open and was not kept: the provider refuses the second.
    const bool refused =
        QByteArray(GetParam().name) == "PostgreSQL" || QByteArray(GetParam().name) == "MariaDB_ODBC";
    // Yes answers the question whether to open the connection again. Where the provider refuses,
    // an error message follows and needs an OK of its own; the check for unanswered replies then
    // shows that both were asked for.
    script().answer(vbYes);
    if (refused)
        script().answer(vbOK);
    w->cboSchema->setCurrentIndex(w->cboSchema->findText(QStringLiteral("Tables")));
    w->cboSchema_Click();
    EXPECT_EQ(script().unanswered(), 0);
    if (refused) {
        EXPECT_EQ(cnn->State(), adStateClosed);
        EXPECT_EQ(script().lastMessage().style, vbExclamation + vbMsgBoxHelpButton);
        EXPECT_FALSE(script().lastMessage().prompt.isEmpty());
    } else {
        EXPECT_EQ(cnn->State(), adStateOpen);
        EXPECT_TRUE(gridRows(w->mfg1).first().contains(QStringLiteral("TABLE_NAME")));
    }
}

TEST_P(ViewerEngines, RecordsetAndFieldViewersMarkTheKeyAndShowNothingAsTheCommand)
{
    auto rs = openRecordset(
        cnn, QStringLiteral("SELECT * FROM %1")
                 .arg(quoteIdentifier(cnn->driver()->dialect(), QString::fromLatin1(GetParam().keyedTable))));
    auto *w = new frmViewRec();
    w->Recordset = rs;
    w->Draw();
    EXPECT_EQ(w->txtActiveCommand->Text(), QStringLiteral("Nothing"));
    // A read-only copy of a file's table does not know its key, and nothing is marked.
    const int keyRow =
        GetParam().marksKeys ? rowOf(w->fgdFields, QString::fromLatin1(GetParam().keyColumn)) : -1;
    if (GetParam().marksKeys) {
        ASSERT_GE(keyRow, 1);
        w->fgdFields->setRow(keyRow);
        w->fgdFields->setCol(0);
        EXPECT_FALSE(w->fgdFields->CellPicture().isNull());
    }
    // With the key in row 1 only that row may begin with three blanks. A keyRow of -1 equals no
    // row, so the same loop then demands that none is marked.
    for (int r = 1; r < w->fgdFields->Rows(); ++r)
        EXPECT_EQ(w->fgdFields->TextMatrix(r, 0).startsWith(QStringLiteral("   ")), r == keyRow) << r;
    // Selected again because the branch above runs only for engines that mark keys, and the field
    // viewer opens on the selected row.
    w->fgdFields->setRow(rowOf(w->fgdFields, QString::fromLatin1(GetParam().keyColumn)));

    w->chkFldView->click();
    ASSERT_EQ(windowsOf<frmViewFld>().size(), 1);
    frmViewFld *field = windowsOf<frmViewFld>().first();
    EXPECT_EQ(boxText(field, "Name").compare(QString::fromLatin1(GetParam().keyColumn), Qt::CaseInsensitive),
              0);
    EXPECT_TRUE(boxText(field, "Type").startsWith(QStringLiteral("ad")))
        << boxText(field, "Type").toStdString();
    // The index is the number of the attribute's bit: adFldKeyColumn is 0x8000, which is bit 15.
    EXPECT_EQ(field->chkProp[15]->isChecked(), GetParam().marksKeys); // adFldKeyColumn
}

TEST_P(ViewerEngines, CatalogTableIndexAndKeyViewersShowKeysAndIndexes)
{
    frmViewCat *cat = openCatalog();
    ASSERT_NE(cat, nullptr);
    EXPECT_GE(rowOf(cat->fgdTables, QString::fromLatin1(GetParam().keyedTable)), 0)
        << gridRows(cat->fgdTables).join(u',').toStdString();
    EXPECT_EQ(cat->fgdUsers->Rows(), 0);
    EXPECT_EQ(cat->fgdGroups->Rows(), 0);

    frmViewTbl *tbl = openTable(cat, GetParam().keyedTable);
    ASSERT_NE(tbl, nullptr);
    EXPECT_EQ(boxText(tbl, "Name").compare(QString::fromLatin1(GetParam().keyedTable), Qt::CaseInsensitive),
              0);
    bool uniquePrimary = false;
    // P stands for primary and U for unique, so a one-column key on id is listed as PU(id). The
    // loop skips the header in row 0.
    for (int r = 1; r < tbl->fgdIndexes->Rows(); ++r)
        uniquePrimary =
            uniquePrimary ||
            tbl->fgdIndexes->TextMatrix(r, 1).compare(
                QStringLiteral("PU(%1)").arg(QLatin1String(GetParam().keyColumn)), Qt::CaseInsensitive) == 0;
    EXPECT_TRUE(uniquePrimary) << gridRows(tbl->fgdIndexes).join(u'\n').toStdString();
    EXPECT_GE(rowOf(tbl->fgdColumns, QString::fromLatin1(GetParam().keyColumn)), 1);

    tbl = openTable(cat, GetParam().indexTable);
    bool indexed = false;
    for (int r = 1; r < tbl->fgdIndexes->Rows(); ++r)
        if (tbl->fgdIndexes->TextMatrix(r, 1).compare(QString::fromLatin1(GetParam().indexLine),
                                                      Qt::CaseInsensitive) == 0) {
            indexed = true;
            tbl->fgdIndexes->setRow(r);
        }
    // Stops here on a miss, because the index viewer below relies on the row selected in the loop.
    ASSERT_TRUE(indexed) << gridRows(tbl->fgdIndexes).join(u'\n').toStdString();
    tbl->chkIdxView->click();
    ASSERT_EQ(windowsOf<frmViewIdx>().size(), 1);
    frmViewIdx *idx = windowsOf<frmViewIdx>().first();
    // A header and the two columns of the index.
    EXPECT_EQ(gridRows(idx->fgdColumns).size(), 3);
    EXPECT_TRUE(gridRows(idx->fgdColumns).at(1).endsWith(QStringLiteral("|adSortAscending")));

    tbl = openTable(cat, GetParam().fkTable);
    int foreign = -1;
    // The table has a primary key as well, so each key is opened in turn until the viewer shows a
    // foreign key with the expected columns. As in openTable, the toggle is clicked once and its
    // handler called after that.
    for (int r = 1; r < tbl->fgdKeys->Rows() && foreign < 0; ++r) {
        tbl->fgdKeys->setRow(r);
        if (!tbl->chkKeyView->isChecked())
            tbl->chkKeyView->click();
        else
            tbl->chkKeyView_Click();
        frmViewKey *key = windowsOf<frmViewKey>().value(0);
        ASSERT_NE(key, nullptr);
        if (boxText(key, "Type") == QLatin1String("adKeyForeign") &&
            gridRows(key->fgdColumns)
                .contains(QString::fromLatin1(GetParam().fkColumns), Qt::CaseInsensitive)) {
            foreign = r;
            if (GetParam().deleteRule) {
                EXPECT_EQ(boxText(key, "DeleteRule"), QString::fromLatin1(GetParam().deleteRule));
            }
        }
    }
    EXPECT_GE(foreign, 1) << gridRows(tbl->fgdKeys).join(u'\n').toStdString();
}

TEST_P(ViewerEngines, ProcedureViewerShowsTheCommandTextOrTheErrorOfItsEngine)
{
    frmViewCat *cat = openCatalog();
    ASSERT_NE(cat, nullptr);
    // Without procedures the list has no rows at all, not even a header.
    if (!*GetParam().procedure) {
        EXPECT_EQ(cat->fgdProcedures->Rows(), 0);
        return;
    }
    const int row = rowOf(cat->fgdProcedures, QString::fromLatin1(GetParam().procedure));
    ASSERT_GE(row, 0) << gridRows(cat->fgdProcedures).join(u'\n').toStdString();
    cat->fgdProcedures->setRow(row);
    cat->chkPrcView->click();
    ASSERT_EQ(windowsOf<frmViewPrc>().size(), 1);
    frmViewPrc *prc = windowsOf<frmViewPrc>().first();
    EXPECT_EQ(boxText(prc, "Name").compare(QString::fromLatin1(GetParam().procedure), Qt::CaseInsensitive),
              0);
    const QString command = boxText(prc, "Command");
    if (GetParam().procedureText) {
        EXPECT_TRUE(command.contains(QStringLiteral("x * 2"))) << command.toStdString();
    } else {
        // The engine's refusal appears as text in the box, not as a message box, so no answer is
        // queued for it.
        EXPECT_TRUE(command.startsWith(QStringLiteral("3251: "))) << command.toStdString();
    }
}

TEST_P(ViewerEngines, ColumnViewerWritesADefaultWhereTheEngineCan)
{
    frmViewCat *cat = openCatalog();
    ASSERT_NE(cat, nullptr);
    frmViewTbl *tbl = openTable(cat, GetParam().keyedTable);
    ASSERT_NE(tbl, nullptr);
    // An engine without fixture statements is the Access file, whose keyed table Shippers has no
    // city column.
    const QString columnName =
        GetParam().fixture().isEmpty() ? QStringLiteral("CompanyName") : QStringLiteral("city");
    tbl->fgdColumns->setRow(rowOf(tbl->fgdColumns, columnName));
    tbl->chkClmView->click();
    ASSERT_EQ(windowsOf<frmViewClm>().size(), 1);
    frmViewClm *clm = windowsOf<frmViewClm>().first();
    EXPECT_EQ(boxText(clm, "Name").compare(columnName, Qt::CaseInsensitive), 0);
    clm->fgdProperties->setRow(rowOf(clm->fgdProperties, QStringLiteral("Default")));
    if (GetParam().alterDefault) {
        // The answer is read as a Basic literal, so the quotes mark it as text and the stored
        // default is Oslo without them.
        script().answerText(QStringLiteral("\"Oslo\""));
        clm->fgdProperties_DblClick();
        EXPECT_EQ(script().asked().size(), 1u) << script().lastMessage().prompt.toStdString();
        EXPECT_EQ(clm->fgdProperties->TextMatrix(clm->fgdProperties->Row(), 1), QStringLiteral("Oslo"));
        // Leaving out city makes the database fill it in, which proves that the default reached
        // the table and not only the grid.
        cnn->Execute(QStringLiteral("INSERT INTO viewer_customers (id, name) VALUES (3, 'Cleo')"));
        auto rs = cnn->Execute(QStringLiteral("SELECT city FROM viewer_customers WHERE id = 3"));
        EXPECT_EQ(rs->Fields().Item(0)->Value(), Variant(QStringLiteral("Oslo")));
    } else {
        // Two dialogs follow here: the input for the new value and the error message that the
        // engine cannot store it.
        script().answerText(QStringLiteral("\"Oslo\"")).answer(vbOK);
        clm->fgdProperties_DblClick();
        EXPECT_EQ(script().lastMessage().title, QStringLiteral("Edit Property"));
        // The mask 0x70 keeps the icon bits of the style and drops those for buttons and help.
        EXPECT_EQ(script().lastMessage().style & 0x70, vbCritical);
    }
    EXPECT_EQ(script().unanswered(), 0);
}

// The last argument names each case after its engine, giving names such as
// Engines/ViewerEngines.ConnectionViewerShowsTheLiveConnection/SQLite. GoogleTest requires these
// names to be unique.
INSTANTIATE_TEST_SUITE_P(Engines, ViewerEngines, ::testing::ValuesIn(viewerEngines),
                         [](const auto &info) { return std::string(info.param.name); });
