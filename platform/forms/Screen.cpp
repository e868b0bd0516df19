/*
 * Converts between twips and pixels by the primary screen's logical DPI, finds the active form
 * from Qt's active window, sets one pointer for the whole application and wraps the event loop.
 * The DPI is read afresh on each call, so sizes and conversions follow a changed screen. The
 * current pointer value is kept here and has to stay in step with Qt's stack of override cursors,
 * which setMousePointer sees to.
 */
#include "Screen.h"

#include "Form.h"
#include "MdiForm.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <cmath>

namespace {
int g_pointer = Screen::vbDefault;

QScreen *primary()
{
    return QGuiApplication::primaryScreen();
}

Qt::CursorShape shapeOf(int pointer)
{
    switch (pointer) {
    case Screen::vbCrosshair:
        return Qt::CrossCursor;
    case Screen::vbIbeam:
        return Qt::IBeamCursor;
    case Screen::vbSizeNS:
        return Qt::SizeVerCursor;
    case Screen::vbSizeWE:
        return Qt::SizeHorCursor;
    case Screen::vbUpArrow:
        return Qt::UpArrowCursor;
    case Screen::vbHourglass:
        return Qt::WaitCursor;
    case Screen::vbNoDrop:
        return Qt::ForbiddenCursor;
    case Screen::vbArrowHourglass:
        return Qt::BusyCursor;
    case Screen::vbSizeAll:
        return Qt::SizeAllCursor;
    // vbArrow and any value without a case show the plain arrow; vbDefault does not get here,
    // because setMousePointer pushes no cursor for it.
    default:
        return Qt::ArrowCursor;
    }
}
} // namespace

double Screen::TwipsPerPixelX()
{
    const QScreen *s = primary();
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    // 96 dots per inch give 1440 / 96 = 15, and 144 give 10. With no screen or a DPI of zero, 96
    // is used, so the result stays above zero and the conversions can divide by it.
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double Screen::TwipsPerPixelY()
{
    const QScreen *s = primary();
    const double dpi = s ? s->logicalDotsPerInchY() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

double Screen::Width()
{
    const QScreen *s = primary();
    return s ? s->geometry().width() * TwipsPerPixelX() : 0;
}

double Screen::Height()
{
    const QScreen *s = primary();
    return s ? s->geometry().height() * TwipsPerPixelY() : 0;
}

Form *Screen::ActiveForm()
{
    QWidget *active = QApplication::activeWindow();
    // The active window may be a dialog that belongs to a form, so the search climbs through the
    // parents. MdiForm is tested before Form because it is a Form too: the other order would
    // return the parent and miss its active child.
    for (QWidget *w = active; w; w = w->parentWidget()) {
        if (auto *mdi = qobject_cast<MdiForm *>(w))
            return mdi->ActiveForm() ? mdi->ActiveForm() : mdi;
        if (auto *f = qobject_cast<Form *>(w))
            return f;
    }
    return nullptr;
}

QWidget *Screen::ActiveControl()
{
    return QApplication::focusWidget();
}

int Screen::MousePointer()
{
    return g_pointer;
}

void Screen::setMousePointer(int pointer)
{
    if (pointer == g_pointer)
        return;
    // Qt stacks override cursors, so the old one is popped before the next is pushed and at most
    // one from here is on the stack. A change from hourglass to vbDefault only pops.
    if (g_pointer != vbDefault)
        QApplication::restoreOverrideCursor();
    g_pointer = pointer;
    if (pointer != vbDefault)
        QApplication::setOverrideCursor(QCursor(shapeOf(pointer)));
}

int pixelsToTwipsX(int pixels)
{
    return int(std::lround(pixels * Screen::TwipsPerPixelX()));
}
int pixelsToTwipsY(int pixels)
{
    return int(std::lround(pixels * Screen::TwipsPerPixelY()));
}
int twipsToPixelsX(double twips)
{
    return int(std::lround(twips / Screen::TwipsPerPixelX()));
}
int twipsToPixelsY(double twips)
{
    return int(std::lround(twips / Screen::TwipsPerPixelY()));
}
int twipsFloorToPixelsX(double twips)
{
    // At 15 twips a pixel, 100 twips fill 6 pixels, where twipsToPixelsX gives 7. Negative values
    // also go down: -1 twip gives -1, not 0.
    return int(std::floor(twips / Screen::TwipsPerPixelX()));
}
int twipsFloorToPixelsY(double twips)
{
    return int(std::floor(twips / Screen::TwipsPerPixelY()));
}
void placeTwips(QWidget *w, double left, double top, double width, double height)
{
    w->setGeometry(twipsToPixelsX(left), twipsToPixelsY(top), twipsToPixelsX(width), twipsToPixelsY(height));
}

void DoEvents()
{
    // Handlers run inside this call, so callers must expect state to have changed when it returns.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitForMessage()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace {
std::atomic<int> beeps{0};
}

void Beep()
{
    ++beeps;
    QApplication::beep();
}

int BeepCount()
{
    return beeps;
}
