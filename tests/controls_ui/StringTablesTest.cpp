#include "Locale.h"
#include "StringTable.h"
#include "basLocale.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const QString module = QStringLiteral("fTb2");

QList<int> englishIds()
{
    QList<int> ids;
    for (int id = 2100; id < 2800; ++id)
        if (auto text = loadStringLang(module, id, LANG_ENGLISH_US); text && !text->isEmpty())
            ids.append(id);
    return ids;
}

} // namespace

// Every language holds every text, keeps the parts that callers fill in, and is a translation
// rather than a copy of the English table.
TEST(StringTables, EveryLanguageIsCompleteAndTranslated)
{
    const QList<int> ids = englishIds();
    ASSERT_EQ(ids.size(), 60);
    const LANGID languages[] = {LANG_GERMAN,  LANG_FINNISH,
                                LANG_ITALIAN, LANG_PORTUGUESE_BRAZIL,
                                LANG_SWEDISH, LANG_PORTUGUESE_PORTUGAL};
    for (LANGID language : languages) {
        int sameAsEnglish = 0;
        for (int id : ids) {
            const auto text = loadStringLang(module, id, language);
            ASSERT_TRUE(text.has_value()) << language << " " << id;
            EXPECT_FALSE(text->isEmpty()) << language << " " << id;
            const QString english = *loadStringLang(module, id, LANG_ENGLISH_US);
            if (*text == english)
                ++sameAsEnglish;
            // Every part a caller fills in is there in each language.
            for (const char *part : {"{0}", "{1}", "{2}"})
                EXPECT_EQ(text->contains(QLatin1String(part)), english.contains(QLatin1String(part)))
                    << language << " " << id << " " << part;
        }
        // "Filter" and the like may read the same; whole tables may not.
        EXPECT_LE(sameAsEnglish, 3) << language;
        EXPECT_TRUE(loadStringLang(module, 2711, language)->contains(QLatin1String("\"{0}\""))) << language;
        EXPECT_TRUE(loadStringLang(module, 2708, language)->contains(QLatin1String("\"[Val]\""))) << language;
        // The about box puts the product name right after it.
        EXPECT_TRUE(loadStringLang(module, 2503, language)->endsWith(QLatin1Char(' '))) << language;
    }
}

// A Finnish or Swedish user's message for a missing lookup form must not come up empty.
TEST(StringTables, LookupFormMessageInEveryLanguage)
{
    const QLocale locales[] = {QLocale(QLocale::Finnish, QLocale::Finland),
                               QLocale(QLocale::Swedish, QLocale::Sweden),
                               QLocale(QLocale::German, QLocale::Austria)};
    for (const QLocale &locale : locales) {
        QString text;
        std::thread worker([&] {
            ScopedUserLocale scope(locale);
            text = basLocale::LoadLocaleString(2711);
        });
        worker.join();
        EXPECT_TRUE(text.contains(QLatin1String("{0}"))) << locale.name().toStdString();
        EXPECT_NE(text, QStringLiteral("Can't get object for form \"{0}\".")) << locale.name().toStdString();
    }
}
