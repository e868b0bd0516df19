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

bool tbv::shownStep(const QString &source, const std::function<void()> &step)
{
    if (goPast("the failure is shown to the user here", step))
        return true;
    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, source);
    Err().Clear();
    return false;
}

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
    static constexpr char kKeepsState[] =
        "a field control the host cannot show or hide keeps its state; the others still follow the view";
    for (Extender *e : FieldControlsInside())
        goPastAndClear(kKeepsState, [&] { e->setVisible(visible); });
    for (const QPointer<Extender> &e : m_colFormControls)
        if (e)
            goPastAndClear(kKeepsState, [&] { e->setVisible(visible); });
}

void tbv::ShowFormView()
{
    if (!userMode()) {
        // The developer sees the field controls: those moved out of the way come back.
        fgd1->hide();
        cmdRsMark->show();
        const double scaleWidth = pixelsToTwipsX(width());
        for (Extender *e : FieldControlsInside()) {
            goPastAndClear(
                "a field control the host cannot move stays where it is, for the developer to move", [&] {
                    if (e->Left() <= 0)
                        e->setLeft(e->Left() + 10000);
                    if (e->Left() > scaleWidth || e->Left() < 0)
                        e->setLeft(0);
                });
        }
        return;
    }
    // One record per scroller step, the scroller on the current record.
    goPastAndClear(
        "a count that cannot be read leaves the scroller's range as it was; the record is still shown",
        [&] { setRecordCount(RecordCount()); });
    m_fSettingScroller = true;
    goPastAndClear(
        "a position that cannot be read leaves the scroller where it was; the record is still shown", [&] {
            if (m_mrec)
                m_vsc->setValue(CLng(AbsolutePositionOf(bound())));
        });
    m_fSettingScroller = false;
    // Leaving the cell writes its text; a value the field refuses was shown as the cell was left, and
    // keeps the grid for the user to mend.
    if (!goPast("the refused value was shown as the cell was left; the grid stays",
                [&] { SetCellEditorActive(false); }) ||
        ErrorPending()) {
        Err().Clear();
        Beep();
        pressViewButton(GridView);
        return;
    }
    // The form view shows the record's values: one that cannot be shown is told, not left stale.
    shownStep(QStringLiteral("Form"), [&] { PushData(); });
    picMain->show();
    fgd1->hide();
    cmdRsMark->show();
    cmdRsMark->raise();
    setContainedControlsVisible(fgd1->isEnabled());
    if (m_lngFormLayout & 1) {
        picForm->show();
        layoutInner();
    }
    goPastAndClear(
        "a field control that cannot take the focus leaves it where it was; the form view is shown", [&] {
            if (m_activeColumn)
                if (Extender *bound = m_activeColumn->BoundControl())
                    if (QWidget *w = bound->widget())
                        w->setFocus();
        });
    if (Extender *self = UserControl::extenderOf(this))
        goPastAndClear(
            "a host without tab stops leaves the control's own; the form's fields are reached anyway",
            [&] { self->setTabStop(false); });
}

void tbv::ShowGridView()
{
    if (Extender *self = UserControl::extenderOf(this))
        goPastAndClear("a host without tab stops leaves the control's own; the grid is reached by a click",
                       [&] { self->setTabStop(true); });
    if (!userMode()) {
        for (Extender *e : FieldControlsInside())
            goPastAndClear("a field control the host cannot move stays in sight of the developer", [&] {
                if (e->Left() >= 0)
                    e->setLeft(e->Left() - 10000);
            });
        cmdRsMark->hide();
        fgd1->show();
        m_vsc->show();
        return;
    }
    // The field controls' values go into the record; a value refused is told and keeps the form view.
    if (!pullDataOrShow()) {
        pressViewButton(FormView);
        return;
    }
    cmdRsMark->hide();
    picForm->hide();
    hsc->hide();
    m_deleteMark->hide();
    ShowCurrentRecordInGrid();
    if (!m_rows.ActiveRowInView()) {
        goPastAndClear(
            "rows that cannot be read stay blank and the scroller's top as it was; the record is current",
            [&] {
                FillGrid(Variant(true));
                m_rows.setTop(m_rows.TopFor(CLng(AbsolutePositionOf(bound()))));
            });
    } else if (EditModeOf() != ado::adEditAdd) {
        // The grid followed the form view's current record: its first row is no longer the one the
        // scroller showed before.
        goPastAndClear("a position that cannot be read keeps the scroller's top; the grid shows the record",
                       [&] {
                           const int32_t position = CLng(AbsolutePositionOf(bound()));
                           if (position > 0)
                               m_rows.setTop(m_rows.TopFor(position));
                       });
    }
    m_fSettingScroller = true;
    goPastAndClear("a top the scroller refuses leaves its thumb where it was; the rows are shown",
                   [&] { m_vsc->setValue(m_rows.Top()); });
    m_fSettingScroller = false;
    PaintRow(-1);
    picMain->show();
    fgd1->show();
    m_vsc->show();
    if (HasFocus())
        fgd1->setFocus();
    setContainedControlsVisible(false);
    goPastAndClear("a cell that cannot be edited leaves the grid without an editor; a click tries again",
                   [&] { SetCellEditorActive(true); });
    goPastAndClear("a count that cannot be read leaves the scroller's range as it was; the rows are shown",
                   [&] { setRecordCount(RecordCount()); });
}

void tbv::UpdateToolbar(bool fStale)
{
    if (!m_rows.SetDataStale(fStale))
        return;
    const auto enable = [&](const char *key, bool on) {
        if (ToolbarButton *b = tbr1->button(QString::fromLatin1(key)))
            b->setEnabled(on);
    };
    QPalette palette = fgd1->palette();
    if (fStale) {
        enable("New", false);
        enable("Delete", false);
        enable("Undo", false);
        // A value the field refuses was shown as the cell was left; stale data takes no edit.
        goPast("the refused value was shown as the cell was left", [&] { SetCellEditorActive(false); });
        fgd1->setForeColor(palette.color(QPalette::Disabled, QPalette::Text));
        fgd1->setForeColorFixed(palette.color(QPalette::Disabled, QPalette::Text));
    } else {
        setViewsAllowed(m_intViewsAllowed);
        goPast("a provider without the updatability property leaves the setting as it was", [&] {
            int32_t allowed = ReadOnly() ? 0 : 5;
            if (m_mrec && m_mrec->Supports(ado::adDelete))
                allowed |= 2;
            if (m_cnnConnection && m_cnnConnection->Mode() == ado::adModeRead)
                allowed = 0;
            const int32_t provider = CLng(bound().Properties().Item(QStringLiteral("Updatability")).Value());
            setUpdatability(provider & m_lngUpdatability & allowed);
        });
        Err().Clear();
        enable("New", m_lngUpdatability & 4);
        enable("Delete", m_lngUpdatability & 2);
        bool dirty = false;
        // Undo stays off while the changed state cannot be read; the edit itself is kept.
        goPast("a changed state that cannot be read offers no Undo; the edit is kept",
               [&] { dirty = Dirty(); });
        enable("Undo", dirty);
        fgd1->setForeColor(palette.color(QPalette::Active, QPalette::Text));
        fgd1->setForeColorFixed(palette.color(QPalette::Active, QPalette::Text));
    }
    enable("Find", !fStale);
    fgd1->setEnabled(!fStale);
    if (IsGridViewShown() == FormView)
        for (const QPointer<Extender> &control : m_colFormControls)
            if (control)
                goPast("a field control the host cannot hide or show keeps its state; the toolbar still "
                       "tells stale data",
                       [&] { control->setVisible(!fStale); });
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
    const bool ok = goPast("a command that failed is shown below", [&] {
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

void tbv::StopLongWork()
{
    // The data layer's long operation on the bound recordset takes Cancel as a request; the open of a
    // requery's new recordset stops the engine's statement, and the rows stay as they were. A requery of
    // the same source cannot be stopped and the request is refused.
    const LongWork::Kind kind = m_longWork->kind();
    if (m_awaitingKeys && m_mrec) {
        // A move that waits for the engine's sort: the sort stops, the records counted so far stay,
        // and the move is not made.
        m_keysWaitStopped = true;
        goPast("a Cancel that fails lets the sort run to its end, and the move is still not made",
               [&] { m_mrec->Cancel(); });
    } else if (kind == LongWork::Requery && m_opening) {
        m_openingStopped = true;
        goPast("a Cancel that fails leaves the open running to its end, which the user sees",
               [&] { m_opening->Cancel(); });
    } else if (m_mrec &&
               (kind == LongWork::MoveToEnd || kind == LongWork::Find || kind == LongWork::FetchAll)) {
        goPast("a Cancel that fails leaves the work running to its end, which the user sees",
               [&] { m_mrec->Cancel(); });
    } else {
        Beep();
    }
    Err().Clear();
}

void tbv::RefreshOrCancel(ToolbarButton *button)
{
    if (m_longWork->reentered()) {
        // Pressed while the control's long work waits: the button stops it.
        StopLongWork();
        return;
    }
    bool fetching = false;
    goPastAndClear("a state that cannot be read is taken as no fetch: the press refreshes",
                   [&] { fetching = m_mrec && (m_mrec->State() & ado::adStateFetching); });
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
    goPast("a Cancel that fails lets the fetch run to its end, which the user sees",
           [&] { m_mrec->Cancel(); });
    goPast("a toolbar that cannot be greyed still refuses edits on stale data", [&] { UpdateToolbar(true); });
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
    shownStep(QStringLiteral("Filter"), [&] { m_frmFilterOrder->Init(this); });
    button->setValue(m_strFilter.isEmpty() ? tbrUnpressed : tbrPressed);
    goPast("a cell that cannot be edited leaves the grid without an editor; a click tries again",
           [&] { SetCellEditorActive(true); });
}

void tbv::ShowFindDialog()
{
    if (!m_frmFind) {
        m_frmFind = new frmFind();
        connect(this, &QObject::destroyed, m_frmFind.data(), &QObject::deleteLater);
    }
    shownStep(QStringLiteral("Find"), [&] { m_frmFind->Init(this); });
    goPast("a cell that cannot be edited leaves the grid without an editor; a click tries again",
           [&] { SetCellEditorActive(true); });
}
