// The text field's value: joining a table control's column, the value in and out of the column and
// of the field, reading the typed text, refusing a text that cannot be read, and committing a change.
#include "txt.h"

#include "Controls.h"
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

#include <QLineEdit>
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
    goPastAndClear("a column without a bound field still lends its format and state", [&] {
        if (column->Field())
            setVarType(column->VarType());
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
    // The same text looked at again within the attempt that refused it, or while its question is
    // open, is the same refusal: no second count, no second question.
    if (m_refusedThisTurn || m_askingRefusal) {
        Cancel = true;
        return;
    }
    try {
        SetValue(ParseText());
        intValidateFailures = 0;
        return;
    } catch (const ComError &error) {
        m_validateError = error;
    }
    ++intValidateFailures;
    m_refusedThisTurn = true;
    // The caret on the faulty character and the rest selected; a text box refuses a start before
    // the text and keeps its caret.
    goPastAndClear("a text box refuses a start before the text and keeps its caret",
                   [&] { setBoxSelStart(FaultPosition(m_validateError.description())); });
    goPastAndClear("a text box refuses a start before the text and keeps its caret",
                   [&] { setBoxSelLength(32767); });
    Cancel = true;
    if (intValidateFailures >= 3)
        AskToRevert(Cancel);
    // The attempt ends with this turn of the event loop; posted after the question, whose own events
    // belong to it.
    QTimer::singleShot(0, this, [self = QPointer<txt>(this)] {
        if (self)
            self->m_refusedThisTurn = false;
    });
    Err().Clear();
}

void txt::AskToRevert(bool &Cancel)
{
    QString title;
    goPast("a language without the text shows the prompt with an empty title",
           [&] { title = basLocale::LoadLocaleString(2709); });
    // The box takes the focus and gives it back to where it was as it closes: that must be the field,
    // or closing the box would be another attempt to leave, and another box.
    keepFocusInBox();
    ++m_refusalQuestions;
    m_askingRefusal = true;
    int answer = vbNo;
    try {
        answer = MsgBox(RevertPrompt(m_validateError.description(), strText),
                        vbYesNo + vbExclamation + vbDefaultButton2, title);
    } catch (...) {
        m_askingRefusal = false;
        throw;
    }
    m_askingRefusal = false;
    if (answer == vbYes) {
        SetTextQuiet(strText);
        ShowValue();
        if (intValidateFailures >= 4)
            Cancel = false;
    }
    if (Cancel)
        keepFocusInBox();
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
