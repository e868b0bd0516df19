#pragma once
// What the lookup list and the zoom box share: where the table control's current cell is, and running
// the steps of their opening with the library's Abort, Retry and Ignore dialog.

#include "ComError.h"
#include "basPimGridError.h"

#include <QObject>
#include <QRect>

#include <functional>

class tbv;

namespace popupSupport {

// The table control's current grid cell in the control's own coordinates, in pixels; the grid scrolls
// the cell into view first. Error 91 without a grid.
QRect currentCell(tbv *table);
// The screen point, in pixels, where a popup below the current cell opens: the cell's bottom left.
QPoint belowCurrentCell(tbv *table);

// Runs one step of an opening; a failure shows the error dialog titled `source`: Retry runs the step
// again, Ignore goes on (true), Abort ends the opening (false).
template<typename F> bool askedStep(const QString &source, F &&step)
{
    for (;;) {
        try {
            step();
            return true;
        } catch (const ComError &e) {
            Err().set(e);
        }
        const int32_t answer = basPimGrid::ShowErrorAsk(source);
        if (answer == 3)
            return false;
        if (answer != 4)
            return true;
    }
}

// Watches the events of one control for a popup, apart from the form's own key preview: a handler that
// returns true consumes the event.
class EventHook : public QObject
{
public:
    using Handler = std::function<bool(QEvent *)>;
    EventHook(QObject *watched, Handler handler)
        : QObject(watched)
        , m_handler(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override { return m_handler(e); }

private:
    Handler m_handler;
};

} // namespace popupSupport
