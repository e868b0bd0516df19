/*
 * Turns "Key=Value" text into a VersionInfo and fetches that text from embedded Qt resources by
 * module name. parseVersionInfo works on text alone and leaves found false; versionInfo sets it
 * once the file has been opened.
 */
#include "VersionInfo.h"

#include <QFile>
#include <QStringList>

VersionInfo parseVersionInfo(const QString &text)
{
    VersionInfo v;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Only the first "=" separates, so a value may contain more of them. Lines without one, or
        // with nothing before it, are skipped.
        qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || line.startsWith(u';') || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Title"))
            v.title = value;
        else if (key == QLatin1String("ProductName"))
            v.productName = value;
        else if (key == QLatin1String("CompanyName"))
            v.companyName = value;
        else if (key == QLatin1String("FileDescription"))
            v.fileDescription = value;
        else if (key == QLatin1String("LegalCopyright"))
            v.legalCopyright = value;
        else if (key == QLatin1String("LegalTrademarks"))
            v.legalTrademarks = value;
        else if (key == QLatin1String("WebAddress"))
            v.webAddress = value;
        else if (key == QLatin1String("Version")) {
            // Missing or non-numeric parts read as 0 and parts after the third are ignored: "2.5"
            // gives 2, 5, 0.
            const QStringList parts = value.split(u'.');
            v.major = parts.value(0).toInt();
            v.minor = parts.value(1).toInt();
            v.revision = parts.value(2).toInt();
        }
    }
    return v;
}

VersionInfo versionInfo(const QString &module)
{
    // Qt resource paths are case-sensitive, so the module name must be spelled as the file is.
    QFile f(QStringLiteral(":/fernquill/version/") + module + QStringLiteral(".ini"));
    if (!f.open(QIODevice::ReadOnly))
        return VersionInfo();
    VersionInfo v = parseVersionInfo(QString::fromUtf8(f.readAll()));
    v.found = true;
    return v;
}
