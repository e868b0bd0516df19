// The text field's date picker and the drop-down button at the right end of its text box.
#include "txt.h"

#include "Conversions.h"
#include "DatePickerFormat.h"
#include "DateTimePicker.h"
#include "KeyCodes.h"
#include "OleColor.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "basPimGridValues.h"
#include "dtp.h"
#include "mtb.h"
#include "tbt.h"
#include "txtSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr int32_t childVisible = 0x50000000;
constexpr int32_t upDownAndNone = DTS_UPDOWN | DTS_SHOWNONE;
constexpr int32_t white = 0xFFFFFF;
// The library's text for a picker the platform could not make.
constexpr int32_t textPickerNotMade = 2747;
} // namespace

void txt::CreateDateButton()
{
    if (tbtDtp)
        return;
    tbtDtp = new tbt(this);
    tbtDtp->setObjectName(QStringLiteral("tbtDtp"));
    connect(tbtDtp, &tbt::Click, this, &txt::buttonClick);
    tbtDtp->setButtonPicture(tbt::glyphComboArrow);
    tbtDtp->setSpecialBorder(intBorderKind);
    tbtDtp->raise();
}

void txt::RemoveDateButton()
{
    if (!tbtDtp)
        return;
    tbt *button = tbtDtp;
    tbtDtp = nullptr;
    button->hide();
    // The button may be the one whose click is being handled.
    button->deleteLater();
    Err().Clear();
}

void txt::placeDateButton()
{
    QWidget *input = inputWidget();
    if (!tbtDtp || !input)
        return;
    // In pixels: the button overlaps the box's right border by the width of its own edit border.
    const int inset = tbtDtp->StandardSizeButton(input->height());
    input->resize(input->width() + inset - tbtDtp->width(), input->height());
    tbtDtp->move(width() - tbtDtp->width(), input->y());
    tbtDtp->show();
}

void txt::placePicker()
{
    QWidget *input = inputWidget();
    if (!DTPicker1 || !input)
        return;
    // Over the text box and its button; a thinner border leaves the picker more room on every side.
    const int x = input->x();
    const int y = input->y();
    const int w = tbtDtp ? tbtDtp->x() - input->x() + tbtDtp->width() : input->width();
    const int h = twipsToPixelsY(sngInputHeight);
    const int b = intBorderKind;
    DTPicker1->Move(Variant(int32_t(x + b - 2)), Variant(int32_t(y + b - 2)),
                    Variant(int32_t(w + (2 - b) * 2)), Variant(int32_t(h + (2 - b) * 2)));
}

void txt::ShowDatePicker(bool fShow)
{
    if (!IsDateType())
        return;
    if (fShow) {
        QWidget *input = inputWidget();
        auto picker = std::make_unique<dtp>();
        const int x = input ? input->x() : 0;
        const int y = input ? input->y() : 0;
        const int w = input ? (tbtDtp ? tbtDtp->x() - x + tbtDtp->width() : input->width()) : 0;
        const int h = twipsToPixelsY(sngInputHeight);
        const int b = intBorderKind;
        picker->Create(childVisible, x + b - 2, y + b - 2, w + (2 - b) * 2, h + (2 - b) * 2, hWnd());
        if (picker->hwnd() == 0) {
            if (!Err())
                Err().Raise(vbErr::InvalidProcedureCall, QStringLiteral("fTb2"),
                            basLocale::LoadLocaleString(textPickerNotMade));
            basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
            fShow = false;
            SetTextQuiet(m_value.varValue.isNull() || m_value.varValue.isEmpty() ? QString()
                                                                                 : CStr(m_value.varValue));
        } else {
            DTPicker1 = std::move(picker);
            connect(DTPicker1.get(), &dtp::KeyDown, this, &txt::pickerKeyDown);
            connect(DTPicker1.get(), &dtp::CloseUp, this, &txt::pickerCloseUp);
            // After the picker's own filter, so this field sees the keys first.
            DTPicker1->picker()->editor()->installEventFilter(this);
            // A read-only field's calendar: its typed dates are this field's refused keys.
            if (m_locked)
                if (QCalendarWidget *calendar = DTPicker1->picker()->editor()->calendarWidget()) {
                    calendar->installEventFilter(this);
                    for (QWidget *w : calendar->findChildren<QWidget *>())
                        w->installEventFilter(this);
                }
            goPastAndClear("a picker that takes no colour keeps its own",
                           [&] { DTPicker1->setCalendarBackColor(m_locked ? vbButtonFace : white); });
            const StdDataFormat *format = ownDataFormat();
            const QString fmt = format->Type() == StdDataFormat::fmtCustom ? format->Format()
                                                                           : QStringLiteral("General Date");
            goPastAndClear("a format the picker cannot show leaves its general date format",
                           [&] { ApplyDateFormat(*DTPicker1, fmt); });
            lngInputKind = 3;
        }
    } else {
        if (DTPicker1) {
            std::unique_ptr<dtp> picker = std::move(DTPicker1);
            QWidget *box = textBox();
            QWidget *input = inputWidget();
            if (input)
                input->setVisible(true);
            // The picked date is a value written: a refusal is shown, never dropped on the way.
            if (!m_locked && !goPast("the failure is shown in the error dialog just below",
                                     [&] { SetValue(picker->Value()); }))
                basPimGrid::ShowError(nullptr, basPimGrid::errorModeOk, QString());
            // The focus stays in the field when the picker had it.
            QWidget *pickerWindow = picker->picker();
            bool pickerHasFocus = false;
            // Its calendar included, a window of its own.
            for (QWidget *w = QApplication::focusWidget(); w && pickerWindow; w = w->parentWidget())
                pickerHasFocus = pickerHasFocus || w == pickerWindow;
            if (box && pickerHasFocus) {
                m_restoringFocus = true;
                box->setFocus(Qt::OtherFocusReason);
                m_restoringFocus = false;
            }
            picker->disconnect(this);
            if (pickerWindow)
                pickerWindow->hide();
            // Its own handlers may be running: the picker and its window go once they have returned.
            picker.release()->deleteLater();
            goPastAndClear("a value without a text leaves the text the field had",
                           [&] { setText(DisplayText(m_value.varValue)); });
        }
        lngInputKind = 1;
    }
    fPickerShown = fShow;
    // The picker takes the focus before the box it covers is hidden, so that it stays in the field.
    if (fShow && DTPicker1)
        DTPicker1->SetFocus();
    QWidget *input = inputWidget();
    if (input)
        input->setVisible(!fShow);
    if (fShow) {
        RemoveDateButton();
    } else {
        goPastAndClear("a field that cannot lay itself out keeps its former places until the next resize",
                       [&] { FullLayout(); });
    }
}

void txt::ApplyDateFormat(dtp &picker, const QString &fmt)
{
    const DatePickerFormat::Choice choice = DatePickerFormat::choose(fmt, m_value.varValue);
    picker.setFormat(upDownAndNone);
    picker.setUpDown(choice.upDown);
    picker.setCustomFormat(choice.pickerFormat);
    const Variant &value = m_value.varValue;
    if (value.isEmpty() || value.isNull())
        picker.setValue(DatePickerFormat::defaultValue(choice.pickerFormat,
                                                       oleDateFromDateTime(QDateTime::currentDateTime())));
    else
        picker.setValue(value);
}

void txt::dropPickerDown()
{
    if (!DTPicker1 || !DTPicker1->picker())
        return;
    // The platform's picker drops its calendar on F4, as the user would press it.
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(DTPicker1->picker()->editor(), &f4);
}

void txt::buttonClick()
{
    if (IsDateType()) {
        ShowDatePicker(true);
        dropPickerDown();
    } else if (IsBinaryType()) {
        OleButtonClick();
    }
}

void txt::pickerKeyDown(int &KeyCode, int &Shift)
{
    switch (basPimGrid::MakeLong(int16_t(KeyCode), int16_t(Shift))) {
    case vk::Escape: {
        // The pick is cancelled: the value from before comes back, shown and committed.
        const Variant kept = m_value.varValue;
        goPastAndClear("a picker already gone has nothing to close", [&] { ShowDatePicker(false); });
        goPastAndClear("a value the field refuses now was refused before the pick as well; the picker is "
                       "closed all the same",
                       [&] { letValue(kept); });
        goPastAndClear("a picker already gone has nothing to close", [&] { ShowDatePicker(false); });
        break;
    }
    case vk::End:
    case vk::Home:
        KeyCode = 0;
        break;
    default:
        break;
    }
}

void txt::pickerCloseUp()
{
    goPastAndClear("a failure must not escape the picker's signal; the pick itself is shown or refused when "
                   "the picker closes",
                   [&] { ShowDatePicker(false); });
}
