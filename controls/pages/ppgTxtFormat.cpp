#include "ppgTxtFormat.h"

#include "ComError.h"
#include "FormatEditor.h"
#include "PageSupport.h"
#include "StdDataFormat.h"
#include "txt.h"

namespace {
const QString formatPageSource = QStringLiteral("ppgTxtFormat");
}

ppgTxtFormat::ppgTxtFormat(QWidget *parent)
    : PropertyPage(QStringLiteral("Format"), parent)
{
    resize(twipsSize(6840, 3000));
    m_editor = new FormatEditor(FormatEditor::FormatPage, this);
    m_editor->move(0, 0);
    connect(m_editor, &FormatEditor::markChanged, this, [this] { setChanged(true); });
}

txt *ppgTxtFormat::selectedField(std::shared_ptr<StdDataFormat> &format) const
{
    const QList<QObject *> selected = SelectedControls();
    auto *field = selected.isEmpty() ? nullptr : qobject_cast<txt *>(selected.first());
    if (!field)
        raiseError(vbErr::TypeMismatch);
    format = field->DataFormat();
    return field;
}

void ppgTxtFormat::SelectionChanged()
{
    const auto step = [](const std::function<void()> &f) { return askedStep(nullptr, formatPageSource, f); };
    std::shared_ptr<StdDataFormat> format;
    if (!step([&] { selectedField(format); }))
        return;
    // Every selection reads the format again, discarding what the panel held.
    const bool shown = step([&] {
        if (!format)
            raiseError(vbErr::ObjectVariableNotSet);
    });
    if (shown && format)
        m_editor->ShowFormat(*format, step);
    setChanged(false);
}

void ppgTxtFormat::ApplyChanges()
{
    txt *field = nullptr;
    std::shared_ptr<StdDataFormat> format;
    if (!askedStep(nullptr, formatPageSource, [&] { field = selectedField(format); }))
        return;
    // From here on a failed write keeps what the format had: a host that keeps no format for the
    // field leaves it as it is, and the field still shows its value anew.
    if (format)
        m_editor->WriteBack(*format);
    goPastAndClear("the format is written back; a field that cannot show it yet shows it at its next paint",
                   [&] { field->Refresh(); });
    setChanged(false);
}
