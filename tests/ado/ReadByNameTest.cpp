// Properties read by name, as hosts that bind late and the object viewer read them, and the members
// added for them: a record's status and paging.
#include "AdoFixture.h"

#include "Catalog.h"
#include "Command.h"
#include "Field.h"
#include "LateBinding.h"

using namespace ado;

// Reads go through getProperty on plain QObject pointers, so connection, command, recordset and
// field all take the same path. The table of cases expects the recordset still on its first
// record, so the moves past the end come last.
TEST_F(AdoFixture, DataObjectsAnswerTheirPropertiesByName)
{
    auto cnn = open(makeFixture());
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    auto field = rs->Fields().Item(QStringLiteral("name"));
    auto cmd = std::make_shared<Command>();
    cmd->setActiveConnection(cnn);
    cmd->setCommandText(QStringLiteral("SELECT 1"));
    cmd->setName(QStringLiteral("one"));

    struct Case
    {
        // Not owned: the shared pointers declared above keep each object alive while the table is
        // walked.
        QObject *object;
        const char *name;
        // Compared as a Variant, so enumeration values are wrapped as int32_t to match what a read
        // by name returns.
        Variant expected;
    };
    const Case cases[] = {
        {cnn.get(), "Provider", Variant(QStringLiteral("SQLite"))},
        {cnn.get(), "state", Variant(int32_t(adStateOpen))}, // names ignore case, as late binding does
        {cnn.get(), "IsolationLevel", Variant(int32_t(adXactReadCommitted))},
        {cnn.get(), "Version", Variant(QStringLiteral("2.8"))},
        {cmd.get(), "Name", Variant(QStringLiteral("one"))},
        {cmd.get(), "CommandText", Variant(QStringLiteral("SELECT 1"))},
        {cmd.get(), "Prepared", Variant(false)},
        {rs.get(), "Source", Variant(QStringLiteral("SELECT * FROM customers ORDER BY id"))},
        {rs.get(), "CursorType", Variant(int32_t(adOpenKeyset))},
        {rs.get(), "AbsolutePosition", Variant(int32_t(1))},
        {rs.get(), "BOF", Variant(false)},
        {rs.get(), "EOF", Variant(false)},
        {rs.get(), "MaxRecords", Variant(int32_t(0))},
        {rs.get(), "Status", Variant(int32_t(adRecUnmodified))},
        {field.get(), "Value", Variant(QStringLiteral("Anna"))},
        {field.get(), "Type", Variant(int32_t(adVarWChar))},
        {field.get(), "DefinedSize", Variant(int32_t(40))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getProperty(c.object, QString::fromLatin1(c.name)), c.expected) << c.name;

    // Objects come back as shared references that keep the object alive.
    EXPECT_EQ(getProperty(cmd.get(), QStringLiteral("ActiveConnection")).sharedObject().get(), cnn.get());
    // The recordset was opened from SQL text, not from cmd. The name is known but there is no
    // object to give, so the answer is Nothing, unlike the unknown names below, which raise 438.
    EXPECT_TRUE(getProperty(rs.get(), QStringLiteral("ActiveCommand")).isNothing());
    // What the data layer does not have is not invented.
    for (const char *missing : {"MarshalOptions", "StayInSync", "Index", "DataMember", "DataSource"})
        EXPECT_EQ(errorOf([&] { getProperty(rs.get(), QString::fromLatin1(missing)); }), 438) << missing;
    // A read the object refuses fails with its own error.
    rs->MoveLast();
    // This steps from the last record to EOF. The field was fetched while the first record was
    // current, yet its value is read from wherever the recordset stands now, so the read fails
    // instead of returning "Anna".
    rs->MoveNext();
    EXPECT_EQ(errorOf([&] { getProperty(field.get(), QStringLiteral("Value")); }), err::NoCurrentRecord);
}

// Status describes the current record only, so each step first puts the recordset into a known
// state: a pending edit or new record is cancelled before the next change begins.
TEST_F(AdoFixture, StatusFollowsTheEditOfTheCurrentRecord)
{
    auto cnn = open(makeFixture());
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    EXPECT_EQ(rs->Status(), adRecUnmodified);
    rs->Fields().Item(QStringLiteral("city"))->setValue(Variant(QStringLiteral("Moss")));
    EXPECT_EQ(rs->Status(), adRecModified);
    rs->CancelUpdate();
    rs->AddNew();
    EXPECT_EQ(rs->Status(), adRecNew);
    rs->CancelUpdate();
    rs->MoveFirst();
    rs->Delete();
    // The deleted record stays current until the recordset moves, which is why its status can
    // still be read here. The MoveFirst that follows lands on a remaining record.
    EXPECT_EQ(rs->Status(), adRecDeleted);
    rs->MoveFirst();
    EXPECT_EQ(rs->Status(), adRecUnmodified);
    rs->MoveLast();
    rs->MoveNext();
    // Past the last record there is nothing to describe, so Status raises an error instead of
    // returning a value.
    EXPECT_EQ(errorOf([&] { rs->Status(); }), err::NoCurrentRecord);
}

// Pages are numbered from 1 and the last one may be partly filled. With five records and a page
// size of 2 they hold records 1-2, 3-4 and 5.
TEST_F(AdoFixture, PagesCountAndMoveByPageSize)
{
    auto cnn = open(makeFixture());
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    EXPECT_EQ(rs->PageSize(), 10);
    EXPECT_EQ(rs->PageCount(), 1);
    rs->setPageSize(2);
    EXPECT_EQ(rs->PageCount(), 3); // five records
    EXPECT_EQ(rs->AbsolutePage(), 1);
    rs->setAbsolutePage(3);
    // Going to a page lands on its first record: (3 - 1) * 2 + 1 = 5.
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    EXPECT_EQ(rs->AbsolutePage(), 3);
    rs->MoveNext();
    // At EOF the page number gives way to the adPosEOF marker, so callers must not use the result
    // as a page without checking it.
    EXPECT_EQ(rs->AbsolutePage(), adPosEOF);
    EXPECT_EQ(errorOf([&] { rs->setPageSize(0); }), err::InvalidArgument);
    EXPECT_EQ(errorOf([&] { rs->setAbsolutePage(0); }), err::InvalidArgument);
    // Page 4 lies beyond the three that exist. Only the presence of an error is checked here, not
    // which one.
    EXPECT_NE(errorOf([&] { rs->setAbsolutePage(4); }), 0);

    auto forward =
        openTable(cnn, QStringLiteral("SELECT * FROM customers"), adOpenForwardOnly, adLockReadOnly);
    EXPECT_EQ(forward->PageCount(), -1); // no count without a count
}

TEST_F(AdoFixture, CatalogObjectsAnswerTheirPropertiesByName)
{
    auto cat = std::make_shared<adox::Catalog>();
    cat->setActiveConnection(open(makeFixture()));
    auto customers = cat->Tables().Item(QStringLiteral("customers"));
    auto name = customers->Columns().Item(QStringLiteral("name"));
    auto unique = customers->Indexes().Item(QStringLiteral("customers_name"));
    // Taken by its zero-based position, so the checks below depend on this foreign key being the
    // second key of orders.
    auto fk = cat->Tables().Item(QStringLiteral("orders"))->Keys().Item(1);
    auto view = cat->Views().Item(0);

    EXPECT_EQ(customers->property(QStringLiteral("Type")), Variant(QStringLiteral("TABLE")));
    // A known property without a value reads as Null; it is not treated as an unknown name.
    EXPECT_TRUE(customers->property(QStringLiteral("DateCreated")).isNull());
    EXPECT_EQ(name->property(QStringLiteral("definedsize")), Variant(int32_t(40)));
    EXPECT_EQ(name->property(QStringLiteral("Attributes")), Variant(int32_t(0)));
    EXPECT_EQ(unique->property(QStringLiteral("Unique")), Variant(true));
    EXPECT_EQ(unique->property(QStringLiteral("PrimaryKey")), Variant(false));
    EXPECT_EQ(fk->property(QStringLiteral("DeleteRule")), Variant(int32_t(adox::adRICascade)));
    EXPECT_EQ(fk->property(QStringLiteral("RelatedTable")), Variant(QStringLiteral("customers")));
    // Compares the objects themselves: the read by name must hand out the same command as the
    // accessor.
    EXPECT_EQ(view->property(QStringLiteral("Command")).sharedObject(), view->Command());

    // Each read has its own closure, so one that throws does not keep the rest from running.
    // Columns is reachable through its accessor on a table, yet is not answered by name.
    const std::function<void()> unknown[] = {
        [&] { customers->property(QStringLiteral("Columns")); },
        [&] { name->property(QStringLiteral("Nullable")); },
        [&] { unique->property(QStringLiteral("Fillfactor")); },
        [&] { fk->property(QStringLiteral("Columns")); },
        [&] { view->property(QStringLiteral("CommandText")); },
    };
    for (const auto &step : unknown)
        EXPECT_EQ(errorOf(step), 438);
}

TEST_F(AdoFixture, ColumnPropertiesOfAStoredTableChangeOnlyWhatTheEngineCanChange)
{
    auto cat = std::make_shared<adox::Catalog>();
    cat->setActiveConnection(open(makeFixture()));
    auto city = cat->Tables().Item(QStringLiteral("customers"))->Columns().Item(QStringLiteral("city"));
    // A reference into the column's own collection, so the read after the refused change sees the
    // same property.
    Property &def = city->Properties().Item(QStringLiteral("Default"));
    // SQLite has no statement that changes a column's default: its own error, and nothing changes.
    EXPECT_NE(errorOf([&] { def.setValue(Variant(QStringLiteral("Oslo"))); }), 0);
    EXPECT_TRUE(def.Value().isNull());
    // The others are fixed once the column exists, on every engine.
    EXPECT_EQ(
        errorOf([&] { city->Properties().Item(QStringLiteral("Autoincrement")).setValue(Variant(true)); }),
        err::FeatureNotAvailable);
    EXPECT_FALSE(CBool(city->Properties().Item(QStringLiteral("Autoincrement")).Value()));
    // A column not yet in the database takes any value.
    adox::Column fresh;
    // This column belongs to no table, so the value is simply kept, whereas the same property of
    // the stored city column refused its change.
    fresh.Properties().Item(QStringLiteral("Default")).setValue(Variant(int32_t(3)));
    EXPECT_EQ(fresh.Properties().Item(QStringLiteral("Default")).Value(), Variant(int32_t(3)));
}
