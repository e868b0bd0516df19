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
    return RUN_ALL_TESTS();
}
