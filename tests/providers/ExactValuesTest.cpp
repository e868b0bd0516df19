// Values that reach an engine exactly as they were read or given: decimals of more digits than a
// Decimal holds, and texts holding NUL where the engine keeps them (PostgreSQL cannot, and says so).

#include "TestEngines.h"

#include "Conversions.h"
#include "Field.h"
#include "ProviderSupport.h"

using namespace ado;

namespace {

bool isSqlite(const Engine &e)
{
    return QLatin1String(e.name).startsWith(QLatin1String("SQLite"));
}

} // namespace

TEST_P(EngineFixture, LongDecimalsStayExact)
{
    const Engine &e = GetParam();
    // SQLite keeps no number of more than 15 digits exactly; the servers keep what the column says.
    if (isSqlite(e))
        GTEST_SKIP() << "SQLite stores a long number as a double";
    const QString asText = QLatin1String(e.name).startsWith(QLatin1String("MariaDB"))
                               ? QStringLiteral("CHAR")
                               : QStringLiteral("TEXT");
    run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS exact"));
    run(m_cnn, QStringLiteral("CREATE TABLE exact (id INT PRIMARY KEY, whole NUMERIC(38,0), part "
                              "NUMERIC(38,8), note VARCHAR(10))"));
    const struct
    {
        const char *whole;
        const char *part;
    } cases[] = {
        {"12345678901234567890123456789012345678", "123456789012345678901234567890.12345678"},
        {"-99999999999999999999999999999999999999", "-0.00000001"},
        {"123456789012345678901234567890", "1234567890123456789012.00000001"},
        {"7", "2.50000000"},
    };
    int id = 0;
    for (const auto &c : cases) {
        ++id;
        SCOPED_TRACE(c.whole);
        run(m_cnn, QStringLiteral("INSERT INTO exact VALUES (%1, %2, %3, 'a')").arg(id).arg(c.whole, c.part));
        auto rs =
            openTable(m_cnn, QStringLiteral("SELECT id, whole, part, note FROM exact WHERE id = %1").arg(id));
        const Variant whole = rs->Fields().Item(Variant(QStringLiteral("whole")))->Value();
        const Variant part = rs->Fields().Item(Variant(QStringLiteral("part")))->Value();
        EXPECT_EQ(CStr(whole), QString::fromLatin1(c.whole));
        // Written back as read, alone and with another field, and into a new row.
        rs->Fields().Item(Variant(QStringLiteral("whole")))->setValue(whole);
        rs->Fields().Item(Variant(QStringLiteral("part")))->setValue(part);
        rs->Fields().Item(Variant(QStringLiteral("note")))->setValue(Variant(QStringLiteral("b")));
        EXPECT_NO_THROW(rs->Update());
        rs->AddNew();
        rs->Fields().Item(Variant(QStringLiteral("id")))->setValue(Variant(int32_t(id + 100)));
        rs->Fields().Item(Variant(QStringLiteral("whole")))->setValue(whole);
        rs->Fields().Item(Variant(QStringLiteral("part")))->setValue(part);
        EXPECT_NO_THROW(rs->Update());
        for (int row : {id, id + 100}) {
            EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT CAST(whole AS %1) FROM exact WHERE id = %2")
                                      .arg(asText)
                                      .arg(row))),
                      QString::fromLatin1(c.whole));
            const QString partText = CStr(scalar(
                QStringLiteral("SELECT CAST(part AS %1) FROM exact WHERE id = %2").arg(asText).arg(row)));
            EXPECT_EQ(provider::plainNumberText(partText),
                      provider::plainNumberText(QString::fromLatin1(c.part)))
                << partText.toStdString();
        }
    }
}

TEST_P(EngineFixture, TextsHoldingNulAreStoredExactlyOrRefused)
{
    const Engine &e = GetParam();
    const bool postgres = QLatin1String(e.name) == QLatin1String("PostgreSQL");
    // The ODBC drivers hand a text over only up to its first NUL, both ways.
    if (QLatin1String(e.name).endsWith(QLatin1String("ODBC")))
        GTEST_SKIP() << "the ODBC driver cuts a text at NUL";
    if (e.server)
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS nul_texts"));
    run(m_cnn, QStringLiteral("CREATE TABLE nul_texts (id INT PRIMARY KEY, body VARCHAR(40))"));
    run(m_cnn, QStringLiteral("INSERT INTO nul_texts VALUES (1, 'before')"));
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    auto rs = openTable(m_cnn, QStringLiteral("SELECT id, body FROM nul_texts"));
    rs->Fields().Item(Variant(QStringLiteral("body")))->setValue(Variant(withNul));
    if (postgres) {
        try {
            rs->Update();
            ADD_FAILURE() << "a text holding NUL was taken";
        } catch (const ComError &error) {
            EXPECT_TRUE(error.description().contains(QLatin1String("NUL")))
                << error.description().toStdString();
        }
        rs->CancelUpdate();
        EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT body FROM nul_texts WHERE id = 1"))),
                  QStringLiteral("before"));
        return;
    }
    rs->Update();
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT body FROM nul_texts WHERE id = 1"))), withNul);
}

TEST_P(EngineFixture, TextsOfInvalidUtf8FindTheirRow)
{
    const Engine &e = GetParam();
    // Only SQLite keeps bytes that are no UTF-8 in a text; the servers refuse them on the way in.
    if (QLatin1String(e.name) != QLatin1String("SQLite"))
        GTEST_SKIP() << "only SQLite stores a text of invalid UTF-8";
    // Each row's key or other field holds bytes no UTF-8 decoder reads back as they are: a stray
    // continuation byte, a cut sequence, an encoded surrogate, an overlong form, Latin-1.
    const struct
    {
        const char *key; // hex of the key's bytes
        const char *body;
    } cases[] = {
        {"6180", "6f6b"},         // 'a', stray 0x80
        {"62", "e282"},           // cut sequence of '€'
        {"63eda080", "6f6b"},     // an encoded surrogate
        {"64", "c0af"},           // overlong '/'
        {"65", "4d fc6c6c6572"},  // Latin-1 'Müller'
        {"66e282ac", "e282acff"}, // valid '€' and a byte 0xFF
    };
    run(m_cnn, QStringLiteral("CREATE TABLE raw (k TEXT PRIMARY KEY, body TEXT, n INT)"));
    for (const auto &c : cases)
        run(m_cnn, QStringLiteral("INSERT INTO raw VALUES (CAST(X'%1' AS TEXT), CAST(X'%2' AS TEXT), 0)")
                       .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.body).remove(u' ')));
    auto rs = openTable(m_cnn, QStringLiteral("SELECT k, body, n FROM raw ORDER BY k"));
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_FALSE(rs->EOF_());
        // A change of another field finds the row by its key; one of the text itself by what it held.
        rs->Fields().Item(Variant(QStringLiteral("n")))->setValue(Variant(int32_t(++row)));
        EXPECT_NO_THROW(rs->Update());
        EXPECT_EQ(
            CStr(scalar(QStringLiteral("SELECT hex(k) || '/' || hex(body) || '/' || n FROM raw WHERE "
                                       "n = %1")
                            .arg(row))),
            QStringLiteral("%1/%2/%3")
                .arg(QString::fromLatin1(c.key).toUpper(), QString::fromLatin1(c.body).remove(u' ').toUpper())
                .arg(row));
        rs->MoveNext();
    }
    // Then every other row is deleted, and the rest change their text: both find the row by the bytes
    // each field held.
    rs->MoveFirst();
    row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_FALSE(rs->EOF_());
        const QString where =
            QStringLiteral(" FROM raw WHERE hex(k) = '%1'").arg(QString::fromLatin1(c.key).toUpper());
        if (++row % 2) {
            EXPECT_NO_THROW(rs->Delete());
            EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT count(*)") + where)), QStringLiteral("0"));
        } else {
            rs->Fields().Item(Variant(QStringLiteral("body")))->setValue(Variant(QStringLiteral("new")));
            EXPECT_NO_THROW(rs->Update());
            EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT body") + where)), QStringLiteral("new"));
        }
        rs->MoveNext();
    }
    EXPECT_EQ(CStr(scalar(QStringLiteral("SELECT count(*) FROM raw"))), QStringLiteral("3"));
}
