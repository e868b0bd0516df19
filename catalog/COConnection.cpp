/*
 * Keeps one dialect object per open connection, reads its SQL terms from the dialect file and
 * fills in their parameters. SqlTerm looks in the connection's section and then in the generic one
 * through readIni, which resolves the escapes and turns "<" and ">" into the brackets that
 * expandDialectTerm searches for. Each object fixes its file path on its first read, so
 * setDialectFile reaches an object only before then.
 */
#include "COConnection.h"

#include "ComError.h"
#include "Conversions.h"
#include "Convert.h"
#include "ObjectWindows.h"
#include "Profile.h"
#include "TreeModel.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString &dialectFileOverride()
{
    static QString path;
    return path;
}

const QChar paramOpen(0x00AB);  // «
const QChar paramClose(0x00BB); // »
// Stands in for a parameter while optional parts are resolved, so that nothing a value holds can be
// taken for a bracket or for another parameter.
constexpr ushort markerBase = 0xE000;
constexpr int maxMarkers = 0x1800;
} // namespace

QString COConnection::dialectFile()
{
    if (!dialectFileOverride().isEmpty())
        return dialectFileOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Sql.ini"));
}

// An empty path takes the override away, and dialectFile names the file beside the program again.
void COConnection::setDialectFile(const QString &path)
{
    dialectFileOverride() = path;
}

// The local shared pointer goes at the end, so the returned reference is good only while the
// dialect array keeps the object. When the entry has no connection, the object is registered all
// the same, with a default Dialect and an empty driver name.
COConnection &COConnection::Init(int index)
{
    TreeModel *tree = TreeModel::current();
    if (!tree)
        raiseError(vbErr::ObjectVariableNotSet);
    ConnectionRegistry &connections = tree->connections();
    auto object = std::make_shared<COConnection>();
    COConnection &self = *object;
    self.Index = index;
    connections.dialectArray().put(index, object);
    if (auto cnn = connections.at(index).connection) {
        self.m_dialect = Dialect::of(*cnn);
        self.DBDriver = self.m_dialect.driverName();
        // Controls find their lookup and list forms by name through the connection: the table window.
        ObjectWindows::installed().lendForms(index, cnn);
    }
    // The engine's profile names the section of its terms.
    self.SqlIniSection = self.m_dialect.sqlIniSection();
    return self;
}

QObject *COConnection::GetForm(const QString &nfrm)
{
    QObject *form = nullptr;
    goPast("a table that cannot be found or opened lends no form, and the control finds none", [&] {
        if (TreeModel *tree = TreeModel::current())
            form = tree->tableForm(Index, nfrm);
    });
    return form;
}

QString resolveDialectEscapes(const QString &value)
{
    QString s = value;
    s.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    s.replace(QLatin1String("\\t"), QLatin1String("\t"));
    s.replace(QLatin1String("\\s"), QLatin1String(" "));
    // The escaped signs are parked as characters 1 and 2 while the bare ones become brackets, then
    // put back: "a \< <?n>" gives "a < «?n»". Replacing the bare ones first would turn the escaped
    // ones into brackets too.
    s.replace(QLatin1String("\\<"), QString(QChar(1)));
    s.replace(QLatin1String("\\>"), QString(QChar(2)));
    s.replace(QLatin1Char('<'), paramOpen);
    s.replace(QLatin1Char('>'), paramClose);
    s.replace(QChar(1), QLatin1Char('<'));
    s.replace(QChar(2), QLatin1Char('>'));
    return s;
}

QString COConnection::readIni(const QString &section, const QString &key, const QString &defaultValue)
{
    if (m_bufferSize == 0) {
        m_bufferSize = 1000;
        m_path = dialectFile();
    }
    const ProfileName keyName = key.isEmpty() ? ProfileName(nullptr) : ProfileName(key);
    QString buffer;
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileString(section, keyName, defaultValue, buffer, DWORD(m_bufferSize), m_path);
        // A result that does not fit is cut off, and the call returns the size less 1 for a value
        // or less 2 for a key list. With 1000, a result of 998 or more is read again with 1512;
        // the grown size is kept for later reads.
        if (n < DWORD(m_bufferSize - 2))
            break;
        m_bufferSize += 512;
    }
    // The key list is cut by its length, because the NULs inside it separate the keys.
    if (key.isEmpty())
        return buffer.left(int(n));
    return resolveDialectEscapes(Convert::instance().strCsz(buffer));
}

QString COConnection::SqlTerm(const QString &strVar, QString &strSqlIniSection, const QString &strDefault)
{
    if (strSqlIniSection.isEmpty())
        strSqlIniSection = SqlIniSection;
    QString value = readIni(strSqlIniSection, strVar, strDefault);
    // Keys present in both sections are listed twice. For a single key, getting the default back
    // is the sign of a miss, so a term that equals the default is looked up in the generic section
    // as well.
    if (strVar.isEmpty())
        value += readIni(QStringLiteral("SQL_"), {}, strDefault);
    else if (value == strDefault)
        value = readIni(QStringLiteral("SQL_"), strVar, strDefault);
    return value;
}

namespace {
QString doubled(QString text, QChar quote, bool backslashEscapes)
{
    // The text a\' becomes a\\'' here; were the backslash left single, it would escape the first
    // quote and the second would end the literal.
    if (backslashEscapes && quote == QLatin1Char('\''))
        text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(quote, QString(2, quote));
    return text;
}

// The value as it goes into the term at a place outside any quotes.
QString literalOf(const Variant &value, bool backslashEscapes)
{
    if (value.isEmpty() || value.isMissing())
        return {};
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.vt() == vbString) {
        if (value.stringValue().isEmpty())
            return {};
        return QLatin1Char('\'') + doubled(value.stringValue(), QLatin1Char('\''), backslashEscapes) +
               QLatin1Char('\'');
    }
    return Convert::instance().strSqlCvar(value);
}
} // namespace

// Works in three passes: parameters become marker characters, optional parts without a value are
// cut out, and values replace the markers. As values arrive after the cutting, a square bracket
// inside a value stays.
QString expandDialectTerm(const QString &term, const std::vector<std::pair<QString, Variant>> &params,
                          bool backslashEscapes, QString *unresolved)
{
    struct Ref
    {
        QString text; // as written, for the message
        const Variant *value = nullptr;
    };
    std::vector<Ref> refs;
    QString work;
    work.reserve(term.size());
    const QString open = QString(paramOpen) + QLatin1Char('?');
    for (qsizetype i = 0; i < term.size();) {
        const QChar c = term.at(i);
        if (c.unicode() >= markerBase && c.unicode() < markerBase + maxMarkers) {
            ++i; // a term has no business holding these; they would be taken for parameters
            continue;
        }
        if (term.mid(i, 2) != open || int(refs.size()) >= maxMarkers) {
            work += c;
            ++i;
            continue;
        }
        const qsizetype end = term.indexOf(paramClose, i + 2);
        Ref ref;
        // A parameter that is never closed swallows the rest of the term, any "]" included, so no
        // optional part can take it away and the result is empty.
        const QString name = end < 0 ? term.mid(i + 2) : term.mid(i + 2, end - i - 2);
        ref.text = end < 0 ? term.mid(i) : term.mid(i, end - i + 1);
        if (end >= 0) {
            for (const auto &p : params)
                if (p.first == name) {
                    ref.value = &p.second;
                    break;
                }
        }
        work += QChar(ushort(markerBase + refs.size()));
        refs.push_back(ref);
        i = end < 0 ? term.size() : end + 1;
    }
    // Parameters without value take their optional part with them.
    for (;;) {
        qsizetype p = -1;
        for (qsizetype i = 0; i < work.size(); ++i) {
            const ushort u = work.at(i).unicode();
            // What counts is whether the name was found in the list: a parameter passed as Empty
            // or Null has a value here and keeps its optional part.
            if (u >= markerBase && u < markerBase + refs.size() && !refs[u - markerBase].value) {
                p = i;
                break;
            }
        }
        if (p < 0)
            break;
        // The part runs from the nearest "[" before the marker to the nearest "]" after it: "FROM
        // t[ WHERE s = «?s»]" without s becomes "FROM t". The marker goes with it, so the loop
        // ends.
        const qsizetype from = work.lastIndexOf(QLatin1Char('['), p);
        const qsizetype to = work.indexOf(QLatin1Char(']'), p);
        if (from < 0 || to < 0) {
            if (unresolved)
                *unresolved = refs[work.at(p).unicode() - markerBase].text;
            return {};
        }
        work.remove(from, to - from + 1);
    }
    work.remove(QLatin1Char('['));
    work.remove(QLatin1Char(']'));
    // Values go in last, quoted for where they stand.
    QString out;
    out.reserve(work.size() + 32);
    QChar inQuote;
    for (qsizetype i = 0; i < work.size(); ++i) {
        const QChar c = work.at(i);
        const ushort u = c.unicode();
        if (u >= markerBase && u < markerBase + refs.size()) {
            const Variant &v = *refs[u - markerBase].value;
            if (inQuote.isNull())
                out += literalOf(v, backslashEscapes);
            else
                out += doubled(v.isEmpty() || v.isNull() ? QString() : CStr(v), inQuote, backslashEscapes);
            continue;
        }
        out += c;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            if (inQuote.isNull())
                inQuote = c;
            else if (inQuote == c) {
                // Two quotes in a row inside a quoted part stand for one and do not end it.
                if (i + 1 < work.size() && work.at(i + 1) == c) {
                    out += c;
                    ++i;
                } else {
                    inQuote = QChar();
                }
            }
        } else if (c == QLatin1Char('\\') && backslashEscapes && inQuote == QLatin1Char('\'') &&
                   i + 1 < work.size()) {
            // The character after a backslash is copied along with it, so that an escaped quote
            // does not end the quoted part.
            out += work.at(++i);
        }
    }
    return out;
}
