// tbvdemo [file [table]]: opens a table of a SQLite file in a table control on a plain form. Without
// arguments it opens the sample database's Customers (made from samples/sample.sql when missing).
#include "ComError.h"
#include "ComServer.h"
#include "Connection.h"
#include "Controls.h"
#include "Extender.h"
#include "Form.h"
#include "basPimGridError.h"
#include "tbv.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <dlfcn.h>

namespace {

// The sample database as `make run` makes it.
QString sampleDatabase()
{
    const QString dir = QStringLiteral(SONDREL_SAMPLE_DIR);
    const QString path = dir + QStringLiteral("/sample.sqlite");
    if (!QFileInfo::exists(path) && QFileInfo::exists(dir + QStringLiteral("/sample.sql"))) {
        QProcess sqlite;
        sqlite.setStandardInputFile(dir + QStringLiteral("/sample.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {path});
        sqlite.waitForFinished();
    }
    return path;
}

// The form view makes its field controls by ProgID: the control library serves them once registered.
void registerControlLibrary()
{
    const QString library = com::libraryPathOf(&tbv::staticMetaObject);
    if (void *handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD)) {
        if (auto registerServer = reinterpret_cast<HRESULT (*)()>(dlsym(handle, "DllRegisterServer")))
            registerServer();
        dlclose(handle);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tbvdemo"));
    QApplication::setOrganizationName(QStringLiteral("fernquill"));
    const QStringList args = QApplication::arguments();
    const QString file = args.size() > 1 ? args.at(1) : sampleDatabase();
    const QString table = args.size() > 2 ? args.at(2) : QStringLiteral("Customers");
    if (!QFileInfo::exists(file)) {
        QMessageBox::critical(nullptr, QStringLiteral("tbvdemo"),
                              QStringLiteral("No such file: %1").arg(file));
        return 1;
    }
    registerControlLibrary();

    Form form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.setWindowTitle(QStringLiteral("%1 - %2").arg(table, QFileInfo(file).fileName()));
    form.resize(800, 500);
    Extender *e = Controls::of(&form).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
    auto *control = qobject_cast<tbv *>(e->object());
    control->InitProperties();
    e->Move(0, 0, 12000, 7500);
    control->setAutoResize(tbv::BothAxes);
    control->setRight(0);
    control->setBottom(0);
    e->setVisible(true);

    auto cnn = std::make_shared<ado::Connection>();
    try {
        cnn->Open(QStringLiteral("Provider=SQLite;Data Source=\"%1\"").arg(file));
        control->setConnection(cnn);
        // The name is the user's: it reaches the statement quoted, never as SQL.
        control->setSqlFrom(QChar(1) + table + QChar(2));
    } catch (const ComError &error) {
        Err().set(error);
        basPimGrid::ShowError(cnn, basPimGrid::errorModeOk, QStringLiteral("tbvdemo"));
        return 1;
    }
    // The control opens its source on its first paint.
    form.show();
    return app.exec();
}
