#pragma once
// What every test program shares: readable texts in failure messages, checks for the automation error
// a step raises, and scratch folders that keep the registry stand-in away from the user's settings.

#include "ComError.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtMessageHandler>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

// The two locales the conversion cases compare: a period and a comma as decimal separator.
inline const QLocale enUS(QLocale::English, QLocale::UnitedStates);
inline const QLocale deDE(QLocale::German, QLocale::Germany);

// Texts in failure messages, with control characters shown as escapes ("\0", "\n", "\x01").
void PrintTo(const QString &text, std::ostream *os);

// The statement must raise a ComError with the given number; any other outcome fails the test.
#define EXPECT_COM_ERROR(statement, expectedNumber)                                                          \
    do {                                                                                                     \
        try {                                                                                                \
            statement;                                                                                       \
            ADD_FAILURE() << "no error from " #statement;                                                    \
        } catch (const ComError &e_) {                                                                       \
            EXPECT_EQ(e_.number(), int(expectedNumber)) << e_.what();                                        \
        }                                                                                                    \
    } while (0)

// The error number a step raises, 0 when it succeeds.
int errorOf(const std::function<void()> &step);

// Runs the step on a thread of its own and waits for it at most `seconds`: a bound that only a hang
// exceeds, not a measure of speed. A step still running then fails the test and ends the program, since
// what it holds cannot be given back while it runs; an exception the step throws fails the test.
void finishesWithin(int seconds, const std::function<void()> &step);

// Points the registry stand-in at a folder for the object's lifetime, then back at the one before.
class ScopedRegistry
{
public:
    explicit ScopedRegistry(const QString &folder);
    ~ScopedRegistry();
    ScopedRegistry(const ScopedRegistry &) = delete;
    ScopedRegistry &operator=(const ScopedRegistry &) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

// Collects the warnings and errors logged through Qt while it lives, instead of printing them.
class ScopedWarnings
{
public:
    ScopedWarnings();
    ~ScopedWarnings();
    ScopedWarnings(const ScopedWarnings &) = delete;
    ScopedWarnings &operator=(const ScopedWarnings &) = delete;
    const QStringList &messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QStringList m_messages;
    QtMessageHandler m_previous;
    ScopedWarnings *m_outer;
};

// A scratch folder below the run's (SONDREL_TEST_TMP, else the system's temporary folder), removed
// with the object. With OwnRegistry the registry stand-in keeps its files in it meanwhile.
class TestFolder
{
public:
    enum Registry { KeepRegistry, OwnRegistry };
    explicit TestFolder(const QString &prefix = QStringLiteral("test"), Registry registry = OwnRegistry);

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedRegistry> m_registry;
};

std::unique_ptr<TestFolder> makeTestFolder(const QString &prefix = QStringLiteral("test"),
                                           TestFolder::Registry registry = TestFolder::OwnRegistry);

// A test with a scratch folder of its own that also holds the registry.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override { m_dir.reset(); }

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString folder() const { return m_dir->path(); }

    std::unique_ptr<TestFolder> m_dir;
};

// A stand-in program written at `path` that records the arguments it is started with, one a line, in the
// file `record` (written whole, so a reader never sees half of it).
void writeRecordingProgram(const QString &path, const QString &record);
// What the stand-in recorded in `record`, the file taken away after; nothing when it was not started
// within a few seconds.
std::optional<QString> recorded(const QString &record);

// A recording xdg-open in `folder`/bin, first on PATH while this lives, so a test sees what a desktop would
// have been asked to open; PATH is given back when it goes.
class StandInOpener
{
public:
    explicit StandInOpener(const QString &folder);
    ~StandInOpener();
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

    // What it was last asked to open; empty when it was not started within a few seconds.
    QString opened() const { return recorded(m_record).value_or(QString()); }

private:
    QString m_record;
    QByteArray m_oldPath;
};
