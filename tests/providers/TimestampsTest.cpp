// Dates and times far from 1899 travel whole: read from one engine and written to the same or another,
// an instant keeps every digit the destination holds, and one the destination cannot hold is refused as
// the very value it was, never turned into its neighbour (9999-12-31 23:59:59.999999 is not 10000-01-01).

#include "TestEngines.h"

#include "Conversions.h"
#include "Field.h"
#include "Instant.h"
#include "ProviderSupport.h"

using namespace ado;

namespace {

bool isMaria(const Engine &e)
{
    return QLatin1String(e.name).startsWith(QLatin1String("MariaDB"));
}
bool isPostgres(const Engine &e)
{
    return QLatin1String(e.name) == QLatin1String("PostgreSQL");
}
bool isSqliteOdbc(const Engine &e)
{
    return QLatin1String(e.name) == QLatin1String("SQLite_ODBC");
}

QString stampType(const Engine &e)
{
    return isMaria(e)      ? QStringLiteral("DATETIME(6)")
           : isPostgres(e) ? QStringLiteral("TIMESTAMP(6)")
                           : QStringLiteral("DATETIME");
}

// The column's value as its engine writes it, read back through a connection of its own.
QString storedText(const Engine &e, const std::shared_ptr<Connection> &cnn, const QString &table, int id)
{
    auto rs = cnn->Execute(QStringLiteral("SELECT CAST(at AS %1) FROM %2 WHERE id = %3")
                               .arg(isMaria(e) ? QStringLiteral("CHAR") : QStringLiteral("TEXT"), table)
                               .arg(id));
    const Variant v = rs->EOF_() ? Variant::null() : rs->Fields().Item(0)->Value();
    rs->Close();
    return v.isNull() ? QStringLiteral("<none>") : CStr(v);
}

// The instant an engine's text stands for, so that "12:00:00.500000" and "12:00:00.5" compare equal.
std::optional<int64_t> instantOf(const QString &text)
{
    return provider::parseIsoMicros(text);
}

struct Moment
{
    const char *text;
    // Who keeps it: PostgreSQL counts years BC and past 9999, MariaDB neither; SQLite keeps any text.
    bool maria;
    bool postgres;
};

const Moment moments[] = {
    {"9999-12-31 23:59:59.999999", true, true}, {"2500-06-30 12:34:56.000001", true, true},
    {"1000-01-01 00:00:00.000001", true, true}, {"0050-03-01 10:00:00.5", true, true},
    {"0001-01-01 00:00:00", true, true},        {"0044-03-15 12:00:00 BC", false, true},
    {"10000-01-01 00:00:00", false, true},
};

bool keeps(const Engine &e, const Moment &m)
{
    return isMaria(e) ? m.maria : isPostgres(e) ? m.postgres : true;
}

} // namespace

TEST_P(EngineFixture, TimestampsAreReadAndWrittenToTheMicrosecondInAnyYear)
{
    const Engine &e = GetParam();
    // The SQLite ODBC driver takes a timestamp's parts, and keeps a fraction to the millisecond only.
    if (isSqliteOdbc(e))
        GTEST_SKIP() << "the SQLite ODBC driver keeps milliseconds";
    run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS moments"));
    run(m_cnn, QStringLiteral("CREATE TABLE moments (id INT PRIMARY KEY, at %1, note VARCHAR(10))")
                   .arg(stampType(e)));
    int id = 0;
    for (const Moment &m : moments) {
        if (!keeps(e, m))
            continue;
        const QString text = QString::fromLatin1(m.text);
        SCOPED_TRACE(m.text);
        ++id;
        run(m_cnn, QStringLiteral("INSERT INTO moments VALUES (%1, '%2', 'a')").arg(id).arg(text));
        auto rs = openTable(m_cnn, QStringLiteral("SELECT id, at, note FROM moments WHERE id = %1").arg(id));
        const Variant read = rs->Fields().Item(Variant(QStringLiteral("at")))->Value();
        ASSERT_EQ(read.vt(), vbDate) << read.debugText().toStdString();
        EXPECT_EQ(read.dateMicros(), instantOf(text)) << read.debugText().toStdString();
        // Its OLE date is the one nearest to the instant.
        EXPECT_NEAR(read.dateValue(), oleDateOfMicros(*instantOf(text)), 1e-9);

        // Written back into the row beside another field, and into a new row: the same instant.
        rs->Fields().Item(Variant(QStringLiteral("at")))->setValue(read);
        rs->Fields().Item(Variant(QStringLiteral("note")))->setValue(Variant(QStringLiteral("b")));
        EXPECT_NO_THROW(rs->Update());
        rs->AddNew();
        rs->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(id + 100)));
        rs->Fields().Item(Variant(QStringLiteral("at")))->setValue(read);
        EXPECT_NO_THROW(rs->Update());
        auto other = connect();
        for (int row : {id, id + 100})
            EXPECT_EQ(instantOf(storedText(e, other, QStringLiteral("moments"), row)), instantOf(text))
                << storedText(e, other, QStringLiteral("moments"), row).toStdString();
        other->Close();
    }
}

namespace {

struct EnginePair
{
    const char *source;
    const char *destination;
};

void PrintTo(const EnginePair &p, std::ostream *os)
{
    *os << p.source << "_to_" << p.destination;
}

const Engine &engineNamed(const char *name)
{
    for (const Engine &e : engines())
        if (qstrcmp(e.name, name) == 0)
            return e;
    ADD_FAILURE() << "no engine " << name;
    return engines().front();
}

class TimestampPairs : public ::testing::TestWithParam<EnginePair>
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("stamps"));
        ASSERT_TRUE(m_dir->isValid());
        m_from = connectEngine(source(), m_dir->path());
        m_to = connectEngine(destination(), m_dir->path());
        for (const auto &[engine, cnn] : {std::pair{&source(), m_from}, std::pair{&destination(), m_to}}) {
            const QString table = cnn == m_from ? QStringLiteral("stamps_from") : QStringLiteral("stamps_to");
            cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
            cnn->Execute(
                QStringLiteral("CREATE TABLE %1 (id INT PRIMARY KEY, at %2)").arg(table, stampType(*engine)));
        }
    }
    void TearDown() override
    {
        for (const auto &cnn : {m_from, m_to})
            if (cnn && cnn->State() == adStateOpen)
                cnn->Close();
    }
    const Engine &source() const { return engineNamed(GetParam().source); }
    const Engine &destination() const { return engineNamed(GetParam().destination); }

    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<Connection> m_from, m_to;
};

} // namespace

TEST_P(TimestampPairs, AnInstantArrivesWholeOrIsRefusedAsItself)
{
    int id = 0;
    for (const Moment &m : moments) {
        if (!keeps(source(), m))
            continue;
        const QString text = QString::fromLatin1(m.text);
        SCOPED_TRACE(m.text);
        ++id;
        m_from->Execute(QStringLiteral("INSERT INTO stamps_from VALUES (%1, '%2')").arg(id).arg(text));
        auto from = std::make_shared<Recordset>();
        from->Open(Variant(QStringLiteral("SELECT id, at FROM stamps_from WHERE id = %1").arg(id)), m_from,
                   adOpenStatic, adLockReadOnly, -1);
        auto to = std::make_shared<Recordset>();
        to->Open(Variant(QStringLiteral("SELECT id, at FROM stamps_to")), m_to, adOpenKeyset,
                 adLockOptimistic, -1);
        to->AddNew();
        to->Fields().Item(Variant(QStringLiteral("id")))->setValue(from->Fields().Item(0)->Value());
        if (keeps(destination(), m)) {
            to->Fields().Item(Variant(QStringLiteral("at")))->setValue(from->Fields().Item(1)->Value());
            EXPECT_NO_THROW(to->Update());
            EXPECT_EQ(instantOf(storedText(destination(), m_to, QStringLiteral("stamps_to"), id)),
                      instantOf(text))
                << storedText(destination(), m_to, QStringLiteral("stamps_to"), id).toStdString();
            continue;
        }
        // Refused, and named as the value it was.
        try {
            to->Fields().Item(Variant(QStringLiteral("at")))->setValue(from->Fields().Item(1)->Value());
            to->Update();
            ADD_FAILURE() << "taken as "
                          << storedText(destination(), m_to, QStringLiteral("stamps_to"), id).toStdString();
        } catch (const ComError &error) {
            EXPECT_TRUE(error.description().contains(text)) << error.description().toStdString();
        }
        to->CancelUpdate();
        EXPECT_EQ(storedText(destination(), m_to, QStringLiteral("stamps_to"), id), QStringLiteral("<none>"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TimestampPairs,
    ::testing::Values(EnginePair{"MariaDB_ODBC", "SQLite"}, EnginePair{"PostgreSQL", "MariaDB_ODBC"},
                      EnginePair{"PostgreSQL", "SQLite"}, EnginePair{"SQLite", "PostgreSQL"},
                      EnginePair{"SQLite", "MariaDB_ODBC"}),
    [](const auto &info) { return std::string(info.param.source) + "_to_" + info.param.destination; });

// SQLite keeps a date as the text it is given: a day copied in stays a day, a time stays a time, and a
// moment keeps its time even at midnight, whether the rows come through the bulk copy or one by one.
TEST(SqliteDates, ACopiedValueKeepsTheFormOfItsColumn)
{
    const auto dir = makeTestFolder();
    const Engine &sqlite = engines().front();
    ASSERT_STREQ(sqlite.name, "SQLite");
    auto cnn = connectEngine(sqlite, dir->path());
    cnn->Execute(QStringLiteral("CREATE TABLE copied (id INTEGER PRIMARY KEY, d DATE, t TIME, s DATETIME)"));
    const auto at = [](const char *text) { return Variant::exactDate(*provider::parseIsoMicros(text)); };
    const Variant rows[][4] = {
        {Variant(int32_t(1)), at("2024-03-01"), at("12:34:56"), at("2024-03-02 00:00:00")},
        {Variant(int32_t(2)), at("99999-01-01"), at("00:00:00.25"), at("2024-03-02 10:00:00")},
        // A day column given a time keeps the time: nothing is cut.
        {Variant(int32_t(3)), at("2024-03-01 10:00:00"), at("2024-03-01 12:00:00"), at("2024-03-03")},
    };
    const QStringList expected = {
        QStringLiteral("1|2024-03-01|12:34:56|2024-03-02 00:00:00"),
        QStringLiteral("2|99999-01-01|00:00:00.25|2024-03-02 10:00:00"),
        QStringLiteral("3|2024-03-01 10:00:00|2024-03-01 12:00:00|2024-03-03 00:00:00"),
    };
    const auto storedRows = [&] {
        QStringList out;
        auto rs = cnn->Execute(
            QStringLiteral("SELECT id || '|' || d || '|' || t || '|' || s FROM copied ORDER BY id"));
        for (; !rs->EOF_(); rs->MoveNext())
            out << CStr(rs->Fields().Item(0)->Value());
        rs->Close();
        return out;
    };
    // The bulk copy, as an export into the table runs it.
    auto appender =
        cnn->driver()->bulkAppender(QStringLiteral("copied"), {QStringLiteral("id"), QStringLiteral("d"),
                                                               QStringLiteral("t"), QStringLiteral("s")});
    ASSERT_NE(appender, nullptr);
    for (const auto &row : rows)
        appender->add(row);
    appender->flush();
    appender.reset();
    EXPECT_EQ(storedRows(), expected);
    // One by one, through a recordset.
    cnn->Execute(QStringLiteral("DELETE FROM copied"));
    auto rs = std::make_shared<Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id, d, t, s FROM copied")), cnn, adOpenKeyset, adLockOptimistic);
    for (const auto &row : rows) {
        rs->AddNew();
        for (int c = 0; c < 4; ++c)
            rs->Fields().Item(Variant(int32_t(c)))->setValue(row[c]);
        rs->Update();
    }
    rs->Close();
    EXPECT_EQ(storedRows(), expected);
    cnn->Close();
}
