#include "Util.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sondrel"));
    QApplication::setOrganizationName(QStringLiteral("fernquill"));
    Util::instance().InitVisualStyle();

    // The multiple-document main window; its menus and the connections window come with the workspace.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Sondrel"));
    main.resize(1000, 700);
    main.show();
    return app.exec();
}
