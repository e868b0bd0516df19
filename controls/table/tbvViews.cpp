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
#include "Recordset.h"
#include "Toolbar.h"
#include "basPimGridError.h"
#include "tbt.h"
#include "vsc.h"

#include <QPalette>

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

void tbv::ShowFormView()
{
    // One record per scroller step, the scroller on the current record.
    setRecordCount(RecordCount());
    m_fSettingScroller = true;
    resumeNext([&] {
        if (m_mrec)
            m_vsc->setValue(CLng(AbsolutePositionOf(bound())));
    });
    m_fSettingScroller = false;
    Err().Clear();
    SetCellEditorActive(false);
    picMain->hide();
    picForm->setVisible(m_lngFormLayout & 1);
    PushData();
}

void tbv::ShowGridView()
{
    PullData();
    picForm->hide();
    picMain->show();
    setRecordCount(RecordCount());
    ShowCurrentRecordInGrid();
    if (m_intActiveRow < 0 || m_intActiveRow > m_intVisibleLines - 1)
        resumeNext([&] { FillGrid(Variant(true)); });
    PaintRow(m_intActiveRow);
    SetCellEditorActive(true);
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
    const QString key = button->Key();
    const bool ok = resumeNext([&] {
        if (key == QLatin1String("New")) {
            AddNewRecord();
        } else if (key == QLatin1String("Delete")) {
            bool del = true;
            DeleteOrUndo(del);
        } else if (key == QLatin1String("Undo")) {
            bool del = false;
            DeleteOrUndo(del);
        } else if (key == QLatin1String("Form") || key == QLatin1String("Grid")) {
            ApplyView(key == QLatin1String("Form") ? FormView : GridView);
            if (QObject *adapter = m_objDataAdapter)
                invoke(adapter, QStringLiteral("OnViewChanged"));
        } else if (key == QLatin1String("Refresh")) {
            Refresh(WithRecordSource);
        }
    });
    // A command the user gave that failed is shown, not dropped.
    if (!ok)
        basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, key);
    Err().Clear();
}
