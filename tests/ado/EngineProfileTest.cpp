// Each engine's profile, asked by every name a connection can be known by: a driver name, or the DBMS name
// an ODBC driver reports for a driver file no profile names.

#include "EngineProfile.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Engine = ado::DialectFacts::Engine;

TEST(EngineProfile, EveryDriverNameAnswersTheOneProfileThatClaimsIt)
{
    std::map<QString, const ado::EngineProfile *> claimed;
    for (const ado::EngineProfile &p : ado::engineProfiles()) {
        ASSERT_FALSE(p.driverNames.isEmpty()) << p.name.toStdString();
        for (const QString &name : p.driverNames) {
            SCOPED_TRACE(name.toStdString());
            // No two profiles claim a name: the first would hide the other.
            EXPECT_TRUE(claimed.emplace(name, &p).second);
            EXPECT_EQ(&ado::engineProfile(name), &p);
            // A DBMS name does not override the driver's profile (but for a provider that opens files of
            // several engines, below).
            if (!p.facts.engineBehind) {
                EXPECT_EQ(&ado::engineProfile(name, QStringLiteral("PostgreSQL")), &p);
            }
        }
    }
}

TEST(EngineProfile, EveryDbmsNameAnOdbcDriverReportsAnswersItsEngine)
{
    const struct
    {
        const char *dbms;
        Engine engine;
        const char *section;
    } cases[] = {
        {"SQLite", Engine::SQLite, "SQLite"},        {"PostgreSQL", Engine::PostgreSQL, "PostgreSQL"},
        {"MySQL", Engine::MySQL, "MySQL"},           {"MariaDB", Engine::MySQL, "MySQL"},
        {"mariadb", Engine::MySQL, "MySQL"},         {"10.11.6-MariaDB-0+deb12u1", Engine::MySQL, "MySQL"},
        {"Microsoft SQL Server", Engine::Other, ""}, {"", Engine::Other, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dbms);
        const QString dbms = QString::fromLatin1(c.dbms);
        // An ODBC driver file no profile names, and one that names no engine of its own at all.
        const ado::EngineProfile &byDbms = ado::engineProfile(QStringLiteral("~libsomeodbc.so"), dbms);
        EXPECT_EQ(&ado::engineProfile(QString(), dbms), &byDbms);
        EXPECT_EQ(byDbms.facts.engine, c.engine);
        EXPECT_EQ(byDbms.sqlSection, QString::fromLatin1(c.section));
        // The one profile that claims the engine by that name, among all of them.
        int claims = 0;
        for (const ado::EngineProfile &p : ado::engineProfiles())
            for (const QString &word : p.dbmsNames)
                if (dbms.contains(word, Qt::CaseInsensitive))
                    ++claims;
        EXPECT_EQ(claims, c.engine == Engine::Other ? 0 : 1);
    }
}

TEST(EngineProfile, TheFileProviderTakesTheProfileOfTheEngineBehindItWithItsOwnReadingRule)
{
    const ado::EngineProfile &jet = ado::engineProfile(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    EXPECT_EQ(jet.facts.engine, Engine::Jet);
    EXPECT_TRUE(jet.facts.memoByLength);
    const ado::EngineProfile &sqlite =
        ado::engineProfile(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("SQLite"));
    EXPECT_EQ(sqlite.facts.engine, Engine::SQLite);
    EXPECT_EQ(sqlite.columnChangeRoute, ado::EngineProfile::ColumnChangeRoute::Rebuild);
    EXPECT_TRUE(sqlite.facts.memoByLength);
    EXPECT_TRUE(sqlite.facts.engineBehind);
    // Made once: asked again, the same profile.
    EXPECT_EQ(&ado::engineProfile(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("SQLite")),
              &sqlite);
}

TEST(EngineProfile, ScriptsAndColumnChangesFollowTheEngine)
{
    using Route = ado::EngineProfile::ColumnChangeRoute;
    const struct
    {
        const char *driver;
        Route route;
        bool commits;
    } cases[] = {
        {"SQLite", Route::Rebuild, false},         {"~libsqlite3odbc.so", Route::Rebuild, false},
        {"PostgreSQL", Route::InPlace, false},     {"~libmaodbc.so", Route::Restate, true},
        {"~myodbc.dll", Route::None, true},        {"SQLOLEDB.1", Route::None, false},
        {"OraOLEDB.Oracle.1", Route::None, false}, {"", Route::None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.driver);
        const ado::EngineProfile &p = ado::engineProfile(QString::fromLatin1(c.driver));
        EXPECT_EQ(p.columnChangeRoute, c.route);
        EXPECT_EQ(p.commitsDdlImplicitly(), c.commits);
        EXPECT_EQ(p.commitsImplicitly(QStringLiteral("/* x */ ALTER TABLE t ADD b INT")), c.commits);
        EXPECT_FALSE(p.commitsImplicitly(QStringLiteral("CREATE TEMPORARY TABLE t (a INT)")));
        EXPECT_FALSE(p.commitsImplicitly(QStringLiteral("INSERT INTO t VALUES (1)")));
        EXPECT_EQ(p.hashComments(), c.commits);
    }
}

TEST(EngineProfile, EveryEnginesPasswordKeywordsAreKnownAsSecrets)
{
    const QStringList &secrets = ado::passwordKeywords();
    EXPECT_TRUE(secrets.contains(QStringLiteral("Password")));
    for (const ado::EngineProfile &p : ado::engineProfiles())
        for (const QString &word : p.passwordKeywords)
            EXPECT_TRUE(secrets.contains(word, Qt::CaseInsensitive)) << word.toStdString();
    for (const char *word : {"PWD", "sslpassword", "Jet OLEDB:Database Password"})
        EXPECT_TRUE(secrets.contains(QString::fromLatin1(word), Qt::CaseInsensitive)) << word;
}

} // namespace
