#include "EngineProfile.h"

#include "InstalledEngines.h"
#include "ProviderNames.h"
#include "ProviderSupport.h"

#include <QRegularExpression>

#include <map>
#include <mutex>

namespace ado {

namespace {

// The profile of the engine whose name the DBMS name holds; nullptr for an engine no profile claims.
const EngineProfile *knownEngine(const QString &dbmsName)
{
    if (dbmsName.isEmpty())
        return nullptr;
    for (const EngineProfile &p : engineProfiles())
        for (const QString &word : p.dbmsNames)
            if (dbmsName.contains(word, Qt::CaseInsensitive))
                return &p;
    return nullptr;
}

const EngineProfile *byDriverName(const QString &driverName)
{
    if (driverName.isEmpty())
        return nullptr;
    for (const EngineProfile &p : engineProfiles())
        if (p.driverNames.contains(driverName))
            return &p;
    return nullptr;
}

const EngineProfile &otherProvider()
{
    static const EngineProfile other;
    return other;
}

} // namespace

bool EngineProfile::commitsImplicitly(const QString &statement) const
{
    if (implicitCommitWords.isEmpty())
        return false;
    const QString first = provider::leadingKeyword(statement, scriptLexis.value_or(provider::SqlLexis{}));
    if (!implicitCommitWords.contains(first))
        return false;
    // Temporary tables are the exception: they leave the transaction open.
    static const QRegularExpression temporary(QStringLiteral("^\\s*(CREATE|DROP)\\s+TEMPORARY\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    return !temporary.match(statement).hasMatch();
}

const EngineProfile &engineProfile(const QString &driverName, const QString &dbmsName)
{
    const EngineProfile *found = byDriverName(driverName);
    if (!found) {
        const EngineProfile *known = knownEngine(dbmsName);
        return known ? *known : otherProvider();
    }
    // A provider that opens files of several engines is its own where the engine behind it is none a
    // profile claims (Jet's own Access files).
    const EngineProfile *behind = found->facts.engineBehind ? knownEngine(dbmsName) : nullptr;
    if (!behind)
        return *found;
    // The engine's profile with the provider's own reading rule, made once for each engine.
    static std::mutex mutex;
    static std::map<std::pair<QString, QString>, EngineProfile> made;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(driverName, dbmsName);
    auto at = made.find(key);
    if (at == made.end()) {
        EngineProfile p = *behind;
        p.facts.memoByLength = found->facts.memoByLength;
        p.facts.engineBehind = true;
        at = made.emplace(key, p).first;
    }
    return at->second;
}

const DialectFacts &providerDialect(const QString &driverName)
{
    return engineProfile(driverName).facts;
}

const DialectFacts &providerDialect(const QString &driverName, const QString &dbmsName)
{
    return engineProfile(driverName, dbmsName).facts;
}

const QStringList &passwordKeywords()
{
    static const QStringList words = [] {
        QStringList all{QStringLiteral("Password")};
        for (const EngineProfile &p : engineProfiles())
            for (const QString &w : p.passwordKeywords)
                if (!all.contains(w, Qt::CaseInsensitive))
                    all << w;
        return all;
    }();
    return words;
}

connstr::ConnectionOffers connectionOffers()
{
    connstr::ConnectionOffers offers;
    for (const EngineProfile &p : engineProfiles())
        offers.insert(offers.end(), p.connectionOffers.begin(), p.connectionOffers.end());
    return offers;
}

bool writesDatesThroughToDate(const QString &providerName)
{
    return providerName.startsWith(QLatin1String("MSDAORA"));
}

bool isJetProvider(const QString &providerName)
{
    return providerName.startsWith(QLatin1String("Microsoft.Jet"), Qt::CaseInsensitive);
}

} // namespace ado
