// The table control alone: the source named on the command line opened, its table shown in a table
// control on a plain form of its own.
#include "TbvDemo.h"

#include "ComError.h"
#include "ComServer.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "Form.h"
#include "Profile.h"
#include "Recordset.h"
#include "basPimGridError.h"
#include "tbv.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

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

struct Source
{
    QString connectionString;
    QString title;
    QString error;
};

// What the user named, as the connection string to open.
Source sourceOf(const QString &given)
{
    Source s;
    if (given.contains(u'=') && !QFileInfo::exists(given)) {
        s.connectionString = given;
        s.title = QStringLiteral("connection");
        return s;
    }
    if (!QFileInfo::exists(given)) {
        s.error = QStringLiteral("No such file: %1").arg(given);
        return s;
    }
    s.title = QFileInfo(given).fileName();
    const QString suffix = QFileInfo(given).suffix().toLower();
    const QString quoted = u'"' + QString(given).replace(u'"', QStringLiteral("\"\"")) + u'"';
    if (suffix == QLatin1String("conn")) {
        // The program's connection files: an ini file whose section "1" holds the string.
        QString text;
        GetPrivateProfileString(QStringLiteral("1"), QStringLiteral("Connection"), QString(), text, 32767,
                                given);
        s.connectionString = text.section(QChar(0), 0, 0);
        if (s.connectionString.isEmpty())
            s.error = QStringLiteral("The connection file %1 holds no connection.").arg(given);
    } else if (suffix == QLatin1String("mdb") || suffix == QLatin1String("accdb")) {
        s.connectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + quoted;
    } else {
        s.connectionString = QStringLiteral("Provider=SQLite;Data Source=") + quoted;
    }
    return s;
}

// The first table the connection lists, for a source given without one.
QString firstTable(ado::Connection &cnn)
{
    std::shared_ptr<ado::Recordset> tables = cnn.OpenSchema(ado::adSchemaTables);
    while (!tables->EOF_()) {
        if (CStr(tables->Fields().Item(QStringLiteral("TABLE_TYPE"))->Value()) == QLatin1String("TABLE"))
            return CStr(tables->Fields().Item(QStringLiteral("TABLE_NAME"))->Value());
        tables->MoveNext();
    }
    return {};
}

// The form that holds the control: closing it saves an edit the user left open, as leaving the
// record would, and stays open when that save fails. The forms library destroys a form it unloads, so
// the form is made on the heap and shown through Show, which loads it.
class DemoForm : public Form
{
public:
    QPointer<tbv> table;

protected:
    void Form_QueryUnload(int &cancel, int) override
    {
        if (table && !table->SaveBeforeClose())
            cancel = 1;
    }
};

} // namespace

int runTbvDemo(const QStringList &args)
{
    const bool sample = args.size() < 2;
    const Source source = sourceOf(sample ? sampleDatabase() : args.at(1));
    if (!source.error.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("tbvdemo"), source.error);
        return 1;
    }
    // The form view makes its field controls by ProgID: the control library serves them once registered.
    if (const HRESULT hr = com::registerLoadedServers(); hr != S_OK && hr != S_FALSE)
        qWarning("tbvdemo: the control library could not be registered (0x%08x)", unsigned(hr));

    auto cnn = std::make_shared<ado::Connection>();
    QString table = args.size() > 2 ? args.at(2) : sample ? QStringLiteral("Customers") : QString();
    try {
        cnn->Open(source.connectionString);
        if (table.isEmpty())
            table = firstTable(*cnn);
        if (table.isEmpty())
            raiseError(vbErr::InvalidProcedureCall, QStringLiteral("The source lists no table."),
                       QStringLiteral("tbvdemo"));
    } catch (const ComError &error) {
        Err().set(error);
        basPimGrid::ShowError(cnn, basPimGrid::errorModeOk, QStringLiteral("tbvdemo"));
        return 1;
    }

    QPointer<DemoForm> form = new DemoForm;
    // The program ends with its window, once the window has let itself be closed.
    QObject::connect(form.data(), &Form::unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    form->setWindowTitle(QStringLiteral("%1 - %2").arg(table, source.title));
    form->resize(900, 600);
    Extender *e = Controls::of(form.data()).Add(com::makeWidgetObject<tbv>(), QStringLiteral("tbv1"));
    auto *control = qobject_cast<tbv *>(e->object());
    form->table = control;
    control->InitProperties();
    e->Move(0, 0, 13500, 9000);
    control->setAutoResize(tbv::BothAxes);
    control->setRight(0);
    control->setBottom(0);
    // Every column of the table, in grid and form view.
    control->setDisplayAll(true);
    e->setVisible(true);
    int status = 0;
    try {
        control->setConnection(cnn);
        // The name is the user's: it reaches the statement quoted, never as SQL.
        control->setSqlFrom(QChar(1) + table + QChar(2));
    } catch (const ComError &error) {
        Err().set(error);
        basPimGrid::ShowError(cnn, basPimGrid::errorModeOk, QStringLiteral("tbvdemo"));
        status = 1;
    }
    if (status == 0) {
        // The control opens its source on its first paint.
        form->Show();
        status = QApplication::exec();
    }
    // The unloaded form is destroyed by the event loop's deferred deletion; one the loop left standing
    // goes here, before the connection it uses.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete form.data();
    return status;
}
