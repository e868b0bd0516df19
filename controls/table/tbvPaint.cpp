// The first paint: the control finishes its start-up once it is on the screen. Qt paints no other
// widget inside a paint event, so that one-time work runs just after the paint.
#include "tbv.h"

#include "ComError.h"
#include "Conversions.h"
#include "Recordset.h"
#include "Toolbar.h"

#include <QTimer>

void tbv::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_fPaintGuard || m_fFirstPaintQueued)
        return;
    m_fFirstPaintQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_fFirstPaintQueued = false;
        firstPaint();
    });
}

void tbv::firstPaint()
{
    if (m_fPaintGuard)
        return;
    if (!m_fPainted) {
        // The binding that waited for a visible control.
        m_fPainted = true;
        AfterBind();
    }
    if (!m_fStartupDone) {
        m_fPaintGuard = true;
        SizeParent(true);
        m_fPaintGuard = false;
    }
    if (m_lngAutoResize & Horizontal)
        resumeNext([&] { setRight(Right()); });
    if (m_lngAutoResize & Vertical)
        resumeNext([&] { setBottom(Bottom()); });
    if (!m_fStartupDone)
        PushData();
    if (!m_fStartViewApplied && userMode()) {
        m_fStartViewApplied = true;
        m_fShown = true;
        resumeNext([&] { ApplyView(m_intStartView); });
        if (tbr1->button(QStringLiteral("Grid"))->Value() == tbr1->button(QStringLiteral("Form"))->Value()) {
            m_fStartViewApplied = false;
            m_fShown = false;
        }
    }
    if (userMode()) {
        if (IsGridViewShown() == GridView && SafeEditMode() == 0 && height() != m_lastGridHeight) {
            m_lastGridHeight = height();
            FitVisibleLines();
        }
        if (!m_fStartupDone) {
            m_fStartupDone = true;
            // A host that set a connection and a record source but never called Refresh gets its rows.
            if (m_cnnConnection && !m_mrec && !m_strRecordSource.isEmpty())
                resumeNext([&] { Refresh(WithRecordSource); });
        }
    } else {
        m_fStartupDone = true;
    }
    Err().Clear();
}
