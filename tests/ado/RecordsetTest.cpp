/*
 * Runs Recordset against small SQLite files and checks what a caller sees: cursor types,
 * positions, values, errors, events and what ends up in the file. A typical test makes its own
 * database, opens one connection for the cursor under test, and uses a second open(path) to play
 * another user changing the same rows. Results of edits are read with scalar(path, ...), which
 * goes by the path and not through the cursor, so a value merely kept in memory cannot pass for a
 * written one. Many tests loop over a table of cases or over both cursor locations. Where a loop
 * changes rows in the file, the order of its cases matters, because later rounds see what earlier
 * ones left.
 */
#include "AdoFixture.h"

#include "Conversions.h"
#include "Locale.h"
#include "ProviderError.h"

using namespace ado;

namespace {

// Walks the whole recordset and returns one field as text in cursor order, so a single comparison
// checks both the rows and their order. It moves the caller's cursor and leaves it at EOF; a test
// that goes on using the recordset has to position it again.
QStringList column(const std::shared_ptr<Recordset> &rs, const QString &field)
{
    QStringList out;
    // The rewind makes the result independent of the record the caller stands on, and also works
    // from EOF. With no records it is skipped and the loop ends at once, giving an empty list.
    if (rs->RecordCount() != 0 && !rs->BOF())
        rs->MoveFirst();
    for (; !rs->EOF_(); rs->MoveNext())
        out << CStr(rs->Fields().Item(field)->Value());
    return out;
}

} // namespace

TEST_F(AdoFixture, KeysetCursorOverRowIdAndPrimaryKeys)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // Each source must yield a keyset cursor that can be updated. A null firstKey skips the key
    // column check: the third query does not select id at all, yet it must still be updatable, so
    // the cursor has to keep the row's key apart from the visible fields.
    const struct
    {
        const char *source;
        int count;
        const char *firstKey;
    } cases[] = {
        {"customers", 5, "id"},
        {"SELECT * FROM customers WHERE city = 'Oslo' ORDER BY name DESC", 2, "id"},
        {"SELECT name, balance * 2 AS twice FROM \"customers\" c WHERE id > 1", 4, nullptr},
        {"tags", 2, "tag"},
        {"notes", 2, nullptr},
    };
    for (const auto &c : cases) {
        // The source may be a bare table name or a full SELECT; both go through the same call, so
        // the recordset has to tell them apart itself.
        auto rs = openTable(cnn, QString::fromUtf8(c.source));
        EXPECT_EQ(rs->CursorType(), adOpenKeyset) << c.source;
        EXPECT_EQ(rs->RecordCount(), c.count) << c.source;
        EXPECT_TRUE(rs->Supports(adUpdate | adDelete | adAddNew | adBookmark | adResync)) << c.source;
        if (c.firstKey) {
            EXPECT_TRUE(rs->Fields().Item(QString::fromUtf8(c.firstKey))->Attributes() & adFldKeyColumn);
        }
    }
    auto rs =
        openTable(cnn, QStringLiteral("SELECT * FROM customers WHERE city = 'Oslo' ORDER BY name DESC"));
    // Sorted by name descending, Dora comes before Anna, although Anna has the lower id. Reading
    // rows by key must therefore keep the order of the query and not fall back to key order.
    EXPECT_EQ(column(rs, QStringLiteral("name")), QStringList({"Dora", "Anna"}));
}

TEST_F(AdoFixture, OnlyAForwardOnlyCursorGivesNoBookmarks)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // Each row gives the location and type asked for, then the type the recordset must report
    // after Open and whether its Bookmarkable property holds.
    const struct
    {
        int location, cursorType;
        int expectedType;
        bool bookmarkable;
    } cases[] = {
        {adUseServer, adOpenKeyset, adOpenKeyset, true},
        {adUseServer, adOpenStatic, adOpenStatic, true},
        {adUseServer, adOpenForwardOnly, adOpenForwardOnly, false},
        // A client cursor keeps its rows: static, whatever was asked.
        {adUseClient, adOpenForwardOnly, adOpenStatic, true},
    };
    for (const auto &c : cases) {
        auto rs = std::make_shared<Recordset>();
        // The location has to be set before Open, since it takes part in choosing the cursor type
        // that is checked below.
        rs->setCursorLocation(c.location);
        rs->Open(Variant("customers"), cnn, c.cursorType, adLockReadOnly);
        EXPECT_EQ(rs->CursorType(), c.expectedType) << c.location << " " << c.cursorType;
        EXPECT_EQ(CBool(rs->Properties().Item(QStringLiteral("Bookmarkable")).Value()), c.bookmarkable)
            << c.location << " " << c.cursorType;
    }
}

TEST_F(AdoFixture, SourcesWithoutAKeyAreReadOnlyClientCursors)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // In these sources a result row does not stand for exactly one table row with a known key: a
    // join, groups, an aggregate and DISTINCT. With nothing to aim an UPDATE or DELETE at, the
    // recordset falls back to a static cursor without updates.
    for (const char *source :
         {"big_customers", "SELECT c.name, o.amount FROM customers c JOIN orders o ON o.customer_id = c.id",
          "SELECT city, count(*) AS n FROM customers GROUP BY city", "SELECT count(*) FROM customers",
          "SELECT DISTINCT city FROM customers"}) {
        auto rs = openTable(cnn, QString::fromUtf8(source));
        EXPECT_EQ(rs->CursorType(), adOpenStatic) << source;
        EXPECT_FALSE(rs->Supports(adUpdate)) << source;
        EXPECT_FALSE(rs->Supports(adDelete)) << source;
        EXPECT_EQ(CLng(rs->Properties().Item(QStringLiteral("Updatability")).Value()), 0);
        // The refusal comes at the assignment itself, not at a later Update, so no edit is ever
        // pending on such a cursor.
        EXPECT_COM_ERROR(rs->Fields().Item(0)->setValue(Variant("x")), err::FeatureNotAvailable);
        EXPECT_COM_ERROR(rs->AddNew(), err::FeatureNotAvailable);
    }
    auto rs = openTable(cnn, QStringLiteral("SELECT count(*) FROM customers"));
    // An aggregate without GROUP BY gives one row, whose value is the number of customers, 5.
    // RecordCount counts result rows, not the rows behind them.
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 5);
}

TEST_F(AdoFixture, NavigationBookmarksAndPositions)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    EXPECT_FALSE(rs->BOF());
    // Open places the cursor on the first record, and positions count from 1.
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    // Stepping back from the first record is allowed once and lands on BOF. There is no record
    // there, so reading a value fails, and so does a second step back. The end works the same way
    // below: one MoveNext past record 5 reaches EOF, the next one raises the error.
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());
    EXPECT_EQ(rs->AbsolutePosition(), adPosBOF);
    EXPECT_COM_ERROR(rs->Fields().Item(0)->Value(), err::NoCurrentRecord);
    EXPECT_COM_ERROR(rs->MovePrevious(), err::NoCurrentRecord);
    rs->MoveLast();
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
    EXPECT_COM_ERROR(rs->MoveNext(), err::NoCurrentRecord);
    // An absolute position can be set straight from EOF; no move back onto a record is needed
    // first.
    rs->setAbsolutePosition(3);
    const Variant third = rs->Bookmark();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Cleo"));
    // Move counts from the current record: 3 - 2 = 1.
    rs->Move(-2);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    // With a start bookmark the count begins there and the current position plays no part: the
    // cursor stands on 1, but record 3 plus 1 gives 4.
    rs->Move(1, third);
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    // The bookmark of record 3 sorts before that of record 4, so the comparison answers less than.
    EXPECT_EQ(rs->CompareBookmarks(third, rs->Bookmark()), adCompareLessThan);
    // Bookmarks are shared with clones, and a clone moves on its own.
    auto clone = rs->Clone();
    EXPECT_EQ(clone->AbsolutePosition(), 1);
    // The clone started on record 1 while its original stood on 4. Using a bookmark taken from the
    // original moves the clone alone, and the original is still on 4 afterwards.
    clone->setBookmark(third);
    EXPECT_EQ(CStr(clone->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Cleo"));
    EXPECT_EQ(rs->AbsolutePosition(), 4);
    // A bookmark that matches no record is refused with an error instead of being moved to the
    // nearest record.
    EXPECT_COM_ERROR(rs->setBookmark(Variant(99.0)), 0x80040E0E);
    // Valid positions for five records are 1 to 5, so 0 and 6 test the values just outside both
    // ends.
    EXPECT_COM_ERROR(rs->setAbsolutePosition(0), err::InvalidArgument);
    EXPECT_COM_ERROR(rs->setAbsolutePosition(6), err::InvalidArgument);
}

TEST_F(AdoFixture, EmptyRecordset)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers WHERE id < 0"));
    // Without records both end flags are set at once, and the position is adPosUnknown, not the
    // BOF or EOF constant. Callers that test only the position for EOF would miss this case.
    EXPECT_TRUE(rs->BOF());
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->AbsolutePosition(), adPosUnknown);
    EXPECT_COM_ERROR(rs->Bookmark(), err::NoCurrentRecord);
    EXPECT_COM_ERROR(rs->Delete(), err::NoCurrentRecord);
    rs->MoveFirst(); // allowed on an empty recordset
    EXPECT_TRUE(rs->EOF_());
}

TEST_F(AdoFixture, AMemoColumnReadsAsText)
{
    // SQLite takes any type name; "MEMO" (as files made for other database systems name a long text)
    // holds texts, not numbers, however SQLite's own affinity rules read the name.
    const QString path = makeFixture();
    auto cnn = open(path);
    cnn->Execute(QStringLiteral("CREATE TABLE memos (id INTEGER PRIMARY KEY, body MEMO)"));
    // MEMO contains none of the words SQLite looks for in a type name, so the column gets NUMERIC
    // affinity: '12' is stored as an integer while 'a note' stays text. The two rows cover both
    // forms of storage in one column.
    cnn->Execute(QStringLiteral("INSERT INTO memos (body) VALUES ('a note'), ('12')"));
    auto rs = openTable(cnn, QStringLiteral("SELECT body FROM memos ORDER BY id"));
    // The type follows the declared name of the column, not the kind of value in the current row,
    // so it holds for the row stored as a number as well.
    EXPECT_EQ(rs->Fields().Item(0)->Type(), adLongVarWChar);
    EXPECT_EQ(rs->Fields().Item(0)->Value(), Variant(QStringLiteral("a note")));
    // What SQLite stored as a number reads as its digits.
    rs->MoveNext();
    EXPECT_EQ(CStr(rs->Fields().Item(0)->Value()), QStringLiteral("12"));
}

TEST_F(AdoFixture, FieldsDescribeTheirColumns)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(
        cnn, QStringLiteral("SELECT id, name, city, balance, born, vip, id * 2 AS twice FROM customers"));
    // The expected description of each column, with the value of the first row. Name takes its
    // size 40 from its declaration, and the expression twice has a type and a value but cannot be
    // updated. The integer key is updatable and not nullable.
    const struct
    {
        const char *name;
        DataTypeEnum type;
        int definedSize;
        bool nullable;
        bool updatable;
        const char *value;
        VarType vt;
    } cases[] = {
        {"id", adInteger, 4, false, true, "1", vbLong},
        {"name", adVarWChar, 40, false, true, "Anna", vbString},
        {"city", adLongVarWChar, 1073741823, true, true, "Oslo", vbString},
        {"balance", adCurrency, 8, true, true, "10.5", vbCurrency},
        {"born", adDBDate, 6, true, true, "1980-05-01", vbDate},
        {"vip", adBoolean, 2, true, true, "True", vbBoolean},
        {"twice", adInteger, 4, true, false, "2", vbLong},
    };
    // CStr of a Currency depends on the user's locale; fixing it keeps the decimal point in
    // \"10.5\" the same on every machine.
    ScopedUserLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(rs->Fields().Count(), 7);
    for (const auto &c : cases) {
        auto f = rs->Fields().Item(QString::fromLatin1(c.name));
        EXPECT_EQ(f->Type(), c.type) << c.name;
        EXPECT_EQ(f->DefinedSize(), c.definedSize) << c.name;
        EXPECT_EQ(bool(f->Attributes() & adFldIsNullable), c.nullable) << c.name;
        EXPECT_EQ(bool(f->Attributes() & adFldUpdatable), c.updatable) << c.name;
        EXPECT_EQ(f->Value().vt(), c.vt) << c.name;
        // The text form of a date depends on the locale, so a date is compared as a date value.
        // The text in the case table is not used for this type.
        if (c.vt == vbDate)
            EXPECT_EQ(f->Value(), Variant::date(oleDateFromParts(QDate(1980, 5, 1), QTime(0, 0))));
        else
            EXPECT_EQ(CStr(f->Value()), QString::fromUtf8(c.value)) << c.name;
    }
    auto id = rs->Fields().Item(QStringLiteral("id"));
    // The field properties trace a result column back to its table. For id they give the table,
    // the column and the SQLite schema name main.
    EXPECT_TRUE(CBool(id->Properties().Item(QStringLiteral("ISAUTOINCREMENT")).Value()));
    EXPECT_TRUE(CBool(id->Properties().Item(QStringLiteral("KEYCOLUMN")).Value()));
    EXPECT_EQ(CStr(id->Properties().Item(QStringLiteral("BASETABLENAME")).Value()),
              QStringLiteral("customers"));
    EXPECT_EQ(CStr(id->Properties().Item(QStringLiteral("BASECOLUMNNAME")).Value()), QStringLiteral("id"));
    EXPECT_EQ(CStr(id->Properties().Item(QStringLiteral("BASECATALOGNAME")).Value()), QStringLiteral("main"));
    // A computed column comes from no table, and that is reported as Null, not as an empty string.
    EXPECT_TRUE(rs->Fields()
                    .Item(QStringLiteral("twice"))
                    ->Properties()
                    .Item(QStringLiteral("BASETABLENAME"))
                    .Value()
                    .isNull());
    // The actual size is that of the value in the current row, the 4 characters of Anna, as
    // against the 40 the column may hold.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("name"))->ActualSize(), 4);
    EXPECT_COM_ERROR(rs->Fields().Item(QStringLiteral("nope")), err::ItemNotFound);
    // Field indexes start at 0, so with seven fields 7 is the first one out of range. An unknown
    // name and a bad index raise the same error.
    EXPECT_COM_ERROR(rs->Fields().Item(7), err::ItemNotFound);
}

TEST_F(AdoFixture, EditsWriteOnlyChangedFieldsAndReadBack)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    // This property governs how the row is read back after Update, so it is set before the first
    // edit is saved.
    rs->Properties().Item(QStringLiteral("Update Resync")).setValue(Variant(int32_t(15)));
    auto name = rs->Fields().Item(QStringLiteral("name"));
    name->setValue(Variant("Anne"));
    EXPECT_EQ(rs->EditMode(), adEditInProgress);
    // During an edit a field has three values: Value is the pending one, OriginalValue the one
    // read when the row was fetched, and UnderlyingValue the one in the database. The last two
    // agree here because nobody else has changed the name yet.
    EXPECT_EQ(CStr(name->Value()), QStringLiteral("Anne"));
    EXPECT_EQ(CStr(name->OriginalValue()), QStringLiteral("Anna"));
    EXPECT_EQ(CStr(name->UnderlyingValue()), QStringLiteral("Anna"));
    // Someone else changes another field of the same row meanwhile: not a conflict.
    open(path)->Execute(QStringLiteral("UPDATE customers SET city = 'Paris' WHERE id = 1"));
    rs->Update();
    EXPECT_EQ(rs->EditMode(), adEditNone);
    // The cursor still held Oslo when it saved. Finding Paris in the file shows that Update wrote
    // the name alone; writing back every field would have undone the other user's change.
    EXPECT_EQ(CStr(scalar(path, QStringLiteral("SELECT name || '/' || city FROM customers WHERE id = 1"))),
              QStringLiteral("Anne/Paris"));
    // The row is read again after the update.
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("city"))->Value()), QStringLiteral("Paris"));

    // Values are converted to the field's type; a text too long or of the wrong kind is refused.
    rs->Fields().Item(QStringLiteral("balance"))->setValue(Variant("12.25"));
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("balance"))->Value().vt(), vbCurrency);
    // A refused assignment raises its error at once. The column is 40 characters wide, so 41 is
    // the shortest text that is too long.
    EXPECT_COM_ERROR(rs->Fields().Item(QStringLiteral("balance"))->setValue(Variant("abc")), 0x80040E21);
    EXPECT_COM_ERROR(name->setValue(Variant(QString(41, u'x'))), 0x80040E57);
    // Cancelling drops the balance of 12.25 that had been accepted but not saved, and the field
    // shows 10.5 again.
    rs->CancelUpdate();
    EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("balance"))->Value()), QStringLiteral("10.5"));

    // Dates and Booleans are written in SQLite's own forms: a day into a DATE column as the day alone.
    rs->Fields()
        .Item(QStringLiteral("born"))
        ->setValue(Variant::date(oleDateFromParts(QDate(1999, 2, 3), QTime(0, 0))));
    rs->Fields().Item(QStringLiteral("vip"))->setValue(Variant(false));
    rs->Update();
    // Read as raw text, the row shows the forms stored: the day without a time of day, and False
    // as 0.
    EXPECT_EQ(CStr(scalar(path, QStringLiteral("SELECT born || '/' || vip FROM customers WHERE id = 1"))),
              QStringLiteral("1999-02-03/0"));
    // The shorter stored form must turn back into the same date value that was assigned.
    EXPECT_EQ(rs->Fields().Item(QStringLiteral("born"))->Value(),
              Variant::date(oleDateFromParts(QDate(1999, 2, 3), QTime(0, 0))));
}

TEST_F(AdoFixture, ConflictingUpdateFailsAndWritesNothing)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // Both cases act on row 2 in this order: the first round needs the row to exist, and the
    // second removes it for the rest of the test.
    const struct
    {
        const char *otherChange;
        const char *description;
    } cases[] = {
        {"UPDATE customers SET name = 'Changed' WHERE id = 2", "changed"},
        {"DELETE FROM customers WHERE id = 2", "deleted"},
    };
    for (const auto &c : cases) {
        auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers WHERE id = 2"));
        rs->Fields().Item(QStringLiteral("name"))->setValue(Variant("Mine"));
        rs->Fields().Item(QStringLiteral("city"))->setValue(Variant("Mine"));
        // The other change has to come after the edit has begun and before Update; the cursor then
        // holds an original name that no longer matches the row, or a key that finds no row.
        open(path)->Execute(QString::fromUtf8(c.otherChange));
        EXPECT_COM_ERROR(rs->Update(), err::ProviderUpdateConflict);
        // The failed Update leaves the edit pending, so the caller can decide whether to keep or
        // drop the values.
        EXPECT_EQ(rs->EditMode(), adEditInProgress) << c.description;
        // Exactly one error is reported in the second round too, so errors from the earlier
        // failure do not pile up on the shared connection.
        EXPECT_EQ(cnn->Errors().Count(), 1);
        // City was never touched by the other user, so it had no conflict of its own. Looking for
        // Mine in either field shows that one conflicting field holds back the whole row.
        EXPECT_EQ(
            CLng(scalar(
                path, QStringLiteral("SELECT count(*) FROM customers WHERE name = 'Mine' OR city = 'Mine'"))),
            0)
            << c.description;
        // The edit is still open after the failure and is ended explicitly before the recordset
        // goes away.
        rs->CancelUpdate();
    }
    // A keyset cursor shows a row deleted by someone else as gone.
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    open(path)->Execute(QStringLiteral("DELETE FROM customers WHERE id = 4"));
    rs->setAbsolutePosition(3); // ids 1, 3, 4, 5 remained when the keys were read
    // Moving onto the deleted row succeeds because its key is still in the keyset; the error comes
    // when a value is read. Deleting it reports an update conflict, as there is no row left to
    // delete.
    EXPECT_COM_ERROR(rs->Fields().Item(0)->Value(), err::ProviderDeletedRow);
    EXPECT_COM_ERROR(rs->Delete(), err::ProviderUpdateConflict);
}

TEST_F(AdoFixture, AddNewAndDelete)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // Each source is keyed in its own way. The key field here is the one the test fills in to
    // recognise its row, which for customers is the name and not the id. The other field is
    // changed later through the same cursor.
    const struct
    {
        const char *source;
        const char *keyField;
        const char *keyValue;
        const char *otherField;
    } cases[] = {
        {"SELECT * FROM customers", "name", "Fred", "city"},
        {"tags", "tag", "c", "label"},
        {"notes", "body", "three", "stamp"},
    };
    for (const auto &c : cases) {
        for (int location : {int(adUseServer), int(adUseClient)}) {
            auto rs = std::make_shared<Recordset>();
            rs->setCursorLocation(location);
            rs->Open(Variant(QString::fromUtf8(c.source)), cnn, adOpenKeyset, adLockOptimistic);
            // The comparison goes through QByteArray to compare the characters; two plain char
            // pointers would compare addresses.
            if (location == adUseClient && QByteArray(c.source) == "notes") {
                // The rows keep no key a client cursor could find them by.
                EXPECT_FALSE(rs->Supports(adAddNew));
                continue;
            }
            const int before = rs->RecordCount();
            rs->AddNew();
            EXPECT_EQ(rs->EditMode(), adEditAdd);
            // Only a client cursor counts the record being added before it is saved.
            EXPECT_EQ(rs->RecordCount(), before + (location == adUseClient ? 1 : 0));
            // With five customers a client cursor stands on position 6 as soon as AddNew is
            // called. A server cursor reports no position until the record is saved.
            EXPECT_EQ(rs->AbsolutePosition(), location == adUseClient ? before + 1 : int(adPosUnknown));
            EXPECT_TRUE(rs->Fields().Item(QString::fromUtf8(c.keyField))->Value().isNull());
            rs->Fields()
                .Item(QString::fromUtf8(c.keyField))
                ->setValue(Variant(QString::fromUtf8(c.keyValue)));
            rs->Update();
            // Once saved, the record counts for both locations: 5 becomes 6.
            EXPECT_EQ(rs->RecordCount(), before + 1) << c.source;
            EXPECT_EQ(CStr(rs->Fields().Item(QString::fromUtf8(c.keyField))->Value()),
                      QString::fromUtf8(c.keyValue));
            // The bookmark is taken after Update, when the new row is part of the cursor, and is
            // used below to return to it.
            const Variant mark = rs->Bookmark();
            // The new row can be changed and deleted through the same cursor.
            rs->Fields().Item(QString::fromUtf8(c.otherField))->setValue(Variant(int32_t(7)));
            rs->Update();
            // Leaving the row first means the bookmark really has to find it again, and the value
            // checked is not just that of a record never left.
            rs->MoveFirst();
            rs->setBookmark(mark);
            EXPECT_EQ(CStr(rs->Fields().Item(QString::fromUtf8(c.otherField))->Value()), QStringLiteral("7"));
            rs->Delete();
            // After Delete the cursor stands on no record until it is moved, and the old bookmark
            // is refused from then on.
            EXPECT_COM_ERROR(rs->Fields().Item(0)->Value(), err::NoCurrentRecord);
            EXPECT_EQ(rs->RecordCount(), before) << c.source;
            EXPECT_COM_ERROR(rs->setBookmark(mark), 0x80040E0E);
        }
    }
    // 5 customers, 2 tags and 2 notes make 9. Each round deletes the row it added, so the total is
    // back at its starting value after all rounds for both locations.
    EXPECT_EQ(CLng(scalar(path, QStringLiteral(
                                    "SELECT (SELECT count(*) FROM customers) + (SELECT count(*) FROM tags) "
                                    "+ (SELECT count(*) FROM notes)"))),
              9);
    // A refused insert writes nothing and keeps the new record for correction.
    auto rs = openTable(cnn, QStringLiteral("customers"));
    rs->AddNew();
    rs->Fields().Item(QStringLiteral("name"))->setValue(Variant("Anna")); // unique index
    // Anna already exists in the table, so the unique index rejects the insert. The mode stays
    // adEditAdd until CancelUpdate, which drops the new record and brings the count back to 5.
    EXPECT_COM_ERROR(rs->Update(), err::ProviderIntegrity);
    EXPECT_EQ(rs->EditMode(), adEditAdd);
    rs->CancelUpdate();
    EXPECT_EQ(rs->RecordCount(), 5);
}

TEST_F(AdoFixture, DeleteKeepsPositionForTheNextMove)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    // Position 2 is id 2. After it is deleted MoveNext must give id 3: the next record has slid
    // into the gap, and a plain step forward would skip to id 4. MovePrevious from there gives id
    // 1, as id 2 is gone.
    rs->setAbsolutePosition(2);
    rs->Delete();
    rs->MoveNext();
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 3);
    rs->MovePrevious();
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 1);
    EXPECT_EQ(column(rs, QStringLiteral("id")), QStringList({"1", "3", "4", "5"}));

    // A clone standing on or after the deleted record keeps its place, as the painting clone needs.
    rs->setAbsolutePosition(2); // id 3
    auto clone = rs->Clone(adLockReadOnly);
    // The rows are now 1, 3, 4 and 5, with the original on id 3 and the clone on id 4. Deleting id
    // 3 moves id 4 from position 3 to 2, so the clone's position has to shift with it; otherwise
    // its MoveNext would run past id 5.
    clone->setAbsolutePosition(3); // id 4
    rs->Delete();
    clone->MoveNext();
    EXPECT_EQ(CLng(clone->Fields().Item(QStringLiteral("id"))->Value()), 5);
    // The original stands in the gap left by id 3, so its next record is id 4.
    rs->MoveNext();
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 4);
    // The other direction: the clone stands before the deleted record, so its position must not
    // change. Its next record is id 5 because id 4 is gone.
    clone->setAbsolutePosition(1);
    rs->Delete(); // id 4, after the clone's record
    EXPECT_EQ(CLng(clone->Fields().Item(QStringLiteral("id"))->Value()), 1);
    clone->MoveNext();
    EXPECT_EQ(CLng(clone->Fields().Item(QStringLiteral("id"))->Value()), 5);
}

TEST_F(AdoFixture, MovingAwaySavesThePendingEdit)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    rs->Fields().Item(QStringLiteral("city"))->setValue(Variant("Rome"));
    // No Update is called. MoveNext saves the changed city itself before it leaves the record, and
    // the check reads the file to prove it.
    rs->MoveNext();
    EXPECT_EQ(CStr(scalar(path, QStringLiteral("SELECT city FROM customers WHERE id = 1"))),
              QStringLiteral("Rome"));
}

TEST_F(AdoFixture, ReadOnlyCloneAndReadOnlyLock)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("customers"));
    // The lock type belongs to the clone alone: it refuses updates while the recordset it came
    // from still allows them.
    auto clone = rs->Clone(adLockReadOnly);
    EXPECT_FALSE(clone->Supports(adUpdate));
    EXPECT_COM_ERROR(clone->Fields().Item(1)->setValue(Variant("x")), err::FeatureNotAvailable);
    EXPECT_TRUE(rs->Supports(adUpdate));
    auto locked = openTable(cnn, QStringLiteral("customers"), adOpenKeyset, adLockReadOnly);
    EXPECT_FALSE(locked->Supports(adUpdate));
    // A change through the recordset shows in its clone.
    rs->Fields().Item(QStringLiteral("name"))->setValue(Variant("Zed"));
    rs->Update();
    // The clone has a position of its own, so it is first brought to the changed record through
    // the shared bookmark.
    clone->setBookmark(rs->Bookmark());
    EXPECT_EQ(CStr(clone->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Zed"));
}

TEST_F(AdoFixture, FilterSortAndFindOnTheCursor)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    // Filter, Sort and Find must give the same results whether the rows are kept by the client or
    // fetched by key.
    for (int location : {int(adUseServer), int(adUseClient)}) {
        auto rs = std::make_shared<Recordset>();
        rs->setCursorLocation(location);
        rs->Open(Variant("customers"), cnn, adOpenKeyset, adLockOptimistic);
        // Anna and Dora match by city, Cleo and Emil by balance; only Bert meets neither
        // condition, which leaves 4 of 5.
        rs->setFilter(Variant("city = 'Oslo' OR balance > 50"));
        EXPECT_EQ(rs->RecordCount(), 4);
        rs->setSort(QStringLiteral("[balance] DESC"));
        EXPECT_EQ(column(rs, QStringLiteral("name")), QStringList({"Cleo", "Emil", "Anna", "Dora"}));
        rs->setFilter(Variant(int32_t(adFilterNone)));
        // Removing the filter keeps the sort: Bert does not go to the end but appears between Anna
        // and Dora, where his balance puts him.
        EXPECT_EQ(column(rs, QStringLiteral("name")), QStringList({"Cleo", "Emil", "Anna", "Bert", "Dora"}));
        // Without a sort the rows stand in table order again, which the searches below count on.
        rs->setSort(QString());
        rs->MoveFirst();
        // Find tests the current record first and goes on from there; the star stands for any rest
        // of the text. Dora, id 4, is the first match.
        rs->Find(QStringLiteral("name LIKE 'D*'"));
        EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 4);
        // Skipping one record starts the search at id 5, which does not match. A forward search
        // that finds nothing ends at EOF.
        rs->Find(QStringLiteral("name LIKE 'D*'"), 1);
        EXPECT_TRUE(rs->EOF_());
        rs->MoveLast();
        // Backwards from id 5 the first customer in Oslo is id 4. The next search skips that
        // record, starts at id 3 and stops at id 1.
        rs->Find(QStringLiteral("city = 'Oslo'"), 0, adSearchBackward);
        EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 4);
        rs->Find(QStringLiteral("city = 'Oslo'"), 1, adSearchBackward);
        EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("id"))->Value()), 1);
        // The start argument takes a bookmark constant as well as a real bookmark, and the date
        // between number signs is a literal in month, day, year form.
        rs->Find(QStringLiteral("born > #1/1/1999#"), 0, adSearchForward, Variant(int32_t(adBookmarkFirst)));
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("name"))->Value()), QStringLiteral("Dora"));
        // A filter of bookmarks.
        rs->MoveFirst();
        const Variant first = rs->Bookmark();
        rs->MoveLast();
        // An array of bookmarks selects exactly those records, here the first and the last.
        rs->setFilter(Variant(SafeArray::fromList({first, rs->Bookmark()})));
        EXPECT_EQ(rs->RecordCount(), 2);
        // Find takes a single condition; conditions joined with AND are refused, though Filter
        // above accepts a compound one.
        EXPECT_COM_ERROR(rs->Find(QStringLiteral("a = 1 AND b = 2")), err::InvalidArgument);
        EXPECT_COM_ERROR(rs->Find(QStringLiteral("nosuch = 1")), err::ItemNotFound);
        EXPECT_COM_ERROR(rs->setSort(QStringLiteral("nosuch")), err::ItemNotFound);
        // A rejected sort leaves the property as it was instead of storing the bad text.
        EXPECT_EQ(rs->Sort(), QString());
    }
}

TEST_F(AdoFixture, SortKeepsWholeNumbersOneApartInOrder)
{
    // 2^53 and its neighbours: one apart, the same as Doubles.
    const QString path = makeDatabase(QStringLiteral("wide.db"),
                                      {QStringLiteral("CREATE TABLE wide (id INTEGER PRIMARY KEY, v BIGINT)"),
                                       QStringLiteral("INSERT INTO wide VALUES (1, 9007199254740993), "
                                                      "(2, 9007199254740992), (3, 9007199254740995), "
                                                      "(4, 9007199254740994), (5, -9007199254740993), "
                                                      "(6, -9007199254740994)")});
    auto cnn = open(path);
    // The filter id > 0 matches every row except none, so the expected order is the same with and
    // without it. Ids 1 and 2 hold 2^53 + 1 and 2^53, which become equal when turned into Doubles;
    // a sort comparing Doubles could leave 1 before 2 in ascending order.
    const struct
    {
        const char *filter;
        const char *sort;
        QStringList ids;
    } cases[] = {
        {nullptr, "v", {"6", "5", "2", "1", "4", "3"}},
        {nullptr, "v DESC", {"3", "4", "1", "2", "5", "6"}},
        {"id > 0", "v", {"6", "5", "2", "1", "4", "3"}},
        {"id > 0", "v DESC", {"3", "4", "1", "2", "5", "6"}},
    };
    for (int location : {int(adUseServer), int(adUseClient)})
        for (const auto &c : cases) {
            // Names the location, filter and sort in a failure message, since the same checks run
            // eight times.
            SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                             .arg(location)
                             .arg(c.filter ? c.filter : "-", c.sort)
                             .toStdString());
            auto rs = std::make_shared<Recordset>();
            rs->setCursorLocation(location);
            rs->Open(Variant("wide"), cnn, adOpenKeyset, adLockOptimistic);
            if (c.filter)
                rs->setFilter(Variant(c.filter));
            rs->setSort(QString::fromLatin1(c.sort));
            EXPECT_EQ(column(rs, QStringLiteral("id")), c.ids);
        }
    // Rows made here, sorted here alone.
    auto made = std::make_shared<Recordset>();
    // Without a connection there is no database to do the sorting. The fields are declared before
    // Open, and the values are given as text, so the conversion to a big integer must also keep
    // the last digit.
    made->Fields().Append(QStringLiteral("v"), adBigInt, 8);
    made->Open();
    for (const char *v : {"9007199254740993", "9007199254740992", "9007199254740994"}) {
        made->AddNew();
        made->Fields().Item(QStringLiteral("v"))->setValue(Variant(v));
        made->Update();
    }
    made->setSort(QStringLiteral("v"));
    EXPECT_EQ(column(made, QStringLiteral("v")),
              QStringList({"9007199254740992", "9007199254740993", "9007199254740994"}));
}

TEST_F(AdoFixture, ResyncReadsTheDatabaseAgain)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    for (int location : {int(adUseServer), int(adUseClient)}) {
        auto rs = std::make_shared<Recordset>();
        rs->setCursorLocation(location);
        rs->Open(Variant("SELECT * FROM customers ORDER BY id"), cnn, adOpenKeyset, adLockOptimistic);
        ASSERT_TRUE(rs->Supports(adResync));
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("city"))->Value()), QStringLiteral("Oslo"));
        // The change is made through another connection, so the cursor still holds Oslo as its own
        // value. UnderlyingValue asks the database and sees Lima, and Value follows only after
        // Resync.
        open(path)->Execute(QStringLiteral("UPDATE customers SET city = 'Lima' WHERE id = 1"));
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("city"))->UnderlyingValue()), QStringLiteral("Lima"));
        rs->Resync(adAffectCurrent, adResyncAllValues);
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("city"))->Value()), QStringLiteral("Lima"));
        // Puts the city back, because the second location runs on the same file and expects Oslo
        // at the start.
        open(path)->Execute(QStringLiteral("UPDATE customers SET city = 'Oslo' WHERE id = 1"));
    }
}

TEST_F(AdoFixture, EventsArriveInOrder)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    QStringList log;
    // Every handler adds a line to one log, so a single comparison at the end checks which events
    // came, their reasons and their order across all the signals.
    QObject::connect(rs.get(), &Recordset::WillMove, [&](int reason, int *, Recordset *) {
        log << QStringLiteral("WillMove %1").arg(reason);
    });
    QObject::connect(rs.get(), &Recordset::MoveComplete, [&](int reason, Error *, int *, Recordset *) {
        log << QStringLiteral("MoveComplete %1").arg(reason);
    });
    QObject::connect(rs.get(), &Recordset::WillChangeField,
                     [&](int n, const QStringList &f, int *, Recordset *) {
                         log << QStringLiteral("WillChangeField %1").arg(f.join(','));
                     });
    QObject::connect(rs.get(), &Recordset::FieldChangeComplete,
                     [&](int, const QStringList &f, Error *, int *, Recordset *) {
                         log << QStringLiteral("FieldChangeComplete %1").arg(f.join(','));
                     });
    QObject::connect(rs.get(), &Recordset::WillChangeRecord, [&](int reason, int, int *, Recordset *) {
        log << QStringLiteral("WillChangeRecord %1").arg(reason);
    });
    QObject::connect(
        rs.get(), &Recordset::RecordChangeComplete, [&](int reason, int, Error *e, int *, Recordset *) {
            log << QStringLiteral("RecordChangeComplete %1%2").arg(reason).arg(e ? " error" : "");
        });
    QObject::connect(rs.get(), &Recordset::EndOfRecordset,
                     [&](bool *, int *, Recordset *) { log << QStringLiteral("EndOfRecordset"); });
    rs->MoveNext();
    rs->Fields().Item(QStringLiteral("city"))->setValue(Variant("X"));
    rs->Fields().Item(QStringLiteral("name"))->setValue(Variant("Y"));
    rs->Update();
    rs->MoveLast();
    rs->MoveNext();
    // The first field change opens the edit, so the record events with reason 11 are nested
    // between its two field events. The second change belongs to the same edit and raises field
    // events only. Update then gives reason 3, and the last MoveNext runs off the end, adding
    // EndOfRecordset after its MoveComplete.
    EXPECT_EQ(log, QStringList({"WillMove 13", "MoveComplete 13", "WillChangeField city",
                                "WillChangeRecord 11", "RecordChangeComplete 11", "FieldChangeComplete city",
                                "WillChangeField name", "FieldChangeComplete name", "WillChangeRecord 3",
                                "RecordChangeComplete 3", "WillMove 15", "MoveComplete 15", "WillMove 13",
                                "MoveComplete 13", "EndOfRecordset"}));
    // A handler that cancels stops the operation.
    QObject::connect(rs.get(), &Recordset::WillMove,
                     [](int, int *status, Recordset *) { *status = adStatusCancel; });
    // The handler cancels by writing to the status it is handed. The caller learns of it as an
    // error from the move itself.
    EXPECT_COM_ERROR(rs->MoveFirst(), err::OperationCancelled);
}

TEST_F(AdoFixture, MoveEventsReachAReceiverConnectedAfterUnheardMoves)
{
    // Moves nobody listens to skip their events; a receiver of either event connected later hears every
    // move from then on, the other event included.
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("SELECT * FROM customers ORDER BY id"));
    // These three moves happen with no receiver connected and bring the cursor back to record 1.
    rs->MoveNext();
    rs->MoveLast();
    rs->MoveFirst();
    QStringList log;
    QObject::connect(rs.get(), &Recordset::MoveComplete, [&](int reason, Error *, int *, Recordset *r) {
        log << QStringLiteral("MoveComplete %1 at %2").arg(reason).arg(r->AbsolutePosition());
    });
    // The log must hold this move alone: the moves made before the connection are not delivered
    // late.
    rs->MoveNext();
    EXPECT_EQ(log, QStringList({"MoveComplete 13 at 2"}));
    QObject::connect(rs.get(), &Recordset::WillMove, [&](int reason, int *, Recordset *r) {
        log << QStringLiteral("WillMove %1 at %2").arg(reason).arg(r->AbsolutePosition());
    });
    rs->MovePrevious();
    // WillMove arrives while the cursor is still on 2, MoveComplete once it is on 1. The handler
    // connected earlier goes on receiving its event.
    EXPECT_EQ(log, QStringList({"MoveComplete 13 at 2", "WillMove 14 at 2", "MoveComplete 14 at 1"}));
}

TEST_F(AdoFixture, AsyncFetchDeliversProgressAndCompletion)
{
    QStringList rows;
    // Enough rows for the fetch to be still running when Open returns. The values start at 0, so
    // the record at position n holds n - 1.
    for (int i = 0; i < 30000; ++i)
        rows << QStringLiteral("(%1)").arg(i);
    const QString path = makeDatabase(QStringLiteral("big.db"),
                                      {QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, v)"),
                                       QStringLiteral("INSERT INTO big (v) VALUES ") + rows.join(u',')});
    auto cnn = open(path);
    auto rs = std::make_shared<Recordset>();
    int progress = 0, lastMax = 0, completeStatus = 0;
    QObject::connect(rs.get(), &Recordset::FetchProgress, [&](int, int maxProgress, int *, Recordset *) {
        ++progress;
        // The highest progress value may grow while keys arrive, but it must never shrink.
        EXPECT_GE(maxProgress, lastMax);
        lastMax = maxProgress;
    });
    QObject::connect(rs.get(), &Recordset::FetchComplete,
                     [&](Error *, int *status, Recordset *) { completeStatus = *status; });
    rs->setCacheSize(1);
    rs->Open(Variant("big"), cnn, adOpenKeyset, adLockOptimistic, adAsyncFetch);
    // State is a set of flags and may say more than fetching, so the bit is tested with a mask
    // here. At the end plain equality with adStateOpen shows the fetching bit is gone.
    EXPECT_TRUE(rs->State() & adStateFetching);
    EXPECT_LT(rs->RecordCount(), 30000);
    // The first record can be read although the fetch has not finished.
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("v"))->Value()), 0);
    // Zero means the completion handler has not run yet. The test stops here on a timeout, since
    // the checks after it mean nothing for an unfinished fetch.
    ASSERT_TRUE(waitFor([&] { return completeStatus != 0; }));
    EXPECT_EQ(completeStatus, adStatusOK);
    EXPECT_GE(progress, 1);
    EXPECT_EQ(rs->RecordCount(), 30000);
    EXPECT_EQ(rs->State(), adStateOpen);
    // MoveLast during a fetch waits for the keys; Cancel ends the fetch with a status other than OK.
    auto second = std::make_shared<Recordset>();
    // The handler of the second recordset writes to the same variable, so the OK left by the first
    // fetch has to be cleared.
    completeStatus = 0;
    QObject::connect(second.get(), &Recordset::FetchComplete,
                     [&](Error *, int *status, Recordset *) { completeStatus = *status; });
    second->Open(Variant("big"), cnn, adOpenKeyset, adLockOptimistic, adAsyncFetch);
    second->Cancel();
    // There is no waiting here, so FetchComplete must be delivered before Cancel returns. The
    // recordset stays open after the cancel.
    EXPECT_EQ(completeStatus, adStatusCancel);
    EXPECT_EQ(second->State(), adStateOpen);
    // A clone with no filter and no order, as the table control makes for painting, leaves the fetch running.
    auto fourth = openTable(cnn, QStringLiteral("big"), adOpenKeyset, adLockOptimistic, adAsyncFetch);
    auto paint = fourth->Clone(adLockReadOnly);
    // Copying an unset filter and sort must count as no change and must not force the remaining
    // keys to be read first.
    paint->setFilter(fourth->Filter());
    paint->setSort(fourth->Sort());
    EXPECT_TRUE(fourth->State() & adStateFetching);
    // The clone sees the same growing set of rows: it is incomplete now and reaches 30000 together
    // with its original.
    EXPECT_LT(paint->RecordCount(), 30000);
    ASSERT_TRUE(waitFor([&] { return fourth->State() == adStateOpen; }));
    EXPECT_EQ(paint->RecordCount(), 30000);
    auto third = openTable(cnn, QStringLiteral("big"), adOpenKeyset, adLockOptimistic, adAsyncFetch);
    third->MoveLast();
    // MoveLast has to return on the true last record, position 30000 with value 29999, and not on
    // the last one fetched so far.
    EXPECT_EQ(third->AbsolutePosition(), 30000);
    EXPECT_EQ(CLng(third->Fields().Item(QStringLiteral("v"))->Value()), 29999);
}

TEST_F(AdoFixture, FabricatedRecordset)
{
    auto rs = std::make_shared<Recordset>();
    // Fields are added while the recordset is closed, and Open then needs neither a source nor a
    // connection. Names are compared without regard to case, so name collides with Name.
    rs->Fields().Append(QStringLiteral("Name"), adVarWChar, 50);
    rs->Fields().Append(QStringLiteral("Size"), adInteger, 4, adFldIsNullable);
    EXPECT_COM_ERROR(rs->Fields().Append(QStringLiteral("name"), adInteger), err::ObjectInCollection);
    rs->Open();
    EXPECT_TRUE(rs->EOF_());
    for (int i = 0; i < 3; ++i) {
        rs->AddNew();
        rs->Fields().Item(QStringLiteral("Name"))->setValue(Variant(QStringLiteral("n%1").arg(i)));
        // The sizes run 10, 9, 8 against the order of adding, so sorting by Size has to reverse
        // the rows.
        rs->Fields().Item(QStringLiteral("Size"))->setValue(Variant(int32_t(10 - i)));
        rs->Update();
    }
    EXPECT_EQ(rs->RecordCount(), 3);
    rs->setSort(QStringLiteral("Size"));
    EXPECT_EQ(column(rs, QStringLiteral("Name")), QStringList({"n2", "n1", "n0"}));
    // Once the recordset is open its fields are fixed.
    EXPECT_COM_ERROR(rs->Fields().Append(QStringLiteral("Late"), adInteger), err::ObjectOpen);
}

TEST_F(AdoFixture, QuotedNamesAreSafe)
{
    // The table's name is we\"ird; name and the column's is a\"b; inside SQL a quote within a
    // quoted name is written twice. The victim table is there only to show at the end that it
    // still exists.
    const QString path = makeDatabase(
        QStringLiteral("odd.db"),
        {QStringLiteral("CREATE TABLE \"we\"\"ird; name\" (\"a\"\"b\" TEXT, c INTEGER PRIMARY KEY)"),
         QStringLiteral("INSERT INTO \"we\"\"ird; name\" VALUES ('x', 1)"),
         QStringLiteral("CREATE TABLE victim (x)")});
    auto cnn = open(path);
    auto rs = std::make_shared<Recordset>();
    // Callers pass the plain name without SQL quoting. The adCmdTable option marks the text as a
    // table name, so the semicolon in it is not read as the end of a statement.
    rs->Open(Variant("we\"ird; name"), cnn, adOpenKeyset, adLockOptimistic, adCmdTable);
    auto field = rs->Fields().Item(QStringLiteral("a\"b"));
    field->setValue(Variant("'); DROP TABLE victim; --"));
    rs->Update();
    // The text reads back character for character, so it was stored as a value and no part of it
    // was run as SQL.
    EXPECT_EQ(CStr(scalar(path, QStringLiteral("SELECT \"a\"\"b\" FROM \"we\"\"ird; name\""))),
              QStringLiteral("'); DROP TABLE victim; --"));
    EXPECT_EQ(CLng(scalar(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'victim'"))),
              1);
}

TEST_F(AdoFixture, RequeryCloseAndReopen)
{
    const QString path = makeFixture();
    auto cnn = open(path);
    auto rs = std::make_shared<Recordset>();
    EXPECT_EQ(rs->State(), adStateClosed);
    // A closed recordset refuses to move, and opening one with a source but no connection gives a
    // different error.
    EXPECT_COM_ERROR(rs->MoveFirst(), err::ObjectClosed);
    EXPECT_COM_ERROR(rs->Open(Variant("tags")), err::InvalidConnection);
    // The same settings can be given as properties before an Open without arguments. While the
    // recordset is open, changing the source or opening it again is refused.
    rs->setSource(QStringLiteral("SELECT * FROM tags ORDER BY tag"));
    rs->setActiveConnection(cnn);
    rs->setCursorType(adOpenKeyset);
    rs->setLockType(adLockOptimistic);
    rs->Open();
    EXPECT_EQ(rs->Source(), QStringLiteral("SELECT * FROM tags ORDER BY tag"));
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_COM_ERROR(rs->Open(Variant("tags")), err::ObjectOpen);
    EXPECT_COM_ERROR(rs->setSource(QStringLiteral("x")), err::ObjectOpen);
    open(path)->Execute(QStringLiteral("INSERT INTO tags VALUES ('c', 'Gamma')"));
    // Runs the stored source again and so picks up the row added by the other connection: 2
    // becomes 3. The cursor type chosen earlier is kept.
    rs->Requery();
    EXPECT_EQ(rs->RecordCount(), 3);
    EXPECT_EQ(rs->CursorType(), adOpenKeyset);
    auto clone = rs->Clone();
    rs->Close();
    EXPECT_EQ(rs->State(), adStateClosed);
    // A clone lives on after its original is closed.
    clone->MoveLast();
    EXPECT_EQ(CStr(clone->Fields().Item(QStringLiteral("label"))->Value()), QStringLiteral("Gamma"));
    // A clone can read and move, but it may not run the query again.
    EXPECT_COM_ERROR(clone->Requery(), err::NotAllowedInContext);
}

TEST_F(AdoFixture, ClosingTheConnectionUnderAnOpenRecordset)
{
    QStringList rows;
    // Many more rows than have been read when the connection closes, so that the last one still
    // has to come from the database.
    for (int i = 0; i < 3000; ++i)
        rows << QStringLiteral("(%1)").arg(i);
    const QString path = makeDatabase(QStringLiteral("many.db"),
                                      {QStringLiteral("CREATE TABLE many (id INTEGER PRIMARY KEY, v)"),
                                       QStringLiteral("INSERT INTO many (v) VALUES ") + rows.join(u',')});
    auto cnn = open(path);
    auto rs = openTable(cnn, QStringLiteral("many"));
    // Reading a value of the first record brings that row into memory before the connection is
    // closed; the last two lines of the test depend on it.
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("v"))->Value()), 0);
    cnn->Close();
    // Rows not read yet cannot be read any more, but nothing breaks.
    rs->MoveLast();
    // MoveLast itself works, because moving needs no row data. Reading or assigning a value does,
    // and both report the closed connection as an error.
    EXPECT_COM_ERROR(rs->Fields().Item(QStringLiteral("v"))->Value(), err::ObjectClosed);
    EXPECT_COM_ERROR(rs->Fields().Item(QStringLiteral("v"))->setValue(Variant(int32_t(1))),
                     err::ObjectClosed);
    rs->MoveFirst();
    // The row read before the connection closed is still held and gives its value.
    EXPECT_EQ(CLng(rs->Fields().Item(QStringLiteral("v"))->Value()), 0);
}
