// A write the engine refused is never counted as done, whatever SQL state the refusal carries: MariaDB
// refuses a value bound for an ENUM column with 1265 under SQLSTATE 01000, which its ODBC driver hands
// back as a success with a note. A change the engine answers as reaching no row is not taken as saved
// either, where a 0 from that engine means the row was left as it was.

#include "TestEngines.h"

#include "Command.h"
#include "Conversions.h"
#include "Driver.h"
#include "ProviderError.h"

#include <functional>

using namespace ado;

namespace {

// A column of each engine that refuses one value and takes another.
struct Refusal
{
    const char *engine;
    const char *columnType;
    const char *stored; // what row 1 holds
    const char *taken;  // a value the column takes
    const char *refused;
    const char *words; // in the engine's message
};

const Refusal refusals[] = {
    {"SQLite", "TEXT CHECK (c IN ('red', 'green', 'blue'))", "green", "blue", "pink", "CHECK"},
    {"SQLite_ODBC", "TEXT CHECK (c IN ('red', 'green', 'blue'))", "green", "blue", "pink", "CHECK"},
    {"PostgreSQL", "TEXT CHECK (c IN ('red', 'green', 'blue'))", "green", "blue", "pink", "check"},
    {"MariaDB_ODBC", "ENUM('red', 'green', 'blue')", "green", "blue", "pink",
     "Data truncated for column 'c'"},
    {"MariaDB_ODBC", "SET('red', 'green', 'blue')", "green", "blue", "pink", "Data truncated for column 'c'"},
    {"MariaDB_ODBC", "TINYINT", "1", "2", "300", "Out of range value for column 'c'"},
};

class RefusedWrite : public EngineFixture
{
protected:
    void makeTable(const QString &columns, const QString &row)
    {
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS rw"));
        run(m_cnn, QStringLiteral("CREATE TABLE rw (id INT PRIMARY KEY, %1)").arg(columns));
        run(m_cnn, QStringLiteral("INSERT INTO rw VALUES (1, %1)").arg(row));
    }

    // What the table holds, read through a connection of its own: "1 green|2 red".
    QString rows()
    {
        return rowsOn(GetParam().connectionString(m_dir->path()),
                      QStringLiteral("SELECT * FROM rw ORDER BY id"))
            .join(u'|');
    }

    void expectRefused(const std::function<void()> &write, const char *words)
    {
        try {
            write();
            ADD_FAILURE() << "taken as done; the table holds " << rows().toStdString();
        } catch (const ComError &error) {
            EXPECT_TRUE(error.description().contains(QLatin1String(words)))
                << error.description().toStdString();
        }
    }
};

} // namespace

TEST_P(RefusedWrite, ARefusedValueIsAnErrorOnEveryWayItIsWritten)
{
    for (const Refusal &k : refusals) {
        if (QLatin1String(k.engine) != QLatin1String(GetParam().name))
            continue;
        SCOPED_TRACE(std::string(k.columnType) + " <- " + k.refused);
        const QString stored = QString::fromUtf8(k.stored), refused = QString::fromUtf8(k.refused);
        makeTable(QStringLiteral("c %1").arg(QLatin1String(k.columnType)),
                  QStringLiteral("'%1'").arg(stored));
        const QString before = QStringLiteral("1 ") + stored;

        // The record's save: the edit stays, the row keeps what it held, and a value it takes saves.
        auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM rw"));
        ASSERT_TRUE(rs->Supports(adUpdate));
        rs->Fields().Item(QStringLiteral("c"))->setValue(Variant(refused));
        expectRefused([&] { rs->Update(); }, k.words);
        EXPECT_EQ(rs->EditMode(), adEditInProgress);
        EXPECT_EQ(rows(), before);
        rs->Fields().Item(QStringLiteral("c"))->setValue(Variant(QString::fromUtf8(k.taken)));
        EXPECT_NO_THROW(rs->Update());
        EXPECT_EQ(rows(), QStringLiteral("1 ") + QString::fromUtf8(k.taken));
        run(m_cnn, QStringLiteral("UPDATE rw SET c = '%1'").arg(stored));
        rs->Close();

        // A new record.
        rs = openTable(m_cnn, QStringLiteral("SELECT * FROM rw"));
        rs->AddNew();
        rs->Fields().Item(QStringLiteral("id"))->setValue(Variant(int32_t(2)));
        rs->Fields().Item(QStringLiteral("c"))->setValue(Variant(refused));
        expectRefused([&] { rs->Update(); }, k.words);
        rs->CancelUpdate();
        EXPECT_EQ(rows(), before);
        rs->Close();

        // A command with the value bound, as the SQL editor runs one with parameters.
        auto cmd = std::make_shared<Command>();
        cmd->setActiveConnection(m_cnn);
        cmd->setCommandText(QStringLiteral("UPDATE rw SET c = ? WHERE id = 1"));
        cmd->setCommandType(adCmdText);
        cmd->Parameters().Append(
            cmd->CreateParameter(QStringLiteral("c"), adVarWChar, adParamInput, 40, Variant(refused)));
        expectRefused([&] { cmd->Execute(); }, k.words);
        EXPECT_EQ(rows(), before);

        // An export's rows, where the engine takes them in bulk, in the export's transaction.
        m_cnn->BeginTrans();
        if (auto appender = m_cnn->driver()->bulkAppender(QStringLiteral("rw"),
                                                          {QStringLiteral("id"), QStringLiteral("c")})) {
            const Variant row3[] = {Variant(int32_t(3)), Variant(QString::fromUtf8(k.taken))};
            const Variant row4[] = {Variant(int32_t(4)), Variant(refused)};
            // An appender leaves a row it cannot take as given to an insert of its own (a text for a
            // number), which the record's save above stands for.
            if (appender->add(row3) && appender->add(row4)) {
                expectRefused(
                    [&] {
                        appender->send();
                        appender->settle();
                    },
                    k.words);
                // The row, where the engine names it (MariaDB's driver does not).
                EXPECT_TRUE(appender->refusedRow() == 0 || appender->refusedRow() == 2)
                    << appender->refusedRow();
            } else {
                appender->discard();
            }
        }
        m_cnn->RollbackTrans();
        EXPECT_EQ(rows(), before);
    }
}

TEST_P(RefusedWrite, AChangeTheEngineLeftUndoneIsNotSaved)
{
    const QString engine = QLatin1String(GetParam().name);
    makeTable(QStringLiteral("c VARCHAR(10), d DECIMAL(10,2)"), QStringLiteral("'green', 12.34"));
    if (engine == QLatin1String("PostgreSQL")) {
        run(m_cnn, QStringLiteral("CREATE OR REPLACE FUNCTION rw_keep() RETURNS trigger LANGUAGE plpgsql AS "
                                  "$$BEGIN IF OLD.c = 'kept' THEN RETURN NULL; END IF; "
                                  "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END$$"));
        run(m_cnn, QStringLiteral("CREATE TRIGGER rw_keep BEFORE UPDATE OR DELETE ON rw FOR EACH ROW "
                                  "EXECUTE FUNCTION rw_keep()"));
    } else if (engine.startsWith(QLatin1String("SQLite"))) {
        for (const char *op : {"UPDATE", "DELETE"})
            run(m_cnn, QStringLiteral("CREATE TRIGGER rw_keep_%1 BEFORE %1 ON rw WHEN OLD.c = 'kept' "
                                      "BEGIN SELECT RAISE(IGNORE); END")
                           .arg(QLatin1String(op)));
    }
    auto rs = openTable(m_cnn, QStringLiteral("SELECT * FROM rw"));
    ASSERT_TRUE(rs->Supports(adUpdate));

    // A number the column rounds to what it held (SQLite keeps any number given): MariaDB counts the row
    // as unchanged, yet it is saved.
    if (!engine.startsWith(QLatin1String("SQLite"))) {
        rs->Fields().Item(QStringLiteral("d"))->setValue(Variant(12.341));
        EXPECT_NO_THROW(rs->Update());
        EXPECT_EQ(rows(), QStringLiteral("1 green 12.34"));
    }

    if (engine.startsWith(QLatin1String("MariaDB")))
        return; // no trigger of MariaDB's leaves a row as it was without an error
    rs->Fields().Item(QStringLiteral("c"))->setValue(Variant(QStringLiteral("kept")));
    EXPECT_NO_THROW(rs->Update());
    rs->Fields().Item(QStringLiteral("c"))->setValue(Variant(QStringLiteral("mine")));
    EXPECT_COM_ERROR(rs->Update(), err::ProviderUpdateConflict);
    rs->CancelUpdate();
    EXPECT_EQ(rows(), QStringLiteral("1 kept 12.34"));
    EXPECT_COM_ERROR(rs->Delete(), err::ProviderUpdateConflict);
    EXPECT_EQ(rows(), QStringLiteral("1 kept 12.34"));
    rs->Close();
}

INSTANTIATE_TEST_SUITE_P(Engines, RefusedWrite, ::testing::ValuesIn(engines()),
                         [](const ::testing::TestParamInfo<Engine> &info) {
                             return std::string(info.param.name);
                         });
