/*
 * Opens a data source through the driver its provider names, then runs statements, scripts,
 * transactions and schema queries on it. A connection string is cut into key and value pairs, Open
 * turns these into driver arguments, and the driver it keeps in m_driver serves the later calls;
 * statements, transactions and schema queries reach it through openDriver, which refuses a closed
 * connection. Nested transactions share m_transactionLevel, whose value also names their
 * savepoints. The property list reads and writes the same string that Open parses, and is rebuilt
 * after opening, closing or setting a new string. Passwords are filtered out of the stored and the
 * reported string unless the caller asked to persist them.
 */
#include "Connection.h"

#include "Conversions.h"
#include "CursorData.h"
#include "Driver.h"
#include "EngineProfile.h"
#include "LongOperation.h"
#include "ProviderError.h"
#include "ProviderSupport.h"
#include "Recordset.h"
#include "SchemaColumns.h"
#include "StatementRun.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QThreadPool>

namespace ado {

namespace {

const QString kConnectionSource = QStringLiteral("ADODB.Connection");

// For misuse of the object, such as a wrong state or argument. It is handed no connection, so
// unlike fail it leaves m_errors as it was.
[[noreturn]] void raiseConnectionError(int number, const QString &detail = {})
{
    raiseAdo(number, kConnectionSource, detail);
}

// Takes either a number or words joined by "|". "ReadWrite|Share Deny None" gives 3 | 16 = 19, and
// "19" gives the same. Unknown words add nothing, so a text without a known word yields 0.
int modeFromText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok)
        return n;
    int mode = 0;
    for (const QString &part : text.split(u'|')) {
        const QString p = part.trimmed().toLower();
        if (p == QLatin1String("read"))
            mode |= adModeRead;
        else if (p == QLatin1String("write"))
            mode |= adModeWrite;
        else if (p == QLatin1String("readwrite"))
            mode |= adModeReadWrite;
        else if (p == QLatin1String("share deny read"))
            mode |= adModeShareDenyRead;
        else if (p == QLatin1String("share deny write"))
            mode |= adModeShareDenyWrite;
        else if (p == QLatin1String("share exclusive"))
            mode |= adModeShareExclusive;
        else if (p == QLatin1String("share deny none"))
            mode |= adModeShareDenyNone;
    }
    return mode;
}

// The reverse of modeFromText for the bits it knows: 17 becomes "Read|Share Deny None". Bits
// outside the access and share groups are dropped.
QString modeText(int mode)
{
    QStringList parts;
    switch (mode & adModeReadWrite) {
    case adModeRead:
        parts << QStringLiteral("Read");
        break;
    case adModeWrite:
        parts << QStringLiteral("Write");
        break;
    case adModeReadWrite:
        parts << QStringLiteral("ReadWrite");
        break;
    default:
        break;
    }
    // Share Exclusive is both deny bits together (4 | 8 = 12), so it has to be tested for its full
    // value before the single bits; otherwise 12 would read as "Share Deny Write".
    if ((mode & adModeShareDenyNone) == adModeShareDenyNone)
        parts << QStringLiteral("Share Deny None");
    else if ((mode & adModeShareExclusive) == adModeShareExclusive)
        parts << QStringLiteral("Share Exclusive");
    else if (mode & adModeShareDenyWrite)
        parts << QStringLiteral("Share Deny Write");
    else if (mode & adModeShareDenyRead)
        parts << QStringLiteral("Share Deny Read");
    return parts.join(QStringLiteral("|"));
}

bool isKey(const QString &key, const char *name)
{
    return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Keywords that carry a password in the providers' own connection words: ADO's "Password" and each
// engine's own (its profile's: ODBC's "PWD" and "PASSWORD", libpq's "password" and "sslpassword", Jet's
// "Jet OLEDB:Database Password"); any other keyword that names a password is taken for one too.
bool isSecretKey(const QString &key)
{
    const QString k = key.trimmed();
    return passwordKeywords().contains(k, Qt::CaseInsensitive) ||
           k.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

// An ODBC attribute string without its password attributes, also none inside a braced value that is an
// attribute string itself. `removed` tells whether one was there, `given` whether one had a value.
QString withoutOdbcSecrets(const QString &text, bool &removed, bool &given)
{
    // Parts are copied with their braces and spacing, so an attribute that holds no password goes
    // back exactly as it came.
    QStringList kept;
    bool changed = false;
    for (const QString &part : splitOdbcAttributes(text)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0 && isSecretKey(part.left(eq))) {
            changed = true;
            // A password attribute without a value still counts as removed but not as given, which
            // is the difference between withoutPasswords and carriesPassword.
            given = given || !part.mid(eq + 1).trimmed().isEmpty();
            continue;
        }
        const QString value = eq > 0 ? part.mid(eq + 1).trimmed() : QString();
        // The "=" inside the braces marks a value that may be an attribute list itself; a plain
        // braced value, such as a driver name, is kept without a look inside.
        if (value.size() > 1 && value.startsWith(u'{') && value.endsWith(u'}') && value.contains(u'=')) {
            QString inner = value.mid(1, value.size() - 2);
            // Inside braces a closing brace is written twice. It is undone before the inner text
            // is split and put back before the text is wrapped again, so each level of nesting
            // sees its own plain form.
            inner.replace(QLatin1String("}}"), QLatin1String("}"));
            bool innerRemoved = false;
            QString filtered = withoutOdbcSecrets(inner, innerRemoved, given);
            if (innerRemoved) {
                filtered.replace(QLatin1String("}"), QLatin1String("}}"));
                kept << part.left(eq + 1) + u'{' + filtered + u'}';
                changed = true;
                continue;
            }
        }
        kept << part;
    }
    // Only ever turns the flag on, so that a caller can carry one flag across several values and
    // through the recursion.
    removed = removed || changed;
    return changed ? kept.join(u';') : text;
}

// A connection string's pairs without any password, also none inside an ODBC attribute string.
std::vector<std::pair<QString, QString>> withoutSecrets(const std::vector<std::pair<QString, QString>> &pairs,
                                                        bool &removed, bool &given)
{
    // Extended Properties is the one value that is searched inside, and only when it holds "=";
    // the pair itself stays, even if filtering leaves it empty.
    std::vector<std::pair<QString, QString>> kept;
    for (const auto &kv : pairs) {
        if (isSecretKey(kv.first)) {
            removed = true;
            given = given || !kv.second.isEmpty();
            continue;
        }
        if (isKey(kv.first, "Extended Properties") && kv.second.contains(u'='))
            kept.emplace_back(kv.first, withoutOdbcSecrets(kv.second, removed, given));
        else
            kept.push_back(kv);
    }
    return kept;
}

// For callers that need just the filtered pairs and not what was found.
std::vector<std::pair<QString, QString>> withoutSecrets(const std::vector<std::pair<QString, QString>> &pairs)
{
    bool removed = false, given = false;
    return withoutSecrets(pairs, removed, given);
}

// File providers name a file or folder in Data Source; the others a server or data source name.
bool namesAFile(const QString &provider)
{
    // Decides two things in Open: whether the driver opens on the calling thread, and whether Data
    // Source is turned into an absolute path.
    return provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0 ||
           provider.startsWith(QLatin1String("SQLite."), Qt::CaseInsensitive) ||
           provider.startsWith(QLatin1String("Microsoft.Jet"), Qt::CaseInsensitive);
}

// Connect attempts run on threads of their own, not on the shared workers: a stopped attempt that its
// driver cannot abandon (an ODBC connect returns only once its server answers or lets go, which a stalled
// server may never do, whatever login timeout was asked for) lingers on its thread, and must hold up
// neither the program's other work nor the next connect.
QThreadPool &attemptPool()
{
    // Held by a pointer that is never deleted: the destructor of QThreadPool waits for its running
    // threads, so an attempt stuck on a silent server would keep the program from ending.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // One thread per attempt still running: each lingering one holds a thread that waits on a socket.
        p->setMaxThreadCount(256);
        return p;
    }();
    return *pool;
}

} // namespace

// Splits "key=value;key=value" in the order written. Keys compare without case, and a repeated key
// takes the last value but keeps its first place: "A=1;B=2;a=3" gives A=3, B=2.
std::vector<std::pair<QString, QString>> parseConnectionString(const QString &text)
{
    std::vector<std::pair<QString, QString>> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(u'=', i);
        const int semi = text.indexOf(u';', i);
        // If a semicolon comes first, the "=" found belongs to a later part; using it would make
        // "junk;A=1" a key named "junk;A".
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            i = semi < 0 ? n : semi + 1; // a part without "=" carries nothing
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        // Spaces are passed over first so that a quote after "= " is still seen as the opening
        // quote.
        while (i < n && text.at(i) == u' ')
            ++i;
        QString value;
        if (i < n && (text.at(i) == u'"' || text.at(i) == u'\'')) {
            const QChar q = text.at(i++);
            while (i < n) {
                // Inside quotes semicolons and outer spaces are kept, and the quote character
                // itself is written twice: "a""b" reads as a"b. A quote that is never closed takes
                // the rest of the text.
                if (text.at(i) == q) {
                    if (i + 1 < n && text.at(i + 1) == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            // Whatever stands between the closing quote and the next semicolon is skipped, so that
            // it is not read as the start of another key.
            const int end = text.indexOf(u';', i);
            i = end < 0 ? n : end + 1;
        } else {
            const int end = text.indexOf(u';', i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty()) {
            bool replaced = false;
            for (auto &kv : out)
                if (kv.first.compare(key, Qt::CaseInsensitive) == 0) {
                    kv.second = value;
                    replaced = true;
                }
            if (!replaced)
                out.emplace_back(key, value);
        }
    }
    return out;
}

// Cuts at semicolons outside braces: "A={x;y};B=1" gives "A={x;y}" and "B=1". Braces and doubled
// braces stay in the parts, for the caller to undo; blank parts are left out.
QStringList splitOdbcAttributes(const QString &text)
{
    QStringList parts;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        int j = i;
        bool braced = false;
        while (j < n) {
            const QChar c = text.at(j);
            // A brace opens a quoted value only directly after "="; anywhere else it is an
            // ordinary character, and a semicolon after it still ends the part.
            if (c == u'{' && !braced && j > 0 && text.at(j - 1) == u'=') {
                braced = true;
            } else if (c == u'}' && braced) {
                // A doubled closing brace is a literal one: this steps over the first and the
                // common step below over the second, so the value stays open.
                if (j + 1 < n && text.at(j + 1) == u'}')
                    ++j;
                else
                    braced = false;
            } else if (c == u';' && !braced) {
                break;
            }
            ++j;
        }
        const QString part = text.mid(i, j - i);
        if (!part.trimmed().isEmpty())
            parts << part;
        i = j + 1;
    }
    return parts;
}

// When nothing was removed the text is returned as given, since composing it anew could change its
// quoting, its spacing and its repeated keys.
QString withoutPasswords(const QString &connectionString)
{
    bool removed = false, given = false;
    const auto kept = withoutSecrets(parseConnectionString(connectionString), removed, given);
    return removed ? composeConnectionString(kept) : connectionString;
}

// True only for a password with a value: "Password=" alone is none. Passwords nested in an ODBC
// attribute string count as well.
bool carriesPassword(const QString &connectionString)
{
    bool removed = false, given = false;
    withoutSecrets(parseConnectionString(connectionString), removed, given);
    return given;
}

// A key that is absent and one that is present with no value both come back empty; callers here
// treat the two alike.
QString connectionValue(const std::vector<std::pair<QString, QString>> &pairs, const QString &key)
{
    for (const auto &kv : pairs)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return kv.second;
    return {};
}

// Writes pairs so that parseConnectionString reads the same values back. Keys are written as they
// are, without quoting.
QString composeConnectionString(const std::vector<std::pair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &[key, value] : pairs) {
        QString v = value;
        // Outer spaces need quotes too, because the parser trims a bare value.
        if (v.contains(u';') || v.contains(u'"') || v.contains(u'\'') || v != v.trimmed()) {
            // Prefers double quotes and changes to single ones when the value holds a double
            // quote: a"b;c is written 'a"b;c'. When it holds both kinds, the single ones inside
            // are doubled.
            const QChar q = v.contains(u'"') ? QChar(u'\'') : QChar(u'"');
            v.replace(q, QString(q) + q);
            v = q + v + q;
        }
        parts << key + u'=' + v;
    }
    return parts.join(u';');
}

Connection::Connection()
    : m_provider(defaultProvider())
{
    rebuildProperties();
}

// Rolls back before closing, while the driver can still take a statement. The catch matters
// because an exception leaving a destructor would end the program.
Connection::~Connection()
{
    if (m_driver) {
        try {
            if (m_driver->inTransaction())
                m_driver->rollbackTransaction();
        } catch (const ComError &) {
            // Closing anyway; the engine rolls back what is left.
        }
        m_driver->close();
    }
}

// Records the error before throwing it, so a caller that catches it finds the details already in
// the Errors list.
void Connection::fail(const ComError &error)
{
    // The list describes the latest failure only.
    m_errors.Clear();
    m_errors.add(error);
    throw error;
}

// Asks the driver as well as the pointer: a driver may have stopped being open while m_driver
// still holds it, and State() judges by the same test.
Driver &Connection::openDriver() const
{
    if (!m_driver || !m_driver->isOpen())
        raiseConnectionError(err::ObjectClosed);
    return *m_driver;
}

// Gives a second, already open connection with the same settings, or null when the engine or its
// driver offers none. It throws only when this connection is closed or the driver fails, so
// callers must test the result.
std::shared_ptr<Connection> Connection::openAnother() const
{
    const Driver &d = openDriver();
    if (!d.supports(FeatureAnotherConnection))
        return nullptr;
    std::unique_ptr<Driver> driver = d.openAnotherForChanges();
    if (!driver)
        return nullptr;
    auto other = std::make_shared<Connection>();
    other->m_provider = m_provider;
    other->m_connectionString = m_connectionString;
    other->m_completed = m_completed;
    other->m_mode = m_mode;
    other->m_cursorLocation = m_cursorLocation;
    other->m_isolationLevel = m_isolationLevel;
    other->m_commandTimeout = m_commandTimeout;
    other->m_connectionTimeout = m_connectionTimeout;
    driver->setTimeout(m_commandTimeout);
    const QString catalog = d.databaseName();
    // The caller may have changed the current database since opening, so the new driver is moved
    // to the same one, and only when it is not there already.
    if (!catalog.isEmpty() && driver->databaseName() != catalog)
        driver->setDatabaseName(catalog);
    // The driver must be in place before the properties are rebuilt: they take the connection for
    // open, and ask the provider for its facts, only when m_driver is set.
    other->m_driver = std::shared_ptr<Driver>(std::move(driver));
    other->rebuildProperties();
    return other;
}

int Connection::State() const
{
    return m_driver && m_driver->isOpen() ? adStateOpen : adStateClosed;
}

void Connection::setProvider(const QString &provider)
{
    if (State() != adStateClosed)
        raiseConnectionError(err::ObjectOpen);
    m_provider = provider;
}

// A Provider named in the text replaces the current one; a text without it leaves the provider set
// earlier in force.
void Connection::setConnectionString(const QString &text)
{
    if (State() != adStateClosed)
        raiseConnectionError(err::ObjectOpen);
    m_connectionString = text;
    const QString provider = connectionValue(parseConnectionString(text), QStringLiteral("Provider"));
    if (!provider.isEmpty())
        m_provider = provider;
    rebuildProperties();
}

// While open this is the string as the provider completed it; once closed it is the caller's own
// again, without its passwords if Open did not persist them.
QString Connection::ConnectionString() const
{
    return State() == adStateOpen ? m_completed : m_connectionString;
}

// Reads the caller's string, not the completed one, and does so anew on each call, so a value set
// through a property is seen at once.
std::vector<std::pair<QString, QString>> Connection::parsed() const
{
    return parseConnectionString(m_connectionString);
}

void Connection::setMode(int mode)
{
    if (State() != adStateClosed)
        raiseConnectionError(err::ObjectOpen);
    m_mode = mode;
}

// Allowed on an open connection too: Execute reads it each time it opens a recordset, so earlier
// recordsets are not touched.
void Connection::setCursorLocation(int location)
{
    if (location != adUseServer && location != adUseClient)
        raiseConnectionError(err::InvalidArgument);
    m_cursorLocation = location;
}

// Takes effect with the next transaction that is begun; one already running keeps the level it
// started with.
void Connection::setIsolationLevel(int level)
{
    m_isolationLevel = level;
}

// Kept here for drivers still to be opened and passed on to the present one, so the order of
// setting and opening does not matter.
void Connection::setCommandTimeout(int seconds)
{
    if (seconds < 0)
        raiseConnectionError(err::InvalidArgument);
    m_commandTimeout = seconds;
    if (m_driver)
        m_driver->setTimeout(seconds);
}

// Returns the opened driver or throws what its open threw. Where events can run, the connect goes
// on in attemptPool while this thread waits in short steps and keeps the program alive; elsewhere
// the driver simply opens here.
std::unique_ptr<Driver> Connection::openWaitingForServer(std::unique_ptr<Driver> driver,
                                                         const OpenArguments &args)
{
    if (!LongOperation::canRunEvents()) {
        driver->open(args);
        return driver;
    }
    // A server that does not answer holds the attempt up to the timeout, or longer where a driver does not
    // keep to it: the attempt runs aside. When the person stops the wait, a driver that can (PostgreSQL's)
    // abandons its connect at once; another is left to end there, its driver and any late success with
    // it.
    struct Attempt
    {
        std::unique_ptr<Driver> driver;
        std::promise<void> done;
    };
    // Owned by this function and the worker together. After a stopped wait the worker holds the
    // last reference, so the driver is destroyed there once its open returns, not while it is
    // still in use.
    auto attempt = std::make_shared<Attempt>();
    attempt->driver = std::move(driver);
    std::future<void> done = attempt->done.get_future();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    // A copy, captured by value below: the worker may still be reading its arguments after the
    // caller's have gone.
    OpenArguments aside = args;
    aside.stop = stop;
    attemptPool().start([attempt, aside] {
        try {
            attempt->driver->open(aside);
            attempt->done.set_value();
        } catch (...) {
            // An exception may not leave a pool thread; it is carried over in the promise and
            // thrown again by done.get().
            attempt->done.set_exception(std::current_exception());
        }
    });
    // Events run in the loop may drop the caller's last reference to this connection; this one
    // keeps its members alive until the wait is over. It is null, without an error, when no shared
    // pointer owns the object.
    const std::shared_ptr<Connection> keep = weak_from_this().lock();
    m_openCancelled = false;
    m_opening = true;
    QElapsedTimer clock;
    clock.start();
    bool told = false;
    // Each turn waits at most one step for the answer and then runs events; Cancel is called from
    // one of those, so a stop is noticed on the next check of the flag.
    while (done.wait_for(std::chrono::milliseconds(LongOperation::stepMilliseconds)) !=
               std::future_status::ready &&
           !m_openCancelled) {
        // Announced once, and only after the quiet period, so a connect that answers quickly emits
        // nothing.
        if (!told && clock.elapsed() >= openQuietMilliseconds) {
            told = true;
            emit openWaits();
        }
        // Keyboard and mouse are let through only when somebody listens to openWaits and can offer
        // a way to stop. Otherwise they stay queued, so the user cannot start other work in the
        // middle of the connect.
        const bool watched = told && isSignalConnected(QMetaMethod::fromSignal(&Connection::openWaits));
        LongOperation::runEvents(watched ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    m_opening = false;
    // The attempt may have ended in the same step in which it was cancelled. Its result is then
    // used as if nobody had stopped it.
    if (m_openCancelled && done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // A driver that can abandon its connect ends the attempt now; a late answer of one that cannot
        // goes with its driver, never to this connection.
        stop->store(true);
        raiseConnectionError(err::OperationCancelled);
    }
    m_openCancelled = false;
    // Throws the worker's exception, if any, and so must come before the driver is taken.
    done.get();
    return std::move(attempt->driver);
}

// Only leaves a request for the loop in openWaitingForServer. Outside that loop, also during an
// open on the calling thread, it does nothing.
void Connection::Cancel()
{
    if (m_opening)
        m_openCancelled = true;
}

// Credentials passed as arguments win over those in the string. The driver stays in a local
// variable until it has opened, so a failed attempt leaves the connection closed.
void Connection::Open(const QString &connectionString, const QString &userId, const QString &password,
                      int options)
{
    Q_UNUSED(options);
    if (State() != adStateClosed)
        raiseConnectionError(err::ObjectOpen);
    // An empty argument means the string set before, including what was set through the
    // properties.
    if (!connectionString.isEmpty())
        setConnectionString(connectionString);
    auto pairs = parsed();
    OpenArguments args;
    QString provider = connectionValue(pairs, QStringLiteral("Provider"));
    if (provider.isEmpty())
        provider = m_provider;
    args.dataSource = connectionValue(pairs, QStringLiteral("Data Source"));
    args.userId = userId.isEmpty() ? connectionValue(pairs, QStringLiteral("User ID")) : userId;
    args.password = password.isEmpty() ? connectionValue(pairs, QStringLiteral("Password")) : password;
    // A Mode in the string replaces the one set by setMode and remains in m_mode afterwards.
    const QString modeValue = connectionValue(pairs, QStringLiteral("Mode"));
    if (!modeValue.isEmpty())
        m_mode = modeFromText(modeValue);
    args.mode = m_mode;
    // The five keys read above are left out; the rest goes to the driver as written, including
    // Initial Catalog and the provider's own words.
    for (const auto &kv : pairs)
        if (!isKey(kv.first, "Provider") && !isKey(kv.first, "Data Source") && !isKey(kv.first, "User ID") &&
            !isKey(kv.first, "Password") && !isKey(kv.first, "Mode"))
            args.options.push_back(kv);
    std::unique_ptr<Driver> driver;
    try {
        // An engine whose driver needs a client library loads it here, the first time it is asked for.
        driver = createDriver(provider);
    } catch (const ComError &e) {
        fail(e);
    }
    // No exception and no driver means that no engine goes by this provider name.
    if (!driver)
        fail(ComError(err::ProviderNotFound, adoErrorText(err::ProviderNotFound), kConnectionSource));
    args.timeout = m_connectionTimeout;
    guarded([&] {
        // A file has no server to wait for, so it opens directly on this thread.
        if (namesAFile(provider))
            driver->open(args);
        else
            driver = openWaitingForServer(std::move(driver), args);
        return 0;
    });
    driver->setTimeout(m_commandTimeout);
    m_driver = std::shared_ptr<Driver>(std::move(driver));
    // The driver's own name replaces the one asked for; the completed string and the path rule
    // below go by it.
    m_provider = m_driver->providerName();
    m_transactionLevel = 0;
    const QString initialCatalog = connectionValue(pairs, QStringLiteral("Initial Catalog"));
    // Choosing the database is part of opening: if it fails, the driver is closed and dropped
    // before the error is thrown, so State() reports closed and Open can be tried again.
    if (!initialCatalog.isEmpty()) {
        try {
            m_driver->setDatabaseName(initialCatalog);
        } catch (const ComError &e) {
            m_driver->close();
            m_driver.reset();
            fail(e);
        }
    }

    // What the provider made of the string: a full file name, the mode; the password only when asked to.
    std::vector<std::pair<QString, QString>> completed;
    completed.emplace_back(QStringLiteral("Provider"), m_provider);
    if (!args.userId.isEmpty())
        completed.emplace_back(QStringLiteral("User ID"), args.userId);
    // Only the word True, in any case, keeps the password; an absent key or another value does
    // not. A later Open with an empty string then needs the password passed again.
    const bool persist = connectionValue(pairs, QStringLiteral("Persist Security Info"))
                             .compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (persist && !args.password.isEmpty())
        completed.emplace_back(QStringLiteral("Password"), args.password);
    // File names become absolute, so the string still names the same file if the working directory
    // changes. ":memory:" is no path and stays as it is, as do server names.
    if (!args.dataSource.isEmpty())
        completed.emplace_back(QStringLiteral("Data Source"),
                               args.dataSource == QLatin1String(":memory:") || !namesAFile(m_provider)
                                   ? args.dataSource
                                   : QFileInfo(args.dataSource).absoluteFilePath());
    if (m_mode != adModeUnknown)
        completed.emplace_back(QStringLiteral("Mode"), modeText(m_mode));
    for (const auto &kv : persist ? args.options : withoutSecrets(args.options))
        completed.push_back(kv);
    m_completed = composeConnectionString(completed);
    // The password is not kept once it has served, in whatever word the provider took it.
    if (!persist)
        m_connectionString = composeConnectionString(withoutSecrets(pairs));
    // Comes last because the properties read the state, the driver and the string as they now
    // stand.
    rebuildProperties();
}

// Closing a closed connection is an error, but a failed rollback is not: the driver is closed and
// the count reset to 0 either way.
void Connection::Close()
{
    if (State() == adStateClosed)
        raiseConnectionError(err::ObjectClosed);
    try {
        if (m_driver->inTransaction())
            m_driver->rollbackTransaction();
    } catch (const ComError &) {
        // The engine discards an open transaction on close as well.
    }
    m_driver->close();
    // Gives up this connection's share only; a schema recordset that is still fetching holds one
    // of its own.
    m_driver.reset();
    m_transactionLevel = 0;
    rebuildProperties();
}

// An open connection answers with the driver's current database, which may differ from the one in
// the string; a closed one can only tell what the string asks for.
QString Connection::DefaultDatabase() const
{
    if (State() == adStateClosed)
        return connectionValue(parsed(), QStringLiteral("Initial Catalog"));
    return m_driver->databaseName();
}

void Connection::setDefaultDatabase(const QString &catalog)
{
    Driver &d = openDriver();
    guarded([&] {
        d.setDatabaseName(catalog);
        return 0;
    });
}

// Returns the driver's count of affected rows. The watcher is told before the statement runs, so
// it also hears of one that then fails.
int64_t Connection::run(const QString &sql, const std::vector<Variant> &params)
{
    Driver &d = openDriver();
    return guarded([&] {
        if (m_watcher)
            m_watcher(sql);
        d.noteStatementRun(sql);
        return d.runStatement(sql, params);
    });
}

int64_t Connection::runScript(const QStringList &statements)
{
    Driver &d = openDriver();
    return guarded([&] {
        // The callback's number counts from 1, so 1 stands for statements.at(0); 0 names no
        // statement and is not reported.
        return StatementRun::runAllOrNothing(d, statements, m_isolationLevel, [&](int n) {
            if (m_watcher && n > 0)
                m_watcher(statements.at(n - 1));
            return true;
        });
    });
}

// Runs a change that must hit exactly one row and undoes it otherwise. The return value is the
// verdict: 1 means kept, while 0 or, say, 2 means that nothing was kept and the caller has a
// conflict to report.
int64_t Connection::runOnOneRow(const QString &sql, const std::vector<Variant> &params,
                                const QString &countSql, const std::vector<Variant> &countParams)
{
    Driver &d = openDriver();
    // Three ways to undo: a transaction of its own when none is open, a savepoint inside the
    // caller's transaction, or none when the engine supports neither for the present state.
    const bool inTransaction = d.inTransaction();
    const bool own = !inTransaction && d.supports(FeatureTransactions);
    const bool savepoint = inTransaction && d.supports(FeatureSavepoints);
    const QString name = QStringLiteral("ado_one_row");
    // Reads the first column of the first row; no row counts as 0. A count that does not convert
    // to an integer directly goes through a double.
    const auto count = [&] {
        auto counted = d.prepare(countSql, countParams);
        int64_t rows = 0;
        if (counted->next() && !variantToInt64(counted->rawValue(0), rows))
            rows = int64_t(CDbl(counted->rawValue(0)));
        return rows;
    };
    return guarded([&] {
        // Nothing could be taken back here, so the rows are counted first and the change runs only
        // when there is exactly one.
        if (!own && !savepoint) {
            const int64_t rows = count();
            if (rows == 1)
                d.runStatement(sql, params);
            return rows;
        }
        if (own)
            d.beginTransaction(m_isolationLevel);
        else
            d.savepoint(name);
        int64_t affected = 0;
        try {
            affected = d.runStatement(sql, params);
            // An engine that counts only the rows it changed (MariaDB) reports none when it stored what
            // the row held already (a number rounded to the column's scale): the row is still there.
            // Elsewhere none is none: the row was left as it was, and the change is not taken as saved.
            if (affected == 0 && d.dialect().countsChangedRowsOnly)
                affected = count();
        } catch (...) {
            goPastAndClear("the engine may have ended the transaction itself; the change is gone either way",
                           [&] {
                               if (own && d.inTransaction())
                                   d.rollbackTransaction();
                               else if (!own)
                                   d.rollbackToSavepoint(name);
                           });
            // The caller gets the statement's own error, not one from the clean-up.
            throw;
        }
        // Only what was begun here is ended here: with a savepoint the change stays part of the
        // caller's transaction, which may still roll it back.
        if (affected == 1) {
            if (own)
                d.commitTransaction();
            else
                d.releaseSavepoint(name);
        } else if (own) {
            d.rollbackTransaction();
        } else {
            // Rolled back to, the savepoint is ended: releasing it as well would fail the caller's
            // transaction's save with the engine's "no such savepoint" in place of the conflict.
            d.rollbackToSavepoint(name);
        }
        return affected;
    });
}

// Several statements run as one script and return a closed recordset, as does a single one without
// rows; a query returns an open one. The recordset is never null, so callers tell the cases apart
// by its state.
std::shared_ptr<Recordset> Connection::Execute(const QString &commandText, Variant *recordsAffected,
                                               int options)
{
    Driver &d = openDriver();
    // Set before anything can fail, so the caller never reads an old count; it stays 0 when a
    // recordset is opened.
    if (recordsAffected)
        *recordsAffected = Variant(int32_t(0));
    // adOptionUnspecified is -1, which has every bit set and would pass each of the flag tests
    // below.
    const int opts = options == adOptionUnspecified ? 0 : options;
    QString text = commandText;
    // For a table option the text is a bare name: it is quoted by the engine's rules and made into
    // a SELECT. adCmdText wins when both are given.
    if ((opts & (adCmdTable | adCmdTableDirect)) && !(opts & adCmdText))
        text = QStringLiteral("SELECT * FROM ") + quoteIdentifier(d.dialect(), commandText);
    const QStringList statements = guarded([&] { return d.splitStatements(text); });
    auto rs = std::make_shared<Recordset>();
    if (statements.size() > 1) {
        const int64_t affected = runScript(statements);
        // The count leaves as a 32-bit number; a larger one is held at INT32_MAX instead of
        // wrapping to a negative.
        if (recordsAffected)
            *recordsAffected = Variant(int32_t(std::min<int64_t>(affected, INT32_MAX)));
        return rs;
    }
    if (statements.isEmpty())
        fail(ProviderError(err::ProviderSyntax, QStringLiteral("The command text holds no statement."),
                           m_provider, QStringLiteral("42000"), 0));
    // The recordset shares ownership of its connection, so the connection must itself be held by a
    // shared pointer; otherwise this throws.
    auto self = shared_from_this();
    // Prepared just to learn whether there are columns; the result is dropped at once, and the
    // statement is run by one of the paths below.
    const bool returnsRows = guarded([&] { return d.prepare(statements.first(), {})->columnCount() > 0; });
    // Some engines tell a call's columns only once it ran (a MariaDB procedure ending in a SELECT): a
    // call is opened as a recordset, which runs it once and stays closed when no rows came.
    const bool call = provider::isProcedureCall(statements.first());
    if ((opts & adExecuteNoRecords) || (!returnsRows && !call)) {
        const int64_t affected = run(statements.first(), {});
        if (recordsAffected)
            *recordsAffected = Variant(int32_t(std::min<int64_t>(affected, INT32_MAX)));
        return rs;
    }
    // This path does not go through run, so the watcher is told here.
    if (m_watcher)
        guarded([&] {
            m_watcher(statements.first());
            return 0;
        });
    rs->setCursorLocation(m_cursorLocation);
    // The text is SQL by now, whatever the caller's options said, so adCmdText is passed with only
    // the two asynchronous flags of the original options.
    rs->Open(Variant(statements.first()), self, adOpenForwardOnly, adLockReadOnly,
             adCmdText | (opts & (adAsyncFetch | adAsyncExecute)));
    return rs;
}

// The first level is a real transaction and deeper ones are savepoints named after their level: a
// second call sets "ado_level_2" and returns 2. The count rises only after the engine agreed, so a
// failure leaves it true.
int Connection::BeginTrans()
{
    Driver &d = openDriver();
    guarded([&] {
        if (m_transactionLevel == 0)
            d.beginTransaction(m_isolationLevel);
        else
            d.savepoint(QStringLiteral("ado_level_%1").arg(m_transactionLevel + 1));
        return 0;
    });
    return ++m_transactionLevel;
}

// Above level 1 this only releases the savepoint; the changes become permanent when level 1
// commits. At level 2 it releases "ado_level_2", the name BeginTrans gave it.
void Connection::CommitTrans()
{
    Driver &d = openDriver();
    if (m_transactionLevel == 0)
        fail(ComError(int(0x8004D00Eu), QStringLiteral("No transaction is active."), kConnectionSource));
    guarded([&] {
        if (m_transactionLevel == 1)
            d.commitTransaction();
        else
            d.releaseSavepoint(QStringLiteral("ado_level_%1").arg(m_transactionLevel));
        return 0;
    });
    --m_transactionLevel;
}

void Connection::RollbackTrans()
{
    Driver &d = openDriver();
    if (m_transactionLevel == 0)
        fail(ComError(int(0x8004D00Eu), QStringLiteral("No transaction is active."), kConnectionSource));
    guarded([&] {
        if (m_transactionLevel == 1) {
            // The engine may have ended the transaction by itself after an error; the level is
            // then counted down without asking for a second rollback.
            if (d.inTransaction())
                d.rollbackTransaction();
        } else {
            d.rollbackToSavepoint(QStringLiteral("ado_level_%1").arg(m_transactionLevel));
        }
        return 0;
    });
    --m_transactionLevel;
}

ado::Properties &Connection::Properties()
{
    return m_properties;
}

// The first part works on the string and serves closed connections as well; the rest needs an open
// driver to ask.
void Connection::rebuildProperties()
{
    // Replaced in place, never cleared, so that a Property a caller holds stays valid.
    const bool open = State() == adStateOpen;
    const int rw = adPropRead | adPropWrite;
    // The initialization properties read and write the connection string, so that a caller can set
    // "Data Source" on a closed connection and open it with an empty string.
    struct Init
    {
        const char *name;
        Variant fallback;
    };
    const Init init[] = {
        {"Data Source", Variant(QString())},
        {"User ID", Variant(QString())},
        {"Extended Properties", Variant(QString())},
        {"Initial Catalog", Variant(QString())},
        {"Persist Security Info", Variant(false)},
        {"Prompt", Variant(int32_t(4))}, // no prompt: the data layer never shows a dialog
        {"Connect Timeout", Variant(int32_t(m_connectionTimeout))},
    };
    for (const Init &i : init) {
        const QString name = QString::fromLatin1(i.name);
        // A copy for the getter to capture: the table is local and gone by the time the property
        // is read.
        const Variant fallback = i.fallback;
        Property &p = m_properties.add(name, fallback, rw);
        p.setGetter([this, name, fallback]() -> Variant {
            const auto pairs = parsed();
            for (const auto &kv : pairs)
                if (kv.first.compare(name, Qt::CaseInsensitive) == 0) {
                    // The fallback's type decides how the text is read: as it is, as True or not,
                    // or as a number. For Connect Timeout "30" gives 30, while a text that is no
                    // number is returned unchanged.
                    if (fallback.vt() == vbString)
                        return Variant(kv.second);
                    if (fallback.vt() == vbBoolean)
                        return Variant(kv.second.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
                    bool ok = false;
                    const int n = kv.second.toInt(&ok);
                    return ok ? Variant(int32_t(n)) : Variant(kv.second);
                }
            return fallback;
        });
        p.setSetter([this, name](const Variant &value) {
            if (State() != adStateClosed)
                raiseConnectionError(err::ObjectOpen);
            // The whole string is parsed and composed again around the one changed pair, so the
            // other keys survive and a value such as a;b gets its quotes.
            auto pairs = parsed();
            const QString text = value.vt() == vbBoolean ? boolText(value.boolValue()) : CStr(value);
            bool replaced = false;
            for (auto &kv : pairs)
                if (kv.first.compare(name, Qt::CaseInsensitive) == 0) {
                    kv.second = text;
                    replaced = true;
                }
            if (!replaced)
                pairs.emplace_back(name, text);
            m_connectionString = composeConnectionString(pairs);
        });
    }
    // Lives in m_mode and not in the string; setMode refuses the change while the connection is
    // open.
    Property &mode = m_properties.add(QStringLiteral("Mode"), int32_t(m_mode), rw);
    mode.setGetter([this] { return Variant(int32_t(m_mode)); });
    mode.setSetter([this](const Variant &value) { setMode(CLng(value)); });
    if (!open)
        return;
    // Stands when the provider reports no user name; one that it does report replaces it below.
    m_properties.add(QStringLiteral("User Name"), connectionValue(parsed(), QStringLiteral("User ID")));
    // What every provider tells, from its facts and its dialect; then what only its engine has.
    const ProviderFacts f = m_driver->providerFacts();
    const DialectFacts &d = m_driver->dialect();
    const std::pair<const char *, QString> texts[] = {
        {"Provider Friendly Name", f.friendlyName},
        {"Provider Version", f.providerVersion},
        {"DBMS Name", f.dbmsName},
        {"DBMS Version", f.dbmsVersion},
        {"Data Source Name", f.dataSourceName},
        {"User Name", f.userName},
        {"Driver Name", f.driverName},
        {"Driver Version", f.driverVersion},
        {"Current Catalog", m_driver->databaseName()},
        {"Catalog Term", f.catalogTerm},
        {"Schema Term", f.schemaTerm},
        {"Procedure Term", f.procedureTerm},
        {"Table Term", f.tableTerm},
    };
    // A fact the provider leaves empty gets no property, so callers should not count on each of
    // these being there.
    for (const auto &[name, value] : texts)
        if (!value.isEmpty())
            m_properties.add(QString::fromLatin1(name), value);
    // DBPROPVAL_SU_DML_STATEMENTS | TABLE_DEFINITION | INDEX_DEFINITION | PRIVILEGE_DEFINITION
    m_properties.add(QStringLiteral("Schema Usage"), int32_t(d.hasSchemas ? 15 : 0));
    if (d.maxIdentifierLength > 0)
        m_properties.add(QStringLiteral("Maximum Table Name Length"), int32_t(d.maxIdentifierLength));
    m_properties.add(QStringLiteral("Read-Only Data Source"), f.readOnly);
    for (const DriverProperty &p : f.more)
        m_properties.add(p.name, p.value);
}

// Returns catalog information as a recordset. Table lists are still being read when this returns;
// the other schemas are read completely and filtered here.
std::shared_ptr<Recordset> Connection::OpenSchema(int schema, const Variant &restrictions,
                                                  const Variant &schemaId)
{
    Q_UNUSED(schemaId);
    Driver &d = openDriver();
    const SchemaDefinition *def = schemaDefinition(schema);
    if (!def)
        fail(ComError(err::FeatureNotAvailable,
                      QStringLiteral("Object or provider is not capable of performing requested operation."),
                      kConnectionSource));
    std::vector<Variant> values;
    // Restrictions go by position: values[2] is compared with the column def->restrictions[2]. A
    // single value that is no array stands for the first one, and a missing, empty or null
    // argument restricts nothing.
    if (restrictions.isArray()) {
        const SafeArray &a = restrictions.arrayValue();
        for (int64_t i = 0; i < a.count(); ++i)
            values.push_back(a.atFlat(i));
    } else if (!restrictions.isMissing() && !restrictions.isEmpty() && !restrictions.isNull()) {
        values.push_back(restrictions);
    }
    // Fewer values than the schema has restrictions are fine; a surplus one would have no column
    // to be compared with.
    if (values.size() > def->restrictions.size())
        fail(ComError(err::InvalidArgument, adoErrorText(err::InvalidArgument), kConnectionSource));
    // The engine's "no such rowset" is the data layer's 3251, with the provider's error kept.
    auto failSchema = [&](const ComError &e) {
        if (e.number() == err::ProviderSchemaNotSupported) {
            m_errors.Clear();
            m_errors.add(e);
            throw ComError(
                err::FeatureNotAvailable,
                QStringLiteral("Object or provider is not capable of performing requested operation."),
                kConnectionSource);
        }
        // Both ways out throw, so the code after a catch that calls this runs only when the rows
        // were read.
        fail(e);
    };
    const bool caseSensitive = d.dialect().namesCaseSensitive;
    if (schema == adSchemaTables) {
        // A catalog of tens of thousands of tables: the rows are read as the recordset is, so its first
        // rows are there before the engine has listed the last.
        std::unique_ptr<DriverResult> rows;
        RowStore first(int(def->columns.size()));
        try {
            rows = tableRows(d, values);
            // One row is read ahead inside the try, so an error that the engine raises on starting
            // the list is still translated by failSchema.
            if (rows->next()) {
                RowStore::Writer w = first.append();
                rows->storeRow(w, first.columns());
            } else {
                // With no first row there is nothing left to fetch, and the recordset gets a null
                // reader along with an empty store.
                rows.reset();
            }
        } catch (const ComError &e) {
            failSchema(e);
        }
        auto rs = std::make_shared<Recordset>();
        rs->openRows(schemaColumnInfos(*def), std::move(first), shared_from_this());
        // The list still being read needs its driver even when the connection closes meanwhile.
        rs->m_data->driverRef = sharedDriver();
        rs->m_data->fetch = std::move(rows);
        return rs;
    }
    SchemaRows rows;
    try {
        rows = schemaRows(d, SchemaEnum(schema), values);
    } catch (const ComError &e) {
        failSchema(e);
    }
    // Restrictions apply again here, so every provider honours them the same way.
    auto matches = [&](const RowStore &store, uint32_t row) {
        for (size_t i = 0; i < values.size(); ++i)
            if (!restrictionMatches(values[i], store.value(row, def->restrictions[i]), caseSensitive))
                return false;
        return true;
    };
    RowStore &all = rows.rows();
    // Looks for the first row that does not match. When there is none, the usual case without
    // restrictions, the store is moved as a whole and no row is copied.
    uint32_t first = 0;
    while (first < all.size() && matches(all, first))
        ++first;
    RowStore kept;
    if (first == all.size()) {
        kept = std::move(all);
    } else {
        kept.reset(all.columns());
        // Rows before first are known to match and first itself is known not to, so neither is
        // tested again. With matches yes, yes, no, yes, first is 2 and rows 0, 1 and 3 are kept.
        for (uint32_t i = 0; i < all.size(); ++i)
            if (i < first || (i > first && matches(all, i)))
                kept.append(all.row(i));
    }
    std::vector<ColumnInfo> columns = schemaColumnInfos(*def);
    auto rs = std::make_shared<Recordset>();
    rs->openRows(std::move(columns), std::move(kept), shared_from_this());
    return rs;
}

} // namespace ado
