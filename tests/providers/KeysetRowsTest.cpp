// Rows a keyset reads back by their keys, on every engine where the key can be so: a Null key (SQLite
// lets a TEXT PRIMARY KEY hold one) and DECIMAL keys that differ only past the 15th digit.

#include "TestEngines.h"

#include "Conversions.h"
#include "Field.h"

using namespace ado;

TEST_P(EngineFixture, KeysetReadsEveryRowByItsExactKey)
{
    const Engine &e = GetParam();
    const bool sqlite = QLatin1String(e.name).startsWith(QLatin1String("SQLite"));
    const struct
    {
        const char *keyType;
        std::vector<const char *> keys; // SQL literals
        bool sqliteOnly;
        bool serversOnly;
    } cases[] = {
        {"TEXT", {"NULL", "'a'", "'b'"}, true, false},
        {"DECIMAL(30,0)",
         {"123456789012345678901", "123456789012345678902", "123456789012345678903"},
         false,
         true},
        {"DECIMAL(20,10)", {"1.0000000001", "1.0000000002", "1.0000000003"}, false, true},
    };
    for (const auto &c : cases) {
        if ((c.sqliteOnly && !sqlite) || (c.serversOnly && sqlite))
            continue;
        SCOPED_TRACE(c.keyType);
        run(m_cnn, QStringLiteral("DROP TABLE IF EXISTS keyed"));
        run(m_cnn, QStringLiteral("CREATE TABLE keyed (k %1 PRIMARY KEY, v INT)")
                       .arg(QString::fromLatin1(c.keyType)));
        int n = 0;
        for (const char *k : c.keys)
            run(m_cnn,
                QStringLiteral("INSERT INTO keyed VALUES (%1, %2)").arg(QString::fromLatin1(k)).arg(++n));
        auto rs = openTable(m_cnn, QStringLiteral("keyed"));
        QStringList seen;
        for (; !rs->EOF_(); rs->MoveNext())
            seen << CStr(rs->Fields().Item(Variant(QStringLiteral("v")))->Value());
        seen.sort();
        EXPECT_EQ(seen, QStringList({"1", "2", "3"}));
        // Each row changes as itself.
        rs->MoveFirst();
        rs->Fields().Item(Variant(QStringLiteral("v")))->setValue(Variant(int32_t(10)));
        EXPECT_NO_THROW(rs->Update());
        rs->Close();
    }
}
