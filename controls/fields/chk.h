#pragma once
// The control library's labelled check box ("fernquillTb2.chk") for Boolean-like values. Its value is
// not the check state itself: unchecked stands for FalseValue, checked for TrueValue and grey for the
// null value, and a click on a field that may be Null steps through unchecked, checked and grey. Joined
// to a table control's column it takes the column's values, nullability and lock, and a user's click
// marks the column changed.

#include "FieldEditor.h"
#include "FieldFrame.h"
#include "PropertyBag.h"

#include <QCheckBox>
#include <QFont>
#include <QPointer>

#include <cstdint>

class chk : public FieldFrame, public FieldEditor
{
    Q_OBJECT
    Q_INTERFACES(_IFtbControl FieldEditor IHostedControl)
    Q_PROPERTY(Variant Value READ Value WRITE letValue)
    Q_PROPERTY(Variant FalseValue READ FalseValue WRITE setFalseValue)
    Q_PROPERTY(Variant TrueValue READ TrueValue WRITE setTrueValue)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledState)
    Q_PROPERTY(QFont Font READ Font WRITE setFieldFont)
    Q_PROPERTY(int BackStyle READ BackStyle WRITE setBackStyle)
    Q_PROPERTY(int LabelAlign READ LabelAlign WRITE setLabelAlign)
    Q_PROPERTY(int LabelWidth READ LabelWidth WRITE setLabelWidth)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)
    Q_PROPERTY(int WhatsThisHelpID READ WhatsThisHelpID WRITE setWhatsThisHelpID)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)

public:
    explicit chk(QWidget *parent = nullptr);
    ~chk() override;

    // OLE colours: the control's own background (not the box's or the label's), the box's text.
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(int32_t color);
    // Also takes the control in and out of the tab order.
    bool Enabled() const;
    void setEnabledState(bool enabled);
    // The box's font; the label keeps its own.
    QFont Font() const;
    void setFieldFont(const QFont &font);
    // The label's: 0 transparent, 1 opaque.
    int32_t BackStyle() const { return m_backStyle; }
    void setBackStyle(int32_t style);
    Q_INVOKABLE void Refresh();
    // 1 above, 3 to the left; error 380 for anything else.
    void setLabelAlign(int32_t align);
    // Moves the box to the label's end, whatever the alignment.
    void setLabelWidth(int32_t twips);
    QString ToolTipText() const;
    void setToolTipText(const QString &text);
    int32_t WhatsThisHelpID() const { return m_whatsThisHelpId; }
    void setWhatsThisHelpID(int32_t id);
    bool WordWrap() const;
    void setWordWrap(bool on);

    // The value as it was last set or clicked.
    Variant Value() override { return varValue; }
    // Shows the state the value stands for; Value afterwards reads `v` itself.
    void letValue(const Variant &v);
    Variant FalseValue() const { return varFalseValue; }
    void setFalseValue(const Variant &v);
    Variant TrueValue() const { return varTrueValue; }
    void setTrueValue(const Variant &v);

    // ---- _IFtbControl ----
    // Joins the column named by the extender's DataField (else the control's name): its Boolean field
    // or boolean format gives the false, true and null values and whether a click reaches grey; a
    // read-only column disables the box.
    void Register(QObject *hgd, int16_t &intCol) override;

    // ---- FieldEditor ----
    // The type the value is converted to when it is given (12, Variant, until a column gives its own).
    int32_t VarType() const override { return m_varType; }
    void setVarType(int32_t varType) override;
    // A click steps through grey only while Null may be stored.
    bool NullAllowed() const override { return fNullable; }
    void setNullAllowed(bool allowed) override { fNullable = allowed; }
    // A locked box is disabled, as a read-only column's is.
    bool Locked() const override { return !Enabled(); }
    void setLocked(bool locked) override { setEnabledState(!locked); }
    void SetOriginalValue(const Variant &v) override { m_varOriginal = v; }
    void SetValue(const Variant &v) override;
    bool ValueChanged() const override { return m_fValueChanged; }
    // A click hands its value to the joined column at once; this hands one the column refused again.
    void CommitValue() override;

    // ---- IHostedControl ----
    void InitProperties() override;

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // ---- for the library's own code and tests ----
    QCheckBox *box() const { return chk1; }
    QWidget *focusMark() const { return shpMark; }
    bool Nullable() const { return fNullable; }
    Variant NullValue() const { return varNullValue; }

signals:
    void Click();
    void KeyDown(int16_t &KeyCode, int16_t &Shift);
    void KeyPress(int16_t &KeyAscii);
    void KeyUp(int16_t &KeyCode, int16_t &Shift);
    // Button 1 left, 2 right, 4 middle; x and y in twips from the box's corner.
    void MouseDown(int16_t &Button, int16_t &Shift, float &x, float &y);
    void MouseMove(int16_t &Button, int16_t &Shift, float &x, float &y);
    void MouseUp(int16_t &Button, int16_t &Shift, float &x, float &y);

protected:
    void ResizeContents() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void AmbientChanged(const QString &PropertyName) override;

private:
    // The record's value from the table control: shown, never taken for an edit of the record.
    void setValue(const Variant &value) override;
    // The box's state changed, by the user or by code.
    void BoxClick();
    void setBoxState(int32_t state);
    int32_t boxState() const;
    void placeBox(double left, double top);
    void focusChanged(QWidget *old, QWidget *now);
    bool mouseEvent(QEvent *e);

    QCheckBox *chk1;
    QWidget *shpMark;

    Variant varFalseValue;
    Variant varTrueValue;
    Variant varNullValue;
    Variant varValue;
    bool fNullable = false;
    int32_t m_varType = 12;
    Variant m_varOriginal;
    bool m_fValueChanged = false;
    bool fSettingValue = false;
    bool fPushing = false;
    int32_t lngLastState = 0;

    int32_t m_backColor;
    int32_t m_foreColor;
    int32_t m_backStyle = 1;
    int32_t m_whatsThisHelpId = 0;
    QString m_toolTipText;
    // The box's place in twips, and the label width it was last laid out for.
    double m_boxLeft = 1050;
    double m_boxTop = 30;
    float m_appliedLabelWidth = 1000;
    bool m_hasFocus = false;
};
