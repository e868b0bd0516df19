// The same cases against every engine: schema rowsets, a keyed table paged through and changed, the
// conflict of two connections, sources that cannot be updated, quoting and bound values.

#include "TestEngines.h"

#include "Command.h"
#include "Conversions.h"
#include "ProviderError.h"

#include <QSet>

using namespace ado;

namespace {

// Rows of a schema rowset as "col1|col2|..." for the named columns, for rows whose TABLE_NAME-like
// column (`filterColumn`) is one of `tables`.
QStringList schemaLines(const std::shared_ptr<Connection> &cnn, int schema, const QString &filterColumn,
                        const QStringList &tables, const QStringList &columns)
{
    // Lines come out in the order the rowset gives them, unsorted, so a caller that compares the
    // whole list either relies on that order or sorts the list first.
    QStringList out;
    auto rs = cnn->OpenSchema(schema);
    // Other tests' databases live on the same server: keep to this connection's catalog.
    QString catalogColumn = filterColumn;
    // The replacement works inside a longer name too: "TABLE_NAME" gives "TABLE_CATALOG", and
    // "FK_TABLE_NAME" gives "FK_TABLE_CATALOG". Foreign keys are thus filtered by the catalog of
    // the same table whose name is tested.
    catalogColumn.replace(QStringLiteral("TABLE_NAME"), QStringLiteral("TABLE_CATALOG"));
    bool hasCatalog = false;
    // The column is looked for by position, with an exact comparison of names, so that a rowset
    // without it skips the catalog test below rather than being asked for a field it lacks.
    for (int i = 0; i < rs->Fields().Count(); ++i)
        hasCatalog = hasCatalog || rs->Fields().Item(i)->Name() == catalogColumn;
    const QString current = cnn->DefaultDatabase();
    for (; !rs->EOF_(); rs->MoveNext()) {
        const QString table = CStr(rs->Fields().Item(filterColumn)->Value());
        // Engines may report a name in another case than it was written in, so case is ignored
        // when choosing rows. The spelling is still copied unchanged into the result, where the
        // callers' comparisons do see it.
        if (!tables.contains(table, Qt::CaseInsensitive))
            continue;
        // The catalog test needs both sides. Without a catalog column, or with no current database
        // reported, rows are chosen by table name alone.
        if (hasCatalog && !current.isEmpty()) {
            const Variant catalog = rs->Fields().Item(catalogColumn)->Value();
            // A null catalog names no other database, so such a row is kept. Dropping it would
            // empty the result on an engine that leaves the column unfilled.
            if (!catalog.isNull() && CStr(catalog).compare(current, Qt::CaseInsensitive) != 0)
                continue;
        }
        QStringList parts;
        for (const QString &c : columns) {
            const Variant v = rs->Fields().Item(c)->Value();
            // Null gets a mark of its own, so that an expected line can tell it from an empty
            // text, which would leave nothing between the bars.
            parts << (v.isNull() ? QStringLiteral("<null>") : CStr(v));
        }
        out << parts.join(u'|');
    }
    return out;
}

// Collects one field from the first row to the last, wherever the recordset stood before. It
// leaves the recordset past its last row, so a caller has to move to a row before it reads or
// changes a field.
QStringList names(const std::shared_ptr<Recordset> &rs, const QString &field)
{
    QStringList out;
    // BOF and EOF together mean there are no rows. The empty list is returned then, before
    // MoveFirst is tried with no row to move to.
    if (rs->BOF() && rs->EOF_())
        return out;
    rs->MoveFirst();
    for (; !rs->EOF_(); rs->MoveNext())
        out << CStr(rs->Fields().Item(field)->Value());
    return out;
}

} // namespace

TEST_P(EngineFixture, SchemaRowsetsDescribeTheFixture)
{
    makeFixture(m_cnn);
    const QStringList tables{"customers", "orders", "notes", "big_customers"};

    QStringList types =
        schemaLines(m_cnn, adSchemaTables, "TABLE_NAME", tables, {"TABLE_NAME", "TABLE_TYPE"});
    // The expected list is in name order. Sorting the whole lines makes the check independent of
    // whether the rowset groups its rows by type or by name.
    types.sort(Qt::CaseInsensitive);
    EXPECT_EQ(types, QStringList({"big_customers|VIEW", "customers|TABLE", "notes|TABLE", "orders|TABLE"}));

    const QStringList views = schemaLines(m_cnn, adSchemaViews, "TABLE_NAME", tables, {"TABLE_NAME"});
    EXPECT_EQ(views, QStringList({"big_customers"}));

    // Columns in their order, with ADO types and sizes.
    const QStringList columns = schemaLines(
        m_cnn, adSchemaColumns, "TABLE_NAME", {"customers"},
        {"COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH", "IS_NULLABLE"});
    // This is an ASSERT because the lines after it index into the list: with fewer than four
    // columns, columns[3] would be out of range.
    ASSERT_EQ(columns.size(), 4) << columns.join(u'\n').toStdString();
    EXPECT_TRUE(columns[0].startsWith(QLatin1String("id|1|"))) << columns[0].toStdString();
    // 202 is adVarWChar and 200 is adVarChar: an engine may report the name as wide or narrow
    // text, but the length 40 and the missing nullability must be right in both cases.
    EXPECT_TRUE(columns[1] == QStringLiteral("name|2|202|40|False") ||
                columns[1] == QStringLiteral("name|2|200|40|False"))
        << columns[1].toStdString();
    // 131 is adNumeric and 5 is adDouble, chosen by whether the engine keeps decimals exactly. The
    // text ends at a bar, so length and nullability stay open while a type such as 50 could not
    // match by accident.
    const QString decimalType =
        GetParam().exactDecimal ? QStringLiteral("balance|4|131|") : QStringLiteral("balance|4|5|");
    EXPECT_TRUE(columns[3].startsWith(decimalType)) << columns[3].toStdString();

    // This list is compared unsorted, so the rowset must give customers before orders. ORDINAL
    // counts from 1 within each key, and both keys have a single column.
    EXPECT_EQ(schemaLines(m_cnn, adSchemaPrimaryKeys, "TABLE_NAME", {"customers", "orders"},
                          {"TABLE_NAME", "COLUMN_NAME", "ORDINAL"}),
              QStringList({"customers|id|1", "orders|order_no|1"}));

    // Filtering on FK_TABLE_NAME picks the referencing side. With TABLE_NAME there would be no
    // such column, since this rowset names its two tables with the prefixes PK_ and FK_.
    EXPECT_EQ(schemaLines(m_cnn, adSchemaForeignKeys, "FK_TABLE_NAME", {"orders"},
                          {"PK_TABLE_NAME", "PK_COLUMN_NAME", "FK_TABLE_NAME", "FK_COLUMN_NAME", "ORDINAL"}),
              QStringList({"customers|id|orders|customer_id|1"}));

    // The index is searched for in the list instead of comparing the list as a whole, because an
    // engine may also list an index of its own for the primary key.
    const QStringList indexes = schemaLines(m_cnn, adSchemaIndexes, "TABLE_NAME", {"orders"},
                                            {"INDEX_NAME", "COLUMN_NAME", "PRIMARY_KEY"});
    EXPECT_TRUE(indexes.contains(QStringLiteral("orders_by_customer|customer_id|False")))
        << indexes.join(u'\n').toStdString();

    // The quote characters the designer reads.
    auto literals = m_cnn->OpenSchema(adSchemaDBInfoLiterals);
    // If no row is named QUOTE this stays empty, and the comparison below then fails for each
    // dialect that has a quote prefix.
    QString quote;
    for (; !literals->EOF_(); literals->MoveNext())
        if (CStr(literals->Fields().Item(QStringLiteral("LiteralName"))->Value()) == QLatin1String("QUOTE"))
            quote = CStr(literals->Fields().Item(QStringLiteral("LiteralValue"))->Value());
    EXPECT_EQ(quote, m_cnn->driver()->dialect().quotePrefix);

    auto catalogs = m_cnn->OpenSchema(adSchemaCatalogs);
    EXPECT_FALSE(catalogs->EOF_());
    auto providerTypes = m_cnn->OpenSchema(adSchemaProviderTypes);
    EXPECT_FALSE(providerTypes->EOF_());
}

// The longest text and binary types report sizes beyond a Long (MariaDB: 4294967295): the columns rowset
// still describes them, as long columns.
TEST_P(EngineFixture, ColumnsRowsetDescribesTheLongestTypes)
{
    // MariaDB is matched by prefix, so that its variants, such as MariaDB_ODBC, get the same
    // column types. PostgreSQL is matched by its full name, and the remaining engines take TEXT
    // and BLOB.
    const QString engine = QString::fromLatin1(GetParam().name);
    const QString types = engine.startsWith(QLatin1String("MariaDB"))
                              ? QStringLiteral("memo LONGTEXT, picture LONGBLOB")
                          : engine == QLatin1String("PostgreSQL") ? QStringLiteral("memo TEXT, picture BYTEA")
                                                                  : QStringLiteral("memo TEXT, picture BLOB");
    run(m_cnn, QStringLiteral("CREATE TABLE long_values (id INTEGER PRIMARY KEY, %1)").arg(types));
    const QStringList columns = schemaLines(m_cnn, adSchemaColumns, "TABLE_NAME", {"long_values"},
                                            {"COLUMN_NAME", "DATA_TYPE", "CHARACTER_MAXIMUM_LENGTH"});
    // The three are id, memo and picture. A size such as 4294967295 exceeds the 2147483647 that a
    // signed 32-bit Long holds, and a failure on it could cost the column its row here.
    ASSERT_EQ(columns.size(), 3) << columns.join(u'\n').toStdString();
    // 201 is adLongVarChar and 203 is adLongVarWChar; below, 205 is adLongVarBinary. The size
    // after the bar is not compared, since it differs between engines.
    EXPECT_TRUE(columns[1].startsWith(QLatin1String("memo|201|")) ||
                columns[1].startsWith(QLatin1String("memo|203|")))
        << columns[1].toStdString();
    EXPECT_TRUE(columns[2].startsWith(QLatin1String("picture|205|"))) << columns[2].toStdString();
}

// One recordset goes through all the steps, so each step depends on the position and the rows the
// previous one left. Changes are checked with separate SQL queries, which show what reached the
// table and not just what the recordset holds.
TEST_P(EngineFixture, KeyedTablePagesAddsChangesAndDeletes)
{
    makeFixture(m_cnn);
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    EXPECT_TRUE(rs->Supports(adUpdate | adDelete | adAddNew));
    EXPECT_EQ(names(rs, "name"), QStringList({"Anna", "Bert", "Cleo", "Dora", "Emil"}));
    // The call to names left the recordset past its last row; moving to the last one gives a
    // current row again, from which MovePrevious reaches Dora.
    rs->MoveLast();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Emil"));
    rs->MovePrevious();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("city"))->Value()), QStringLiteral("Oslo"));
    // Currency holds ten-thousandths in an integer, so -32500 stands for -3.25. Comparing the
    // scaled integer avoids any rounding in the check.
    EXPECT_EQ(CCur(rs->Fields().Item(QStringLiteral("balance"))->Value()).scaled, -32500);
    rs->MoveFirst();
    // Anna is used because her city is filled. Cleo's is null in the fixture, and its value would
    // not have the type of a string.
    EXPECT_TRUE(rs->Fields().Item(QStringLiteral("city"))->Value().vt() == vbString);

    // Values travel bound: a quote in the text is data, not SQL.
    rs->AddNew();
    rs->Fields()
        .Item(QStringLiteral("name"))
        ->setValue(Variant(QStringLiteral("O'Brien; DROP TABLE customers")));
    // The scaled value 12345 is 1.2345.
    rs->Fields().Item(QStringLiteral("balance"))->setValue(Variant(Currency::fromScaled(12345)));
    rs->Update();
    // The id was never set on the new row. It must be there after Update, which means the key the
    // engine generated was brought back into the recordset.
    EXPECT_FALSE(rs->Fields().Item(QStringLiteral("id"))->Value().isNull());
    // Here the quote is doubled because the name stands as a literal in SQL. A count of 1 shows
    // two things: the text was stored character for character, and the customers table still
    // exists.
    EXPECT_EQ(CLng(scalar(QStringLiteral(
                  "SELECT count(*) FROM customers WHERE name = 'O''Brien; DROP TABLE customers'"))),
              1);

    // The added row was current until now. Moving to the first row makes Anna current for the
    // change, and the MoveNext further down then reaches Bert, who is deleted.
    rs->MoveFirst();
    rs->Fields().Item(QStringLiteral("city"))->setValue(Variant(QStringLiteral("Narvik")));
    rs->Update();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT city FROM customers WHERE name = 'Anna'"))),
              QStringLiteral("Narvik"));

    rs->MoveNext();
    rs->Delete();
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM customers WHERE name = 'Bert'"))), 0);
    // Requery runs the SELECT again, so the list comes from the table: Bert is gone, and the added
    // row stands last because its generated id is the highest.
    rs->Requery();
    EXPECT_EQ(names(rs, "name"),
              QStringList({"Anna", "Cleo", "Dora", "Emil", "O'Brien; DROP TABLE customers"}));
}

TEST_P(EngineFixture, ChangeBySecondConnectionIsAConflictAndNothingIsOverwritten)
{
    makeFixture(m_cnn);
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    // The row has to be read before the second connection writes. The recordset then holds the old
    // city, and the conflict can be told from the difference between that value and the table's.
    rs->MoveFirst();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Anna"));

    auto other = connect();
    other->Execute(QStringLiteral("UPDATE customers SET city = 'Hamar' WHERE name = 'Anna'"));
    other->Close();

    rs->Fields().Item(QStringLiteral("city"))->setValue(Variant(QStringLiteral("Molde")));
    EXPECT_COM_ERROR(rs->Update(), err::ProviderUpdateConflict);
    // The refused value 'Molde' is still pending in the row. Without the cancel, the MoveNext
    // below would leave a row in edit, which in ADO means saving it first, and so meet the
    // conflict again.
    rs->CancelUpdate();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT city FROM customers WHERE name = 'Anna'"))),
              QStringLiteral("Hamar"));

    // A row deleted meanwhile cannot be changed either.
    rs->MoveNext();
    auto third = connect();
    third->Execute(QStringLiteral("DELETE FROM customers WHERE name = 'Bert'"));
    third->Close();
    rs->Fields().Item(QStringLiteral("city"))->setValue(Variant(QStringLiteral("Lom")));
    // Any ComError is accepted here, while the changed row above must give the exact conflict
    // code.
    EXPECT_THROW(rs->Update(), ComError);
    rs->CancelUpdate();
    // A count of 0 also rules out that the change to the vanished row was stored as a new row.
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM customers WHERE city = 'Lom'"))), 0);
}

// Tries a table without a key, a view and a join. Each must still return rows, while changes are
// refused as soon as a value is set and not first at Update.
TEST_P(EngineFixture, SourcesWithoutKeyAreReadOnly)
{
    makeFixture(m_cnn);
    for (const char *source :
         {"notes", "big_customers",
          "SELECT c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id"}) {
        // An engine with a row identity of its own can find a row of notes again without a key, so
        // the table is left out there. The view and the join are still tested on it.
        if (GetParam().rowIdentity && QLatin1String(source) == QLatin1String("notes"))
            continue;
        auto rs = openTable(m_cnn, QString::fromUtf8(source));
        EXPECT_FALSE(rs->Supports(adUpdate)) << source;
        EXPECT_FALSE(rs->EOF_()) << source;
        EXPECT_THROW(rs->Fields().Item(0)->setValue(Variant(QStringLiteral("x"))), ComError) << source;
    }
}

TEST_P(EngineFixture, QuotedNamesAndErrors)
{
    makeFixture(m_cnn);
    // The double quote inside the name is the hard part: where a dialect also quotes with that
    // character, it must be escaped, as in "we""ird". The quoted form is used for the CREATE and
    // the queries, while Update has to write its INSERT for the same table itself.
    const QString table = quoteIdentifier(m_cnn->driver()->dialect(), QStringLiteral("we\"ird"));
    run(m_cnn, QStringLiteral("CREATE TABLE %1 (k INT PRIMARY KEY, v %2)").arg(table, GetParam().textType));
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM %1").arg(table));
    rs->AddNew();
    rs->Fields().Item(QStringLiteral("k"))->setValue(Variant(int32_t(7)));
    rs->Fields().Item(QStringLiteral("v"))->setValue(Variant(QStringLiteral("seven")));
    rs->Update();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT v FROM %1 WHERE k = 7").arg(table))),
              QStringLiteral("seven"));

    EXPECT_THROW(m_cnn->Execute(QStringLiteral("SELECT * FROM no_such_table")), ComError);
    // Besides throwing, a failed statement must leave its error in the connection's Errors
    // collection.
    EXPECT_GT(m_cnn->Errors().Count(), 0);
    // The connection is still usable after the failure.
    EXPECT_EQ(
        CLng(m_cnn->Execute(QStringLiteral("SELECT count(*) FROM customers"))->Fields().Item(0)->Value()), 5);
}

TEST_P(EngineFixture, TransactionsCommitAndRollBack)
{
    makeFixture(m_cnn);
    m_cnn->BeginTrans();
    m_cnn->Execute(QStringLiteral("UPDATE customers SET city = 'Voss' WHERE name = 'Cleo'"));
    m_cnn->RollbackTrans();
    // Cleo's city is null in the fixture, so null after the rollback means the update left no
    // trace. The same update is then committed, which shows that a new transaction can start after
    // a rollback.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT city FROM customers WHERE name = 'Cleo'")).isNull());
    m_cnn->BeginTrans();
    m_cnn->Execute(QStringLiteral("UPDATE customers SET city = 'Voss' WHERE name = 'Cleo'"));
    m_cnn->CommitTrans();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT city FROM customers WHERE name = 'Cleo'"))),
              QStringLiteral("Voss"));
}

TEST_P(EngineFixture, ScriptsRunAllOrNothingInAndOutsideTransactions)
{
    makeFixture(m_cnn);
    const QString count = QStringLiteral("SELECT count(*) FROM notes");
    // The cases run in this order on one table and notesAfter is cumulative. The fixture's 2 notes
    // become 4 with 'a' and 'b'; the failing script leaves 4; in the third case 'own' remains and
    // 'd' does not, giving 5. The last adds 'own' and 'e' and deletes the 'a' of the first case: 5
    // + 2 - 1 = 6. Moving or adding a case changes the numbers after it.
    const struct Case
    {
        const char *name;
        const char *script;
        bool inTransaction;
        bool fails;
        int notesAfter;
    } cases[] = {
        {"whole", "INSERT INTO notes VALUES ('a'); INSERT INTO notes VALUES ('b')", false, false, 4},
        {"failing", "INSERT INTO notes VALUES ('c'); INSERT INTO nowhere VALUES (1)", false, true, 4},
        // The transaction keeps its own work and loses only the script's.
        {"failing in a transaction", "INSERT INTO notes VALUES ('d'); INSERT INTO nowhere VALUES (1)", true,
         true, 5},
        {"whole in a transaction", "INSERT INTO notes VALUES ('e'); DELETE FROM notes WHERE body = 'a'", true,
         false, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inTransaction) {
            m_cnn->BeginTrans();
            // This row is the transaction's own work from before the script. It must survive even
            // when the script fails.
            m_cnn->Execute(QStringLiteral("INSERT INTO notes VALUES ('own')"));
        }
        Variant affected;
        if (c.fails) {
            EXPECT_THROW(m_cnn->Execute(QString::fromLatin1(c.script), &affected), ComError);
        } else {
            m_cnn->Execute(QString::fromLatin1(c.script), &affected);
            // The count covers the whole script and not just its last statement: two inserts in
            // the first case, one insert and one delete in the last.
            EXPECT_EQ(CLng(affected), 2);
        }
        // The commit also follows a failed script. PostgreSQL by itself turns down all further
        // work in a transaction after an error, so the 'own' row can be kept only if the script
        // was undone separately, as with a savepoint.
        if (c.inTransaction)
            m_cnn->CommitTrans();
        EXPECT_EQ(CLng(scalar(count)), c.notesAfter);
    }
}

TEST_P(EngineFixture, DatesWrittenReadBackTheSameAndFindTheirRowAgain)
{
    const Engine &e = GetParam();
    const QString name = QString::fromLatin1(e.name);
    // MariaDB's TIMESTAMP begins in 1970 and could not hold the rows of 1753 and 1899, so DATETIME
    // is used there. The (3) asks for milliseconds.
    const QString stamp = name.startsWith(QLatin1String("MariaDB"))      ? QStringLiteral("DATETIME(3)")
                          : name.startsWith(QLatin1String("PostgreSQL")) ? QStringLiteral("TIMESTAMP(3)")
                                                                         : QStringLiteral("TIMESTAMP");
    run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS dated"));
    run(m_cnn, QStringLiteral("CREATE TABLE dated (id INT PRIMARY KEY, day DATE, moment %1)").arg(stamp));
    // The dates sit at the edges of the OLE date, which counts days from 1899-12-30. That day
    // itself is 0, so row 3 is nothing but a fraction for its time. Days before it are negative,
    // with the time counted away from zero: noon on 1753-01-01 is -53690.5.
    const struct Case
    {
        int id;
        QDate day;
        QTime time;
    } cases[] = {
        {1, QDate(2024, 3, 1), QTime(0, 0)}, // midnight
        {2, QDate(2024, 2, 29), QTime(23, 59, 59)},
        {3, QDate(1899, 12, 30), QTime(10, 20, 30)},
        {4, QDate(1753, 1, 1), QTime(12, 0)},
    };
    {
        // The block ends the writing recordset before the next one opens, so the values compared
        // below come from the table and not from what was set here.
        auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM dated ORDER BY id"));
        for (const Case &c : cases) {
            rs->AddNew();
            rs->Fields().Item(QStringLiteral("id"))->setValue(Variant(int32_t(c.id)));
            rs->Fields()
                .Item(QStringLiteral("day"))
                ->setValue(Variant::date(oleDateFromParts(c.day, QTime(0, 0))));
            rs->Fields()
                .Item(QStringLiteral("moment"))
                ->setValue(Variant::date(oleDateFromParts(c.day, c.time)));
            rs->Update();
        }
    }
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM dated ORDER BY id"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_FALSE(rs->EOF_());
        const Variant day = rs->Fields().Item(QStringLiteral("day"))->Value();
        const Variant moment = rs->Fields().Item(QStringLiteral("moment"))->Value();
        ASSERT_EQ(day.vt(), vbDate);
        ASSERT_EQ(moment.vt(), vbDate);
        // The comparison allows for the last few bits of a double, far less than a millisecond, so
        // a lost or shifted second still fails.
        EXPECT_DOUBLE_EQ(day.dateValue(), oleDateFromParts(c.day, QTime(0, 0)));
        EXPECT_DOUBLE_EQ(moment.dateValue(), oleDateFromParts(c.day, c.time));
        // The values read are the ones the row is found by again: a change to both is no conflict.
        rs->Fields().Item(QStringLiteral("day"))->setValue(Variant::date(day.dateValue() + 1));
        // Adding 1 moves the date by a day and keeps the time, below zero as well: -53690.5
        // becomes -53689.5, noon on the second of January.
        rs->Fields().Item(QStringLiteral("moment"))->setValue(Variant::date(moment.dateValue() + 1));
        EXPECT_NO_THROW(rs->Update());
        rs->MoveNext();
    }
    // Both fields moved by the same day, so day, which has no time, can at most equal moment, as
    // it does in the midnight row. A count above 0 would mean that one of the two was shifted
    // alone.
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM dated WHERE day > moment"))), 0);
}

TEST_P(EngineFixture, ProviderAndDriverNames)
{
    EXPECT_EQ(m_cnn->Provider(), QString::fromLatin1(GetParam().provider));
    // The pointer is null for an engine that is not reached through a driver file, and the
    // property is then not asked for.
    if (GetParam().driverFile) {
        // The program tells ODBC dialects apart by "~" and this name.
        EXPECT_EQ(CStr(m_cnn->Properties().Item(Variant(QStringLiteral("Driver Name"))).Value()),
                  QString::fromLatin1(GetParam().driverFile));
    }
}

TEST_P(EngineFixture, DefaultDatabaseMovesToAnotherCatalogAndBack)
{
    // Every server holds its own database beside the test's, whichever database the run gives the test
    // (the shared one when the program runs alone, a case's own under CTest); the file engines hold one.
    if (!GetParam().server || !m_cnn->driver()->dialect().hasCatalogs || m_cnn->DefaultDatabase() == "main")
        return;
    const QString own = m_cnn->DefaultDatabase();
    const QString other = QLatin1String(GetParam().name) == QLatin1String("PostgreSQL")
                              ? QStringLiteral("postgres")
                              : QStringLiteral("mysql");
    // If the test already ran in the server's own database, the first move would go nowhere and
    // prove nothing.
    ASSERT_NE(own, other);
    // The test's own database comes last on purpose: makeFixture below creates its tables in the
    // current one, which must not be the server's.
    for (const QString &db : {other, own}) {
        m_cnn->setDefaultDatabase(db);
        EXPECT_EQ(m_cnn->DefaultDatabase(), db);
        // Opening a rowset after each move shows that the connection still works there, beyond
        // merely reporting the new name.
        auto rs = m_cnn->OpenSchema(adSchemaTables);
        EXPECT_EQ(rs->State(), adStateOpen);
    }
    makeFixture(m_cnn);
    EXPECT_EQ(
        CLng(m_cnn->Execute(QStringLiteral("SELECT count(*) FROM customers"))->Fields().Item(0)->Value()), 5);
}

TEST_P(EngineFixture, StoredProceduresRunByNameWithBoundValues)
{
    makeFixture(m_cnn);
    const QString engine = QString::fromLatin1(GetParam().name);
    const DialectFacts &d = m_cnn->driver()->dialect();
    // A routine under a name that needs quotes, given quoted as the workspace does: on PostgreSQL a
    // function that returns rows, on MariaDB a procedure that writes its arguments into notes (the
    // MariaDB driver describes a procedure's rows only once it ran). And a procedure that changes data,
    // under a plain name written in another case than it was created with.
    const QString quotedName = quoteIdentifier(d, QStringLiteral("sp\"call"));
    const bool returnsRows = engine == QLatin1String("PostgreSQL");
    // This list doubles as a flag: it stays empty for each engine other than the two below, and
    // the test then expects the call to fail and ends early.
    QStringList setup;
    if (engine == QLatin1String("PostgreSQL")) {
        setup << QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(quotedName)
              << QStringLiteral("DROP PROCEDURE IF EXISTS sp_note")
              << QStringLiteral("CREATE FUNCTION %1(n INT, label TEXT) RETURNS TABLE(k INT, v TEXT) "
                                "LANGUAGE sql AS $$ SELECT id, label || id FROM customers WHERE id <= n "
                                "ORDER BY id $$")
                     .arg(quotedName)
              << QStringLiteral("CREATE PROCEDURE sp_note(body TEXT) LANGUAGE sql AS "
                                "$$ INSERT INTO notes VALUES (body) $$");
    } else if (engine == QLatin1String("MariaDB_ODBC")) {
        setup << QStringLiteral("DROP PROCEDURE IF EXISTS %1").arg(quotedName)
              << QStringLiteral("DROP PROCEDURE IF EXISTS sp_note")
              << QStringLiteral("CREATE PROCEDURE %1(n INT, label VARCHAR(40)) "
                                "INSERT INTO notes VALUES (CONCAT(label, n))")
                     .arg(quotedName)
              << QStringLiteral("CREATE PROCEDURE sp_note(body VARCHAR(40)) INSERT INTO notes VALUES (body)");
    }
    for (const QString &sql : setup)
        run(m_cnn, sql);

    // The parameters have no names and are typed as variants, so they reach the routine by
    // position, in the order of the values given.
    auto command = [this](const QString &name, const std::vector<Variant> &values) {
        auto cmd = std::make_shared<Command>();
        cmd->setActiveConnection(m_cnn);
        cmd->setCommandType(adCmdStoredProc);
        cmd->setCommandText(name);
        for (const Variant &v : values)
            cmd->Parameters().Append(cmd->CreateParameter({}, adVariant, adParamInput, 0, v));
        return cmd;
    };
    // Each call opens a new recordset, so it sees the notes written since the previous call.
    auto notes = [this] {
        return names(openTable(m_cnn, QStringLiteral("SELECT body FROM notes")), QStringLiteral("body"));
    };
    // The values 2 and "it's " give the rows "it's 1" and "it's 2" on PostgreSQL, for the ids up
    // to 2, and a single note "it's 2" on MariaDB. The apostrophe would break the statement if it
    // were pasted in unescaped.
    auto firstCommand = command(quotedName, {Variant(int32_t(2)), Variant(QStringLiteral("it's "))});
    if (setup.isEmpty()) {
        // No procedures in the engine: a clear error, not the name run as a statement.
        EXPECT_THROW(firstCommand->Execute(), ComError);
        if (engine == QLatin1String("SQLite"))
            EXPECT_COM_ERROR(firstCommand->Execute(), err::FeatureNotAvailable);
        return;
    }
    auto rs = firstCommand->Execute();
    if (returnsRows) {
        QStringList values;
        for (; !rs->EOF_(); rs->MoveNext())
            values << CStr(rs->Fields().Item(1)->Value());
        EXPECT_EQ(values, QStringList({QStringLiteral("it's 1"), QStringLiteral("it's 2")}));
    } else {
        EXPECT_TRUE(notes().contains(QStringLiteral("it's 2")));
    }

    // Pasted into the SQL text, this would close the literal and drop the table. Since notes()
    // reads that same table afterwards, finding the full text there shows that it travelled as a
    // value.
    const QString note = QStringLiteral("x'); DROP TABLE notes; --");
    // PostgreSQL folds an unquoted name to lower case, and MariaDB ignores case in procedure
    // names. Quoting SP_Note as written would make PostgreSQL look for a different routine.
    command(QStringLiteral("SP_Note"), {Variant(note)})->Execute();
    EXPECT_TRUE(notes().contains(note));

    // Values given to Execute replace the parameters' values.
    auto again = command(quotedName, {Variant(int32_t(0)), Variant(QStringLiteral("-"))});
    rs = again->Execute(nullptr,
                        Variant(SafeArray::fromList({Variant(int32_t(1)), Variant(QStringLiteral("n"))})));
    if (returnsRows) {
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(CStr(rs->Fields().Item(1)->Value()), QStringLiteral("n1"));
    } else {
        EXPECT_TRUE(notes().contains(QStringLiteral("n1")));
    }
}

// GoogleTest pairs tests with instantiations when it registers them, so this one also serves the
// tests below and those of the same fixture in other files. A second instantiation over the same
// engines would run each test twice.
INSTANTIATE_TEST_SUITE_P(Engines, EngineFixture, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             // The name becomes part of the test's name, for which GoogleTest
                             // accepts only letters, digits and underscores, and which must be
                             // unique among the engines.
                             return std::string(info.param.name);
                         });

TEST_P(EngineFixture, ARecordSourceIsOneStatementAsItsEngineReadsIt)
{
    // Comments read as each engine reads them: a second statement hidden from one engine's reading is
    // refused before it reaches the server, and a comment the engine does see stays a comment.
    const QLatin1String name(GetParam().name);
    const bool mariadb = name.startsWith(QLatin1String("MariaDB"));
    const bool postgres = name == QLatin1String("PostgreSQL");
    const struct
    {
        const char *sql;
        bool two;
    } cases[] = {
        {"SELECT 1 AS a --; SELECT 2", mariadb},
        {"SELECT 1 AS a /*! ; SELECT 2 */", mariadb},
        {"SELECT 1 AS a -- x\r; SELECT 2", postgres},
        {"SELECT 1 AS a -- ; SELECT 2", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.two) {
            try {
                openTable(m_cnn, QString::fromLatin1(c.sql), adOpenStatic, adLockReadOnly);
                ADD_FAILURE() << "a second statement was let through";
            } catch (const ComError &error) {
                // The wording is checked because a syntax error from the server would be a
                // ComError too, and would not show that the text was stopped beforehand.
                EXPECT_TRUE(error.description().contains(QLatin1String("one statement")))
                    << error.description().toStdString();
            }
        } else if (name == QLatin1String("SQLite_ODBC")) {
            // The SQLite ODBC driver refuses every text with a ";" after the first statement, comment or
            // not: stricter than the engine, and no second statement runs.
            continue;
        } else {
            // Declared outside the macro so that it outlives it. If opening throws, it stays null,
            // and the check below keeps the test from reading through it.
            std::shared_ptr<Recordset> rs;
            EXPECT_NO_THROW(rs = openTable(m_cnn, QString::fromLatin1(c.sql), adOpenStatic, adLockReadOnly));
            if (rs) {
                EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 1);
            }
        }
    }
}

TEST_P(EngineFixture, ScriptsKeepRoutineAndTriggerBodiesWhole)
{
    // A script run through Execute creates objects whose bodies hold ";" (in statements, literals and
    // comments); each object must then work, which it only does when its body reached the engine whole.
    const struct
    {
        const char *engine; // the engines whose name starts so
        // These statements run before the script and again after the checks, so they must work
        // when nothing is there yet, hence IF EXISTS. Triggers need no entry, as they are dropped
        // with their table.
        QStringList cleanup;
        // The bodies contain an END that closes no body: that of a CASE, an IF or a WHILE, and one
        // inside a comment. A splitter that counted these wrongly would cut the body at the next
        // semicolon.
        const char *script;
        // On MariaDB bt_p(3) stores (1, 0), skips 2 through ITERATE and stores (3, 6); the later
        // insert of 9 has no b, so the trigger sets -1, which gives "1:0,3:6,9:-1". On SQLite
        // inserting 21 makes the trigger write 42 and the note 'bt;21'. On PostgreSQL bt_p(21)
        // calls bt_f, which leaves 'f;21'.
        QList<std::pair<QString, QString>> checks; // a query and the text of its first value afterwards
    } cases[] = {
        {"SQLite",
         {"DROP TABLE IF EXISTS bt"},
         "CREATE TABLE bt (a INT, b INT);\n"
         "CREATE TRIGGER bt_double AFTER INSERT ON bt WHEN NEW.a > 0 BEGIN\n"
         "  UPDATE bt SET b = CASE WHEN NEW.a > 1 THEN NEW.a * 2 END WHERE a = NEW.a; -- twice; END\n"
         "  INSERT INTO notes VALUES ('bt;' || NEW.a);\n"
         "END;\n"
         "INSERT INTO bt (a) VALUES (21)",
         {{"SELECT b FROM bt", "42"}, {"SELECT count(*) FROM notes WHERE body = 'bt;21'", "1"}}},
        {"PostgreSQL",
         {"DROP PROCEDURE IF EXISTS bt_p(int)", "DROP FUNCTION IF EXISTS bt_f(int)",
          "DROP FUNCTION IF EXISTS bt_g(int)"},
         "CREATE FUNCTION bt_f(x int) RETURNS int LANGUAGE plpgsql AS $body$\n"
         "BEGIN INSERT INTO notes VALUES ('f;' || x); RETURN x * 2; END; $body$;\n"
         "CREATE FUNCTION bt_g(x int) RETURNS int LANGUAGE sql\n"
         "BEGIN ATOMIC SELECT CASE WHEN x > 0 THEN x * 3 END; END;\n"
         "CREATE PROCEDURE bt_p(x int) LANGUAGE plpgsql AS $$ BEGIN PERFORM bt_f(x); END $$;\n"
         "CALL bt_p(21)",
         {{"SELECT count(*) FROM notes WHERE body = 'f;21'", "1"}, {"SELECT bt_g(14)", "42"}}},
        {"MariaDB",
         {"DROP EVENT IF EXISTS bt_e", "DROP FUNCTION IF EXISTS bt_f", "DROP PROCEDURE IF EXISTS bt_p",
          "DROP PROCEDURE IF EXISTS bt_q", "DROP TABLE IF EXISTS bt"},
         "CREATE TABLE bt (a INT, b INT);\n"
         "CREATE PROCEDURE bt_p(IN x INT)\n"
         "BEGIN\n"
         "  DECLARE i INT DEFAULT 0;\n"
         "  lbl: WHILE i < x DO\n"
         "    SET i = i + 1;\n"
         "    IF i = 2 THEN ITERATE lbl; END IF;\n"
         "    INSERT INTO bt VALUES (i, CASE WHEN i > 1 THEN i * 2 ELSE 0 END); # a; comment\n"
         "  END WHILE lbl;\n"
         "  CASE x WHEN 3 THEN INSERT INTO notes VALUES ('p;3'); ELSE BEGIN END; END CASE;\n"
         "END;\n"
         "CREATE TRIGGER bt_trg BEFORE INSERT ON bt FOR EACH ROW\n"
         "BEGIN IF NEW.b IS NULL THEN SET NEW.b = -1; END IF; END;\n"
         "CREATE FUNCTION bt_f(x INT) RETURNS INT DETERMINISTIC BEGIN RETURN x * 2; END;\n"
         "CREATE PROCEDURE bt_q() BEGIN SELECT a FROM bt WHERE a > 0 ORDER BY a; END;\n"
         "CREATE EVENT bt_e ON SCHEDULE EVERY 1 DAY DISABLE DO BEGIN DELETE FROM bt WHERE a < 0; "
         "INSERT INTO notes VALUES ('e;'); END;\n"
         "CALL bt_p(3);\n"
         "INSERT INTO bt (a) VALUES (9)",
         {{"SELECT GROUP_CONCAT(CONCAT(a, ':', b) ORDER BY a) FROM bt", "1:0,3:6,9:-1"},
          {"SELECT count(*) FROM notes WHERE body = 'p;3'", "1"},
          {"SELECT bt_f(21)", "42"},
          // The engine tells the call's columns only once it ran: Execute still hands out its rows.
          {"CALL bt_q()", "1"},
          {"SELECT EVENT_DEFINITION LIKE '%INSERT INTO notes%' FROM information_schema.EVENTS "
           "WHERE EVENT_NAME = 'bt_e' AND EVENT_SCHEMA = DATABASE()",
           "1"}}},
    };
    const QLatin1String name(GetParam().name);
    // The first entry whose engine is a prefix of the name is taken, so variants such as
    // SQLite_ODBC share the script of their engine.
    const auto c = std::find_if(std::begin(cases), std::end(cases),
                                [&](const auto &k) { return name.startsWith(QLatin1String(k.engine)); });
    if (c == std::end(cases))
        GTEST_SKIP() << "no routines or triggers on this engine";
    // The scripts write into notes, so the fixture's tables must exist before the script runs.
    makeFixture(m_cnn);
    for (const QString &sql : c->cleanup)
        run(m_cnn, sql);
    m_cnn->Execute(QString::fromUtf8(c->script));
    for (const auto &[query, expected] : c->checks)
        EXPECT_EQ(CStr(scalar(query)), expected) << query.toStdString();
    // An exception from the script or a check would skip this loop. The same cleanup before the
    // script then removes what such a run left behind.
    for (const QString &sql : c->cleanup)
        run(m_cnn, sql);
}

TEST_P(EngineFixture, ARefusedRecordIsToldInTheEnginesOwnWords)
{
    // A record the engine refuses reaches the user as the engine's message, without the tags an ODBC
    // driver puts before it ("[ma-3.1.15][10.11.19-MariaDB]Duplicate entry ...").
    run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS refused_twice"));
    run(m_cnn, QStringLiteral("CREATE TABLE refused_twice (id INT PRIMARY KEY)"));
    run(m_cnn, QStringLiteral("INSERT INTO refused_twice VALUES (1)"));
    auto rs = openTable(m_cnn, QStringLiteral("SELECT id FROM refused_twice"));
    rs->AddNew();
    // The table already holds 1 as its primary key, so the engine itself has to refuse the record
    // when Update sends it.
    rs->Fields().Item(0)->setValue(Variant(int32_t(1)));
    try {
        rs->Update();
        ADD_FAILURE() << "the second record 1 was taken";
    } catch (const ComError &error) {
        EXPECT_FALSE(error.description().isEmpty());
        EXPECT_FALSE(error.description().startsWith(u'[')) << error.description().toStdString();
    }
    // The refused record is still pending. It is dropped first, because ADO does not allow a
    // recordset to be closed in the middle of an edit, and the close in turn leaves no recordset
    // open on the table when it is dropped.
    rs->CancelUpdate();
    rs->Close();
    run(m_cnn, QStringLiteral("DROP TABLE refused_twice"));
}
