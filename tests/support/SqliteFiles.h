#pragma once
// Fixture files made with the SQLite engine itself, so that a fixture does not depend on the code under
// test. Header only: the programs that include it link SQLite already.

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

// Runs the statements on the SQLite file at `path` (made when missing); a statement the engine refuses
// fails the test with its message.
inline void runOnSqliteFile(const QString &path, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString &s : statements) {
        char *message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
            << s.toStdString() << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    sqlite3_close(db);
}
