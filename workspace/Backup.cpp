#include "Backup.h"

#include "CConnection.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Dialect.h"
#include "Global.h"
#include "Presenter.h"
#include "Property.h"
#include "TreeNodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

QString propertyText(ado::Connection &c, const QString &name)
{
    try {
        const Variant v = c.Properties().Item(name).Value();
        return v.isEmpty() || v.isNull() ? QString() : CStr(v);
    } catch (const ComError &e) {
        noteGonePast("a provider without the property gives no text: the caller takes its other way", e);
        return {};
    }
}

namespace Backup {

namespace {

// The file name split where the number goes: before its first ".", or at its end when it has none.
std::pair<QString, QString> nameParts(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.indexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot);
    return {stem, rest};
}

// Closes a SQLite handle when it goes out of scope.
struct Db
{
    sqlite3 *db = nullptr;
    ~Db()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const
    {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
};

bool open(Db &d, const QString &file, int flags, int busyMilliseconds, QString &error)
{
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &d.db, flags, nullptr) != SQLITE_OK) {
        error = QStringLiteral("Cannot open \"%1\": %2").arg(file, d.error());
        return false;
    }
    sqlite3_busy_timeout(d.db, busyMilliseconds);
    return true;
}

bool exec(Db &d, const char *sql, QString &error)
{
    if (sqlite3_exec(d.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    error = d.error();
    return false;
}

// Copies every page of `from` into `to` in one write transaction of `to`.
bool copyPages(Db &from, Db &to, QString &error)
{
    sqlite3_backup *b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) {
        error = to.error();
        return false;
    }
    const int step = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (step == SQLITE_DONE)
        return true;
    error = sqlite3_errcode(to.db) != SQLITE_OK ? to.error() : QString::fromUtf8(sqlite3_errstr(step));
    return false;
}

void removeDatabaseFile(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

bool markReadOnly(const QString &file)
{
    QFile f(file);
    return f.setPermissions(f.permissions() & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser |
                                                QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

} // namespace

QString BackupName(const QString &path, int number)
{
    const auto [stem, rest] = nameParts(path);
    return QFileInfo(path).dir().filePath(stem + u';' + QString::number(number) + rest);
}

int BackupNumberOf(const QString &fileName)
{
    const qsizetype semicolon = fileName.lastIndexOf(u';');
    if (semicolon < 0)
        return 0;
    int n = 0;
    for (qsizetype i = semicolon + 1; i < fileName.size() && fileName.at(i).isDigit() && n < 100000000; ++i)
        n = n * 10 + fileName.at(i).digitValue();
    return n;
}

int NextBackupNumber(const QString &path)
{
    const auto [stem, rest] = nameParts(path);
    const QString prefix = stem + u';';
    int highest = 0;
    // Compared by hand rather than as a wildcard pattern, so brackets in a name are only characters.
    const QStringList names = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.startsWith(prefix) && name.endsWith(rest) && name.size() >= prefix.size() + rest.size())
            highest = std::max(highest, BackupNumberOf(name.left(name.size() - rest.size())));
    return highest + 1;
}

Outcome CompactSqlite(const QString &file, int busyMilliseconds)
{
    Outcome out;
    Db live;
    if (!open(live, file, SQLITE_OPEN_READWRITE, busyMilliseconds, out.error))
        return out;

    // The copy is made page by page from a reading connection, so it holds what the write-ahead log
    // holds as well; it is then made a file that stands alone.
    const QString backup = BackupName(file, NextBackupNumber(file));
    {
        Db copy;
        if (!open(copy, backup, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                  busyMilliseconds, out.error)) {
            out.error = QStringLiteral("The backup \"%1\" cannot be written: %2").arg(backup, copy.error());
            removeDatabaseFile(backup);
            return out;
        }
        if (!copyPages(live, copy, out.error) || !exec(copy, "PRAGMA journal_mode=DELETE", out.error)) {
            out.error = QStringLiteral("The backup \"%1\" cannot be written: %2").arg(backup, out.error);
            sqlite3_close_v2(copy.db);
            copy.db = nullptr;
            removeDatabaseFile(backup);
            return out;
        }
    }
    if (!markReadOnly(backup)) {
        removeDatabaseFile(backup);
        out.error = QStringLiteral("The backup \"%1\" cannot be marked read-only.").arg(backup);
        return out;
    }
    out.backup = backup;

    // Compacted into a file of its own first: until the last step the database is only read.
    QTemporaryFile compacted(QFileInfo(file).dir().filePath(QStringLiteral(".compact-XXXXXX")));
    if (!compacted.open()) {
        out.error = QStringLiteral("No temporary file can be made beside the database: %1")
                        .arg(compacted.errorString());
        return out;
    }
    compacted.close();
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray name = QFile::encodeName(compacted.fileName());
        int rc = sqlite3_prepare_v2(live.db, "VACUUM INTO ?1", -1, &st, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            out.error = QStringLiteral("The database was not compacted: %1").arg(live.error());
            return out;
        }
    }
    // Written back into the live database in one transaction of its own: the connections on it (the
    // program's among them) stay open and see the compacted pages; a failure leaves every page as it was.
    {
        Db source;
        if (!open(source, compacted.fileName(), SQLITE_OPEN_READONLY, busyMilliseconds, out.error) ||
            !copyPages(source, live, out.error)) {
            out.error = QStringLiteral("The database was not compacted: %1").arg(out.error);
            return out;
        }
    }
    // A database in write-ahead mode gives its log back to the file now; one that cannot (another
    // reader) does so when its last connection ends. Either way the contents are the compacted ones.
    sqlite3_exec(live.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    out.ok = out.compacted = true;
    return out;
}

Outcome CopyAccessFile(const QString &file)
{
    Outcome out;
    const QString backup = BackupName(file, NextBackupNumber(file));
    if (!QFile::copy(file, backup)) {
        QFile f(file);
        out.error = QStringLiteral("The backup \"%1\" cannot be written.").arg(backup);
        return out;
    }
    if (!markReadOnly(backup)) {
        QFile::remove(backup);
        out.error = QStringLiteral("The backup \"%1\" cannot be marked read-only.").arg(backup);
        return out;
    }
    out.backup = backup;
    out.ok = true;
    return out;
}

void BackupCompact(TreeNode *selected)
{
    const int n = selected ? Global::connectionNumber(selected->Key()) : 0;
    std::shared_ptr<ado::Connection> connection;
    goPastAndClear("a node of no connection is no target: the command acts on an open connection only",
                   [&] { connection = Global::Connections().at(n); });
    if (!connection || connection->State() != ado::adStateOpen)
        return;
    const QString old = propertyText(*connection, QStringLiteral("Data Source"));
    const bool sqlite = Dialect::of(*connection).makesDatabaseFiles();
    // The backup's rule names Access files beside the database files the program makes: they are copied.
    const bool access = !sqlite && CConnection(Global::ConnectionNode(n)).IsAccess();
    Err().Clear();
    if (old.isEmpty() || (!sqlite && !access) || !QFileInfo(old).isFile()) {
        MsgBox(QStringLiteral("Only SQLite and Access database files can be backed up and compacted."),
               vbExclamation);
        return;
    }
    // An Access file is only read here: the question says what will be done to it, a copy and no more.
    const QString question =
        sqlite ? QStringLiteral("The database \"%1\" will be backed up and compacted.").arg(old)
               : QStringLiteral("The database \"%1\" will be backed up to a read-only copy beside it. Access "
                                "files are only read here, so it will not be compacted.")
                     .arg(old);
    if (MsgBox(question, vbInformation | vbOKCancel) != vbOK)
        return;

    Outcome outcome;
    {
        Global::WaitCursor wait;
        Global::setStatusText(
            (sqlite ? QStringLiteral("Compacting \"%1\"...") : QStringLiteral("Copying \"%1\"...")).arg(old));
        outcome = sqlite ? CompactSqlite(old) : CopyAccessFile(old);
        Global::setStatusText(QString());
    }
    if (!outcome.ok) {
        MsgBox(outcome.backup.isEmpty()
                   ? outcome.error + QStringLiteral("\nThe database is unchanged.")
                   : outcome.error +
                         QStringLiteral("\nThe database is unchanged; the backup \"%1\" was kept.")
                             .arg(outcome.backup),
               vbCritical);
    } else if (outcome.compacted) {
        MsgBox(
            QStringLiteral("The database has been compacted. The old file was backed up to \"%1\" and marked "
                           "as read-only.")
                .arg(outcome.backup),
            vbInformation);
    } else {
        MsgBox(QStringLiteral("The database was backed up to \"%1\" and the copy marked as read-only.")
                   .arg(outcome.backup),
               vbInformation);
    }
}

} // namespace Backup
