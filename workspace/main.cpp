#include "MDIForm1.h"
#include "Program.h"

#include <QApplication>

int main(int argc, char **argv)
{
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
