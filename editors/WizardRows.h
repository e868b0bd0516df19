#pragma once
// The wizard's rows in the SQL editor's input panel: made from the wizard's rows (a check row whose
// caption comes again keeps the answer it had), read back as the wizard's answers, and a "data type" row
// completed with its parameters as the user chooses it.

#include "SqlWizard.h"

#include <vector>

class InputPanel;

class WizardRows
{
public:
    explicit WizardRows(InputPanel &panel);

    void show(const std::vector<SqlWizard::Row> &rows);
    // The answers, one a row; false (the row refused and shown so) when a field row's text does not read.
    bool answers(const std::vector<SqlWizard::Row> &rows, std::vector<Variant> &out) const;
    // A field row's value changed: a "data type" row asks for the type's parameters and takes the type
    // written with them.
    void fieldChanged(SqlWizard &wizard, int fieldRow);

private:
    InputPanel &m_panel;
    std::vector<int> m_rowOfField; // the wizard row of each field row
    bool m_settingDataType = false;
};
