/*
 * Implements arrays with any number of dimensions, each with its own bounds, over one flat block
 * of elements. Byte arrays keep raw bytes; the other element types keep one Variant per element.
 * Indexed access turns into a flat position and goes through atFlat and setFlat, which check the
 * range. An array without data (null d) has no dimensions and a count of 0, and the accessors test
 * for it before they touch d.
 */
#include "ComError.h"
#include "Conversions.h"
#include "Variant.h"

// The product of the dimension sizes must equal the length of the store in use, items or bytes.
// atFlat and setFlat check positions against the bounds alone, so any code that changes one must
// change the other.
class SafeArrayData : public QSharedData
{
public:
    VarType elementType = vbVariant;
    std::vector<ArrayBound> bounds;
    std::vector<Variant> items; // every element type but Byte
    QByteArray bytes;           // Byte arrays
};

namespace {
const SafeArrayData &emptyData()
{
    // One shared empty instance, so that bounds() and bytes() can return a reference when there is
    // no data.
    static const SafeArrayData empty;
    return empty;
}

int64_t totalCount(const std::vector<ArrayBound> &bounds)
{
    // Without this the empty product would report one element for an array that has no dimensions.
    if (bounds.empty())
        return 0;
    int64_t n = 1;
    for (const auto &b : bounds) {
        // An empty dimension is allowed, a negative size is not.
        if (b.count() < 0)
            raiseError(vbErr::SubscriptOutOfRange);
        n *= b.count();
    }
    return n;
}

Variant zeroOf(VarType type)
{
    switch (type) {
    case vbVariant:
        return Variant();
    case vbString:
        return Variant(QString());
    case vbObject:
        return Variant::nothing();
    default:
        // Converting Empty yields the zero of the remaining types, so new elements already carry
        // the declared type.
        return changeType(Variant(), type);
    }
}
} // namespace

// Defaulted here and not inline, because copying or destroying d needs the complete SafeArrayData.
SafeArray::SafeArray() = default;
SafeArray::SafeArray(const SafeArray &) = default;
SafeArray &SafeArray::operator=(const SafeArray &) = default;
SafeArray::~SafeArray() = default;

SafeArray::SafeArray(VarType elementType, int32_t lower, int32_t upper)
    : SafeArray(elementType, std::vector<ArrayBound>{{lower, upper}})
{
}

SafeArray::SafeArray(VarType elementType, const std::vector<ArrayBound> &bounds)
    : d(new SafeArrayData)
{
    d->elementType = elementType;
    d->bounds = bounds;
    // Counting comes before any storage is sized, so reversed bounds raise an error here and never
    // reach the cast to an unsigned size.
    const int64_t n = totalCount(bounds);
    if (elementType == vbByte)
        d->bytes = QByteArray(qsizetype(n), '\0');
    else
        d->items.assign(size_t(n), zeroOf(elementType));
}

SafeArray SafeArray::fromBytes(const QByteArray &bytes, int32_t lower)
{
    SafeArray a;
    a.d = new SafeArrayData;
    a.d->elementType = vbByte;
    a.d->bounds = {{lower, int32_t(lower + bytes.size() - 1)}};
    a.d->bytes = bytes;
    return a;
}

SafeArray SafeArray::fromList(const std::vector<Variant> &values, int32_t lower)
{
    SafeArray a;
    a.d = new SafeArrayData;
    // An empty list gives an upper bound one below the lower, for example 0 To -1. The element
    // type stays Variant, so the values are stored unconverted.
    a.d->bounds = {{lower, int32_t(lower + int64_t(values.size()) - 1)}};
    a.d->items = values;
    return a;
}

VarType SafeArray::elementType() const
{
    return d ? d->elementType : vbVariant;
}

int SafeArray::dims() const
{
    return d ? int(d->bounds.size()) : 0;
}

const std::vector<ArrayBound> &SafeArray::bounds() const
{
    return d ? d->bounds : emptyData().bounds;
}

int32_t SafeArray::lbound(int dim) const
{
    // Dimensions count from 1. Without data dims() is 0, so every dim fails here before d is used.
    if (dim < 1 || dim > dims())
        raiseError(vbErr::SubscriptOutOfRange);
    return d->bounds[size_t(dim - 1)].lower;
}

int32_t SafeArray::ubound(int dim) const
{
    if (dim < 1 || dim > dims())
        raiseError(vbErr::SubscriptOutOfRange);
    return d->bounds[size_t(dim - 1)].upper;
}

int64_t SafeArray::count() const
{
    return d ? totalCount(d->bounds) : 0;
}

Variant SafeArray::atFlat(int64_t position) const
{
    if (position < 0 || position >= count())
        raiseError(vbErr::SubscriptOutOfRange);
    if (d->elementType == vbByte)
        return Variant(uint8_t(d->bytes[qsizetype(position)]));
    return d->items[size_t(position)];
}

void SafeArray::setFlat(int64_t position, const Variant &value)
{
    if (position < 0 || position >= count())
        raiseError(vbErr::SubscriptOutOfRange);
    const VarType type = d->elementType;
    if (type == vbByte) {
        const uint8_t b = CByte(value);
        d->bytes[qsizetype(position)] = char(b);
    } else if (type == vbVariant || type == vbObject || type == vbDataObject) {
        // Stored as given, with no conversion to the element type.
        d->items[size_t(position)] = value;
    } else {
        // Converted on the way in, so that readers find the declared type whatever was assigned.
        d->items[size_t(position)] = changeType(value, type);
    }
}

Variant SafeArray::at(int32_t index) const
{
    if (dims() != 1)
        raiseError(vbErr::SubscriptOutOfRange);
    // Subtracts in 64 bits, since a large index less a negative lower bound can exceed 32. With
    // bounds 1 To 5, index 3 is position 2.
    return atFlat(int64_t(index) - d->bounds[0].lower);
}

void SafeArray::set(int32_t index, const Variant &value)
{
    if (dims() != 1)
        raiseError(vbErr::SubscriptOutOfRange);
    setFlat(int64_t(index) - d->bounds[0].lower, value);
}

const QByteArray &SafeArray::bytes() const
{
    return d ? d->bytes : emptyData().bytes;
}

// For changing the contents in place: the bounds do not follow a change of length made through
// this reference.
QByteArray &SafeArray::bytesRef()
{
    if (!d)
        d = new SafeArrayData;
    return d->bytes;
}

void SafeArray::redimPreserve(int32_t upper)
{
    if (!d || d->bounds.empty())
        raiseError(vbErr::SubscriptOutOfRange);
    ArrayBound &last = d->bounds.back();
    if (int64_t(upper) - last.lower + 1 < 0)
        raiseError(vbErr::SubscriptOutOfRange);
    // Only the last dimension may change, which in storage order is the tail of the data.
    int64_t inner = 1;
    // The first dimension varies fastest in storage. Growing (0 To 1, 0 To 2) to an upper bound of
    // 4 gives inner = 2 and 2 * 5 = 10 elements; the first 6 keep their positions and the rest are
    // zeros.
    for (size_t i = 0; i + 1 < d->bounds.size(); ++i)
        inner *= d->bounds[i].count();
    last.upper = upper;
    const int64_t n = inner * last.count();
    if (d->elementType == vbByte)
        d->bytes.resize(qsizetype(n), '\0');
    else
        d->items.resize(size_t(n), zeroOf(d->elementType));
}

bool operator==(const SafeArray &a, const SafeArray &b)
{
    // Bounds must match, not just sizes: 0 To 2 and 1 To 3 are different arrays even with the same
    // elements.
    if (a.elementType() != b.elementType() || a.bounds().size() != b.bounds().size())
        return false;
    for (size_t i = 0; i < a.bounds().size(); ++i)
        if (a.bounds()[i].lower != b.bounds()[i].lower || a.bounds()[i].upper != b.bounds()[i].upper)
            return false;
    if (a.elementType() == vbByte)
        return a.bytes() == b.bytes();
    for (int64_t i = 0; i < a.count(); ++i)
        if (!(a.atFlat(i) == b.atFlat(i)))
            return false;
    return true;
}
