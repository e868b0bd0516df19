#include "PgDriver.h"

#include "Conversions.h"
#include "EngineModule.h"
#include "HostPort.h"
#include "Instant.h"
#include "LongOperation.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "RowStore.h"

#include <libpq-fe.h>

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <poll.h>

namespace ado {

namespace pg {

namespace {

const QString kPgSource = QStringLiteral("PostgreSQL");
const provider::SqlLexis kLexis{.dollarQuotes = true, .compoundBodies = true};

struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter
{
    void operator()(PGconn *c) const { PQfinish(c); }
};
using ConnPtr = std::unique_ptr<PGconn, ConnDeleter>;

struct CancelDeleter
{
    void operator()(PGcancel *c) const { PQfreeCancel(c); }
};

// Type OIDs of the built-in types the data layer maps.
enum Oid : unsigned {
    BOOLOID = 16,
    BYTEAOID = 17,
    CHAROID = 18,
    NAMEOID = 19,
    INT8OID = 20,
    INT2OID = 21,
    INT4OID = 23,
    TEXTOID = 25,
    OIDOID = 26,
    JSONOID = 114,
    XMLOID = 142,
    FLOAT4OID = 700,
    FLOAT8OID = 701,
    MONEYOID = 790,
    INETOID = 869,
    BPCHAROID = 1042,
    VARCHAROID = 1043,
    DATEOID = 1082,
    TIMEOID = 1083,
    TIMESTAMPOID = 1114,
    TIMESTAMPTZOID = 1184,
    INTERVALOID = 1186,
    TIMETZOID = 1266,
    NUMERICOID = 1700,
    UUIDOID = 2950,
    JSONBOID = 3802,
};

int numberForState(const QString &state)
{
    if (state == QLatin1String("42P01"))
        return err::ProviderNoSuchTable;
    if (state == QLatin1String("42703"))
        return err::ProviderNoSuchColumn;
    if (state == QLatin1String("42P07") || state == QLatin1String("42710") || state == QLatin1String("42P06"))
        return err::ProviderAlreadyExists;
    if (state.startsWith(QLatin1String("23")))
        return err::ProviderIntegrity;
    if (state == QLatin1String("57014"))
        return err::ProviderCancelled;
    if (state == QLatin1String("42501") || state == QLatin1String("25006"))
        return err::ProviderReadOnly;
    if (state.startsWith(QLatin1String("42")))
        return err::ProviderSyntax;
    return err::ProviderGeneric;
}

} // namespace

// The connection and what its open cursors share with it. Results keep it alive, so a result that
// outlives Close finds a closed session instead of a freed connection.
struct Session
{
    ConnPtr conn;
    // The server's notices and warnings since they were last taken (PgDriver::takeNotices), the first
    // kMostNotices of them and how many more came; written by whichever thread runs a statement.
    static constexpr int kMostNotices = 100;
    std::mutex noticeMutex;
    QStringList notices;
    int noticesPast = 0;
    // Work of another thread's that holds the connection (PgDriver::holdAside): every other thread waits
    // for it before it reaches the connection.
    std::shared_ptr<const AsideHold> hold;
    std::unique_ptr<PGcancel, CancelDeleter> cancel;
    std::mutex cancelMutex;
    bool userTransaction = false;
    // The server connection dropped. Inside a transaction the session stays failed until the
    // transaction is rolled back, so that no later statement commits on its own; outside one the driver
    // connects again before its next statement.
    bool lost = false;
    QString lostDetail;
    // Savepoints asked for outside a transaction open one of their own, ended with the last of them.
    int savepointDepth = 0;
    bool savepointTransaction = false;
    bool explicitTransaction() const { return userTransaction || savepointTransaction; }
    // A transaction the driver began only to hold cursors in; it ends before anything that writes.
    bool ownTransaction = false;
    QSet<QString> cursors;
    int cursorSerial = 0;
    // Columns of tables already described: (table oid, column number) to its base names.
    struct BaseColumn
    {
        QString schema, table, column;
        bool notNull = false;
        bool autoIncrement = false;
    };
    QHash<quint64, BaseColumn> baseColumns;
    // A cursor's next chunk, asked for before its rows are needed so that the server makes it while
    // the program works on the chunk before. Anything else sent on the connection reads it first.
    struct Ahead
    {
        ResultPtr result;
        bool ready = false;
    };
    std::shared_ptr<Ahead> ahead;
    // A COPY streaming its rows (an export's batch) holds the connection until it is ended: libpq takes
    // no other statement meanwhile and would end the COPY as failed for one. Anything else sent on the
    // connection first has it ended here, waiting for the rows sent so far to be stored; the COPY's
    // owner goes on with a new one.
    std::function<void()> endCopy;

    void drain()
    {
        hold->wait();
        if (endCopy)
            std::exchange(endCopy, nullptr)();
        if (!ahead)
            return;
        const std::shared_ptr<Ahead> pending = std::move(ahead);
        ResultPtr first;
        while (PGresult *r = conn ? PQgetResult(conn.get()) : nullptr) {
            if (!first)
                first.reset(r);
            else
                PQclear(r);
        }
        pending->result = std::move(first);
        pending->ready = true;
    }
    QSet<unsigned> describedTables;
    // After a DEALLOCATE or DISCARD of the user's, the server's list of prepared statements is asked before
    // the driver lets one of its own go.
    bool preparedStatementsUnsure = false;
    // Prepared statements of results that are gone, deallocated before the next statement.
    QList<QByteArray> unusedStatements;
    int statementSerial = 0;

    // After a DEALLOCATE or DISCARD of the user's: which of the driver's prepared statements the server
    // still keeps, so that none is used or deallocated that is gone (a failed DEALLOCATE would end the
    // user's transaction).
    void checkPreparedNames()
    {
        if (!preparedStatementsUnsure || !conn || PQtransactionStatus(conn.get()) == PQTRANS_INERROR)
            return;
        ResultPtr kept(PQexec(conn.get(), "SELECT name FROM pg_prepared_statements"));
        if (!kept || PQresultStatus(kept.get()) != PGRES_TUPLES_OK)
            return;
        QSet<QByteArray> onServer;
        for (int i = 0; i < PQntuples(kept.get()); ++i)
            onServer.insert(QByteArray(PQgetvalue(kept.get(), i, 0)));
        unusedStatements.removeIf([&](const QByteArray &name) { return !onServer.contains(name); });
        preparedStatementsUnsure = false;
    }

    void deallocateUnused()
    {
        checkPreparedNames();
        // Outside a transaction only: one the user let go meanwhile would fail the DEALLOCATE, which must
        // not end the user's transaction.
        if (unusedStatements.isEmpty() || !conn || PQtransactionStatus(conn.get()) != PQTRANS_IDLE)
            return;
        QByteArray script;
        for (const QByteArray &name : std::as_const(unusedStatements))
            script += "DEALLOCATE " + name + ';';
        unusedStatements.clear();
        PQclear(PQexec(conn.get(), script.constData()));
    }

    [[noreturn]] void raiseLost() const
    {
        QString message = QStringLiteral("The connection to the PostgreSQL server was lost");
        if (!lostDetail.isEmpty())
            message += QStringLiteral(" (") + lostDetail + u')';
        message += userTransaction ? QStringLiteral(". The transaction cannot go on: roll it back.")
                                   : QStringLiteral(". The next statement connects again.");
        throw ProviderError(err::ProviderGeneric, message, kPgSource, QStringLiteral("08006"), 0);
    }

    // After a failed call: a connection that is gone makes the session lost and says so.
    void noticeLost(const PGresult *r = nullptr)
    {
        if (lost || !conn || PQstatus(conn.get()) != CONNECTION_BAD)
            return;
        lost = true;
        QString detail = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
        if (detail.isEmpty())
            detail = QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
        lostDetail = detail.simplified();
        // Nothing on the server is left of the cursors or of the driver's own transaction.
        ownTransaction = false;
        cursors.clear();
        ahead.reset();
        raiseLost();
    }

    [[noreturn]] void raise(const PGresult *r, const QString &context = {})
    {
        if (lost)
            raiseLost();
        noticeLost(r);
        QString message = r ? QString::fromUtf8(PQresultErrorMessage(r)) : QString();
        if (message.isEmpty() && conn)
            message = QString::fromUtf8(PQerrorMessage(conn.get()));
        message = message.trimmed();
        if (message.isEmpty())
            message = QStringLiteral("The server did not answer.");
        const char *st = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const QString state = st ? QString::fromLatin1(st) : QStringLiteral("08006");
        if (!context.isEmpty())
            message = context + QStringLiteral(": ") + message;
        int number = numberForState(state);
        if (state == QLatin1String("57014") && message.contains(QLatin1String("timeout")))
            number = err::ProviderTimeout;
        throw ProviderError(number, message, kPgSource, state, 0);
    }

    PGconn *handle() const
    {
        hold->wait();
        if (!conn)
            raiseAdo(err::InvalidConnection, kPgSource);
        return conn.get();
    }

    // `letEventsRun`, for a statement the server may take a while over: once the wait has gone on for a
    // moment, the thread's event loop runs while it lasts. What runs meanwhile on this connection first
    // reads the statement's result, as for a chunk asked for ahead.
    ResultPtr exec(const QString &sql, const std::vector<Variant> &params = {}, bool throwOnError = true,
                   bool letEventsRun = false);
    // Waits for `pending` (sent ahead) to arrive, letting the event loop run as exec does. It returns
    // early when the connection was closed or lost meanwhile; `pending` is then not ready.
    void awaitLettingEventsRun(const std::shared_ptr<Ahead> &pending);
    // Whether the answer asked for ahead has come (or will never come), without waiting.
    bool arrived(const std::shared_ptr<Ahead> &pending);

    void execOrThrow(const QString &sql) { exec(sql); }

    // Ends the cursor-holding transaction so that what follows is committed on its own.
    void endOwnTransaction()
    {
        hold->wait();
        if (!ownTransaction || !conn)
            return;
        ownTransaction = false;
        if (PQtransactionStatus(conn.get()) == PQTRANS_INERROR)
            exec(QStringLiteral("ROLLBACK"));
        else
            exec(QStringLiteral("COMMIT"));
    }

    void closeCursor(const QString &name)
    {
        hold->wait();
        if (!cursors.remove(name) || !conn)
            return;
        if (PQtransactionStatus(conn.get()) != PQTRANS_INERROR)
            exec(QStringLiteral("CLOSE ") + name, {}, false);
        if (cursors.isEmpty() && ownTransaction)
            endOwnTransaction();
    }

    void describe(const std::vector<unsigned> &tables);
};

namespace {

struct Bound
{
    std::vector<QByteArray> storage;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<::Oid> types;
    // Texts holding bytes that are no UTF-8 (read from SQLite), bound as those very bytes.
    std::vector<size_t> rawTexts;
};

Bound bind(const std::vector<Variant> &params)
{
    Bound b;
    const size_t n = params.size();
    b.storage.resize(n);
    b.values.resize(n, nullptr);
    b.lengths.resize(n, 0);
    b.formats.resize(n, 0);
    b.types.resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Variant &v = params[i];
        switch (v.vt()) {
        case vbEmpty:
        case vbNull:
            continue;
        case vbBoolean:
            b.storage[i] = v.boolValue() ? "t" : "f";
            b.types[i] = BOOLOID;
            break;
        case vbInteger:
        case vbLong:
        case vbByte:
            b.types[i] = INT4OID;
            break;
        case vbSingle:
            b.types[i] = FLOAT4OID;
            break;
        case vbDouble:
            b.types[i] = FLOAT8OID;
            break;
        case vbCurrency:
        case vbDecimal:
            b.types[i] = NUMERICOID;
            break;
        default:
            break;
        }
        if (v.isByteArray()) {
            b.storage[i] = v.arrayValue().bytes();
            b.formats[i] = 1;
            b.types[i] = BYTEAOID;
        } else if (v.vt() == vbDate) {
            // With the offset it was read with, where it has one: the server takes the instant.
            b.storage[i].clear();
            provider::appendIsoTimestamp(b.storage[i], v);
        } else if (v.vt() != vbBoolean) {
            const QString text = provider::textOfValue(v);
            // The server keeps no NUL in a text: it would be cut there without a word.
            if (v.vt() == vbString && text.contains(QChar(u'\0')))
                throw ProviderError(err::ProviderGeneric,
                                    QStringLiteral("PostgreSQL cannot store a text that holds the character "
                                                   "NUL (code 0)."),
                                    kPgSource, QStringLiteral("22021"), 0);
            if (v.vt() == vbString && provider::holdsRawBytes(text)) {
                b.storage[i] = provider::bytesOfText(text);
                b.rawTexts.push_back(i);
            } else {
                b.storage[i] = text.toUtf8();
            }
        }
        b.values[i] = b.storage[i].constData();
        b.lengths[i] = int(b.storage[i].size());
    }
    return b;
}

QString numbered(const QString &sql, const std::vector<Variant> &params)
{
    // Without values the text goes as written, so an operator such as jsonb's ? keeps its meaning.
    if (params.empty())
        return sql;
    return provider::rewritePlaceholders(sql, kLexis, [](int n) { return QStringLiteral("$%1").arg(n); });
}

ColumnInfo typeOf(unsigned oid, int mod)
{
    ColumnInfo c;
    auto fixed = [&c](DataTypeEnum type, int size, int precision) {
        c.type = type;
        c.definedSize = size;
        c.precision = precision;
        c.fixedLength = true;
    };
    auto longText = [&c](DataTypeEnum type) {
        c.type = type;
        c.definedSize = 1073741823;
        c.isLong = true;
    };
    switch (oid) {
    case BOOLOID:
        fixed(adBoolean, 2, 255);
        break;
    case INT2OID:
        fixed(adSmallInt, 2, 5);
        break;
    case INT4OID:
        fixed(adInteger, 4, 10);
        break;
    case INT8OID:
        fixed(adBigInt, 8, 19);
        break;
    case OIDOID:
        fixed(adUnsignedInt, 4, 10);
        break;
    case FLOAT4OID:
        fixed(adSingle, 4, 7);
        break;
    case FLOAT8OID:
        fixed(adDouble, 8, 15);
        break;
    case MONEYOID:
        fixed(adCurrency, 8, 19);
        break;
    case NUMERICOID:
        fixed(adNumeric, 19, 28);
        c.numericScale = 0;
        if (mod >= 4) {
            // The digits the column holds, past the 28 a Decimal value takes: a copy of the table
            // elsewhere is made as wide as this one.
            c.precision = ((mod - 4) >> 16) & 0xffff;
            c.numericScale = std::min((mod - 4) & 0xffff, c.precision);
        } else {
            c.numericScale = 255;
        }
        break;
    case DATEOID:
        fixed(adDBDate, 6, 10);
        break;
    case TIMEOID:
    case TIMETZOID:
        fixed(adDBTime, 6, 8);
        break;
    case TIMESTAMPOID:
        fixed(adDBTimeStamp, 16, 19);
        break;
    case TIMESTAMPTZOID:
        fixed(adDBTimeStamp, 16, 19);
        c.declaredType = QStringLiteral("timestamptz");
        break;
    case UUIDOID:
        fixed(adGUID, 16, 255);
        break;
    case BYTEAOID:
        longText(adLongVarBinary);
        break;
    case CHAROID:
        fixed(adWChar, 1, 255);
        break;
    case NAMEOID:
        c.type = adVarWChar;
        c.definedSize = 63;
        break;
    case BPCHAROID:
        c.declaredType = QStringLiteral("bpchar");
        if (mod > 4) {
            c.type = adWChar;
            c.definedSize = mod - 4;
            c.fixedLength = true;
        } else {
            longText(adLongVarWChar);
        }
        break;
    case VARCHAROID:
        if (mod > 4) {
            c.type = adVarWChar;
            c.definedSize = mod - 4;
        } else {
            longText(adLongVarWChar);
        }
        break;
    case TEXTOID:
    case JSONOID:
    case JSONBOID:
    case XMLOID:
        longText(adLongVarWChar);
        break;
    case INETOID:
        c.type = adVarWChar;
        c.definedSize = 255;
        c.declaredType = QStringLiteral("inet");
        break;
    default:
        c.type = adVarWChar;
        c.definedSize = 255;
        break;
    }
    return c;
}

// The value as stored: exact text for the types a Variant would round (numeric, times) so that
// binding it again finds the same row; fromStorage turns it into the column's value.
Variant rawOf(const PGresult *r, int row, int column)
{
    if (PQgetisnull(r, row, column))
        return Variant::null();
    const char *text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case BOOLOID:
        return Variant(text[0] == 't');
    case INT2OID:
        return Variant(int16_t(atoi(text)));
    case INT4OID:
        return Variant(int32_t(atol(text)));
    case INT8OID:
    case OIDOID:
        return int64Variant(strtoll(text, nullptr, 10));
    case FLOAT4OID:
        return provider::valueFromText(QString::fromLatin1(text, length), adSingle);
    case FLOAT8OID:
        return provider::valueFromText(QString::fromLatin1(text, length), adDouble);
    case BYTEAOID: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        if (!bytes)
            return Variant::null();
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return Variant::byteArray(out);
    }
    default:
        return Variant(QString::fromUtf8(text, length));
    }
}

} // namespace

ResultPtr Session::exec(const QString &sql, const std::vector<Variant> &params, bool throwOnError,
                        bool letEventsRun)
{
    if (lost)
        raiseLost();
    PGconn *c = handle();
    drain();
    deallocateUnused();
    const QByteArray text = numbered(sql, params).toUtf8();
    Bound b = bind(params);
    ResultPtr r;
    if (!b.rawTexts.empty()) {
        // A text of bytes that are no UTF-8 goes into a bytea as those bytes, so the statement is
        // described first; any other parameter takes them as text, which the server refuses by its
        // encoding rather than keep a "?" for each byte.
        ResultPtr prepared(PQprepare(c, "", text.constData(), int(params.size()), b.types.data()));
        ResultPtr description;
        if (prepared && PQresultStatus(prepared.get()) == PGRES_COMMAND_OK)
            description.reset(PQdescribePrepared(c, ""));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            r = std::move(prepared);
        } else if (!description || PQresultStatus(description.get()) != PGRES_COMMAND_OK) {
            r = std::move(description);
        } else {
            for (size_t i : b.rawTexts)
                if (PQparamtype(description.get(), int(i)) == BYTEAOID)
                    b.formats[i] = 1;
            r.reset(PQexecPrepared(c, "", int(params.size()), b.values.data(), b.lengths.data(),
                                   b.formats.data(), 0));
        }
    } else if (!letEventsRun) {
        r.reset(PQexecParams(c, text.constData(), int(params.size()), b.types.data(), b.values.data(),
                             b.lengths.data(), b.formats.data(), 0));
    } else if (PQsendQueryParams(c, text.constData(), int(params.size()), b.types.data(), b.values.data(),
                                 b.lengths.data(), b.formats.data(), 0)) {
        auto pending = std::make_shared<Ahead>();
        ahead = pending;
        awaitLettingEventsRun(pending);
        if (!pending->ready) {
            if (lost)
                raiseLost();
            handle(); // closed meanwhile
            drain();
        }
        r = std::move(pending->result);
    }
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
        // Never a silent reconnect: a new session would run what follows outside the transaction.
        noticeLost(r.get());
        if (throwOnError)
            raise(r.get());
    }
    return r;
}

bool Session::arrived(const std::shared_ptr<Ahead> &pending)
{
    if (pending->ready || ahead != pending || !conn || lost)
        return true;
    PGconn *c = conn.get();
    return !PQconsumeInput(c) || !PQisBusy(c);
}

void Session::awaitLettingEventsRun(const std::shared_ptr<Ahead> &pending)
{
    hold->wait();
    // Whatever runs meanwhile may read the result (it is then ready), close the connection or lose it.
    LongOperation::waitLettingEventsRun([&](int milliseconds) {
        if (pending->ready || ahead != pending || !conn || lost)
            return true;
        PGconn *c = conn.get();
        if (!PQconsumeInput(c) || !PQisBusy(c))
            return true;
        pollfd socket{PQsocket(c), POLLIN, 0};
        ::poll(&socket, 1, milliseconds);
        return false;
    });
}

void Session::describe(const std::vector<unsigned> &tables)
{
    QStringList wanted;
    for (unsigned t : tables)
        if (!describedTables.contains(t))
            wanted << QString::number(t);
    if (wanted.isEmpty())
        return;
    auto r =
        exec(QStringLiteral(
                 "SELECT a.attrelid, a.attnum, n.nspname, c.relname, a.attname, a.attnotnull, "
                 "(a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false)) "
                 "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                 "JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                 "WHERE a.attrelid = ANY ($1::oid[]) AND a.attnum > 0 AND NOT a.attisdropped"),
             {QStringLiteral("{%1}").arg(wanted.join(u','))});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        BaseColumn b;
        const quint64 table = strtoul(PQgetvalue(r.get(), i, 0), nullptr, 10);
        const quint64 attnum = strtoul(PQgetvalue(r.get(), i, 1), nullptr, 10);
        b.schema = QString::fromUtf8(PQgetvalue(r.get(), i, 2));
        b.table = QString::fromUtf8(PQgetvalue(r.get(), i, 3));
        b.column = QString::fromUtf8(PQgetvalue(r.get(), i, 4));
        b.notNull = PQgetvalue(r.get(), i, 5)[0] == 't';
        b.autoIncrement = PQgetvalue(r.get(), i, 6)[0] == 't';
        baseColumns.insert((table << 16) | attnum, b);
    }
    for (unsigned t : tables)
        describedTables.insert(t);
}

namespace {

// A statement that only reads rows, by its leading keyword.
bool readsRows(const QString &keyword)
{
    return keyword == QLatin1String("SELECT") || keyword == QLatin1String("VALUES") ||
           keyword == QLatin1String("TABLE") || keyword == QLatin1String("WITH");
}

// A change of structure makes the session's descriptions of tables and their base columns stale.
void forgetDescriptionsAfter(Session &s, const QString &keyword)
{
    if (keyword == QLatin1String("CREATE") || keyword == QLatin1String("ALTER") ||
        keyword == QLatin1String("DROP")) {
        s.baseColumns.clear();
        s.describedTables.clear();
    }
}

// A DEALLOCATE or DISCARD of the user's, once run, may have let the driver's prepared statements go.
bool letsPreparedGo(const QString &sql)
{
    return provider::containsWord(sql, kLexis, {QStringLiteral("DEALLOCATE"), QStringLiteral("DISCARD")});
}

// The records a command changed, as the server tells them (none for a command that does not say).
int64_t recordsChanged(PGresult *r)
{
    const char *affected = PQcmdTuples(r);
    return affected && *affected ? strtoll(affected, nullptr, 10) : 0;
}

class PgResult : public DriverResult
{
public:
    // `description` describes the statement's rows; it runs at the first next(), so that a caller
    // may look at the columns of a statement without running it.
    // A result with a statement name runs that prepared statement, again at each rebind.
    PgResult(std::shared_ptr<Session> session, const QString &database, QString sql,
             std::vector<Variant> params, bool viaCursor, const PGresult *description,
             QByteArray statementName = {})
        : m_session(std::move(session))
        , m_sql(std::move(sql))
        , m_params(std::move(params))
        , m_viaCursor(viaCursor)
        , m_statementName(std::move(statementName))
    {
        if (!description)
            return;
        const int n = PQnfields(description);
        std::vector<unsigned> tables;
        for (int i = 0; i < n; ++i)
            if (PQftable(description, i) != 0)
                tables.push_back(PQftable(description, i));
        if (!tables.empty())
            m_session->describe(tables);
        // A table whose column another connection added or renamed since it was described (a column
        // number not known, or known by another name) is described again.
        std::vector<unsigned> changed;
        for (int i = 0; i < n; ++i) {
            const unsigned table = PQftable(description, i);
            const int attnum = PQftablecol(description, i);
            if (!table || attnum <= 0)
                continue;
            auto it = m_session->baseColumns.constFind((quint64(table) << 16) | quint64(attnum));
            if (it == m_session->baseColumns.cend() ||
                it->column != QString::fromUtf8(PQfname(description, i)))
                if (std::find(changed.begin(), changed.end(), table) == changed.end())
                    changed.push_back(table);
        }
        if (!changed.empty()) {
            for (unsigned table : changed)
                m_session->describedTables.remove(table);
            m_session->describe(changed);
        }
        for (int i = 0; i < n; ++i) {
            ColumnInfo c = typeOf(PQftype(description, i), PQfmod(description, i));
            c.name = QString::fromUtf8(PQfname(description, i));
            const unsigned table = PQftable(description, i);
            const int attnum = PQftablecol(description, i);
            if (table && attnum > 0) {
                auto it = m_session->baseColumns.constFind((quint64(table) << 16) | quint64(attnum));
                if (it != m_session->baseColumns.cend()) {
                    c.baseCatalog = database;
                    c.baseSchema = it->schema;
                    c.baseTable = it->table;
                    c.baseColumn = it->column;
                    c.nullable = !it->notNull;
                    c.autoIncrement = it->autoIncrement;
                }
            }
            m_columns.push_back(std::move(c));
        }
    }

    ~PgResult() override
    {
        try {
            finishCursor();
        } catch (const ComError &) {
            // A connection lost meanwhile has no cursor left to close.
        }
        if (!m_statementName.isEmpty())
            m_session->unusedStatements << m_statementName;
    }

    int columnCount() const override { return int(m_columns.size()); }
    const ColumnInfo &column(int index) const override { return m_columns.at(size_t(index)); }

    bool next() override
    {
        if (!m_started) {
            start();
        } else if (!m_result && !m_ahead) {
            return false;
        }
        if (!m_result && !m_ahead)
            return false;
        if (m_result && ++m_row < PQntuples(m_result.get()))
            return true;
        if (m_cursor.isEmpty() || m_cursorDone) {
            m_result.reset();
            return false;
        }
        if (m_ahead) {
            if (!m_ahead->ready && m_letEventsRun)
                m_session->awaitLettingEventsRun(m_ahead);
            if (!m_ahead->ready) {
                m_session->handle(); // closed meanwhile
                m_session->drain();
            }
            m_result = std::move(m_ahead->result);
            m_ahead.reset();
            const ExecStatusType st = m_result ? PQresultStatus(m_result.get()) : PGRES_FATAL_ERROR;
            if (st != PGRES_TUPLES_OK) {
                // The failed fetch ended the transaction that held the cursor: the driver's own is rolled
                // back with it once no other cursor needs it, or every later statement would be refused.
                m_cursorDone = true;
                m_session->closeCursor(m_cursor);
                m_session->raise(m_result.get());
            }
        } else {
            m_chunk = std::min(m_chunk * 4, PgDriver::largestChunk);
            m_result = m_session->exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_chunk).arg(m_cursor));
        }
        m_row = 0;
        if (PQntuples(m_result.get()) < m_chunk)
            finishCursor();
        else
            askAhead();
        if (PQntuples(m_result.get()) == 0) {
            m_result.reset();
            return false;
        }
        return true;
    }

    Variant value(int index) const override
    {
        const Variant raw = rawValue(index);
        if (raw.vt() != vbString)
            return raw;
        return provider::valueFromText(raw.stringValue(), m_columns[size_t(index)].type);
    }
    Variant rawValue(int index) const override
    {
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result.get()))
            raiseAdo(err::NoCurrentRecord, kPgSource);
        return rawOf(m_result.get(), m_row, index);
    }
    int64_t rowsAffected() const override { return m_affected; }

    // Numbers are read straight from libpq's text and texts stay UTF-8 until a value is read.
    void storeRow(RowStore::Writer &row, int count) const override
    {
        const PGresult *r = m_result.get();
        if (!r || m_row < 0 || m_row >= PQntuples(r))
            raiseAdo(err::NoCurrentRecord, kPgSource);
        for (int i = 0; i < count; ++i) {
            if (PQgetisnull(r, m_row, i)) {
                row.setNull(i);
                continue;
            }
            const char *text = PQgetvalue(r, m_row, i);
            const int length = PQgetlength(r, m_row, i);
            switch (PQftype(r, i)) {
            case BOOLOID:
                row.setBool(i, text[0] == 't');
                break;
            case INT2OID:
                row.setInt16(i, int16_t(atoi(text)));
                break;
            case INT4OID:
                row.setInt32(i, int32_t(atol(text)));
                break;
            case INT8OID:
            case OIDOID:
                row.setInt64(i, strtoll(text, nullptr, 10));
                break;
            case FLOAT4OID: {
                float f = 0;
                const auto [end, ec] = std::from_chars(text, text + length, f);
                if (ec == std::errc() && end == text + length)
                    row.setSingle(i, f);
                else
                    row.setVariant(i, rawOf(r, m_row, i));
                break;
            }
            case FLOAT8OID: {
                double d = 0;
                const auto [end, ec] = std::from_chars(text, text + length, d);
                if (ec == std::errc() && end == text + length)
                    row.setDouble(i, d);
                else
                    row.setVariant(i, rawOf(r, m_row, i));
                break;
            }
            case BYTEAOID:
                row.setVariant(i, rawOf(r, m_row, i));
                break;
            default:
                row.setUtf8(i, text, size_t(length));
                break;
            }
        }
    }

    bool integerValue(int index, int64_t &out) const override
    {
        const PGresult *r = m_result.get();
        if (!r || m_row < 0 || m_row >= PQntuples(r) || PQgetisnull(r, m_row, index))
            return false;
        switch (PQftype(r, index)) {
        case INT2OID:
        case INT4OID:
        case INT8OID:
        case OIDOID:
            out = strtoll(PQgetvalue(r, m_row, index), nullptr, 10);
            return true;
        default:
            return DriverResult::integerValue(index, out);
        }
    }

    // Waits for the server with the event loop running (Session::exec).
    void letEventsRun() { m_letEventsRun = true; }
    // Declares the cursor and sends its first fetch without waiting for the answer, which next()
    // takes; meanwhile `ready` tells whether it has come.
    void startAside()
    {
        m_letEventsRun = true;
        m_firstAhead = true;
        start();
    }
    bool ready() const override { return !m_ahead || m_session->arrived(m_ahead); }
    // A statement that only reads (one a cursor would read) runs as a plain statement instead, within
    // whatever transaction holds the cursors open, its answer awaited with the event loop running.
    void readWhole()
    {
        if (!m_viaCursor || m_started)
            return;
        m_viaCursor = false;
        m_readOnly = true;
        m_letEventsRun = true;
    }

    bool rebind(const std::vector<Variant> &params) override
    {
        // A statement prepared on a session that was lost since is gone with it: the caller prepares it
        // again, which connects again.
        if (m_statementName.isEmpty() || m_session->lost || !m_session->conn)
            return false;
        m_params = params;
        m_result.reset();
        m_row = -1;
        m_started = false;
        return true;
    }

private:
    void start()
    {
        m_started = true;
        Session &s = *m_session;
        const auto checked = qScopeGuard([&] {
            if (letsPreparedGo(m_sql))
                s.preparedStatementsUnsure = true;
        });
        if (!m_statementName.isEmpty()) {
            // One round trip: the statement was prepared and described once.
            PGconn *c = s.handle();
            s.drain();
            s.deallocateUnused();
            const Bound b = pg::bind(m_params);
            m_result.reset(PQexecPrepared(c, m_statementName.constData(), int(m_params.size()),
                                          b.values.data(), b.lengths.data(), b.formats.data(), 0));
            const ExecStatusType st = m_result ? PQresultStatus(m_result.get()) : PGRES_FATAL_ERROR;
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                s.raise(m_result.get());
            return;
        }
        if (m_readOnly) {
            m_result = s.exec(m_sql, m_params, true, m_letEventsRun);
            return;
        }
        if (!m_viaCursor) {
            s.endOwnTransaction();
            if (m_params.empty() && provider::splitStatements(m_sql, kLexis).size() > 1) {
                // A script: the simple protocol runs it as one unit.
                s.drain();
                m_result.reset(PQexec(s.handle(), m_sql.toUtf8().constData()));
                const ExecStatusType st = m_result ? PQresultStatus(m_result.get()) : PGRES_FATAL_ERROR;
                if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
                    s.raise(m_result.get());
            } else {
                m_result = s.exec(m_sql, m_params);
            }
            m_affected = recordsChanged(m_result.get());
            return;
        }
        // Rows are read through a cursor, a chunk at a time, so the first rows come before the last are
        // made and memory holds one chunk. The cursor is held over commits; a statement that writes
        // ends the driver's own transaction first, which keeps autocommit as the user expects.
        const QString cursor = QStringLiteral("sondrel_c%1").arg(++s.cursorSerial);
        const bool guard = s.ownTransaction && !s.cursors.isEmpty();
        if (!s.explicitTransaction() && !s.ownTransaction &&
            PQtransactionStatus(s.handle()) == PQTRANS_IDLE) {
            s.exec(QStringLiteral("BEGIN"));
            s.ownTransaction = true;
        }
        if (guard)
            s.exec(QStringLiteral("SAVEPOINT sondrel_declare"));
        try {
            const QString declare =
                QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(cursor) + m_sql;
            s.exec(declare, m_params, true, m_letEventsRun);
        } catch (const ComError &) {
            if (guard) {
                s.exec(QStringLiteral("ROLLBACK TO SAVEPOINT sondrel_declare"), {}, false);
            } else if (s.ownTransaction && s.cursors.isEmpty()) {
                s.ownTransaction = false;
                s.exec(QStringLiteral("ROLLBACK"), {}, false);
            }
            throw;
        }
        if (guard)
            s.exec(QStringLiteral("RELEASE SAVEPOINT sondrel_declare"));
        s.cursors.insert(cursor);
        m_cursor = cursor;
        const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_chunk).arg(m_cursor);
        if (m_firstAhead && !s.ahead && !s.endCopy && s.conn) {
            const QByteArray text = fetch.toUtf8();
            if (PQsendQuery(s.conn.get(), text.constData())) {
                m_ahead = std::make_shared<Session::Ahead>();
                s.ahead = m_ahead;
                return;
            }
        }
        m_result = s.exec(fetch, {}, true, m_letEventsRun);
        if (PQntuples(m_result.get()) < m_chunk)
            finishCursor();
        else
            askAhead();
    }

    void askAhead()
    {
        Session &s = *m_session;
        if (m_cursorDone || s.ahead || s.endCopy || !s.conn)
            return;
        m_chunk = std::min(m_chunk * 4, PgDriver::largestChunk);
        const QByteArray fetch =
            QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_chunk).arg(m_cursor).toUtf8();
        if (!PQsendQuery(s.conn.get(), fetch.constData()))
            return; // the next chunk is then asked for when it is needed
        m_ahead = std::make_shared<Session::Ahead>();
        s.ahead = m_ahead;
    }

    void finishCursor()
    {
        if (m_cursor.isEmpty() || m_cursorDone)
            return;
        m_cursorDone = true;
        if (m_ahead && !m_ahead->ready)
            m_session->drain();
        m_ahead.reset();
        m_session->closeCursor(m_cursor);
    }

    std::shared_ptr<Session> m_session;
    QString m_sql;
    std::vector<Variant> m_params;
    bool m_viaCursor = false;
    bool m_readOnly = false;
    bool m_letEventsRun = false;
    bool m_firstAhead = false;
    QByteArray m_statementName;
    bool m_started = false;
    ResultPtr m_result;
    QString m_cursor;
    bool m_cursorDone = false;
    std::shared_ptr<Session::Ahead> m_ahead;
    int m_chunk = PgDriver::firstChunk;
    int m_row = -1;
    int64_t m_affected = 0;
    std::vector<ColumnInfo> m_columns;
};

// Prepares `text` as `name` and describes it: both asked at once and answered in one round trip where
// the connection takes a pipeline, else one after the other. A failed prepare leaves `description`
// empty or the pipeline's refusal; the caller looks at `prepared` first.
void prepareAndDescribe(PGconn *c, const QByteArray &name, const QByteArray &text, int paramCount,
                        const ::Oid *types, ResultPtr &prepared, ResultPtr &description)
{
    if (PQpipelineStatus(c) == PQ_PIPELINE_OFF && PQenterPipelineMode(c)) {
        const bool sent = PQsendPrepare(c, name.constData(), text.constData(), paramCount, types) &&
                          PQsendDescribePrepared(c, name.constData()) && PQpipelineSync(c);
        if (sent) {
            // Each answer ends with an empty result; the sync's mark ends the pipeline.
            const auto answer = [c] {
                ResultPtr first(PQgetResult(c));
                while (PGresult *more = PQgetResult(c))
                    PQclear(more);
                return first;
            };
            prepared = answer();
            description = answer();
            for (int empty = 0; empty < 2;) {
                PGresult *r = PQgetResult(c);
                if (!r) {
                    ++empty;
                    continue;
                }
                const bool synced = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
                PQclear(r);
                if (synced)
                    break;
            }
        }
        PQexitPipelineMode(c);
        // What was sent was answered, or the answers' lack tells the lost connection; what could not
        // be sent is asked again the plain way, which reports why.
        if (sent)
            return;
    }
    prepared.reset(PQprepare(c, name.constData(), text.constData(), paramCount, types));
    if (prepared && PQresultStatus(prepared.get()) == PGRES_COMMAND_OK)
        description.reset(PQdescribePrepared(c, name.constData()));
}

const char *isolationText(int level)
{
    if (level == adXactReadUncommitted)
        return "READ UNCOMMITTED";
    if (level == adXactRepeatableRead)
        return "REPEATABLE READ";
    if (level == adXactSerializable)
        return "SERIALIZABLE";
    return "READ COMMITTED";
}

// A result of a statement prepared for reading with the event loop running, its reading begun by `how`.
std::unique_ptr<DriverResult> begun(std::unique_ptr<DriverResult> result, void (PgResult::*how)())
{
    if (auto *pg = dynamic_cast<PgResult *>(result.get()))
        (pg->*how)();
    return result;
}

// Connects as PQconnectdbParams does, but waits on the socket here, a slice at a time: an attempt whose
// wait the person stopped (`stop`) is given up at once, its socket closed, instead of holding its thread
// until the server's timeout. libpq leaves the timeout to whoever polls: it is kept as libpq keeps it,
// at least two seconds for each server tried.
ConnPtr connectStoppably(const char *const *keys, const char *const *values, int timeoutSeconds,
                         const std::atomic<bool> *stop)
{
    ConnPtr conn(PQconnectStartParams(keys, values, 0));
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD)
        return conn;
    const qint64 limit = timeoutSeconds > 0 ? qint64(std::max(timeoutSeconds, 2)) * 1000 : 0;
    QElapsedTimer clock;
    clock.start();
    QByteArray server = QByteArray(PQhost(conn.get())) + ':' + PQport(conn.get());
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        pollfd socket{PQsocket(conn.get()), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = socket.fd < 0 ? 1 : ::poll(&socket, 1, 50);
        if (stop && stop->load())
            raiseAdo(err::OperationCancelled, kPgSource);
        if (ready == 0) {
            if (limit > 0 && clock.elapsed() >= limit)
                throw ProviderError(
                    err::ProviderGeneric,
                    QStringLiteral("Cannot connect to the PostgreSQL server: connection to "
                                   "server at \"%1\", port %2 failed: timeout expired")
                        .arg(QString::fromUtf8(PQhost(conn.get())), QString::fromUtf8(PQport(conn.get()))),
                    kPgSource, QStringLiteral("08001"), 0);
            continue;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        state = PQconnectPoll(conn.get());
        // Each server of a list has its own time, as in libpq's own wait.
        const QByteArray now = QByteArray(PQhost(conn.get())) + ':' + PQport(conn.get());
        if (now != server) {
            server = now;
            clock.restart();
        }
    }
    return conn;
}

} // namespace
} // namespace pg

using pg::Session;

PgDriver::PgDriver()
    : m_dialect(providerDialect(QStringLiteral("PostgreSQL")))
{
}

PgDriver::~PgDriver()
{
    close();
}

bool PgDriver::isOpen() const
{
    return m_session && m_session->conn;
}

void PgDriver::open(const OpenArguments &args)
{
    m_args = args;
    connect();
}

void PgDriver::connect()
{
    // Keywords go to libpq as separate values, never pasted into a conninfo text, so no value can add
    // a setting of its own.
    std::vector<std::pair<QByteArray, QByteArray>> settings;
    auto set = [&settings](const char *key, const QString &value) {
        for (auto &s : settings)
            if (s.first == key) {
                s.second = value.toUtf8();
                return;
            }
        settings.emplace_back(key, value.toUtf8());
    };
    if (!m_args.dataSource.isEmpty()) {
        // "host:port"; a bracketed IPv6 address keeps its colons.
        const connstr::HostPort server = connstr::splitHostPort(m_args.dataSource);
        set("host", server.host);
        if (!server.port.isEmpty())
            set("port", server.port);
    }
    // A server that does not answer is given up after the connection's timeout, unless the string says
    // otherwise.
    if (m_args.timeout > 0)
        set("connect_timeout", QString::number(m_args.timeout));
    // The libpq keywords that a user may write directly.
    static const char *const passThrough[] = {"host",
                                              "hostaddr",
                                              "port",
                                              "dbname",
                                              "user",
                                              "service",
                                              "passfile",
                                              "sslmode",
                                              "sslrootcert",
                                              "sslcert",
                                              "sslkey",
                                              "connect_timeout",
                                              "application_name",
                                              "target_session_attrs",
                                              "options"};
    for (const auto &[key, value] : m_args.options) {
        const QString k = key.trimmed();
        if (k.compare(QLatin1String("Initial Catalog"), Qt::CaseInsensitive) == 0 ||
            k.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) {
            set("dbname", value);
            continue;
        }
        for (const char *p : passThrough)
            if (k.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
                set(p, value);
    }
    if (!m_database.isEmpty())
        set("dbname", m_database);
    if (!m_args.userId.isEmpty())
        set("user", m_args.userId);
    if (!m_args.password.isEmpty())
        set("password", m_args.password);
    set("client_encoding", QStringLiteral("UTF8"));
    if (m_args.mode == adModeRead)
        set("options", QStringLiteral("-c default_transaction_read_only=on"));

    std::vector<const char *> keys, values;
    for (const auto &s : settings) {
        keys.push_back(s.first.constData());
        values.push_back(s.second.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    int timeout = 0;
    for (const auto &s : settings)
        if (s.first == "connect_timeout")
            timeout = s.second.trimmed().toInt();
    pg::ConnPtr conn = pg::connectStoppably(keys.data(), values.data(), timeout, m_args.stop.get());
    if (!conn)
        throw ProviderError(err::ProviderGeneric, QStringLiteral("Out of memory while connecting."),
                            pg::kPgSource, QStringLiteral("08001"), 0);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        // libpq's message names the host and the user, never the password.
        const QString message = QString::fromUtf8(PQerrorMessage(conn.get())).trimmed();
        // A server that asked for a password and then refused, or that needs one and got none, refused
        // the login: the state says so, so that the user can be asked for the login again.
        const bool login = PQconnectionNeedsPassword(conn.get()) || PQconnectionUsedPassword(conn.get());
        throw ProviderError(err::ProviderGeneric,
                            QStringLiteral("Cannot connect to the PostgreSQL server: %1").arg(message),
                            pg::kPgSource, login ? QStringLiteral("28P01") : QStringLiteral("08001"), 0);
    }
    auto session = std::make_shared<Session>();
    // Server notices are no errors, but may say that a statement did other than it reads ("identifier ...
    // will be truncated"): kept for whoever ran it. The session holds the connection, so it outlives it.
    PQsetNoticeReceiver(
        conn.get(),
        [](void *arg, const PGresult *r) {
            auto *s = static_cast<pg::Session *>(arg);
            const char *severity = PQresultErrorField(r, PG_DIAG_SEVERITY);
            const char *primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            QString text = QString::fromUtf8(primary ? primary : PQresultErrorMessage(r)).trimmed();
            if (severity)
                text = QString::fromUtf8(severity) + QStringLiteral(": ") + text;
            std::lock_guard lock(s->noticeMutex);
            if (s->notices.size() < pg::Session::kMostNotices)
                s->notices << text;
            else
                ++s->noticesPast;
        },
        session.get());
    session->conn = std::move(conn);
    session->hold = m_hold;
    session->cancel.reset(PQgetCancel(session->conn.get()));
    // ISO dates and exact floating-point text, whatever the server's defaults are. Intervals in the
    // server's own spelling, a sign on each part: the SQL standard's writes "-1 2:03:04" for minus a day
    // and two hours, which any other reader (a session in the default style, a person) takes for minus a
    // day plus two hours once the text is copied elsewhere.
    for (const char *setting : {"SET DateStyle = 'ISO, YMD'", "SET extra_float_digits = 3",
                                "SET IntervalStyle = 'postgres'", "SET lc_monetary = 'C'"})
        session->exec(QString::fromLatin1(setting));
    session->exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(m_timeout) * 1000));
    m_database = QString::fromUtf8(PQdb(session->conn.get()));
    m_dialect.defaultCatalog = m_database;
    if (m_session)
        close();
    m_session = std::move(session);
}

QStringList PgDriver::takeNotices()
{
    if (!m_session)
        return {};
    std::lock_guard lock(m_session->noticeMutex);
    QStringList taken = std::exchange(m_session->notices, {});
    if (const int past = std::exchange(m_session->noticesPast, 0); past > 0)
        taken << QStringLiteral("... and %1 more notices.").arg(past);
    return taken;
}

void PgDriver::close()
{
    m_hold->wait();
    if (!m_session)
        return;
    std::lock_guard lock(m_session->cancelMutex);
    m_session->cancel.reset();
    m_session->conn.reset();
    m_session->cursors.clear();
    m_session.reset();
}

Session &PgDriver::session()
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, pg::kPgSource);
    if (m_session->lost) {
        if (m_session->explicitTransaction())
            m_session->raiseLost();
        connect();
    }
    return *m_session;
}

std::unique_ptr<DriverResult> PgDriver::prepare(const QString &sql, const std::vector<Variant> &params)
{
    return prepareStatement(sql, params, false);
}

std::unique_ptr<DriverResult> PgDriver::prepareReusable(const QString &sql,
                                                        const std::vector<Variant> &params)
{
    return prepareStatement(sql, params, true);
}

std::unique_ptr<DriverResult> PgDriver::prepareSlowStart(const QString &sql,
                                                         const std::vector<Variant> &params)
{
    return prepareStatement(sql, params, false, true);
}

Variant PgDriver::fromSlot(const Slot &slot, const ColumnInfo &column) const
{
    if (slot.type == SlotType::Utf8)
        return provider::valueFromUtf8(slot.data, slot.size, column.type);
    return slot.toVariant();
}

std::unique_ptr<DriverResult> PgDriver::prepareStatement(const QString &sql,
                                                         const std::vector<Variant> &params, bool reusable,
                                                         bool letEventsRun)
{
    provider::refuseUnclosed(sql, pg::kLexis, pg::kPgSource, QStringLiteral("42601"));
    Session &s = session();
    const QString keyword = provider::leadingKeyword(sql);
    const bool rowsOnly = pg::readsRows(keyword);
    const bool script = provider::splitStatements(sql, pg::kLexis).size() > 1;
    const bool viaCursor =
        rowsOnly && !script &&
        !provider::containsWord(sql, pg::kLexis,
                                {QStringLiteral("INTO"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                 QStringLiteral("DELETE"), QStringLiteral("FOR"), QStringLiteral("MERGE")});
    pg::forgetDescriptionsAfter(s, keyword);
    if (script && params.empty())
        return std::make_unique<pg::PgResult>(m_session, m_database, sql, params, false, nullptr);
    // The server describes the statement without running it; errors in the text show up here.
    const QByteArray text = pg::numbered(sql, params).toUtf8();
    pg::Bound b = pg::bind(params);
    // A statement run again may get a key beyond 32 bits where the first run had a small one.
    if (reusable)
        for (auto &type : b.types)
            if (type == pg::INT4OID)
                type = pg::INT8OID;
    const QByteArray name = reusable ? "sondrel_p" + QByteArray::number(++s.statementSerial) : QByteArray();
    // A failure inside the transaction that holds open cursors would end them with it.
    const bool guard = s.ownTransaction && !s.cursors.isEmpty();
    if (guard)
        s.exec(QStringLiteral("SAVEPOINT sondrel_prepare"));
    s.drain();
    s.deallocateUnused();
    pg::ResultPtr prepared;
    pg::ResultPtr description;
    pg::prepareAndDescribe(s.handle(), name, text, int(params.size()), b.types.data(), prepared, description);
    const PGresult *failed = !prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK ? prepared.get()
                             : !description || PQresultStatus(description.get()) != PGRES_COMMAND_OK
                                 ? description.get()
                                 : nullptr;
    if (failed || !description) {
        s.noticeLost(failed);
        QString message = QString::fromUtf8(PQresultErrorMessage(failed));
        if (message.trimmed().isEmpty())
            message = QString::fromUtf8(PQerrorMessage(s.handle()));
        const char *state = failed ? PQresultErrorField(failed, PG_DIAG_SQLSTATE) : nullptr;
        if (guard)
            s.exec(QStringLiteral("ROLLBACK TO SAVEPOINT sondrel_prepare"), {}, false);
        throw ProviderError(pg::numberForState(QString::fromLatin1(state ? state : "")), message.trimmed(),
                            pg::kPgSource, QString::fromLatin1(state ? state : "HY000"), 0);
    }
    if (guard)
        s.exec(QStringLiteral("RELEASE SAVEPOINT sondrel_prepare"));
    if (reusable)
        return std::make_unique<pg::PgResult>(m_session, m_database, sql, params, false, description.get(),
                                              name);
    auto result =
        std::make_unique<pg::PgResult>(m_session, m_database, sql, params, viaCursor, description.get());
    if (letEventsRun)
        result->letEventsRun();
    return result;
}

std::unique_ptr<DriverResult> PgDriver::startSlowStart(const QString &sql, const std::vector<Variant> &params)
{
    return pg::begun(prepareStatement(sql, params, false, true), &pg::PgResult::startAside);
}

std::unique_ptr<DriverResult> PgDriver::prepareFewRows(const QString &sql, const std::vector<Variant> &params)
{
    return pg::begun(prepareStatement(sql, params, false, true), &pg::PgResult::readWhole);
}

int64_t PgDriver::runStatement(const QString &sql, const std::vector<Variant> &params)
{
    provider::refuseUnclosed(sql, pg::kLexis, pg::kPgSource, QStringLiteral("42601"));
    const QString keyword = provider::leadingKeyword(sql);
    // Queries are read through a cursor and scripts run as one unit: both go the prepared way.
    if (pg::readsRows(keyword) || provider::splitStatements(sql, pg::kLexis).size() > 1)
        return Driver::runStatement(sql, params);
    Session &s = session();
    pg::forgetDescriptionsAfter(s, keyword);
    // As a prepared statement that gives no rows runs: after the driver's own transaction, so that
    // autocommit holds as the user expects.
    s.endOwnTransaction();
    const auto checked = qScopeGuard([&] {
        if (pg::letsPreparedGo(sql))
            s.preparedStatementsUnsure = true;
    });
    return pg::recordsChanged(s.exec(sql, params).get());
}

int PgDriver::parameterCount(const QString &sql)
{
    return provider::countPlaceholders(sql, pg::kLexis);
}

QStringList PgDriver::splitStatements(const QString &sql)
{
    return provider::splitStatements(sql, pg::kLexis);
}

Variant PgDriver::fromStorage(const Variant &raw, const ColumnInfo &column) const
{
    if (raw.vt() != vbString)
        return raw;
    return provider::valueFromText(raw.stringValue(), column.type);
}

QString PgDriver::exactlyEquals(const QString &column, const ColumnInfo &info) const
{
    // A text's collation may be nondeterministic (case- or accent-blind); "C" compares the bytes.
    // character(n) ignores its trailing blanks by definition and would lose them in a cast to text.
    if (info.declaredType == QLatin1String("bpchar"))
        return column + QStringLiteral(" COLLATE \"C\" IS NOT DISTINCT FROM ?");
    // A host's address is read without its mask, and its cast to text adds the mask: it is compared as
    // an address, where the two forms are one value.
    if (info.declaredType == QLatin1String("inet"))
        return column + QStringLiteral(" IS NOT DISTINCT FROM CAST(? AS inet)");
    // The other types read as text (text, varchar, name, json, xml, and the ones the data layer knows
    // no better: citext, enums, arrays, domains) are compared as the text they are read as, which is
    // also what a type without an equality operator (json, xml, point) can be compared by.
    if (isCollatedText(info.type))
        return QStringLiteral(
                   "(CAST(%1 AS text) COLLATE \"C\") IS NOT DISTINCT FROM (CAST(? AS text) COLLATE \"C\")")
            .arg(column);
    return column + QStringLiteral(" IS NOT DISTINCT FROM ?");
}

namespace pg {
namespace {
QString gapRefusal(const QTimeZone &zone, const Variant &v, const QString &column);
QTimeZone sessionZone(PGconn *handle);
} // namespace
} // namespace pg

RecordStatement PgDriver::recordStatement(const RecordChange &change) const
{
    // A moment typed or pasted into a timestamptz cell is refused as a copied one is, where the session's
    // zone skips it: the server would store an instant an hour later.
    if (change.kind != RecordChange::Delete && isOpen())
        for (const RecordField &f : change.values)
            if (f.info.declaredType == QLatin1String("timestamptz"))
                if (const QString why = pg::gapRefusal(pg::sessionZone(m_session->handle()), f.value,
                                                       quoteIdentifier(m_dialect, f.column));
                    !why.isEmpty())
                    throw ProviderError(err::ProviderGeneric, why, pg::kPgSource, QStringLiteral("22008"), 0);
    RecordStatement s = Driver::recordStatement(change);
    if (change.kind != RecordChange::Insert || change.newKey.isEmpty())
        return s;
    QStringList key;
    for (const QString &k : change.newKey)
        key << quoteIdentifier(m_dialect, k);
    s.sql += QStringLiteral(" RETURNING ") + key.join(QStringLiteral(", "));
    s.givesKey = true;
    return s;
}

void PgDriver::beginTransaction(int isolationLevel)
{
    Session &s = session();
    s.endOwnTransaction();
    s.exec(QStringLiteral("BEGIN ISOLATION LEVEL ") + QLatin1String(pg::isolationText(isolationLevel)));
    s.userTransaction = true;
    s.savepointTransaction = false;
    s.savepointDepth = 0;
}

void PgDriver::commitTransaction()
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, pg::kPgSource);
    Session &s = *m_session;
    try {
        // Writing a large transaction away takes the server a while: the window runs meanwhile.
        s.exec(QStringLiteral("COMMIT"), {}, true, true);
    } catch (const ComError &) {
        // A failed COMMIT ends the transaction on the server, except when the server is gone: then the
        // transaction stays failed until it is rolled back.
        if (!s.lost)
            s.userTransaction = false;
        throw;
    }
    s.userTransaction = false;
}

void PgDriver::rollbackTransaction()
{
    if (!isOpen())
        raiseAdo(err::InvalidConnection, pg::kPgSource);
    Session &s = *m_session;
    s.userTransaction = false;
    if (s.lost) {
        // The server discarded the transaction with its session; the next statement connects again.
        s.savepointTransaction = false;
        s.savepointDepth = 0;
        return;
    }
    s.exec(QStringLiteral("ROLLBACK"));
    // Cursors declared inside the transaction are gone with it; their results end at the next fetch.
}

void PgDriver::savepoint(const QString &name)
{
    Session &s = session();
    if (!s.explicitTransaction()) {
        s.endOwnTransaction();
        s.exec(QStringLiteral("BEGIN"));
        s.savepointTransaction = true;
    }
    s.exec(QStringLiteral("SAVEPOINT ") + quoteIdentifier(m_dialect, name));
    if (s.savepointTransaction)
        ++s.savepointDepth;
}

void PgDriver::releaseSavepoint(const QString &name)
{
    Session &s = *m_session;
    s.exec(QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(m_dialect, name));
    if (s.savepointTransaction && --s.savepointDepth == 0) {
        s.savepointTransaction = false;
        s.exec(QStringLiteral("COMMIT"));
    }
}

void PgDriver::rollbackToSavepoint(const QString &name)
{
    Session &s = *m_session;
    if (s.lost) {
        // Nothing of the savepoint's work is on the server; a transaction around it stays failed.
        if (s.savepointTransaction && --s.savepointDepth == 0)
            s.savepointTransaction = false;
        return;
    }
    if (s.savepointTransaction && --s.savepointDepth == 0) {
        // The transaction was opened for this savepoint alone: undoing it all is the same and also
        // works when the failure left it aborted.
        s.savepointTransaction = false;
        s.exec(QStringLiteral("ROLLBACK"));
        return;
    }
    s.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quoteIdentifier(m_dialect, name));
}

bool PgDriver::inTransaction() const
{
    return m_session && m_session->userTransaction;
}

void PgDriver::interrupt()
{
    if (!m_session)
        return;
    std::lock_guard lock(m_session->cancelMutex);
    if (m_session->cancel) {
        char message[256];
        PQcancel(m_session->cancel.get(), message, sizeof message);
    }
}

void PgDriver::holdAside(bool take)
{
    if (take)
        m_hold->take();
    else
        m_hold->release();
}

void PgDriver::setTimeout(int seconds)
{
    m_timeout = std::max(seconds, 0);
    if (isOpen() && !m_session->lost)
        m_session->exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(m_timeout) * 1000));
}

Variant PgDriver::lastInsertRowId()
{
    if (!isOpen())
        return Variant::null();
    Session &s = session();
    // lastval() fails when no sequence was used; inside a transaction that failure must not abort it.
    const bool inside = PQtransactionStatus(s.handle()) == PQTRANS_INTRANS;
    if (inside)
        s.exec(QStringLiteral("SAVEPOINT sondrel_lastval"));
    auto r = s.exec(QStringLiteral("SELECT lastval()"), {}, false);
    const bool ok = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1;
    if (inside)
        s.exec(ok ? QStringLiteral("RELEASE SAVEPOINT sondrel_lastval")
                  : QStringLiteral("ROLLBACK TO SAVEPOINT sondrel_lastval"));
    if (!ok)
        return Variant::null();
    return int64Variant(strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10));
}

void PgDriver::splitName(const QString &name, QString &catalog, QString &schema, QString &table)
{
    // Unquoted parts fold to lower case, as the server reads them.
    QStringList parts;
    QString current;
    bool quoted = false, wasQuoted = false;
    const QString text = name.trimmed();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    current += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = wasQuoted = true;
        } else if (c == u'.') {
            parts << (wasQuoted ? current : current.trimmed().toLower());
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    parts << (wasQuoted ? current : current.trimmed().toLower());
    catalog.clear();
    schema.clear();
    table = parts.takeLast();
    if (!parts.isEmpty())
        schema = parts.takeLast();
    if (!parts.isEmpty())
        catalog = parts.takeLast();
}

QString PgDriver::procedureCall(const QString &catalog, const QString &schema, const QString &name,
                                const std::vector<ProcedureArgument> &arguments)
{
    // A procedure is CALLed; a function is read as a table, so that one returning a set gives every row
    // and one returning a single value gives a one-row result. A name the server does not know is left
    // to the server's own error, as a function.
    const auto kind = rows(
        QStringLiteral("SELECT p.prokind::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                       "WHERE p.proname = $1 AND (n.nspname = $2 OR ($2 = '' AND "
                       "pg_function_is_visible(p.oid))) ORDER BY p.prokind LIMIT 1"),
        {Variant(name), Variant(schema)});
    // A procedure's output argument is named in the call with a NULL, and the call returns what the
    // procedure wrote there as its row; a function's output arguments are its result's columns and are
    // not named.
    const bool procedure = !kind.empty() && kind[0][0].stringValue() == QLatin1String("p");
    QStringList marks;
    for (const ProcedureArgument &a : arguments)
        if (!a.output)
            marks << QStringLiteral("?");
        else if (procedure)
            marks << QStringLiteral("NULL");
    const QString call =
        qualifiedName(m_dialect, catalog, schema, name) + u'(' + marks.join(QStringLiteral(", ")) + u')';
    if (procedure)
        return QStringLiteral("CALL ") + call;
    return QStringLiteral("SELECT * FROM ") + call;
}

namespace {

std::vector<std::vector<Variant>> rowsOf(const PGresult *r)
{
    std::vector<std::vector<Variant>> out;
    const int n = PQntuples(r), cols = PQnfields(r);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        std::vector<Variant> row;
        row.reserve(size_t(cols));
        for (int c = 0; c < cols; ++c)
            row.push_back(pg::rawOf(r, i, c));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

std::vector<std::vector<Variant>> PgDriver::rows(const QString &sql, const std::vector<Variant> &params)
{
    return rowsOf(session().exec(sql, params).get());
}

TableKey PgDriver::tableKey(const QString &catalog, const QString &schema, const QString &table)
{
    TableKey key;
    if (!catalog.isEmpty() && catalog != m_database)
        return key;
    // The table, its key's columns in order and its numbered columns, in one round trip: each list
    // as a JSON array of the names, which keeps any character a name holds.
    const auto found =
        rows(QStringLiteral(
                 "SELECT c.relkind::text, "
                 "array_to_json(ARRAY(SELECT a.attname::text FROM pg_index i CROSS JOIN LATERAL "
                 "unnest(i.indkey) WITH ORDINALITY k(attnum, ord) "
                 "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
                 "WHERE i.indrelid = c.oid AND i.indisprimary ORDER BY k.ord))::text, "
                 "array_to_json(ARRAY(SELECT a.attname::text FROM pg_attribute a LEFT JOIN pg_attrdef d "
                 "ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = c.oid AND "
                 "a.attnum > 0 AND NOT a.attisdropped AND (a.attidentity <> '' OR "
                 "pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%') ORDER BY a.attnum))::text "
                 "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "WHERE c.relname = $1 AND c.relkind IN ('r','p','v','m','f') AND "
                 "CASE WHEN $2 = '' THEN pg_table_is_visible(c.oid) ELSE n.nspname = $2 END"),
             {table, schema});
    if (found.empty())
        return key;
    key.exists = true;
    const QString kind = found[0][0].stringValue();
    key.isView = kind == QLatin1String("v") || kind == QLatin1String("m");
    const auto names = [](const Variant &json) {
        QStringList out;
        const QJsonArray array = QJsonDocument::fromJson(json.stringValue().toUtf8()).array();
        for (const QJsonValue &name : array)
            out << name.toString();
        return out;
    };
    key.keyColumns = names(found[0][1]);
    key.autoIncrementColumns = names(found[0][2]);
    // A numbered key column finds a new row again through the sequence's last value.
    if (key.keyColumns.size() == 1 && key.autoIncrementColumns.contains(key.keyColumns[0]))
        key.rowIdName = key.keyColumns[0];
    return key;
}

namespace {

// Objects of the server's own schemas are system objects.
const QString kSystem = QStringLiteral("n.nspname IN ('pg_catalog','information_schema')");
const QString kUserSchemas =
    QStringLiteral("n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%'");

} // namespace

unsigned PgDriver::features() const
{
    return FeatureTransactions | FeatureSavepoints | FeatureProcedures | FeatureAnotherConnection;
}

std::vector<CatalogEntry> PgDriver::catalogs(const std::vector<Variant> &)
{
    std::vector<CatalogEntry> out;
    for (auto &r : rows(QStringLiteral("SELECT datname::text, shobj_description(oid, 'pg_database') FROM "
                                       "pg_database WHERE datallowconn AND NOT datistemplate ORDER BY 1")))
        out.push_back({r[0].stringValue(), r[1]});
    return out;
}

std::vector<SchemaEntry> PgDriver::schemata(const std::vector<Variant> &)
{
    const QString system = kSystem, userSchemas = kUserSchemas;
    std::vector<SchemaEntry> out;
    for (auto &r :
         rows(QStringLiteral("SELECT n.nspname::text, pg_get_userbyid(n.nspowner)::text, "
                             "pg_encoding_to_char(d.encoding)::text FROM pg_namespace n, pg_database d "
                             "WHERE d.datname = current_database() AND ") +
              userSchemas + QStringLiteral(" ORDER BY 1")))
        out.push_back({m_database, r[0], r[1], r[2]});
    return out;
}

std::unique_ptr<TableLister> PgDriver::listTables(const std::vector<Variant> &restrictions)
{
    const QString system = kSystem, userSchemas = kUserSchemas;
    const QString schema = provider::restrictionOf(restrictions, 1),
                  name = provider::restrictionOf(restrictions, 2);
    // Read through a cursor a chunk at a time; the descriptions are joined, as a function called for
    // each of tens of thousands of rows costs the server more than the rest of the list. The server
    // sorts a large catalog for longer than a window may freeze: the event loop runs while it works.
    auto rows = prepareStatement(
        QStringLiteral(
            "SELECT n.nspname::text, c.relname::text, CASE WHEN c.relkind = 'S' THEN 'SEQUENCE' WHEN ") +
            system +
            QStringLiteral(
                " THEN CASE WHEN c.relkind IN ('v','m') THEN 'SYSTEM VIEW' ELSE 'SYSTEM TABLE' END "
                "WHEN c.relkind IN ('v','m') THEN 'VIEW' ELSE 'TABLE' END, d.description "
                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "LEFT JOIN pg_description d ON d.objoid = c.oid "
                "AND d.classoid = 'pg_catalog.pg_class'::regclass AND d.objsubid = 0 "
                "WHERE c.relkind IN ('r','p','v','m','f','S') AND ") +
            userSchemas +
            QStringLiteral(
                " AND (?::text = '' OR n.nspname = ?::text) AND (?::text = '' OR c.relname = ?::text) "
                "ORDER BY 3, 1, 2"),
        {schema, schema, name, name}, false, true);
    return std::make_unique<ResultTableLister>(std::move(rows), [catalog = Variant(m_database)](
                                                                    const DriverResult &r) {
        return TableEntry{catalog, r.rawValue(0), r.rawValue(1), r.rawValue(2).stringValue(), r.rawValue(3)};
    });
}

std::vector<TableEntry> PgDriver::tables(const std::vector<Variant> &restrictions)
{
    return allListedTables(restrictions);
}

std::vector<ViewEntry> PgDriver::views(const std::vector<Variant> &restrictions)
{
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    std::vector<ViewEntry> out;
    for (auto &r :
         rows(QStringLiteral("SELECT v.table_schema::text, v.table_name::text, "
                             "pg_get_viewdef(format('%I.%I', v.table_schema, v.table_name)::regclass), "
                             "v.check_option <> 'NONE', v.is_updatable = 'YES' "
                             "FROM information_schema.views v WHERE ($1 = '' OR v.table_name = $1) "
                             "ORDER BY 1, 2"),
              {rs(2)}))
        out.push_back({m_database, r[0], r[1], r[2], r[3], r[4], Variant::null()});
    return out;
}

std::vector<ColumnEntry> PgDriver::columns(const std::vector<Variant> &restrictions)
{
    const QString system = kSystem, userSchemas = kUserSchemas;
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    std::vector<ColumnEntry> out;
    for (auto &r :
         rows(QStringLiteral(
                  "SELECT n.nspname::text, c.relname::text, a.attname::text, a.attnum::int4, "
                  "pg_get_expr(d.adbin, d.adrelid), a.attnotnull, a.atttypid::int8, a.atttypmod, "
                  "(a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', "
                  "false)), "
                  "col_description(c.oid, a.attnum), format_type(a.atttypid, a.atttypmod) "
                  "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                  "WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r','p','v','m','f') "
                  "AND ") +
                  userSchemas +
                  QStringLiteral(" AND ($1 = '' OR c.relname = $1) AND ($2 = '' OR n.nspname = $2) "
                                 "ORDER BY 1, 2, 4"),
              {rs(2), rs(1)})) {
        ColumnEntry e;
        e.catalog = m_database;
        e.schema = r[0];
        e.table = r[1];
        e.name = r[2];
        e.ordinal = int(CLng(r[3]));
        // Domains and arrays report their own type oids; the catalog's base type decides the mapping.
        e.type = pg::typeOf(unsigned(CLng(r[6])), CLng(r[7]));
        e.type.nullable = !r[5].boolValue();
        e.type.autoIncrement = r[8].boolValue();
        e.defaultValue = r[4];
        e.description = r[9];
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<IndexColumnEntry> PgDriver::indexes(const std::vector<Variant> &restrictions)
{
    const QString system = kSystem, userSchemas = kUserSchemas;
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    std::vector<IndexColumnEntry> out;
    for (auto &r : rows(
             QStringLiteral("SELECT n.nspname::text, t.relname::text, ic.relname::text, i.indisprimary, "
                            "i.indisunique, i.indisclustered, am.amname::text, k.ord::int4, a.attname::text, "
                            "pg_get_expr(i.indpred, i.indrelid), "
                            "(i.indoption[k.ord - 1] & 1) = 1 "
                            "FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid "
                            "JOIN pg_class ic ON ic.oid = i.indexrelid "
                            "JOIN pg_am am ON am.oid = ic.relam "
                            "JOIN pg_namespace n ON n.oid = t.relnamespace "
                            "CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY k(attnum, ord) "
                            "LEFT JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                            "WHERE NOT ") +
                 system + QStringLiteral(" AND ") + userSchemas +
                 QStringLiteral(" AND ($1 = '' OR t.relname = $1) AND ($2 = '' OR ic.relname = $2) "
                                "AND k.ord <= i.indnkeyatts ORDER BY 2, 3, 8"),
             {rs(4), rs(2)})) {
        const QString am = r[6].stringValue();
        IndexColumnEntry e;
        e.catalog = m_database;
        e.schema = r[0];
        e.table = r[1];
        e.name = r[2];
        e.primaryKey = r[3].boolValue();
        e.unique = r[4].boolValue();
        e.clustered = r[5].boolValue();
        e.type = am == QLatin1String("btree") ? 1 : am == QLatin1String("hash") ? 2 : 4;
        e.ordinal = int(CLng(r[7]));
        e.column = r[8];
        e.descending = r[10].boolValue();
        e.filter = r[9];
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<KeyColumnEntry> PgDriver::primaryKeys(const std::vector<Variant> &restrictions)
{
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    std::vector<KeyColumnEntry> out;
    for (auto &r :
         rows(QStringLiteral("SELECT n.nspname::text, t.relname::text, a.attname::text, k.ord::int4, "
                             "co.conname::text FROM pg_constraint co "
                             "JOIN pg_class t ON t.oid = co.conrelid "
                             "JOIN pg_namespace n ON n.oid = t.relnamespace "
                             "CROSS JOIN LATERAL unnest(co.conkey) WITH ORDINALITY k(attnum, ord) "
                             "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                             "WHERE co.contype = 'p' AND ($1 = '' OR t.relname = $1) "
                             "ORDER BY 1, 2, 4"),
              {rs(2)}))
        out.push_back({m_database, r[0], r[1], r[2], int(CLng(r[3])), r[4]});
    return out;
}

std::vector<ForeignKeyColumnEntry> PgDriver::foreignKeys(const std::vector<Variant> &restrictions)
{
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    auto rule = [](const QString &c) -> QString {
        if (c == QLatin1String("c"))
            return QStringLiteral("CASCADE");
        if (c == QLatin1String("n"))
            return QStringLiteral("SET NULL");
        if (c == QLatin1String("d"))
            return QStringLiteral("SET DEFAULT");
        if (c == QLatin1String("r"))
            return QStringLiteral("RESTRICT");
        return QStringLiteral("NO ACTION");
    };

    std::vector<ForeignKeyColumnEntry> out;
    // The names of schemas, columns and the key's index are looked up one by one: the same query as one
    // join of seven catalogs took the server four times as long to plan as to run (a table window reads
    // its foreign keys while the user waits for it).
    for (auto &r : rows(
             QStringLiteral("SELECT (SELECT nspname::text FROM pg_namespace WHERE oid = pt.relnamespace), "
                            "pt.relname::text, (SELECT attname::text FROM pg_attribute WHERE attrelid = "
                            "co.confrelid AND attnum = k.pk), (SELECT nspname::text FROM pg_namespace WHERE "
                            "oid = ft.relnamespace), ft.relname::text, (SELECT attname::text FROM "
                            "pg_attribute WHERE attrelid = co.conrelid AND attnum = k.fk), k.ord::int4, "
                            "co.confupdtype::text, co.confdeltype::text, (SELECT relname::text FROM pg_class "
                            "WHERE oid = co.conindid), co.conname::text, co.condeferrable, co.condeferred "
                            "FROM pg_constraint co JOIN pg_class ft ON ft.oid = co.conrelid "
                            "JOIN pg_class pt ON pt.oid = co.confrelid "
                            "CROSS JOIN LATERAL unnest(co.conkey, co.confkey) WITH ORDINALITY k(fk, pk, ord) "
                            "WHERE co.contype = 'f' AND ($1 = '' OR pt.relname = $1) AND ($2 = '' OR "
                            "ft.relname = $2) ORDER BY 4, 5, 11, 7"),
             {rs(2), rs(5)})) {
        ForeignKeyColumnEntry e;
        e.pkCatalog = m_database;
        e.pkSchema = r[0];
        e.pkTable = r[1];
        e.pkColumn = r[2];
        e.fkCatalog = m_database;
        e.fkSchema = r[3];
        e.fkTable = r[4];
        e.fkColumn = r[5];
        e.ordinal = int(CLng(r[6]));
        e.updateRule = rule(r[7].stringValue());
        e.deleteRule = rule(r[8].stringValue());
        e.pkName = r[9];
        e.fkName = r[10];
        e.deferrability = !r[11].boolValue() ? 3 : r[12].boolValue() ? 1 : 2;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<ProcedureEntry> PgDriver::procedures(const std::vector<Variant> &restrictions)
{
    const QString system = kSystem;
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    std::vector<ProcedureEntry> out;
    for (auto &r : rows(QStringLiteral("SELECT n.nspname::text, p.proname::text, p.prokind::text, "
                                       "pg_get_functiondef(p.oid), obj_description(p.oid, 'pg_proc') "
                                       "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                                       "WHERE p.prokind IN ('f','p') AND NOT ") +
                            system + QStringLiteral(" AND ($1 = '' OR p.proname = $1) ORDER BY 1, 2"),
                        {rs(2)}))
        out.push_back({m_database, r[0], r[1], r[2].stringValue() == QLatin1String("p") ? 2 : 3, r[3], r[4]});
    return out;
}

std::vector<ProcedureParameterEntry> PgDriver::procedureParameters(const std::vector<Variant> &restrictions)
{
    auto rs = [&restrictions](size_t i) { return provider::restrictionOf(restrictions, i); };
    std::vector<ProcedureParameterEntry> out;
    for (auto &r :
         rows(QStringLiteral("SELECT r.routine_schema::text, r.routine_name::text, p.parameter_name::text, "
                             "p.ordinal_position::int4, p.parameter_mode::text, p.parameter_default, "
                             "to_regtype(p.udt_schema || '.' || p.udt_name)::oid::int8, p.data_type::text "
                             "FROM information_schema.parameters p JOIN information_schema.routines r "
                             "ON r.specific_schema = p.specific_schema AND r.specific_name = p.specific_name "
                             "WHERE r.routine_schema NOT IN ('pg_catalog','information_schema') "
                             "AND ($1 = '' OR r.routine_name = $1) ORDER BY 1, 2, 4"),
              {rs(2)})) {
        const QString mode = r[4].stringValue();
        ProcedureParameterEntry e;
        e.catalog = m_database;
        e.schema = r[0];
        e.procedure = r[1];
        e.name = r[2];
        e.ordinal = int16_t(CLng(r[3]));
        e.direction = mode == QLatin1String("INOUT") ? 2 : mode == QLatin1String("OUT") ? 3 : 1;
        e.hasDefault = !r[5].isNull();
        e.defaultValue = r[5];
        e.type = pg::typeOf(r[6].isNull() ? 0u : unsigned(CLng(r[6])), -1).type;
        e.typeName = r[7];
        e.description = Variant::null();
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<TypeEntry> PgDriver::types()
{
    struct T
    {
        const char *name;
        DataTypeEnum type;
        int size;
        const char *prefix;
        const char *params;
        bool autoUnique;
        bool isLong;
        bool best;
        bool fixedLength;
    };
    static const T types[] = {
        {"boolean", adBoolean, 1, nullptr, nullptr, false, false, true, true},
        {"smallint", adSmallInt, 5, nullptr, nullptr, false, false, true, true},
        {"integer", adInteger, 10, nullptr, nullptr, false, false, true, true},
        {"serial", adInteger, 10, nullptr, nullptr, true, false, false, true},
        {"bigint", adBigInt, 19, nullptr, nullptr, false, false, true, true},
        {"bigserial", adBigInt, 19, nullptr, nullptr, true, false, false, true},
        {"real", adSingle, 7, nullptr, nullptr, false, false, true, true},
        {"double precision", adDouble, 15, nullptr, nullptr, false, false, true, true},
        {"money", adCurrency, 19, "'", nullptr, false, false, true, true},
        {"numeric", adNumeric, 28, nullptr, "precision,scale", false, false, true, true},
        // The server's other name of numeric, which a person may well type.
        {"decimal", adNumeric, 28, nullptr, "precision,scale", false, false, false, true},
        {"date", adDBDate, 10, "'", nullptr, false, false, true, true},
        {"time", adDBTime, 15, "'", nullptr, false, false, true, true},
        {"timestamp", adDBTimeStamp, 26, "'", nullptr, false, false, true, true},
        {"timestamp with time zone", adDBTimeStamp, 32, "'", nullptr, false, false, false, true},
        {"uuid", adGUID, 36, "'", nullptr, false, false, true, true},
        {"char", adWChar, 10485760, "'", "length", false, false, true, true},
        {"varchar", adVarWChar, 10485760, "'", "max length", false, false, true, false},
        {"text", adLongVarWChar, 1073741823, "'", nullptr, false, true, true, false},
        {"bytea", adLongVarBinary, 1073741823, "'", nullptr, false, true, true, false},
    };

    const Variant null = Variant::null();
    std::vector<TypeEntry> out;
    for (const T &t : types) {
        TypeEntry e;
        e.name = QString::fromLatin1(t.name);
        e.type = t.type;
        e.columnSize = int32_t(t.size);
        e.literalPrefix = t.prefix ? Variant(t.prefix) : null;
        e.literalSuffix = t.prefix ? Variant(t.prefix) : null;
        e.createParams = t.params ? Variant(t.params) : null;
        e.caseSensitive = t.type == adWChar || t.type == adVarWChar || t.type == adLongVarWChar;
        e.fixedPrecisionScale = t.type == adNumeric || t.type == adCurrency;
        e.autoUnique = t.autoUnique;
        e.localTypeName = null;
        e.minimumScale = t.type == adNumeric ? Variant(int16_t(0)) : null;
        e.maximumScale = t.type == adNumeric ? Variant(int16_t(28)) : null;
        e.isLong = t.isLong;
        e.bestMatch = t.best;
        e.fixedLength = t.fixedLength;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<LiteralEntry> PgDriver::literals()
{
    struct L
    {
        const char *name;
        const char *value;
        const char *invalid;
        const char *invalidStart;
        int literal;
        int maxLen;
    };
    static const L literals[] = {
        {"CATALOG_NAME", nullptr, "\"", "0123456789$", 2, 63},
        {"CATALOG_SEPARATOR", ".", nullptr, nullptr, 3, 1},
        {"COLUMN_ALIAS", nullptr, "\"", "0123456789$", 5, 63},
        {"COLUMN_NAME", nullptr, "\"", "0123456789$", 6, 63},
        {"CORRELATION_NAME", nullptr, "\"", "0123456789$", 7, 63},
        {"INDEX_NAME", nullptr, "\"", "0123456789$", 11, 63},
        {"LIKE_PERCENT", "%", nullptr, nullptr, 12, 1},
        {"LIKE_UNDERSCORE", "_", nullptr, nullptr, 13, 1},
        {"PROCEDURE_NAME", nullptr, "\"", "0123456789$", 14, 63},
        {"QUOTE", "\"", nullptr, nullptr, 15, 1},
        {"SCHEMA_NAME", nullptr, "\"", "0123456789$", 16, 63},
        {"TABLE_NAME", nullptr, "\"", "0123456789$", 17, 63},
        {"TEXT_COMMAND", nullptr, nullptr, nullptr, 18, 0},
        {"USER_NAME", nullptr, "\"", nullptr, 19, 63},
        {"VIEW_NAME", nullptr, "\"", "0123456789$", 20, 63},
        {"SCHEMA_SEPARATOR", ".", nullptr, nullptr, 27, 1},
        {"QUOTE_SUFFIX", "\"", nullptr, nullptr, 28, 1},
    };

    const Variant null = Variant::null();
    std::vector<LiteralEntry> out;
    for (const L &l : literals)
        out.push_back({QString::fromLatin1(l.name), l.literal, l.value ? Variant(l.value) : null,
                       l.invalid ? Variant(l.invalid) : null, l.invalidStart ? Variant(l.invalidStart) : null,
                       true, l.maxLen});
    return out;
}

ProviderFacts PgDriver::providerFacts()
{
    ProviderFacts f;
    if (!isOpen())
        return f;
    PGconn *c = m_session->conn.get();
    const int version = PQserverVersion(c);
    f.friendlyName = QStringLiteral("PostgreSQL through libpq");
    f.dbmsName = QStringLiteral("PostgreSQL");
    f.dbmsVersion = QStringLiteral("%1.%2").arg(version / 10000).arg(version % 10000);
    f.userName = QString::fromUtf8(PQuser(c));
    f.catalogTerm = QStringLiteral("database");
    f.schemaTerm = QStringLiteral("schema");
    f.more = {{QStringLiteral("Data Source"),
               QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(c)), QString::fromUtf8(PQport(c)))},
              {QStringLiteral("Catalog Location"), int32_t(1)},
              {QStringLiteral("Identifier Case Sensitivity"), int32_t(8)}};
    return f;
}

QString PgDriver::databaseName() const
{
    return m_database;
}

void PgDriver::setDatabaseName(const QString &catalog)
{
    if (catalog.isEmpty() || catalog == m_database)
        return;
    if (inTransaction())
        raiseAdo(err::NotAllowedInContext, pg::kPgSource,
                 QStringLiteral("The database cannot change while a transaction is open."));
    // A server connection belongs to one database: another one needs a new connection.
    const QString previous = m_database;
    m_database = catalog;
    try {
        connect();
    } catch (...) {
        m_database = previous;
        throw;
    }
}

std::unique_ptr<Driver> PgDriver::openAnother() const
{
    if (!isOpen())
        return nullptr;
    auto other = std::make_unique<PgDriver>();
    other->m_database = m_database;
    other->m_timeout = m_timeout;
    other->open(m_args);
    return other;
}

std::unique_ptr<Driver> PgDriver::openAnotherForChanges() const
{
    return openAnother();
}

namespace pg {

namespace {

// Numbers and dates are written straight into the COPY data, with no text object between: a million
// rows would otherwise spend a third of their time making and dropping them.
template<typename T> void appendNumber(QByteArray &out, T value)
{
    char digits[40];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr - digits);
}

void appendFloat(QByteArray &out, double value, int precision)
{
    char digits[40];
    const auto r =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision);
    out.append(digits, r.ptr - digits);
}

// A Decimal's exact value, "." as its point and no trailing zeros (as Decimal::toInvariantString).
void appendDecimal(QByteArray &out, const Decimal &d)
{
    char reversed[48];
    int n = 0;
    unsigned __int128 m = d.mantissa();
    do {
        reversed[n++] = char('0' + int(m % 10));
        m /= 10;
    } while (m);
    int scale = d.scale, low = 0;
    while (scale > 0 && low < n && reversed[low] == '0') {
        ++low;
        --scale;
    }
    if (d.negative && !d.isZero())
        out += '-';
    const int whole = n - low - scale;
    if (whole <= 0)
        out += '0';
    for (int i = n - 1; i >= low + scale; --i)
        out += reversed[i];
    if (scale > 0) {
        out += '.';
        for (int i = 0; i < -whole; ++i)
            out += '0';
        for (int i = std::min(n, low + scale) - 1; i >= low; --i)
            out += reversed[i];
    }
}

// A text's UTF-8 with COPY's escapes: backslash, tab, newline and carriage return.
void appendEscaped(QByteArray &out, const QString &value)
{
    const QByteArray text = value.toUtf8();
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\' && *p != '\n' && *p != '\r' && *p != '\t')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        switch (*p++) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\t";
            break;
        }
    }
}

// COPY's text form of a value, written the way the INSERT path binds it (bind above), into a column of
// type `oid`. A value that bind sends as an untyped text is parsed by the column's input function either
// way, so any column takes it. A value bind types (a number, a Boolean, bytes) would be cast to the column
// on insert; COPY only parses, so it goes by COPY only where the parse gives what the cast gives, and is
// otherwise left to an insert of its own (false).
bool copyText(const Variant &v, unsigned oid, QByteArray &out)
{
    const bool number = oid == INT2OID || oid == INT4OID || oid == INT8OID || oid == NUMERICOID ||
                        oid == FLOAT4OID || oid == FLOAT8OID;
    const bool text = oid == TEXTOID || oid == VARCHAROID || oid == BPCHAROID;
    if (v.isByteArray()) {
        if (oid != BYTEAOID)
            return false;
        out += "\\\\x";
        out += v.arrayValue().bytes().toHex();
        return true;
    }
    switch (v.vt()) {
    case vbEmpty:
    case vbNull:
        out += "\\N";
        return true;
    case vbBoolean:
        if (oid != BOOLOID)
            return false;
        out += v.boolValue() ? 't' : 'f';
        return true;
    case vbInteger:
    case vbLong:
    case vbByte:
        if (!number && !text)
            return false;
        appendNumber(out, v.vt() == vbInteger ? int32_t(v.integerValue())
                          : v.vt() == vbLong  ? v.longValue()
                                              : int32_t(v.byteValue()));
        return true;
    case vbSingle:
        if (oid != FLOAT4OID)
            return false;
        appendFloat(out, double(v.singleValue()), 9);
        return true;
    case vbDouble:
        if (oid != FLOAT8OID)
            return false;
        appendFloat(out, v.doubleValue(), 17);
        return true;
    case vbCurrency:
    case vbDecimal: {
        // Cast to an integer an exact number is rounded; parsed, a fraction is refused.
        const bool integer = oid == INT2OID || oid == INT4OID || oid == INT8OID;
        if (!(number || text))
            return false;
        if (v.vt() == vbDecimal) {
            if (integer && v.decimalValue().scale > 0) {
                // "12.0" parses as no integer; a whole Decimal written without its point does.
                const qsizetype mark = out.size();
                appendDecimal(out, v.decimalValue());
                if (out.indexOf('.', mark) >= 0) {
                    out.truncate(mark);
                    return false;
                }
                return true;
            }
            appendDecimal(out, v.decimalValue());
            return true;
        }
        const QByteArray digits = provider::textOfValue(v).toLatin1();
        if (integer && digits.contains('.'))
            return false;
        out += digits;
        return true;
    }
    case vbDate:
        provider::appendIsoTimestamp(out, v);
        return true;
    case vbString: {
        const QString &value = v.stringValue();
        // The INSERT refuses a NUL with its own message, and takes bytes that are no UTF-8 into a bytea
        // or refuses them by the database's encoding: such a row goes that way.
        if (value.contains(QChar(u'\0')) || provider::holdsRawBytes(value))
            return false;
        appendEscaped(out, value);
        return true;
    }
    default: {
        const QString value = provider::textOfValue(v);
        if (value.contains(QChar(u'\0')))
            return false;
        appendEscaped(out, value);
        return true;
    }
    }
}

// COPY FROM STDIN of the rows added. Streaming, the data goes to the server in chunks as the rows are
// added (the connection in non-blocking mode, so that a server busy with the rows before never holds
// the reading of the next ones), and the server stores them while the program reads on; the flush ends
// the COPY and waits for its outcome with the event loop running. Without streaming, the flush sends
// them all at once.
//
// Whatever else uses the connection while the COPY is open (another window, as the event loop turns)
// has it ended first and waits for the rows sent so far to be stored (Session::endCopy); the batch's
// later rows go in a COPY of their own. Inside a transaction the batch stands in a savepoint of its own,
// so that a refused part leaves the transaction usable for that other use and none of the batch stored;
// the flush reports the refusal at its row of the whole batch.
class CopyAppender : public BulkAppender
{
public:
    CopyAppender(std::shared_ptr<Session> session, QByteArray statement, std::vector<unsigned> types)
        : m_session(std::move(session))
        , m_statement(std::move(statement))
        , m_types(std::move(types))
    {
    }
    ~CopyAppender() override
    {
        goPastAndClear("an appender dropped with its COPY open ends it; the caller rolls its work back",
                       [&] { abandon(); });
    }

    bool add(const Variant *values) override
    {
        if (m_rows == 0 && !m_open)
            m_refusedRow = 0; // a new batch
        const qsizetype mark = m_data.size();
        try {
            for (size_t i = 0; i < m_types.size(); ++i) {
                if (i)
                    m_data += '\t';
                if (!copyText(values[i], m_types[i], m_data)) {
                    m_data.truncate(mark);
                    return false;
                }
            }
        } catch (const ComError &) {
            // A value with no text (a date out of range): its own insert reports it.
            m_data.truncate(mark);
            return false;
        }
        m_data += '\n';
        ++m_rows;
        ++m_unsent;
        if (m_streaming && m_data.size() >= kChunk)
            sendGathered();
        return true;
    }

    int pending() const override { return m_rows; }
    bool streams() const override { return true; }
    void setStreaming(bool on) override { m_streaming = on; }

    void discard() override
    {
        m_data.clear();
        m_rows = 0;
        m_unsent = 0;
        abandon();
        endBatch(false);
    }

    int refusedRow() const override { return m_refusedRow; }

    void flush() override
    {
        m_refusedRow = 0;
        if (m_rows == 0 && !m_open && !m_batch)
            return;
        m_rows = 0;
        Session &s = *m_session;
        try {
            if (m_open || !m_data.isEmpty()) {
                sendGathered();
                // The event loop runs while the rows go: another use of the connection may end the COPY.
                pushAll();
            }
            if (m_open) {
                PGconn *c = s.handle();
                if (PQputCopyEnd(c, nullptr) != 1)
                    s.raise(nullptr);
                m_ended = true;
                pushAll();
                // The outcome, awaited with the event loop running; a use of the connection meanwhile
                // awaits it itself (endEarly).
                LongOperation::waitLettingEventsRun([&](int milliseconds) {
                    if (!m_open || !s.conn || s.lost || !PQconsumeInput(c) || !PQisBusy(c))
                        return true;
                    pollfd socket{PQsocket(c), POLLIN, 0};
                    ::poll(&socket, 1, milliseconds);
                    return false;
                });
                if (m_open)
                    finish();
            }
        } catch (...) {
            m_data.clear();
            m_unsent = 0;
            abandon();
            goPastAndClear("the batch's savepoint goes with the failure the caller is told of",
                           [&] { endBatch(false); });
            throw;
        }
        if (m_refusal || m_refusedRow < 0) {
            ResultPtr refusal = std::move(m_refusal);
            if (m_refusedRow < 0)
                m_refusedRow = 0;
            endBatch(false);
            s.raise(refusal.get());
        }
        endBatch(true);
    }

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    static constexpr const char *kSavepoint = "sondrel_copy";

    // Starts the COPY where it is not open yet and hands the data gathered to it.
    void sendGathered()
    {
        Session &s = *m_session;
        if (s.lost)
            s.raiseLost();
        if (m_refusal || m_refusedRow < 0) {
            // A part of this batch was refused: the batch goes again, so nothing more of it is sent.
            m_data.clear();
            m_unsent = 0;
            return;
        }
        PGconn *c = s.handle();
        if (!m_open) {
            s.drain();
            s.deallocateUnused();
            if (!s.explicitTransaction())
                s.endOwnTransaction();
            if (!m_batch && PQtransactionStatus(c) == PQTRANS_INTRANS) {
                s.exec(QLatin1String("SAVEPOINT ") + QLatin1String(kSavepoint));
                m_batch = true;
            }
            ResultPtr started(PQexec(c, m_statement.constData()));
            if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
                s.raise(started.get());
            PQsetnonblocking(c, 1);
            m_open = true;
            m_ended = false;
            s.endCopy = [this] { endEarly(); };
        }
        if (!m_data.isEmpty()) {
            // Non-blocking, the data is queued whole and sent as the server takes it.
            if (PQputCopyData(c, m_data.constData(), int(m_data.size())) != 1)
                s.raise(nullptr);
            m_data.clear();
            m_sent += std::exchange(m_unsent, 0);
        }
        if (PQflush(c) < 0)
            s.raise(nullptr);
    }

    // Sends what is queued, letting the event loop run while the server is still taking the rows.
    void pushAll()
    {
        Session &s = *m_session;
        PGconn *c = s.handle();
        int left = PQflush(c);
        if (left < 0)
            s.raise(nullptr);
        if (left == 0)
            return;
        LongOperation::waitLettingEventsRun([&](int milliseconds) {
            if (!s.conn || s.lost || (left = PQflush(c)) <= 0)
                return true;
            pollfd socket{PQsocket(c), POLLOUT | POLLIN, 0};
            ::poll(&socket, 1, milliseconds);
            if (socket.revents & POLLIN)
                PQconsumeInput(c);
            return false;
        });
        if (left < 0)
            s.raise(nullptr);
    }

    // Another use of the connection came while the COPY was open: the rows gathered go with it, it is
    // ended and its outcome awaited here, as that use awaits a chunk read ahead (the server has most of
    // the rows by now). They are stored in the transaction now rather than at the flush.
    void endEarly()
    {
        Session &s = *m_session;
        if (!m_open)
            return;
        if (!s.conn || s.lost) {
            closeCopy();
            m_refusedRow = -1;
            return;
        }
        PGconn *c = s.conn.get();
        if (!m_ended) {
            bool sent = true;
            if (!m_data.isEmpty()) {
                sent = PQputCopyData(c, m_data.constData(), int(m_data.size())) == 1;
                if (sent) {
                    m_data.clear();
                    m_sent += std::exchange(m_unsent, 0);
                }
            }
            PQputCopyEnd(c, sent ? nullptr : "the rows could not be sent");
            m_ended = true;
        }
        finish();
    }

    // Reads the ended COPY's outcome (sending what is still queued first) and closes it.
    void finish()
    {
        Session &s = *m_session;
        PGconn *c = s.conn.get();
        ResultPtr outcome;
        while (PGresult *r = c ? PQgetResult(c) : nullptr) {
            if (!outcome)
                outcome.reset(r);
            else
                PQclear(r);
        }
        closeCopy();
        const int rows = std::exchange(m_sent, 0);
        if (outcome && PQresultStatus(outcome.get()) == PGRES_COMMAND_OK) {
            m_stored += rows;
            return;
        }
        // The server names the line of the row it refused ("COPY t, line 17, column c: ..."), counted
        // from the start of that COPY.
        static const QRegularExpression line(QStringLiteral(", line (\\d+)(?:,|:|$)"));
        const char *context = outcome ? PQresultErrorField(outcome.get(), PG_DIAG_CONTEXT) : nullptr;
        int at = 0;
        if (context) {
            QRegularExpressionMatchIterator it = line.globalMatch(QString::fromUtf8(context));
            while (it.hasNext())
                at = it.next().captured(1).toInt();
        }
        m_refusedRow = at > 0 ? m_stored + at : -1;
        m_refusal = std::move(outcome);
        m_data.clear();
        m_unsent = 0;
        // The transaction takes statements again at once: the batch goes back to its start.
        if (m_batch && c && PQstatus(c) == CONNECTION_OK) {
            ResultPtr undone(PQexec(
                c, (QByteArray("ROLLBACK TO SAVEPOINT ") + kSavepoint + "; RELEASE SAVEPOINT " + kSavepoint)
                       .constData()));
            m_batch = false;
        }
    }

    // Ends the batch's savepoint: released with the batch stored, rolled back to without it.
    void endBatch(bool keep)
    {
        m_stored = 0;
        m_refusal.reset();
        if (!m_batch)
            return;
        m_batch = false;
        Session &s = *m_session;
        if (!s.conn || s.lost)
            return;
        if (keep)
            s.exec(QLatin1String("RELEASE SAVEPOINT ") + QLatin1String(kSavepoint));
        else
            s.exec(QLatin1String("ROLLBACK TO SAVEPOINT ") + QLatin1String(kSavepoint) +
                       QLatin1String("; RELEASE SAVEPOINT ") + QLatin1String(kSavepoint),
                   {}, false);
    }

    void closeCopy()
    {
        if (!m_open)
            return;
        m_open = false;
        Session &s = *m_session;
        s.endCopy = nullptr;
        if (s.conn)
            PQsetnonblocking(s.conn.get(), 0);
    }

    // Ends an open COPY as failed: nothing of it is stored.
    void abandon()
    {
        if (!m_open)
            return;
        Session &s = *m_session;
        s.endCopy = nullptr;
        if (s.conn && !s.lost) {
            PGconn *c = s.conn.get();
            if (!m_ended)
                PQputCopyEnd(c, "the export dropped these rows");
            PQsetnonblocking(c, 0);
            PQflush(c);
            while (PGresult *r = PQgetResult(c))
                PQclear(r);
        }
        m_sent = 0;
        closeCopy();
    }

    std::shared_ptr<Session> m_session;
    QByteArray m_statement;
    std::vector<unsigned> m_types;
    QByteArray m_data;
    int m_rows = 0;   // rows of the batch, added since the last flush
    int m_unsent = 0; // rows gathered in m_data
    int m_sent = 0;   // rows handed to the open COPY
    int m_stored = 0; // rows of the batch stored by COPYs that another use of the connection ended early
    // The row a refused flush was refused at; -1 between a refusal at an unknown row and that flush.
    int m_refusedRow = 0;
    ResultPtr m_refusal; // a COPY of this batch refused, reported by the flush
    bool m_streaming = false;
    bool m_open = false;  // a COPY is open
    bool m_ended = false; // its end is sent
    bool m_batch = false; // the batch's savepoint is open
};

} // namespace

} // namespace pg

namespace pg {
namespace {

// The types of `columns` of `table` (both written as a statement names them), described without running
// anything; inside a transaction in a savepoint, since a failure would doom it. None for a table that
// cannot be described: the statements that follow then give the reason. `modifiers`, where given, takes
// each column's type modifier (a numeric's precision and scale).
std::optional<std::vector<unsigned>> columnTypes(Session &s, const QString &table, const QStringList &columns,
                                                 std::vector<int> *modifiers = nullptr)
{
    if (columns.isEmpty() || s.lost)
        return std::nullopt;
    const QByteArray describe = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), table).toUtf8();
    s.drain();
    s.deallocateUnused();
    const bool guard = PQtransactionStatus(s.handle()) == PQTRANS_INTRANS;
    if (guard)
        s.exec(QStringLiteral("SAVEPOINT sondrel_describe"));
    ResultPtr prepared(PQprepare(s.handle(), "", describe.constData(), 0, nullptr));
    ResultPtr description;
    if (prepared && PQresultStatus(prepared.get()) == PGRES_COMMAND_OK)
        description.reset(PQdescribePrepared(s.handle(), ""));
    const bool described = description && PQresultStatus(description.get()) == PGRES_COMMAND_OK &&
                           PQnfields(description.get()) == columns.size();
    if (!described)
        s.noticeLost(description ? description.get() : prepared.get());
    if (guard)
        s.exec(described ? QStringLiteral("RELEASE SAVEPOINT sondrel_describe")
                         : QStringLiteral("ROLLBACK TO SAVEPOINT sondrel_describe"));
    if (!described)
        return std::nullopt;
    std::vector<unsigned> types;
    for (int i = 0; i < columns.size(); ++i) {
        types.push_back(PQftype(description.get(), i));
        if (modifiers)
            modifiers->push_back(PQfmod(description.get(), i));
    }
    return types;
}

// The digits after the decimal point of a number's plain text, trailing zeros left out.
int decimalsOf(const QString &number)
{
    const qsizetype point = number.indexOf(u'.');
    if (point < 0)
        return 0;
    qsizetype end = number.size();
    while (end > point + 1 && number.at(end - 1) == u'0')
        --end;
    return int(end - point - 1);
}

// Whether a local time (microseconds since 1899-12-30 00:00) is read on the clocks of `zone`: it is
// where the offset in force an instant of that reading later is that offset itself. Around a change of
// the clocks either offset may be the one; a local time in the hour skipped has neither.
bool existsIn(const QTimeZone &zone, int64_t micros)
{
    const CivilInstant civil = civilOfMicros(micros);
    const QDate day(int(std::clamp<int64_t>(civil.year, -9999, 9999)), civil.month, civil.day);
    if (!day.isValid() || civil.year < 1900 || civil.year > 9999)
        return true; // before standard time zones, or past what the zone's rules reach: no summer time
    const QDateTime local(day, QTime::fromMSecsSinceStartOfDay(int(civil.micros / 1000)), QTimeZone::utc());
    for (const qint64 hours : {-24, 24}) {
        const int offset = zone.offsetFromUtc(local.addSecs(hours * 3600));
        if (zone.offsetFromUtc(local.addSecs(-offset)) == offset)
            return true;
    }
    return false;
}

// Why a moment without an offset bound for a timestamptz column is refused: the session zone's local time
// it is skips for summer time, so that the server would take it for an instant an hour later. Empty for
// any other value.
QString gapRefusal(const QTimeZone &zone, const Variant &v, const QString &column)
{
    if (!zone.isValid() || v.vt() != vbDate || v.dateOffset())
        return {};
    const std::optional<int64_t> micros = v.dateMicros();
    if (!micros || existsIn(zone, *micros))
        return {};
    return QStringLiteral(
               "%1 does not exist in the server's session time zone (%2), whose clocks skip it for "
               "summer time: the column %3 would take it for another instant. Give the moment "
               "with its offset from UTC, or set the session's zone (SET TimeZone) to one it "
               "exists in.")
        .arg(provider::isoDateText(*micros, adDBTimeStamp), QString::fromUtf8(zone.id()), column);
}

QTimeZone sessionZone(PGconn *handle)
{
    const char *name = handle ? PQparameterStatus(handle, "TimeZone") : nullptr;
    return name ? QTimeZone(QByteArray(name)) : QTimeZone();
}

bool isNumber(const Variant &v)
{
    switch (v.vt()) {
    case vbInteger:
    case vbLong:
    case vbByte:
    case vbSingle:
    case vbDouble:
    case vbCurrency:
    case vbDecimal:
        return true;
    default:
        return false;
    }
}

} // namespace
} // namespace pg

std::vector<Driver::ValueCheck> PgDriver::valueChecks(const QString &table, const QStringList &columns)
{
    std::vector<ValueCheck> checks;
    std::vector<int> modifiers;
    const auto types = pg::columnTypes(session(), table, columns, &modifiers);
    if (!types)
        return {};
    for (int i = 0; i < columns.size(); ++i) {
        const unsigned oid = types->at(size_t(i));
        const QString column = columns.at(i);
        if (oid == pg::BOOLOID) {
            // A boolean takes no number; the whole numbers that stand for false and true (another
            // engine's BOOLEAN, a small integer) go as those, any other number is refused.
            checks.emplace_back([column](Variant &v) -> QString {
                if (!pg::isNumber(v))
                    return {};
                const QString number = provider::plainNumberText(provider::textOfValue(v));
                if (number == QLatin1String("0") || number == QLatin1String("1")) {
                    v = Variant(number == QLatin1String("1"));
                    return {};
                }
                return QStringLiteral("The column %1 holds true or false, which stand for the numbers 1 and "
                                      "0: %2 is neither.")
                    .arg(column, number);
            });
        } else if (oid == pg::INT2OID || oid == pg::INT4OID || oid == pg::INT8OID || oid == pg::NUMERICOID ||
                   oid == pg::FLOAT4OID || oid == pg::FLOAT8OID) {
            // A number column takes no Boolean: it stands for 1 or 0 there, as in the engines that keep
            // their booleans as numbers. A whole-number column, or a numeric one of a set scale, rounds
            // a number with more digits after the point than it keeps: that is refused, not rounded.
            const int modifier = modifiers.at(size_t(i));
            const int scale = oid == pg::NUMERICOID ? (modifier >= 4 ? (modifier - 4) & 0xffff : -1)
                              : oid == pg::FLOAT4OID || oid == pg::FLOAT8OID ? -1
                                                                             : 0;
            checks.emplace_back([column, scale](Variant &v) -> QString {
                if (v.vt() == vbBoolean)
                    v = Variant(int32_t(v.boolValue() ? 1 : 0));
                if (scale < 0 || !pg::isNumber(v))
                    return {};
                const QString number = provider::plainNumberText(provider::textOfValue(v));
                if (pg::decimalsOf(number) <= scale)
                    return {};
                return QStringLiteral("The column %1 keeps %2 digits after the decimal point: %3 would be "
                                      "rounded. Give the column a larger scale, or round the value first.")
                    .arg(column)
                    .arg(scale)
                    .arg(number);
            });
        } else if (oid == pg::TIMESTAMPTZOID) {
            // A moment without an offset is the session zone's local time there: one in the hour its
            // summer time skips names no instant, and the server would take it for one an hour later.
            const QTimeZone zone = pg::sessionZone(session().handle());
            if (!zone.isValid()) {
                checks.emplace_back();
                continue;
            }
            checks.emplace_back([column, zone](Variant &v) { return pg::gapRefusal(zone, v, column); });
        } else {
            checks.emplace_back();
        }
    }
    return checks;
}

std::unique_ptr<BulkAppender> PgDriver::bulkAppender(const QString &table, const QStringList &columns)
{
    // The columns' types decide which values COPY can take as an insert would. A table that cannot be
    // described gets no bulk path.
    const auto types = pg::columnTypes(session(), table, columns);
    if (!types)
        return nullptr;
    return std::make_unique<pg::CopyAppender>(
        m_session, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(u',')).toUtf8(), *types);
}

void PgDriver::compactInto(const QString &)
{
    raiseAdo(err::IllegalOperation, pg::kPgSource,
             QStringLiteral("Compacting into a file is available for database files only."));
}

} // namespace ado

FQ_ENGINE_MODULE(
    fqadopg, [] { return std::unique_ptr<ado::Driver>(std::make_unique<ado::PgDriver>()); }, nullptr, nullptr)
