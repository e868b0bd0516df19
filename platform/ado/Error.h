#pragma once
// One entry of a connection's error list, as the engine or the data layer reported it.

#include <QString>

namespace ado {

class Error
{
public:
    int Number = 0;
    QString Description;
    QString Source;
    QString SQLState;
    int NativeError = 0;
    QString HelpFile;
    int HelpContext = 0;
};

} // namespace ado
