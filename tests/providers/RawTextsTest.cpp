// Texts made of bytes that are no UTF-8 (SQLite keeps any bytes in a text) go to PostgreSQL as those
// bytes where the column keeps bytes (bytea), and are refused with the reason elsewhere: never stored
// with "?" in place of a byte, by a single insert or by a bulk copy.

#include "TestEngines.h"

#include "Conversions.h"
#include "Driver.h"
#include "Field.h"

using namespace ado;

namespace {

class RawTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = makeTestFolder(QStringLiteral("raw"));
        ASSERT_TRUE(m_dir->isValid());
        const Engine *sqlite = nullptr;
        for (const Engine &e : engines())
            if (QLatin1String(e.name) == QLatin1String("SQLite"))
                sqlite = &e;
        ASSERT_NE(sqlite, nullptr);
        m_sqlite = connectEngine(*sqlite, m_dir->path());
        m_pg = std::make_shared<Connection>();
        m_pg->Open(postgresConnectionString());
        m_sqlite->Execute(QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, body TEXT)"));
        m_pg->Execute(QStringLiteral("DROP TABLE IF EXISTS dest"));
        m_pg->Execute(QStringLiteral("CREATE TABLE dest (id INT PRIMARY KEY, body TEXT, raw BYTEA)"));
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
    // What PostgreSQL holds in a column of row id, as hex, or "<none>" without the row.
    QString stored(const QString &column, int id)
    {
        auto rs = m_pg->Execute(QStringLiteral("SELECT encode(%1::bytea, 'hex') FROM dest WHERE id = %2")
                                    .arg(column == QLatin1String("body") ? QStringLiteral("convert_to(body, "
                                                                                          "'UTF8')")
                                                                         : column)
                                    .arg(id));
        const QString out =
            rs->EOF_() ? QStringLiteral("<none>") : CStrOrEmpty(rs->Fields().Item(0)->Value());
        rs->Close();
        return out;
    }

    std::unique_ptr<TestFolder> m_dir;
    std::shared_ptr<Connection> m_sqlite, m_pg;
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
    auto dest = std::make_shared<Recordset>();
    dest->Open(Variant(QStringLiteral("SELECT id, body, raw FROM dest")), m_pg, adOpenKeyset,
               adLockOptimistic, -1);
    int id = 0;
    for (const auto &c : rawCases) {
        SCOPED_TRACE(c.hex);
        const Variant value = sqliteText(++id, plainHex(c.hex).toLatin1().constData());
        ASSERT_EQ(value.vt(), vbString);
        // Into bytea: the very bytes.
        dest->AddNew();
        dest->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(id)));
        dest->Fields().Item(Variant(QStringLiteral("raw")))->setValue(value);
        EXPECT_NO_THROW(dest->Update());
        EXPECT_EQ(stored(QStringLiteral("raw"), id), plainHex(c.hex));
        // Into text: the same bytes where they are UTF-8, else the record is refused and says why.
        dest->AddNew();
        dest->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(id + 100)));
        dest->Fields().Item(Variant(QStringLiteral("body")))->setValue(value);
        if (c.utf8) {
            EXPECT_NO_THROW(dest->Update());
            EXPECT_EQ(stored(QStringLiteral("body"), id + 100), plainHex(c.hex));
            continue;
        }
        try {
            dest->Update();
            ADD_FAILURE() << "stored as " << stored(QStringLiteral("body"), id + 100).toStdString();
        } catch (const ComError &error) {
            EXPECT_TRUE(error.description().contains(QLatin1String("UTF8")))
                << error.description().toStdString();
        }
        dest->CancelUpdate();
        EXPECT_EQ(stored(QStringLiteral("body"), id + 100), QStringLiteral("<none>"));
    }
}

TEST_F(RawTexts, ABulkCopyLeavesSuchARowToItsOwnInsert)
{
    auto appender = m_pg->driver()->bulkAppender(
        QStringLiteral("dest"), {QStringLiteral("id"), QStringLiteral("body"), QStringLiteral("raw")});
    ASSERT_NE(appender, nullptr);
    int id = 0;
    for (const auto &c : rawCases) {
        SCOPED_TRACE(c.hex);
        const Variant value = sqliteText(++id, plainHex(c.hex).toLatin1().constData());
        const Variant row[] = {Variant(int32_t(id)), value, Variant::null()};
        if (appender->add(row)) {
            // Taken by the copy: only what it stores exactly.
            EXPECT_TRUE(c.utf8);
            appender->flush();
            EXPECT_EQ(stored(QStringLiteral("body"), id), plainHex(c.hex));
        } else {
            EXPECT_FALSE(c.utf8);
            EXPECT_EQ(stored(QStringLiteral("body"), id), QStringLiteral("<none>"));
        }
    }
}
