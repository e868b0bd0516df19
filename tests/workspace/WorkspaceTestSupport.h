/*
 * Lets googletest print a QString legibly, gives a test its own temporary directory whose path is
 * also published in an environment variable, and checks that a statement throws a ComError with a
 * given number.
 */
#pragma once
// Shared by the workspace tests: readable output of texts and a temporary folder per test.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// that declares QString.
inline void PrintTo(const QString &s, std::ostream *os)
{
    QString shown = s;
    // Characters 0 to 2 would be invisible in a failure message; "a", character 1, "b" prints as
    // "a\1b".
    shown.replace(QChar(0), QLatin1String("\\0"));
    shown.replace(QChar(1), QLatin1String("\\1"));
    shown.replace(QChar(2), QLatin1String("\\2"));
    *os << '"' << shown.toStdString() << '"';
}

inline std::unique_ptr<QTemporaryDir> makeTestFolder()
{
    QString base = qEnvironmentVariable("SONDREL_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    // QTemporaryDir does not create missing parent folders, so the base must exist first.
    QDir().mkpath(base);
    auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/workspace-XXXXXX"));
    // The registry stand-in must not touch the user's own settings.
    qputenv("SONDREL_REGISTRY_DIR", dir->path().toUtf8());
    return dir;
}

// An exception of another type is not caught here and leaves the macro.
#define EXPECT_COM_ERROR(statement, expectedNumber)                                                          \
    do {                                                                                                     \
        try {                                                                                                \
            statement;                                                                                       \
            ADD_FAILURE() << "no error from " #statement;                                                    \
        } catch (const ComError &e_) {                                                                       \
            EXPECT_EQ(e_.number(), int(expectedNumber)) << e_.what();                                        \
        }                                                                                                    \
    } while (0)
