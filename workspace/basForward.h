#pragma once
// Handing an Access database to an installed Microsoft Access. On Linux no Access registers its classes,
// so the search for one ends in the "no application" message; the version detection still tells the
// user what kind of file it was.

#include <QString>

#include <functional>

namespace ado {
class Connection;
}

namespace basForward {

// `file` is the data source the connection was opened on. Silent: no question, and the connection is
// closed directly (there is no tree node). Otherwise `closeConnection` closes it the user's way (it may
// ask to save the connection's parameters) and answers false when the user cancelled: then nothing is
// started and the connection stays open.
void ForwardToAccess(ado::Connection &connection, const QString &file, bool silent,
                     const std::function<bool()> &closeConnection = {});
// The Access version that made the file, 0 when it cannot be told.
int AccessVersionOfFile(const QString &file);
// The lowest installed Access able to open a file of version v, 0 when none.
int InstalledAccessVersion(int v);
QString AccessVersionName(int v);
// The engine type of a Jet file from its header: 4 Jet 3.x, 5 Jet 4.x, 6 later; 0 when not a Jet file.
int JetEngineTypeOfFile(const QString &file);

} // namespace basForward
