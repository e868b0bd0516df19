/*
 * Reads and edits ini files as a list of lines with an index of sections and keys laid over it.
 * Both calls turn the file name into an absolute path and hold the cache's mutex while they work.
 * A read takes the parsed file from the cache, looks up the section and key and cuts the answer to
 * the caller's size. A write parses the file afresh, changes lines at the numbers the index gives,
 * writes all lines back and drops the cached version. The index is not updated by an edit, so each
 * parse serves one change.
 */
#include "Profile.h"

#include "Ansi.h"
#include "FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <mutex>

namespace {

// One key line of a section; `line` is its index in IniFile::lines, where a write replaces or
// removes it.
struct Entry
{
    QString key;
    QString value;
    bool hasValue = false; // a line without "=" names a key that has no value
    int line = -1;
};

struct Section
{
    QString name;
    int headerLine = -1; // -1 for the lines before the first section
    int lastLine = -1;   // the last non-blank line that belongs to the section
    QList<Entry> entries;
};

struct IniFile
{
    QStringList lines;
    QList<Section> sections; // in file order; the first is the nameless part before any header
    bool crlf = false;
    bool bom = false;

    // Starts at 1 to pass over the nameless part. Of two sections with the same name, the first is
    // found.
    const Section *find(const QString &name) const
    {
        for (int i = 1; i < sections.size(); ++i)
            if (sections[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return &sections[i];
        return nullptr;
    }
};

// The mark is taken off before decoding and reported through `bom`, so that a write can put it
// back. One invalid sequence anywhere sends the whole text to the ANSI reading.
QString decode(const QByteArray &bytes, bool &bom)
{
    QByteArray data = bytes;
    bom = data.startsWith("\xEF\xBB\xBF");
    if (bom)
        data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        return fromAnsi(data);
    return text;
}

QString unquote(QString value)
{
    value = value.trimmed();
    // The size test keeps a lone quote from counting as both ends. Only one pair goes, and blanks
    // inside the quotes stay.
    if (value.size() > 1 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

IniFile parse(const QByteArray &bytes)
{
    IniFile ini;
    QString text = decode(bytes, ini.bom);
    // One such line break is enough: a write then ends every line this way.
    ini.crlf = text.contains(QLatin1String("\r\n"));
    ini.lines = text.split(u'\n');
    if (!ini.lines.isEmpty() && ini.lines.last().isEmpty())
        ini.lines.removeLast(); // the final line break
    for (QString &line : ini.lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    ini.sections.append(Section());
    for (int i = 0; i < ini.lines.size(); ++i) {
        const QString line = ini.lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // Valid only until a section is appended below, which may move the list's elements; that
        // branch leaves the round at once.
        Section &current = ini.sections.last();
        if (line.startsWith(u'[')) {
            Section s;
            int close = line.indexOf(u']');
            // A header without its closing bracket takes the rest of the line as its name.
            s.name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
            s.headerLine = s.lastLine = i;
            ini.sections.append(s);
            continue;
        }
        // Comments count too, so a new key goes below them but above the blank lines that end the
        // section.
        current.lastLine = i;
        if (line.startsWith(u';'))
            continue;
        Entry e;
        e.line = i;
        int eq = line.indexOf(u'=');
        if (eq < 0) {
            e.key = line;
        } else {
            e.key = line.left(eq).trimmed();
            e.value = unquote(line.mid(eq + 1));
            e.hasValue = true;
        }
        current.entries.append(e);
    }
    return ini;
}

// The dialect reader asks for one term after another from the same file: each version of a file is
// parsed once. The file is read on every call, since only its contents tell for sure that it is
// unchanged (a rewrite in place can keep size and time stamp).
class Cache
{
public:
    std::mutex mutex;

    // The returned pointer belongs to the cache and holds until the next get() or forget(), so the
    // caller keeps `mutex` locked while using it.
    const IniFile *get(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return nullptr;
        QByteArray bytes = f.readAll();
        auto it = m_files.find(path);
        if (it != m_files.end() && it->bytes == bytes)
            return &it->ini;
        if (m_files.size() > 32)
            m_files.clear();
        Cached &c = m_files[path];
        c.ini = parse(bytes);
        c.bytes = bytes;
        return &c.ini;
    }

    void forget(const QString &path) { m_files.remove(path); }

private:
    struct Cached
    {
        QByteArray bytes;
        IniFile ini;
    };
    QHash<QString, Cached> m_files;
};

Cache &cache()
{
    static Cache c;
    return c;
}

QString absolute(const QString &fileName)
{
    return QFileInfo(winPath(fileName)).absoluteFilePath();
}

// With the names a and bc the list is 5 characters long: size 6 or more takes it whole and 5 is
// returned; size 5 keeps the first 3, adds two NULs and returns 3.
DWORD copyList(const QStringList &names, QString &returned, DWORD size)
{
    QString all;
    for (const QString &n : names)
        all += n + QChar(0);
    if (DWORD(all.size()) + 1 <= size) {
        returned = all + QChar(0);
        return DWORD(all.size());
    }
    if (size < 2) {
        returned = QString(int(size), QChar(0));
        return 0;
    }
    returned = all.left(size - 2) + QChar(0) + QChar(0);
    return size - 2;
}

QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

DWORD GetPrivateProfileString(const ProfileName &section, const ProfileName &key, const QString &defaultValue,
                              QString &returned, DWORD size, const QString &fileName)
{
    returned.clear();
    if (size == 0)
        return 0;
    Cache &c = cache();
    std::lock_guard guard(c.mutex);
    const IniFile *ini = c.get(absolute(fileName));

    if (section.isNull()) {
        QStringList names;
        if (ini)
            for (int i = 1; i < ini->sections.size(); ++i)
                names << ini->sections[i].name;
        return copyList(names, returned, size);
    }
    // Names lose their surrounding blanks as the file's names do.
    const Section *s = ini ? ini->find(section.text().trimmed()) : nullptr;
    if (key.isNull()) {
        QStringList names;
        if (s)
            for (const Entry &e : s->entries)
                names << e.key;
        return copyList(names, returned, size);
    }
    QString value;
    bool found = false;
    if (s) {
        for (const Entry &e : s->entries) {
            if (e.key.compare(key.text().trimmed(), Qt::CaseInsensitive) == 0) {
                // A key without "=" ends the search as if it were missing, so the default is
                // returned.
                found = e.hasValue;
                value = e.value;
                break;
            }
        }
    }
    if (!found) {
        value = defaultValue;
        while (value.endsWith(u' '))
            value.chop(1);
    }
    // The text abcdef with size 4 becomes abc, and 3 is returned.
    if (DWORD(value.size()) >= size)
        value.truncate(size - 1);
    returned = value + QChar(0);
    return DWORD(value.size());
}

bool WritePrivateProfileString(const ProfileName &section, const ProfileName &key, const ProfileName &value,
                               const QString &fileName)
{
    if (section.isNull())
        return false;
    const QString path = absolute(fileName);
    Cache &c = cache();
    std::lock_guard guard(c.mutex);

    IniFile ini;
    QFile in(path);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly))
            return false;
        ini = parse(in.readAll());
        in.close();
    } else {
        // A file that does not exist counts as one that has only the nameless part, so the steps
        // below need no special case.
        ini.sections.append(Section());
        if (key.isNull() || value.isNull())
            return true; // nothing to delete
    }

    const QString sectionName = oneLine(section.text()).trimmed();
    const Section *s = ini.find(sectionName);
    QStringList &lines = ini.lines;
    if (key.isNull()) {
        // The whole section goes, header to the line before the next header.
        if (!s)
            return true;
        int end = lines.size();
        for (const Section &other : ini.sections)
            if (other.headerLine > s->headerLine && other.headerLine < end)
                end = other.headerLine;
        lines.erase(lines.begin() + s->headerLine, lines.begin() + end);
    } else {
        const QString keyName = oneLine(key.text()).trimmed();
        const Entry *entry = nullptr;
        if (s)
            for (const Entry &e : s->entries)
                if (e.key.compare(keyName, Qt::CaseInsensitive) == 0) {
                    entry = &e;
                    break;
                }
        if (value.isNull()) {
            if (!entry)
                return true;
            lines.removeAt(entry->line);
        } else {
            // An existing key keeps the spelling it has in the file.
            const QString line = (entry ? entry->key : keyName) + u'=' + oneLine(value.text());
            if (entry) {
                lines[entry->line] = line;
            } else if (s) {
                // With the header at 0, one key at 1 and a blank at 2, lastLine is 1 and the new
                // line goes in at 2, before the blank.
                lines.insert(s->lastLine + 1, line);
            } else {
                // A new section is set off by one blank line unless the file already ends with
                // one.
                if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                    lines.append(QString());
                lines.append(u'[' + sectionName + u']');
                lines.append(line);
            }
        }
    }

    const QString eol = ini.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QByteArray out = ini.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString &line : lines)
        out += (line + eol).toUtf8();
    QSaveFile file(path);
    file.setDirectWriteFallback(true); // a file in a folder we may not create files in
    bool ok = file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
    c.forget(path);
    return ok;
}
