// Texts made of bytes that are no UTF-8 (SQLite keeps any bytes in a text) go to a server as those bytes
// where the column keeps bytes (PostgreSQL's bytea, MariaDB's blob), and are refused with the reason in a
// text column or where the connection cannot send them: never stored with "?" or another character in
// place of a byte, by a single insert or by a bulk copy.

#include "TestEngines.h"

#include "Conversions.h"
#include "Driver.h"
#include "Field.h"

#include <functional>

using namespace ado;

namespace {

// A server the texts go to: its table dest (id, body a UTF-8 text, raw the bytes), the hex of what a
// column of it holds, and a word its refusal of such a text says.
struct RawTextServer
{
    const char *name;
    QString (*connectionString)();
    const char *createDest;
    const char *bodyHex; // SQL of body's UTF-8 bytes as hex
    const char *rawHex;
    const char *refusal;
    bool bytesTaken; // raw takes such a text as its bytes; else it is refused there too
};

// MariaDB on a connection in another character set than utf8mb4, whose texts are bound as wide characters.
QString mariadbUtf8mb3ConnectionString()
{
    return mariadbConnectionString().replace(QStringLiteral("PWD="), QStringLiteral("CHARSET=utf8mb3;PWD="));
}

const RawTextServer rawTextServers[] = {
    {"PostgreSQL", postgresConnectionString, "CREATE TABLE dest (id INT PRIMARY KEY, body TEXT, raw BYTEA)",
     "encode(convert_to(body, 'UTF8'), 'hex')", "encode(raw, 'hex')", "UTF8", true},
    {"MariaDB_ODBC", mariadbConnectionString,
     "CREATE TABLE dest (id INT PRIMARY KEY, body TEXT CHARACTER SET utf8mb4, raw LONGBLOB)",
     "LOWER(HEX(body))", "LOWER(HEX(raw))", "Incorrect string value", true},
    {"MariaDB_ODBC in utf8mb3", mariadbUtf8mb3ConnectionString,
     "CREATE TABLE dest (id INT PRIMARY KEY, body TEXT CHARACTER SET utf8mb4, raw LONGBLOB)",
     "LOWER(HEX(body))", "LOWER(HEX(raw))", "connection's is utf8mb3", false},
};

class RawTexts : public ::testing::Test
{
protected:
    void SetUp() override { openServer(rawTextServers[0]); }

    void openServer(const RawTextServer &server)
    {
        m_server = &server;
        m_dir = makeTestFolder(QStringLiteral("raw"));
        ASSERT_TRUE(m_dir->isValid());
        const Engine *sqlite = nullptr;
        for (const Engine &e : engines())
            if (QLatin1String(e.name) == QLatin1String("SQLite"))
                sqlite = &e;
        ASSERT_NE(sqlite, nullptr);
        m_sqlite = connectEngine(*sqlite, m_dir->path());
        m_pg = std::make_shared<Connection>();
        m_pg->Open(server.connectionString());
        m_sqlite->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, body TEXT)"));
        m_pg->Execute(QStringLiteral("DROP TABLE IF EXISTS dest"));
        m_pg->Execute(QString::fromLatin1(server.createDest));
    }
    void TearDown() override
    {
        for (const auto &cnn : {m_sqlite, m_pg})
            if (cnn && cnn->State() == adStateOpen)
                cnn->Close();
    }

    // The text of a SQLite row made from these bytes, as the program reads it.
    Variant sqliteText(int id, const char *hex)
    {
        m_sqlite->Execute(QStringLiteral("INSERT INTO src VALUES (%1, CAST(X'%2' AS TEXT))")
                              .arg(id)
                              .arg(QString::fromLatin1(hex)));
        auto rs = m_sqlite->Execute(QStringLiteral("SELECT body FROM src WHERE id = %1").arg(id));
        const Variant v = rs->Fields().Item(0)->Value();
        rs->Close();
        return v;
    }
    // Runs a case on each server in turn, with tables of its own.
    void onEveryServer(const std::function<void()> &runCase)
    {
        for (const RawTextServer &server : rawTextServers) {
            SCOPED_TRACE(server.name);
            if (&server != m_server) {
                TearDown();
                openServer(server);
            }
            runCase();
        }
    }
    // Into the bytes column: the very bytes; into the text: the same where they are UTF-8, else the record
    // is refused and says why.
    void recordTakesTheBytesOrIsRefused();
    // A copy takes a row only where it stores the text exactly; the others are left to their own insert.
    void bulkCopyTakesOnlyWhatItStoresExactly();
    // What the server holds in a column of row id, as hex, or "<none>" without the row.
    QString stored(const QString &column, int id)
    {
        auto rs = m_pg->Execute(
            QStringLiteral("SELECT %1 FROM dest WHERE id = %2")
                .arg(QLatin1String(column == QLatin1String("body") ? m_server->bodyHex : m_server->rawHex))
                .arg(id));
        const QString out =
            rs->EOF_() ? QStringLiteral("<none>") : CStrOrEmpty(rs->Fields().Item(0)->Value());
        rs->Close();
        return out;
    }

    std::unique_ptr<TestFolder> m_dir;
    // m_pg is the server's connection, PostgreSQL's unless a test opens another.
    std::shared_ptr<Connection> m_sqlite, m_pg;
    const RawTextServer *m_server = nullptr;
};

const struct
{
    const char *hex; // the bytes of the SQLite text
    bool utf8;       // they are valid UTF-8, and a text column takes them
} rawCases[] = {
    {"ff41", false},          // a byte 0xFF before 'A'
    {"4d fc6c6c6572", false}, // Latin-1 'Müller'
    {"e282", false},          // a cut sequence
    {"e282ac41", true},       // '€A', valid
};

QString plainHex(const char *hex)
{
    return QString::fromLatin1(hex).remove(u' ');
}

} // namespace

TEST_F(RawTexts, ARecordTakesTheBytesIntoByteaAndIsRefusedByAText)
{
    onEveryServer([this] { recordTakesTheBytesOrIsRefused(); });
}

void RawTexts::recordTakesTheBytesOrIsRefused()
{
    auto dest = std::make_shared<Recordset>();
    dest->Open(Variant(QStringLiteral("SELECT id, body, raw FROM dest")), m_pg, adOpenKeyset,
               adLockOptimistic, -1);
    int id = 0;
    for (const auto &c : rawCases) {
        SCOPED_TRACE(c.hex);
        const Variant value = sqliteText(++id, plainHex(c.hex).toLatin1().constData());
        ASSERT_EQ(value.vt(), vbString);
        // The record is refused and says why, and the column holds nothing of it.
        const auto refused = [&](const char *column, int row) {
            const QString name = QLatin1String(column);
            try {
                dest->Update();
                ADD_FAILURE() << column << " stored as " << stored(name, row).toStdString();
            } catch (const ComError &error) {
                EXPECT_TRUE(error.description().contains(QLatin1String(m_server->refusal)))
                    << error.description().toStdString();
            }
            dest->CancelUpdate();
            EXPECT_EQ(stored(name, row), QStringLiteral("<none>"));
        };
        // Into bytea: the very bytes, where the connection can send them.
        dest->AddNew();
        dest->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(id)));
        dest->Fields().Item(Variant(QStringLiteral("raw")))->setValue(value);
        if (c.utf8 || m_server->bytesTaken) {
            EXPECT_NO_THROW(dest->Update());
            EXPECT_EQ(stored(QStringLiteral("raw"), id), plainHex(c.hex));
        } else {
            refused("raw", id);
        }
        // Into text: the same bytes where they are UTF-8, else refused.
        dest->AddNew();
        dest->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(id + 100)));
        dest->Fields().Item(Variant(QStringLiteral("body")))->setValue(value);
        if (c.utf8) {
            EXPECT_NO_THROW(dest->Update());
            EXPECT_EQ(stored(QStringLiteral("body"), id + 100), plainHex(c.hex));
        } else {
            refused("body", id + 100);
        }
    }
}

TEST_F(RawTexts, ABulkCopyLeavesSuchARowToItsOwnInsert)
{
    onEveryServer([this] { bulkCopyTakesOnlyWhatItStoresExactly(); });
}

void RawTexts::bulkCopyTakesOnlyWhatItStoresExactly()
{
    auto appender = m_pg->driver()->bulkAppender(
        QStringLiteral("dest"), {QStringLiteral("id"), QStringLiteral("body"), QStringLiteral("raw")});
    // A connection whose texts are not UTF-8 has no bulk path: every row goes by its own insert.
    if (!m_server->bytesTaken) {
        EXPECT_EQ(appender, nullptr);
        return;
    }
    ASSERT_NE(appender, nullptr);
    int id = 0;
    for (const auto &c : rawCases) {
        SCOPED_TRACE(c.hex);
        const Variant value = sqliteText(++id, plainHex(c.hex).toLatin1().constData());
        const Variant row[] = {Variant(int32_t(id)), value, Variant::null()};
        if (appender->add(row)) {
            // Taken by the copy: only what it stores exactly.
            EXPECT_TRUE(c.utf8);
            try {
                appender->flush();
            } catch (const ComError &error) {
                ADD_FAILURE() << error.description().toStdString();
            }
            EXPECT_EQ(stored(QStringLiteral("body"), id), plainHex(c.hex));
        } else {
            EXPECT_FALSE(c.utf8);
            EXPECT_EQ(stored(QStringLiteral("body"), id), QStringLiteral("<none>"));
        }
    }
}
