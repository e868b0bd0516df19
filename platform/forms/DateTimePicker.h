#pragma once
// A date and time picker with a "no date" state: with the show-none style a check box in front of the
// date switches between a date and no date, and `Value` reads Null while it is cleared. It reports key
// presses before it acts on them, so a host can change or suppress a key, drops its calendar down on
// F4 and Alt+Down, and reports the closing of the calendar.

#include "Variant.h"
#include "WindowHandle.h"

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;

// Picker styles.
constexpr int DTS_SHORTDATEFORMAT = 0x0;
constexpr int DTS_UPDOWN = 0x1;
constexpr int DTS_SHOWNONE = 0x2;
constexpr int DTS_LONGDATEFORMAT = 0x4;
constexpr int DTS_TIMEFORMAT = 0x9;

class DateTimePicker : public QWidget
{
    Q_OBJECT
public:
    explicit DateTimePicker(QWidget *parent = nullptr, int style = DTS_SHOWNONE);

    Hwnd hWnd() const { return hwndOf(this); }
    int Style() const { return m_style; }
    // Adds style bits (DTS_UPDOWN and DTS_SHOWNONE take effect at once).
    void setStyle(int style);
    bool UpDown() const { return m_style & DTS_UPDOWN; }
    void setUpDown(bool on);

    // A Date, or Null when no date is shown.
    Variant Value() const;
    // A Date or a text that reads as a date shows that date and time; anything else clears the date, which
    // raises error 5 when the picker has no "no date" state.
    void setValue(const Variant &value);
    // The display format in the platform's pattern letters (d, dd, M, MMM, yyyy, H, hh, mm, ss, tt).
    void setCustomFormat(const QString &format);
    QString CustomFormat() const { return m_customFormat; }
    void setCalendarBackColor(const QColor &color);
    // Drops the calendar down, as F4 and Alt+Down do; nothing for a picker with spin buttons.
    void DropDown();
    QDateTimeEdit *editor() const { return m_edit; }

signals:
    // A handler may change keyCode (0 suppresses the key) before the picker acts on it.
    void KeyDown(int &keyCode, int &shift);
    void CloseUp();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void applyStyle();

    int m_style;
    QString m_customFormat;
    QCheckBox *m_check;
    QDateTimeEdit *m_edit;
    bool m_redelivering = false;
};
