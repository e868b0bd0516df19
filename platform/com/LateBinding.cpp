/*
 * Calls methods and reads or writes properties of a QObject by name at run time, through Qt's
 * meta-object system. The name is looked up without regard to case, Variant arguments are turned
 * into the declared Qt types, and the member's result comes back as a Variant. toQVariant and
 * fromQVariant do the two conversions, while a parameter or result declared as Variant passes
 * through unchanged. Failures are raised as errors, so callers get no status to check.
 */
#include "LateBinding.h"

#include "ComError.h"
#include "Conversions.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace {
int findMethod(const QMetaObject *meta, const QString &name, size_t argc)
{
    // Counting down meets the most derived class first, so its methods win over inherited ones.
    // Overloads are told apart by argument count alone; moc lists a method with default arguments
    // once more for each shorter form, so a call that omits them still matches.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        if (QString::fromLatin1(m.name()).compare(name, Qt::CaseInsensitive) == 0 &&
            size_t(m.parameterCount()) == argc)
            return i;
    }
    return -1;
}

int findProperty(const QMetaObject *meta, const QString &name)
{
    // From the most derived class up, so that a control's own member wins over an inherited Qt property
    // whose name differs only in case ("Enabled" over QWidget's "enabled").
    for (int i = meta->propertyCount() - 1; i >= 0; --i)
        if (QString::fromLatin1(meta->property(i).name()).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The argument converted to what the parameter declares.
QVariant argumentFor(const Variant &arg, QMetaType type)
{
    if (type.id() == qMetaTypeId<Variant>())
        return QVariant::fromValue(arg);
    QVariant v = toQVariant(arg);
    // A Long 5 for a double parameter is an int 5 here and becomes 5.0. Empty and Null are an
    // invalid QVariant, whose conversion reports failure, so they raise TypeMismatch.
    if (v.metaType() != type && !v.convert(type))
        raiseError(vbErr::TypeMismatch);
    return v;
}
} // namespace

QVariant toQVariant(const Variant &v)
{
    // The type code may change on a round trip: Integer and Byte come back from fromQVariant as
    // Long, Single and Currency as Double. A Currency with scaled 12345 leaves as 1.2345.
    switch (v.vt()) {
    case vbEmpty:
    case vbNull:
        return QVariant();
    case vbInteger:
        return QVariant(int(v.integerValue()));
    case vbLong:
        return QVariant(int(v.longValue()));
    case vbByte:
        return QVariant(int(v.byteValue()));
    case vbSingle:
        return QVariant(double(v.singleValue()));
    case vbDouble:
        return QVariant(v.doubleValue());
    case vbCurrency:
        return QVariant(v.currencyValue().toDouble());
    case vbDecimal:
        return QVariant(v.decimalValue().toDouble());
    case vbDate:
        return QVariant(oleDateToDateTime(v.dateValue()));
    case vbBoolean:
        return QVariant(v.boolValue());
    case vbString:
        return QVariant(v.stringValue());
    case vbObject:
        return QVariant::fromValue(v.object());
    // Arrays land here, since vt() adds the element type to vbArray (a Byte array gives 0x2000 +
    // 17 = 8209), as do Error values such as an omitted argument.
    default:
        return QVariant::fromValue(v);
    }
}

Variant fromQVariant(const QVariant &v)
{
    if (!v.isValid())
        return Variant();
    if (v.metaType().id() == qMetaTypeId<Variant>())
        return v.value<Variant>();
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
        return Variant(int32_t(v.toInt()));
    case QMetaType::Double:
    case QMetaType::Float:
    // VarType has no 64-bit integer, so a LongLong becomes a Double, exact up to 2^53 in
    // magnitude.
    case QMetaType::LongLong:
        return Variant(v.toDouble());
    case QMetaType::QString:
        return Variant(v.toString());
    case QMetaType::QDateTime:
        return Variant::date(oleDateFromDateTime(v.toDateTime()));
    case QMetaType::QByteArray:
        return Variant::byteArray(v.toByteArray());
    // The Variant does not own the object, so something else has to keep it alive.
    case QMetaType::QObjectStar:
        return Variant::fromUnownedObject(v.value<QObject *>());
    default:
        // A member typed with its own class (Column *) hands out an object like any other.
        if (v.metaType().flags() & QMetaType::PointerToQObject)
            return Variant::fromUnownedObject(*static_cast<QObject *const *>(v.constData()));
        return Variant(v.toString());
    }
}

Variant invoke(QObject *object, const QString &name, const std::vector<Variant> &args)
{
    if (!object)
        raiseError(vbErr::ObjectVariableNotSet);
    // The limit matches the ten argument slots of QMetaMethod::invoke.
    if (args.size() > 10)
        raiseError(vbErr::InvalidProcedureCall);
    const QMetaObject *meta = object->metaObject();
    const int index = findMethod(meta, name, args.size());
    if (index < 0)
        raiseError(vbErr::ObjectDoesntSupport);
    const QMetaMethod method = meta->method(index);

    std::vector<QVariant> values;
    values.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        values.push_back(argumentFor(args[i], method.parameterMetaType(int(i))));
    // QGenericArgument stores only pointers into `values`, so these are built once that vector is
    // complete, and it must outlive the call.
    QGenericArgument a[10];
    for (size_t i = 0; i < values.size(); ++i)
        a[i] = QGenericArgument(values[i].metaType().name(), values[i].constData());

    QVariant result;
    const QMetaType returnType = method.returnMetaType();
    // The method writes its result straight into this default-constructed storage; for void,
    // `result` stays invalid and becomes Empty.
    if (returnType.isValid() && returnType.id() != QMetaType::Void)
        result = QVariant(returnType, nullptr);
    const QGenericReturnArgument ret = result.isValid()
                                           ? QGenericReturnArgument(returnType.name(), result.data())
                                           : QGenericReturnArgument();
    // A ComError thrown by the member passes through to the caller.
    if (!method.invoke(object, Qt::DirectConnection, ret, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                       a[8], a[9]))
        raiseError(vbErr::ObjectDoesntSupport);
    return fromQVariant(result);
}

Variant getProperty(QObject *object, const QString &name)
{
    if (!object)
        raiseError(vbErr::ObjectVariableNotSet);
    const int index = findProperty(object->metaObject(), name);
    if (index < 0)
        raiseError(vbErr::ObjectDoesntSupport);
    return fromQVariant(object->metaObject()->property(index).read(object));
}

void setProperty(QObject *object, const QString &name, const Variant &value)
{
    if (!object)
        raiseError(vbErr::ObjectVariableNotSet);
    const int index = findProperty(object->metaObject(), name);
    if (index < 0)
        raiseError(vbErr::ObjectDoesntSupport);
    const QMetaProperty p = object->metaObject()->property(index);
    // A read-only property makes write() return false and so gives InvalidPropertyValue; a value
    // that cannot be converted has already raised TypeMismatch in argumentFor.
    if (!p.write(object, argumentFor(value, p.metaType())))
        raiseError(vbErr::InvalidPropertyValue);
}
