#include "SqlScript.h"

#include "Ansi.h"
#include "Global.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

namespace SqlScript {

QString normalizeLineBreaks(const QString &text)
{
    // One pass into a buffer sized for the worst case: scripts run to megabytes.
    QString t(text.size() * 2, Qt::Uninitialized);
    QChar *out = t.data();
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c == u'\n' && (i == 0 || p[i - 1] != u'\r'))
            out[k++] = u'\r';
        out[k++] = c;
    }
    t.truncate(k);
    return t;
}

namespace {
// The text box would take a lone CR for a line break; it shows as the control picture instead and is
// written back as the CR it was.
constexpr char16_t kLoneCr = 0x240D;
} // namespace

QString toWidgetText(const QString &text)
{
    QString t(text.size(), Qt::Uninitialized);
    QChar *out = t.data();
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c != u'\r')
            out[k++] = c;
        else if (i + 1 >= n || p[i + 1] != u'\n') // a CR before LF goes: the LF stands for the pair
            out[k++] = QChar(kLoneCr);
    }
    t.truncate(k);
    return t;
}

QString fromWidgetText(const QString &text)
{
    QString t(text.size() * 2, Qt::Uninitialized);
    QChar *out = t.data();
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c == u'\n') {
            out[k++] = u'\r';
            out[k++] = c;
        } else {
            out[k++] = c == QChar(kLoneCr) ? QChar(u'\r') : c;
        }
    }
    t.truncate(k);
    return t;
}

bool readFile(const QString &path, FileText &out, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The file %1 cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("The file %1 cannot be read: %2").arg(path, f.errorString());
        return false;
    }
    if (bytes.contains('\0')) {
        error = QStringLiteral("The file %1 is not a text file.").arg(path);
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        out.text = text;
        out.encoding = Encoding::Utf8;
    } else {
        out.text = fromAnsi(bytes);
        out.encoding = Encoding::Ansi;
    }
    return true;
}

bool writeFile(const QString &path, const QString &text, Encoding encoding, QString &error)
{
    QByteArray bytes;
    bool lossless = true;
    if (encoding == Encoding::Ansi)
        bytes = toAnsi(text, &lossless);
    if (encoding != Encoding::Ansi || !lossless)
        bytes = text.toUtf8();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("The file %1 cannot be written: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

QString leadingCommentBlock(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\s*((/\\*(.|\\n)*?\\*/)|(--[^\\r\\n]*(\\r\\n|\\r|\\n|$))))+\\s*"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool findHeader(const QString &text, const QString &words, int &start, int &end)
{
    const QString n = Global::NormalizeSql(text);
    const QStringList want = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (want.isEmpty())
        return false;
    int i = 0;
    auto skipSpace = [&] {
        while (i < n.size() && n.at(i).unicode() <= ' ')
            ++i;
    };
    skipSpace();
    start = i;
    for (int w = 0; w < want.size(); ++w) {
        const QString &word = want.at(w);
        if (n.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        i += int(word.size());
        // A word ends where a blank, a line break or a comment begins; "CREATED" is no "CREATE".
        if (i < n.size() && n.at(i).unicode() > ' ')
            return false;
        skipSpace();
    }
    end = i;
    return true;
}

bool takeOffHeader(QString &text, const QString &words)
{
    int start = 0;
    int end = 0;
    if (!findHeader(text, words, start, end))
        return false;
    // Only the words go, each with the white space right after it: a comment among or after them is the
    // user's and stays (with the white space that follows it).
    const QString n = Global::NormalizeSql(text);
    QString kept = text.left(start);
    int i = start;
    for (const QString &word : words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (; i < end && n.at(i).unicode() <= ' '; ++i)
            kept += text.at(i);
        i += int(word.size());
        while (i < end && text.at(i).isSpace())
            ++i;
    }
    kept += text.mid(i);
    text = kept;
    return true;
}

QString putBackHeader(const QString &text, const QString &words)
{
    const QString block = leadingCommentBlock(text);
    return block + words + text.mid(block.size());
}

QString withExtension(const QString &path, const QString &extension)
{
    if (path.contains(QLatin1Char('.')) || extension.isEmpty())
        return path;
    return path + QLatin1Char('.') + extension;
}

QString fileContent(const QString &text)
{
    // One line break ends the file; a text that already ends with one gets no second, so a script saved
    // and opened again is the same text.
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        return text;
    return text + QStringLiteral("\r\n");
}

} // namespace SqlScript
