#pragma once
// A window made by class name, for the common-control classes that code creates directly, whose every
// message is raised as the event `Message`: a handler may change wParam and lParam, which then go on
// changed, or set handled to keep the message from the window.
//
// Known classes: "Button", "ToolbarWindow32" (a ToolbarWindow), "msctls_statusbar32" (a StatusBar),
// "SysDateTimePick32" (a DateTimePicker) and "msctls_trackbar32". The low word of the style holds the
// class's own style bits. Any other class name creates nothing.

#include "WindowHandle.h"
#include "WindowProc.h"

#include <QObject>
#include <QPointer>

constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;

class Window : public QObject
{
    Q_OBJECT
public:
    explicit Window(QObject *parent = nullptr);
    ~Window() override;

    // Destroys any window it holds, creates the new one (position and size in pixels) and subclasses it;
    // returns the handle, 0 when the class is unknown or the parent is gone.
    Hwnd Create(uint32_t exStyle, const QString &className, const QString &text, uint32_t style, int x, int y,
                int width, int height, Hwnd parent);
    void Destroy();
    Hwnd hwnd() const { return m_hwnd; }
    QWidget *widget() const;

signals:
    void Message(int &handled, uint32_t msg, intptr_t &wParam, intptr_t &lParam);

private:
    intptr_t windowProc(Hwnd hwnd, uint32_t msg, intptr_t wParam, intptr_t lParam);

    Hwnd m_hwnd = 0;
    QPointer<QWidget> m_widget;
    WndProc m_previous;
};
