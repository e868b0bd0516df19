#pragma once
// The standard data format object that columns and field controls carry: how a value is shown and
// how what the user types or picks becomes the value to store.

#include "Variant.h"

#include <QObject>
#include <QString>

class StdDataFormat : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Type READ Type WRITE setType)
    Q_PROPERTY(QString Format READ Format WRITE setFormat)
    Q_PROPERTY(int FirstDayOfWeek READ FirstDayOfWeek WRITE setFirstDayOfWeek)
    Q_PROPERTY(int FirstWeekOfYear READ FirstWeekOfYear WRITE setFirstWeekOfYear)

public:
    // Values of `Type`; stored property bags hold these numbers.
    enum FormatType : int32_t {
        fmtGeneral = 0,
        fmtCustom = 1,
        fmtPicture = 2,
        fmtObject = 3,
        fmtCheckbox = 4,
        fmtBoolean = 5,
        fmtBytes = 6,
    };

    explicit StdDataFormat(QObject *parent = nullptr);

    int32_t Type() const { return m_type; }
    void setType(int32_t value) { m_type = value; }
    QString Format() const { return m_format; }
    void setFormat(const QString &value) { m_format = value; }
    Variant TrueValue() const { return m_trueValue; }
    void setTrueValue(const Variant &value) { m_trueValue = value; }
    Variant FalseValue() const { return m_falseValue; }
    void setFalseValue(const Variant &value) { m_falseValue = value; }
    Variant NullValue() const { return m_nullValue; }
    void setNullValue(const Variant &value) { m_nullValue = value; }
    // 0 takes the system's setting; see Format().
    int32_t FirstDayOfWeek() const { return m_firstDayOfWeek; }
    void setFirstDayOfWeek(int32_t value) { m_firstDayOfWeek = value; }
    int32_t FirstWeekOfYear() const { return m_firstWeekOfYear; }
    void setFirstWeekOfYear(int32_t value) { m_firstWeekOfYear = value; }

private:
    int32_t m_type = fmtGeneral;
    QString m_format;
    Variant m_trueValue;
    Variant m_falseValue;
    Variant m_nullValue;
    int32_t m_firstDayOfWeek = 0;
    int32_t m_firstWeekOfYear = 0;
};
