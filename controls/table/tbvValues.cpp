// Column values: every change of a field of the current record ends here, and every value shown is
// formatted here.
#include "tbv.h"

#include "Column.h"
#include "Columns.h"
#include "ComError.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Format.h"
#include "Recordset.h"
#include "StdDataFormat.h"
#include "Toolbar.h"
#include "basAdoSupport.h"
#include "basLocale.h"
#include "basPimGridDataFormat.h"
#include "basPimGridError.h"
#include "basPimGridValues.h"
#include "basSqlSupport.h"
#include "txt.h"

namespace {
constexpr int32_t errNotNullable = int32_t(0x80040E21u);
}

bool tbv::Dirty()
{
    if (!m_mrec)
        return false;
    for (const std::shared_ptr<Column> &c : m_mColumns->items())
        if (c->Visible() && c->Dirty())
            return true;
    return false;
}

void tbv::setDirty(bool dirty)
{
    if (!dirty)
        ResyncRecord();
}

QObject *tbv::ActiveColumnObject() const
{
    return m_activeColumn.data();
}

void tbv::setActiveColumn(Column *column)
{
    if (column)
        FocusColumn(QString(), column->Index());
}

void tbv::FocusColumn(const QString &strName, int16_t intCol)
{
    if (!strName.isEmpty())
        raiseError(vbErr::InvalidProcedureCall);
    goPastAndClear("a column that cannot take the focus leaves it where it is; the user moves it", [&] {
        bool focused = false;
        int col = intCol;
        if (col < 0) {
            // A field control that holds the focus already.
            col += 10000;
            focused = true;
        }
        if (m_rows.ActiveRow() >= 0)
            fgd1->setCol(col);
        m_intActiveCol = int16_t(col);
        m_activeColumn = m_mColumns->Item(Variant(int32_t(m_intActiveCol)));
        if (View() == FormView && !focused) {
            Extender *bound = m_activeColumn->BoundControl();
            Controls *host = UserControl::ParentControls(this);
            if (bound && (!host || host->ActiveControl() != bound))
                bound->SetFocus();
        }
    });
}

void tbv::FormatColumnValue(Column *col, Variant &varValue, ado::Recordset *rec)
{
    col->RaiseFormatValue(varValue);
    emit FormatValue(col->Index(), varValue, rec);
    const StdDataFormat &format = *col->DataFormat();
    switch (format.Type()) {
    case 0:
        if (varValue.vt() == vbCurrency) {
            varValue = Variant(FormatCurrency(varValue));
        } else if (varValue.isNumericType()) {
            const std::shared_ptr<ado::Field> field = col->Field();
            const int scale = field ? field->NumericScale() : 0;
            if (scale >= 1 && scale <= 127)
                varValue = Variant(
                    Format(varValue, QStringLiteral("0.") + QString(scale, u'0'), vbSunday, vbFirstJan1));
        }
        break;
    case 1:
        if (format.Format().left(7) == QLatin1String("Options"))
            varValue = basPimGrid::OptionsLookupValue(varValue, format.Format(), &format);
        else
            varValue =
                Variant(Format(varValue, format.Format(), format.FirstDayOfWeek(), format.FirstWeekOfYear()));
        break;
    case 4:
    case 5:
        if (basPimGrid::VariantEquals(varValue, format.TrueValue()))
            varValue = Variant(true);
        else if (basPimGrid::VariantEquals(varValue, format.FalseValue()))
            varValue = Variant(false);
        else
            varValue = Variant::null();
        break;
    default:
        break;
    }
}

void tbv::SetColumnValue(Column *col, const Variant &written)
{
    const std::shared_ptr<ado::Field> field = col->Field();
    // A number a person types into a column that keeps any kind of value, in a cell or in a form view's
    // field, is stored as a number; a value written otherwise (a script's, a copy's) is kept as it is.
    const Variant varValue =
        m_cellEdit.WritingFromEditor() && written.vt() == vbString && field && field->info().anyType
            ? ado::anyKindEntry(written.stringValue())
            : written;
    // A refused Null changes nothing at all: no marker, no count, no new-record row, no Undo.
    if (varValue.isNull() && field && !col->NullAllowed())
        throw ComError(errNotNullable, basLocale::LoadLocaleString(2705));

    // A failing step asks the user: retry it, go on with the next, or give up the rest.
    bool aborted = false;
    const auto step = [&](const std::function<void()> &f) {
        while (!aborted) {
            // The cell editor reports a refusal at the cell itself.
            if (m_cellEdit.WritingFromEditor())
                return f();
            if (goPast("a failed step is put to the user just below, who decides", f))
                return;
            const int32_t answer = PromptErrorAction(QStringLiteral("SetColumnValue"));
            if (answer == 4)
                continue;
            if (answer == 3)
                aborted = true;
            return;
        }
    };
    bool differs = true;
    goPastAndClear(
        "a value that cannot be compared is taken as different, so it is written and a refusal asked",
        [&] { differs = !basPimGrid::SameValue(col->Value(), varValue); });
    if (differs) {
        step([&] {
            const int32_t mode = EditModeOf();
            if (mode == ado::adEditNone) {
                SetRowMarker(m_rows.ActiveRow(), 4);
            } else if (mode == ado::adEditAdd && col->Visible() && !m_record.NewRecordStarted()) {
                // The first value of a new record makes its row a record row with a new empty row
                // below it, and the record count one larger.
                SetRowMarker(m_rows.ActiveRow(), 5);
                setRecordCount(Variant(int32_t(CLng(RecordCount()) + 1)));
                const int row = m_rows.ActiveRow();
                if (m_rows.InWindow(row) && m_rows.StartNewRecord(row, BookmarkOf(bound()))) {
                    fgd1->setRows(row + 2);
                    PaintRow(row + 1);
                }
                m_record.NoteNewRecordStarted();
            }
        });
        if (ToolbarButton *undo = tbr1->button(QStringLiteral("Undo")))
            undo->setEnabled(true);
    }
    if (aborted)
        return;
    const auto write = [&] {
        if (!field)
            raiseError(vbErr::ObjectVariableNotSet);
        field->setValue(varValue);
    };
    // Empty (an entry cleared to nothing) that the field will not take is passed over without asking:
    // the field keeps what it had and the save's own checks apply.
    if (varValue.isEmpty()) {
        goPastAndClear(
            "an entry cleared to nothing that the field refuses leaves what it had; the save checks it",
            write);
    } else {
        step(write);
    }
    if (aborted)
        return;
    if (!col->DisplayFieldName().isEmpty() && !col->GetForeignTbv())
        return;
    Variant display = varValue;
    step([&] {
        if (!col->GetForeignTbv())
            return;
        display = Variant::null();
        const std::shared_ptr<ado::Recordset> lookup = col->ForeignRecordset();
        if (lookup && basAdoSupport::RecordsetFind(
                          *lookup, basSqlSupport::AppendEquals(col->ForeignFieldName(), varValue, QString()),
                          basAdoSupport::findFirst))
            display = lookup->Fields().Item(col->ForeignDisplayFieldName())->Value();
        Err().Clear();
    });
    step([&] { FormatColumnValue(col, display, m_mrec.get()); });
    if (aborted)
        return;
    // The editor shows what was written, unless the value came from its own typing.
    if (!m_cellEdit.WritingFromEditor() && col == m_activeColumn && CellEditorVisible())
        step([&] { CellEditorField()->letValue(m_cellEdit.EditsDisplayValue() ? display : varValue); });
    step([&] {
        col->SetDisplayValue(display);
        SetBooleanCellPicture(m_rows.ActiveRow(), col->Index(), display);
    });
    col->PushToContainedControl();
    Err().Clear();
}

void tbv::WriteFieldValue(Column *col, const Variant &value)
{
    // A value the column holds already is not written again: a new record's untouched Null would go to
    // the engine as an explicit NULL, in place of the key it numbers or the default it gives. Dates
    // are compared exactly, to the microsecond the user may have changed.
    bool same = false;
    goPastAndClear("a value that cannot be compared is taken as new, so it is written and a refusal shown",
                   [&] { same = basPimGrid::SameValue(value, col->Value()); });
    if (same)
        return;
    try {
        const CellEditSession::EditorWrite writing(m_cellEdit);
        col->setValue(value);
    } catch (const ComError &error) {
        if (!m_record.PullingData() && !m_fTerminated) {
            Err().set(error);
            basPimGrid::ShowError(m_cnnConnection, basPimGrid::errorModeOk, QString());
        }
        Err().Clear();
        throw ComError(error.number(), error.description(), error.source());
    }
}

FieldColumn *tbv::ColumnsItem(const Variant &vntIndexKey)
{
    return m_mColumns->Item(vntIndexKey);
}
