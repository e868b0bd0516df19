#pragma once
// The table designer: a child window of the main window that shows a table's structure in the typed grid,
// one row per column (name, type, size, scale, nullability, key marker, reference), and creates a new
// table from it, alters the table it was loaded from, or, for the export, defines the destination table
// and which source field fills each column. The rules without a window are TableDesign; the work on a
// database TableDesignCatalog and the catalog.

#include "CTable.h"
#include "Form.h"
#include "TableDesign.h"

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
namespace adox {
class AlterRun;
class Table;
struct AlterChange;
struct AlterReport;
} // namespace adox
class ComError;
class QPushButton;
class QWidget;
class grd;

class frmStruct : public Form
{
    Q_OBJECT
public:
    explicit frmStruct(QWidget *parent = nullptr);
    ~frmStruct() override;

    // The one window that New Table and the export use, made on first use.
    static frmStruct *sharedInstance();
    // A new window, a child of the table windows' main window when there is one.
    static frmStruct *create();

    // Loads a structure and shows the window: a new design (no table, no recordset), the design of
    // `table`, an export to a new table (a recordset) or appending to `table` (both). False when the
    // provider cannot be designed here (the window is not shown then).
    bool Pop(const std::optional<CTable> &table, const QString &strH, std::shared_ptr<ado::Recordset> rec);

    // A grid row in the shape the alter compares: the name, type, size, scale, nullability, key marker,
    // reference and loaded position as the cells give them (a size that does not read stays its text,
    // so the check before anything runs names it).
    TableDesign::DesignRow RowSnapshot(int row) const;
    std::vector<TableDesign::DesignRow> designRows() const;
    // The structure as it was loaded, the alter's point of comparison.
    const std::vector<TableDesign::DesignRow> &loadedRows() const { return m_loaded; }
    const TableDesign::TypeCatalog &types() const { return m_types; }
    // Adds grid row `index` as a new column of `tbl`, with its key.
    void zsAddColumn(const std::shared_ptr<adox::Table> &tbl, int index);

    grd *grd1() const { return m_grd; }
    QPushButton *cmdCreateTable() const { return m_cmdCreateTable; }
    QPushButton *cmdAlterTable() const { return m_cmdAlterTable; }
    // Shown while a table is created or altered; stops the work where the engine can stop it.
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    // A table is being created or altered.
    bool busy() const { return m_work != nullptr; }
    // A design changed since it was loaded asks whether to apply it: Yes creates or alters as the
    // window's button does, No lets the changes go, Cancel keeps the window. False when the window must
    // stay open (Cancel, or the change was not made).
    bool ConfirmClose();
    QPushButton *cmdAppend() const { return m_cmdAppend; }
    QPushButton *cmdInsert() const { return m_cmdInsert; }
    QPushButton *cmdDelete() const { return m_cmdDelete; }
    QWidget *Picture1() const { return m_picture1; }
    bool readOnlyDesign() const { return m_readOnly; }
    // The name the name prompt proposes for a new table.
    QString proposedName() const { return mstrTableName; }
    // The schema of the export's new table, read during StartExport: the selected node's, where it was
    // created (empty: the connection's default, or no new table).
    QString exportSchema() const { return mstrExportSchema; }
    // The export's destination was fixed when the export started: when the user confirms, before the tree
    // is read, `select` puts it back as the tree's selection, or says why it is gone (false: the designer
    // closes without making anything).
    void setExportDestination(std::function<bool()> select) { m_exportDestination = std::move(select); }

public slots:
    void cmdCreateTable_Click();
    void cmdAlterTable_Click();
    void cmdAppend_Click();
    void cmdInsert_Click();
    void cmdDelete_Click();
    // 0 moves the current row up, 2 down.
    void cmdUpDown_Click(int index);
    void cmdCancel_Click();

signals:
    // The export's hand-over: the user confirmed the destination (the grid is read during the call), or
    // closed the designer before that.
    void StartExport(const QString &name);
    void CancelExportDefineDest();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;

private:
    void grd1_Change();
    void grd1_BeforeCellEditorEnter(bool &fCancel);
    void grd1_AfterAddNew();
    void BuildTypeList();
    void widenTypeList();
    // The window takes the keys: its grid's open editor, else the grid.
    void takeKeys();
    void loadRows(const std::vector<TableDesign::DesignRow> &rows);
    void setColumnSettings();
    void ReadRecordsetStructure(ado::Recordset &rec);
    // The first fault of the design (names, sizes, two Primary rows, a type this database does not
    // offer); empty when it can go. `row` gets the row (from 1) the fault is of, 0 for the whole design.
    QString designFault(const std::vector<TableDesign::DesignRow> &rows, int *row = nullptr) const;
    // The refused statement offered for correction in the SQL editor: the statement to run instead, or
    // empty text when the user leaves the refusal standing.
    QString OfferManualEdit(const QString &sql, const ComError &error);
    void createScratchTable(const QString &name);
    bool createInDatabase(const QString &name, const QString &schema = {});
    void refreshTree(const QString &name);
    // Runs the changes aside (adox::AlterRun) while the window stays busy, the main window's status
    // telling which change is being made (`doing` leads it).
    adox::AlterReport runPlan(const QString &table, const QString &schema,
                              const std::vector<adox::AlterChange> &plan, const QString &doing);
    void setBusy(bool busy, bool cancellable);
    // "Table altered" and the design read again, or what failed and what of it stayed (read again where
    // anything stayed); `reload` false reads nothing again.
    void showAlterReport(const adox::AlterReport &report, bool reload);

    grd *m_grd = nullptr;
    QWidget *m_picture1 = nullptr;
    QPushButton *m_cmdAppend = nullptr;
    QPushButton *m_cmdInsert = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDown = nullptr;
    QPushButton *m_cmdCreateTable = nullptr;
    QPushButton *m_cmdAlterTable = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    adox::AlterRun *m_work = nullptr;
    bool m_alterWasEnabled = false;
    // Closed while a change was made: it closes once the change has ended.
    bool m_closeAfterWork = false;

    std::shared_ptr<ado::Connection> mcnn;
    TableDesign::TypeCatalog m_types;
    std::optional<CTable> mtbl;
    QString mstrTableName;
    QString mstrExportSchema;
    std::shared_ptr<ado::Recordset> mrecSource;
    std::function<bool()> m_exportDestination;
    bool mfAppend = false;
    bool mfAlterable = false;
    // An Access file's structure: shown, never changed.
    bool m_readOnly = false;
    QString mstrNodeKey;
    std::vector<TableDesign::DesignRow> m_loaded;
    TableDesign::SizeMemory m_sizeMemory;
    // The row whose Type cell holds a name this database does not know, refused when the cell is left.
};
