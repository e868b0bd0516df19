/*
 * Keeps a Windows-like registry in two text files in regedit's format, one per hive, and serves
 * the Reg calls from them. A call locks the store's mutex, turns its handle into a hive and a
 * path, and finds the key in the hive's tree, which is read again when the file has changed.
 * Changes go through one function that takes a lock file, refreshes, edits the tree and replaces
 * the file. Handles hold paths, never pointers into the tree, because a reload builds a new one.
 * The string, number and settings helpers are built on these calls.
 */
#include "Registry.h"

#include "Ansi.h"
#include "ComError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <sys/stat.h>

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

bool isTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Only one of `text` and `bytes` is filled, according to `type`, so two values hold the same data
// when type, text and bytes all match.
struct Value
{
    QString name;
    DWORD type = REG_NONE;
    QString text;     // the text types, as stored (with their NULs)
    QByteArray bytes; // every other type

    // One character per byte for the types that are not text, so that both kinds pass through the
    // same QString buffers of the Reg calls.
    QString asCharacters() const { return isTextType(type) ? text : QString::fromLatin1(bytes); }
};

// A node of the tree. It owns its subkeys, so a pointer to a key holds until that key or one above
// it is erased or the hive's tree is replaced.
struct Key
{
    QString name;
    std::map<QString, std::unique_ptr<Key>> subkeys; // by upper-cased name: Windows' enumeration order
    QList<Value> values;
    QStringList kept; // lines of the key's section that the reader did not understand, as they stood

    Key *child(const QString &childName) const
    {
        auto it = subkeys.find(childName.toUpper());
        return it == subkeys.end() ? nullptr : it->second.get();
    }
    // `created` tells whether this call made the key. An existing key keeps the spelling it was
    // first given, whatever case the caller uses.
    Key *ensureChild(const QString &childName, bool *created = nullptr)
    {
        auto &slot = subkeys[childName.toUpper()];
        if (created)
            *created = !slot;
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = childName;
        }
        return slot.get();
    }
    int valueIndex(const QString &valueName) const
    {
        for (int i = 0; i < values.size(); ++i)
            if (values[i].name.compare(valueName, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// ---- the file format: regedit's text form ----

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case 0:
            out += QLatin1String("\\0");
            break;
        default:
            out += c;
        }
    }
    out += u'"';
    return out;
}

// Reads a quoted text starting at `pos` (at the opening quote); moves `pos` past the closing quote.
bool readQuoted(const QString &line, int &pos, QString &out)
{
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        QChar c = line[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        // A character with no meaning of its own after the backslash stands for itself, which
        // covers the escaped backslash and quote. A backslash at the very end of the line is taken
        // as it is, and the text then counts as unclosed.
        if (c == u'\\' && pos + 1 < line.size()) {
            QChar e = line[++pos];
            switch (e.unicode()) {
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case '0':
                out += QChar(0);
                break;
            default:
                out += e;
            }
        } else {
            out += c;
        }
    }
    return false;
}

QString hexBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() * 3);
    for (int i = 0; i < bytes.size(); ++i) {
        if (i)
            out += u',';
        out += QString::number(uchar(bytes[i]), 16).rightJustified(2, u'0');
    }
    return out;
}

// Low byte first, as regedit writes texts in hex: A becomes 41,00.
QByteArray utf16Bytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QString fromUtf16Bytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() / 2);
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        out += QChar(ushort(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8)));
    return out;
}

// Chooses a form that reads back to the same value. The quoted form stands for a text with exactly
// one NUL at its end, so a text without it, or with control characters or NULs inside, goes out as
// hex with its type number, as does a REG_DWORD that is not 4 bytes long.
QString valueData(const Value &v)
{
    if (v.type == REG_SZ && v.text.endsWith(QChar(0))) {
        QString body = v.text.left(v.text.size() - 1);
        bool plain = true;
        for (QChar c : body)
            if (c.unicode() < 0x20)
                plain = false;
        if (plain)
            return quoted(body);
    }
    if (v.type == REG_DWORD && v.bytes.size() == 4) {
        // The bytes 1f,00,00,00 give 0x1f and are written as dword:0000001f. The top byte is
        // widened first, since shifting it as an int could reach the sign bit.
        quint32 n = uchar(v.bytes[0]) | (uchar(v.bytes[1]) << 8) | (uchar(v.bytes[2]) << 16) |
                    (quint32(uchar(v.bytes[3])) << 24);
        return QStringLiteral("dword:") + QString::number(n, 16).rightJustified(8, u'0');
    }
    if (v.type == REG_BINARY)
        return QStringLiteral("hex:") + hexBytes(v.bytes);
    return QStringLiteral("hex(%1):").arg(v.type, 0, 16) +
           hexBytes(isTextType(v.type) ? utf16Bytes(v.text) : v.bytes);
}

void writeKey(const Key &key, const QString &path, QString &out)
{
    // A key that holds nothing but subkeys gets no header of its own: reading their paths creates
    // it again. A key with no subkeys is written even when empty, or it would be lost.
    if (!key.values.isEmpty() || !key.kept.isEmpty() || key.subkeys.empty()) {
        out += u'[' + path + QLatin1String("]\n");
        for (const Value &v : key.values)
            out += (v.name.isEmpty() ? QStringLiteral("@") : quoted(v.name)) + u'=' + valueData(v) + u'\n';
        for (const QString &line : key.kept)
            out += line + u'\n';
        out += u'\n';
    }
    for (const auto &[folded, child] : key.subkeys)
        writeKey(*child, path + u'\\' + child->name, out);
}

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// `orphans` are the lines that belong to no key the reader understood; they go first, where no key's
// header comes before them, so that reading the file again finds them where they were.
QByteArray serialize(const Key &root, const QString &rootName, const QStringList &orphans)
{
    QString out = kHeader + QLatin1String("\n\n");
    if (!orphans.isEmpty())
        out += orphans.join(u'\n') + QLatin1String("\n\n");
    for (const auto &[folded, child] : root.subkeys)
        writeKey(*child, rootName + u'\\' + child->name, out);
    // The root's own values are written through a Key without subkeys; passing the root itself
    // would write the whole tree a second time.
    if (!root.values.isEmpty() || !root.kept.isEmpty()) {
        Key valuesOnly;
        valuesOnly.values = root.values;
        valuesOnly.kept = root.kept;
        writeKey(valuesOnly, rootName, out);
    }
    return out.toUtf8();
}

// Empty parts are skipped, so a trailing comma does no harm, and no parts at all give an empty
// value. A part that is not a hex number up to ff fails the whole text.
bool parseHex(QStringView text, QByteArray &out)
{
    out.clear();
    for (QStringView part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        uint b = part.trimmed().toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            return false;
        out += char(b);
    }
    return true;
}

bool parseValueData(const QString &data, Value &v)
{
    if (data.startsWith(u'"')) {
        int pos = 0;
        if (!readQuoted(data, pos, v.text))
            return false;
        v.type = REG_SZ;
        // The file's quoted form leaves out the terminating NUL; valueData() takes it off again.
        v.text += QChar(0);
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        quint32 n = data.mid(6).trimmed().toUInt(&ok, 16);
        if (!ok)
            return false;
        v.type = REG_DWORD;
        v.bytes = QByteArray(4, 0);
        // Lowest byte first: dword:00000102 gives 02,01,00,00.
        for (int i = 0; i < 4; ++i)
            v.bytes[i] = char((n >> (8 * i)) & 0xFF);
        return true;
    }
    if (data.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        v.type = REG_BINARY;
        return parseHex(QStringView(data).mid(4), v.bytes);
    }
    if (data.startsWith(QLatin1String("hex("), Qt::CaseInsensitive)) {
        int close = data.indexOf(QLatin1String("):"));
        bool ok = false;
        if (close < 0)
            return false;
        // In hex(7): the closing bracket is at 5, so one digit is read, as hexadecimal.
        v.type = data.mid(4, close - 4).toUInt(&ok, 16);
        if (!ok || !parseHex(QStringView(data).mid(close + 2), v.bytes))
            return false;
        if (isTextType(v.type)) {
            v.text = fromUtf16Bytes(v.bytes);
            v.bytes.clear();
        }
        return true;
    }
    return false;
}

// What reading a store found beside its keys.
struct ParseResult
{
    QStringList orphans;  // lines outside any key the reader understood
    bool unclean = false; // lines not understood, or text that is not in a known encoding
};

// The text of a store: regedit writes UTF-16 with a byte-order mark, this program UTF-8; bytes that are
// neither are read as the ANSI code page, so that no character is dropped.
QString decodeStore(const QByteArray &bytes, bool &unclean)
{
    const auto utf16 = [&bytes](QStringDecoder::Encoding encoding) {
        QStringDecoder d(encoding, QStringDecoder::Flag::Stateless);
        return QString(d(bytes));
    };
    if (bytes.startsWith("\xFF\xFE"))
        return utf16(QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16(QStringDecoder::Utf16BE);
    // Without a mark, the first character tells: every text of a store starts with a letter or "[".
    if (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0)
        return utf16(QStringDecoder::Utf16LE);
    QString text;
    // Line by line, so that one damaged line does not change how the others read.
    for (const QByteArray &line : bytes.split('\n')) {
        // Each line gets a decoder of its own, so an error in one is not carried to the next. The
        // split on raw bytes cuts no character, since UTF-8 never uses the line-break byte inside
        // one.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = utf8(line);
        if (utf8.hasError()) {
            unclean = true;
            decoded = fromAnsi(line);
        }
        if (!text.isNull())
            text += u'\n';
        text += decoded;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Reads what it understands and keeps the rest as it stands: a damaged line costs nothing, since the
// next write puts it back, under the key it stood in or, outside any key, before the first key.
ParseResult parse(const QByteArray &bytes, const QString &rootName, Key &root)
{
    ParseResult result;
    const QString text = decodeStore(bytes, result.unclean);
    const QStringList lines = text.split(u'\n');
    Key *current = nullptr;
    QString pending;
    QStringList pendingLines; // the lines a continued value was joined from
    bool headerSeen = false;
    // Puts lines where the next write will find them: under the current key, or among the orphans
    // when there is none. Comments come in as understood and leave `unclean` alone.
    auto keep = [&](const QStringList &raw, bool understood) {
        if (!understood)
            result.unclean = true;
        if (current)
            current->kept += raw;
        else
            result.orphans += raw;
    };
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString raw = line;
        // A continued value is joined into one line for parsing, while its lines as they stood
        // travel along in rawLines; if the value proves unreadable, those go back to the file, not
        // the joined form.
        if (!pending.isEmpty()) {
            line = pending + line.trimmed();
            pending.clear();
        }
        QStringList rawLines = pendingLines;
        rawLines << raw;
        pendingLines.clear();
        if (!headerSeen && !line.trimmed().isEmpty()) {
            headerSeen = true;
            const QString first = line.trimmed();
            if (first == kHeader || first == QLatin1String("REGEDIT4"))
                continue;
        }
        if (line.startsWith(u'[')) {
            current = nullptr;
            // The last bracket, since a key name may contain one itself.
            const int close = int(line.lastIndexOf(u']'));
            const QStringList parts =
                close < 0 ? QStringList() : line.mid(1, close - 1).split(u'\\', Qt::SkipEmptyParts);
            // This also takes regedit's deletion form, whose root name begins with a minus sign:
            // it is kept as text and deletes nothing.
            if (parts.isEmpty() || parts[0].compare(rootName, Qt::CaseInsensitive) != 0) {
                // A header the reader cannot follow: it and the lines under it stay as they are.
                keep(rawLines, false);
                continue;
            }
            current = &root;
            for (int i = 1; i < parts.size(); ++i)
                current = current->ensureChild(parts[i]);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u';')) {
            keep(rawLines, true);
            continue;
        }
        // regedit breaks long hex values and ends each part but the last with a backslash. The
        // joined line comes through here again, so a value may run over many lines.
        if (line.endsWith(u'\\') && line.contains(QLatin1String("hex"), Qt::CaseInsensitive)) {
            pending = line.chopped(1);
            pendingLines = rawLines;
            continue;
        }
        Value v;
        int pos = 0;
        bool ok = current != nullptr;
        if (ok && line.startsWith(u'@'))
            pos = 1;
        else if (ok)
            ok = readQuoted(line, pos, v.name);
        ok = ok && pos < line.size() && line[pos] == u'=' && parseValueData(line.mid(pos + 1).trimmed(), v);
        if (!ok) {
            keep(rawLines, false);
            continue;
        }
        // Of two values with the same name the later one wins, at the place of the first.
        const int existing = current->valueIndex(v.name);
        if (existing >= 0)
            current->values[existing] = v;
        else
            current->values.append(v);
    }
    // The text ended in the middle of a continued value; its lines are put back too.
    if (!pendingLines.isEmpty())
        keep(pendingLines, false);
    return result;
}

// ---- the store ----

enum HiveId { UserHive, MachineHive };

// What the file system says of a store's file without reading it: a file replaced (as every writer here
// replaces it) is another file, one written in place has a new change time, which nobody can set.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The file's stamp, or none when it cannot be read.
std::optional<FileStamp> stampOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// One store file and the tree read from it. `contents` must be the exact bytes that `root` and
// `orphans` came from or were saved as, because refresh() keeps the tree when the file still holds
// them.
struct Hive
{
    QString rootName;
    QString path;
    std::unique_ptr<Key> root = std::make_unique<Key>();
    QStringList orphans;
    QByteArray contents; // the file as last read or written
    // The stamp the file had when `contents` were read, kept only where it tells for sure that the file is
    // unchanged while it stays the same (see Store::refresh).
    std::optional<FileStamp> stamp;
    bool loaded = false;
    // The file did not read cleanly and writing it would change more than the change made: it is
    // copied before it is replaced.
    bool copyFirst = false;
};

// A free name beside the store for a copy of it.
QString copyName(const QString &path)
{
    // Gives .bak, then .bak1, .bak2 and so on, so that an earlier copy is not replaced.
    QString name = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = path + QStringLiteral(".bak") + QString::number(n);
    return name;
}

// What a handle stands for. `predefined` marks a root whose base path may be missing from the
// file: it then reads as an empty key and is created by the first write, while a missing key
// behind another handle counts as deleted.
struct Location
{
    HiveId hive = UserHive;
    QStringList path; // from the hive's root
    bool predefined = false;
};

QStringList splitPath(const QString &path)
{
    return path.split(u'\\', Qt::SkipEmptyParts);
}

QString configHome()
{
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    return dir;
}

// Takes the first file that exists: in the listed folders in their order, then beside the program.
// When there is none, the first folder's path is returned, and that is where a write would create
// the file.
QString machineFilePath()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    QStringList list;
    for (const QString &d : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d))
            list << d;
    if (list.isEmpty())
        list << QStringLiteral("/etc/xdg");
    for (const QString &d : list) {
        QString candidate = d + QStringLiteral("/fernquill/machine.reg");
        if (QFile::exists(candidate))
            return candidate;
    }
    // A program run from its build folder finds the machine file beside itself, as it finds Sql.ini.
    QString beside = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
                     QStringLiteral("/machine.reg");
    if (QFile::exists(beside))
        return beside;
    return list.first() + QStringLiteral("/fernquill/machine.reg");
}

// Callers hold `mutex` for as long as they use a Hive or Key pointer from here; no method locks
// it. It is not recursive, so a Reg call must not be made while holding it.
class Store
{
public:
    std::mutex mutex;

    Store()
    {
        m_hives[UserHive].rootName = QStringLiteral("HKEY_CURRENT_USER");
        m_hives[MachineHive].rootName = QStringLiteral("HKEY_LOCAL_MACHINE");
    }

    // Follows SONDREL_REGISTRY_DIR as it is now, so that each test may point the store elsewhere.
    Hive &hive(HiveId id)
    {
        QString dir = qEnvironmentVariable("SONDREL_REGISTRY_DIR");
        QString path;
        if (!dir.isEmpty())
            path = dir + (id == UserHive ? QStringLiteral("/registry.reg") : QStringLiteral("/machine.reg"));
        else if (id == UserHive)
            path = configHome() + QStringLiteral("/fernquill/registry.reg");
        else
            path = machineFilePath();
        Hive &h = m_hives[id];
        // Open handles outlive a change of path, since they name keys by path; they then refer to
        // the other file.
        if (h.path != path) {
            h.path = path;
            h.loaded = false;
        }
        refresh(h);
        return h;
    }

    // Another process may have replaced or changed the file. Its stamp tells only where the file had been
    // left alone for a while when it was read: a write within the file system's tick of an earlier one may
    // leave its times as they were, and then its contents tell. A start reads its settings dozens of times;
    // the file is read once.
    void refresh(Hive &h)
    {
        // Taken before the file is read. A change in between then leaves an old stamp here, and
        // the next call sees the difference; taken afterwards, it would vouch for contents never
        // read.
        const std::optional<FileStamp> stamp = stampOf(h.path);
        if (h.loaded && h.stamp && stamp && *stamp == *h.stamp)
            return;
        QByteArray now;
        QFile f(h.path);
        if (f.open(QIODevice::ReadOnly))
            now = f.readAll();
        h.stamp.reset();
        if (stamp) {
            timespec clock{};
            ::clock_gettime(CLOCK_REALTIME, &clock);
            // With the clock at 100, a file last touched at 96 gets its stamp kept; one touched at
            // 97 or later is read again on each call until it has settled.
            const time_t settled = clock.tv_sec - 3;
            if (stamp->modified.tv_sec < settled && stamp->changed.tv_sec < settled)
                h.stamp = stamp;
        }
        // Same bytes, so the tree stands and pointers into it stay valid. The first refresh after
        // a write of our own ends here too: modify() stores the new `contents` but no stamp.
        if (h.loaded && now == h.contents)
            return;
        h.root = std::make_unique<Key>();
        const ParseResult read = parse(now, h.rootName, *h.root);
        h.orphans = read.orphans;
        // Lines that were not understood but come out byte for byte the same lose nothing in a
        // write, so no copy is needed then.
        h.copyFirst = read.unclean && serialize(*h.root, h.rootName, h.orphans) != now;
        h.contents = now;
        h.loaded = true;
    }

    // Fills `loc` from a predefined root or from the table of open handles. HKEY_CLASSES_ROOT is a
    // place inside the user hive, Software\Classes, so its keys are ordinary user keys.
    bool resolve(HKEY key, Location &loc)
    {
        quintptr id = reinterpret_cast<quintptr>(key);
        loc = Location();
        if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
            loc.hive = key == HKEY_CURRENT_USER ? UserHive : MachineHive;
            loc.predefined = true;
            return true;
        }
        if (key == HKEY_CLASSES_ROOT) {
            loc.path = QStringList{QStringLiteral("Software"), QStringLiteral("Classes")};
            loc.predefined = true;
            return true;
        }
        auto it = m_handles.find(id);
        if (it == m_handles.end())
            return false;
        loc = it->second;
        return true;
    }

    // The key a location names, or null; a predefined hive's missing base reads as an empty key.
    const Key *find(const Location &loc, const QStringList &more)
    {
        // hive() may reload the tree, so a key found by an earlier call must not be used after
        // this.
        Key *k = hive(loc.hive).root.get();
        for (const QString &part : loc.path) {
            k = k->child(part);
            if (!k) {
                if (!loc.predefined)
                    return nullptr;
                return more.isEmpty() ? &m_empty : nullptr;
            }
        }
        for (const QString &part : more) {
            k = k->child(part);
            if (!k)
                return nullptr;
        }
        return k;
    }

    HKEY newHandle(const Location &loc)
    {
        m_nextHandle += 4;
        m_handles[m_nextHandle] = loc;
        return reinterpret_cast<HKEY>(m_nextHandle);
    }

    bool closeHandle(HKEY key) { return m_handles.erase(reinterpret_cast<quintptr>(key)) > 0; }

    // Runs a change under the hive's lock file on the latest file and saves it. `change` returns a
    // result code and sets its flag when it changed anything.
    template<typename F> LONG modify(HiveId id, F change)
    {
        Hive &h = hive(id);
        QFileInfo info(h.path);
        if (!QDir().mkpath(info.absolutePath()))
            return ERROR_ACCESS_DENIED;
        QLockFile lock(h.path + QStringLiteral(".lock"));
        // A writer killed between making the lock file and writing its process id into it leaves a file
        // that names nobody; only its age tells it is stale. A live holder keeps the file locked by the
        // system as well, and such a lock file is never taken away from it, so a second is enough.
        lock.setStaleLockTime(1000);
        if (!lock.tryLock(10000))
            return lock.error() == QLockFile::PermissionError ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
        // Another process may have written while this one waited for the lock. Changing the tree
        // as it was before would undo that write.
        refresh(h);
        bool changed = false;
        // `change` must leave the tree alone when it fails or reports no change: the tree is not
        // reloaded then, and an edit would stay in memory without reaching the file.
        LONG result = change(*h.root, changed);
        if (result != ERROR_SUCCESS || !changed)
            return result;
        const QByteArray contents = serialize(*h.root, h.rootName, h.orphans);
        if (h.copyFirst) {
            // What the reader made of a damaged store may not be all it held.
            if (!QFile::copy(h.path, copyName(h.path))) {
                h.loaded = false; // drop the change that did not reach the file
                refresh(h);
                return ERROR_CANTWRITE;
            }
            h.copyFirst = false;
        }
        QSaveFile file(h.path);
        bool saved =
            file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size() && file.commit();
        if (!saved) {
            bool denied =
                file.error() == QFileDevice::OpenError || file.error() == QFileDevice::PermissionsError;
            h.loaded = false; // drop the change that did not reach the file
            refresh(h);
            return denied ? ERROR_ACCESS_DENIED : ERROR_CANTWRITE;
        }
        h.contents = contents;
        return ERROR_SUCCESS;
    }

    // The key to change, created on the way when `create` says so.
    Key *walk(Key &root, const Location &loc, const QStringList &more, bool create, bool *created = nullptr)
    {
        // Works on the tree it is given and does not refresh, since a reload in the middle of
        // modify() would drop the change under way.
        Key *k = &root;
        const QStringList all = loc.path + more;
        for (int i = 0; i < all.size(); ++i) {
            // The handle's own path is created only for a predefined root. Were it created for
            // others too, writing through a handle to a deleted key would bring that key back.
            bool mayCreate = create && (i >= loc.path.size() || loc.predefined);
            Key *next = k->child(all[i]);
            if (!next) {
                if (!mayCreate)
                    return nullptr;
                next = k->ensureChild(all[i], created);
            }
            k = next;
        }
        return k;
    }

private:
    Hive m_hives[2];
    std::map<quintptr, Location> m_handles;
    quintptr m_nextHandle = 0x1000;
    Key m_empty;
};

Store &store()
{
    static Store s;
    return s;
}

// A key path is written into a header line without escapes, so a line break in it would tear the
// header apart. Value names need no such check, since quoted() escapes them.
bool validKeyPath(const QStringList &parts)
{
    for (const QString &p : parts)
        for (QChar c : p)
            if (c == u'\n' || c == u'\r' || c.unicode() == 0)
                return false;
    return true;
}

// The error for a location whose own key is gone or missing.
LONG missingKeyError(const Location &loc)
{
    return loc.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

// Sizes are in characters and include stored NULs: abc with its NUL needs 4. Without `data` only
// the size is reported; a buffer that is too small gets the needed size and ERROR_MORE_DATA, and
// `data` is left alone.
LONG copyOut(const QString &stored, QString *data, DWORD *size)
{
    DWORD needed = DWORD(stored.size());
    if (data) {
        if (!size)
            return ERROR_INVALID_PARAMETER;
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        *data = stored;
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

LONG RegOpenKeyEx(HKEY key, const QString &subKey, DWORD, REGSAM, HKEY *result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const QStringList more = splitPath(subKey);
    // The handle's own key is looked up first, so that a handle to a deleted key is told apart
    // from a subkey that does not exist.
    if (!s.find(loc, {}))
        return missingKeyError(loc);
    if (!s.find(loc, more))
        return ERROR_FILE_NOT_FOUND;
    Location opened = loc;
    opened.path += more;
    // Opening a predefined root with an empty path keeps its right to have no key in the file yet.
    opened.predefined = more.isEmpty() && loc.predefined;
    *result = s.newHandle(opened);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const QString &subKey, DWORD, REGSAM, HKEY *result, DWORD *disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const QStringList more = splitPath(subKey);
    if (!validKeyPath(more))
        return ERROR_INVALID_PARAMETER;
    bool created = false;
    LONG r;
    if (s.find(loc, more)) {
        r = ERROR_SUCCESS;
    } else {
        r = s.modify(loc.hive, [&](Key &root, bool &changed) {
            if (!s.walk(root, loc, {}, loc.predefined))
                return missingKeyError(loc);
            // Another process may have created the key since the search above; `created` then
            // stays false, nothing is written and the key is reported as an existing one.
            s.walk(root, loc, more, true, &created);
            changed = created;
            return ERROR_SUCCESS;
        });
    }
    if (r != ERROR_SUCCESS)
        return r;
    Location opened = loc;
    opened.path += more;
    opened.predefined = more.isEmpty() && loc.predefined;
    *result = s.newHandle(opened);
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    Store &s = store();
    std::lock_guard guard(s.mutex);
    return s.closeHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueEx(HKEY key, const QString &valueName, DWORD type, const QString &data, int length)
{
    Value v;
    v.name = valueName;
    v.type = type;
    // A negative `length` takes all of `data` and makes sure a text ends in a NUL. Otherwise
    // exactly `length` characters are stored, cut or filled with NULs: ab with 3 gains a NUL,
    // while with 1 it is stored as a without one.
    if (isTextType(type)) {
        if (length < 0)
            v.text = data.endsWith(QChar(0)) ? data : data + QChar(0);
        else
            v.text = data.left(length).leftJustified(length, QChar(0));
    } else {
        // Each character stands for one byte, so the caller must keep to codes up to 0xFF.
        v.bytes = data.toLatin1();
        if (length >= 0)
            v.bytes = v.bytes.left(length).leftJustified(length, '\0');
    }
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    // The value the store holds already is not written again: every start writes the values it relies on,
    // and replacing the file for each under its lock took a good part of the start.
    if (const Key *k = s.find(loc, {})) {
        const int i = k->valueIndex(valueName);
        if (i >= 0 && k->values[i].type == v.type && k->values[i].text == v.text &&
            k->values[i].bytes == v.bytes)
            return ERROR_SUCCESS;
    }
    return s.modify(loc.hive, [&](Key &root, bool &changed) {
        Key *k = s.walk(root, loc, {}, loc.predefined);
        if (!k)
            return missingKeyError(loc);
        int i = k->valueIndex(valueName);
        if (i >= 0) {
            v.name = k->values[i].name;
            k->values[i] = v;
        } else {
            k->values.append(v);
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY key, const QString &valueName, DWORD *type, QString *data, DWORD *size)
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const Key *k = s.find(loc, {});
    if (!k)
        return missingKeyError(loc);
    int i = k->valueIndex(valueName);
    if (i < 0)
        return ERROR_FILE_NOT_FOUND;
    const Value &v = k->values[i];
    // The type is reported even when the data does not fit or only the size was asked for.
    if (type)
        *type = v.type;
    return copyOut(v.asCharacters(), data, size);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, QString *name, DWORD *nameSize)
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const Key *k = s.find(loc, {});
    if (!k)
        return missingKeyError(loc);
    if (index >= k->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    // Subkeys come in the order of their upper-cased names, so adding or deleting one during an
    // enumeration shifts the indexes after it.
    auto it = k->subkeys.begin();
    std::advance(it, index);
    const QString &found = it->second->name;
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    // The buffer must have room for a NUL, but the size handed back leaves it out: App needs 4 and
    // reports 3.
    if (*nameSize < DWORD(found.size()) + 1) {
        *nameSize = DWORD(found.size());
        return ERROR_MORE_DATA;
    }
    *name = found;
    *nameSize = DWORD(found.size());
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, QString *name, DWORD *nameSize, DWORD *type, QString *data,
                  DWORD *dataSize)
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const Key *k = s.find(loc, {});
    if (!k)
        return missingKeyError(loc);
    if (index >= DWORD(k->values.size()))
        return ERROR_NO_MORE_ITEMS;
    // Values come in the order they are stored. When only the data does not fit, the name and type
    // are filled in already.
    const Value &v = k->values[int(index)];
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    if (*nameSize < DWORD(v.name.size()) + 1) {
        *nameSize = DWORD(v.name.size());
        return ERROR_MORE_DATA;
    }
    *name = v.name;
    *nameSize = DWORD(v.name.size());
    if (type)
        *type = v.type;
    return copyOut(v.asCharacters(), data, dataSize);
}

LONG RegDeleteKey(HKEY key, const QString &subKey)
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const QStringList more = splitPath(subKey);
    // A handle that is not predefined has at least one part in its path, so past the test below
    // `whole` is never empty and last() may be used.
    const QStringList whole = loc.path + more;
    if (more.isEmpty() && loc.predefined)
        return ERROR_ACCESS_DENIED;
    return s.modify(loc.hive, [&](Key &root, bool &changed) {
        if (!s.walk(root, loc, {}, false))
            return missingKeyError(loc);
        Location parentLoc{loc.hive, whole.mid(0, whole.size() - 1), false};
        Key *parent = s.walk(root, parentLoc, {}, false);
        Key *target = parent ? parent->child(whole.last()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        // Open handles to the key stay in the table and report ERROR_KEY_DELETED, unless a key is
        // created at the same path again.
        parent->subkeys.erase(whole.last().toUpper());
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const QString &valueName)
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const Key *found = s.find(loc, {});
    if (!found)
        return missingKeyError(loc);
    // Asked before modify(), so that a missing value costs no lock, and again under it, since the
    // value may have gone meanwhile.
    if (found->valueIndex(valueName) < 0)
        return ERROR_FILE_NOT_FOUND;
    return s.modify(loc.hive, [&](Key &root, bool &changed) {
        Key *k = s.walk(root, loc, {}, false);
        int i = k ? k->valueIndex(valueName) : -1;
        if (i < 0)
            return ERROR_FILE_NOT_FOUND;
        k->values.removeAt(i);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTree(HKEY key, const QString &subKey)
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    Location loc;
    if (!s.resolve(key, loc))
        return ERROR_INVALID_HANDLE;
    const QStringList more = splitPath(subKey);
    if (!s.find(loc, {}))
        return missingKeyError(loc);
    if (!s.find(loc, more))
        return ERROR_FILE_NOT_FOUND;
    return s.modify(loc.hive, [&](Key &root, bool &changed) {
        // With an empty path the key is emptied but stays, along with the lines the reader kept
        // for it; otherwise the named key goes with all below it.
        if (more.isEmpty()) {
            Key *k = s.walk(root, loc, {}, false);
            if (!k)
                return loc.predefined ? ERROR_SUCCESS : ERROR_KEY_DELETED;
            changed = !k->subkeys.empty() || !k->values.isEmpty();
            k->subkeys.clear();
            k->values.clear();
            return ERROR_SUCCESS;
        }
        Key *parent = s.walk(root, loc, more.mid(0, more.size() - 1), false);
        if (!parent || !parent->child(more.last()))
            return ERROR_FILE_NOT_FOUND;
        parent->subkeys.erase(more.last().toUpper());
        changed = true;
        return ERROR_SUCCESS;
    });
}

// ---- convenience ----

namespace {

// Opens the path, runs `use` with the handle and closes it again.
template<typename F> bool withKey(HKEY root, const QString &path, bool create, F use)
{
    // Each Reg call locks the store for itself, so another thread may get in between them; `use`
    // cannot count on the key still being there.
    HKEY h = nullptr;
    LONG r = create ? RegCreateKeyEx(root, path, 0, KEY_ALL_ACCESS, &h)
                    : RegOpenKeyEx(root, path, 0, KEY_READ, &h);
    if (r != ERROR_SUCCESS)
        return false;
    bool ok = use(h);
    RegCloseKey(h);
    return ok;
}

bool readRaw(HKEY root, const QString &path, const QString &name, DWORD &type, QString &data)
{
    return withKey(root, path, false, [&](HKEY h) {
        // Asks for the size, then for the data. If the value grew in between, the second call
        // reports that the data does not fit and the read fails.
        DWORD size = 0;
        if (RegQueryValueEx(h, name, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        return RegQueryValueEx(h, name, &type, &data, &size) == ERROR_SUCCESS;
    });
}

} // namespace

bool regKeyExists(HKEY root, const QString &path)
{
    return withKey(root, path, false, [](HKEY) { return true; });
}

bool regReadString(HKEY root, const QString &path, const QString &name, QString &out)
{
    out.clear();
    DWORD type = 0;
    QString data;
    if (!readRaw(root, path, name, type, data) || !isTextType(type))
        return false;
    // Only the text before the first NUL is returned, which for a REG_MULTI_SZ is its first
    // string.
    int nul = data.indexOf(QChar(0));
    out = nul < 0 ? data : data.left(nul);
    return true;
}

bool regWriteString(HKEY root, const QString &path, const QString &name, const QString &value)
{
    return withKey(root, path, true,
                   [&](HKEY h) { return RegSetValueEx(h, name, REG_SZ, value) == ERROR_SUCCESS; });
}

bool regReadDword(HKEY root, const QString &path, const QString &name, DWORD &out)
{
    DWORD type = 0;
    QString data;
    // `out` is left as it was on failure.
    if (!readRaw(root, path, name, type, data) || type != REG_DWORD || data.size() != 4)
        return false;
    out = 0;
    for (int i = 0; i < 4; ++i)
        out |= DWORD(data[i].unicode() & 0xFF) << (8 * i);
    return true;
}

bool regWriteDword(HKEY root, const QString &path, const QString &name, DWORD value)
{
    QString data;
    // 258 becomes characters with the codes 2, 1, 0 and 0, one per byte, which regReadDword() puts
    // together in the same order.
    for (int i = 0; i < 4; ++i)
        data += QChar((value >> (8 * i)) & 0xFF);
    return withKey(root, path, true,
                   [&](HKEY h) { return RegSetValueEx(h, name, REG_DWORD, data) == ERROR_SUCCESS; });
}

bool regReadBinary(HKEY root, const QString &path, const QString &name, QByteArray &out)
{
    out.clear();
    DWORD type = 0;
    QString data;
    // Any type but text will do; a REG_DWORD comes back as its bytes, lowest first.
    if (!readRaw(root, path, name, type, data) || isTextType(type))
        return false;
    out = data.toLatin1();
    return true;
}

bool regWriteBinary(HKEY root, const QString &path, const QString &name, const QByteArray &value)
{
    return withKey(root, path, true, [&](HKEY h) {
        return RegSetValueEx(h, name, REG_BINARY, QString::fromLatin1(value)) == ERROR_SUCCESS;
    });
}

bool regDeleteValue(HKEY root, const QString &path, const QString &name)
{
    return withKey(root, path, false, [&](HKEY h) { return RegDeleteValue(h, name) == ERROR_SUCCESS; });
}

bool regDeleteTree(HKEY root, const QString &path)
{
    const QStringList parts = splitPath(path);
    if (parts.isEmpty())
        return RegDeleteTree(root, QString()) == ERROR_SUCCESS;
    // The parent is opened because RegDeleteTree() with an empty path would leave the key itself
    // behind. For Software\App that is Software, and App is deleted in it; for a single name the
    // parent is the root.
    QString parent = parts.mid(0, parts.size() - 1).join(u'\\');
    return withKey(root, parent, false,
                   [&](HKEY h) { return RegDeleteTree(h, parts.last()) == ERROR_SUCCESS; });
}

QString registryUserFile()
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    return s.hive(UserHive).path;
}

QString registryMachineFile()
{
    Store &s = store();
    std::lock_guard guard(s.mutex);
    return s.hive(MachineHive).path;
}

// ---- settings store ----

namespace {
QString settingsPath(const QString &appName, const QString &section = QString())
{
    QString path = QStringLiteral("Software\\VB and VBA Program Settings\\") + appName;
    if (!section.isEmpty())
        path += u'\\' + section;
    return path;
}
} // namespace

QString GetSetting(const QString &appName, const QString &section, const QString &key,
                   const QString &defaultValue)
{
    QString value;
    // A value that is missing or not text gives the default, while a stored empty text is returned
    // as empty.
    if (appName.isEmpty() || section.isEmpty() ||
        !regReadString(HKEY_CURRENT_USER, settingsPath(appName, section), key, value))
        return defaultValue;
    return value;
}

void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &setting)
{
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty() ||
        !regWriteString(HKEY_CURRENT_USER, settingsPath(appName, section), key, setting))
        raiseError(vbErr::InvalidProcedureCall);
}

void DeleteSetting(const QString &appName, const QString &section, const QString &key)
{
    // Deleting something that does not exist raises the error as well, since the helpers report it
    // as a failure.
    bool ok;
    if (appName.isEmpty())
        ok = false;
    else if (section.isEmpty())
        ok = regDeleteTree(HKEY_CURRENT_USER, settingsPath(appName));
    else if (key.isEmpty())
        ok = regDeleteTree(HKEY_CURRENT_USER, settingsPath(appName, section));
    else
        ok = regDeleteValue(HKEY_CURRENT_USER, settingsPath(appName, section), key);
    if (!ok)
        raiseError(vbErr::InvalidProcedureCall);
}

QList<std::pair<QString, QString>> GetAllSettings(const QString &appName, const QString &section)
{
    QList<std::pair<QString, QString>> result;
    if (appName.isEmpty() || section.isEmpty())
        return result;
    withKey(HKEY_CURRENT_USER, settingsPath(appName, section), false, [&](HKEY h) {
        for (DWORD i = 0;; ++i) {
            QString name, data;
            // Set anew in each round, because RegEnumValue() replaces the sizes with the lengths
            // it found.
            DWORD nameSize = 16384, dataSize = 1 << 20, type = 0;
            // The end of the list is the usual way out; a name or value too long for these sizes
            // ends it as well.
            if (RegEnumValue(h, i, &name, &nameSize, &type, &data, &dataSize) != ERROR_SUCCESS)
                break;
            if (!isTextType(type))
                continue;
            int nul = data.indexOf(QChar(0));
            result.append({name, nul < 0 ? data : data.left(nul)});
        }
        return true;
    });
    return result;
}
