/*
 * Pins down how localized strings are found by module name, id and language, and how the string
 * table and version texts are parsed. Strings sit in blocks of 16 ids, and the block, not the
 * single entry, decides whether a language answers. loadStringLang asks one exact language and
 * keeps a missing block (no value) apart from an empty entry (empty text). LoadResString instead
 * starts from the user's locale, can fall back to English, and raises ComError when it ends
 * without text.
 */
#include "StringTable.h"

#include "ComError.h"
#include "Locale.h"
#include "VersionInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const QString lib = QStringLiteral("Fixture");

TEST(StringTable, SevenLanguagesAreBuiltIn)
{
    // List comparison includes the order, so the sequence of languages is checked too.
    EXPECT_EQ(stringTableLanguages(lib),
              (QList<LANGID>{LANG_GERMAN, LANG_ENGLISH_US, LANG_FINNISH, LANG_ITALIAN, LANG_PORTUGUESE_BRAZIL,
                             LANG_SWEDISH, LANG_PORTUGUESE_PORTUGAL}));
    struct Case
    {
        LANGID language;
        // The trailing blank in these texts is part of the string and must survive loading.
        const char *about;
        const char *formView;
    } cases[] = {
        {LANG_GERMAN, "Info über ", "Formularansicht"},
        {LANG_ENGLISH_US, "About ", "Form view"},
        {LANG_FINNISH, "Tietoja ", "Lomakenäkymä"},
        {LANG_ITALIAN, "Informazioni su ", "Visualizzazione maschera"},
        {LANG_PORTUGUESE_BRAZIL, "Sobre ", "Modo formulário"},
        {LANG_SWEDISH, "Om ", "Formulärvy"},
        {LANG_PORTUGUESE_PORTUGAL, "Acerca de ", "Vista de formulário"},
    };
    for (const Case &c : cases) {
        // Block numbers start at 1: 2503 / 16 is 156, plus 1 gives 157.
        EXPECT_TRUE(findStringBlock(lib, 157, c.language)) << c.language; // the block of 2503
        EXPECT_EQ(loadStringLang(lib, 2503, c.language), QString::fromUtf8(c.about)) << c.language;
        EXPECT_EQ(loadStringLang(lib, 2201, c.language), QString::fromUtf8(c.formView)) << c.language;
    }
    // The placeholder {0} comes back as it is; loading does not fill it in.
    EXPECT_EQ(loadStringLang(lib, 2711, LANG_ENGLISH_US),
              QStringLiteral("Can't get object for form \"{0}\"."));
}

TEST(StringTable, BlockRules)
{
    // 2201 is entry 9 of block 138; 2203 is an empty entry of the same block.
    EXPECT_EQ(stringBlockOf(2201), 138);
    EXPECT_EQ(2201 % 16, 9);
    EXPECT_EQ(loadStringLang(lib, 2203, LANG_ENGLISH_US), QString());
    // An empty entry in an existing block still counts as found, unlike the cases without a value
    // at the end of this test.
    EXPECT_TRUE(loadStringLang(lib, 2203, LANG_ENGLISH_US).has_value());
    // Finnish and Swedish have no 2711, but its block (170, ids 2704 to 2719) exists there: the text is
    // empty, without falling back to another language.
    EXPECT_TRUE(findStringBlock(lib, stringBlockOf(2711), LANG_FINNISH));
    EXPECT_EQ(loadStringLang(lib, 2711, LANG_FINNISH), QString());
    EXPECT_EQ(loadStringLang(lib, 2711, LANG_SWEDISH), QString());
    EXPECT_EQ(loadStringLang(lib, 2711, LANG_ITALIAN),
              QStringLiteral("Impossibile ottenere l'oggetto per la maschera \"{0}\"."));
    // A language without tables has no block at all.
    EXPECT_FALSE(findStringBlock(lib, 157, 1036));
    // An unknown language, an unknown module and a negative id all give no value rather than an
    // empty text.
    EXPECT_FALSE(loadStringLang(lib, 2503, 1036).has_value());
    EXPECT_FALSE(loadStringLang(QStringLiteral("NoSuchModule"), 2503, LANG_ENGLISH_US).has_value());
    EXPECT_FALSE(loadStringLang(lib, -1, LANG_ENGLISH_US).has_value());
}

TEST(StringTable, PlainLookupFollowsTheUsersLanguageThenEnglish)
{
    {
        // The braces end each scoped locale before the next one starts, so the cases do not
        // overlap.
        ScopedUserLocale scoped{QLocale(QStringLiteral("de_AT"))};
        EXPECT_EQ(LoadResString(lib, 2209), QStringLiteral("Suchen")); // German (Austria) reads German
    }
    {
        // No French table is built in, so the English text is the answer.
        ScopedUserLocale scoped{QLocale(QStringLiteral("fr_FR"))};
        EXPECT_EQ(LoadResString(lib, 2209), QStringLiteral("Find"));
    }
    {
        ScopedUserLocale scoped{QLocale(QStringLiteral("pt_PT"))};
        EXPECT_EQ(LoadResString(lib, 2209), QStringLiteral("Localizar"));
        EXPECT_EQ(LoadResString(lib, 2206), QStringLiteral("Anular (Ctrl+Z)")); // exact language first
    }
    {
        // The block found first decides: Finnish has the block of 2711 with an empty entry.
        ScopedUserLocale scoped{QLocale(QStringLiteral("fi_FI"))};
        EXPECT_EQ(LoadResString(lib, 2704),
                  QStringLiteral("Yksittäistä kenttää ei voi kumota. Kumotaanko koko tietue?"));
        // English does have a text for 2711, but the search stops at the Finnish block, so this id
        // raises the same error as 9999.
        for (int id : {2711, 9999}) {
            try {
                LoadResString(lib, id);
                // Reached only when the call returns normally; the failure is recorded and the
                // loop goes on to the next id.
                ADD_FAILURE() << id << " must raise";
            } catch (const ComError &e) {
                EXPECT_EQ(e.number(), 326);
            }
        }
    }
}

TEST(StringTable, ParsesTheTextFormat)
{
    int bad = 0;
    auto entries =
        parseStringTable(QStringLiteral("# comment\n"
                                        "2503 \"About \"\n"
                                        "  2708   \"Do you want to set the input back to \\\"[Val]\\\"?\"\r\n"
                                        "2101 \"two\\nlines\\ttab\\\\\"\n"
                                        "x \"no id\"\n"
                                        "70000 \"out of range\"\n"
                                        "2102 \"unterminated\n"
                                        "2103 \"bad \\q escape\"\n"),
                         &bad);
    // An ASSERT, because the lines below index into the list. Entries keep the order of the text,
    // with 2708 ahead of 2101.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], std::make_pair(2503, QStringLiteral("About ")));
    // Leading blanks, extra blanks after the id and the carriage return at the line end are all
    // ignored.
    EXPECT_EQ(entries[1],
              std::make_pair(2708, QStringLiteral("Do you want to set the input back to \"[Val]\"?")));
    EXPECT_EQ(entries[2], std::make_pair(2101, QStringLiteral("two\nlines\ttab\\")));
    // The four are the line without a number, 70000, the missing closing quote and the unknown
    // escape \q. The comment line is not counted, and a bad line does not stop the parsing.
    EXPECT_EQ(bad, 4);
}

TEST(VersionInfo, BuiltInResource)
{
    VersionInfo v = versionInfo(QStringLiteral("fMLaunch"));
    EXPECT_TRUE(v.found);
    EXPECT_EQ(v.title, QStringLiteral("fMLaunch"));
    EXPECT_EQ(v.companyName, QStringLiteral("fernquill"));
    EXPECT_FALSE(v.legalCopyright.isEmpty());
    EXPECT_FALSE(v.legalTrademarks.isEmpty());
    // An unknown module is reported through the found flag.
    EXPECT_FALSE(versionInfo(QStringLiteral("Nothing")).found);
    // Blanks around the equals sign are dropped, and "2.5.31" is split at its dots into major 2,
    // minor 5 and revision 31.
    VersionInfo parsed = parseVersionInfo(QStringLiteral("Version=2.5.31\nTitle = fernquill Sondrel\n"));
    EXPECT_EQ(parsed.title, QStringLiteral("fernquill Sondrel"));
    EXPECT_EQ(parsed.major, 2);
    EXPECT_EQ(parsed.minor, 5);
    EXPECT_EQ(parsed.revision, 31);
}

} // namespace
