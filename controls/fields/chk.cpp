/*
 * Shows a value as a check box with a label, translating between the box's three states and
 * configurable values for true, false and Null. Register joins the field to a table control's
 * column and takes type, values, nullability and read-only state from it. Every change of the
 * box's state runs BoxClick, which derives the value, notes an edit and marks the joined column as
 * changed. Because code changes the box through the same path, two flags tell the cases apart:
 * fSettingValue while a value is being assigned, and fPushing while that value comes from the
 * record. Both must be reset even when the assignment fails, or later clicks would not count as
 * edits.
 */
#include "chk.h"

#include "CheckBoxValue.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FieldFrameLayout.h"
#include "FieldHost.h"
#include "FieldValue.h"
#include "KeyCodes.h"
#include "OleColor.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "basPimGridTbv.h"
#include "basPimGridValues.h"
#include "txtSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

namespace {

constexpr int adBooleanType = 11;
constexpr double boxSize = 200;
constexpr double markSize = 250;
constexpr double markOffset = 30;

// The platform's own step of a click: a grey box becomes checked, as an unchecked one does.
class CheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // Replaces Qt's own cycle, so that this step gives only checked or unchecked. Grey has to come
    // through setBoxState, as it can when BoxClick corrects the cycle of a nullable field.
    void nextCheckState() override
    {
        const int32_t now = checkState() == Qt::Checked ? 1 : checkState() == Qt::PartiallyChecked ? 2 : 0;
        setCheckState(CheckBoxValue::Clicked(now) == CheckBoxValue::Checked ? Qt::Checked : Qt::Unchecked);
    }
};

// The dotted rectangle around the box while the field has the focus.
class FocusMark : public QWidget
{
public:
    explicit FocusMark(QWidget *parent)
        : QWidget(parent)
    {
        // The rectangle is larger than the box, so without this it would take clicks meant for
        // what lies beneath its edge.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // QPainter draws a rectangle's right and bottom lines one pixel beyond its size.
        // Unadjusted, they would fall outside the widget and be cut off.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Any state other than unchecked and checked is shown as grey. boxState is the way back.
Qt::CheckState checkStateOf(int32_t state)
{
    switch (state) {
    case CheckBoxValue::Unchecked:
        return Qt::Unchecked;
    case CheckBoxValue::Checked:
        return Qt::Checked;
    default:
        return Qt::PartiallyChecked;
    }
}

} // namespace

chk::chk(QWidget *parent)
    : FieldFrame(parent)
    , chk1(new CheckBox(this))
    , shpMark(new FocusMark(this))
    , varNullValue(Variant::null())
    , m_backColor(vbButtonFace)
    , m_foreColor(vbWindowText)
{
    setObjectName(QStringLiteral("chk"));
    // The inner box takes the focus, not the field, which is why focus changes are followed
    // through the application's signal further down.
    setFocusPolicy(Qt::NoFocus);
    chk1->setObjectName(QStringLiteral("chk1"));
    shpMark->setObjectName(QStringLiteral("shpMark"));
    shpMark->hide();
    shpMark->lower();
    setMnemonicTarget(chk1);
    // Every state change runs the click handling, a change made by code as well as the user's click.
    connect(chk1, &QCheckBox::stateChanged, this, [this] { BoxClick(); });
    chk1->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &chk::focusChanged);
    // Laid out on every resize, visible or not.
    fLaidOut = true;
    placeBox(m_boxLeft, m_boxTop);
}

// The child widgets are deleted only by the base class's destructor, after this class's members
// are gone. A focus or state change raised at that point would otherwise call into a partly
// destroyed object.
chk::~chk()
{
    disconnect(qApp, nullptr, this, nullptr);
    chk1->disconnect(this);
}

void chk::InitProperties()
{
    // Alignment comes first because it sets the box's top to 30; setting the width then moves the
    // box sideways to the label's end and keeps that top.
    setLabelAlign(FieldFrameLayout::labelLeft);
    setLabelWidth(1000);
}

// ---- the box and its value ----

int32_t chk::boxState() const
{
    switch (chk1->checkState()) {
    case Qt::Unchecked:
        return CheckBoxValue::Unchecked;
    case Qt::Checked:
        return CheckBoxValue::Checked;
    default:
        return CheckBoxValue::Grey;
    }
}

// Qt signals a state change only when the state differs, so setting the state already shown does
// not run BoxClick.
void chk::setBoxState(int32_t state)
{
    chk1->setCheckState(checkStateOf(state));
}

// Runs for user clicks and for changes by code. The order matters: the state is corrected and the
// value derived from it before the column is marked, so that Value is already current when the
// table control or a Click handler asks for it.
void chk::BoxClick()
{
    goPastAndClear("a failure must not escape the box's signal; the state shown is corrected by the nested "
                   "run or the next value",
                   [&] {
                       if (fNullable) {
                           // Setting the box runs this handling once more, nested, before the rest of this
                           // run.
                           if (!fSettingValue) {
                               // The correction starts from the state before this click, as
                               // lngLastState is not yet updated. Setting the box calls this
                               // method again; that nested run finds the same correction, which
                               // changes nothing and so ends the recursion. Both runs go on to the
                               // end, so a corrected click emits Click twice.
                               const int32_t corrected = CheckBoxValue::CycleCorrection(lngLastState);
                               if (corrected >= 0)
                                   setBoxState(corrected);
                           }
                           // Recorded for changes by code too, so that the next click continues
                           // from the state actually shown.
                           lngLastState = boxState();
                       }
                       varValue =
                           CheckBoxValue::ValueOf(boxState(), varFalseValue, varTrueValue, varNullValue);
                   });
    // A value assigned by code is not the user's edit, so it leaves nothing for CommitValue to
    // hand over.
    if (!fPushing && !fSettingValue)
        m_fValueChanged = true;
    // A record's value the table control pushes in is no edit of that record.
    if (chk1->isEnabled() && fJoined && !fPushing) {
        // A column that refuses the mark keeps its value as the table control last read it; the record's
        // own state is the table control's to show.
        goPastAndClear("the table control keeps the record's changed state and shows its own refusals", [&] {
            // Only fPushing holds this back, not fSettingValue: a value the host assigns to a
            // joined, enabled box marks the column when it changes the state, although
            // m_fValueChanged stays as it was.
            if (FieldHost *table = ParentTable())
                table->ColumnsItem(Variant(intColumnIndex))->setDirty(true);
        });
    }
    Err().Clear();
    emit Click();
    announce(QStringLiteral("Value"));
}

// The state is worked out before the flag is set, so a value that cannot be translated raises its
// error with nothing changed.
void chk::letValue(const Variant &v)
{
    const int32_t state = CheckBoxValue::StateOf(v, varFalseValue, varTrueValue);
    fSettingValue = true;
    try {
        setBoxState(state);
    } catch (...) {
        // Left set, the flag would stop later clicks from being corrected and from counting as
        // edits.
        fSettingValue = false;
        throw;
    }
    fSettingValue = false;
    // Replaces what BoxClick derived from the state, so Value returns exactly what was given. It
    // is also needed when the state did not change, as BoxClick then did not run.
    varValue = v;
    announce(QStringLiteral("Value"));
}

// Changes only what the unchecked state stands for. The box and the current value stay until the
// next assignment or click translates them anew.
void chk::setFalseValue(const Variant &v)
{
    varFalseValue = CheckBoxValue::Normalised(v);
    announce(QStringLiteral("FalseValue"));
}

void chk::setTrueValue(const Variant &v)
{
    varTrueValue = CheckBoxValue::Normalised(v);
    announce(QStringLiteral("TrueValue"));
}

// Shows the record's value without marking the column. A failure is passed over here, while
// SetValue lets it reach the caller; the changed flag is also left alone, which SetValue clears.
void chk::setValue(const Variant &value)
{
    fPushing = true;
    goPastAndClear(
        "a pushed value the box cannot show leaves it as it was; the record's value is not changed by it",
        [&] { letValue(value); });
    fPushing = false;
    Err().Clear();
}

// Converts the current value to the new type and shows it as a pushed value, so that a change of
// type does not mark the record. Unlike SetValue, it passes true instead of fNullable to the
// conversion.
void chk::setVarType(int32_t varType)
{
    m_varType = varType;
    goPastAndClear("a value the new type cannot hold keeps the former one shown",
                   [&] { setValue(GivenValue(varValue, m_varType, true, m_varOriginal)); });
}

// Conversion comes before the flag, so a value that cannot be converted leaves the field
// untouched. The edit mark is cleared only once the value is shown; after a failure an earlier
// edit is still pending.
void chk::SetValue(const Variant &v)
{
    const Variant value = GivenValue(v, m_varType, fNullable, m_varOriginal);
    fPushing = true;
    try {
        letValue(value);
    } catch (...) {
        fPushing = false;
        throw;
    }
    fPushing = false;
    m_fValueChanged = false;
}

// Marks the joined column again for an edit still noted. The note is cleared last, so an error
// from the table control leaves it set and the call can be repeated. A field without a column has
// nothing to hand over and just drops the note.
void chk::CommitValue()
{
    if (!m_fValueChanged)
        return;
    if (fJoined) {
        FieldHost *table = ParentTable();
        if (!table)
            raiseError(vbErr::ObjectVariableNotSet);
        table->ColumnsItem(Variant(intColumnIndex))->setDirty(true);
    }
    m_fValueChanged = false;
}

// Takes the column's settings in rising priority: first those of the database field, then those of
// a Boolean format, which replace them. Each group is guarded by itself, so one that cannot be
// read does not keep the others from being applied. If no column is joined, the field and intCol
// stay unchanged.
void chk::Register(QObject *hgd, int16_t &intCol)
{
    FieldColumn *column = JoinColumn(hgd);
    if (!column)
        return;

    intCol = intColumnIndex;
    const std::shared_ptr<ado::Field> fld = column->Field();
    m_varType = column->VarType();
    if (fld) {
        goPastAndClear("a column that cannot say whether it takes Null leaves the box two-state",
                       [&] { fNullable = column->NullAllowed(); });
        goPastAndClear("a field whose type cannot be read keeps the box's stored true and false values", [&] {
            if (fld->Type() == adBooleanType) {
                setFalseValue(Variant(false));
                setTrueValue(Variant(true));
                // Relies on fNullable having been read just above: in a Boolean field that refuses
                // Null, even the grey state yields False.
                varNullValue = fNullable ? Variant::null() : Variant(false);
            }
        });
    }
    goPastAndClear("a column without a format keeps the box's own true and false values", [&] {
        const std::shared_ptr<StdDataFormat> format = column->DataFormat();
        if (format && format->Type() == StdDataFormat::fmtBoolean) {
            // A format whose Null value equals its False value has no third state to show: 0 for
            // both makes the box two-state, whatever the field itself allows.
            fNullable = !basPimGrid::VariantEquals(format->FalseValue(), format->NullValue());
            setFalseValue(format->FalseValue());
            setTrueValue(format->TrueValue());
            varNullValue = format->NullValue();
        }
    });
    // A read-only column disables the box, which also keeps BoxClick from marking that column when
    // the state changes.
    goPastAndClear("a column that cannot say whether it is read-only leaves the box as it was",
                   [&] { setEnabledState(!column->ReadOnly()); });
    if (!DesignTime())
        goPastAndClear("a column without a tip leaves the box's own",
                       [&] { setToolTipText(column->ToolTipText()); });
    else
        MarkConnected(true);
    Err().Clear();
}

// ---- appearance ----

void chk::setBackColor(int32_t color)
{
    m_backColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, colorFromOle(color));
    setPalette(p);
    // Without this Qt would not paint the field's own Window colour, and the parent's background
    // would show through.
    setAutoFillBackground(true);
    // The label and the box keep their own background.
    QPalette own = chk1->palette();
    own.setColor(QPalette::Window, colorFromOle(vbButtonFace));
    chk1->setPalette(own);
    announce(QStringLiteral("BackColor"));
}

void chk::setForeColor(int32_t color)
{
    m_foreColor = color;
    QPalette p = chk1->palette();
    // The colour is set on the box alone; the label's palette is not touched here.
    p.setColor(QPalette::WindowText, colorFromOle(color));
    p.setColor(QPalette::ButtonText, colorFromOle(color));
    chk1->setPalette(p);
    announce(QStringLiteral("ForeColor"));
}

bool chk::Enabled() const
{
    return chk1->isEnabled();
}

void chk::setEnabledState(bool enabled)
{
    chk1->setEnabled(enabled);
    // The tab stop belongs to the host's extender and follows the enabled state, so that tabbing
    // skips a disabled box. ReadProperties goes to chk1 directly to avoid this.
    if (Extender *e = GetExtender())
        e->setTabStop(enabled);
    announce(QStringLiteral("Enabled"));
}

QFont chk::Font() const
{
    return chk1->font();
}

void chk::setFieldFont(const QFont &font)
{
    chk1->setFont(font);
    announce(QStringLiteral("Font"));
}

void chk::setBackStyle(int32_t style)
{
    m_backStyle = style;
    // Style 0 lets what lies behind the label show through; any other value fills it. The box is
    // not affected.
    lbl1->setAutoFillBackground(style != 0);
    announce(QStringLiteral("BackStyle"));
}

void chk::Refresh()
{
    chk1->update();
}

QString chk::ToolTipText() const
{
    return chk1->toolTip();
}

// Box and label both get the text, so the tip appears over either. The box's copy is the one
// ToolTipText returns and WriteProperties saves.
void chk::setToolTipText(const QString &text)
{
    if (Extender *e = GetExtender())
        e->setToolTipText(text);
    chk1->setToolTip(text);
    lbl1->setToolTip(text);
    announce(QStringLiteral("ToolTipText"));
}

void chk::setWhatsThisHelpID(int32_t id)
{
    m_whatsThisHelpId = id;
    chk1->setProperty("WhatsThisHelpID", id);
    announce(QStringLiteral("WhatsThisHelpID"));
}

bool chk::WordWrap() const
{
    return lbl1->wordWrap();
}

void chk::setWordWrap(bool on)
{
    lbl1->setWordWrap(on);
    announce(QStringLiteral("WordWrap"));
}

// ---- layout ----

void chk::placeBox(double left, double top)
{
    // The position is kept in twips so that each layout starts from the exact numbers and not from
    // ones already rounded to pixels.
    m_boxLeft = left;
    m_boxTop = top;
    placeTwips(chk1, left, top, boxSize, boxSize);
    // The mark starts 30 twips before the box and ends 20 after it: for a box from 1050 to 1250 it
    // runs from 1020 to 1270.
    placeTwips(shpMark, left - markOffset, top - markOffset, markSize, markSize);
}

// Places the box before the frame lays the control out, because ResizeContents reuses the stored
// top and never works it out from the alignment. With a label 240 twips high, the box goes to 270
// when the label is above and to 30 when it is to the left.
void chk::setLabelAlign(int32_t align)
{
    if (align != FieldFrameLayout::labelAbove && align != FieldFrameLayout::labelLeft)
        raiseError(vbErr::InvalidPropertyValue);
    const double labelHeight = pixelsToTwipsY(lbl1->height());
    if (align == FieldFrameLayout::labelAbove)
        placeBox(30, labelHeight + 30);
    else
        placeBox(LabelWidth() + FieldFrameLayout::labelGap, 30);
    // The frame places the label, stores the alignment, lays the control out and tells the host.
    FieldFrame::setLabelAlign(align);
}

void chk::setLabelWidth(int32_t twips)
{
    if (twips < 0)
        raiseError(vbErr::InvalidPropertyValue);
    placeTwips(lbl1, pixelsToTwipsX(lbl1->x()), pixelsToTwipsY(lbl1->y()), twips,
               pixelsToTwipsY(lbl1->height()));
    // Noted before the frame takes over the width. ResizeContents compares the two and would
    // otherwise treat the new width as a drag of the left edge.
    m_appliedLabelWidth = float(twips);
    placeBox(twips + FieldFrameLayout::labelGap, m_boxTop);
    FieldFrame::setLabelWidth(twips);
}

// Brings label, box and control height into line with the alignment. m_appliedLabelWidth remembers
// the width last laid out; a different m_labelWidth means that it was changed from outside and the
// box has to follow.
void chk::ResizeContents()
{
    const double labelTop = pixelsToTwipsY(lbl1->y());
    const double labelHeight = pixelsToTwipsY(lbl1->height());
    bool refused = false;
    // A drag of the left edge changed the label's width: the box moves to its new end.
    if (m_labelWidth != m_appliedLabelWidth) {
        if (m_labelWidth < 0) {
            refused = true;
        } else {
            placeTwips(lbl1, 0, labelTop, m_labelWidth, labelHeight);
            placeBox(m_labelWidth + FieldFrameLayout::labelGap, m_boxTop);
        }
    }
    if (m_labelAlign == FieldFrameLayout::labelAbove) {
        // Above the box, the label spans the whole control and its stored width is simply the
        // control's, which also replaces a refused one. A label 240 twips high gives a height of
        // 200 + 240 + 60 = 500.
        setControlHeight(boxSize + labelHeight + 60);
        m_labelWidth = float(controlWidth());
        placeTwips(lbl1, 0, labelTop, m_labelWidth, labelHeight);
    } else {
        if (refused || m_labelWidth < 0) {
            // A left edge dragged past the label's end would leave a negative width; label and box
            // start over at the default one.
            m_labelWidth = FieldFrameLayout::defaultLabelWidth;
            placeTwips(lbl1, 0, labelTop, m_labelWidth, labelHeight);
            placeBox(m_labelWidth + FieldFrameLayout::labelGap, m_boxTop);
        }
        // To the left of the box, the label alone decides the height: the control ends at the
        // label's lower edge.
        setControlHeight(labelTop + labelHeight);
    }
    // Must follow every change of the width above, or the next layout would see a drag that never
    // happened.
    m_appliedLabelWidth = m_labelWidth;
    placeBox(m_boxLeft, m_boxTop);
}

// ---- host events, focus, keys and mouse ----

void chk::showEvent(QShowEvent *e)
{
    FieldFrame::showEvent(e);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Only a show by the program itself takes over the marking and the host's tip.
    if (e->spontaneous())
        return;
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
    if (Extender *ext = GetExtender())
        goPastAndClear("a host that refuses the tip keeps the control's own",
                       [&] { setToolTipText(ext->ToolTipText()); });
    Err().Clear();
}

void chk::AmbientChanged(const QString &PropertyName)
{
    // The design mark is renewed only when the control's name changes; other ambient properties
    // are ignored.
    if (PropertyName != QLatin1String("DisplayName"))
        return;
    goPastAndClear("a control that cannot mark itself keeps its former design mark",
                   [&] { UpdateDesignMarking(); });
}

void chk::focusChanged(QWidget *old, QWidget *now)
{
    // The signal reports every focus change in the application, so most calls concern other
    // widgets. The mark is updated each time, but help and the column's focus only when the focus
    // enters from outside, not when it moves within the field.
    const bool inside = now == chk1 || now == this;
    const bool wasInside = old == chk1 || old == this;
    shpMark->setVisible(inside);
    if (!inside || wasInside)
        return;
    basPimGrid::ShowControlHelp(this, {chk1});
    if (fJoined) {
        // The column is passed as its index less 10000 with an empty name: column 3 goes out as
        // -9997.
        if (FieldHost *table = ParentTable())
            goPastAndClear("a table control that cannot take the focus to the column leaves it where it is; "
                           "help is shown all the same",
                           [&] { table->FocusColumn(QString(), int16_t(intColumnIndex - 10000)); });
    }
    Err().Clear();
}

// Turns the inner box's key and mouse events into the field's own signals. These cases end with
// false, so the box still handles the event itself and a click or the space bar goes on to change
// its state.
bool chk::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != chk1)
        return FieldFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(e);
        int16_t keyCode = int16_t(vkFromKeyEvent(k));
        int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
        if (keyCode != 0)
            emit KeyDown(keyCode, shift);
        // A key can have a key code without a character, as the arrow keys do; it then gives
        // KeyDown but no KeyPress.
        int16_t ascii = keyAsciiOf(k);
        if (ascii != 0)
            emit KeyPress(ascii);
        return false;
    }
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(e);
        int16_t keyCode = int16_t(vkFromKeyEvent(k));
        int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
        if (keyCode != 0)
            emit KeyUp(keyCode, shift);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return mouseEvent(e);
    default:
        return false;
    }
}

bool chk::mouseEvent(QEvent *e)
{
    auto *m = static_cast<QMouseEvent *>(e);
    int16_t shift = int16_t(shiftFromModifiers(m->modifiers()));
    // The position is cut to whole pixels before the conversion: 10.7 pixels count as 10, or 150
    // twips at 15 per pixel.
    float x = float(pixelsToTwipsX(int(m->position().x())));
    float y = float(pixelsToTwipsY(int(m->position().y())));
    // In a move event Qt's button() names no button, so the buttons held down are taken from
    // buttons() instead.
    int16_t button = mouseButton(e->type() == QEvent::MouseMove ? m->buttons() : m->button());
    if (e->type() == QEvent::MouseButtonPress)
        emit MouseDown(button, shift, x, y);
    else if (e->type() == QEvent::MouseMove)
        emit MouseMove(button, shift, x, y);
    else
        emit MouseUp(button, shift, x, y);
    return false;
}

// ---- property bag ----

void chk::ReadProperties(const PropertyBag &bag)
{
    // Stands in when no font is stored. Each property below has its own guard, so one unreadable
    // value does not stop the rest; the label's width comes before its alignment, which places the
    // box by that width.
    const QFont ambient = UserControl::Ambient(this).Font;
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setBackColor(CLng(bag.ReadProperty(QStringLiteral("BackColor"), vbButtonFace))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setForeColor(CLng(bag.ReadProperty(QStringLiteral("ForeColor"), vbWindowText))); });
    // The box only: the host keeps the tab order it stored.
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { chk1->setEnabled(CBool(bag.ReadProperty(QStringLiteral("Enabled"), true))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setFieldFont(fontOf(bag.ReadProperty(QStringLiteral("Font"), ambient.toString()), ambient));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setBackStyle(CInt(bag.ReadProperty(QStringLiteral("BackStyle"), int16_t(1)))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { applyUseMnemonic(CBool(bag.ReadProperty(QStringLiteral("UseMnemonic"), true))); });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        lbl1->setText(CStr(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("Caption"))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        // The label alone: the box stays where it is.
        const int32_t width = CLng(bag.ReadProperty(QStringLiteral("LabelWidth"), int32_t(1000)));
        placeTwips(lbl1, 0, pixelsToTwipsY(lbl1->y()), width, pixelsToTwipsY(lbl1->height()));
        // Both widths are set together, so that the next layout does not take the stored width for
        // a drag and move the box.
        m_labelWidth = m_appliedLabelWidth = float(width);
    });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        chk1->setToolTip(CStr(bag.ReadProperty(QStringLiteral("ToolTipText"), QString())));
    });
    goPastAndClear("a stored value that does not read keeps the property's default", [&] {
        setWhatsThisHelpID(CLng(bag.ReadProperty(QStringLiteral("WhatsThisHelpID"), int32_t(0))));
    });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setWordWrap(CBool(bag.ReadProperty(QStringLiteral("WordWrap"), false))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setLabelAlign(CLng(bag.ReadProperty(QStringLiteral("LabelAlign"), int32_t(3)))); });
    // The box's state, before the values it stands for are known.
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setBoxState(CInt(bag.ReadProperty(QStringLiteral("Value"), int16_t(0)))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setFalseValue(bag.ReadProperty(QStringLiteral("FalseValue"), int16_t(0))); });
    goPastAndClear("a stored value that does not read keeps the property's default",
                   [&] { setTrueValue(bag.ReadProperty(QStringLiteral("TrueValue"), int16_t(1))); });
    Err().Clear();
}

void chk::WriteProperties(PropertyBag &bag) const
{
    // The font is compared with the host's, so a field that uses the host's font stores none and
    // takes whatever font the host has when it is read again.
    const QFont ambient = UserControl::Ambient(this).Font;
    goPastAndClear("a value the bag cannot take keeps its default; the rest is saved", [&] {
        bag.WriteProperty(QStringLiteral("BackColor"), m_backColor, vbButtonFace);
        bag.WriteProperty(QStringLiteral("ForeColor"), m_foreColor, vbWindowText);
        bag.WriteProperty(QStringLiteral("Enabled"), chk1->isEnabled(), true);
        bag.WriteProperty(QStringLiteral("Font"), chk1->font().toString(), ambient.toString());
        bag.WriteProperty(QStringLiteral("BackStyle"), int16_t(m_backStyle), int16_t(1));
        bag.WriteProperty(QStringLiteral("UseMnemonic"), UseMnemonic(), true);
        bag.WriteProperty(QStringLiteral("Caption"), Caption(), QStringLiteral("Caption"));
        bag.WriteProperty(QStringLiteral("LabelWidth"), LabelWidth(), int32_t(1000));
        bag.WriteProperty(QStringLiteral("ToolTipText"), chk1->toolTip(), QString());
        bag.WriteProperty(QStringLiteral("WhatsThisHelpID"), m_whatsThisHelpId, int32_t(0));
        bag.WriteProperty(QStringLiteral("WordWrap"), lbl1->wordWrap(), false);
        bag.WriteProperty(QStringLiteral("LabelAlign"), m_labelAlign, int32_t(3));
        // Saves the number of the box's state, not the value it stands for; ReadProperties gives
        // it straight back to setBoxState.
        bag.WriteProperty(QStringLiteral("Value"), int16_t(boxState()), int16_t(0));
        // The defaults as the lets store them, so that a bag read with them writes nothing.
        bag.WriteProperty(QStringLiteral("FalseValue"), varFalseValue, CheckBoxValue::Normalised(int16_t(0)));
        bag.WriteProperty(QStringLiteral("TrueValue"), varTrueValue, CheckBoxValue::Normalised(int16_t(1)));
    });
}
