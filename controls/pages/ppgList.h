#pragma once
// The "Bindings" page of the field controls txt, chk and cbo: the data member and field of the first
// selected control, and for a cbo its list member, bound column and list field. Each is offered as a
// list of what makes sense at that moment, an empty one showing its effective default in parentheses;
// a binding that cannot work turns its label red with the reason as its tool tip.
//
// A side is bound through a data source when one is set (its members, and their fields through the
// column-information class), else through a table control: the one the member names, or the one the
// control sits in; the list side then follows the lookup of the column the control is bound to.

#include "Extender.h"
#include "FieldFrame.h"
#include "PropertyPage.h"

#include <QPointer>

#include <array>

class Column;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class tbv;

class ppgList : public PropertyPage
{
    Q_OBJECT

public:
    explicit ppgList(QWidget *parent = nullptr);

    void SelectionChanged() override;
    void ApplyChanges() override;
    void EditProperty(const QString &PropertyName) override;
    void Terminate() override;

    // The slot's editor and label (slots 0 to 7, none at 3).
    QComboBox *combo(int slot) const { return m_combo[std::size_t(slot)]; }
    QLineEdit *text(int slot) const { return m_text[std::size_t(slot)]; }
    QLabel *label(int slot) const { return m_label[std::size_t(slot)]; }
    // The label shows a broken binding (red, the reason as its tool tip).
    bool broken(int slot) const;
    // The entries of a slot's list, in order.
    QStringList entries(int slot) const;
    // The slot's text is drawn grey: the property is left empty and its default applies.
    bool greyed(int slot) const;
    bool filled(int slot) const { return m_filled[std::size_t(slot)]; }

    QLabel *lblErrorHelp = nullptr;
    QPushButton *Command1 = nullptr;

    // "(x)" without its parentheses; any other text as it stands.
    static QString Unparenthesize(const QString &text);

private:
    void FillList(int slot);
    void fillSource(int slot);
    void fillMember(int slot);
    void fillField(int slot);
    void finishFill(int slot, const QString &remembered);
    void comboChanged(int slot);
    void MarkBindingLabel(int slot);
    tbv *FindBindingTbv(int slot, QString &reason);
    // The column of t the DataField names (parentheses taken off), with the reason when it has none.
    Column *boundColumnOf(tbv *t, QString &reason) const;
    QObject *services() const;
    int position(int slot) const;
    void setComboText(int slot, const QString &text);
    void setGrey(int slot, bool grey);
    QString extenderText(const char *name) const;
    void terminateKept();

    QPointer<Extender> m_extender;
    QPointer<FieldFrame> m_control;
    bool m_isCombo = false;
    bool m_loading = false;
    std::array<bool, 8> m_filled{};
    std::array<QString, 8> m_errors;
    std::array<QLabel *, 8> m_label{};
    std::array<QComboBox *, 8> m_combo{};
    std::array<QLineEdit *, 8> m_text{};
};
