// The text field's option lists: a data format that lists the allowed values makes the field offer
// them through an option group laid over its whole area, whose choice becomes the field's value.
#include "txt.h"

#include "Conversions.h"
#include "Extender.h"
#include "StdDataFormat.h"
#include "basPimGridError.h"
#include "opt.h"
#include "optChoices.h"
#include "txtSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

constexpr int32_t inputOptions = 2;

int32_t oleOf(const QColor &c)
{
    return int32_t(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

} // namespace

opt *txt::optionGroup() const
{
    return opt1;
}

bool txt::BuildOptions()
{
    const bool builtOnEntry = fOptionsBuilt;
    try {
        if (TakeOverDataFormat())
            fOptionsBuilt = false;
    } catch (const ComError &) {
        // A host without data binding has no format to hand over.
    }
    const StdDataFormat *format = ownDataFormat();
    const bool isList = format && OptionChoices::IsOptionFormat(format->Type(), format->Format());
    if (!isList) {
        // The field offers no choices (any more): it shows its value as text.
        if (builtOnEntry) {
            // Kept for a text box that is yet to be made again.
            strText = DisplayText(m_value.varValue);
            SetTextQuiet(strText);
            fTextDirty = false;
        }
        fOptionsBuilt = false;
        if (opt1)
            opt1->hide();
        return false;
    }
    if (fOptionsBuilt) {
        lngInputKind = inputOptions;
        return true;
    }
    if (!opt1) {
        try {
            auto *group = new opt(this);
            group->setObjectName(QStringLiteral("opt1"));
            group->hide();
            group->InitProperties();
            connect(group, &opt::Change, this, &txt::optionChange);
            connect(group, &opt::DblClick, this, [this] { emit DblClick(); });
            connect(group, &opt::KeyDown, this, &txt::optionKeyDown);
            opt1 = group;
        } catch (const ComError &) {
            basPimGrid::ShowError(nullptr, 0, QString());
            QString shown;
            // As "" & value: Null and Empty give the empty text.
            if (!m_value.varValue.isNull() && !m_value.varValue.isEmpty())
                goPastAndClear("a value without a text shows the empty text",
                               [&] { shown = CStr(m_value.varValue); });
            SetTextQuiet(shown);
            return false;
        }
    }
    const OptionChoices::OptionList list =
        OptionChoices::ParseOptionList(format->Type(), format->Format(), format->TrueValue());
    opt1->setFreeEditable(false);
    goPastAndClear("a list the group cannot take leaves the choices it had", [&] {
        opt1->setListCount(int32_t(list.captions.size()));
        for (size_t i = 0; i < list.captions.size(); ++i) {
            opt1->letList(int32_t(i), list.captions[i]);
            opt1->letItemData(int32_t(i), list.values[i]);
        }
    });
    opt1->setFreeEditable(list.freeEditable);
    fOptionPush = true;
    fOptionValuePushed = true;
    goPastAndClear("a value the group cannot show leaves no choice marked; the field keeps the value",
                   [&] { opt1->setValue(m_value.varValue); });
    fOptionPush = false;
    passToOptions();
    goPastAndClear("a group without text has no selection to take", [&] { opt1->setSelStart(lngSelStart); });
    goPastAndClear("a group without text has no selection to take",
                   [&] { opt1->setSelLength(lngSelLength); });
    Err().Clear();
    fOptionsBuilt = true;
    lngInputKind = inputOptions;
    return true;
}

void txt::passToOptions()
{
    if (!opt1 || !fOptionsBuilt)
        return;
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setCaption(Caption()); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setToolTipText(m_toolTipText); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setLabelBackColor(oleOf(labelBackground())); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setLabelWidth(int32_t(std::lround(m_labelWidth))); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setLabelAlign(m_labelAlign); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setAppearance(m_appearance); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setBorderStyle(m_borderStyle); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setBackColor(m_backColor); });
    goPastAndClear("a part the group cannot take keeps its own look; the value is unaffected",
                   [&] { opt1->setLocked(m_locked); });
    Err().Clear();
}

void txt::LayoutOptions()
{
    // The option group takes the text box's place; the focus goes over to it first.
    QWidget *old = inputWidget();
    const bool hadFocus = old && m_focusInside && textBox() && textBox()->hasFocus();
    if (old) {
        strText = boxText();
        m_line = nullptr;
        m_multi = nullptr;
    }
    RemoveDateButton();
    passToOptions();
    // A new presentation selects the value again, which is no choice of the user's either.
    const bool pushing = fOptionPush;
    fOptionPush = true;
    fOptionValuePushed = true;
    opt1->setStandardSize(m_standardSize);
    opt1->NoRefresh();
    opt1->setGeometry(0, 0, width(), height());
    goPastAndClear("a label width the group refuses keeps its former one",
                   [&] { opt1->setLabelWidth(int32_t(std::lround(m_labelWidth))); });
    opt1->show();
    opt1->raise();
    opt1->Refresh();
    fOptionPush = pushing;
    setFocusProxy(opt1);
    if (hadFocus) {
        m_restoringFocus = true;
        opt1->setFocus(Qt::OtherFocusReason);
        m_restoringFocus = false;
    }
    if (old) {
        old->hide();
        old->deleteLater();
    }
    lngInputKind = inputOptions;
    fLaidOut = true;
}

void txt::ShowOptionValue()
{
    // The record's value shown in the group: the group's answer to it is no choice of the user's.
    fOptionPush = true;
    fOptionValuePushed = true;
    try {
        opt1->setValue(m_value.varValue);
    } catch (const ComError &) {
        goPastAndClear("a group that cannot be emptied shows what it showed; the field keeps the value",
                       [&] { opt1->setValue(Variant()); });
        fOptionPush = false;
        raiseError(vbErr::InvalidProcedureCall);
    }
    fOptionPush = false;
}

void txt::SyncOptionValue()
{
    // A list shows a value that is no choice as none and reports a Null: that answer to the record's
    // own value is not read back as the field's.
    if (opt1 && !fOptionValuePushed)
        SetValue(opt1->Value());
}

void txt::optionChange()
{
    if (fOptionPush)
        return;
    fOptionValuePushed = false;
    // The user's choice is a value written: a refusal is shown, never dropped on the way.
    if (!goPast("the failure is shown in the error dialog just below", [&] {
            SetValue(opt1->Value());
            CommitValue();
        }))
        basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
}

void txt::optionKeyDown(int16_t &KeyCode, int16_t &Shift)
{
    goPastAndClear("a key the field fails on goes on to the group unhandled",
                   [&] { ControlKeyDown(KeyCode, Shift); });
    if (KeyCode != 0)
        emit KeyDown(KeyCode, Shift);
}

void txt::focusOptions()
{
    if (!opt1)
        return;
    QWidget *now = QApplication::focusWidget();
    if (!now || (now != opt1 && !opt1->isAncestorOf(now)))
        opt1->setFocus(Qt::OtherFocusReason);
    if (opt1->SelLength() == 0 && !fMouseDown) {
        goPastAndClear("a group without text has no selection to take", [&] { opt1->setSelStart(0); });
        goPastAndClear("a group without text has no selection to take", [&] { opt1->setSelLength(32767); });
    }
}
