/*
 * Brings the pending run-time error and a connection's errors together in one dialog and returns
 * the user's answer. Err is cleared on every normal return, even when nothing was shown, so a
 * caller that needs its contents must read them first.
 */
#include "basPimGridError.h"

#include "ComError.h"
#include "Connection.h"
#include "Screen.h"
#include "VersionInfo.h"
#include "frmError.h"

namespace basPimGrid {

QString ProductName()
{
    return versionInfo(QStringLiteral("fTb2")).productName;
}

int32_t ShowError(const std::shared_ptr<ado::Connection> &connection, int32_t mode, const QString &source)
{
    Screen::setMousePointer(Screen::vbDefault);
    QString title = ProductName();
    if (!source.isEmpty())
        title += QStringLiteral(": ") + source;

    int32_t answer = 5;
    if (!connection) {
        // The last argument is null here because there is no connection whose error list could be
        // shown.
        if (Err().Number != 0)
            answer = frmError::ShowErrors(mode, title, &Err(), nullptr);
    } else if (connection->Errors().Count() >= 1 || Err().Number != 0) {
        answer = frmError::ShowErrors(mode, title, &Err(), &connection->Errors());
        connection->Errors().Clear();
    }
    Err().Clear();
    return answer;
}

int32_t ShowRunTimeError(const QString &source)
{
    return ShowError(nullptr, errorModeAbortRetryIgnore, source);
}

} // namespace basPimGrid
