#pragma once
// A value passed to a command, bound to its statement by position.

#include "AdoEnums.h"
#include "Variant.h"

#include <QString>

namespace ado {

class Parameter
{
public:
    Parameter() = default;
    Parameter(QString name, DataTypeEnum type, int direction, int size, Variant value)
        : Name(std::move(name))
        , Type(type)
        , Direction(direction)
        , Size(size)
        , Value(std::move(value))
    {
    }

    QString Name;
    DataTypeEnum Type = adEmpty;
    int Direction = adParamInput;
    int Size = 0;
    Variant Value;
    int Precision = 0;
    int NumericScale = 0;
    int Attributes = 0;
};

} // namespace ado
