#pragma once
// File > Backup/Compact: a numbered, read-only copy of the database file beside it, then the database
// compacted. A SQLite file is compacted into a temporary file first and written back into the live
// database in one transaction, so a failure at any step leaves it as it was, the connection stays open
// and table windows keep their records. Access files are only read here: they get the copy, and the user
// is told that nothing was compacted.

#include <QString>

class TreeNode;
namespace ado {
class Connection;
}

// A property of the connection as text: empty where the provider has no such property, or its value is
// Empty or Null.
QString propertyText(ado::Connection &c, const QString &name);

namespace Backup {

// The backup name: ";" and the number before the first "." of the file name (data.mdb: data;1.mdb). The
// folders of the path are never touched, whatever points they hold.
QString BackupName(const QString &path, int number);
// The number a backup file name carries: the digits after its last ";", 0 when there are none.
int BackupNumberOf(const QString &fileName);
// One more than the highest number among the existing backups of the file, 1 when there is none.
int NextBackupNumber(const QString &path);

struct Outcome
{
    bool ok = false;
    bool compacted = false;
    QString backup; // the numbered copy, when one was made
    QString error;  // what went wrong, when not ok
};

// Copies a SQLite database whole (what its write-ahead log holds included) to its next backup name, marks
// the copy read-only and compacts the database. `busyMilliseconds`: how long a step waits for another
// connection that holds the database.
Outcome CompactSqlite(const QString &file, int busyMilliseconds = 5000);
// Copies an Access file to its next backup name and marks the copy read-only.
Outcome CopyAccessFile(const QString &file);

// The command for the connection of the selected node: asks, works, tells the outcome.
void BackupCompact(TreeNode *selected);

} // namespace Backup
