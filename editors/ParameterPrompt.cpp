#include "ParameterPrompt.h"

#include "AdoEnums.h"
#include "Conversions.h"
#include "Parameter.h"
#include "Parameters.h"
#include "basAdoSupport.h"

ParameterPrompt::ParameterPrompt(ado::Parameters &parameters)
{
    for (const auto &p : parameters) {
        if (p->Direction != 0 && p->Direction != ado::adParamInput && p->Direction != ado::adParamInputOutput)
            continue;
        const bool check = p->Type == ado::adBoolean;
        m_rows.push_back({p->Name, check, check ? int(vbBoolean) : basAdoSupport::AdoTypeToVarType(p->Type)});
        m_parameters.push_back(p);
    }
}

void ParameterPrompt::write(const std::vector<Variant> &answers) const
{
    // The field rows' values first, then the check rows', as the panel lists them.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < m_rows.size() && i < answers.size(); ++i) {
            if (m_rows[i].check != (pass == 1))
                continue;
            if (!m_rows[i].check) {
                m_parameters[i]->Value = answers[i];
                continue;
            }
            // A grey row leaves its parameter as it is.
            const int v = answers[i].isNull() ? 2 : int(CLng(answers[i]));
            if (v != 2)
                m_parameters[i]->Value = Variant(v == 1);
        }
}
