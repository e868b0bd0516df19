// The text field as the user works in it: entering and leaving the focus, the keys it handles before its
// input sees them, the input's key and mouse events passed on as the field's own, the label's click, and
// the text and selection.
#include "txt.h"

#include "Controls.h"
#include "DateTimePicker.h"
#include "Extender.h"
#include "FieldEditor.h"
#include "FieldHost.h"
#include "KeyCodes.h"
#include "MultiLineTextBox.h"
#include "Screen.h"
#include "dtp.h"
#include "mtb.h"
#include "opt.h"
#include "txtSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

constexpr int keyShift = 65536;

} // namespace

// ---- focus ----

bool txt::contains(const QWidget *w) const
{
    // Up through popups too: the picker's calendar is a window of its own.
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void txt::focusChanged(QWidget *, QWidget *)
{
    // Where the focus is now, not where the notice says: a field that takes the focus back while the
    // notice is still going round makes it stale for the fields that hear it later.
    QWidget *now = QApplication::focusWidget();
    // The application losing the focus to another program is no move inside it.
    if (!now || m_restoringFocus)
        return;
    const bool inside = contains(now);
    if (inside && !m_focusInside) {
        m_focusInside = true;
        EnterFocus();
    } else if (!inside && m_focusInside) {
        // Another form taking the focus for a while (a box, a menu, another window or MDI child) is
        // not the user leaving the field: the entry waits there for them, refused by nothing.
        if (FieldFormOf(now) != FieldFormOf(this)) {
            // The status bar's word on a refused key is about this field: it goes with the focus.
            takeBackRefusal();
            return;
        }
        bool cancel = false;
        if (QWidget *box = textBox(); box && box->isVisible())
            Validate(cancel);
        if (cancel) {
            // The entry is refused: the focus goes back to the box, once; its message comes after.
            keepFocusInBox();
            return;
        }
        m_focusInside = false;
        ExitFocus();
    }
}

void txt::EnterFocus()
{
    m_value.fValueChanged = false;
    fTextDirty = false;
    fTextEdited = false;
    fHasFocus = true;
    WatchPresses(true);
    EnterFocusFrame(constituents());
    if (lngInputKind == 1)
        focusInput();
    else if (lngInputKind == 2)
        focusOptions();
}

void txt::takeBackRefusal()
{
    if (!m_keyRefusalTold)
        return;
    m_keyRefusalTold = false;
    if (FieldHost *table = ParentTable())
        goPastAndClear("a word the table control cannot take back is replaced by the next state text",
                       [&] { table->TakeBackRefusal(); });
}

void txt::ExitFocus()
{
    takeBackRefusal();
    goPastAndClear(
        "CommitValue keeps a refused value pending and puts the focus back; nothing of it is for the caller",
        [&] { CommitValue(); });
    // The commit may have taken the focus back (a column that refused the value).
    if (!m_focusInside) {
        fHasFocus = false;
        WatchPresses(false);
    }
}

void txt::keepFocusInBox()
{
    QWidget *box = textBox();
    // A box that is not shown cannot hold the focus: the platform would hand it on at once.
    if (!box || !box->isVisible() || box->hasFocus())
        return;
    m_restoringFocus = true;
    box->setFocus(Qt::OtherFocusReason);
    m_restoringFocus = false;
}

void txt::focusInput()
{
    QWidget *box = textBox();
    if (box && !box->isHidden() && !box->hasFocus())
        box->setFocus(Qt::OtherFocusReason);
}

void txt::inputGotFocus()
{
    if (boxSelLength() == 0 && !fMouseDown) {
        goPastAndClear("an input without text has no selection to set", [&] { setBoxSelStart(0); });
        goPastAndClear("an input without text has no selection to set", [&] { setBoxSelLength(32767); });
    }
    // The start of the selection in view, the selection kept.
    const int32_t length = boxSelLength();
    const int32_t start = boxSelStart();
    goPastAndClear("an input without text has no selection to set", [&] { setBoxSelStart(start); });
    update();
    goPastAndClear("an input without text has no selection to set", [&] { setBoxSelLength(length); });
}

// ---- events of the inner windows ----

bool txt::eventFilter(QObject *watched, QEvent *e)
{
    QWidget *box = textBox();
    const bool isBox = box && (watched == box || (m_multi && watched == m_multi->TextBox()->viewport()));
    if (watched == lbl1) {
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton &&
            lbl1->rect().contains(static_cast<QMouseEvent *>(e)->position().toPoint()))
            LabelClick();
        return false;
    }
    if (DTPicker1 && DTPicker1->picker() && watched == DTPicker1->picker()->editor()) {
        if (e->type() == QEvent::KeyPress && !m_redelivering)
            return pickerKeyPressEvent(static_cast<QKeyEvent *>(e));
        return false;
    }
    if (DTPicker1 && DTPicker1->picker() && e->type() == QEvent::KeyPress) {
        QCalendarWidget *calendar = DTPicker1->picker()->editor()->calendarWidget();
        for (auto *w = qobject_cast<QWidget *>(watched); calendar && w; w = w->parentWidget())
            if (w == calendar)
                return calendarKeyPressEvent(static_cast<QKeyEvent *>(e));
    }
    if (!isBox)
        return FieldFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::FocusIn: {
        // A menu that closes hands the focus back to the box it never left: the selection stays.
        if (static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason)
            return false;
        // A click gives the box the focus before its mouse-down arrives: the caret goes where it was
        // clicked, nothing is selected for it.
        const bool byMouse = static_cast<QFocusEvent *>(e)->reason() == Qt::MouseFocusReason;
        watched->event(e);
        const bool held = fMouseDown;
        fMouseDown = fMouseDown || byMouse;
        inputGotFocus();
        fMouseDown = held;
        return true;
    }
    case QEvent::KeyPress:
        if (m_redelivering)
            return false;
        return inputKeyPressEvent(watched, static_cast<QKeyEvent *>(e));
    case QEvent::KeyRelease: {
        auto *k = static_cast<QKeyEvent *>(e);
        if (m_redelivering)
            return false;
        if (m_swallowedKey && k->key() == m_swallowedKey) {
            if (!k->isAutoRepeat())
                m_swallowedKey = 0;
            return true;
        }
        int16_t keyCode = int16_t(vkFromKeyEvent(k));
        int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
        if (keyCode == 0)
            return false;
        emit KeyUp(keyCode, shift);
        return keyCode == 0;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return mouseEvent(watched, e);
    default:
        return false;
    }
}

bool txt::mouseEvent(QObject *watched, QEvent *e)
{
    auto *m = static_cast<QMouseEvent *>(e);
    QWidget *box = textBox();
    const QPointF at = static_cast<QWidget *>(watched)->mapTo(box, m->position().toPoint());
    const int16_t shift = int16_t(shiftFromModifiers(m->modifiers()));
    const float x = float(pixelsToTwipsX(int(at.x())));
    const float y = float(pixelsToTwipsY(int(at.y())));
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        fMouseDown = true;
        emit MouseDown(mouseButton(m->button()), shift, x, y);
        break;
    case QEvent::MouseMove:
        emit MouseMove(mouseButton(m->buttons()), shift, x, y);
        break;
    case QEvent::MouseButtonRelease:
        fMouseDown = false;
        emit MouseUp(mouseButton(m->button()), shift, x, y);
        if (box->rect().contains(at.toPoint()))
            emit Click();
        break;
    case QEvent::MouseButtonDblClick:
        emit DblClick();
        break;
    default:
        break;
    }
    return false;
}

bool txt::inputKeyPressEvent(QObject *input, QKeyEvent *k)
{
    int16_t keyCode = int16_t(vkFromKeyEvent(k));
    int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
    const int16_t original = keyCode;
    if (keyCode != 0) {
        goPastAndClear(
            "a failure must not escape the key handling; the key then goes on to the input unhandled",
            [&] { ControlKeyDown(keyCode, shift); });
        fSwallowKey = true;
        goPastAndClear(
            "a failure must not escape the key handling; the key then goes on to the input unhandled",
            [&] { InputKeyDown(keyCode, shift); });
        if (keyCode == 0) {
            // The key's character and its release go with it.
            m_swallowedKey = k->key();
            fSwallowKey = false;
            return true;
        }
        fSwallowKey = false;
    }
    if (keyCode != original) {
        redeliver(input, k, keyCode, 0);
        return true;
    }
    int16_t keyAscii = keyAsciiOf(k);
    if (keyAscii == 0)
        return false;
    const int16_t typed = keyAscii;
    goPastAndClear("a failure must not escape the key handling; the key then goes on to the input unhandled",
                   [&] { ControlKeyPress(keyAscii); });
    if (keyAscii != 0 && !fSwallowKey)
        emit KeyPress(keyAscii);
    if (keyAscii == 0)
        return true;
    if (keyAscii != typed) {
        redeliver(input, k, 0, keyAscii);
        return true;
    }
    return false;
}

void txt::redeliver(QObject *input, QKeyEvent *k, int keyCode, int16_t keyAscii)
{
    if (keyCode == vk::Tab) {
        // Enter as Tab, or a host that made a key a Tab: the focus moves on.
        focusNextPrevChild(!(k->modifiers() & Qt::ShiftModifier));
        return;
    }
    const int qtKey = keyCode ? qtKeyFromVk(keyCode) : k->key();
    const QString text = keyAscii ? QString(QChar(keyAscii)) : (keyCode ? QString() : k->text());
    QKeyEvent changed(QEvent::KeyPress, qtKey, k->modifiers(), text);
    m_redelivering = true;
    QApplication::sendEvent(input, &changed);
    m_redelivering = false;
}

bool txt::pickerKeyPressEvent(QKeyEvent *k)
{
    int16_t keyCode = int16_t(vkFromKeyEvent(k));
    int16_t shift = int16_t(shiftFromModifiers(k->modifiers()));
    if (keyCode == 0)
        return false;
    // The picker of a read-only field would change the date it shows, never the value.
    if (m_locked && tellKeyRefused(keyCode, shift))
        return true;
    const int16_t original = keyCode;
    goPastAndClear("a failure must not escape the key handling; the key then goes on to the input unhandled",
                   [&] { ControlKeyDown(keyCode, shift); });
    if (keyCode == 0)
        return true;
    if (keyCode == vk::Tab && original != vk::Tab) {
        focusNextPrevChild(!(shift & vbShiftMask));
        return true;
    }
    return false;
}

void txt::ControlKeyDown(int16_t &KeyCode, int16_t &Shift)
{
    int32_t key = Shift * keyShift + KeyCode;
    if (fJoined && (key == 13 || key == keyShift + 13)) {
        KeyCode = vk::Tab;
        key = Shift * keyShift + KeyCode;
    }
    if (BinaryKeyDown(key)) {
        KeyCode = 0;
        return;
    }
    if (!IsDateType())
        return;
    if (key == vk::F4 || key == vbAltMask * keyShift + vk::Down) {
        if (!fPickerShown) {
            ShowDatePicker(true);
            dropPickerDown();
        }
    } else if (key == vk::Return) {
        ShowDatePicker(false);
    } else if (key == vk::Delete) {
        if (textBox() && m_value.fNullAllowed && boxSelLength() == boxText().size()) {
            letValue(Variant::null());
            KeyCode = 0;
        }
    }
}

void txt::ControlKeyPress(int16_t &KeyAscii)
{
    if (!fJoined || (KeyAscii != 26 && KeyAscii != 27))
        return;
    if (fTextEdited) {
        letValue(m_value.varOriginal);
    } else if (FieldHost *table = ParentTable()) {
        table->UndoEdit();
    }
    KeyAscii = 0;
}

void txt::InputKeyDown(int16_t &KeyCode, int16_t &Shift)
{
    if (HasDatePicker()) {
        if (KeyCode == vk::Home) {
            KeyCode = 0;
        } else if (KeyCode == vk::Left || KeyCode == vk::Right) {
            emit KeyDown(KeyCode, Shift);
            KeyCode = 0;
        }
        return;
    }
    if (IsBinaryType() && KeyCode == vk::Delete)
        letValue(Variant::null());
    if (m_locked || IsBinaryType())
        tellKeyRefused(KeyCode, Shift);
    emit KeyDown(KeyCode, Shift);
}

bool txt::tellKeyRefused(int16_t keyCode, int16_t shift)
{
    // A field of a table control that cannot take what is typed has the table control say why, as its
    // cells do: a read-only column or source, or a binary value, changed in its own window.
    if (!fJoined || shift > vbShiftMask || !typesCharacter(keyCode))
        return false;
    FieldHost *table = ParentTable();
    if (!table)
        return false;
    m_keyRefusalTold = true;
    QWidget *near = DTPicker1 && DTPicker1->picker() ? DTPicker1->picker() : textBox();
    goPastAndClear("a table control that cannot say why the key is refused leaves the field as it is",
                   [&] { table->TellKeyRefused(near, IsBinaryType() && !m_locked); });
    return true;
}

bool txt::calendarKeyPressEvent(QKeyEvent *k)
{
    // The calendar would take a typed date for a pick that a read-only field cannot keep.
    if (!m_locked)
        return false;
    return tellKeyRefused(int16_t(vkFromKeyEvent(k)), int16_t(shiftFromModifiers(k->modifiers())));
}

void txt::LabelClick()
{
    if (HasDatePicker())
        goPastAndClear("a picker already gone has nothing to close", [&] { ShowDatePicker(false); });
    goPastAndClear(
        "CommitValue keeps a refused value pending and puts the focus back; nothing of it is for the caller",
        [&] { CommitValue(); });
    if (textBox()) {
        goPastAndClear("an input without text has no selection to set", [&] { setBoxSelStart(0); });
        goPastAndClear("an input without text has no selection to set", [&] { setBoxSelLength(32767); });
    }
    Err().Clear();
}

// ---- text and selection ----

QString txt::Text() const
{
    if (lngInputKind == 2 && opt1)
        return opt1->Text();
    return textBox() ? boxText() : strText;
}

void txt::setText(const QString &text)
{
    if (!UserControl::CanPropertyChange(this, QStringLiteral("Text")))
        return;
    goPastAndClear("a text the field cannot show stays in Text and is read again when the field is left",
                   [&] {
                       strText = text;
                       if (BuildOptions()) {
                           opt1->setText(text);
                           return;
                       }
                       if (textBox()) {
                           SetTextQuiet(text);
                           if (!IsBinaryType())
                               fTextDirty = true;
                       }
                   });
    announce(QStringLiteral("Text"));
}

int32_t txt::SelStart() const
{
    if (lngInputKind == 2 && opt1)
        return opt1->SelStart();
    return lngInputKind == 1 && textBox() ? boxSelStart() : lngSelStart;
}

void txt::setSelStart(int32_t start)
{
    lngSelStart = start;
    if (lngInputKind == 1 && textBox())
        goPastAndClear("an input without text has no selection to set", [&] { setBoxSelStart(start); });
    else if (lngInputKind == 2 && opt1)
        goPastAndClear("an input without text has no selection to set", [&] { opt1->setSelStart(start); });
}

int32_t txt::SelLength() const
{
    if (lngInputKind == 2 && opt1)
        return opt1->SelLength();
    return lngInputKind == 1 && textBox() ? boxSelLength() : lngSelLength;
}

void txt::setSelLength(int32_t length)
{
    lngSelLength = length;
    if (lngInputKind == 1 && textBox())
        goPastAndClear("an input without text has no selection to set", [&] { setBoxSelLength(length); });
    else if (lngInputKind == 2 && opt1)
        goPastAndClear("an input without text has no selection to set", [&] { opt1->setSelLength(length); });
    announce(QStringLiteral("SelLength"));
}

QString txt::SelText() const
{
    if (lngInputKind == 2 && opt1)
        return opt1->SelText();
    if (lngInputKind != 1 || !textBox())
        return QString();
    if (m_line)
        return m_line->selectedText();
    return m_multi->TextBox()->SelText();
}

void txt::setSelText(const QString &text)
{
    if (lngInputKind == 2 && opt1)
        opt1->setSelText(text);
    if (lngInputKind != 1 || !textBox())
        return;
    if (m_line)
        m_line->insert(text);
    else
        m_multi->TextBox()->setSelText(text);
}
