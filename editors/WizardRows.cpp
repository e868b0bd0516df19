#include "WizardRows.h"

#include "Conversions.h"
#include "InputPanel.h"

#include <QCheckBox>

namespace {
std::vector<std::pair<QString, QString>> choicesOf(const SqlWizardText::Options &options)
{
    std::vector<std::pair<QString, QString>> choices;
    for (const SqlWizardText::Choice &c : options.choices)
        choices.emplace_back(c.label, c.value);
    return choices;
}
} // namespace

WizardRows::WizardRows(InputPanel &panel)
    : m_panel(panel)
{
}

void WizardRows::show(const std::vector<SqlWizard::Row> &rows)
{
    // A check row whose caption comes again keeps the answer it had.
    QStringList oldCaptions;
    std::vector<int> oldValues;
    for (int i = 0; i < m_panel.checkRowCount(); ++i) {
        oldCaptions << m_panel.checkRow(i)->text();
        oldValues.push_back(InputPanel::checkValue(m_panel.checkRow(i)));
    }
    m_panel.Clear();
    m_rowOfField.clear();
    int checks = 0;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const SqlWizard::Row &row = rows[n];
        if (row.check) {
            int value = row.value.isNull() ? 2 : int(CDbl(row.value));
            if (value == 2 && checks < oldCaptions.size() && oldCaptions.at(checks) == row.label)
                value = oldValues[size_t(checks)];
            m_panel.addCheckRow(row.label, row.tag, value);
            ++checks;
            continue;
        }
        const int i = m_panel.fieldRowCount();
        m_panel.addFieldRow(row.label, row.varType);
        const SqlWizardText::Options options = SqlWizardText::parseOptions(row.format);
        if (options.isList)
            m_panel.setChoices(i, choicesOf(options), options.freeInput, row.alternatives);
        m_panel.setFieldValue(i, row.value);
        m_rowOfField.push_back(int(n));
    }
}

bool WizardRows::answers(const std::vector<SqlWizard::Row> &rows, std::vector<Variant> &out) const
{
    out.assign(rows.size(), Variant::null());
    int check = 0;
    int field = 0;
    for (std::size_t n = 0; n < rows.size(); ++n) {
        if (rows[n].check) {
            if (check < m_panel.checkRowCount())
                out[n] = int32_t(InputPanel::checkValue(m_panel.checkRow(check)));
            ++check;
            continue;
        }
        if (field < m_panel.fieldRowCount()) {
            QString error;
            if (!m_panel.fieldValue(field, out[n], error)) {
                m_panel.refuse(field, error);
                return false;
            }
        }
        ++field;
    }
    return true;
}

void WizardRows::fieldChanged(SqlWizard &wizard, int fieldRow)
{
    if (m_settingDataType || fieldRow >= int(m_rowOfField.size()) ||
        std::size_t(m_rowOfField[size_t(fieldRow)]) >= wizard.rows().size())
        return;
    const SqlWizard::Row &row = wizard.rows().at(size_t(m_rowOfField[size_t(fieldRow)]));
    if (row.label != QLatin1String("data type"))
        return;
    Variant value;
    QString error;
    if (!m_panel.fieldValue(fieldRow, value, error) || value.isNull())
        return;
    const auto changed = wizard.dataTypeChanged(CStr(value));
    if (!changed)
        return;
    // Setting the completed value must not start the asking again.
    m_settingDataType = true;
    m_panel.setChoices(fieldRow, choicesOf(SqlWizardText::parseOptions(changed->second)), true);
    m_panel.setFieldValue(fieldRow, changed->first);
    m_settingDataType = false;
}
