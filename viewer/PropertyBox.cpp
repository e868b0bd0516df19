#include "PropertyBox.h"

#include "ComError.h"
#include "ComServer.h"
#include "Controls.h"
#include "Conversions.h"
#include "Extender.h"
#include "FieldFrame.h"
#include "FieldFrameLayout.h"
#include "Form.h"
#include "LateBinding.h"
#include "Screen.h"
#include "txt.h"

#include <QLabel>
#include <QLineEdit>
#include <QMetaClassInfo>

#include <QStringList>
#include <algorithm>

namespace {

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

PropertyBox::PropertyBox(Form *form, const QString &name, const QString &caption, bool multiLine,
                         int labelAlign, double labelWidthTwips)
    : QObject(form)
    , m_extender(Controls::of(form).Add(com::makeWidgetObject<txt>(), name))
{
    QObject *field = m_extender->object();
    ::setProperty(field, QStringLiteral("Caption"), Variant(caption));
    ::setProperty(field, QStringLiteral("LabelAlign"), Variant(int32_t(labelAlign)));
    if (labelAlign != 1)
        ::setProperty(field, QStringLiteral("LabelWidth"), Variant(int32_t(labelWidthTwips)));
    ::setProperty(field, QStringLiteral("MultiLine"), Variant(multiLine));
    // The box shows what was read; what is typed into it goes nowhere.
    ::setProperty(field, QStringLiteral("Locked"), Variant(true));
}

void PropertyBox::place(double left, double top, double width, double height)
{
    // The windows were laid out for a narrower font than the desktop's: a caption that does not fit
    // its label takes the room it needs from the box, up to half of it.
    QObject *field = control();
    if (auto *frame = qobject_cast<FieldFrame *>(field);
        frame && frame->label() &&
        CLng(getProperty(field, QStringLiteral("LabelAlign"))) == FieldFrameLayout::labelLeft) {
        const double needed =
            (frame->label()->fontMetrics().horizontalAdvance(Caption()) + 4) * Screen::TwipsPerPixelX();
        if (needed > frame->LabelWidth())
            frame->setLabelWidth(int32_t(std::min(needed, width / 2)));
    }
    m_extender->Move(left, top, width, height);
    m_extender->setVisible(true);
}

QObject *PropertyBox::control() const
{
    return m_extender ? m_extender->object() : nullptr;
}

QWidget *PropertyBox::widget() const
{
    return m_extender ? m_extender->widget() : nullptr;
}

QString PropertyBox::Caption() const
{
    return getProperty(control(), QStringLiteral("Caption")).stringValue();
}

QString PropertyBox::Text() const
{
    return getProperty(control(), QStringLiteral("Text")).stringValue();
}

bool PropertyBox::MultiLine() const
{
    return getProperty(control(), QStringLiteral("MultiLine")).boolValue();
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
    ::setProperty(control(), QStringLiteral("Value"), Variant(textOf(value)));
    // A value wider than its box is read from its beginning: a line edit keeps its caret, and so its view,
    // at the end of a text set into it.
    if (QWidget *w = widget())
        for (QLineEdit *line : w->findChildren<QLineEdit *>())
            line->setCursorPosition(0);
}

int PropertyBox::Alignment() const
{
    return CLng(getProperty(control(), QStringLiteral("Alignment")));
}

void PropertyBox::setAlignment(int alignment)
{
    ::setProperty(control(), QStringLiteral("Alignment"), Variant(int32_t(alignment)));
}

QString PropertyBox::ToolTipText() const
{
    return m_extender ? m_extender->ToolTipText() : QString();
}

void PropertyBox::setToolTipText(const QString &text)
{
    // The field takes its tip from the extender when it is shown.
    m_extender->setToolTipText(text);
    ::setProperty(control(), QStringLiteral("ToolTipText"), Variant(text));
}
