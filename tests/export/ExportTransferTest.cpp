// The export's transfer between real engines: a source recordset copied into a destination table through
// a column map, with batches, refused records and each action on them, commit and rollback checked from a
// connection of the destination's own.

#include "ExportTransfer.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Driver.h"
#include "Field.h"
#include "Recordset.h"
#include "TestEngines.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

#include <functional>

using namespace ExportCore;

namespace {

struct Side
{
    const char *name;
    std::function<QString(const QString &dir)> connectionString;
    const char *bigint, *decimal, *text, *blob, *boolean;
    const char *blobPrefix, *blobSuffix; // around the hex digits of a binary literal
    const char *yes, *no;
};

const Side kSqlite{"SQLite",
                   [](const QString &dir) {
                       if (QFile db(dir + QStringLiteral("/export.db")); !db.exists())
                           db.open(QIODevice::WriteOnly);
                       return QStringLiteral("Provider=SQLite;Data Source=%1/export.db").arg(dir);
                   },
                   "BIGINT",
                   "NUMERIC(12,2)",
                   "TEXT",
                   "BLOB",
                   "BOOLEAN",
                   "X'",
                   "'",
                   "1",
                   "0"};
const Side kPostgres{"PostgreSQL", [](const QString &) { return postgresConnectionString(); },
                     "BIGINT",     "NUMERIC(12,2)",
                     "TEXT",       "BYTEA",
                     "BOOLEAN",    "'\\x",
                     "'::bytea",   "TRUE",
                     "FALSE"};
const Side kMariaDb{"MariaDB", [](const QString &) { return mariadbConnectionString(); },
                    "BIGINT",  "DECIMAL(12,2)",
                    "TEXT",    "LONGBLOB",
                    "BOOLEAN", "X'",
                    "'",       "TRUE",
                    "FALSE"};

struct Pair
{
    const Side *from;
    const Side *to;
};

void PrintTo(const Pair &p, std::ostream *os)
{
    *os << p.from->name << " to " << p.to->name;
}

std::shared_ptr<ado::Connection> connectSide(const Side &s, const QString &dir)
{
    auto c = std::make_shared<ado::Connection>();
    c->Open(s.connectionString(dir));
    return c;
}

const std::vector<ColumnPair> kMap{{QStringLiteral("id"), 0},     {QStringLiteral("big"), 1},
                                   {QStringLiteral("amount"), 2}, {QStringLiteral("note"), 3},
                                   {QStringLiteral("data"), 4},   {QStringLiteral("flag"), 5}};

class ExportTransferTest : public ::testing::TestWithParam<Pair>
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder();
        m_sourceDir = m_dir->filePath(QStringLiteral("source"));
        m_destinationDir = m_dir->filePath(QStringLiteral("destination"));
        QDir().mkpath(m_sourceDir);
        QDir().mkpath(m_destinationDir);
        m_src = connectSide(*GetParam().from, m_sourceDir);
        m_dst = connectSide(*GetParam().to, m_destinationDir);
        // A server database may be shared by every case of the run: each starts without the tables an
        // earlier case made.
        for (const auto &c : {m_src, m_dst})
            for (const char *name : {"src", "dst", "narrow"})
                c->Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(name)));
    }
    void TearDown() override
    {
        for (auto *c : {&m_src, &m_dst})
            if (*c && (*c)->State() == ado::adStateOpen)
                (*c)->Close();
    }

    QString table(const Side &s, const QString &name,
                  const QString &key = QStringLiteral("PRIMARY KEY")) const
    {
        return QStringLiteral("CREATE TABLE %1 (id INTEGER %2, big %3, amount %4, note %5, data %6, flag %7)")
            .arg(name, key, QLatin1String(s.bigint), QLatin1String(s.decimal), QLatin1String(s.text),
                 QLatin1String(s.blob), QLatin1String(s.boolean));
    }
    QString blob(const Side &s, const char *hex) const
    {
        return QLatin1String(s.blobPrefix) + QLatin1String(hex) + QLatin1String(s.blobSuffix);
    }
    // Five source rows: extreme and ordinary values, texts with quotes, backslashes and other scripts,
    // an empty text and Nulls, bytes with zeros.
    std::shared_ptr<ado::Recordset> source()
    {
        const Side &s = *GetParam().from;
        m_src->Execute(table(s, QStringLiteral("src")));
        const QString rows[] = {
            QStringLiteral(
                "(1, 4611686018427387907, 12345.67, 'Gr\u00fc\u00dfe \"q\" it''s \\ \u65e5\u672c', %1, %2)")
                .arg(blob(s, "00FF4100"), QLatin1String(s.yes)),
            QStringLiteral("(2, -9223372036854775807, 0.01, '', %1, %2)")
                .arg(blob(s, "7F"), QLatin1String(s.no)),
            QStringLiteral("(3, 0, NULL, NULL, NULL, NULL)"),
            QStringLiteral("(4, 7, -0.5, 'four', %1, %2)").arg(blob(s, "04"), QLatin1String(s.yes)),
            QStringLiteral("(5, 8, 1.00, 'five', %1, %2)").arg(blob(s, "05"), QLatin1String(s.no)),
        };
        for (QString r : rows) {
            if (&s == &kMariaDb)
                r.replace(QStringLiteral("\\"), QStringLiteral("\\\\")); // its literals read backslashes
            m_src->Execute(QStringLiteral("INSERT INTO src VALUES ") + r);
        }
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, big, amount, note, data, flag FROM src ORDER BY id")),
                 m_src, ado::adOpenKeyset, ado::adLockOptimistic);
        return rs;
    }
    // The destination's rows as texts, read through a connection of their own.
    QStringList destinationRows(const QString &name = QStringLiteral("dst"))
    {
        auto c = connectSide(*GetParam().to, m_destinationDir);
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(
            Variant(QStringLiteral("SELECT id, big, amount, note, data, flag FROM %1 ORDER BY id").arg(name)),
            c, ado::adOpenStatic, ado::adLockReadOnly);
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList row;
            for (int i = 0; i < 6; ++i) {
                const Variant v = rs->Fields().Item(Variant(int32_t(i)))->Value();
                if (v.isNull())
                    row << QStringLiteral("Null");
                else if (i == 4)
                    row << QString::fromLatin1(v.arrayValue().bytes().toHex());
                else if (i == 2)
                    row << QString::number(CDbl(v), 'f', 2);
                else if (i == 5)
                    row << (CBool(v) ? QStringLiteral("yes") : QStringLiteral("no"));
                else
                    row << CStr(v);
            }
            out << row.join(u'|');
        }
        rs->Close();
        c->Close();
        return out;
    }
    static QStringList allRows()
    {
        return {QString::fromUtf8("1|4611686018427387907|12345.67|Gr\xc3\xbc\xc3\x9f"
                                  "e \"q\" it's \\ \xe6\x97\xa5\xe6\x9c\xac|00ff4100|yes"),
                QStringLiteral("2|-9223372036854775807|0.01||7f|no"),
                QStringLiteral("3|0|Null|Null|Null|Null"), QStringLiteral("4|7|-0.50|four|04|yes"),
                QStringLiteral("5|8|1.00|five|05|no")};
    }

    std::unique_ptr<TestFolder> m_dir;
    QString m_sourceDir, m_destinationDir;
    std::shared_ptr<ado::Connection> m_src, m_dst;
};

TEST_P(ExportTransferTest, EveryValueArrivesAsItWasAndOnlyACommitKeepsThem)
{
    auto rs = source();
    m_dst->Execute(table(*GetParam().to, QStringLiteral("dst")));
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        Transfer t(rs, m_dst, QString(), QStringLiteral("dst"), kMap,
                   2); // batches of two, the last one short
        t.Start();
        EXPECT_EQ(t.Run(), Transfer::Outcome::Done) << qPrintable(t.LastError());
        EXPECT_EQ(t.Copied(), 5);
        EXPECT_EQ(t.BadRecords(), 0);
        commit ? t.Commit() : t.Rollback();
        EXPECT_FALSE(t.InTransaction());
        EXPECT_EQ(destinationRows(), commit ? allRows() : QStringList());
    }
}

TEST_P(ExportTransferTest, RefusedRecordsAreReportedAtTheRecordAndNeverUndoTheOthers)
{
    auto rs = source();
    // Keys 2 and 4 are taken in the destination.
    m_dst->Execute(table(*GetParam().to, QStringLiteral("dst")));
    m_dst->Execute(QStringLiteral("INSERT INTO dst (id, note) VALUES (2, 'taken'), (4, 'taken')"));
    struct Case
    {
        const char *what;
        std::vector<ErrorAction> actions; // one per refusal, in order
        int bad;
        QStringList ids;
    } cases[] = {
        {"skip each", {SkipRecord, SkipRecord}, 2, {"1", "2", "3", "4", "5"}},
        {"skip all after the first", {SkipAll}, 2, {"1", "2", "3", "4", "5"}},
        {"retry after the record was fixed, then skip",
         {Retry, SkipRecord},
         1,
         {"1", "2", "3", "4", "5", "20"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Transfer t(rs, m_dst, QString(), QStringLiteral("dst"), kMap, 3);
        t.Start();
        size_t next = 0;
        Transfer::Outcome outcome;
        while ((outcome = t.Run()) == Transfer::Outcome::BadRecord) {
            ASSERT_LT(next, c.actions.size())
                << "refused once more than expected: " << qPrintable(t.LastError());
            EXPECT_FALSE(t.LastError().isEmpty());
            const int id = CLng(rs->Fields().Item(Variant(int32_t(0)))->Value());
            EXPECT_TRUE(id == 2 || id == 4) << "the source stands on record " << id;
            if (c.actions[next] == Retry) {
                // The user fixes the record in the source window.
                rs->Fields().Item(Variant(int32_t(0)))->setValue(Variant(int32_t(id * 10)));
                rs->Update();
            }
            t.Resolve(c.actions[next++]);
        }
        EXPECT_EQ(outcome, Transfer::Outcome::Done);
        EXPECT_EQ(next, c.actions.size());
        EXPECT_EQ(t.BadRecords(), c.bad);
        t.Commit();
        QStringList ids;
        for (const QString &row : destinationRows())
            ids << row.section(u'|', 0, 0);
        EXPECT_EQ(ids, c.ids);
        // Back to the start for the next case: the exported rows and any fix go.
        m_dst->Execute(QStringLiteral("DELETE FROM dst WHERE note IS NULL OR note <> 'taken'"));
        m_src->Execute(QStringLiteral("UPDATE src SET id = 2 WHERE id = 20"));
        rs->Requery();
    }
}

TEST_P(ExportTransferTest, AnInterruptionStopsBetweenBatchesAndTheExportGoesOnAfterwards)
{
    auto rs = source();
    m_dst->Execute(table(*GetParam().to, QStringLiteral("dst")));
    Transfer t(rs, m_dst, QString(), QStringLiteral("dst"), kMap, 2);
    t.Start();
    int asked = 0;
    EXPECT_EQ(t.Run([&] { return ++asked == 2; }), Transfer::Outcome::Interrupted);
    // Records gathered for a batch that was not sent yet are read again: the source stands on the first
    // record not copied, whatever the destination's batches.
    EXPECT_LE(t.Copied(), 2);
    EXPECT_EQ(rs->AbsolutePosition(), t.Copied() + 1);
    EXPECT_EQ(t.Run(), Transfer::Outcome::Done);
    t.Commit();
    EXPECT_EQ(destinationRows(), allRows());
}

TEST_P(ExportTransferTest, ASourceTheDestinationCannotTakeIsRefusedBeforeAnythingIsWritten)
{
    auto rs = source();
    m_dst->Execute(table(*GetParam().to, QStringLiteral("dst")));
    struct Case
    {
        const char *what;
        std::vector<ColumnPair> map;
    } cases[] = {
        {"no mapped column", {}},
        {"a field the source lacks", {{QStringLiteral("id"), 0}, {QStringLiteral("note"), 6}}},
    };
    for (const Case &c : cases) {
        Transfer t(rs, m_dst, QString(), QStringLiteral("dst"), c.map);
        EXPECT_THROW(t.Start(), ComError) << c.what;
        EXPECT_FALSE(t.InTransaction()) << c.what;
    }
    // A table that is not there: every record is refused, and nothing is left behind.
    Transfer t(rs, m_dst, QString(), QStringLiteral("dropped"), kMap);
    t.Start();
    EXPECT_EQ(t.Run(), Transfer::Outcome::BadRecord);
    EXPECT_EQ(t.Copied(), 0);
    t.Rollback();
    EXPECT_EQ(destinationRows(), QStringList());
}

TEST_P(ExportTransferTest, DatesAndTimesArriveToTheSecond)
{
    auto timestampType = [](const Side &s) {
        return &s == &kMariaDb    ? QStringLiteral("DATETIME(3)")
               : &s == &kPostgres ? QStringLiteral("TIMESTAMP(3)")
                                  : QStringLiteral("TIMESTAMP");
    };
    const Side &from = *GetParam().from;
    m_src->Execute(
        QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, d DATE, ts %1)").arg(timestampType(from)));
    m_src->Execute(QStringLiteral(
        "INSERT INTO src VALUES (1, '2024-02-29', '2024-02-29 00:00:00'), "
        "(2, '1899-12-30', '1999-12-31 23:59:58'), (3, '2000-01-01', '2000-01-01 12:34:56.789'), "
        "(4, NULL, NULL)"));
    m_dst->Execute(QStringLiteral("CREATE TABLE dst (id INTEGER PRIMARY KEY, d DATE, ts %1)")
                       .arg(timestampType(*GetParam().to)));
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id, d, ts FROM src ORDER BY id")), m_src, ado::adOpenKeyset,
             ado::adLockOptimistic);
    Transfer t(rs, m_dst, QString(), QStringLiteral("dst"),
               {{QStringLiteral("id"), 0}, {QStringLiteral("d"), 1}, {QStringLiteral("ts"), 2}});
    t.Start();
    ASSERT_EQ(t.Run(), Transfer::Outcome::Done) << qPrintable(t.LastError());
    t.Commit();
    auto c = connectSide(*GetParam().to, m_destinationDir);
    auto back = c->Execute(QStringLiteral("SELECT id, d, ts FROM dst ORDER BY id"));
    QStringList got;
    for (; !back->EOF_(); back->MoveNext()) {
        QStringList row;
        for (int i = 1; i < 3; ++i) {
            const Variant v = back->Fields().Item(Variant(int32_t(i)))->Value();
            // Days since 1899-12-30 with the time as a fraction, to the second.
            row << (v.isNull() ? QStringLiteral("Null")
                               : QString::number(std::llround(CDbl(CDate(v)) * 86400.0)));
        }
        got << row.join(u'|');
    }
    c->Close();
    const qint64 feb29 = 45351LL * 86400;
    EXPECT_EQ(got, (QStringList{QStringLiteral("%1|%1").arg(feb29),
                                QStringLiteral("0|%1").arg(36525LL * 86400 + 86398),
                                QStringLiteral("%1|%2").arg(36526LL * 86400).arg(36526LL * 86400 + 45297),
                                QStringLiteral("Null|Null")}));
}

TEST_P(ExportTransferTest, AValueTheDestinationCannotHoldIsRefusedNeverCut)
{
    auto rs = source();
    const Side &to = *GetParam().to;
    // Narrow columns: "four" and "five" are too long, 4611686018427387907 and -9223372036854775807 too large.
    m_dst->Execute(
        QStringLiteral("CREATE TABLE narrow (id INTEGER PRIMARY KEY, big SMALLINT, note VARCHAR(3))"));
    Transfer t(rs, m_dst, QString(), QStringLiteral("narrow"),
               {{QStringLiteral("id"), 0}, {QStringLiteral("big"), 1}, {QStringLiteral("note"), 3}}, 5);
    t.Start();
    QStringList refused;
    Transfer::Outcome outcome;
    while ((outcome = t.Run()) == Transfer::Outcome::BadRecord) {
        refused << CStr(rs->Fields().Item(Variant(int32_t(0)))->Value());
        t.Resolve(SkipRecord);
    }
    EXPECT_EQ(outcome, Transfer::Outcome::Done);
    t.Commit();
    auto c = connectSide(to, m_destinationDir);
    auto rows = c->Execute(QStringLiteral("SELECT id, big, note FROM narrow ORDER BY id"));
    QStringList kept;
    for (; !rows->EOF_(); rows->MoveNext()) {
        QStringList row;
        for (int i = 0; i < 3; ++i) {
            const Variant v = rows->Fields().Item(Variant(int32_t(i)))->Value();
            row << (v.isNull() ? QStringLiteral("Null") : CStr(v));
        }
        kept << row.join(u'|');
    }
    c->Close();
    if (&to == &kSqlite) {
        // Declared sizes bind nothing there: every value is held whole.
        EXPECT_EQ(refused, QStringList());
        EXPECT_EQ(kept.size(), 5);
        EXPECT_TRUE(kept.contains(QStringLiteral("4|7|four"))) << qPrintable(kept.join(u','));
    } else {
        EXPECT_EQ(refused, (QStringList{"1", "2", "4", "5"}));
        EXPECT_EQ(kept, QStringList{QStringLiteral("3|0|Null")});
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ExportTransferTest,
                         ::testing::Values(Pair{&kSqlite, &kPostgres}, Pair{&kPostgres, &kMariaDb},
                                           Pair{&kMariaDb, &kSqlite}),
                         [](const ::testing::TestParamInfo<Pair> &info) {
                             return std::string(info.param.from->name) + "To" + info.param.to->name;
                         });

// The destination's name is quoted part by part, and a commit the server refuses is reported as such
// with the transaction still there to roll back.
TEST(ExportTransferPostgres, QuotedSchemaAndTableAndARefusedCommit)
{
    auto dir = makeTestFolder();
    auto src = connectSide(kSqlite, dir->path());
    src->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY)"));
    src->Execute(QStringLiteral("INSERT INTO src VALUES (1), (1 + 1), (3)"));
    auto dst = connectSide(kPostgres, dir->path());
    dst->Execute(QStringLiteral("DROP SCHEMA IF EXISTS \"my \"\"s\"\"\" CASCADE"));
    dst->Execute(QStringLiteral("CREATE SCHEMA \"my \"\"s\"\"\""));
    // The key is checked at the commit only.
    dst->Execute(QStringLiteral("CREATE TABLE \"my \"\"s\"\"\".\"we\"\"ird\" (id INTEGER, "
                                "CONSTRAINT one UNIQUE (id) DEFERRABLE INITIALLY DEFERRED)"));
    dst->Execute(QStringLiteral("INSERT INTO \"my \"\"s\"\"\".\"we\"\"ird\" VALUES (3)"));
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id FROM src ORDER BY id")), src, ado::adOpenKeyset,
             ado::adLockOptimistic);

    Transfer t(rs, dst, QStringLiteral("my \"s\""), QStringLiteral("we\"ird"), {{QStringLiteral("id"), 0}});
    EXPECT_EQ(t.DestinationName(), QStringLiteral("\"my \"\"s\"\"\".\"we\"\"ird\""));
    t.Start();
    ASSERT_EQ(t.Run(), Transfer::Outcome::Done) << qPrintable(t.LastError());
    EXPECT_THROW(t.Commit(), ComError);
    EXPECT_TRUE(t.InTransaction()) << "a refused commit is no completed export";
    t.Rollback();
    auto check = connectSide(kPostgres, dir->path());
    auto count = check->Execute(QStringLiteral("SELECT count(*) FROM \"my \"\"s\"\"\".\"we\"\"ird\""));
    EXPECT_EQ(CLng(count->Fields().Item(Variant(int32_t(0)))->Value()), 1);
}

// A PostgreSQL destination takes its batches through COPY. Each value there must be stored as an INSERT
// with the value bound stores it, or be refused where the INSERT refuses it: every case's value, as the
// destination's checks make it (a number 0 or 1 for a boolean becomes false or true, a Boolean for a
// number 0 or 1), goes into a reference table by INSERT, and through the transfer between two Null records
// into the destination. A value the checks refuse (one the column would round) reaches no record there.
TEST(ExportTransferPostgres, TheBulkPathStoresWhatAnInsertWould)
{
    auto dir = makeTestFolder();
    auto src = connectSide(kSqlite, dir->path());
    auto dst = connectSide(kPostgres, dir->path());
    struct Case
    {
        const char *declared; // the SQLite column
        const char *literal;  // its value in record 2
        const char *column;   // the PostgreSQL column
        const char *stored;   // what record 2 reads as (v::text), or nullptr when refused; "*": as the INSERT
    } cases[] = {
        {"TEXT", "'a' || char(9) || 'b' || char(10) || 'c' || char(13) || '\\N \\. \\\\ \"q\" it''s'", "text",
         "a\tb\nc\r\\N \\. \\\\ \"q\" it's"},
        {"TEXT", "''", "text", ""},
        {"TEXT", "'Gr\u00fc\u00dfe \u65e5\u672c'", "varchar(10)", "Gr\u00fc\u00dfe \u65e5\u672c"},
        {"TEXT", "'abcdef'", "varchar(5)", nullptr},
        {"TEXT", "'x'", "integer", nullptr},
        {"TEXT", "'1'", "boolean", "true"},
        {"TEXT", "'{\"a\": [1, \"\\\\\"]}'", "jsonb", "*"},
        {"TEXT", "'a' || char(0) || 'b'", "text", "*"},
        {"INTEGER", "7", "text", "7"},
        {"INTEGER", "7", "jsonb", "*"},
        {"INTEGER", "7", "real", "7"},
        {"INTEGER", "4611686018427387907", "bigint", "4611686018427387907"},
        {"INTEGER", "-4611686018427387907", "numeric(30,0)", "-4611686018427387907"},
        {"INTEGER", "4611686018427387907", "text", "*"},
        {"INTEGER", "70000", "smallint", nullptr},
        {"INTEGER", "1", "boolean", "true"},
        {"INTEGER", "2", "boolean", nullptr},
        {"REAL", "0.1", "double precision", "0.1"},
        {"REAL", "0.1", "real", "*"},
        {"REAL", "2.5", "integer", nullptr},
        {"REAL", "1234.5678", "numeric(8,2)", nullptr},
        {"REAL", "1e300", "numeric(12,2)", nullptr},
        {"BLOB", "x'005C0A0D09FF'", "bytea", "\\x005c0a0d09ff"},
        {"BLOB", "x'41'", "text", "*"},
        {"DATETIME", "'2024-02-29 13:14:15.25'", "timestamp", "2024-02-29 13:14:15.25"},
        {"DATETIME", "'2024-02-29 13:14:15'", "date", "2024-02-29"},
        {"DATETIME", "'2024-02-29 00:00:00'", "text", "*"},
        {"BOOLEAN", "1", "boolean", "true"},
        {"BOOLEAN", "0", "integer", "0"},
        {"NUMERIC(12,3)", "12.345", "numeric(12,2)", nullptr},
        {"NUMERIC(12,3)", "12.5", "integer", nullptr},
        {"NUMERIC(12,3)", "12.500", "numeric(12,1)", "12.5"},
        {"NUMERIC(12,3)", "12.25", "text", "*"},
    };
    auto storedOf = [&](const QString &table) -> std::optional<QString> {
        auto rs = dst->Execute(QStringLiteral("SELECT v::text FROM %1 WHERE id = 2").arg(table));
        if (rs->EOF_())
            return std::nullopt;
        const Variant v = rs->Fields().Item(Variant(int32_t(0)))->Value();
        return v.isNull() ? QStringLiteral("Null") : CStr(v);
    };
    int bulkTakes = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.declared) + " " + c.literal + " into " + c.column);
        src->Execute(QStringLiteral("DROP TABLE IF EXISTS src"));
        src->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, v %1)").arg(c.declared));
        src->Execute(QStringLiteral("INSERT INTO src VALUES (1, NULL), (2, %1), (3, NULL)").arg(c.literal));
        for (const char *table : {"ref", "dst", "bulk"}) {
            dst->Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
            dst->Execute(
                QStringLiteral("CREATE TABLE %1 (id integer PRIMARY KEY, v %2)").arg(table, c.column));
        }
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(QStringLiteral("SELECT id, v FROM src ORDER BY id")), src, ado::adOpenKeyset,
                 ado::adLockOptimistic);
        rs->Move(1);
        Variant value = rs->Fields().Item(Variant(int32_t(1)))->Value();
        const auto checks =
            dst->openDriver().valueChecks(QStringLiteral("ref"), {QStringLiteral("id"), QStringLiteral("v")});
        QString refusal;
        if (checks.size() == 2 && checks[1])
            refusal = checks[1](value);
        bool insertTakesIt = true;
        try {
            dst->run(QStringLiteral("INSERT INTO ref (id, v) VALUES (2, ?)"), {value});
        } catch (const ComError &) {
            insertTakesIt = false;
        }
        // The bulk path alone, where the transfer's fallback to inserts cannot hide a refusal.
        auto bulk = dst->openDriver().bulkAppender(QStringLiteral("bulk"),
                                                   {QStringLiteral("id"), QStringLiteral("v")});
        ASSERT_TRUE(bulk);
        const Variant row[] = {Variant(int32_t(2)), value};
        if (bulk->add(row)) {
            ++bulkTakes;
            bool flushed = true;
            try {
                dst->BeginTrans();
                bulk->flush();
                dst->CommitTrans();
            } catch (const ComError &e) {
                flushed = false;
                dst->RollbackTrans();
                EXPECT_FALSE(insertTakesIt) << qPrintable(e.description());
            }
            EXPECT_EQ(flushed, insertTakesIt);
            EXPECT_EQ(storedOf(QStringLiteral("bulk")), storedOf(QStringLiteral("ref")));
        }
        rs->MoveFirst();
        Transfer t(rs, dst, QString(), QStringLiteral("dst"),
                   {{QStringLiteral("id"), 0}, {QStringLiteral("v"), 1}});
        t.Start();
        Transfer::Outcome outcome = t.Run();
        if (outcome == Transfer::Outcome::BadRecord) {
            EXPECT_EQ(CLng(rs->Fields().Item(Variant(int32_t(0)))->Value()), 2) << "reported at the record";
            t.Resolve(SkipRecord);
            outcome = t.Run();
        }
        EXPECT_EQ(outcome, Transfer::Outcome::Done) << qPrintable(t.LastError());
        const bool transferTakesIt = insertTakesIt && refusal.isEmpty();
        EXPECT_EQ(t.BadRecords(), transferTakesIt ? 0 : 1) << qPrintable(t.LastError());
        t.Commit();
        const std::optional<QString> stored = storedOf(QStringLiteral("dst"));
        if (transferTakesIt) {
            EXPECT_EQ(stored, storedOf(QStringLiteral("ref")));
        }
        if (!c.stored) {
            EXPECT_EQ(stored, std::nullopt);
        } else if (std::string(c.stored) != "*") {
            EXPECT_EQ(stored, std::optional<QString>(QString::fromUtf8(c.stored)));
        }
        auto others =
            dst->Execute(QStringLiteral("SELECT count(*)::int4 FROM dst WHERE id <> 2 AND v IS NULL"));
        EXPECT_EQ(CLng(others->Fields().Item(Variant(int32_t(0)))->Value()), 2);
        rs->Close();
    }
    // The ordinary values go the bulk way; only a few need an insert of their own.
    EXPECT_GE(bulkTakes, 20);
}

// The source's `src` (id, note) as a table window reads it, and its map into `dst` (id, note).
std::shared_ptr<ado::Recordset> notesOf(const std::shared_ptr<ado::Connection> &src)
{
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id, note FROM src ORDER BY id")), src, ado::adOpenKeyset,
             ado::adLockOptimistic);
    return rs;
}
const std::vector<ColumnPair> kNotes{{QStringLiteral("id"), 0}, {QStringLiteral("note"), 1}};

// The records 1 to `rows` of the source's `src` (id, note) copied into `dst`, where `refused` is taken:
// interrupted at the `askAt`th question, then refused at that record, skipped, and committed.
void refusedInsideAndInterrupted(const std::shared_ptr<ado::Connection> &src,
                                 const std::shared_ptr<ado::Connection> &dst, int rows, int refused,
                                 int askAt)
{
    auto rs = notesOf(src);
    Transfer t(rs, dst, QString(), QStringLiteral("dst"), kNotes, 201);
    t.Start();
    int asked = 0;
    ASSERT_EQ(t.Run([&] { return ++asked == askAt; }), Transfer::Outcome::Interrupted);
    EXPECT_EQ(rs->AbsolutePosition(), t.Copied() + 1);
    ASSERT_EQ(t.Run(), Transfer::Outcome::BadRecord) << qPrintable(t.LastError());
    EXPECT_EQ(CLng(rs->Fields().Item(Variant(int32_t(0)))->Value()), refused);
    EXPECT_EQ(t.Copied(), refused - 1);
    t.Resolve(SkipRecord);
    ASSERT_EQ(t.Run(), Transfer::Outcome::Done) << qPrintable(t.LastError());
    EXPECT_EQ(t.Copied(), rows - 1);
    t.Commit();
}

// Large batches: a record refused deep inside one is reported at that record, with every record before
// and after it copied once; an interruption while a batch is gathered loses and repeats nothing.
TEST(ExportTransferPostgres, ALargeBatchRefusedInsideAndInterruptedWhileGathered)
{
    auto dir = makeTestFolder();
    auto src = connectSide(kSqlite, dir->path());
    src->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, note TEXT)"));
    src->Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                       "INSERT INTO src SELECT x, 'r' || x FROM n"));
    auto dst = connectSide(kPostgres, dir->path());
    dst->Execute(QStringLiteral("DROP TABLE IF EXISTS dst"));
    dst->Execute(QStringLiteral("CREATE TABLE dst (id integer PRIMARY KEY, note text NOT NULL)"));
    dst->Execute(QStringLiteral("INSERT INTO dst VALUES (1700, 'taken')"));
    refusedInsideAndInterrupted(src, dst, 3000, 1700, 4);
    auto check =
        dst->Execute(QStringLiteral("SELECT count(*)::int4, count(DISTINCT id)::int4, sum(id)::int4, "
                                    "count(*) FILTER (WHERE note = 'r' || id)::int4 FROM dst"));
    EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(0)))->Value()), 3000);
    EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(1)))->Value()), 3000);
    EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(2)))->Value()), 3000 * 3001 / 2);
    EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(3)))->Value()), 2999);

    // The bulk path names the record its batch was refused at, so the records before it go again as a
    // batch rather than one by one.
    auto bulk =
        dst->openDriver().bulkAppender(QStringLiteral("dst"), {QStringLiteral("id"), QStringLiteral("note")});
    ASSERT_TRUE(bulk);
    for (int id : {5001, 5002, 1700, 5003}) {
        const Variant row[] = {Variant(int32_t(id)), Variant(QStringLiteral("again"))};
        ASSERT_TRUE(bulk->add(row));
    }
    dst->BeginTrans();
    EXPECT_THROW(bulk->flush(), ComError);
    dst->RollbackTrans();
    EXPECT_EQ(bulk->refusedRow(), 3);
    EXPECT_EQ(bulk->pending(), 0);
}

// While a batch streams into PostgreSQL by COPY, the program's other windows go on using the same
// connection (a table window reading its rows, as the event loop turns between the export's batches).
// Each such use waits for the rows sent so far to be stored and then runs; the export goes on, reports a
// record refused after such a wait at that record, and stores every other record once.
TEST(ExportTransferPostgres, AnotherUseOfTheConnectionWaitsWhileABatchStreams)
{
    auto dir = makeTestFolder();
    auto src = connectSide(kSqlite, dir->path());
    const int rows = 20000;
    src->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, note TEXT)"));
    // Long enough that a batch goes to the server in parts while it is read.
    src->Execute(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "INSERT INTO src SELECT x, 'r' || x || '-' || hex(zeroblob(50)) FROM n")
            .arg(rows));
    auto dst = connectSide(kPostgres, dir->path());
    struct Case
    {
        const char *what;
        int taken; // a key the destination holds already, 0 for none
    } cases[] = {{"every record stored", 0}, {"a record refused after other uses", 15000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dst->Execute(QStringLiteral("DROP TABLE IF EXISTS dst"));
        dst->Execute(QStringLiteral("CREATE TABLE dst (id integer PRIMARY KEY, note text NOT NULL)"));
        if (c.taken)
            dst->Execute(QStringLiteral("INSERT INTO dst VALUES (%1, 'taken')").arg(c.taken));
        auto rs = notesOf(src);
        Transfer t(rs, dst, QString(), QStringLiteral("dst"), kNotes, 201);
        t.Start();
        // Another window's reads, run by the event loop while the export lets it turn.
        QStringList failures;
        std::vector<int> counts;
        QTimer reader;
        reader.setInterval(0);
        QObject::connect(&reader, &QTimer::timeout, [&] {
            try {
                auto seen = dst->Execute(QStringLiteral("SELECT count(*)::int4 FROM dst"));
                counts.push_back(CLng(seen->Fields().Item(Variant(int32_t(0)))->Value()));
            } catch (const ComError &e) {
                failures << e.description();
            }
        });
        reader.start();
        const auto letEventsRun = [] {
            QCoreApplication::processEvents();
            return false;
        };
        Transfer::Outcome outcome;
        while ((outcome = t.Run(letEventsRun)) == Transfer::Outcome::BadRecord) {
            EXPECT_EQ(CLng(rs->Fields().Item(Variant(int32_t(0)))->Value()), c.taken) << "refused elsewhere";
            t.Resolve(SkipRecord);
        }
        reader.stop();
        ASSERT_EQ(outcome, Transfer::Outcome::Done) << qPrintable(t.LastError());
        EXPECT_EQ(failures, QStringList()) << "another use of the connection was refused";
        EXPECT_GT(counts.size(), 10u) << "the other window had no turn while the records went";
        // The reads saw the records stored as they went; without a refusal, never fewer than before.
        EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [&](int n) { return n > 1 && n < rows; }));
        if (!c.taken) {
            EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
        }
        EXPECT_EQ(t.BadRecords(), c.taken ? 1 : 0);
        t.Commit();
        auto check = dst->Execute(
            QStringLiteral("SELECT count(*)::int4, count(DISTINCT id)::int4, "
                           "count(*) FILTER (WHERE note = 'r' || id || '-' || repeat('0', 100))::int4 "
                           "FROM dst"));
        EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(0)))->Value()), rows);
        EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(1)))->Value()), rows);
        EXPECT_EQ(CLng(check->Fields().Item(Variant(int32_t(2)))->Value()), c.taken ? rows - 1 : rows);
        rs->Close();
    }
}

// The same on each destination, with the batches each engine's bulk path makes (a COPY streamed while
// read, arrays of parameters, rows stored aside while the next are read): a record refused deep inside a
// batch is reported at that record, every other record is stored once, and an interruption while a batch
// is gathered or stored loses and repeats nothing.
TEST(ExportTransferDestinations, ALargeBatchRefusedInsideAndInterruptedWhileGathered)
{
    for (const Side *to : {&kPostgres, &kMariaDb, &kSqlite}) {
        SCOPED_TRACE(to->name);
        auto dir = makeTestFolder();
        QDir().mkpath(dir->filePath(QStringLiteral("from")));
        QDir().mkpath(dir->filePath(QStringLiteral("to")));
        auto src = connectSide(kSqlite, dir->filePath(QStringLiteral("from")));
        src->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, note TEXT)"));
        src->Execute(
            QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 12000) "
                           "INSERT INTO src SELECT x, 'r' || x FROM n"));
        auto dst = connectSide(*to, dir->filePath(QStringLiteral("to")));
        dst->Execute(QStringLiteral("DROP TABLE IF EXISTS dst"));
        dst->Execute(QStringLiteral("CREATE TABLE dst (id INTEGER PRIMARY KEY, note VARCHAR(20) NOT NULL)"));
        dst->Execute(QStringLiteral("INSERT INTO dst VALUES (7700, 'taken')"));
        refusedInsideAndInterrupted(src, dst, 12000, 7700, 12);
        auto back = dst->Execute(QStringLiteral("SELECT id, note FROM dst ORDER BY id"));
        int expected = 1, wrong = 0;
        for (; !back->EOF_(); back->MoveNext(), ++expected) {
            const int id = CLng(back->Fields().Item(Variant(int32_t(0)))->Value());
            const QString note = CStr(back->Fields().Item(Variant(int32_t(1)))->Value());
            if (id != expected ||
                note != (id == 7700 ? QStringLiteral("taken") : QStringLiteral("r%1").arg(id)))
                ++wrong;
        }
        EXPECT_EQ(expected, 12001) << "records stored";
        EXPECT_EQ(wrong, 0);
        back->Close();
        dst->Close();
    }
}

} // namespace

namespace {

QStringList rowsOf(const std::shared_ptr<ado::Recordset> &rs, int columns)
{
    QStringList out;
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext()) {
        QStringList row;
        for (int i = 0; i < columns; ++i) {
            const Variant v = rs->Fields().Item(Variant(int32_t(i)))->Value();
            row << (v.isNull() ? QStringLiteral("Null") : CStr(v));
        }
        out << row.join(u'|');
    }
    return out;
}

// The file sources: an Access file (read through its helper) into SQLite, and a folder of text files into
// PostgreSQL.
TEST(ExportTransferFiles, AccessFileAndTextFolderSources)
{
    auto dir = makeTestFolder();
    const QByteArray data = qgetenv("SONDREL_TESTDATA_DIR");
    const QString mdb = dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(
        QFile::copy((data.isEmpty() ? QStringLiteral(SONDREL_TESTDATA_DIR) : QString::fromLocal8Bit(data)) +
                        QStringLiteral("/nwind.mdb"),
                    mdb));
    const QString texts = dir->filePath(QStringLiteral("texts"));
    QDir().mkpath(texts);
    {
        QFile csv(texts + QStringLiteral("/orders.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("id,name\n1,Anna\n2,\"B\xc3\xb8 \"\"q\"\"\"\n3,\n");
    }
    struct Case
    {
        const char *what;
        QString source, select, destination, create;
        int columns;
    } cases[] = {
        {"Access to SQLite", QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(mdb),
         QStringLiteral("SELECT ShipperID, CompanyName, Phone FROM Shippers"),
         kSqlite.connectionString(dir->path()),
         QStringLiteral("CREATE TABLE dst (ShipperID INTEGER PRIMARY KEY, CompanyName TEXT, Phone TEXT)"), 3},
        {"text folder to PostgreSQL",
         QStringLiteral(
             "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Extended Properties=\"Text;HDR=Yes\"")
             .arg(texts),
         QStringLiteral("SELECT id, name FROM [orders#csv]"), kPostgres.connectionString(dir->path()),
         QStringLiteral("CREATE TABLE dst (id INTEGER PRIMARY KEY, name TEXT)"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto src = std::make_shared<ado::Connection>();
        src->Open(c.source);
        auto rs = std::make_shared<ado::Recordset>();
        rs->Open(Variant(c.select), src, ado::adOpenStatic, ado::adLockReadOnly);
        const QStringList expected = rowsOf(rs, c.columns);
        ASSERT_FALSE(expected.isEmpty());
        auto dst = std::make_shared<ado::Connection>();
        dst->Open(c.destination);
        dst->Execute(QStringLiteral("DROP TABLE IF EXISTS dst"));
        dst->Execute(c.create);
        std::vector<ColumnPair> map;
        for (int i = 0; i < c.columns; ++i)
            map.push_back({rs->Fields().Item(Variant(int32_t(i)))->Name(), i});
        Transfer t(rs, dst, QString(), QStringLiteral("dst"), map, 2);
        t.Start();
        ASSERT_EQ(t.Run(), Transfer::Outcome::Done) << qPrintable(t.LastError());
        t.Commit();
        auto back = std::make_shared<ado::Recordset>();
        back->Open(Variant(QStringLiteral("SELECT * FROM dst ORDER BY 1")), dst, ado::adOpenStatic,
                   ado::adLockReadOnly);
        EXPECT_EQ(rowsOf(back, c.columns), expected);
        back->Close();
        dst->Close();
    }
}

} // namespace
