#pragma once
// The screen as forms code sees it: twips and pixels, the mouse pointer, and the message pump.
//
// A twip is 1/1440 inch: 15 twips a pixel at 96 dots per inch, fewer on a screen with more dots.

#include <QPoint>

class QWidget;

class Form;
class QWidget;

namespace Screen {
// Twips per pixel of the primary screen, from its logical dots per inch.
double TwipsPerPixelX();
double TwipsPerPixelY();
// Screen size in twips.
double Width();
double Height();

// Mouse pointer values.
constexpr int vbDefault = 0;
constexpr int vbArrow = 1;
constexpr int vbCrosshair = 2;
constexpr int vbIbeam = 3;
constexpr int vbSizeNS = 7;
constexpr int vbSizeWE = 9;
constexpr int vbUpArrow = 10;
constexpr int vbHourglass = 11;
constexpr int vbNoDrop = 12;
constexpr int vbArrowHourglass = 13;
constexpr int vbSizeAll = 15;

// The form the user works in: the active child when a multiple-document parent is active, else the
// active form; nullptr when no form of the program is active.
Form *ActiveForm();
// The widget with the focus, or nullptr.
QWidget *ActiveControl();

int MousePointer();
// Any value but vbDefault shows that pointer over every window of the program; vbDefault gives each
// window its own pointer back.
void setMousePointer(int pointer);
} // namespace Screen

// Shows the hourglass for a scope and puts back the pointer that was there before.
class ScopedHourglass
{
public:
    ScopedHourglass()
        : m_previous(Screen::MousePointer())
    {
        Screen::setMousePointer(Screen::vbHourglass);
    }
    ~ScopedHourglass() { Screen::setMousePointer(m_previous); }
    ScopedHourglass(const ScopedHourglass &) = delete;
    ScopedHourglass &operator=(const ScopedHourglass &) = delete;

private:
    int m_previous;
};

int pixelsToTwipsX(int pixels);
int pixelsToTwipsY(int pixels);
// Twips to whole pixels, to the nearest pixel.
int twipsToPixelsX(double twips);
int twipsToPixelsY(double twips);
// Twips to the whole pixels they fill, rounded down.
int twipsFloorToPixelsX(double twips);
int twipsFloorToPixelsY(double twips);
// Places a widget on a rectangle given in twips.
void placeTwips(QWidget *w, double left, double top, double width, double height);

// Processes the pending events and returns.
void DoEvents();
// Blocks until an event arrives, then processes what is pending.
void WaitForMessage();
void Beep();
// How many times Beep sounded since the program started: what tests compare a beep by.
int BeepCount();
