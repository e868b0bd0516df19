#pragma once
// The text field's "Format" page: the format panel over the data format its host keeps for the
// field. It reads the format at every selection and writes it back, option lists in their literal
// form, when its changes are applied.

#include "PropertyPage.h"

#include <memory>

class FormatEditor;
class StdDataFormat;
class txt;

class ppgTxtFormat : public PropertyPage
{
    Q_OBJECT
    Q_PROPERTY(bool fColmNameChanged READ fColmNameChanged WRITE setfColmNameChanged)

public:
    explicit ppgTxtFormat(QWidget *parent = nullptr);

    void SelectionChanged() override;
    void ApplyChanges() override;

    bool fColmNameChanged() const { return m_fColmNameChanged; }
    void setfColmNameChanged(bool on) { m_fColmNameChanged = on; }

    FormatEditor *editor() const { return m_editor; }

private:
    // The first selected control as a text field and the format its host keeps for it; raises when
    // the control is no text field.
    txt *selectedField(std::shared_ptr<StdDataFormat> &format) const;

    FormatEditor *m_editor = nullptr;
    bool m_fColmNameChanged = false;
};
