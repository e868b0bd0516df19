// The test host's check box and combo box: small field controls served under the ProgIDs of the
// library's own, which a table control's form view makes by ProgID. Each joins the column its data
// field names and keeps the value it is given.
#include "Columns.h"
#include "ComServer.h"
#include "Extender.h"
#include "IFtbControl.h"
#include "UserControl.h"
#include "tbv.h"

#include <QLineEdit>

namespace hosttest {

class Field : public QLineEdit, public _IFtbControl
{
    Q_OBJECT
    Q_INTERFACES(_IFtbControl)
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ForeignFormButton READ ForeignFormButton WRITE setForeignFormButton)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    void Register(QObject *hgd, int16_t &intCol) override
    {
        auto *t = qobject_cast<tbv *>(hgd);
        QString name = m_dataField;
        if (name.isEmpty())
            if (const Extender *e = UserControl::extenderOf(this))
                name = e->DataField();
        if (t && t->Columns()->Exists(Variant(name)))
            intCol = t->Columns()->Item(Variant(name))->Index();
    }
    Variant Value() override { return m_value; }
    void setValue(const Variant &value) override { m_value = value; }
    QString DataField() const { return m_dataField; }
    void setDataField(const QString &name) { m_dataField = name; }
    bool ForeignFormButton() const { return m_button; }
    void setForeignFormButton(bool on) { m_button = on; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }

private:
    Variant m_value;
    QString m_dataField, m_caption;
    bool m_button = false;
};

class chk : public Field
{
    Q_OBJECT
};

class cbo : public Field
{
    Q_OBJECT
};

} // namespace hosttest

namespace {

const ServerInfo &serverInfo()
{
    static const ServerInfo info{
        QString(),
        QString(),
        QString(),
        {
            {QStringLiteral("fernquillTb2.chk"), QStringLiteral("{6D2B1C40-3E7F-4A55-9C1D-7F0E2A9B4C11}"),
             QStringLiteral("test check box"), [] { return com::makeWidgetObject<hosttest::chk>(); }},
            {QStringLiteral("fernquillTb2.cbo"), QStringLiteral("{6D2B1C40-3E7F-4A55-9C1D-7F0E2A9B4C12}"),
             QStringLiteral("test combo box"), [] { return com::makeWidgetObject<hosttest::cbo>(); }},
        }};
    return info;
}

} // namespace

FQ_EXPORT_COM_SERVER(serverInfo)

#include "TestFieldServer.moc"
