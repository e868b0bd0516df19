#pragma once
// The control library's date and time picker, as the text field uses it for dates: made by class name
// through a Window and moved, formatted and read through this object. Null is the picker's state without
// a date. Key presses come to the host before the picker acts on them, so the host can change or
// suppress a key, and the closing of the drop-down calendar is reported once per closing.

#include "Variant.h"
#include "WindowHandle.h"

#include <QObject>
#include <QPointer>

#include <cstdint>

class DateTimePicker;
class Window;

class dtp : public QObject
{
    Q_OBJECT
public:
    explicit dtp(QObject *parent = nullptr);
    ~dtp() override;

    // Makes the picker as a child of `hWndParent` (pixels); a failed creation leaves the object empty.
    void Create(int32_t style, int32_t x, int32_t y, int32_t width, int32_t height, Hwnd hWndParent);
    void Destroy();

    // An OLE colour; a system colour follows the desktop's palette. Error 5 for a colour that is none.
    void setCalendarBackColor(int32_t color);
    // A Date, or Null while the picker shows no date. Error 5 without a picker.
    Variant Value() const;
    // A date, or a text that reads as one, is shown; anything else clears the date, which a picker
    // without the "no date" style refuses with error 5.
    void setValue(const Variant &value);
    // Each a number of pixels, converted as a Long.
    void Move(const Variant &left, const Variant &top, const Variant &width, const Variant &height);
    // Adds style bits; 0 changes nothing.
    void setFormat(int32_t style);
    void setCustomFormat(const QString &format);
    // Spin buttons instead of the drop-down calendar; the picker keeps its place, parent and value.
    void setUpDown(bool upDown);
    Hwnd hwnd() const;
    Hwnd hWndParent() const { return m_parent; }
    void SetFocus();

    DateTimePicker *picker() const;

signals:
    // A handler may change keyCode, or set it to 0 to keep the key from the picker.
    void KeyDown(int &keyCode, int &shift);
    void CloseUp();

private:
    DateTimePicker *live() const;

    Window *m_window = nullptr;
    Hwnd m_parent = 0;
};
