// The engines' client libraries (libpq, the ODBC driver manager and what they pull in) are loaded by the
// first connection that asks for their engine, not with the data layer: a program that opens SQLite files
// only never maps them. This program links the data layer as the program does, and none of the drivers'
// modules, so its maps show what a connection loaded.
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "EngineModule.h"
#include "EngineProfile.h"
#include "Field.h"
#include "Fields.h"
#include "InstalledEngines.h"
#include "Recordset.h"
#include "TestEngines.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

using namespace ado;

namespace {

// The file names of the shared objects mapped into this process now.
QStringList mappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    QStringList names;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int slash = line.lastIndexOf('/');
        if (slash >= 0)
            names << QString::fromLocal8Bit(line.mid(slash + 1));
    }
    names.removeDuplicates();
    return names;
}

bool isMapped(const QStringList &mapped, const char *library)
{
    const QString prefix = QString::fromLatin1(library) + QStringLiteral(".so");
    return std::any_of(mapped.begin(), mapped.end(),
                       [&](const QString &name) { return name.startsWith(prefix); });
}

struct Step
{
    const char *engine; // an entry of engines(); null: no connection, only what the start asks
    // Mapped after the step.
    bool postgres;
    bool odbc;
};

TEST(EngineLoading, TheClientLibrariesLoadWithTheFirstConnectionOfTheirEngine)
{
    const auto folder = makeTestFolder();
    // In this order: each connection leaves its libraries loaded for the rest of the process.
    const Step steps[] = {
        {nullptr, false, false},
        {"SQLite", false, false},
        {"PostgreSQL", true, false},
        {"MariaDB_ODBC", true, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.engine ? step.engine : "the start's questions");
        if (!step.engine) {
            // What the connection dialog and the statements ask of the engines before any connection.
            EXPECT_FALSE(connectionOffers().empty());
            EXPECT_EQ(engineProfile(QStringLiteral("PostgreSQL")).name, QStringLiteral("PostgreSQL"));
            EXPECT_EQ(engineProfile(QString(), QStringLiteral("MariaDB")).name, QStringLiteral("MySQL"));
        } else {
            const Engine &e = *std::find_if(engines().begin(), engines().end(), [&](const Engine &x) {
                return qstrcmp(x.name, step.engine) == 0;
            });
            auto cnn = connectEngine(e, folder->path());
            auto rs = cnn->Execute(QStringLiteral("SELECT 41 + 1 AS answer"));
            EXPECT_EQ(CStr(rs->Fields().Item(QStringLiteral("answer"))->Value()), QStringLiteral("42"));
            rs->Close();
            cnn->Close();
        }
        const QStringList mapped = mappedLibraries();
        EXPECT_EQ(isMapped(mapped, "libpq"), step.postgres) << mapped.join(u' ').toStdString();
        EXPECT_EQ(isMapped(mapped, "libfqadopg"), step.postgres);
        EXPECT_EQ(isMapped(mapped, "libodbc"), step.odbc);
        EXPECT_EQ(isMapped(mapped, "libodbcinst"), step.odbc);
        EXPECT_EQ(isMapped(mapped, "libfqadoodbc"), step.odbc);
    }
}

// A driver whose module, or a client library the module needs, is not on the machine: the connection
// is refused with the loader's reason, the program goes on.
TEST(EngineLoading, AModuleThatCannotBeLoadedRefusesTheConnectionSayingWhy)
{
    try {
        engineModule("fqadonowhere", QStringLiteral("Nowhere"));
        ADD_FAILURE() << "a module that is not there loaded";
    } catch (const ComError &e) {
        EXPECT_EQ(e.number(), err::ProviderNotFound);
        EXPECT_TRUE(e.description().contains(QStringLiteral("Provider cannot be found")))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("libfqadonowhere.so")))
            << e.description().toStdString();
    }
}

} // namespace
