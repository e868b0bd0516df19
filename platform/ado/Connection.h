#pragma once
// A session with one database through the provider its connection string names.
//
//   auto cnn = std::make_shared<ado::Connection>();
//   cnn->Open("Provider=SQLite;Data Source=/path/file.db");
//   auto rs = std::make_shared<ado::Recordset>();
//   rs->Open(Variant("SELECT * FROM t"), cnn, ado::adOpenKeyset, ado::adLockOptimistic);

#include "AdoEnums.h"
#include "ComError.h"
#include "Errors.h"
#include "Property.h"
#include "Variant.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace ado {

class Driver;
struct OpenArguments;
class Recordset;

class Connection : public QObject, public std::enable_shared_from_this<Connection>
{
    Q_OBJECT
    friend class StatementRun;
    // Read by name, for hosts that bind late and for the object viewer.
    Q_CLASSINFO("DefaultProperty", "ConnectionString")
    Q_PROPERTY(QString ConnectionString READ ConnectionString)
    Q_PROPERTY(QString Provider READ Provider)
    Q_PROPERTY(int State READ State)
    Q_PROPERTY(int Mode READ Mode)
    Q_PROPERTY(int CursorLocation READ CursorLocation)
    Q_PROPERTY(QString DefaultDatabase READ DefaultDatabase)
    Q_PROPERTY(int IsolationLevel READ IsolationLevel)
    Q_PROPERTY(int CommandTimeout READ CommandTimeout)
    Q_PROPERTY(int ConnectionTimeout READ ConnectionTimeout)
    Q_PROPERTY(int Attributes READ Attributes)
    Q_PROPERTY(QString Version READ Version)
public:
    Connection();
    ~Connection() override;

    QString Provider() const { return m_provider; }
    void setProvider(const QString &provider); // 3705 while open
    // While open: the string the provider completed (absolute file, mode; no password unless
    // "Persist Security Info=True"). Closed: as set.
    QString ConnectionString() const;
    void setConnectionString(const QString &text); // 3705 while open

    // An empty connection string opens with the one set before.
    void Open(const QString &connectionString = {}, const QString &userId = {}, const QString &password = {},
              int options = adOptionUnspecified);
    void Close();
    int State() const;
    // Stops an Open that waits for its server (from the window that shows the wait): the Open raises 3712
    // and the connection stays closed.
    void Cancel();

    int Mode() const { return m_mode; }
    void setMode(int mode);
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location);
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString &catalog);
    int IsolationLevel() const { return m_isolationLevel; }
    void setIsolationLevel(int level);
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    int Attributes() const { return m_attributes; }
    void setAttributes(int attributes) { m_attributes = attributes; }
    QString Version() const { return QStringLiteral("2.8"); }

    // Runs a statement; a statement that returns rows gives an open forward-only recordset, any other a
    // closed one. A text of several statements runs all or nothing.
    std::shared_ptr<Recordset> Execute(const QString &commandText, Variant *recordsAffected = nullptr,
                                       int options = adOptionUnspecified);

    // Returns the new nesting level.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    ado::Errors &Errors() { return m_errors; }
    ado::Properties &Properties();

    // A static recordset with the OLE DB columns of the schema; restrictions is an array (or missing) of
    // values in the schema's restriction order, Empty for no restriction.
    std::shared_ptr<Recordset> OpenSchema(int schema, const Variant &restrictions = Variant::missing(),
                                          const Variant &schemaId = Variant::missing());

    // For the data layer's own objects.
    Driver *driver() const { return m_driver.get(); }
    // Keeps the driver alive for recordsets that outlive the connection's Close.
    std::shared_ptr<Driver> sharedDriver() const { return m_driver; }
    Driver &openDriver() const; // raises 3704 when closed
    // Records a failure in Errors and passes it on.
    [[noreturn]] void fail(const ComError &error);
    template<typename F> auto guarded(F &&f) -> decltype(f())
    {
        try {
            return f();
        } catch (const ComError &e) {
            // Passed on as it was thrown: an engine's failure keeps its SQL state for the caller.
            m_errors.Clear();
            m_errors.add(e);
            throw;
        }
    }
    // Runs a statement to its end; returns rows affected.
    int64_t run(const QString &sql, const std::vector<Variant> &params);
    // Runs statements to their end, all or nothing: when one fails, what the others did is undone and the
    // failure passes on. Returns the rows they affected.
    int64_t runScript(const QStringList &statements);
    // Called with each statement before it runs (Execute, run, runScript), on the thread that runs it: a
    // watcher that raises keeps that statement and the ones after it from running. None: nothing is
    // called.
    void setStatementWatcher(std::function<void(const QString &)> watcher) { m_watcher = std::move(watcher); }
    // A second connection to the same database, its current catalog and timeouts those of this one, for
    // work on another thread while this connection stays free; nullptr where the engine gives none
    // (FeatureAnotherConnection, Driver::openAnotherForChanges). Raises what the engine raises on opening.
    std::shared_ptr<Connection> openAnother() const;
    // Statements of this connection run aside now (StatementRun): its driver is held by their thread.
    bool runsAside() const { return m_runsAside; }
    // Runs a change meant for one row (a record's update or delete) and returns the rows it changed: a
    // change that reached no row or more than one is undone before it returns, so no other row keeps it.
    // It runs in a transaction of its own, or in a savepoint of the caller's; an engine with neither is
    // asked first how many rows the change would reach (`countSql`, `countParams`) and runs it only for
    // exactly one.
    int64_t runOnOneRow(const QString &sql, const std::vector<Variant> &params, const QString &countSql,
                        const std::vector<Variant> &countParams);
    // How long Open waits for a server before it lets the person's keys and clicks in (openWaits).
    static inline int openQuietMilliseconds = 700;

signals:
    // An Open of a server on the window thread has waited openQuietMilliseconds: the window thread's
    // events run meanwhile, the person's input among them only once something is connected here (a
    // window that shows the wait and offers Cancel); without, only painting and timers run.
    void openWaits();

private:
    void rebuildProperties();
    // The driver opened on another thread while this one's events run, where they can.
    std::unique_ptr<Driver> openWaitingForServer(std::unique_ptr<Driver> driver, const OpenArguments &args);
    std::vector<std::pair<QString, QString>> parsed() const;

    QString m_provider;
    QString m_connectionString;
    QString m_completed;
    std::shared_ptr<Driver> m_driver;
    int m_mode = adModeUnknown;
    int m_cursorLocation = adUseServer;
    int m_isolationLevel = adXactReadCommitted;
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    int m_attributes = 0;
    int m_transactionLevel = 0;
    std::function<void(const QString &)> m_watcher;
    bool m_runsAside = false;
    bool m_openCancelled = false;
    bool m_opening = false;
    ado::Errors m_errors;
    ado::Properties m_properties;
};

// Splits "key=value;key2=\"quoted; value\"" into its pairs, keys trimmed, in order.
std::vector<std::pair<QString, QString>> parseConnectionString(const QString &text);
// The value of a key (any case) in parsed pairs; empty when missing.
QString connectionValue(const std::vector<std::pair<QString, QString>> &pairs, const QString &key);
// The "key=value" parts of an ODBC attribute string ("DRIVER={x};PWD={a;b}}c}"): ";" ends a part except
// inside a value in braces, where "}}" stands for "}". Parts are returned as written, blank ones dropped.
QStringList splitOdbcAttributes(const QString &text);
// Writes pairs back, quoting values that hold ";" or quotes or begin or end with blanks.
QString composeConnectionString(const std::vector<std::pair<QString, QString>> &pairs);
// The connection string without a password in any provider's words, also none inside the ODBC attribute
// string of "Extended Properties" (braced values included): what may be written to a file or shown.
// A string that holds none comes back as it was.
QString withoutPasswords(const QString &connectionString);
// True when the string gives a password that is not empty, at any of those places.
bool carriesPassword(const QString &connectionString);

} // namespace ado
