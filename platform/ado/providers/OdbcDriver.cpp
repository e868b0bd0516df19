#include "OdbcDriver.h"

#include "Connection.h"
#include "Conversions.h"
#include "EngineModule.h"
#include "Instant.h"
#include "LongOperation.h"
#include "OdbcDriverCharset.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "RowStore.h"
#include "SqliteDriver.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <thread>

#include <functional>

namespace ado {

namespace odbc {

namespace {
const QString kOdbcSource = QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
}

// A statement of a connection that runs on a worker thread while the connection's own thread turns its
// event loop (OdbcResult::startAside), or work of another thread's that holds the connection
// (OdbcDriver::holdAside). Drivers allow a statement handle on another thread only while no other thread
// uses the connection: every other use of it passes `waitForEnd` first; the holding thread's own uses go
// on.
struct WorkAside
{
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    std::thread::id holder; // the thread that holds the connection, while one does

    bool over() const { return !running || holder == std::this_thread::get_id(); }
    bool heldHere()
    {
        std::lock_guard lock(mutex);
        return running && holder == std::this_thread::get_id();
    }
    bool busy()
    {
        std::lock_guard lock(mutex);
        return running;
    }
    void waitForEnd()
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return over(); });
    }
    // Waits at most `milliseconds`; true once nothing runs aside.
    bool endedWithin(int milliseconds)
    {
        std::unique_lock lock(mutex);
        return ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return over(); });
    }
    void setRunning(bool on)
    {
        {
            std::lock_guard lock(mutex);
            running = on;
            holder = {};
        }
        ended.notify_all();
    }
    // Takes the connection for the calling thread once nothing else runs aside.
    void hold()
    {
        std::unique_lock lock(mutex);
        ended.wait(lock, [this] { return !running; });
        running = true;
        holder = std::this_thread::get_id();
    }
};

struct Handle
{
    Handle(SQLSMALLINT type, SQLHANDLE parent)
        : type(type)
    {
        if (SQLAllocHandle(type, parent, &h) != SQL_SUCCESS && type != SQL_HANDLE_ENV)
            h = SQL_NULL_HANDLE;
    }
    ~Handle()
    {
        if (!h)
            return;
        if (type == SQL_HANDLE_DBC && connected)
            SQLDisconnect(h);
        SQLFreeHandle(type, h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    SQLSMALLINT type;
    SQLHANDLE h = SQL_NULL_HANDLE;
    bool connected = false;
    // The server connection dropped (the server went away or restarted): the driver opens another with
    // the same connection string where nothing of an open transaction is lost with it
    // (OdbcDriver::reopenIfLost); the results made on this one cannot run again (rebind refuses).
    std::atomic<bool> lost = false;
    // A transaction is open on the connection (autocommit off), and whether a statement was prepared in
    // it since it began: one found lost before that is begun again on a new connection.
    bool transaction = false;
    bool transactionUsed = false;
    // A connection is freed only after its statements: they hold the connection's handle alive.
    std::shared_ptr<Handle> parent;
    // A connection's statement running aside, while one does.
    WorkAside aside;
    // Texts are bound and read as their UTF-8 bytes rather than as wide characters: MariaDB's driver
    // miscounts the length of a wide text holding a character whose low byte is 0xD8 to 0xDB (Ø, Ú,
    // 付...), taking one character past its end for each, so such a text would arrive with characters it
    // never had; and it ends a wide text it reads at its first NUL.
    bool utf8Texts = false;
    // MySQL and MariaDB on a connection whose texts are not UTF-8: its character set. A text holding
    // bytes that are no UTF-8 (read from SQLite) has no wide form there (MariaDB's driver fails converting
    // it, "Memory allocation error"), and its bytes would be read in this character set, as other
    // characters: it is refused, saying why.
    QString narrowCharset;
    // The character sets the session's texts are sent in and read in, where the program knows them: texts
    // then go and come as their bytes in that set, one holding a character the set lacks refused before
    // it is sent. Null where it does not (the driver converts wide texts, as on other engines).
    std::shared_ptr<const SessionCharset> sent, read;
    // MySQL and MariaDB: the session's sql_mode reads a backslash in a literal as itself. Read at open and
    // again after a statement that sets the sql_mode.
    bool noBackslashEscapes = false;
    // MariaDB: the session's sql_mode where it holds no strict mode, under which the server stores a value
    // it cannot keep cut short or clamped with no more than a warning, which its driver does not report.
    // The program's own writes run with strict mode added to it (OdbcDriver::strictWrite). None where
    // the session is strict, or the engine is another. Read with noBackslashEscapes.
    std::optional<QString> laxMode;
    bool mariadb = false;
    // MySQL and MariaDB: a statement the server refused may come back as SQL_SUCCESS_WITH_INFO (see
    // `refusalAsError`).
    bool refusalsAsInfo = false;
    // MySQL and MariaDB: the session's time zone, where the program knows its rules (one offset, or a zone
    // whose offsets agree with the server's): the server's dates and times are local times there and are
    // read with their offset, and a date with an offset is written as its instant's local time there, so
    // that it is read back as the same instant. Read at open and again after a statement that sets it.
    std::optional<int32_t> fixedOffset;
    QTimeZone zone;
    // The session's zone where the program does not know its rules and its offset changes over the year:
    // the dates are read and written as its local times, without an offset.
    QString unknownZone;
};

struct Environment
{
    Environment()
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h);
        if (h)
            SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~Environment()
    {
        if (h)
            SQLFreeHandle(SQL_HANDLE_ENV, h);
    }
    SQLHENV h = SQL_NULL_HANDLE;
};

namespace {

const SQLWCHAR *w(const QString &s)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC with UTF-16 wide characters");
    return reinterpret_cast<const SQLWCHAR *>(s.utf16());
}

// Catalog functions leave many columns Null; as names they are empty.
QString str(const Variant &v)
{
    return v.isNull() || v.vt() == vbEmpty ? QString() : CStr(v);
}

bool ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// An execute's answer, SQL_ERROR where the server refused the statement. MariaDB's driver answers a statement
// the server refused with SQL_SUCCESS_WITH_INFO where the server's SQLSTATE is of the warning class "01":
// 1265 "Data truncated for column" of a value bound for an ENUM or SET column under a strict sql_mode, whose
// row the server left as it was. The server's error number tells that refusal from a note of the driver's
// own, which carries none; the server's warnings the driver does not report at all.
SQLRETURN refusalAsError(SQLRETURN rc, SQLHSTMT stmt, const Handle &dbc)
{
    if (rc != SQL_SUCCESS_WITH_INFO || !dbc.refusalsAsInfo)
        return rc;
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[2] = {};
    SQLSMALLINT length = 0;
    const bool refused =
        ok(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, text, 1, &length)) && native != 0;
    return refused ? SQL_ERROR : rc;
}

int numberForState(const QString &state)
{
    if (state == QLatin1String("42S02"))
        return err::ProviderNoSuchTable;
    if (state == QLatin1String("42S22"))
        return err::ProviderNoSuchColumn;
    if (state == QLatin1String("42S01") || state == QLatin1String("42S11"))
        return err::ProviderAlreadyExists;
    if (state.startsWith(QLatin1String("23")))
        return err::ProviderIntegrity;
    if (state == QLatin1String("HY008"))
        return err::ProviderCancelled;
    if (state == QLatin1String("HYT00"))
        return err::ProviderTimeout;
    if (state.startsWith(QLatin1String("42")) || state == QLatin1String("37000"))
        return err::ProviderSyntax;
    return err::ProviderGeneric;
}

[[noreturn]] void raise(SQLSMALLINT type, SQLHANDLE handle, const QString &context = {},
                        const QString &secret = {})
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    QString message, sqlState = QStringLiteral("HY000");
    if (handle && ok(SQLGetDiagRecW(type, handle, 1, state, &native, text, 1023, &length))) {
        sqlState = QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5);
        message = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), std::min<int>(length, 1023));
    }
    // The tags that name the driver and the engine ("[ma-3.1.15][10.11.19-MariaDB]") are not the message;
    // the error's source says where it came from.
    static const QRegularExpression tags(QStringLiteral("^(\\[[^\\]\\n]*\\]\\s*)+"));
    message.remove(tags);
    if (message.isEmpty())
        message = QStringLiteral("The ODBC driver reported a failure without a message.");
    // Some drivers repeat the connection string in their messages.
    if (!secret.isEmpty())
        message.replace(secret, QStringLiteral("****"));
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    throw ProviderError(numberForState(sqlState), message, kOdbcSource, sqlState, int(native));
}

// Whether an error says that the server connection dropped: the server went away or restarted, or the
// network between them broke. MariaDB's and MySQL's drivers tell it by 08S01 or their client's 2006
// "server has gone away", 2013 "Lost connection to server during query" and 2055.
bool saysConnectionLost(const ProviderError &e)
{
    const QString &state = e.sqlState();
    const int native = e.nativeError();
    return state == QLatin1String("08S01") || state == QLatin1String("08003") ||
           state == QLatin1String("08007") || native == 2006 || native == 2013 || native == 2055 ||
           e.description().contains(QLatin1String("gone away"), Qt::CaseInsensitive) ||
           e.description().contains(QLatin1String("Lost connection"), Qt::CaseInsensitive);
}

// What a person is told after the driver's own words when the connection of `dbc` was found lost.
QString lostNote(const Handle &dbc)
{
    return dbc.transaction ? QStringLiteral("The connection to the server was lost, and the open transaction "
                                            "with it: nothing of it was saved. Once it is rolled back, the "
                                            "next statement connects again.")
                           : QStringLiteral("The connection to the server was lost; the next statement "
                                            "connects again.");
}

// raise for a failure on the connection `dbc` or one of its statements: a connection found lost is
// marked so and the person told what became of it (`note`, else lostNote).
[[noreturn]] void raiseOn(Handle &dbc, SQLSMALLINT type, SQLHANDLE handle, const QString &note = {})
{
    try {
        raise(type, handle);
    } catch (const ProviderError &e) {
        if (!dbc.lost && !saysConnectionLost(e))
            throw;
        dbc.lost = true;
        throw ProviderError(e.number(),
                            e.description().trimmed() + u' ' + (note.isEmpty() ? lostNote(dbc) : note),
                            e.source(), e.sqlState(), e.nativeError());
    }
}

ColumnInfo typeOf(SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, bool isUnsigned)
{
    ColumnInfo c;
    auto fixed = [&c](DataTypeEnum type, int sz, int precision) {
        c.type = type;
        c.definedSize = sz;
        c.precision = precision;
        c.fixedLength = true;
    };
    auto text = [&c, size](DataTypeEnum type, DataTypeEnum longType) {
        if (size == 0 || size > 65535) {
            c.type = longType;
            c.definedSize = 1073741823;
            c.isLong = true;
        } else {
            c.type = type;
            c.definedSize = int(size);
        }
    };
    switch (sqlType) {
    case SQL_BIT:
        fixed(adBoolean, 2, 255);
        break;
    case SQL_TINYINT:
        fixed(isUnsigned ? adUnsignedTinyInt : adTinyInt, 1, 3);
        break;
    case SQL_SMALLINT:
        fixed(isUnsigned ? adUnsignedSmallInt : adSmallInt, 2, 5);
        break;
    case SQL_INTEGER:
        fixed(isUnsigned ? adUnsignedInt : adInteger, 4, 10);
        break;
    case SQL_BIGINT:
        fixed(isUnsigned ? adUnsignedBigInt : adBigInt, 8, 19);
        break;
    case SQL_REAL:
        fixed(adSingle, 4, 7);
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        fixed(adDouble, 8, 15);
        break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // The digits the column holds, past the 28 a Decimal value takes: a copy of the table elsewhere
        // is made as wide as this one.
        fixed(adNumeric, 19, size > 0 ? int(size) : 28);
        c.numericScale = std::min<int>(digits, c.precision);
        break;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        fixed(adDBDate, 6, 10);
        break;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        fixed(adDBTime, 6, 8);
        break;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        fixed(adDBTimeStamp, 16, 19);
        break;
    case SQL_GUID:
        fixed(adGUID, 16, 255);
        break;
    case SQL_CHAR:
        text(adChar, adLongVarChar);
        c.fixedLength = !c.isLong;
        break;
    case SQL_WCHAR:
        text(adWChar, adLongVarWChar);
        c.fixedLength = !c.isLong;
        break;
    case SQL_VARCHAR:
        text(adVarChar, adLongVarChar);
        break;
    case SQL_WVARCHAR:
        text(adVarWChar, adLongVarWChar);
        break;
    case SQL_LONGVARCHAR:
        text(adLongVarChar, adLongVarChar);
        c.type = adLongVarChar;
        c.isLong = true;
        break;
    case SQL_WLONGVARCHAR:
        text(adLongVarWChar, adLongVarWChar);
        c.type = adLongVarWChar;
        c.isLong = true;
        break;
    case SQL_BINARY:
        text(adBinary, adLongVarBinary);
        c.fixedLength = !c.isLong;
        break;
    case SQL_VARBINARY:
        text(adVarBinary, adLongVarBinary);
        break;
    case SQL_LONGVARBINARY:
        text(adLongVarBinary, adLongVarBinary);
        c.type = adLongVarBinary;
        c.isLong = true;
        break;
    default:
        text(adVarWChar, adLongVarWChar);
        break;
    }
    if (c.isLong)
        c.definedSize = 1073741823;
    return c;
}

bool isBinary(DataTypeEnum t)
{
    return t == adBinary || t == adVarBinary || t == adLongVarBinary;
}

// The offset from UTC of the session's zone at a day and time, taken as UTC (`utc`) or as the zone's own
// local time; nullopt where the session's zone is not known or the day is outside the calendar.
std::optional<int32_t> sessionOffset(const Handle &dbc, int64_t micros, bool utc)
{
    if (dbc.fixedOffset)
        return dbc.fixedOffset;
    if (!dbc.zone.isValid())
        return std::nullopt;
    const CivilInstant c = civilOfMicros(micros);
    const QDate day(int(c.year), c.month, c.day);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(c.micros / 1000));
    const QDateTime at = utc ? QDateTime(day, time, Qt::UTC) : QDateTime(day, time, dbc.zone);
    if (!at.isValid() || c.year < 1)
        return std::nullopt;
    return utc ? dbc.zone.offsetFromUtc(at) : at.offsetFromUtc();
}

// A date and time the server gave, with the offset of the session's zone where the program knows it.
Variant sessionDate(const Handle &dbc, Variant date)
{
    if (date.vt() != vbDate || !date.hasExactDate())
        return date;
    const int64_t micros = *date.dateMicros();
    if (const std::optional<int32_t> offset = sessionOffset(dbc, micros, false))
        return Variant::exactDate(micros, *offset);
    return date;
}

// The text a date is sent with: a date with an offset as its instant's local time in the session's zone
// where the program knows it, any other as it stands.
QString sessionDateText(const Handle &dbc, const Variant &date)
{
    const std::optional<int32_t> offset = date.dateOffset();
    if (offset) {
        const int64_t utc = *date.dateMicros() - int64_t(*offset) * 1000000;
        if (const std::optional<int32_t> local = sessionOffset(dbc, utc, true))
            return provider::isoDateText(utc + int64_t(*local) * 1000000, adDBTimeStamp);
    }
    // The year before 1 is year 0 in ISO 8601, which the engines behind ODBC read (MariaDB keeps it);
    // "0001 BC" none reads.
    const QString text = provider::isoDateText(date, adDBTimeStamp);
    if (text.startsWith(QLatin1String("0001-")) && text.endsWith(QLatin1String(" BC")))
        return QStringLiteral("0000") + text.mid(4, text.size() - 7);
    return text;
}

// Values handed to SQLBindParameter stay in these buffers until the statement ran.
struct Bindings
{
    std::vector<QByteArray> buffers;
    std::vector<SQLLEN> indicators;
};

void bindParameters(SQLHSTMT stmt, const std::vector<Variant> &params, Bindings &b, const Handle &dbc)
{
    const size_t n = params.size();
    b.buffers.resize(n);
    b.indicators.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Variant &v = params[i];
        SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR, digits = 0;
        SQLULEN size = 1;
        QByteArray &buf = b.buffers[i];
        auto put = [&buf](const auto &value) {
            buf = QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
        };
        switch (v.vt()) {
        case vbEmpty:
        case vbNull:
            cType = SQL_C_CHAR;
            sqlType = SQL_VARCHAR;
            b.indicators[i] = SQL_NULL_DATA;
            break;
        case vbBoolean:
            cType = SQL_C_BIT;
            sqlType = SQL_BIT;
            put(static_cast<unsigned char>(v.boolValue() ? 1 : 0));
            break;
        case vbInteger:
        case vbLong:
        case vbByte:
            cType = SQL_C_SLONG;
            sqlType = SQL_INTEGER;
            size = 10;
            put(static_cast<SQLINTEGER>(CLng(v)));
            break;
        case vbSingle:
        case vbDouble:
            cType = SQL_C_DOUBLE;
            sqlType = SQL_DOUBLE;
            size = 15;
            put(v.vt() == vbSingle ? double(v.singleValue()) : v.doubleValue());
            break;
        case vbDate: {
            // As text to the microsecond: a driver that takes the parts keeps only what it knows of the
            // fraction (SQLite's, milliseconds), the text reaches every engine as it was read.
            const QString text = sessionDateText(dbc, v);
            buf = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            sqlType = SQL_TYPE_TIMESTAMP;
            size = 26;
            digits = 6;
            break;
        }
        default:
            if (v.isByteArray()) {
                buf = v.arrayValue().bytes();
                cType = SQL_C_BINARY;
                sqlType = buf.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
                size = SQLULEN(std::max<qsizetype>(buf.size(), 1));
            } else if (v.vt() == vbCurrency || v.vt() == vbDecimal) {
                const QString text = provider::textOfValue(v);
                buf = text.toLatin1();
                cType = SQL_C_CHAR;
                sqlType = SQL_DECIMAL;
                size = 28;
                const int point = int(text.indexOf(u'.'));
                digits = SQLSMALLINT(point < 0 ? 0 : text.size() - point - 1);
            } else if (dbc.utf8Texts) {
                const QString text = provider::textOfValue(v);
                buf = provider::bytesOfText(text);
                cType = SQL_C_CHAR;
                sqlType = text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
                size = SQLULEN(std::max<qsizetype>(text.size(), 1));
            } else if (dbc.sent) {
                const QString text = provider::textOfValue(v);
                if (const QString why = dbc.sent->refusal(text); !why.isEmpty())
                    throw ProviderError(err::ProviderGeneric, why, kOdbcSource, QStringLiteral("22021"), 0);
                buf = dbc.sent->bytesOf(text);
                cType = SQL_C_CHAR;
                sqlType = text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
                size = SQLULEN(std::max<qsizetype>(text.size(), 1));
            } else if (!dbc.narrowCharset.isEmpty() && v.vt() == vbString &&
                       provider::holdsRawBytes(v.stringValue())) {
                throw ProviderError(
                    err::ProviderGeneric,
                    QStringLiteral("The text holds bytes that are not UTF-8. The server takes "
                                   "them as they are only on a connection whose character "
                                   "set is utf8mb4, and this connection's is %1.")
                        .arg(dbc.narrowCharset),
                    kOdbcSource, QStringLiteral("22021"), 0);
            } else {
                const QString text = provider::textOfValue(v);
                buf = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
                sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
                size = SQLULEN(std::max<qsizetype>(text.size(), 1));
            }
            break;
        }
        if (b.indicators[i] != SQL_NULL_DATA)
            b.indicators[i] = SQLLEN(buf.size());
        // An empty text is bound with a buffer all the same: drivers read a missing one as Null.
        static char emptyValue = 0;
        const SQLRETURN rc =
            SQLBindParameter(stmt, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, size, digits,
                             buf.isEmpty() ? &emptyValue : buf.data(), SQLLEN(buf.size()), &b.indicators[i]);
        if (!ok(rc))
            raise(SQL_HANDLE_STMT, stmt, QStringLiteral("Binding parameter %1").arg(i + 1));
    }
}

// The bytes a character may take in the character set of the database the connection is in, which a new
// table's texts take.
const QString kDatabaseCharsetBytes =
    QStringLiteral("(SELECT MAXLEN FROM information_schema.CHARACTER_SETS WHERE CHARACTER_SET_NAME = "
                   "@@character_set_database)");

void readSqlMode(Handle &dbc, const QString &sqlMode)
{
    const QStringList modes = sqlMode.split(u',', Qt::SkipEmptyParts);
    dbc.noBackslashEscapes = modes.contains(QLatin1String("NO_BACKSLASH_ESCAPES"), Qt::CaseInsensitive);
    const bool strict = modes.contains(QLatin1String("STRICT_TRANS_TABLES"), Qt::CaseInsensitive) ||
                        modes.contains(QLatin1String("STRICT_ALL_TABLES"), Qt::CaseInsensitive);
    // The server's own names of modes are plain words; a mode of any other text is sent as no mode.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_,]*$"));
    dbc.laxMode.reset();
    if (dbc.mariadb && !strict)
        dbc.laxMode = plain.match(sqlMode).hasMatch() ? sqlMode : QString();
}

class OdbcResult : public DriverResult
{
public:
    using Executor = std::function<SQLRETURN(SQLHSTMT)>;

    OdbcResult(std::shared_ptr<Handle> dbc, int timeout, Executor executor, const QString &prepareSql,
               std::vector<Variant> params, std::mutex *runningMutex, void **running)
        : m_stmt((dbc->aside.waitForEnd(), std::make_unique<Handle>(SQL_HANDLE_STMT, dbc->h)))
        , m_executor(std::move(executor))
        , m_params(std::move(params))
        , m_runningMutex(runningMutex)
        , m_running(running)
    {
        m_stmt->parent = std::move(dbc);
        if (!m_stmt->h)
            raiseOn(*m_stmt->parent, SQL_HANDLE_DBC, m_stmt->parent->h);
        if (timeout > 0)
            SQLSetStmtAttr(m_stmt->h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout)),
                           0);
        if (!prepareSql.isNull()) {
            m_prepared = true;
            if (!ok(SQLPrepareW(m_stmt->h, const_cast<SQLWCHAR *>(w(prepareSql)), SQL_NTS)))
                raiseOn(*m_stmt->parent, SQL_HANDLE_STMT, m_stmt->h);
            bindParameters(m_stmt->h, m_params, m_bindings, *m_stmt->parent);
            describe();
        } else {
            // Catalog functions run at once; their columns are known afterwards.
            start();
        }
    }

    ~OdbcResult() override
    {
        // A statement begun aside and still running is stopped before it goes; the handle is freed only
        // once the worker has left it.
        if (m_asideRun && !m_asideRun->done)
            SQLCancel(m_stmt->h);
        m_stmt->parent->aside.waitForEnd();
        if (m_asideRun)
            m_asideRun->resultGone = true;
        if (m_runningMutex) {
            std::lock_guard lock(*m_runningMutex);
            if (*m_running == m_stmt->h)
                *m_running = nullptr;
        }
    }

    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns.at(size_t(index)); }

    // The execute and the first fetch run on a worker thread while this thread's event loop turns: the
    // engine may give the first row only after it sorted every row.
    void startAside() { m_startAside = true; }
    // The execute and the first fetch begun on a worker thread now, returning at once: ready() tells
    // when they are done, and next() awaits them, the event loop turning. Whatever else reaches the
    // connection meanwhile waits for them.
    void beginAside()
    {
        m_stmt->parent->aside.waitForEnd();
        m_started = true;
        auto run = std::make_shared<AsideRun>();
        const std::shared_ptr<Handle> dbc = m_stmt->parent;
        const SQLHSTMT stmt = m_stmt->h;
        // A statement described when it was prepared has rows to fetch; one that is not learns its columns
        // only once it ran.
        const bool fetch = !m_columns.empty();
        setRunning(true);
        m_asideRun = run;
        dbc->aside.setRunning(true);
        workerPool().start([dbc, stmt, fetch, run, executor = m_executor] {
            run->executed = refusalAsError(executor(stmt), stmt, *dbc);
            if (fetch && ok(run->executed))
                run->fetched = SQLFetch(stmt);
            run->done = true;
            dbc->aside.setRunning(false);
        });
    }
    bool ready() const override { return !m_asideRun || m_asideRun->done; }
    // A statement that sets the sql_mode or the time zone: once it ran, the session's settings are read
    // again.
    void readSettingsAfter() { m_readsSettings = true; }

    bool next() override
    {
        // A second look at these rows from within the wait would take the row the first fetch brings.
        if (m_awaiting)
            raiseAdo(err::StillExecuting, kOdbcSource);
        if (m_asideRun)
            return awaitAside();
        m_stmt->parent->aside.waitForEnd();
        if (!m_started) {
            if (m_startAside && LongOperation::canRunEvents()) {
                beginAside();
                return awaitAside();
            }
            start();
        }
        if (m_done)
            return false;
        return fetched(SQLFetch(m_stmt->h));
    }

    Variant value(int index) const override
    {
        const Variant &raw = m_row.at(size_t(index));
        if (raw.vt() != vbString)
            return raw;
        const DataTypeEnum type = m_columns[size_t(index)].type;
        Variant value = provider::valueFromText(raw.stringValue(), type);
        return type == adDBTimeStamp ? sessionDate(*m_stmt->parent, std::move(value)) : value;
    }
    Variant rawValue(int index) const override { return m_row.at(size_t(index)); }
    int64_t rowsAffected() const override { return m_affected; }

    bool rebind(const std::vector<Variant> &params) override
    {
        // A statement of a connection that was lost since is gone with it: the caller prepares it anew.
        if (!m_prepared || m_stmt->parent->lost)
            return false;
        if (m_asideRun)
            raiseAdo(err::StillExecuting, kOdbcSource);
        m_stmt->parent->aside.waitForEnd();
        SQLFreeStmt(m_stmt->h, SQL_CLOSE);
        SQLFreeStmt(m_stmt->h, SQL_RESET_PARAMS);
        m_params = params;
        m_bindings = Bindings();
        bindParameters(m_stmt->h, m_params, m_bindings, *m_stmt->parent);
        m_started = false;
        m_done = false;
        m_affected = 0;
        return true;
    }

private:
    // What the worker did, kept apart from the result: a result destroyed by what ran meanwhile (it
    // waits for the worker first) leaves it here for the waiting call to find.
    struct AsideRun
    {
        SQLRETURN executed = SQL_ERROR;
        std::optional<SQLRETURN> fetched;
        std::atomic<bool> done = false; // the worker has left the statement
        bool resultGone = false;
    };

    // The end of what beginAside began, awaited with the event loop turning where it can.
    bool awaitAside()
    {
        const std::shared_ptr<AsideRun> run = m_asideRun;
        const std::shared_ptr<Handle> dbc = m_stmt->parent;
        const SQLHSTMT stmt = m_stmt->h;
        m_awaiting = true;
        if (LongOperation::canRunEvents())
            LongOperation::waitLettingEventsRun(
                [&dbc](int milliseconds) { return dbc->aside.endedWithin(milliseconds); });
        else
            dbc->aside.waitForEnd();
        // The result may have been destroyed by what ran meanwhile; it waited for the worker first.
        if (run->resultGone)
            raiseAdo(err::ObjectClosed, kOdbcSource);
        m_awaiting = false;
        m_asideRun.reset();
        setRunning(false);
        // Every call on the handle clears what the driver said about the one before: a failed fetch is
        // reported before anything else is asked of the statement.
        if (run->fetched && *run->fetched != SQL_NO_DATA && !ok(*run->fetched)) {
            m_done = true;
            raiseOn(*m_stmt->parent, SQL_HANDLE_STMT, stmt);
        }
        executed(run->executed);
        if (m_done)
            return false;
        return fetched(run->fetched ? *run->fetched : SQLFetch(stmt));
    }

    bool fetched(SQLRETURN rc)
    {
        if (rc == SQL_NO_DATA) {
            m_done = true;
            SQLCloseCursor(m_stmt->h);
            return false;
        }
        if (!ok(rc)) {
            m_done = true;
            raiseOn(*m_stmt->parent, SQL_HANDLE_STMT, m_stmt->h);
        }
        readRow();
        return true;
    }

    void describe()
    {
        SQLSMALLINT count = 0;
        SQLNumResultCols(m_stmt->h, &count);
        m_columns.clear();
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(count); ++i) {
            SQLWCHAR name[512] = {};
            SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
            SQLULEN size = 0;
            SQLDescribeColW(m_stmt->h, i, name, 511, &nameLength, &type, &size, &digits, &nullable);
            SQLLEN isUnsigned = 0, autoUnique = 0;
            SQLColAttributeW(m_stmt->h, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
            SQLColAttributeW(m_stmt->h, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
            ColumnInfo c = typeOf(type, size, digits, isUnsigned == SQL_TRUE && type != SQL_BIT);
            c.name =
                QString::fromUtf16(reinterpret_cast<const char16_t *>(name), std::min<int>(nameLength, 511));
            // SQLite's driver counts a name's UTF-8 bytes rather than its characters: what lies past the
            // name is the buffer's zeros.
            while (c.name.endsWith(QChar(u'\0')))
                c.name.chop(1);
            c.nullable = nullable != SQL_NO_NULLS;
            c.autoIncrement = autoUnique == SQL_TRUE;
            c.baseCatalog = attribute(i, SQL_DESC_CATALOG_NAME);
            c.baseSchema = attribute(i, SQL_DESC_SCHEMA_NAME);
            c.baseTable = attribute(i, SQL_DESC_BASE_TABLE_NAME);
            if (c.baseTable.isEmpty())
                c.baseTable = attribute(i, SQL_DESC_TABLE_NAME);
            c.baseColumn = attribute(i, SQL_DESC_BASE_COLUMN_NAME);
            if (c.baseTable.isEmpty())
                c.baseColumn.clear();
            else if (c.baseColumn.isEmpty())
                c.baseColumn = c.name;
            m_sqlTypes.push_back(type);
            m_columns.push_back(std::move(c));
        }
    }

    QString attribute(SQLUSMALLINT column, SQLUSMALLINT field)
    {
        SQLWCHAR text[512] = {};
        SQLSMALLINT length = 0;
        if (!ok(SQLColAttributeW(m_stmt->h, column, field, text, sizeof text - sizeof(SQLWCHAR), &length,
                                 nullptr)))
            return {};
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(text),
                                  std::min<int>(length / int(sizeof(SQLWCHAR)), 511));
    }

    // What Cancel stops (OdbcDriver::interrupt).
    void setRunning(bool on)
    {
        if (!m_runningMutex)
            return;
        std::lock_guard lock(*m_runningMutex);
        if (on)
            *m_running = m_stmt->h;
        else if (*m_running == m_stmt->h)
            *m_running = nullptr;
    }

    void start()
    {
        m_started = true;
        setRunning(true);
        const SQLRETURN rc = m_executor(m_stmt->h);
        setRunning(false);
        executed(refusalAsError(rc, m_stmt->h, *m_stmt->parent));
    }

    void executed(SQLRETURN rc)
    {
        if (rc == SQL_NO_DATA) {
            m_done = true;
            return;
        }
        if (!ok(rc)) {
            m_done = true;
            raiseOn(*m_stmt->parent, SQL_HANDLE_STMT, m_stmt->h);
        }
        SQLLEN affected = 0;
        if (ok(SQLRowCount(m_stmt->h, &affected)) && affected > 0)
            m_affected = affected;
        if (m_columns.empty())
            describe();
        if (m_columns.empty())
            m_done = true;
        if (m_readsSettings) {
            OdbcResult mode(
                m_stmt->parent, 0, [](SQLHSTMT s) { return SQLExecute(s); },
                QStringLiteral("SELECT @@SESSION.sql_mode"), {}, nullptr, nullptr);
            if (mode.next())
                readSqlMode(*m_stmt->parent, str(mode.value(0)));
            readSessionZone(m_stmt->parent);
        }
    }

public:
    // The session's time zone, as far as the program can know its rules (see Handle::zone).
    static void readSessionZone(const std::shared_ptr<Handle> &dbc)
    {
        dbc->fixedOffset.reset();
        dbc->zone = QTimeZone();
        dbc->unknownZone.clear();
        // The offsets now and in a winter and a summer of the northern half, as the server counts them.
        OdbcResult r(
            dbc, 0, [](SQLHSTMT s) { return SQLExecute(s); },
            QStringLiteral("SELECT @@SESSION.time_zone, TIMESTAMPDIFF(SECOND, UTC_TIMESTAMP(), NOW()), "
                           "TIMESTAMPDIFF(SECOND, '2001-01-15 12:00:00', CONVERT_TZ('2001-01-15 12:00:00', "
                           "'+00:00', @@SESSION.time_zone)), TIMESTAMPDIFF(SECOND, '2001-07-15 12:00:00', "
                           "CONVERT_TZ('2001-07-15 12:00:00', '+00:00', @@SESSION.time_zone))"),
            {}, nullptr, nullptr);
        if (!r.next())
            return;
        const QString name = str(r.value(0));
        std::optional<int32_t> offsets[3];
        for (int i = 0; i < 3; ++i)
            if (!r.value(i + 1).isNull())
                offsets[i] = CLng(r.value(i + 1));
        static const QRegularExpression offsetName(QStringLiteral("^([+-])(\\d{1,2}):(\\d{2})$"));
        if (const QRegularExpressionMatch m = offsetName.match(name); m.hasMatch()) {
            dbc->fixedOffset = (m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60) *
                               (m.captured(1) == QLatin1String("-") ? -1 : 1);
            return;
        }
        // The server's own zone, or a named one: this machine's rules of it, where they give the server's
        // offsets.
        const QTimeZone candidate =
            name == QLatin1String("SYSTEM") ? QTimeZone::systemTimeZone() : QTimeZone(name.toUtf8());
        const auto agrees = [&](const QDateTime &at, const std::optional<int32_t> &offset) {
            return offset && candidate.offsetFromUtc(at) == *offset;
        };
        const QTime noon(12, 0);
        if (candidate.isValid() && agrees(QDateTime::currentDateTimeUtc(), offsets[0]) &&
            agrees(QDateTime(QDate(2001, 1, 15), noon, Qt::UTC), offsets[1]) &&
            agrees(QDateTime(QDate(2001, 7, 15), noon, Qt::UTC), offsets[2])) {
            if (candidate.hasTransitions())
                dbc->zone = candidate;
            else
                dbc->fixedOffset = *offsets[0];
            return;
        }
        if (offsets[0] && offsets[0] == offsets[1] && offsets[0] == offsets[2])
            dbc->fixedOffset = *offsets[0];
        else
            dbc->unknownZone = name;
    }

private:
    void readRow()
    {
        const size_t n = m_columns.size();
        m_row.assign(n, Variant::null());
        for (size_t i = 0; i < n; ++i) {
            const SQLUSMALLINT col = SQLUSMALLINT(i + 1);
            const DataTypeEnum t = m_columns[i].type;
            SQLLEN ind = 0;
            switch (m_sqlTypes[i]) {
            case SQL_BIT: {
                unsigned char b = 0;
                if (ok(SQLGetData(m_stmt->h, col, SQL_C_BIT, &b, sizeof b, &ind)) && ind != SQL_NULL_DATA)
                    m_row[i] = Variant(b != 0);
                continue;
            }
            case SQL_TINYINT:
            case SQL_SMALLINT:
            case SQL_INTEGER:
            case SQL_BIGINT: {
                SQLBIGINT v = 0;
                if (t == adUnsignedBigInt)
                    break; // beyond a signed 64-bit number: read as text below
                if (ok(SQLGetData(m_stmt->h, col, SQL_C_SBIGINT, &v, sizeof v, &ind)) &&
                    ind != SQL_NULL_DATA) {
                    if (t == adSmallInt || t == adTinyInt)
                        m_row[i] = Variant(int16_t(v));
                    else if (t == adUnsignedTinyInt)
                        m_row[i] = Variant(uint8_t(v));
                    else
                        m_row[i] = int64Variant(v);
                }
                continue;
            }
            case SQL_REAL:
            case SQL_FLOAT:
            case SQL_DOUBLE: {
                double v = 0;
                if (ok(SQLGetData(m_stmt->h, col, SQL_C_DOUBLE, &v, sizeof v, &ind)) && ind != SQL_NULL_DATA)
                    m_row[i] = t == adSingle ? Variant(float(v)) : Variant(v);
                continue;
            }
            default:
                break;
            }
            // Text and binary arrive in pieces until the driver has given it all. A connection that binds
            // texts as UTF-8 reads them so too: MariaDB's driver ends a wide text at its first NUL. One
            // whose character set the program knows reads their bytes in it.
            const bool binary = isBinary(t);
            const SessionCharset *charset = m_stmt->parent->read.get();
            const bool narrow = !binary && (m_stmt->parent->utf8Texts || charset);
            QByteArray data;
            char buffer[8192];
            bool isNull = false;
            for (;;) {
                const SQLRETURN rc = SQLGetData(m_stmt->h, col,
                                                binary   ? SQL_C_BINARY
                                                : narrow ? SQL_C_CHAR
                                                         : SQL_C_WCHAR,
                                                buffer, sizeof buffer, &ind);
                if (rc == SQL_NO_DATA)
                    break;
                if (!ok(rc))
                    raiseOn(*m_stmt->parent, SQL_HANDLE_STMT, m_stmt->h);
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                const qsizetype room = binary   ? qsizetype(sizeof buffer)
                                       : narrow ? qsizetype(sizeof buffer) - 1
                                                : qsizetype(sizeof buffer) - 2;
                qsizetype got = (ind == SQL_NO_TOTAL || ind > room) ? room : qsizetype(ind);
                if (!binary && !narrow && rc == SQL_SUCCESS) {
                    // The last piece of a text ends at its terminating NUL. Some drivers (MariaDB's
                    // for narrow columns) count fewer bytes than they wrote, which would cut the text.
                    const auto *units = reinterpret_cast<const char16_t *>(buffer);
                    qsizetype end = got / 2;
                    while (end < room / 2 && units[end] != 0)
                        ++end;
                    got = std::max(got, end * 2);
                }
                data.append(buffer, got);
                if (rc == SQL_SUCCESS)
                    break;
            }
            if (isNull)
                continue;
            if (binary)
                m_row[i] = Variant::byteArray(data);
            else if (narrow && charset)
                m_row[i] = Variant(charset->textOf(data.constData(), data.size()));
            else if (narrow)
                m_row[i] = Variant(QString::fromUtf8(data));
            else
                m_row[i] = Variant(QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()),
                                                      data.size() / 2));
        }
    }

    std::unique_ptr<Handle> m_stmt;
    Executor m_executor;
    std::vector<Variant> m_params;
    Bindings m_bindings;
    std::mutex *m_runningMutex = nullptr;
    void **m_running = nullptr;
    std::vector<ColumnInfo> m_columns;
    std::vector<SQLSMALLINT> m_sqlTypes;
    std::vector<Variant> m_row;
    bool m_prepared = false;
    bool m_startAside = false;
    bool m_readsSettings = false;
    std::shared_ptr<AsideRun> m_asideRun; // from the execute begun aside until next() takes its end
    bool m_awaiting = false;              // next() awaits that end, the event loop turning
    bool m_started = false;
    bool m_done = false;
    int64_t m_affected = 0;
};

// Runs `call` on the connection `dbc` from a thread of the pool while the event loop turns here (where
// it can); whatever else reaches the connection meanwhile waits for it.
SQLRETURN runAside(const std::shared_ptr<Handle> &dbc, const std::function<SQLRETURN()> &call)
{
    dbc->aside.waitForEnd();
    if (!LongOperation::canRunEvents())
        return call();
    dbc->aside.setRunning(true);
    auto result = std::make_shared<SQLRETURN>(SQL_ERROR);
    workerPool().start([dbc, call, result] {
        *result = call();
        dbc->aside.setRunning(false);
    });
    LongOperation::waitLettingEventsRun(
        [&](int milliseconds) { return dbc->aside.endedWithin(milliseconds); });
    return *result;
}

// The rows of an export into one table, sent as arrays of parameters of one INSERT prepared for the
// whole export: a column's values lie side by side in one buffer of the C type the column's SQL type
// asks for, and one execute stores them all. The execute runs on a thread of the pool while the event
// loop turns here; whatever else reaches the connection meanwhile waits for it (WorkAside). A value the
// arrays cannot carry as the INSERT of the row alone binds it is left to that INSERT.
class ArrayAppender : public BulkAppender
{
public:
    enum Kind { Integer, Real, Bytes, Text };

    ArrayAppender(std::shared_ptr<Handle> dbc, std::unique_ptr<Handle> stmt, std::vector<Kind> kinds,
                  std::vector<SQLSMALLINT> sqlTypes, std::mutex *runningMutex, void **running)
        : m_dbc(std::move(dbc))
        , m_stmt(std::move(stmt))
        , m_kinds(std::move(kinds))
        , m_sqlTypes(std::move(sqlTypes))
        , m_runningMutex(runningMutex)
        , m_running(running)
        , m_columns(m_kinds.size())
    {
    }
    ~ArrayAppender() override
    {
        goPastAndClear("rows dropped with the appender go with the rollback its caller makes",
                       [&] { settle(); });
    }

    bool add(const Variant *values) override
    {
        const size_t mark = m_cells.size();
        for (size_t c = 0; c < m_columns; ++c) {
            Cell cell;
            if (!cellOf(values[c], c, cell)) {
                m_cells.resize(mark);
                return false;
            }
            m_bytes += cell.text.size();
            m_cells.push_back(std::move(cell));
        }
        ++m_rows;
        return true;
    }
    int pending() const override { return m_rows; }
    bool full() const override { return m_bytes >= kMostBytes || m_rows >= kMostRows; }
    void discard() override
    {
        m_cells.clear();
        m_rows = 0;
        m_bytes = 0;
    }
    int refusedRow() const override { return m_refusedRow; }

    bool overlaps() const override { return true; }
    void flush() override
    {
        send();
        settle();
    }

    // The execute runs aside while the caller reads on; the arrays stay until it has ended.
    void send() override
    {
        settle();
        m_refusedRow = 0;
        if (m_rows == 0)
            return;
        const std::vector<Cell> cells = std::exchange(m_cells, {});
        const SQLULEN rows = SQLULEN(std::exchange(m_rows, 0));
        m_bytes = 0;
        SQLHSTMT stmt = m_stmt->h;
        m_dbc->aside.waitForEnd();
        // Column-wise arrays: per column its values and their lengths or Null marks.
        m_buffers.assign(m_columns, {});
        m_indicators.assign(m_columns, std::vector<SQLLEN>(rows));
        m_status.assign(rows, SQL_PARAM_UNUSED);
        m_processed = 0;
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN),
                       0);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, m_status.data(), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &m_processed, 0);
        for (size_t c = 0; c < m_columns; ++c) {
            const Kind kind = m_kinds[c];
            size_t width = kind == Integer ? sizeof(SQLBIGINT) : kind == Real ? sizeof(double) : 1;
            if (kind == Bytes || kind == Text)
                for (SQLULEN r = 0; r < rows; ++r)
                    width = std::max(width, size_t(cells[r * m_columns + c].text.size()) + 1);
            std::vector<char> &buffer = m_buffers[c];
            std::vector<SQLLEN> &indicators = m_indicators[c];
            buffer.assign(width * rows, 0);
            for (SQLULEN r = 0; r < rows; ++r) {
                const Cell &cell = cells[r * m_columns + c];
                char *at = buffer.data() + r * width;
                if (cell.null) {
                    indicators[r] = SQL_NULL_DATA;
                } else if (kind == Integer) {
                    std::memcpy(at, &cell.integer, sizeof cell.integer);
                    indicators[r] = 0;
                } else if (kind == Real) {
                    std::memcpy(at, &cell.real, sizeof cell.real);
                    indicators[r] = 0;
                } else {
                    std::memcpy(at, cell.text.constData(), size_t(cell.text.size()));
                    indicators[r] = SQLLEN(cell.text.size());
                }
            }
            const SQLSMALLINT cType = kind == Integer ? SQL_C_SBIGINT
                                      : kind == Real  ? SQL_C_DOUBLE
                                      : kind == Bytes ? SQL_C_BINARY
                                                      : SQL_C_CHAR;
            const SQLRETURN rc = SQLBindParameter(stmt, SQLUSMALLINT(c + 1), SQL_PARAM_INPUT, cType,
                                                  m_sqlTypes[c], SQLULEN(std::max<size_t>(width, 1)), 0,
                                                  buffer.data(), SQLLEN(width), indicators.data());
            if (!ok(rc))
                raise(SQL_HANDLE_STMT, stmt, QStringLiteral("Binding parameter %1").arg(c + 1));
        }
        {
            std::lock_guard lock(*m_runningMutex);
            *m_running = stmt;
        }
        m_executed = std::make_shared<SQLRETURN>(SQL_ERROR);
        if (!LongOperation::canRunEvents()) {
            *m_executed = SQLExecute(stmt);
            return;
        }
        // Whatever else reaches the connection meanwhile waits for the execute (WorkAside).
        m_dbc->aside.setRunning(true);
        workerPool().start([dbc = m_dbc, stmt, executed = m_executed] {
            *executed = SQLExecute(stmt);
            dbc->aside.setRunning(false);
        });
    }

    void settle() override
    {
        if (!m_executed)
            return;
        const std::shared_ptr<Handle> dbc = m_dbc;
        LongOperation::waitLettingEventsRun(
            [&](int milliseconds) { return dbc->aside.endedWithin(milliseconds); });
        const SQLRETURN executed = *std::exchange(m_executed, nullptr);
        SQLHSTMT stmt = m_stmt->h;
        {
            std::lock_guard lock(*m_runningMutex);
            if (*m_running == stmt)
                *m_running = nullptr;
        }
        const bool rowRefused =
            std::find(m_status.begin(), m_status.end(), SQL_PARAM_ERROR) != m_status.end();
        if ((!ok(refusalAsError(executed, stmt, *dbc)) || rowRefused) && executed != SQL_NO_DATA) {
            for (size_t r = 0; r < m_status.size(); ++r)
                if (m_status[r] == SQL_PARAM_ERROR) {
                    m_refusedRow = int(r + 1);
                    break;
                }
            // The driver's message is read before the statement is closed, which would clear it.
            try {
                raise(SQL_HANDLE_STMT, stmt);
            } catch (...) {
                SQLFreeStmt(stmt, SQL_CLOSE);
                throw;
            }
        }
        SQLLEN stored = -1;
        const bool fewer = dbc->refusalsAsInfo && executed != SQL_NO_DATA && ok(SQLRowCount(stmt, &stored)) &&
                           stored >= 0 && SQLULEN(stored) < m_processed;
        SQLFreeStmt(stmt, SQL_CLOSE);
        if (fewer)
            raiseIfRefused(stored);
    }

private:
    // MariaDB's driver answers a batch the server refused under a warning-class SQLSTATE (a value an ENUM
    // column does not list) with SQL_SUCCESS, every row's status a success and no diagnostic, though the
    // server stored none of the rows: the count of rows stored tells, and the server's own error says why.
    // A count that is short where the server reports no error (a driver that counts a batch's rows
    // otherwise) is no refusal.
    void raiseIfRefused(SQLLEN stored)
    {
        QString message = QStringLiteral("The server stored %1 of the %2 rows sent.")
                              .arg(stored)
                              .arg(qulonglong(m_processed));
        int code = 0;
        bool refused = true;
        goPastAndClear("the batch is taken as refused when the server's errors cannot be read", [&] {
            OdbcResult errors(
                m_dbc, 0, [](SQLHSTMT s) { return SQLExecute(s); }, QStringLiteral("SHOW ERRORS LIMIT 1"), {},
                nullptr, nullptr);
            refused = errors.next();
            if (refused) {
                code = str(errors.value(1)).toInt();
                message = str(errors.value(2));
            }
        });
        if (refused)
            throw ProviderError(err::ProviderGeneric, message, kOdbcSource, QStringLiteral("HY000"), code);
    }

    // Rows a flush sends at most, and the bytes of text and binary values after which it sends them.
    static constexpr int kMostRows = 5000;
    static constexpr qsizetype kMostBytes = 8 << 20;
    // Longer texts and bytes go on their own: a column's array is as wide as its longest value.
    static constexpr qsizetype kMostValueBytes = 8000;

    struct Cell
    {
        bool null = false;
        SQLBIGINT integer = 0;
        double real = 0;
        QByteArray text;
    };

    bool cellOf(const Variant &v, size_t column, Cell &cell) const
    {
        if (v.isNull() || v.isEmpty()) {
            cell.null = true;
            return true;
        }
        switch (m_kinds[column]) {
        case Integer:
            switch (v.vt()) {
            case vbInteger:
            case vbLong:
            case vbByte:
                cell.integer = CLng(v);
                return true;
            case vbBoolean:
                cell.integer = v.boolValue() ? 1 : 0;
                return true;
            case vbDecimal: {
                const Decimal &d = v.decimalValue();
                if (d.scale != 0 || d.hi != 0 || d.lo > uint64_t(INT64_MAX))
                    return false;
                cell.integer = d.negative ? -SQLBIGINT(d.lo) : SQLBIGINT(d.lo);
                return true;
            }
            default:
                return false;
            }
        case Real:
            if (v.vt() != vbDouble && v.vt() != vbSingle)
                return false;
            cell.real = v.vt() == vbSingle ? double(v.singleValue()) : v.doubleValue();
            return true;
        case Bytes:
            if (!v.isByteArray())
                return false;
            cell.text = v.arrayValue().bytes();
            return cell.text.size() <= kMostValueBytes;
        case Text:
            if (m_sqlTypes[column] == SQL_TYPE_TIMESTAMP) {
                // As the INSERT sends a date; any other value there is the INSERT's to convert.
                if (v.vt() != vbDate)
                    return false;
                try {
                    cell.text = sessionDateText(*m_dbc, v).toLatin1();
                } catch (const ComError &) {
                    return false; // a date with no text: its own insert reports it
                }
                return true;
            }
            switch (v.vt()) {
            case vbString:
                // Bytes that are no UTF-8 would have the server refuse the whole array: the row is left to
                // its own insert, which stores them where the column keeps bytes or says why not.
                if (provider::holdsRawBytes(v.stringValue()))
                    return false;
                cell.text = provider::bytesOfText(v.stringValue());
                break;
            case vbInteger:
            case vbLong:
            case vbByte:
            case vbDecimal:
            case vbCurrency:
                cell.text = provider::textOfValue(v).toLatin1();
                break;
            default:
                return false;
            }
            return cell.text.size() <= kMostValueBytes;
        }
        return false;
    }

    std::shared_ptr<Handle> m_dbc;
    std::unique_ptr<Handle> m_stmt;
    std::vector<Kind> m_kinds;
    std::vector<SQLSMALLINT> m_sqlTypes;
    std::mutex *m_runningMutex;
    void **m_running;
    size_t m_columns;
    std::vector<Cell> m_cells;
    // The arrays of the execute running aside, and its outcome once it has ended.
    std::vector<std::vector<char>> m_buffers;
    std::vector<std::vector<SQLLEN>> m_indicators;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_processed = 0;
    std::shared_ptr<SQLRETURN> m_executed;
    int m_rows = 0;
    qsizetype m_bytes = 0;
    int m_refusedRow = 0;
};

QString braced(const QString &value)
{
    // The ODBC rule for values that hold separators: braces, with a closing brace doubled.
    if (value.contains(u';') || value.contains(u'{') || value.contains(u'}') || value.contains(u'=') ||
        value.trimmed() != value) {
        QString v = value;
        v.replace(QLatin1String("}"), QLatin1String("}}"));
        return u'{' + v + u'}';
    }
    return value;
}

bool isKey(const QString &key, const char *name)
{
    return key.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Keywords of the connection string that are ADO's, not the ODBC driver's.
bool isAdoKeyword(const QString &key)
{
    static const char *const keys[] = {"Extended Properties",
                                       "Initial Catalog",
                                       "Persist Security Info",
                                       "Prompt",
                                       "Connect Timeout",
                                       "Locale Identifier",
                                       "OLE DB Services",
                                       "Mode",
                                       "Provider",
                                       "General Timeout",
                                       "Window Handle",
                                       "Current Catalog"};
    for (const char *k : keys)
        if (isKey(key, k))
            return true;
    return false;
}

// The file of the driver a connection string names, through the driver manager's ini files: the
// program tells ODBC dialects apart by it. Empty when the string names none that is installed.
QString driverFile(const QString &connectionString)
{
    QString driver, dsn;
    for (const QString &part : splitOdbcAttributes(connectionString)) {
        const QString key = part.section(u'=', 0, 0).trimmed();
        QString value = part.section(u'=', 1).trimmed();
        if (value.startsWith(u'{') && value.endsWith(u'}'))
            value = value.mid(1, value.size() - 2);
        if (isKey(key, "DRIVER"))
            driver = value;
        else if (isKey(key, "DSN"))
            dsn = value;
    }
    auto profile = [](const QString &section, const char *file) {
        char buffer[1024] = {};
        const QByteArray s = section.toUtf8();
        SQLGetPrivateProfileString(s.constData(), "Driver", "", buffer, sizeof buffer - 1, file);
        return QString::fromUtf8(buffer);
    };
    if (driver.isEmpty() && !dsn.isEmpty())
        driver = profile(dsn, "ODBC.INI");
    if (driver.isEmpty())
        return {};
    const QString path = driver.contains(u'/') ? driver : profile(driver, "ODBCINST.INI");
    return path.isEmpty() ? QString() : path.section(u'/', -1);
}

} // namespace
} // namespace odbc

namespace {
// The names one of the driver manager's lists gives, in its order, each once.
QStringList managerNames(bool drivers)
{
    odbc::Environment env;
    QStringList names;
    if (!env.h)
        return names;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLWCHAR name[512] = {};
        SQLWCHAR other[1024] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT otherLength = 0;
        const SQLRETURN rc =
            drivers ? SQLDriversW(env.h, direction, name, 511, &nameLength, other, 1023, &otherLength)
                    : SQLDataSourcesW(env.h, direction, name, 511, &nameLength, other, 1023, &otherLength);
        if (!odbc::ok(rc))
            break;
        const QString n = QString::fromUtf16(reinterpret_cast<const char16_t *>(name)).trimmed();
        if (!n.isEmpty() && !names.contains(n))
            names << n;
        direction = SQL_FETCH_NEXT;
    }
    return names;
}
} // namespace

using odbc::Handle;
using odbc::OdbcResult;

OdbcDriver::OdbcDriver() = default;

OdbcDriver::~OdbcDriver()
{
    close();
}

bool OdbcDriver::isOpen() const
{
    return m_dbc && m_dbc->connected;
}

QString OdbcDriver::odbcConnectionString(const OpenArguments &args)
{
    QString extended;
    QStringList parts;
    bool hasSource = false, hasUser = false, hasPassword = false;
    auto note = [&](const QString &key) {
        const QString k = key.trimmed();
        if (odbc::isKey(k, "DSN") || odbc::isKey(k, "DRIVER") || odbc::isKey(k, "FILEDSN"))
            hasSource = true;
        if (odbc::isKey(k, "UID"))
            hasUser = true;
        if (odbc::isKey(k, "PWD"))
            hasPassword = true;
    };
    for (const auto &[key, value] : args.options) {
        if (odbc::isKey(key, "Extended Properties")) {
            extended = value.trimmed();
            for (const QString &part : splitOdbcAttributes(extended))
                note(part.section(u'=', 0, 0));
        }
    }
    if (!extended.isEmpty())
        parts << extended;
    for (const auto &[key, value] : args.options) {
        if (odbc::isAdoKeyword(key))
            continue;
        note(key);
        parts << key.trimmed() + u'=' + odbc::braced(value);
    }
    if (!args.dataSource.isEmpty() && !hasSource)
        parts.prepend(QStringLiteral("DSN=") + odbc::braced(args.dataSource));
    if (!args.userId.isEmpty() && !hasUser)
        parts << QStringLiteral("UID=") + odbc::braced(args.userId);
    if (!args.password.isEmpty() && !hasPassword)
        parts << QStringLiteral("PWD=") + odbc::braced(args.password);
    QString out;
    for (QString p : parts) {
        while (p.endsWith(u';'))
            p.chop(1);
        if (!p.isEmpty())
            out += p + u';';
    }
    return out;
}

void OdbcDriver::open(const OpenArguments &args)
{
    close();
    m_args = args;
    // A connection opened again after it was lost keeps the environment its old handles came from.
    if (!m_env || !m_env->h)
        m_env = std::make_shared<odbc::Environment>();
    if (!m_env->h)
        throw ProviderError(err::ProviderGeneric, QStringLiteral("The ODBC driver manager cannot start."),
                            odbc::kOdbcSource, QStringLiteral("IM004"), 0);
    auto dbc = std::make_shared<Handle>(SQL_HANDLE_DBC, m_env->h);
    if (!dbc->h)
        odbc::raise(SQL_HANDLE_ENV, m_env->h);
    const QString in = odbcConnectionString(args);
    if (args.mode == adModeRead)
        SQLSetConnectAttr(dbc->h, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
    // A server that does not answer is given up after the connection's timeout; a driver that keeps no
    // such bound (SQLSetConnectAttr refuses it) waits as its server makes it, and the wait can be stopped.
    if (args.timeout > 0)
        SQLSetConnectAttr(dbc->h, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(args.timeout)), 0);
    SQLWCHAR out[2048] = {};
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc->h, nullptr, const_cast<SQLWCHAR *>(odbc::w(in)), SQL_NTS, out,
                                           2047, &outLength, SQL_DRIVER_NOPROMPT);
    if (!odbc::ok(rc))
        odbc::raise(SQL_HANDLE_DBC, dbc->h, QStringLiteral("Cannot connect to the ODBC data source"),
                    args.password);
    dbc->connected = true;
    m_dbc = std::move(dbc);

    m_dbms = info(SQL_DBMS_NAME);
    m_driverName = odbc::driverFile(in);
    if (m_driverName.isEmpty())
        m_driverName = info(SQL_DRIVER_NAME);
    m_dataSource = info(SQL_DATA_SOURCE_NAME);
    // What is known of the engine behind the driver comes from the dialects' table; what the driver tells
    // of itself stands over it.
    const bool mysql = isDbms("MySQL") || isDbms("MariaDB");
    m_dialect = providerDialect(QString(), m_dbms);
    const int knownLength = m_dialect.maxIdentifierLength;
    QString quote = info(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    m_dialect.quotePrefix = quote;
    m_dialect.quoteSuffix = quote;
    m_dialect.catalogSeparator = info(SQL_CATALOG_NAME_SEPARATOR);
    SQLUINTEGER usage = 0;
    SQLGetInfoW(m_dbc->h, SQL_SCHEMA_USAGE, &usage, sizeof usage, nullptr);
    m_dialect.hasSchemas = usage != 0;
    m_dialect.schemaSeparator = m_dialect.hasSchemas ? QStringLiteral(".") : QString();
    usage = 0;
    SQLGetInfoW(m_dbc->h, SQL_CATALOG_USAGE, &usage, sizeof usage, nullptr);
    m_dialect.hasCatalogs = usage != 0;
    if (!m_dialect.hasCatalogs)
        m_dialect.catalogSeparator.clear();
    m_dialect.hasProcedures = info(SQL_PROCEDURES) == QLatin1String("Y");
    SQLUSMALLINT maxName = 0;
    SQLGetInfoW(m_dbc->h, SQL_MAX_TABLE_NAME_LEN, &maxName, sizeof maxName, nullptr);
    m_dialect.maxIdentifierLength = maxName;
    // MySQL's drivers tell the bytes a name may take in the widest character set: more than its 64.
    if (mysql && knownLength > 0 && (maxName == 0 || maxName > knownLength))
        m_dialect.maxIdentifierLength = knownLength;
    // Texts and times as the driver gives them, each column telling its own.
    m_dialect.octetsPerCharacter = 1;
    m_dialect.datetimePrecision = -1;
    // The engine's own collation of this program is not in the driver's connection.
    m_dialect.caseFreeCompare.clear();
    if (isDbms("PostgreSQL"))
        m_dialect.caseFreeOrder = QStringLiteral("lower(%1)");
    if (m_dialect.nullSafeEquals.isEmpty())
        m_dialect.nullSafeEquals = QStringLiteral("IS NOT DISTINCT FROM");
    m_dialect.invalidChars = quote;
    m_dialect.invalidStartingChars = QStringLiteral("0123456789");
    m_dialect.namesCaseSensitive = !isDbms("SQLite");
    m_dialect.defaultCatalog = databaseName();
    if (isDbms("MySQL") || isDbms("MariaDB")) {
        // The bytes of a text bound as UTF-8 are read in the connection's character set. Whether a
        // backslash escapes in a literal is the session's sql_mode: the statements are split and checked
        // here as the server will read them.
        QString sent, read, mode;
        goPastAndClear("texts stay bound as wide characters and backslashes are read as escapes when the "
                       "session's settings cannot be read",
                       [&] {
                           auto r = prepare(QStringLiteral("SELECT @@character_set_client, "
                                                           "@@character_set_results, @@SESSION.sql_mode, ") +
                                                odbc::kDatabaseCharsetBytes,
                                            {});
                           if (r->next()) {
                               sent = odbc::str(r->value(0));
                               read = odbc::str(r->value(1));
                               mode = odbc::str(r->value(2));
                               fitKeyTextLength(r->value(3));
                           }
                       });
        m_dbc->utf8Texts = sent == QLatin1String("utf8mb4") && read == QLatin1String("utf8mb4");
        m_dbc->mariadb = isDbms("MariaDB");
        odbc::readSqlMode(*m_dbc, mode);
        m_dbc->refusalsAsInfo = true;
        goPastAndClear("dates are read and written as local times of no known zone when the session's time "
                       "zone cannot be read",
                       [&] { odbc::OdbcResult::readSessionZone(m_dbc); });
        if (!m_dbc->utf8Texts) {
            m_dbc->narrowCharset = sent.isEmpty() ? QStringLiteral("unknown") : sent;
            m_dbc->sent = sessionCharset(sent);
            m_dbc->read = read == sent ? m_dbc->sent : sessionCharset(read);
        }
    }
}

std::shared_ptr<const odbc::SessionCharset> OdbcDriver::sessionCharset(const QString &name)
{
    if (name == QLatin1String("utf8mb4") || name == QLatin1String("utf8mb3") || name == QLatin1String("utf8"))
        return odbc::SessionCharset::utf8(name);
    // The server's own names are plain words; anything else is no set this connection can learn.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_]+$"));
    if (!plainName.match(name).hasMatch())
        return nullptr;
    // Every byte read in the set, each as the character the server reads it as ("?" for none): a set of
    // more bytes a character is left to the driver.
    QString bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    std::shared_ptr<const odbc::SessionCharset> charset;
    goPastAndClear("the driver converts the texts where the character set cannot be learned", [&] {
        auto r =
            prepare(QStringLiteral("SELECT MAXLEN, HEX(CONVERT(CONVERT(X'%1' USING %2) USING utf8mb4)) FROM "
                                   "information_schema.CHARACTER_SETS WHERE CHARACTER_SET_NAME = '%2'")
                        .arg(bytes, name),
                    {});
        if (r->next() && CLng(r->value(0)) == 1)
            charset = odbc::SessionCharset::singleByte(
                name, QString::fromUtf8(QByteArray::fromHex(odbc::str(r->value(1)).toLatin1())));
    });
    return charset;
}

QString OdbcDriver::valueRefusal(const Variant &value, const QString &column) const
{
    if (!m_dbc || !m_dbc->sent || value.vt() != vbString)
        return {};
    const QString why = m_dbc->sent->refusal(value.stringValue());
    return why.isEmpty() ? why
                         : QStringLiteral("The value for the column %1 cannot be sent. %2").arg(column, why);
}

RecordStatement OdbcDriver::recordStatement(const RecordChange &change) const
{
    // The column a text belongs to is known here only: the refusal names it.
    for (const RecordField &f : change.values)
        if (const QString why = valueRefusal(f.value, quoteIdentifier(m_dialect, f.column)); !why.isEmpty())
            throw ProviderError(err::ProviderGeneric, why, odbc::kOdbcSource, QStringLiteral("22021"), 0);
    // A day written to a date column goes as the day alone: a driver that keeps dates as text (SQLite's)
    // would otherwise store a time the column never had.
    RecordChange kept = change;
    for (RecordField &f : kept.values)
        if (f.info.type == adDBDate && f.value.vt() == vbDate) {
            const QString day = provider::isoDateText(f.value, adDBDate);
            if (provider::isoDateText(f.value, adDBTimeStamp) == day + QStringLiteral(" 00:00:00"))
                f.value = Variant(day);
        }
    RecordStatement s = Driver::recordStatement(kept);
    if (change.kind != RecordChange::Delete)
        s.sql = strictWrite(s.sql);
    return s;
}

QString OdbcDriver::strictWrite(const QString &sql) const
{
    if (!m_dbc || !m_dbc->laxMode)
        return sql;
    // MariaDB runs the one statement with the session's modes and strict mode: a text too long for its
    // column or a number out of its range is refused with the column named, as a strict server refuses it.
    const QString mode = m_dbc->laxMode->isEmpty() ? QStringLiteral("STRICT_ALL_TABLES")
                                                   : *m_dbc->laxMode + QStringLiteral(",STRICT_ALL_TABLES");
    return QStringLiteral("SET STATEMENT sql_mode='%1' FOR ").arg(mode) + sql;
}

QString OdbcDriver::datesCaveat() const
{
    if (!m_dbc || m_dbc->unknownZone.isEmpty())
        return {};
    return QStringLiteral(
               "The server's session time zone (%1) has summer time by rules this computer does not "
               "have: its dates and times are read and written as the server's local times, without "
               "their offset from UTC. Copied to or from another zone they may be shifted by the "
               "difference of the zones, an hour or more. Set the session's zone to an offset "
               "(SET time_zone = '+00:00') to copy them exactly.")
        .arg(m_dbc->unknownZone);
}

namespace odbc {
namespace {

// The types of a MySQL or MariaDB table's columns as the table's description writes them ("varchar(20)",
// "enum('red','it''s')"), by column (unquoted); none where the table cannot be described.
QHash<QString, QString> columnTypes(OdbcDriver &d, const QString &table)
{
    QHash<QString, QString> types;
    goPastAndClear("a table whose columns cannot be listed has its values checked by the server alone", [&] {
        auto r = d.prepare(QStringLiteral("SHOW COLUMNS FROM ") + table, {});
        while (r->next())
            types.insert(CStr(r->value(0)), CStr(r->value(1)));
    });
    return types;
}

// The names an ENUM or SET column (`kind` "enum" or "set") holds, as its type lists them; none for a column
// of another type.
QStringList listedNames(const QString &type, QLatin1String kind)
{
    QStringList names;
    if (!type.startsWith(kind + u'(', Qt::CaseInsensitive))
        return names;
    static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')*)'"));
    for (auto m = quoted.globalMatch(type); m.hasNext();)
        names << m.next().captured(1).replace(QLatin1String("''"), QLatin1String("'"));
    return names;
}

bool isTextType(const QString &type)
{
    static const QRegularExpression text(QStringLiteral("^(var)?char\\b|^(tiny|medium|long)?text\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return text.match(type).hasMatch();
}

QString unquoted(const QString &name)
{
    if (name.size() < 2 || !name.startsWith(u'`') || !name.endsWith(u'`'))
        return name;
    return name.mid(1, name.size() - 2).replace(QLatin1String("``"), QLatin1String("`"));
}

} // namespace
} // namespace odbc

std::vector<Driver::ValueCheck> OdbcDriver::valueChecks(const QString &table, const QStringList &columns)
{
    // MySQL and MariaDB have no NaN and no infinity, and refuse them only as "out of range"; their
    // numbers keep no minus zero, which they store as a zero.
    const bool finiteOnly = m_dialect.engine == DialectFacts::Engine::MySQL;
    if (!m_dbc || (!m_dbc->sent && !finiteOnly))
        return {};
    const QHash<QString, QString> types =
        finiteOnly ? odbc::columnTypes(*this, table) : QHash<QString, QString>();
    std::vector<ValueCheck> checks;
    for (const QString &column : columns) {
        const QString type = types.value(odbc::unquoted(column));
        checks.emplace_back([this, column, finiteOnly, names = odbc::listedNames(type, QLatin1String("enum")),
                             members = odbc::listedNames(type, QLatin1String("set")),
                             text = odbc::isTextType(type)](Variant &v) {
            // An ENUM column takes a name of its list whatever its case and with blanks after it, and
            // stores the name as the list spells it; a number there is taken for the name at that place.
            if (!names.isEmpty() && !v.isNull() && !v.isEmpty()) {
                const QString text = provider::textOfValue(v);
                if (!names.contains(text))
                    return QStringLiteral("The column %1 holds one of the names %2: \"%3\" is none of them "
                                          "as it is written, and MariaDB and MySQL would store another "
                                          "value for it.")
                        .arg(column, u'\'' + names.join(QLatin1String("', '")) + u'\'', text);
                v = Variant(text);
            }
            // A SET column takes its names in any case and order, each as often as it is given, and stores
            // each once, as the list spells it, in the list's order: only a text written so arrives as it
            // was.
            if (!members.isEmpty() && !v.isNull() && !v.isEmpty()) {
                const QString text = provider::textOfValue(v);
                QStringList stored;
                for (const QString &name : members)
                    if (text.split(u',').contains(name))
                        stored << name;
                if (stored.join(u',') != text)
                    return QStringLiteral(
                               "The column %1 holds names of the list %2, each once, in the list's "
                               "order and as it writes them: \"%3\" is not written so, and MariaDB "
                               "and MySQL would store another value for it.")
                        .arg(column, u'\'' + members.join(QLatin1String("', '")) + u'\'', text);
                v = Variant(text);
            }
            if (finiteOnly && (v.vt() == vbDouble || v.vt() == vbSingle)) {
                const double d = v.vt() == vbDouble ? v.doubleValue() : double(v.singleValue());
                const QString notFinite =
                    std::isnan(d)   ? QStringLiteral("NaN")
                    : std::isinf(d) ? (d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"))
                                    : QString();
                // A column of text keeps a number's text, whatever the number.
                if (text && (!notFinite.isEmpty() || (d == 0 && std::signbit(d)))) {
                    v = Variant(notFinite.isEmpty() ? provider::textOfValue(v) : notFinite);
                    return QString();
                }
                if (d == 0 && std::signbit(d))
                    return QStringLiteral(
                               "MariaDB and MySQL keep no minus zero: -0 cannot be stored exactly in "
                               "the column %1.")
                        .arg(column);
                if (!std::isfinite(d))
                    return QStringLiteral(
                               "MariaDB and MySQL have no NaN and no infinity: %1 cannot be stored in "
                               "the column %2.")
                        .arg(notFinite, column);
            }
            return valueRefusal(v, column);
        });
    }
    return checks;
}

void OdbcDriver::waitForWorkAside() const
{
    if (m_dbc)
        m_dbc->aside.waitForEnd();
}

void OdbcDriver::close()
{
    waitForWorkAside();
    if (m_dbc && m_dbc->transaction) {
        SQLEndTran(SQL_HANDLE_DBC, m_dbc->h, SQL_ROLLBACK);
        m_dbc->transaction = false;
    }
    m_dbc.reset();
}

bool OdbcDriver::isDbms(const char *name) const
{
    return m_dbms.contains(QLatin1String(name), Qt::CaseInsensitive);
}

QString OdbcDriver::info(unsigned short item) const
{
    if (!m_dbc)
        return {};
    waitForWorkAside();
    SQLWCHAR text[512] = {};
    SQLSMALLINT length = 0;
    if (!odbc::ok(SQLGetInfoW(m_dbc->h, item, text, sizeof text - sizeof(SQLWCHAR), &length)))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), std::min<int>(length / 2, 511));
}

std::unique_ptr<DriverResult> OdbcDriver::prepare(const QString &sql, const std::vector<Variant> &params)
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    // MariaDB's driver reads a literal that is never closed over and over again before it sends the
    // text: a long one took it minutes. The server would refuse it anyway, so it is refused here at once.
    if (const provider::SqlLexis lx = lexis(); lx.mysqlComments)
        provider::refuseUnclosed(sql, lx, odbc::kOdbcSource, QStringLiteral("42000"));
    // Preparing runs nothing: one that finds the connection lost is tried once more on a new one.
    auto result = onLiveConnection([&] {
        return std::make_unique<OdbcResult>(
            m_dbc, m_timeout, [](SQLHSTMT s) { return SQLExecute(s); }, sql, params, &m_runningMutex,
            &m_running);
    });
    if (m_dbc->transaction)
        m_dbc->transactionUsed = true;
    if (setsSessionSettings(sql))
        result->readSettingsAfter();
    return result;
}

bool OdbcDriver::setsSessionSettings(const QString &sql) const
{
    if (!isDbms("MySQL") && !isDbms("MariaDB"))
        return false;
    const provider::SqlLexis lx = lexis();
    // SET STATEMENT ... FOR sets its variables for its own statement alone.
    return provider::leadingKeyword(sql, lx) == QLatin1String("SET") &&
           !provider::containsWord(sql, lx, {QStringLiteral("STATEMENT")}) &&
           provider::containsWord(sql, lx, {QStringLiteral("sql_mode"), QStringLiteral("time_zone")});
}

const DialectFacts &OdbcDriver::dialect() const
{
    m_dialect.noBackslashEscapes = m_dbc && m_dbc->noBackslashEscapes;
    return m_dialect;
}

std::unique_ptr<DriverResult> OdbcDriver::prepareSlowStart(const QString &sql,
                                                           const std::vector<Variant> &params)
{
    auto result = prepare(sql, params);
    static_cast<OdbcResult &>(*result).startAside();
    return result;
}

std::unique_ptr<DriverResult> OdbcDriver::startSlowStart(const QString &sql,
                                                         const std::vector<Variant> &params)
{
    auto result = prepareSlowStart(sql, params);
    if (LongOperation::canRunEvents())
        static_cast<OdbcResult &>(*result).beginAside();
    return result;
}

bool OdbcDriver::stepRunsAside() const
{
    return m_dbc && m_dbc->aside.busy();
}

void OdbcDriver::exec(const QString &sql)
{
    auto r = prepare(sql, {});
    while (r->next()) {
    }
}

provider::SqlLexis OdbcDriver::lexis() const
{
    if (isDbms("MySQL") || isDbms("MariaDB")) {
        provider::SqlLexis mysql = provider::mysqlLexis();
        mysql.backslashEscapes = !(m_dbc && m_dbc->noBackslashEscapes);
        return mysql;
    }
    if (isDbms("PostgreSQL"))
        return provider::SqlLexis{.dollarQuotes = true, .compoundBodies = true};
    return provider::SqlLexis{.backtickNames = m_dialect.quotePrefix == QLatin1String("`"),
                              .compoundBodies = isDbms("SQLite")};
}

int OdbcDriver::parameterCount(const QString &sql)
{
    return provider::countPlaceholders(sql, lexis());
}

QStringList OdbcDriver::splitStatements(const QString &sql)
{
    return provider::splitStatements(sql, lexis());
}

Variant OdbcDriver::fromStorage(const Variant &raw, const ColumnInfo &column) const
{
    if (raw.vt() != vbString)
        return raw;
    Variant value = provider::valueFromText(raw.stringValue(), column.type);
    return column.type == adDBTimeStamp && m_dbc ? odbc::sessionDate(*m_dbc, std::move(value)) : value;
}

QString OdbcDriver::exactKeyMarker(const ColumnInfo &info) const
{
    if ((isDbms("MySQL") || isDbms("MariaDB")) && (info.type == adNumeric || info.type == adDecimal))
        return QStringLiteral("CAST(? AS DECIMAL(65,%1))").arg(std::clamp(info.numericScale, 0, 30));
    return QStringLiteral("?");
}

QString OdbcDriver::exactlyEquals(const QString &column, const ColumnInfo &info) const
{
    if (isDbms("SQLite"))
        return column + QStringLiteral(" COLLATE BINARY IS ?");
    if (!isCollatedText(info.type))
        return Driver::exactlyEquals(column, info);
    if (isDbms("MySQL") || isDbms("MariaDB")) {
        // The usual collations ignore case, accents and trailing blanks; the bytes of both texts in one
        // character set do not, whatever the column's own set is.
        return QStringLiteral(
                   "CAST(CONVERT(%1 USING utf8mb4) AS BINARY) <=> CAST(CONVERT(? USING utf8mb4) AS "
                   "BINARY)")
            .arg(column);
    }
    if (isDbms("PostgreSQL")) {
        if (info.fixedLength)
            return column + QStringLiteral(" COLLATE \"C\" IS NOT DISTINCT FROM ?");
        return QStringLiteral(
                   "(CAST(%1 AS text) COLLATE \"C\") IS NOT DISTINCT FROM (CAST(? AS text) COLLATE \"C\")")
            .arg(column);
    }
    return Driver::exactlyEquals(column, info);
}

void OdbcDriver::beginTransaction(int isolationLevel)
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    waitForWorkAside();
    SQLULEN level = SQL_TXN_READ_COMMITTED;
    if (isolationLevel == adXactReadUncommitted)
        level = SQL_TXN_READ_UNCOMMITTED;
    else if (isolationLevel == adXactRepeatableRead)
        level = SQL_TXN_REPEATABLE_READ;
    else if (isolationLevel == adXactSerializable)
        level = SQL_TXN_SERIALIZABLE;
    // Beginning one changes nothing yet: one that finds the connection lost is begun on a new one.
    onLiveConnection([&] {
        // Not every driver can change the level; the transaction still runs at the driver's own.
        SQLSetConnectAttr(m_dbc->h, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(level), 0);
        if (!odbc::ok(SQLSetConnectAttr(m_dbc->h, SQL_ATTR_AUTOCOMMIT,
                                        reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            odbc::raiseOn(*m_dbc, SQL_HANDLE_DBC, m_dbc->h);
        return 0;
    });
    m_dbc->transaction = true;
    m_dbc->transactionUsed = false;
    m_isolationLevel = isolationLevel;
}

void OdbcDriver::commitTransaction()
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    // Writing a large transaction away takes the server a while: the window runs meanwhile.
    SQLHDBC dbc = m_dbc->h;
    const SQLRETURN rc = odbc::runAside(m_dbc, [dbc] { return SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT); });
    m_dbc->transaction = false;
    endTransaction(rc, QStringLiteral("The connection to the server was lost while the transaction was being "
                                      "committed: whether its changes were saved is not known. The next "
                                      "statement connects again."));
}

void OdbcDriver::endTransaction(short ended, const QString &lostNote)
{
    // The driver's message is read before autocommit is set again, which would clear it.
    try {
        if (!odbc::ok(ended))
            odbc::raiseOn(*m_dbc, SQL_HANDLE_DBC, m_dbc->h, lostNote);
    } catch (...) {
        SQLSetConnectAttr(m_dbc->h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        throw;
    }
    SQLSetConnectAttr(m_dbc->h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

bool OdbcDriver::inTransaction() const
{
    return m_dbc && m_dbc->transaction;
}

void OdbcDriver::rollbackTransaction()
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    waitForWorkAside();
    m_dbc->transaction = false;
    // The server ended the transaction with the lost session; the next statement connects again.
    if (m_dbc->lost)
        return;
    endTransaction(SQLEndTran(SQL_HANDLE_DBC, m_dbc->h, SQL_ROLLBACK));
}

void OdbcDriver::reopenIfLost()
{
    if (!m_dbc || !m_dbc->lost)
        return;
    if (m_dbc->transaction && m_dbc->transactionUsed)
        throw ProviderError(err::ProviderGeneric, odbc::lostNote(*m_dbc), odbc::kOdbcSource,
                            QStringLiteral("08S01"), 0);
    reopen();
}

void OdbcDriver::reopen()
{
    const std::shared_ptr<odbc::Handle> old = m_dbc;
    const bool transaction = old->transaction;
    const bool heldHere = old->aside.heldHere();
    const QString catalog = m_dialect.defaultCatalog;
    old->transaction = false;
    try {
        open(m_args);
    } catch (const ProviderError &e) {
        // Still gone: the lost connection stays, and the next statement tries again.
        m_dbc = old;
        old->transaction = transaction;
        throw ProviderError(e.number(),
                            QStringLiteral("The connection to the server was lost and cannot be made again "
                                           "now (%1). The next statement tries again.")
                                .arg(e.description()),
                            e.source(), e.sqlState(), e.nativeError());
    } catch (...) {
        m_dbc = old;
        old->transaction = transaction;
        throw;
    }
    // Work that held the old connection for this thread holds the new one.
    if (heldHere) {
        old->aside.setRunning(false);
        m_dbc->aside.hold();
    }
    goPastAndClear("the connection opened again stays in its connection string's database when the one "
                   "chosen since cannot be chosen again",
                   [&] { setDatabaseName(catalog); });
    if (transaction)
        beginTransaction(m_isolationLevel);
}

template<class Work> auto OdbcDriver::onLiveConnection(Work &&work) -> decltype(work())
{
    reopenIfLost();
    try {
        return work();
    } catch (const ProviderError &) {
        if (!m_dbc || !m_dbc->lost || (m_dbc->transaction && m_dbc->transactionUsed))
            throw;
    }
    reopen();
    return work();
}

void OdbcDriver::savepoint(const QString &name)
{
    exec(QStringLiteral("SAVEPOINT ") + quoteIdentifier(m_dialect, name));
}

void OdbcDriver::releaseSavepoint(const QString &name)
{
    exec(QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(m_dialect, name));
}

void OdbcDriver::rollbackToSavepoint(const QString &name)
{
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quoteIdentifier(m_dialect, name));
    exec(QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(m_dialect, name));
}

void OdbcDriver::holdAside(bool take)
{
    if (!m_dbc)
        return;
    if (take) {
        m_dbc->aside.hold();
        m_interrupted = false;
    } else {
        m_dbc->aside.setRunning(false);
        m_interrupted = false;
    }
}

void OdbcDriver::interrupt()
{
    m_interrupted = true;
    std::lock_guard lock(m_runningMutex);
    if (m_running)
        SQLCancel(static_cast<SQLHSTMT>(m_running));
}

Variant OdbcDriver::lastInsertRowId()
{
    QString sql;
    if (isDbms("MySQL") || isDbms("MariaDB"))
        sql = QStringLiteral("SELECT LAST_INSERT_ID()");
    else if (isDbms("SQLite"))
        sql = QStringLiteral("SELECT last_insert_rowid()");
    else if (isDbms("PostgreSQL"))
        sql = QStringLiteral("SELECT lastval()");
    else
        return Variant::null();
    auto r = prepare(sql, {});
    if (!r->next())
        return Variant::null();
    return r->rawValue(0);
}

namespace {

// The session variable a MariaDB call's output argument at `index` is written to.
QString outputVariable(size_t index)
{
    return QStringLiteral("@sondrel_out_%1").arg(index + 1);
}

} // namespace

QString OdbcDriver::procedureCall(const QString &catalog, const QString &schema, const QString &name,
                                  const std::vector<ProcedureArgument> &arguments)
{
    QString qualified = quoteIdentifier(m_dialect, name);
    if (!schema.isEmpty())
        qualified = quoteIdentifier(m_dialect, schema) + m_dialect.schemaSeparator + qualified;
    if (!catalog.isEmpty())
        qualified = quoteIdentifier(m_dialect, catalog) + m_dialect.catalogSeparator + qualified;
    QStringList marks, inputs;
    const bool maria = isDbms("MySQL") || isDbms("MariaDB");
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!arguments[i].output)
            inputs << QStringLiteral("?");
        // MariaDB wants a variable where a procedure writes; what it holds is read after the call.
        marks << (!arguments[i].output ? QStringLiteral("?")
                  : maria              ? outputVariable(i)
                                       : QStringLiteral("?"));
    }
    // MariaDB's functions are no procedures: CALL does not know them, they are read as a one-row
    // result. Where a procedure has the same name, the call is the procedure's.
    if (maria) {
        auto kind = prepare(QStringLiteral("SELECT ROUTINE_TYPE FROM information_schema.ROUTINES WHERE "
                                           "ROUTINE_SCHEMA = COALESCE(NULLIF(?, ''), DATABASE()) AND "
                                           "ROUTINE_NAME = ? ORDER BY ROUTINE_TYPE DESC LIMIT 1"),
                            {Variant(catalog), Variant(name)});
        if (kind->next() && kind->rawValue(0).stringValue() == QLatin1String("FUNCTION"))
            return QStringLiteral("SELECT ") + qualified + u'(' + inputs.join(QStringLiteral(", ")) + u')';
    }
    // The driver turns ODBC's call escape into its engine's own statement.
    QString call = QStringLiteral("{call ") + qualified;
    if (!marks.isEmpty())
        call += u'(' + marks.join(QStringLiteral(", ")) + u')';
    return call + u'}';
}

QString OdbcDriver::procedureOutputs(const std::vector<ProcedureArgument> &arguments)
{
    if (!isDbms("MySQL") && !isDbms("MariaDB"))
        return {};
    QStringList columns;
    for (size_t i = 0; i < arguments.size(); ++i)
        if (arguments[i].output)
            columns << outputVariable(i) + QStringLiteral(" AS ") +
                           quoteIdentifier(m_dialect, arguments[i].name.isEmpty()
                                                          ? QStringLiteral("Param%1").arg(i + 1)
                                                          : arguments[i].name);
    return columns.isEmpty() ? QString() : QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
}

void OdbcDriver::splitName(const QString &name, QString &catalog, QString &schema, QString &table)
{
    const QString q = m_dialect.quotePrefix;
    QStringList parts;
    QString current;
    bool quoted = false;
    // Blanks around a plain part are no part of it; inside quotes they are.
    bool partQuoted = false;
    auto endPart = [&] {
        parts << (partQuoted ? current : current.trimmed());
        current.clear();
        partQuoted = false;
    };
    auto startQuote = [&] {
        if (!partQuoted && current.trimmed().isEmpty())
            current.clear();
        partQuoted = true;
    };
    const QString text = name.trimmed();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quoted && partQuoted && c.isSpace()) {
            continue;
        } else if (quoted) {
            if (!q.isEmpty() && c == q.at(0)) {
                if (i + 1 < text.size() && text.at(i + 1) == q.at(0)) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (!q.isEmpty() && c == q.at(0)) {
            startQuote();
            quoted = true;
        } else if (c == u'[' && q != QLatin1String("[")) {
            startQuote();
            const int end = int(text.indexOf(u']', i + 1));
            current += text.mid(i + 1, (end < 0 ? text.size() : end) - i - 1);
            i = end < 0 ? int(text.size()) : end;
        } else if (c == u'.') {
            endPart();
        } else {
            current += c;
        }
    }
    endPart();
    catalog.clear();
    schema.clear();
    table = parts.takeLast();
    if (!parts.isEmpty()) {
        if (m_dialect.hasSchemas)
            schema = parts.takeLast();
        else
            catalog = parts.takeLast();
    }
    if (!parts.isEmpty())
        catalog = parts.takeLast();
}

std::vector<std::vector<Variant>> OdbcDriver::catalogCall(const std::function<short(void *)> &call,
                                                          int columns)
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    // A catalog question only reads: one that finds the connection lost is asked again on a new one.
    return onLiveConnection([&] {
        OdbcResult r(
            m_dbc, m_timeout, [&call](SQLHSTMT s) { return SQLRETURN(call(s)); }, QString(), {}, nullptr,
            nullptr);
        std::vector<std::vector<Variant>> out;
        while (r.next()) {
            std::vector<Variant> row;
            for (int i = 0; i < columns; ++i)
                row.push_back(i < r.columnCount() ? r.rawValue(i) : Variant::null());
            out.push_back(std::move(row));
        }
        return out;
    });
}

namespace {

// A catalog-function argument: Null for "any", else the text.
struct Arg
{
    explicit Arg(const QString &text)
        : text(text)
    {
    }
    SQLWCHAR *ptr() const { return text.isEmpty() ? nullptr : const_cast<SQLWCHAR *>(odbc::w(text)); }
    SQLSMALLINT len() const { return text.isEmpty() ? 0 : SQL_NTS; }
    QString text;
};

QString ruleText(const Variant &rule)
{
    if (rule.isNull())
        return QStringLiteral("NO ACTION");
    switch (CLng(rule)) {
    case SQL_CASCADE:
        return QStringLiteral("CASCADE");
    case SQL_SET_NULL:
        return QStringLiteral("SET NULL");
    case SQL_SET_DEFAULT:
        return QStringLiteral("SET DEFAULT");
    case SQL_RESTRICT:
        return QStringLiteral("RESTRICT");
    default:
        return QStringLiteral("NO ACTION");
    }
}

Variant text(const Variant &v)
{
    return v.isNull() ? v : Variant(odbc::str(v));
}

} // namespace

TableKey OdbcDriver::tableKey(const QString &catalog, const QString &schema, const QString &table)
{
    TableKey key;
    const Arg c(catalog), s(schema), t(table);
    // SQLTables reads its schema and table arguments as patterns, where the escape character (a
    // backslash) and the wildcards of a name would find another table or none.
    const QString escape = info(SQL_SEARCH_PATTERN_ESCAPE);
    auto literal = [&escape](const QString &name) {
        if (escape.isEmpty())
            return name;
        QString out;
        for (QChar ch : name) {
            if (ch == u'_' || ch == u'%' || escape.contains(ch))
                out += escape;
            out += ch;
        }
        return out;
    };
    const Arg sp(literal(schema)), tp(literal(table));
    const auto tables = catalogCall(
        [&](void *h) {
            return SQLTablesW(h, c.ptr(), c.len(), sp.ptr(), sp.len(), tp.ptr(), tp.len(), nullptr, 0);
        },
        4);
    for (const auto &row : tables) {
        if (odbc::str(row[2]).compare(table,
                                      m_dialect.namesCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive))
            continue;
        key.exists = true;
        key.isView = odbc::str(row[3]).contains(QLatin1String("VIEW"), Qt::CaseInsensitive);
        break;
    }
    if (!key.exists || key.isView)
        return key;
    auto pk = catalogCall(
        [&](void *h) { return SQLPrimaryKeysW(h, c.ptr(), c.len(), s.ptr(), s.len(), t.ptr(), t.len()); }, 5);
    std::sort(pk.begin(), pk.end(), [](const auto &a, const auto &b) { return CLng(a[4]) < CLng(b[4]); });
    for (const auto &row : pk)
        key.keyColumns << odbc::str(row[3]);
    // Numbered columns show in a result's description; the catalog functions have no column for them.
    QString qualified = quoteIdentifier(m_dialect, table);
    if (!schema.isEmpty())
        qualified = quoteIdentifier(m_dialect, schema) + m_dialect.schemaSeparator + qualified;
    if (!catalog.isEmpty())
        qualified = quoteIdentifier(m_dialect, catalog) + m_dialect.catalogSeparator + qualified;
    auto probe = prepare(QStringLiteral("SELECT * FROM ") + qualified + QStringLiteral(" WHERE 1 = 0"), {});
    for (int i = 0; i < probe->columnCount(); ++i)
        if (probe->column(i).autoIncrement)
            key.autoIncrementColumns << probe->column(i).name;
    if (key.keyColumns.size() == 1 && key.autoIncrementColumns.contains(key.keyColumns[0])) {
        // A single numbered key finds a new row through the engine's last inserted number (asked of an
        // engine not known to keep one, which costs a statement).
        if (isDbms("MySQL") || isDbms("MariaDB") || isDbms("SQLite") || !lastInsertRowId().isNull())
            key.rowIdName = key.keyColumns[0];
    } else if (key.keyColumns.size() == 1 && isDbms("SQLite")) {
        // The SQLite driver does not mark an INTEGER PRIMARY KEY as numbered, but it is.
        for (int i = 0; i < probe->columnCount(); ++i)
            if (probe->column(i).name == key.keyColumns[0] && probe->column(i).type == adInteger)
                key.rowIdName = key.keyColumns[0];
    }
    return key;
}

std::vector<std::vector<Variant>> OdbcDriver::tablesOf(const QString &catalog, const QString &schema,
                                                       const QString &name, const QString &types)
{
    const Arg c(catalog), s(schema), t(name), ty(types);
    return catalogCall(
        [&](void *h) {
            return SQLTablesW(h, c.ptr(), c.len(), s.ptr(), s.len(), t.ptr(), t.len(), ty.ptr(), ty.len());
        },
        5);
}

unsigned OdbcDriver::features() const
{
    return FeatureTransactions | FeatureSavepoints | FeatureAnotherConnection |
           (m_dialect.hasProcedures ? FeatureProcedures : 0u);
}

std::vector<CatalogEntry> OdbcDriver::catalogs(const std::vector<Variant> &)
{
    std::vector<CatalogEntry> out;
    if (!m_dialect.hasCatalogs) {
        out.push_back({databaseName(), Variant::null()});
        return out;
    }
    // The driver lists its catalogs for SQL_ALL_CATALOGS with empty (not null) schema and table.
    const Arg all(QStringLiteral(SQL_ALL_CATALOGS));
    SQLWCHAR none[1] = {0};
    for (auto &r : catalogCall(
             [&](void *h) { return SQLTablesW(h, all.ptr(), SQL_NTS, none, 0, none, 0, nullptr, 0); }, 1))
        out.push_back({text(r[0]), Variant::null()});
    if (out.empty())
        out.push_back({databaseName(), Variant::null()});
    return out;
}

std::vector<SchemaEntry> OdbcDriver::schemata(const std::vector<Variant> &)
{
    const Variant null = Variant::null();
    std::vector<SchemaEntry> out;
    if (!m_dialect.hasSchemas) {
        for (const CatalogEntry &c : catalogs({}))
            out.push_back({c.name, null, null, null});
        return out;
    }
    const Arg all(QStringLiteral(SQL_ALL_SCHEMAS));
    SQLWCHAR none[1] = {0};
    for (auto &r : catalogCall(
             [&](void *h) { return SQLTablesW(h, none, 0, all.ptr(), SQL_NTS, none, 0, nullptr, 0); }, 2))
        out.push_back({text(r[0]), text(r[1]), null, null});
    return out;
}

namespace {

// A table list made on a connection of its own on a thread of its own, while the event loop runs here:
// the engine may take longer to make a large list than a window may freeze, and an ODBC catalog call
// gives its first row only when the whole list is made. The thread opens, reads and closes its
// connection, so nothing of it is left when it ends. Where no second connection can be had, the list is
// read on the connection itself.
class AsideTableLister : public TableLister
{
public:
    AsideTableLister(const OpenArguments &args, const QString &database, int timeout,
                     const std::vector<Variant> &restrictions,
                     std::function<std::unique_ptr<TableLister>()> here)
        : m_here(std::move(here))
    {
        m_thread = std::thread([this, args, database, timeout, restrictions] {
            std::optional<std::vector<TableEntry>> entries;
            try {
                OdbcDriver other;
                other.open(args);
                if (!database.isEmpty())
                    other.setDatabaseName(database);
                other.setTimeout(timeout);
                entries = readAllTables(*other.listTablesHere(restrictions));
            } catch (const ComError &) {
                // Read on the connection itself, which reports what fails there.
            }
            {
                std::lock_guard lock(m_mutex);
                m_entries = std::move(entries);
                m_done = true;
            }
            m_doneChanged.notify_all();
        });
    }
    ~AsideTableLister() override
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool next(std::vector<TableEntry> &batch, size_t most) override
    {
        if (m_thread.joinable()) {
            LongOperation::waitLettingEventsRun([this](int milliseconds) {
                std::unique_lock lock(m_mutex);
                return m_doneChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                              [this] { return m_done; });
            });
            m_thread.join();
            m_lister = m_entries ? std::make_unique<ListedTables>(std::move(*m_entries)) : m_here();
        }
        return m_lister->next(batch, most);
    }

private:
    std::function<std::unique_ptr<TableLister>()> m_here;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::optional<std::vector<TableEntry>> m_entries; // none when the list is read here
    std::unique_ptr<TableLister> m_lister;
};

} // namespace

std::unique_ptr<TableLister> OdbcDriver::listTables(const std::vector<Variant> &restrictions)
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    // Inside a transaction only this connection sees what it changed; without an event loop nothing
    // could run meanwhile.
    if (inTransaction() || !LongOperation::canRunEvents())
        return listTablesHere(restrictions);
    // What reads on this connection later needs only its handle, which outlives a close of the driver.
    return std::make_unique<AsideTableLister>(m_args, databaseName(), m_timeout, restrictions,
                                              [dbc = m_dbc, timeout = m_timeout, restrictions] {
                                                  return listTablesOn(dbc, timeout, restrictions);
                                              });
}

std::unique_ptr<TableLister> OdbcDriver::listTablesHere(const std::vector<Variant> &restrictions)
{
    return listTablesOn(m_dbc, m_timeout, restrictions);
}

std::unique_ptr<TableLister> OdbcDriver::listTablesOn(const std::shared_ptr<odbc::Handle> &dbc, int timeout,
                                                      const std::vector<Variant> &restrictions)
{
    if (!dbc || !dbc->h)
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    const Arg c(provider::restrictionOf(restrictions, 0)), s(provider::restrictionOf(restrictions, 1)),
        t(provider::restrictionOf(restrictions, 2));
    // The catalog call runs at once; its rows are converted as they are asked for.
    auto rows = std::make_unique<OdbcResult>(
        dbc, timeout,
        [&](SQLHSTMT h) {
            return SQLTablesW(h, c.ptr(), c.len(), s.ptr(), s.len(), t.ptr(), t.len(), nullptr, 0);
        },
        QString(), std::vector<Variant>{}, nullptr, nullptr);
    return std::make_unique<ResultTableLister>(std::move(rows), [](const DriverResult &r) {
        auto at = [&r](int i) { return i < r.columnCount() ? r.rawValue(i) : Variant::null(); };
        QString type = odbc::str(at(3)).toUpper();
        if (type == QLatin1String("BASE TABLE"))
            type = QStringLiteral("TABLE");
        return TableEntry{text(at(0)), text(at(1)), text(at(2)), type, text(at(4))};
    });
}

std::vector<TableEntry> OdbcDriver::tables(const std::vector<Variant> &restrictions)
{
    return allListedTables(restrictions);
}

std::vector<ViewEntry> OdbcDriver::views(const std::vector<Variant> &restrictions)
{
    const Variant null = Variant::null();
    std::vector<ViewEntry> out;
    for (auto &r :
         tablesOf(provider::restrictionOf(restrictions, 0), provider::restrictionOf(restrictions, 1),
                  provider::restrictionOf(restrictions, 2), QStringLiteral("VIEW")))
        out.push_back({text(r[0]), text(r[1]), text(r[2]), null, null, null, text(r[4])});
    return out;
}

namespace {
// A size the catalog reports: the longest types give 4294967295 or more, beyond a Long.
SQLULEN catalogSize(const Variant &v)
{
    if (v.isNull())
        return 0;
    const double size = CDbl(v);
    return size > 0 ? SQLULEN(size) : 0;
}
} // namespace

std::vector<ColumnEntry> OdbcDriver::columns(const std::vector<Variant> &restrictions)
{
    const Arg c(provider::restrictionOf(restrictions, 0)), s(provider::restrictionOf(restrictions, 1)),
        t(provider::restrictionOf(restrictions, 2)), col(provider::restrictionOf(restrictions, 3));
    std::vector<ColumnEntry> out;
    for (auto &r : catalogCall(
             [&](void *h) {
                 return SQLColumnsW(h, c.ptr(), c.len(), s.ptr(), s.len(), t.ptr(), t.len(), col.ptr(),
                                    col.len());
             },
             18)) {
        ColumnEntry e;
        e.catalog = text(r[0]);
        e.schema = text(r[1]);
        e.table = text(r[2]);
        e.name = text(r[3]);
        e.ordinal = r[16].isNull() ? 0 : int(CLng(r[16]));
        e.type = odbc::typeOf(SQLSMALLINT(CLng(r[4])), catalogSize(r[6]),
                              r[8].isNull() ? 0 : SQLSMALLINT(CLng(r[8])),
                              odbc::str(r[5]).contains(QLatin1String("unsigned"), Qt::CaseInsensitive));
        e.type.nullable = r[10].isNull() || CLng(r[10]) != SQL_NO_NULLS;
        e.octets = r[15].isNull() ? e.type.definedSize
                                  : int(std::min<SQLULEN>(catalogSize(r[15]), SQLULEN(INT32_MAX)));
        e.defaultValue = text(r[12]);
        e.description = text(r[11]);
        out.push_back(std::move(e));
    }
    return out;
}

// The catalog functions answer keys one table at a time: these are the tables asked about.
std::vector<std::vector<Variant>> OdbcDriver::keyedTables(const std::vector<Variant> &restrictions,
                                                          size_t catalogRestriction, size_t tableRestriction)
{
    return tablesOf(provider::restrictionOf(restrictions, catalogRestriction),
                    provider::restrictionOf(restrictions, catalogRestriction + 1),
                    provider::restrictionOf(restrictions, tableRestriction), QStringLiteral("TABLE"));
}

void OdbcDriver::stopIfInterrupted()
{
    if (m_interrupted.exchange(false))
        raiseAdo(err::OperationCancelled, odbc::kOdbcSource);
}

bool OdbcDriver::readsKeysInOneStatement(const std::vector<Variant> &restrictions,
                                         std::initializer_list<size_t> catalogRestrictions) const
{
    if (!isDbms("MySQL") && !isDbms("MariaDB"))
        return false;
    for (size_t i = 0; i < restrictions.size(); ++i)
        if (std::find(catalogRestrictions.begin(), catalogRestrictions.end(), i) ==
                catalogRestrictions.end() &&
            !provider::restrictionOf(restrictions, i).isEmpty())
            return false;
    return true;
}

std::vector<std::vector<Variant>>
OdbcDriver::statementRows(QString sql, const std::vector<std::pair<QString, QString>> &where,
                          const QString &orderBy, int columns)
{
    std::vector<Variant> params;
    for (const auto &[column, value] : where) {
        if (value.isEmpty())
            continue;
        sql += QStringLiteral(" AND %1 = BINARY ?").arg(column);
        params.emplace_back(value);
    }
    sql += QStringLiteral(" ORDER BY ") + orderBy;
    auto r = prepare(sql, params);
    std::vector<std::vector<Variant>> out;
    while (r->next()) {
        std::vector<Variant> row;
        for (int i = 0; i < columns; ++i)
            row.push_back(i < r->columnCount() ? r->rawValue(i) : Variant::null());
        out.push_back(std::move(row));
    }
    return out;
}

std::vector<std::vector<Variant>> OdbcDriver::primaryKeyRows(const std::vector<Variant> &table)
{
    const Arg c(odbc::str(table[0])), s(odbc::str(table[1])), t(odbc::str(table[2]));
    return catalogCall(
        [&](void *h) { return SQLPrimaryKeysW(h, c.ptr(), c.len(), s.ptr(), s.len(), t.ptr(), t.len()); }, 6);
}

namespace {
// MySQL and MariaDB: the tables whose keys the catalog functions answer for (the driver's list of tables),
// joined to an information_schema view whose table is named by `alias`.
QString keyedTablesJoin(const char *alias)
{
    return QStringLiteral(" JOIN INFORMATION_SCHEMA.TABLES T ON T.TABLE_SCHEMA = %1.TABLE_SCHEMA AND "
                          "T.TABLE_NAME = %1.TABLE_NAME AND T.TABLE_TYPE IN ('', 'BASE TABLE', "
                          "'SYSTEM VERSIONED')")
        .arg(QLatin1String(alias));
}
} // namespace

std::vector<KeyColumnEntry> OdbcDriver::primaryKeys(const std::vector<Variant> &restrictions)
{
    std::vector<KeyColumnEntry> out;
    auto add = [&out](const std::vector<Variant> &r) {
        out.push_back({text(r[0]), text(r[1]), text(r[2]), text(r[3]), int(CLng(r[4])),
                       r[5].isNull() ? Variant(QStringLiteral("PRIMARY")) : text(r[5])});
    };
    if (readsKeysInOneStatement(restrictions, {0, 2})) {
        // The keys in one statement, numbered by the key's own order of its columns (the driver numbers
        // them by the table's order of its columns).
        for (const auto &r : statementRows(
                 QStringLiteral("SELECT S.TABLE_SCHEMA, NULL, S.TABLE_NAME, S.COLUMN_NAME, S.SEQ_IN_INDEX, "
                                "S.INDEX_NAME FROM INFORMATION_SCHEMA.STATISTICS S") +
                     keyedTablesJoin("S") + QStringLiteral(" WHERE S.INDEX_NAME = 'PRIMARY'"),
                 {{QStringLiteral("S.TABLE_SCHEMA"), provider::restrictionOf(restrictions, 0)},
                  {QStringLiteral("S.TABLE_NAME"), provider::restrictionOf(restrictions, 2)}},
                 QStringLiteral("S.TABLE_SCHEMA, S.TABLE_NAME, S.SEQ_IN_INDEX"), 6))
            add(r);
        return out;
    }
    for (const auto &tr : keyedTables(restrictions, 0, 2)) {
        stopIfInterrupted();
        auto pk = primaryKeyRows(tr);
        std::sort(pk.begin(), pk.end(), [](const auto &a, const auto &b) { return CLng(a[4]) < CLng(b[4]); });
        for (auto &r : pk)
            add(r);
    }
    return out;
}

std::vector<IndexColumnEntry> OdbcDriver::indexes(const std::vector<Variant> &restrictions)
{
    std::vector<IndexColumnEntry> out;
    // A row as SQLStatistics gives it.
    auto add = [&out](const std::vector<Variant> &r, const QString &pkName) {
        if (r[6].isNull() || CLng(r[6]) == SQL_TABLE_STAT)
            return;
        const QString index = odbc::str(r[5]);
        IndexColumnEntry e;
        e.catalog = text(r[0]);
        e.schema = text(r[1]);
        e.table = text(r[2]);
        e.name = index;
        e.primaryKey = (!pkName.isEmpty() && index == pkName) ||
                       index.compare(QLatin1String("PRIMARY"), Qt::CaseInsensitive) == 0;
        e.unique = CLng(r[3]) == 0;
        e.clustered = CLng(r[6]) == SQL_INDEX_CLUSTERED;
        e.type = CLng(r[6]) == SQL_INDEX_CLUSTERED ? 1 : CLng(r[6]) == SQL_INDEX_HASHED ? 2 : 4;
        e.ordinal = int(CLng(r[7]));
        e.column = text(r[8]);
        e.descending = odbc::str(r[9]) == QLatin1String("D");
        e.filter = text(r[12]);
        out.push_back(std::move(e));
    };
    if (readsKeysInOneStatement(restrictions, {0, 4})) {
        // The indexes in one statement, in the order the driver gives each table's.
        for (const auto &r : statementRows(
                 QStringLiteral(
                     "SELECT S.TABLE_SCHEMA, NULL, S.TABLE_NAME, S.NON_UNIQUE, NULL, S.INDEX_NAME, %1, "
                     "S.SEQ_IN_INDEX, S.COLUMN_NAME, S.COLLATION, S.CARDINALITY, NULL, NULL FROM "
                     "INFORMATION_SCHEMA.STATISTICS S")
                         .arg(SQL_INDEX_OTHER) +
                     keyedTablesJoin("S") + QStringLiteral(" WHERE 1 = 1"),
                 {{QStringLiteral("S.TABLE_SCHEMA"), provider::restrictionOf(restrictions, 0)},
                  {QStringLiteral("S.TABLE_NAME"), provider::restrictionOf(restrictions, 4)}},
                 QStringLiteral("S.TABLE_SCHEMA, S.TABLE_NAME, S.NON_UNIQUE, S.INDEX_NAME, S.SEQ_IN_INDEX"),
                 13))
            add(r, QStringLiteral("PRIMARY"));
        return out;
    }
    for (const auto &tr : keyedTables(restrictions, 0, 4)) {
        stopIfInterrupted();
        const auto pk = primaryKeyRows(tr);
        const QString pkName = pk.empty() ? QString() : odbc::str(pk[0][5]);
        const Arg c(odbc::str(tr[0])), s(odbc::str(tr[1])), t(odbc::str(tr[2]));
        for (auto &r : catalogCall(
                 [&](void *h) {
                     return SQLStatisticsW(h, c.ptr(), c.len(), s.ptr(), s.len(), t.ptr(), t.len(),
                                           SQL_INDEX_ALL, SQL_QUICK);
                 },
                 13))
            add(r, pkName);
    }
    return out;
}

std::vector<ForeignKeyColumnEntry> OdbcDriver::foreignKeys(const std::vector<Variant> &restrictions)
{
    std::vector<ForeignKeyColumnEntry> out;
    const QString pkTable = provider::restrictionOf(restrictions, 2);
    // A row as SQLForeignKeys gives it.
    auto add = [&out, &pkTable](const std::vector<Variant> &r) {
        if (!pkTable.isEmpty() && odbc::str(r[2]) != pkTable)
            return;
        ForeignKeyColumnEntry e;
        e.pkCatalog = text(r[0]);
        e.pkSchema = text(r[1]);
        e.pkTable = text(r[2]);
        e.pkColumn = text(r[3]);
        e.fkCatalog = text(r[4]);
        e.fkSchema = text(r[5]);
        e.fkTable = text(r[6]);
        e.fkColumn = text(r[7]);
        e.ordinal = int(CLng(r[8]));
        e.updateRule = ruleText(r[9]);
        e.deleteRule = ruleText(r[10]);
        e.pkName = text(r[12]);
        e.fkName = text(r[11]);
        e.deferrability = r[13].isNull()                           ? 3
                          : CLng(r[13]) == SQL_INITIALLY_DEFERRED  ? 1
                          : CLng(r[13]) == SQL_INITIALLY_IMMEDIATE ? 2
                                                                   : 3;
        out.push_back(std::move(e));
    };
    if (readsKeysInOneStatement(restrictions, {0, 2, 3, 5})) {
        // The foreign keys in one statement, in the order the driver gives each table's. A key
        // that refers to a unique key rather than the primary key is listed too, named by that key.
        auto rule = [](const char *column) {
            return QStringLiteral(
                       "CASE RC.%1 WHEN 'RESTRICT' THEN %2 WHEN 'NO ACTION' THEN %3 WHEN 'CASCADE' "
                       "THEN %4 WHEN 'SET NULL' THEN %5 WHEN 'SET DEFAULT' THEN %6 END")
                .arg(QLatin1String(column))
                .arg(SQL_RESTRICT)
                .arg(SQL_NO_ACTION)
                .arg(SQL_CASCADE)
                .arg(SQL_SET_NULL)
                .arg(SQL_SET_DEFAULT);
        };
        for (const auto &r : statementRows(
                 QStringLiteral(
                     "SELECT A.REFERENCED_TABLE_SCHEMA, NULL, A.REFERENCED_TABLE_NAME, "
                     "A.REFERENCED_COLUMN_NAME, A.TABLE_SCHEMA, NULL, A.TABLE_NAME, A.COLUMN_NAME, "
                     "A.POSITION_IN_UNIQUE_CONSTRAINT, %1, %2, A.CONSTRAINT_NAME, "
                     "RC.UNIQUE_CONSTRAINT_NAME, %3 FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE A JOIN "
                     "INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS RC ON RC.CONSTRAINT_SCHEMA = "
                     "A.TABLE_SCHEMA AND RC.TABLE_NAME = A.TABLE_NAME AND RC.CONSTRAINT_NAME = "
                     "A.CONSTRAINT_NAME")
                         .arg(rule("UPDATE_RULE"), rule("DELETE_RULE"))
                         .arg(SQL_NOT_DEFERRABLE) +
                     keyedTablesJoin("A") + QStringLiteral(" WHERE A.REFERENCED_TABLE_NAME IS NOT NULL"),
                 {{QStringLiteral("A.REFERENCED_TABLE_SCHEMA"), provider::restrictionOf(restrictions, 0)},
                  {QStringLiteral("A.REFERENCED_TABLE_NAME"), provider::restrictionOf(restrictions, 2)},
                  {QStringLiteral("A.TABLE_SCHEMA"), provider::restrictionOf(restrictions, 3)},
                  {QStringLiteral("A.TABLE_NAME"), provider::restrictionOf(restrictions, 5)}},
                 QStringLiteral("A.TABLE_SCHEMA, A.TABLE_NAME, A.POSITION_IN_UNIQUE_CONSTRAINT, "
                                "A.REFERENCED_TABLE_NAME, A.CONSTRAINT_NAME"),
                 14))
            add(r);
        return out;
    }
    for (const auto &tr : keyedTables(restrictions, 3, 5)) {
        stopIfInterrupted();
        const Arg c(odbc::str(tr[0])), s(odbc::str(tr[1])), t(odbc::str(tr[2]));
        for (auto &r : catalogCall(
                 [&](void *h) {
                     return SQLForeignKeysW(h, nullptr, 0, nullptr, 0, nullptr, 0, c.ptr(), c.len(), s.ptr(),
                                            s.len(), t.ptr(), t.len());
                 },
                 14))
            add(r);
    }
    return out;
}

std::vector<ProcedureEntry> OdbcDriver::procedures(const std::vector<Variant> &restrictions)
{
    std::vector<ProcedureEntry> out;
    if (!m_dialect.hasProcedures)
        return out;
    const Arg c(provider::restrictionOf(restrictions, 0)), s(provider::restrictionOf(restrictions, 1)),
        p(provider::restrictionOf(restrictions, 2));
    for (auto &r : catalogCall(
             [&](void *h) { return SQLProceduresW(h, c.ptr(), c.len(), s.ptr(), s.len(), p.ptr(), p.len()); },
             8))
        out.push_back({text(r[0]), text(r[1]), text(r[2]),
                       r[7].isNull()                    ? 1
                       : CLng(r[7]) == SQL_PT_FUNCTION  ? 3
                       : CLng(r[7]) == SQL_PT_PROCEDURE ? 2
                                                        : 1,
                       Variant::null(), text(r[6])});
    return out;
}

std::vector<ProcedureParameterEntry> OdbcDriver::procedureParameters(const std::vector<Variant> &restrictions)
{
    std::vector<ProcedureParameterEntry> out;
    if (!m_dialect.hasProcedures)
        return out;
    const Arg c(provider::restrictionOf(restrictions, 0)), s(provider::restrictionOf(restrictions, 1)),
        p(provider::restrictionOf(restrictions, 2)), n(provider::restrictionOf(restrictions, 3));
    for (auto &r : catalogCall(
             [&](void *h) {
                 return SQLProcedureColumnsW(h, c.ptr(), c.len(), s.ptr(), s.len(), p.ptr(), p.len(), n.ptr(),
                                             n.len());
             },
             18)) {
        const int kind = int(CLng(r[4]));
        ProcedureParameterEntry e;
        e.catalog = text(r[0]);
        e.schema = text(r[1]);
        e.procedure = text(r[2]);
        e.name = text(r[3]);
        e.ordinal = r[17].isNull() ? Variant::null() : Variant(int16_t(CLng(r[17])));
        e.direction = kind == SQL_PARAM_INPUT_OUTPUT ? 2
                      : kind == SQL_PARAM_OUTPUT     ? 3
                      : kind == SQL_RETURN_VALUE     ? 4
                                                     : 1;
        e.nullable = r[11].isNull() || CLng(r[11]) != SQL_NO_NULLS;
        e.type = odbc::typeOf(SQLSMALLINT(CLng(r[5])), r[7].isNull() ? 0 : SQLULEN(CLng(r[7])),
                              r[9].isNull() ? 0 : SQLSMALLINT(CLng(r[9])), false)
                     .type;
        e.typeName = text(r[6]);
        e.description = text(r[12]);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<TypeEntry> OdbcDriver::types()
{
    std::vector<TypeEntry> out;
    QSet<int> seen;
    for (auto &r : catalogCall([](void *h) { return SQLGetTypeInfoW(h, SQL_ALL_TYPES); }, 15)) {
        const ColumnInfo ci = odbc::typeOf(SQLSMALLINT(CLng(r[1])), r[2].isNull() ? 0 : SQLULEN(CLng(r[2])),
                                           0, !r[9].isNull() && CLng(r[9]) != 0);
        TypeEntry e;
        e.name = odbc::str(r[0]);
        e.type = ci.type;
        e.columnSize = r[2].isNull() ? Variant::null() : Variant(int32_t(CLng(r[2])));
        e.literalPrefix = text(r[3]);
        e.literalSuffix = text(r[4]);
        e.createParams = text(r[5]);
        e.nullable = r[6].isNull() || CLng(r[6]) != SQL_NO_NULLS;
        e.caseSensitive = !r[7].isNull() && CLng(r[7]) != 0;
        e.searchable = r[8].isNull() ? Variant::null() : Variant(int32_t(CLng(r[8])));
        e.unsignedAttribute = !r[9].isNull() && CLng(r[9]) != 0;
        e.fixedPrecisionScale = !r[10].isNull() && CLng(r[10]) != 0;
        e.autoUnique = !r[11].isNull() && CLng(r[11]) != 0;
        e.localTypeName = text(r[12]);
        e.minimumScale = r[13].isNull() ? Variant::null() : Variant(int16_t(CLng(r[13])));
        e.maximumScale = r[14].isNull() ? Variant::null() : Variant(int16_t(CLng(r[14])));
        e.isLong = ci.isLong;
        // The first type of each ADO type is its best match; the driver lists the usual one first.
        e.bestMatch = !seen.contains(int(ci.type));
        seen.insert(int(ci.type));
        e.fixedLength = ci.fixedLength;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<LiteralEntry> OdbcDriver::literals()
{
    const Variant null = Variant::null();
    const QString q = m_dialect.quotePrefix;
    const Variant quote = q.isEmpty() ? null : Variant(q);
    const Variant catSep = m_dialect.catalogSeparator.isEmpty() ? null : Variant(m_dialect.catalogSeparator);
    const Variant schSep = m_dialect.schemaSeparator.isEmpty() ? null : Variant(m_dialect.schemaSeparator);
    const struct
    {
        const char *name;
        Variant value;
        bool named;
        int literal;
    } list[] = {
        {"CATALOG_NAME", null, true, 2},
        {"CATALOG_SEPARATOR", catSep, false, 3},
        {"COLUMN_NAME", null, true, 6},
        {"INDEX_NAME", null, true, 11},
        {"LIKE_PERCENT", Variant("%"), false, 12},
        {"LIKE_UNDERSCORE", Variant("_"), false, 13},
        {"QUOTE", quote, false, 15},
        {"SCHEMA_NAME", null, true, 16},
        {"TABLE_NAME", null, true, 17},
        {"VIEW_NAME", null, true, 20},
        {"SCHEMA_SEPARATOR", schSep, false, 27},
        {"QUOTE_SUFFIX", quote, false, 28},
    };
    std::vector<LiteralEntry> out;
    for (const auto &l : list)
        out.push_back({QString::fromLatin1(l.name), l.literal, l.value,
                       l.named && !q.isEmpty() ? Variant(q) : null,
                       l.named ? Variant(m_dialect.invalidStartingChars) : null, l.named || !l.value.isNull(),
                       l.named ? m_dialect.maxIdentifierLength : (l.value.isNull() ? 0 : 1)});
    return out;
}

ProviderFacts OdbcDriver::providerFacts()
{
    ProviderFacts f;
    if (!isOpen())
        return f;
    f.friendlyName = QStringLiteral("ODBC data sources through unixODBC");
    f.dbmsName = m_dbms;
    f.dbmsVersion = info(SQL_DBMS_VER);
    f.driverName = m_driverName;
    f.driverVersion = info(SQL_DRIVER_VER);
    f.dataSourceName = m_dataSource;
    f.userName = info(SQL_USER_NAME);
    f.catalogTerm = info(SQL_CATALOG_TERM);
    f.schemaTerm = info(SQL_SCHEMA_TERM);
    f.procedureTerm = info(SQL_PROCEDURE_TERM);
    f.more = {{QStringLiteral("Catalog Location"), int32_t(1)}};
    return f;
}

QString OdbcDriver::databaseName() const
{
    if (!m_dbc)
        return {};
    waitForWorkAside();
    SQLWCHAR text[512] = {};
    SQLINTEGER length = 0;
    if (!odbc::ok(SQLGetConnectAttrW(m_dbc->h, SQL_ATTR_CURRENT_CATALOG, text, sizeof text - sizeof(SQLWCHAR),
                                     &length)))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), std::min<int>(length / 2, 511));
}

void OdbcDriver::setDatabaseName(const QString &catalog)
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, odbc::kOdbcSource);
    if (catalog.isEmpty() || catalog == databaseName())
        return;
    waitForWorkAside();
    // Drivers disagree on whether a wide attribute's length counts bytes or characters; a terminated
    // text means the same to all of them.
    if (!odbc::ok(SQLSetConnectAttrW(m_dbc->h, SQL_ATTR_CURRENT_CATALOG,
                                     const_cast<SQLWCHAR *>(odbc::w(catalog)), SQL_NTS)))
        odbc::raise(SQL_HANDLE_DBC, m_dbc->h);
    m_dialect.defaultCatalog = catalog;
    if (m_dialect.keyTextLength > 0)
        goPastAndClear("a key's text is proposed as long as a key of the widest character set may be where "
                       "the database's character set cannot be read",
                       [&] {
                           auto r = prepare(QStringLiteral("SELECT ") + odbc::kDatabaseCharsetBytes, {});
                           fitKeyTextLength(r->next() ? r->value(0) : Variant::null());
                       });
}

void OdbcDriver::fitKeyTextLength(const Variant &bytesPerCharacter)
{
    // MariaDB's and MySQL's keys hold 3072 bytes: a new table's text key takes as many characters as
    // fit there in the database's character set (768 of utf8mb4, 3072 of latin1).
    if (m_dialect.keyTextLength <= 0)
        return;
    const int bytes = bytesPerCharacter.isNull() || bytesPerCharacter.isEmpty() ? 0 : CLng(bytesPerCharacter);
    m_dialect.keyTextLength = bytes > 0 ? 3072 / bytes : 768;
}

std::unique_ptr<BulkAppender> OdbcDriver::bulkAppender(const QString &table, const QStringList &columns)
{
    // Arrays of parameters where the driver is known to take them, with texts as UTF-8.
    if (columns.isEmpty() || !isOpen() || !m_dbc->utf8Texts)
        return nullptr;
    waitForWorkAside();
    // The columns' SQL types decide the arrays' C types; a table that cannot be described gets no bulk
    // path, and the inserts that follow give the reason.
    std::vector<odbc::ArrayAppender::Kind> kinds;
    std::vector<SQLSMALLINT> sqlTypes;
    std::unique_ptr<DriverResult> described;
    if (!goPastAndClear("the inserts into a table that cannot be described say why", [&] {
            described =
                prepare(QStringLiteral("SELECT %1 FROM %2 WHERE 1=0").arg(columns.join(u','), table), {});
        }))
        return nullptr;
    if (described->columnCount() != columns.size())
        return nullptr;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo &c = described->column(i);
        switch (c.type) {
        case adTinyInt:
        case adSmallInt:
        case adInteger:
        case adBigInt:
        case adUnsignedTinyInt:
        case adUnsignedSmallInt:
        case adUnsignedInt:
            kinds.push_back(odbc::ArrayAppender::Integer);
            sqlTypes.push_back(SQL_BIGINT);
            break;
        case adSingle:
        case adDouble:
            kinds.push_back(odbc::ArrayAppender::Real);
            sqlTypes.push_back(SQL_DOUBLE);
            break;
        case adBinary:
        case adVarBinary:
        case adLongVarBinary:
            kinds.push_back(odbc::ArrayAppender::Bytes);
            sqlTypes.push_back(SQL_LONGVARBINARY);
            break;
        case adDBTimeStamp:
            kinds.push_back(odbc::ArrayAppender::Text);
            sqlTypes.push_back(SQL_TYPE_TIMESTAMP);
            break;
        case adChar:
        case adVarChar:
        case adLongVarChar:
        case adWChar:
        case adVarWChar:
        case adLongVarWChar:
            kinds.push_back(odbc::ArrayAppender::Text);
            sqlTypes.push_back(SQL_LONGVARCHAR);
            break;
        case adNumeric:
        case adDecimal:
            kinds.push_back(odbc::ArrayAppender::Text);
            sqlTypes.push_back(SQL_DECIMAL);
            break;
        default:
            // Booleans, dates, times and the like: as the INSERT of the row alone binds each.
            return nullptr;
        }
    }
    described.reset();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = strictWrite(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')));
    auto stmt = std::make_unique<Handle>(SQL_HANDLE_STMT, m_dbc->h);
    if (!stmt->h)
        return nullptr;
    stmt->parent = m_dbc;
    if (m_timeout > 0)
        SQLSetStmtAttr(stmt->h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(m_timeout)), 0);
    if (!odbc::ok(SQLPrepareW(stmt->h, const_cast<SQLWCHAR *>(odbc::w(sql)), SQL_NTS)))
        return nullptr;
    return std::make_unique<odbc::ArrayAppender>(m_dbc, std::move(stmt), std::move(kinds),
                                                 std::move(sqlTypes), &m_runningMutex, &m_running);
}

std::unique_ptr<Driver> OdbcDriver::openAnother() const
{
    if (!isOpen())
        return nullptr;
    auto other = std::make_unique<OdbcDriver>();
    other->open(m_args);
    other->setDatabaseName(databaseName());
    other->setTimeout(m_timeout);
    return other;
}

std::unique_ptr<Driver> OdbcDriver::openAnotherForChanges() const
{
    return openAnother();
}

void OdbcDriver::compactInto(const QString &)
{
    raiseAdo(err::IllegalOperation, odbc::kOdbcSource,
             QStringLiteral("Compacting into a file is available for database files only."));
}

} // namespace ado

FQ_ENGINE_MODULE(
    fqadoodbc, [] { return std::unique_ptr<ado::Driver>(std::make_unique<ado::OdbcDriver>()); },
    [] { return ado::managerNames(true); }, [] { return ado::managerNames(false); })
