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
#include "frmLstPopup.h"
#include "frmTxtZoom.h"
#include "frmVscPos.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>

#include <functional>

namespace {

// The typed text as a LIKE pattern that matches it as a plain prefix: its own wildcards and the
// bracket that escapes them stand for themselves.
QString prefixPattern(const QString &typed)
{
    // Typed text 50%[a becomes 50[%][[]a*: each special character is wrapped in its own brackets,
    // and the rest is copied as it is.
    QString pattern;
    for (const QChar c : typed) {
        if (c == u'*' || c == u'%' || c == u'[')
            pattern += u'[' + QString(c) + u']';
        else
            pattern += c;
    }
    // The one star left outside brackets is the one added here, so it alone acts as a wildcard.
    // Empty text gives a bare star, which fits whatever the column holds.
    return pattern + u'*';
}

} // namespace

// A box that was never created counts as closed, so the pointer is tested before its visibility.
bool tbv::PositionBoxOpen() const
{
    return m_mfrmVscPos && m_mfrmVscPos->isVisible();
}

// Type-ahead works on key up because the editor's text then already includes the key just typed.
// The key code and shift state are not looked at; only the text decides whether to search.
void tbv::CellEditorKeyUp(int16_t &KeyCode, int16_t &Shift)
{
    if (!cmdButton->isVisible())
        return;
    txt *editor = CellEditorField();
    Column *active = m_activeColumn;
    if (!editor || !active)
        return;
    const QString typed = editor->Text();
    // The search runs only when the cell edit reports the text as newly typed, so a key that
    // changes nothing does not replace what the user has selected.
    if (m_cellEdit.TypedAnew(typed)) {
        goPastAndClear(
            "a lookup that cannot be searched leaves the text as typed; leaving the cell writes it and "
            "tells a refusal",
            [&] {
                const std::shared_ptr<ado::Recordset> lookup = active->ForeignRecordset();
                // Raising ends the search at once; the surrounding step clears the error and the
                // text stays as typed.
                if (!lookup)
                    raiseError(vbErr::ObjectVariableNotSet);
                const QString criteria = basSqlSupport::AppendCondition(
                    basSqlSupport::BracketName(active->ForeignDisplayFieldName()), QStringLiteral("LIKE"),
                    Variant(prefixPattern(typed)), QStringLiteral("AND"), QString());
                // The search positions the lookup's own recordset, and the display value is then
                // read from the record it stopped on. Without a match, the return leaves only this
                // step: the user hears a beep and the text is kept.
                if (!basAdoSupport::RecordsetFind(*lookup, criteria, basAdoSupport::findFirst)) {
                    Beep();
                    return;
                }
                const Variant display = lookup->Fields().Item(active->ForeignDisplayFieldName())->Value();
                editor->letValue(display);
                // The column must receive the same value the editor now shows. Which of its two
                // values that is depends on whether the cell edits the display text or the stored
                // value.
                if (m_cellEdit.EditsDisplayValue())
                    active->setDisplayValue(display);
                else
                    active->setValue(display);
                // With Ber typed and Berlin found, the selection starts at 3 and covers lin, so
                // the next key overwrites the completion and narrows the search. The large length
                // simply reaches past the end of the text.
                editor->setSelStart(int32_t(typed.size()));
                editor->setSelLength(32767);
            });
    }
}

// The same button opens and closes the list: the cell edit's state decides which.
void tbv::ComboButtonClick()
{
    if (m_cellEdit.ListPopupOpen()) {
        CloseListPopup();
        return;
    }
    ShowListPopup();
}

void tbv::ZoomButtonClick()
{
    if (m_cellEdit.ZoomBoxOpen()) {
        CloseZoomBox();
        return;
    }
    ShowZoomBox();
}

void tbv::ForeignFormButtonClick()
{
    Column *active = m_activeColumn;
    if (!active)
        return;
    // What keeps the lookup's form from showing reaches here: the user asked for it and is told.
    shownStep(QStringLiteral("ShowForeignForm"), [&] { active->ShowForeignForm(); });
}

void tbv::ShowListPopup()
{
    Column *active = m_activeColumn;
    if (!active)
        return;
    // OpenListPopup uses the foreign table without testing it, so a column that has none must be
    // turned away here.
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
    // The value is declared outside the step because it is needed after it; reading it can fail
    // while the entry is half typed.
    Variant value;
    if (!goPastAndClear("an entry that does not read yet has no text to zoom; the beep says so",
                        [&] { value = editor->Value(); })) {
        Beep();
        return;
    }
    // Numbers, dates, Null and Empty are passed over without a beep: only text can be zoomed.
    if (value.vt() != vbString)
        return;
    OpenZoomBox(value);
}

void tbv::CloseListPopup()
{
    if (frmLstPopup *popup = m_cellEdit.ListPopup())
        goPastAndClear(
            "a list that cannot close itself goes with the control's window; the cell keeps its value",
            [&] { popup->Done(); });
}

void tbv::CloseZoomBox()
{
    if (frmTxtZoom *box = m_cellEdit.ZoomBox())
        goPastAndClear(
            "a zoom box that cannot close itself goes with the control's window; the cell keeps its value",
            [&] { box->Done(); });
}

namespace {

// Runs the steps of opening a popup; a failing step asks Abort, Retry or Ignore under the popup's
// title: Retry repeats it, Ignore goes on with the next, Abort ends the opening.
void openingSteps(const QString &title, std::initializer_list<std::function<void()>> steps)
{
    // The steps run strictly in order, since a later one relies on what an earlier one created.
    for (const std::function<void()> &step : steps) {
        for (;;) {
            if (goPast("a failed step is put to the user just below, who decides", step))
                break;
            // The message is read from Err before it is cleared, which is why the step above must
            // not clear it itself.
            const int answer = MsgBox(Err().Description, vbAbortRetryIgnore, title);
            Err().Clear();
            if (answer == vbRetry)
                continue;
            // Abort skips the steps still to come: if creating the popup fails, its Init is never
            // called.
            if (answer == vbAbort)
                return;
            break;
        }
    }
}

} // namespace

void tbv::OpenListPopup(Column *col)
{
    ::tbv *foreign = col->GetForeignTbv();
    openingSteps(QStringLiteral("fTb Popup"),
                 {[&] {
                      // The popup is created at the first opening and reused afterwards. It has no
                      // parent widget, so the connection to destroyed is what ends it together
                      // with this control.
                      if (!m_cellEdit.ListPopup()) {
                          auto *popup = new frmLstPopup;
                          popup->setOwnButton(cmdButton);
                          connect(this, &QObject::destroyed, popup, &QObject::deleteLater);
                          m_cellEdit.setListPopup(popup);
                      }
                  },
                  [&] {
                      // Init runs at every opening, because a reused popup must get the rows,
                      // value and field names of the column that is active now.
                      m_cellEdit.ListPopup()->Init(this, foreign->Recordset(), col->Value(),
                                                   col->ForeignDisplayFieldName(), col->ForeignFieldName());
                  }});
}

void tbv::OpenZoomBox(const Variant &value)
{
    // The steps capture the value by reference, which holds because they have all run before this
    // call returns.
    openingSteps(QStringLiteral("fTb Text Zoom"), {[&] {
                                                       if (!m_cellEdit.ZoomBox()) {
                                                           auto *box = new frmTxtZoom;
                                                           box->setOwnButton(cmdZoom);
                                                           connect(this, &QObject::destroyed, box,
                                                                   &QObject::deleteLater);
                                                           m_cellEdit.setZoomBox(box);
                                                       }
                                                   },
                                                   [&] { m_cellEdit.ZoomBox()->Init(this, value); }});
}
