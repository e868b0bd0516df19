#pragma once
// Error reporting of the control library: every failed user action and every database error goes
// through ShowError, which shows the error dialog and hands the user's answer back to the caller.

#include <QString>

#include <cstdint>
#include <memory>

namespace ado {
class Connection;
}

namespace basPimGrid {

// Modes: the buttons offered.
constexpr int32_t errorModeOk = 0;
constexpr int32_t errorModeAbortRetry = 1;
constexpr int32_t errorModeAbortRetryIgnore = 2;

// The library's product name: the title of its messages and the source of the errors it raises.
QString ProductName();

// Shows the pending run-time error and the connection's errors (none without a connection). Returns
// 3 (Abort, or OK), 4 (Retry), 5 (Ignore, also when there was nothing to show), or 0 when the
// dialog is already open in this thread. Afterwards the run-time error is clear, and so are the
// connection's errors when there was anything to report.
int32_t ShowError(const std::shared_ptr<ado::Connection> &connection, int32_t mode, const QString &source);
// The short form for error handlers: no connection, Abort, Retry and Ignore. The handler leaves on 3,
// repeats the failed step on 4 and goes on with the next step on 5.
int32_t ShowRunTimeError(const QString &source);
// The name the table control's dialogs know the short form by.
inline int32_t ShowErrorAsk(const QString &source)
{
    return ShowRunTimeError(source);
}

} // namespace basPimGrid
