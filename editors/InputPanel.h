#pragma once
// The editor's input panel: a stack of rows in a frame that scrolls, each a check box (yes, no or not
// decided) or a typed field with its label. Rows are hidden by a clear and reused, never removed.
//
// A field row is the control library's field `txt`, placed on the editor's form by its ProgID like any
// other control the form hosts: it shows and reads its value in the row's variant type and points at
// the character a refused text goes wrong at. A row that offers choices (the wizard's lists) shows a
// drop-down list with its label instead, which may also take a value typed by hand.

#include "Variant.h"

#include <QFrame>
#include <QList>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QScrollBar;
class txt;

class InputPanel : public QFrame
{
    Q_OBJECT
public:
    struct FieldRow
    {
        txt *field = nullptr;
        // Shown instead of `field` while the row offers choices: each item's data is the value it gives.
        QWidget *choiceRow = nullptr;
        QLabel *choiceLabel = nullptr;
        QComboBox *choices = nullptr;
        // The choices open, all in view, for a row of a few alternatives: a view of `choices`' items
        // whose current item is `choices`' current one.
        QListView *list = nullptr;
        int varType = 8;
    };

    explicit InputPanel(QWidget *parent = nullptr);

    void Clear();
    // A check row: `value` 0 unchecked, 1 checked, 2 not decided.
    QCheckBox *addCheckRow(const QString &label, const QString &tag, int value);
    // A field row of a variant type, empty (Null). Error 429 when the field control cannot be made.
    FieldRow &addFieldRow(const QString &label, int varType);
    // The last field row offers choices (label, value); `freeInput` lets the user type another value.
    // `openAlternatives`, the number of alternatives the row was made from: from 1 to 11 the choices are
    // an open list as high as they need (17 pixels an alternative after the first, 42 for the first),
    // and the rows below move down by as much; otherwise a drop-down of the usual height.
    void setChoices(int i, const std::vector<std::pair<QString, QString>> &choices, bool freeInput,
                    int openAlternatives = 0);
    // The height of a field row made from that many alternatives (0: not from alternatives).
    static int choiceRowHeight(int alternatives);
    // Shows a value in a field row: the choice that gives it, else the value itself; Null empties it.
    void setFieldValue(int i, const Variant &value);

    int checkRowCount() const { return m_checksUsed; }
    int fieldRowCount() const { return m_fieldsUsed; }
    QCheckBox *checkRow(int i) const { return m_checks.value(i); }
    const FieldRow &fieldRow(int i) const { return m_fields.at(i); }
    // The label of a field row.
    QString fieldCaption(int i) const;
    // Whether the field row shows its choices rather than its field.
    bool offersChoices(int i) const;
    // 0, 1 or 2 as a check row's value.
    static int checkValue(const QCheckBox *box);
    // The typed value of a field row: Null when empty; false with the reason when the text does not
    // read as the row's type.
    bool fieldValue(int i, Variant &value, QString &error) const;
    // Shows a refusal in the row, gives it the focus and puts the caret where the text goes wrong.
    void refuse(int i, const QString &error);

    QWidget *picClient() const { return m_client; }
    QScrollBar *VScroll1() const { return m_scroll; }
    // Places the client and the scroll bar for the frame's current size.
    void layoutClient();
    // The first row takes the focus.
    void focusFirst();

signals:
    // A field row was double-clicked (the wizard's Next).
    void fieldDoubleClicked(int i);
    // The user chose or typed a new value in a field row.
    void fieldChanged(int i);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    txt *makeField(int index);
    QWidget *rowWidget(const FieldRow &f) const;
    QWidget *focusTarget(const FieldRow &f) const;

    QWidget *m_client;
    QScrollBar *m_scroll;
    QList<QCheckBox *> m_checks;
    QList<FieldRow> m_fields;
    int m_checksUsed = 0;
    int m_fieldsUsed = 0;
    int m_top = 2;
    // Set while the panel itself puts a value into a row: no user's change to report.
    bool m_filling = false;
    // Set while an open list follows its drop-down's current item: no user's choice to report.
    bool m_mirroring = false;
};
