#pragma once
// The table control's "Columns" page: one grid row per column (field, display field, caption, width,
// read-only flag, format), edited in place, with rows inserted, appended, deleted and moved, the
// missing fields of the data member completed, and an enumeration of the columns copied for code.
// While the page shows a table control, that control shows its grid view.

#include "PropertyPage.h"
#include "tbv.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class FlexGrid;
class FormatEditor;
class chk;
class QComboBox;
class txt;
class QPushButton;
class StdDataFormat;
namespace ado {
class Connection;
}

class ppgColumns : public PropertyPage
{
    Q_OBJECT
    Q_PROPERTY(bool fColmNameChanged READ fColmNameChanged WRITE setfColmNameChanged)

public:
    enum GridColumn { ColNumber, ColField, ColDisplayField, ColCaption, ColWidth, ColReadOnly, ColFormat };

    explicit ppgColumns(QWidget *parent = nullptr);

    void Initialize() override;
    void SelectionChanged() override;
    void Paint() override;
    void ApplyChanges() override;
    void Terminate() override;

    bool fColmNameChanged() const { return m_fColmNameChanged; }
    void setfColmNameChanged(bool on) { m_fColmNameChanged = on; }

    // The Boolean a ReadOnly word stands for; nullopt for a word the page does not know.
    static std::optional<bool> ReadOnlyWord(const QString &text);
    // The text a column enumeration is copied as.
    static QString EnumText(const tbv &control);

    // The page's operations, as its buttons and editors run them.
    void ShowCellEditor(bool entering, bool forgetting = false);
    void InsertColumnRow(int position);
    void DeleteRow();
    void SwapColumnRows(int current, int target);
    QString NextMissingField();
    void Complete();
    void CopyEnum();
    void FillFieldList();
    // Opens the format panel on a row's working format (show true) or writes it back and closes it.
    void EditFormat(bool show, int row);

    tbv *table() const { return m_tbv; }
    std::shared_ptr<StdDataFormat> workingFormat(int row) const;
    bool editorShown() const { return m_shown; }

    FlexGrid *grd = nullptr;
    QComboBox *cboFieldName = nullptr;
    // The cell editor of the Caption, Width and ReadOnly cells: the library's text field, typed as a
    // Boolean in the ReadOnly column.
    txt *txtEdi = nullptr;
    QPushButton *cmdInsert = nullptr, *cmdAppend = nullptr, *cmdDelete = nullptr, *cmdUp = nullptr,
                *cmdDown = nullptr, *cmdComplete = nullptr, *cmdCopyEnum = nullptr;
    chk *chkDisplayAll = nullptr;
    // The format panel, shown over the grid while a Format cell is edited.
    FormatEditor *picFormat = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeEditor(QWidget *editor, bool combo);
    // Ends the open edit; false when its text is refused and the editor stays open.
    bool endEdit();
    void navigate(int key, bool inCombo);
    void markWholeRow();
    void renumberFrom(int row);
    std::shared_ptr<ado::Connection> connection() const;

    QPointer<tbv> m_tbv;
    std::vector<std::shared_ptr<StdDataFormat>> m_formats; // by grid row - 1
    bool m_shown = false;
    int m_editCol = 0, m_editRow = 0, m_editLeftCol = 0, m_editTopRow = 0;
    QString m_keyDataMember, m_keyRecordSource;
    bool m_fColmNameChanged = false;
    bool m_refusing = false;
};
