/*
 * Implements a text field that asks before its text changes and announces it afterwards, and the
 * server table that creates both test controls by ProgID.
 */
#include "TestControls.h"

#include "ComServer.h"

TestField::TestField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    setFocusProxy(m_edit);
}

void TestField::setText(const QString &text)
{
    // A refusal leaves the old text. The announcement follows the update, so a listener reading
    // Text gets the new value.
    if (!UserControl::CanPropertyChange(this, QStringLiteral("Text")))
        return;
    m_edit->setText(text);
    UserControl::PropertyChanged(this, QStringLiteral("Text"));
}

QLineEdit *TestField::addInput()
{
    auto *input = new QLineEdit(this);
    // A child added to an already visible parent stays hidden until shown.
    input->show();
    return input;
}

namespace {
const ServerInfo &testControlsServerInfo()
{
    static const ServerInfo info{
        {},
        {},
        {},
        {
            {QStringLiteral("SondrelTest.Field"), QStringLiteral("{5B0E3C1A-7D2F-4E61-9A43-2C8D1F0B6E71}"),
             QStringLiteral("Test field"), [] { return com::makeWidgetObject<TestField>(); }},
            {QStringLiteral("SondrelTest.Box"), QStringLiteral("{5B0E3C1B-7D2F-4E61-9A43-2C8D1F0B6E71}"),
             QStringLiteral("Test box"), [] { return com::makeWidgetObject<TestBox>(); }},
        },
    };
    return info;
}
} // namespace

FQ_EXPORT_COM_SERVER(testControlsServerInfo)
