// The main of every test program: the application object the code under test expects (a QApplication
// on the offscreen platform where widgets are tested), and a registry of the process's own, so that
// no test reads or writes the user's settings and programs running side by side never share one.

#include "TestSupport.h"

#ifdef SONDREL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {
// When a program runs many cases in one process (scripts/test-batch), a case that hangs would hold up the
// whole run until the run's own limit: the case's limit (SONDREL_CASE_TIMEOUT seconds) ends the process
// instead, naming the case. The cases then run alone, each under its own limit.
class CaseWatchdog : public ::testing::EmptyTestEventListener
{
public:
    explicit CaseWatchdog(int seconds)
        : m_limit(seconds)
        , m_thread([this] { watch(); })
    {
    }
    ~CaseWatchdog() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void OnTestStart(const ::testing::TestInfo &info) override
    {
        std::lock_guard lock(m_mutex);
        m_case = std::string(info.test_suite_name()) + "." + info.name();
        m_started = std::chrono::steady_clock::now();
        m_running = true;
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    // The process's end (the application and the windows left torn down) is held to the same limit: a
    // program that cannot end would otherwise hold the run until its own limit.
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        std::lock_guard lock(m_mutex);
        m_case = "the end of the program, after its last case,";
        m_started = std::chrono::steady_clock::now();
        m_running = true;
    }
    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            if (m_running && std::chrono::steady_clock::now() - m_started > m_limit) {
                std::fprintf(stderr, "%s ran longer than %lld s: the run stops here\n", m_case.c_str(),
                             static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::_Exit(124);
            }
        }
    }

    std::chrono::seconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_case;
    std::chrono::steady_clock::time_point m_started;
    bool m_running = false;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the members it reads exist
};
} // namespace

#ifdef SONDREL_LSAN_SUPPRESSIONS
// The sanitizers' settings for every run of a test program, by CTest or by hand; the environment's
// ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still take precedence.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1";
}
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" SONDREL_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    const TestFolder process(QStringLiteral("run"));
    if (const int limit = qEnvironmentVariableIntValue("SONDREL_CASE_TIMEOUT"); limit > 0)
        ::testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog(limit));
    return RUN_ALL_TESTS();
}
