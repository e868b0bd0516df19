/*
 * Loads language tables from embedded Qt resources when a module is first asked for, and looks
 * texts up by module, id and language. Tables finds a module's files, reads them through
 * parseStringTable and caches the result for the whole process. loadStringLang applies the block
 * rule to one language, and LoadResString walks a list of languages with it. A mutex guards the
 * cache; a module's tables do not change once stored, so callers read them without the lock.
 */
#include "StringTable.h"

#include "ComError.h"
#include "Locale.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <map>
#include <memory>
#include <mutex>

namespace {

const QString tableFolder = QStringLiteral(":/fernquill/strings");

// The set of blocks tells an empty text from a missing one. If a table holds only id 17, block 2
// exists, so id 18 reads as empty, while id 33 belongs to block 3, which is missing.
struct Table
{
    QHash<int, QString> texts;
    QSet<int> blocks;
};

using ModuleTables = QMap<LANGID, Table>;

class Tables
{
public:
    // A library loaded later (CreateObject loads them on demand) brings its tables with it, so a
    // module that is not there yet is looked for again on the next call.
    const ModuleTables *module(const QString &name)
    {
        // Held while the files are read as well, so two threads asking for the same module do not
        // both load it.
        std::lock_guard guard(m_mutex);
        auto it = m_modules.find(name.toLower());
        if (it != m_modules.end())
            return it->second.get();
        ModuleTables tables;
        const QStringList files = QDir(tableFolder).entryList(QDir::Files);
        for (const QString &file : files) {
            const QStringList parts = file.split(u'.');
            bool ok = false;
            // Only names of exactly three parts count: "abc.1033.txt" gives language 1033. With
            // any other number of parts, or a number that does not fit 16 bits, ok stays false and
            // the file is skipped.
            LANGID language = LANGID(parts.size() == 3 ? parts[1].toUShort(&ok) : 0);
            if (!ok || parts[0].compare(name, Qt::CaseInsensitive) != 0)
                continue;
            QFile f(tableFolder + u'/' + file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            // Creates the language's table even if the file yields no texts. When an id occurs
            // twice, the later line replaces the earlier one.
            Table &t = tables[language];
            for (const auto &[id, text] : parseStringTable(QString::fromUtf8(f.readAll()))) {
                t.texts.insert(id, text);
                t.blocks.insert(stringBlockOf(id));
            }
        }
        if (tables.isEmpty())
            return nullptr;
        auto &slot = m_modules[name.toLower()];
        slot = std::make_unique<ModuleTables>(std::move(tables));
        return slot.get();
    }

private:
    std::mutex m_mutex;
    std::map<QString, std::unique_ptr<ModuleTables>> m_modules; // never shrinks: callers keep pointers
};

Tables &tables()
{
    static Tables t;
    return t;
}

bool validId(int id)
{
    return id >= 0 && id <= 0xFFFF;
}

} // namespace

QList<std::pair<int, QString>> parseStringTable(const QString &text, int *badLines)
{
    QList<std::pair<int, QString>> result;
    int bad = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        qsizetype quote = line.indexOf(u'"');
        bool ok = false;
        int id = quote > 0 ? line.left(quote).trimmed().toInt(&ok) : -1;
        if (!ok || !validId(id) || !line.endsWith(u'"') || line.size() - quote < 2) {
            ++bad;
            continue;
        }
        QString value;
        bool good = true;
        const qsizetype end = line.size() - 1;
        for (qsizetype i = quote + 1; i < end; ++i) {
            QChar c = line[i];
            if (c == u'"') {
                good = false; // an unescaped quote inside the text
                break;
            }
            if (c != u'\\') {
                value += c;
                continue;
            }
            // A backslash just before the final quote escapes that quote, which leaves the text
            // without an end.
            if (++i >= end) {
                good = false;
                break;
            }
            switch (line[i].unicode()) {
            case 'n':
                value += u'\n';
                break;
            case 'r':
                value += u'\r';
                break;
            case 't':
                value += u'\t';
                break;
            case '"':
                value += u'"';
                break;
            case '\\':
                value += u'\\';
                break;
            default:
                // An unknown escape spoils the whole line: the loop runs on, but the value is
                // dropped below.
                good = false;
            }
        }
        if (!good) {
            ++bad;
            continue;
        }
        result.append({id, value});
    }
    if (badLines)
        *badLines = bad;
    return result;
}

bool findStringBlock(const QString &module, int block, LANGID language)
{
    const ModuleTables *m = tables().module(module);
    if (!m)
        return false;
    auto it = m->find(language);
    return it != m->end() && it->blocks.contains(block);
}

std::optional<QString> loadStringLang(const QString &module, int id, LANGID language)
{
    if (!validId(id))
        return std::nullopt;
    const ModuleTables *m = tables().module(module);
    if (!m)
        return std::nullopt;
    auto it = m->find(language);
    if (it == m->end() || !it->blocks.contains(stringBlockOf(id)))
        return std::nullopt;
    // An id absent from an existing block gets value()'s default, an empty string, which differs
    // from the nullopt returned above.
    return it->texts.value(id);
}

QString LoadResString(const QString &module, int id)
{
    QList<LANGID> order;
    LANGID user = langIdOfLocale(userLocale());
    // For a user language of 3079 the second entry is 1031: primary language 7 with sublanguage 1.
    // Languages may repeat in the list, which does no harm, as a repeat only misses again.
    order << user << makeLangId(primaryLangId(user), 1) << LANG_ENGLISH_US << stringTableLanguages(module);
    for (LANGID language : order) {
        if (auto text = loadStringLang(module, id, language)) {
            if (text->isEmpty())
                break; // the block that Windows finds first decides, even when its entry is empty
            return *text;
        }
    }
    // Reached when no language has the block and also after the break on an empty text. raiseError
    // leaves by an exception, so no return value is needed.
    raiseError(326, QStringLiteral("Resource with identifier '%1' not found").arg(id));
}

QList<LANGID> stringTableLanguages(const QString &module)
{
    const ModuleTables *m = tables().module(module);
    // QMap keeps its keys sorted, which gives LoadResString a fixed order for its last resort.
    return m ? m->keys() : QList<LANGID>();
}
