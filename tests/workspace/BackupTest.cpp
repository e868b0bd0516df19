// File > Backup/Compact on real files: SQLite databases (plain and in write-ahead mode, with the program's
// connection and a recordset open on them, and with another connection that keeps the compaction from
// finishing) and an Access file, which is copied but not compacted. Also Forward on an Access file.

#include "Backup.h"
#include "CConnection.h"
#include "Conversions.h"
#include "MainWindowFixture.h"
#include "Presenter.h"
#include "Property.h"
#include "Recordset.h"
#include "Registry.h"
#include "basForward.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

using namespace Global;

namespace {

// The sample Access file; SONDREL_TESTDATA_DIR in the environment points elsewhere than the source tree's.
QString nwindMdb()
{
    // An unset variable and an empty one both read as an empty array, so either of them falls back
    // to the path compiled in through the macro of the same name.
    const QByteArray dir = qgetenv("SONDREL_TESTDATA_DIR");
    return (dir.isEmpty() ? QStringLiteral(SONDREL_TESTDATA_DIR) : QString::fromLocal8Bit(dir)) +
           QStringLiteral("/nwind.mdb");
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, which differs from a digest of 32 bytes.
    // A database that vanished between two calls therefore fails a comparison with its earlier
    // hash.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool writable(const QString &path)
{
    // The mode bits: the user's own right would always read as writable for root.
    return QFileInfo(path).permissions() &
           (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

// Rows of a table through a connection of its own, read-only: what another program would find in the file.
QStringList rowsOf(const QString &file, const QString &table)
{
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it is closed on this path
        // too. The text returned instead of rows makes a comparison with the expected rows fail
        // with a readable cause.
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    // The statement stays null when it cannot be prepared, for example when the table is missing.
    // The loop below is then skipped, finalizing null does nothing, and the list holds the
    // engine's message in place of rows.
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT id, name FROM %1 ORDER BY id").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        out << QString::fromUtf8(sqlite3_errmsg(db));
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out << QStringLiteral("%1 %2")
                   .arg(sqlite3_column_int64(st, 0))
                   .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

class BackupTest : public MainWindowFixture
{
protected:
    // A database with rows kept and many rows deleted, so compaction has room to win.
    QString padded(const QString &name, bool wal, sqlite3 **keepOpen = nullptr)
    {
        const QString path = m_dir->filePath(name);
        // The name may carry a folder, as "wal/shop.db" does. SQLite creates a missing file but
        // not a missing folder, so the folder has to be there before the database is opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // A statement that fails is recorded with its text and the engine's message, and the
        // set-up goes on. The handle is captured by reference and is valid until the end of the
        // function.
        auto run = [&](const QString &sql) {
            EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << qPrintable(sql) << ": " << sqlite3_errmsg(db);
        };
        if (wal) {
            run(QStringLiteral("PRAGMA journal_mode=WAL"));
            // The rows stay in the log: the copy must find them there.
            run(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        }
        run(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
        // One transaction around the 2000 inserts saves a commit for each row. The rows carry 200
        // characters each, about 400,000 bytes of text, and the delete below leaves three of them,
        // so nearly all pages of the database end up free but still take up room.
        run(QStringLiteral("BEGIN"));
        for (int i = 1; i <= 2000; ++i)
            run(QStringLiteral("INSERT INTO t VALUES (%1, '%2')").arg(i).arg(QString(200, QLatin1Char('x'))));
        run(QStringLiteral("COMMIT"));
        run(QStringLiteral("DELETE FROM t WHERE id > 3"));
        run(QStringLiteral("UPDATE t SET name = 'row ' || id"));
        // With keepOpen the caller takes over the handle and has to close it. In write-ahead mode
        // this matters: closing the last connection would move the log into the database and
        // delete the log file, and the test could no longer see rows waiting there.
        if (keepOpen)
            *keepOpen = db;
        else
            sqlite3_close(db);
        return path;
    }
    // The main window with the file opened and its connection selected, as the user leaves it.
    TreeNode *openSelected(const QString &file)
    {
        start(QString());
        m_main->OpenJet(file, 0, false);
        // Anything but exactly one open connection gives null, which the callers assert on before
        // they use the menu. The connection's node is then both selected and clicked, since the
        // click handler is called here directly.
        if (Connections().ubound() != 1)
            return nullptr;
        TreeNode *conn = ConnectionNode(1);
        tv()->setSelectedItem(conn);
        m_main->treeForm()->tv1_NodeClick(conn);
        return conn;
    }
    // What rowsOf gives for a database made by padded: ids 1 to 3 survive the delete, and the
    // update replaces their long names with "row " and the id.
    QStringList threeRows() const
    {
        return {QStringLiteral("1 row 1"), QStringLiteral("2 row 2"), QStringLiteral("3 row 3")};
    }
};

TEST_F(BackupTest, BackupNamesTakeTheNumberBeforeTheFirstPointOfTheFileName)
{
    // The number goes before the first point of the file name, not before the last one:
    // "shop.backup.sqlite" with 8 becomes "shop;8.backup.sqlite". A name without a point gets it
    // at the end.
    struct Case
    {
        const char *path;
        int number;
        const char *expected;
    } cases[] = {
        {"/data/shop.mdb", 1, "/data/shop;1.mdb"},
        {"/data/shop.backup.sqlite", 8, "/data/shop;8.backup.sqlite"},
        {"/my.folder/v2.0/shop.db", 2, "/my.folder/v2.0/shop;2.db"}, // never into a folder name
        {"/data/plain", 3, "/data/plain;3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Backup::BackupName(QString::fromUtf8(c.path), c.number), QString::fromUtf8(c.expected))
            << c.path;

    // The digits right after the semicolon count and reading stops at the first other character,
    // so "7b" gives 7. No semicolon, or no digit after it, gives 0.
    struct Number
    {
        const char *name;
        int number;
    } numbers[] = {
        {"shop;3.mdb", 3}, {"shop;12", 12}, {"shop;x.mdb", 0}, {"shop;7b.mdb", 7}, {"shop.mdb", 0}};
    for (const Number &n : numbers)
        EXPECT_EQ(Backup::BackupNumberOf(QString::fromUtf8(n.name)), n.number) << n.name;

    // The brackets would be a character class if the name were used as a wildcard pattern, so this
    // name shows that it is matched literally.
    const QString db = m_dir->filePath(QStringLiteral("[a].db"));
    EXPECT_EQ(Backup::NextBackupNumber(db), 1);
    for (const char *other : {"[a];1.db", "[a];7.db", "[a];x.db", "[a];9.txt", "b;20.db", "[a].db"})
        QFile(m_dir->filePath(QString::fromUtf8(other))).open(QIODevice::WriteOnly);
    // The highest number among the backups of this very file is 7, so the next is 8; the gap
    // between 1 and 7 is not filled. "[a];9.txt" has another extension and "b;20.db" another base
    // name, so neither 9 nor 20 counts.
    EXPECT_EQ(Backup::NextBackupNumber(db), 8);
}

TEST_F(BackupTest, SqliteDatabasesAreCopiedWholeAndCompactedInPlace)
{
    for (bool wal : {false, true}) {
        SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
        sqlite3 *writer = nullptr;
        const QString db = padded(wal ? QStringLiteral("wal/shop.db") : QStringLiteral("plain/shop.db"), wal,
                                  wal ? &writer : nullptr);
        // Guards the premise of this round: if the log were empty, a copy of the database file
        // alone would already hold the rows and the check of the backup would prove nothing.
        if (wal) {
            ASSERT_GT(QFileInfo(db + QStringLiteral("-wal")).size(), 0) << "the rows should wait in the log";
        }
        // Database and log are counted together, because in write-ahead mode the bulk may sit in
        // either. In the other round there is no log file and its size reads as 0.
        const qint64 before = QFileInfo(db).size() + QFileInfo(db + QStringLiteral("-wal")).size();

        const Backup::Outcome out = Backup::CompactSqlite(db);
        ASSERT_TRUE(out.ok) << qPrintable(out.error);
        EXPECT_TRUE(out.compacted);
        EXPECT_EQ(out.backup, QFileInfo(db).dir().filePath(QStringLiteral("shop;1.db")));
        EXPECT_FALSE(writable(out.backup));
        // The backup has to be complete in its one file. A log beside it would mean that part of
        // the rows could be lost when the backup is moved alone.
        EXPECT_FALSE(QFileInfo::exists(out.backup + QStringLiteral("-wal")));
        EXPECT_EQ(rowsOf(out.backup, QStringLiteral("t")), threeRows())
            << "the backup holds what the log held";
        EXPECT_EQ(rowsOf(db, QStringLiteral("t")), threeRows());
        // Three short rows are left of 2000 long ones, so a quarter of the former size is a
        // generous limit. The log is counted again, so that pages merely moved into it do not pass
        // as saved room.
        EXPECT_LT(QFileInfo(db).size() + QFileInfo(db + QStringLiteral("-wal")).size(), before / 4);
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(QFileInfo(db).path())
                      .entryList(QDir::Files | QDir::Hidden)
                      .filter(QStringLiteral("compact")),
                  QStringList());
        if (writer) {
            // The connection that wrote the log goes on working on the compacted file.
            EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (4, 'row 4')", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(writer);
            EXPECT_EQ(rowsOf(db, QStringLiteral("t")), threeRows() << QStringLiteral("4 row 4"));
        }

        // The first backup is still there, so a second run takes the next number and does not
        // write over it.
        const Backup::Outcome second = Backup::CompactSqlite(db);
        ASSERT_TRUE(second.ok) << qPrintable(second.error);
        EXPECT_EQ(second.backup, QFileInfo(db).dir().filePath(QStringLiteral("shop;2.db")));
    }
}

TEST_F(BackupTest, ACompactionThatCannotFinishLeavesTheDatabaseAsItWas)
{
    const QString db = padded(QStringLiteral("busy.db"), false);
    const QByteArray original = fileHash(db);
    // Another program reads the database and does not let go: the compacted pages cannot be written back.
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &reader), SQLITE_OK);
    // A plain BEGIN takes no lock; the SELECT after it takes a shared one, which stays until the
    // COMMIT below. In rollback journal mode a writer cannot change the database file while
    // another connection holds such a lock.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);

    const Backup::Outcome out = Backup::CompactSqlite(db, 200);
    // The reader lets go before the checks, so that they look at the file in its final state with
    // no lock left on it.
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.compacted);
    EXPECT_TRUE(out.error.contains(QLatin1String("not compacted"))) << qPrintable(out.error);
    EXPECT_EQ(fileHash(db), original);
    EXPECT_EQ(rowsOf(db, QStringLiteral("t")), threeRows());
    // The outcome names the backup even though the compaction failed, since the copy was finished
    // before that step. The next test covers the other failure, where no copy exists and the name
    // is empty.
    EXPECT_EQ(rowsOf(out.backup, QStringLiteral("t")), threeRows()) << "the copy made before is whole";
    EXPECT_EQ(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("compact")),
              QStringList());
}

TEST_F(BackupTest, ABackupThatCannotBeWrittenIsReportedAndNothingChanges)
{
    // Each way of blocking is a function that gets the database's folder after the database has
    // been made in it. Its result tells whether the block works for the user running the test.
    struct Case
    {
        const char *what;
        std::function<bool(const QString &folder)> block; // false when it cannot block this user
    } cases[] = {
        {"read-only folder",
         [](const QString &folder) {
             // Without the write right on a folder no file can be created in it, although the
             // files already there can still be read. Root is not bound by this, so a probe file
             // tells whether the block took effect.
             QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             QFile probe(folder + QStringLiteral("/probe"));
             const bool blocked = !probe.open(QIODevice::WriteOnly);
             probe.remove();
             return blocked;
         }},
        {"a folder where the backup goes",
         [](const QString &folder) { return QDir(folder).mkdir(QStringLiteral("shop;1.db")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString db = padded(QStringLiteral("%1/shop.db").arg(QString::fromUtf8(c.what)), false);
        const QByteArray original = fileHash(db);
        const QString folder = QFileInfo(db).path();
        if (!c.block(folder)) {
            // The folder gets its write right back on this path as well, so that the temporary
            // folder can be cleaned up.
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            continue; // this user writes into read-only folders (root)
        }
        // The listing is taken after the block is in place, so it contains the blocking folder
        // where there is one. Comparing it with the later listing shows any partial copy or
        // temporary file left behind.
        const QStringList blocked =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const Backup::Outcome out = Backup::CompactSqlite(db);
        const QStringList after =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The rights come back before the expectations, so that the checks open the database under
        // ordinary conditions.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.backup.isEmpty());
        EXPECT_TRUE(out.error.contains(QLatin1String("shop;1.db"))) << qPrintable(out.error);
        EXPECT_EQ(after, blocked);
        EXPECT_EQ(fileHash(db), original);
        EXPECT_EQ(rowsOf(db, QStringLiteral("t")), threeRows());
    }
}

TEST_F(BackupTest, TheMenuCommandCompactsTheSelectedSqliteConnectionWhoseRecordsetsReadOn)
{
    const QString db = padded(QStringLiteral("menu.db"), true);
    TreeNode *conn = openSelected(db);
    ASSERT_NE(conn, nullptr);
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuFBackup"))->Enabled());
    EXPECT_FALSE(m_main->menu(QStringLiteral("mnuFForward"))->Enabled());

    // The recordset is opened before the command and stands on its first row while the file is
    // compacted. Reading it to the end afterwards must give all three rows, on the connection that
    // stayed open.
    auto rs = std::make_shared<ado::Recordset>();
    rs->Open(Variant(QStringLiteral("SELECT id, name FROM t ORDER BY id")), Connections().at(1),
             ado::adOpenKeyset, ado::adLockOptimistic);
    ASSERT_FALSE(rs->EOF_());
    ScopedScriptedPresenter script;
    // One answer is for the question and one for the closing report. Had the command failed, the
    // second prompt would have a different text.
    script->answer(vbOK).answer(vbOK);
    m_main->mnuFBackup_Click();
    ASSERT_EQ(script->asked().size(), 2u);
    EXPECT_EQ(script->asked()[0].prompt,
              QStringLiteral("The database \"%1\" will be backed up and compacted.").arg(db));
    EXPECT_EQ(
        script->asked()[1].prompt,
        QStringLiteral("The database has been compacted. The old file was backed up to \"%1\" and marked as "
                       "read-only.")
            .arg(m_dir->filePath(QStringLiteral("menu;1.db"))));
    EXPECT_EQ(Connections().at(1)->State(), ado::adStateOpen);
    QStringList read;
    for (; !rs->EOF_(); rs->MoveNext())
        read << CStr(rs->Fields().Item(Variant(0))->Value()) + u' ' +
                    CStr(rs->Fields().Item(Variant(1))->Value());
    EXPECT_EQ(read, threeRows());

    // Cancelled at the question: nothing is made.
    ScopedScriptedPresenter cancel;
    // The backup numbered 1 exists from the run above, so a command that went on in spite of the
    // cancel would make number 2.
    cancel->answer(vbCancel);
    m_main->mnuFBackup_Click();
    EXPECT_FALSE(QFileInfo::exists(m_dir->filePath(QStringLiteral("menu;2.db"))));
}

TEST_F(BackupTest, AnAccessFileGetsAReadOnlyCopyAndIsNotCompacted)
{
    // The folder's name contains a point as well; the number must go into the file's name and
    // leave "nw.data" alone.
    const QString mdb = m_dir->filePath(QStringLiteral("nw.data/nwind.mdb"));
    QDir().mkpath(QFileInfo(mdb).path());
    ASSERT_TRUE(QFile::copy(nwindMdb(), mdb));
    // A copy takes over the permissions of its source. Setting the owner's write right here makes
    // sure that the missing write bits of the backup come from the backup itself.
    QFile::setPermissions(mdb, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray original = fileHash(mdb);
    TreeNode *conn = openSelected(mdb);
    ASSERT_NE(conn, nullptr);
    EXPECT_TRUE(CConnection(conn).IsAccess());
    EXPECT_GE(CLng(Connections().at(1)->Properties().Item(QStringLiteral("Jet OLEDB:Engine Type")).Value()),
              4);
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuFBackup"))->Enabled());
    EXPECT_TRUE(m_main->menu(QStringLiteral("mnuFForward"))->Enabled());

    ScopedScriptedPresenter script;
    script->answer(vbOK).answer(vbOK);
    m_main->mnuFBackup_Click();
    const QString backup = m_dir->filePath(QStringLiteral("nw.data/nwind;1.mdb"));
    ASSERT_EQ(script->asked().size(), 2u);
    // Asked about the copy alone, then told of it.
    EXPECT_EQ(script->asked()[0].prompt,
              QStringLiteral("The database \"%1\" will be backed up to a read-only copy beside it. Access "
                             "files are only read here, so it will not be compacted.")
                  .arg(mdb));
    EXPECT_EQ(
        script->asked()[1].prompt,
        QStringLiteral("The database was backed up to \"%1\" and the copy marked as read-only.").arg(backup));
    EXPECT_EQ(fileHash(backup), original);
    EXPECT_EQ(fileHash(mdb), original);
    EXPECT_FALSE(writable(backup));
    EXPECT_EQ(Connections().at(1)->State(), ado::adStateOpen);
}

// Forward on an Access file: no Access registers its classes here, so the user is told and the connection
// stays open; with one registered, a close the user cancels starts nothing.
TEST_F(BackupTest, ForwardTellsThatNoAccessIsInstalledAndStartsNothingWhenClosingIsCancelled)
{
    const QString mdb = m_dir->filePath(QStringLiteral("nwind.mdb"));
    ASSERT_TRUE(QFile::copy(nwindMdb(), mdb));
    // The desktop's opener, as the program finds it on the path: it leaves a mark when it is started.
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString mark = m_dir->filePath(QStringLiteral("opened"));
    {
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        // The script writes its first argument into the mark file, so the existence of that file
        // shows that the opener was started.
        opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(mark).toUtf8());
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    struct RestorePath
    {
        QByteArray path;
        // Putting the path back in a destructor covers the assertions below too, which leave the
        // test function early when they fail.
        ~RestorePath() { qputenv("PATH", path); }
    } restore{path};

    start(QString());
    m_main->OpenJet(mdb, 0, false);
    TreeNode *conn = ConnectionNode(1);
    ASSERT_NE(conn, nullptr);
    tv()->setSelectedItem(conn);
    const int version = basForward::AccessVersionOfFile(mdb);
    ASSERT_GT(version, 0);
    {
        ScopedScriptedPresenter script;
        script->answer(vbOK);
        m_main->mnuFForward_Click();
        // One prompt means that the command ended with the message and asked nothing about
        // forwarding or closing.
        ASSERT_EQ(script->asked().size(), 1u);
        EXPECT_EQ(script->asked()[0].prompt, QStringLiteral("No application installed to handle this %1 file")
                                                 .arg(basForward::AccessVersionName(version)));
        EXPECT_EQ(Connections().at(1)->State(), ado::adStateOpen);
    }

    // The version in the key is the one read from the file, so the lookup that failed above now
    // finds an application for this file.
    ASSERT_TRUE(regWriteString(HKEY_CLASSES_ROOT, QStringLiteral("Access.Application.%1").arg(version),
                               QString(), QStringLiteral("Access")));
    // Marks the connection as changed, so that closing it asks whether to save. That gives the
    // test a second question at which the close can be cancelled.
    SetNodeTag(conn, TagParametersChanged, true);
    {
        // Forward? OK. Save the changed parameters? Cancel.
        ScopedScriptedPresenter script;
        script->answer(vbOK).answer(vbCancel);
        m_main->mnuFForward_Click();
        EXPECT_EQ(script->asked().size(), 2u);
        EXPECT_EQ(Connections().at(1)->State(), ado::adStateOpen);
    }
    QElapsedTimer waited;
    waited.start();
    // The opener would run as a process of its own and leave its mark a little later. Half a
    // second of event handling gives a wrongly started one time to show.
    while (waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(QFileInfo::exists(mark)) << "the opener was started although the connection stayed open";

    {
        // Forward? OK. Save? No: the connection closes and the file goes to the opener.
        ScopedScriptedPresenter script;
        script->answer(vbOK).answer(vbNo);
        m_main->mnuFForward_Click();
    }
    waited.restart();
    // The opener is a separate process, so the mark is waited for, up to ten seconds, instead of
    // being expected as soon as the command returns.
    while (!QFileInfo::exists(mark) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(QFileInfo::exists(mark));
}

} // namespace
