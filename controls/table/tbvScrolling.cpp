// The record scroller: in grid view it moves the window of records the grid shows, the current record
// staying where it is; in form view it makes another record current and, past the last, leads to the
// new record.
#include "tbv.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "LongWork.h"
#include "Recordset.h"
#include "Screen.h"
#include "basPimGridError.h"
#include "frmVscPos.h"
#include "vsc.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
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
        resumeNext([&] { m_vsc->setValue(target); });
        m_fUserScroll = false;
    }
    Err().Clear();
    event->accept();
}

void tbv::setScrollerQuietly(int32_t value)
{
    m_fSettingScroller = true;
    resumeNext([&] { m_vsc->setValue(value); });
    m_fSettingScroller = false;
}

void tbv::onScrollerScroll()
{
    picMain->setFocus();
    resumeNext([&] { ShowPositionBox(); });
    Err().Clear();
    m_fThumbDragged = true;
}

void tbv::onScrollerGotFocus()
{
    if (m_fPlainScrollerChange) {
        resumeNext([&] { ClosePositionBox(false); });
        if (IsGridViewShown() == FormView) {
            if (QWidget *w = qobject_cast<QWidget *>(m_activeControlOnEntry.data()))
                w->setFocus();
        } else {
            fgd1->setFocus();
        }
    } else {
        resumeNext([&] { ShowPositionBox(); });
        m_fPlainScrollerChange = true;
    }
    Err().Clear();
}

void tbv::onScrollerChange()
{
    const bool byUser = std::exchange(m_fUserScroll, false);
    if (m_fSettingScroller || !m_mrec || !m_recPaint)
        return;
    // The scroller moved from inside the wait of the control's long work: it goes back, nothing moves.
    if (!m_longWork->admit()) {
        resumeNext([&] {
            setScrollerQuietly(IsGridViewShown() == GridView ? m_lngTopPosition
                                                             : CLng(AbsolutePositionOf(bound())));
        });
        // A position that cannot be read now leaves the scroller where it was dragged; the next move
        // after the wait puts it right.
        Err().Clear();
        return;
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
        resumeNext([&] { m_cnnConnection->Errors().Clear(); });
    resumeNext([&] { ClosePositionBox(false); });
    Err().Clear();
    const int32_t value = m_vsc->Value();
    if (IsGridViewShown() == GridView) {
        if (value != m_lngTopPosition) {
            const int32_t old = m_lngTopPosition;
            m_lngTopPosition = value;
            resumeNext([&] { m_recPaint->setAbsolutePosition(value); });
            if (ErrorPending()) {
                // The window stays where it was; the user learns why.
                m_lngTopPosition = old;
                setScrollerQuietly(old);
                basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
            } else {
                resumeNext([&] { FillGrid(Variant(int16_t(1))); });
            }
        }
        if (QObject *adapter = m_objDataAdapter)
            resumeNext([&] { invoke(adapter, QStringLiteral("OnPullData")); });
    } else if (!scrollFormView(value)) {
        Err().Clear();
        return;
    }
    m_fPlainScrollerChange = !m_fThumbDragged;
    m_fThumbDragged = false;
    resumeNext([&] { SetCellEditorActive(true); });
    Err().Clear();
}

bool tbv::scrollFormView(int32_t value)
{
    const auto backToCurrent = [&] {
        int32_t position = 0;
        resumeNext([&] { position = CLng(AbsolutePositionOf(bound())); });
        setScrollerQuietly(position);
    };
    // Values the field controls cannot give back keep the record.
    if (!resumeNext([&] { PullData(); })) {
        Err().Clear();
        backToCurrent();
        Beep();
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
        resumeNext([&] { SaveRecord(ok); });
        if (!ok) {
            Err().Clear();
            backToCurrent();
            return true;
        }
    } else {
        resumeNext([&] {
            if (value != CLng(AbsolutePositionOf(bound())))
                CancelRecordUpdate();
        });
    }
    Err().Clear();
    if (value == m_vsc->Max())
        resumeNext([&] { setRecordCount(RecordCount()); });
    const bool atEnd = m_vsc->Value() == m_vsc->Max();
    resumeNext([&] {
        if (atEnd) {
            if (m_lngUpdatability & 4)
                AddNewRecord();
            else
                m_mrec->MoveLast();
        } else {
            m_mrec->setAbsolutePosition(m_vsc->Value());
        }
    });
    resumeNext([&] { ActivateRecord(); });
    if (ErrorPending()) {
        Err().Clear();
        int32_t position = 0;
        resumeNext([&] { position = CLng(AbsolutePositionOf(bound())); });
        resumeNext([&] { m_vsc->setValue(position); });
    }
    Err().Clear();
    return true;
}

QWidget *tbv::PositionBoxParent() const
{
    // An adapter's window holds the box only when it is a window of this program.
    if (QObject *adapter = m_objDataAdapter) {
        Variant handle;
        if (resumeNext([&] { handle = getProperty(adapter, QStringLiteral("Handle")); }))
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
    else if (m_fFetchCutShort)
        box->setValue(Variant(QStringLiteral("%1 - %2 (incomplete)").arg(value).arg(CLng(RecordCount()))));
    else if (m_fEndReached)
        box->setValue(Variant(QStringLiteral("%1 - %2").arg(value).arg(CLng(RecordCount()))));
    else
        box->setValue(Variant(QStringLiteral("%1 - End").arg(value)));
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
        resumeNext([&] {
            const int32_t p = CLng(box->Value());
            const int32_t min = m_vsc->Min();
            if (p < min) {
                m_vsc->setValue(min);
                Beep();
            } else if (p > m_vsc->Max()) {
                // The records up to the position may still be arriving: fetch a page beyond it.
                const Variant mark = m_recPaint->Bookmark();
                if (!resumeNext([&] { m_recPaint->setAbsolutePosition(p + m_vsc->LargeChange()); }))
                    resumeNext([&] { m_recPaint->MoveLast(); });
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
        Err().Clear();
    }
    m_fPlainScrollerChange = false;
    if (box) {
        m_mfrmVscPos = nullptr;
        box->hide();
        box->setParent(nullptr);
        resumeNext([&] { box->Done(); });
        Err().Clear();
    }
    if (HasFocus()) {
        setFocus();
        if (IsGridViewShown() == GridView)
            resumeNext([&] { SetCellEditorActive(true); });
        Err().Clear();
    }
}
