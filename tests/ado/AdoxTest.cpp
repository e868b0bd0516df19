/*
 * Checks the ADOX catalog against real SQLite files: what it lists for tables made by SQL, how
 * objects built in memory become tables, and what is left when that fails. A new table is put
 * together from columns and indexes first and written when it is appended to the catalog's tables.
 * On a table taken from the catalog, the same calls change the database at once. Several results
 * are read back with SQL, so the catalog is not the only witness to its own work.
 */
#include "AdoFixture.h"

#include "Catalog.h"
#include "Conversions.h"

#include <QFile>

using namespace ado;

namespace {

// Works on any collection whose items point to something with a Name(). The order is kept, so the
// comparisons below check the order of the listing as well as its content.
QStringList names(const auto &collection)
{
    QStringList out;
    for (const auto &item : collection)
        out << item->Name();
    return out;
}

} // namespace

TEST_F(AdoFixture, CatalogListsTablesColumnsIndexesAndKeys)
{
    const QString path = makeFixture();
    auto cat = std::make_shared<adox::Catalog>();
    // Without a connection the call has to fail with this error before anything else is looked at.
    EXPECT_COM_ERROR(cat->Tables().Append(QStringLiteral("x")), err::InvalidConnection);
    cat->setActiveConnection(open(path));
    EXPECT_EQ(names(cat->Tables()),
              QStringList({"sqlite_master", "big_customers", "customers", "notes", "orders", "tags"}));
    // The table was created in lower case, so this also shows that lookup ignores case.
    auto customers = cat->Tables().Item(QStringLiteral("CUSTOMERS"));
    EXPECT_EQ(customers->Type(), QStringLiteral("TABLE"));
    EXPECT_EQ(cat->Tables().Item(QStringLiteral("big_customers"))->Type(), QStringLiteral("VIEW"));
    // SQLite records no creation time, so the answer is Null and not an invented date.
    EXPECT_TRUE(customers->DateCreated().isNull());
    EXPECT_EQ(names(customers->Columns()), QStringList({"id", "name", "city", "balance", "born", "vip"}));
    auto id = customers->Columns().Item(QStringLiteral("id"));
    EXPECT_EQ(id->Type(), adInteger);
    // The SQL does not say AUTOINCREMENT, but SQLite numbers an INTEGER PRIMARY KEY by itself, and
    // the catalog reports it so.
    EXPECT_TRUE(CBool(id->Properties().Item(QStringLiteral("Autoincrement")).Value()));
    auto name = customers->Columns().Item(QStringLiteral("name"));
    EXPECT_EQ(name->DefinedSize(), 40);
    EXPECT_FALSE(name->Attributes() & adox::adColNullable);
    // SQLite keeps no separate index for an INTEGER PRIMARY KEY, so the entry "PrimaryKey" comes
    // from the catalog and not from the database.
    EXPECT_EQ(names(customers->Indexes()), QStringList({"customers_name", "PrimaryKey"}));
    EXPECT_TRUE(customers->Indexes().Item(QStringLiteral("PrimaryKey"))->PrimaryKey());
    EXPECT_TRUE(customers->Indexes().Item(QStringLiteral("customers_name"))->Unique());
    auto orders = cat->Tables().Item(QStringLiteral("orders"));
    // The foreign key has no name in the SQL either; the listing forms one from the table and a
    // number. It follows the primary key, hence Item(1) below.
    EXPECT_EQ(names(orders->Keys()), QStringList({"PrimaryKey", "FK_orders_0"}));
    auto fk = orders->Keys().Item(1);
    EXPECT_EQ(fk->Type(), adox::adKeyForeign);
    EXPECT_EQ(fk->RelatedTable(), QStringLiteral("customers"));
    EXPECT_EQ(fk->DeleteRule(), adox::adRICascade);
    EXPECT_EQ(fk->Columns().Item(0)->RelatedColumn(), QStringLiteral("id"));
    EXPECT_EQ(names(cat->Views()), QStringList({"big_customers"}));
    // The command text is the whole stored statement, not just its SELECT.
    EXPECT_TRUE(cat->Views().Item(0)->Command()->CommandText().startsWith(QStringLiteral("CREATE VIEW")));
    EXPECT_EQ(cat->Procedures().Count(), 0);
    EXPECT_EQ(cat->Users().Count(), 0);
    EXPECT_COM_ERROR(cat->Tables().Item(QStringLiteral("nope")), err::ItemNotFound);
    EXPECT_COM_ERROR(cat->Procedures().Append(QStringLiteral("p"), nullptr), err::FeatureNotAvailable);
}

TEST_F(AdoFixture, CatalogCreatesAlterAndDropsTables)
{
    const QString path = m_dir->filePath(QStringLiteral("new.db"));
    auto cat = std::make_shared<adox::Catalog>();
    // Create makes the file and also connects the catalog to it, which is why no
    // setActiveConnection follows.
    auto cnn = cat->Create(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_COM_ERROR(
        std::make_shared<adox::Catalog>()->Create(QStringLiteral("Provider=SQLite;Data Source=%1").arg(path)),
        err::ProviderAlreadyExists);

    // As the table designer builds a table: columns with properties, a primary and a unique index.
    auto table = std::make_shared<adox::Table>();
    table->setName(QStringLiteral("people"));
    table->setParentCatalog(cat);
    const struct
    {
        const char *name;
        DataTypeEnum type;
        int size;
        bool autoIncrement;
        bool nullable;
    } columns[] = {
        {"id", adInteger, 0, true, false},
        {"name", adVarWChar, 30, false, false},
        {"note", adLongVarWChar, 0, false, true},
        {"paid", adCurrency, 0, false, true},
    };
    // A size of 0 goes with the types that have no length; only name gets a limit, 30, which is
    // read back further down.
    for (const auto &c : columns) {
        auto col = std::make_shared<adox::Column>();
        col->setName(QString::fromLatin1(c.name));
        col->setType(c.type);
        col->setDefinedSize(c.size);
        col->Properties().Item(QStringLiteral("Autoincrement")).setValue(c.autoIncrement);
        col->Properties().Item(QStringLiteral("Nullable")).setValue(c.nullable);
        table->Columns().Append(col);
    }
    auto pk = std::make_shared<adox::Index>();
    pk->setName(QStringLiteral("PK_people_id"));
    pk->setPrimaryKey(true);
    pk->Columns().Append(QStringLiteral("id"));
    table->Indexes().Append(pk);
    auto uk = std::make_shared<adox::Index>();
    uk->setName(QStringLiteral("UK_people_name"));
    uk->setUnique(true);
    uk->Columns().Append(QStringLiteral("name"));
    table->Indexes().Append(uk);
    // This one call writes the table with its columns and both indexes. The inserts below then
    // test each part: id is numbered, a second 'a' meets the unique index, and Null meets NOT
    // NULL.
    cat->Tables().Append(table);

    cnn->Execute(QStringLiteral("INSERT INTO people (name) VALUES ('a')"));
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO people (name) VALUES ('a')")), ComError);
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO people (name) VALUES (NULL)")), ComError);
    auto rs = std::make_shared<Recordset>();
    rs->Open(Variant("people"), cnn, adOpenKeyset, adLockOptimistic);
    EXPECT_TRUE(CBool(rs->Fields()
                          .Item(QStringLiteral("id"))
                          ->Properties()
                          .Item(QStringLiteral("ISAUTOINCREMENT"))
                          .Value()));
    // SQLite has no storage class for money, so this type can only be recovered from the type name
    // in the table's definition.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("paid"))->Type(), adCurrency);
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("name"))->DefinedSize(), 30);
    rs->Close();

    // Changes to a stored table are statements.
    auto stored = cat->Tables().Item(QStringLiteral("people"));
    // The new column goes to the end, note becomes remark and paid disappears, which leaves id,
    // name, remark, age.
    stored->Columns().Append(QStringLiteral("age"), adSmallInt);
    stored->Columns().Item(QStringLiteral("note"))->setName(QStringLiteral("remark"));
    stored->Columns().Delete(QStringLiteral("paid"));
    auto byAge = std::make_shared<adox::Index>();
    byAge->setName(QStringLiteral("people_age"));
    byAge->Columns().Append(QStringLiteral("age"));
    stored->Indexes().Append(byAge);
    auto laterPk = std::make_shared<adox::Index>();
    laterPk->setName(QStringLiteral("PK2"));
    laterPk->setPrimaryKey(true);
    laterPk->Columns().Append(QStringLiteral("age"));
    // The table has had its primary key since it was created, and SQLite has no statement that
    // adds one to a stored table.
    EXPECT_COM_ERROR(stored->Indexes().Append(laterPk), err::FeatureNotAvailable);
    EXPECT_COM_ERROR(stored->Columns().Item(QStringLiteral("age"))->setType(adDouble),
                     err::FeatureNotAvailable);
    stored->setName(QStringLiteral("persons"));
    // Reads the list anew, so persons comes from the database and not from the object that was
    // just renamed.
    cat->Tables().Refresh();
    auto persons = cat->Tables().Item(QStringLiteral("persons"));
    EXPECT_EQ(names(persons->Columns()), QStringList({"id", "name", "remark", "age"}));
    // Renaming the table leaves its indexes in place under their old names.
    EXPECT_TRUE(names(persons->Indexes()).contains(QStringLiteral("people_age")));
    persons->Indexes().Delete(QStringLiteral("people_age"));
    cat->Tables().Refresh();
    EXPECT_FALSE(names(cat->Tables().Item(QStringLiteral("persons"))->Indexes())
                     .contains(QStringLiteral("people_age")));

    auto view = std::make_shared<Command>();
    view->setCommandText(QStringLiteral("SELECT name FROM persons"));
    cat->Views().Append(QStringLiteral("person_names"), view);
    EXPECT_EQ(cat->Tables().Item(QStringLiteral("person_names"))->Type(), QStringLiteral("VIEW"));
    cat->Views().Delete(QStringLiteral("person_names"));
    cat->Tables().Delete(QStringLiteral("persons"));
    // find() answers nullptr for a missing name, where Item() raises ItemNotFound.
    EXPECT_EQ(cat->Tables().find(QStringLiteral("persons")), nullptr);
    cat->Tables().Refresh();
    // SQLite makes sqlite_sequence for the first AUTOINCREMENT table and keeps it when that table
    // is dropped, so it remains in the list.
    EXPECT_EQ(names(cat->Tables()), QStringList({"sqlite_master", "sqlite_sequence"}));
}

TEST_F(AdoFixture, ACreateThatFailsLeavesNothing)
{
    const QString path = makeFixture();
    auto cat = std::make_shared<adox::Catalog>();
    cat->setActiveConnection(open(path));
    auto table = std::make_shared<adox::Table>();
    table->setName(QStringLiteral("half"));
    table->Columns().Append(QStringLiteral("a"), adInteger);
    auto bad = std::make_shared<adox::Index>();
    // Index names are shared by the whole SQLite database, so the one on customers clashes
    // although this index is for another table.
    bad->setName(QStringLiteral("customers_name")); // the name is taken: the second statement fails
    bad->Columns().Append(QStringLiteral("a"));
    table->Indexes().Append(bad);
    EXPECT_THROW(cat->Tables().Append(table), ComError);
    // The count comes from a second connection, so it shows what the file holds: the CREATE TABLE
    // that had succeeded must be undone too.
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'half'"))),
              0);
    // A type the engine cannot store is refused before anything is written.
    auto odd = std::make_shared<adox::Table>();
    odd->setName(QStringLiteral("odd"));
    odd->Columns().Append(QStringLiteral("c"), adChapter);
    EXPECT_COM_ERROR(cat->Tables().Append(odd), err::InvalidArgument);
}

TEST_F(AdoFixture, CompactDatabaseCopiesIntoANewFile)
{
    const QString path = makeFixture();
    const QString copy = m_dir->filePath(QStringLiteral("copy.db"));
    adox::JetEngine jro;
    jro.CompactDatabase(path, copy);
    EXPECT_EQ(CLng(scalar(copy, QStringLiteral("SELECT count(*) FROM customers"))), 5);
    // An existing destination is never overwritten.
    EXPECT_COM_ERROR(jro.CompactDatabase(path, copy), err::ProviderAlreadyExists);
    // SQLite can create a database file that it is asked to open, so a missing source has to be
    // reported and not turned into an empty copy.
    EXPECT_THROW(jro.CompactDatabase(m_dir->filePath(QStringLiteral("missing.db")),
                                     m_dir->filePath(QStringLiteral("x.db"))),
                 ComError);
}
