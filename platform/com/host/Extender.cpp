/*
 * Represents one placed control to its form: name, place in twips, visibility, tab order, tooltip
 * and data bindings. Where the control is a widget, the getters read the live widget, and
 * otherwise the values stored here. A per-thread map leads from a control to its extender, which
 * is how other code recognises a placed control. The extender shares ownership of the control, and
 * either may go first: the destructor detaches from a living control, and a control's destruction
 * takes the extender out of the form.
 */
#include "Extender.h"

#include "Conversions.h"
#include "LateBinding.h"

#include "ComError.h"
#include "Controls.h"
#include "Form.h"
#include "Screen.h"
#include "StdDataFormat.h"
#include "UserControl.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {
// Placed controls to their extenders; an entry goes when its extender does.
QHash<const QObject *, QPointer<Extender>> &sites()
{
    // Each thread has its own map, so a control is found only from the thread that placed it.
    thread_local QHash<const QObject *, QPointer<Extender>> map;
    return map;
}

// Where the Tab key was taken away, the focus policy to give back.
const char *const savedTabFocus = "_sondrelTabFocus";

// NaN stands for an argument left out of Move, since 0 and negative numbers are real positions.
bool omitted(double v)
{
    return std::isnan(v);
}
} // namespace

Extender *Extender::of(const QObject *control)
{
    if (!control)
        return nullptr;
    const auto it = sites().constFind(control);
    return it == sites().constEnd() ? nullptr : it->data();
}

Extender::Extender(Controls *host, const QString &name, std::shared_ptr<QObject> control, Extender *container)
    : QObject(host)
    , m_host(host)
    , m_name(name)
    , m_shared(std::move(control))
    , m_object(m_shared.get())
    , m_container(container)
{
    setObjectName(name);
    m_object->setObjectName(name);
    sites().insert(m_object.data(), this);
    if (QWidget *w = widget())
        w->installEventFilter(this);
    // A window destroyed with its container leaves the form's controls.
    connect(m_object.data(), &QObject::destroyed, this, [this] {
        // Both lists must drop the extender at once, as its control is gone. The extender itself
        // is deleted later because this code still runs inside a signal delivered to it.
        m_host->forget(this);
        deleteLater();
    });
}

Extender::~Extender()
{
    // Searched by value because m_object may already be null here, which leaves no key to look up.
    sites().removeIf([this](const auto &entry) { return entry.value() == this || entry.value().isNull(); });
    if (m_object) {
        // Without this, releasing the control below could emit destroyed and run the handler on an
        // extender that is itself being deleted.
        disconnect(m_object.data(), nullptr, this, nullptr);
        m_object->removeEventFilter(this);
    }
    m_shared.reset();
}

QWidget *Extender::widget() const
{
    return qobject_cast<QWidget *>(m_object.data());
}

void Extender::setName(const QString &name)
{
    // A change of case alone skips the search, which would find this very control: txt1 may become
    // TXT1.
    if (name.compare(m_name, Qt::CaseInsensitive) != 0 && m_host->find(name))
        throw ComError(727, QStringLiteral("There is already a control with the name '%1'").arg(name));
    if (name.isEmpty())
        raiseError(vbErr::InvalidPropertyValue);
    m_name = name;
    setObjectName(name);
    if (m_object)
        m_object->setObjectName(name);
    // Told last, so a control that asks for its name in AmbientChanged gets the new one.
    if (auto *hosted = qobject_cast<IHostedControl *>(m_object.data()))
        hosted->AmbientChanged(QStringLiteral("DisplayName"));
}

// The widget is asked first because it may have been moved other than through Move. It holds whole
// pixels, so where a pixel is 15 twips a Left of 100 cannot read back as exactly 100. The same
// holds for Top, Width and Height.
double Extender::Left() const
{
    const QWidget *w = widget();
    return w ? pixelsToTwipsX(w->x()) : m_left;
}

double Extender::Top() const
{
    const QWidget *w = widget();
    return w ? pixelsToTwipsY(w->y()) : m_top;
}

double Extender::Width() const
{
    const QWidget *w = widget();
    return w ? pixelsToTwipsX(w->width()) : m_width;
}

double Extender::Height() const
{
    const QWidget *w = widget();
    return w ? pixelsToTwipsY(w->height()) : m_height;
}

void Extender::Move(double left, double top, double width, double height)
{
    // Qt would take a negative size and show nothing; the host refuses it.
    if ((!omitted(width) && width < 0) || (!omitted(height) && height < 0))
        raiseError(vbErr::InvalidPropertyValue);
    // Omitted values are filled from the current ones: Move(120, NaN, NaN, 360) changes the left
    // edge and the height and keeps the top and width. A negative left or top is accepted.
    m_left = omitted(left) ? Left() : left;
    m_top = omitted(top) ? Top() : top;
    m_width = omitted(width) ? Width() : width;
    m_height = omitted(height) ? Height() : height;
    if (QWidget *w = widget())
        w->setGeometry(twipsToPixelsX(m_left), twipsToPixelsY(m_top), twipsToPixelsX(m_width),
                       twipsToPixelsY(m_height));
}

bool Extender::Visible() const
{
    const QWidget *w = widget();
    // isHidden reports the control's own state, so a shown control still counts as visible while
    // its form is not on screen.
    return w ? !w->isHidden() : m_visible;
}

void Extender::setVisible(bool visible)
{
    m_visible = visible;
    if (QWidget *w = widget())
        w->setVisible(visible);
}

void Extender::setTabStop(bool on)
{
    m_tabStop = on;
    applyTabStop();
}

// Works in both directions and may be repeated. Turning the stop off saves each window's policy
// and clears the Tab bit: StrongFocus, 11, is saved and becomes 10, so a click still gives focus.
// A window with a saved policy is not saved again, which would lose the original.
void Extender::applyTabStop()
{
    QWidget *top = widget();
    if (!top)
        return;
    // The control's own windows, not those of controls placed inside it.
    std::function<void(QWidget *)> visit = [&](QWidget *x) {
        if (x != top && Extender::of(x))
            return;
        const QVariant saved = x->property(savedTabFocus);
        if (m_tabStop && saved.isValid()) {
            x->setFocusPolicy(Qt::FocusPolicy(saved.toInt()));
            // Setting an invalid QVariant removes the dynamic property, which marks the window as
            // having nothing to restore.
            x->setProperty(savedTabFocus, QVariant());
        } else if (!m_tabStop && !saved.isValid() && (x->focusPolicy() & Qt::TabFocus)) {
            x->setProperty(savedTabFocus, int(x->focusPolicy()));
            x->setFocusPolicy(Qt::FocusPolicy(x->focusPolicy() & ~Qt::TabFocus));
        }
        for (QWidget *child : x->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            visit(child);
    };
    visit(top);
}

bool Extender::eventFilter(QObject *watched, QEvent *event)
{
    // A control builds inner windows when it is first shown or later; they follow TabStop too.
    if (!m_tabStop && watched == widget() &&
        (event->type() == QEvent::Show || event->type() == QEvent::ChildPolished))
        applyTabStop();
    // The filter only observes: the base class returns false, so the event still reaches the
    // control.
    return QObject::eventFilter(watched, event);
}

int Extender::TabIndex() const
{
    const auto &order = m_host->m_tabOrder;
    return int(std::find(order.begin(), order.end(), this) - order.begin());
}

// The index counts positions after this control is taken out: with A, B, C, giving A index 1
// leaves B, C and yields B, A, C. Numbers beyond either end are clamped, so 99 makes it the last.
void Extender::setTabIndex(int index)
{
    auto &order = m_host->m_tabOrder;
    order.erase(std::find(order.begin(), order.end(), this));
    index = std::clamp(index, 0, int(order.size()));
    order.insert(order.begin() + index, this);
    m_host->applyTabOrder();
}

// Gives the container's extender, not the control inside it, and the form when there is no
// container.
QObject *Extender::Container() const
{
    if (m_container)
        return m_container.data();
    return ParentObject();
}

Form *Extender::Parent() const
{
    return m_host->form();
}

QObject *Extender::ParentObject() const
{
    return m_host->form();
}

QObject *Extender::DataFormatObject() const
{
    return m_dataFormat.get();
}

void Extender::setDataFormatObject(QObject *format)
{
    if (!format) {
        m_dataFormat.reset();
        return;
    }
    auto *source = qobject_cast<StdDataFormat *>(format);
    if (!source)
        raiseError(vbErr::TypeMismatch);
    // The control keeps its own copy, so later changes to the caller's format object do not reach
    // it. A property added to StdDataFormat has to be copied here as well.
    auto copy = std::make_shared<StdDataFormat>();
    copy->setType(source->Type());
    copy->setFormat(source->Format());
    copy->setTrueValue(source->TrueValue());
    copy->setFalseValue(source->FalseValue());
    copy->setNullValue(source->NullValue());
    copy->setFirstDayOfWeek(source->FirstDayOfWeek());
    copy->setFirstWeekOfYear(source->FirstWeekOfYear());
    m_dataFormat = std::move(copy);
}

void Extender::setToolTipText(const QString &text)
{
    m_toolTipText = text;
    if (QWidget *w = widget())
        w->setToolTip(text);
}

void Extender::SetFocus()
{
    QWidget *w = widget();
    if (!w)
        return;
    QWidget *target = w;
    // A control that takes no focus itself and names no proxy hands it to its first enabled inner
    // window that does. If there is none, the focus stays where it is.
    if (w->focusPolicy() == Qt::NoFocus && !w->focusProxy()) {
        target = nullptr;
        for (QWidget *child : w->findChildren<QWidget *>())
            if (child->focusPolicy() != Qt::NoFocus && child->isEnabled()) {
                target = child;
                break;
            }
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Position 0 brings the control to the front of its siblings; any other number sends it to the
// back.
void Extender::ZOrder(int position)
{
    if (QWidget *w = widget())
        position == 0 ? w->raise() : w->lower();
}

// Only a declared property is written, matched with exact case. Without that check setProperty
// would quietly create a dynamic property on a control that knows nothing of the binding.
void Extender::shareWithControl(const char *name, const QString &value)
{
    if (!m_object || m_object->metaObject()->indexOfProperty(name) < 0)
        return;
    // A control that keeps the binding itself passes it back here: the comparison ends the round.
    if (m_object->property(name).toString() != value)
        m_object->setProperty(name, value);
}

void Extender::setDataField(const QString &name)
{
    m_dataField = name;
    shareWithControl("DataField", name);
}

void Extender::setDataMember(const QString &name)
{
    m_dataMember = name;
    shareWithControl("DataMember", name);
}

// For properties that live in the control alone. Unlike shareWithControl, which passes over what
// is missing, this raises error 91 when the control is gone and 438 when it has no such property.
Variant Extender::forwarded(const char *name) const
{
    if (!m_object)
        raiseError(vbErr::ObjectVariableNotSet);
    return getProperty(m_object, QString::fromLatin1(name));
}

// The leading :: in the call picks the late-binding function; unqualified, the name would resolve
// to QObject's own setProperty member.
void Extender::forward(const char *name, const QString &value)
{
    if (!m_object)
        raiseError(vbErr::ObjectVariableNotSet);
    ::setProperty(m_object, QString::fromLatin1(name), Variant(value));
}

// The list properties have no copy here, so each read and write goes to the control.
QString Extender::ListDataMember() const
{
    return CStr(forwarded("ListDataMember"));
}

void Extender::setListDataMember(const QString &name)
{
    forward("ListDataMember", name);
}

QString Extender::BoundColumn() const
{
    return CStr(forwarded("BoundColumn"));
}

void Extender::setBoundColumn(const QString &name)
{
    forward("BoundColumn", name);
}

QString Extender::ListField() const
{
    return CStr(forwarded("ListField"));
}

void Extender::setListField(const QString &name)
{
    forward("ListField", name);
}

Variant Extender::ListDataSource() const
{
    return forwarded("ListDataSource");
}

QObject *Extender::DataBindings(const QString &name)
{
    // The lower-case key makes Text and text share one binding, made on first request and owned by
    // the extender. The binding keeps the spelling first asked for.
    const QString key = name.toLower();
    auto it = m_bindings.find(key);
    if (it == m_bindings.end())
        it = m_bindings.emplace(key, new DataBinding(this, name)).first;
    return it->second;
}

DataBinding::DataBinding(Extender *extender, const QString &propertyName)
    : QObject(extender)
    , m_extender(extender)
    , m_property(propertyName)
{
}

// The property is read from the extender, not from the control. Empty, Null and Nothing give an
// empty text and other plain values their text. An object gives its object name or, lacking one,
// its class name: an unnamed DataEnvironment reads as "DataEnvironment".
QString DataBinding::DataSourceName() const
{
    const Variant source = m_property.compare(QLatin1String("DataSource"), Qt::CaseInsensitive) == 0
                               ? m_extender->DataSource()
                               : getProperty(m_extender, m_property);
    if (!source.isObject())
        return source.isEmpty() || source.isNull() ? QString() : CStr(source);
    QObject *object = source.object();
    if (!object)
        return QString();
    return object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName();
}
