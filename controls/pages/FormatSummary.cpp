/*
 * Turns a data format and its values into the short texts shown in a grid cell, and carries the
 * settings of one format over into another.
 */
#include "FormatSummary.h"

#include "Conversions.h"
#include "StdDataFormat.h"

QString ValueSummary(const Variant &value)
{
    if (value.isEmpty())
        return QStringLiteral("Empty");
    if (value.isNull())
        return QStringLiteral("Null");
    if (value.vt() == vbDate)
        return u'#' + CStr(value) + u'#';
    if (value.vt() == vbString)
        return u'"' + value.stringValue() + u'"';
    return CStr(value);
}

QString FormatSummary(const StdDataFormat &format)
{
    switch (format.Type()) {
    case 0:
        return QStringLiteral("None");
    case 1:
        // The format text stands alone only while both week settings are 0: a text of 0.00 gives
        // 0.00, but with settings 2 and 1 it gives "0.00", 2, 1.
        if (format.FirstDayOfWeek() == 0 && format.FirstWeekOfYear() == 0)
            return format.Format();
        return QStringLiteral("\"%1\", %2, %3")
            .arg(format.Format())
            .arg(format.FirstDayOfWeek())
            .arg(format.FirstWeekOfYear());
    case 4:
    case 5:
        return QStringLiteral("Chk(%1, %2, %3)")
            .arg(ValueSummary(format.TrueValue()), ValueSummary(format.FalseValue()),
                 ValueSummary(format.NullValue()));
    default:
        return QStringLiteral("?");
    }
}

void CopyDataFormat(const StdDataFormat &from, StdDataFormat &to)
{
    // The settings are written into the existing object, so whoever holds `to` sees them without
    // being handed a new format.
    to.setFalseValue(from.FalseValue());
    to.setFirstDayOfWeek(from.FirstDayOfWeek());
    to.setFirstWeekOfYear(from.FirstWeekOfYear());
    to.setFormat(from.Format());
    to.setNullValue(from.NullValue());
    to.setTrueValue(from.TrueValue());
    to.setType(from.Type());
}
