// The record scroller: in grid view it moves the window of records the grid shows, the current record
// staying where it is; in form view it makes another record current and, past the last, leads to the
// new record.
#include "tbv.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "Screen.h"
#include "basPimGridError.h"
#include "vsc.h"

#include <QApplication>

void tbv::initScroller()
{
    connect(m_vsc, &::vsc::Change, this, &tbv::onScrollerChange);
    connect(m_vsc, &::vsc::Scroll, this, &tbv::onScrollerScroll);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && (now == m_vsc || m_vsc->isAncestorOf(now)))
            onScrollerGotFocus();
    });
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
    if (m_fSettingScroller || !m_mrec || !m_recPaint)
        return;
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
    resumeNext([&] { dirty = Dirty(); });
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

void tbv::ShowPositionBox()
{
    // The position box comes with the table dialogs.
}

void tbv::ClosePositionBox(bool fApply)
{
    Q_UNUSED(fApply);
}
