// The record scroller: in grid view it moves the window of records the grid shows, the current record
// staying where it is; in form view it makes another record current and, past the last, leads to the
// new record.
#include "tbv.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "LongOperation.h"
#include "LongWork.h"
#include "Recordset.h"
#include "Screen.h"
#include "basPimGridError.h"
#include "frmVscPos.h"
#include "vsc.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <optional>
#include <utility>

void tbv::initScroller()
{
    connect(m_vsc, &::vsc::Change, this, &tbv::onScrollerChange);
    connect(m_vsc, &::vsc::Scroll, this, &tbv::onScrollerScroll);
    // The bar's own signals tell the user's moves from the control's: an action (arrow, page, key) or a
    // press on the thumb comes first, the change it makes (on release for a drag) in between, the end
    // last. The bar's connections to the scroller were made first, so these run after them.
    QScrollBar *bar = m_vsc->VScroll1;
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_fUserScroll = true; });
    connect(bar, &QAbstractSlider::sliderPressed, this, [this] { m_fUserScroll = true; });
    connect(bar, &QAbstractSlider::valueChanged, this, [this, bar] {
        if (!bar->isSliderDown())
            m_fUserScroll = false;
    });
    connect(bar, &QAbstractSlider::sliderReleased, this, [this] { m_fUserScroll = false; });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == m_vsc || m_vsc->isAncestorOf(now)))
            onScrollerGotFocus();
    });
}

void tbv::wheelEvent(QWheelEvent *event)
{
    // The wheel anywhere over the control (what is under it did not take it) moves the scroller: the
    // desktop's lines a notch in grid view, one record a notch in form view. Fine-grained wheels add
    // up to whole notches.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder %= QWheelEvent::DefaultDeltasPerStep;
    if (notches == 0 || !m_mrec) {
        event->accept();
        return;
    }
    const int32_t lines = IsGridViewShown() == FormView ? 1 : std::max(1, QApplication::wheelScrollLines());
    const int32_t target =
        std::clamp<int64_t>(int64_t(m_vsc->Value()) - int64_t(notches) * lines, m_vsc->Min(), m_vsc->Max());
    if (target != m_vsc->Value()) {
        m_fUserScroll = true;
        goPastAndClear("the scroller's own change tells what failed in the move; the wheel adds nothing",
                       [&] { m_vsc->setValue(target); });
        m_fUserScroll = false;
    }
    event->accept();
}

void tbv::setScrollerQuietly(int32_t value)
{
    m_fSettingScroller = true;
    goPast("a value the scroller refuses leaves its thumb where it was; the records are as they were",
           [&] { m_vsc->setValue(value); });
    m_fSettingScroller = false;
}

void tbv::onScrollerScroll()
{
    picMain->setFocus();
    goPastAndClear("the position box is a guide only; without it the drag still moves",
                   [&] { ShowPositionBox(); });
}

void tbv::onScrollerGotFocus()
{
    if (m_fPosBoxOpen) {
        goPastAndClear("a position box that cannot be closed is hidden by the next one",
                       [&] { ClosePositionBox(false); });
        if (IsGridViewShown() == FormView) {
            if (QWidget *w = qobject_cast<QWidget *>(m_activeControlOnEntry.data()))
                w->setFocus();
        } else {
            fgd1->setFocus();
        }
    } else {
        goPastAndClear("the position box is a guide only; without it the scroller still moves",
                       [&] { ShowPositionBox(); });
        m_fPosBoxOpen = true;
    }
}

int64_t tbv::RecordsShownFrom(int64_t position)
{
    const int64_t page = std::max<int64_t>(1, m_vsc->LargeChange());
    const int64_t shown = View() == FormView ? 1 : std::max<int64_t>(1, m_rows.Lines());
    // One more to see the end, and a page to spare.
    return std::max<int64_t>(position, 1) + shown + 3 * page + 1;
}

bool tbv::MoveWaitsForSort(int64_t needed)
{
    if (!m_mrec)
        return false;
    bool waits = false;
    goPastAndClear("a recordset that cannot tell is read as before: the move waits in the data layer",
                   [&] { waits = m_mrec->keysAwaitEngine() && needed > int64_t(RecordCountOf(*m_mrec)); });
    return waits;
}

bool tbv::AwaitSortedKeys(bool everyKey)
{
    // Only inside the control's long work, whose guard keeps the user out of this window meanwhile.
    if (!m_longWork->running() || m_awaitingKeys)
        return true;
    m_awaitingKeys = true;
    m_keysWaitStopped = false;
    const QPointer<tbv> alive(this);
    const std::shared_ptr<ado::Recordset> rs = m_mrec;
    ado::LongOperation::waitLettingEventsRun([&](int milliseconds) {
        if (!alive || m_keysWaitStopped || m_mrec != rs)
            return true;
        bool waits = false;
        goPastAndClear("a recordset that cannot tell its state ends the wait; the move reads as before",
                       [&] { waits = rs->keysAwaitEngine(); });
        if (!waits)
            return true;
        QThread::msleep(ulong(milliseconds));
        return false;
    });
    if (!alive)
        return false;
    if (everyKey && !m_keysWaitStopped && m_mrec == rs && m_recPaint) {
        // Every key, read by the painting clone walking to the end: the fetch reads them at the engine's
        // pace with the event loop turning between its steps (ado::LongOperation), where the end read
        // apart from them would sort the whole order again with the window held.
        ado::Recordset &clone = *m_recPaint;
        Variant mark;
        goPastAndClear("a painting clone without a bookmark is placed again by the move that follows", [&] {
            if (!clone.BOF() && !clone.EOF_())
                mark = clone.Bookmark();
        });
        goPastAndClear(
            "a walk that fails leaves the keys read so far; the move to the end reads the rest", [&] {
                while (alive && !m_keysWaitStopped && (rs->State() & ado::adStateFetching) && !clone.EOF_())
                    clone.Move(1 << 16);
            });
        if (!alive)
            return false;
        if (!mark.isEmpty())
            goPastAndClear("the painting clone is placed again by the move that follows",
                           [&] { clone.setBookmark(mark); });
    }
    m_awaitingKeys = false;
    return !std::exchange(m_keysWaitStopped, false) && m_mrec == rs;
}

void tbv::onScrollerChange()
{
    const bool byUser = std::exchange(m_fUserScroll, false);
    if (m_fSettingScroller || !m_mrec || !m_recPaint)
        return;
    const auto scrollerBack = [this] {
        goPastAndClear(
            "a position that cannot be read during the wait leaves the scroller where it was dragged; "
            "the next move after the wait puts it right",
            [&] {
                setScrollerQuietly(IsGridViewShown() == GridView ? m_rows.Top()
                                                                 : CLng(AbsolutePositionOf(bound())));
            });
    };
    // The scroller moved from inside the wait of the control's long work: it goes back, nothing moves.
    if (!m_longWork->admit()) {
        scrollerBack();
        return;
    }
    // Records past those counted so far, while the engine still sorts them aside: the move waits for
    // the sort as long work, the program answering meanwhile.
    if (MoveWaitsForSort(RecordsShownFrom(m_vsc->Value()))) {
        if (!m_longWork->running()) {
            m_longWork->request(LongWork::AwaitKeys, [this, byUser] {
                m_fUserScroll = byUser;
                onScrollerChange();
            });
            return;
        }
        if (!AwaitSortedKeys()) {
            scrollerBack();
            return;
        }
    }
    // The last record is reached by reading every key first. The user's move there is asked for as long
    // work and runs from the event loop; the control's own moves (a key, a new record) go on at once.
    if (m_vsc->Value() == m_vsc->Max() && byUser && !m_longWork->running()) {
        m_longWork->request(LongWork::FetchAll, [this] { onScrollerChange(); });
        return;
    }
    std::optional<LongWork::Scope> work;
    if (m_vsc->Value() == m_vsc->Max())
        work.emplace(*m_longWork, LongWork::FetchAll);
    if (m_cnnConnection)
        goPastAndClear("errors left from before that cannot be cleared are shown with the move's own, if any",
                       [&] { m_cnnConnection->Errors().Clear(); });
    goPastAndClear("a position box that cannot be closed is hidden by the next one",
                   [&] { ClosePositionBox(false); });
    const int32_t value = m_vsc->Value();
    if (IsGridViewShown() == GridView) {
        if (value != m_rows.Top()) {
            const int32_t old = m_rows.Top();
            m_rows.setTop(value);
            goPast("a window that cannot move is shown just below",
                   [&] { m_recPaint->setAbsolutePosition(value); });
            if (ErrorPending()) {
                // The window stays where it was; the user learns why.
                m_rows.setTop(old);
                setScrollerQuietly(old);
                basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
            } else {
                // Rows that cannot be read would leave the grid out of step with the scroller: told.
                shownStep(QString(), [&] { FillGrid(Variant(int16_t(1))); });
            }
        }
        if (QObject *adapter = m_objDataAdapter)
            goPast("the grid's current record is not left by a scroll: the adapter pulls again when it is",
                   [&] { invoke(adapter, QStringLiteral("OnPullData")); });
    } else if (!scrollFormView(value)) {
        Err().Clear();
        return;
    }
    goPastAndClear("a cell that cannot be edited leaves the grid without an editor; a click tries again",
                   [&] { SetCellEditorActive(true); });
}

bool tbv::scrollFormView(int32_t value)
{
    const auto backToCurrent = [&] {
        int32_t position = 0;
        goPast("a position that cannot be read puts the scroller at its start; the record stays current",
               [&] { position = CLng(AbsolutePositionOf(bound())); });
        setScrollerQuietly(position);
    };
    // Values the field controls cannot give back keep the record, and the user is told.
    if (!pullDataOrShow()) {
        backToCurrent();
        return false;
    }
    bool dirty = false;
    if (!ReadDirtyBeforeLeaving(dirty)) {
        Err().Clear();
        backToCurrent();
        return true;
    }
    if (dirty) {
        bool ok = false;
        goPast("a save that fails has shown why; the record stays current", [&] { SaveRecord(ok); });
        if (!ok) {
            Err().Clear();
            backToCurrent();
            return true;
        }
    } else {
        goPast("a record without changes loses nothing when its cancel fails; the move below goes on", [&] {
            if (value != CLng(AbsolutePositionOf(bound())))
                CancelRecordUpdate();
        });
    }
    Err().Clear();
    if (value == m_vsc->Max())
        goPastAndClear("a count that cannot be read leaves the scroller's range; the move below still goes",
                       [&] { setRecordCount(RecordCount()); });
    const bool atEnd = m_vsc->Value() == m_vsc->Max();
    bool moved = true;
    if (atEnd && (m_lngUpdatability & 4)) {
        goPast("a new record that cannot be started was shown as it failed; the scroller goes back",
               [&] { AddNewRecord(); });
    } else {
        // A record the user scrolled to that cannot be reached is told; the scroller goes back.
        moved = shownStep(QString(), [&] {
            if (atEnd)
                bound().MoveLast();
            else
                bound().setAbsolutePosition(m_vsc->Value());
        });
    }
    goPast("the record is current; a value it cannot show stays blank and the scroller goes back",
           [&] { ActivateRecord(); });
    if (!moved || ErrorPending()) {
        Err().Clear();
        int32_t position = 0;
        goPast("a position that cannot be read puts the scroller at its start; the record stays current",
               [&] { position = CLng(AbsolutePositionOf(bound())); });
        goPast("a value the scroller refuses leaves its thumb where it was; the record stays current",
               [&] { m_vsc->setValue(position); });
    }
    Err().Clear();
    return true;
}

QWidget *tbv::PositionBoxParent() const
{
    // An adapter's window holds the box only when it is a window of this program.
    if (QObject *adapter = m_objDataAdapter) {
        Variant handle;
        if (goPast("an adapter without a window handle has the box shown on the control",
                   [&] { handle = getProperty(adapter, QStringLiteral("Handle")); }))
            if (QWidget *w = widgetOf(Hwnd(CLng(handle))))
                return w;
        Err().Clear();
    }
    return const_cast<tbv *>(this);
}

void tbv::ShowPositionBox()
{
    if (!m_mfrmVscPos) {
        m_mfrmVscPos = new frmVscPos();
        connect(m_mfrmVscPos, &frmVscPos::DoneEvent, this, [this] {
            if (m_mfrmVscPos)
                ClosePositionBox(m_mfrmVscPos->fEntered);
        });
        connect(this, &QObject::destroyed, m_mfrmVscPos.data(), &QObject::deleteLater);
    }
    frmVscPos *box = m_mfrmVscPos;
    box->fEntered = false;
    const int32_t value = m_vsc->Value(), max = m_vsc->Max();
    if (value < max)
        box->setValue(Variant(value));
    else
        box->setValue(Variant(m_rows.EndText(value, [&] { return CLng(RecordCount()); })));
    // Beside the thumb, in the control's own coordinates.
    const QRect bar = m_vsc->geometry();
    const int span = std::max(1, max + m_vsc->LargeChange());
    const int top = bar.y() + twipsToPixelsY(300) + (bar.height() - twipsToPixelsY(600)) * value / span;
    const int left = bar.x() - box->width() - twipsToPixelsX(40);
    QWidget *parent = PositionBoxParent();
    if (box->parentWidget() != parent)
        box->setParent(parent, Qt::Widget);
    box->move(parent == this ? QPoint(left, top) : parent->mapFromGlobal(mapToGlobal(QPoint(left, top))));
    box->show();
    box->raise();
    // What the user types next is a position: the box takes the keys at once, its text ready to be
    // replaced.
    box->txtVscPos->setFocus();
    box->txtVscPos->selectAll();
}

void tbv::ClosePositionBox(bool fApply)
{
    frmVscPos *box = m_mfrmVscPos;
    if (fApply && box) {
        const bool applied =
            goPastAndClear("a text that is no position moves nothing, and the beep says so", [&] {
                const int32_t p = CLng(box->Value());
                const int32_t min = m_vsc->Min();
                if (p < min) {
                    m_vsc->setValue(min);
                    Beep();
                } else if (p > m_vsc->Max()) {
                    // The records up to the position may still be arriving: fetch a page beyond it.
                    const Variant mark = paintClone().Bookmark();
                    if (!goPast("a page beyond the last record is not there; the last one is read instead",
                                [&] { m_recPaint->setAbsolutePosition(p + m_vsc->LargeChange()); }))
                        goPast("records not read yet end the reading at what arrived; the count below "
                               "follows it",
                               [&] { m_recPaint->MoveLast(); });
                    Err().Clear();
                    const int32_t reached = CLng(AbsolutePositionOf(paintClone()));
                    if (reached > CLng(RecordCount()))
                        setRecordCount(Variant(reached));
                    m_recPaint->setBookmark(mark);
                    m_vsc->setValue(p <= m_vsc->Max() ? p : m_vsc->Max());
                } else {
                    m_vsc->setValue(p);
                }
            });
        if (!applied)
            Beep();
    }
    m_fPosBoxOpen = false;
    if (box) {
        m_mfrmVscPos = nullptr;
        box->hide();
        box->setParent(nullptr);
        goPastAndClear("the box is hidden and let go already; its own closing has nothing left to do",
                       [&] { box->Done(); });
    }
    if (HasFocus()) {
        setFocus();
        if (IsGridViewShown() == GridView)
            goPastAndClear(
                "a cell that cannot be edited leaves the grid without an editor; a click tries again",
                [&] { SetCellEditorActive(true); });
    }
}
