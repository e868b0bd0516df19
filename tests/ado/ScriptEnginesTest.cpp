// Large scripts on every engine: a literal of many megabytes full of ";" runs, and a literal that is never
// closed is refused at once, on a server before the text is sent. Each runs on a worker under a bound that
// only a hang exceeds.
#include "ComError.h"
#include "Conversions.h"
#include "Field.h"
#include "Fields.h"
#include "TestEngines.h"

#include <gtest/gtest.h>

using namespace ado;

namespace {

// A bound no run on a loaded machine comes near; a hang passes it.
constexpr int kHangSeconds = 60;

// Ten megabytes of text holding a ";" every few characters.
QString longBody()
{
    QString body;
    body.reserve(10 * 1024 * 1024 + 8);
    while (body.size() < 10 * 1024 * 1024)
        body += QStringLiteral("abc; def ");
    return body;
}

class ScriptEngines : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Each run makes its own connection on the worker; the fixture's stays unused.
        m_cnn->Close();
        m_cnn.reset();
    }
};

TEST_P(ScriptEngines, ALongLiteralFullOfSemicolonsRunsWhole)
{
    const QString body = longBody();
    finishesWithin(kHangSeconds, [&] {
        auto cnn = connectEngine(GetParam(), m_dir->path());
        cnn->Execute(QStringLiteral("DROP TABLE IF EXISTS sc_long"));
        // MariaDB's TEXT holds 64 KB.
        const QString type = QString::fromLatin1(GetParam().name).startsWith(QLatin1String("MariaDB"))
                                 ? QStringLiteral("LONGTEXT")
                                 : QStringLiteral("TEXT");
        const QString script =
            QStringLiteral("CREATE TABLE sc_long (id INTEGER, v %1);\nINSERT INTO sc_long VALUES (1, '")
                .arg(type) +
            body + QStringLiteral("');\nINSERT INTO sc_long VALUES (2, 'x;y')");
        cnn->Execute(script);
        auto rs = cnn->Execute(QStringLiteral("SELECT id, LENGTH(v) FROM sc_long ORDER BY id"));
        ASSERT_FALSE(rs->EOF_());
        EXPECT_EQ(CLng(rs->Fields().Item(1)->Value()), body.size());
        rs->MoveNext();
        EXPECT_EQ(CLng(rs->Fields().Item(1)->Value()), 3);
        rs->Close();
        cnn->Execute(QStringLiteral("DROP TABLE sc_long"));
        cnn->Close();
    });
}

TEST_P(ScriptEngines, ALiteralNeverClosedIsRefusedAtOnce)
{
    const QString body = longBody();
    finishesWithin(kHangSeconds, [&] {
        auto cnn = connectEngine(GetParam(), m_dir->path());
        // SQLite reads a block comment that is never closed as one that runs to the end of the text: the
        // engine, not the program, decides there.
        const bool fileEngine = QString::fromLatin1(GetParam().name).startsWith(QLatin1String("SQLite"));
        const struct
        {
            const char *what;
            QString script;
            bool serverOnly;
        } cases[] = {
            {"a short literal", QStringLiteral("SELECT 'abc"), false},
            {"a long literal", QStringLiteral("SELECT 'never closed ") + body, false},
            {"after a statement", QStringLiteral("SELECT 1;\nSELECT 2, 'never closed ") + body, false},
            {"a quoted name", QStringLiteral("SELECT 1 AS \"never closed ") + body, false},
            {"a short comment", QStringLiteral("SELECT 1 /* abc"), true},
            {"a long comment", QStringLiteral("SELECT 1 /* never closed ") + body, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            if (c.serverOnly && fileEngine)
                continue;
            try {
                cnn->Execute(c.script);
                ADD_FAILURE() << "no error";
            } catch (const ComError &e) {
                // A server engine's refusal comes before the text is sent: the server would read all of
                // it and quote the rest of the text in its message.
                if (!fileEngine) {
                    EXPECT_LT(e.description().size(), 1000);
                    EXPECT_TRUE(e.description().startsWith(QLatin1String("Unterminated"))) << e.what();
                }
            }
        }
        // The connection serves on.
        auto rs = cnn->Execute(QStringLiteral("SELECT 7"));
        EXPECT_EQ(CLng(rs->Fields().Item(0)->Value()), 7);
        rs->Close();
        cnn->Close();
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptEngines, ::testing::ValuesIn(engines()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
