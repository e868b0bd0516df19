#include "OpenCommand.h"

#include "CTree.h"
#include "ComError.h"
#include "Command.h"
#include "Connection.h"
#include "Conversions.h"
#include "Driver.h"
#include "EngineProfile.h"
#include "Fields.h"
#include "Global.h"
#include "Parameters.h"
#include "Presenter.h"
#include "ProviderSupport.h"
#include "Recordset.h"
#include "RunBusy.h"
#include "SqlRun.h"
#include "StatementRun.h"
#include "StatusBar.h"
#include "frmSqlCommand.h"

#include <QApplication>
#include <QThread>

using namespace Global;

namespace OpenCommand {

namespace {
// A run of the command aside from the windows, which paint meanwhile: the main window's status bar says
// that it runs (and which statement of several) and offers Cancel, which Esc presses too.
struct RunAside
{
    static StatusBar *statusBar()
    {
        setStatusText(QStringLiteral("Executing SQL Command..."));
        return hooks().statusBar ? hooks().statusBar() : nullptr;
    }
    explicit RunAside(const std::shared_ptr<ado::Connection> &cn)
        : work(cn)
        , busy(work, statusBar(), nullptr, QStringLiteral("Executing SQL Command..."))
    {
    }
    ado::StatementRun work;
    RunBusy busy;
};

// What one accepted text did: empty when it ran, else the text for the error pane.
QString runText(CTree &tree, CConnection &connection, const QString &caption, const QString &sql)
{
    std::shared_ptr<ado::Connection> cn = connection.AdoConnection();
    if (!cn || cn->State() != ado::adStateOpen)
        return QStringLiteral("The connection is closed.");
    const ado::EngineProfile &engine = connection.Profile();
    QStringList statements;
    try {
        statements = SqlRun::split(*cn, sql, engine);
    } catch (const ComError &e) {
        return e.description();
    }
    if (statements.isEmpty())
        return QStringLiteral("The text holds no statement.");
    if (statements.size() == 1) {
        bool rows = false;
        bool call = false;
        int markers = 0;
        try {
            // A statement with parameter markers is prepared only once their values are known.
            markers = cn->guarded([&] { return cn->openDriver().parameterCount(statements.first()); });
            // Some engines tell a call's columns only once it has run (a MariaDB procedure ending in a
            // SELECT): a call is opened as a recordset, which stays closed when no rows came.
            call = ado::provider::isProcedureCall(statements.first());
            rows = markers > 0 || call || cn->guarded([&] {
                return cn->openDriver().prepare(statements.first(), {})->columnCount() > 0;
            });
        } catch (const ComError &e) {
            return SqlRun::errorText(SqlRun::Outcome{false, 0, 1, statements.first(), e.description(), 0}, 1);
        }
        if (rows) {
            auto rs = std::make_shared<ado::Recordset>();
            try {
                // A command with parameter markers asks for their values first; Cancel ends the command.
                std::shared_ptr<ado::Command> command;
                if (markers > 0) {
                    command = std::make_shared<ado::Command>();
                    command->setActiveConnection(cn);
                    command->setCommandText(statements.first());
                    command->setCommandType(ado::adCmdText);
                    command->Parameters().Refresh();
                    if ((new frmSqlCommand)->InputCmdParameters(command->Parameters()) == 0)
                        return {};
                }
                rs->setActiveConnection(cn);
                rs->setCursorType(ado::adOpenKeyset);
                rs->setLockType(cn->Mode() == ado::adModeRead ? ado::adLockReadOnly : ado::adLockOptimistic);
                // The query runs aside as a script does.
                RunAside aside(cn);
                ado::StatementRun &work = aside.work;
                QThread *here = QThread::currentThread();
                try {
                    work.runWork([&](const std::function<void()> &) {
                        if (command)
                            rs->Open(Variant::fromObject(command), {}, ado::adOpenUnspecified,
                                     ado::adLockUnspecified, ado::adCmdUnspecified);
                        else
                            rs->Open(Variant(statements.first()), {}, ado::adOpenUnspecified,
                                     ado::adLockUnspecified, ado::adCmdText);
                        // The fields were made where the query ran: they live with the window's objects.
                        for (const std::shared_ptr<ado::Field> &field : rs->Fields())
                            field->moveToThread(here);
                    });
                } catch (const ComError &e) {
                    if (!work.cancelRequested())
                        throw;
                    setStatusText(QString());
                    SqlRun::Outcome stopped{false, 0, 1, statements.first(), e.description(), 0};
                    stopped.cancelled = true;
                    return SqlRun::errorText(stopped, 1);
                }
            } catch (const ComError &e) {
                setStatusText(QString());
                return SqlRun::errorText(SqlRun::Outcome{false, 0, 1, statements.first(), e.description(), 0},
                                         1);
            }
            if (call && !(rs->State() & ado::adStateOpen)) {
                setStatusText(QString());
                MsgBox(QStringLiteral("Command executed"), vbInformation, caption);
                return {};
            }
            CNode node = connection.NewTblCommand(*rs);
            if (node.Node) {
                node.Node->setText(caption);
                tree.SelectNode(node.Node);
                CTable table(node.Node);
                tree.OpenTbl(&table, false, rs, QString());
            }
            setStatusText(QString());
            return {};
        }
    }
    SqlRun::Outcome o;
    {
        // The statements run aside; the status bar says which one runs.
        RunAside aside(cn);
        o = SqlRun::runAll(aside.work, statements, engine);
    }
    if (!o.ok) {
        setStatusText(QString());
        return SqlRun::withNotices(SqlRun::errorText(o, int(statements.size())), o);
    }
    // The status bar says it while the box does, and after it; the box says what the engine said too.
    setStatusText(SqlRun::affectedText(o.affected));
    MsgBox(SqlRun::withNotices(SqlRun::executedText(o.affected), o)
               .replace(QLatin1String("\r\n"), QLatin1String("\n")),
           vbInformation, caption);
    return {};
}
} // namespace

void run()
{
    CTree &tree = CTree::instance();
    std::optional<CConnection> connection = tree.UseActiveCatalog();
    if (!connection || !connection->AdoConnection()) {
        MsgBox(QStringLiteral("Select a connection in the connections window first."), vbInformation,
               QStringLiteral("Open Command"));
        return;
    }
    QString text = QStringLiteral("SELECT * FROM TheTable");
    QString caption = QStringLiteral("Untitled");
    if (auto table = tree.ActiveTable()) {
        goPast("without the table's text the command starts from the sample statement", [&] {
            const Variant sql = table->Sql();
            if (!sql.isEmpty() && !sql.isNull())
                text = CStr(sql);
            caption = table->Caption();
        });
    }
    caption = connection->NextCommandCaption(caption);
    QString error;
    for (;;) {
        setStatusText(QString());
        const QString sql = frmSqlCommand::defaultInstance()->Pop(
            caption, QStringLiteral("Open Command"), text, QString(), QStringLiteral("102"), error, -1);
        if (sql.isEmpty())
            return;
        text = sql;
        error = runText(tree, *connection, caption, sql);
        if (error.isEmpty())
            return;
    }
}

} // namespace OpenCommand
