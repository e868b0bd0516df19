#pragma once
// The automation value type: one tagged value with the OLE variant type codes, the way every layer of
// the program passes data (record fields, properties, property-bag entries, parameters).

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSharedDataPointer>
#include <QString>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

// Variant type codes, the numbers that stored files and callers rely on.
enum VarType : uint16_t {
    vbEmpty = 0,
    vbNull = 1,
    vbInteger = 2,
    vbLong = 3,
    vbSingle = 4,
    vbDouble = 5,
    vbCurrency = 6,
    vbDate = 7,
    vbString = 8,
    vbObject = 9,
    vbError = 10,
    vbBoolean = 11,
    vbVariant = 12,
    vbDataObject = 13,
    vbDecimal = 14,
    vbByte = 17,
    vbArray = 0x2000,
};

// A 64-bit integer scaled by 10,000: four exact decimal places.
struct Currency
{
    int64_t scaled = 0;
    static constexpr int64_t scale = 10000;
    static Currency fromScaled(int64_t v) { return Currency{v}; }
    double toDouble() const { return double(scaled) / double(scale); }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

// A 96-bit unsigned mantissa with a decimal scale of 0 to 28 and a sign.
struct Decimal
{
    uint32_t hi = 0; // bits 64..95 of the mantissa
    uint64_t lo = 0; // bits 0..63
    uint8_t scale = 0;
    bool negative = false;

    static constexpr int maxScale = 28;
    bool isZero() const { return hi == 0 && lo == 0; }
    unsigned __int128 mantissa() const { return (static_cast<unsigned __int128>(hi) << 64) | lo; }
    static bool fromParts(unsigned __int128 mantissa, int scale, bool negative, Decimal &out);
    double toDouble() const;
    // Writes the exact value with "." as decimal point and no trailing zeros.
    QString toInvariantString() const;
    friend bool operator==(const Decimal &a, const Decimal &b);
};

class Variant;
class SafeArrayData;

// Bounds of one array dimension, inclusive.
struct ArrayBound
{
    int32_t lower = 0;
    int32_t upper = -1;
    int64_t count() const { return int64_t(upper) - int64_t(lower) + 1; }
};

// An array with lower bounds and any number of dimensions, shared on copy and copied on write.
// Byte arrays keep their data in a QByteArray; every other element type in Variants converted to it.
class SafeArray
{
public:
    SafeArray(); // an array that has never been given bounds
    SafeArray(VarType elementType, int32_t lower, int32_t upper);
    SafeArray(VarType elementType, const std::vector<ArrayBound> &bounds);
    SafeArray(const SafeArray &);
    SafeArray &operator=(const SafeArray &);
    ~SafeArray();

    static SafeArray fromBytes(const QByteArray &bytes, int32_t lower = 0);
    static SafeArray fromList(const std::vector<Variant> &values, int32_t lower = 0);

    VarType elementType() const;
    bool isAllocated() const { return dims() > 0; }
    int dims() const;
    const std::vector<ArrayBound> &bounds() const;
    // Bounds of dimension `dim` counted from 1; error 9 when the array has no such dimension.
    int32_t lbound(int dim = 1) const;
    int32_t ubound(int dim = 1) const;
    int64_t count() const;

    // One-dimensional access by index; error 9 outside the bounds.
    Variant at(int32_t index) const;
    void set(int32_t index, const Variant &value);
    // Access by position in storage order (0 .. count-1), any number of dimensions.
    Variant atFlat(int64_t position) const;
    void setFlat(int64_t position, const Variant &value);

    // Byte arrays only.
    const QByteArray &bytes() const;
    QByteArray &bytesRef();

    // Keeps the elements that stay inside the new upper bound of the last dimension.
    void redimPreserve(int32_t upper);

    friend bool operator==(const SafeArray &a, const SafeArray &b);

private:
    QSharedDataPointer<SafeArrayData> d;
};

class Variant
{
public:
    Variant() = default; // Empty
    Variant(const Variant &) = default;
    Variant(Variant &&) noexcept = default;
    Variant &operator=(const Variant &) = default;
    Variant &operator=(Variant &&) noexcept = default;
    ~Variant() = default;

    Variant(int16_t v)
        : m_vt(vbInteger)
    {
        m_n.i2 = v;
    }
    Variant(int32_t v)
        : m_vt(vbLong)
    {
        m_n.i4 = v;
    }
    Variant(float v)
        : m_vt(vbSingle)
    {
        m_n.r4 = v;
    }
    Variant(double v)
        : m_vt(vbDouble)
    {
        m_n.r8 = v;
    }
    Variant(bool v)
        : m_vt(vbBoolean)
    {
        m_n.b = v;
    }
    Variant(uint8_t v)
        : m_vt(vbByte)
    {
        m_n.ui1 = v;
    }
    Variant(Currency v)
        : m_vt(vbCurrency)
    {
        m_n.cy = v.scaled;
    }
    Variant(const Decimal &v)
        : m_vt(vbDecimal)
        , m_dec(v)
    {
    }
    Variant(const QString &v)
        : m_vt(vbString)
        , m_str(v)
    {
    }
    Variant(QString &&v)
        : m_vt(vbString)
        , m_str(std::move(v))
    {
    }
    Variant(const char *v)
        : m_vt(vbString)
        , m_str(QString::fromUtf8(v))
    {
    }
    Variant(const SafeArray &v);

    static Variant null()
    {
        Variant v;
        v.m_vt = vbNull;
        return v;
    }
    static Variant date(double oleDate)
    {
        Variant v;
        v.m_vt = vbDate;
        v.m_n.r8 = oleDate;
        return v;
    }
    // A date read to the microsecond (microseconds since 1899-12-30 00:00, any year): its OLE date is
    // the nearest Double, and the instant itself goes back to an engine whole, however far from 1899.
    static Variant exactDate(int64_t micros)
    {
        Variant v;
        v.m_vt = vbDate;
        v.m_exact = true;
        v.m_n.cy = micros;
        return v;
    }
    // A date read to the microsecond with the zone offset its text gave (seconds east of UTC): the local
    // time as read, and the offset that makes it one instant wherever it is written again.
    static Variant exactDate(int64_t micros, int32_t offsetSeconds)
    {
        Variant v = exactDate(micros);
        v.m_zoned = true;
        v.m_offset = offsetSeconds;
        return v;
    }
    static Variant error(int32_t scode)
    {
        Variant v;
        v.m_vt = vbError;
        v.m_n.i4 = scode;
        return v;
    }
    // An omitted optional argument: an Error value holding DISP_E_PARAMNOTFOUND.
    static Variant missing() { return error(int32_t(0x80020004u)); }
    static Variant fromObject(std::shared_ptr<QObject> object);
    // An object owned elsewhere (a form or control with a Qt parent); reads as Nothing once it is gone.
    static Variant fromUnownedObject(QObject *object);
    static Variant nothing()
    {
        Variant v;
        v.m_vt = vbObject;
        return v;
    }
    static Variant byteArray(const QByteArray &bytes, int32_t lower = 0);

    // The type code; arrays give vbArray plus their element type.
    VarType vt() const;
    bool isEmpty() const { return m_vt == vbEmpty; }
    bool isNull() const { return m_vt == vbNull; }
    bool isArray() const { return m_vt == vbArray; }
    bool isObject() const { return m_vt == vbObject || m_vt == vbDataObject; }
    bool isNothing() const { return isObject() && object() == nullptr; }
    bool isMissing() const { return m_vt == vbError && m_n.i4 == int32_t(0x80020004u); }
    bool isByteArray() const;
    // True for the numeric types (Integer to Currency, Decimal, Byte); Boolean and Date are not numbers here.
    bool isNumericType() const;

    // Raw accessors: the value as stored; the type must match (checked in debug builds).
    int16_t integerValue() const { return m_n.i2; }
    int32_t longValue() const { return m_n.i4; }
    float singleValue() const { return m_n.r4; }
    double doubleValue() const { return m_n.r8; }
    Currency currencyValue() const { return Currency{m_n.cy}; }
    double dateValue() const { return m_exact ? exactOleDate() : m_n.r8; }
    // A Date made by exactDate.
    bool hasExactDate() const { return m_exact; }
    // The zone offset (seconds east of UTC) a date was read with; nullopt for a local time alone.
    std::optional<int32_t> dateOffset() const
    {
        return m_zoned ? std::optional<int32_t>(m_offset) : std::nullopt;
    }
    // The date's instant in microseconds since 1899-12-30: the exact one, else its OLE date's rounded to
    // the microsecond; nullopt for a Double that is no date.
    std::optional<int64_t> dateMicros() const;
    bool boolValue() const { return m_n.b; }
    uint8_t byteValue() const { return m_n.ui1; }
    int32_t errorValue() const { return m_n.i4; }
    const Decimal &decimalValue() const { return m_dec; }
    const QString &stringValue() const { return m_str; }
    const SafeArray &arrayValue() const;
    SafeArray &arrayRef();
    QObject *object() const;
    std::shared_ptr<QObject> sharedObject() const { return m_obj; }

    // Same type and same value; arrays compare element by element, objects by identity.
    friend bool operator==(const Variant &a, const Variant &b);
    friend bool operator!=(const Variant &a, const Variant &b) { return !(a == b); }

    // A short description for test output and logs: type name and value.
    QString debugText() const;

private:
    double exactOleDate() const;

    uint16_t m_vt = vbEmpty;
    bool m_exact = false; // a Date whose payload is the instant in microseconds (cy)
    bool m_zoned = false; // an exact Date whose local time is at m_offset seconds east of UTC
    int32_t m_offset = 0;
    union {
        int16_t i2;
        int32_t i4;
        float r4;
        double r8;
        int64_t cy;
        bool b;
        uint8_t ui1;
    } m_n{};
    QString m_str;
    Decimal m_dec;
    SafeArray m_arr; // shares its elements, copies them before a write
    std::shared_ptr<QObject> m_obj;
    QPointer<QObject> m_weak;
};

const char *varTypeName(VarType vt);
void PrintTo(const Variant &v, std::ostream *os); // for GoogleTest messages

// Lets Qt carry Variants in properties, queued signals and late-bound calls.
Q_DECLARE_METATYPE(Variant)
