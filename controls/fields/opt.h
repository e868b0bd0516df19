#pragma once
// The control library's option group ("fernquillTb2.opt"), which a text field lays over itself when
// its data format lists the allowed values. It shows a caption and the choices (each a caption and a
// value) as option buttons when its height allows, else as a list box, else as a drop-down combo box
// in which typed text is completed from the choices and, with FreeEditable, may be a value of its own.
// Its value is matched to a choice exactly first, then loosely (the number 2 matches the text "2").
//
// Positions and sizes inside are in pixels; LabelWidth is in the container's twips.

#include "FieldEditor.h"
#include "FieldValue.h"
#include "PropertyBag.h"
#include "UserControl.h"
#include "Variant.h"
#include "optLayout.h"
#include "ppt.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;

class opt : public QWidget, public IHostedControl, public FieldEditor
{
    Q_OBJECT
    Q_INTERFACES(IHostedControl FieldEditor)
    Q_PROPERTY(Variant Value READ Value WRITE setValue)
    Q_PROPERTY(int ListCount READ ListCount WRITE setListCount)
    Q_PROPERTY(int ListIndex READ ListIndex WRITE setListIndex)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(bool FreeEditable READ FreeEditable WRITE setFreeEditable)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE setSelLength)
    Q_PROPERTY(QString SelText READ SelText WRITE setSelText)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int BackStyle READ BackStyle WRITE setBackStyle)
    Q_PROPERTY(int LabelBackColor READ LabelBackColor WRITE setLabelBackColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int LabelWidth READ LabelWidth WRITE setLabelWidth)
    Q_PROPERTY(int LabelAlign READ LabelAlign WRITE setLabelAlign)
    Q_PROPERTY(bool StandardSize READ StandardSize WRITE setStandardSize)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)

public:
    explicit opt(QWidget *parent = nullptr);
    ~opt() override;

    // ---- value and choices ----
    Variant Value() const { return m_value; }
    // Shows the matching choice (none when no choice matches and free editing is off). Raises no
    // Change itself; the presentation's own handling of the new selection may.
    void setValue(const Variant &v);
    int16_t ListCount() const { return intListCount; }
    // Resizes the choices, keeping the first ones, and the buttons or rows that show them.
    void setListCount(int32_t n);
    // The caption of choice `Index` ("&" marks an access key); -1 all of them as an array.
    Q_INVOKABLE Variant List(int32_t Index) const;
    // An index outside the choices stores nothing; -1 takes an array, one caption per choice.
    Q_INVOKABLE void letList(int32_t Index, const Variant &v);
    Q_INVOKABLE Variant ItemData(int32_t Index) const;
    Q_INVOKABLE void letItemData(int32_t Index, const Variant &v);
    // -1 when no choice is selected.
    int16_t ListIndex() const;
    // Selects choice i and takes its value; -1 clears the selection.
    void setListIndex(int32_t i);
    // The selected choice's text; with free editing the value as text.
    QString Text() const;
    // With free editing the text becomes the value; otherwise the choice of that text is selected,
    // and a text that is no choice clears the selection.
    void setText(const QString &s);
    bool FreeEditable() const { return fFreeEditable; }
    void setFreeEditable(bool on) { fFreeEditable = on; }
    int32_t SelStart() const;
    void setSelStart(int32_t start);
    int32_t SelLength() const;
    void setSelLength(int32_t length);
    QString SelText() const;
    void setSelText(const QString &text);

    // ---- appearance ----
    // OLE colours.
    int32_t BackColor() const { return lngBackColor; }
    void setBackColor(int32_t color);
    int32_t BackStyle() const;
    void setBackStyle(int32_t style);
    int32_t LabelBackColor() const { return lngLabelBackColor; }
    void setLabelBackColor(int32_t color);
    QString Caption() const;
    void setCaption(const QString &caption);
    int32_t LabelWidth() const { return lngLabelWidth; }
    void setLabelWidth(int32_t width);
    // 1 the label above, 3 to the left; error 380 for anything else.
    int32_t LabelAlign() const { return lngLabelAlign; }
    void setLabelAlign(int32_t align);
    bool StandardSize() const { return fStandardSize; }
    void setStandardSize(bool on);
    bool Locked() const override { return fLocked; }
    void setLocked(bool locked) override;
    // 0 flat, 1 three-dimensional; 0 no border, 1 fixed single. Neither rearranges: call Refresh.
    int32_t Appearance() const { return lngAppearance; }
    void setAppearance(int32_t appearance);
    int32_t BorderStyle() const { return lngBorderStyle; }
    void setBorderStyle(int32_t style) { lngBorderStyle = style; }
    // "general text (value: tip; value: tip)" gives the option buttons of those values their own tips.
    QString ToolTipText() const { return strToolTipText; }
    void setToolTipText(const QString &text);

    // ---- FieldEditor ----
    // The type a given value is converted to (12, Variant, by default).
    int32_t VarType() const override { return m_varType; }
    void setVarType(int32_t varType) override;
    bool NullAllowed() const override { return m_fNullAllowed; }
    void setNullAllowed(bool allowed) override { m_fNullAllowed = allowed; }
    void SetOriginalValue(const Variant &v) override { m_varOriginal = v; }
    // Shows the matching choice of the value converted to VarType.
    void SetValue(const Variant &v) override
    {
        setValue(GivenValue(v, m_varType, m_fNullAllowed, m_varOriginal));
    }
    // The user chose or typed since the group was last given a value.
    bool ValueChanged() const override { return m_fValueChanged; }
    // The group joins no column itself: the text field it lies over takes the value on Change, which a
    // choice raises as it is made. A value of its own typed into the combo box raises it here.
    void CommitValue() override;

    // Arranges the choices for the present size and repaints.
    Q_INVOKABLE void Refresh();
    // Property changes stop rearranging until the next arrangement.
    Q_INVOKABLE void NoRefresh() { fArranged = false; }

    // ---- IHostedControl ----
    void InitProperties() override;
    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // ---- for the library's own code and tests ----
    // 0 not arranged yet, 1 option buttons, 2 list box, 3 combo box.
    int32_t Mode() const { return lngMode; }
    QRadioButton *button(int32_t i) const;
    int32_t loadedButtons() const { return int32_t(aopt.size()); }
    QListWidget *listBox() const { return lst1; }
    QComboBox *comboBox() const { return cbo1; }
    ppt *marker() const { return ppt1; }
    QLabel *label() const { return lbl1; }
    QGroupBox *frame() const { return WLFrame1; }
    QWidget *coverLeft() const { return shpCoverLeft; }
    QWidget *coverBottom() const { return shpCoverBottom; }

signals:
    void Change();
    void DblClick();
    // Button 1 left, 2 right, 4 middle; x and y in pixels.
    void MouseUp(int16_t &Button, int16_t &Shift, float &X, float &Y);
    void MouseMove(int16_t &Button, int16_t &Shift, float &X, float &Y);
    void MouseDown(int16_t &Button, int16_t &Shift, float &X, float &Y);
    // Every key stroke inside the control, before the inner control sees it: KeyCode 0 swallows it.
    void KeyUp(int16_t &KeyCode, int16_t &Shift);
    void KeyPress(int16_t &KeyAscii);
    void KeyDown(int16_t &KeyCode, int16_t &Shift);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // -- arrangement --
    void Arrange();
    void RearrangeIfArranged();
    void ResizeHandling();
    void LoadButtons(int32_t n);
    QRadioButton *makeButton(int32_t i);
    void fillRows(bool combo);
    void makeCombo();
    void announce(const QString &key) const;

    // -- choices and value --
    int32_t FindValueIndex(const Variant &v) const;
    Variant displayArray() const;
    bool ApplyItemToolTips(QString &s);
    void turnButtonOn(int32_t i);
    void allButtonsOff();
    void selectListRow(int32_t i);
    void selectComboRow(int32_t i);
    void ButtonClick(int32_t i);
    void ListClick();
    void ComboClick();
    void ComboTextChange();
    bool ComboKeyDown(int16_t &KeyCode);
    bool ComboValidate();
    void focusChanged(QWidget *old, QWidget *now);
    bool inside(const QWidget *w) const;
    bool previewKey(QEvent *e);

    // The choices: captions as set, their display texts, their values.
    std::vector<Variant> varList;
    std::vector<QString> strDisplay;
    std::vector<Variant> varItemData;
    int16_t intListCount = 1;
    Variant m_value;
    bool fFreeEditable = false;
    bool fLocked = false;
    int32_t m_varType = 12;
    bool m_fNullAllowed = true;
    Variant m_varOriginal;
    bool m_fValueChanged = false;
    bool m_fTypedPending = false;
    bool fHasFocus = false;
    bool fUserChanged = false;
    bool fClickGuard = false;
    int16_t intInvalidLeaves = 0;
    int32_t lngSelStart = 0;
    int32_t lngSelLength = 0;

    int32_t lngMode = OptionLayout::NotArranged;
    bool fArranged = false;
    int32_t lngHighestButton = 0;
    bool fStandardSize = true;
    int32_t lngBorderStyle = 0;
    int32_t lngAppearance = 1;
    int32_t lngLabelAlign = 1;
    int32_t lngLabelWidth = 600;
    int32_t lngBackColor;
    int32_t lngLabelBackColor;
    QString strToolTipText;

    std::vector<QRadioButton *> aopt;
    QButtonGroup *m_group;
    QListWidget *lst1;
    QGroupBox *WLFrame1;
    QLabel *lbl1;
    QWidget *shpCoverBottom;
    QWidget *shpCoverLeft;
    QPointer<QComboBox> cbo1;
    QPointer<ppt> ppt1;
    // Set while code fills or selects in the inner controls, whose own signals then mean nothing.
    bool fFilling = false;
    bool fValidating = false;
};
