// The cell editor's helpers: the lookup list and the zoom box behind its two buttons, and type-ahead
// in lookup columns.
#include "tbv.h"

#include "Column.h"
#include "ComError.h"
#include "Extender.h"
#include "Field.h"
#include "Presenter.h"
#include "Recordset.h"
#include "Screen.h"
#include "basAdoSupport.h"
#include "basSqlSupport.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>

namespace {

// The typed text as a LIKE pattern that matches it as a plain prefix: its own wildcards and the
// bracket that escapes them stand for themselves.
QString prefixPattern(const QString &typed)
{
    QString pattern;
    for (const QChar c : typed) {
        if (c == u'*' || c == u'%' || c == u'[')
            pattern += u'[' + QString(c) + u']';
        else
            pattern += c;
    }
    return pattern + u'*';
}

} // namespace

bool tbv::PositionBoxOpen() const
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("frmVscPos") && (w->parent() == this || isAncestorOf(w)))
            return true;
    for (QWidget *w : findChildren<QWidget *>())
        if (w->isVisible() && w->inherits("frmVscPos"))
            return true;
    return false;
}

void tbv::CellEditorKeyUp(int16_t &KeyCode, int16_t &Shift)
{
    if (!cmdButton->isVisible())
        return;
    txt *editor = CellEditorField();
    Column *active = m_activeColumn;
    if (!editor || !active)
        return;
    const QString typed = editor->Text();
    if (!typed.isEmpty() && typed != m_strLastTyped) {
        resumeNext([&] {
            const std::shared_ptr<ado::Recordset> lookup = active->ForeignRecordset();
            if (!lookup)
                raiseError(vbErr::ObjectVariableNotSet);
            const QString criteria = basSqlSupport::AppendCondition(
                basSqlSupport::BracketName(active->ForeignDisplayFieldName()), QStringLiteral("LIKE"),
                Variant(prefixPattern(typed)), QStringLiteral("AND"), QString());
            if (!basAdoSupport::RecordsetFind(*lookup, criteria, basAdoSupport::findFirst)) {
                Beep();
                return;
            }
            const Variant display = lookup->Fields().Item(active->ForeignDisplayFieldName())->Value();
            editor->letValue(display);
            if (m_fEditsDisplayValue)
                active->setDisplayValue(display);
            else
                active->setValue(display);
            editor->setSelStart(int32_t(typed.size()));
            editor->setSelLength(32767);
        });
        Err().Clear();
    }
    m_strLastTyped = typed;
}

void tbv::ComboButtonClick()
{
    if (ListPopupOpen()) {
        CloseListPopup();
        return;
    }
    ShowListPopup();
}

void tbv::ZoomButtonClick()
{
    if (ZoomBoxOpen()) {
        CloseZoomBox();
        return;
    }
    ShowZoomBox();
}

void tbv::ShowListPopup()
{
    Column *active = m_activeColumn;
    if (!active)
        return;
    if (!active->GetForeignTbv()) {
        active->ReportMissingForeignForm();
        return;
    }
    OpenListPopup(active);
}

void tbv::ShowZoomBox()
{
    txt *editor = CellEditorField();
    if (!editor)
        return;
    Variant value;
    if (!resumeNext([&] { value = editor->Value(); }) || value.vt() != vbString) {
        Err().Clear();
        return;
    }
    OpenZoomBox(value);
}

bool tbv::ListPopupOpen() const
{
    return false;
}

bool tbv::ZoomBoxOpen() const
{
    return false;
}

void tbv::CloseListPopup() {}

void tbv::CloseZoomBox() {}

void tbv::OpenListPopup(Column *col)
{
    col->ShowForeignForm();
}

void tbv::OpenZoomBox(const Variant &value) {}
