// The text field's input: which one it uses and when it builds it, where the layout puts it, how the
// value is shown in it, and the data format it shows and reads by.
#include "txt.h"

#include "Extender.h"
#include "FieldFrameLayout.h"
#include "MultiLineTextBox.h"
#include "OleColor.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "dtp.h"
#include "mtb.h"
#include "tbt.h"
#include "txtSupport.h"

#include <QLabel>
#include <QLineEdit>

#include <limits>

namespace {

// Compares all seven properties that copyChangedDataFormat copies. A property added to one must be
// added to the other, or TakeOverDataFormat would miss a change or report the same one again on
// each call.
bool sameFormat(const StdDataFormat &a, const StdDataFormat &b)
{
    return a.Type() == b.Type() && a.Format() == b.Format() && a.TrueValue() == b.TrueValue() &&
           a.FalseValue() == b.FalseValue() && a.NullValue() == b.NullValue() &&
           a.FirstDayOfWeek() == b.FirstDayOfWeek() && a.FirstWeekOfYear() == b.FirstWeekOfYear();
}

// Member by member, in the order the format object is written, only where they differ.
void copyChangedDataFormat(const StdDataFormat &src, StdDataFormat &dst)
{
    if (dst.Type() != src.Type())
        dst.setType(src.Type());
    if (dst.Format() != src.Format())
        dst.setFormat(src.Format());
    if (dst.TrueValue() != src.TrueValue())
        dst.setTrueValue(src.TrueValue());
    if (dst.FalseValue() != src.FalseValue())
        dst.setFalseValue(src.FalseValue());
    if (dst.NullValue() != src.NullValue())
        dst.setNullValue(src.NullValue());
    if (dst.FirstDayOfWeek() != src.FirstDayOfWeek())
        dst.setFirstDayOfWeek(src.FirstDayOfWeek());
    if (dst.FirstWeekOfYear() != src.FirstWeekOfYear())
        dst.setFirstWeekOfYear(src.FirstWeekOfYear());
}

} // namespace

// The widget that takes the typing, focus and key events. In multi-line form this is the box
// inside m_multi, not m_multi itself. It is null until CreateInputControl has built an input, so
// callers test it.
QWidget *txt::textBox() const
{
    if (m_line)
        return m_line;
    return m_multi ? m_multi->TextBox() : nullptr;
}

// The widget to place, size, show or delete. In multi-line form this is the outer m_multi, which
// is where it differs from textBox().
QWidget *txt::inputWidget() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

// EnterFocus passes this list to EnterFocusFrame. A multi-line input adds both the outer widget
// and its inner box, and parts not yet built are left out.
QList<QWidget *> txt::constituents() const
{
    QList<QWidget *> list{lbl1};
    if (m_line)
        list << m_line;
    if (m_multi)
        list << m_multi << m_multi->TextBox();
    if (tbtDtp)
        list << tbtDtp;
    return list;
}

void txt::FullLayout()
{
    if (BuildOptions()) {
        LayoutOptions();
        return;
    }
    // Passing the current fMultiLine means an existing box is kept, so repeated layouts build an
    // input only when there is none.
    CreateInputControl(fMultiLine);
    QWidget *input = inputWidget();
    if (input) {
        FieldFrameLayout::Frame frame;
        frame.labelAlign = m_labelAlign;
        frame.labelWidth = m_labelWidth;
        frame.width = controlWidth();
        frame.height = controlHeight();
        frame.labelHeight = pixelsToTwipsY(lbl1->height());
        frame.singleLine = !fMultiLine;
        frame.standardSize = m_standardSize;
        frame.previousInputWidth = pixelsToTwipsX(input->width());
        const FieldFrameLayout::Placement p = FieldFrameLayout::place(frame, Screen::TwipsPerPixelX());
        // The placement may override the label width or the control height. Both are written back
        // here, so the field's own properties agree with what is laid out below.
        if (p.labelWidthReset)
            setLabelWidth(int32_t(p.newLabelWidth));
        if (p.controlHeight != frame.height)
            setControlHeight(p.controlHeight);
        // Placement works in twips and the label in pixels: at 15 twips per pixel, a label width
        // of 1500 becomes 100 pixels. The label keeps its height.
        lbl1->resize(twipsToPixelsX(p.labelWidth), lbl1->height());
        placeTwips(input, p.inputLeft, p.inputTop, p.inputWidth, p.inputHeight);
        sngInputHeight = float(p.inputHeight);
    }
    if (IsDateType()) {
        if (fPickerShown) {
            RemoveDateButton();
            placePicker();
        } else {
            CreateDateButton();
            placeDateButton();
        }
    } else if (IsBinaryType()) {
        // The same button opens the OLE window.
        CreateDateButton();
        placeDateButton();
    } else {
        RemoveDateButton();
    }
    // A binary value is described, not typed; a field that stopped being binary takes typing again
    // unless it is locked.
    if (m_line)
        m_line->setReadOnly(m_locked || IsBinaryType());
    else if (m_multi)
        m_multi->TextBox()->setLocked(m_locked || IsBinaryType());
    // Read after the placement, so a label width reset above counts here too. A width of 0 hides
    // the label.
    lbl1->setVisible(m_labelWidth > 0);
    fLaidOut = true;
}

// Takes the host's format over when it differs from the snapshot of the last one taken, and
// returns whether anything changed. The comparison is with the snapshot, not with mDataFormat, so
// a change made only to the field's own format goes unnoticed here.
bool txt::TakeOverDataFormat()
{
    Extender *e = GetExtender();
    if (!e && !m_formatUnhosted)
        raiseError(vbErr::ObjectDoesntSupport);
    const std::shared_ptr<StdDataFormat> hosts = e ? e->DataFormat() : m_unhostedFormat;
    if (hosts) {
        // A new snapshot holds the defaults. A host format equal to them therefore returns false
        // on the first call and leaves mDataFormat alone.
        if (!objDataFormatSnapshot)
            objDataFormatSnapshot = std::make_shared<StdDataFormat>();
        if (sameFormat(*objDataFormatSnapshot, *hosts))
            return false;
        ownDataFormat();
        copyChangedDataFormat(*hosts, *objDataFormatSnapshot);
        // Copying from the updated snapshot makes all seven properties of mDataFormat equal to the
        // host's, including any that had been changed on the field alone.
        copyChangedDataFormat(*objDataFormatSnapshot, *mDataFormat);
        return true;
    }
    // The host had a format and now has none: the field goes back to a default format. With the
    // snapshot gone, the next call returns false.
    if (objDataFormatSnapshot) {
        objDataFormatSnapshot.reset();
        mDataFormat = std::make_shared<StdDataFormat>();
        return true;
    }
    return false;
}

// Builds the input, or swaps one kind for the other while carrying over text, selection, geometry
// and focus.
void txt::CreateInputControl(bool multiLine)
{
    // Kind 1 makes SelStart, SelText, EnterFocus and others work on the text box, and kind 2 on
    // the options. It is set even when the existing box is kept.
    lngInputKind = 1;
    if (textBox()) {
        if (fMultiLine == multiLine)
            return;
        // Saved in the same members that hold text and selection while there is no box, so the
        // filling below serves a first build and a swap alike.
        strText = boxText();
        lngSelStart = boxSelStart();
        lngSelLength = boxSelLength();
    }
    // The focus and the old widget must be read before the pointers are cleared, since textBox()
    // and inputWidget() return null afterwards.
    const bool hadFocus = m_focusInside && textBox() && textBox()->hasFocus();
    QWidget *old = inputWidget();
    m_line = nullptr;
    m_multi = nullptr;

    QWidget *box = nullptr;
    if (multiLine) {
        m_multi = new mtb(this);
        m_multi->setObjectName(QStringLiteral("txt1"));
        box = m_multi->TextBox();
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(QStringLiteral("txt1"));
        // No cut at the line edit's own 32,767 characters: the field's length is the column's to check.
        m_line->setMaxLength(std::numeric_limits<int>::max());
        box = m_line;
    }
    applyInputProperties();
    // The events are connected after the box was filled: filling it is not an edit.
    m_programmaticText = true;
    // The order matters: the start is limited by the text's length, and the length is counted from
    // the start.
    setBoxText(strText);
    goPastAndClear("an input without text has no selection to set", [&] { setBoxSelStart(lngSelStart); });
    goPastAndClear("an input without text has no selection to set", [&] { setBoxSelLength(lngSelLength); });
    m_programmaticText = false;
    fMultiLine = multiLine;
    QWidget *input = multiLine ? static_cast<QWidget *>(m_multi) : box;
    if (old)
        input->setGeometry(old->geometry());
    // While the picker is shown, the new input stays hidden.
    input->setVisible(!fPickerShown);

    box->installEventFilter(this);
    if (m_multi) {
        // In a scrolling box the mouse events arrive at the viewport, so the filter is needed
        // there as well as on the box.
        m_multi->TextBox()->viewport()->installEventFilter(this);
        connect(m_multi->TextBox(), &MultiLineTextBox::Change, this, &txt::boxTextChanged);
    } else {
        connect(m_line, &QLineEdit::textChanged, this, &txt::boxTextChanged);
    }
    setFocusProxy(box);
    setMnemonicTarget(box);
    if (tbtDtp)
        tbtDtp->raise();
    if (old) {
        // The focus moves to the new box before the old one goes, so it never leaves the field.
        if (hadFocus) {
            // focusChanged returns at once while this flag is set, so the move counts neither as
            // entering nor as leaving the field.
            m_restoringFocus = true;
            box->setFocus(Qt::OtherFocusReason);
            m_restoringFocus = false;
        }
        // Deletion waits for the event loop, so a swap started from one of the old box's own
        // events does not destroy it under that event.
        old->hide();
        old->deleteLater();
    }
}

void txt::applyInputProperties()
{
    // Comes before the null test so that it also runs when there is no text box.
    passToOptions();
    QWidget *box = textBox();
    if (!box)
        return;
    const Qt::Alignment horizontal = m_alignment == 1   ? Qt::AlignRight
                                     : m_alignment == 2 ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
    if (m_line) {
        m_line->setAlignment(horizontal | Qt::AlignVCenter);
        m_line->setFrame(m_borderStyle != 0);
        m_line->setReadOnly(m_locked || IsBinaryType());
        // Only whether m_passwordChar is empty counts here; the line edit masks with its own
        // character.
        m_line->setEchoMode(m_passwordChar.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    } else if (m_multi) {
        MultiLineTextBox *multi = m_multi->TextBox();
        multi->setFrameShape(m_borderStyle != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
        multi->setLocked(m_locked || IsBinaryType());
    }
    applyBackColor();
    box->setEnabled(m_enabled);
    if (m_fontSet)
        box->setFont(m_font);
    // The palette is read after applyBackColor, so the background set there is kept when the text
    // colour is added.
    QPalette p = box->palette();
    p.setColor(QPalette::Text, colorFromOle(m_foreColor));
    box->setPalette(p);
    box->setToolTip(m_toolTipText);
    box->setProperty("WhatsThisHelpID", m_whatsThisHelpId);
}

QColor txt::labelBackground() const
{
    return lbl1->palette().color(QPalette::Window);
}

void txt::applyBackColor()
{
    passToOptions();
    QWidget *box = textBox();
    if (!box)
        return;
    // A locked field shows its text on the label's background.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, m_locked ? labelBackground() : colorFromOle(m_backColor));
    box->setPalette(p);
}

QString txt::DisplayText(const Variant &v)
{
    // The callback tells whether the current text parses to null. A text that cannot be parsed
    // raises ComError and counts as not null.
    return ::DisplayText(v, m_value.lngVarType, ownDataFormat(), Text(), [this] {
        try {
            return ParseText().isNull();
        } catch (const ComError &) {
            return false;
        }
    });
}

void txt::ShowValue()
{
    if (IsDateType()) {
        // A null date closes the picker and goes on to the text below. Another date goes to an
        // open picker instead, and the text box is left as it is.
        if (m_value.varValue.isNull()) {
            goPastAndClear("a picker already gone has nothing to close", [&] { ShowDatePicker(false); });
            // Set again after closing, so the text below is made from null whatever closing did to
            // the value.
            m_value.varValue = Variant::null();
        } else if (fPickerShown && DTPicker1) {
            goPastAndClear("a value the picker cannot show leaves its former date until the user picks one",
                           [&] { DTPicker1->setValue(m_value.varValue); });
            return;
        }
    }
    if (BuildOptions()) {
        ShowOptionValue();
        return;
    }
    goPastAndClear("a value without a text leaves the text the field had",
                   [&] { setText(DisplayText(m_value.varValue)); });
    // setText marks the text as dirty, but here it was made from the value, so the mark is taken
    // back.
    fTextDirty = false;
}

void txt::SetTextQuiet(const QString &s)
{
    if (!textBox())
        return;
    // The flag stops boxTextChanged from recording typed text and emitting InputChange, but that
    // method still sets fTextEdited, which is why it is cleared afterwards.
    m_programmaticText = true;
    setBoxText(s);
    m_programmaticText = false;
    fTextEdited = false;
}

// ---- the text box, a line edit or the multi-line box ----

QString txt::boxText() const
{
    if (m_line)
        return m_line->text();
    return m_multi ? m_multi->TextBox()->Text() : strText;
}

void txt::setBoxText(const QString &text)
{
    if (m_line) {
        m_line->setText(text);
        // A text wider than the box is shown from its start, as it is read, while nobody types into it.
        if (!m_line->hasFocus())
            m_line->setCursorPosition(0);
    } else if (m_multi)
        m_multi->TextBox()->setText(text);
}

int32_t txt::boxSelStart() const
{
    // A line edit reports -1 as the selection start when nothing is selected, so the caret
    // position is used then.
    if (m_line)
        return m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
    return m_multi ? m_multi->TextBox()->SelStart() : lngSelStart;
}

int32_t txt::boxSelLength() const
{
    if (m_line)
        return int32_t(m_line->selectedText().size());
    return m_multi ? m_multi->TextBox()->SelLength() : lngSelLength;
}

void txt::setBoxSelStart(int32_t start)
{
    // A text box refuses a negative start and keeps its caret; one past the end stops at the end.
    if (start < 0)
        raiseError(vbErr::InvalidPropertyValue);
    if (m_line)
        m_line->setCursorPosition(std::min<int32_t>(start, int32_t(m_line->text().size())));
    else if (m_multi)
        m_multi->TextBox()->setSelStart(start);
}

void txt::setBoxSelLength(int32_t length)
{
    if (length < 0)
        raiseError(vbErr::InvalidPropertyValue);
    if (m_line) {
        const int32_t start = boxSelStart();
        const int32_t size = int32_t(m_line->text().size());
        // Limited to the text after the start: with "abcde", start 2 and length 10, three
        // characters are selected. Callers pass 32767 from start 0 to select a whole text up to
        // that length.
        m_line->setSelection(start, std::min(length, size - start));
    } else if (m_multi) {
        m_multi->TextBox()->setSelLength(length);
    }
}

void txt::boxTextChanged()
{
    // The text of a binary value is only its description, so a change to it sets no flags and is
    // not announced.
    if (IsBinaryType())
        return;
    // Both flags are set for changes made by code too; SetTextQuiet then clears fTextEdited.
    // ControlKeyPress reads fTextEdited to choose between restoring the original value and the
    // table's undo.
    fTextDirty = true;
    fTextEdited = true;
    if (!m_programmaticText) {
        m_typedText = boxText();
        emit InputChange();
    }
}
