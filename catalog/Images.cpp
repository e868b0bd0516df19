#include "Images.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include <cstring>
#include <optional>

namespace Images {

namespace {

enum Mark {
    None = 0,
    Open = 1,     // the object's window is open
    Synced = 2,   // its script file says what the database says
    Differs = 4,  // its script file differs from the database
    ReadOnly = 8, // its script file is read-only
    Add = 16,     // a command that makes a new one
};

// The emblems painted over a picture for its marks.
const char *const emblems[] = {"emblem-synchronizing", "emblem-important", "emblem-readonly", "list-add"};

QStringList everyName();

// The toolkit's first theme lookup reads the whole index of the theme and of the themes it inherits (a
// sixth of the start on a desktop whose themes hold none of these pictures): where the themes' own caches
// say that none of the names is there, the lookup would end with our copy anyway.
bool consultTheme()
{
    static const bool consult = themeMayHaveAny(everyName());
    return consult;
}

QIcon themed(const QString &name)
{
    // Looked up once a name: the theme's search and the pictures' decoding were most of the start-up's own
    // work, as the toolbar and the tree ask for the same few pictures again and again.
    static QHash<QString, QIcon> found;
    if (const auto it = found.constFind(name); it != found.constEnd())
        return *it;
    QIcon fallback;
    for (int size : {16, 24}) {
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name);
        if (QFile::exists(file))
            fallback.addFile(file, QSize(size, size));
    }
    return *found.insert(name, consultTheme() ? QIcon::fromTheme(name, fallback) : fallback);
}

// The picture of `name` at `size`. Where no theme is consulted and the program has a file of that size, the
// file alone is read, once, when that size is first asked for: an icon given the files of both sizes reads
// both at once, and the start paints only the toolbar's size.
QPixmap plain(const QString &name, int size)
{
    if (!consultTheme()) {
        static QHash<QString, QPixmap> read;
        const QString file = QStringLiteral(":/icons/%1/%2.png").arg(size).arg(name);
        if (const auto it = read.constFind(file); it != read.constEnd())
            return *it;
        if (QFile::exists(file))
            return *read.insert(file, QPixmap(file));
    }
    return themed(name).pixmap(size, size);
}

QPixmap marked(const QString &base, int marks, int size)
{
    QPixmap picture = plain(base, size);
    if (picture.isNull() || picture.width() != size) {
        QPixmap blank(size, size);
        blank.fill(Qt::transparent);
        if (!picture.isNull()) {
            QPainter(&blank).drawPixmap(blank.rect(), picture);
        }
        picture = blank;
    }
    if (marks == None)
        return picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int e = size / 2 + 1;
    auto emblem = [&](const char *name, QPoint at) {
        p.drawPixmap(QRect(at, QSize(e, e)), themed(QString::fromLatin1(name)).pixmap(e, e));
    };
    const QPoint bottomRight(size - e, size - e), bottomLeft(0, size - e), topRight(size - e, 0);
    if (marks & Open) {
        // A green light: the object has a window.
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(0x2e, 0xa0, 0x43));
        p.drawEllipse(QRectF(bottomRight, QSizeF(e - 1, e - 1)));
    }
    if (marks & Synced)
        emblem(emblems[0], bottomRight);
    if (marks & Differs) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(0xe0, 0x6c, 0x00));
        p.drawEllipse(QRectF(bottomRight, QSizeF(e - 1, e - 1)));
        emblem(emblems[1], bottomRight);
    }
    if (marks & ReadOnly)
        emblem(emblems[2], bottomLeft);
    if (marks & Add)
        emblem(emblems[3], topRight);
    return picture;
}

struct Picture
{
    const char *base;
    int marks;
};

// By image number from 1: what a node of that number stands for.
const Picture tree[TreeImageCount] = {
    {"network-workgroup", None},                    // 1 the root, "Connections"
    {"network-server", None},                       // 2 a connection
    {"folder", None},                               // 3 a catalog, schema, type folder or container
    {"folder-open", None},                          // 4 the same, open
    {"x-office-spreadsheet", None},                 // 5 a table, view, command or scratch table
    {"x-office-spreadsheet", Open},                 // 6 the same with its window open
    {"application-x-executable", None},             // 7 a procedure
    {"application-x-executable", Open},             // 8
    {"accessories-calculator", None},               // 9 a function
    {"accessories-calculator", Open},               // 10
    {"x-office-calendar", None},                    // 11 a trigger
    {"view-sort-ascending", None},                  // 12 a sequence
    {"view-sort-ascending", Open},                  // 13
    {"text-x-script", Synced},                      // 14 to 17: views and procedures with script files
    {"text-x-script", Synced | ReadOnly},           //
    {"text-x-script", Differs},                     //
    {"text-x-script", Differs | ReadOnly},          //
    {"accessories-calculator", Synced},             // 18 to 21: functions with script files
    {"accessories-calculator", Synced | ReadOnly},  //
    {"accessories-calculator", Differs},            //
    {"accessories-calculator", Differs | ReadOnly}, //
    {"x-office-calendar", Synced},                  // 22 to 25: triggers with script files
    {"x-office-calendar", Synced | ReadOnly},       //
    {"x-office-calendar", Differs},                 //
    {"x-office-calendar", Differs | ReadOnly},      //
    {"view-sort-ascending", Synced},                // 26 to 29: sequences with script files
    {"view-sort-ascending", Synced | ReadOnly},     //
    {"view-sort-ascending", Differs},               //
    {"view-sort-ascending", Differs | ReadOnly},    //
};

struct Button
{
    const char *key;
    Picture picture;
};

const Button toolbar[] = {
    {"NewOleDb", {"network-server", Add}},
    {"New", {"document-new", None}},
    {"Open", {"document-open", None}},
    {"Properties", {"document-properties", None}},
    {"NewTable", {"x-office-spreadsheet", Add}},
    {"Export", {"document-save-as", None}},
    {"Design", {"document-page-setup", None}},
    {"SQL", {"text-x-script", None}},
    {"Copy", {"edit-copy", None}},
    {"Paste", {"edit-paste", None}},
    {"Connections", {"network-workgroup", None}},
    {"Help", {"help-contents", None}},
};

QStringList everyName()
{
    QStringList names;
    auto add = [&](const char *name) {
        const QString n = QString::fromLatin1(name);
        if (!names.contains(n))
            names << n;
    };
    for (const Picture &p : tree)
        add(p.base);
    for (const Button &b : toolbar)
        add(b.picture.base);
    for (const char *e : emblems)
        add(e);
    return names;
}

quint32 bigEndian32(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// An icon theme folder's cache (icon-theme.cache, as gtk-update-icon-cache writes it), trusted as the
// toolkit trusts it: no older than the folder and than every folder it lists. Whether it holds any of
// `names`; nothing where there is no cache to trust.
std::optional<bool> cacheHoldsAny(const QString &folder, const QList<QByteArray> &names)
{
    QFile file(folder + QStringLiteral("/icon-theme.cache"));
    const QFileInfo cacheInfo(file.fileName());
    if (!cacheInfo.isFile() || cacheInfo.lastModified() < QFileInfo(folder).lastModified() ||
        !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const quint64 size = quint64(file.size());
    const uchar *data = size >= 12 ? file.map(0, qint64(size)) : nullptr;
    if (!data || (quint32(data[0]) << 8 | data[1]) != 1)
        return std::nullopt;
    auto word = [&](quint64 offset) -> std::optional<quint32> {
        if (offset + 4 > size)
            return std::nullopt;
        return bigEndian32(data + offset);
    };
    // A text the file holds at `offset`, ended within it.
    auto text = [&](std::optional<quint32> offset) -> std::optional<QByteArrayView> {
        if (!offset || *offset >= size)
            return std::nullopt;
        const char *start = reinterpret_cast<const char *>(data + *offset);
        const void *end = std::memchr(start, 0, size - *offset);
        if (!end)
            return std::nullopt;
        return QByteArrayView(start, static_cast<const char *>(end));
    };
    const std::optional<quint32> hashAt = word(4), foldersAt = word(8);
    const std::optional<quint32> folderCount = foldersAt ? word(*foldersAt) : std::nullopt;
    const std::optional<quint32> buckets = hashAt ? word(*hashAt) : std::nullopt;
    if (!folderCount || !buckets || *buckets == 0)
        return std::nullopt;
    for (quint64 i = 0; i < *folderCount; ++i) {
        const std::optional<QByteArrayView> sub = text(word(*foldersAt + 4 + 4 * i));
        if (!sub)
            return std::nullopt;
        if (QFileInfo(folder + u'/' + QString::fromUtf8(*sub)).lastModified() > cacheInfo.lastModified())
            return std::nullopt;
    }
    for (const QByteArray &name : names) {
        // The cache's hash of a name, as its writer computes it.
        quint32 hash = quint32(qint32(static_cast<signed char>(name.at(0))));
        for (qsizetype i = 1; i < name.size(); ++i)
            hash = (hash << 5) - hash + quint32(qint32(static_cast<signed char>(name.at(i))));
        std::optional<quint32> icon = word(*hashAt + 4 + 4 * quint64(hash % *buckets));
        for (quint64 steps = 0; icon && *icon != 0xffffffff; ++steps) {
            const std::optional<QByteArrayView> held = text(word(quint64(*icon) + 4));
            if (!held || steps > size)
                return std::nullopt;
            if (*held == name)
                return true;
            icon = word(*icon);
        }
        if (!icon)
            return std::nullopt;
    }
    return false;
}

// Whether a small folder without a cache holds a file named after one of `names` (with any extension),
// in its subfolders too where asked; nothing where it has too many files to look through quickly.
std::optional<bool> filesHoldAny(const QString &folder, const QStringList &names, bool subfolders)
{
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                    subfolders ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                               : QDirIterator::NoIteratorFlags);
    for (int seen = 0; it.hasNext(); ++seen) {
        if (seen > 2000)
            return std::nullopt;
        const QFileInfo file = it.nextFileInfo();
        const QString name = file.fileName();
        const qsizetype dot = name.lastIndexOf(u'.');
        if (names.contains(dot < 0 ? name : name.left(dot)))
            return true;
    }
    return false;
}

// The themes a theme names as its parents in its index.
QStringList parentsOf(const QString &folder)
{
    QFile index(folder + QStringLiteral("/index.theme"));
    if (!index.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inTheme = false;
    while (!index.atEnd()) {
        const QByteArray line = index.readLine().trimmed();
        if (line.startsWith('[')) {
            if (inTheme)
                break;
            inTheme = line == "[Icon Theme]";
        } else if (inTheme && line.startsWith("Inherits")) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0 && line.left(equals).trimmed() == "Inherits") {
                QStringList parents;
                for (const QByteArray &p : line.mid(equals + 1).split(','))
                    if (!p.trimmed().isEmpty())
                        parents << QString::fromUtf8(p.trimmed());
                return parents;
            }
        }
    }
    return {};
}

// A toolbar picture in the two sizes the program has, each made (its file decoded, its marks painted) only
// when something first asks for that size: the toolbar paints one of them, a child window's frame the
// other. Each answer is the one an icon holding both pictures gives, as the toolkit picks between them:
// the smaller where it is at least as large as asked, else the larger.
class SizesOnDemand : public QIconEngine
{
public:
    explicit SizesOnDemand(const Picture &picture)
        : m_picture(picture)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        madeFor(rect.size()).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return madeFor(size).actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return madeFor(size).pixmap(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // The pictures are added in the normal mode and the off state, as an icon's own pictures are.
        if (mode != QIcon::Normal || state != QIcon::Off)
            return {};
        return {QSize(kSmall, kSmall), QSize(kLarge, kLarge)};
    }
    bool isNull() override { return false; }
    QIconEngine *clone() const override { return new SizesOnDemand(*this); }

private:
    static constexpr int kSmall = 16;
    static constexpr int kLarge = 24;

    // The icon with the picture an icon of both sizes would answer `wanted` with, made if it is not yet.
    QIcon &madeFor(const QSize &wanted)
    {
        const int size = qint64(wanted.width()) * wanted.height() <= kSmall * kSmall ? kSmall : kLarge;
        bool &done = size == kSmall ? m_small : m_large;
        if (!done) {
            m_made.addPixmap(marked(QString::fromLatin1(m_picture.base), m_picture.marks, size));
            done = true;
        }
        return m_made;
    }

    Picture m_picture;
    QIcon m_made;
    bool m_small = false;
    bool m_large = false;
};

} // namespace

bool themeMayHaveAny(const QStringList &names)
{
    // The toolkit tries a name, then the name without its last "-part", and so on.
    QStringList tried;
    for (const QString &name : names)
        for (QString n = name; !n.isEmpty(); n.truncate(qMax<qsizetype>(n.lastIndexOf(u'-'), 0)))
            if (!tried.contains(n))
                tried << n;
    QList<QByteArray> triedUtf8;
    for (const QString &n : tried)
        triedUtf8 << n.toUtf8();
    // The theme, the toolkit's fallback theme, hicolor, which every theme falls back to, and every theme
    // any of them inherits, in every folder the toolkit searches.
    QStringList themes{QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")};
    const QStringList paths = QIcon::themeSearchPaths();
    for (qsizetype t = 0; t < themes.size(); ++t) {
        if (themes.at(t).isEmpty())
            continue;
        for (const QString &path : paths) {
            const QString folder = path + u'/' + themes.at(t);
            if (!QFileInfo(folder).isDir())
                continue;
            for (const QString &parent : parentsOf(folder))
                if (!themes.contains(parent))
                    themes << parent;
            std::optional<bool> holds = cacheHoldsAny(folder, triedUtf8);
            if (!holds)
                holds = filesHoldAny(folder, tried, true);
            if (holds.value_or(true))
                return true;
        }
    }
    // Then the loose pictures of the fallback folders.
    for (const QString &path : QIcon::fallbackSearchPaths())
        if (QFileInfo(path).isDir() && filesHoldAny(path, tried, false).value_or(true))
            return true;
    return false;
}

QPixmap treeImage(int index, int size)
{
    if (index < 1 || index > TreeImageCount)
        return {};
    const Picture &p = tree[index - 1];
    return marked(QString::fromLatin1(p.base), p.marks, size);
}

QIcon toolbarImage(const QString &key)
{
    // Made once a key: the main window's picture and its toolbar button are the same icon.
    static QHash<QString, QIcon> made;
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    for (const Button &b : toolbar)
        if (key == QLatin1String(b.key))
            return *made.insert(key, QIcon(new SizesOnDemand(b.picture)));
    return {};
}

} // namespace Images
