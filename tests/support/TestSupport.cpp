#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

void PrintTo(const QString &text, std::ostream *os)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20) {
            shown += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n':
            shown += QLatin1String("\\n");
            break;
        case '\r':
            shown += QLatin1String("\\r");
            break;
        case '\t':
            shown += QLatin1String("\\t");
            break;
        default:
            // Codes 0 to 7 take one digit, the rest two hexadecimal ones: 0 prints as \0, 8 as
            // \x08, 27 as \x1b.
            shown += c.unicode() < 8 ? QStringLiteral("\\%1").arg(c.unicode())
                                     : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    *os << '"' << shown.toStdString() << '"';
}

// Catches ComError alone; an exception of another type goes on to the caller.
int errorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ComError &e) {
        return e.number();
    }
    return 0;
}

void finishesWithin(int seconds, const std::function<void()> &step)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::string failure;
    };
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, step] {
        std::string failure;
        // An exception leaving a thread's function would terminate the program, so its text is
        // carried to the calling thread, which reports it.
        try {
            step();
        } catch (const std::exception &e) {
            failure = e.what();
        } catch (...) {
            failure = "an exception that is no std::exception";
        }
        std::lock_guard lock(shared->mutex);
        shared->failure = failure;
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    // The predicate also covers a step that finished before the wait began, whose notification
    // nobody heard.
    if (!shared->done.wait_for(lock, std::chrono::seconds(seconds), [&] { return shared->finished; })) {
        ADD_FAILURE() << "the step did not finish within " << seconds << " s";
        std::fprintf(stderr, "%s: the step still runs after %d s; the program ends here\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()->name(), seconds);
        std::fflush(stderr);
        // Leaves without running destructors: destroying the still joinable thread would call
        // std::terminate. The streams may stay unflushed on this way out, hence the fflush before
        // it.
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
    if (!shared->failure.empty())
        ADD_FAILURE() << "the step threw: " << shared->failure;
}

ScopedRegistry::ScopedRegistry(const QString &folder)
    : m_previous(qgetenv("SONDREL_REGISTRY_DIR"))
    , m_hadPrevious(qEnvironmentVariableIsSet("SONDREL_REGISTRY_DIR"))
{
    qputenv("SONDREL_REGISTRY_DIR", QFile::encodeName(folder));
}

ScopedRegistry::~ScopedRegistry()
{
    // An unset variable and an empty one both read as empty bytes, so the flag decides between
    // restoring and unsetting.
    if (m_hadPrevious)
        qputenv("SONDREL_REGISTRY_DIR", m_previous);
    else
        qunsetenv("SONDREL_REGISTRY_DIR");
}

namespace {
ScopedWarnings *currentWarnings = nullptr;
} // namespace

ScopedWarnings::ScopedWarnings()
    : m_outer(currentWarnings)
{
    // Set before the handler goes in, since handle() is static and reaches its object through this
    // pointer without a check.
    currentWarnings = this;
    m_previous = qInstallMessageHandler(&ScopedWarnings::handle);
}

ScopedWarnings::~ScopedWarnings()
{
    qInstallMessageHandler(m_previous);
    currentWarnings = m_outer;
}

void ScopedWarnings::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        currentWarnings->m_messages << message;
    else if (currentWarnings->m_previous)
        currentWarnings->m_previous(type, context, message);
}

namespace {

QString scratchBase()
{
    QString base = qEnvironmentVariable("SONDREL_TEST_TMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    // QTemporaryDir does not create missing parent folders, so the base must exist first.
    QDir().mkpath(base);
    return base;
}

} // namespace

TestFolder::TestFolder(const QString &prefix, Registry registry)
    : m_dir(scratchBase() + u'/' + prefix + QStringLiteral("-XXXXXX"))
{
    // m_registry is declared after m_dir and so destroyed first: the variable is put back before
    // the folder is removed.
    if (registry == OwnRegistry && m_dir.isValid())
        m_registry = std::make_unique<ScopedRegistry>(m_dir.path());
}

std::unique_ptr<TestFolder> makeTestFolder(const QString &prefix, TestFolder::Registry registry)
{
    return std::make_unique<TestFolder>(prefix, registry);
}

void TempFolderTest::SetUp()
{
    m_dir = makeTestFolder();
    ASSERT_TRUE(m_dir->isValid());
}

void writeRecordingProgram(const QString &path, const QString &record)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.tmp\" && mv \"%1.tmp\" \"%1\"\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

std::optional<QString> recorded(const QString &record)
{
    QFile f(record);
    // At most 500 waits of 10 ms, about 5 s.
    for (int i = 0; i < 500 && !f.exists(); ++i)
        QThread::msleep(10);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(f.readAll()).trimmed();
    f.close();
    // Removed so that the next call waits for a new record instead of reading this one again.
    f.remove();
    return text;
}

StandInOpener::StandInOpener(const QString &folder)
    : m_record(QDir(folder).filePath(QStringLiteral("opened")))
    , m_oldPath(qgetenv("PATH"))
{
    const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
    writeRecordingProgram(bin + QStringLiteral("/xdg-open"), m_record);
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_oldPath);
}

StandInOpener::~StandInOpener()
{
    qputenv("PATH", m_oldPath);
}
