// Saving and deleting a record on every engine: the one statement each save sends, word for word in
// the engine's own quoting and comparisons, with its values bound; the rows in the database afterwards,
// read through a connection of their own; and the record the recordset shows. Every case runs in a
// transaction of the save's own and inside one of the caller's.

#include "TestEngines.h"

#include "Conversions.h"
#include "OdbcDriver.h"
#include "PgDriver.h"
#include "ProviderError.h"
#include "Providers.h"
#include "SqliteDriver.h"

#include <functional>

using namespace ado;

namespace {

struct Sent
{
    QString sql;
    std::vector<Variant> params;
};

// The engine's own driver, noting every statement it is sent.
class Recorder : public DriverWrapper
{
public:
    Recorder(std::unique_ptr<Driver> inner, std::shared_ptr<std::vector<Sent>> sent)
        : DriverWrapper(std::move(inner))
        , m_sent(std::move(sent))
    {
    }
    std::unique_ptr<DriverResult> prepare(const QString &sql, const std::vector<Variant> &params) override
    {
        m_sent->push_back({sql, params});
        return DriverWrapper::prepare(sql, params);
    }
    std::unique_ptr<DriverResult> prepareReusable(const QString &sql,
                                                  const std::vector<Variant> &params) override
    {
        m_sent->push_back({sql, params});
        return DriverWrapper::prepareReusable(sql, params);
    }
    int64_t runStatement(const QString &sql, const std::vector<Variant> &params) override
    {
        m_sent->push_back({sql, params});
        return DriverWrapper::runStatement(sql, params);
    }

private:
    std::shared_ptr<std::vector<Sent>> m_sent;
};

// How an engine writes the parts of a save's statement.
struct Words
{
    QString quote; // its identifier quote, opening and closing alike
    // The exact comparison of an integer column and of a text column with a bound value, %1 the column.
    QString integerEquals;
    QString textEquals;
    QString allDefaults; // an INSERT's tail when every column takes its default
    bool returnsKey;     // the INSERT gives the new key back

    QString q(const char *name) const { return quote + QLatin1String(name) + quote; }
    QString eq(const char *column) const { return integerEquals.arg(q(column)); }
    QString textEq(const char *column) const { return textEquals.arg(q(column)); }
    QString returning(const char *key) const
    {
        return returnsKey ? QStringLiteral(" RETURNING ") + q(key) : QString();
    }
};

Words wordsOf(const QString &engine)
{
    if (engine == QLatin1String("PostgreSQL"))
        return {"\"", "%1 IS NOT DISTINCT FROM ?",
                "(CAST(%1 AS text) COLLATE \"C\") IS NOT DISTINCT FROM (CAST(? AS text) COLLATE \"C\")",
                "DEFAULT VALUES", true};
    if (engine == QLatin1String("MariaDB_ODBC"))
        return {"`", "%1 <=> ?",
                "CAST(CONVERT(%1 USING utf8mb4) AS BINARY) <=> CAST(CONVERT(? USING utf8mb4) AS BINARY)",
                "() VALUES ()", false};
    // SQLite, itself or through ODBC: the binary collation, whatever the column declares.
    return {"\"", "%1 COLLATE BINARY IS ?", "%1 COLLATE BINARY IS ?", "DEFAULT VALUES", false};
}

QString shown(const Variant &v)
{
    return v.isNull() ? QStringLiteral("Null") : CStr(v);
}

QString joinedValues(const std::vector<Variant> &values)
{
    QStringList out;
    for (const Variant &v : values)
        out << shown(v);
    return out.join(QStringLiteral(", "));
}

using RecordsetStep = std::function<void(Recordset &)>;

// One save: the record it starts on, what the user changes, and what must come of it.
struct SaveCase
{
    const char *name;
    const char *table; // "sv" (numbered key id, name, n) or "sk" (typed key code, name)
    int row;           // the record edited, by its place from 1; 0 for a new record
    RecordsetStep edit;
    bool deletes;
    const char *byOtherUser; // run on another connection after the record was read
    std::function<QString(const Words &)> statement;
    const char *params;
    int error;         // the save's error number, 0 when it saves
    const char *rows;  // the table afterwards
    const char *shown; // the record shown after the save, empty where none is
};

void set(Recordset &rs, const char *field, const Variant &value)
{
    rs.Fields().Item(QLatin1String(field))->setValue(value);
}

// The statement of every save that changes sv's n alone.
QString updateOfN(const Words &w)
{
    return "UPDATE " + w.q("sv") + " SET " + w.q("n") + " = ? WHERE " + w.q("id") + " = ? AND " + w.eq("n");
}

const SaveCase saveCases[] = {
    {"new record, numbered key", "sv", 0,
     [](Recordset &rs) {
         set(rs, "name", Variant(QStringLiteral("Ida")));
         set(rs, "n", Variant(int32_t(7)));
     },
     false, nullptr,
     [](const Words &w) {
         return "INSERT INTO " + w.q("sv") + " (" + w.q("name") + ", " + w.q("n") + ") VALUES (?, ?)" +
                w.returning("id");
     },
     "Ida, 7", 0, "1:Anna:10 2:Bert:Null 3:Cleo:30 4:Ida:7", "4:Ida:7"},
    {"new record taking every default", "sv", 0, [](Recordset &) {}, false, nullptr,
     [](const Words &w) { return "INSERT INTO " + w.q("sv") + ' ' + w.allDefaults + w.returning("id"); }, "",
     0, "1:Anna:10 2:Bert:Null 3:Cleo:30 4:Null:Null", "4:Null:Null"},
    {"new record, key typed", "sk", 0,
     [](Recordset &rs) {
         set(rs, "code", Variant(QStringLiteral("K9")));
         set(rs, "name", Variant(QStringLiteral("Nine")));
     },
     false, nullptr,
     [](const Words &w) {
         return "INSERT INTO " + w.q("sk") + " (" + w.q("code") + ", " + w.q("name") + ") VALUES (?, ?)" +
                w.returning("code");
     },
     "K9, Nine", 0, "K1:One K2:Two K9:Nine", "K9:Nine"},
    {"one field", "sv", 1, [](Recordset &rs) { set(rs, "n", Variant(int32_t(11))); }, false, nullptr,
     updateOfN, "11, 1, 10", 0, "1:Anna:11 2:Bert:Null 3:Cleo:30", "1:Anna:11"},
    {"several fields", "sv", 3,
     [](Recordset &rs) {
         set(rs, "name", Variant(QStringLiteral("O'Hara; DROP TABLE sv")));
         set(rs, "n", Variant(int32_t(31)));
     },
     false, nullptr,
     [](const Words &w) {
         return "UPDATE " + w.q("sv") + " SET " + w.q("name") + " = ?, " + w.q("n") + " = ? WHERE " +
                w.q("id") + " = ? AND " + w.textEq("name") + " AND " + w.eq("n");
     },
     "O'Hara; DROP TABLE sv, 31, 3, Cleo, 30", 0, "1:Anna:10 2:Bert:Null 3:O'Hara; DROP TABLE sv:31",
     "3:O'Hara; DROP TABLE sv:31"},
    {"Null to a value", "sv", 2, [](Recordset &rs) { set(rs, "n", Variant(int32_t(5))); }, false, nullptr,
     updateOfN, "5, 2, Null", 0, "1:Anna:10 2:Bert:5 3:Cleo:30", "2:Bert:5"},
    {"a value to Null", "sv", 1, [](Recordset &rs) { set(rs, "n", Variant::null()); }, false, nullptr,
     updateOfN, "Null, 1, 10", 0, "1:Anna:Null 2:Bert:Null 3:Cleo:30", "1:Anna:Null"},
    {"the key changed", "sk", 1, [](Recordset &rs) { set(rs, "code", Variant(QStringLiteral("K7"))); }, false,
     nullptr,
     [](const Words &w) {
         return "UPDATE " + w.q("sk") + " SET " + w.q("code") + " = ? WHERE " + w.q("code") + " = ? AND " +
                w.textEq("code");
     },
     "K7, K1, K1", 0, "K2:Two K7:One", "K7:One"},
    {"delete", "sv", 2, [](Recordset &) {}, true, nullptr,
     [](const Words &w) {
         return "DELETE FROM " + w.q("sv") + " WHERE " + w.q("id") + " = ? AND " + w.eq("id") + " AND " +
                w.textEq("name") + " AND " + w.eq("n");
     },
     "2, 2, Bert, Null", 0, "1:Anna:10 3:Cleo:30", ""},
    {"changed by another user meanwhile", "sv", 2, [](Recordset &rs) { set(rs, "n", Variant(int32_t(5))); },
     false, "UPDATE sv SET n = 99 WHERE id = 2", updateOfN, "5, 2, Null", err::ProviderUpdateConflict,
     "1:Anna:10 2:Bert:99 3:Cleo:30", ""},
    {"deleted by another user meanwhile", "sk", 2, [](Recordset &) {}, true,
     "DELETE FROM sk WHERE code = 'K2'",
     [](const Words &w) {
         return "DELETE FROM " + w.q("sk") + " WHERE " + w.q("code") + " = ? AND " + w.textEq("code") +
                " AND " + w.textEq("name");
     },
     "K2, K2, Two", err::ProviderUpdateConflict, "K1:One", ""},
};

class RecordSave : public EngineFixture
{
protected:
    void SetUp() override
    {
        // Every connection of the test, the second ones included, goes through a recorder.
        m_sent = std::make_shared<std::vector<Sent>>();
        auto recorded = [sent = m_sent](auto make) {
            return [sent, make] { return std::make_unique<Recorder>(make(), sent); };
        };
        m_registrations.push_back(registerProviderDriver(
            QStringLiteral("SQLite"), recorded([] { return std::make_unique<SqliteDriver>(); })));
        m_registrations.push_back(registerProviderDriver(
            QStringLiteral("PostgreSQL"), recorded([] { return std::make_unique<PgDriver>(); })));
        m_registrations.push_back(registerProviderDriver(
            QStringLiteral("MSDASQL"), recorded([] { return std::make_unique<OdbcDriver>(); })));
        EngineFixture::SetUp();
    }

    bool serverEngine() const { return GetParam().server; }

    // sv: a numbered key, each new row noted by a trigger in svlog, whose own numbers run ahead (the
    // engine's last number is svlog's when the insert is done); sk: a key the user types. The rows of sv
    // are numbered by the engine.
    void makeTables()
    {
        const Engine &e = GetParam();
        const QString engine = QLatin1String(e.name);
        for (const char *t : {"sv", "svlog", "sk"})
            run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
        run(m_cnn, QStringLiteral("CREATE TABLE svlog (id %1, what %2)").arg(e.autoKey, e.textType));
        for (int i = 0; i < 5; ++i)
            run(m_cnn, QStringLiteral("INSERT INTO svlog (what) VALUES ('before')"));
        run(m_cnn, QStringLiteral("CREATE TABLE sv (id %1, name %2, n INT)").arg(e.autoKey, e.textType));
        run(m_cnn, QStringLiteral("INSERT INTO sv (name, n) VALUES ('Anna', 10)"));
        run(m_cnn, QStringLiteral("INSERT INTO sv (name, n) VALUES ('Bert', NULL)"));
        run(m_cnn, QStringLiteral("INSERT INTO sv (name, n) VALUES ('Cleo', 30)"));
        if (engine == QLatin1String("PostgreSQL")) {
            run(m_cnn,
                QStringLiteral("CREATE OR REPLACE FUNCTION sv_log() RETURNS trigger LANGUAGE plpgsql AS "
                               "$$ BEGIN INSERT INTO svlog (what) VALUES (NEW.name); RETURN NEW; END $$"));
            run(m_cnn,
                QStringLiteral("CREATE TRIGGER sv_log AFTER INSERT ON sv FOR EACH ROW EXECUTE FUNCTION "
                               "sv_log()"));
        } else if (engine == QLatin1String("MariaDB_ODBC")) {
            run(m_cnn,
                QStringLiteral("CREATE TRIGGER sv_log AFTER INSERT ON sv FOR EACH ROW INSERT INTO svlog "
                               "(what) VALUES (NEW.name)"));
        } else {
            run(m_cnn,
                QStringLiteral("CREATE TRIGGER sv_log AFTER INSERT ON sv BEGIN INSERT INTO svlog (what) "
                               "VALUES (NEW.name); END"));
        }
        run(m_cnn, QStringLiteral("CREATE TABLE sk (code VARCHAR(10) PRIMARY KEY, name %1)").arg(e.textType));
        run(m_cnn, QStringLiteral("INSERT INTO sk VALUES ('K1', 'One'), ('K2', 'Two')"));
    }

    static QString rowText(const QStringList &values) { return values.join(u':'); }

    // The table's rows in key order, read through a connection of their own.
    QString rowsOf(const char *table)
    {
        auto other = connect();
        const bool sv = QLatin1String(table) == QLatin1String("sv");
        auto rs = other->Execute(sv ? QStringLiteral("SELECT id, name, n FROM sv ORDER BY id")
                                    : QStringLiteral("SELECT code, name FROM sk ORDER BY code"));
        QStringList rows;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList values;
            for (int i = 0; i < rs->Fields().Count(); ++i)
                values << shown(rs->Fields().Item(i)->Value());
            rows << rowText(values);
        }
        rs->Close();
        other->Close();
        return rows.join(u' ');
    }

    static QString recordOf(Recordset &rs)
    {
        QStringList values;
        for (int i = 0; i < rs.Fields().Count(); ++i)
            values << shown(rs.Fields().Item(i)->Value());
        return rowText(values);
    }

    // The statements that changed data, sent since the log was cleared.
    std::vector<Sent> changesSent() const
    {
        std::vector<Sent> out;
        for (const Sent &s : *m_sent) {
            const QString word = s.sql.trimmed().section(u' ', 0, 0).toUpper();
            if (word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") ||
                word == QLatin1String("DELETE"))
                out.push_back(s);
        }
        return out;
    }

    void runCase(const SaveCase &c, bool callersTransaction)
    {
        makeTables();
        const bool sv = QLatin1String(c.table) == QLatin1String("sv");
        auto rs = openTable(m_cnn, sv ? QStringLiteral("SELECT * FROM sv ORDER BY id")
                                      : QStringLiteral("SELECT * FROM sk ORDER BY code"));
        ASSERT_TRUE(rs->Supports(adUpdate | adAddNew | adDelete));
        if (c.row > 0) {
            rs->Move(c.row - 1, Variant(int32_t(adBookmarkFirst)));
            ASSERT_FALSE(rs->EOF_());
            // Read, as the grid shows it, before anybody else changes it.
            recordOf(*rs);
        }
        if (c.byOtherUser) {
            auto other = connect();
            other->Execute(QLatin1String(c.byOtherUser));
            other->Close();
        }
        if (callersTransaction)
            m_cnn->BeginTrans();
        if (c.row == 0)
            rs->AddNew();
        c.edit(*rs);
        m_sent->clear();
        int error = 0;
        try {
            if (c.deletes)
                rs->Delete();
            else
                rs->Update();
        } catch (const ComError &e) {
            error = e.number();
            if (error != c.error)
                ADD_FAILURE() << e.description().toStdString();
        }
        const std::vector<Sent> sent = changesSent();
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].sql, c.statement(wordsOf(QLatin1String(GetParam().name))));
        EXPECT_EQ(joinedValues(sent[0].params), QString::fromUtf8(c.params));
        if (*c.shown) {
            EXPECT_EQ(recordOf(*rs), QString::fromUtf8(c.shown));
        }
        if (error)
            rs->CancelUpdate();
        if (callersTransaction)
            m_cnn->CommitTrans();
        EXPECT_EQ(rowsOf(c.table), QString::fromUtf8(c.rows));
        rs->Close();
    }

    std::shared_ptr<std::vector<Sent>> m_sent;
    std::vector<ProviderRegistration> m_registrations;
};

} // namespace

TEST_P(RecordSave, EachSaveSendsOneStatementAndLeavesTheRowsItSays)
{
    for (const SaveCase &c : saveCases) {
        for (const bool callersTransaction : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (callersTransaction ? " (in the caller's transaction)" : " (on its own)"));
            runCase(c, callersTransaction);
            if (m_cnn->driver()->inTransaction())
                m_cnn->RollbackTrans();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordSave, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
