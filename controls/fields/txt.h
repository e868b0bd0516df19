#pragma once
// The control library's labelled text field ("fernquillTb2.txt"): a typed value shown as text in its
// variant type and data format, read back from what the user types with a message that points at the
// faulty character, a drop-down date picker for dates, and every committed change handed to the
// table-control column the field is joined to. Hosts place it on their forms; the table control makes
// it as its cell editor and its form-view fields.
//
// Its input is built when it is first shown and again when the value type, the line mode or the data
// format ask for another: a line edit, or the library's multi-line box when MultiLine is set, with a
// button at its right end for dates; the date picker lies over both while it is open.

#include "ComError.h"
#include "FieldEditor.h"
#include "FieldFrame.h"
#include "FieldValue.h"
#include "PropertyBag.h"
#include "mtb.h"
#include "tbt.h"

#include <QFont>
#include <QPointer>

#include <functional>
#include <optional>

#include <memory>

class QLineEdit;
class MultiLineTextBox;
class StdDataFormat;
class dtp;
class opt;
class frmOLE;

class txt : public FieldFrame, public FieldTextEditor
{
    Q_OBJECT
    Q_INTERFACES(_IFtbControl FieldEditor FieldTextEditor IHostedControl)
    Q_PROPERTY(Variant Value READ Value WRITE letValue)
    Q_PROPERTY(int Appearance READ Appearance WRITE setAppearance)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledState)
    Q_PROPERTY(QFont Font READ Font WRITE setFieldFont)
    Q_PROPERTY(int BackStyle READ BackStyle WRITE setBackStyle)
    Q_PROPERTY(int BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Locked READ Locked WRITE setLocked)
    Q_PROPERTY(QString PasswordChar READ PasswordChar WRITE setPasswordChar)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE setSelLength)
    Q_PROPERTY(QString SelText READ SelText WRITE setSelText)
    Q_PROPERTY(bool StandardSize READ StandardSize WRITE setStandardSize)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString ToolTipText READ ToolTipText WRITE setToolTipText)
    Q_PROPERTY(int WhatsThisHelpID READ WhatsThisHelpID WRITE setWhatsThisHelpID)
    Q_PROPERTY(bool MultiLine READ MultiLine WRITE setMultiLine)
    Q_PROPERTY(int VarType READ VarType WRITE setVarType)
    Q_PROPERTY(int Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(bool NullAllowed READ NullAllowed WRITE setNullAllowed)

public:
    explicit txt(QWidget *parent = nullptr);
    ~txt() override;

    // ---- appearance ----
    // 0 flat, 1 three-dimensional.
    int32_t Appearance() const { return m_appearance; }
    void setAppearance(int32_t appearance);
    // OLE colours (system colours follow the desktop's palette).
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    int32_t ForeColor() const { return m_foreColor; }
    void setForeColor(int32_t color);
    bool Enabled() const { return m_enabled; }
    void setEnabledState(bool enabled);
    QFont Font() const;
    void setFieldFont(const QFont &font);
    // 0 lets the form show through the label, 1 gives it the button face.
    int32_t BackStyle() const { return m_backStyle; }
    void setBackStyle(int32_t style);
    // 0 none, 1 fixed single.
    int32_t BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int32_t style);
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString &character);
    // A single-line input is 315 twips high whatever the control's height.
    bool StandardSize() const { return m_standardSize; }
    void setStandardSize(bool standard);
    // The label's text, and the option group's where the value is offered as a choice.
    void setCaption(const QString &caption) override;
    QString ToolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString &text);
    int32_t WhatsThisHelpID() const { return m_whatsThisHelpId; }
    void setWhatsThisHelpID(int32_t id);
    bool MultiLine() const { return fMultiLine; }
    void setMultiLine(bool multiLine);
    // 0 left, 1 right, 2 centre.
    int32_t Alignment() const { return m_alignment; }
    void setAlignment(int32_t alignment);
    // Lays the control out and shows its value with the current settings.
    Q_INVOKABLE void Refresh();
    // A hidden helper with a selector of the 16-bit integer type: 1 the library's App object, 3 whether
    // the text is too wide or too tall for the control, 4 the window handle. Empty for anything else.
    Q_INVOKABLE Variant Aux(const Variant &v);

    // ---- value ----
    // The value in the value type. Reading it validates a typed text first: a text the field refuses
    // raises that error (Null instead where nulls are allowed and only reading failed).
    Variant Value() override;
    // Stores, shows and commits a value: Change when it changed while the field has the focus.
    // Error 13 for a Null the field must not take.
    void letValue(const Variant &v);
    QString SelText() const;
    void setSelText(const QString &text);
    // Sets the shown text when the host lets "Text" change; the next Value read reads it.
    void setText(const QString &text);

    // ---- FieldEditor ----
    int32_t VarType() const override { return m_value.lngVarType; }
    // Converts the value held into the new type; a change to or from Date adds or removes the button.
    void setVarType(int32_t varType) override;
    bool NullAllowed() const override { return m_value.fNullAllowed; }
    void setNullAllowed(bool allowed) override { m_value.fNullAllowed = allowed; }
    bool Locked() const override { return m_locked; }
    void setLocked(bool locked) override;
    void SetOriginalValue(const Variant &v) override { m_value.varOriginal = v; }
    void SetValue(const Variant &v) override;
    bool ValueChanged() const override { return m_value.fValueChanged; }
    void CommitValue() override;

    // ---- FieldTextEditor ----
    QString Text() const override;
    int32_t SelStart() const override;
    void setSelStart(int32_t start) override;
    int32_t SelLength() const override;
    void setSelLength(int32_t length) override;
    bool TextEdited() const override { return fTextEdited; }
    Variant ParseText() override;
    void Validate(bool &Cancel) override;
    void RefuseEntry(const QString &why) override;
    bool Refusing() const override { return m_refusing; }
    // Esc gives the cell's value back where the field stands in a grid that does so: the message of a
    // refusal says so. A joined field always does.
    void setEscapeRestores(bool restores) { m_escapeRestores = restores; }
    // What an owner without a column behind it checks of a value typed (a grid whose cells hold its
    // column's type only): an empty answer takes the value, any other is why the entry is refused.
    void setValueCheck(std::function<QString(const Variant &)> check) { m_valueCheck = std::move(check); }
    // What an owner says of a text it cannot take, in its own words (a name it does not know, also
    // on a list field that takes texts beside its choices): the message is told as the owner wrote it.
    void setTextCheck(std::function<QString(const QString &)> check) { m_textCheck = std::move(check); }
    // A refusal told in the owner's own words.
    void RefuseEntrySaying(const QString &message);
    // Why a value read from a typed text is no value of a number type `varType`: a number past what the
    // type holds is read all the same (FieldValue keeps it for an owner to take or refuse). Empty where
    // it is one, or the type is no number type.
    static QString OutOfRange(const Variant &v, int32_t varType);

    // ---- _IFtbControl ----
    // Joins the column named by the extender's DataField (else the control's name) of the table
    // control `hgd`: takes its field's value, type and nullability, its format, read-only state and
    // tool tip. A control that finds no column stays unjoined and leaves `intCol` as it was.
    void Register(QObject *hgd, int16_t &intCol) override;

    // ---- IHostedControl ----
    void InitProperties() override;

    void ReadProperties(const PropertyBag &bag);
    void WriteProperties(PropertyBag &bag) const;

    // ---- for the library's own code ----
    // The extender's data format (nullptr when the host keeps none), as the format page edits it. A
    // field placed without a host form (a grid's cell editor) keeps the format it is given itself.
    std::shared_ptr<StdDataFormat> DataFormat() const;
    void setDataFormat(std::shared_ptr<StdDataFormat> format);
    // The input is the text box and the value type is not Date.
    bool IsDateMode() const;
    bool HasDatePicker() const { return DTPicker1 != nullptr; }
    // Opens (True) or closes the date picker over the text box; closing takes the picked date.
    void ShowDatePicker(bool fShow);
    // The text box (a line edit or the multi-line box's editor), the date button and the open date
    // picker; nullptr when there is none.
    QWidget *textBox() const;
    tbt *dateButton() const { return tbtDtp; }
    dtp *datePicker() const { return DTPicker1.get(); }
    // The data format the field shows and reads by; made with the defaults on first need.
    StdDataFormat *ownDataFormat();
    // ---- option lists ----
    // The option group that offers the choices of an "Options" data format; nullptr until the first.
    opt *optionGroup() const;

signals:
    // A changed value was committed (the field lost the focus, the label was clicked, code set it).
    void Change();
    // The user changed the text; a table control's cell editor writes it through as it is typed.
    void InputChange();
    void Click();
    void DblClick();
    // KeyCode 0 swallows the key, its character and its release included.
    void KeyDown(int16_t &KeyCode, int16_t &Shift);
    void KeyPress(int16_t &KeyAscii);
    void KeyUp(int16_t &KeyCode, int16_t &Shift);
    // Button 1 left, 2 right, 4 middle; x and y in twips from the text box's corner.
    void MouseDown(int16_t Button, int16_t Shift, float x, float y);
    void MouseMove(int16_t Button, int16_t Shift, float x, float y);
    void MouseUp(int16_t Button, int16_t Shift, float x, float y);

protected:
    void ResizeContents() override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The record's value from the table control: shown, and the base later edits are compared with.
    // Callers reach it through _IFtbControl; on the field itself Value is set with letValue.
    void setValue(const Variant &v) override;

    // -- input --
    void FullLayout();
    bool BuildOptions();
    void CreateInputControl(bool multiLine);
    void applyInputProperties();
    void ShowValue();
    QString DisplayText(const Variant &v);
    void SetTextQuiet(const QString &s);
    bool TakeOverDataFormat();
    bool IsDateType() const { return m_value.lngVarType == varTypeDate; }
    bool IsBinaryType() const { return m_value.lngVarType == varTypeBinary; }
    bool extenderVisible() const;
    bool isActiveControl() const;
    QColor labelBackground() const;
    void applyBackColor();
    QList<QWidget *> constituents() const;
    // What the layout places: the line edit, or the multi-line box around its editor.
    QWidget *inputWidget() const;

    // -- text box --
    QString boxText() const;
    void setBoxText(const QString &text);
    int32_t boxSelStart() const;
    int32_t boxSelLength() const;
    void setBoxSelStart(int32_t start);
    void setBoxSelLength(int32_t length);
    void boxTextChanged();

    // -- focus, keys, mouse --
    void focusChanged(QWidget *old, QWidget *now);
    bool contains(const QWidget *w) const;
    void EnterFocus();
    void ExitFocus();
    void focusInput();
    // Puts the focus back into the text box (when it is shown), without that counting as the user
    // entering the field.
    void keepFocusInBox();
    void inputGotFocus();
    bool inputKeyPressEvent(QObject *input, QKeyEvent *k);
    bool pickerKeyPressEvent(QKeyEvent *k);
    // A character key that this field cannot take (a read-only column or source, a binary value): the
    // table control says why, as its cells do. True when it was told.
    bool tellKeyRefused(int16_t keyCode, int16_t shift);
    // The status bar's word on a refused key taken back, once the field is left.
    void takeBackRefusal();
    // The drop-down calendar of a read-only field's picker: keys typed into it are refused as the field's.
    bool calendarKeyPressEvent(QKeyEvent *k);
    void ControlKeyDown(int16_t &KeyCode, int16_t &Shift);
    void ControlKeyPress(int16_t &KeyAscii);
    void InputKeyDown(int16_t &KeyCode, int16_t &Shift);
    void redeliver(QObject *input, QKeyEvent *k, int keyCode, int16_t keyAscii);
    bool mouseEvent(QObject *input, QEvent *e);
    void LabelClick();

    // -- date picker --
    void CreateDateButton();
    void RemoveDateButton();
    void placeDateButton();
    void placePicker();
    void ApplyDateFormat(dtp &picker, const QString &fmt);
    void buttonClick();
    void pickerKeyDown(int &KeyCode, int &Shift);
    void pickerCloseUp();
    void dropPickerDown();

    // -- option lists (txtOptions.cpp) --
    void LayoutOptions();
    void ShowOptionValue();
    void SyncOptionValue();
    void passToOptions();
    void optionChange();
    void optionKeyDown(int16_t &KeyCode, int16_t &Shift);
    void focusOptions();
    QPointer<opt> opt1;
    // Set while the field hands the group its value: what the group makes of it is no user's choice.
    bool fOptionPush = false;
    // The group holds what it made of the field's value, not a choice since.
    bool fOptionValuePushed = false;

    FieldValue m_value;
    std::shared_ptr<StdDataFormat> mDataFormat;
    std::shared_ptr<StdDataFormat> objDataFormatSnapshot;
    // The format handed to a field that has no extender to keep it, once one was handed.
    std::shared_ptr<StdDataFormat> m_unhostedFormat;
    bool m_formatUnhosted = false;

    // Stored properties.
    int32_t m_backColor;
    int32_t m_foreColor;
    int32_t m_backStyle = 1;
    int32_t m_appearance = 1;
    int32_t m_borderStyle = 1;
    int16_t intBorderKind = 2;
    bool m_enabled = true;
    bool m_locked = false;
    QString m_passwordChar;
    QString m_toolTipText;
    int32_t m_whatsThisHelpId = 0;
    int32_t m_alignment = 0;
    bool m_standardSize = true;
    QFont m_font;
    bool m_fontSet = false;

    // The input.
    int32_t lngInputKind = 0;
    bool fMultiLine = false;
    QPointer<QLineEdit> m_line;
    QPointer<mtb> m_multi;
    QPointer<tbt> tbtDtp;
    std::unique_ptr<dtp> DTPicker1;
    QString strText;
    int32_t lngSelStart = 0;
    int32_t lngSelLength = 0;

    // The edit in progress.
    bool fHasFocus = false;
    bool fTextDirty = false;
    bool fTextEdited = false;
    bool fMouseDown = false;
    bool fSwallowKey = false;
    bool fPickerShown = false;
    bool fCommitPending = false;
    bool fCommitBusy = false;
    bool fValueLetBusy = false;
    bool fFromOleWindow = false;
    bool fOptionsBuilt = false;
    ComError m_validateError;
    // A refusal is under way, from the entry refused to one turn of the event loop after its message
    // closed: everything one attempt to leave brings about (the focus leaving, the host reading the
    // value as its cell closes, the box taking the focus and giving it back) is that one refusal.
    bool m_refusing = false;
    bool m_escapeRestores = false;
    std::function<QString(const Variant &)> m_valueCheck;
    std::function<QString(const QString &)> m_textCheck;
    // The refusal under way is told in the owner's words, not in the field's.
    bool m_ownersWords = false;
    QString m_refusalMessage;
    // The text as the person last typed it, until a value is given to the field: a refusal names it and
    // gives it back, though a commit showed the value its own way since.
    std::optional<QString> m_typedText;
    // While the field has the focus, a press elsewhere on its form is an attempt to leave: refused, it
    // is held back, so that the click only brings the message and moves no cell, presses no button and
    // picks no row (also on a control that takes no focus).
    QPointer<QObject> m_pressWatch;
    void WatchPresses(bool on);
    void TellRefusal();
    QString RefusalMessage(const QString &typed, const QString &why);

    // Qt's side of the events.
    bool m_focusInside = false;
    bool m_restoringFocus = false;
    bool m_programmaticText = false;
    bool m_redelivering = false;
    int m_swallowedKey = 0;
    // The table control was told of a refused key in this field: leaving the field takes it back.
    bool m_keyRefusalTold = false;

    // ---- binary values and the OLE window (txtBinary.cpp) ----
public:
    // The OLE window the field's button opened, until it unloads; nullptr while none is open.
    frmOLE *oleWindow() const;

private:
    // The button of a binary field: opens the OLE window beside the field, or closes the open one,
    // which hands a changed object back first.
    void OleButtonClick();
    // F4 and Alt+Down (key code + 65536 x shift) open the window when none is open; true when taken.
    bool BinaryKeyDown(int32_t key);
    void mfrmOle_WantsValue();
    void mfrmOle_HasNewValue();

    QPointer<frmOLE> mfrmOle;
};
