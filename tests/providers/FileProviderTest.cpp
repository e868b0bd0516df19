// The file providers: an Access 97 file read through the mdbtools helper (read-only), and folders of
// text files described by Schema.ini.

#include "TestEngines.h"

#include "Conversions.h"
#include "IsamFormats.h"
#include "ProviderError.h"
#include "Registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

using namespace ado;

namespace {

// Converts through CDate, so it takes both a real date and a date written as text: the saved query
// test passes the Variant from the table, the condition test passes the text that field() made.
// The time part is split off and dropped. The saved query test checks for null before it calls
// this.
int datePartYear(const Variant &date)
{
    QDate d;
    QTime t;
    oleDateToParts(CDate(date).dateValue(), d, t);
    return d.year();
}

// googletest builds a fresh fixture for each test, so each one starts with a folder of its own and
// connects to files it has put there itself.
class FileProviders : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the helpers below can use m_dir
    // without checking it.
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("files"));
        ASSERT_TRUE(m_dir->isValid());
    }

    // A copy of the shared Access 97 sample, so that nothing can touch the original.
    QString nwind()
    {
        // QFile::copy does not overwrite, so a second call while the first copy is still in the
        // folder is reported as a failure. Call it once per test and keep the path.
        const QString copy = m_dir->filePath(QStringLiteral("nwind.mdb"));
        const QString original = QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb");
        // EXPECT and not ASSERT, because the fatal macros return without a value and do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(QFile::copy(original, copy)) << original.toStdString();
        return copy;
    }

    // Creates the file or replaces what it held. The name is relative to the test folder and may
    // lead into a subfolder, which has to exist already. The file is closed when f goes out of
    // scope, so the bytes are on disk before a provider looks for them. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir->filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Gives an empty array for a file that cannot be opened as well as for an empty one, so
    // compare the result with content that is known.
    QByteArray read(const QString &name)
    {
        QFile f(m_dir->filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Errors from Open pass through to the caller, which is what the tests that expect an open to
    // throw rely on.
    static std::shared_ptr<Connection> open(const QString &cs)
    {
        auto cnn = std::make_shared<Connection>();
        cnn->Open(cs);
        return cnn;
    }

    // The source may be a bare table name, a name in brackets or a SELECT, as -1 leaves the
    // command type unspecified. It asks for an updatable cursor on purpose: when
    // Supports(adUpdate) is then false, the provider said no, and not the lock type requested
    // here.
    static std::shared_ptr<Recordset> openTable(const std::shared_ptr<Connection> &cnn, const QString &source)
    {
        auto rs = std::make_shared<Recordset>();
        rs->Open(Variant(source), cnn, adOpenKeyset, adLockOptimistic, -1);
        return rs;
    }

    // Collects one column of a schema rowset as text, in the order the provider gives the rows; a
    // test that does not care about the order sorts the list itself. An empty keep takes every
    // row.
    static QStringList schemaColumn(const std::shared_ptr<Connection> &cnn, int schema, const QString &column,
                                    const std::function<bool(const std::shared_ptr<Recordset> &)> &keep = {})
    {
        QStringList out;
        auto rs = cnn->OpenSchema(schema);
        for (; !rs->EOF_(); rs->MoveNext())
            if (!keep || keep(rs))
                out << CStr(rs->Fields().Item(column)->Value());
        return out;
    }

    // Null becomes a marker of its own, so that an expectation can tell a null from an empty text.
    static QString field(const std::shared_ptr<Recordset> &rs, const char *name)
    {
        const Variant v = rs->Fields().Item(QString::fromLatin1(name))->Value();
        return v.isNull() ? QStringLiteral("<null>") : CStr(v);
    }

    std::unique_ptr<TestFolder> m_dir;
};

} // namespace

// Reads the structure of the file through the schema rowsets alone; no table is opened.
TEST_F(FileProviders, AccessFileListsTablesColumnsAndRelations)
{
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(nwind()));
    // The type filter is needed because the same rowset also lists the saved queries, with the
    // type VIEW.
    QStringList tables = schemaColumn(cnn, adSchemaTables, QStringLiteral("TABLE_NAME"), [](const auto &rs) {
        return CStr(rs->Fields().Item(QStringLiteral("TABLE_TYPE"))->Value()) == QLatin1String("TABLE");
    });
    tables.sort();
    EXPECT_EQ(tables, QStringList({"Categories", "Customers", "Employees", "Order Details", "Orders",
                                   "Products", "Shippers", "Suppliers"}));

    // Access types as ADO types: money is a Currency, not a floating-point number.
    QStringList columns;
    // The list is not sorted, so the comparison also covers the order of the columns in the table.
    // The numbers are ADO type codes: 3 is adInteger, 6 adCurrency, 2 adSmallInt and 4 adSingle.
    auto rs = cnn->OpenSchema(adSchemaColumns);
    for (; !rs->EOF_(); rs->MoveNext())
        if (CStr(rs->Fields().Item(QStringLiteral("TABLE_NAME"))->Value()) == QLatin1String("Order Details"))
            columns << CStr(rs->Fields().Item(QStringLiteral("COLUMN_NAME"))->Value()) + u'=' +
                           CStr(rs->Fields().Item(QStringLiteral("DATA_TYPE"))->Value());
    EXPECT_EQ(columns, QStringList({"OrderID=3", "ProductID=3", "UnitPrice=6", "Quantity=2", "Discount=4"}));

    // A key over two columns must give one row for each of them, in key order.
    QStringList keys =
        schemaColumn(cnn, adSchemaPrimaryKeys, QStringLiteral("COLUMN_NAME"), [](const auto &rs) {
            return CStr(rs->Fields().Item(QStringLiteral("TABLE_NAME"))->Value()) ==
                   QLatin1String("Order Details");
        });
    EXPECT_EQ(keys, QStringList({"OrderID", "ProductID"}));

    // Each relation is written as referring column, arrow, referenced column, so one text
    // comparison covers all four names.
    QStringList relations;
    auto fk = cnn->OpenSchema(adSchemaForeignKeys);
    for (; !fk->EOF_(); fk->MoveNext())
        relations << field(fk, "FK_TABLE_NAME") + u'.' + field(fk, "FK_COLUMN_NAME") + QStringLiteral("->") +
                         field(fk, "PK_TABLE_NAME") + u'.' + field(fk, "PK_COLUMN_NAME");
    EXPECT_EQ(relations.size(), 7);
    EXPECT_TRUE(relations.contains(QStringLiteral("Order Details.OrderID->Orders.OrderID")));
    // The two columns have different names here, which shows that both are read from the file and
    // neither is derived from the other.
    EXPECT_TRUE(relations.contains(QStringLiteral("Orders.ShipVia->Shippers.ShipperID")));

    const QStringList indexes =
        schemaColumn(cnn, adSchemaIndexes, QStringLiteral("INDEX_NAME"), [](const auto &rs) {
            return CStr(rs->Fields().Item(QStringLiteral("TABLE_NAME"))->Value()) ==
                   QLatin1String("Order Details");
        });
    EXPECT_TRUE(indexes.contains(QStringLiteral("PrimaryKey")));
}

TEST_F(FileProviders, AccessFileListsItsSavedQueriesAsViewsWithTheirSql)
{
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(nwind()));
    const QStringList views =
        schemaColumn(cnn, adSchemaTables, QStringLiteral("TABLE_NAME"), [](const auto &rs) {
            return CStr(rs->Fields().Item(QStringLiteral("TABLE_TYPE"))->Value()) == QLatin1String("VIEW");
        });
    EXPECT_EQ(views.size(), 22);
    EXPECT_TRUE(views.contains(QStringLiteral("Invoices")));
    EXPECT_TRUE(views.contains(QStringLiteral("Order Details Extended")));

    // The views rowset carries each query's SQL text, restricted by name like any other.
    Variant restrictions(SafeArray::fromList({Variant(), Variant(), Variant(QStringLiteral("invoices"))}));
    // The restrictions go by position: catalog, schema, name. The two empty Variants leave their
    // columns open. The name is given in lower case and must still find "Invoices", so the match
    // ignores case.
    auto rs = cnn->OpenSchema(adSchemaViews, restrictions);
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(field(rs, "TABLE_NAME"), QStringLiteral("Invoices"));
    EXPECT_TRUE(field(rs, "VIEW_DEFINITION").startsWith(QLatin1String("SELECT")))
        << field(rs, "VIEW_DEFINITION").toStdString();
    // Exactly one row may come back; a second would mean that the restriction was not applied in
    // full.
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());

    // Reading a query this provider cannot run says which query and why; a table of the file still reads.
    const struct
    {
        const char *source;
        const char *why;
    } refused[] = {
        {"[Employee Sales by Country]", "asks for the parameters [Beginning Date], [Ending Date]"},
        {"SELECT * FROM [Invoices Filter]", "refers to [Forms]"},
        {"SELECT * FROM [Quarterly Orders by Product]", "crosstab"},
    };
    // The sources mix a bare name in brackets with SELECT statements, so both ways of opening a
    // query must be refused. The message is checked in three parts: that it is about a saved
    // query, that it cannot run, and the reason.
    for (const auto &k : refused) {
        try {
            openTable(cnn, QString::fromLatin1(k.source));
            ADD_FAILURE() << "opened " << k.source;
        } catch (const ComError &e) {
            EXPECT_TRUE(e.description().startsWith(QLatin1String("The saved query \"")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String("cannot be run here")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QLatin1String(k.why))) << e.description().toStdString();
        }
    }
    // Uses the same connection after the refusals, so a failed open must not leave it unusable.
    EXPECT_FALSE(openTable(cnn, QStringLiteral("SELECT * FROM [Orders]"))->EOF_());
}

// Compares the provider's answer for each query with one computed here from the plain tables, so
// most expected values follow from the sample file and are not typed in.
TEST_F(FileProviders, AccessSavedQueriesGiveTheRowsTheirDefinitionsStandFor)
{
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(nwind()));
    // What each query must give, worked out from the file's tables read as they are.
    const auto tableRows = [&](const char *table) {
        // Copies the values out of the recordset, as the sums below go over the rows after it is
        // gone. The cells are addressed by position, which fits the positions that column() finds
        // because both use the same SELECT *.
        std::vector<std::vector<Variant>> out;
        auto rs = openTable(cnn, QStringLiteral("SELECT * FROM [%1]").arg(QString::fromLatin1(table)));
        for (; !rs->EOF_(); rs->MoveNext()) {
            std::vector<Variant> row;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                row.push_back(rs->Fields().Item(i)->Value());
            out.push_back(std::move(row));
        }
        return out;
    };
    const auto column = [&](const char *table, const char *name) {
        auto rs = openTable(cnn, QStringLiteral("SELECT * FROM [%1]").arg(QString::fromLatin1(table)));
        for (int i = 0; i < rs->Fields().Count(); ++i)
            if (rs->Fields().Item(i)->Name() == QLatin1String(name))
                return size_t(i);
        // The lambda has to return something, so a missing column is reported as a failure and
        // position 0 stands in for it.
        ADD_FAILURE() << table << " has no " << name;
        return size_t(0);
    };
    const auto products = tableRows("Products");
    const auto orders = tableRows("Orders");
    const auto details = tableRows("Order Details");
    const size_t discontinued = column("Products", "Discontinued"), price = column("Products", "UnitPrice"),
                 orderDate = column("Orders", "OrderDate"), customer = column("Orders", "CustomerID"),
                 detailOrder = column("Order Details", "OrderID");
    int current = 0;
    double average = 0;
    std::vector<double> prices;
    for (const auto &p : products) {
        current += CBool(p[discontinued]) ? 0 : 1;
        prices.push_back(CDbl(p[price]));
        // Adds each product's share of the mean, so the average is complete when the loop ends. It
        // can only be compared with the prices after that, hence the separate count further down.
        average += CDbl(p[price]) / double(products.size());
    }
    // Sorting through reverse iterators puts the highest price first, so prices[0] to prices[9]
    // are what the TOP 10 query must give, in that order.
    std::sort(prices.rbegin(), prices.rend());
    // Sets, because the queries give one row per customer or order: a customer with three orders
    // in 1995 counts once, and an order with five detail lines gives one subtotal.
    QSet<QString> customers1995, detailOrders;
    for (const auto &o : orders)
        if (!o[orderDate].isNull() && datePartYear(o[orderDate]) == 1995)
            customers1995.insert(CStr(o[customer]));
    for (const auto &d : details)
        detailOrders.insert(CStr(d[detailOrder]));
    const int aboveAverage =
        int(std::count_if(prices.begin(), prices.end(), [&](double p) { return p > average; }));

    // A check receives the recordset after its rows were counted, so it stands at the end, and
    // each check has to call MoveFirst before it reads. A null check means that the row count is
    // enough.
    const struct
    {
        const char *query;
        int rows;
        std::function<void(const std::shared_ptr<Recordset> &)> check;
    } cases[] = {
        // A condition on a field of the table under another name; ordered by a column.
        {"Current Product List", current,
         [](const auto &rs) {
             // The empty starting text sorts before any name, so the first row passes without a
             // special case.
             QString last;
             for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
                 const QString name = CStr(rs->Fields().Item(QStringLiteral("ProductName"))->Value());
                 EXPECT_LE(last.compare(name, Qt::CaseInsensitive), 0) << name.toStdString();
                 last = name;
             }
         }},
        // TOP 10 by a column descending, a column under a name of its own.
        {"Ten Most Expensive Products", 10,
         [&](const auto &rs) {
             EXPECT_EQ(rs->Fields().Item(0)->Name(), QStringLiteral("TenMostExpensiveProducts"));
             size_t i = 0;
             for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
                 EXPECT_EQ(CDbl(rs->Fields().Item(QStringLiteral("UnitPrice"))->Value()), prices[i++]);
         }},
        // An aggregate over a group, with Access's money function.
        {"Order Subtotals", int(detailOrders.size()),
         [](const auto &rs) {
             rs->MoveFirst();
             // Find searches onward from the current row, so the MoveFirst before it is needed to
             // cover the whole result.
             rs->Find(QStringLiteral("OrderID = 10248"));
             ASSERT_FALSE(rs->EOF_());
             EXPECT_DOUBLE_EQ(CDbl(rs->Fields().Item(QStringLiteral("Subtotal"))->Value()), 440.0);
         }},
        // DISTINCTROW over the records of the one table it shows: a customer once, however many orders.
        {"Quarterly Orders", int(customers1995.size()), nullptr},
        // A subquery.
        {"Products Above Average Price", aboveAverage, nullptr},
        // Six tables joined, a text put together with &.
        {"Invoices", int(details.size()),
         [](const auto &rs) {
             rs->MoveFirst();
             const QString salesperson = CStr(rs->Fields().Item(QStringLiteral("Salesperson"))->Value());
             EXPECT_TRUE(salesperson.contains(u' ')) << salesperson.toStdString();
         }},
        // A union of two statements, sorted.
        {"Customers and Suppliers by City",
         int(tableRows("Customers").size() + tableRows("Suppliers").size()), nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.query);
        std::shared_ptr<Recordset> rs;
        // The line break between the star and FROM is part of the test: the statement must be
        // recognised with any white space there. An exception ends the test at this query, since
        // there would be no recordset to go on with.
        ASSERT_NO_THROW(
            rs = openTable(cnn, QStringLiteral("SELECT *\r\nFROM [%1]").arg(QString::fromLatin1(k.query))));
        int rows = 0;
        // Counts by walking the rows, which proves that each can be reached, and leaves the
        // recordset at its end.
        for (; !rs->EOF_(); rs->MoveNext())
            ++rows;
        EXPECT_EQ(rows, k.rows);
        if (k.check)
            k.check(rs);
        // The rows of a query are read, never written.
        EXPECT_FALSE(rs->Supports(adUpdate));
        EXPECT_FALSE(rs->Supports(adAddNew));
    }
}

// Puts a script in front of the real query reader on the PATH that adds one form query to the
// list, then checks which table type that query gets.
TEST_F(FileProviders, AccessFileKeepsItsFormsQueriesOutOfTheViews)
{
    // Files made by Access keep the record sources of forms and list boxes as "~sq_" queries; the sample
    // has none, so the query reader on the path lists one more beside the file's own.
    const QString reader = QStandardPaths::findExecutable(QStringLiteral("mdb-queries"));
    if (reader.isEmpty())
        GTEST_SKIP() << "mdbtools' query reader is not installed";
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // The script passes all arguments on and ends with the reader's own exit code when that fails.
    // The additional name is printed only when the second argument is -L. The closing exit 0 is
    // needed because the test in brackets is false for other calls and would otherwise become the
    // script's exit code.
    write(QStringLiteral("bin/mdb-queries"),
          QStringLiteral("#!/bin/sh\n\"%1\" \"$@\" || exit $?\n"
                         "[ \"$2\" = -L ] && echo '~sq_cOrders Subform'\nexit 0\n")
              .arg(reader)
              .toUtf8());
    // A newly written file is not executable, and the shell has to read the script as well as
    // start it, so the owner gets both rights.
    QFile(m_dir->filePath(QStringLiteral("bin/mdb-queries")))
        .setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Set before the connection is opened, so that the script is already first when the provider
    // looks for the reader.
    qputenv("PATH", bin.toUtf8() + ':' + path);
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(nwind()));
    auto typeOf = [&cnn](const QString &type) {
        return schemaColumn(cnn, adSchemaTables, QStringLiteral("TABLE_NAME"), [&type](const auto &rs) {
            return CStr(rs->Fields().Item(QStringLiteral("TABLE_TYPE"))->Value()) == type;
        });
    };
    const QStringList views = typeOf(QStringLiteral("VIEW")), system = typeOf(QStringLiteral("SYSTEM VIEW"));
    // Restored only after both lists have been fetched, as the reader may be started by either of
    // them. The rest of the process gets the old PATH back.
    qputenv("PATH", path);
    // The same number as in the test without the script: the form query appears as a system view
    // and does not add to the ordinary ones.
    EXPECT_EQ(views.size(), 22);
    EXPECT_FALSE(views.contains(QStringLiteral("~sq_cOrders Subform")));
    EXPECT_EQ(system, QStringList{QStringLiteral("~sq_cOrders Subform")});
}

TEST_F(FileProviders, AccessFileReadsEveryRowAndRefusesChanges)
{
    const QString path = nwind();
    // The hash is taken before the file is opened, so a change made by opening it would show up
    // too.
    const QByteArray before =
        QCryptographicHash::hash(read(QStringLiteral("nwind.mdb")), QCryptographicHash::Sha256);
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(path));
    auto rs = openTable(cnn, QStringLiteral("Order Details"));
    int64_t rows = 0, quantity = 0, cents = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        ++rows;
        quantity += CLng(rs->Fields().Item(QStringLiteral("Quantity"))->Value());
        const Variant price = rs->Fields().Item(QStringLiteral("UnitPrice"))->Value();
        ASSERT_EQ(price.vt(), vbCurrency);
        // Currency is held in ten-thousandths, so dividing by 100 gives cents: a price of 14.00 is
        // 140000 scaled and 1400 cents, and 12 pieces add 16800. Staying with integers keeps the
        // total free of rounding errors.
        cents +=
            price.currencyValue().scaled / 100 * CLng(rs->Fields().Item(QStringLiteral("Quantity"))->Value());
    }
    EXPECT_EQ(rows, 2155);
    EXPECT_EQ(quantity, 51317);
    // The integer division drops the odd cents, so the expected value is in whole units of money.
    EXPECT_EQ(cents / 100, 1354458);

    auto employees =
        openTable(cnn, QStringLiteral("SELECT LastName, BirthDate FROM Employees ORDER BY LastName"));
    EXPECT_EQ(field(employees, "LastName"), QStringLiteral("Buchanan"));
    EXPECT_EQ(employees->Fields().Item(QStringLiteral("BirthDate"))->Value().vt(), vbDate);

    // Every way of changing data fails with a read-only error, and the file stays as it was.
    EXPECT_FALSE(rs->Supports(adUpdate));
    // The counting loop left the recordset at its end. Without a current row the assignment below
    // could fail for that reason and not because the file is read-only.
    rs->MoveFirst();
    EXPECT_THROW(rs->Fields().Item(QStringLiteral("Quantity"))->setValue(Variant(int32_t(1))), ComError);
    // One statement each for update, delete, insert and dropping a table. The error number as well
    // as the text is checked, so a syntax error cannot pass for the refusal.
    for (const char *sql : {"UPDATE [Order Details] SET Quantity = 1", "DELETE FROM Orders",
                            "INSERT INTO Shippers (CompanyName) VALUES ('x')", "DROP TABLE Orders"}) {
        try {
            cnn->Execute(QString::fromLatin1(sql));
            ADD_FAILURE() << "changed: " << sql;
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), err::ProviderReadOnly) << sql;
            EXPECT_TRUE(e.description().contains(QLatin1String("read-only")))
                << e.description().toStdString();
        }
    }
    EXPECT_EQ(QCryptographicHash::hash(read(QStringLiteral("nwind.mdb")), QCryptographicHash::Sha256),
              before);
}

// Feeds the provider files that are broken in different ways. Success and a ComError are both
// accepted; a crash, another kind of exception or an endless read is not.
TEST_F(FileProviders, DamagedAccessFilesFailCleanly)
{
    const QByteArray good = [&] {
        QFile f(QStringLiteral(SONDREL_TESTDATA_DIR "/nwind.mdb"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // If the sample cannot be read, good is empty, and the truncated and scrambled cases would be
    // no more than copies of the empty one.
    ASSERT_GT(good.size(), 100000);
    QByteArray scrambled = good;
    // The first 4096 bytes stay as they are, so the start of the file is still intact and the
    // damage lies in what follows. After that every seventh byte is changed.
    for (qsizetype i = 4096; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"text.mdb", QByteArray("this is not an Access database\n")},
        {"empty.mdb", QByteArray()},
        {"truncated.mdb", good.left(10000)},
        {"scrambled.mdb", scrambled},
    };
    for (const auto &c : cases) {
        write(QString::fromLatin1(c.name), c.bytes);
        // Opening or reading may fail; the program must not.
        try {
            auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                                .arg(m_dir->filePath(QString::fromLatin1(c.name))));
            auto rs = openTable(cnn, QStringLiteral("Order Details"));
            // Walks to the end because damage further into the file may show only while rows are
            // being read.
            while (!rs->EOF_())
                rs->MoveNext();
        } catch (const ComError &e) {
            EXPECT_FALSE(e.description().isEmpty()) << c.name;
        }
    }
    // Unlike a damaged file, a missing one has no acceptable way to succeed, so here the exception
    // is required.
    EXPECT_THROW(open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1")
                          .arg(m_dir->filePath(QStringLiteral("missing.mdb")))),
                 ComError);
}

// A file has no engine to ask: the condition of a statement is applied to the rows read, the rows of
// the whole table filtered here in the test the same way; a condition the file cannot apply, or one
// naming a column the table lacks, is refused with the reason, before any row is handed out.
TEST_F(FileProviders, AccessTablesAreReadWithTheRowsTheirConditionNames)
{
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(nwind()));
    using Row = std::function<QString(const char *)>;
    const auto column = [&](const QString &sql, const char *name) {
        QStringList out;
        for (auto rs = openTable(cnn, sql); !rs->EOF_(); rs->MoveNext())
            out << field(rs, name);
        return out;
    };
    // The expected side: reads the whole table without a condition and lets keep decide. keep gets
    // a function that returns a field of the current row as text, so each filter can be written in
    // terms of column names.
    const auto rowsOf = [&](const char *table, const char *name,
                            const std::function<bool(const Row &)> &keep) {
        QStringList out;
        for (auto rs = openTable(cnn, QStringLiteral("SELECT * FROM [%1]").arg(QLatin1String(table)));
             !rs->EOF_(); rs->MoveNext())
            if (keep([&](const char *f) { return field(rs, f); }))
                out << field(rs, name);
        return out;
    };
    // Text that is not a number gives 0, and that includes the null marker from field().
    const auto number = [](const QString &text) { return text.toDouble(); };
    // Each case pairs a statement with the table it reads, the column to compare and the same
    // condition written in C++.
    const struct
    {
        const char *sql, *table, *column;
        std::function<bool(const Row &)> keep;
    } cases[] = {
        {"SELECT * FROM Shippers WHERE ShipperID > 1", "Shippers", "CompanyName",
         [&](const Row &r) { return number(r("ShipperID")) > 1; }},
        // As the table control composes it: its own condition and the user's filter, lines apart.
        {"SELECT *\r\nFROM [Products]\r\nWHERE (CategoryID = 1) AND\r\n(UnitPrice >= 18)\r\n", "Products",
         "ProductName",
         [&](const Row &r) { return number(r("CategoryID")) == 1 && number(r("UnitPrice")) >= 18; }},
        {"SELECT ProductName FROM Products p WHERE SupplierID BETWEEN 2 AND 4 OR ProductName LIKE 'Ch%'",
         "Products", "ProductName",
         [&](const Row &r) {
             // BETWEEN includes both ends, so suppliers 2 and 4 count. The prefix is compared
             // without regard to case, as LIKE must do it.
             return (number(r("SupplierID")) >= 2 && number(r("SupplierID")) <= 4) ||
                    r("ProductName").startsWith(QLatin1String("ch"), Qt::CaseInsensitive);
         }},
        {"SELECT * FROM Products WHERE CategoryID NOT IN (1, 2,3 ) AND Discontinued = FALSE", "Products",
         "ProductName",
         [&](const Row &r) {
             return !QStringList({"1", "2", "3"}).contains(r("CategoryID")) &&
                    r("Discontinued") == QLatin1String("False");
         }},
        // Texts compare without regard to case, as in Access.
        {"SELECT * FROM [Customers] WHERE [Region] IS NULL AND Country = 'germany'", "Customers",
         "CompanyName",
         [&](const Row &r) {
             return r("Region") == QLatin1String("<null>") && r("Country") == QLatin1String("Germany");
         }},
        {"SELECT * FROM Employees WHERE BirthDate < #1/1/1955# ORDER BY LastName;", "Employees", "LastName",
         [&](const Row &r) { return datePartYear(Variant(r("BirthDate"))) < 1955; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList expected = rowsOf(c.table, c.column, c.keep);
        // With nothing expected, a provider that returned no rows at all would pass, so each
        // condition has to match something in the sample.
        ASSERT_FALSE(expected.isEmpty());
        QStringList got = column(QString::fromLatin1(c.sql), c.column);
        expected.sort();
        // The expected list is always sorted. The provider's list is sorted here only when the
        // statement has no ORDER BY; with one, its own order has to be right.
        if (!QString::fromLatin1(c.sql).contains(QLatin1String("ORDER BY")))
            got.sort();
        EXPECT_EQ(got, expected);
    }

    const struct
    {
        const char *sql;
        int error;
    } refused[] = {
        {"SELECT * FROM Shippers WHERE ShipperID + 1 > 2", err::ProviderSyntax},
        {"SELECT * FROM Shippers WHERE", err::ProviderSyntax},
        {"SELECT * FROM Shippers WHERE ShipperID > 1; DELETE FROM Shippers", err::ProviderSyntax},
        {"SELECT * FROM Shippers WHERE Nobody = 1", err::ProviderNoSuchColumn},
        {"SELECT * FROM Shippers GROUP BY ShipperID", err::ProviderSyntax},
    };
    // The connection is shared by all the refused statements, so each refusal must also leave it
    // fit for the next.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.sql);
        EXPECT_COM_ERROR(openTable(cnn, QString::fromLatin1(r.sql)), r.error);
    }
}

// Covers a text folder from listing to appending: a delimited and a fixed-width file described in
// Schema.ini, and one file without a section there.
TEST_F(FileProviders, TextFolderWithSchemaIni)
{
    write(
        QStringLiteral("Schema.ini"),
        "[sales.csv]\r\nFormat=Delimited(;)\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\nDecimalSymbol=,\r\n"
        "Col1=\"Sale ID\" Long\r\nCol2=Item Text Width 20\r\nCol3=Amount Currency\r\nCol4=Sold DateTime\r\n"
        "[fixed.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=Code Text Width 4\r\n"
        "Col2=Qty Short Width 3\r\n");
    // Windows-1252 text, as the ANSI character set says: "Crème" with è as one byte.
    write(QStringLiteral("sales.csv"),
          "id;item;amount;sold\r\n1;Cr\xe8me;12,50;2024-03-01\r\n2;\"Tea; green\";3;\r\n");
    // Fixed widths of 4 and 3: "AB12  7" splits into "AB12" and "  7", and the padding must not
    // get in the way of reading the number 7.
    write(QStringLiteral("fixed.txt"), "AB12  7\r\nCD34 12\r\n");
    write(QStringLiteral("plain.csv"), "name,count,ratio\nalpha,3,0.5\nbeta,4,1.25\n");
    // Neither this file nor Schema.ini itself may turn up among the tables.
    write(QStringLiteral("notes.md"), "not a table");

    // The extended properties contain semicolons themselves, so they are put in quotes to stay one
    // value of the connection string.
    auto cnn = open(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"Text;HDR=Yes;"
                       "FMT=Delimited\"")
            .arg(m_dir->path()));
    QStringList tables = schemaColumn(cnn, adSchemaTables, QStringLiteral("TABLE_NAME"));
    // The dot of a file name becomes # in the table name. The list is not sorted here, so the
    // provider's own order is checked.
    EXPECT_EQ(tables, QStringList({"fixed#txt", "plain#csv", "sales#csv"}));

    auto sales = openTable(cnn, QStringLiteral("sales#csv"));
    ASSERT_EQ(sales->Fields().Count(), 4);
    // The name comes from Col1 in Schema.ini and replaces "id" from the header line of the file.
    EXPECT_EQ(sales->Fields().Item(0)->Name(), QStringLiteral("Sale ID"));
    EXPECT_EQ(sales->Fields().Item(1)->DefinedSize(), 20);
    EXPECT_EQ(field(sales, "Item"), QString::fromUtf8("Crème"));
    EXPECT_EQ(sales->Fields().Item(QStringLiteral("Amount"))->Value().vt(), vbCurrency);
    // "12,50" is read with the decimal comma that Schema.ini sets: 12.5 times 10000 is 125000.
    EXPECT_EQ(CCur(sales->Fields().Item(QStringLiteral("Amount"))->Value()).scaled, 125000);
    EXPECT_EQ(sales->Fields().Item(QStringLiteral("Sold"))->Value().vt(), vbDate);
    sales->MoveNext();
    EXPECT_EQ(field(sales, "Item"), QStringLiteral("Tea; green"));
    // The last field of the second record is empty, and an empty date is read as null.
    EXPECT_EQ(field(sales, "Sold"), QStringLiteral("<null>"));

    auto fixed = openTable(cnn, QStringLiteral("[fixed#txt]"));
    EXPECT_EQ(field(fixed, "Code"), QStringLiteral("AB12"));
    EXPECT_EQ(fixed->Fields().Item(QStringLiteral("Qty"))->Value().vt(), vbInteger);
    fixed->MoveLast();
    EXPECT_EQ(field(fixed, "Qty"), QStringLiteral("12"));

    // Without a section the header names the columns and the values their types.
    auto plain = openTable(cnn, QStringLiteral("SELECT ratio, name FROM plain#csv ORDER BY ratio DESC"));
    // Column 0 is ratio, as the statement names it first and not as the file orders it. The values
    // 0.5 and 1.25 make it a Double.
    EXPECT_EQ(plain->Fields().Item(0)->Type(), adDouble);
    EXPECT_EQ(field(plain, "name"), QStringLiteral("beta"));

    // New rows are appended, quoted where the text holds the delimiter; other changes are refused.
    cnn->Execute(
        QStringLiteral("INSERT INTO [sales#csv] ([Sale ID], Item, Amount) VALUES (3, 'Jam; \"red\"', 4.75)"));
    // The text holds a semicolon, so it is quoted and its inner quotes are doubled; the amount is
    // written with the decimal comma; Sold was not given and stays empty after the last delimiter.
    EXPECT_TRUE(read(QStringLiteral("sales.csv")).endsWith("3;\"Jam; \"\"red\"\"\";4,75;\r\n"))
        << read(QStringLiteral("sales.csv")).toStdString();
    // The recordset was opened before the insert and has to run again to see the new row.
    sales->Requery();
    sales->MoveLast();
    EXPECT_EQ(field(sales, "Item"), QStringLiteral("Jam; \"red\""));
    EXPECT_COM_ERROR(cnn->Execute(QStringLiteral("DELETE FROM [sales#csv]")), err::ProviderReadOnly);
    EXPECT_COM_ERROR(cnn->Execute(QStringLiteral("SELECT * FROM [..#secret]")), err::ProviderNoSuchTable);

    // A condition is applied to the rows read, the row just appended among them.
    QStringList dear;
    for (auto rs =
             openTable(cnn, QStringLiteral("SELECT Item FROM [sales#csv] WHERE Amount > 4 ORDER BY Amount"));
         !rs->EOF_(); rs->MoveNext())
        dear << field(rs, "Item");
    // Of the amounts 12.50, 3 and 4.75 the condition leaves two, and in ascending order 4.75 comes
    // first.
    EXPECT_EQ(dear, QStringList({QStringLiteral("Jam; \"red\""), QString::fromUtf8("Crème")}));
}

TEST_F(FileProviders, WhatATextFolderCannotDoIsRefusedNotSkipped)
{
    write(QStringLiteral("plain.csv"), "name,count\nalpha,3\n");
    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=Text")
                        .arg(m_dir->path()));
    // Through the Jet provider's wrapper, the text engine's own answer.
    EXPECT_FALSE(cnn->driver()->supports(FeatureSavepoints));
    // The two features are reported apart: a plain transaction works although there are no
    // savepoints.
    EXPECT_TRUE(cnn->driver()->supports(FeatureTransactions));
    // A script cannot run all or nothing without savepoints: it is refused before any of it runs.
    EXPECT_COM_ERROR(
        cnn->Execute(QStringLiteral("INSERT INTO [plain#csv] (name, count) VALUES ('beta', 4); "
                                    "INSERT INTO [plain#csv] (name, count) VALUES ('gamma', 5)")),
        err::FeatureNotAvailable);
    // The file is the same to the byte, so the first insert of the script did not run either.
    EXPECT_EQ(read(QStringLiteral("plain.csv")), QByteArray("name,count\nalpha,3\n"));
    // A nested transaction would need one too.
    cnn->BeginTrans();
    EXPECT_COM_ERROR(cnn->BeginTrans(), err::FeatureNotAvailable);
    // The refused second BeginTrans must leave the first transaction open, otherwise there would
    // be nothing to roll back.
    cnn->RollbackTrans();

    // SQLite takes an empty file as a new database. It serves as the counterexample: savepoints
    // are reported by engine and not denied to all.
    write(QStringLiteral("engine.db"), "");
    auto file = open(QStringLiteral("Provider=SQLite;Data Source=%1/engine.db").arg(m_dir->path()));
    EXPECT_TRUE(file->driver()->supports(FeatureSavepoints));
}

TEST_F(FileProviders, TextFolderStaysWithinItsFilesAndBounds)
{
    // A description no file can have: widths whose sum overflows a record position.
    write(QStringLiteral("Schema.ini"),
          "[wide.txt]\r\nFormat=FixedLength\r\nColNameHeader=False\r\nCol1=a Text Width 2147483647\r\n"
          "Col2=b Text Width 2147483647\r\n");
    // The content is ordinary; only the description is impossible. The two widths add up to
    // 4294967294, more than a signed 32-bit position can hold.
    write(QStringLiteral("wide.txt"), "AB12  7\r\n");
    // A link in the folder that leads out of it, and one that stays inside.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.csv")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("password\nhunter2\n");
    // Closing flushes the 17 bytes to disk, so the links below point to a complete file and the
    // later size check has a firm starting value.
    secret.close();
    ASSERT_TRUE(QFile::link(secret.fileName(), m_dir->filePath(QStringLiteral("leak.csv"))));
    write(QStringLiteral("real.csv"), "x\n1\n");
    ASSERT_TRUE(QFile::link(m_dir->filePath(QStringLiteral("real.csv")),
                            m_dir->filePath(QStringLiteral("alias.csv"))));

    auto cnn = open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=Text")
                        .arg(m_dir->path()));
    // The link that leads outside is missing from the list, the one that stays inside is present.
    // wide#txt is listed although it cannot be read: its description is refused only when the
    // table is opened.
    EXPECT_EQ(schemaColumn(cnn, adSchemaTables, QStringLiteral("TABLE_NAME")),
              QStringList({"alias#csv", "real#csv", "wide#txt"}));
    EXPECT_EQ(field(openTable(cnn, QStringLiteral("alias#csv")), "x"), QStringLiteral("1"));
    // Naming the table directly gets the same error as a table that does not exist, for reading
    // and for writing alike.
    EXPECT_COM_ERROR(openTable(cnn, QStringLiteral("SELECT * FROM [leak#csv]")), err::ProviderNoSuchTable);
    EXPECT_COM_ERROR(cnn->Execute(QStringLiteral("INSERT INTO [leak#csv] (password) VALUES ('x')")),
                     err::ProviderNoSuchTable);
    // "password" and "hunter2" with a line feed each are 9 and 8 bytes. A size still at 17 shows
    // that the insert did not append through the link.
    EXPECT_EQ(secret.size(), 17);
    try {
        openTable(cnn, QStringLiteral("wide#txt"));
        ADD_FAILURE() << "the widths were accepted";
    } catch (const ComError &e) {
        // The message has to name Schema.ini, because that is where the user finds the wrong
        // widths.
        EXPECT_TRUE(e.description().contains(QLatin1String("Schema.ini"))) << e.what();
    }
}

TEST_F(FileProviders, InstalledFormatsOpenThroughTheJetProvider)
{
    // A named object and not a temporary, so that it lasts until the end of the test and covers
    // the registry calls made in it.
    const ScopedRegistry registry(m_dir->filePath(QStringLiteral("registry")));
    ASSERT_TRUE(registerIsamFormats());
    const QString root = QStringLiteral("Software\\Microsoft\\Jet\\4.0\\ISAM Formats\\");
    for (const IsamFormat &f : isamFormats()) {
        QString filter, provider;
        QByteArray oneTable;
        EXPECT_TRUE(regReadString(HKEY_LOCAL_MACHINE, root + f.name, QStringLiteral("ImportFilter"), filter));
        EXPECT_TRUE(filter.contains(u'(') && filter.contains(u')')) << filter.toStdString();
        EXPECT_TRUE(regReadString(HKEY_LOCAL_MACHINE, root + f.name, QStringLiteral("Provider"), provider));
        EXPECT_TRUE(
            regReadBinary(HKEY_LOCAL_MACHINE, root + f.name, QStringLiteral("OneTablePerFile"), oneTable));
        // Built from a count and a character, so the array has exactly one byte even when that
        // byte is zero; made from a C string, it would end at the zero and be empty.
        EXPECT_EQ(oneTable, QByteArray(1, f.oneTablePerFile ? '\x01' : '\x00')) << f.name.toStdString();

        // The connection string the open dialog builds for a file of this format.
        QString source;
        // The data source depends on the format: a folder for Text, an empty file for SQLite, and
        // the Access sample for the others.
        if (f.name == QLatin1String("Text")) {
            write(QStringLiteral("a.csv"), "x\n1\n");
            source = m_dir->path();
        } else if (f.name == QLatin1String("SQLite")) {
            write(QStringLiteral("empty.db"), QByteArray());
            source = m_dir->filePath(QStringLiteral("empty.db"));
        } else {
            source = nwind();
        }
        // The format's registered name goes into the extended properties, so the name itself must
        // be enough for the Jet provider to choose the engine.
        auto cnn =
            open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended Properties=%2")
                     .arg(source, f.name));
        EXPECT_EQ(cnn->State(), adStateOpen) << f.name.toStdString();
    }
    unregisterIsamFormats();
    // Checked while the registry object is still in place, so it looks at the same keys that were
    // registered above.
    EXPECT_FALSE(regKeyExists(HKEY_LOCAL_MACHINE, root + QStringLiteral("Text")));
    // The folder exists, so a missing path cannot be the reason for the exception expected here.
    EXPECT_THROW(open(QStringLiteral(
                          "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"%1\";Extended Properties=dBASE IV")
                          .arg(m_dir->path())),
                 ComError);
}
