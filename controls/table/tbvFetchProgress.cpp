// The "Refresh" button's picture while records are still being fetched, and binary values in cells.
// (The per-column property arrays are ColumnArrays.h; Updatability is kept in tbv.h.)
#include "tbv.h"

#include "ComError.h"
#include "Conversions.h"
#include "ImageList.h"
#include "Toolbar.h"
#include "basPimGridDataFormat.h"

#include <QTime>

double tbv::now() const
{
    if (m_clock)
        return m_clock();
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void tbv::ShowFetchProgress(int mode)
{
    ToolbarButton *button = tbr1->button(QStringLiteral("Refresh"));
    if (!button)
        return;
    const int current = ImlTool->indexOf(button->Image());
    int picture = -1;
    switch (mode) {
    case 0:
        picture = ImlTool->indexOf(Variant(QStringLiteral("Refresh")));
        break;
    case 1:
        m_sngNextFetchTick = now();
        break;
    case 2:
        // At most every 0.3 seconds, and only while progress events come: after the two start-up
        // marks the six fetch frames follow in a cycle.
        if (now() > m_sngNextFetchTick) {
            m_sngNextFetchTick = now() + 0.3;
            picture = current >= 16 ? 11 : current + 1;
        }
        break;
    default:
        break;
    }
    if (picture > 0 && picture != current) {
        button->setImage(Variant(int32_t(picture)));
        tbr1->update();
    }
}

namespace {

// A byte array in a cell shows its display text instead.
} // namespace
