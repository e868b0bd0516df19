#include "TableDesign.h"

#include "ComError.h"
#include "Conversions.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

#include <set>

namespace TableDesign {

namespace {

QString stripParens(QString name)
{
    if (name.endsWith(QLatin1String("()")))
        name.chop(2);
    return name;
}

// A provider's type name as the list gives it.
QString typeDesignListedName(const QString &typeName)
{
    QString name = stripParens(typeName);
    if (name == QLatin1String("AutoIncrement"))
        name = QStringLiteral("AutoInc");
    return name;
}

// A type that numbers its column whenever it is chosen. Some providers (MariaDB's) mark every type that
// can be made to number itself, their INTEGER and DECIMAL among them: such a type is a plain one unless
// its name says it numbers (AutoIncrement, serial, identity, counter).
bool typeDesignNumbersItself(const ProviderType &t)
{
    static const QRegularExpression numbering(QStringLiteral("auto|serial|identity|counter"),
                                              QRegularExpression::CaseInsensitiveOption);
    return t.autoUnique && numbering.match(t.name).hasMatch();
}

// A label of the form "ad" and a capital letter: an ADO data type's name, which stands for another
// system's type.
bool typeDesignIsAdoName(const QString &label)
{
    static const QRegularExpression adoName(QStringLiteral("^ad[A-Z]"));
    return adoName.match(label).hasMatch();
}

// Between the Type column's names in its list; no type name holds it.
constexpr char kTypeListSeparator = '|';

const std::vector<std::pair<const char *, int32_t>> &adoTypeNames()
{
    static const std::vector<std::pair<const char *, int32_t>> names = {
        {"adBigInt", 20},
        {"adBinary", 128},
        {"adBoolean", 11},
        {"adBSTR", 8},
        {"adChapter", 136},
        {"adChar", 129},
        {"adCurrency", 6},
        {"adDate", 7},
        {"adDBDate", 133},
        {"adDBFileTime", 137},
        {"adDBTime", 134},
        {"adDBTimeStamp", 135},
        {"adDecimal", 14},
        {"adDouble", 5},
        {"adEmpty", 0},
        {"adError", 10},
        {"adFileTime", 64},
        {"adGUID", 72},
        {"adIDispatch", 9},
        {"adInteger", 3},
        {"adIUnknown", 13},
        {"adLongVarBinary", 205},
        {"adLongVarChar", 201},
        {"adLongVarWChar", 203},
        {"adNumeric", 131},
        {"adPropVariant", 138},
        {"adSingle", 4},
        {"adSmallInt", 2},
        {"adTinyInt", 16},
        {"adUnsignedBigInt", 21},
        {"adUnsignedInt", 19},
        {"adUnsignedSmallInt", 18},
        {"adUnsignedTinyInt", 17},
        {"adUserDefined", 132},
        {"adVarBinary", 204},
        {"adVarChar", 200},
        {"adVariant", 12},
        {"adVarNumeric", 139},
        {"adVarWChar", 202},
        {"adWChar", 130},
    };
    return names;
}

bool isWholeNumber(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return true;
    bool ok = false;
    const QString text = CStr(v).trimmed();
    const qlonglong n = text.toLongLong(&ok);
    return ok && n >= 0 && n <= 0x7fffffff;
}

} // namespace

Variant markerValue(KeyMarker marker)
{
    switch (marker) {
    case KeyMarker::Unique:
        return true;
    case KeyMarker::Primary:
        return int32_t(1);
    default:
        return false;
    }
}

KeyMarker markerOf(const Variant &v)
{
    if (v.isNull() || v.isEmpty())
        return KeyMarker::None;
    if (v.vt() == vbBoolean)
        return v.boolValue() ? KeyMarker::Unique : KeyMarker::None;
    if (v.isNumericType())
        return CLng(v) == 1 ? KeyMarker::Primary : CLng(v) == 0 ? KeyMarker::None : KeyMarker::Unique;
    return CBool(v) ? KeyMarker::Unique : KeyMarker::None;
}

QString OptionLiteral(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// ---- TypeCatalog ----

void TypeCatalog::Build(const QString &driverName, const QString &quoteChar, const QString &suffix,
                        const std::vector<ProviderType> &providerTypes, const ado::DialectFacts &dialect)
{
    driver = driverName;
    quote = quoteChar;
    quoteSuffix = suffix;
    types = providerTypes;
    facts = dialect;
    textType = facts.textType;
    dateType = facts.dateType;
    memoType = facts.memoType;
    typeParams.clear();
    m_engineNames.clear();
    labels.clear();
    offered.clear();
    std::vector<std::pair<QString, int32_t>> engine;
    for (const ProviderType &t : providerTypes) {
        const QString name = typeDesignListedName(t.name);
        const int32_t code = typeDesignNumbersItself(t) ? 0 : t.dataType;
        // An approximate number takes no size here: its digits are binary, and a size written for it
        // makes another type of it (MariaDB's FLOAT(p)) or is refused (its DOUBLE(p)).
        const QString params = t.createParams.isNull() || t.dataType == 4 || t.dataType == 5
                                   ? QString()
                                   : CStr(t.createParams).trimmed();
        const int count = params.isEmpty() ? 0 : int(params.split(QLatin1Char(',')).size());
        if (count > 0) {
            auto found = typeParams.find(name);
            if (found != typeParams.end()) {
                found->second = std::max(found->second, count);
                continue;
            }
            typeParams[name] = count;
        }
        engine.emplace_back(name, code);
        m_engineNames.insert(name);
    }
    // A generic label that is also the engine's name of a type stands for that type, where the type takes
    // the parameters the label does: "INTEGER" typed on SQLite is SQLite's INTEGER, not the 16-bit
    // Integer. "Text" keeps its meaning, a text of the length given, beside an engine's "text" that takes
    // no length (PostgreSQL's, SQLite's).
    std::map<QString, QString> folded;
    for (const QString &name : m_engineNames)
        folded.emplace(name.toCaseFolded(), name);
    const auto paramsOf = [&](const QString &name) {
        const auto found = typeParams.find(name);
        return found == typeParams.end() ? 0 : found->second;
    };
    const std::vector<std::pair<QString, int32_t>> generic = {
        {QStringLiteral("Text"), textType}, {QStringLiteral("Memo"), memoType},
        {QStringLiteral("Boolean"), 11},    {QStringLiteral("Byte"), 17},
        {QStringLiteral("Integer"), 2},     {QStringLiteral("Long"), 3},
        {QStringLiteral("Single"), 4},      {QStringLiteral("Double"), 5},
        {QStringLiteral("Currency"), 6},    {QStringLiteral("Date"), dateType},
        {QStringLiteral("AutoNumber"), 0}};
    labels = engine;
    std::vector<std::pair<QString, int32_t>> genericLeft;
    m_standsFor.clear();
    m_twinned.clear();
    for (const auto &g : generic) {
        const auto twin = folded.find(g.first.toCaseFolded());
        // (The engine's integers that take an optional display width, MySQL's, still stand for theirs.)
        if (twin == folded.end() || (g.first == QLatin1String("Text") && paramsOf(twin->second) == 0))
            genericLeft.push_back(g);
        else
            m_standsFor.push_back(g);
        if (twin != folded.end())
            m_twinned.insert(g.first);
    }
    labels.insert(labels.end(), genericLeft.begin(), genericLeft.end());
    for (const auto &[name, code] : adoTypeNames())
        labels.emplace_back(QString::fromLatin1(name), code);

    // A typed text completes to the first name it begins: the few generic labels come first, so that
    // "Long" is not taken for MariaDB's LONG VARBINARY; the engine's names follow alphabetically, which
    // reads best in a long list and puts a name that begins another before it ("INT" before "INTEGER").
    std::vector<std::pair<QString, int32_t>> own;
    std::set<QString> listed;
    for (const auto &e : engine)
        if (!e.first.contains(QLatin1Char(kTypeListSeparator)) &&
            listed.insert(e.first.toCaseFolded()).second)
            own.push_back(e);
    std::stable_sort(own.begin(), own.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    offered = genericLeft;
    offered.insert(offered.end(), own.begin(), own.end());
}

QString TypeCatalog::optionFormat() const
{
    QString items;
    for (const auto &[label, code] : offered)
        items += QLatin1Char(kTypeListSeparator) + label;
    if (items.isEmpty())
        items = QLatin1Char(kTypeListSeparator);
    return QStringLiteral("Options(") + OptionLiteral(items) + QLatin1Char(')');
}

bool TypeCatalog::isEngineLabel(const QString &label) const
{
    return m_engineNames.count(label) > 0;
}

std::optional<std::pair<QString, int32_t>> TypeCatalog::resolve(const QString &typed) const
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const auto &l : labels)
        if (l.first == t)
            return l;
    // The provider's type as a stored design or an older list names it.
    if (t.startsWith(QLatin1Char('_')) && isEngineLabel(t.mid(1)))
        return resolve(t.mid(1));
    // In any other case: "integer" on SQLite is its INTEGER, and so is "Integer", whose generic label
    // SQLite's name stands for.
    const QString bare = t.startsWith(QLatin1Char('_')) ? t.mid(1) : t;
    for (const auto &l : labels)
        if (l.first.compare(t, Qt::CaseInsensitive) == 0)
            return l;
    for (const auto &l : labels)
        if (isEngineLabel(l.first) && l.first.compare(bare, Qt::CaseInsensitive) == 0)
            return l;
    // The engine's other name of one of its types ("int4" on PostgreSQL): the type under its listed name.
    const QString spaced = bare.simplified();
    for (const auto &[alias, name] : facts.typeAliases)
        if (spaced.compare(alias, Qt::CaseInsensitive) == 0 && isEngineLabel(name))
            return resolve(name);
    return std::nullopt;
}

std::pair<QString, int32_t> TypeCatalog::canonical(int32_t code, const QString &label) const
{
    const auto found = resolve(label);
    if (!found || found->first == label)
        return {label, code};
    return *found;
}

int TypeCatalog::TypeParamCount(int32_t givenCode, const QString &givenLabel) const
{
    const auto [label, code] = canonical(givenCode, givenLabel);
    if (label.startsWith(QLatin1Char('_')) || isEngineLabel(label)) {
        const auto found = typeParams.find(label.startsWith(QLatin1Char('_')) ? label.mid(1) : label);
        return found == typeParams.end() ? 0 : found->second;
    }
    // Another system's type (an "ad" name) takes the parameters of the type it is made as, so an exact
    // number keeps its precision and scale.
    if (typeDesignIsAdoName(label))
        if (const auto best = bestMatchName(code, true); best && typeParams.count(*best))
            return typeParams.at(*best);
    return (code == 129 || code == 130 || code == 200 || code == 202) ? 1 : 0;
}

TypeCatalog::SizeKind TypeCatalog::SizeKindOf(int32_t code, const QString &label) const
{
    const int params = TypeParamCount(code, label);
    if (params >= 2)
        return SizeKind::Precision;
    if (params == 0)
        return SizeKind::None;
    switch (canonical(code, label).second) {
    case 7:
    case 64:
    case 133:
    case 134:
    case 135:
    case 137:
        return SizeKind::Fraction;
    case 0:
    case 2:
    case 3:
    case 11:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return SizeKind::Width;
    default:
        return SizeKind::Length;
    }
}

QString TypeCatalog::SizeRefusal(int32_t code, const QString &label, const QString &size) const
{
    const QString text = size.trimmed();
    bool whole = false;
    const qlonglong n = text.toLongLong(&whole);
    // A type still to be chosen, or one this database does not know, is refused in its own cell.
    const auto known = resolve(label);
    if (text.isEmpty() || !whole || !known)
        return QString();
    switch (SizeKindOf(code, label)) {
    case SizeKind::None:
        return QStringLiteral("\"%1\" takes no size. Leave Size empty, or choose a type that takes one.")
            .arg(known->first);
    case SizeKind::Fraction:
        if (n < 0 || n > 6)
            return QStringLiteral("The size of \"%1\" is the number of digits of a second's fraction it "
                                  "keeps: 0 to 6, or empty for none.")
                .arg(known->first);
        break;
    default:
        break;
    }
    return QString();
}

QString TypeCatalog::ScaleRefusal(int32_t code, const QString &label, const QString &scale) const
{
    const QString text = scale.trimmed();
    bool whole = false;
    text.toLongLong(&whole);
    const auto known = resolve(label);
    if (text.isEmpty() || !whole || !known || TypeParamCount(code, label) >= 2)
        return QString();
    return QStringLiteral("\"%1\" takes no scale. Leave Scale empty, or choose a type that takes one.")
        .arg(known->first);
}

int32_t TypeCatalog::GenericType(int32_t code) const
{
    switch (code) {
    case 7:
    case 133:
    case 134:
    case 135:
    case 137:
        return dateType;
    case 129:
    case 130:
    case 200:
        return textType;
    default:
        return code;
    }
}

QString TypeCatalog::labelOf(int32_t code) const
{
    if (code == 0)
        for (const auto &[label, c] : labels)
            if (label == QLatin1String("AutoNumber"))
                return label;
    // A generic label first: the columns rowset tells a code, not which of the engine's names of that
    // code a column was made as (MariaDB's FLOAT and DOUBLE share one), and a restated generic type keeps
    // the column's width. Where the engine's name of the same spelling stands for the generic label,
    // that name, if it is of the code.
    // A generic label beside an engine's type of the same spelling ("Text" beside SQLite's TEXT) gives way
    // to the engine's own name of the code.
    for (const auto &[label, c] : labels)
        if (c == code && !isEngineLabel(label) && !typeDesignIsAdoName(label) && !m_twinned.count(label))
            return label;
    for (const auto &[generic, c] : m_standsFor)
        if (c == code)
            if (const auto twin = resolve(generic); twin && twin->second == code)
                return twin->first;
    // Else the engine's own name, its usual type of the kind before the others.
    for (const bool best : {true, false})
        for (const ProviderType &t : types)
            if (!typeDesignNumbersItself(t) && t.dataType == code && (t.bestMatch || !best) &&
                isEngineLabel(typeDesignListedName(t.name)))
                return typeDesignListedName(t.name);
    for (const auto &[label, c] : labels)
        if (c == code)
            return label;
    return QString();
}

DesignRow TypeCatalog::Proposal(int32_t code, int32_t definedSize, int precision, int scale, bool isLong,
                                bool key) const
{
    DesignRow row;
    // A Long that holds more digits than 32 bits take (SQLite's INTEGER) is a big integer elsewhere;
    // a fixed-width text is read without its padding (MariaDB's ENUM, its CHAR), so a varying text
    // keeps it as it was read.
    if (code == 3 && precision > 10)
        code = 20;
    else if (code == 129)
        code = 200;
    else if (code == 130)
        code = 202;
    const bool sizedText = code == 129 || code == 130 || code == 200 || code == 202;
    const bool longText = code == 201 || code == 203 || code == 8 || (sizedText && isLong);
    const auto proposed = [&](int32_t c) {
        row.typeCode = c;
        row.typeLabel = labelOf(c);
        if (typeDesignIsAdoName(row.typeLabel)) {
            row.typeCode = GenericType(c);
            row.typeLabel = labelOf(row.typeCode);
        }
        bool named = false;
        goPastAndClear("a type the statements cannot name is not proposed; the next candidate is", [&] {
            const QString made = SqlTypeName(row);
            // A kind this engine names no type of (MariaDB's TINYINT on PostgreSQL) shows as the type
            // the engine makes of it, by the engine's own name: an ADO code name is no type a person
            // can read or pick.
            if (typeDesignIsAdoName(row.typeLabel)) {
                const auto own = resolve(made);
                if (!own || !isEngineLabel(own->first))
                    return;
                std::tie(row.typeLabel, row.typeCode) = *own;
            }
            named = !row.typeLabel.isEmpty();
        });
        return named;
    };
    // The longest text the engine's sized text takes, where its type list tells it: the type the row's
    // label makes (a generic label's too).
    const auto textLimit = [&](const QString &label) -> int64_t {
        QString made = label;
        goPastAndClear("a type the statements cannot name has no known limit", [&] {
            DesignRow named = row;
            named.typeLabel = label;
            made = SqlTypeName(named);
        });
        for (const ProviderType &t : types)
            if (typeDesignListedName(t.name).compare(made, Qt::CaseInsensitive) == 0 && t.columnSize > 0)
                return t.columnSize;
        return 0;
    };
    // The most digits the engine's exact number of this name takes, where its type list tells them.
    const auto exactNumberLimit = textLimit;
    // A key's text where the engine's keys take no long text: its sized text as long as a key's text may
    // be (a longer value is refused by the engine when it is copied, never cut). The type list's limit of
    // the sized text is not asked: it is the width the driver reports, not what a key takes.
    const int keyLength = key ? facts.keyTextLength : 0;
    const auto asKeyText = [&] {
        for (const int32_t c : {code == 129 || code == 200 || code == 201 ? 200 : 202, 202, 200, textType})
            if (proposed(c) && TypeParamCount(row.typeCode, row.typeLabel) == 1) {
                row.size = int32_t(sizedText && definedSize > 0 && definedSize < keyLength ? definedSize
                                                                                           : keyLength);
                return true;
            }
        return false;
    };
    if (keyLength > 0 && (sizedText || longText) &&
        (longText || definedSize <= 0 || definedSize > keyLength) && asKeyText())
        return row;
    if (sizedText && !longText && definedSize > 0 && proposed(code) &&
        TypeParamCount(row.typeCode, row.typeLabel) == 1) {
        const int64_t limit = textLimit(row.typeLabel);
        if (limit <= 0 || definedSize <= limit || (keyLength > 0 && definedSize <= keyLength)) {
            row.size = definedSize;
            return row;
        }
    }
    // The engine's long text, by the kind of the source's text, then the engine's generic memo; one that
    // would still want a size is no long text. A key's text is sized where the engine wants it (above).
    const auto asLongText = [&] {
        if (keyLength > 0 && asKeyText())
            return row;
        for (const int32_t c : {code == 201 || code == 129 || code == 200 ? 201 : 203, 203, 201, memoType})
            if (proposed(c) && TypeParamCount(row.typeCode, row.typeLabel) == 0)
                return row;
        DesignRow memo;
        memo.typeCode = memoType;
        memo.typeLabel = QStringLiteral("Memo");
        return memo;
    };
    if (sizedText || longText)
        return asLongText();
    // Bytes the engine has no type of the same width for (MariaDB's BIT) go to its long binary: as text
    // they would arrive as an escaped dump of themselves.
    const bool binary = code == 128 || code == 204 || code == 205;
    if (!proposed(code) && !(binary && (proposed(205) || proposed(204))))
        // A kind the engine has no type of (a GUID on MariaDB) arrives as its text.
        return asLongText();
    // An exact number of more digits than the engine's numbers keep (or a whole number past 64 bits) goes
    // into the engine's type that keeps its text, where it has one: a number column would round it.
    if ((code == 131 || code == 14 || code == 139 || code == 21) && facts.numberDigits > 0 &&
        precision > facts.numberDigits && !facts.exactTextType.isEmpty())
        if (const auto own = resolve(facts.exactTextType);
            own && TypeParamCount(own->second, own->first) >= 2) {
            std::tie(row.typeLabel, row.typeCode) = *own;
            row.size = int32_t(precision);
            row.scale = int32_t(std::clamp(scale, 0, precision));
            return row;
        }
    const int params = TypeParamCount(row.typeCode, row.typeLabel);
    if ((code == 131 || code == 14 || code == 139) && precision > 0 && params >= 2) {
        if (scale <= precision) {
            row.size = int32_t(precision);
            row.scale = int32_t(scale);
        } else if (const int64_t widest = exactNumberLimit(row.typeLabel); widest > 28) {
            // A number without a declared precision (PostgreSQL's plain numeric) holds any: the widest
            // the engine makes, half of it for the fraction as far as the engine lets a fraction go. An
            // engine of no wider number keeps its type without parameters, its own widest.
            row.size = int32_t(widest);
            row.scale = int32_t(std::min<int64_t>(widest / 2, 30));
        }
    }
    // A time's fraction of a second: the most digits the engine keeps, where its type takes them (its
    // plain DATETIME and TIME would drop them).
    if ((code == 134 || code == 135) && params == 1)
        row.size = 6;
    return row;
}

TypedType SplitTypedType(const QString &text)
{
    static const QRegularExpression sized(
        QStringLiteral("^\\s*(.*?)\\s*\\(\\s*(\\d{1,9})\\s*(?:,\\s*(\\d{1,9})\\s*)?\\)\\s*$"));
    TypedType t;
    const auto m = sized.match(text);
    if (!m.hasMatch() || m.captured(1).isEmpty()) {
        t.name = text.trimmed();
        return t;
    }
    t.name = m.captured(1);
    t.sized = true;
    t.size = int32_t(m.captured(2).toInt());
    if (!m.captured(3).isEmpty())
        t.scale = int32_t(m.captured(3).toInt());
    return t;
}

std::optional<QString> TypeCatalog::bestMatchName(int32_t code, bool anotherSystems) const
{
    const uint16_t wanted = uint16_t(code);
    for (const ProviderType &t : types)
        if (t.bestMatch && uint16_t(t.dataType) == wanted && !t.autoUnique)
            return stripParens(t.name);
    // Another system's one-byte integer (MariaDB's TINYINT, its BOOLEAN among them) on an engine without
    // one: the small integer holds every value it can.
    if (anotherSystems && (wanted == 16 || wanted == 17))
        return bestMatchName(2);
    // Some engines (MariaDB) mark their plain big integer and decimal as able to number themselves: for
    // another system's big integer or exact number, with no other type of the kind, that one serves, as
    // long as its name does not make it a numbered one. (Their floating types stay with the plain names:
    // the first type listed of that kind may be a single-precision one.)
    if (!anotherSystems || (wanted != 20 && wanted != 131 && wanted != 14))
        return std::nullopt;
    for (const ProviderType &t : types)
        if (t.bestMatch && uint16_t(t.dataType) == wanted && t.autoUnique &&
            !t.name.contains(QLatin1String("auto"), Qt::CaseInsensitive) &&
            !t.name.contains(QLatin1String("serial"), Qt::CaseInsensitive) &&
            !t.name.contains(QLatin1String("identity"), Qt::CaseInsensitive))
            return stripParens(t.name);
    return std::nullopt;
}

QString TypeCatalog::SqlTypeName(const DesignRow &given) const
{
    DesignRow row = given;
    std::tie(row.typeLabel, row.typeCode) = canonical(given.typeCode, given.typeLabel);
    const QString &label = row.typeLabel;
    if (label.startsWith(QLatin1Char('_')))
        return label.mid(1);
    if (isEngineLabel(label))
        return label;
    if (typeDesignIsAdoName(label)) {
        if (const auto best = bestMatchName(row.typeCode, true))
            return *best;
        const int32_t g = GenericType(row.typeCode);
        if (g != row.typeCode)
            if (const auto best = bestMatchName(g))
                return *best;
        if (g == textType)
            return QStringLiteral("VARCHAR");
        if (g == dateType)
            return QStringLiteral("DATE");
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("Provider can't translate ADO type ") + label);
    }
    // A numbered column has no best match of its own: each engine names it its way, and an engine
    // without a known way gets no made-up type name.
    if (row.typeCode != 0 || label != QLatin1String("AutoNumber")) {
        if (auto best = bestMatchName(row.typeCode)) {
            for (const auto &[name, spelling] : facts.typeSpellings)
                if (*best == name)
                    return spelling;
            return *best;
        }
    }
    static const std::map<QString, QString> fixed = {
        {QStringLiteral("Text"), QStringLiteral("VARCHAR")},
        {QStringLiteral("Integer"), QStringLiteral("SMALLINT")},
        {QStringLiteral("Long"), QStringLiteral("INT")},
        {QStringLiteral("Single"), QStringLiteral("REAL")},
        {QStringLiteral("Double"), QStringLiteral("DOUBLE PRECISION")},
    };
    QString name = fixed.count(label) ? fixed.at(label) : label;
    for (const auto &[generic, own] : facts.typeNames)
        if (generic == label)
            name = own;
    if (name == QLatin1String("AutoNumber"))
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("Provider can't translate ADO type ") + label);
    return name;
}

QString TypeCatalog::ColumnTypeText(const DesignRow &row) const
{
    QString text = SqlTypeName(row);
    if (!row.size.isNull() && !row.size.isEmpty()) {
        text += QLatin1Char('(') + CStr(row.size);
        if (!row.scale.isNull() && !row.scale.isEmpty())
            text += QLatin1Char(',') + CStr(row.scale);
        text += QLatin1Char(')');
    }
    return text;
}

QString TypeCatalog::QuoteName(const QString &name) const
{
    return statements().quote(name);
}

adox::AlterStatements TypeCatalog::statements() const
{
    return adox::AlterStatements(facts, quote, quoteSuffix);
}

QString TypeCatalog::ObjectName(const QString &prefix, const QString &table, const QString &column) const
{
    const QString whole = prefix + table + QLatin1Char('_') + column;
    if (maxNameLength <= 0 || whole.toUtf8().size() <= maxNameLength)
        return whole;
    const QString print =
        QLatin1Char('_') +
        QString::fromLatin1(
            QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    // Whole characters only (a surrogate pair is one), as many as leave room for the fingerprint.
    QString kept;
    int bytes = int(print.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const qsizetype n = whole[i].isHighSurrogate() && i + 1 < whole.size() ? 2 : 1;
        const int size = int(whole.mid(i, n).toUtf8().size());
        if (bytes + size > maxNameLength)
            break;
        kept += whole.mid(i, n);
        bytes += size;
        i += n - 1;
    }
    return kept + print;
}

// ---- the Type column's Change ----

void SizeMemory::TypeChanged(int row, int paramCount, Variant &size, Variant &scale, bool lengthKind)
{
    if (row != m_row) {
        m_row = row;
        m_size = int32_t(20);
        m_scale = int32_t(0);
        m_sizeIsLength.reset();
    }
    const bool empty = size.isNull() || size.isEmpty();
    if (paramCount >= 2) {
        if (scale.isNull() || scale.isEmpty())
            scale = m_scale;
        m_sizeIsLength = true;
        return;
    }
    m_scale = scale;
    scale = Variant::null();
    if (paramCount == 1 && lengthKind) {
        // A second's fraction or a display width is no length: the length kept aside comes back.
        if (empty || m_sizeIsLength == false)
            size = m_size;
        m_sizeIsLength = true;
        return;
    }
    if (paramCount == 1) {
        // Starts empty, the type's own default; a length the row had is kept aside.
        if (m_sizeIsLength != false) {
            if (!empty)
                m_size = size;
            size = Variant::null();
        }
        m_sizeIsLength = false;
        return;
    }
    if (m_sizeIsLength != false)
        m_size = size;
    size = Variant::null();
    m_sizeIsLength.reset();
}

// ---- checks ----

QString DesignFault(const std::vector<DesignRow> &rows, int *faultRow)
{
    std::set<QString> names;
    int primaries = 0;
    if (faultRow)
        *faultRow = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const DesignRow &row = rows[i];
        const QString place = QStringLiteral("Row %1").arg(i + 1);
        if (faultRow)
            *faultRow = int(i) + 1;
        if (row.name.trimmed().isEmpty())
            return place + QStringLiteral(": the column has no name.");
        if (!names.insert(row.name.toLower()).second)
            return place + QStringLiteral(": the column name \"%1\" is used twice.").arg(row.name);
        if (!isWholeNumber(row.size))
            return place + QStringLiteral(": the size of \"%1\" is not a whole number.").arg(row.name);
        if (!isWholeNumber(row.scale))
            return place + QStringLiteral(": the scale of \"%1\" is not a whole number.").arg(row.name);
        if (row.unique == KeyMarker::Primary)
            ++primaries;
        if (!row.foreign.isEmpty() && !ReadReference(row.foreign, nullptr, nullptr))
            return place + QStringLiteral(": the Foreign entry \"%1\" of \"%2\" names no column; write it as "
                                          "table.column.")
                               .arg(row.foreign, row.name);
    }
    if (faultRow)
        *faultRow = 0;
    if (primaries > 1)
        return QStringLiteral("Only one column can be marked Primary: a table has one primary key.");
    return QString();
}

bool ReadReference(const QString &foreign, QString *table, QString *column)
{
    QString t, c;
    if (const int split = int(foreign.indexOf(QChar(0))); split >= 0) {
        t = foreign.left(split);
        c = foreign.mid(split + 1);
    } else if (const int dot = int(foreign.lastIndexOf(QLatin1Char('.'))); dot >= 0) {
        // A table name may hold a dot itself: the column is what follows the last one.
        t = foreign.left(dot).trimmed();
        c = foreign.mid(dot + 1).trimmed();
    }
    if (t.isEmpty() || c.isEmpty())
        return false;
    if (table)
        *table = t;
    if (column)
        *column = c;
    return true;
}

// ---- statements ----

namespace {

QString typeTextOrEmpty(const TypeCatalog &types, const DesignRow &row, QString *refusal = nullptr)
{
    try {
        return types.ColumnTypeText(row);
    } catch (const ComError &e) {
        if (refusal)
            *refusal = e.description();
        else
            noteGonePast("a type that is not changed and that the provider cannot name is not restated", e);
        return QString();
    }
}

} // namespace

QString CreateTableStatement(const TypeCatalog &types, const QString &table,
                             const std::vector<DesignRow> &rows)
{
    std::vector<adox::AlterStatements::Definition> definitions;
    for (const DesignRow &row : rows)
        definitions.push_back({row.name, types.ColumnTypeText(row), row.nullable,
                               row.typeCode == 0 && row.typeLabel == QLatin1String("AutoNumber"),
                               row.unique == KeyMarker::Unique, row.unique == KeyMarker::Primary});
    return types.statements().createTable(table, definitions);
}

QString AddIndexStatement(const TypeCatalog &types, const QString &table, const QString &indexName,
                          const QStringList &columns, bool unique, bool primary)
{
    return types.statements().addIndex(table, indexName, columns, unique, primary);
}

QString DropColumnIndexStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                                 const QString &indexName)
{
    return types.statements().dropColumnKey(table, indexName.isEmpty() ? oldRow.name : indexName,
                                            oldRow.unique == KeyMarker::Primary);
}

QString DropIndexStatement(const TypeCatalog &types, const QString &table, const QString &index, bool primary)
{
    return types.statements().dropIndex(table, index, primary);
}

QString DropConstraintStatement(const TypeCatalog &types, const QString &table, const QString &constraint)
{
    return types.statements().dropConstraint(table, constraint);
}

QString AddForeignKeyStatement(const TypeCatalog &types, const QString &table, const DesignRow &row)
{
    QString refTable, refColumn;
    if (!ReadReference(row.foreign, &refTable, &refColumn))
        raiseError(vbErr::InvalidProcedureCall, QStringLiteral("No referenced column for ") + row.name);
    return types.statements().addForeignKey(table, row.name, refTable, refColumn);
}

QString DropColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow)
{
    return types.statements().dropColumn(table, oldRow.name);
}

QString RenameColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                              const DesignRow &newRow)
{
    return types.statements().renameColumn(table, oldRow.name, newRow.name);
}

QString AlterColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &newRow)
{
    return types.statements().alterColumn(table, newRow.name, types.ColumnTypeText(newRow), newRow.nullable);
}

bool TypeChanged(const DesignRow &oldRow, const DesignRow &newRow)
{
    return oldRow.typeLabel != newRow.typeLabel || CellChanged(oldRow.size, newRow.size) ||
           CellChanged(oldRow.scale, newRow.scale);
}

QStringList ModifyColumnStatements(const TypeCatalog &types, const QString &table, const DesignRow &oldRow,
                                   const DesignRow &newRow)
{
    const bool typeChanged = TypeChanged(oldRow, newRow);
    // A provider's own change restates the type only where it changes; one that restates it always
    // needs its name.
    const QString type = typeChanged ? types.ColumnTypeText(newRow) : typeTextOrEmpty(types, newRow);
    return types.statements().changeColumn(table, {oldRow.name, newRow.name, type, typeChanged,
                                                   oldRow.nullable != newRow.nullable, newRow.nullable});
}

QString AddColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &row)
{
    return types.statements().addColumn(table, row.name, types.ColumnTypeText(row), row.nullable);
}

QString ProviderAddColumnStatement(const TypeCatalog &types, const QString &table, const DesignRow &row)
{
    if (types.facts.addColumnRetry.isEmpty())
        return QString();
    return types.statements().addColumnRetry(table, row.name, types.ColumnTypeText(row), row.nullable);
}

adox::NewColumn NewColumnOf(const TypeCatalog &types, const DesignRow &row)
{
    adox::NewColumn c;
    c.name = row.name;
    c.numbered = row.typeCode == 0;
    c.type = ado::DataTypeEnum(row.typeCode);
    const bool sized = !row.size.isNull() && !row.size.isEmpty();
    if (sized && types.TypeParamCount(row.typeCode, row.typeLabel) >= 2) {
        c.precision = CLng(row.size);
        c.numericScale = row.scale.isNull() || row.scale.isEmpty() ? 0 : CLng(row.scale);
    } else if (sized) {
        c.definedSize = CLng(row.size);
    }
    c.nullable = row.nullable;
    c.typeText = typeTextOrEmpty(types, row, &c.typeRefusal);
    // A type chosen by the engine's own name is made as that type, not as the engine's usual type of its
    // code (MariaDB's MEDIUMTEXT and LONGTEXT share one).
    if (!c.numbered &&
        types.isEngineLabel(types.resolve(row.typeLabel).value_or(std::pair{row.typeLabel, 0}).first))
        c.typeName = c.typeText;
    return c;
}

// ---- the alter plan ----

bool CellChanged(const Variant &a, const Variant &b)
{
    const bool aNull = a.isNull() || a.isEmpty();
    const bool bNull = b.isNull() || b.isEmpty();
    if (aNull || bNull)
        return aNull != bNull;
    return CStr(a) != CStr(b);
}

std::vector<AlterStep> AlterPlan(const std::vector<DesignRow> &loaded, const std::vector<DesignRow> &rows)
{
    std::vector<AlterStep> plan;
    std::set<int> kept;
    for (const DesignRow &row : rows)
        if (row.position > 0)
            kept.insert(row.position);
    for (size_t i = 0; i < loaded.size(); ++i)
        if (!kept.count(int(i) + 1))
            plan.push_back({AlterStep::DropColumn, loaded[i], loaded[i], 0});
    for (size_t j = 0; j < rows.size(); ++j) {
        const DesignRow &now = rows[j];
        const int gridRow = int(j) + 1;
        if (now.position <= 0 || now.position > int(loaded.size())) {
            plan.push_back({AlterStep::AddColumn, now, now, gridRow});
            if (now.unique != KeyMarker::None)
                plan.push_back({AlterStep::AddKey, now, now, gridRow});
            if (!now.foreign.isEmpty())
                plan.push_back({AlterStep::AddForeignKey, now, now, gridRow});
            continue;
        }
        const DesignRow &old = loaded[size_t(now.position - 1)];
        if (now.name != old.name)
            plan.push_back({AlterStep::RenameColumn, old, now, gridRow});
        if (now.typeLabel != old.typeLabel || CellChanged(now.size, old.size) ||
            CellChanged(now.scale, old.scale) || now.nullable != old.nullable)
            plan.push_back({AlterStep::ModifyColumn, old, now, gridRow});
        if (now.unique != old.unique)
            plan.push_back(
                {now.unique == KeyMarker::None ? AlterStep::DropKeys : AlterStep::AddKey, old, now, gridRow});
        if (now.foreign != old.foreign) {
            if (!old.foreign.isEmpty())
                plan.push_back({AlterStep::DropForeignKey, old, now, gridRow});
            if (!now.foreign.isEmpty())
                plan.push_back({AlterStep::AddForeignKey, old, now, gridRow});
        }
    }
    return plan;
}

std::vector<adox::AlterChange> AlterChanges(const TypeCatalog &types, const QString &table,
                                            const std::vector<AlterStep> &plan)
{
    std::vector<adox::AlterChange> changes;
    for (size_t i = 0; i < plan.size(); ++i) {
        const AlterStep &step = plan[i];
        adox::AlterChange c;
        c.row = step.gridRow;
        c.column = step.oldRow.name;
        switch (step.kind) {
        case AlterStep::DropColumn:
            c.kind = adox::AlterChange::DropColumn;
            break;
        case AlterStep::RenameColumn:
        case AlterStep::ModifyColumn: {
            c.kind = adox::AlterChange::ChangeColumn;
            c.newName = step.newRow.name;
            c.nullable = step.newRow.nullable;
            // A rename with a modification is one change of the column.
            const bool modifies = step.kind == AlterStep::ModifyColumn ||
                                  (i + 1 < plan.size() && plan[i + 1].kind == AlterStep::ModifyColumn &&
                                   plan[i + 1].gridRow == step.gridRow);
            if (step.kind == AlterStep::RenameColumn && modifies)
                ++i;
            if (modifies) {
                c.typeChanged = TypeChanged(step.oldRow, step.newRow);
                c.nullChanged = step.oldRow.nullable != step.newRow.nullable;
                // A change of the nullability alone restates the type where the provider's statement
                // needs it; one the provider cannot name is then left out.
                c.typeText =
                    c.typeChanged ? types.ColumnTypeText(step.newRow) : typeTextOrEmpty(types, step.newRow);
            }
            break;
        }
        case AlterStep::AddColumn:
            c.kind = adox::AlterChange::AddColumn;
            c.added = NewColumnOf(types, step.newRow);
            c.column = step.newRow.name;
            // A new column's key index comes with it, as the table's primary key exactly when the table
            // has none.
            if (i + 1 < plan.size() && plan[i + 1].kind == AlterStep::AddKey &&
                plan[i + 1].gridRow == step.gridRow) {
                ++i;
                c.added.key = step.newRow.unique == KeyMarker::Primary ? adox::NewColumn::Key::Primary
                                                                       : adox::NewColumn::Key::Unique;
                c.added.indexName = types.ObjectName(QStringLiteral("UK_"), table, step.newRow.name);
            }
            break;
        case AlterStep::AddKey:
            c.kind = adox::AlterChange::AddKey;
            c.column = step.newRow.name;
            c.primary = step.newRow.unique == KeyMarker::Primary;
            c.numbered = step.newRow.typeCode == 0;
            c.keyName = types.ObjectName(QStringLiteral("UK_"), table, step.newRow.name);
            break;
        case AlterStep::DropKeys:
            c.kind = adox::AlterChange::DropKeys;
            c.primary = step.oldRow.unique == KeyMarker::Primary;
            break;
        case AlterStep::DropForeignKey:
            c.kind = adox::AlterChange::DropForeignKey;
            break;
        case AlterStep::AddForeignKey: {
            c.kind = adox::AlterChange::AddForeignKey;
            c.column = step.newRow.name;
            if (!ReadReference(step.newRow.foreign, &c.refTable, &c.refColumn))
                raiseError(vbErr::InvalidProcedureCall,
                           QStringLiteral("No referenced column for ") + c.column);
            c.keyName = types.ObjectName(QStringLiteral("FK_"), table, c.column);
            break;
        }
        }
        changes.push_back(c);
    }
    return changes;
}

adox::AlterChange CreateChange(const TypeCatalog &types, const QString &name,
                               const std::vector<DesignRow> &rows)
{
    adox::AlterChange c;
    c.kind = adox::AlterChange::CreateTable;
    c.column = name;
    for (size_t i = 0; i < rows.size(); ++i) {
        adox::NewColumn column = NewColumnOf(types, rows[i]);
        if (rows[i].unique != KeyMarker::None) {
            const bool primary = rows[i].unique == KeyMarker::Primary;
            column.key = primary ? adox::NewColumn::Key::Primary : adox::NewColumn::Key::Unique;
            column.indexName =
                types.ObjectName(primary ? QStringLiteral("PK_") : QStringLiteral("UK_"), name, rows[i].name);
        }
        c.columns.push_back(column);
    }
    return c;
}

std::vector<adox::AlterChange> CreateChanges(const TypeCatalog &types, const QString &name,
                                             const std::vector<DesignRow> &rows)
{
    std::vector<adox::AlterChange> changes = {CreateChange(types, name, rows)};
    for (const DesignRow &row : rows) {
        if (row.foreign.isEmpty())
            continue;
        adox::AlterChange key;
        key.kind = adox::AlterChange::AddForeignKey;
        key.column = row.name;
        // Refused before anything is sent: a reference is never left out without a word.
        if (!ReadReference(row.foreign, &key.refTable, &key.refColumn))
            raiseError(vbErr::InvalidProcedureCall, QStringLiteral("No referenced column for ") + row.name);
        key.keyName = types.ObjectName(QStringLiteral("FK_"), name, row.name);
        changes.push_back(key);
    }
    return changes;
}

// ---- structure reading ----

std::vector<DesignRow> ReadStructure(const TypeCatalog &types, const std::vector<ColumnRow> &columns,
                                     const std::vector<IndexRow> &indexes,
                                     const std::vector<ForeignKeyRow> &keys, bool flagsTellNumbering)
{
    std::vector<DesignRow> rows;
    for (const ColumnRow &c : columns) {
        DesignRow row;
        row.name = c.name;
        const bool numbered = c.autoNumbered || (flagsTellNumbering && (c.flags & 28) == 16);
        row.typeCode = numbered ? 0 : c.dataType;
        row.typeLabel = types.labelOf(row.typeCode);
        if (types.facts.memoByLength && row.typeCode == 130) {
            const bool text = !c.maxLength.isNull() && CLng(c.maxLength) != 0;
            row.typeLabel = text ? QStringLiteral("Text") : QStringLiteral("Memo");
            row.typeCode = text ? types.textType : types.memoType;
        }
        // A type the server declares with a number that is no length ("datetime(3)", "tinyint(1)") is shown
        // by its own name, which takes that number.
        if (const TypedType declared = SplitTypedType(c.declaredType);
            declared.sized && declared.scale.isNull())
            if (const auto own = types.resolve(declared.name);
                own && own->second == row.typeCode && types.isEngineLabel(own->first) &&
                types.TypeParamCount(own->second, own->first) == 1 &&
                types.SizeKindOf(own->second, own->first) != TypeCatalog::SizeKind::Length)
                row.typeLabel = own->first;
        // An exact number the engine keeps as its text is shown by that type's name.
        if (const TypedType declared = SplitTypedType(c.declaredType);
            !types.facts.exactTextType.isEmpty() &&
            declared.name.compare(types.facts.exactTextType, Qt::CaseInsensitive) == 0)
            if (const auto own = types.resolve(declared.name); own && own->second == row.typeCode)
                row.typeLabel = own->first;
        switch (types.TypeParamCount(row.typeCode, row.typeLabel)) {
        case 1:
            if (types.SizeKindOf(row.typeCode, row.typeLabel) != TypeCatalog::SizeKind::Length) {
                // A second's fraction or a display width is no length: as the server declares it, else
                // the type's own default.
                const TypedType declared = SplitTypedType(c.declaredType);
                row.size = declared.sized && declared.scale.isNull() ? declared.size : Variant::null();
                break;
            }
            row.size = c.maxLength.isEmpty() ? Variant::null() : c.maxLength;
            break;
        case 2:
            row.size = c.precision.isEmpty() ? Variant::null() : c.precision;
            row.scale = c.scale.isEmpty() ? Variant::null() : c.scale;
            break;
        default:
            break;
        }
        row.nullable = c.nullable;
        row.position = int(rows.size()) + 1;
        rows.push_back(row);
    }
    MarkUniqueIndexes(rows, indexes);
    // Foreign keys of one column, each on its column.
    std::map<QString, std::vector<const ForeignKeyRow *>> byKey;
    std::vector<QString> keyOrder;
    int unnamed = 0;
    for (const ForeignKeyRow &k : keys) {
        QString name = k.name;
        if (name.isEmpty()) {
            // Without names, a key's later columns follow its first.
            if (k.ordinal == 1)
                ++unnamed;
            name = QStringLiteral("\x01%1").arg(unnamed);
        }
        if (!byKey.count(name))
            keyOrder.push_back(name);
        byKey[name].push_back(&k);
    }
    for (const QString &name : keyOrder) {
        const auto &parts = byKey[name];
        if (parts.size() != 1)
            continue;
        for (DesignRow &row : rows)
            if (row.name == parts.front()->fkColumn)
                row.foreign = parts.front()->pkTable + QChar(0) + parts.front()->pkColumn;
    }
    return rows;
}

void MarkUniqueIndexes(std::vector<DesignRow> &rows, const std::vector<IndexRow> &indexes)
{
    std::map<std::pair<QString, QString>, std::vector<const IndexRow *>> byIndex;
    std::vector<std::pair<QString, QString>> order;
    for (const IndexRow &ix : indexes) {
        const auto key = std::make_pair(ix.table, ix.name);
        if (!byIndex.count(key))
            order.push_back(key);
        byIndex[key].push_back(&ix);
    }
    for (const auto &key : order) {
        const auto &parts = byIndex[key];
        if (parts.size() != 1 || !parts.front()->unique)
            continue;
        const KeyMarker marker = parts.front()->primary ? KeyMarker::Primary : KeyMarker::Unique;
        for (DesignRow &row : rows)
            if (row.name == parts.front()->column && row.unique != KeyMarker::Primary)
                row.unique = marker;
    }
}

std::vector<std::pair<QString, QString>> ReferenceList(const std::vector<IndexRow> &indexes)
{
    std::vector<std::pair<QString, QString>> list = {{QString(), QString()}};
    std::map<std::pair<QString, QString>, int> counts;
    for (const IndexRow &ix : indexes)
        ++counts[{ix.table, ix.name}];
    std::set<QString> seen;
    for (const IndexRow &ix : indexes) {
        if (counts[{ix.table, ix.name}] != 1)
            continue;
        const QString value = ix.table + QChar(0) + ix.column;
        if (!seen.insert(value).second)
            continue;
        list.emplace_back(ix.table + QLatin1Char('.') + ix.column, value);
    }
    return list;
}

Variant ReferenceOptionArray(const std::vector<std::pair<QString, QString>> &list)
{
    SafeArray entries(vbVariant, 0, int32_t(list.size()) - 1);
    for (size_t i = 0; i < list.size(); ++i) {
        SafeArray entry(vbVariant, 0, 2);
        entry.set(1, list[i].first);
        entry.set(2, list[i].second);
        entries.set(int32_t(i), Variant(entry));
    }
    return Variant(entries);
}

} // namespace TableDesign
