#pragma once
// The panel on which a page edits one data format: its kind (none, custom text, check box, named date
// and time format, option list), the custom text, the three check-box values with their types, and
// the option list's entries in a reduced grid. The columns page shows it over its grid for one row's
// working format and offers the check-box kind; the text field's format page is nothing but this panel
// and writes option lists in their literal form.
//
// An option list is kept in one of two forms: Format "Options" with the entries' saved form in
// TrueValue (the columns page), or Format "Options(" text, value, ... ")" with Basic literals (the
// format page). Both pages read both; the format page also rewrites the saved form as literals.

#include "Variant.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QToolButton;
class StdDataFormat;
class grd;
class txt;

class FormatEditor : public QWidget
{
    Q_OBJECT

public:
    enum Page { ColumnsPage, FormatPage };
    // The kinds of format, in the list's order; the format page offers no Checkbox.
    enum Kind { KindNone, KindCustom, KindCheckbox, KindDateTime, KindOptions };

    explicit FormatEditor(Page page, QWidget *parent = nullptr);

    Page page() const { return m_page; }
    // The kind list's index of a kind on this page; -1 for a kind the page does not offer.
    int kindIndex(Kind kind) const;
    // The kind of the selected item; nullopt while none is selected.
    std::optional<Kind> selectedKind() const;

    // Selects the first item whose value is `value`; none (index -1) when no item has it.
    static void SelectByItemData(QComboBox *list, int value);
    // The named date and time formats, in their list's order.
    static const QStringList &namedFormats();

    // Shows a format. Every statement goes through `step`, which tells whether to go on after it
    // (the columns page stops at the first failure; the format page asks the developer).
    using Step = std::function<bool(const std::function<void()> &)>;
    void ShowFormat(const StdDataFormat &format, const Step &step);
    // Writes the panel back into a format by this page's rules; a property that cannot be written
    // keeps what it had.
    void WriteBack(StdDataFormat &format);

    // The literal form of an option list built from the option grid.
    QString LiteralOptionList();

    QComboBox *cboFType = nullptr;
    txt *txtFormat = nullptr;
    QComboBox *cboDateTimeFormat = nullptr;
    std::array<txt *, 3> txtBool{};
    std::array<QComboBox *, 3> cboBoolType{};
    grd *grdOptList = nullptr;
    txt *txtListCount = nullptr;
    // The columns page's button that closes the panel; nullptr on the format page.
    QToolButton *picClose = nullptr;

signals:
    // An edit the page counts as a change (by the page's own rules), or a value that differs on
    // writing back.
    void markChanged();
    void closeClicked();

private:
    Variant TrackChange(const Variant &oldValue, const Variant &newValue);
    void kindChosen();
    void optionGridChanged();
    void listCountChanged();
    bool loadLiteralOptions(const QString &formatText, const Step &step);
    void writeBackColumns(StdDataFormat &format);
    void writeBackFormatPage(StdDataFormat &format);
    // The format page counts its edits as changes; the columns page leaves that to writing back.
    void pageEdit();

    Page m_page;
    // Set while a format is being shown: what the panel's controls do then is no developer's edit.
    bool m_loading = false;
};
