// The text field's value: joining a table control's column, the value in and out of the column and
// of the field, reading the typed text, refusing a text that cannot be read, and committing a change.
#include "txt.h"

#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FieldHost.h"
#include "Form.h"
#include "Presenter.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "basAdoSupport.h"
#include "basLocale.h"
#include "basPimGridDataFormat.h"
#include "basPimGridValues.h"
#include "txtSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

void txt::Register(QObject *hgd, int16_t &intCol)
{
    FieldColumn *column = JoinColumn(hgd);
    if (!column)
        return;

    intCol = intColumnIndex;
    // Each step on its own: a column without a bound field still lends its format and state.
    goPastAndClear("a column without a bound field still lends its format and state", [&] {
        if (!column->Field())
            raiseError(vbErr::ObjectVariableNotSet);
        m_value.varValue = column->Field()->Value();
    });
    // A column that keeps any kind of value takes the text as typed, as the grid's cell does; every other
    // column lends its own type (a long text none, so the field holds whatever the column gives).
    goPastAndClear("a column without a bound field still lends its format and state", [&] {
        if (const std::shared_ptr<ado::Field> field = column->Field())
            setVarType(field->info().anyType ? basAdoSupport::FieldEntryVarType(*field) : column->VarType());
    });
    goPastAndClear("a column without a bound field still lends its format and state", [&] {
        if (column->Field())
            m_value.fNullAllowed = column->NullAllowed();
    });
    if (!DesignTime())
        goPastAndClear("a column without a tip leaves the field's own",
                       [&] { setToolTipText(column->ToolTipText()); });
    else
        MarkConnected(true);

    StdDataFormat *own = ownDataFormat();
    if (own->Type() == StdDataFormat::fmtGeneral) {
        if (const std::shared_ptr<StdDataFormat> format = column->DataFormat()) {
            own->setFormat(format->Format());
            own->setType(format->Type());
            own->setTrueValue(format->TrueValue());
        }
        Relayout();
    }
    goPastAndClear("a column without a numeric scale keeps the field's own format", [&] {
        const int scale = column->Field() ? column->Field()->NumericScale() : 0;
        const int32_t varType = m_value.lngVarType;
        if (own->Type() == StdDataFormat::fmtGeneral && varType != varTypeCurrency &&
            varType != varTypeDate && scale >= 1 && scale <= 127) {
            own->setType(StdDataFormat::fmtCustom);
            own->setFormat(QStringLiteral("0.") + QString(scale, u'0'));
        }
    });
    goPastAndClear("a column that cannot say whether it is read-only leaves the field as it was", [&] {
        setLocked(column->ReadOnly());
        // Out of the tab order for good: a later writable column does not bring it back.
        if (Extender *e = GetExtender(); m_locked && e)
            e->setTabStop(false);
    });
    Err().Clear();
}

bool txt::isActiveControl() const
{
    if (Extender *e = GetExtender())
        return e->host()->ActiveControl() == e;
    return fHasFocus;
}

void txt::setValue(const Variant &v)
{
    m_typedText.reset();
    const bool joined = fJoined;
    // The record's own value is no edit: nothing in here marks the column as changed, a binary value
    // pushed into a field that has the focus included.
    fJoined = false;
    if (IsBinaryType()) {
        try {
            letValue(v);
        } catch (const ComError &error) {
            fJoined = joined;
            throw ComError(error.number(), error.description(), error.source());
        }
        fJoined = joined;
        return;
    }
    try {
        // Before the value, so that a Null is taken even where nulls are not allowed.
        m_value.varOriginal = v;
        SetValue(v);
        m_value.varValue = v;
        if (isActiveControl()) {
            ShowValue();
            CommitValue();
        } else {
            // A half-typed text of the record before is dropped.
            m_value.fValueChanged = false;
            fTextDirty = false;
            fTextEdited = false;
        }
        ShowValue();
        fJoined = joined;
    } catch (const ComError &error) {
        fJoined = joined;
        throw ComError(error.number(), error.description(), error.source());
    }
}

Variant txt::Value()
{
    if (!IsBinaryType()) {
        if (extenderVisible() && m_focusInside) {
            bool cancel = false;
            Validate(cancel);
            if (cancel)
                throw m_validateError;
        }
        if (lngInputKind == 2 && extenderVisible())
            SyncOptionValue();
        if (fTextDirty) {
            if (m_value.fNullAllowed) {
                Variant result = Variant::null();
                goPastAndClear("a field that is not being edited reads a text that does not parse as Null, "
                               "as it may hold",
                               [&] { result = ParseText(); });
                goPastAndClear("a field that is not being edited reads a text that does not parse as Null, "
                               "as it may hold",
                               [&] { SetValue(result); });
                Err().Clear();
            } else {
                SetValue(ParseText());
            }
        }
    }
    return m_value.varValue;
}

void txt::letValue(const Variant &v)
{
    m_typedText.reset();
    if (!IsBinaryType()) {
        SetValue(v);
        ShowValue();
        CommitValue();
        return;
    }
    strText = basPimGrid::BinaryDisplayText(v);
    SetTextQuiet(strText);
    m_value.varValue = v;
    if (fValueLetBusy)
        return;
    fValueLetBusy = true;
    if (fJoined && (fHasFocus || fFromOleWindow))
        goPastAndClear("a field outside a table control has no column to mark; the value stays in the field",
                       [&] {
                           FieldHost *table = ParentTable();
                           if (!table)
                               raiseError(vbErr::ObjectVariableNotSet);
                           table->ColumnsItem(Variant(intColumnIndex))->setDirty(true);
                       });
    fValueLetBusy = false;
    Err().Clear();
}

void txt::SetValue(const Variant &v)
{
    m_value.SetValue(v, fHasFocus);
}

Variant txt::ParseText()
{
    return m_value.ParseText(Text(), ownDataFormat());
}

void txt::Validate(bool &Cancel)
{
    if (!fTextEdited)
        return;
    // The same entry looked at again within the attempt that refused it is the same refusal: no second
    // word, no second count.
    if (m_refusing) {
        Cancel = true;
        return;
    }
    try {
        const Variant value = ParseText();
        if (m_valueCheck)
            if (const QString why = m_valueCheck(value); !why.isEmpty())
                raiseError(vbErr::InvalidPropertyValue, why);
        if (m_textCheck)
            if (const QString why = m_textCheck(Text()); !why.isEmpty()) {
                Cancel = true;
                RefuseEntrySaying(why);
                return;
            }
        SetValue(value);
        return;
    } catch (const ComError &error) {
        m_validateError = error;
    }
    // The caret on the faulty character and the rest selected; a text box refuses a start before
    // the text and keeps its caret.
    goPastAndClear("a text box refuses a start before the text and keeps its caret",
                   [&] { setBoxSelStart(FaultPosition(m_validateError.description())); });
    goPastAndClear("a text box refuses a start before the text and keeps its caret",
                   [&] { setBoxSelLength(32767); });
    Cancel = true;
    const ComError refused = m_validateError;
    RefuseEntry(refused.description());
    m_validateError = refused;
    Err().Clear();
}

QString txt::RefusalMessage(const QString &typed, const QString &why)
{
    const bool escRestores = fJoined || m_escapeRestores;
    return m_ownersWords ? RefusalInOwnersWords(why, escRestores)
                         : RefusalText(typed, why, m_value.lngVarType, *ownDataFormat(), escRestores);
}

namespace {

// Watches the presses of the mouse on a field's form outside the field while the field has the focus: a
// press elsewhere is an attempt to leave, also on a control that takes no focus (a button of the
// form, a grid's toolbar), and a refused one goes no further.
class txtValuePressWatch : public QObject
{
public:
    txtValuePressWatch(QWidget *field, std::function<bool()> refuses)
        : QObject(field)
        , m_field(field)
        , m_refuses(std::move(refuses))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // The form's own frame (its title bar, its buttons) moves and closes the window: no cell is left.
        if (w == m_field || m_field->isAncestorOf(w) || qobject_cast<QMdiSubWindow *>(w) ||
            FieldFormOf(w) != FieldFormOf(m_field))
            return false;
        return m_refuses();
    }

private:
    QWidget *m_field;
    std::function<bool()> m_refuses;
};

} // namespace

void txt::WatchPresses(bool on)
{
    if (!on) {
        delete m_pressWatch;
        return;
    }
    if (m_pressWatch)
        return;
    m_pressWatch = new txtValuePressWatch(this, [this] {
        if (m_refusing)
            return true;
        QWidget *box = textBox();
        if (!fTextEdited || !box || !box->isVisible())
            return false;
        bool cancel = false;
        Validate(cancel);
        if (cancel)
            keepFocusInBox();
        return cancel;
    });
}

QString txt::OutOfRange(const Variant &v, int32_t varType)
{
    const bool number = varType == vbInteger || varType == vbLong || varType == vbSingle ||
                        varType == vbDouble || varType == vbCurrency || varType == vbDecimal ||
                        varType == vbByte;
    return number && !v.isNull() && !v.isEmpty() && v.vt() != varType
               ? ComError::standardDescription(vbErr::Overflow)
               : QString();
}

void txt::RefuseEntry(const QString &why)
{
    if (m_refusing)
        return;
    m_refusing = true;
    m_validateError = ComError(vbErr::InvalidPropertyValue, why);
    // What the person typed, though a commit may have shown the value its own way since: the text goes
    // back as they typed it, still to be read when they leave again.
    if (m_typedText && Text() != *m_typedText && textBox()) {
        SetTextQuiet(*m_typedText);
        fTextDirty = true;
        fTextEdited = true;
    }
    m_refusalMessage = RefusalMessage(Text(), why);
    // Told once the event that tried to leave is over: a box opened inside a focus change or a press
    // would run its own events in the middle of them.
    QTimer::singleShot(0, this, &txt::TellRefusal);
}

void txt::RefuseEntrySaying(const QString &message)
{
    if (m_refusing)
        return;
    m_ownersWords = true;
    RefuseEntry(message);
    m_ownersWords = false;
}

void txt::TellRefusal()
{
    QString title;
    goPast("a language without the text shows the message with an empty title",
           [&] { title = basLocale::LoadLocaleString(2709); });
    // The box gives the focus back to where it took it from: the field, so that the person is back in
    // it with their text and closing the box is no new attempt to leave.
    keepFocusInBox();
    // The box runs events of its own while it waits: the click that tried to leave may go on to move the
    // grid, whose editor this field is, and the field may be gone when the box closes. Nothing of it is
    // touched then; the message is a copy of its own for the same reason.
    const QPointer<txt> self(this);
    const QString message = m_refusalMessage;
    goPastAndClear("a message that cannot be shown leaves the person in the field with the entry refused",
                   [&] { MsgBox(message, vbOKOnly + vbExclamation, title); });
    if (!self)
        return;
    keepFocusInBox();
    // The box's own focus events are still to come: they belong to this refusal.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_refusing = false;
    });
}

void txt::CommitValue()
{
    if (fCommitBusy)
        return;
    fCommitBusy = true;
    try {
        bool cancel = false;
        Validate(cancel);
        if (cancel) {
            Beep();
            if (extenderVisible())
                Err().Clear();
            fCommitBusy = false;
            return;
        }
        goPastAndClear("a picker already gone has nothing to close", [&] { ShowDatePicker(false); });
        if (!m_value.fValueChanged && !fTextDirty && !fCommitPending) {
            fCommitBusy = false;
            return;
        }
        ShowValue();
        if (fJoined) {
            try {
                FieldHost *table = ParentTable();
                if (!table)
                    raiseError(vbErr::ObjectVariableNotSet);
                table->ColumnsItem(Variant(intColumnIndex))->setDirty(true);
                fCommitPending = false;
            } catch (const ComError &) {
                // The column refused the value: it stays here and goes again with the next commit.
                fCommitPending = true;
                focusInput();
            }
        }
        m_value.fValueChanged = false;
        fTextDirty = false;
        fTextEdited = false;
        emit Change();
        announce(QStringLiteral("Text"));
    } catch (const ComError &error) {
        Err().set(error);
    }
    fCommitBusy = false;
}
