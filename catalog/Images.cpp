#include "Images.h"

#include <QFile>
#include <QHash>
#include <QPainter>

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
    return *found.insert(name, QIcon::fromTheme(name, fallback));
}

QPixmap marked(const QString &base, int marks, int size)
{
    QPixmap picture = themed(base).pixmap(size, size);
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
        emblem("emblem-synchronizing", bottomRight);
    if (marks & Differs) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(0xe0, 0x6c, 0x00));
        p.drawEllipse(QRectF(bottomRight, QSizeF(e - 1, e - 1)));
        emblem("emblem-important", bottomRight);
    }
    if (marks & ReadOnly)
        emblem("emblem-readonly", bottomLeft);
    if (marks & Add)
        emblem("list-add", topRight);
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

} // namespace

QPixmap treeImage(int index, int size)
{
    if (index < 1 || index > TreeImageCount)
        return {};
    const Picture &p = tree[index - 1];
    return marked(QString::fromLatin1(p.base), p.marks, size);
}

QIcon toolbarImage(const QString &key)
{
    for (const Button &b : toolbar) {
        if (key != QLatin1String(b.key))
            continue;
        QIcon icon;
        for (int size : {16, 24})
            icon.addPixmap(marked(QString::fromLatin1(b.picture.base), b.picture.marks, size));
        return icon;
    }
    return {};
}

} // namespace Images
