#include "MDIForm1.h"
#include "Program.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char **argv)
{
    // The font configuration is read on another core while the rest of the start runs: the first text the
    // main window measures would wait for it (a tenth of the time to the painted window). The toolkit's own
    // reading finds it made; the library is safe to start from any thread.
    std::jthread fonts([] { FcInit(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sondrel"));
    QApplication::setOrganizationName(QStringLiteral("fernquill"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    Program program(args);
    if (const std::optional<int> rc = program.switchResult())
        return *rc;
    // The program ends with its main window, however that was unloaded.
    QObject::connect(program.mainWindow(), &Form::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
