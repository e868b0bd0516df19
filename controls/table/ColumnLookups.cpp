// Lookup columns: a key of another table shown as that table's text, through a table control on
// another form (the foreign table control).
#include "Column.h"

#include "ComError.h"
#include "Connection.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "Field.h"
#include "Form.h"
#include "FormLocator.h"
#include "Format.h"
#include "LateBinding.h"
#include "Presenter.h"
#include "Recordset.h"
#include "TbvFinding.h"
#include "Util.h"
#include "basAdoSupport.h"
#include "basLocale.h"
#include "basPimGridTbv.h"
#include "basSqlSupport.h"
#include "tbv.h"

void Column::setForeignFormName(const QString &name)
{
    m_foreignFormName = name;
    UpdateLookupControl();
}

void Column::setForeignTbvName(const QString &name)
{
    m_foreignTbvName = name;
    UpdateLookupControl();
}

void Column::setForeignFieldName(const QString &name)
{
    m_foreignFieldName = name;
    UpdateLookupControl();
}

void Column::setForeignDisplayFieldName(const QString &name)
{
    m_foreignDisplayFieldName = name;
    UpdateLookupControl();
}

tbv *Column::GetForeignTbv() const
{
    ::tbv *found = nullptr;
    resumeNext([&] {
        if (m_foreignTbv && m_foreignTbv->ParentObject()) {
            found = m_foreignTbv;
            return;
        }
        m_foreignTbv.clear();
        if (m_foreignFormName.isEmpty())
            return;
        ::tbv *t = owner();
        if (!t)
            return;
        if (QObject *adapter = t->DotnetConnectionObject()) {
            const Variant result = invoke(adapter, QStringLiteral("GetTbvX"),
                                          {Variant(m_foreignFormName), Variant(m_foreignTbvName)});
            m_foreignTbv = basPimGrid::AsTbv(result.object());
            found = m_foreignTbv;
            return;
        }
        const std::shared_ptr<ado::Connection> cnn = t->Connection();
        QObject *form = FormLocator::instance().FormByName(cnn.get(), m_foreignFormName);
        Controls *controls = Controls::findOf(form);
        Extender *control = controls ? controls->find(m_foreignTbvName) : nullptr;
        m_foreignTbv = control ? basPimGrid::AsTbv(control) : nullptr;
        found = m_foreignTbv;
    });
    Err().Clear();
    return found;
}

std::shared_ptr<ado::Recordset> Column::ForeignListRecords() const
{
    ::tbv *foreign = GetForeignTbv();
    return foreign ? foreign->Recordset() : nullptr;
}

std::shared_ptr<ado::Recordset> Column::ForeignRecordset() const
{
    if (!m_foreignRecordset) {
        if (::tbv *foreign = GetForeignTbv()) {
            resumeNext([&] {
                if (const std::shared_ptr<ado::Recordset> rs = foreign->Recordset())
                    m_foreignRecordset = rs->Clone(ado::adLockUnspecified);
            });
            Err().Clear();
        }
    }
    return m_foreignRecordset;
}

void Column::CloseForeignRecordset()
{
    if (m_foreignRecordset) {
        resumeNext([&] { m_foreignRecordset->Close(); });
        Err().Clear();
        m_foreignRecordset.reset();
    }
}

Variant Column::displaySourceValue(int source, std::shared_ptr<ado::Field> &shown) const
{
    if (!m_displayFieldName.isEmpty() || !GetForeignTbv()) {
        shown = GetField(1, source);
        if (!shown)
            raiseError(vbErr::ObjectVariableNotSet);
        return shown->Value();
    }
    const std::shared_ptr<ado::Field> keyField = GetField(0, source);
    if (!keyField)
        raiseError(vbErr::ObjectVariableNotSet);
    const Variant key = keyField->Value();
    if (key.isNull() || key.isEmpty())
        return key;
    const std::shared_ptr<ado::Recordset> lookup = ForeignRecordset();
    const QString criteria = basSqlSupport::AppendEquals(m_foreignFieldName, key, QString());
    if (lookup && basAdoSupport::RecordsetFind(*lookup, criteria, basAdoSupport::findFirst)) {
        shown = lookup->Fields().Item(m_foreignDisplayFieldName);
        return shown->Value();
    }
    Err().Clear();
    return Variant(QStringLiteral("? ") + CStr(key));
}

Variant Column::GetDisplayText(int source) const
{
    Variant value;
    resumeNext([&] {
        std::shared_ptr<ado::Field> shown;
        value = displaySourceValue(source, shown);
        if (!shown || value.isNull() || value.isEmpty())
            return;
        if (shown->Type() == ado::adCurrency) {
            value = Variant(FormatCurrency(value));
            return;
        }
        if (value.vt() == vbDate)
            return;
        const int scale = shown->NumericScale();
        if (scale >= 1 && scale <= 127 && value.isNumericType())
            value =
                Variant(Format(value, QStringLiteral("0.") + QString(scale, u'0'), vbSunday, vbFirstJan1));
    });
    Err().Clear();
    return value;
}

void Column::ReportMissingForeignForm() const
{
    const QString text =
        Util::instance().strFormat(basLocale::LoadLocaleString(2711), {Variant(m_foreignFormName)});
    MsgBox(text, vbOKOnly | vbMsgBoxHelpButton, QStringLiteral("fTb Popup"), basPimGrid::LibraryHelpFile(),
           10001);
}

void Column::ShowForeignForm()
{
    resumeNext([&] {
        ::tbv *t = tbv();
        if (QObject *adapter = t->DotnetConnectionObject()) {
            invoke(adapter, QStringLiteral("ShowForm"), {Variant(m_foreignFormName)});
            return;
        }
        ::tbv *foreign = GetForeignTbv();
        QObject *host = foreign ? foreign->ParentObject() : nullptr;
        if (!host) {
            ReportMissingForeignForm();
            return;
        }
        Form *form = qobject_cast<Form *>(host);
        if (form && form->WindowState() == vbMinimized)
            form->setWindowState(vbNormal);
        foreign->Sync(Value(), m_foreignFieldName);
        if (form) {
            form->Show();
            form->activateWindow();
            form->setFocus();
        }
    });
    Err().Clear();
}

void Column::UpdateLookupControl()
{
    resumeNext([&] {
        if (!m_autoCreated || m_foreignFormName.isEmpty() || m_foreignTbvName.isEmpty() ||
            m_foreignFieldName.isEmpty() || m_foreignDisplayFieldName.isEmpty())
            return;
        Extender *bound = m_boundControl;
        QObject *object = bound ? bound->object() : nullptr;
        if (!object || QString::fromLatin1(object->metaObject()->className()) != QLatin1String("cbo")) {
            Extender *created = nullptr;
            bool ok = false;
            tbv()->AutoCreateFieldControls(this, true, created, ok);
            return;
        }
        ::setProperty(object, QStringLiteral("BoundColumn"), Variant(m_foreignFieldName));
        ::setProperty(object, QStringLiteral("ListField"), Variant(m_foreignDisplayFieldName));
    });
    Err().Clear();
}
