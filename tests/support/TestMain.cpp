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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    const TestFolder process(QStringLiteral("run"));
    return RUN_ALL_TESTS();
}
