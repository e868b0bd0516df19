#pragma once
// The table control's "Foreigns" page: the lookups of its columns, one grid row per column that shows
// a value from another table (the lookup form, its table control, key field and displayed field).
// Form, table control and field names may be dropped onto the grid as text.

#include "PropertyPage.h"
#include "tbv.h"

#include <QPointer>

class DataObject;
class FlexGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ppgForeigns : public PropertyPage
{
    Q_OBJECT

public:
    enum GridColumn { ColNumber, ColFieldName, ColForm, ColTbv, ColField, ColDisplayField };

    explicit ppgForeigns(QWidget *parent = nullptr);

    void Initialize() override;
    void SelectionChanged() override;
    void ApplyChanges() override;

    void EditLookupCell(bool fEnter);
    void FillFieldNames();
    void AppendRow();
    void InsertRow();
    void DeleteRow();
    // The effect a drag offering `offered` gets over the cell at row, col.
    int DropEffect(int offered, int row, int col) const;
    // A dropped text on the cell at row, col; true when it changed a cell.
    bool Drop(const QString &text, int row, int col);

    tbv *table() const { return m_tbv; }
    bool editorShown() const { return m_shown; }

    FlexGrid *grd = nullptr;
    QPushButton *cmdAppend = nullptr, *cmdInsert = nullptr, *cmdDelete = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *cboFieldName = nullptr;
    QLineEdit *txtEdi = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void navigate(int key, bool inCombo);
    void rebuildGrid();

    QPointer<tbv> m_tbv;
    int m_editCol = 0, m_editRow = 0;
    bool m_shown = false;
};
