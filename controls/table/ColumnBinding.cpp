// A column's fields in the bound recordset and the painting clone, and its display metadata.
#include "Column.h"

#include "Columns.h"
#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "Field.h"
#include "FlexGrid.h"
#include "Recordset.h"
#include "StdDataFormat.h"
#include "basAdoSupport.h"
#include "tbv.h"

bool Column::SplitFieldPath(const QString &path, QString &first, QString &rest)
{
    const qsizetype dot = path.indexOf(u'.');
    if (dot < 0) {
        first = path;
        rest.clear();
        return false;
    }
    first = path.left(dot);
    rest = path.mid(dot + 1);
    return true;
}

void Column::BindFields(const std::shared_ptr<ado::Recordset> &rs,
                        const std::shared_ptr<ado::Recordset> &clone)
{
    m_metaRead = false;
    // A recordset that took its table's facts from the one before (a new order or filter, the table
    // unchanged since) keeps the descriptions read for it; any other reads them again.
    if (const std::shared_ptr<Columns> parent = m_parent.lock(); parent && !(rs && rs->reusedTableFacts()))
        parent->ForgetColumnDescriptions();
    bool failed = false;
    const auto fieldOf = [&](const std::shared_ptr<ado::Recordset> &source, const QString &name) {
        std::shared_ptr<ado::Field> field;
        if (!goPastAndClear("a column whose field the records lack stays hidden", [&] {
                if (!source)
                    raiseError(vbErr::ObjectVariableNotSet);
                field = source->Fields().Item(name);
            }))
            failed = true;
        return field;
    };
    // A name with a dot is first the name of a field of the records ("a.b" is a column name like any
    // other). No provider here hands out chapters (child recordsets in a field), so a field path "A.B"
    // that names no field names nothing the column could show: the column stays hidden like one whose
    // field does not exist.
    const auto split = [&](const QString &path, QString &first, QString &rest) {
        if (rs && rs->Fields().indexOf(path) >= 0) {
            first = path;
            rest.clear();
            return false;
        }
        return SplitFieldPath(path, first, rest);
    };
    QString first;
    if (split(m_fieldName, first, m_childPath[0]))
        failed = true;
    m_fields[0][0] = fieldOf(rs, first);
    m_fields[0][1] = fieldOf(clone, first);
    if (!m_displayFieldName.isEmpty()) {
        if (split(m_displayFieldName, first, m_childPath[1]))
            failed = true;
        m_fields[1][0] = fieldOf(rs, first);
        m_fields[1][1] = fieldOf(clone, first);
    } else {
        m_childPath[1] = m_childPath[0];
        m_fields[1][0] = m_fields[0][0];
        m_fields[1][1] = m_fields[0][1];
    }
    if (failed) {
        ResetFieldRefs();
        setVisible(false);
    } else {
        setVisible(true);
    }
    setCaption(m_caption);
}

std::shared_ptr<ado::Field> Column::GetField(int kind, int source) const
{
    if (kind < 0 || kind > 1 || source < 1 || source > 2)
        raiseError(vbErr::SubscriptOutOfRange);
    return m_fields[kind][source - 1];
}

Variant Column::ReadValue(int source) const
{
    std::shared_ptr<ado::Field> shown;
    return displaySourceValue(source, shown);
}

void Column::ResetFieldRefs()
{
    for (auto &kind : m_fields)
        for (auto &field : kind)
            field.reset();
    m_foreignTbv.clear();
}

void Column::ReleaseRefs()
{
    m_parent.reset();
    m_foreignTbv.clear();
}

void Column::ReadFieldMeta()
{
    if (m_metaRead)
        return;
    // Once per bind, even when it fails.
    m_metaRead = true;
    ::tbv *t = owner();
    std::shared_ptr<ado::Field> meta;
    goPastAndClear("a column without its field's facts keeps the default alignment and its caption as tip",
                   [&] {
                       if (GetForeignTbv()) {
                           if (const std::shared_ptr<ado::Recordset> lookup = ForeignRecordset())
                               meta = lookup->Fields().Item(m_foreignDisplayFieldName);
                       } else {
                           meta = m_fields[1][1];
                       }
                   });
    if (!meta)
        return;
    FlexGrid *grid = nullptr;
    if (gridOf(grid)) {
        const int32_t vt = basAdoSupport::FieldVarType(*meta);
        const bool right = (vt >= vbInteger && vt <= vbDate) || vt == vbDecimal;
        grid->setColAlignment(m_index, right ? flexAlignRightTop : flexAlignLeftTop);
    }
    const std::shared_ptr<ado::Recordset> rs = t ? t->Recordset() : nullptr;
    const std::shared_ptr<ado::Connection> cnn = rs ? rs->ActiveConnection() : nullptr;
    const std::shared_ptr<Columns> parent = m_parent.lock();
    if (!cnn || !parent)
        return;
    const auto base = [&](const char *word) {
        Variant v;
        if (ado::Property *p = meta->Properties().find(QStringLiteral("BASE%1NAME").arg(QLatin1String(word))))
            v = p->Value();
        return v.isNull() ? Variant() : v;
    };
    setToolTipText(Caption());
    const Variant column = base("COLUMN");
    // Without a base column there is nothing to describe (an expression), and no restriction at all
    // would list every column of the catalog.
    if (column.isEmpty())
        return;
    goPastAndClear("a tool tip without the catalog's description shows the caption", [&] {
        // An engine that keeps no comment may say so with an empty text: the caption stays.
        const QString description =
            parent->ColumnDescription(*cnn, base("CATALOG"), base("SCHEMA"), base("TABLE"), CStr(column));
        if (!description.isEmpty())
            m_toolTipText = description;
    });
}

bool Column::IsCheckBoxColumn() const
{
    bool result = false;
    goPastAndClear("a column whose format or field cannot be read shows its value as text", [&] {
        const int32_t type = m_dataFormat ? m_dataFormat->Type() : 0;
        if (type != 0) {
            result = type == 4 || type == 5;
            return;
        }
        const std::shared_ptr<ado::Field> field = m_fields[1][0] ? m_fields[1][0] : m_fields[1][1];
        result = field && field->Type() == ado::adBoolean;
    });
    return result;
}
