#include "PropertyBox.h"

#include "ComError.h"
#include "Conversions.h"
#include "LateBinding.h"
#include "Screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaClassInfo>
#include <QPlainTextEdit>
#include <QStringList>

namespace {

QFont boxFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    return font;
}

QString objectText(QObject *object, int depth)
{
    if (!object)
        return QStringLiteral("Nothing");
    const QMetaObject *meta = object->metaObject();
    const int info = meta->indexOfClassInfo("DefaultProperty");
    if (info >= 0 && depth < 2) {
        try {
            const Variant v = getProperty(object, QString::fromLatin1(meta->classInfo(info).value()));
            if (!v.isObject())
                return PropertyBox::textOf(v);
        } catch (const ComError &) {
            // An object whose default property cannot be read is shown by its class.
        }
    }
    QString name = QString::fromLatin1(meta->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

} // namespace

PropertyBox::PropertyBox(const QString &caption, bool multiLine, int labelAlign, double labelWidthTwips,
                         QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(caption, this))
    , m_labelAlign(labelAlign)
    , m_labelWidth(labelWidthTwips)
{
    setObjectName(QStringLiteral("txtPrp"));
    setFont(boxFont());
    if (multiLine) {
        m_memo = new QPlainTextEdit(this);
        m_memo->setReadOnly(true);
        m_memo->setFont(boxFont());
    } else {
        m_edit = new QLineEdit(this);
        m_edit->setReadOnly(true);
        m_edit->setFont(boxFont());
    }
    m_label->setFont(boxFont());
    m_label->setAlignment(labelAlign == 1 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignTop);
    layoutParts();
}

QString PropertyBox::Caption() const
{
    return m_label->text();
}

QString PropertyBox::Text() const
{
    return m_memo ? m_memo->toPlainText() : m_edit->text();
}

QString PropertyBox::textOf(const Variant &value)
{
    if (value.isEmpty() || value.isNull())
        return QString();
    if (value.isObject())
        return objectText(value.object(), 0);
    if (value.isByteArray())
        return QString::fromLatin1(value.arrayValue().bytes().toHex(' ')).toUpper();
    if (value.isArray()) {
        const SafeArray &a = value.arrayValue();
        QStringList parts;
        for (int64_t i = 0; i < a.count(); ++i)
            parts << textOf(a.atFlat(i));
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    if (value.vt() == vbBoolean)
        return boolText(value.boolValue());
    try {
        return CStr(value);
    } catch (const ComError &) {
        return QString();
    }
}

void PropertyBox::setValue(const Variant &value)
{
    m_value = value;
    const QString text = textOf(value);
    if (m_memo)
        m_memo->setPlainText(text);
    else
        m_edit->setText(text);
    if (m_edit)
        m_edit->setCursorPosition(0);
}

void PropertyBox::setAlignment(int alignment)
{
    m_alignment = alignment;
    const Qt::Alignment h = alignment == 1   ? Qt::AlignRight
                            : alignment == 2 ? Qt::AlignHCenter
                                             : Qt::AlignLeft;
    if (m_edit)
        m_edit->setAlignment(h | Qt::AlignVCenter);
}

void PropertyBox::setToolTipText(const QString &text)
{
    setToolTip(text);
    if (m_edit)
        m_edit->setToolTip(text);
    if (m_memo)
        m_memo->setToolTip(text);
}

void PropertyBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void PropertyBox::layoutParts()
{
    QWidget *input = m_memo ? static_cast<QWidget *>(m_memo) : m_edit;
    if (m_labelAlign == 1) {
        const int labelHeight = twipsToPixelsY(240);
        m_label->setGeometry(0, 0, width(), labelHeight);
        input->setGeometry(0, labelHeight, width(), std::max(0, height() - labelHeight));
        return;
    }
    const int labelWidth = std::min(width(), twipsToPixelsX(m_labelWidth));
    const int gap = twipsToPixelsX(60);
    m_label->setGeometry(0, twipsToPixelsY(50), std::max(0, labelWidth - gap), height());
    input->setGeometry(labelWidth, 0, std::max(0, width() - labelWidth), height());
}
