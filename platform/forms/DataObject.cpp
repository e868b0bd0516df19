/*
 * Translates between numeric clipboard formats and Qt MIME types, and moves data by those numbers
 * through a DataObject or the system clipboard. Each number is first brought to one unsigned form,
 * then turned into a MIME name that a QMimeData understands. A DataObject either fills mime data
 * of its own, which takeMimeData can hand over, or gives a read-only view of data that arrived.
 * Formats may be declared without data, and the dataRequested signal then asks for them when a
 * reader wants them. The Clipboard functions write through a copy of the present contents, and
 * several read through a temporary DataObject view.
 */
#include "DataObject.h"

#include "HtmlFormat.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QUrl>

namespace {
QHash<QString, int> &registeredFormats()
{
    static QHash<QString, int> map;
    return map;
}

constexpr int rtfShortForm = 0xBF01; // the 16-bit form of vbCFRTF

// Brings a format held in a signed 16-bit integer to its unsigned value, so both spellings compare
// equal: -16639 becomes 0xBF01, the rich text case below. Values outside the negative 16-bit range
// pass unchanged.
int normalized(int format)
{
    if (format < 0 && format >= -32768)
        return format & 0xFFFF;
    return format;
}

QString nameOfRegistered(int format)
{
    for (auto it = registeredFormats().constBegin(); it != registeredFormats().constEnd(); ++it)
        if (it.value() == format)
            return it.key();
    return {};
}

const QString textHtml = QStringLiteral("text/html");
} // namespace

// Registering a name again returns its first number. New numbers count up from 0xC000 by the size
// of the map, which stays unique because entries are never removed.
int RegisterClipboardFormat(const QString &name)
{
    auto &map = registeredFormats();
    const auto it = map.constFind(name);
    if (it != map.constEnd())
        return it.value();
    const int number = 0xC000 + int(map.size());
    map.insert(name, number);
    return number;
}

int HtmlClipboardFormat()
{
    return RegisterClipboardFormat(QStringLiteral("HTML Format"));
}

// The 16-bit form turns negative, for example 0xC000 becomes -16384; normalized() undoes this when
// the number comes back.
int16_t HtmlClipboardFormatId()
{
    return int16_t(uint16_t(HtmlClipboardFormat() & 0xFFFF));
}

// Registered formats get the MIME spelling Qt uses for native Windows formats, with the registered
// name as its value. A number that is neither built in nor registered gives an empty string, which
// callers treat as unsupported.
QString mimeTypeOfFormat(int format)
{
    const int f = normalized(format);
    switch (f) {
    case vbCFText:
        return QStringLiteral("text/plain");
    case vbCFFiles:
        return QStringLiteral("text/uri-list");
    case rtfShortForm:
        return QStringLiteral("text/rtf");
    default:
        break;
    }
    const QString name = nameOfRegistered(f);
    if (name.isEmpty())
        return {};
    return QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(name);
}

// Mime data that asks its data object for declared formats when a reader wants them.
class LazyMimeData : public QMimeData
{
public:
    explicit LazyMimeData(DataObject *owner)
        : m_owner(owner)
    {
    }

    QStringList formats() const override
    {
        QStringList list = QMimeData::formats();
        if (m_owner)
            for (int f : m_owner->m_declared) {
                const QString mime = mimeTypeOfFormat(f);
                if (!list.contains(mime))
                    list << mime;
            }
        return list;
    }
    bool hasFormat(const QString &mime) const override { return formats().contains(mime); }

protected:
    QVariant retrieveData(const QString &mime, QMetaType type) const override
    {
        // The base class's formats() lists only stored data; the override would also list declared
        // formats, so no request would ever be sent. The handler must call SetData before the
        // signal returns, because the base class reads the stored data right afterwards.
        if (m_owner && !QMimeData::formats().contains(mime))
            for (int f : m_owner->m_declared)
                if (mimeTypeOfFormat(f) == mime) {
                    emit m_owner->dataRequested(f);
                    break;
                }
        return QMimeData::retrieveData(mime, type);
    }

private:
    // Becomes null when the DataObject is destroyed, since handed-over mime data may outlive it;
    // from then on only stored data is offered.
    QPointer<DataObject> m_owner;
};

DataObject::DataObject(QObject *parent)
    : QObject(parent)
    , m_own(new LazyMimeData(this))
{
}

DataObject::DataObject(const QMimeData *data, QObject *parent)
    : QObject(parent)
    , m_view(data)
{
}

DataObject::~DataObject()
{
    // Only mime data not yet handed over is deleted here; handed-over and viewed data belong to
    // others.
    delete m_own;
}

const QMimeData *DataObject::source() const
{
    if (m_own)
        return m_own;
    if (m_handed)
        return m_handed;
    return m_view;
}

QMimeData *DataObject::takeMimeData()
{
    QMimeData *m = m_own;
    m_own = nullptr;
    // Ownership passes to the caller, but the pointer is kept so that SetData can still fill
    // declared formats while a reader asks for them.
    m_handed = m;
    return m;
}

bool DataObject::GetFormat(int format) const
{
    const QMimeData *m = source();
    if (!m)
        return false;
    const int f = normalized(format);
    if (f == vbCFFiles)
        return m->hasUrls();
    const QString mime = mimeTypeOfFormat(f);
    if (!mime.isEmpty() && m->hasFormat(mime))
        return true;
    // Data that carries only text/html also counts as the HTML format; bytesOf() wraps it to
    // match.
    return f == HtmlClipboardFormat() && m->hasFormat(textHtml);
}

QByteArray DataObject::bytesOf(int format) const
{
    const QMimeData *m = source();
    if (!m)
        return {};
    const int f = normalized(format);
    const QString mime = mimeTypeOfFormat(f);
    if (!mime.isEmpty() && m->hasFormat(mime))
        return m->data(mime);
    if (f == HtmlClipboardFormat() && m->hasFormat(textHtml))
        return HtmlFormat::WrapPlainHtml(m->data(textHtml));
    return {};
}

// The format decides the result's type: an array of paths for files, a string for text and rich
// text, a byte array for the rest. An absent format gives an empty Variant.
Variant DataObject::GetData(int format) const
{
    const int f = normalized(format);
    if (!GetFormat(f))
        return {};
    if (f == vbCFFiles) {
        std::vector<Variant> paths;
        for (const QString &p : Files())
            paths.emplace_back(p);
        return Variant(SafeArray::fromList(paths));
    }
    if (f == vbCFText)
        return Variant(source()->text());
    if (f == rtfShortForm)
        return Variant(QString::fromUtf8(bytesOf(f)));
    return Variant::byteArray(bytesOf(f));
}

void DataObject::SetData(const Variant &value, int format)
{
    const int f = normalized(format);
    auto *m = const_cast<QMimeData *>(source());
    if (!m || m == m_view)
        return; // arrived data is read-only
    // A missing value declares the format without storing data, once per format.
    if (value.isMissing()) {
        if (!m_declared.contains(f))
            m_declared.append(f);
        return;
    }
    const QString mime = mimeTypeOfFormat(f);
    if (mime.isEmpty())
        return;
    if (f == vbCFText) {
        m->setText(value.vt() == vbString ? value.stringValue() : QString());
        return;
    }
    // A byte array is stored as it is and a string as UTF-8; any other value stores empty bytes,
    // yet the format is then present.
    const QByteArray bytes = value.isByteArray()
                                 ? value.arrayValue().bytes()
                                 : (value.vt() == vbString ? value.stringValue().toUtf8() : QByteArray());
    m->setData(mime, bytes);
    // The fragment is stored as text/html too, for readers that do not know the registered format.
    if (f == HtmlClipboardFormat())
        m->setData(textHtml, HtmlFormat::ExtractHtmlFragment(bytes).toUtf8());
}

QStringList DataObject::Files() const
{
    QStringList paths;
    if (const QMimeData *m = source())
        for (const QUrl &u : m->urls())
            if (u.isLocalFile())
                paths << u.toLocalFile();
    return paths;
}

void DataObject::setFiles(const QStringList &paths)
{
    auto *m = const_cast<QMimeData *>(source());
    if (!m || m == m_view)
        return;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    m->setUrls(urls);
}

void DataObject::Clear()
{
    auto *m = const_cast<QMimeData *>(source());
    if (!m || m == m_view)
        return;
    m->clear();
    // Otherwise the cleared object would still list its declared formats and ask for them.
    m_declared.clear();
}

// ---- clipboard ----

namespace {
QClipboard *board()
{
    return QGuiApplication::clipboard();
}

// The clipboard's present data with one more format; Qt replaces the whole set on every call.
QMimeData *copyOfClipboard()
{
    // The copy is needed because the present data belongs to the clipboard. The caller passes the
    // copy to setMimeData, which takes ownership.
    auto *copy = new QMimeData;
    if (const QMimeData *now = board()->mimeData())
        for (const QString &f : now->formats())
            copy->setData(f, now->data(f));
    return copy;
}
} // namespace

void Clipboard::Clear()
{
    board()->clear();
}

void Clipboard::SetText(const QString &text, int format)
{
    const int f = normalized(format);
    QMimeData *m = copyOfClipboard();
    if (f == vbCFText)
        m->setText(text);
    else if (const QString mime = mimeTypeOfFormat(f); !mime.isEmpty())
        m->setData(mime, text.toUtf8());
    board()->setMimeData(m);
}

QString Clipboard::GetText(int format)
{
    const int f = normalized(format);
    const QMimeData *m = board()->mimeData();
    if (!m)
        return {};
    if (f == vbCFText)
        return m->text();
    const QString mime = mimeTypeOfFormat(f);
    return mime.isEmpty() ? QString() : QString::fromUtf8(m->data(mime));
}

bool Clipboard::GetFormat(int format)
{
    DataObject d(board()->mimeData());
    return d.GetFormat(format);
}

void Clipboard::SetData(const QByteArray &bytes, int format)
{
    const int f = normalized(format);
    const QString mime = mimeTypeOfFormat(f);
    // An unknown format returns before the clipboard is touched.
    if (mime.isEmpty())
        return;
    QMimeData *m = copyOfClipboard();
    m->setData(mime, bytes);
    if (f == HtmlClipboardFormat())
        m->setData(textHtml, HtmlFormat::ExtractHtmlFragment(bytes).toUtf8());
    board()->setMimeData(m);
}

QByteArray Clipboard::GetData(int format)
{
    DataObject d(board()->mimeData());
    const Variant v = d.GetData(format);
    if (v.isByteArray())
        return v.arrayValue().bytes();
    if (v.vt() == vbString)
        return v.stringValue().toUtf8();
    return {};
}

void Clipboard::SetFiles(const QStringList &paths)
{
    QMimeData *m = copyOfClipboard();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    m->setUrls(urls);
    board()->setMimeData(m);
}

QStringList Clipboard::Files()
{
    DataObject d(board()->mimeData());
    return d.Files();
}

void Clipboard::PutHtmlOnClipboard(const QString &fragment, const QString &prefix, const QString &suffix)
{
    SetData(HtmlFormat::BuildCfHtml(fragment, prefix, suffix), HtmlClipboardFormat());
}

QString Clipboard::GetHtmlFromClipboard()
{
    // GetData also accepts a clipboard holding only text/html, which arrives wrapped, so one
    // extraction serves both cases.
    const QByteArray doc = GetData(HtmlClipboardFormat());
    return doc.isEmpty() ? QString() : HtmlFormat::ExtractHtmlFragment(doc);
}
