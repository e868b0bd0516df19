#pragma once
// The windows of a connection's catalog: the catalog viewer lists its tables, views, procedures, users
// and groups; the table viewer shows a table with its columns, indexes and keys; the column viewer shows
// a column and lets the user change its dynamic properties.

#include "ViewerForm.h"

#include <QPointer>

#include <memory>

class FlexGrid;

namespace adox {
class Catalog;
class Column;
class Table;
} // namespace adox

class frmViewCat : public ViewerForm
{
    Q_OBJECT
public:
    frmViewCat();

    // Made with the window, and made again whenever it is found empty; the opener sets its connection.
    std::shared_ptr<adox::Catalog> Catalog;
    std::shared_ptr<adox::Catalog> catalog();

    void Draw() override;

    FlexGrid *fgdTables;
    FlexGrid *fgdViews;
    FlexGrid *fgdProcedures;
    FlexGrid *fgdUsers;
    FlexGrid *fgdGroups;
    QPushButton *chkTblView;
    QPushButton *chkViwView;
    QPushButton *chkPrcView;
    QPushButton *chkUsrView;
    QPushButton *chkGrpView;
    QPointer<ViewerForm> tableViewer;
    QPointer<ViewerForm> procedureViewer;

public slots:
    void chkTblView_Click();
    void chkPrcView_Click();
};

class frmViewTbl : public ViewerForm
{
    Q_OBJECT
public:
    frmViewTbl();

    std::shared_ptr<adox::Table> Table;

    void Draw() override;

    FlexGrid *fgdColumns;
    FlexGrid *fgdProperties;
    FlexGrid *fgdIndexes;
    FlexGrid *fgdKeys;
    QPushButton *chkClmView;
    QPushButton *chkIdxView;
    QPushButton *chkKeyView;
    QPointer<ViewerForm> columnViewer;
    QPointer<ViewerForm> indexViewer;
    QPointer<ViewerForm> keyViewer;

public slots:
    void chkClmView_Click();
    void chkIdxView_Click();
    void chkKeyView_Click();
};

class frmViewClm : public ViewerForm
{
    Q_OBJECT
public:
    frmViewClm();

    std::shared_ptr<adox::Column> Column;

    void Draw() override;

    FlexGrid *fgdProperties;

public slots:
    // Edits the dynamic property of the current row: the answer, read as a Basic literal, is written
    // into the live column at once.
    void fgdProperties_DblClick();
};

// The text an index shows in the table viewer: "P" for the primary key, "U" for a unique index, and its
// columns in parentheses.
QString indexLine(const QString &name, bool primaryKey, bool unique, const QStringList &columns);
// The value an answer of the property editor stands for: a Basic literal read back, where a text that
// begins like a number must be one as a whole (error 13 otherwise).
Variant editedValue(const QString &answer);
