// The views (grid and form) and the toolbar's state: which views the user may choose, which one is
// shown, and which record commands the data allows.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Extender.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "LongWork.h"
#include "Recordset.h"
#include "Screen.h"
#include "Toolbar.h"
#include "UserControl.h"
#include "basPimGridError.h"
#include "frmFilterOrder.h"
#include "frmFind.h"
#include "tbt.h"
#include "vsc.h"

#include <QCoreApplication>
#include <QPalette>
#include <QScrollBar>

int tbv::View()
{
    if (userMode() && m_fShown)
        return IsGridViewShown();
    return m_intStartView;
}

void tbv::setView(int view)
{
    if (!(view & m_intViewsAllowed))
        raiseError(vbErr::InvalidProcedureCall);
    if (!userMode()) {
        m_intStartView = view;
        Aux(Variant(SafeArray::fromList({Variant(int32_t(1)), Variant(int32_t(view))})));
        announce(QStringLiteral("ModeAtStartup"));
        return;
    }
    if (m_fShown)
        ApplyView(view);
    else
        m_intStartView = view;
}

void tbv::setViewsAllowed(int views)
{
    m_intViewsAllowed = views;
    tbr1->button(QStringLiteral("Grid"))->setEnabled(views & GridOnly);
    tbr1->button(QStringLiteral("Form"))->setEnabled(views & FormOnly);
    if (!(views & FormOnly))
        m_lngFormLayout = 0;
    announce(QStringLiteral("ModesAllowed"));
}

int tbv::IsGridViewShown() const
{
    ToolbarButton *grid = tbr1->button(QStringLiteral("Grid"));
    return grid && grid->Value() == tbrPressed ? GridView : FormView;
}

void tbv::ApplyView(int view)
{
    ToolbarButton *form = tbr1->button(QStringLiteral("Form"));
    ToolbarButton *grid = tbr1->button(QStringLiteral("Grid"));
    if (view == FormView) {
        form->setValue(tbrPressed);
        grid->setValue(tbrUnpressed);
        ShowFormView();
    } else {
        grid->setValue(tbrPressed);
        form->setValue(tbrUnpressed);
        ShowGridView();
    }
}

void tbv::pressViewButton(int view)
{
    tbr1->button(QStringLiteral("Grid"))->setValue(view == GridView ? tbrPressed : tbrUnpressed);
    tbr1->button(QStringLiteral("Form"))->setValue(view == FormView ? tbrPressed : tbrUnpressed);
}

QList<Extender *> tbv::FieldControlsInside() const
{
    QList<Extender *> controls = UserControl::ContainedControls(this);
    // The cell editor is a constituent of the grid: laid out, shown or hidden as a field it would
    // leave the grid with an edit open in a window nobody sees.
    controls.removeAll(m_cellEdit.Editor());
    return controls;
}

void tbv::setContainedControlsVisible(bool visible)
{
    for (Extender *e : FieldControlsInside())
        resumeNext([&] { e->setVisible(visible); });
    for (const QPointer<Extender> &e : m_colFormControls)
        if (e)
            resumeNext([&] { e->setVisible(visible); });
    Err().Clear();
}

void tbv::ShowFormView()
{
    if (!userMode()) {
        // The developer sees the field controls: those moved out of the way come back.
        fgd1->hide();
        cmdRsMark->show();
        const double scaleWidth = pixelsToTwipsX(width());
        for (Extender *e : FieldControlsInside()) {
            resumeNext([&] {
                if (e->Left() <= 0)
                    e->setLeft(e->Left() + 10000);
                if (e->Left() > scaleWidth || e->Left() < 0)
                    e->setLeft(0);
            });
        }
        Err().Clear();
        return;
    }
    // One record per scroller step, the scroller on the current record.
    resumeNext([&] { setRecordCount(RecordCount()); });
    m_fSettingScroller = true;
    resumeNext([&] {
        if (m_mrec)
            m_vsc->setValue(CLng(AbsolutePositionOf(bound())));
    });
    m_fSettingScroller = false;
    Err().Clear();
    // Leaving the cell writes its text; a value the field refuses keeps the grid.
    if (!resumeNext([&] { SetCellEditorActive(false); }) || ErrorPending()) {
        Err().Clear();
        Beep();
        pressViewButton(GridView);
        return;
    }
    resumeNext([&] { PushData(); });
    picMain->show();
    fgd1->hide();
    cmdRsMark->show();
    cmdRsMark->raise();
    setContainedControlsVisible(fgd1->isEnabled());
    if (m_lngFormLayout & 1) {
        picForm->show();
        layoutInner();
    }
    resumeNext([&] {
        if (m_activeColumn)
            if (Extender *bound = m_activeColumn->BoundControl())
                if (QWidget *w = bound->widget())
                    w->setFocus();
    });
    if (Extender *self = UserControl::extenderOf(this))
        resumeNext([&] { self->setTabStop(false); });
    Err().Clear();
}

void tbv::ShowGridView()
{
    if (Extender *self = UserControl::extenderOf(this))
        resumeNext([&] { self->setTabStop(true); });
    Err().Clear();
    if (!userMode()) {
        for (Extender *e : FieldControlsInside())
            resumeNext([&] {
                if (e->Left() >= 0)
                    e->setLeft(e->Left() - 10000);
            });
        Err().Clear();
        cmdRsMark->hide();
        fgd1->show();
        m_vsc->show();
        return;
    }
    // The field controls' values go into the record; a value refused keeps the form view.
    if (!resumeNext([&] { PullData(); })) {
        Err().Clear();
        Beep();
        pressViewButton(FormView);
        return;
    }
    cmdRsMark->hide();
    picForm->hide();
    hsc->hide();
    m_deleteMark->hide();
    ShowCurrentRecordInGrid();
    if (m_intActiveRow < 1 || m_intActiveRow > m_intVisibleLines - 1) {
        resumeNext([&] {
            FillGrid(Variant(true));
            m_lngTopPosition = CLng(AbsolutePositionOf(bound())) - m_intActiveRow + 1;
        });
        Err().Clear();
    } else if (EditModeOf() != ado::adEditAdd) {
        // The grid followed the form view's current record: its first row is no longer the one the
        // scroller showed before.
        resumeNext([&] {
            const int32_t position = CLng(AbsolutePositionOf(bound()));
            if (position > 0)
                m_lngTopPosition = position - m_intActiveRow + 1;
        });
        Err().Clear();
    }
    m_fSettingScroller = true;
    resumeNext([&] { m_vsc->setValue(m_lngTopPosition); });
    m_fSettingScroller = false;
    Err().Clear();
    PaintRow(-1);
    picMain->show();
    fgd1->show();
    m_vsc->show();
    if (HasFocus())
        fgd1->setFocus();
    setContainedControlsVisible(false);
    resumeNext([&] { SetCellEditorActive(true); });
    resumeNext([&] { setRecordCount(RecordCount()); });
    Err().Clear();
}

void tbv::UpdateToolbar(bool fStale)
{
    if (fStale == m_fDataStale)
        return;
    m_fDataStale = fStale;
    const auto enable = [&](const char *key, bool on) {
        if (ToolbarButton *b = tbr1->button(QString::fromLatin1(key)))
            b->setEnabled(on);
    };
    QPalette palette = fgd1->palette();
    if (fStale) {
        enable("New", false);
        enable("Delete", false);
        enable("Undo", false);
        resumeNext([&] { SetCellEditorActive(false); });
        fgd1->setForeColor(palette.color(QPalette::Disabled, QPalette::Text));
        fgd1->setForeColorFixed(palette.color(QPalette::Disabled, QPalette::Text));
    } else {
        setViewsAllowed(m_intViewsAllowed);
        resumeNext([&] {
            int32_t allowed = ReadOnly() ? 0 : 5;
            if (m_mrec && m_mrec->Supports(ado::adDelete))
                allowed |= 2;
            if (m_cnnConnection && m_cnnConnection->Mode() == ado::adModeRead)
                allowed = 0;
            // A provider without the property leaves the setting as it was.
            const int32_t provider = CLng(bound().Properties().Item(QStringLiteral("Updatability")).Value());
            setUpdatability(provider & m_lngUpdatability & allowed);
        });
        Err().Clear();
        enable("New", m_lngUpdatability & 4);
        enable("Delete", m_lngUpdatability & 2);
        bool dirty = false;
        resumeNext([&] { dirty = Dirty(); });
        enable("Undo", dirty);
        fgd1->setForeColor(palette.color(QPalette::Active, QPalette::Text));
        fgd1->setForeColorFixed(palette.color(QPalette::Active, QPalette::Text));
    }
    enable("Find", !fStale);
    fgd1->setEnabled(!fStale);
    if (IsGridViewShown() == FormView)
        for (const QPointer<Extender> &control : m_colFormControls)
            if (control)
                resumeNext([&] { control->setVisible(!fStale); });
    cmdRsMark->setEnabled(!fStale);
    Err().Clear();
}

void tbv::onToolbarClick(ToolbarButton *button)
{
    Screen::setMousePointer(Screen::vbDefault);
    const QString key = button->Key();
    if (key == QLatin1String("Refresh")) {
        RefreshOrCancel(button);
        return;
    }
    const bool ok = resumeNext([&] {
        if (key == QLatin1String("New")) {
            AddNewRecord();
        } else if (key == QLatin1String("Delete")) {
            bool del = true;
            DeleteOrUndo(del);
        } else if (key == QLatin1String("Undo")) {
            bool del = false;
            DeleteOrUndo(del);
        } else if (key == QLatin1String("Filter")) {
            ShowFilterDialog(button);
        } else if (key == QLatin1String("Find")) {
            ShowFindDialog();
        } else if (key == QLatin1String("Form") || key == QLatin1String("Grid")) {
            ApplyView(key == QLatin1String("Form") ? FormView : GridView);
            if (QObject *adapter = m_objDataAdapter)
                invoke(adapter, QStringLiteral("OnViewChanged"));
        }
    });
    // A command the user gave that failed is shown, not dropped.
    if (!ok)
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, key);
    Err().Clear();
}

void tbv::RefreshOrCancel(ToolbarButton *button)
{
    if (m_longWork->reentered()) {
        // Pressed while the control's long work waits: the button stops the work that runs on the bound
        // recordset (the data layer's long operation takes Cancel as a request); a requery's open cannot
        // be stopped and the press is refused.
        const LongWork::Kind kind = m_longWork->kind();
        if (m_mrec && (kind == LongWork::MoveToEnd || kind == LongWork::Find || kind == LongWork::FetchAll))
            resumeNext([&] { m_mrec->Cancel(); });
        else
            Beep();
        // A Cancel that fails leaves the work running to its end, which the user sees.
        Err().Clear();
        return;
    }
    bool fetching = false;
    resumeNext([&] { fetching = m_mrec && (m_mrec->State() & ado::adStateFetching); });
    Err().Clear();
    if (!fetching) {
        // A requery is long work: the click returns, the requery runs from the event loop.
        m_longWork->request(
            LongWork::Requery, [this] { Refresh(WithRecordSource); },
            [this](bool ok) {
                Screen::setMousePointer(Screen::vbDefault);
                if (!ok)
                    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk,
                                          QStringLiteral("Refresh"));
            });
        return;
    }
    // The same button stops a fetch that runs; what arrived so far stays, read-only.
    button->setEnabled(false);
    resumeNext([&] { m_mrec->Cancel(); });
    resumeNext([&] { UpdateToolbar(true); });
    QCoreApplication::processEvents();
    button->setEnabled(true);
    Err().Clear();
}

void tbv::ShowFilterDialog(ToolbarButton *button)
{
    // The click's own toggle is undone: the button shows whether a filter is set, nothing else.
    button->setValue(button->Value() == tbrPressed ? tbrUnpressed : tbrPressed);
    if (!m_frmFilterOrder) {
        m_frmFilterOrder = new frmFilterOrder();
        connect(this, &QObject::destroyed, m_frmFilterOrder.data(), &QObject::deleteLater);
    }
    resumeNext([&] { m_frmFilterOrder->Init(this); });
    button->setValue(m_strFilter.isEmpty() ? tbrUnpressed : tbrPressed);
    resumeNext([&] { SetCellEditorActive(true); });
}

void tbv::ShowFindDialog()
{
    if (!m_frmFind) {
        m_frmFind = new frmFind();
        connect(this, &QObject::destroyed, m_frmFind.data(), &QObject::deleteLater);
    }
    resumeNext([&] { m_frmFind->Init(this); });
    resumeNext([&] { SetCellEditorActive(true); });
}
