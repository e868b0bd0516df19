/*
 * Serves a folder of delimited or fixed-length text files as tables that can be read and appended
 * to. open() must come first, since it sets the folder and the default layout the other methods
 * work from. A table name becomes a path in fileOf() and gets its layout in formatOf(), from
 * Schema.ini laid over the defaults; the bytes then pass through decode() and records(),
 * columnsOf() names and types the columns, and fieldValue() makes the values. appendRow() goes the
 * other way, from values to text to encode(). Layout and data are read again on each call, so an
 * edit to either file shows at the next one.
 */
#include "TextDriver.h"

#include "Conversions.h"
#include "ProviderError.h"
#include "ProviderSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace ado {

namespace {

const QString kTextSource = QStringLiteral("Microsoft JET Database Engine");
// The rows a column type is guessed from when Schema.ini does not name it.
constexpr int kScanRows = 25;
// Widths beyond these come from a damaged or hostile Schema.ini, never from a real fixed-length file.
constexpr qsizetype kMaxColumnWidth = 65535;
// This comes to 1048576 characters: sixteen columns of the greatest width (1048560) still fit, a
// seventeenth of more than 16 characters does not.
constexpr qsizetype kMaxRecordWidth = 1 << 20;

// Also raised by fileOf() for a name that leads out of the folder, so a caller sees the same error
// as for a missing table.
[[noreturn]] void noSuchTable(const QString &table)
{
    throw ProviderError(err::ProviderNoSuchTable,
                        QStringLiteral("The table \"%1\" does not exist.").arg(table), kTextSource,
                        QStringLiteral("42S02"), 0);
}

// Sets `delimiter` together with the kind, except for FixedLength, which leaves it as it was
// because records are then cut by width.
TextFormat::Kind kindOf(const QString &format, QChar &delimiter)
{
    const QString f = format.trimmed();
    if (f.compare(QLatin1String("TabDelimited"), Qt::CaseInsensitive) == 0) {
        delimiter = u'\t';
        return TextFormat::TabDelimited;
    }
    if (f.compare(QLatin1String("FixedLength"), Qt::CaseInsensitive) == 0)
        return TextFormat::FixedLength;
    // "Delimited(" is ten characters long, so a length of 12 leaves room for exactly one
    // delimiter, at index 10, and the closing parenthesis. "Delimited(|)" gives "|", while
    // "Delimited(||)" has 13 characters and falls through to the comma.
    if (f.startsWith(QLatin1String("Delimited("), Qt::CaseInsensitive) && f.endsWith(u')') &&
        f.size() == 12) {
        delimiter = f.at(10);
        return TextFormat::CustomDelimited;
    }
    // An empty or unknown format name ends here too and is read as comma-separated instead of
    // being refused.
    delimiter = u',';
    return TextFormat::CsvDelimited;
}

// Anything but these three words counts as false, an empty value included, so "HDR=" turns the
// header off.
bool isTrue(const QString &v)
{
    return v.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           v.trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 ||
           v.trimmed() == QLatin1String("1");
}

// Turns a type name, from Schema.ini or from guessType(), into a column's ADO type and sizes. A
// name not in the list becomes text, so a misspelt type does not fail.
ColumnInfo typeOfName(const QString &typeName, int width)
{
    ColumnInfo c;
    // A size in parentheses is cut off and not used: "Char(50)" is looked up as "char", and a
    // text's size comes from `width`.
    const QString t = typeName.section(u'(', 0, 0).trimmed().toLower();
    auto fixed = [&c](DataTypeEnum type, int size, int precision) {
        c.type = type;
        c.definedSize = size;
        c.precision = precision;
        c.fixedLength = true;
    };
    if (t == QLatin1String("bit"))
        fixed(adBoolean, 2, 255);
    else if (t == QLatin1String("byte"))
        fixed(adUnsignedTinyInt, 1, 3);
    else if (t == QLatin1String("short") || t == QLatin1String("integer"))
        fixed(adSmallInt, 2, 5);
    else if (t == QLatin1String("long"))
        fixed(adInteger, 4, 10);
    else if (t == QLatin1String("currency"))
        fixed(adCurrency, 8, 19);
    else if (t == QLatin1String("single"))
        fixed(adSingle, 4, 7);
    else if (t == QLatin1String("double") || t == QLatin1String("float"))
        fixed(adDouble, 8, 15);
    else if (t == QLatin1String("datetime") || t == QLatin1String("date"))
        fixed(adDate, 8, 255);
    else if (t == QLatin1String("memo") || t == QLatin1String("longchar")) {
        c.type = adLongVarWChar;
        c.definedSize = 536870910;
        c.isLong = true;
    } else {
        c.type = adVarWChar;
        // A width of 0 means that none was given.
        c.definedSize = width > 0 ? width : 255;
    }
    return c;
}

// A file's field as a value of its column's type; text that does not read as the type is Null,
// as the text driver treats it.
Variant fieldValue(const QString &field, const ColumnInfo &c, QChar decimalSymbol)
{
    // Tested before the type, so that an empty text is Null as well; a quoted "" arrives here
    // empty too, because records() has already taken the quotes off.
    if (field.isEmpty())
        return Variant::null();
    // Text goes back exactly as read, blanks included; trimming and the decimal symbol matter to
    // the other types.
    if (c.type == adVarWChar || c.type == adLongVarWChar)
        return Variant(field);
    QString t = field.trimmed();
    if (decimalSymbol != u'.' && (c.type == adCurrency || c.type == adSingle || c.type == adDouble)) {
        // The points are taken as group separators and must go before the decimal symbol becomes
        // one: with a comma as the symbol, "1.234,5" turns into "1234,5" and then "1234.5". In the
        // other order the decimal point would be removed as well.
        t.remove(u'.');
        t.replace(decimalSymbol, u'.');
    }
    // ISO text is tried first because it keeps microseconds; other spellings are left to CDate.
    if (c.type == adDate) {
        if (auto micros = provider::parseIsoMicros(t))
            return Variant::exactDate(*micros);
        // CDate raises for a text that is no date; the error is caught here so that one bad field
        // gives Null and does not end the reading of the file.
        try {
            return Variant::date(CDate(Variant(t)).dateValue());
        } catch (const ComError &) {
            return Variant::null();
        }
    }
    const Variant v = provider::valueFromText(t, c.type);
    // valueFromText() hands back a string when the text does not read as the type. That is a sure
    // sign of failure here, since the text types have already returned above.
    return v.vt() == vbString ? Variant::null() : v;
}

// Gives a type name as Schema.ini would, from up to kScanRows records starting at `first`. Empty
// fields have no say; the narrowest type that fits the others wins, so "1" and "2.5" make a
// Double, and "1" and "x" a Text.
QString guessType(const std::vector<QStringList> &records, int column, int first)
{
    // At most nine digits, so that a match always fits a 32-bit Long: 999999999 does, while
    // 3000000000 has ten digits and is left to the number pattern, which makes the column a
    // Double.
    static const QRegularExpression integer(QStringLiteral(R"(^\s*[-+]?\d{1,9}\s*$)"));
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[-+]?(\d+[.,]?\d*|[.,]\d+)([eE][-+]?\d+)?\s*$)"));
    bool allInt = true, allNumber = true, allDate = true, any = false;
    const int last = std::min<int>(int(records.size()), first + kScanRows);
    for (int r = first; r < last; ++r) {
        const QString f = records[size_t(r)].value(column);
        if (f.isEmpty())
            continue;
        any = true;
        allInt = allInt && integer.match(f).hasMatch();
        allNumber = allNumber && number.match(f).hasMatch();
        // parseIsoMicros() also takes a time alone, so the "-" is asked for as the mark of a date:
        // a column of "08:30" stays Text.
        allDate = allDate && provider::parseIsoMicros(f.trimmed()).has_value() && f.contains(u'-');
    }
    // Must come before the tests below: with no value seen all three flags are still true, and an
    // empty column would become a Long.
    if (!any)
        return QStringLiteral("Text");
    if (allInt)
        return QStringLiteral("Long");
    if (allNumber)
        return QStringLiteral("Double");
    if (allDate)
        return QStringLiteral("DateTime");
    return QStringLiteral("Text");
}

} // namespace

// Reads the section named after the file, in any case of letters. A key that is missing keeps its
// value from `defaults`, but columns are never inherited. An empty text therefore gives the
// defaults without columns or section.
TextFormat parseSchemaIni(const QString &iniText, const QString &fileName, const TextFormat &defaults)
{
    TextFormat f = defaults;
    f.columns.clear();
    f.hasSection = false;
    bool inSection = false;
    // Collected by number first, because the ColN lines may stand in any order; of two lines with
    // the same number the later one counts.
    std::map<int, QString> columns;
    for (QString line : iniText.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const int end = int(line.indexOf(u']'));
            inSection = end > 0 && line.mid(1, end - 1).trimmed().compare(fileName, Qt::CaseInsensitive) == 0;
            f.hasSection = f.hasSection || inSection;
            continue;
        }
        // Drops keys of other files' sections and those before the first section.
        if (!inSection)
            continue;
        // The first "=" divides the line, so a value may contain one itself, as in
        // "Format=Delimited(=)".
        const int eq = int(line.indexOf(u'='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare(QLatin1String("Format"), Qt::CaseInsensitive) == 0) {
            // The current delimiter is passed in because a FixedLength format leaves it unchanged.
            f.kind = kindOf(value, f.delimiter);
        } else if (key.compare(QLatin1String("ColNameHeader"), Qt::CaseInsensitive) == 0) {
            f.header = isTrue(value);
        } else if (key.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0) {
            f.characterSet = value;
        } else if (key.compare(QLatin1String("DecimalSymbol"), Qt::CaseInsensitive) == 0) {
            if (!value.isEmpty())
                f.decimalSymbol = value.at(0);
        } else if (key.startsWith(QLatin1String("Col"), Qt::CaseInsensitive)) {
            // "Col12" gives 12. ColNameHeader starts with "Col" as well and has to be tested
            // before this branch, or it would be taken for a column and dropped as no number. The
            // upper limit bounds how many columns a file can declare.
            bool ok = false;
            const int n = key.mid(3).toInt(&ok);
            if (ok && n > 0 && n <= 4096)
                columns[n] = value;
        }
    }
    // Col1, Col2 ... up to the first gap, as the editor writes them.
    for (int n = 1; columns.count(n); ++n) {
        const QString value = columns[n];
        TextFormat::Column c;
        QString rest;
        if (value.startsWith(u'"') && value.lastIndexOf(u'"') > 0) {
            // The last quote closes the name, so a name may hold quotes itself: "Size 5" pipe"
            // Text Width 20 gives the name Size 5" pipe and leaves Text Width 20 for the type and
            // width.
            const int close = int(value.lastIndexOf(u'"'));
            c.name = value.mid(1, close - 1);
            rest = value.mid(close + 1).trimmed();
        } else {
            // A name without quotes ends at the first blank; one with blanks in it needs the
            // quotes.
            c.name = value.section(u' ', 0, 0);
            rest = value.section(u' ', 1).trimmed();
        }
        const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
        // The type is optional: for "Width 10" alone it stays empty, and columnsOf() guesses it
        // from the data.
        int i = 0;
        if (i < words.size() && words[i].compare(QLatin1String("Width"), Qt::CaseInsensitive) != 0)
            c.type = words[i++];
        // A width that is no number reads as 0, and a negative one is raised to 0, so later code
        // can count on c.width not being below zero.
        if (i < words.size() && words[i].compare(QLatin1String("Width"), Qt::CaseInsensitive) == 0 &&
            i + 1 < words.size())
            c.width = std::max(0, words[i + 1].toInt());
        f.columns.push_back(c);
    }
    return f;
}

void TextDriver::open(const OpenArguments &args)
{
    const QFileInfo info(args.dataSource);
    if (args.dataSource.isEmpty() || !info.isDir())
        throw ProviderError(err::ProviderGeneric,
                            QStringLiteral("'%1' is not a valid path: the text provider opens a folder.")
                                .arg(args.dataSource),
                            kTextSource, QStringLiteral("HY000"), 0);
    // Kept as an absolute path, so that a later change of the working directory does not move the
    // tables.
    m_folder = info.absoluteFilePath();
    // "Text;HDR=No;FMT=Delimited(;)" in Extended Properties sets the defaults of files without a section.
    m_defaults = TextFormat();
    // Other options, and unknown parts of Extended Properties, are passed over without an error.
    // What is set here holds until a file's own section in Schema.ini says otherwise.
    for (const auto &[key, value] : args.options) {
        if (key.trimmed().compare(QLatin1String("Extended Properties"), Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &part : value.split(u';', Qt::SkipEmptyParts)) {
            const QString k = part.section(u'=', 0, 0).trimmed();
            const QString v = part.section(u'=', 1).trimmed();
            if (k.compare(QLatin1String("HDR"), Qt::CaseInsensitive) == 0)
                m_defaults.header = isTrue(v);
            else if (k.compare(QLatin1String("FMT"), Qt::CaseInsensitive) == 0)
                m_defaults.kind = kindOf(v, m_defaults.delimiter);
            else if (k.compare(QLatin1String("CharacterSet"), Qt::CaseInsensitive) == 0)
                m_defaults.characterSet = v;
        }
    }
    // Set last, so that a folder refused above does not count as opened.
    m_open = true;
}

bool TextDriver::insideFolder(const QFileInfo &file) const
{
    // A link may name a file elsewhere: what counts is where it leads.
    const QString target = file.canonicalFilePath();
    // The folder is resolved as well, because it may itself be reached through a link; comparing a
    // resolved path with an unresolved one would turn away its own files.
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    // canonicalFilePath() is empty for a file that does not exist, so a missing file is not inside
    // either; fileOf() tests for existence first. The parent must be the folder itself, so a file
    // in a subfolder fails.
    return !target.isEmpty() && !folder.isEmpty() && QFileInfo(target).absolutePath() == folder;
}

std::vector<std::pair<QString, QString>> TextDriver::fileTables()
{
    std::vector<std::pair<QString, QString>> out;
    const QDir dir(m_folder);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        const QString suffix = f.suffix().toLower();
        if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt") &&
            suffix != QLatin1String("tab") && suffix != QLatin1String("asc"))
            continue;
        // fileOf() refuses such a link, so listing it would offer a table that cannot be opened.
        if (!insideFolder(f))
            continue;
        QString name = f.fileName();
        // Only the last point changes: "sales.2020.csv" becomes "sales.2020#csv", and fileOf()
        // turns the last "#" back. The point is sure to be there, since the suffix was matched
        // above.
        name[name.lastIndexOf(u'.')] = u'#';
        out.emplace_back(name, QStringLiteral("TABLE"));
    }
    return out;
}

// Turns "orders#csv" into the path of orders.csv; "orders.csv" is taken as it stands. A file that
// does not exist still gets a path, and it is left to the caller's open to fail.
QString TextDriver::fileOf(const QString &table) const
{
    QString file = table;
    const int hash = int(file.lastIndexOf(u'#'));
    if (hash >= 0)
        file[hash] = u'.';
    // Only files directly in the folder: a name cannot reach elsewhere, nor can a link.
    if (file.contains(u'/') || file == QLatin1String("..") || file == QLatin1String("."))
        noSuchTable(table);
    const QString path = QDir(m_folder).filePath(file);
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone, so isSymLink() is asked too; a
    // link that leads nowhere is then refused by insideFolder().
    if ((info.exists() || info.isSymLink()) && !insideFolder(info))
        noSuchTable(table);
    return path;
}

TextFormat TextDriver::formatOf(const QString &table) const
{
    QFile ini(QDir(m_folder).filePath(QStringLiteral("Schema.ini")));
    QString text;
    // A folder without a readable Schema.ini is no error: the text stays empty and the defaults
    // apply.
    if (ini.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(ini.readAll());
    // Taken from the path because sections carry the real file name, "orders.csv", and not the
    // table name "orders#csv".
    const QString fileName = QFileInfo(fileOf(table)).fileName();
    TextFormat format = parseSchemaIni(text, fileName, m_defaults);
    // Widths are checked for this kind alone, since here they cut and pad the records; in a
    // delimited file a width gives no more than a text column's size.
    if (format.kind == TextFormat::FixedLength) {
        qsizetype record = 0;
        for (const auto &c : format.columns) {
            record += c.width;
            if (c.width > kMaxColumnWidth || record > kMaxRecordWidth)
                throw ProviderError(
                    err::ProviderGeneric,
                    QStringLiteral("Schema.ini gives the fixed-length columns of \"%1\" widths "
                                   "that no file can have (a column may be %2 characters "
                                   "wide, a record %3).")
                        .arg(fileName)
                        .arg(kMaxColumnWidth)
                        .arg(kMaxRecordWidth),
                    kTextSource, QStringLiteral("HY000"), 0);
        }
    }
    return format;
}

const QStringList &knownCharacterSets()
{
    // What decode and encode tell apart; "ANSI" is Windows-1252 and "OEM" code page 850.
    static const QStringList names{QStringLiteral("ANSI"), QStringLiteral("OEM"), QStringLiteral("Unicode"),
                                   QStringLiteral("UTF-8"), QStringLiteral("65001")};
    return names;
}

// An empty name is accepted because decode() and encode() have a rule of their own for it. Unknown
// names are not refused there but handled as windows-1252, so a caller who wants to reject one has
// to ask here.
bool isKnownCharacterSet(const QString &name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || knownCharacterSets().contains(n, Qt::CaseInsensitive);
}

QString TextDriver::decode(const QByteArray &bytes, const TextFormat &format) const
{
    // The tests below depend on their order. The two bytes FF FE, the UTF-16 little-endian byte
    // order mark, outweigh any character set named, so a file marked that way is read as UTF-16
    // even where Schema.ini says ANSI.
    const QString cs = format.characterSet.trimmed().toUpper();
    if (cs == QLatin1String("UNICODE") || bytes.startsWith("\xff\xfe"))
        return QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless |
                                                           QStringDecoder::Flag::ConvertInitialBom)(bytes)
            .data.mid(0);
    if (cs == QLatin1String("UTF-8") || cs == QLatin1String("65001"))
        return QString::fromUtf8(bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes);
    if (cs == QLatin1String("OEM")) {
        // A codec asked for by name can be missing from the Qt in use; the text then goes on to
        // windows-1252 below.
        QStringDecoder oem("IBM850");
        if (oem.isValid())
            return oem(bytes);
    }
    if (cs.isEmpty()) {
        // No character set named: UTF-8 when the bytes are UTF-8, as most files are today.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // One invalid sequence is enough to send the whole text on to windows-1252: a lone byte
        // E9, an "é" in that code page, is not valid UTF-8 before a plain letter.
        const QString text = utf8(bytes.startsWith("\xef\xbb\xbf") ? bytes.mid(3) : bytes);
        if (!utf8.hasError())
            return text;
    }
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid())
        return ansi(bytes);
    // Latin-1 needs no codec and differs from windows-1252 only in the bytes 80 to 9F.
    return QString::fromLatin1(bytes);
}

QByteArray TextDriver::encode(const QString &text, const TextFormat &format) const
{
    const QString cs = format.characterSet.trimmed().toUpper();
    // No byte order mark is written, as the text is added to the end of a file and not to its
    // start.
    if (cs == QLatin1String("UNICODE"))
        return QStringEncoder(QStringEncoder::Utf16LE)(text);
    if (cs.isEmpty() || cs == QLatin1String("UTF-8") || cs == QLatin1String("65001"))
        return text.toUtf8();
    // An unknown character set is written as windows-1252, which is also how decode() reads it.
    QStringEncoder ansi(cs == QLatin1String("OEM") ? "IBM850" : "windows-1252");
    if (ansi.isValid())
        return ansi(text);
    return text.toLatin1();
}

// Splits a whole text into records of untyped fields, the header line included; callers skip that
// one themselves. Blank lines give no record. Delimited records may differ in their number of
// fields, while fixed-length ones have one for each column of the format.
std::vector<QStringList> TextDriver::records(const QString &text, const TextFormat &format) const
{
    std::vector<QStringList> out;
    if (format.kind == TextFormat::FixedLength) {
        for (QString line : text.split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            QStringList fields;
            qsizetype at = 0;
            for (const auto &c : format.columns) {
                // Cut to the line's length, so a line may be shorter than the widths add up to.
                // With widths 5 and 10, "AB   12" gives "AB" and "12"; a column that starts past
                // the end gives an empty field.
                const qsizetype width = std::clamp<qsizetype>(c.width, 0, line.size());
                fields << (at < line.size() ? line.mid(at, width).trimmed() : QString());
                at = std::min(at + width, line.size());
            }
            out.push_back(fields);
        }
        return out;
    }
    // Delimited: quotes may hold delimiters, line breaks and doubled quotes.
    QStringList fields;
    QString field;
    // `any` tells that the current record has begun even though its field may still be empty. It
    // sets a line holding just "" or a delimiter, which is a record, apart from a blank line,
    // which is not.
    bool quoted = false, any = false;
    const QChar d = format.delimiter;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Two quotes inside a quoted field stand for one, and the second is stepped over:
                // "a ""b""" reads as a "b".
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only where nothing but blanks came before it, and those
        // blanks are dropped. Further in it is an ordinary character, so 5" pipe keeps its quote.
        if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear();
            quoted = any = true;
        } else if (c == d) {
            fields << field;
            field.clear();
            // Marks that another field follows: "a," gives two fields, the second of them empty.
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            // "\r\n" is one line end; a lone "\r" or "\n" ends a record as well.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            if (any || !field.isEmpty()) {
                fields << field;
                out.push_back(fields);
            }
            fields.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last record may lack its line break, and a quoted field that is never closed ends with
    // the text.
    if (any || !field.isEmpty()) {
        fields << field;
        out.push_back(fields);
    }
    return out;
}

// Columns named in Schema.ini fix the count; without them the widest record does. A name comes
// from Schema.ini, then the header line, then the position; a type comes from Schema.ini or else
// from the data.
std::vector<ColumnInfo> TextDriver::columnsOf(const TextFormat &format,
                                              const std::vector<QStringList> &recs) const
{
    std::vector<ColumnInfo> out;
    const int first = format.header ? 1 : 0;
    int count = int(format.columns.size());
    if (count == 0)
        for (const QStringList &r : recs)
            count = std::max<int>(count, int(r.size()));
    for (int i = 0; i < count; ++i) {
        QString name, type;
        int width = 0;
        if (i < int(format.columns.size())) {
            name = format.columns[size_t(i)].name;
            type = format.columns[size_t(i)].type;
            width = format.columns[size_t(i)].width;
        }
        if (name.isEmpty() && format.header && !recs.empty())
            name = recs[0].value(i).trimmed();
        // Numbered from 1 by position: a third column without a name is F3.
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(i + 1);
        if (type.isEmpty())
            type = guessType(recs, i, first);
        ColumnInfo c = typeOfName(type, width);
        c.name = name;
        c.declaredType = type;
        out.push_back(c);
    }
    return out;
}

std::vector<ColumnInfo> TextDriver::fileColumns(const QString &table)
{
    // An empty result means no listed table matched; the name as given is then tried as a file.
    const QString name = findTable(table);
    QFile file(fileOf(name.isEmpty() ? table : name));
    if (!file.open(QIODevice::ReadOnly))
        throw ProviderError(err::ProviderNoSuchTable,
                            QStringLiteral("The text file \"%1\" cannot be read.").arg(file.fileName()),
                            kTextSource, QStringLiteral("42S02"), 0);
    const TextFormat format = formatOf(table);
    // The column names and types come from the first rows; the rest of a big file is not read here.
    const QByteArray head = file.read(256 * 1024);
    QString text = decode(head, format);
    if (!file.atEnd()) {
        // The part read may end in the middle of a line, and half a row could mislead the type
        // guess, so the text is cut after its last line break. If there is none to cut at, it
        // stays whole.
        const int cut = int(text.lastIndexOf(u'\n'));
        if (cut > 0)
            text.truncate(cut + 1);
    }
    std::vector<ColumnInfo> out = columnsOf(format, records(text, format));
    for (ColumnInfo &c : out)
        c.baseTable = name;
    return out;
}

// Always raises; the layout is read again just to choose the wording.
void TextDriver::noColumns(const QString &table)
{
    // Without columns named in Schema.ini, a file gives none only when it holds no line at all.
    const QString file = QFileInfo(fileOf(table)).fileName();
    const QString reason =
        formatOf(table).header
            ? QStringLiteral("The text file \"%1\" is empty: it has no header line to name "
                             "its columns.")
            : QStringLiteral("The text file \"%1\" is empty: it has no line to read "
                             "columns from.");
    throw ProviderError(err::ProviderGeneric, reason.arg(file), kTextSource, QStringLiteral("HY000"), 0);
}

std::vector<std::vector<Variant>> TextDriver::rows(const QString &table)
{
    QFile file(fileOf(table));
    if (!file.open(QIODevice::ReadOnly))
        throw ProviderError(err::ProviderNoSuchTable,
                            QStringLiteral("The text file \"%1\" cannot be read.").arg(file.fileName()),
                            kTextSource, QStringLiteral("42S02"), 0);
    const TextFormat format = formatOf(table);
    const std::vector<QStringList> recs = records(decode(file.readAll(), format), format);
    // Types come from the start of the file, so a later field may not fit: if the rows looked at
    // hold whole numbers, an "n/a" further down is returned as Null.
    const std::vector<ColumnInfo> cols = fileColumns(table);
    std::vector<std::vector<Variant>> out;
    for (size_t r = format.header ? 1 : 0; r < recs.size(); ++r) {
        std::vector<Variant> row;
        row.reserve(cols.size());
        // The columns set the length of a row: fields beyond them are dropped, and missing ones
        // read as empty and become Null.
        for (size_t i = 0; i < cols.size(); ++i)
            row.push_back(fieldValue(recs[r].value(qsizetype(i)), cols[i], format.decimalSymbol));
        out.push_back(std::move(row));
    }
    return out;
}

// Adds one row at the end of the file. `values` must have an entry for each name, in the same
// order; a column that is not named gets an empty field, which reads back as Null.
void TextDriver::appendRow(const QString &table, const QStringList &names, const std::vector<Variant> &values)
{
    const std::vector<ColumnInfo> cols = fileColumns(table);
    const TextFormat format = formatOf(table);
    std::vector<QString> fields(cols.size());
    for (int n = 0; n < names.size(); ++n) {
        auto it = std::find_if(cols.begin(), cols.end(), [&](const ColumnInfo &c) {
            return c.name.compare(names[n], Qt::CaseInsensitive) == 0;
        });
        if (it == cols.end())
            throw ProviderError(
                err::ProviderNoSuchColumn,
                QStringLiteral("The column \"%1\" does not exist in \"%2\".").arg(names[n], table),
                kTextSource, QStringLiteral("42S22"), 0);
        const Variant &v = values.at(size_t(n));
        QString text;
        if (!v.isNull() && v.vt() != vbEmpty) {
            // Written in ISO form, which fieldValue() tries first when it reads the date back.
            if (v.vt() == vbDate)
                text = provider::isoDateText(v, adDBTimeStamp);
            else
                text = provider::textOfValue(v);
            // The reverse of what fieldValue() does, for number values alone, so a text "1.5"
            // keeps its point. With a comma as the symbol 1234.5 is written 1234,5, and in a
            // comma-separated file the quoting below then keeps it in one field.
            if (format.decimalSymbol != u'.' &&
                (v.vt() == vbDouble || v.vt() == vbSingle || v.vt() == vbCurrency || v.vt() == vbDecimal))
                text.replace(u'.', format.decimalSymbol);
        }
        fields[size_t(it - cols.begin())] = text;
    }
    QString line;
    for (size_t i = 0; i < fields.size(); ++i) {
        QString f = fields[i];
        if (format.kind == TextFormat::FixedLength) {
            // A column without a declared width takes just the room its value needs.
            const int width = i < format.columns.size() ? format.columns[i].width : int(f.size());
            // Refused and not cut short, since extra characters would push the later columns out
            // of place.
            if (f.size() > width)
                throw ProviderError(
                    err::ProviderIntegrity,
                    QStringLiteral("The value of \"%1\" is wider than its column.").arg(cols[i].name),
                    kTextSource, QStringLiteral("22001"), 0);
            line += f.leftJustified(width, u' ');
            continue;
        }
        if (i)
            line += format.delimiter;
        // Quoted when the text could otherwise be read as more than one field or row.
        if (f.contains(format.delimiter) || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r') ||
            (cols[i].type == adVarWChar && !f.isEmpty() && format.kind == TextFormat::CsvDelimited)) {
            // Quotes are doubled before the outer pair is added, or that pair would be doubled
            // too: 5" pipe becomes "5"" pipe".
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = u'"' + f + u'"';
        }
        line += f;
    }
    // The file is opened for writing once the line is complete, so an unknown column or a value
    // that is too wide leaves it untouched.
    QFile file(fileOf(table));
    // ReadWrite keeps the content and lets the last byte be read through the same handle that
    // writes the row.
    if (!file.open(QIODevice::ReadWrite))
        throw ProviderError(err::ProviderReadOnly,
                            QStringLiteral("The text file \"%1\" cannot be written.").arg(file.fileName()),
                            kTextSource, QStringLiteral("HY000"), 0);
    // A last line without its line break would join the new row.
    bool needsBreak = false;
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        needsBreak = file.read(1) != "\n";
    }
    file.seek(file.size());
    // The missing break goes out in the same write as the row, and both pass through encode() so
    // that they are in the file's character set.
    const QString text = (needsBreak ? QStringLiteral("\r\n") : QString()) + line + QStringLiteral("\r\n");
    if (file.write(encode(text, format)) < 0)
        throw ProviderError(err::ProviderGeneric,
                            QStringLiteral("The text file \"%1\" cannot be written.").arg(file.fileName()),
                            kTextSource, QStringLiteral("HY000"), 0);
}

ProviderFacts TextDriver::providerFacts()
{
    ProviderFacts f;
    f.dbmsName = QStringLiteral("MS Jet");
    f.friendlyName = QStringLiteral("Folders of text files");
    // The absolute folder path that open() stored.
    f.dataSourceName = m_folder;
    return f;
}

} // namespace ado
