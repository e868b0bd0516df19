#include "SqliteDriver.h"

#include "Conversions.h"
#include "EngineProfile.h"
#include "LongOperation.h"
#include "ProviderError.h"
#include "ProviderSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace ado {

namespace {

const QString kSqliteSource = QStringLiteral("SQLite");
// How long a statement waits for a lock another program holds on the file before it names the lock.
constexpr int kLockWaitMilliseconds = 2000;

struct StmtDeleter
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

QString sqlStateFor(int rc, const QString &message)
{
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return QStringLiteral("23000");
    case SQLITE_INTERRUPT:
        return QStringLiteral("HY008");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("HYT00");
    case SQLITE_ERROR:
        if (message.startsWith(QLatin1String("no such table")))
            return QStringLiteral("42S02");
        if (message.startsWith(QLatin1String("no such column")))
            return QStringLiteral("42S22");
        if (message.contains(QLatin1String("syntax error")))
            return QStringLiteral("42000");
        return QStringLiteral("HY000");
    default:
        return QStringLiteral("HY000");
    }
}

int numberFor(int rc, const QString &message)
{
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return err::ProviderIntegrity;
    case SQLITE_INTERRUPT:
        return err::ProviderCancelled;
    case SQLITE_ERROR:
        if (message.startsWith(QLatin1String("no such table")))
            return err::ProviderNoSuchTable;
        if (message.startsWith(QLatin1String("no such column")))
            return err::ProviderNoSuchColumn;
        if (message.contains(QLatin1String("already exists")))
            return err::ProviderAlreadyExists;
        return err::ProviderSyntax;
    default:
        return err::ProviderGeneric;
    }
}

bool isBlankSql(const QString &text)
{
    // Whitespace, ";" and comments only.
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c.isSpace() || c == u';') {
            ++i;
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            while (i < n && text.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

Variant decimalFromText(const QString &text)
{
    if (auto d = parseLocaleDecimal(text, QLocale::c()))
        return Variant(*d);
    return Variant(text);
}

Variant decimalVariant(int64_t v)
{
    Decimal d;
    const bool neg = v < 0;
    const unsigned __int128 m = neg ? (unsigned __int128)(-(__int128)v) : (unsigned __int128)v;
    Decimal::fromParts(m, 0, neg, d);
    return Variant(d);
}

// SQLite keeps whatever bytes a text was given, valid UTF-8 or not: read and bound through
// provider::textOfBytes and provider::bytesOfText, so that a value read and bound again (a key, a value
// compared before a change) is the very bytes the row holds.
using provider::bytesOfText;
using provider::textOfBytes;

Variant rawValue(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return int64Variant(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return Variant(textOfBytes(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                   size_t(sqlite3_column_bytes(s, i))));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(s, i));
        return Variant::byteArray(QByteArray(p, sqlite3_column_bytes(s, i)));
    }
    default:
        return Variant::null();
    }
}

bool int64Of(const Variant &v, int64_t &out)
{
    if (v.vt() == vbLong) {
        out = v.longValue();
        return true;
    }
    if (v.vt() == vbDecimal && v.decimalValue().scale == 0 && v.decimalValue().hi == 0 &&
        v.decimalValue().lo <= uint64_t(INT64_MAX) + (v.decimalValue().negative ? 1 : 0)) {
        out = v.decimalValue().negative ? int64_t(0 - v.decimalValue().lo) : int64_t(v.decimalValue().lo);
        return true;
    }
    return false;
}

// Stored values as the value type the column's ADO type asks for. A value whose storage does not fit the
// declared type (SQLite lets any column hold anything) comes back as stored.
std::optional<Variant> typedInteger(int64_t v, DataTypeEnum type)
{
    switch (type) {
    case adBoolean:
        // Only the numbers that stand for false and true are read as those.
        if (v == 0 || v == 1)
            return Variant(v != 0);
        break;
    case adSmallInt:
        if (v >= INT16_MIN && v <= INT16_MAX)
            return Variant(int16_t(v));
        break;
    case adUnsignedTinyInt:
        if (v >= 0 && v <= 255)
            return Variant(uint8_t(v));
        break;
    case adSingle:
        return Variant(float(v));
    case adDouble:
        return Variant(double(v));
    case adCurrency:
        if (v > INT64_MIN / Currency::scale && v < INT64_MAX / Currency::scale)
            return Variant(Currency::fromScaled(v * Currency::scale));
        break;
    case adBigInt:
    case adNumeric:
    case adDecimal:
        return decimalVariant(v);
    default:
        break;
    }
    return std::nullopt;
}

Variant typedDouble(double d, DataTypeEnum type)
{
    switch (type) {
    case adSingle:
        return Variant(float(d));
    case adCurrency:
        if (std::fabs(d) < 9.2e14)
            return Variant(Currency::fromScaled(std::llround(d * Currency::scale)));
        break;
    case adNumeric:
    case adDecimal:
        return decimalFromText(QString::number(d, 'g', 15));
    case adBoolean:
        if (d == 0 || d == 1)
            return Variant(d != 0);
        break;
    default:
        break;
    }
    return Variant(d);
}

bool isDateType(DataTypeEnum type)
{
    return type == adDate || type == adDBDate || type == adDBTime || type == adDBTimeStamp;
}

// A date as a file's text holds it. SQLite's own date functions read a date and time without an offset as
// UTC, and so does the program, so that such a text is one instant wherever it is copied; a day alone or a
// time of day alone is no instant and stays as it is. nullopt for a text that is no date.
std::optional<Variant> dateOfFileText(const char *text, size_t size)
{
    std::optional<int32_t> offset;
    const std::optional<int64_t> micros = provider::parseIsoMicros(text, size, &offset);
    if (!micros)
        return std::nullopt;
    if (offset)
        return Variant::exactDate(*micros, *offset);
    const void *colon = std::memchr(text, ':', size);
    const void *dash = std::memchr(text, '-', size);
    if (colon && dash && dash < colon)
        return Variant::exactDate(*micros, 0);
    return Variant::exactDate(*micros);
}

Variant typedValue(const Variant &raw, DataTypeEnum type)
{
    int64_t v = 0;
    if (int64Of(raw, v))
        return typedInteger(v, type).value_or(raw);
    if (raw.vt() == vbDouble)
        return typedDouble(raw.doubleValue(), type);
    if (raw.vt() == vbString) {
        if (isDateType(type)) {
            const QByteArray text = raw.stringValue().toUtf8();
            if (auto date = dateOfFileText(text.constData(), size_t(text.size())))
                return std::move(*date);
        } else if (type == adNumeric || type == adDecimal) {
            return decimalFromText(raw.stringValue());
        }
    }
    return raw;
}

// UTC goes into a file as a date and time without an offset, as SQLite's own functions write it.
Variant fileDate(const Variant &date)
{
    return date.dateOffset() == 0 ? Variant::exactDate(*date.dateMicros()) : date;
}

int bindValue(sqlite3_stmt *s, int i, const Variant &v)
{
    switch (v.vt()) {
    case vbEmpty:
    case vbNull:
        return sqlite3_bind_null(s, i);
    case vbInteger:
        return sqlite3_bind_int(s, i, v.integerValue());
    case vbLong:
        return sqlite3_bind_int(s, i, v.longValue());
    case vbByte:
        return sqlite3_bind_int(s, i, v.byteValue());
    case vbBoolean:
        return sqlite3_bind_int(s, i, v.boolValue() ? 1 : 0);
    case vbSingle:
        return sqlite3_bind_double(s, i, v.singleValue());
    case vbDouble:
        return sqlite3_bind_double(s, i, v.doubleValue());
    case vbCurrency: {
        const int64_t c = v.currencyValue().scaled;
        if (c % Currency::scale == 0)
            return sqlite3_bind_int64(s, i, c / Currency::scale);
        return sqlite3_bind_double(s, i, v.currencyValue().toDouble());
    }
    case vbDecimal: {
        const Decimal &d = v.decimalValue();
        if (d.scale == 0 && d.hi == 0 && d.lo <= uint64_t(INT64_MAX))
            return sqlite3_bind_int64(s, i, d.negative ? -int64_t(d.lo) : int64_t(d.lo));
        const QByteArray t = d.toInvariantString().toUtf8();
        return sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case vbDate: {
        QByteArray t;
        provider::appendIsoTimestamp(t, fileDate(v));
        return sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case vbString: {
        const QByteArray t = bytesOfText(v.stringValue());
        return sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default:
        if (v.isByteArray()) {
            const QByteArray &b = v.arrayValue().bytes();
            return sqlite3_bind_blob(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        raiseError(vbErr::TypeMismatch);
    }
}

// The form a SQLite column keeps its dates and times in, since the engine keeps them as the text written.
enum class DateForm { Timestamp, DateOnly, TimeOnly };

DateForm formOfText(const QString &text)
{
    static const QRegularExpression dateOnly(
        QStringLiteral("^\\s*[+-]?\\d{4,}-\\d{1,2}-\\d{1,2}(\\s+BC)?\\s*$"));
    static const QRegularExpression timeOnly(QStringLiteral("^\\s*\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?\\s*$"));
    if (dateOnly.match(text).hasMatch())
        return DateForm::DateOnly;
    if (timeOnly.match(text).hasMatch())
        return DateForm::TimeOnly;
    return DateForm::Timestamp;
}

DateForm formOfDeclaredType(const QString &declared)
{
    const QString t = declared.toUpper();
    const bool date = t.contains(QLatin1String("DATE"));
    const bool time = t.contains(QLatin1String("TIME"));
    if (date && !time)
        return DateForm::DateOnly;
    if (time && !date)
        return DateForm::TimeOnly;
    return DateForm::Timestamp;
}

// A date bound for a SQLite column, as the text the column's values have: a date-only value stays
// date-only and a time keeps its form, where the value holds nothing the shorter form would lose. The
// form comes from the value read before (`read`), else from the declared type.
Variant dateForColumn(const Variant &value, const QString &declaredType, const Variant *read)
{
    if (value.vt() != vbDate)
        return value;
    const DateForm form =
        read && read->vt() == vbString ? formOfText(read->stringValue()) : formOfDeclaredType(declaredType);
    if (form == DateForm::Timestamp)
        return value;
    QByteArray text;
    provider::appendIsoTimestamp(text, fileDate(value));
    // "yyyy-MM-dd HH:mm:ss[.ffffff][ BC]", the year of four digits or more.
    const int space = int(text.indexOf(' '));
    if (space < 0)
        return value;
    const QByteArray date = text.left(space);
    QByteArray time = text.mid(space + 1);
    const bool bc = time.endsWith(" BC");
    if (bc)
        time.chop(3);
    if (form == DateForm::DateOnly && time == "00:00:00")
        return Variant(QString::fromLatin1(date + (bc ? " BC" : "")));
    if (form == DateForm::TimeOnly && date == "1899-12-30" && !bc)
        return Variant(QString::fromLatin1(time));
    return value;
}

} // namespace

bool typeOfSqliteStorage(ColumnInfo &c, int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        c.type = adInteger;
        c.definedSize = 4;
        c.precision = 10;
        c.fixedLength = true;
        return true;
    case SQLITE_FLOAT:
        c.type = adDouble;
        c.definedSize = 8;
        c.precision = 15;
        c.fixedLength = true;
        return true;
    case SQLITE_BLOB:
        c.type = adLongVarBinary;
        c.definedSize = 1073741823;
        c.isLong = true;
        return true;
    default:
        return false;
    }
}

namespace {

class SqliteResult : public DriverResult
{
public:
    SqliteResult(const SqliteDriver *driver, StmtPtr stmt)
        : m_driver(driver)
        , m_stmt(std::move(stmt))
    {
        sqlite3_stmt *s = m_stmt.get();
        const int n = sqlite3_column_count(s);
        m_columns.reserve(n);
        m_typed.resize(n, true);
        for (int i = 0; i < n; ++i) {
            const char *decl = sqlite3_column_decltype(s, i);
            ColumnInfo c = SqliteDriver::typeOfDeclared(decl ? QString::fromUtf8(decl) : QString());
            c.name = QString::fromUtf8(sqlite3_column_name(s, i));
            // A column of any kind is typed by its first row, as an expression is.
            const bool anyKind = !decl || c.anyType;
            if (anyKind)
                m_typed[i] = false;
            const char *db = sqlite3_column_database_name(s, i);
            const char *table = sqlite3_column_table_name(s, i);
            const char *origin = sqlite3_column_origin_name(s, i);
            if (db && table && origin) {
                c.baseCatalog = QString::fromUtf8(db);
                c.baseTable = QString::fromUtf8(table);
                c.baseColumn = QString::fromUtf8(origin);
                c.anyType = anyKind;
                int notNull = 0, pk = 0, autoinc = 0;
                const char *dtype = nullptr, *coll = nullptr;
                if (sqlite3_table_column_metadata(driver->handle(), db, table, origin, &dtype, &coll,
                                                  &notNull, &pk, &autoinc) == SQLITE_OK) {
                    c.nullable = !notNull;
                    // An INTEGER PRIMARY KEY numbers new rows itself, with or without AUTOINCREMENT, and
                    // is never Null.
                    const bool alias = pk && dtype &&
                                       QString::fromUtf8(dtype).compare(QLatin1String("INTEGER"),
                                                                        Qt::CaseInsensitive) == 0 &&
                                       isRowIdAlias(driver, db, table);
                    c.autoIncrement = autoinc || alias;
                    if (alias)
                        c.nullable = false;
                }
            }
            m_columns.push_back(std::move(c));
        }
    }

    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns.at(index); }

    ~SqliteResult() override
    {
        // A first step begun aside is stopped before its statement goes, also one still waiting for a
        // thread of the pool.
        if (m_pending && !m_driver->asideDone(m_pending))
            stop();
        if (m_pending)
            m_driver->waitForStepAside();
    }

    // The step that gives the first row runs aside (SqliteDriver::step): a sort happens there.
    void stepFirstAside() { m_firstStepAside = true; }
    // That step begun aside now, awaited by the first next().
    void startFirstStep()
    {
        sqlite3_stmt *s = m_stmt.get();
        m_pending = m_driver->startAside(
            [driver = m_driver, s, stop = &m_stop] { return driver->stepStatement(s, stop); });
    }
    bool ready() const override { return !m_pending || m_driver->asideDone(m_pending); }
    // Ends this statement's step under way, or the next one as it begins, and no other statement's.
    bool stop() override
    {
        m_stop = true;
        return true;
    }

    bool next() override
    {
        if (m_done)
            return false;
        int rc = SQLITE_OK;
        if (m_pending) {
            // Only user input waits: a second look at these rows from within the wait is refused, it
            // would take the row the first step brings.
            if (m_awaiting)
                raiseAdo(err::StillExecuting);
            m_awaiting = true;
            rc = m_driver->awaitAside(m_pending);
            m_awaiting = false;
            m_pending.reset();
        } else {
            rc = m_driver->step(m_stmt.get(), m_firstStepAside && !m_firstRowSeen, &m_stop);
        }
        if (rc == SQLITE_ROW) {
            if (!m_firstRowSeen) {
                m_firstRowSeen = true;
                typeUndeclared();
            }
            return true;
        }
        m_done = true;
        if (rc == SQLITE_DONE) {
            m_changes = sqlite3_changes64(m_driver->handle());
            return false;
        }
        const int code = sqlite3_reset(m_stmt.get());
        m_driver->raise(code ? code : rc);
    }

    Variant value(int index) const override
    {
        return typedValue(rawValue(index), m_columns[size_t(index)].type);
    }
    Variant rawValue(int index) const override { return ado::rawValue(m_stmt.get(), index); }

    int64_t rowsAffected() const override { return sqlite3_stmt_readonly(m_stmt.get()) ? 0 : m_changes; }

    void storeRow(RowStore::Writer &row, int count) const override
    {
        sqlite3_stmt *s = m_stmt.get();
        for (int i = 0; i < count; ++i) {
            // The column's value read through its value object: one call that takes the connection's
            // lock instead of one for its type, one for its data and one for its size. Only this
            // thread uses the connection meanwhile.
            sqlite3_value *v = sqlite3_column_value(s, i);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                row.setInt64(i, sqlite3_value_int64(v));
                break;
            case SQLITE_FLOAT:
                row.setDouble(i, sqlite3_value_double(v));
                break;
            case SQLITE_TEXT: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
                if (!text)
                    m_driver->raise(SQLITE_NOMEM);
                const size_t size = size_t(sqlite3_value_bytes(v));
                if (QByteArrayView(text, qsizetype(size)).isValidUtf8())
                    row.setUtf8(i, text, size);
                else
                    row.setVariant(i, Variant(textOfBytes(text, size)));
                break;
            }
            case SQLITE_BLOB: {
                const auto *bytes = static_cast<const char *>(sqlite3_value_blob(v));
                row.setBytes(i, bytes, size_t(sqlite3_value_bytes(v)));
                break;
            }
            default:
                row.setNull(i);
                break;
            }
        }
    }

    bool integerValue(int index, int64_t &out) const override
    {
        sqlite3_value *v = sqlite3_column_value(m_stmt.get(), index);
        if (sqlite3_value_type(v) != SQLITE_INTEGER)
            return false;
        out = sqlite3_value_int64(v);
        return true;
    }

    bool rebind(const std::vector<Variant> &params) override
    {
        m_driver->waitForStepAside();
        sqlite3_stmt *s = m_stmt.get();
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (int(params.size()) > sqlite3_bind_parameter_count(s))
            return false;
        for (size_t i = 0; i < params.size(); ++i) {
            const int rc = bindValue(s, int(i) + 1, params[i]);
            if (rc != SQLITE_OK)
                m_driver->raise(rc);
        }
        m_done = false;
        m_changes = 0;
        m_stop = false;
        return true;
    }

private:
    static bool isRowIdAlias(const SqliteDriver *driver, const char *db, const char *table)
    {
        // Only a single-column INTEGER primary key of a rowid table aliases the rowid.
        const QString sql = QStringLiteral("SELECT count(*) FROM pragma_table_info(?1, ?2) WHERE pk > 0");
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(driver->handle(), sql.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
            return false;
        StmtPtr s(raw);
        sqlite3_bind_text(raw, 1, table, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 2, db, -1, SQLITE_TRANSIENT);
        bool single = driver->stepStatement(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0) == 1;
        if (!single)
            return false;
        const QString wr = QStringLiteral("SELECT wr FROM pragma_table_list(?1) WHERE schema = ?2");
        raw = nullptr;
        if (sqlite3_prepare_v2(driver->handle(), wr.toUtf8().constData(), -1, &raw, nullptr) != SQLITE_OK)
            return true;
        StmtPtr w(raw);
        sqlite3_bind_text(raw, 1, table, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(raw, 2, db, -1, SQLITE_TRANSIENT);
        return !(driver->stepStatement(raw) == SQLITE_ROW && sqlite3_column_int(raw, 0));
    }

    // Expressions have no declared type; the first row's storage class gives them one.
    void typeUndeclared()
    {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_typed[i])
                continue;
            typeOfSqliteStorage(m_columns[i], sqlite3_column_type(m_stmt.get(), int(i)));
        }
    }

    const SqliteDriver *m_driver;
    StmtPtr m_stmt;
    std::vector<ColumnInfo> m_columns;
    std::vector<bool> m_typed;
    bool m_firstRowSeen = false;
    bool m_firstStepAside = false;
    std::shared_ptr<SqliteDriver::StepAside> m_pending; // the first step begun by startFirstStep
    bool m_awaiting = false;
    bool m_done = false;
    int64_t m_changes = 0;
    // A stop of this statement (stop): read by the engine's progress handler on the stepping thread.
    std::atomic<bool> m_stop{false};
};

int caseFreeCollation(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QStringView x(static_cast<const QChar *>(a), lengthA / 2);
    const QStringView y(static_cast<const QChar *>(b), lengthB / 2);
    return x.compare(y, Qt::CaseInsensitive);
}

QString fkRule(const QString &sqliteRule)
{
    const QString r = sqliteRule.toUpper();
    if (r == QLatin1String("CASCADE") || r == QLatin1String("SET NULL") || r == QLatin1String("SET DEFAULT"))
        return r;
    return QStringLiteral("NO ACTION");
}

} // namespace

SqliteDriver::SqliteDriver() = default;

SqliteDriver::~SqliteDriver()
{
    close();
}

const DialectFacts &SqliteDriver::dialect() const
{
    return providerDialect(QStringLiteral("SQLite"));
}

void SqliteDriver::raise(int rc, const QString &context) const
{
    QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT)
        message = QStringLiteral("The file is not a database or is damaged: %1").arg(message);
    else if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        message = QStringLiteral("The database is locked by another user or program: %1").arg(message);
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
    throw ProviderError(numberFor(rc, message), message, kSqliteSource, sqlStateFor(rc, message), extended);
}

ColumnInfo SqliteDriver::typeOfDeclared(const QString &declared)
{
    ColumnInfo c;
    c.declaredType = declared;
    QString t = declared.trimmed().toUpper();
    int p1 = -1, p2 = -1;
    static const QRegularExpression args(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const auto m = args.match(t);
    if (m.hasMatch()) {
        p1 = m.captured(1).toInt();
        if (m.capturedLength(2))
            p2 = m.captured(2).toInt();
        t = t.left(m.capturedStart()).trimmed();
    }
    auto fixed = [&c](DataTypeEnum type, int size, int precision) {
        c.type = type;
        c.definedSize = size;
        c.precision = precision;
        c.fixedLength = true;
    };
    auto text = [&c](DataTypeEnum type, int size) {
        c.type = type;
        c.definedSize = size;
        c.precision = 255;
        if (type == adLongVarWChar || type == adLongVarBinary) {
            c.isLong = true;
            c.definedSize = 1073741823;
        }
        if (type == adWChar || type == adBinary)
            c.fixedLength = true;
    };
    if (t.isEmpty() || t == QLatin1String("ANY")) {
        // No type, or ANY: the column keeps each value as the kind it is given (a STRICT table's ANY
        // keeps a text that reads as a number as that text too).
        text(adLongVarWChar, 0);
        c.anyType = t == QLatin1String("ANY");
        return c;
    }
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("MEDIUMINT") ||
        t == QLatin1String("LONG") || t == QLatin1String("COUNTER") || t == QLatin1String("AUTOINCREMENT"))
        // Shown as a Long, but SQLite keeps any 64-bit integer in it: its precision says so, for a copy
        // of the column to another engine to take the range.
        fixed(adInteger, 4, 19);
    else if (t == QLatin1String("BIGINT") || t == QLatin1String("INT8") ||
             t == QLatin1String("UNSIGNED BIG INT"))
        fixed(adBigInt, 8, 19);
    else if (t == QLatin1String("SMALLINT") || t == QLatin1String("INT2") || t == QLatin1String("SHORT"))
        fixed(adSmallInt, 2, 5);
    else if (t == QLatin1String("TINYINT") || t == QLatin1String("BYTE"))
        fixed(adUnsignedTinyInt, 1, 3);
    else if (t == QLatin1String("BOOLEAN") || t == QLatin1String("BOOL") || t == QLatin1String("BIT") ||
             t == QLatin1String("YESNO"))
        fixed(adBoolean, 2, 255);
    else if (t == QLatin1String("SINGLE"))
        fixed(adSingle, 4, 7);
    else if (t == QLatin1String("REAL") || t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE") ||
             t == QLatin1String("DOUBLE PRECISION") || t == QLatin1String("FLOAT8"))
        fixed(adDouble, 8, 15);
    else if (t == QLatin1String("MONEY") || t == QLatin1String("CURRENCY"))
        fixed(adCurrency, 8, 19);
    else if (t == QLatin1String("DECIMAL TEXT") || t == QLatin1String("NUMERIC TEXT")) {
        // Text affinity: the number's text is kept as written, every digit of it.
        fixed(adNumeric, 19, p1 > 0 ? p1 : 1000);
        c.numericScale = p2 >= 0 ? std::min(p2, c.precision) : 0;
    } else if (t == QLatin1String("DECIMAL") || t == QLatin1String("NUMERIC")) {
        fixed(adNumeric, 19, p1 > 0 ? std::min(p1, 28) : 18);
        c.numericScale = p2 >= 0 ? std::min(p2, c.precision) : 0;
    } else if (t == QLatin1String("DATE"))
        fixed(adDBDate, 6, 10);
    else if (t == QLatin1String("TIME"))
        fixed(adDBTime, 6, 8);
    else if (t == QLatin1String("DATETIME") || t == QLatin1String("TIMESTAMP"))
        fixed(adDBTimeStamp, 16, 19);
    else if (t == QLatin1String("GUID") || t == QLatin1String("UNIQUEIDENTIFIER") ||
             t == QLatin1String("UUID"))
        fixed(adGUID, 16, 255);
    else if (t == QLatin1String("CHAR") || t == QLatin1String("NCHAR") || t == QLatin1String("CHARACTER") ||
             t == QLatin1String("NATIVE CHARACTER"))
        text(p1 > 0 ? adWChar : adLongVarWChar, p1 > 0 ? p1 : 0);
    else if (t == QLatin1String("VARCHAR") || t == QLatin1String("NVARCHAR") ||
             t == QLatin1String("VARYING CHARACTER") || t == QLatin1String("NVARCHAR2") ||
             t == QLatin1String("VARCHAR2") || t == QLatin1String("TEXT") ||
             t == QLatin1String("CHARACTER VARYING") || t == QLatin1String("MEMO"))
        text(p1 > 0 ? adVarWChar : adLongVarWChar, p1 > 0 ? p1 : 0);
    else if (t == QLatin1String("BINARY"))
        text(p1 > 0 ? adBinary : adLongVarBinary, p1 > 0 ? p1 : 0);
    else if (t == QLatin1String("VARBINARY"))
        text(p1 > 0 ? adVarBinary : adLongVarBinary, p1 > 0 ? p1 : 0);
    else if (t == QLatin1String("BLOB") || t == QLatin1String("IMAGE") || t == QLatin1String("LONGBINARY"))
        text(adLongVarBinary, 0);
    // SQLite's affinity rules for every other name.
    else if (t.contains(QLatin1String("INT")))
        fixed(adInteger, 4, 10);
    else if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) ||
             t.contains(QLatin1String("TEXT")))
        text(p1 > 0 ? adVarWChar : adLongVarWChar, p1 > 0 ? p1 : 0);
    else if (t.contains(QLatin1String("BLOB")))
        text(adLongVarBinary, 0);
    else
        fixed(adDouble, 8, 15);
    return c;
}

void SqliteDriver::open(const OpenArguments &args)
{
    close();
    if (args.dataSource.isEmpty())
        throw ProviderError(err::ProviderGeneric, QStringLiteral("No database file was given (Data Source)."),
                            kSqliteSource, QStringLiteral("HY000"), SQLITE_CANTOPEN);
    const QString path = args.dataSource == QLatin1String(":memory:")
                             ? args.dataSource
                             : QDir::cleanPath(QFileInfo(args.dataSource).absoluteFilePath());
    const bool readOnly = (args.mode & adModeReadWrite) == adModeRead;
    if (path != QLatin1String(":memory:") && !args.create && !QFileInfo::exists(path))
        throw ProviderError(err::ProviderGeneric, QStringLiteral("Could not find file '%1'.").arg(path),
                            kSqliteSource, QStringLiteral("HY000"), SQLITE_CANTOPEN);
    if (args.create && QFileInfo::exists(path))
        throw ProviderError(err::ProviderAlreadyExists,
                            QStringLiteral("Database already exists: '%1'.").arg(path), kSqliteSource,
                            QStringLiteral("HY000"), SQLITE_CANTOPEN);
    // A connection is used by one thread at a time (the one that opened it, or a step run aside while
    // that thread waits), so the engine's own locking is not needed.
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (args.create)
        flags |= SQLITE_OPEN_CREATE;
    // No URI flag: the data source is always a plain file name, never options in disguise.
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    m_db = db;
    if (rc != SQLITE_OK) {
        try {
            raise(rc, QStringLiteral("Cannot open '%1'").arg(path));
        } catch (...) {
            close();
            throw;
        }
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kLockWaitMilliseconds);
    // The engine looks in on a stop every thousand of its instructions: one of the connection's, or one
    // of the statement stepping.
    sqlite3_progress_handler(
        m_db, 1000,
        [](void *driver) {
            const auto *d = static_cast<SqliteDriver *>(driver);
            const std::atomic<bool> *own = d->m_stepStop.load();
            return int(d->m_stopAsked.load() || (own && own->load()));
        },
        this);
    // Texts compared as the data layer compares them, so that a filter can run in the engine.
    sqlite3_create_collation_v2(m_db, "sondrel_nocase", SQLITE_UTF16_ALIGNED, nullptr, caseFreeCollation,
                                nullptr);
    // SQLite reads the file lazily; reading the schema now turns a file that is no database, or a
    // damaged or locked one, into an error at Open instead of at the first statement.
    try {
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // The file's foreign keys are kept as it declares them: a parent row deleted in the grid takes
        // its ON DELETE CASCADE children with it, and a child refers only to a parent that exists.
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // A new file gets the engine's header at once, so that it reads as a database file right away.
        if (args.create)
            exec(QStringLiteral("VACUUM"));
    } catch (...) {
        close();
        throw;
    }
    m_file = path;
    m_mode = args.mode;
    m_catalog = QStringLiteral("main");
}

namespace {

// The significant digits of a number's plain text ("-0012.3400" has 4), or -1 for a text that is no
// plain number.
int significantDigits(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return -1;
    QString digits = m.captured(1) + m.captured(2);
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return int(digits.size());
}

} // namespace

std::vector<Driver::ValueCheck> SqliteDriver::valueChecks(const QString &table, const QStringList &columns)
{
    std::vector<ValueCheck> checks;
    std::unique_ptr<DriverResult> described;
    // A table that cannot be described gets no checks: the inserts that follow give the reason.
    if (!goPastAndClear("the inserts into a table that cannot be described say why",
                        [&] {
                            described = prepare(
                                QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), table), {});
                        }) ||
        described->columnCount() != columns.size())
        return {};
    for (int i = 0; i < columns.size(); ++i) {
        // SQLite's rules of a declared type's affinity: only the numeric ones change what they take.
        const QString declared = described->column(i).declaredType.toUpper();
        const bool real =
            !declared.contains(QLatin1String("INT")) &&
            (declared.contains(QLatin1String("REAL")) || declared.contains(QLatin1String("FLOA")) ||
             declared.contains(QLatin1String("DOUB")));
        const bool numeric =
            declared.contains(QLatin1String("INT")) || real ||
            !(declared.isEmpty() || declared.contains(QLatin1String("CHAR")) ||
              declared.contains(QLatin1String("CLOB")) || declared.contains(QLatin1String("TEXT")) ||
              declared.contains(QLatin1String("BLOB")));
        const bool text =
            !declared.contains(QLatin1String("INT")) &&
            (declared.contains(QLatin1String("CHAR")) || declared.contains(QLatin1String("CLOB")) ||
             declared.contains(QLatin1String("TEXT")));
        const QString column = columns.at(i);
        // SQLite stores a NaN as a Null, and a number column stores a minus zero as a zero.
        const auto binaryRefusal = [numeric, column](const Variant &v) -> QString {
            if (v.vt() != vbDouble && v.vt() != vbSingle)
                return {};
            const double d = v.vt() == vbDouble ? v.doubleValue() : double(v.singleValue());
            if (std::isnan(d))
                return QStringLiteral(
                           "SQLite has no NaN (it would store a Null): the value cannot be stored in "
                           "the column %1.")
                    .arg(column);
            if (numeric && d == 0 && std::signbit(d))
                return QStringLiteral(
                           "SQLite's number columns keep no minus zero: -0 cannot be stored exactly "
                           "in the column %1.")
                    .arg(column);
            return {};
        };
        if (text) {
            // A binary number becomes the shortest text that reads back as it: SQLite's own text of it
            // keeps 15 significant digits.
            checks.emplace_back([binaryRefusal](Variant &v) -> QString {
                QString why = binaryRefusal(v);
                if (v.vt() == vbCurrency)
                    v = Variant(provider::textOfValue(v));
                if (!why.isEmpty() || (v.vt() != vbDouble && v.vt() != vbSingle))
                    return why;
                char digits[64];
                const std::to_chars_result r =
                    v.vt() == vbDouble ? std::to_chars(digits, digits + sizeof digits, v.doubleValue())
                                       : std::to_chars(digits, digits + sizeof digits, v.singleValue());
                v = Variant(QString::fromLatin1(digits, int(r.ptr - digits)));
                return {};
            });
            continue;
        }
        if (!numeric) {
            checks.emplace_back(binaryRefusal);
            continue;
        }
        ValueCheck number = [real, column, binaryRefusal](Variant &v) -> QString {
            if (QString why = binaryRefusal(v); !why.isEmpty())
                return why;
            // Binary numbers are stored as they are; exact ones and texts are converted. Most values
            // have too few digits to lose any, which is told without making their text.
            if (v.vt() == vbString && v.stringValue().size() <= 15)
                return {};
            if (v.vt() == vbDecimal) {
                const Decimal &d = v.decimalValue();
                if (d.scale == 0 && d.hi == 0 && d.lo <= (real ? (uint64_t(1) << 53) : uint64_t(INT64_MAX)))
                    return {};
            } else if (v.vt() == vbCurrency) {
                if (std::abs(v.currencyValue().scaled) < 1000000000000000LL)
                    return {};
            } else if (v.vt() != vbString) {
                return {};
            }
            QString text = provider::textOfValue(v);
            const int digits = significantDigits(text);
            if (digits <= 15)
                return {};
            // An integer that fits 64 bits is kept whole, except where the column makes every number a REAL.
            static const QRegularExpression integer(QStringLiteral("^\\s*[-+]?\\d+\\s*$"));
            bool fits = false;
            if (!real && integer.match(text).hasMatch())
                text.trimmed().toLongLong(&fits);
            if (fits)
                return {};
            return QStringLiteral("SQLite keeps 15 significant digits of a number: %1 cannot be stored "
                                  "exactly in the column %2.")
                .arg(text.trimmed(), column);
        };
        const DataTypeEnum kind = described->column(i).type;
        if (kind != adDBDate && kind != adDBTime) {
            checks.push_back(std::move(number));
            continue;
        }
        // A file keeps a date as the text it is given: a column of days gets a whole day as the day
        // alone, a column of times a time of day as the time alone, as other engines' columns hold them
        // (a whole timestamp would show a midnight, or a day of 1899, the column never had).
        checks.emplace_back([kind, number = std::move(number)](Variant &v) -> QString {
            if (v.vt() != vbDate)
                return number(v);
            const std::optional<int64_t> micros = v.dateMicros();
            if (kind == adDBTime) {
                if (const QString time = provider::timeOfDayText(v); !time.isEmpty())
                    v = Variant(time);
            } else if (micros && v.dateOffset().value_or(0) == 0 && *micros % kMicrosPerDay == 0) {
                // UTC is written without its offset (fileDate), so its midnight is a day as well.
                v = Variant(provider::isoDateText(v, adDBDate));
            }
            return {};
        });
    }
    return checks;
}

namespace {

// The rows are kept as given and stepped through the one prepared INSERT at the flush, each bound as
// the INSERT of the row alone binds it, so the engine stores and refuses exactly the same.
class SqliteAppender : public BulkAppender
{
public:
    SqliteAppender(const SqliteDriver *driver, StmtPtr insert, int columns, QStringList declaredTypes)
        : m_driver(driver)
        , m_insert(std::move(insert))
        , m_columns(columns)
        , m_declaredTypes(std::move(declaredTypes))
    {
    }
    ~SqliteAppender() override
    {
        goPastAndClear("rows dropped with the appender go with the rollback its caller makes",
                       [&] { settle(); });
    }

    bool add(const Variant *values) override
    {
        for (int c = 0; c < m_columns; ++c)
            m_rows.push_back(dateForColumn(values[c], m_declaredTypes.value(c), nullptr));
        ++m_count;
        return true;
    }
    int pending() const override { return m_count; }
    void discard() override
    {
        m_rows.clear();
        m_count = 0;
    }
    int refusedRow() const override { return m_refusedRow; }
    bool overlaps() const override { return true; }

    void flush() override
    {
        send();
        settle();
    }

    // The rows are stepped aside (the file may be written meanwhile) while the caller reads on; the
    // connection is the job's until it ends.
    void send() override
    {
        settle();
        m_refusedRow = 0;
        m_sent = std::make_shared<const std::vector<Variant>>(std::exchange(m_rows, {}));
        const int count = std::exchange(m_count, 0);
        sqlite3_stmt *s = m_insert.get();
        const int columns = m_columns;
        auto refused = std::make_shared<int>(0);
        m_refused = refused;
        m_inflight = m_driver->startAside([driver = m_driver, s, rows = m_sent, columns, count, refused] {
            for (int r = 0; r < count; ++r) {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
                int rc = SQLITE_OK;
                for (int c = 0; c < columns && rc == SQLITE_OK; ++c)
                    rc = bindValue(s, c + 1, (*rows)[size_t(r) * size_t(columns) + size_t(c)]);
                if (rc == SQLITE_OK)
                    rc = driver->stepStatement(s);
                if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
                    *refused = r + 1;
                    return rc;
                }
            }
            return int(SQLITE_DONE);
        });
    }

    void settle() override
    {
        if (!m_inflight)
            return;
        const int rc = m_driver->awaitAside(std::exchange(m_inflight, nullptr));
        m_sent.reset();
        sqlite3_stmt *s = m_insert.get();
        if (rc != SQLITE_DONE) {
            // The engine's message is read before anything else is asked of the connection.
            m_refusedRow = *m_refused;
            try {
                m_driver->raise(rc);
            } catch (...) {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
                throw;
            }
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }

private:
    const SqliteDriver *m_driver;
    StmtPtr m_insert;
    int m_columns;
    QStringList m_declaredTypes; // how each column keeps its dates
    std::vector<Variant> m_rows;
    int m_count = 0;
    int m_refusedRow = 0;
    // The rows being stored aside, and the row they were refused at.
    std::shared_ptr<const std::vector<Variant>> m_sent;
    std::shared_ptr<SqliteDriver::StepAside> m_inflight;
    std::shared_ptr<int> m_refused;
};

} // namespace

std::unique_ptr<BulkAppender> SqliteDriver::bulkAppender(const QString &table, const QStringList &columns)
{
    if (columns.isEmpty() || !m_db)
        return nullptr;
    waitForStepAside();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(u','), marks.join(u','))
                               .toUtf8();
    sqlite3_stmt *raw = nullptr;
    // A table that cannot be written gets no bulk path: the inserts that follow give the reason.
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    // The declared types of the columns written, which say the form their dates are kept in.
    QStringList declaredTypes;
    const QByteArray select =
        QStringLiteral("SELECT %2 FROM %1 LIMIT 0").arg(table, columns.join(u',')).toUtf8();
    sqlite3_stmt *described = nullptr;
    if (sqlite3_prepare_v2(m_db, select.constData(), int(select.size()), &described, nullptr) == SQLITE_OK)
        for (int i = 0; i < columns.size(); ++i)
            declaredTypes << QString::fromUtf8(sqlite3_column_decltype(described, i));
    sqlite3_finalize(described);
    return std::make_unique<SqliteAppender>(this, StmtPtr(raw), int(columns.size()), declaredTypes);
}

std::unique_ptr<Driver> SqliteDriver::openAnother() const
{
    return openSecond(adModeRead);
}

std::unique_ptr<Driver> SqliteDriver::openAnotherForChanges() const
{
    // A database attached to this connection, or its temporary one, is not seen by another.
    if (m_catalog.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0)
        return nullptr;
    return openSecond(m_mode);
}

std::unique_ptr<Driver> SqliteDriver::openSecond(int mode) const
{
    // A database in memory is this connection's alone.
    if (!m_db || m_file.isEmpty() || m_file == QLatin1String(":memory:"))
        return nullptr;
    OpenArguments args;
    args.dataSource = m_file;
    args.mode = mode;
    auto other = std::make_unique<SqliteDriver>();
    other->open(args);
    other->m_catalog = m_catalog;
    return other;
}

struct SqliteDriver::StepAside
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int rc = SQLITE_OK;
};

int SqliteDriver::step(sqlite3_stmt *stmt, bool thisStepAside, const std::atomic<bool> *stop) const
{
    waitForStepAside();
    if (!(m_stepsAside || thisStepAside) || !LongOperation::canRunEvents())
        return stepStatement(stmt, stop);
    // The first step of a query reads; a step of a statement run aside may change the tables.
    return runAside([this, stmt, stop] { return stepStatement(stmt, stop); },
                    thisStepAside && sqlite3_stmt_readonly(stmt));
}

int SqliteDriver::runAside(const std::function<int()> &job, bool readOnly) const
{
    return awaitAside(startAside(job), readOnly);
}

std::shared_ptr<SqliteDriver::StepAside> SqliteDriver::startAside(const std::function<int()> &job) const
{
    waitForStepAside();
    auto aside = std::make_shared<StepAside>();
    if (!LongOperation::canRunEvents()) {
        aside->rc = job();
        aside->done = true;
        return aside;
    }
    workerPool().start([aside, job] {
        const int rc = job();
        std::lock_guard lock(aside->mutex);
        aside->rc = rc;
        aside->done = true;
        aside->ended.notify_all();
    });
    // Whatever reaches the connection meanwhile waits for it (waitForStepAside).
    m_aside = aside;
    return aside;
}

int SqliteDriver::awaitAside(const std::shared_ptr<StepAside> &aside, bool readOnly) const
{
    ++m_awaitingAside;
    const auto awaited = qScopeGuard([this] { --m_awaitingAside; });
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            std::unique_lock lock(aside->mutex);
            if (aside->ended.wait_for(lock, std::chrono::milliseconds(LongOperation::stepMilliseconds),
                                      [&] { return aside->done; }))
                break;
        }
        // A click meanwhile could start another change of the same table: input waits for the end of
        // a change. While a query sorts or scans, the program answers the user (the windows that wait
        // for the query keep the user out themselves); what reaches the connection meanwhile waits
        // for the step (waitForStepAside).
        if (clock.elapsed() >= LongOperation::quietMilliseconds)
            LongOperation::runEvents(readOnly ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    if (m_aside == aside)
        m_aside.reset();
    return aside->rc;
}

void SqliteDriver::waitForStepAside() const
{
    m_hold.wait();
    if (const auto aside = m_aside) {
        std::unique_lock lock(aside->mutex);
        aside->ended.wait(lock, [&] { return aside->done; });
    }
}

void SqliteDriver::close()
{
    waitForStepAside();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

std::unique_ptr<DriverResult> SqliteDriver::prepare(const QString &sql, const std::vector<Variant> &params)
{
    waitForStepAside();
    if (!m_db)
        raiseAdo(err::ObjectClosed);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, &tail);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK)
        raise(rc);
    if (!stmt)
        throw ProviderError(err::ProviderSyntax, QStringLiteral("The command text holds no statement."),
                            kSqliteSource, QStringLiteral("42000"), SQLITE_MISUSE);
    if (tail && !isBlankSql(QString::fromUtf8(tail)))
        throw ProviderError(err::ProviderSyntax,
                            QStringLiteral("Only one statement can be run here; the text holds more."),
                            kSqliteSource, QStringLiteral("42000"), SQLITE_MISUSE);
    const int count = sqlite3_bind_parameter_count(raw);
    if (int(params.size()) > count)
        throw ProviderError(
            err::ProviderSyntax,
            QStringLiteral("%1 parameter values were given for %2 parameters.").arg(params.size()).arg(count),
            kSqliteSource, QStringLiteral("07001"), SQLITE_RANGE);
    for (size_t i = 0; i < params.size(); ++i) {
        const int brc = bindValue(raw, int(i) + 1, params[i]);
        if (brc != SQLITE_OK)
            raise(brc);
    }
    return std::make_unique<SqliteResult>(this, std::move(stmt));
}

std::unique_ptr<DriverResult> SqliteDriver::prepareSlowStart(const QString &sql,
                                                             const std::vector<Variant> &params)
{
    auto result = prepare(sql, params);
    static_cast<SqliteResult &>(*result).stepFirstAside();
    return result;
}

std::unique_ptr<DriverResult> SqliteDriver::startSlowStart(const QString &sql,
                                                           const std::vector<Variant> &params)
{
    auto result = prepare(sql, params);
    if (LongOperation::canRunEvents())
        static_cast<SqliteResult &>(*result).startFirstStep();
    else
        static_cast<SqliteResult &>(*result).stepFirstAside();
    return result;
}

bool SqliteDriver::asideDone(const std::shared_ptr<StepAside> &aside) const
{
    std::lock_guard lock(aside->mutex);
    return aside->done;
}

int SqliteDriver::parameterCount(const QString &sql)
{
    waitForStepAside();
    if (!m_db)
        raiseAdo(err::ObjectClosed);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK)
        raise(rc);
    return raw ? sqlite3_bind_parameter_count(raw) : 0;
}

namespace {

// The pieces of SQLite's own test for a complete statement (sqlite3_complete), read in one pass: asking
// the engine of the whole text so far at every ";" took time growing with the square of a literal full of
// them. A statement ends at a ";" outside literals, names and comments, except inside the body of a
// CREATE TRIGGER, which only "END" right after a ";" closes.
namespace complete {

enum Token { Semi, Blank, Other, Explain, Create, Temp, Trigger, End };
enum State { Invalid, Start, Normal, AfterExplain, AfterCreate, InTrigger, TriggerSemi, TriggerEnd };

// The next state by the present state (row) and the token read (column), both in the order above.
constexpr State transitions[8][8] = {
    {Start, Invalid, Normal, AfterExplain, AfterCreate, Normal, Normal, Normal},
    {Start, Start, Normal, AfterExplain, AfterCreate, Normal, Normal, Normal},
    {Start, Normal, Normal, Normal, Normal, Normal, Normal, Normal},
    {Start, AfterExplain, AfterExplain, Normal, AfterCreate, Normal, Normal, Normal},
    {Start, AfterCreate, Normal, Normal, Normal, AfterCreate, InTrigger, Normal},
    {TriggerSemi, InTrigger, InTrigger, InTrigger, InTrigger, InTrigger, InTrigger, InTrigger},
    {TriggerSemi, TriggerSemi, InTrigger, InTrigger, InTrigger, InTrigger, InTrigger, TriggerEnd},
    {Start, TriggerEnd, InTrigger, InTrigger, InTrigger, InTrigger, InTrigger, InTrigger},
};

bool isIdChar(char16_t c)
{
    return c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c == u'_' || c == u'$';
}

Token keyword(QStringView word)
{
    auto is = [&](const char *k) { return word.compare(QLatin1String(k), Qt::CaseInsensitive) == 0; };
    if (is("create"))
        return Create;
    if (is("trigger"))
        return Trigger;
    if (is("temp") || is("temporary"))
        return Temp;
    if (is("end"))
        return End;
    if (is("explain"))
        return Explain;
    return Other;
}

} // namespace complete
} // namespace

QStringList SqliteDriver::splitStatements(const QString &sql)
{
    namespace rule = complete;
    QStringList out;
    auto take = [&](qsizetype from, qsizetype to) {
        const QString piece = sql.mid(from, to - from);
        if (!isBlankSql(piece))
            out << piece;
    };
    const qsizetype n = sql.size();
    qsizetype start = 0;
    rule::State state = rule::Invalid;
    for (qsizetype i = 0; i < n;) {
        const char16_t c = sql.at(i).unicode();
        rule::Token token = rule::Other;
        qsizetype next = i + 1;
        // A literal, name or comment that is never closed runs to the end, where no ";" follows.
        auto through = [&](qsizetype end, qsizetype length) { next = end < 0 ? n : end + length; };
        switch (c) {
        case u';':
            token = rule::Semi;
            break;
        case u' ':
        case u'\r':
        case u'\t':
        case u'\n':
        case u'\f':
            token = rule::Blank;
            break;
        case u'/':
            if (i + 1 < n && sql.at(i + 1) == u'*') {
                through(sql.indexOf(QLatin1String("*/"), i + 2), 2);
                token = rule::Blank;
            }
            break;
        case u'-':
            if (i + 1 < n && sql.at(i + 1) == u'-') {
                through(sql.indexOf(u'\n', i + 2), 1);
                token = rule::Blank;
            }
            break;
        case u'[':
            through(sql.indexOf(u']', i + 1), 1);
            break;
        case u'`':
        case u'"':
        case u'\'':
            through(sql.indexOf(QChar(c), i + 1), 1);
            break;
        default:
            if (rule::isIdChar(c)) {
                while (next < n && rule::isIdChar(sql.at(next).unicode()))
                    ++next;
                token = rule::keyword(QStringView(sql).mid(i, next - i));
            }
            break;
        }
        state = rule::transitions[state][token];
        i = next;
        if (token == rule::Semi && state == rule::Start) {
            take(start, i);
            start = i;
            state = rule::Invalid;
        }
    }
    take(start, n);
    return out;
}

RecordStatement SqliteDriver::recordStatement(const RecordChange &change) const
{
    RecordChange kept = change;
    for (RecordField &f : kept.values) {
        const Variant *read = nullptr;
        for (const RecordField &u : change.unchanged)
            if (u.column == f.column)
                read = &u.value;
        f.value = dateForColumn(f.value, f.info.declaredType, read);
    }
    return Driver::recordStatement(kept);
}

Variant SqliteDriver::fromStorage(const Variant &raw, const ColumnInfo &column) const
{
    return typedValue(raw, column.type);
}

Variant SqliteDriver::fromSlot(const Slot &slot, const ColumnInfo &column) const
{
    // The engine's own storage classes, read without the stored Variant in between.
    switch (slot.type) {
    case SlotType::Int64:
        if (auto typed = typedInteger(slot.n.i, column.type))
            return std::move(*typed);
        return int64Variant(slot.n.i);
    case SlotType::Double:
        return typedDouble(slot.n.d, column.type);
    case SlotType::Utf8:
        if (isDateType(column.type)) {
            if (auto date = dateOfFileText(slot.data, slot.size))
                return std::move(*date);
            return Variant(slot.text());
        }
        if (column.type == adNumeric || column.type == adDecimal)
            return decimalFromText(slot.text());
        return Variant(slot.text());
    default:
        return typedValue(slot.toVariant(), column.type);
    }
}

QString SqliteDriver::exactlyEquals(const QString &column, const ColumnInfo &) const
{
    // A column declared COLLATE NOCASE (or RTRIM) would find 'ABC' equal to 'abc'.
    return column + QStringLiteral(" COLLATE BINARY IS ?");
}

void SqliteDriver::exec(const QString &sql)
{
    auto r = prepare(sql, {});
    while (r->next()) {
    }
}

std::vector<std::vector<Variant>> SqliteDriver::rows(const QString &sql, const std::vector<Variant> &params)
{
    auto r = prepare(sql, params);
    std::vector<std::vector<Variant>> out;
    while (r->next()) {
        std::vector<Variant> row;
        row.reserve(size_t(r->columnCount()));
        for (int i = 0; i < r->columnCount(); ++i)
            row.push_back(r->value(i));
        out.push_back(std::move(row));
    }
    return out;
}

void SqliteDriver::beginTransaction(int isolationLevel)
{
    Q_UNUSED(isolationLevel); // SQLite transactions are always serializable
    exec(QStringLiteral("BEGIN"));
}

void SqliteDriver::commitTransaction()
{
    // Writing a large transaction to the file takes a while: the window runs meanwhile.
    waitForStepAside();
    if (!m_db)
        raiseAdo(err::ObjectClosed);
    sqlite3_stmt *raw = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db, "COMMIT", -1, &raw, nullptr);
    StmtPtr commit(raw);
    if (prepared != SQLITE_OK)
        raise(prepared);
    const int rc = step(raw, true);
    if (rc != SQLITE_DONE)
        raise(rc);
}

void SqliteDriver::rollbackTransaction()
{
    exec(QStringLiteral("ROLLBACK"));
}

void SqliteDriver::savepoint(const QString &name)
{
    exec(QStringLiteral("SAVEPOINT ") + quoteIdentifier(dialect(), name));
}

void SqliteDriver::releaseSavepoint(const QString &name)
{
    exec(QStringLiteral("RELEASE ") + quoteIdentifier(dialect(), name));
}

void SqliteDriver::rollbackToSavepoint(const QString &name)
{
    exec(QStringLiteral("ROLLBACK TO ") + quoteIdentifier(dialect(), name));
    exec(QStringLiteral("RELEASE ") + quoteIdentifier(dialect(), name));
}

bool SqliteDriver::inTransaction() const
{
    waitForStepAside();
    return m_db && !sqlite3_get_autocommit(m_db);
}

void SqliteDriver::interrupt()
{
    stopStepping();
}

int SqliteDriver::stepStatement(sqlite3_stmt *stmt, const std::atomic<bool> *stop) const
{
    // A stop of the connection asked for while nothing stepped was for work that had ended already; the
    // statement's own stop holds whenever it was asked for.
    if (m_stepping.fetch_add(1) == 0)
        m_stopAsked = false;
    const std::atomic<bool> *outer = m_stepStop.exchange(stop);
    const int rc = sqlite3_step(stmt);
    m_stepStop = outer;
    if (m_stepping.fetch_sub(1) == 1)
        m_stopAsked = false;
    return rc;
}

void SqliteDriver::holdAside(bool take)
{
    if (!take) {
        m_hold.release();
        return;
    }
    m_hold.take();
    // A step of the caller's may still run aside (the work was started from inside its wait).
    waitForStepAside();
}

void SqliteDriver::setTimeout(int seconds)
{
    waitForStepAside();
    // A longer command timeout does not lengthen the wait for another program's lock: that wait cannot
    // be cancelled and would hold the window for the whole timeout (30 s) while the other program
    // writes. The lock is waited for briefly and then named, so the person can try again.
    if (m_db)
        sqlite3_busy_timeout(m_db, seconds > 0 ? std::min(seconds * 1000, kLockWaitMilliseconds)
                                               : kLockWaitMilliseconds);
}

std::function<void()> SqliteDriver::suspendForeignKeys()
{
    waitForStepAside();
    // The pragma is ignored inside a transaction.
    if (!m_db || inTransaction())
        return {};
    sqlite3_stmt *stmt = nullptr;
    bool on = false;
    if (sqlite3_prepare_v2(m_db, "PRAGMA foreign_keys", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        on = sqlite3_column_int(stmt, 0) != 0;
    sqlite3_finalize(stmt);
    if (!on)
        return {};
    exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    return [this] { exec(QStringLiteral("PRAGMA foreign_keys = ON")); };
}

Variant SqliteDriver::lastInsertRowId()
{
    waitForStepAside();
    return m_db ? int64Variant(sqlite3_last_insert_rowid(m_db)) : Variant::null();
}

void SqliteDriver::splitName(const QString &name, QString &catalog, QString &schema, QString &table)
{
    // "cat"."tab", [cat].[tab], `cat`.`tab` or plain cat.tab; SQLite knows no schema level. Blanks
    // around a plain part are no part of it; inside quotes they are.
    QStringList parts;
    QString cur;
    bool quoted = false;
    auto endPart = [&] {
        parts << (quoted ? cur : cur.trimmed());
        cur.clear();
        quoted = false;
    };
    int i = 0;
    const int n = name.size();
    while (i < n) {
        const QChar c = name.at(i);
        if (quoted && c != u'.' && c.isSpace()) {
            ++i;
        } else if (c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            if (!quoted && cur.trimmed().isEmpty())
                cur.clear();
            quoted = true;
            ++i;
            while (i < n) {
                if (name.at(i) == close) {
                    if (close != u']' && i + 1 < n && name.at(i + 1) == close) {
                        cur += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cur += name.at(i++);
            }
        } else if (c == u'.') {
            endPart();
            ++i;
        } else {
            cur += c;
            ++i;
        }
    }
    endPart();
    schema.clear();
    if (parts.size() >= 2) {
        catalog = parts.at(parts.size() - 2);
        table = parts.last();
    } else {
        catalog.clear();
        table = parts.last();
    }
}

QStringList SqliteDriver::catalogs()
{
    QStringList out;
    for (const auto &row : rows(QStringLiteral("SELECT name FROM pragma_database_list ORDER BY seq"))) {
        const QString name = row[0].stringValue();
        if (name != QLatin1String("temp"))
            out << name;
    }
    return out;
}

TableKey SqliteDriver::tableKey(const QString &catalog, const QString &schema, const QString &table)
{
    Q_UNUSED(schema);
    TableKey key;
    const QString cat = catalog.isEmpty() ? m_catalog : catalog;
    const auto list =
        rows(QStringLiteral("SELECT type, wr FROM pragma_table_list(?1) WHERE schema = ?2"), {table, cat});
    if (list.empty())
        return key;
    key.exists = true;
    const QString type = list[0][0].stringValue();
    if (type == QLatin1String("view")) {
        key.isView = true;
        return key;
    }
    const bool withoutRowId = CLng(list[0][1]) != 0;
    QStringList pk, columns;
    QString pkType;
    for (const auto &row :
         rows(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1, ?2) ORDER BY pk"),
              {table, cat})) {
        columns << row[0].stringValue();
        if (CLng(row[2]) > 0) {
            pk << row[0].stringValue();
            pkType = row[1].stringValue();
        }
    }
    if (withoutRowId) {
        key.keyColumns = pk;
        return key;
    }
    if (pk.size() == 1 && pkType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
        key.usesRowId = true;
        key.rowIdName = pk.first();
        key.autoIncrementColumns << pk.first();
        return key;
    }
    for (const char *candidate : {"rowid", "_rowid_", "oid"}) {
        const QString name = QString::fromLatin1(candidate);
        if (!columns.contains(name, Qt::CaseInsensitive)) {
            key.rowIdName = name;
            break;
        }
    }
    if (!pk.isEmpty()) {
        // A declared key survives VACUUM; a rowid that no column names may be renumbered by it.
        key.keyColumns = pk;
        return key;
    }
    key.usesRowId = !key.rowIdName.isEmpty();
    return key;
}

void SqliteDriver::setDatabaseName(const QString &catalog)
{
    if (!catalogs().contains(catalog, Qt::CaseInsensitive))
        throw ProviderError(err::ProviderGeneric, QStringLiteral("Unknown database '%1'.").arg(catalog),
                            kSqliteSource, QStringLiteral("HY000"), SQLITE_ERROR);
    m_catalog = catalog;
}

void SqliteDriver::compactInto(const QString &destination)
{
    if (QFileInfo::exists(destination))
        throw ProviderError(err::ProviderAlreadyExists,
                            QStringLiteral("The file '%1' already exists.").arg(destination), kSqliteSource,
                            QStringLiteral("HY000"), SQLITE_CANTOPEN);
    auto r = prepare(QStringLiteral("VACUUM INTO ?1"), {Variant(destination)});
    while (r->next()) {
    }
}

QString SqliteDriver::typeName(DataTypeEnum type, int definedSize, int precision, int numericScale) const
{
    // Names that typeOfDeclared maps back to the same ADO type.
    const QString size =
        definedSize > 0 && definedSize < 1073741823 ? QStringLiteral("(%1)").arg(definedSize) : QString();
    switch (type) {
    case adInteger:
    case adUnsignedSmallInt:
        return QStringLiteral("INTEGER");
    case adSmallInt:
        return QStringLiteral("SMALLINT");
    case adTinyInt:
    case adUnsignedTinyInt:
        return QStringLiteral("TINYINT");
    case adBigInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
        return QStringLiteral("BIGINT");
    case adSingle:
        return QStringLiteral("SINGLE");
    case adDouble:
        return QStringLiteral("DOUBLE");
    case adCurrency:
        return QStringLiteral("MONEY");
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        return QStringLiteral("NUMERIC(%1,%2)")
            .arg(precision > 0 && precision <= 28 ? precision : 18)
            .arg(numericScale >= 0 && numericScale <= 28 ? numericScale : 0);
    case adBoolean:
        return QStringLiteral("BOOLEAN");
    case adDate:
    case adDBTimeStamp:
    case adFileTime:
        return QStringLiteral("DATETIME");
    case adDBDate:
        return QStringLiteral("DATE");
    case adDBTime:
        return QStringLiteral("TIME");
    case adGUID:
        return QStringLiteral("GUID");
    case adChar:
    case adWChar:
        return QStringLiteral("CHAR") + (size.isEmpty() ? QStringLiteral("(255)") : size);
    case adBSTR:
    case adVarChar:
    case adVarWChar:
        return QStringLiteral("VARCHAR") + (size.isEmpty() ? QStringLiteral("(255)") : size);
    case adLongVarChar:
    case adLongVarWChar:
        return QStringLiteral("TEXT");
    case adBinary:
        return QStringLiteral("BINARY") + (size.isEmpty() ? QStringLiteral("(255)") : size);
    case adVarBinary:
        return QStringLiteral("VARBINARY") + (size.isEmpty() ? QStringLiteral("(255)") : size);
    case adLongVarBinary:
        return QStringLiteral("BLOB");
    default:
        return {};
    }
}

unsigned SqliteDriver::features() const
{
    return FeatureTransactions | FeatureSavepoints | FeatureCompact | FeatureAnotherConnection;
}

ProviderFacts SqliteDriver::providerFacts()
{
    ProviderFacts f;
    const QString version = QString::fromLatin1(sqlite3_libversion());
    f.friendlyName = QStringLiteral("SQLite database files");
    f.providerVersion = version;
    f.dbmsName = QStringLiteral("SQLite");
    f.dbmsVersion = version;
    f.dataSourceName = m_file;
    f.catalogTerm = QStringLiteral("Database");
    f.tableTerm = QStringLiteral("Table");
    f.readOnly = m_mode == adModeRead;
    f.more = {{QStringLiteral("Provider Name"), QStringLiteral("SQLite")},
              {QStringLiteral("Catalog Location"), int32_t(1)},            // DBPROPVAL_CL_START
              {QStringLiteral("Identifier Case Sensitivity"), int32_t(8)}, // DBPROPVAL_IC_MIXED
              {QStringLiteral("Quoted Identifier Sensitivity"), int32_t(8)},
              {QStringLiteral("Multiple Results"), int32_t(0)},
              {QStringLiteral("Transaction DDL"), int32_t(8)}, // DBPROPVAL_TC_ALL
              {QStringLiteral("Isolation Levels"), int32_t(adXactSerializable)},
              {QStringLiteral("Active Sessions"), int32_t(0)},
              {QStringLiteral("Maximum Row Size"), int32_t(0)}};
    return f;
}

namespace {

QString restrictionText(const std::vector<Variant> &restrictions, size_t i)
{
    if (i < restrictions.size() && restrictions[i].vt() == vbString)
        return restrictions[i].stringValue();
    return {};
}

} // namespace

QStringList SqliteDriver::catalogsNamed(const QString &restriction)
{
    const QStringList all = catalogs();
    if (restriction.isEmpty())
        return all;
    QStringList only;
    for (const QString &x : all)
        if (x.compare(restriction, Qt::CaseInsensitive) == 0)
            only << x;
    return only;
}

namespace {
// The statement that lists the tables and views of one catalog in name order, reading `columns`; with a
// name, only the object of that name.
QString objectListSql(const DialectFacts &d, const QString &catalog, const QString &columns,
                      const QString &name, std::vector<Variant> &params)
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") +
                  quoteIdentifier(d, catalog) +
                  QStringLiteral(".sqlite_master WHERE type IN ('table','view')");
    if (!name.isEmpty()) {
        sql += QStringLiteral(" AND name = ?1 COLLATE NOCASE");
        params.push_back(name);
    }
    return sql + QStringLiteral(" ORDER BY name COLLATE NOCASE");
}
} // namespace

std::vector<std::vector<Variant>> SqliteDriver::objects(const QString &catalog, const QString &name)
{
    // Tables and views of one catalog, with their type. Only a view's text is ever wanted; a large
    // schema's table texts would cost more than the rest.
    std::vector<Variant> params;
    auto list =
        rows(objectListSql(dialect(), catalog,
                           QStringLiteral("name, type, CASE type WHEN 'view' THEN sql END"), name, params),
             params);
    // The master table itself is no row of itself.
    if (name.isEmpty() || name.compare(QLatin1String("sqlite_master"), Qt::CaseInsensitive) == 0)
        list.insert(list.begin(), {Variant("sqlite_master"), Variant("table"), Variant::null()});
    return list;
}

std::vector<CatalogEntry> SqliteDriver::catalogs(const std::vector<Variant> &restrictions)
{
    std::vector<CatalogEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 0)))
        out.push_back({c, Variant::null()});
    return out;
}

std::vector<SchemaEntry> SqliteDriver::schemata(const std::vector<Variant> &restrictions)
{
    // No schema level: each catalog is its own.
    std::vector<SchemaEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 0)))
        out.push_back({c, Variant::null(), Variant::null(), Variant::null()});
    return out;
}

namespace {
// Lists one catalog at a time. A catalog's names are read at once and its statement ends there: a
// statement left open on the schema would make a DROP TABLE of this connection fail meanwhile ("database
// table is locked"). The entries, which cost far more than the names, are made a part at a time.
class SqliteTableLister : public TableLister
{
public:
    SqliteTableLister(SqliteDriver &driver, QStringList catalogs, QString name)
        : m_driver(driver)
        , m_catalogs(std::move(catalogs))
        , m_name(std::move(name))
    {
    }

    bool next(std::vector<TableEntry> &batch, size_t most) override
    {
        batch.clear();
        while (batch.size() < most) {
            if (m_next == m_names.size()) {
                if (++m_catalog >= m_catalogs.size())
                    break;
                readCatalog(batch);
                continue;
            }
            auto &[objectName, isView] = m_names[m_next++];
            const QString &type = isView ? m_view
                                  : objectName.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                                      ? m_system
                                      : m_table;
            batch.push_back(
                {m_catalogValue, Variant::null(), Variant(std::move(objectName)), type, Variant::null()});
        }
        return !batch.empty();
    }

private:
    void readCatalog(std::vector<TableEntry> &batch)
    {
        const QString &c = m_catalogs[m_catalog];
        m_catalogValue = Variant(c);
        m_names.clear();
        m_next = 0;
        // The master table itself is no row of itself.
        if (m_name.isEmpty() || m_name.compare(QLatin1String("sqlite_master"), Qt::CaseInsensitive) == 0)
            batch.push_back({m_catalogValue, Variant::null(), Variant(QStringLiteral("sqlite_master")),
                             m_system, Variant::null()});
        std::vector<Variant> params;
        const QString sql =
            objectListSql(m_driver.dialect(), c, QStringLiteral("name, type = 'view'"), m_name, params);
        auto r = m_driver.prepare(sql, params);
        while (r->next()) {
            int64_t isView = 0;
            r->integerValue(1, isView);
            m_names.emplace_back(r->rawValue(0).stringValue(), isView != 0);
        }
    }

    SqliteDriver &m_driver;
    QStringList m_catalogs;
    QString m_name;
    qsizetype m_catalog = -1;
    Variant m_catalogValue;
    std::vector<std::pair<QString, bool>> m_names; // the catalog's names, and whether each is a view
    size_t m_next = 0;
    const QString m_view = QStringLiteral("VIEW"), m_system = QStringLiteral("SYSTEM TABLE"),
                  m_table = QStringLiteral("TABLE");
};
} // namespace

std::unique_ptr<TableLister> SqliteDriver::listTables(const std::vector<Variant> &restrictions)
{
    return std::make_unique<SqliteTableLister>(*this, catalogsNamed(restrictionText(restrictions, 0)),
                                               restrictionText(restrictions, 2));
}

std::vector<TableEntry> SqliteDriver::tables(const std::vector<Variant> &restrictions)
{
    return allListedTables(restrictions);
}

std::vector<ViewEntry> SqliteDriver::views(const std::vector<Variant> &restrictions)
{
    std::vector<ViewEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 0)))
        for (const auto &o : objects(c, restrictionText(restrictions, 2)))
            if (o[1].stringValue() == QLatin1String("view"))
                out.push_back({c, Variant::null(), o[0], o[2], false, false, Variant::null()});
    return out;
}

std::vector<ColumnEntry> SqliteDriver::columns(const std::vector<Variant> &restrictions)
{
    std::vector<ColumnEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 0))) {
        for (const auto &o : objects(c, restrictionText(restrictions, 2))) {
            const TableKey key = tableKey(c, {}, o[0].stringValue());
            for (const auto &col : rows(QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk "
                                                       "FROM pragma_table_info(?1, ?2) ORDER BY cid"),
                                        {o[0], c})) {
                ColumnEntry e;
                e.catalog = c;
                e.schema = Variant::null();
                e.table = o[0];
                e.name = col[1];
                e.ordinal = int(CLng(col[0])) + 1;
                e.type = typeOfDeclared(col[2].stringValue());
                e.type.autoIncrement = key.autoIncrementColumns.contains(col[1].stringValue());
                e.type.nullable = CLng(col[3]) == 0;
                e.defaultValue = col[4];
                e.description = Variant::null();
                out.push_back(std::move(e));
            }
        }
    }
    return out;
}

std::vector<IndexColumnEntry> SqliteDriver::indexes(const std::vector<Variant> &restrictions)
{
    std::vector<IndexColumnEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 0))) {
        for (const auto &o : objects(c, restrictionText(restrictions, 4))) {
            if (o[1].stringValue() != QLatin1String("table"))
                continue;
            const QString table = o[0].stringValue();
            const TableKey key = tableKey(c, {}, table);
            if (key.usesRowId && key.rowIdName.compare(QLatin1String("rowid"), Qt::CaseInsensitive) &&
                key.rowIdName != QLatin1String("_rowid_") && key.rowIdName != QLatin1String("oid")) {
                // An INTEGER PRIMARY KEY is the table's own order, not an index SQLite lists.
                IndexColumnEntry e;
                e.catalog = c;
                e.schema = Variant::null();
                e.table = table;
                e.name = QStringLiteral("PrimaryKey");
                e.primaryKey = e.unique = e.clustered = true;
                e.column = key.rowIdName;
                e.filter = Variant::null();
                out.push_back(std::move(e));
            }
            for (const auto &idx : rows(QStringLiteral("SELECT name, \"unique\", origin, partial "
                                                       "FROM pragma_index_list(?1, ?2)"),
                                        {table, c})) {
                for (const auto &col : rows(QStringLiteral("SELECT seqno, name, \"desc\" FROM "
                                                           "pragma_index_xinfo(?1, ?2) WHERE key = 1 "
                                                           "ORDER BY seqno"),
                                            {idx[0], c})) {
                    IndexColumnEntry e;
                    e.catalog = c;
                    e.schema = Variant::null();
                    e.table = table;
                    e.name = idx[0];
                    e.primaryKey = idx[2].stringValue() == QLatin1String("pk");
                    e.unique = CLng(idx[1]) != 0;
                    e.ordinal = int(CLng(col[0])) + 1;
                    e.column = col[1];
                    e.descending = CLng(col[2]) != 0;
                    e.filter = CLng(idx[3]) ? Variant(QStringLiteral("partial")) : Variant::null();
                    out.push_back(std::move(e));
                }
            }
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const IndexColumnEntry &a, const IndexColumnEntry &b) {
        // OLE DB orders by UNIQUE (True first), TYPE, INDEX_NAME, ORDINAL_POSITION; callers walk the
        // unique indexes first and rely on the columns of one index staying together.
        if (a.unique != b.unique)
            return a.unique;
        const int t = a.table.stringValue().compare(b.table.stringValue(), Qt::CaseInsensitive);
        if (t)
            return t < 0;
        const int n = a.name.stringValue().compare(b.name.stringValue(), Qt::CaseInsensitive);
        if (n)
            return n < 0;
        return a.ordinal < b.ordinal;
    });
    return out;
}

std::vector<KeyColumnEntry> SqliteDriver::primaryKeys(const std::vector<Variant> &restrictions)
{
    std::vector<KeyColumnEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 0)))
        for (const auto &o : objects(c, restrictionText(restrictions, 2))) {
            if (o[1].stringValue() != QLatin1String("table"))
                continue;
            for (const auto &col : rows(QStringLiteral("SELECT name, pk FROM pragma_table_info(?1, ?2) "
                                                       "WHERE pk > 0 ORDER BY pk"),
                                        {o[0], c}))
                out.push_back(
                    {c, Variant::null(), o[0], col[0], int(CLng(col[1])), QStringLiteral("PrimaryKey")});
        }
    return out;
}

std::vector<ForeignKeyColumnEntry> SqliteDriver::foreignKeys(const std::vector<Variant> &restrictions)
{
    std::vector<ForeignKeyColumnEntry> out;
    for (const QString &c : catalogsNamed(restrictionText(restrictions, 3))) {
        for (const auto &o : objects(c, restrictionText(restrictions, 5))) {
            if (o[1].stringValue() != QLatin1String("table"))
                continue;
            const QString table = o[0].stringValue();
            for (const auto &fk :
                 rows(QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\", on_update, "
                                     "on_delete FROM pragma_foreign_key_list(?1, ?2) "
                                     "ORDER BY id, seq"),
                      {table, c})) {
                Variant pkColumn = fk[4];
                if (pkColumn.isNull()) {
                    // A reference without columns points at the parent's primary key.
                    const auto pkCols = rows(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) "
                                                            "WHERE pk = ?3"),
                                             {fk[2], c, int32_t(CLng(fk[1]) + 1)});
                    if (!pkCols.empty())
                        pkColumn = pkCols[0][0];
                }
                ForeignKeyColumnEntry e;
                e.pkCatalog = c;
                e.pkSchema = Variant::null();
                e.pkTable = fk[2];
                e.pkColumn = pkColumn;
                e.fkCatalog = c;
                e.fkSchema = Variant::null();
                e.fkTable = table;
                e.fkColumn = fk[3];
                e.ordinal = int(CLng(fk[1])) + 1;
                e.updateRule = fkRule(fk[5].stringValue());
                e.deleteRule = fkRule(fk[6].stringValue());
                e.pkName = QStringLiteral("PrimaryKey");
                e.fkName = QStringLiteral("FK_%1_%2").arg(table).arg(CLng(fk[0]));
                out.push_back(std::move(e));
            }
        }
    }
    return out;
}

std::vector<ProcedureEntry> SqliteDriver::procedures(const std::vector<Variant> &)
{
    return {};
}

std::vector<ProcedureParameterEntry> SqliteDriver::procedureParameters(const std::vector<Variant> &)
{
    return {};
}

std::vector<TypeEntry> SqliteDriver::types()
{
    struct T
    {
        const char *name;
        DataTypeEnum type;
        int size;
        const char *prefix;
        const char *suffix;
        const char *params;
        bool fixedPrec;
        bool autoUnique;
        bool isLong;
        bool fixedLength;
    };
    static const T list[] = {
        {"INTEGER", adInteger, 10, nullptr, nullptr, nullptr, true, false, false, true},
        {"AUTOINCREMENT", adInteger, 10, nullptr, nullptr, nullptr, true, true, false, true},
        {"BIGINT", adBigInt, 19, nullptr, nullptr, nullptr, true, false, false, true},
        {"SMALLINT", adSmallInt, 5, nullptr, nullptr, nullptr, true, false, false, true},
        {"TINYINT", adUnsignedTinyInt, 3, nullptr, nullptr, nullptr, true, false, false, true},
        {"BOOLEAN", adBoolean, 1, nullptr, nullptr, nullptr, true, false, false, true},
        {"REAL", adDouble, 15, nullptr, nullptr, nullptr, false, false, false, true},
        {"SINGLE", adSingle, 7, nullptr, nullptr, nullptr, false, false, false, true},
        {"MONEY", adCurrency, 19, nullptr, nullptr, nullptr, true, false, false, true},
        {"NUMERIC", adNumeric, 28, nullptr, nullptr, "precision,scale", true, false, false, true},
        {"DECIMAL", adDecimal, 28, nullptr, nullptr, "precision,scale", true, false, false, true},
        {"DECIMAL TEXT", adNumeric, 1000, nullptr, nullptr, "precision,scale", true, false, false, true},
        {"DATE", adDBDate, 10, "'", "'", nullptr, false, false, false, true},
        {"TIME", adDBTime, 8, "'", "'", nullptr, false, false, false, true},
        {"DATETIME", adDBTimeStamp, 19, "'", "'", nullptr, false, false, false, true},
        {"DATETIME", adDate, 19, "'", "'", nullptr, false, false, false, true},
        {"GUID", adGUID, 36, "'", "'", nullptr, false, false, false, true},
        {"CHAR", adWChar, 1073741823, "'", "'", "max length", false, false, false, true},
        {"VARCHAR", adVarWChar, 1073741823, "'", "'", "max length", false, false, false, false},
        {"TEXT", adLongVarWChar, 1073741823, "'", "'", nullptr, false, false, true, false},
        {"BLOB", adLongVarBinary, 1073741823, "X'", "'", nullptr, false, false, true, false},
        {"VARBINARY", adVarBinary, 1073741823, "X'", "'", "max length", false, false, false, false},
    };
    const Variant null = Variant::null();
    std::vector<TypeEntry> out;
    for (const T &t : list) {
        TypeEntry e;
        e.name = QString::fromLatin1(t.name);
        e.type = t.type;
        e.columnSize = int32_t(t.size);
        e.literalPrefix = t.prefix ? Variant(t.prefix) : null;
        e.literalSuffix = t.suffix ? Variant(t.suffix) : null;
        e.createParams = t.params ? Variant(t.params) : null;
        e.caseSensitive = t.type == adWChar || t.type == adVarWChar || t.type == adLongVarWChar;
        e.fixedPrecisionScale = t.fixedPrec;
        e.autoUnique = t.autoUnique;
        e.localTypeName = null;
        e.minimumScale = t.type == adNumeric || t.type == adDecimal ? Variant(int16_t(0)) : null;
        e.maximumScale =
            t.type == adNumeric || t.type == adDecimal ? Variant(int16_t(std::min(t.size, 1000))) : null;
        // The exact number kept as text is for numbers wider than a REAL keeps: never a code's first name.
        e.bestMatch = t.size != 1000;
        e.isLong = t.isLong;
        e.fixedLength = t.fixedLength;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<LiteralEntry> SqliteDriver::literals()
{
    struct L
    {
        const char *name;
        const char *value;
        const char *invalid;
        const char *invalidStart;
        int literal;
        int maxLen;
        bool supported;
    };
    static const L list[] = {
        {"CATALOG_NAME", nullptr, "\"", "0123456789", 2, 0, true},
        {"CATALOG_SEPARATOR", ".", nullptr, nullptr, 3, 1, true},
        {"COLUMN_ALIAS", nullptr, "\"", "0123456789", 5, 0, true},
        {"COLUMN_NAME", nullptr, "\"", "0123456789", 6, 0, true},
        {"CORRELATION_NAME", nullptr, "\"", "0123456789", 7, 0, true},
        {"INDEX_NAME", nullptr, "\"", "0123456789", 11, 0, true},
        {"LIKE_PERCENT", "%", nullptr, nullptr, 12, 1, true},
        {"LIKE_UNDERSCORE", "_", nullptr, nullptr, 13, 1, true},
        {"QUOTE", "\"", nullptr, nullptr, 15, 1, true},
        {"SCHEMA_NAME", nullptr, nullptr, nullptr, 16, 0, false},
        {"TABLE_NAME", nullptr, "\"", "0123456789", 17, 0, true},
        {"TEXT_COMMAND", nullptr, nullptr, nullptr, 18, 0, true},
        {"VIEW_NAME", nullptr, "\"", "0123456789", 20, 0, true},
        {"SCHEMA_SEPARATOR", nullptr, nullptr, nullptr, 27, 0, false},
        {"QUOTE_SUFFIX", "\"", nullptr, nullptr, 28, 1, true},
    };
    const Variant null = Variant::null();
    std::vector<LiteralEntry> out;
    for (const L &l : list)
        out.push_back({QString::fromLatin1(l.name), l.literal, l.value ? Variant(l.value) : null,
                       l.invalid ? Variant(l.invalid) : null, l.invalidStart ? Variant(l.invalidStart) : null,
                       l.supported, l.maxLen});
    return out;
}

// The embedded engine: a SQLite file opened by this driver (or by the file provider, or through ODBC).
EngineProfile sqliteProfile()
{
    EngineProfile p;
    DialectFacts &f = p.facts;
    f.engine = DialectFacts::Engine::SQLite;
    f.quotePrefix = QStringLiteral("\"");
    f.quoteSuffix = QStringLiteral("\"");
    f.catalogSeparator = QStringLiteral(".");
    f.nullSafeEquals = QStringLiteral("IS");
    f.invalidChars = QStringLiteral("\"");
    f.invalidStartingChars = QStringLiteral("0123456789");
    f.defaultCatalog = QStringLiteral("main");
    f.hasCatalogs = true;
    f.namesCaseSensitive = false;
    f.octetsPerCharacter = 2;
    f.datetimePrecision = 0;
    f.caseFreeOrder = QStringLiteral("%1 COLLATE NOCASE");
    f.caseFreeCompare = QStringLiteral("%1 %2 ? COLLATE sondrel_nocase");
    f.qualifiedIndexNames = true;
    f.autoNumberKey = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    f.limitClause = true;
    f.transactionalStructure = true;
    f.ownColumnChange = true;
    f.typeNames = {{QStringLiteral("AutoNumber"), QStringLiteral("INTEGER")}};
    f.numberedKeyClause = QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    f.makesDatabaseFiles = true;
    f.keepsColumnDescriptions = false;
    f.numberDigits = 15;
    f.exactTextType = QStringLiteral("DECIMAL TEXT");
    p.name = QStringLiteral("SQLite");
    p.driverNames = {QStringLiteral("SQLite")};
    p.dbmsNames = {QStringLiteral("SQLite")};
    p.sqlSection = QStringLiteral("SQLite");
    p.columnChangeRoute = EngineProfile::ColumnChangeRoute::Rebuild;
    // A file, also the offer that shows a string of a provider no offer claims.
    connstr::ConnectionFields file;
    file.kind = 0;
    file.caption = QStringLiteral("SQLite database file");
    file.shape = connstr::ConnectionFields::Shape::File;
    file.provider = QStringLiteral("SQLite");
    file.fileFilter = QStringLiteral(
        "SQLite databases (*.db;*.sqlite;*.sqlite3)|*.db;*.sqlite;*.sqlite3|All files (*.*)|*.*");
    file.readsOtherProviders = true;
    p.connectionOffers = {file};
    return p;
}

} // namespace ado
