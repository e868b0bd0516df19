// The first paint: the control finishes its start-up once it is on the screen. Qt paints no other
// widget inside a paint event, so that one-time work runs just after the paint.
#include "tbv.h"

#include "Columns.h"
#include "ComError.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "LongWork.h"
#include "Recordset.h"
#include "Screen.h"
#include "Toolbar.h"
#include "UserControl.h"
#include "basLocale.h"
#include "basPimGridError.h"
#include "tbt.h"

#include <QLabel>
#include <QPainter>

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
    // Its work lays out and fills the grid: not in the middle of a requery, Find or move to the end.
    if (m_longWork->reentered()) {
        m_longWork->afterWait(LongWork::FirstPaint, [this] { firstPaint(); });
        return;
    }
    // The cell editor with its buttons is open: nothing here may move it.
    if (cmdEtc->isVisible())
        return;
    if (!m_fPainted) {
        // The binding that waited for a visible control.
        m_fPainted = true;
        goPast("a grid that cannot be set up whole shows what it could; a refresh sets it up again",
               [&] { AfterBind(); });
    }
    if (!m_fStartupDone) {
        m_fPaintGuard = true;
        goPast("a host that cannot be sized keeps its size; the control lays itself out inside it",
               [&] { SizeParent(true); });
        m_fPaintGuard = false;
    }
    if (m_layout.KeepsRight())
        goPast("a host that refuses the control's right edge keeps it where it is; the control paints",
               [&] { setRight(Right()); });
    if (m_layout.KeepsBottom())
        goPast("a host that refuses the control's bottom edge keeps it where it is; the control paints",
               [&] { setBottom(Bottom()); });
    if (!m_fStartupDone) {
        goPast("the form view pushes the values again as it is shown and tells a failure there",
               [&] { PushData(); });
        if (!userMode()) {
            fgd1->hide();
            cmdRsMark->show();
        }
        Screen::setMousePointer(Screen::vbDefault);
    }
    if (!m_fStartViewApplied) {
        m_fStartViewApplied = true;
        m_fShown = true;
        goPast("a start view that cannot be applied leaves the buttons alike; the next paint tries again",
               [&] { setView(m_intStartView); });
        if (tbr1->button(QStringLiteral("Grid"))->Value() == tbr1->button(QStringLiteral("Form"))->Value()) {
            m_fStartViewApplied = false;
            m_fShown = false;
        }
    }
    Err().Clear();
    if (userMode()) {
        if (IsGridViewShown() == GridView) {
            if (SafeEditMode() == 0 && m_layout.HeightChanged(height()))
                FitVisibleLines(true);
        } else {
            m_deleteMark->setVisible(m_record.DeleteMarked());
            if (m_record.DeleteMarked())
                m_deleteMark->raise();
        }
        if (!m_fStartupDone) {
            m_fStartupDone = true;
            // A host that set a connection and a record source but never called Refresh gets its rows;
            // a source that does not open is shown, not left as an empty control.
            if (m_cnnConnection && !m_mrec && !m_strRecordSource.isEmpty()) {
                if (!goPast("a source that does not open is shown just below",
                            [&] { Refresh(WithRecordSource); }))
                    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk,
                                          QStringLiteral("Refresh"));
            }
        }
        lblTip->hide();
    } else {
        if (!UserControl::ContainedControls(this).isEmpty()) {
            lblTip->hide();
        } else {
            int hint = 2105;
            if (m_objDataSource.isNothing() || m_objDataSource.isEmpty())
                hint = 2102;
            else if (m_strDataMember.isEmpty() && m_strRecordSource.isEmpty())
                hint = 2103;
            else if (m_mColumns->Count() == 0)
                hint = 2104;
            goPast("a hint without its text in the user's language stays empty; the control still paints",
                   [&] { lblTip->setText(basLocale::LoadLocaleString(hint)); });
            lblTip->show();
            lblTip->raise();
        }
        m_fStartupDone = true;
    }
    Err().Clear();
}

namespace {

// A record waiting for its deletion in form view: a red diagonal over the form area.
class DeleteMark : public QWidget
{
public:
    explicit DeleteMark(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor(255, 0, 0));
        painter.drawLine(0, height() - 1, width() - 1, 0);
    }
};

} // namespace

QWidget *tbv::makeDeleteMark()
{
    return new DeleteMark(this);
}
