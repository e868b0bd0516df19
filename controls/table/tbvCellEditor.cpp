// The cell editor: one text field laid over the grid's active cell, set up afresh from the cell's
// column each time a cell is entered, and the one place that opens and closes a cell edit.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Controls.h"
#include "Extender.h"
#include "Field.h"
#include "FieldValue.h"
#include "FlexGrid.h"
#include "LateBinding.h"
#include "Recordset.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "basAdoSupport.h"
#include "basPimGridError.h"
#include "basPimGridValues.h"
#include "frmLstPopup.h"
#include "frmTxtZoom.h"
#include "tbt.h"
#include "txt.h"

#include <QApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {
constexpr int alignRightTop = 6;
// What a key does tells its own failures where the user must know of them (a value refused as the cell
// is left, a save, a record that cannot be left); a failure that reaches the key's handler is the
// rest of a command already told, so it is not shown twice.
constexpr char kKeyFailureShownWhereItHappens[] =
    "a key's command tells its own failures where they happen; the key is not answered twice";
constexpr char kPopupTellsItsOwnFailure[] =
    "a popup that cannot open asks the user as it opens; the button has nothing more to tell";

// The digits in all and after the point of an exact-number column, where the engine holds it to them.
// None for other columns, for a numeric without limits (PostgreSQL's plain numeric, SQLite's NUMERIC
// declared without them) and for one wider than the engines' descriptions tell exactly.
std::optional<std::pair<int, int>> ExactNumberLimits(const std::shared_ptr<ado::Field> &field)
{
    if (!field || (field->Type() != ado::adNumeric && field->Type() != ado::adDecimal))
        return std::nullopt;
    const QString declared = field->info().declaredType;
    if (!declared.isEmpty() && !declared.contains(u'('))
        return std::nullopt;
    const int precision = field->Precision(), scale = field->NumericScale();
    if (precision <= 0 || precision >= 28 || scale < 0 || scale > precision)
        return std::nullopt;
    return std::make_pair(precision, scale);
}
} // namespace

Column *tbv::GridColumn() const
{
    Column *c = nullptr;
    goPastAndClear(
        "a grid column without a column of its own (the marker column) has none: nothing is edited there",
        [&] { c = m_mColumns->Item(Variant(int32_t(fgd1->Col()))); });
    return c;
}

void tbv::initEditing()
{
    // The grid's keys, after the space that steps a check-box cell.
    connect(fgd1, &FlexGrid::KeyDown, this, [this](int &keyCode, int shift) {
        if (keyCode == 0)
            return;
        int16_t KeyCode = int16_t(keyCode), Shift = int16_t(shift);
        goPastAndClear(kKeyFailureShownWhereItHappens, [&] { HandleKeyDown(KeyCode, Shift); });
        keyCode = KeyCode;
    });
}

void tbv::CreateCellEditor()
{
    Controls *host = UserControl::ParentControls(this);
    if (!host)
        raiseError(vbErr::ObjectVariableNotSet);
    Extender *e = host->Add(QStringLiteral("fernquillTb2.txt"), QStringLiteral("txtEdi"), this);
    if (QWidget *w = e->widget())
        w->setParent(picMain);
    e->ZOrder(0);
    txt *editor = qobject_cast<txt *>(e->object());
    if (!editor)
        raiseError(vbErr::TypeMismatch);
    editor->setLabelWidth(0);
    editor->setBorderStyle(0);
    editor->setAppearance(0);
    editor->setStandardSize(false);
    // Esc gives the cell its value back (HandleKeyDown): a refusal says so.
    editor->setEscapeRestores(true);
    m_cellEdit.setEditor(e);
    // Every typed character goes into the record at once; keys go to the control's key handling.
    connect(editor, &txt::InputChange, this, &tbv::CellEditorChange);
    connect(editor, &txt::KeyDown, this, [this](int16_t &KeyCode, int16_t &Shift) {
        goPastAndClear(kKeyFailureShownWhereItHappens, [&] { HandleKeyDown(KeyCode, Shift); });
    });
    connect(editor, &txt::KeyUp, this, &tbv::CellEditorKeyUp);
    // A press on a button whose popup is open takes the focus from the popup: the popup leaves its
    // closing to the button's click, or the click would find it closed and open it again. Under a window
    // manager the focus goes, and the popup closes, before the press arrives: that click only closes.
    const auto toggles = [this](tbt *button, std::function<popupSupport::PopupForm *()> popupOf,
                                void (tbv::*clicked)()) {
        auto closesOnly = std::make_shared<bool>(false);
        new popupSupport::EventHook(button, [popupOf, closesOnly](QEvent *e) {
            if (e->type() == QEvent::MouseButtonPress) {
                popupSupport::PopupForm *popup = popupOf();
                *closesOnly = popup && !popup->isVisible() && popup->TakeClosedByFocusLoss();
                if (popup && popup->isVisible())
                    popup->SetClosing();
            }
            return false;
        });
        connect(button, &tbt::Click, this, [this, clicked, closesOnly] {
            if (std::exchange(*closesOnly, false))
                return;
            goPastAndClear(kPopupTellsItsOwnFailure, [&] { (this->*clicked)(); });
        });
    };
    toggles(
        cmdButton, [this] { return static_cast<popupSupport::PopupForm *>(m_cellEdit.ListPopup()); },
        &tbv::ComboButtonClick);
    toggles(
        cmdZoom, [this] { return static_cast<popupSupport::PopupForm *>(m_cellEdit.ZoomBox()); },
        &tbv::ZoomButtonClick);
}

void tbv::EnterCellEditor()
{
    Column *active = m_activeColumn;
    if (!fgd1->isVisible() || m_rows.ActiveRow() <= 0 || !active || !active->Visible() || fgd1->Col() == 0) {
        SetCellEditorActive(false);
        return;
    }
    if (!HasFocus())
        return;
    Screen::setMousePointer(Screen::vbDefault);
    // The cell into view, without the grid's scroll handling closing the edit.
    m_fGridEventsOff = true;
    goPastAndClear("a cell the grid cannot bring into view is edited where it lies",
                   [&] { fgd1->CellLeft(); });
    m_fGridEventsOff = false;

    m_cellEdit.AnnounceEntry();
    bool cancel = false;
    emit BeforeCellEditorEnter(cancel);
    if (cancel) {
        m_cellEdit.Open(false);
        return;
    }
    if (active->IsCheckBoxColumn()) {
        Column *gridColumn = GridColumn();
        m_cellEdit.Open(gridColumn && !gridColumn->ReadOnly());
        return;
    }
    if (!m_cellEdit.Editor())
        CreateCellEditor();
    txt *editor = CellEditorField();
    Extender *e = m_cellEdit.Editor();
    // The cell's place is the grid's; the editor lies in the grid's container, the buttons in the
    // control itself.
    const QPoint inContainer = fgd1->mapTo(picMain, QPoint(0, 0));
    const QPoint inControl = fgd1->mapTo(this, QPoint(0, 0));
    m_fGridEventsOff = true;
    const double cellLeft = fgd1->CellLeft(), cellTop = fgd1->CellTop();
    const double cellWidth = fgd1->CellWidth(), cellHeight = fgd1->CellHeight();
    m_fGridEventsOff = false;
    e->setLeft(pixelsToTwipsX(inContainer.x()) + cellLeft);
    e->setVisible(false);
    e->setTop(pixelsToTwipsY(inContainer.y()) + cellTop);
    e->setHeight(cellHeight);
    editor->letValue(Variant());

    Variant value;
    bool editsDisplayValue = false;
    if (!active->GetForeignTbv()) {
        const std::shared_ptr<ado::Field> shown = active->DisplayField();
        int32_t varType = shown ? basAdoSupport::FieldEntryVarType(*shown) : int32_t(vbVariant);
        if (varType == vbVariant && shown && shown->Value().vt() == vbString)
            varType = vbString;
        editor->setVarType(varType);
        editor->setNullAllowed(active->NullAllowed());
        value = active->Value();
    } else {
        int32_t varType = vbVariant;
        goPastAndClear(
            "a lookup whose shown field cannot be read edits any type; the value is checked as it is written",
            [&] {
                if (const std::shared_ptr<ado::Recordset> lookup = active->ForeignRecordset())
                    varType = basAdoSupport::FieldVarType(
                        *lookup->Fields().Item(active->ForeignDisplayFieldName()));
            });
        editor->setVarType(varType);
        // The key decides: an emptied text is a Null key only where the key may be Null.
        editor->setNullAllowed(active->NullAllowed());
        value = active->DisplayValue();
        editsDisplayValue = true;
    }
    // A lookup's text names a record of its list: one that names none is refused by name as the person
    // leaves the cell, and nothing of it reaches the record.
    if (editsDisplayValue)
        editor->setTextCheck([this](const QString &typed) {
            Column *c = m_activeColumn;
            txt *field = CellEditorField();
            if (!c || !field || typed.trimmed().isEmpty())
                return QString();
            return c->LookupKeyOf(field->ParseText()) ? QString() : Column::NotInListText(typed);
        });
    else if (const std::optional<std::pair<int, int>> limits = ExactNumberLimits(active->Field()))
        // An exact number with more digits than the column holds, before or after the point, is refused
        // with the column's limits as the person leaves the cell: the engine would round it or refuse it
        // at the save. What the record already holds is no entry of the person's.
        editor->setTextCheck([this, limits](const QString &typed) {
            txt *field = CellEditorField();
            if (!field || typed.trimmed().isEmpty())
                return QString();
            const Variant value = field->ParseText();
            if (basPimGrid::VariantEquals(value, m_cellEdit.EntryValue()))
                return QString();
            return BeyondPrecisionText(typed, value, limits->first, limits->second);
        });
    else
        editor->setTextCheck(nullptr);

    auto format = std::make_shared<StdDataFormat>();
    if (const std::shared_ptr<StdDataFormat> own = active->DataFormat()) {
        format->setFormat(own->Format());
        format->setType(own->Type());
        format->setTrueValue(own->TrueValue());
    }
    if (editor->VarType() != vbCurrency && editor->VarType() != vbDate && format->Type() == 0) {
        const std::shared_ptr<ado::Field> field = active->Field();
        const int scale = field ? field->NumericScale() : 0;
        if (scale >= 1 && scale <= 127) {
            format->setType(1);
            format->setFormat(QStringLiteral("0.") + QString(scale, u'0'));
        }
    }
    editor->setDataFormat(format);

    Column *gridColumn = GridColumn();
    editor->setLocked(gridColumn && gridColumn->ReadOnly());
    editor->setToolTipText(active->ToolTipText());
    m_cellEdit.BeginValue(value, editsDisplayValue);
    editor->SetOriginalValue(value);
    editor->letValue(value);
    m_cellEdit.OpenedWithText(editor->Text());
    editor->setAlignment(fgd1->ColAlignment(fgd1->Col()) == alignRightTop ? 1 : 0);

    e->setWidth(cellWidth - pixelsToTwipsX(2));
    editor->setSelStart(0);
    editor->setSelLength(32767);
    e->setVisible(true);

    const int left = inControl.x() + twipsToPixelsX(cellLeft), top = inControl.y() + twipsToPixelsY(cellTop);
    const int width = twipsToPixelsX(cellWidth), height = twipsToPixelsY(cellHeight);
    // The buttons are square, as high as the row.
    const int buttonWidth = std::max(height, 8);
    if (!active->ForeignFormName().isEmpty()) {
        cmdButton->setGeometry(left + width - buttonWidth + 2, top + 2, buttonWidth, height);
        e->setWidth(std::max(0.0, e->Width() - pixelsToTwipsX(buttonWidth)));
        cmdButton->raise();
        cmdButton->setVisible(true);
    } else if (editor->Aux(Variant(int16_t(3))).boolValue()) { // the text does not fit the cell
        cmdZoom->setGeometry(left + width, top, buttonWidth, height);
        cmdZoom->raise();
        cmdZoom->setVisible(true);
    }
    m_cellEdit.Open(false);
}

void tbv::ExitCellEditor(bool &fCancel)
{
    if (QObject *adapter = m_objDataAdapter; adapter && !fCancel)
        goPastAndClear(
            "the adapter's own values are its to tell; the cell's value is written below all the same",
            [&] { invoke(adapter, QStringLiteral("OnPullData")); });
    if (CellEditorVisible()) {
        txt *editor = CellEditorField();
        // Dropped, the entry goes as it stands: the editor shows the cell's value again, so that no text
        // it cannot read is left in it to be refused when the focus leaves it.
        if (fCancel)
            goPastAndClear("an editor that cannot show the cell's value again is hidden with its text; it is "
                           "set up afresh at the next cell",
                           [&] {
                               editor->SetOriginalValue(m_cellEdit.EntryValue());
                               editor->letValue(m_cellEdit.EntryValue());
                           });
        Variant value;
        // An entry the editor cannot read stops here: the edit stays open and nothing is written.
        if (!fCancel)
            value = editor->Value();
        // An entry left as the edit found it is not written again: each typed change reached the
        // record already, and the record may have changed under the edit since (a save that gave a new
        // record its key and defaults), which the old value would undo or be refused by.
        bool untouched = false;
        if (!fCancel)
            goPastAndClear("a value that cannot be compared is taken as typed and written",
                           [&] { untouched = basPimGrid::SameValue(value, m_cellEdit.EntryValue()); });
        if (!fCancel && !untouched && !editor->Locked() && m_activeColumn) {
            // A value the field refuses keeps the user in the cell with the text as typed, and is
            // told as a host's value of the same kind is. What the column holds already (a new
            // record's Null left as it was) only goes again, as before.
            bool typed = true;
            goPastAndClear("a value that cannot be compared is taken as typed, so a refusal is shown", [&] {
                typed = !basPimGrid::SameValue(value, m_cellEdit.EditsDisplayValue()
                                                          ? m_activeColumn->DisplayValue()
                                                          : m_activeColumn->Value());
            });
            try {
                WriteEditorValue(value);
            } catch (const ComError &error) {
                if (typed && !m_fTerminated) {
                    Err().set(error);
                    basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
                    throw ComError(error.number(), error.description(), error.source());
                }
            }
        }
        goPastAndClear(
            "an editor that cannot be hidden is closed all the same; the grid's cell shows the value",
            [&] { m_cellEdit.Editor()->setVisible(false); });
    }
    for (tbt *button : {cmdButton, cmdZoom, cmdEtc})
        if (button)
            button->setVisible(false);
    CloseListPopup();
    // Why the cell refused its keys belongs to that cell.
    ClearToldStatus();
    if (m_cellEdit.Close())
        emit AfterCellEditorExit();
    Err().Clear();
}

void tbv::SetCellEditorActive(bool active)
{
    if (active != m_cellEdit.Editing()) {
        if (active) {
            // No cell edit while the shown data is stale, in form view or over a row marked for
            // deletion.
            if (!m_rows.DataStale() && !m_record.DeleteMarked() && IsGridViewShown() != FormView)
                goPast(
                    "a cell that cannot be edited leaves the grid without an editor; the next cell entered "
                    "tries again",
                    [&] { EnterCellEditor(); });
        } else {
            bool cancel = false;
            ExitCellEditor(cancel);
        }
    }
    FocusEditorOrGrid();
}

void tbv::DropCellEdit()
{
    if (m_cellEdit.Editing()) {
        bool cancel = true;
        ExitCellEditor(cancel);
    }
    FocusEditorOrGrid();
}

void tbv::FocusEditorOrGrid()
{
    // An editor shown with no edit open (a set-up that failed half-way) would stay drawn over the grid,
    // and over the form view, with a value of no record: it is hidden whenever it is not in use.
    if (!m_cellEdit.Editing() && CellEditorVisible()) {
        goPastAndClear("an editor that cannot be hidden is set up afresh at the next cell",
                       [&] { m_cellEdit.Editor()->setVisible(false); });
        for (tbt *button : {cmdButton, cmdZoom, cmdEtc})
            if (button)
                button->setVisible(false);
    }
    goPastAndClear("focus the editor cannot take stays with the grid; typing there opens the edit", [&] {
        if (CellEditorVisible()) {
            QWidget *w = m_cellEdit.Editor()->widget();
            if (HasFocus() && w && !w->isAncestorOf(QApplication::focusWidget()))
                m_cellEdit.Editor()->SetFocus();
        } else if (HasFocus() && !fgd1->hasFocus()) {
            fgd1->setFocus();
        }
    });
}

void tbv::CellEditorChange()
{
    if (!CellEditorVisible() || m_cellEdit.WritingFromEditor())
        return;
    txt *editor = CellEditorField();
    Column *active = m_activeColumn;
    if (!active || editor->Locked())
        return;
    // A record holds only what was read whole: a half-typed entry that cannot be read yet, or a value
    // the field will not take, leaves the cell's value from before the edit for the exit to refuse.
    try {
        WriteEditorValue(editor->ParseText());
    } catch (const ComError &) {
        goPastAndClear(
            "the value from before the edit, refused too, leaves the field as it is; leaving the cell "
            "refuses the entry and says why",
            [&] { WriteEditorValue(m_cellEdit.EntryValue()); });
    }
    Err().Clear();
}

void tbv::WriteEditorValue(const Variant &value)
{
    Column *active = m_activeColumn;
    if (!active)
        raiseError(vbErr::ObjectVariableNotSet);
    const CellEditSession::EditorWrite writing(m_cellEdit);
    if (m_cellEdit.EditsDisplayValue())
        active->setDisplayValue(value);
    else
        active->setValue(value);
}
