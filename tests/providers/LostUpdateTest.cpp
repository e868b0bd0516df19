// Optimistic updates and deletes against another user's change that the column's collation cannot
// see: a case-blind, accent-blind or blank-blind comparison must not let a second save overwrite the
// first, and a row changed since it was read is not deleted. A row nobody changed is updated and
// deleted whatever the types of its columns.

#include "TestEngines.h"

#include "Conversions.h"
#include "ProviderError.h"

using namespace ado;

namespace {

// One change by another user that a loose comparison takes for no change.
struct LooseChange
{
    const char *engine;
    const char *columnType; // the column's type with the collation that hides the change
    const char *before;
    const char *after;
};

// PostgreSQL's case- and accent-blind collations are made by the test (see below).
const LooseChange looseChanges[] = {
    {"SQLite", "TEXT COLLATE NOCASE", "abc", "ABC"},
    {"SQLite", "TEXT COLLATE RTRIM", "abc", "abc "},
    {"SQLite_ODBC", "TEXT COLLATE NOCASE", "abc", "ABC"},
    {"PostgreSQL", "TEXT COLLATE lu_case_blind", "abc", "ABC"},
    {"PostgreSQL", "TEXT COLLATE lu_accent_blind", "cafe", "caf\xc3\xa9"},
    {"PostgreSQL", "VARCHAR(20) COLLATE lu_case_blind", "abc", "aBc"},
    {"MariaDB_ODBC", "VARCHAR(20)", "abc", "ABC"},
    {"MariaDB_ODBC", "VARCHAR(20)", "cafe", "caf\xc3\xa9"},
    {"MariaDB_ODBC", "VARCHAR(20)", "abc", "abc "},
    {"MariaDB_ODBC", "TEXT", "abc", "ABC"},
    {"MariaDB_ODBC", "CHAR(5)", "abc", "ABC"},
};

class LostUpdate : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (QLatin1String(GetParam().name) == QLatin1String("PostgreSQL")) {
            run(m_cnn,
                QStringLiteral("CREATE COLLATION IF NOT EXISTS lu_case_blind (provider = icu, locale = "
                               "'und-u-ks-level2', deterministic = false)"));
            run(m_cnn,
                QStringLiteral("CREATE COLLATION IF NOT EXISTS lu_accent_blind (provider = icu, locale = "
                               "'und-u-ks-level1', deterministic = false)"));
        }
    }

    void makeTable(const QString &columns, const QStringList &rows)
    {
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS lu"));
        run(m_cnn, QStringLiteral("CREATE TABLE lu (id INT PRIMARY KEY, %1)").arg(columns));
        for (const QString &r : rows)
            run(m_cnn, QStringLiteral("INSERT INTO lu VALUES (%1)").arg(r));
    }

    void byOtherUser(const QString &sql)
    {
        auto other = connect();
        other->Execute(sql);
        other->Close();
    }

    // The stored text, told apart from any text a collation finds equal to it.
    QString storedText(const char *column)
    {
        return CStr(scalar(QStringLiteral("SELECT %1 FROM lu WHERE id = 1").arg(QLatin1String(column))));
    }
};

} // namespace

TEST_P(LostUpdate, ChangesAnyCollationHidesAreConflicts)
{
    for (const LooseChange &k : looseChanges) {
        if (QLatin1String(k.engine) != QLatin1String(GetParam().name))
            continue;
        SCOPED_TRACE(std::string(k.columnType) + ": " + k.before + " -> " + k.after);
        const QString before = QString::fromUtf8(k.before), after = QString::fromUtf8(k.after);
        makeTable(QStringLiteral("v %1, n INT").arg(QLatin1String(k.columnType)),
                  {QStringLiteral("1, '%1', 0").arg(before)});
        const QString change = QStringLiteral("UPDATE lu SET v = '%1' WHERE id = 1").arg(after);

        // An update of the field another user changed since it was read.
        auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM lu"));
        ASSERT_TRUE(rs->Supports(adUpdate));
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("v"))->Value()), before);
        byOtherUser(change);
        rs->Fields().Item(QStringLiteral("v"))->setValue(Variant(QStringLiteral("mine")));
        EXPECT_COM_ERROR(rs->Update(), err::ProviderUpdateConflict);
        rs->CancelUpdate();
        EXPECT_EQ(storedText("v"), after);
        rs->Close();

        // A delete of a row another user changed since it was read, in a field this user did not touch.
        byOtherUser(QStringLiteral("UPDATE lu SET v = '%1' WHERE id = 1").arg(before));
        rs = openTable(m_cnn, QStringLiteral("SELECT * FROM lu"));
        EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("v"))->Value()), before);
        byOtherUser(change);
        EXPECT_COM_ERROR(rs->Delete(), err::ProviderUpdateConflict);
        EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM lu"))), 1);
        EXPECT_EQ(storedText("v"), after);
        rs->Close();
    }
}

TEST_P(LostUpdate, UnchangedRowsOfEveryTypeAreUpdatedAndDeleted)
{
    // Each engine's common types, a row of values and a row of Nulls.
    struct Types
    {
        const char *engine;
        const char *columns;
        const char *values;
        const char *nulls;
    } types[] = {
        {"SQLite", "i INTEGER, r REAL, t TEXT COLLATE NOCASE, b BLOB, d NUMERIC(10,2), dt DATE, n INT",
         "17, 0.1, 'Tromsø ', x'00ff10', 12.34, '2024-02-29', 0", "NULL, NULL, NULL, NULL, NULL, NULL, 0"},
        {"SQLite_ODBC", "i INTEGER, r REAL, t TEXT COLLATE NOCASE, d NUMERIC(10,2), n INT",
         "17, 0.1, 'Tromsø ', 12.34, 0", "NULL, NULL, NULL, NULL, 0"},
        {"PostgreSQL",
         "i INT, f8 FLOAT8, f4 FLOAT4, d NUMERIC(10,2), t TEXT COLLATE lu_case_blind, vc VARCHAR(20), "
         "c CHAR(6), b BYTEA, dt DATE, ts TIMESTAMP, tz TIMESTAMPTZ, tm TIME, u UUID, j JSON, jb JSONB, "
         "x XML, bo BOOLEAN, iv INTERVAL, p POINT, a TEXT[], m MONEY, n INT",
         "17, 0.1, 0.1, 12.34, 'Tromsø ', 'ABC ', 'ab', '\\x00ff10', '2024-02-29', '2024-02-29 "
         "13:14:15.123456', "
         "'2024-02-29 13:14:15+02', '13:14:15', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{\"b\": 1,  \"a\": "
         "[2]}', "
         "'{\"b\": 1, \"a\": [2]}', '<a>x</a>', true, '1 day 02:03:04', '(1.5,2)', '{x,\"y z\"}', 12.5, 0",
         "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
         "NULL, "
         "NULL, NULL, NULL, NULL, 0"},
        {"MariaDB_ODBC",
         "i INT, f8 DOUBLE, f4 FLOAT, d DECIMAL(10,2), vc VARCHAR(20), c CHAR(6), t TEXT, b BLOB, dt DATE, "
         "ts DATETIME(6), tm TIME, bo BOOLEAN, e ENUM('x','y'), j JSON, n INT",
         "17, 0.1, 0.1, 12.34, 'Tromsø ', 'ab', 'ABC', x'00ff10', '2024-02-29', '2024-02-29 "
         "13:14:15.123456', "
         "'13:14:15', true, 'y', '{\"b\": 1}', 0",
         "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0"},
    };
    for (const Types &k : types) {
        if (QLatin1String(k.engine) != QLatin1String(GetParam().name))
            continue;
        makeTable(QString::fromUtf8(k.columns), {QStringLiteral("1, ") + QString::fromUtf8(k.values),
                                                 QStringLiteral("2, ") + QString::fromUtf8(k.nulls)});
        auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM lu ORDER BY id"));
        ASSERT_TRUE(rs->Supports(adUpdate));
        for (int id = 1; id <= 2; ++id) {
            SCOPED_TRACE(id);
            ASSERT_FALSE(rs->EOF_());
            rs->Fields().Item(QStringLiteral("n"))->setValue(Variant(int32_t(id * 10)));
            EXPECT_NO_THROW(rs->Update());
            EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT n FROM lu WHERE id = %1").arg(id))), id * 10);
            EXPECT_NO_THROW(rs->Delete());
            rs->MoveNext();
        }
        EXPECT_EQ(CLng(scalar(QStringLiteral("SELECT count(*) FROM lu"))), 0);
    }
}

TEST_P(LostUpdate, AChangeThatWouldReachAnotherRowChangesNone)
{
    // Two rows that share their key: SQLite lets rows hold Null in a primary key that is not an integer;
    // PostgreSQL holds a duplicate of a deferred key until its transaction ends. MariaDB keeps every
    // primary key unique and not Null, so no two of its rows share one.
    const Engine &e = GetParam();
    const bool postgres = QLatin1String(e.name) == QLatin1String("PostgreSQL");
    if (QLatin1String(e.name).startsWith(QLatin1String("MariaDB")))
        GTEST_SKIP() << "no two rows of a MariaDB table share a primary key";
    const QString key = postgres ? QStringLiteral("VARCHAR(10) PRIMARY KEY DEFERRABLE INITIALLY DEFERRED")
                                 : QStringLiteral("VARCHAR(10) PRIMARY KEY");
    const QString twin = postgres ? QStringLiteral("'t'") : QStringLiteral("NULL");
    run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS twins"));
    run(m_cnn, QStringLiteral("CREATE TABLE twins (k %1, v VARCHAR(10), n INT)").arg(key));
    if (postgres)
        m_cnn->BeginTrans();
    run(m_cnn, QStringLiteral("INSERT INTO twins VALUES (%1, 'same', 1), (%1, 'same', 2), ('x', 'other', 3)")
                   .arg(twin));
    // Read on the connection that made them: the PostgreSQL rows are not committed.
    const auto rows = [&] {
        auto rs = m_cnn->Execute(QStringLiteral("SELECT n, v FROM twins ORDER BY n"));
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext())
            out << CStr(rs->Fields().Item(0)->Value()) + u'=' + CStr(rs->Fields().Item(1)->Value());
        rs->Close();
        return out.join(u' ');
    };
    const QString before = QStringLiteral("1=same 2=same 3=other");
    // The source leaves n out, so nothing read tells the twins apart.
    auto rs = openTable(m_cnn, QStringLiteral("SELECT k, v FROM twins ORDER BY v DESC"));
    ASSERT_TRUE(rs->Supports(adUpdate));
    ASSERT_EQ(CStr(rs->Fields().Item(QStringLiteral("v"))->Value()), QStringLiteral("same"));
    rs->Fields().Item(QStringLiteral("v"))->setValue(Variant(QStringLiteral("mine")));
    try {
        rs->Update();
        ADD_FAILURE() << "saved, the rows are " << rows().toStdString();
    } catch (const ComError &error) {
        EXPECT_EQ(error.number(), err::ProviderUpdateConflict);
        EXPECT_TRUE(error.description().contains(QLatin1String("Too many rows")))
            << error.description().toStdString();
    }
    rs->CancelUpdate();
    EXPECT_EQ(rows(), before);
    EXPECT_COM_ERROR(rs->Delete(), err::ProviderUpdateConflict);
    EXPECT_EQ(rows(), before);
    // The row with a key of its own is saved and deleted as ever.
    rs->MoveLast();
    ASSERT_EQ(CStr(rs->Fields().Item(QStringLiteral("k"))->Value()), QStringLiteral("x"));
    rs->Fields().Item(QStringLiteral("v"))->setValue(Variant(QStringLiteral("mine")));
    EXPECT_NO_THROW(rs->Update());
    EXPECT_EQ(rows(), QStringLiteral("1=same 2=same 3=mine"));
    EXPECT_NO_THROW(rs->Delete());
    EXPECT_EQ(rows(), QStringLiteral("1=same 2=same"));
    rs->Close();
    if (postgres)
        m_cnn->RollbackTrans();
}

INSTANTIATE_TEST_SUITE_P(Engines, LostUpdate, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
