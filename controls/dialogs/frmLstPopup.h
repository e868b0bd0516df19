#pragma once
// The drop-down list of a lookup column: a borderless window below the table control's current cell
// that lists the records of the column's foreign list by their display field. It holds only the rows in
// view and reads one record per row scrolled, through bookmarks of a read-only clone, so that lists of
// any length open at once. Choosing a row writes the row's key into the active column and closes it.

#include "PopupSupport.h"
#include "Variant.h"

#include <memory>
#include <vector>

class QListWidget;
class QScrollBar;

namespace ado {
class Field;
class Recordset;
} // namespace ado

class frmLstPopup : public popupSupport::PopupForm
{
    Q_OBJECT
public:
    // Rows the list shows at most.
    static constexpr int maxLines = 8;

    explicit frmLstPopup(QWidget *parent = nullptr);
    ~frmLstPopup() override;

    // Opens the list below the owner's current cell over a read-only clone of `rec`, showing the field
    // `strDisplayField` and selecting the record whose `strKeyField` equals `varValue` (the first
    // record for Empty or Null), and places the owner's cell button beside the list. The owner offers
    // DialogHost; the row chosen goes into its active column.
    void Init(QObject *owner, const std::shared_ptr<ado::Recordset> &rec, const Variant &varValue,
              const QString &strDisplayField, const QString &strKeyField);
    // Done (inherited) closes the list: hidden, unhooked, without owner; the clone stays until the next
    // Init.
    // The number of rows; setting it sizes the window and the scroll bar.
    int VisibleLines() const { return m_intVisibleLines; }
    void setVisibleLines(int n);

    // The scroll position: 1 when the top row is the list's first record.
    int32_t TopPosition() const { return m_lngTopPosition; }
    // The keys of the rows in view.
    const std::vector<Variant> &RowKeys() const { return m_avarRowKey; }

    QListWidget *lst1 = nullptr;
    QScrollBar *vsc = nullptr;

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void FillRows();
    void FillRow(int row);
    void vsc_Change();
    void lst1_Click();

    int m_intVisibleLines = 0;
    std::shared_ptr<ado::Recordset> m_recList;
    std::shared_ptr<ado::Field> m_fldDisplay;
    std::shared_ptr<ado::Field> m_fldBound;
    std::vector<Variant> m_avarRowBookmark;
    std::vector<Variant> m_avarRowKey;
    int32_t m_lngTopPosition = 1;
    // Positions the clone at opening: the found record and where filling turns upwards.
    Variant m_varFoundBookmark;
    Variant m_varStopPosition;
    // Set while the list fills its rows, so that only a user's selection chooses.
    bool m_fFilling = false;
};
