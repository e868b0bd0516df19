/*
 * Joins a check box and a date-time editor into one picker. The editor holds a date at all times,
 * and the check box tells whether that date counts; `Value` and `setValue` translate between this
 * pair and a Variant, cut to whole seconds. Style bits and the custom format both end up as a
 * display format on the editor, and both paths put the shown date back after changing it. An event
 * filter on the editor offers key presses to `KeyDown` before the editor acts, and the same filter
 * on the calendar's window turns its hiding into `CloseUp`.
 */
#include "DateTimePicker.h"

#include "ComError.h"
#include "Conversions.h"
#include "KeyCodes.h"
#include "Locale.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {
// The platform's pattern letters are Qt's, except the AM/PM marker.
QString qtFormatOf(const QString &pattern)
{
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A pair of t is taken as one marker, so "h:mm tt" becomes "h:mm AP" and a lone t becomes
        // "A"; without the skip below the second t would add a marker of its own.
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('t')) {
            const bool two = i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('t');
            out += two ? QStringLiteral("AP") : QStringLiteral("A");
            if (two)
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

DateTimePicker::DateTimePicker(QWidget *parent, int style)
    : QWidget(parent)
    , m_style(style)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_check = new QCheckBox(this);
    m_check->setChecked(true);
    m_edit = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    setFocusProxy(m_edit);
    // Clearing the box disables the editor, which `DropDown` also reads as a reason to do nothing.
    connect(m_check, &QCheckBox::toggled, m_edit, &QWidget::setEnabled);
    m_edit->installEventFilter(this);
    applyStyle();
}

void DateTimePicker::applyStyle()
{
    // A new display format reads the shown text back, which would drop what the format does not show.
    const QDateTime shown = m_edit->dateTime();
    m_check->setVisible(m_style & DTS_SHOWNONE);
    m_edit->setCalendarPopup(!(m_style & DTS_UPDOWN));
    // The calendar exists only in popup mode, and asking for it creates it. Running this again on
    // a later style change is harmless, because Qt does not install the same filter twice.
    if (QCalendarWidget *cal = m_edit->calendarPopup() ? m_edit->calendarWidget() : nullptr)
        cal->window()->installEventFilter(this);
    if (m_customFormat.isEmpty()) {
        const QLocale loc = userLocale();
        // DTS_TIMEFORMAT is 0x9 and shares bit 0x1 with DTS_UPDOWN, so all its bits are compared;
        // a plain bit test would show a time for a picker that merely has spin buttons.
        if ((m_style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
            m_edit->setDisplayFormat(loc.timeFormat(QLocale::LongFormat));
        else if (m_style & DTS_LONGDATEFORMAT)
            m_edit->setDisplayFormat(loc.dateFormat(QLocale::LongFormat));
        else
            m_edit->setDisplayFormat(loc.dateFormat(QLocale::ShortFormat));
    }
    m_edit->setDateTime(shown);
}

void DateTimePicker::setStyle(int style)
{
    // Bits are only added here: style 2 with 1 gives 3. Spin buttons are taken away through
    // `setUpDown(false)`.
    m_style |= style;
    applyStyle();
}

void DateTimePicker::setUpDown(bool on)
{
    m_style = on ? (m_style | DTS_UPDOWN) : (m_style & ~DTS_UPDOWN);
    applyStyle();
}

Variant DateTimePicker::Value() const
{
    if ((m_style & DTS_SHOWNONE) && !m_check->isChecked())
        return Variant::null();
    QDateTime dt = m_edit->dateTime();
    dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return Variant::date(oleDateFromParts(dt.date(), dt.time()));
}

void DateTimePicker::setValue(const Variant &value)
{
    bool isDate = value.vt() == vbDate;
    if (!isDate && value.vt() == vbString)
        isDate = IsDate(value);
    if (isDate) {
        const Variant d = CDate(value);
        QDate date;
        QTime time;
        // The conversion is checked before the editor is touched, so a failing value leaves the
        // shown date as it was.
        if (!oleDateToParts(d.dateValue(), date, time))
            throw ComError(vbErr::InvalidProcedureCall);
        m_edit->setDateTime(QDateTime(date, QTime(time.hour(), time.minute(), time.second())));
        m_check->setChecked(true);
        return;
    }
    if (!(m_style & DTS_SHOWNONE))
        throw ComError(vbErr::InvalidProcedureCall);
    // The editor keeps its old date while disabled, so ticking the box again brings that date
    // back.
    m_check->setChecked(false);
}

void DateTimePicker::setCustomFormat(const QString &format)
{
    m_customFormat = format;
    if (format.isEmpty()) {
        applyStyle();
    } else {
        const QDateTime shown = m_edit->dateTime();
        m_edit->setDisplayFormat(qtFormatOf(format));
        m_edit->setDateTime(shown);
    }
}

void DateTimePicker::DropDown()
{
    if (!m_edit->calendarPopup() || !m_edit->isEnabled())
        return;
    // The editor opens its calendar only from a press on its arrow.
    QStyleOptionComboBox option;
    // The arrow's place depends on the widget style, so the style is asked for it as for an
    // editable combo box.
    option.initFrom(m_edit);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QPointF arrow = m_edit->style()
                              ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, m_edit)
                              .center();
    QMouseEvent press(QEvent::MouseButtonPress, arrow, m_edit->mapToGlobal(arrow), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(m_edit, &press);
}

void DateTimePicker::setCalendarBackColor(const QColor &color)
{
    m_edit->setCalendarPopup(m_edit->calendarPopup());
    if (QCalendarWidget *cal = m_edit->calendarWidget()) {
        QPalette p = cal->palette();
        p.setColor(QPalette::Base, color);
        p.setColor(QPalette::Window, color);
        cal->setPalette(p);
    }
}

bool DateTimePicker::eventFilter(QObject *watched, QEvent *e)
{
    // The changed key sent further down passes through this filter again; the flag keeps it from
    // raising `KeyDown` a second time.
    if (watched == m_edit && e->type() == QEvent::KeyPress && !m_redelivering) {
        auto *k = static_cast<QKeyEvent *>(e);
        const int original = vkFromKeyEvent(k);
        if (original) {
            int keyCode = original;
            int shift = shiftFromModifiers(k->modifiers());
            emit KeyDown(keyCode, shift);
            if (keyCode == 0)
                return true;
            // The platform's picker drops its calendar down on F4 and Alt+Down.
            if ((keyCode == vk::F4 && shift == 0) || (keyCode == vk::Down && shift == vbAltMask)) {
                // The test above uses the code the handler left, so a key changed into F4 opens
                // the calendar too, and Ctrl+F4 does not.
                DropDown();
                return true;
            }
            // A replaced key goes out as a new event and the original is swallowed. It keeps the
            // modifiers of the real press; a handler's change to `shift` counts only for the
            // calendar test above.
            if (keyCode != original) {
                m_redelivering = true;
                QKeyEvent changed(QEvent::KeyPress, qtKeyFromVk(keyCode), k->modifiers(), 0, quint32(keyCode),
                                  0);
                QApplication::sendEvent(m_edit, &changed);
                m_redelivering = false;
                return true;
            }
        }
    }
    if (e->type() == QEvent::Hide && m_edit->calendarPopup() && m_edit->calendarWidget() &&
        watched == m_edit->calendarWidget()->window())
        emit CloseUp();
    return QWidget::eventFilter(watched, e);
}
