#pragma once
// Clipboard formats and the data object of OLE drag and drop. Formats are the numbers code passes:
// text 1, files 15, RTF -16639, and numbers registered by name ("HTML Format"), which are also accepted
// in their signed 16-bit form. A drag source may declare a format without data; the data is asked for
// (`dataRequested`) only when a drop target reads it.

#include "Variant.h"

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

constexpr int vbCFText = 1;
constexpr int vbCFBitmap = 2;
constexpr int vbCFFiles = 15;
constexpr int vbCFRTF = -16639;

// A number from 0xC000 up for a format name, the same for the same name during the run.
int RegisterClipboardFormat(const QString &name);
// The registered number of "HTML Format" and its signed 16-bit form.
int HtmlClipboardFormat();
int16_t HtmlClipboardFormatId();
// The MIME type that carries a format here; empty for an unknown number.
QString mimeTypeOfFormat(int format);

class DataObject : public QObject
{
    Q_OBJECT
public:
    // A data object of its own, for a drag source.
    explicit DataObject(QObject *parent = nullptr);
    // A view of data that arrived (a drop or the clipboard); it does not own the data.
    explicit DataObject(const QMimeData *data, QObject *parent = nullptr);
    ~DataObject() override;

    bool GetFormat(int format) const;
    // Text formats give a String; "HTML Format" and other registered formats give a byte array; files give
    // an array of paths. Empty when the format is absent.
    Variant GetData(int format) const;
    // A missing value declares the format; its data is asked for when needed.
    void SetData(const Variant &value = Variant::missing(), int format = vbCFText);
    QStringList Files() const;
    void setFiles(const QStringList &paths);
    void Clear();

    // For the drag: the mime data that carries this object (owned by the caller from then on).
    QMimeData *takeMimeData();

signals:
    void dataRequested(int format);

private:
    friend class LazyMimeData;
    const QMimeData *source() const;
    QByteArray bytesOf(int format) const;

    QMimeData *m_own = nullptr; // while not handed over to a drag
    QPointer<QMimeData> m_handed;
    const QMimeData *m_view = nullptr;
    QList<int> m_declared;
};

// The clipboard as forms code uses it; several formats set one after another stand together.
namespace Clipboard {
void Clear();
void SetText(const QString &text, int format = vbCFText);
QString GetText(int format = vbCFText);
bool GetFormat(int format);
void SetData(const QByteArray &bytes, int format);
QByteArray GetData(int format);
void SetFiles(const QStringList &paths);
QStringList Files();

// The "HTML Format" document around a fragment, put next to what is on the clipboard; other programs
// here read the same table as "text/html".
void PutHtmlOnClipboard(const QString &fragment, const QString &prefix, const QString &suffix);
// The fragment of the "HTML Format" data on the clipboard (or of its "text/html"), else empty.
QString GetHtmlFromClipboard();
} // namespace Clipboard
