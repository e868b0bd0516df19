// A column's fields in the bound recordset and the painting clone, and its display metadata.
#include "Column.h"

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
    bool failed = false;
    const auto fieldOf = [&](const std::shared_ptr<ado::Recordset> &source, const QString &name) {
        std::shared_ptr<ado::Field> field;
        if (!resumeNext([&] {
                if (!source)
                    raiseError(vbErr::ObjectVariableNotSet);
                field = source->Fields().Item(name);
            }))
            failed = true;
        return field;
    };
    QString first;
    // No provider here hands out chapters (child recordsets in a field), so a field path "A.B" names
    // nothing the column could show: the column stays hidden like one whose field does not exist.
    if (SplitFieldPath(m_fieldName, first, m_childPath[0]))
        failed = true;
    m_fields[0][0] = fieldOf(rs, first);
    m_fields[0][1] = fieldOf(clone, first);
    if (!m_displayFieldName.isEmpty()) {
        if (SplitFieldPath(m_displayFieldName, first, m_childPath[1]))
            failed = true;
        m_fields[1][0] = fieldOf(rs, first);
        m_fields[1][1] = fieldOf(clone, first);
    } else {
        m_childPath[1] = m_childPath[0];
        m_fields[1][0] = m_fields[0][0];
        m_fields[1][1] = m_fields[0][1];
    }
    Err().Clear();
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
    resumeNext([&] {
        if (GetForeignTbv()) {
            if (const std::shared_ptr<ado::Recordset> lookup = ForeignRecordset())
                meta = lookup->Fields().Item(m_foreignDisplayFieldName);
        } else {
            meta = m_fields[1][1];
        }
    });
    Err().Clear();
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
    if (!cnn)
        return;
    const auto base = [&](const char *word) {
        Variant v;
        if (ado::Property *p = meta->Properties().find(QStringLiteral("BASE%1NAME").arg(QLatin1String(word))))
            v = p->Value();
        return v.isNull() ? Variant() : v;
    };
    const Variant restrictions =
        SafeArray::fromList({base("CATALOG"), base("SCHEMA"), base("TABLE"), base("COLUMN")});
    setToolTipText(Caption());
    resumeNext([&] {
        // Without a base column there is nothing to describe (an expression), and no restriction at
        // all would list every column of the catalog.
        if (restrictions.arrayValue().at(3).isEmpty())
            return;
        const std::shared_ptr<ado::Recordset> columns = cnn->OpenSchema(ado::adSchemaColumns, restrictions);
        if (!columns->EOF_()) {
            // An engine that keeps no comment may say so with an empty text: the caption stays.
            const Variant description = columns->Fields().Item(QStringLiteral("DESCRIPTION"))->Value();
            if (!description.isNull() && !description.isEmpty() && !CStr(description).isEmpty())
                m_toolTipText = CStr(description);
        }
        columns->Close();
    });
    Err().Clear();
}

bool Column::IsCheckBoxColumn() const
{
    bool result = false;
    resumeNext([&] {
        const int32_t type = m_dataFormat ? m_dataFormat->Type() : 0;
        if (type != 0) {
            result = type == 4 || type == 5;
            return;
        }
        const std::shared_ptr<ado::Field> field = m_fields[1][0] ? m_fields[1][0] : m_fields[1][1];
        result = field && field->Type() == ado::adBoolean;
    });
    Err().Clear();
    return result;
}
