#include "basLocale.h"

#include "Convert.h"
#include "StringTable.h"

namespace basLocale {

namespace {

const QString libraryModule = QStringLiteral("fTb2");
// The block of text 2503, which every language the library has tables for holds.
constexpr int probeBlock = 157;

struct ThreadLanguage
{
    bool chosen = false;
    LANGID language = LANG_ENGLISH_US;
};

// The primary language of the user's default locale with the default sublanguage, so German
// (Austria) reads German and Portuguese (Portugal) reads Portuguese (Brazil).
LANGID LibraryTextLanguage()
{
    thread_local ThreadLanguage state;
    if (!state.chosen) {
        QString buffer;
        GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTLANGUAGE, &buffer, 80);
        bool ok = false;
        const LANGID id = LANGID(Convert::instance().strCsz(buffer + QChar(0)).toUShort(&ok, 16));
        const LANGID language = LANGID((id & 0x3FF) | 0x400);
        state.language =
            ok && findStringBlock(libraryModule, probeBlock, language) ? language : LANG_ENGLISH_US;
        state.chosen = true;
    }
    return state.language;
}

} // namespace

QString LoadLocaleString(int32_t id)
{
    if (const auto text = loadStringLang(libraryModule, id, LibraryTextLanguage()))
        return *text;
    return LoadResString(libraryModule, id);
}

QString LoadLocaleString(int32_t id, const QStringList &parts)
{
    const QString text = LoadLocaleString(id);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            bool ok = false;
            const int n = close > i + 1 ? text.mid(i + 1, close - i - 1).toInt(&ok) : -1;
            if (ok && n >= 0 && n < parts.size()) {
                out += parts[n];
                i = close;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace basLocale
