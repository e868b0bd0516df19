/*
 * Answers lookups from one fixed list, empty here, so contains is false for every name.
 */
#include "NotBuilt.h"

#include "Presenter.h"

namespace NotBuilt {
const QStringList &commands()
{
    static const QStringList list{};
    return list;
}

bool contains(const QString &command)
{
    return commands().contains(command);
}

void tell(const QString &caption, const QString &title)
{
    QString name = caption;
    // Access-key marks and a closing ellipsis are menu notation: "&Export..." is told as "Export".
    name.remove(u'&');
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    MsgBox(QStringLiteral("\"%1\" is not built yet.").arg(name), vbInformation, title);
}
} // namespace NotBuilt
