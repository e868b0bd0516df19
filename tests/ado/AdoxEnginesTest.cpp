// The ADOX catalog on every engine as the table designer uses it: what it refuses leaves the table and
// its rows as they were, a table outlives the catalog object it came from, and unique constraints are
// listed among the keys.
#include "Catalog.h"
#include "ComError.h"
#include "Conversions.h"
#include "LongOperation.h"
#include "TestEngines.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace ado;

namespace {

// Gives every test the same small schema on the engine under test: dz_keys with a primary key, a
// unique code and a plain index, a view that reads it and a child table that refers to it. The
// tests change tables through the catalog and compare the rows from before and after. dz_two and
// dz_big belong to single tests and are only cleared away here.
class AdoxEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_cnn = connect();
        // The view goes first because it reads dz_keys, and the list below names dz_child before
        // dz_keys because its foreign key would stop the parent from being dropped. On a fresh
        // database each of these drops fails, which is expected.
        goPastAndClear("a view left by an earlier run, or none",
                       [&] { run(m_cnn, QStringLiteral("DROP VIEW dz_v")); });
        for (const char *t : {"dz_two", "dz_child", "dz_keys", "dz_big"})
            goPastAndClear("a table left by an earlier run, or none",
                           [&] { run(m_cnn, QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t))); });
        // One arg call fills both %1 markers, so code and note get the same text type, the one
        // this engine uses.
        run(m_cnn, QStringLiteral("CREATE TABLE dz_keys (id INTEGER NOT NULL PRIMARY KEY, code %1, note %1, "
                                  "qty INTEGER DEFAULT 5, CONSTRAINT uk_code UNIQUE (code))")
                       .arg(QString::fromLatin1(GetParam().textType)));
        run(m_cnn, QStringLiteral("CREATE INDEX ix_note ON dz_keys (note)"));
        run(m_cnn, QStringLiteral("CREATE VIEW dz_v AS SELECT id, code FROM dz_keys"));
        // The values are picked for the retype tests: '007' would lose its zeros as a number, 'b'
        // is no number at all, and the Null in note stands in the way of NOT NULL. The explicit
        // Null in qty must not turn into the default 5.
        run(m_cnn, QStringLiteral("INSERT INTO dz_keys (id, code, note, qty) VALUES (1, '007', 'x', 1), "
                                  "(2, 'b', NULL, NULL)"));
        run(m_cnn, QStringLiteral("CREATE TABLE dz_child (id INTEGER NOT NULL PRIMARY KEY, k INTEGER, "
                                  "FOREIGN KEY (k) REFERENCES dz_keys (id) ON DELETE CASCADE)"));
        // Each parent row has one child, so a cascade set off by replacing dz_keys would show as a
        // lower count in dz_child.
        run(m_cnn, QStringLiteral("INSERT INTO dz_child (id, k) VALUES (1, 1), (2, 2)"));
    }
    // Each call makes a new Catalog on the shared connection, so a check after a change does not
    // lean on the collections of the catalog object that made the change.
    std::shared_ptr<adox::Catalog> catalog()
    {
        auto cat = std::make_shared<adox::Catalog>();
        cat->setActiveConnection(m_cnn);
        return cat;
    }
    // The table's rows and its column names, to compare before and after a refused change.
    QString state()
    {
        // Yields entries such as "id:<type number>" for the columns, followed by the values of
        // each row in id order, all joined with '|'. Indexes, keys and nullability are not part of
        // it, so a test that cares about those has to check them itself.
        auto cat = catalog();
        QStringList out;
        for (const auto &c : cat->Tables().Item(QStringLiteral("dz_keys"))->Columns())
            out << c->Name() + ':' + QString::number(int(c->Type()));
        auto rs = m_cnn->Execute(QStringLiteral("SELECT * FROM dz_keys ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            for (int i = 0; i < rs->Fields().Count(); ++i)
                out << rs->Fields().Item(i)->Value().debugText();
        rs->Close();
        return out.join('|');
    }
};

} // namespace

TEST_P(AdoxEngines, TwoPrimaryKeysAreRefusedAndNothingIsMade)
{
    auto cat = catalog();
    auto table = std::make_shared<adox::Table>();
    table->setName(QStringLiteral("dz_two"));
    // Each column brings its own index marked as primary. Neither index is wrong alone; the
    // conflict exists only in the finished table, so it is the Append to the catalog that has to
    // notice it.
    for (const char *name : {"a", "b"}) {
        auto column = std::make_shared<adox::Column>();
        column->setName(QString::fromLatin1(name));
        column->setType(adInteger);
        table->Columns().Append(column);
        auto index = std::make_shared<adox::Index>();
        index->setName(QStringLiteral("PK_dz_two_") + QString::fromLatin1(name));
        index->setPrimaryKey(true);
        index->Columns().Append(QString::fromLatin1(name));
        table->Indexes().Append(index);
    }
    EXPECT_EQ(errorOf([&] { cat->Tables().Append(table); }), err::FeatureNotAvailable);
    // A new catalog does the lookup, so a table that was created before the refusal would be found
    // here.
    EXPECT_EQ(errorOf([&] { catalog()->Tables().Item(QStringLiteral("dz_two")); }), err::ItemNotFound);
}

TEST_P(AdoxEngines, UniqueConstraintsAreKeys)
{
    auto table = catalog()->Tables().Item(QStringLiteral("dz_keys"));
    std::map<QString, int> keys;
    // Constraint names differ between engines, so a key on one column is filed under that column's
    // name; only keys on several columns go under their own name.
    for (const auto &k : table->Keys())
        keys[k->Columns().Count() == 1 ? k->Columns().Item(0)->Name() : k->Name()] = k->Type();
    // operator[] adds a missing column with the value 0, so an unlisted key shows up as a wrong
    // type. The check on note uses count() because that adds nothing.
    EXPECT_EQ(keys[QStringLiteral("id")], adox::adKeyPrimary);
    EXPECT_EQ(keys[QStringLiteral("code")], adox::adKeyUnique);
    EXPECT_EQ(keys.count(QStringLiteral("note")), 0u) << "a plain index is no key";
}

TEST_P(AdoxEngines, ATableOutlivesItsCatalogObject)
{
    std::shared_ptr<adox::Table> table;
    {
        // The catalog object dies at the end of this block, and the test goes on with the table
        // alone. The table must therefore reach the connection without going through its catalog.
        auto cat = catalog();
        table = cat->Tables().Item(QStringLiteral("dz_keys"));
    }
    auto index = std::make_shared<adox::Index>();
    index->setName(QStringLiteral("ix_code_note"));
    index->Columns().Append(QStringLiteral("code"));
    index->Columns().Append(QStringLiteral("note"));
    // Both calls have to run a statement on the database, so they would fail if the table had lost
    // its connection. Deleting the index again also proves that the first call really made it.
    EXPECT_EQ(errorOf([&] { table->Indexes().Append(index); }), 0);
    EXPECT_EQ(errorOf([&] { table->Indexes().Delete(QStringLiteral("ix_code_note")); }), 0);
}

TEST_P(AdoxEngines, RefusedChangesLeaveStructureAndRows)
{
    const QString before = state();
    auto table = catalog()->Tables().Item(QStringLiteral("dz_keys"));
    auto code = table->Columns().Item(QStringLiteral("code"));
    // The changes share one table object and run in order, so a refused one must not spoil the
    // object for those after it. The lambdas hold table and code by reference, which is fine as
    // both live to the end of the test.
    const struct
    {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"retype a stored column", [&] { code->setType(adInteger); }},
        {"resize a stored column", [&] { code->setDefinedSize(3); }},
        {"nullability of a stored column",
         [&] { code->Properties().Item(QStringLiteral("Nullable")).setValue(false); }},
        {"add a primary key",
         [&] {
             // dz_keys already has its primary key on id, so a second one is refused whatever the
             // column holds.
             auto pk = std::make_shared<adox::Index>();
             pk->setName(QStringLiteral("pk2"));
             pk->setPrimaryKey(true);
             pk->Columns().Append(QStringLiteral("note"));
             table->Indexes().Append(pk);
         }},
        {"add a numbered column",
         [&] {
             // The existing primary key is what rules this out on SQLite. A table without one is
             // built anew instead, as ANumberedColumnJoinsASqliteTableWithoutKey shows.
             auto c = std::make_shared<adox::Column>();
             c->setName(QStringLiteral("n"));
             c->setType(adInteger);
             c->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
             table->Columns().Append(c);
         }},
    };
    // The state is compared after each change and not once at the end, so a change that slips
    // through is reported under its own description.
    for (const auto &c : cases) {
        EXPECT_EQ(errorOf(c.change), err::FeatureNotAvailable) << c.what;
        EXPECT_EQ(state(), before) << c.what;
    }
    // SQLite builds the table anew without the key instead (RemovingAUniqueKeyOfSqlite).
    if (!table->rebuildsForKeys()) {
        // The return right after Delete matters: the loop must not go on over a collection that
        // has just been changed. If no unique key is listed, the lambda ends without an error and
        // the check for FeatureNotAvailable fails too.
        const auto removeUnique = [&] {
            for (const auto &k : table->Keys())
                if (k->Type() == adox::adKeyUnique) {
                    table->Keys().Delete(k->Name());
                    return;
                }
            ADD_FAILURE() << "no unique key listed";
        };
        EXPECT_EQ(errorOf(removeUnique), err::FeatureNotAvailable);
        EXPECT_EQ(state(), before);
    }
    // SQLite cannot drop a column an index uses: the catalog says so itself.
    if (QString::fromLatin1(GetParam().name).startsWith(QLatin1String("SQLite"))) {
        // ix_note is the index that uses this column.
        EXPECT_EQ(errorOf([&] { table->Columns().Delete(QStringLiteral("note")); }),
                  err::FeatureNotAvailable);
        EXPECT_EQ(state(), before);
    }
}

TEST_P(AdoxEngines, ChangeColumnKeepsRowsAndWhatItDoesNotName)
{
    const QString engine = QString::fromLatin1(GetParam().name);
    auto table = catalog()->Tables().Item(QStringLiteral("dz_keys"));
    const QString before = state();
    // Refused changes: the whole change or nothing.
    const struct
    {
        const char *what;
        QString name, newName, type;
        bool nullable;
    } refused[] = {
        {"NOT NULL over a stored Null", "note", "note", "", false},
        // SQLite would store "007" as 7; PostgreSQL cannot read "b" as a number.
        {"a value the new type cannot take", "code", "code", "INTEGER", true},
        // The rename is part of the change, refused with it (outside any transaction of the caller's).
        {"a rename with a retype the values cannot take", "code", "label", "INTEGER", true},
    };
    // Any error will do here, because which code comes back depends on whether the catalog or the
    // engine refuses. What counts is that the state is the same after each attempt.
    for (const auto &c : refused) {
        EXPECT_NE(errorOf([&] { table->ChangeColumn(c.name, c.newName, c.type, c.nullable); }), 0) << c.what;
        EXPECT_EQ(state(), before) << c.what;
    }
    if (engine == QLatin1String("PostgreSQL")) {
        // PostgreSQL does not retype a column a view reads: the change is refused whole.
        EXPECT_NE(errorOf([&] { table->ChangeColumn("code", "label", "VARCHAR(80)", false); }), 0);
        EXPECT_EQ(state(), before);
        run(m_cnn, QStringLiteral("DROP VIEW dz_v"));
        // The view keeps the name dz_v, since the count further down reads it on every engine.
        run(m_cnn, QStringLiteral("CREATE VIEW dz_v AS SELECT id FROM dz_keys"));
    }
    if (engine.startsWith(QLatin1String("MariaDB"))) {
        // MariaDB does not carry a rename into the views that read the column: this view reads the key only.
        run(m_cnn, QStringLiteral("DROP VIEW dz_v"));
        run(m_cnn, QStringLiteral("CREATE VIEW dz_v AS SELECT id FROM dz_keys"));
    }
    // With SQLite's foreign keys on, dropping the old table would delete the rows that refer to it.
    if (engine.startsWith(QLatin1String("SQLite")))
        run(m_cnn, QStringLiteral("PRAGMA foreign_keys = ON"));
    // Rename and widen, not nullable: the rows, the default, the index, the unique key and the view stay.
    try {
        // This change can succeed because the stored codes, '007' and 'b', are not Null and fit
        // into 80 characters. It names the column, its type and its nullability; everything else
        // about the table has to come through by itself.
        table->ChangeColumn("code", "label", "VARCHAR(80)", false);
    } catch (const ComError &e) {
        FAIL() << e.description().toStdString();
    }
    // Only the column's name may differ. The type number behind the colon has to stay, so the
    // wider text must still be reported as the same ADO type.
    EXPECT_EQ(state(), QString(before).replace(QLatin1String("code:"), QLatin1String("label:")));
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT label FROM dz_keys WHERE id = 1"))), "007");
    run(m_cnn, QStringLiteral("INSERT INTO dz_keys (id, label) VALUES (3, 'c')"));
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT qty FROM dz_keys WHERE id = 3"))), 5) << "the default stays";
    // 'c' is already the label of row 3, inserted above, so only the unique key can refuse row 4.
    EXPECT_NE(errorOf([&] { run(m_cnn, QStringLiteral("INSERT INTO dz_keys (id, label) VALUES (4, 'c')")); }),
              0)
        << "the unique key stays";
    EXPECT_NE(
        errorOf([&] { run(m_cnn, QStringLiteral("INSERT INTO dz_keys (id, label) VALUES (5, NULL)")); }), 0)
        << "the column is NOT NULL now";
    // Rows 1 and 2 from SetUp plus row 3 make three; the inserts of 4 and 5 were refused.
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM dz_v"))), 3) << "the view stays";
    EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM dz_child"))), 2)
        << "replacing the table ran no delete action on the rows that refer to it";
    QStringList indexes;
    // The table is held in a variable for the loop. A temporary shared_ptr inside the range
    // expression can be gone before the first pass, and the index collection with it.
    const auto changed = catalog()->Tables().Item(QStringLiteral("dz_keys"));
    for (const auto &i : changed->Indexes())
        indexes << i->Name();
    EXPECT_TRUE(indexes.contains(QStringLiteral("ix_note"))) << indexes.join(',').toStdString();
    auto label = catalog()->Tables().Item(QStringLiteral("dz_keys"))->Columns().Item(QStringLiteral("label"));
    EXPECT_FALSE(label->nullable());
    EXPECT_EQ(label->DefinedSize(), 80);
}

// A UNIQUE written in a SQLite table's definition has an index of the engine's own, which no statement
// drops: the table is built anew without the clause, whether the key or its index is removed.
TEST_P(AdoxEngines, RemovingAUniqueKeyOfSqlite)
{
    if (!QString::fromLatin1(GetParam().name).startsWith(QLatin1String("SQLite")))
        GTEST_SKIP() << "the other engines drop the constraint by statement";
    // The definition holds the three shapes a UNIQUE clause can take: inline with a name and a
    // conflict clause, inline without a name, and a table constraint on two columns. Column b is
    // in two of them, so removing one must leave the other alone.
    run(m_cnn, QStringLiteral("CREATE TABLE dz_two (id INTEGER PRIMARY KEY, a TEXT CONSTRAINT ua UNIQUE ON "
                              "CONFLICT ABORT DEFAULT 'x', b TEXT UNIQUE, c TEXT, UNIQUE (b, c))"));
    run(m_cnn, QStringLiteral("CREATE INDEX ix_c ON dz_two (c)"));
    // The rows mix what a careless copy could alter: a Null, a blob, an empty string and a number
    // in a TEXT column, which SQLite stores as the text '3.5'.
    run(m_cnn,
        QStringLiteral("INSERT INTO dz_two (id, a, b, c) VALUES (1, 'p', 'q', 'r'), (2, NULL, X'00ff', "
                       "NULL), (3, 'x', 3.5, '')"));
    // typeof() is read next to each value, so a blob that came back as text would show. The limit
    // id < 10 leaves out the rows 11 to 13 that the cases insert, so one saved result serves for
    // all of them.
    const auto rows = [&] {
        QStringList out;
        auto rs =
            m_cnn->Execute(QStringLiteral("SELECT id, a, typeof(a), b, typeof(b), c, typeof(c) FROM dz_two "
                                          "WHERE id < 10 ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            for (int i = 0; i < rs->Fields().Count(); ++i)
                out << rs->Fields().Item(i)->Value().debugText();
        rs->Close();
        return out.join('|');
    };
    const QString before = rows();
    // Looks the key up afresh each time, because the table is replaced between the cases. The
    // column count keeps the key on (b, c) from being taken for one on b alone; nullptr means that
    // no such key is left.
    const auto uniqueOn = [&](const QString &column) -> std::shared_ptr<adox::Key> {
        const auto table = catalog()->Tables().Item(QStringLiteral("dz_two"));
        for (const auto &k : table->Keys())
            if (k->Type() == adox::adKeyUnique && k->Columns().Count() == 1 &&
                k->Columns().Item(0)->Name() == column)
                return k;
        return nullptr;
    };
    // The order of the cases matters. The insert of case two leaves a at its default 'x', which
    // row 3 already holds, so it is accepted only once case one has removed the key on a. Likewise
    // 'q' in case three passes only after the key on b is gone.
    const struct
    {
        const char *what;
        std::function<void()> remove;
        QString duplicate; // an insert the removed key refused before
    } cases[] = {
        {"the key of a named inline clause, through Keys",
         [&] {
             auto table = catalog()->Tables().Item(QStringLiteral("dz_two"));
             auto key = uniqueOn(QStringLiteral("a"));
             // ASSERT_TRUE leaves only this lambda, not the test; the loop below then goes on and
             // reports the duplicate that is still refused.
             ASSERT_TRUE(key);
             table->Keys().Delete(key->Name());
         },
         QStringLiteral("INSERT INTO dz_two (id, a) VALUES (11, 'p')")},
        {"the engine's index of an inline clause, through Indexes",
         [&] {
             auto table = catalog()->Tables().Item(QStringLiteral("dz_two"));
             QString name;
             // SQLite makes up the name of such an index, so it is found by what it covers.
             for (const auto &i : table->Indexes())
                 if (i->Unique() && i->Columns().Count() == 1 && i->Columns().Item(0)->Name() == "b")
                     name = i->Name();
             ASSERT_FALSE(name.isEmpty());
             table->Indexes().Delete(name);
         },
         QStringLiteral("INSERT INTO dz_two (id, b) VALUES (12, 'q')")},
        {"a table constraint on two columns",
         [&] {
             auto table = catalog()->Tables().Item(QStringLiteral("dz_two"));
             for (const auto &k : table->Keys())
                 if (k->Type() == adox::adKeyUnique && k->Columns().Count() == 2) {
                     table->Keys().Delete(k->Name());
                     return;
                 }
             ADD_FAILURE() << "no two-column key listed";
         },
         QStringLiteral("INSERT INTO dz_two (id, b, c) VALUES (13, 'q', 'r')")},
    };
    for (const auto &c : cases) {
        // The insert has to fail first, or its success afterwards would prove nothing about the
        // removal. In case three it is the pair ('q', 'r') of row 1 that refuses it; row 12 holds
        // ('q', NULL), and SQLite treats Nulls in a unique key as distinct.
        EXPECT_NE(errorOf([&] { run(m_cnn, c.duplicate); }), 0) << c.what << ": refused before";
        try {
            c.remove();
        } catch (const ComError &e) {
            ADD_FAILURE() << c.what << ": " << e.description().toStdString();
        }
        EXPECT_EQ(rows(), before) << c.what;
        EXPECT_EQ(errorOf([&] { run(m_cnn, c.duplicate); }), 0) << c.what << ": taken after";
    }
    // What the removals did not name stays: the default, the other index.
    run(m_cnn, QStringLiteral("INSERT INTO dz_two (id) VALUES (20)"));
    // The default stood in the same column definition as the removed clause, so this shows that
    // only the clause was cut out.
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT a FROM dz_two WHERE id = 20"))), "x");
    QStringList indexes;
    const auto rebuilt = catalog()->Tables().Item(QStringLiteral("dz_two"));
    for (const auto &i : rebuilt->Indexes())
        indexes << i->Name();
    EXPECT_TRUE(indexes.contains(QStringLiteral("ix_c"))) << indexes.join(',').toStdString();
    EXPECT_FALSE(uniqueOn(QStringLiteral("a")));
    // A key the definition does not hold is an error, and the table stays.
    adox::Key missing;
    // The description asks for a unique key on c alone. Column c was only ever part of the
    // two-column constraint, and a match on part of a key must not count.
    missing.setType(adox::adKeyUnique);
    missing.Columns().Append(QStringLiteral("c"));
    // Taken again here because the insert of row 20 came after the first snapshot; the filter on
    // id hides it, but the comparison should not depend on that.
    const QString after = rows();
    EXPECT_EQ(
        errorOf([&] { catalog()->Tables().Item(QStringLiteral("dz_two"))->RebuildKey(missing, false); }),
        err::ItemNotFound);
    EXPECT_EQ(rows(), after);
}

// SQLite stores what a column's type makes of a value: a retype goes through where every stored value
// stays the same value (5 written as 5.0 or "5" is the same), and is refused whole where one would not.
TEST_P(AdoxEngines, ASqliteRetypeKeepsEveryValueOrNothing)
{
    if (!QString::fromLatin1(GetParam().name).startsWith(QLatin1String("SQLite")))
        GTEST_SKIP() << "the other engines convert or refuse each value themselves";
    // A case is refused where the new type would alter the literal: '007' becomes 7 as INTEGER, '
    // 12' becomes 12 as NUMERIC, and 9007199254740993, which is 2^53 + 1, becomes 9007199254740992
    // as REAL. 'abc' passes as INTEGER because SQLite keeps text that is no number, and BLOB
    // converts nothing.
    const struct
    {
        const char *type;
        const char *value; // SQL literal
        bool refused;
    } cases[] = {
        {"TEXT", "5", false},
        {"VARCHAR(20)", "5.5", false},
        {"REAL", "5", false},
        {"INTEGER", "'abc'", false},
        {"INTEGER", "'007'", true},
        {"NUMERIC", "' 12'", true},
        {"REAL", "9007199254740993", true},
        {"INTEGER", "9007199254740993", false},
        {"BLOB", "'007'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value);
        goPastAndClear("a table left by an earlier run, or none",
                       [&] { run(m_cnn, QStringLiteral("DROP TABLE dz_two")); });
        // Column v has no declared type, so SQLite stores each literal exactly as written, number
        // or text. The second row, 'x', must survive every one of the types.
        run(m_cnn, QStringLiteral("CREATE TABLE dz_two (id INTEGER PRIMARY KEY, v)"));
        run(m_cnn, QStringLiteral("INSERT INTO dz_two (id, v) VALUES (1, %1), (2, 'x')")
                       .arg(QString::fromLatin1(c.value)));
        // quote() writes text with quotation marks and numbers without, so 7 and '7' differ in
        // this string.
        const QString before = CStr(scalar(QStringLiteral("SELECT group_concat(quote(v)) FROM dz_two")));
        auto table = catalog()->Tables().Item(QStringLiteral("dz_two"));
        const int error = errorOf([&] { table->ChangeColumn("v", "v", QString::fromLatin1(c.type), true); });
        EXPECT_EQ(error != 0, c.refused) << error;
        // The column started without a type, so an empty answer means the old definition is still
        // in place, and a filled one that the change was made.
        const QString declared =
            CStr(scalar(QStringLiteral("SELECT type FROM pragma_table_info('dz_two') WHERE name = 'v'")));
        EXPECT_EQ(declared.isEmpty(), c.refused) << declared.toStdString();
        // The values are compared only after a refusal, since an accepted change may alter how
        // they are written: 5 reads 5.0 as REAL and '5' as TEXT.
        if (c.refused) {
            EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT group_concat(quote(v)) FROM dz_two"))), before);
        }
    }
}

// SQLite numbers only an INTEGER PRIMARY KEY: a numbered column added to a table without a key makes
// the table anew with it, the stored rows numbered by their row ids and new rows by the engine.
TEST_P(AdoxEngines, ANumberedColumnJoinsASqliteTableWithoutKey)
{
    if (!QString::fromLatin1(GetParam().name).startsWith(QLatin1String("SQLite")))
        GTEST_SKIP() << "the other engines refuse it (RefusedChangesLeaveStructureAndRows)";
    // The table has a unique key but no primary key, and it is the primary key that decides
    // whether a numbered column can join.
    run(m_cnn, QStringLiteral("CREATE TABLE dz_two (a TEXT NOT NULL DEFAULT 'x', b REAL, UNIQUE (a))"));
    run(m_cnn, QStringLiteral("INSERT INTO dz_two (a, b) VALUES ('p', 1.5), ('q', NULL), ('r', 3)"));
    // Leaves a gap at row id 2. Numbering by row id then gives 1 and 3, while counting the rows
    // afresh would give 1 and 2.
    run(m_cnn, QStringLiteral("DELETE FROM dz_two WHERE a = 'q'"));
    auto table = catalog()->Tables().Item(QStringLiteral("dz_two"));
    auto n = std::make_shared<adox::Column>();
    n->setName(QStringLiteral("n"));
    n->setType(adInteger);
    n->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
    try {
        table->Columns().Append(n);
    } catch (const ComError &e) {
        FAIL() << e.description().toStdString();
    }
    run(m_cnn, QStringLiteral("INSERT INTO dz_two (b) VALUES (4)"));
    // Rows p and r keep 1 and 3, and the new row gets 4, one above the highest. It named only b,
    // so a is the default 'x'; the REAL column turns 3 and 4 into 3.0 and 4.0.
    EXPECT_EQ(
        CStr(scalar(QStringLiteral("SELECT group_concat(n || ':' || a || ':' || ifnull(b, '-'), ' ') FROM "
                                   "(SELECT * FROM dz_two ORDER BY n)"))),
        "1:p:1.5 3:r:3.0 4:x:4.0");
    EXPECT_NE(errorOf([&] { run(m_cnn, QStringLiteral("INSERT INTO dz_two (a) VALUES ('p')")); }), 0)
        << "the unique key stays";
    const auto changed = catalog()->Tables().Item(QStringLiteral("dz_two"));
    // A second one: the table has its key now.
    auto m = std::make_shared<adox::Column>();
    m->setName(QStringLiteral("m"));
    m->setType(adInteger);
    m->Properties().Item(QStringLiteral("Autoincrement")).setValue(true);
    EXPECT_EQ(errorOf([&] { changed->Columns().Append(m); }), err::FeatureNotAvailable);
}

// Building a large SQLite table anew copies and indexes every row: the event loop keeps turning, and
// what reaches the connection meanwhile waits for the statement in progress instead of running inside it.
TEST_P(AdoxEngines, ARebuildLetsTheEventLoopTurn)
{
    // The name is compared whole, unlike in the tests above, so an engine whose name merely begins
    // with SQLite is skipped as well.
    if (QString::fromLatin1(GetParam().name) != QLatin1String("SQLite"))
        GTEST_SKIP() << "statements run aside on the SQLite provider";
    run(m_cnn, QStringLiteral("CREATE TABLE dz_big (id INTEGER PRIMARY KEY, n INTEGER, t TEXT)"));
    // The recursive query makes 200000 rows inside one statement, each text 12 characters long,
    // such as 'row 00000001'.
    run(m_cnn,
        QStringLiteral("INSERT INTO dz_big WITH RECURSIVE s(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM s "
                       "WHERE v < 200000) SELECT v, v * 7, printf('row %08d', v) FROM s"));
    run(m_cnn, QStringLiteral("CREATE INDEX ix_big_t ON dz_big (t)"));
    // Condenses the table into one string that changes if rows are lost or altered in number or
    // length: 200000:140000700000:2400000 for the rows above.
    const auto digest = [&] {
        return CStr(
            scalar(QStringLiteral("SELECT count(*) || ':' || sum(n) || ':' || sum(length(t)) FROM dz_big")));
    };
    const QString before = digest();
    // The waiting time is shared by the whole program, so the destructor puts it back to 50 even
    // when FAIL leaves the test early.
    struct Quiet
    {
        Quiet() { LongOperation::quietMilliseconds = 0; }
        ~Quiet() { LongOperation::quietMilliseconds = 50; }
    } quiet;
    int turns = 0;
    QString readMeanwhile;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // The counter goes up before the query runs. While that query waits, the timer may fire
        // again, and the later turns must not start it a second time.
        if (turns++ == 0)
            readMeanwhile = CStr(
                m_cnn->Execute(QStringLiteral("SELECT count(*) FROM dz_keys"))->Fields().Item(0)->Value());
    });
    // The test never turns the event loop itself, so a tick can come only from inside the calls
    // made before stop().
    tick.start();
    auto table = catalog()->Tables().Item(QStringLiteral("dz_big"));
    try {
        table->ChangeColumn(QStringLiteral("t"), QStringLiteral("label"), QStringLiteral("VARCHAR(100)"),
                            false);
    } catch (const ComError &e) {
        FAIL() << e.description().toStdString();
    }
    tick.stop();
    EXPECT_GT(turns, 0) << "the event loop turned during the rebuild";
    // dz_keys has two rows. An empty string here would mean that the query never ran.
    EXPECT_EQ(readMeanwhile, "2");
    EXPECT_EQ(CStr(scalar(QStringLiteral(
                  "SELECT count(*) || ':' || sum(n) || ':' || sum(length(label)) FROM dz_big"))),
              before);
    QStringList indexes;
    const auto rebuilt = catalog()->Tables().Item(QStringLiteral("dz_big"));
    for (const auto &i : rebuilt->Indexes())
        indexes << i->Name();
    EXPECT_TRUE(indexes.contains(QStringLiteral("ix_big_t")));
}

// The engine's name becomes part of the test name, and GoogleTest accepts only unique names of
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Engines, AdoxEngines, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
