/*
 * Checks which language table LoadLocaleString picks for a user's locale and what it does with
 * empty and unknown ids. The first load in a thread fixes the language for that thread, so the
 * tests run their checks through inThreadWith, which sets the locale in a new thread before
 * anything is loaded.
 */
#include "Locale.h"
#include "ComError.h"
#include "basLocale.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The language is chosen once per thread, so each locale gets a thread of its own.
template<typename F> void inThreadWith(const QLocale &locale, F &&check)
{
    // Capturing by reference works because join waits for the thread before this function returns.
    // An exception that leaves check would end the whole process, so a check that expects one has
    // to catch it itself.
    std::thread worker([&] {
        ScopedUserLocale scope(locale);
        check();
    });
    worker.join();
}

} // namespace

TEST(LoadLocaleString, LanguageFromTheUsersLocale)
{
    const struct
    {
        QLocale locale;
        const char *undo; // text 2206
    } cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "Rückgängig (Strg+Z)"},
        {QLocale(QLocale::German, QLocale::Switzerland), "Rückgängig (Strg+Z)"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Undo (Ctrl+Z)"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Undo (Ctrl+Z)"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "Kumoa (Ctrl+Z)"},
        {QLocale(QLocale::Italian, QLocale::Italy), "Annulla (Ctrl+Z)"},
        {QLocale(QLocale::Portuguese, QLocale::Brazil), "Desfazer (Ctrl+Z)"},
        // Portugal keeps the primary language only, which reads the Brazilian table.
        {QLocale(QLocale::Portuguese, QLocale::Portugal), "Desfazer (Ctrl+Z)"},
        {QLocale(QLocale::Swedish, QLocale::Sweden), "Ångra (Ctrl+Z)"},
        {QLocale(QLocale::French, QLocale::France), "Undo (Ctrl+Z)"},
    };
    // French has no table among these cases and falls back to English, while Swiss German shares
    // the German one.
    for (const auto &c : cases)
        inThreadWith(c.locale, [&] {
            EXPECT_EQ(basLocale::LoadLocaleString(2206).toStdString(), c.undo)
                << c.locale.name().toStdString();
        });
}

TEST(LoadLocaleString, ChoiceHoldsForTheThread)
{
    inThreadWith(QLocale(QLocale::German, QLocale::Germany), [] {
        EXPECT_EQ(basLocale::LoadLocaleString(2209), QStringLiteral("Suchen"));
        // The first load above has already settled on German, so this later change of locale has
        // no effect on the next load.
        ScopedUserLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(basLocale::LoadLocaleString(2209), QStringLiteral("Suchen"));
    });
}

TEST(LoadLocaleString, EntriesAndMissingIds)
{
    inThreadWith(QLocale(QLocale::English, QLocale::UnitedStates), [] {
        EXPECT_EQ(basLocale::LoadLocaleString(2201), QStringLiteral("Form view"));
        // An empty entry of an existing block is an empty text, with no other language asked.
        EXPECT_EQ(basLocale::LoadLocaleString(2203), QString());
        EXPECT_EQ(basLocale::LoadLocaleString(2711), QStringLiteral("Can't get object for form \"{0}\"."));
        // Unlike the empty entry 2203, an id without any entry raises error 326.
        try {
            basLocale::LoadLocaleString(9999);
            ADD_FAILURE() << "no error";
        } catch (const ComError &e) {
            EXPECT_EQ(e.number(), 326);
        }
    });
}
