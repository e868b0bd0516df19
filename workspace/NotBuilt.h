#pragma once
// The commands of the main window's menus and toolbar whose work is not built yet. Choosing one tells the
// user so rather than doing nothing. An entry goes when its command gets its handler; the main window's
// tests fail while a command is on the list and has a handler too, or is neither.

#include <QString>
#include <QStringList>

namespace NotBuilt {
// Menu item names ("mnuTOpenCopy"); a toolbar button stands for the item its key names.
const QStringList &commands();
bool contains(const QString &command);
// Tells the user that the command of that caption is not built yet.
void tell(const QString &caption, const QString &title);
} // namespace NotBuilt
