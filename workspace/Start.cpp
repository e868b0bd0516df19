/*
 * Takes the command line apart in two ways. The Start functions split it into words and run a
 * one-shot switch when the first word is one, returning an exit code. The Global functions join
 * the arguments into one text and find the files in it, with walkFiles as the shared scanner for
 * counting them and fetching one by number. LoadResStringLang is separate and looks up texts.
 */
#include "Start.h"

#include "CFileTypes.h"
#include "ComError.h"
#include "Connection.h"
#include "Presenter.h"
#include "StringTable.h"
#include "basForward.h"

#include <QProcess>

#include <unistd.h>

namespace Start {

std::vector<Variant> SplitCommandLine(const QString &text)
{
    const QStringList parts = text.split(u' ');
    QStringList words;
    int i = 0;
    bool inside = false;
    // Pieces cut at blanks are glued together again inside quotes. For -a "my db.mdb" the second
    // piece leaves "my" in slot 1 without advancing i, and the third turns that slot into "my
    // db.mdb" and moves i to 2.
    for (QString p : parts) {
        if (inside) {
            if (p.endsWith(u'"')) {
                p.chop(1);
                inside = false;
            }
            p = words.value(i) + u' ' + p;
        } else if (p.startsWith(u'"')) {
            p.remove(0, 1);
            if (p.endsWith(u'"'))
                p.chop(1);
            else
                inside = true;
        }
        // An empty piece, as doubled blanks give, fills a slot without advancing i, so the next
        // piece overwrites it.
        if (i < words.size())
            words[i] = p;
        else
            words.append(p);
        if (!p.isEmpty() && !inside)
            ++i;
    }
    std::vector<Variant> out;
    // Without a word the result still holds one default Variant, so a caller can read the first
    // element.
    if (i == 0) {
        out.emplace_back();
        return out;
    }
    for (int k = 0; k < i; ++k)
        out.emplace_back(words.at(k));
    return out;
}

Switch FirstWordSwitch(const std::vector<Variant> &words)
{
    // Only a string can be a switch; other variants are turned away before stringValue is read.
    if (words.empty() || words.front().vt() != vbString)
        return Switch::None;
    const QString first = words.front().stringValue();
    auto is = [&first](const char *s) { return first.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; };
    if (is("-uninstall"))
        return Switch::Uninstall;
    if (is("-install"))
        return Switch::Install;
    if (is("-a"))
        return Switch::Access;
    if (is("-showwindow"))
        return Switch::ShowWindow;
    return Switch::None;
}

int RunSwitch(Switch which, const std::vector<Variant> &words)
{
    switch (which) {
    case Switch::None:
        return -1;
    case Switch::Uninstall:
        // Making the temporary object is the whole step; it is destroyed at the end of the
        // statement.
        CFileTypes(CFileTypes::Uninstall);
        return 0;
    case Switch::Install:
        CFileTypes(CFileTypes::Install);
        return 0;
    case Switch::Access: {
        const QString file = words.size() > 1 ? words[1].stringValue() : QString();
        try {
            ado::Connection cnn;
            // The quotes keep a path with a semicolon in one piece within the connection string.
            cnn.Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"") + file +
                         QStringLiteral("\";"),
                     QString(), QString());
            basForward::ForwardToAccess(cnn, file, true);
        } catch (const ComError &e) {
            MsgBox(e.description(), vbCritical);
            return 1;
        }
        return 0;
    }
    case Switch::ShowWindow:
        // Desktops on Linux give no way to raise another program's window; the parent raises itself.
        return 0;
    }
    return 0;
}

} // namespace Start

namespace Global {

namespace {
// Walks the file list; calls `onFile` with each file and its attribute, stops when it returns false.
template<typename F> void walkFiles(const QString &text, F onFile)
{
    int pos = 0;
    int attribute = 0;
    const int len = int(text.size());
    while (pos < len) {
        while (pos < len && text.at(pos) == u' ')
            ++pos;
        if (pos >= len)
            break;
        if (text.at(pos) == u'-') {
            int end = int(text.indexOf(u' ', pos));
            if (end < 0)
                end = len;
            // Only the first letter after the dash is looked at, and a lone "-" is skipped. The
            // mark holds for the next file alone: -r a.mdb b.mdb gives a.mdb 1 and b.mdb 0.
            if (pos + 1 < end && text.at(pos + 1) == u'r')
                attribute = 1;
            pos = end;
            continue;
        }
        QString file;
        if (text.at(pos) == u'"') {
            int end = int(text.indexOf(u'"', pos + 1));
            // A quote that is never closed takes the rest of the text as the file name.
            if (end < 0)
                end = len;
            file = text.mid(pos + 1, end - pos - 1);
            pos = end + 1;
        } else {
            int end = int(text.indexOf(u' ', pos));
            if (end < 0)
                end = len;
            file = text.mid(pos, end - pos);
            pos = end;
        }
        if (!onFile(file, attribute))
            return;
        attribute = 0;
    }
}
} // namespace

int CountCommandLineFiles(QString &text)
{
    // The caller's own text gains this blank, since it is passed by reference.
    text += u' ';
    int n = 0;
    walkFiles(text, [&n](const QString &, int) {
        ++n;
        return true;
    });
    return n;
}

void GetCommandLineFile(const QString &text, int n, int &attribute, QString &file)
{
    int k = 0;
    attribute = 0;
    file.clear();
    walkFiles(text, [&](const QString &f, int a) {
        // n counts from 1. When there are fewer than n files, the empty name and attribute 0 set
        // above remain.
        if (++k < n)
            return true;
        file = f;
        attribute = a;
        return false;
    });
}

QString ArgumentText(const QStringList &arguments)
{
    QStringList parts;
    // An argument with a blank gets quotes, so that walkFiles later reads it as one file again.
    for (const QString &a : arguments)
        parts << (a.contains(u' ') ? u'"' + a + u'"' : a);
    return parts.join(u' ');
}

} // namespace Global

namespace basLocale {

QString LoadResStringLang(int id)
{
    // The US English text is preferred; the lookup without a language serves when there is none.
    if (std::optional<QString> text = loadStringLang(QStringLiteral("Sondrel"), id, LANG_ENGLISH_US))
        return *text;
    return LoadResString(QStringLiteral("Sondrel"), id);
}

} // namespace basLocale
