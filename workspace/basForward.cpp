/*
 * Works out which Access version a Jet file belongs to, looks for an installed Access that can
 * open it and hands the file to the shell. ForwardToAccess runs the others in that order and stops
 * with a message as soon as one has no answer. The connection is closed after the user's consent
 * and before the file is opened.
 */
#include "basForward.h"

#include "ComError.h"
#include "Connection.h"
#include "Conversions.h"
#include "InstalledEngines.h"
#include "Presenter.h"
#include "Property.h"
#include "Registry.h"
#include "Shell.h"

#include <QFile>

namespace basForward {

int JetEngineTypeOfFile(const QString &file)
{
    return ado::jetEngineTypeOfFile(file);
}

int AccessVersionOfFile(const QString &file)
{
    // Without DAO the version of the file format stands in for the property that Access writes.
    switch (JetEngineTypeOfFile(file)) {
    case 4:
        return 8;
    case 5:
        return 9;
    case 6:
        return 12;
    default:
        return 0;
    }
}

int InstalledAccessVersion(int v)
{
    // Tries v first and then the later versions, jumping from 2 to 8: a v of 1 looks for 1, 2, 8,
    // 9 and 10. A v outside 1 to 10 gives 0 without a search.
    for (int n = v; n > 0 && n <= 10;) {
        const QString cls = n < 3 ? QStringLiteral("Access.Database.%1").arg(n)
                                  : QStringLiteral("Access.Application.%1").arg(n);
        if (regKeyExists(HKEY_CLASSES_ROOT, cls))
            return n;
        n = n + 1 == 3 ? 8 : n + 1;
    }
    return 0;
}

QString AccessVersionName(int v)
{
    switch (v) {
    case 7:
        return QStringLiteral("Access 95");
    case 8:
        return QStringLiteral("Access 97");
    case 9:
        return QStringLiteral("Access 2000");
    case 10:
        return QStringLiteral("Access 2002");
    default:
        return QStringLiteral("Access ") + QString::number(v);
    }
}

void ForwardToAccess(ado::Connection &connection, const QString &file, bool silent,
                     const std::function<bool()> &closeConnection)
{
    int engine = 0;
    try {
        // The provider's answer comes first; the file's header is read only when asking the
        // provider raises an error.
        engine = CLng(connection.Properties().Item(QStringLiteral("JET OLEDB:Engine Type")).Value());
    } catch (const ComError &e) {
        noteGonePast("a provider that does not give the engine type is asked of the file", e);
        engine = JetEngineTypeOfFile(file);
    }
    int v = 0;
    // Engine types 2 and 3 give versions 1 and 2. Type 1 gives 0 and so ends in the message below;
    // types 4 to 9 depend on the file.
    if (engine >= 1 && engine <= 3)
        v = engine - 1;
    else if (engine >= 4 && engine <= 9)
        v = AccessVersionOfFile(file);
    if (v <= 0) {
        const QString version = engine == 1   ? QStringLiteral("1.0")
                                : engine == 2 ? QStringLiteral("1.1")
                                              : QString::number(engine - 1);
        MsgBox(QStringLiteral("This is a Jet ") + version + QStringLiteral(" file, but not an Access file"),
               vbExclamation);
        return;
    }
    const int a = InstalledAccessVersion(v);
    if (a == 0) {
        MsgBox(QStringLiteral("No application installed to handle this ") + AccessVersionName(v) +
                   QStringLiteral(" file"),
               vbExclamation);
        return;
    }
    if (!silent && MsgBox(QStringLiteral("Forward ") + AccessVersionName(v) + QStringLiteral(" file\nto ") +
                              AccessVersionName(a),
                          vbInformation | vbOKCancel) != vbOK)
        return;
    // Without a closeConnection function, a call that is not silent also closes the connection
    // directly.
    if (!silent && closeConnection) {
        if (!closeConnection())
            return;
    } else {
        goPast("the file is handed on whether or not the connection let go of it",
               [&] { connection.Close(); });
    }
    shellOpen(file);
}

} // namespace basForward
