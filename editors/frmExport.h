#pragma once
// The export window: copies the records of a table window into a table of any open connection, in one
// transaction, with pause and resume, an action per refused record and a final commit or rollback. The
// destination follows the connections tree while the window is ready; the table designer, in its export
// mode, maps destination columns to source fields, creates a new destination table where asked and hands
// back through StartExport. The copying itself is ExportCore::Transfer's; this window drives it between
// batches, where it lets the user act, follows the source window and moves the progress bar.
//
// There is one export window for the whole program.

#include "CTable.h"
#include "ExportTransfer.h"
#include "Form.h"
#include "frmTab.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Connection;
class Recordset;
} // namespace ado
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class StatusBar;
class TreeNode;
class frmStruct;
class txt;

class frmExport : public Form
{
    Q_OBJECT
public:
    // The window, made on first need; nullptr from `existing` while there is none.
    static frmExport *instance();
    static frmExport *existing();
    // 0 while no export window is loaded, else the state below.
    static int ExportState();
    // An export that is not finished refuses to let its source window, its destination connection or
    // the program close: true, after telling the user, when it does. `source` or `connection` narrow the
    // question to that window or connection; with neither, any unfinished export refuses.
    static bool RefusesClosing(const frmTab *source, const ado::Connection *connection);

    enum State {
        Passing = 0,
        Ready = 1,
        DefiningDestination = 2,
        Running = 3,
        Paused = 4,
        PausedOnError = 5,
        RunningAgain = 6,
        Transferred = 7
    };
    int state() const { return m_state; }

    // What defines the destination when the user starts: given the selected table (none for a new one),
    // the destination name and the source records, it calls StartExport or CancelExportDefineDest.
    using DestinationDesigner = std::function<void(std::optional<CTable> table, const QString &name,
                                                   std::shared_ptr<ado::Recordset> source)>;
    // Without one set here the table designer defines it; a test may stand in for the designer.
    static void setDestinationDesigner(DestinationDesigner designer);

    void NewNode();
    void Pop(frmTab *source);
    // The destination is ready: `map` pairs destination columns with source field indexes.
    void StartExport(const QString &strTable, std::vector<ExportCore::ColumnPair> map);
    void CancelExportDefineDest();

    frmTab *sourceWindow() const { return m_source; }
    int badRecords() const { return m_badRecords; }

    QLabel *txtInfo = nullptr;
    txt *txtCon = nullptr;
    txt *txtCat = nullptr;
    txt *txtSchema = nullptr;
    txt *txtTbl = nullptr;
    txt *txtErrorAction = nullptr;
    QPushButton *cmdOpenDest = nullptr;
    QToolButton *optStart = nullptr;
    QToolButton *optPause = nullptr;
    QToolButton *optStop = nullptr;
    QProgressBar *pbr1 = nullptr;
    StatusBar *sbr1 = nullptr;

    // Records between two progress points.
    static constexpr int ProgressStep = 201;

public slots:
    void optStart_Click();
    void optPause_Click();
    void optStop_Click();
    void cmdOpenDest_Click();

protected:
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;
    void Form_Resize() override;

private:
    frmExport();
    void fitHeightToContent();
    ~frmExport() override;
    void setState(int state);
    // The explanation shown in a state (empty while passing).
    static QString infoText(int state);
    // Sets a button down by code, which runs its click as the user's click would.
    void press(QToolButton *button);
    void runTransfer();
    // Stop's work once no transfer runs: the rollback, the state, the question whether to leave.
    void finishStop();
    // Between batches: lets the user act, follows the source window, moves the progress; true to stop.
    bool between();
    void followSource();
    void onBadRecord();
    void showBadCount();
    // The source's records done: those before its current one, every one at its end.
    int recordsDone() const;
    // Shows `done` records of the source's count as it stands now: a source still fetching its keys
    // counts more of them as they arrive, and the bar is full only once the last record is done.
    void showProgress(int done);
    // Ends the transfer object unless it is still running (a Stop pressed inside its loop).
    void dropTransfer();
    int errorAction() const;
    // The source window's own table: never the destination, since appending a table to itself would
    // read the records it writes.
    bool isSourceTable(const CTable &table) const;

    // Where the records go, by the tree's keys: as the window shows it while ready, and fixed when Start
    // is pressed, so that whatever is selected later (a table window that is clicked selects its own
    // table) never moves it.
    struct Destination
    {
        QString placeKey;      // the node that was selected: a connection, catalog, schema, folder or table
        QString connectionKey; // the node of its connection
        QString connectionCaption;
        bool scribble = false;                     // the scribbling-block, which has no connection
        std::weak_ptr<ado::Connection> connection; // the connection as it was open then
        QString tableKey;                          // the table appended to; empty for a new table
        QString tableCaption;
    };
    // Why no records can go there any more (its connection closed, its node gone); empty while they can.
    static QString goneReason(const Destination &d);
    // Puts the fixed destination back as the tree's selection, where the designer reads it; false, after
    // saying why, when it is gone.
    bool selectFixedDestination();
    // The node of the new table the designer made at the fixed destination; null when the tree does not
    // show it.
    TreeNode *madeTableNode(const QString &name, const QString &schema) const;
    // A new table made for this export goes again when the export is rolled back or fails before its first
    // record; what could not be dropped is said.
    void dropMadeTable();
    // Opens the table designer in its export mode; it answers through StartExport or
    // CancelExportDefineDest.
    void defineInDesigner(std::optional<CTable> table, const QString &name,
                          std::shared_ptr<ado::Recordset> source);
    void dropDesignerLinks();

    int m_state = Passing;
    QPointer<frmTab> m_source;
    std::shared_ptr<ado::Recordset> m_sourceRecords;
    std::shared_ptr<ado::Connection> m_destination;
    QString m_destinationKey; // the tree node of the last export's destination
    Destination m_shown;      // as the destination fields show it
    Destination m_fixed;      // the export's, since Start
    struct MadeTable
    {
        QString key; // its node, where the tree shows it
        QString schema;
        QString name;
    };
    std::optional<MadeTable> m_made;
    QString m_scratchBefore; // the scribbling-block's newest table when Start was pressed
    std::unique_ptr<ExportCore::Transfer> m_transfer;
    bool m_running = false;
    bool m_stopAsked = false;  // Stop pressed while the transfer ran: it rolls back once it returns
    bool m_closeAsked = false; // closed while the transfer ran: it goes once Stop has done its work
    int m_badRecords = 0;
    int m_recordCount = 0; // as last shown
    int m_nextProgress = ProgressStep;
    int m_contentHeight = 0; // what the fields, the explanation and the bar need, as last laid out
    bool m_following = true;
    QElapsedTimer m_lastFollow;
    QString m_savedMainCaption;
    QButtonGroup *m_buttons = nullptr;
    std::vector<QMetaObject::Connection> m_designerLinks;
    QPointer<frmStruct> m_designer;
};
